/*
 * Attribute functions that colour the current sample from a picture or from an installed callback.
 * They exchange data through R_State: position and texture coordinates are read from it, and
 * colour, alpha or new coordinates are written back. Functions that change U and V must therefore
 * run before the ones that look up by them. The keyed variants also turn a fourth value into
 * transparency. When a source is missing or cannot be read, the colour already in R_State stays.
 */
#include "scene/maps.h"

#include <cmath>

#include "image/channel.h"
#include "image/channel_views.h"
#include "scene/attributes.h"

namespace orvane {

namespace {

// These three callbacks are shared by all attributes. Each starts as null, which turns its
// functions into ones that leave R_State alone.
uv_interpolator g_uv_interpolator = nullptr;
uv_interpolator g_scr_uv_interpolator = nullptr;
map_interp_function g_map_interp = nullptr;

ChannelObject* channel_of(const span_attribute* s) {
  auto* c = static_cast<ChannelObject*>(s->argument);
  // A channel without a methods table counts as no channel at all.
  return c && c->methods ? c : nullptr;
}

// trunc(size x t) as a texel index, kept inside 0 .. size - 1 so that
// coordinates outside [0, 1] cannot address memory outside the picture.
int texel_index(int size, double t) {
  // With size 256, t = 0.5 gives 128, while t = 1.0 gives 256 and is pulled back to 255. The
  // limits are tested before the cast, because converting an out-of-range double to int is
  // undefined.
  double i = std::trunc(size * t);
  if (!(i >= 0.0)) return 0;  // also NaN
  if (i >= size) return size - 1;
  return static_cast<int>(i);
}

void set_colour(double r, double g, double b) {
  R_State[R_RED] = r;
  R_State[R_GREEN] = g;
  R_State[R_BLUE] = b;
}

void apply_key(double r, double g, double b, double key) {
  // A key of 0 clears alpha and leaves the colour as it was; any other key sets the colour and
  // leaves alpha. The three transparency values are set in both cases, so a key of 0.25 gives
  // 0.75.
  if (key == 0.0)
    R_State[R_ALPHA] = 0.0;
  else
    set_colour(r, g, b);
  R_State[R_TR] = R_State[R_TG] = R_State[R_TB] = 1.0 - key;
}

// Values A, B, G, R of the channel at (u, v); false when it cannot be read.
bool channel_values(ChannelObject* c, double u, double v, double values[4]) {
  values[0] = values[1] = values[2] = values[3] = 0.0;
  return shared_channel_normalized(c, u, v, values) != 0;
}

// Values 0 ... 3 of the background pixel under the sample; false outside the
// channel or when its line cannot be had.
bool background_values(ChannelObject* c, double values[4]) {
  values[0] = values[1] = values[2] = values[3] = 0.0;
  ImageBounds b;
  shared_channel_bounds(c, &b);
  double x = std::trunc(R_State[R_X]);
  double y = std::trunc(R_State[R_Y]);
  // Written as a negated condition so that a NaN position is rejected too, before the casts.
  if (!(x >= 0 && x < b.width && y >= 0 && y < b.height)) return false;
  int column = static_cast<int>(x), line = static_cast<int>(y);
  const uint8_t* p = shared_channel_line(c, line);
  if (p == nullptr) return false;
  // At most four components are read and a shallower channel leaves the rest at 0, but the step
  // from pixel to pixel uses the full depth.
  int depth = c->depth < 4 ? c->depth : 4;
  const uint8_t* pixel = p + static_cast<size_t>(column) * c->depth;
  for (int k = 0; k < depth; ++k) values[k] = pixel[k] / 255.0;
  return true;
}

int warp(uv_interpolator fn, span_attribute* s) {
  // The callback writes straight into U and V of the sample. The result is 2 even when no callback
  // is installed.
  if (fn) fn(s->argument, R_State[R_X], R_State[R_Y], &R_State[R_U], &R_State[R_V]);
  return 2;
}

int style(int surface, span_attribute* s) {
  if (g_map_interp)
    g_map_interp(s->argument, R_State[R_X], R_State[R_Y], R_State[R_U], R_State[R_V], surface,
                 &R_State[R_RED], &R_State[R_GREEN], &R_State[R_BLUE], &R_State[R_ALPHA]);
  return 1;
}

int style_keyed(int surface, span_attribute* s) {
  if (g_map_interp) {
    // The fourth output goes to a local key instead of R_ALPHA, and apply_key decides what becomes
    // of alpha. A callback that writes nothing leaves a key of 0.
    double r = 0, g = 0, b = 0, key = 0;
    g_map_interp(s->argument, R_State[R_X], R_State[R_Y], R_State[R_U], R_State[R_V], surface, &r,
                 &g, &b, &key);
    apply_key(r, g, b, key);
  }
  return 1;
}

}  // namespace

void r_set_uv_interpolater(uv_interpolator fn) { g_uv_interpolator = fn; }
void r_set_scr_uv_interpolater(uv_interpolator fn) { g_scr_uv_interpolator = fn; }
void r_set_map_interp_function(map_interp_function fn) { g_map_interp = fn; }

int linear_V(span_attribute* s) {
  // V is replaced even when no channel is attached; U is taken as an earlier attribute left it.
  R_State[R_V] = attribute_plane_value(s);
  ChannelObject* c = channel_of(s);
  double values[4];
  if (c && channel_values(c, R_State[R_U], R_State[R_V], values))
    set_colour(values[3], values[2], values[1]);
  return 1;
}

int warp_uv_map(span_attribute* s) { return warp(g_uv_interpolator, s); }
int warp_scr_uv_map(span_attribute* s) { return warp(g_scr_uv_interpolator, s); }

int uv_map(span_attribute* s) {
  ChannelObject* c = channel_of(s);
  // The two indices fill four bytes, so a shallower channel is left untouched.
  if (c == nullptr || c->depth < 4) return 1;
  ImageBounds b;
  shared_channel_bounds(c, &b);
  if (b.width <= 0 || b.height <= 0) return 1;
  // U and V are scaled by the size of the same channel that is being written.
  int iu = texel_index(b.width, R_State[R_U]);
  int iv = texel_index(b.height, R_State[R_V]);
  double x = std::trunc(R_State[R_X]);
  double y = std::trunc(R_State[R_Y]);
  if (!(x >= 0 && x < b.width && y >= 0 && y < b.height)) return 1;
  // Each index is stored high byte first: U = 0.5 in a channel 1024 wide is texel 512, written as
  // 2 and 0. Two bytes hold indices up to 65535.
  const uint8_t pixel[4] = {static_cast<uint8_t>(iu >> 8), static_cast<uint8_t>(iu), static_cast<uint8_t>(iv >> 8),
                            static_cast<uint8_t>(iv)};
  shared_channel_put_pixel(c, static_cast<int>(y), static_cast<int>(x), pixel, 4);
  return 1;
}

int color_map(span_attribute* s) {
  ChannelObject* c = channel_of(s);
  double values[4];
  // The values arrive as alpha, blue, green, red, hence the reversed indices.
  if (c && channel_values(c, R_State[R_U], R_State[R_V], values))
    set_colour(values[3], values[2], values[1]);
  return 1;
}

int color_map_key(span_attribute* s) {
  ChannelObject* c = channel_of(s);
  double values[4];
  if (c && channel_values(c, R_State[R_U], R_State[R_V], values))
    apply_key(values[3], values[2], values[1], values[0]);
  return 1;
}

int color_map_buffer(span_attribute* s) {
  const auto* buffer = static_cast<const pixel_buffer*>(s->argument);
  if (buffer == nullptr || buffer->pixels == nullptr || buffer->width <= 0 || buffer->height <= 0)
    return 1;
  int ix = texel_index(buffer->width, R_State[R_U]);
  int iy = texel_index(buffer->height, R_State[R_V]);
  // Rows follow each other without padding, four bytes to a texel. The cast to size_t keeps the
  // product from overflowing int in large pictures.
  const uint8_t* texel = buffer->pixels + (static_cast<size_t>(iy) * buffer->width + ix) * 4;
  set_colour(texel[3] / 255.0, texel[2] / 255.0, texel[1] / 255.0);
  return 1;
}

int background_color_map(span_attribute* s) {
  ChannelObject* c = channel_of(s);
  double values[4];
  // Looks up by the sample's X and Y rather than by U and V, so the picture stays fixed to the
  // screen.
  if (c && background_values(c, values)) set_colour(values[3], values[2], values[1]);
  return 1;
}

int background_color_map_key(span_attribute* s) {
  ChannelObject* c = channel_of(s);
  double values[4];
  if (c && background_values(c, values)) apply_key(values[3], values[2], values[1], values[0]);
  return 1;
}

// These six differ only in the surface code handed to the callback and in whether its fourth value
// is used as alpha or as a key.
int fill_interp_map(span_attribute* s) { return style(kSurfaceFill, s); }
int outline_interp_map(span_attribute* s) { return style(kSurfaceOutline, s); }
int dropshadow_interp_map(span_attribute* s) { return style(kSurfaceDropShadow, s); }
int fill_interp_map_key(span_attribute* s) { return style_keyed(kSurfaceFill, s); }
int outline_interp_map_key(span_attribute* s) { return style_keyed(kSurfaceOutline, s); }
int dropshadow_interp_map_key(span_attribute* s) { return style_keyed(kSurfaceDropShadow, s); }

int fill_outline_bitmap(span_attribute*) { return 1; }
int dropshadow_bitmap(span_attribute*) { return 1; }

}  // namespace orvane
