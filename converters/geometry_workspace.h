#pragma once
// Letter geometry stream to an icon drawing in the desktop icon description
// language: every face triangle as a filled polygon in the icon colour, then
// every outline loop as a closed line in the outline colour, all shifted so
// that the smallest x and y come to about zero.
//
// Unlike the OBJ converter this keeps the whole stream: the shift is known
// only at the end, and the triangles of all letters precede all outlines.
//
// Use:
//   1. geometry_workspace w;  init_geometry_workspace(w) (false: no memory);
//   2. read_geometry_workspace(w, in) fills the stores, 0 or -1;
//   3. WriteWorkSpace(w, out) writes the drawing from what was stored.

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace orvane {

struct workspace_vertex {
  float x, y, z;
};

// One outline loop: its vertex indices in loop order.
struct workspace_edge {
  std::vector<int32_t> indices;
};

struct workspace_triangle {
  int32_t indices[3];
};

struct geometry_workspace {
  std::string buffer;  // the current line, whole
  std::vector<workspace_vertex> vertices;
  std::vector<workspace_edge> edges;
  std::vector<workspace_triangle> triangles;
  // Running minimum of x and y, truncated toward zero; starts at 2^29. Kept
  // as a double holding an integer so that no coordinate can overflow it.
  double minx = 536870912.0;
  double miny = 536870912.0;
  std::ostream* messages = &std::cerr;
};

// Reserves the stores (1024 records each). False when memory runs out.
bool init_geometry_workspace(geometry_workspace& w);

// Record handlers: each works on w.buffer, may read further lines, and
// returns nonzero to go on or 0 to stop reading.
int StartLetter(geometry_workspace& w, std::istream& in);     // B
int EndLetter(geometry_workspace& w, std::istream& in);       // E
int ConvertComment(geometry_workspace& w, std::istream& in);  // N
int ConvertVertex(geometry_workspace& w, std::istream& in);   // V
int ConvertPolygon(geometry_workspace& w, std::istream& in);  // P
int ConvertFace(geometry_workspace& w, std::istream& in);     // F
int ConvertSpline(geometry_workspace& w, std::istream& in);   // S

// Reads in to its end into the stores: 0 when the whole input was read, -1
// when a handler stopped reading (the stores keep what came before).
int read_geometry_workspace(geometry_workspace& w, std::istream& in);

// Writes the drawing. False when the output stream failed.
bool WriteWorkSpace(const geometry_workspace& w, std::ostream& out);

}  // namespace orvane
