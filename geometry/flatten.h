#pragma once
// Outline flattening: path operations over integer points become polygon
// loops whose pieces lie within a distance tolerance of the curves. Also the
// font load pipeline, the adaptation of characters between display and render
// tolerances, and the 2D Bezier routines of the warp mesh.

#include "core/vector.h"
#include "geometry/font.h"

namespace orvane {

constexpr double display_tolerance = 10.0;
// Tolerances below this are raised to it: a flattening at zero never ends.
constexpr double minimum_flatten_tolerance = 1e-4;
// Most vertices a flattened character may have (its count is 16-bit).
constexpr int flatten_vertex_cap = 32767;

// The warp overwrites x and y of the point with the warped position of
// (u, v) in the unit square; the mesher holds the current one
// (set_font_warp_function), and warped characters are bent by it and
// clipped to the warp's rectangle when adapted.
using font_warp_function = void (*)(float u, float v, vector* point);

// Null when the file cannot be opened or is corrupt.
qel_font* load_vorn_font(const char* path, qel_font* font);
// Does nothing for tolerances below 1e-4 or not finite.
void vectorize_font(qel_font* font, double tolerance);
// 0 on success (also for a character without an outline); -1 for a
// non-finite tolerance, operations that use missing points, or more than
// flatten_vertex_cap vertices (the character then keeps its old outline).
int vectorize_character(character* c, double tolerance);
int vectorize_warped_character(character* c, double tolerance, const float* to_clip, const float* back,
                               const extent* rect);
// Flatten one cubic into the working arrays (between the calls above).
void new_curve_points(const font_point* p0, const font_point* p1, const font_point* p2,
                      const font_point* p3, double tolerance);
void new_warped_curve_points(const vector2d* p0, const vector2d* p1, const vector2d* p2, const vector2d* p3,
                             double tolerance, const float* to_clip, const float* back, const extent* rect);

// 1 when the character was redone, 0 when not, -1 on failure.
int adapt_character(qel_font* font, int code, float tolerance);
int unadapt_character(qel_font* font, int code, double tolerance);
int adapt_unloaded_character(character* c, float tolerance, const float* to_clip, const float* back,
                             const extent* rect);
int adapt_outline_unloaded_character(character* c, float tolerance, const float* to_clip, const float* back,
                                     const extent* rect);
void unadapt_unloaded_character(character* c, float tolerance);
void tmesh_unloaded_character(character* c);

// Kept flattenings: adapt_character and unadapt_character keep the form
// each leaves a font's character in (vertices, loops, extent and its
// triangles or tmesh) under everything it was made from (the outline's
// points and operations by content, the tolerance, the repair flag and
// switch), and put a kept form back by copying where the same character is
// flattened again at that tolerance: a render pass and the end of it no
// longer flatten, repair and triangulate every character each time.
// Forms are the flattening thread's alone, freed with their character
// (free_character_arrays) and kept under a limit, least recently used first.
void set_kept_flattenings_on(bool on);  // off: nothing is kept (what is, is freed)
bool kept_flattenings_on();
void forget_kept_flattenings(const character* c);
struct kept_flattening_stats {
  int64_t hits;
  int64_t misses;
  int64_t bytes;
  int forms;
};
kept_flattening_stats get_kept_flattening_stats();

// While held (on the calling thread), an adapt call that would flatten an
// already flattened character finer leaves it as it is and raises
// flattening_refinement_held(): a look-ahead pass runs the adapt calls of a
// frame without changing what the frame's letters before them see.
void hold_flattening_refinement(bool hold);
bool flattening_refinement_held();

float get_tangent_bez2d(const float control[8], float t, float out[2]);
float get_normal_bez2d(const float control[8], float t, float out[2]);
int bez_count2d(const vector2d* p0, const vector2d* p1, const vector2d* p2, const vector2d* p3,
                float tolerance);
// Draws with the toolkit's 2D pen (gl_move_2d, gl_draw_2d): n + 1 steps, or
// the pieces of a flattening when a tolerance is given.
void bez_draw2d(const vector2d* p0, const vector2d* p1, const vector2d* p2, const vector2d* p3,
                const float* tolerance, int n);

}  // namespace orvane
