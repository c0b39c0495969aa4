#pragma once
// Map attribute functions: texture coordinates from a warp mesh, colour from
// an image channel (optionally keyed by its alpha), from the background image
// under the sample, or from a text block's style surfaces through an
// installed function, and the warp image (texel positions written into a
// channel). Each returns how many records it consumed.
//
// The installed functions are module state: the letter renderer installs the
// two UV interpolators and the text subsystem the style-map function before
// objects using them are rendered. A map whose function is not installed
// does nothing.
#include <cstdint>

#include "scene/render_state.h"

namespace orvane {

typedef void (*uv_interpolator)(void* argument, double x, double y, double* u, double* v);
// surface: 0 fill, 1 outline, 2 drop shadow.
typedef void (*map_interp_function)(void* argument, double x, double y, double u, double v,
                                    int surface, double* r, double* g, double* b, double* key);

enum style_surface : int { kSurfaceFill = 0, kSurfaceOutline = 1, kSurfaceDropShadow = 2 };

void r_set_uv_interpolater(uv_interpolator fn);
void r_set_scr_uv_interpolater(uv_interpolator fn);
void r_set_map_interp_function(map_interp_function fn);

// Argument of color_map_buffer: 4-byte pixels A, B, G, R, row-major, line 0 first.
struct pixel_buffer {
  int16_t width;
  int16_t height;
  uint8_t* pixels;
};

int warp_uv_map(span_attribute* s);      // 2 records
int warp_scr_uv_map(span_attribute* s);  // 2 records
// Writes the texel position of (u, v) (column then line, each 16-bit with the
// more significant byte first) into the argument channel at the sample's pixel.
int uv_map(span_attribute* s);
// Colour from the argument channel at (u, v).
int color_map(span_attribute* s);
// As color_map, keyed by the channel's alpha: where the key is 0 the colour
// stays and alpha becomes 0; the transparency is 1 - key.
int color_map_key(span_attribute* s);
// Colour of the buffer's nearest texel at (u, v).
int color_map_buffer(span_attribute* s);
// Colour of the argument channel's pixel under the sample; nothing for a null
// channel or a sample outside it.
int background_color_map(span_attribute* s);
int background_color_map_key(span_attribute* s);

int fill_interp_map(span_attribute* s);
int outline_interp_map(span_attribute* s);
int dropshadow_interp_map(span_attribute* s);
int fill_interp_map_key(span_attribute* s);
int outline_interp_map_key(span_attribute* s);
int dropshadow_interp_map_key(span_attribute* s);

// Markers for letters pasted from a pre-rendered bitmap; they evaluate nothing.
int fill_outline_bitmap(span_attribute* s);
int dropshadow_bitmap(span_attribute* s);

}  // namespace orvane
