#pragma once
// Surface transitions: the colour of one point of a letter part between two
// style keys' surface colours at fraction t. Display transitions give RGB at
// texture coordinates (u, v) for the edit window; render transitions give
// RGBA for one renderer sample, from the keys' render channels at (u, v) or,
// for images the size of the background, at the output position (x, y).
//
// A transition index is 4 x category(from) + category(to), where a colour
// mode's category is (mode + 1) mod 4: off 0, constant 1, gradient 2,
// image 3. Render entries 16-24 are the screen-position variants.
#include <cstdint>

namespace orvane {

struct surface_color;
struct ChannelObject;

typedef void (*display_transition_fn)(const surface_color* from, const surface_color* to, float t, float u,
                                      float v, float* rgb);
typedef void (*render_transition_fn)(const surface_color* from, const surface_color* to, ChannelObject* from_channel,
                                     ChannelObject* to_channel, float t, float x, float y, float u, float v,
                                     float* rgba);

inline constexpr int kDisplayTransitions = 16;
inline constexpr int kRenderTransitions = 25;
// Null entries (off to off) draw nothing.
extern const display_transition_fn display_transition_table[kDisplayTransitions];
extern const render_transition_fn render_transition_table[kRenderTransitions];

int transition_category(int32_t mode);

// The colour of a surface colour at (u, v): constant, bilinear gradient
// corners, or the RGB of its image's RGBA channel.
void surface_color_at_uv(const surface_color* c, float u, float v, float* rgb);

// The choices the style interpolation makes for one part. The opacity is
// the part's alpha; t enters only the fades.
struct transition_choice {
  int32_t display;
  int32_t render;
  float alpha;
};
transition_choice choose_transition_one_key(const surface_color* from);
transition_choice choose_transition_two_keys(const surface_color* from, const surface_color* to, float t);

// Display family.
void off_to_constant(const surface_color*, const surface_color*, float, float, float, float*);
void off_to_gradient(const surface_color*, const surface_color*, float, float, float, float*);
void off_to_image(const surface_color*, const surface_color*, float, float, float, float*);
void constant_to_off(const surface_color*, const surface_color*, float, float, float, float*);
void constant_to_constant(const surface_color*, const surface_color*, float, float, float, float*);
void constant_to_gradient(const surface_color*, const surface_color*, float, float, float, float*);
void constant_to_image(const surface_color*, const surface_color*, float, float, float, float*);
void gradient_to_off(const surface_color*, const surface_color*, float, float, float, float*);
void gradient_to_constant(const surface_color*, const surface_color*, float, float, float, float*);
void gradient_to_gradient(const surface_color*, const surface_color*, float, float, float, float*);
void gradient_to_image(const surface_color*, const surface_color*, float, float, float, float*);
void image_to_off(const surface_color*, const surface_color*, float, float, float, float*);
void image_to_constant(const surface_color*, const surface_color*, float, float, float, float*);
void image_to_gradient(const surface_color*, const surface_color*, float, float, float, float*);
void image_to_image(const surface_color*, const surface_color*, float, float, float, float*);

// Render family: (from, to, from channel, to channel, t, x, y, u, v, out RGBA).
#define ORVANE_RENDER_TRANSITION(name)                                                                   \
  void name(const surface_color* from, const surface_color* to, ChannelObject* from_channel,            \
            ChannelObject* to_channel, float t, float x, float y, float u, float v, float* rgba)
ORVANE_RENDER_TRANSITION(r_off_to_constant);
ORVANE_RENDER_TRANSITION(r_off_to_image);
ORVANE_RENDER_TRANSITION(r_constant_to_off);
ORVANE_RENDER_TRANSITION(r_constant_to_constant);
ORVANE_RENDER_TRANSITION(r_constant_to_image);
ORVANE_RENDER_TRANSITION(r_image_to_off);
ORVANE_RENDER_TRANSITION(r_image_to_constant);
ORVANE_RENDER_TRANSITION(r_image_to_image);
ORVANE_RENDER_TRANSITION(r_off_to_image_xy);
ORVANE_RENDER_TRANSITION(r_constant_to_image_xy);
ORVANE_RENDER_TRANSITION(r_image_to_image_xy);
ORVANE_RENDER_TRANSITION(r_image_xy_to_image_xy);
ORVANE_RENDER_TRANSITION(r_image_xy_to_off);
ORVANE_RENDER_TRANSITION(r_image_xy_to_constant);
ORVANE_RENDER_TRANSITION(r_image_xy_to_image);
#undef ORVANE_RENDER_TRANSITION

}  // namespace orvane
