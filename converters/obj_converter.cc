/*
 * Translates the stream record by record, writing OBJ text as it reads. convert_geometry_to_obj
 * dispatches on the first letter of c.buffer; a handler returns 0 to end the loop. The handlers
 * share two pieces of state: vertex_count, which bounds the indices a loop or face may name, and
 * firstF, which V, P and S records set so that the next face opens a new group. A fresh
 * obj_converter is needed for each stream, as neither is reset at the start.
 */
#include "converters/obj_converter.h"

#include "converters/geometry_stream.h"

#include <limits>

namespace orvane {

int ConvertLetter(obj_converter&, std::istream&, std::ostream&) { return 1; }

int EndLetter(obj_converter&, std::istream&, std::ostream&) { return 1; }

int ConvertComment(obj_converter& c, std::istream&, std::ostream& out) {
  const std::string& line = c.buffer;
  // Searching from both ends keeps a quote that is itself the letter: N ''' 1 becomes # '''.
  size_t first = line.find('\'');
  out << "# ";
  if (first == std::string::npos) {
    out << line << '\n';
  } else {
    // Keep the quoted letter; the count and loop text after it are dropped.
    size_t last = line.rfind('\'');
    out.write(line.data() + first, static_cast<std::streamsize>(last - first + 1));
    out << '\n';
  }
  return 1;
}

int ConvertVertex(obj_converter& c, std::istream&, std::ostream& out) {
  c.firstF = true;
  stream_vertex_record v;
  if (!parse_vertex_record(c.buffer, &v)) {
    *c.messages << "ERROR: Bad input geometry data.\n";
    return 0;
  }
  stream_printf(out, "v %g %g %g\n", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  // Counted only after the record parsed, so the highest usable index is vertex_count - 1.
  ++c.vertex_count;
  return 1;
}

int ConvertPolygon(obj_converter& c, std::istream& in, std::ostream& out) {
  out << "g Outlines\n";
  c.firstF = true;
  long long n;
  if (!parse_count_record(c.buffer, &n)) {
    *c.messages << "ERROR: Bad input geometry data.\n";
    return 0;
  }
  // No cap: the OBJ line element takes any number of indices.
  if (!check_outline_count(n, std::numeric_limits<long long>::max(), *c.messages)) return 0;
  out << 'l';
  // An OBJ line element isn't closed by itself, so the first index is repeated at the end: 0, 1, 2
  // becomes l 1 2 3 1.
  long long first = 0;
  for (long long i = 0; i < n; ++i) {
    if (!read_stream_line(in, c.buffer)) {
      *c.messages << "ERROR: Unexpected EOF.\n";
      return 0;
    }
    long long index;
    if (!parse_index_line(c.buffer, &index)) {
      *c.messages << "ERROR: Bad input geometry data.\n";
      return 0;
    }
    if (!check_vertex_index(index, c.vertex_count, *c.messages)) return 0;
    stream_printf(out, " %lld", index + 1);
    if (i == 0) first = index;
  }
  stream_printf(out, " %lld\n", first + 1);
  return 1;
}

int ConvertFace(obj_converter& c, std::istream&, std::ostream& out) {
  // Faces in a row share one group; with firstF already false, no second heading is written.
  if (c.firstF) {
    out << "g Faces\n";
    c.firstF = false;
  }
  long long v[3];
  if (!parse_face_record(c.buffer, v)) {
    *c.messages << "ERROR: Bad input geometry data.\n";
    return 0;
  }
  // All three indices must pass before anything of the f line is written.
  for (long long index : v)
    if (!check_vertex_index(index, c.vertex_count, *c.messages)) return 0;
  stream_printf(out, "f %lld %lld %lld\n", v[0] + 1, v[1] + 1, v[2] + 1);
  return 1;
}

int ConvertSpline(obj_converter& c, std::istream& in, std::ostream&) {
  long long n;
  if (!parse_count_record(c.buffer, &n) || n < 0) {
    *c.messages << "ERROR: Bad spline input.\n";
    return 0;
  }
  c.firstF = true;
  // The end of input inside the block is the end of the stream, not an error.
  for (long long i = 0; i < n && read_stream_line(in, c.buffer); ++i) {
  }
  return 1;
}

int convert_geometry_to_obj(obj_converter& c, std::istream& in, std::ostream& out) {
  int ok = 1;
  bool any_record = false;
  std::string foreign;  // the first line that is none of the stream's
  // Testing out as well stops the reading once a write has failed, instead of going through the
  // rest of the input.
  while (ok && out && read_stream_line(in, c.buffer)) {
    if (c.buffer.empty()) continue;
    switch (c.buffer[0]) {
      case 'B': ok = ConvertLetter(c, in, out); break;
      case 'E': ok = EndLetter(c, in, out); break;
      case 'N': ok = ConvertComment(c, in, out); break;
      case 'V': ok = ConvertVertex(c, in, out); break;
      case 'P': ok = ConvertPolygon(c, in, out); break;
      case 'F': ok = ConvertFace(c, in, out); break;
      case 'S': ok = ConvertSpline(c, in, out); break;
      default:  // index lines left over, control points, blank lines
        if (foreign.empty() && foreign_stream_line(c.buffer)) foreign = c.buffer;
        continue;
    }
    any_record = true;
  }
  if (ok && in.bad()) {
    *c.messages << "ERROR: Unable to read the input.\n";
    ok = 0;
  }
  // Foreign lines matter only when no record came at all; an empty input passes and writes
  // nothing.
  if (ok && !any_record && !foreign.empty()) {
    report_foreign_stream(foreign, *c.messages);
    ok = 0;
  }
  // A dead output stops the conversion; the caller reports the write error.
  if (!out) ok = 0;
  return ok ? 0 : -1;
}

}  // namespace orvane
