/*
 * Stores a whole geometry stream in memory and then writes it as drawing commands.
 * read_geometry_workspace dispatches on the first letter of w.buffer, and the handlers append to
 * the vertex, edge and triangle stores; P and S also read their following lines into the same
 * buffer, so the count must be parsed before the first of them. Indices are checked as they are
 * stored, against the vertices read so far, which lets WriteWorkSpace look them up without a test.
 * It has to run after reading, when minx and miny are final.
 */
#include "converters/geometry_workspace.h"

#include "converters/geometry_stream.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace orvane {

namespace {

constexpr size_t kStoreStep = 1024;
constexpr long long kMaxStored = std::numeric_limits<int32_t>::max();

// An index names a vertex already read and fits the 32-bit store slot.
bool store_index(geometry_workspace& w, long long index, int32_t* slot) {
  // The cap is 2^31, so the highest index that can pass is 2^31 - 1, the largest int32_t.
  long long count = std::min(static_cast<long long>(w.vertices.size()), kMaxStored + 1);
  if (!check_vertex_index(index, count, *w.messages)) return false;
  *slot = static_cast<int32_t>(index);
  return true;
}

void out_of_memory(geometry_workspace& w) { *w.messages << "ERROR: Out of memory.\n"; }

}  // namespace

bool init_geometry_workspace(geometry_workspace& w) {
  try {
    w.vertices.reserve(kStoreStep);
    w.edges.reserve(kStoreStep);
    w.triangles.reserve(kStoreStep);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int StartLetter(geometry_workspace&, std::istream&) { return 1; }

int EndLetter(geometry_workspace&, std::istream&) { return 1; }

// The drawing carries no letter names.
int ConvertComment(geometry_workspace&, std::istream&) { return 1; }

int ConvertVertex(geometry_workspace& w, std::istream&) {
  stream_vertex_record v;
  if (!parse_vertex_record(w.buffer, &v)) {
    *w.messages << "ERROR: Bad geometry input.\n";
    return 0;
  }
  // Truncation goes toward zero: 2.7 gives 2, but -2.7 gives -2, so that vertex is later drawn at
  // about -0.7.
  if (!(w.minx < v.x)) w.minx = std::trunc(static_cast<double>(v.x));
  if (!(w.miny < v.y)) w.miny = std::trunc(static_cast<double>(v.y));
  try {
    w.vertices.push_back({v.x, v.y, v.z});
  } catch (const std::bad_alloc&) {
    out_of_memory(w);
    return 0;
  }
  return 1;
}

int ConvertPolygon(geometry_workspace& w, std::istream& in) {
  long long n;
  if (!parse_count_record(w.buffer, &n)) {
    *w.messages << "ERROR: Bad geometry input.\n";
    return 0;
  }
  if (!check_outline_count(n, kMaxStored, *w.messages)) return 0;
  // Built locally and moved into w.edges after the last index, so a loop that breaks off leaves no
  // partial edge in the store.
  workspace_edge edge;
  try {
    // The count is only a claim until its lines have been read.
    edge.indices.reserve(static_cast<size_t>(std::min<long long>(n, kStoreStep)));
    for (long long i = 0; i < n; ++i) {
      if (!read_stream_line(in, w.buffer)) {
        *w.messages << "ERROR: Unexpected EOF.\n";
        return 0;
      }
      long long index;
      if (!parse_index_line(w.buffer, &index)) {
        *w.messages << "ERROR: Bad geometry input.\n";
        return 0;
      }
      int32_t slot;
      if (!store_index(w, index, &slot)) return 0;
      edge.indices.push_back(slot);
    }
    w.edges.push_back(std::move(edge));
  } catch (const std::bad_alloc&) {
    out_of_memory(w);
    return 0;
  }
  return 1;
}

int ConvertFace(geometry_workspace& w, std::istream&) {
  long long v[3];
  if (!parse_face_record(w.buffer, v)) {
    *w.messages << "ERROR: Bad face input.\n";
    return 0;
  }
  workspace_triangle t;
  for (int k = 0; k < 3; ++k)
    if (!store_index(w, v[k], &t.indices[k])) return 0;
  try {
    w.triangles.push_back(t);
  } catch (const std::bad_alloc&) {
    out_of_memory(w);
    return 0;
  }
  return 1;
}

// The lines of the block aren't drawn, but they are consumed by count here, so
// read_geometry_workspace never takes one for a record.
int ConvertSpline(geometry_workspace& w, std::istream& in) {
  long long n;
  if (!parse_count_record(w.buffer, &n) || n < 0) {
    *w.messages << "ERROR: Bad spline input.\n";
    return 0;
  }
  // The end of input inside the block is the end of the stream, not an error.
  for (long long i = 0; i < n && read_stream_line(in, w.buffer); ++i) {
  }
  return 1;
}

int read_geometry_workspace(geometry_workspace& w, std::istream& in) {
  int ok = 1;
  bool any_record = false;
  std::string foreign;  // the first line that is none of the stream's
  while (ok && read_stream_line(in, w.buffer)) {
    if (w.buffer.empty()) continue;
    switch (w.buffer[0]) {
      case 'B': ok = StartLetter(w, in); break;
      case 'E': ok = EndLetter(w, in); break;
      case 'N': ok = ConvertComment(w, in); break;
      case 'V': ok = ConvertVertex(w, in); break;
      case 'P': ok = ConvertPolygon(w, in); break;
      case 'F': ok = ConvertFace(w, in); break;
      case 'S': ok = ConvertSpline(w, in); break;
      default:  // index lines left over, control points, blank lines
        // Only the first foreign line is kept, and continue skips any_record, so stray lines don't
        // count as records.
        if (foreign.empty() && foreign_stream_line(w.buffer)) foreign = w.buffer;
        continue;
    }
    any_record = true;
  }
  // getline fails alike at the end and on a read error; only bad() tells them apart.
  if (ok && in.bad()) {
    *w.messages << "ERROR: Unable to read the input.\n";
    ok = 0;
  }
  // One record anywhere is enough to accept the input, stray lines included. An empty input also
  // returns 0, giving a drawing with headings and colours only.
  if (ok && !any_record && !foreign.empty()) {
    report_foreign_stream(foreign, *w.messages);
    ok = 0;
  }
  return ok ? 0 : -1;
}

bool WriteWorkSpace(const geometry_workspace& w, std::ostream& out) {
  auto vertex = [&](int32_t index) {
    const workspace_vertex& v = w.vertices[static_cast<size_t>(index)];
    // Shifts in double before printing: x 12.5 with minx 10 prints 2.5.
    stream_printf(out, "        vertex( %g, %g );\n", static_cast<double>(v.x) - w.minx,
                  static_cast<double>(v.y) - w.miny);
  };
  out << "# All the body fill triangles of...\n";
  out << "    color(iconcolor);\n";
  for (const workspace_triangle& t : w.triangles) {
    out << "    bgnpolygon();\n";
    for (int32_t index : t.indices) vertex(index);
    out << "    endpolygon();\n";
  }
  out << "# The unfilled outline polygon\n";
  out << "    color(outlinecolor);\n";
  for (const workspace_edge& e : w.edges) {
    out << "    bgnclosedline();\n";
    for (int32_t index : e.indices) vertex(index);
    out << "    endclosedline();\n";
  }
  // Stream error bits stay set, so one test here covers all the writes above.
  return static_cast<bool>(out);
}

}  // namespace orvane
