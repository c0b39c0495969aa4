#pragma once
// The outline band of a letter: two offset points per outline vertex at the
// band distance, the factors by which the band enlarges the letter's box,
// the tilted normals of bevelled edges, and the colours or texture
// coordinates of a letter's flat geometry from its gradient or image.
#include "core/vector.h"
#include "geometry/font.h"

namespace orvane {

struct letter;
struct r_object;
struct camera;
struct ImageObject;
struct warp_uv_record;

// Non-zero: outline points come from the letter's warped character.
extern int warped_outline_points;
void set_warped_outline_points(int flag);

// The band points of cur at signed distance d (positive: along the edges'
// left normal). Returns the cosine used. Zero-length edges (a repeated
// vertex) count as the straight continuation of the other edge, so the
// points stay finite.
double outline_offset_points(const vector* prev, const vector* cur, const vector* next, double d, vector* p1,
                             vector* p2);
// Build the letter's outline points (and outline_scale) with the current
// flag; null without attribute, font, character or outline.
vector* letter_get_outline_points(letter* l);
vector* letter_get_warped_outline_points(letter* l);
int adapt_outline_unloaded_letter(character* c, float tolerance, const float* to_clip, const float* back,
                                  const extent* rect);
// The sum of the loop counts; 0 without outline.
int letter_num_points(letter* l);
void letter_get_normals(const vector* prev, const vector* cur, const vector* next, double angle, double threshold,
                        vector out[2]);

// corners: four RGB triples (c0 at (0, 1), c1 (1, 1), c2 (0, 0), c3 (1, 0));
// rect: a uv rectangle of six floats or null. A point set without width or
// height is left unchanged.
void letter_interpolate_colors(vector* points, int count, const float* corners, const float* rect);
void letter_interpolate_texture_colors(vector* points, int count, ImageObject* image, const float* rect);
void r_letter_interpolate_colors(r_object* object, const float* corners, const float* extent, const float* rect,
                                 const float* uv, const float* matrix, int whole, warp_uv_record* warp,
                                 camera* cam);

}  // namespace orvane
