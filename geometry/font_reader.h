#pragma once
// What the outline font and its flat form share: the file reader, and the
// copying and freeing of their records (both have the same field names and
// differ only in the vertex and extent types).
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "geometry/flatten.h"
#include "geometry/font.h"

namespace orvane {

// As read_vorn_font; with flat, code 10 without an outline stays empty too,
// code 13 also loses its first metric, and no note on wide code ranges is
// printed.
qel_font* read_font_file(const char* path, qel_font* font, bool flat);

template <typename T>
T* duplicate_array(const T* source, int count) {
  if (!source || count <= 0) return nullptr;
  T* copy = static_cast<T*>(std::malloc(sizeof(T) * size_t(count)));
  std::memcpy(copy, source, sizeof(T) * size_t(count));
  return copy;
}

// Frees everything a character owns and clears its fields.
template <typename Character>
void free_character_records(Character* c) {
  if constexpr (std::is_same_v<Character, character>) forget_kept_flattenings(c);
  std::free(c->vertices);
  std::free(c->loops);
  std::free(c->ops);
  std::free(c->points);
  std::free(c->tmesh);
  if (c->triangles) {
    std::free(c->triangles->indices);
    std::free(c->triangles);
  }
  c->vertices = nullptr;
  c->loops = nullptr;
  c->ops = nullptr;
  c->points = nullptr;
  c->tmesh = nullptr;
  c->triangles = nullptr;
  c->vertex_count = c->loop_length = c->op_count = c->point_count = c->tmesh_length = 0;
}

// A deep copy: the copy owns everything it holds.
template <typename Font>
Font* copy_font_records(const Font* font) {
  if (!font) return nullptr;
  using Character = std::remove_pointer_t<decltype(font->chars)>;
  Font* copy = static_cast<Font*>(std::calloc(1, sizeof(Font)));
  *copy = *font;
  copy->chars = font->char_count > 0 && font->chars
                    ? static_cast<Character*>(std::calloc(size_t(font->char_count), sizeof(Character)))
                    : nullptr;
  for (int i = 0; copy->chars && i < font->char_count; ++i) {
    const Character& s = font->chars[i];
    Character& d = copy->chars[i];
    d = s;
    d.font = s.font == font ? copy : s.font;
    d.vertices = duplicate_array(s.vertices, s.vertex_count);
    d.loops = duplicate_array(s.loops, s.loop_length);
    d.points = duplicate_array(s.points, s.point_count);
    d.ops = duplicate_array(s.ops, s.op_count);
    d.tmesh = duplicate_array(s.tmesh, s.tmesh_length);
    if (s.triangles) {
      d.triangles = duplicate_array(s.triangles, 1);
      d.triangles->indices = duplicate_array(s.triangles->indices, 3 * s.triangles->triangle_count);
      d.triangles->vertices = d.vertices;
    }
  }
  copy->names = duplicate_array(font->names, 1);
  return copy;
}

template <typename Font>
void destroy_font_records(Font* font) {
  if (!font) return;
  for (int i = 0; font->chars && i < font->char_count; ++i) free_character_records(&font->chars[i]);
  std::free(font->chars);
  std::free(font->names);
  std::free(font);
}

}  // namespace orvane
