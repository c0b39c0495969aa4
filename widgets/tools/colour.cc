/*
 * Converts colours between RGB and HSV, fills tables of vertex positions and colours, draws them
 * as shaded polygons, and maps a cursor point to a colour and back. The disk and the square work
 * on one color_tool_state, whose x_channel and y_channel name the components that vary while
 * fixed_channel names the one held. Tables must be filled before they are drawn, and filled again
 * when the origin, centre, radius or scale they come from changes. A pick writes a triple to its
 * out argument and leaves the state alone, while a place reads current and writes cursor.
 */
#include "widgets/tools/colour.h"

#include <cmath>

#include "core/gl.h"
#include "platform/gfx/gfx.h"

namespace orvane {

namespace {

// The disk takes a turn as 6.28 radians in drawing, picking and placing
// alike, so a pick lands where its place puts the cursor.
constexpr double kTurn = 6.28;
// Floor that shaded_vertex puts under each component it sends; draw_tri sends its colours as
// given.
constexpr float kDarkest = 0.004f;

// Works on a copy, so the colour tables keep their exact values. The flag three says whether
// position holds three floats or two.
void shaded_vertex(const float* colour, const float* position, bool three) {
  float c[3];
  for (int k = 0; k < 3; ++k) c[k] = colour[k] < kDarkest ? kDarkest : colour[k];
  gfx::c3f(c);
  if (three)
    gfx::v3f(position);
  else
    gfx::v2f(position);
}

}  // namespace

// For (0.5, 1, 0) the largest component is green, so h is 2 + 0.5 - 1 = 1.5 sixths of a turn and
// the result is (0.25, 1, 1). Inputs are read before out is written, so both may be the same
// array.
void rgb_to_hsv(const float* in, float* out) {
  const float r = in[0], g = in[1], b = in[2];
  const float max = std::fmax(r, std::fmax(g, b));
  const float min = std::fmin(r, std::fmin(g, b));
  const float delta = max - min;
  const float v = max;
  const float s = max == 0.0f ? 0.0f : delta / max;
  float h = 0.0f;
  // Greys and black have no spread to divide by; their hue stays 0, so a hue is lost on a trip
  // through grey.
  if (s != 0.0f) {
    const float rc = (max - r) / delta, gc = (max - g) / delta, bc = (max - b) / delta;
    if (r == max)
      h = bc - gc;
    else if (g == max)
      h = 2.0f + rc - bc;
    else
      h = 4.0f + gc - rc;
    h /= 6.0f;
    // Reds that lean to blue come out negative: (1, 0, 0.5) gives -0.083, which wraps to 0.917.
    if (h < 0.0f) h += 1.0f;
  }
  out[0] = h;
  out[1] = s;
  out[2] = v;
}

void hsv_to_rgb(const float* in, float* out) {
  const float s = in[1], v = in[2];
  if (s == 0.0f) {
    out[0] = out[1] = out[2] = v;
    return;
  }
  // A hue outside [0, 1] would find no sector: wrap it, 1 being 0.
  float h = in[0] - std::floor(in[0]);
  float H = h * 360.0f;
  // A tiny negative hue such as -1e-9 wraps to exactly 1 in float and arrives here as 360, which
  // has to count as red again.
  if (H >= 360.0f) H = 0.0f;
  H /= 60.0f;
  int i = static_cast<int>(std::floor(H));
  if (i > 5) i = 5;
  const float f = H - static_cast<float>(i);
  // Within a sector p is the low component, q falls and t rises as f goes from 0 to 1. Sector 0 is
  // covered by the starting values below.
  const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
  float r = v, g = t, b = p;
  switch (i) {
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    default: break;
  }
  out[0] = r;
  out[1] = g;
  out[2] = b;
}

// Has the signature of a converter so that it can stand in to_rgb and from_rgb in RGB mode; it
// also serves as a plain copy of a triple.
void rgb_to_rgb(const float* in, float* out) {
  out[0] = in[0];
  out[1] = in[1];
  out[2] = in[2];
}

void draw_squaremesh(int rows, int columns, const float* positions, const float* colors) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      // A row holds columns + 1 points. With 6 columns the first quad takes points 0, 1, 8 and 7,
      // going round its edge so that the polygon does not cross itself.
      const int k = i * (columns + 1) + j;
      const int corners[4] = {k, k + 1, k + columns + 2, k + columns + 1};
      gfx::bgnpolygon();
      for (int c : corners) shaded_vertex(colors + 3 * c, positions + 3 * c, true);
      gfx::endpolygon();
    }
}

void draw_tri(const float* c1, const float* p1, const float* c2, const float* p2, const float* c3,
              const float* p3) {
  gfx::bgnpolygon();
  gfx::c3f(c1);
  gfx::v2f(p1);
  gfx::c3f(c2);
  gfx::v2f(p2);
  gfx::c3f(c3);
  gfx::v2f(p3);
  gfx::endpolygon();
}

// Sine goes to x and cosine to y, so point 0 lies at centre y plus radius and point 8, a quarter
// turn on, at centre x plus radius. color_disk_pick and color_disk_place measure the angle the
// same way.
void init_pos_table(color_tool_state* t) {
  for (int i = 0; i < kRimPoints; ++i) {
    const double a = i * kTurn / kRimPoints;
    t->rim[2 * i] = static_cast<float>(std::sin(a) * t->radius + t->centre[0]);
    t->rim[2 * i + 1] = static_cast<float>(std::cos(a) * t->radius + t->centre[1]);
  }
}

// Draws a fan of 32 triangles around the centre. x_channel must be the hue here. With value fixed,
// the centre is the grey of the current value and the rim has full saturation.
void draw_hsv_disk(color_tool_state* t) {
  float hsv[3] = {t->current[0], t->current[1], t->current[2]};
  hsv[t->x_channel] = 0.0f;
  hsv[t->y_channel] = 0.0f;
  float centre_colour[3], rim_a[3], rim_b[3];
  hsv_to_rgb(hsv, centre_colour);
  hsv[t->y_channel] = 1.0f;
  const float centre[2] = {static_cast<float>(t->centre[0]), static_cast<float>(t->centre[1])};
  for (int i = 0; i < kRimPoints; ++i) {
    // The last triangle joins point 31 to point 0, which closes the disk; the step 0.03125 is 1/32
    // of a turn.
    const int next = (i + 1) % kRimPoints;
    hsv[t->x_channel] = static_cast<float>(i) * 0.03125f;
    hsv_to_rgb(hsv, rim_a);
    hsv[t->x_channel] = static_cast<float>(next) * 0.03125f;
    hsv_to_rgb(hsv, rim_b);
    draw_tri(rim_a, t->rim + 2 * i, rim_b, t->rim + 2 * next, centre_colour, centre);
  }
}

// The outer index moves along x and the inner along y, in seven steps each; index 3 of the outer
// loop lies at 142 + 128 = 270 before scaling. init_square_panel_colors must keep this order or
// the colours land on the wrong points.
void init_square_panel_positions(color_tool_state* t) {
  const float s = t->scale;
  for (int j = 0; j <= 6; ++j)
    for (int k = 0; k <= 6; ++k) {
      float* p = t->panel_positions + 3 * (7 * j + k);
      p[0] = t->origin[0] + s * (j / 6.0f * 256.0f + 142.0f);
      p[1] = t->origin[1] + s * (k / 6.0f * 256.0f + 100.0f);
      p[2] = 0.0f;
    }
}

void init_square_panel_colors(color_tool_state* t) {
  float c[3] = {t->current[0], t->current[1], t->current[2]};
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j) {
      c[t->x_channel] = i / 6.0f;
      c[t->y_channel] = j / 6.0f;
      t->to_rgb(c, t->panel_colors + 3 * (7 * i + j));
    }
}

namespace {

// Varies one channel from 0 to 1 and takes the other two from current. The second row repeats the
// first, so the ramp changes along its length alone; 6 steps fill 2 x 7 = 14 points.
void slider_cols(float* colors, const float* current, int channel, int steps, color_convert to_rgb) {
  for (int i = 0; i <= steps; ++i) {
    float c[3] = {current[0], current[1], current[2]};
    c[channel] = static_cast<float>(i) / steps;
    to_rgb(c, colors + 3 * i);
    rgb_to_rgb(colors + 3 * i, colors + 3 * (steps + 1 + i));
  }
}

}  // namespace

void init_hsv_slider_cols(float* colors, const float* current, int channel, int steps) {
  slider_cols(colors, current, channel, steps, hsv_to_rgb);
}

void init_rgb_slider_cols(float* colors, const float* current, int channel, int steps) {
  slider_cols(colors, current, channel, steps, rgb_to_rgb);
}

// Lays out points in the order slider_cols colours them, the low edge first and then the high
// edge, ready for a mesh of one row.
void init_slider_positions(float* positions, int x, int width, int y, int height, int steps) {
  for (int i = 0; i <= steps; ++i) {
    const float px = x + static_cast<float>(i) / steps * width;
    float* low = positions + 3 * i;
    float* high = positions + 3 * (steps + 1 + i);
    low[0] = high[0] = px;
    low[1] = static_cast<float>(y);
    high[1] = static_cast<float>(y + height);
    low[2] = high[2] = 0.0f;
  }
}

int color_disk_pick(color_tool_state* t, int x, int y, float* out) {
  const double dx = x - t->centre[0], dy = y - t->centre[1];
  const double d = std::hypot(dx, dy);
  if (t->radius <= 0 || d / t->radius > 1.0) return 0;
  // With radius 100, a point 50 to the right of the centre gives a hue of about 0.25 and a
  // y_channel of 0.5. Points left of the centre have negative angles, which the added turn brings
  // into range. Straight up gives 1, the same red as 0.
  double hue = std::atan2(dx, dy) / kTurn + 1.0;
  if (hue > 1.0) hue -= 1.0;
  out[0] = static_cast<float>(hue);
  out[t->y_channel] = static_cast<float>(d / t->radius);
  out[t->fixed_channel] = t->current[t->fixed_channel];
  return 1;
}

int color_square_pick(color_tool_state* t, int x, int y, float* out) {
  const float side = 256.0f * t->scale;
  // The square's corner is found as centre minus radius, so the radius has to be half the side.
  // The edges belong to the panel.
  const float u = (x + t->radius - t->centre[0]) / side;
  const float w = (y + t->radius - t->centre[1]) / side;
  if (u < 0.0f || u > 1.0f || w < 0.0f || w > 1.0f) return 0;
  out[t->x_channel] = u;
  out[t->y_channel] = w;
  out[t->fixed_channel] = t->current[t->fixed_channel];
  return 1;
}

// The inverse of color_disk_pick for the current colour, cut to whole pixels.
void color_disk_place(color_tool_state* t) {
  const double h = t->current[0], c = t->current[t->y_channel];
  t->cursor[0] = static_cast<int>(std::sin(h * kTurn) * c * t->radius + t->centre[0]);
  t->cursor[1] = static_cast<int>(std::cos(h * kTurn) * c * t->radius + t->centre[1]);
}

void color_square_place(color_tool_state* t) {
  const float X = t->current[t->x_channel], Y = t->current[t->y_channel];
  t->cursor[0] = static_cast<int>((X * 256.0f + 142.0f) * t->scale + t->origin[0]);
  t->cursor[1] = static_cast<int>((Y * 256.0f + 100.0f) * t->scale + t->origin[1]);
}

namespace {

// The circle is drawn with an overlay value and removed by drawing it again with 0, so erasing
// needs the coordinates it was drawn at. The draw mode is put back before returning because the
// callers go on to draw other things.
void panel_circle(int x, int y, int value) {
  gl_set_draw_mode(0, 1);
  gl_set_overlay_draw_value(value);
  gfx::circi(x, y, 5);
  gl_set_draw_mode(0, 0);
}

}  // namespace

void draw_panel_cursor(int x, int y) { panel_circle(x, y, 2); }
void erase_panel_cursor(int x, int y) { panel_circle(x, y, 0); }

}  // namespace orvane
