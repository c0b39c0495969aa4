#pragma once
// The flat form of the outline font: the same file and the same flattening
// and triangulation as geometry/font.h, keeping only x and y, and without
// self-intersection repair.
#include <cstdint>

#include "core/vector.h"
#include "geometry/font.h"

namespace orvane {

struct qel_font2d;

struct flat_extent {
  float min_x, min_y, max_x, max_y;
};

struct flat_character_triangles {
  float tolerance;
  int32_t triangle_count;
  int16_t* indices;     // owned, 3 x triangle_count
  vector2d* vertices;   // the character's vertex array, borrowed
};

using tmesh_draw_function2d = void (*)(const int16_t* list, int length, const vector2d* vertices,
                                       const float* colours);

struct character2d {
  qel_font2d* font;
  vector2d* vertices;  // owned
  int16_t vertex_count;
  int16_t* loops;      // owned loop array
  int16_t loop_length;
  font_point* points;  // owned
  int16_t point_count;
  int16_t* ops;        // owned
  int16_t op_count;
  int16_t* tmesh;      // owned
  int16_t tmesh_length;
  flat_extent extent;
  vector2d advance;
  float metrics[2];
  flat_character_triangles* triangles;  // owned, or null
  tmesh_draw_function2d draw_fn;
};

struct qel_font2d {
  char name[256];
  int16_t reserved1;
  int16_t reserved2;
  uint32_t reserved3;
  flat_extent extent;
  int16_t first_code;
  int16_t last_code;
  int16_t char_count;
  character2d* chars;  // owned
  uint32_t reserved4;
  uint32_t spare;
  char_name_table* names;  // owned, or null
  int16_t reserved5;
  int16_t reserved6;
};

// Null when read_vorn_font would refuse the file; a caller's record is then
// left zero-filled.
qel_font2d* read_vorn_font2d(const char* path, qel_font2d* font);
// Reads, flattens at 10.0 and triangulates with both outputs.
qel_font2d* load_vorn_font2d(const char* path, qel_font2d* font);
// The 500-unit placeholder square, closed with -5.
font_point* add_square_char2d(character2d* c);
// As vectorize_character.
int vectorize_character2d(character2d* c, double tolerance);
// One cubic into the flattening's working arrays, as new_curve_points: the
// flat character is flattened through its three-dimensional twin, and
// vectorize_character2d keeps x and y of the result.
void new_curve_points2d(const font_point* p0, const font_point* p1, const font_point* p2, const font_point* p3,
                        double tolerance);
void vectorize_font2d(qel_font2d* font, double tolerance);
// As triangulate_character, with the outputs set by the caller.
int triangulate_character2d(character2d* c);
int triangulate_font2d(qel_font2d* font, float tolerance);
// 1 when the character was rebuilt, 0 when not (also for codes outside the
// font), -1 on failure.
int adapt_character2d(qel_font2d* font, int code, float tolerance);
int adapt_unloaded_character2d(qel_font2d* font, int code, float tolerance);
// 1 when rebuilt; 0 without a triangle cache or outside the font.
int unadapt_character2d(qel_font2d* font, int code, float tolerance);
qel_font2d* copy_vorn_font2d(const qel_font2d* font);
void destroy_vorn_font2d(qel_font2d* font);
// The grid placeholder of w x h units in cells of 10; 0, or -1 (the
// character untouched) when either side is below 10 or the grid would not
// fit the 16-bit counts.
int add_square_tmesh(character2d* c, float w, float h);

}  // namespace orvane
