/*
 * Reads, flattens and triangulates outline fonts whose vertices hold only x and y. The work is
 * done on zeroed three-dimensional records on the stack: pointers are lent to them, the shared
 * routine runs, and the new arrays are moved or narrowed back into the flat character. Flattening
 * has to come before triangulation, because the triangles index the flattened vertices. The adapt
 * functions repeat both steps at another tolerance, using the one stored with the triangles to
 * decide whether that is needed. Which outputs a triangulation yields depends on the triangle and
 * tmesh functions set beforehand, and these stay set afterwards.
 */
#include "geometry/flat_font.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "geometry/flatten.h"
#include "geometry/font_reader.h"
#include "geometry/tmesh.h"

namespace orvane {

namespace {

// The flat form works through the three-dimensional routines: each
// operation lends the character's arrays to a 3D twin and takes the results
// back, so both forms share every check.

vector2d* narrow(const vector* v, int n) {
  // Empty input gives null, and callers derive the vertex count from that, so a null array goes
  // with a count of 0.
  if (!v || n <= 0) return nullptr;
  auto* out = static_cast<vector2d*>(std::malloc(sizeof(vector2d) * size_t(n)));
  for (int i = 0; i < n; ++i) out[i] = {v[i].x, v[i].y};
  return out;
}

vector* widen(const vector2d* v, int n) {
  if (!v || n <= 0) return nullptr;
  auto* out = static_cast<vector*>(std::malloc(sizeof(vector) * size_t(n)));
  for (int i = 0; i < n; ++i) out[i] = {v[i].x, v[i].y, 0.0f};
  return out;
}

// The vertices pointer is not freed here, since it borrows the character's own array.
void free_triangles(character2d* c) {
  if (!c->triangles) return;
  std::free(c->triangles->indices);
  std::free(c->triangles);
  c->triangles = nullptr;
}

character2d* char_of(qel_font2d* font, int code) {
  // Both ends of the code range are included. With first_code 32, code 65 is slot 33.
  if (!font || !font->chars || code < font->first_code || code > font->last_code) return nullptr;
  return &font->chars[code - font->first_code];
}

// Flatten and triangulate with the outputs given; 1 rebuilt, 0 kept, -1 failed.
int rebuild(character2d* c, float tolerance, bool triangles, bool tmesh, bool only_when_coarser) {
  if (!std::isfinite(tolerance)) return -1;
  const float t = float(tolerance < minimum_flatten_tolerance ? minimum_flatten_tolerance : tolerance);
  // A smaller tolerance is finer, so a cached result at or below the request is good enough.
  // Cached at 10, a request for 25 keeps it and a request for 5 rebuilds.
  if (only_when_coarser && c->triangles && c->triangles->tolerance <= t) return 0;
  // Success frees the vertex array that the old triangle record borrows, so the triangulation
  // below must follow to replace that record. Failure leaves the old outline and triangles in
  // place.
  if (vectorize_character2d(c, t) != 0) return -1;
  // A null function switches that output off.
  set_triangulate_function(triangles ? append_triangle : nullptr);
  set_tmesh_function(tmesh ? append_tmesh_command : nullptr);
  const int result = triangulate_character2d(c);
  if (c->triangles) c->triangles->tolerance = t;
  return result < 0 ? -1 : 1;
}

}  // namespace

qel_font2d* read_vorn_font2d(const char* path, qel_font2d* font) {
  if (font) std::memset(font, 0, sizeof *font);
  qel_font read{};
  if (!read_font_file(path, &read, true)) return nullptr;
  qel_font2d* f = font ? font : static_cast<qel_font2d*>(std::calloc(1, sizeof(qel_font2d)));
  std::memcpy(f->name, read.name, sizeof f->name);
  f->reserved1 = read.reserved1, f->reserved2 = read.reserved2, f->reserved3 = read.reserved3;
  f->extent = {read.extent.min_x, read.extent.min_y, read.extent.max_x, read.extent.max_y};
  f->first_code = read.first_code, f->last_code = read.last_code, f->char_count = read.char_count;
  f->reserved4 = read.reserved4, f->spare = read.spare;
  // The name table changes owner here, as do the loops, points and operations below, so the
  // temporary font must not be destroyed as a whole.
  f->names = read.names;
  f->reserved5 = read.reserved5, f->reserved6 = read.reserved6;
  f->chars = read.char_count > 0 ? static_cast<character2d*>(std::calloc(size_t(read.char_count), sizeof(character2d)))
                                 : nullptr;
  for (int i = 0; i < read.char_count; ++i) {
    character& s = read.chars[i];
    character2d& d = f->chars[i];
    // This points at the record itself, so a bytewise copy of the font would have characters that
    // still refer to the first one.
    d.font = f;
    d.vertices = narrow(s.vertices, s.vertex_count);
    d.vertex_count = d.vertices ? s.vertex_count : 0;
    d.loops = s.loops, d.loop_length = s.loop_length;
    d.points = s.points, d.point_count = s.point_count;
    d.ops = s.ops, d.op_count = s.op_count;
    d.extent = {s.extent.min_x, s.extent.min_y, s.extent.max_x, s.extent.max_y};
    d.advance = {s.advance.x, s.advance.y};
    d.metrics[0] = s.metrics[0], d.metrics[1] = s.metrics[1];
    // The vertices were copied by narrow and the tmesh is not taken over, so both are released;
    // the flat tmesh stays null until a triangulation makes one.
    std::free(s.vertices);
    std::free(s.tmesh);
  }
  std::free(read.chars);
  return f;
}

qel_font2d* load_vorn_font2d(const char* path, qel_font2d* font) {
  qel_font2d* f = read_vorn_font2d(path, font);
  if (!f) return nullptr;
  // The outline comes first, then both output functions, then the triangles. The font is returned
  // even when some characters could not be triangulated.
  vectorize_font2d(f, display_tolerance);
  set_triangulate_function(append_triangle);
  set_tmesh_function(append_tmesh_command);
  triangulate_font2d(f, float(display_tolerance));
  return f;
}

font_point* add_square_char2d(character2d* c) {
  // The square of the font, closed by its last operation alone.
  character twin{};
  add_square_char(&twin);
  // The fifth operation is overwritten and op_count stops right after it, so one code closes both
  // the path and the character.
  twin.ops[4] = op_close_path_and_character;
  // The pointers are overwritten without freeing, so the character must not own points or
  // operations yet.
  c->points = twin.points;
  c->point_count = twin.point_count;
  c->ops = twin.ops;
  c->op_count = 5;
  c->advance.x = twin.advance.x;
  return c->points;
}

void new_curve_points2d(const font_point* p0, const font_point* p1, const font_point* p2, const font_point* p3,
                        double tolerance) {
  new_curve_points(p0, p1, p2, p3, tolerance);
}

int vectorize_character2d(character2d* c, double tolerance) {
  if (!c) return -1;
  character twin{};
  twin.points = c->points, twin.point_count = c->point_count;
  twin.ops = c->ops, twin.op_count = c->op_count;
  twin.extent = {c->extent.min_x, c->extent.min_y, 0, c->extent.max_x, c->extent.max_y, 0};
  const int result = vectorize_character(&twin, tolerance);
  // Results are taken over only on success; otherwise the character keeps its vertices, loops and
  // extent.
  if (result == 0) {
    std::free(c->vertices);
    std::free(c->loops);
    c->vertices = narrow(twin.vertices, twin.vertex_count);
    c->vertex_count = c->vertices ? twin.vertex_count : 0;
    c->loops = twin.loops, c->loop_length = twin.loop_length;
    c->extent = {twin.extent.min_x, twin.extent.min_y, twin.extent.max_x, twin.extent.max_y};
    // The loops now belong to the character, and null keeps the free below from releasing them.
    // The vertices were copied, so the twin's array goes in either case.
    twin.loops = nullptr;
  }
  std::free(twin.vertices);
  std::free(twin.loops);
  return result;
}

void vectorize_font2d(qel_font2d* font, double tolerance) {
  // An unusable tolerance leaves the font as it is, including its extent.
  if (!font || !std::isfinite(tolerance) || float(tolerance) < 1e-4f) return;
  // The box starts inverted, so the first outline replaces both ends. A font without any outline
  // keeps these values.
  font->extent = {1.7e38f, 1.7e38f, -2.9e37f, -2.9e37f};
  for (int i = 0; font->chars && i < font->char_count; ++i) {
    character2d* c = &font->chars[i];
    vectorize_character2d(c, tolerance);
    // Characters without vertices, such as a blank, must not pull the box towards their own
    // extent.
    if (c->vertices && c->vertex_count > 0) {
      font->extent.min_x = std::fmin(font->extent.min_x, c->extent.min_x);
      font->extent.min_y = std::fmin(font->extent.min_y, c->extent.min_y);
      font->extent.max_x = std::fmax(font->extent.max_x, c->extent.max_x);
      font->extent.max_y = std::fmax(font->extent.max_y, c->extent.max_y);
    }
  }
}

int triangulate_character2d(character2d* c) {
  if (!c) return -1;
  character twin{};
  // A temporary copy with z at 0. It keeps the vertex order, so indices made against it are also
  // valid for the character's own array.
  twin.vertices = widen(c->vertices, c->vertex_count);
  twin.vertex_count = twin.vertices ? c->vertex_count : 0;
  twin.loops = c->loops, twin.loop_length = c->loop_length;
  const bool tmesh = tmesh_output_on();
  const int result = triangulate_character(&twin);
  // The old triangles go whatever the result, so a failed run leaves none behind.
  free_triangles(c);
  // With this output on, the previous list is replaced even when the new one is null; draw_fn is
  // set only if a list was made.
  if (tmesh) {
    std::free(c->tmesh);
    c->tmesh = twin.tmesh, c->tmesh_length = twin.tmesh_length;
    if (c->tmesh) c->draw_fn = draw_tmesh2d;
  }
  if (twin.triangles) {
    auto* t = static_cast<flat_character_triangles*>(std::calloc(1, sizeof(flat_character_triangles)));
    t->tolerance = twin.triangles->tolerance;
    t->triangle_count = twin.triangles->triangle_count;
    t->indices = twin.triangles->indices;
    t->vertices = c->vertices;
    c->triangles = t;
    // Only the record is freed; its index array now belongs to the flat record.
    std::free(twin.triangles);
  }
  std::free(twin.vertices);
  return result;
}

int triangulate_font2d(qel_font2d* font, float tolerance) {
  if (!font || !font->chars) return 0;
  int failures = 0;
  for (int i = 0; i < font->char_count; ++i) {
    character2d* c = &font->chars[i];
    if (triangulate_character2d(c) != 0) ++failures;
    // Stores the tolerance the outlines were flattened at, which later adapt calls compare with
    // their own.
    if (c->triangles) c->triangles->tolerance = tolerance;
  }
  return failures;
}

// Rebuilds with triangles only, and only when the cached ones are too coarse or absent.
int adapt_character2d(qel_font2d* font, int code, float tolerance) {
  character2d* c = char_of(font, code);
  return c ? rebuild(c, tolerance, true, false, true) : 0;
}

int adapt_unloaded_character2d(qel_font2d* font, int code, float tolerance) {
  character2d* c = char_of(font, code);
  return c ? rebuild(c, tolerance, true, true, true) : 0;
}

int unadapt_character2d(qel_font2d* font, int code, float tolerance) {
  character2d* c = char_of(font, code);
  if (!c || !c->triangles) return 0;
  // The last argument forces the rebuild even if the cache is finer. Triangles cached at 5 are
  // replaced for a request of 10, where the adapt functions would keep them.
  rebuild(c, tolerance, true, true, false);
  return 1;
}

qel_font2d* copy_vorn_font2d(const qel_font2d* font) { return copy_font_records(font); }

void destroy_vorn_font2d(qel_font2d* font) { destroy_font_records(font); }

int add_square_tmesh(character2d* c, float w, float h) {
  // Written as negated comparisons so that a NaN side is refused too.
  if (!c || !(w >= 10) || !(h >= 10)) return -1;
  // Whole cells are counted and then stretched to fill the side: a width of 35 gives 3 cells of
  // about 11.67.
  const double nx = std::trunc(w / 10.0), ny = std::trunc(h / 10.0);
  // Computed in double, so a huge or infinite side fails the cap test instead of overflowing an
  // integer. A 30 by 20 grid has 4 x 3 = 12 vertices and a length of 64.
  const double vertices = (nx + 1) * (ny + 1), length = vertices * 5 + 4;
  if (length > tmesh_length_cap) return -1;
  const int cx = int(nx), cy = int(ny), row = cx + 1;
  auto* v = static_cast<vector2d*>(std::malloc(sizeof(vector2d) * size_t(vertices)));
  // The six cells of that grid write 6 x 5 + 4 = 34 entries; the rest of the counted length stays
  // zero.
  auto* list = static_cast<int16_t*>(std::calloc(size_t(length), sizeof(int16_t)));
  for (int j = 0; j <= cy; ++j)
    for (int i = 0; i <= cx; ++i) v[i + row * j] = {float(i * w / cx), float(j * h / cy)};
  int at = 0;
  list[at++] = tmesh_begin_polygon;
  list[at++] = tmesh_begin_strip;
  for (int col = 0; col < cx; ++col)
    for (int k = 0; k < cy; ++k) {
      // Even columns run up and odd ones down, so the strip continues beside the place where it
      // stopped. In a 2 by 2 grid, column 0 starts 0 1 4 0 3 and ends 3 4 7 3 6, and column 1
      // begins 7 8 5 7 4.
      const bool up = col % 2 == 0;
      const int f = col + row * (up ? k : cy - k);
      const int e = up ? f + row : f - row;
      const int16_t entries[5] = {int16_t(f), int16_t(f + 1), int16_t(e + 1), int16_t(f), int16_t(e)};
      for (int16_t x : entries) list[at++] = x;
    }
  list[at++] = tmesh_end_strip;
  list[at++] = tmesh_end_polygon;
  // The triangles borrow the vertex array freed next, so they cannot outlive it. Refused sizes
  // have returned before this point with the character unchanged.
  free_triangles(c);
  std::free(c->vertices);
  std::free(c->tmesh);
  c->vertices = v;
  c->vertex_count = int16_t(vertices);
  c->tmesh = list;
  c->tmesh_length = int16_t(length);
  c->extent = {0, 0, w, h};
  c->draw_fn = draw_tmesh2d;
  return 0;
}

}  // namespace orvane
