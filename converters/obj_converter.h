#pragma once
// Letter geometry stream to Wavefront OBJ, record by record.
//
// Nothing of the geometry is kept: each record is translated as it is read, so
// the converter can sit at the end of a pipe with flat memory use. Stream
// vertex i (numbered from 0 across the export) is OBJ vertex i + 1.
//
// Use:
//   1. obj_converter c;  (set c.messages to redirect the "ERROR: " lines)
//   2. convert_geometry_to_obj(c, in, out) reads to the end of in;
//   3. it returns 0 when every record was accepted, -1 when one stopped it.
// The output then holds what was converted before the failure; the program
// throws that away rather than leave a broken file.

#include <iostream>
#include <string>

namespace orvane {

struct obj_converter {
  std::string buffer;              // the current line, whole
  bool firstF = true;              // the next face opens a "g Faces" group
  long long vertex_count = 0;      // V records read, to check the indices
  std::ostream* messages = &std::cerr;
};

// Record handlers: each works on c.buffer, may read further lines, and
// returns nonzero to go on or 0 to stop the conversion.
int ConvertLetter(obj_converter& c, std::istream& in, std::ostream& out);    // B
int EndLetter(obj_converter& c, std::istream& in, std::ostream& out);        // E
int ConvertComment(obj_converter& c, std::istream& in, std::ostream& out);   // N
int ConvertVertex(obj_converter& c, std::istream& in, std::ostream& out);    // V
int ConvertPolygon(obj_converter& c, std::istream& in, std::ostream& out);   // P
int ConvertFace(obj_converter& c, std::istream& in, std::ostream& out);      // F
int ConvertSpline(obj_converter& c, std::istream& in, std::ostream& out);    // S

// Reads in to its end and writes the OBJ text to out. 0 or -1 as above.
int convert_geometry_to_obj(obj_converter& c, std::istream& in, std::ostream& out);

}  // namespace orvane
