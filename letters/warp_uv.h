#pragma once
// Texture coordinates of letters' render objects, and the records through
// which warped letters are textured: the warped geometry is rendered while
// the surface is looked up at the unwarped place, which the warp uv image
// (from the render pipeline) stores per output pixel.
//
// Per render: the pass builders take records with new_warp_uv and fill them
// through r_letter_assign_object_coords; the renderer calls warp_uv or
// warp_scr_uv per sample; destroy_warp_uvs ends the render.
#include <cstdint>

#include "core/vector.h"

namespace orvane {

struct r_object;
struct camera;
struct letter;
struct text_attribute;
struct qel_font;

struct warp_uv_record {
  orvane::matrix matrix;  // view plane into the object's own frame
  float scr_ext[4];  // the object's box in its frame: x0, y0, x1, y1
  float uv_ext[4];   // the uv rectangle the box maps into: umin, vmin, umax, vmax
};

extern void** warp_uv_list;
extern int num_warp_uvs;
// The camera window around the camera, as last assigned: x0, y0, z0, x1,
// y1, z1 (z not used).
extern float warp_camera_extent[6];

// extent: six floats or null (the vertices' box); clip: x0, y0, 0, x1, y1, 0;
// uv: six floats (umin, vmin, -, umax, vmax, -) or null for the unit square;
// matrix: into the object's frame, or null; screen: non-zero maps the clip
// rectangle instead ("Wipe Letters").
void r_letter_assign_object_coords(r_object* object, const float* extent, const float* clip, const float* uv,
                                   const float* matrix, int16_t screen, warp_uv_record* warp, camera* cam);
// Starts a record for an object about to get warp uv coordinates: the
// camera's window into warp_camera_extent (when a camera is given), the
// object's matrix (identity without one) and its uv range.
void begin_warp_uv_record(warp_uv_record* record, const float* m, float umin, float vmin, float umax, float vmax,
                          camera* cam);
warp_uv_record* new_warp_uv();
void destroy_warp_uvs();
// x, y: the sample's pixel. Positions outside the warp image are clamped to
// its nearest pixel; without an image, or for an unfilled record, the answer
// is the low corner of the record's uv rectangle, never NaN.
void warp_uv(const warp_uv_record* record, double x, double y, double* u, double* v);
void warp_scr_uv(const warp_uv_record* record, double x, double y, double* u, double* v);
// Resets the letter's adapted and warped work characters to fresh copies of
// its outline description (the font's record, or the external one without a
// font). A code the font does not hold leaves them empty.
void copy_warp_chd(letter* l, text_attribute* attribute, qel_font* font);
// A diagnostic dump of distinct records (at most 20); 1 when added.
int add_wuv(const warp_uv_record* record);

}  // namespace orvane
