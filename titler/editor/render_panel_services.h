#pragma once
// What the titler and the keyframer ask of the render pipeline above them:
// the RENDER panel, the background state and dialog, the Image Tool, the
// images' times and the loaded images the titler's image clean-up reads.
// The pipeline installs its table once at start-up
// (rendering::install_render_pipeline); until then every slot is a
// stand-in that does the least its callers need. Stand-ins that would
// build a window answer null and the caller builds its own empty one. Null
// slots keep the stand-ins.
#include <string>
#include <vector>

#include "core/seam.h"
#include "letters/render_records.h"

namespace orvane {

struct ImageObject;
struct ChannelObject;
struct image_state;
struct demon;
struct titler;

#define ORVANE_RENDER_PANEL_SLOTS(X, T)                                                                       \
  /* Builds the render panel (hidden) and returns its on-only "RENDER" */                                     \
  /* toggle; hands back the background dialog. Stand-in: null and no */                                       \
  /* dialog (no render panel). */                                                                             \
  X(T, demon*, add_renderer, add_renderer,                                                                    \
    (demon* parent, int x, int y, int width, int height, titler* t, demon** background_dialog),               \
    (parent, x, y, width, height, t, background_dialog), no_renderer)                                         \
  /* Stand-ins: nothing. */                                                                                   \
  X(T, void, destroy_all_images, destroy_all_images, (), (), nothing)                                         \
  X(T, void, test_render_preproc, test_render_preproc, (titler* t), (t), no_snapshot)                         \
  /* The size and intensity of the render's soft shadow. Stand-in: the size */                                \
  /* becomes titler_set_soft_shadow_size's, the intensity is kept. */                                         \
  X(T, void, titler_set_soft_shadow, titler_set_soft_shadow,                                                  \
    (int size, float* intensity),                                                                             \
    (size, intensity), keep_soft_shadow)                                                                      \
  /* Stand-in: 0. */                                                                                          \
  X(T, int, setting_target, setting_target, (), (), answer_0)                                                 \
  /* Stand-in: nothing. */                                                                                    \
  X(T, void, set_block_user_cancel, set_block_user_cancel, (int flag), (flag), nothing_at)                    \
  /* The render target's size, and whether the output follows its input. */                                   \
  /* Stand-ins: 720 x 486, and 1. */                                                                          \
  X(T, void, render_patchbay_get_resolution, render_patchbay_get_resolution,                                  \
    (int* width, int* height),                                                                                \
    (width, height), output_720_486)                                                                          \
  X(T, int, render_patchbay_use_input_res, render_patchbay_use_input_res, (), (), answer_1)                   \
  /* The background state. Stand-in: one record, constant black with a */                                     \
  /* default image source, no image, panel or status function. */                                             \
  X(T, background_state*, get_background_state, get_background_state, (), (), one_background)                 \
  /* The render background's current image. Stand-in: the state's image. */                                   \
  X(T, ImageObject*, get_background_image, get_background_image, (), (), state_image)                         \
  /* In image mode the state's image source's image first becomes the */                                      \
  /* state's image; then the surface is copied in and the background dialog */                                \
  /* shown it (configure_bg_dialog). Stand-in: the state's part only. */                                      \
  X(T, void, set_background_surface, set_background_surface,                                                  \
    (const surface_color* colour),                                                                            \
    (colour), keep_background_surface)                                                                        \
  /* The channel the background colour-map attributes sample. Stand-in: */                                    \
  /* kept, unused. */                                                                                         \
  X(T, void, set_bg_channel, set_bg_channel, (ChannelObject* channel), (channel), keep_bg_channel)            \
  /* The "Image Tool" window with a Y bar: set (8) with an image_state shows */                               \
  /* it, get (9) writes the chosen one, Y calls accept(accept argument, */                                    \
  /* sender, "Y"), destroy calls close(close argument). Stand-in: null (no */                                 \
  /* tool). */                                                                                                \
  X(T, demon*, create_image_tool, create_image_tool,                                                          \
    (int x, int y, int width, int height, const char* bar_text, image_tool_close_function close,              \
     void* close_argument, image_tool_accept_function accept, void* accept_argument, const char* prompt,      \
     const image_state* initial),                                                                             \
    (x, y, width, height, bar_text, close, close_argument, accept, accept_argument, prompt, initial),         \
     no_image_tool)                                                                                           \
  /* Tells every loaded image the time, then the background */                                                \
  /* (titler_update_background_image_time). Stand-in: nothing. */                                             \
  X(T, void, set_image_time, set_image_time, (int cell, int rendering), (cell, rendering), no_image_time)     \
  /* Stand-ins: nothing. */                                                                                   \
  X(T, void, public_configure_renderer, public_configure_renderer, (), (), nothing)                           \
  X(T, void, render_preproc_reveal, render_preproc_reveal, (double fraction), (fraction), no_reveal)          \
  /* What the movie player is to play: the target's preview reel when it */                                   \
  /* exists, else the first file of the disk target's numbered set when that */                               \
  /* exists; "" when neither does. Stand-in: "". */                                                           \
  X(T, std::string, player_source, player_source, (), (), no_player_source)                                   \
  /* The titler's image clean-up. */                                                                          \
  /* A copy of the loaded images. Stand-in: none. */                                                          \
  X(T, void, get_image_list, get_image_list, (std::vector<ImageObject*>* out), (out), no_images)              \
  /* Stand-in: "image". */                                                                                    \
  X(T, const char*, image_name, image_name, (ImageObject* image), (image), plain_name)                        \
  /* Deletes an image nothing uses. Stand-in: the image destroyed (nothing */                                 \
  /* else holds it). */                                                                                       \
  X(T, void, delete_image, delete_image, (ImageObject* image), (image), destroy_image)
ORVANE_SEAM_RECORD(render_panel_services, ORVANE_RENDER_PANEL_SLOTS)

// Installs a table; null slots keep the stand-ins. Returns the previous table.
render_panel_services install_render_panel_services(const render_panel_services& services);
const render_panel_services& current_render_panel_services();

ORVANE_RENDER_PANEL_SLOTS(ORVANE_SEAM_DECLARE, _)

}  // namespace orvane
