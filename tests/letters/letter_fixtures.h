#pragma once
// Fonts, surfaces and attributes for the letter and text tests.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/font.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "text_style/surface.h"
#include "text_style/text_attribute.h"

namespace orvane::testing_fixtures {

// The titler's initial surface: white fill, outline and shadow off.
inline surface default_surface() {
  surface s = {};
  for (surface_color* c : {&s.fill.color, &s.outline.color, &s.dropshadow.color}) {
    c->constant[0] = c->constant[1] = c->constant[2] = 1.0f;
    for (float& f : c->corners) f = 1.0f;
    init_image_state(&c->image_source);
  }
  s.fill.color.mode = kSurfaceConstant;
  s.outline.color.mode = kSurfaceOff;
  s.outline.thickness = -1.0f;
  s.outline.bevel_angle1 = s.outline.bevel_angle2 = 0.7853982f;
  s.dropshadow.color.mode = kSurfaceOff;
  s.dropshadow.offset[0] = -9.0f;
  s.dropshadow.offset[1] = -9.0f;
  s.dropshadow.offset[2] = 25.0f;
  return s;
}

template <typename T>
T* copy_array(const std::vector<T>& v) {
  T* p = static_cast<T*>(std::malloc(sizeof(T) * (v.empty() ? 1 : v.size())));
  if (!v.empty()) std::memcpy(p, v.data(), sizeof(T) * v.size());
  return p;
}

// A font of codes first..last; every code but the space is a flattened
// outline of the given loops (vertices in font units). The font box spans
// y from 0 to height.
inline qel_font* make_font(int first, int last, float height,
                           const std::vector<std::vector<vector>>& loops = {{{0, 0, 0}, {400, 0, 0}, {400, 600, 0}, {0, 600, 0}}},
                           float advance = 500.0f) {
  qel_font* f = static_cast<qel_font*>(std::calloc(1, sizeof(qel_font)));
  std::snprintf(f->name, sizeof(f->name), "test font");
  f->first_code = static_cast<int16_t>(first);
  f->last_code = static_cast<int16_t>(last);
  f->char_count = static_cast<int16_t>(last - first + 1);
  f->chars = static_cast<character*>(std::calloc(f->char_count, sizeof(character)));
  f->extent = {0, 0, 0, 1000, height, 0};
  for (int code = first; code <= last; ++code) {
    character& c = f->chars[code - first];
    c.font = f;
    c.advance = {advance, 0, 0};
    if (code == ' ') continue;
    std::vector<vector> vertices;
    std::vector<int16_t> loop_array;
    extent e = {1e30f, 1e30f, 0, -1e30f, -1e30f, 0};
    for (const auto& loop : loops) {
      loop_array.push_back(loop_begin);
      loop_array.push_back(static_cast<int16_t>(loop.size()));
      loop_array.push_back(loop_end);
      for (const vector& p : loop) {
        vertices.push_back(p);
        e.min_x = std::min(e.min_x, p.x);
        e.min_y = std::min(e.min_y, p.y);
        e.max_x = std::max(e.max_x, p.x);
        e.max_y = std::max(e.max_y, p.y);
      }
    }
    loop_array.push_back(loops_done);
    c.vertices = copy_array(vertices);
    c.vertex_count = static_cast<int16_t>(vertices.size());
    c.loops = copy_array(loop_array);
    c.loop_length = static_cast<int16_t>(loop_array.size());
    c.extent = e;
  }
  return f;
}

// A font object of a hand-made font (the object keeps its own copy).
inline font* make_font_object(int first, int last, float height,
                              const std::vector<std::vector<vector>>& loops = {{{0, 0, 0}, {400, 0, 0}, {400, 600, 0}, {0, 600, 0}}}) {
  qel_font* q = make_font(first, last, height, loops);
  font* f = create_font_object(nullptr, nullptr, q);
  destroy_qel_font(q);
  return f;
}

inline std::string built_font_path(const char* face) { return std::string(ORVANE_TEST_FONT_DIR) + "/" + face; }

// Loading a built font vectorises, repairs and meshes it: do it once a run.
inline font* built_font(const char* face) {
  static std::vector<std::pair<std::string, font*>> loaded;
  for (auto& [name, f] : loaded)
    if (name == face) return f;
  font* f = create_font_object(nullptr, built_font_path(face).c_str(), nullptr);
  loaded.push_back({face, f});
  return f;
}

inline text_attribute* make_attribute(float point_size, font* f, const surface& s = default_surface()) {
  return create_text_attribute(nullptr, nullptr, point_size, f, &s);
}

}  // namespace orvane::testing_fixtures
