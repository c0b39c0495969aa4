#include "letters/letter_stream.h"

#include <vector>

#include "core/plane_geometry.h"
#include "geometry/flatten.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "scene/object3d.h"
#include "text_style/text_attribute.h"

namespace orvane {

namespace {

struct loop_run {
  int first;
  int count;
};

// The loop array's runs over the vertex array, in order. The array comes
// from a font file: a run that does not fit the vertices ends the list.
std::vector<loop_run> loop_runs(const int16_t* loops, int loop_length, int vertex_count) {
  std::vector<loop_run> runs;
  if (!loops) return runs;
  int next = 0;
  for (int i = 0; i < loop_length && loops[i] != loops_done; ++i) {
    if (loops[i] != loop_begin) continue;
    if (i + 1 >= loop_length) break;
    const int n = loops[i + 1];
    if (n < 0 || next + n > vertex_count) break;
    runs.push_back({next, n});
    next += n;
    ++i;
  }
  return runs;
}

vector carried(const matrix m, float x, float y) {
  const vector p = {x, y, 0.0f};
  vector out;
  matrix_multiply_vector(m, &p, &out);
  return out;
}

void print_segment(std::FILE* out, const vector (&p)[4]) {
  for (int i = 0; i < 3; ++i) std::fprintf(out, "%f %f %f  ", p[i].x, p[i].y, p[i].z);
  std::fprintf(out, "%f %f %f\n", p[3].x, p[3].y, p[3].z);
}

bool closing_op(int16_t op) {
  return op == op_close_path || op == op_close_path_and_character || op == op_close_character;
}

// The outline paths as cubic segments; lines are degenerate cubics and an
// open path gets a segment back to its start. Operations that would read
// past the points end the walk.
void print_splines(std::FILE* out, const character& c, const matrix world) {
  if (!c.ops || !c.points) return;
  int op = 0, cursor = 0;
  const int ops = c.op_count, points = c.point_count;
  while (op < ops) {
    // Count this path's segments: its lines and curves, and the closing
    // segment of an open path. (Operations of other codes in a font file
    // write nothing, so they do not count: the reader skips exactly this
    // many lines.)
    int segments = 0, pc = cursor, i = op;
    for (; i < ops && !closing_op(c.ops[i]); ++i) {
      const int16_t o = c.ops[i];
      const int need = o == op_curve_to ? 3 : (o == op_move_to || o == op_line_to) ? 1 : 0;
      if (pc + need > points || (o != op_move_to && pc == 0 && need)) return;
      pc += need;
      if (o == op_line_to || o == op_curve_to) ++segments;
    }
    if (i == op || c.ops[op] != op_move_to) return;
    const font_point start = c.points[cursor];
    const font_point last = c.points[pc - 1];
    const bool open = last.x != start.x || last.y != start.y;
    std::fprintf(out, "S %d\n", segments + (open ? 1 : 0));
    font_point current = start;
    for (int j = op; j < i; ++j) {
      const int16_t o = c.ops[j];
      if (o == op_move_to) {
        current = c.points[cursor++];
      } else if (o == op_line_to) {
        const font_point q = c.points[cursor++];
        const vector seg[4] = {carried(world, current.x, current.y), carried(world, current.x, current.y),
                               carried(world, q.x, q.y), carried(world, q.x, q.y)};
        print_segment(out, seg);
        current = q;
      } else if (o == op_curve_to) {
        const font_point* q = &c.points[cursor];
        const vector seg[4] = {carried(world, current.x, current.y), carried(world, q[0].x, q[0].y),
                               carried(world, q[1].x, q[1].y), carried(world, q[2].x, q[2].y)};
        print_segment(out, seg);
        current = q[2];
        cursor += 3;
      }
    }
    if (open) {
      const vector seg[4] = {carried(world, current.x, current.y), carried(world, current.x, current.y),
                             carried(world, start.x, start.y), carried(world, start.x, start.y)};
      print_segment(out, seg);
    }
    if (i >= ops) return;
    const int16_t closing = c.ops[i];
    op = i + 1;
    if (closing != op_close_path) return;
    if (op < ops && (c.ops[op] == op_close_path_and_character || c.ops[op] == op_close_character)) return;
  }
}

}  // namespace

void letter_analyze_loops(const vector* vertices, int vertex_count, const int16_t* loops, int loop_length,
                          std::string* text) {
  text->clear();
  if (!vertices) return;
  const std::vector<loop_run> runs = loop_runs(loops, loop_length, vertex_count);
  const int n = static_cast<int>(runs.size());
  // inside[a][b]: the first vertex of a lies in b or on its edge.
  std::vector<char> inside(static_cast<size_t>(n) * n, 0);
  std::vector<int> depth(n, 0);
  for (int a = 0; a < n; ++a) {
    if (runs[a].count == 0) continue;
    for (int b = 0; b < n; ++b) {
      if (a == b || runs[b].count == 0) continue;
      if (point_inside_loop(&vertices[runs[a].first], &vertices[runs[b].first], runs[b].count)) {
        inside[static_cast<size_t>(a) * n + b] = 1;
        ++depth[a];
      }
    }
  }
  char number[32];
  for (int k = 0; k < n; ++k) {
    if (depth[k] % 2) continue;
    std::snprintf(number, sizeof number, " out %d: ", k);
    *text += number;
    for (int j = 0; j < n; ++j) {
      if (depth[j] != depth[k] + 1 || !inside[static_cast<size_t>(j) * n + k]) continue;
      std::snprintf(number, sizeof number, " %d ", j);
      *text += number;
    }
  }
}

void letter_print(std::FILE* out, letter* l, int16_t polys, int16_t faces, int16_t splines, double tolerance,
                  int* vertex_base) {
  if (!out || !l || !vertex_base) return;
  if (l->character_code == kCarriageReturn || l->character_code == ' ') return;
  void* attribute = nullptr;
  send_message(&l->base.header, kMsgGetAttributes, nullptr, &attribute);
  const text_attribute* a = static_cast<text_attribute*>(attribute);
  if (!a || !a->font) return;
  qel_font record = {};
  if (!send_message(&a->font->base.header, kMsgFontGetFont, nullptr, &record)) return;
  adapt_character(a->font->outline_font, l->character_code, static_cast<float>(tolerance));
  if (l->character_code < record.first_code || l->character_code > record.last_code) return;
  matrix world;
  send_message(&l->base.header, kMsgGetWorldTransform, nullptr, world);
  character c = {};
  if (l->external_character) {
    c = *l->external_character;
  } else {
    font_char_request request = {};
    request.code = l->character_code;
    if (!send_message(&a->font->base.header, kMsgFontGetChar, nullptr, &request)) return;
    c = request.record;
  }
  if (!polys && !faces && !splines) return;
  if (!c.vertices || c.vertex_count <= 0 || !c.loops) return;

  std::string loops;
  letter_analyze_loops(c.vertices, c.vertex_count, c.loops, c.loop_length, &loops);
  const int base = *vertex_base;
  std::fprintf(out, "N '%c' %d %s\n", l->character_code, c.vertex_count, loops.c_str());
  std::fprintf(out, "B\n");
  if (polys || faces) {
    for (int i = 0; i < c.vertex_count; ++i) {
      const vector p = carried(world, c.vertices[i].x, c.vertices[i].y);
      std::fprintf(out, "V %d %f %f %f\n", base + i, p.x, p.y, 0.0);
    }
  }
  if (polys) {
    for (const loop_run& run : loop_runs(c.loops, c.loop_length, c.vertex_count)) {
      std::fprintf(out, "P %d\n", run.count);
      for (int i = 0; i < run.count; ++i) std::fprintf(out, "%d\n", base + run.first + i);
    }
  }
  if (faces && c.triangles && c.triangles->indices) {
    // A character whose flattening failed can keep triangles of an older
    // outline: a face naming a vertex outside this letter would name the
    // next letter's vertices, or none, so it is left out.
    const int16_t* t = c.triangles->indices;
    const auto own = [&](int16_t v) { return v >= 0 && v < c.vertex_count; };
    for (int i = 0; i < c.triangles->triangle_count; ++i, t += 3)
      if (own(t[0]) && own(t[1]) && own(t[2]))
        std::fprintf(out, "F %d %d %d\n", base + t[0], base + t[1], base + t[2]);
  }
  if (splines) print_splines(out, c, world);
  std::fprintf(out, "E\n");
  *vertex_base = base + c.vertex_count;
}

}  // namespace orvane
