/*
 * Turns a character outline into 16-bit strip commands, a flat triangle index list, or both, and
 * replays stored strips through a table of graphics calls. triangulate_character feeds the loops
 * to the triangulator, whose strips come back through the out_ functions; these record commands
 * and pass the same events to the converter, which hands finished triangles to the installed
 * callback. Outputs, buffers and converter are file-level state, so the outputs must be chosen
 * first and one character finished before another starts.
 */
#include "geometry/tmesh.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geometry/triangulator.h"
#include "platform/gfx/gfx.h"

namespace orvane {

namespace {

triangle_function triangle_output = nullptr;
tmesh_function tmesh_output = nullptr;
std::vector<int16_t> command_buffer;
std::vector<int16_t> triangle_buffer;
// The graphics layer's triangle-mesh calls; tests install their own.
const tmesh_graphics gfx_graphics{gfx::bgntmesh, gfx::swaptmesh, gfx::endtmesh, gfx::c3f, gfx::v3f, gfx::v2f};
const tmesh_graphics* graphics = &gfx_graphics;

// Rebuilds single triangles from strip events. The slot of kept picked by replace is the one the
// next vertex overwrites, triple gathers the corners of the triangle in progress, and failed stays
// set until mesh_reset_failure.
struct converter {
  int state = 0;  // 0 idle, 1 strip begun, 2 one vertex, 3 two vertices, 4 streaming
  intptr_t kept[2] = {0, 0};
  bool replace = false;
  intptr_t triple[3] = {0, 0, 0};
  int count = 0;
  triangle_function fn = nullptr;
  bool failed = false;
};

converter conv;

void command(int16_t entry) {
  if (tmesh_output) append_tmesh_command(entry);
}

// Points replace at the other slot after each store, so without swaps the older vertex is dropped.
// Strip 0 1 2 3 4 gives triangles (0,1,2), (3,2,1) and (4,2,3).
void keep(intptr_t v) {
  conv.kept[conv.replace ? 1 : 0] = v;
  conv.replace = !conv.replace;
}

// A malformed strip is reported and dropped; the caller sees mesh_failed().
void converter_fault(const char* message) {
  std::fputs(message, stderr);
  conv.failed = true;
}

void meshout_vert(intptr_t v) {
  if (conv.count >= 3) {
    converter_fault("meshout_vert: too many verticies\n");
    return;
  }
  conv.triple[conv.count++] = v;
}

void meshout_endpoly() {
  if (conv.count != 3) {
    converter_fault("meshout_endpoly: vert count not 3\n");
  } else if (!conv.fn) {
    converter_fault("meshout_endpoly: mesh call back not defined\n");
  } else {
    conv.fn(conv.triple[0], conv.triple[1], conv.triple[2]);
  }
  // Cleared after a fault too, so leftover corners cannot leak into the next triangle.
  conv.count = 0;
}

// Uses malloc because triangulate_character later releases these blocks with std::free. An empty
// vector gives null.
template <typename T>
T* heap_copy(const std::vector<T>& v) {
  if (v.empty()) return nullptr;
  T* p = static_cast<T*>(std::malloc(v.size() * sizeof(T)));
  std::memcpy(p, v.data(), v.size() * sizeof(T));
  return p;
}

}  // namespace

void set_triangulate_function(triangle_function fn) { triangle_output = fn; }
void set_tmesh_function(tmesh_function fn) { tmesh_output = fn; }
bool tmesh_output_on() { return tmesh_output != nullptr; }

void append_triangle(intptr_t a, intptr_t b, intptr_t c) {
  triangle_buffer.push_back(int16_t(a));
  triangle_buffer.push_back(int16_t(b));
  triangle_buffer.push_back(int16_t(c));
}

void append_tmesh_command(int16_t entry) { command_buffer.push_back(entry); }

void trifunc(intptr_t, intptr_t, intptr_t) {}

void reset_tmesh_collection() {
  command_buffer.clear();
  triangle_buffer.clear();
}
const std::vector<int16_t>& collected_tmesh_commands() { return command_buffer; }
const std::vector<int16_t>& collected_triangles() { return triangle_buffer; }

void out_bgnpoly() {
  command(tmesh_begin_polygon);
  // The converter treats a missing callback as a fault, so trifunc stands in and the strips are
  // still checked for shape.
  mesh_callback(triangle_output ? triangle_output : trifunc);
}
void out_endpoly() { command(tmesh_end_polygon); }
void out_bgntmesh() {
  command(tmesh_begin_strip);
  mesh_bgntmesh();
}
void out_swaptmesh() {
  command(tmesh_swap);
  mesh_swaptmesh();
}
void out_vertex(intptr_t datum) {
  command(int16_t(datum));
  mesh_vert(datum);
}
void out_endtmesh() {
  command(tmesh_end_strip);
  mesh_endtmesh();
}
void out_error(const char* message) { std::fprintf(stderr, "triangulate error [%s]\n", message); }

void mesh_callback(triangle_function fn) { conv.fn = fn; }
void mesh_bgntmesh() { conv.state = 1; }

void mesh_vert(intptr_t v) {
  switch (conv.state) {
    case 1:
      conv.count = 0;
      meshout_vert(v);
      conv.replace = false;
      keep(v);
      conv.state = 2;
      break;
    case 2:
      meshout_vert(v);
      keep(v);
      conv.state = 3;
      break;
    // The first triangle leaves in arrival order, as triple already holds two corners. Later ones
    // are rebuilt from the new vertex and both kept slots.
    case 3:
      meshout_vert(v);
      meshout_endpoly();
      keep(v);
      conv.state = 4;
      break;
    case 4:
      conv.count = 0;
      meshout_vert(v);
      meshout_vert(conv.kept[0]);
      meshout_vert(conv.kept[1]);
      meshout_endpoly();
      keep(v);
      break;
    default:
      break;
  }
}

void mesh_swaptmesh() { conv.replace = !conv.replace; }

void mesh_endtmesh() {
  // States 2 and 3 mean the strip ended after one or two vertices, so the count check records a
  // fault. A strip without vertices passes silently.
  if (conv.state == 2 || conv.state == 3) meshout_endpoly();
  conv.state = 0;
}

bool mesh_failed() { return conv.failed; }
void mesh_reset_failure() { conv.failed = false; }

int triangulate_character(character* c) {
  if (!c) return -1;
  if (tmesh_output) {
    std::free(c->tmesh);
    c->tmesh = nullptr;
    c->tmesh_length = 0;
  }
  // Released whether or not a new cache will be built, so retmesh_font leaves its characters
  // without one. The vertices are shared with the character and must not be freed here.
  if (c->triangles) {
    std::free(c->triangles->indices);
    std::free(c->triangles);
    c->triangles = nullptr;
  }
  int result = 0;
  if (c->vertices && c->loops) {
    reset_tmesh_collection();
    mesh_reset_failure();
    if (in_bgnpoly(0) != 0) result = 1;
    int index = 0;
    // A loop takes three entries: loop_begin, its vertex count and a closing entry. Vertices run
    // on from loop to loop, so counts 4 and 3 cover indices 0-3 and 4-6.
    for (int i = 0; result == 0 && i < c->loop_length && c->loops[i] != loops_done; ++i) {
      if (c->loops[i] != loop_begin) continue;
      if (i + 1 >= c->loop_length) break;
      int n = c->loops[i + 1];
      if (n < 0 || index + n > c->vertex_count) {
        out_error("bad loop array");
        result = 1;
        break;
      }
      if (in_bgnloop(4) != 0) {
        result = 1;
        break;
      }
      // The running index is also the datum, so strip commands come back as indices into
      // c->vertices.
      for (int k = 0; k < n; ++k, ++index)
        if (!in_vertex(c->vertices[index].x, c->vertices[index].y, index)) result = 1;
      if (in_endloop() != 0) result = 1;
      i += 2;  // the count and the loop's closing entry
    }
    if (result == 0) {
      if (in_endpoly() != 0) result = 1;
    } else {
      abandon_triangulation();
    }
    // Overrides an earlier 1. What was collected is still stored below, subject to the length cap.
    if (mesh_failed()) result = -1;
    if (tmesh_output) {
      // The old list is already gone, so refusing here leaves tmesh null; passing means the size
      // fits the 16-bit length.
      if (command_buffer.size() > size_t(tmesh_length_cap)) {
        std::fprintf(stderr, "triangulate error [tmesh list longer than %d entries]\n", tmesh_length_cap);
        result = -1;
      } else {
        c->tmesh = heap_copy(command_buffer);
        c->tmesh_length = int16_t(command_buffer.size());
        c->draw_fn = draw_tmesh;
      }
    }
    if (triangle_output) {
      character_triangles* t = static_cast<character_triangles*>(std::calloc(1, sizeof(character_triangles)));
      t->triangle_count = int32_t(triangle_buffer.size() / 3);
      t->indices = heap_copy(triangle_buffer);
      t->vertices = c->vertices;
      c->triangles = t;
    }
  }
  command_buffer.clear();
  command_buffer.shrink_to_fit();
  triangle_buffer.clear();
  triangle_buffer.shrink_to_fit();
  clear_triangulate_storage();
  return result;
}

// A failing character does not stop the others; the result is the number that failed.
int triangulate_font(qel_font* font) {
  if (!font || !font->chars) return 0;
  int failures = 0;
  for (int i = 0; i < font->char_count; ++i)
    if (triangulate_character(&font->chars[i]) != 0) ++failures;
  return failures;
}

// The choice of outputs is global and stays in force afterwards, also for direct calls to
// triangulate_character.
int retmesh_font(qel_font* font) {
  set_tmesh_function(append_tmesh_command);
  set_triangulate_function(nullptr);
  return triangulate_font(font);
}

int retriangulate_font(qel_font* font) {
  set_triangulate_function(append_triangle);
  set_tmesh_function(nullptr);
  return triangulate_font(font);
}

// Keeps the pointer, not a copy, so the table must outlive its use.
void set_tmesh_graphics(const tmesh_graphics* g) { graphics = g ? g : &gfx_graphics; }

namespace {

// Entries index the vertices without a range check, so list and array must belong together. An
// end-of-polygon entry stops the walk before length is reached, and a begin-polygon entry draws
// nothing.
template <typename V, typename Send>
void walk_tmesh(const int16_t* list, int length, const V* vertices, const float* colours, Send send) {
  if (!vertices || !list) return;
  for (int i = 0; i < length; ++i) {
    int16_t entry = list[i];
    if (entry == tmesh_begin_strip) {
      graphics->bgntmesh();
    } else if (entry == tmesh_swap) {
      graphics->swaptmesh();
    } else if (entry == tmesh_end_strip) {
      graphics->endtmesh();
    } else if (entry == tmesh_end_polygon) {
      return;
    } else if (entry >= 0) {
      // Colours are three floats per vertex: entry 5 reads floats 15 to 17.
      if (colours) graphics->c3f(&colours[3 * entry]);
      send(&vertices[entry].x);
    }
  }
}

}  // namespace

void draw_tmesh(const int16_t* list, int length, const vector* vertices, const float* colours) {
  walk_tmesh(list, length, vertices, colours, [](const float* v) { graphics->v3f(v); });
}

void draw_tmesh2d(const int16_t* list, int length, const vector2d* vertices, const float* colours) {
  walk_tmesh(list, length, vertices, colours, [](const float* v) { (graphics->v2f ? graphics->v2f : gfx::v2f)(v); });
}

}  // namespace orvane
