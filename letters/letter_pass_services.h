#pragma once
// What the letters' passes ask of the render pipeline above them: the warp
// image, the escape, the soft shadow's size, the background tests and the
// bitmap render. The pipeline installs its table once at start-up
// (rendering::install_render_pipeline); until then every slot is a
// stand-in that does the least its callers need. Null slots keep the
// stand-ins.
#include "core/seam.h"
#include "letters/render_records.h"

namespace orvane {

struct ImageObject;
struct ChannelObject;
struct extent;
struct image_state;

#define ORVANE_LETTER_PASS_SLOTS(X, T)                                                                        \
  /* The warp uv image, or null while the warp mesh is off. Stand-in: none. */                                \
  X(T, ImageObject*, get_warp_image, get_warp_image, (), (), no_warp_image)                                   \
  /* Stand-in: 0 (no render runs). */                                                                         \
  X(T, int, inq_rendering, inq_rendering, (), (), answer_0)                                                   \
  /* 1 when the colour wipes across the background. Stand-in: a wiping */                                     \
  /* gradient while the warp mesh is off; no background image exists. */                                      \
  X(T, int, surface_bounds_equal_background, surface_bounds_equal_background,                                 \
    (const surface_color* colour),                                                                            \
    (colour), wipes_without_background)                                                                       \
  /* The image the state names. Stand-in: the state's own image object. */                                    \
  X(T, ImageObject*, load_vorn_image, load_vorn_image,                                                        \
    (image_state* state, int width, int height, int ask, char* name),                                         \
    (state, width, height, ask, name), keep_image)                                                            \
  /* Stand-in: does nothing. */                                                                               \
  X(T, void, set_vorn_segment_reuse, set_vorn_segment_reuse, (int flag), (flag), nothing_at)                  \
  /* Non-zero while letter bitmaps are pre-rendered. Stand-in: 0. */                                          \
  X(T, int, inq_make_bitmaps, inq_make_bitmaps, (), (), answer_0)                                             \
  /* Non-zero after the operator escaped. Stand-in: 0. */                                                     \
  X(T, int, inq_render_escape, inq_render_escape, (), (), answer_0)                                           \
  /* Polls for Escape; 1 when the render is to stop. Stand-in: 0. */                                          \
  X(T, int, user_cancel_action, user_cancel_action, (), (), answer_0)                                         \
  /* Non-zero when the target writes a matte. Stand-in: 0. */                                                 \
  X(T, int, inq_matte_alpha_target, inq_matte_alpha_target, (), (), answer_0)                                 \
  /* The soft-shadow blur in pixels. Stand-ins keep one value, at first 3. */                                 \
  X(T, int, titler_get_soft_shadow_size, titler_get_soft_shadow_size, (), (), stored_soft_shadow_size)        \
  X(T, void, titler_set_soft_shadow_size, titler_set_soft_shadow_size,                                        \
    (int pixels),                                                                                             \
    (pixels), store_soft_shadow_size)                                                                         \
  /* The render background's channel. Stand-in: null. */                                                      \
  X(T, ChannelObject*, get_bg_channel, get_bg_channel, (), (), no_channel)                                    \
  /* 1 when the colour is the background itself. Stand-in: 0. */                                              \
  X(T, int, surface_is_background, surface_is_background,                                                     \
    (const surface_color* colour),                                                                            \
    (colour), not_background)                                                                                 \
  /* Renders the bag into width x height pixels over the rectangle. Stand-in: */                              \
  /* maps the bag onto the pixels and renders it without blur. */                                             \
  X(T, void, do_render_bitmap, do_render_bitmap,                                                              \
    (const extent* rect, int width, int height, unsigned char* pixels, int soft),                             \
    (rect, width, height, pixels, soft), bag_into_buffer)                                                     \
  /* Ends a pass. Stand-in: every letter back at the display tolerance, the */                                \
  /* mesher rewound, the bag and the warp uv records destroyed. */                                            \
  X(T, void, titler_terminate_render_preproc, titler_terminate_render_preproc,                                \
    (void* titler),                                                                                           \
    (titler), end_letter_pass)
ORVANE_SEAM_RECORD(letter_pass_services, ORVANE_LETTER_PASS_SLOTS)

// Installs a table; null slots keep the stand-ins. Returns the previous table.
letter_pass_services install_letter_pass_services(const letter_pass_services& services);
// The installed table, to fake a few slots and keep the rest.
const letter_pass_services& current_letter_pass_services();

ORVANE_LETTER_PASS_SLOTS(ORVANE_SEAM_DECLARE, _)

}  // namespace orvane
