/*
 * Picks the blend that applies between two surface colours and computes the blended colour at one
 * point. A chooser runs first and returns a display index, a render index and an opacity; the
 * indices select functions from the two tables, so table order and the choosers' index arithmetic
 * must change together. Display functions evaluate the surface colours directly, while render
 * functions take constants from them and read images and gradients from the channels passed in.
 * Functions with off on one side return the other side's colour unfaded, so the fade exists only
 * in the choice's opacity. Parameters a function leaves unnamed are there to match the table's
 * signature.
 */
#include "text/transitions.h"

#include "image/channel.h"
#include "image/channel_views.h"
#include "image/image.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "text_style/surface.h"

namespace orvane {

namespace {

// t is not clamped, so a fraction outside 0..1 extrapolates past a or b.
float lerp(float a, float b, float t) { return a + t * (b - a); }

void blend(const float* a, const float* b, float t, int n, float* out) {
  for (int i = 0; i < n; ++i) out[i] = lerp(a[i], b[i], t);
}

// RGBA from a channel's A, B, G, R bytes scaled to 0..1.
void rgba_from_abgr(const double* abgr, float* rgba) {
  rgba[0] = static_cast<float>(abgr[3]);
  rgba[1] = static_cast<float>(abgr[2]);
  rgba[2] = static_cast<float>(abgr[1]);
  rgba[3] = static_cast<float>(abgr[0]);
}

// A null channel yields transparent black, 0 in all four components, so the render functions can
// pass their channels on without checking them.
void sample_uv(ChannelObject* c, float u, float v, float* rgba) {
  double abgr[4] = {0, 0, 0, 0};
  if (c) shared_channel_normalized(c, u, v, abgr);
  rgba_from_abgr(abgr, rgba);
}

// The pixel under the output position. Positions off the channel take the
// nearest row and column, as the (u, v) sampling does at its edges.
void sample_xy(ChannelObject* c, float x, float y, float* rgba) {
  // These zeros are the result whenever no pixel can be read: a null channel, empty bounds or a
  // null line all come out as transparent black.
  double abgr[4] = {0, 0, 0, 0};
  if (c) {
    ImageBounds b = {};
    shared_channel_bounds(c, &b);
    if (b.width > 0 && b.height > 0) {
      int column = static_cast<int>(x), row = static_cast<int>(y);
      // Truncation turns -0.5 into 0 but -1.5 into -1, so negative positions are forced to the
      // first column and row here.
      if (!(x >= 0)) column = 0;
      if (!(y >= 0)) row = 0;
      // The last valid index is one less than the size: in a channel 720 wide, x = 719.6 reads
      // column 719 and so does x = 720.
      if (column > b.width - 1) column = b.width - 1;
      if (row > b.height - 1) row = b.height - 1;
      if (const uint8_t* line = shared_channel_line(c, row)) {
        const uint8_t* p = line + static_cast<size_t>(column) * static_cast<size_t>(c->depth);
        // Bytes past the fourth are ignored, and components a shallower channel lacks stay 0. A
        // depth of 1 therefore fills only alpha and leaves the colour black.
        const int n = c->depth < 4 ? c->depth : 4;
        for (int k = 0; k < n; ++k) abgr[k] = p[k] / 255.0;
      }
    }
  }
  rgba_from_abgr(abgr, rgba);
}

// Alpha is 1 because a constant covers its whole part; fading to or from off is carried by the
// transition choice instead.
void constant_rgba(const surface_color* c, float* rgba) {
  rgba[0] = c->constant[0];
  rgba[1] = c->constant[1];
  rgba[2] = c->constant[2];
  rgba[3] = 1.0f;
}

// Evaluates both ends at the same (u, v) whatever their modes, which is why the nine display
// functions without an off side can all forward here.
void display_blend(const surface_color* from, const surface_color* to, float t, float u, float v, float* rgb) {
  float a[3], b[3];
  surface_color_at_uv(from, u, v, a);
  surface_color_at_uv(to, u, v, b);
  blend(a, b, t, 3, rgb);
}

}  // namespace

// The second remainder is needed because % keeps the sign of a negative operand: mode -2 gives -1,
// then 3. Without it a negative mode could index before the start of a table.
int transition_category(int32_t mode) { return ((mode + 1) % 4 + 4) % 4; }

void surface_color_at_uv(const surface_color* c, float u, float v, float* rgb) {
  switch (c->mode) {
    case kSurfaceConstant:
      for (int i = 0; i < 3; ++i) rgb[i] = c->constant[i];
      return;
    case kSurfaceGradient: {
      const float* k = c->corners;  // corner 1 at k[0], 2 at k[3], 3 at k[6], 4 at k[9]
      for (int i = 0; i < 3; ++i) {
        // Interpolates up the left and right edges first, then across. v = 1 is the edge with
        // corners 1 and 2, v = 0 the one with corners 3 and 4. With corners 1 to 4 at 0.8, 0.4,
        // 0.2 and 0, the point u = 0.25, v = 0.5 has left 0.5 and right 0.2, giving 0.425.
        const float left = k[6 + i] + v * (k[i] - k[6 + i]);
        const float right = k[9 + i] + v * (k[3 + i] - k[9 + i]);
        rgb[i] = left + u * (right - left);
      }
      return;
    }
    case kSurfaceImage: {
      float rgba[4];
      sample_uv(getImageChannel(c->image_source.image, kSubtypeRGBA), u, v, rgba);
      // The image's alpha is dropped, so transparent pixels show their stored colour in the
      // display path.
      for (int i = 0; i < 3; ++i) rgb[i] = rgba[i];
      return;
    }
    default:
      // Other modes, off among them, give black rather than leaving rgb unset.
      rgb[0] = rgb[1] = rgb[2] = 0.0f;
  }
}

// ---- display ----

void off_to_constant(const surface_color*, const surface_color* to, float, float u, float v, float* rgb) {
  surface_color_at_uv(to, u, v, rgb);
}
void off_to_gradient(const surface_color*, const surface_color* to, float, float u, float v, float* rgb) {
  surface_color_at_uv(to, u, v, rgb);
}
void off_to_image(const surface_color*, const surface_color* to, float, float u, float v, float* rgb) {
  surface_color_at_uv(to, u, v, rgb);
}
void constant_to_off(const surface_color* from, const surface_color*, float, float u, float v, float* rgb) {
  // t is ignored: the colour holds still while the opacity falls. The one-key choice also lands
  // here, with opacity 1.
  surface_color_at_uv(from, u, v, rgb);
}
void gradient_to_off(const surface_color* from, const surface_color*, float, float u, float v, float* rgb) {
  surface_color_at_uv(from, u, v, rgb);
}
void image_to_off(const surface_color* from, const surface_color*, float, float u, float v, float* rgb) {
  surface_color_at_uv(from, u, v, rgb);
}
void constant_to_constant(const surface_color* f, const surface_color* t, float x, float u, float v, float* rgb) {
  display_blend(f, t, x, u, v, rgb);
}
void constant_to_gradient(const surface_color* f, const surface_color* t, float x, float u, float v, float* rgb) {
  display_blend(f, t, x, u, v, rgb);
}
void constant_to_image(const surface_color* f, const surface_color* t, float x, float u, float v, float* rgb) {
  display_blend(f, t, x, u, v, rgb);
}
void gradient_to_constant(const surface_color* f, const surface_color* t, float x, float u, float v, float* rgb) {
  display_blend(f, t, x, u, v, rgb);
}
void gradient_to_gradient(const surface_color* f, const surface_color* t, float x, float u, float v, float* rgb) {
  display_blend(f, t, x, u, v, rgb);
}
void gradient_to_image(const surface_color* f, const surface_color* t, float x, float u, float v, float* rgb) {
  display_blend(f, t, x, u, v, rgb);
}
void image_to_constant(const surface_color* f, const surface_color* t, float x, float u, float v, float* rgb) {
  display_blend(f, t, x, u, v, rgb);
}
void image_to_gradient(const surface_color* f, const surface_color* t, float x, float u, float v, float* rgb) {
  display_blend(f, t, x, u, v, rgb);
}
void image_to_image(const surface_color* f, const surface_color* t, float x, float u, float v, float* rgb) {
  display_blend(f, t, x, u, v, rgb);
}

// Rows are the from category and columns the to category. Gradient to image is 4 x 2 + 3 = 11, the
// last entry of the third row.
const display_transition_fn display_transition_table[kDisplayTransitions] = {
    nullptr,          off_to_constant,      off_to_gradient,      off_to_image,
    constant_to_off,  constant_to_constant, constant_to_gradient, constant_to_image,
    gradient_to_off,  gradient_to_constant, gradient_to_gradient, gradient_to_image,
    image_to_off,     image_to_constant,    image_to_gradient,    image_to_image,
};

// ---- render ----

void r_off_to_constant(const surface_color*, const surface_color* to, ChannelObject*, ChannelObject*, float, float,
                       float, float, float, float* rgba) {
  constant_rgba(to, rgba);
}
void r_off_to_image(const surface_color*, const surface_color*, ChannelObject*, ChannelObject* tc, float, float,
                    float, float u, float v, float* rgba) {
  sample_uv(tc, u, v, rgba);
}
void r_constant_to_off(const surface_color* from, const surface_color*, ChannelObject*, ChannelObject*, float,
                       float, float, float, float, float* rgba) {
  constant_rgba(from, rgba);
}
void r_constant_to_constant(const surface_color* from, const surface_color* to, ChannelObject*, ChannelObject*,
                            float t, float, float, float, float, float* rgba) {
  float a[4], b[4];
  constant_rgba(from, a);
  constant_rgba(to, b);
  // Only the colour is blended; alpha is set to 1 directly, as both ends are opaque.
  blend(a, b, t, 3, rgba);
  rgba[3] = 1.0f;
}
void r_constant_to_image(const surface_color* from, const surface_color*, ChannelObject*, ChannelObject* tc,
                         float t, float, float, float u, float v, float* rgba) {
  float a[4], b[4];
  constant_rgba(from, a);
  sample_uv(tc, u, v, b);
  // Alpha is blended along with the colour. Halfway from a constant to a pixel of alpha 0.5 the
  // result is 0.75, and a null channel makes the constant fade towards transparent black.
  blend(a, b, t, 4, rgba);
}
void r_image_to_off(const surface_color*, const surface_color*, ChannelObject* fc, ChannelObject*, float, float,
                    float, float u, float v, float* rgba) {
  sample_uv(fc, u, v, rgba);
}
void r_image_to_constant(const surface_color*, const surface_color* to, ChannelObject* fc, ChannelObject*, float t,
                         float, float, float u, float v, float* rgba) {
  float a[4], b[4];
  sample_uv(fc, u, v, a);
  constant_rgba(to, b);
  blend(a, b, t, 4, rgba);
}
void r_image_to_image(const surface_color*, const surface_color*, ChannelObject* fc, ChannelObject* tc, float t,
                      float, float, float u, float v, float* rgba) {
  float a[4], b[4];
  sample_uv(fc, u, v, a);
  sample_uv(tc, u, v, b);
  blend(a, b, t, 4, rgba);
}
void r_off_to_image_xy(const surface_color*, const surface_color*, ChannelObject*, ChannelObject* tc, float,
                       float x, float y, float, float, float* rgba) {
  sample_xy(tc, x, y, rgba);
}
void r_constant_to_image_xy(const surface_color* from, const surface_color*, ChannelObject*, ChannelObject* tc,
                            float t, float x, float y, float, float, float* rgba) {
  float a[4], b[4];
  constant_rgba(from, a);
  sample_xy(tc, x, y, b);
  blend(a, b, t, 4, rgba);
}
void r_image_to_image_xy(const surface_color*, const surface_color*, ChannelObject* fc, ChannelObject* tc, float t,
                         float x, float y, float u, float v, float* rgba) {
  float a[4], b[4];
  // The two ends use different coordinates: the from image follows the part's texture while the to
  // image stays fixed to the output position.
  sample_uv(fc, u, v, a);
  sample_xy(tc, x, y, b);
  blend(a, b, t, 4, rgba);
}
void r_image_xy_to_image_xy(const surface_color*, const surface_color*, ChannelObject* fc, ChannelObject* tc,
                            float t, float x, float y, float, float, float* rgba) {
  float a[4], b[4];
  sample_xy(fc, x, y, a);
  sample_xy(tc, x, y, b);
  blend(a, b, t, 4, rgba);
}
void r_image_xy_to_off(const surface_color*, const surface_color*, ChannelObject* fc, ChannelObject*, float,
                       float x, float y, float, float, float* rgba) {
  sample_xy(fc, x, y, rgba);
}
void r_image_xy_to_constant(const surface_color*, const surface_color* to, ChannelObject* fc, ChannelObject*,
                            float t, float x, float y, float, float, float* rgba) {
  float a[4], b[4];
  sample_xy(fc, x, y, a);
  constant_rgba(to, b);
  blend(a, b, t, 4, rgba);
}
void r_image_xy_to_image(const surface_color*, const surface_color*, ChannelObject* fc, ChannelObject* tc, float t,
                         float x, float y, float u, float v, float* rgba) {
  float a[4], b[4];
  sample_xy(fc, x, y, a);
  sample_uv(tc, u, v, b);
  blend(a, b, t, 4, rgba);
}

// The first 16 entries use the display table's index, but gradients share the image functions
// because they too arrive as channels; entries 10, 11, 14 and 15 are therefore the same. The later
// entries are reached only through the numbers written in the choosers.
const render_transition_fn render_transition_table[kRenderTransitions] = {
    nullptr,
    r_off_to_constant,
    r_off_to_image,
    r_off_to_image,
    r_constant_to_off,
    r_constant_to_constant,
    r_constant_to_image,
    r_constant_to_image,
    r_image_to_off,
    r_image_to_constant,
    r_image_to_image,
    r_image_to_image,
    r_image_to_off,
    r_image_to_constant,
    r_image_to_image,
    r_image_to_image,
    r_off_to_image_xy,
    r_constant_to_image_xy,
    r_image_to_image_xy,
    r_image_to_image_xy,
    r_image_xy_to_image_xy,
    r_image_xy_to_off,
    r_image_xy_to_constant,
    r_image_xy_to_image,
    r_image_xy_to_image,
};

// ---- choice ----

namespace {

// Only images take the screen-position variants; a wiping gradient renders
// through its gradient image at (u, v).
bool image_wipes(const surface_color* c) {
  // The mode test comes first, so the bounds are compared only for images.
  return c->mode == kSurfaceImage && surface_bounds_equal_background(c);
}

}  // namespace

// With a single key the surface is treated as going to off, which selects the functions that
// return the from colour alone. The opacity stays 1, so nothing fades.
transition_choice choose_transition_one_key(const surface_color* from) {
  switch (from->mode) {
    case kSurfaceConstant: return {4, 4, 1.0f};
    case kSurfaceGradient: return {8, 8, 1.0f};
    case kSurfaceImage: return {12, image_wipes(from) ? 21 : 12, 1.0f};
    // Index 0 is the null entry of both tables, so a caller must test the function pointer before
    // calling it.
    default: return {0, 0, 1.0f};
  }
}

// Starts from the plain index for both tables, then replaces only the render index where an image
// is sampled by output position. The display index is never changed.
transition_choice choose_transition_two_keys(const surface_color* from, const surface_color* to, float t) {
  const int f = transition_category(from->mode), g = transition_category(to->mode);
  const int index = 4 * f + g;
  transition_choice c = {index, index, 1.0f};
  const bool fw = image_wipes(from), tw = image_wipes(to);
  // Opacity changes only when one side is off: at t = 0.25 a surface going to off has 0.75 and one
  // coming from off has 0.25. Two visible surfaces keep 1 and blend in colour instead.
  if (f == 0 && g == 0) c.alpha = 0.0f;
  else if (g == 0) c.alpha = 1.0f - t;
  else if (f == 0) c.alpha = t;
  if (g == 3) {  // to an image
    // Where no case matches, the plain index stands; off to an image that does not wipe stays at
    // 3. For image to image, 20 means both wipe, 24 only the from image, 19 only the to image and
    // 15 neither.
    if (f == 0 && tw) c.render = 16;
    else if (f == 1 && tw) c.render = 17;
    else if (f == 2 && tw) c.render = 18;
    else if (f == 3) c.render = fw && tw ? 20 : fw ? 24 : tw ? 19 : 15;
  } else if (f == 3 && fw) {  // from a wiping image
    // The to side cannot be an image here, as the branch above took that case, so the last
    // alternative, 23, is a wiping image to a gradient.
    c.render = g == 0 ? 21 : g == 1 ? 22 : 23;
  }
  return c;
}

}  // namespace orvane
