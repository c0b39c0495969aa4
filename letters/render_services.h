#pragma once
// What the layers below the render pipeline ask of it: the letters' passes,
// the widget library's image file tool and editors, the titler's RENDER
// panel, background and Image Tool, the keyframer's image times. The
// pipeline installs its table once at start-up
// (rendering::install_render_pipeline); until then every slot is a
// stand-in that does the least its callers need. Stand-ins that would
// build a window answer null and the caller builds its own empty one. Null
// slots keep the stand-ins.
#include <cstdint>
#include <string>
#include <vector>

#include "core/seam.h"
#include "letters/render_records.h"

namespace orvane {

struct ImageObject;
struct ChannelObject;
struct extent;
struct image_state;
struct demon;
struct titler;
struct directory_demon_record;

typedef void (*render_callback)(void* argument);
typedef void (*string_list_notify)(void* argument, int removed, const char* string);

#define ORVANE_RENDER_SLOTS(X, T)                                                                             \
  /* ---- the letters' passes ---- */                                                                         \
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
    (titler), end_letter_pass)                                                                                \
  /* ---- the titler and the keyframer ---- */                                                                \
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
  /* ---- the titler's image clean-up ---- */                                                                 \
  /* A copy of the loaded images. Stand-in: none. */                                                          \
  X(T, void, get_image_list, get_image_list, (std::vector<ImageObject*>* out), (out), no_images)              \
  /* Stand-in: "image". */                                                                                    \
  X(T, const char*, image_name, image_name, (ImageObject* image), (image), plain_name)                        \
  /* Deletes an image nothing uses. Stand-in: the image destroyed (nothing */                                 \
  /* else holds it). */                                                                                       \
  X(T, void, delete_image, delete_image, (ImageObject* image), (image), destroy_image)                        \
  /* ---- the widget library ---- */                                                                          \
  /* 255 when an enclosing image file tool with a naming pattern took the */                                  \
  /* browser's directory and file name, else 0. Stand-in: 0. */                                               \
  X(T, int, preread_image_file_set, preread_image_file_set,                                                   \
    (directory_demon_record* browser),                                                                        \
    (browser), no_tool)                                                                                       \
  /* Nonzero when the tool's selected field-image sequence misses files. */                                   \
  /* Stand-in: 0. */                                                                                          \
  X(T, int, test_missing_field_files, test_missing_field_files,                                               \
    (directory_demon_record* browser),                                                                        \
    (browser), no_tool)                                                                                       \
  /* 255 when the image file tool took a path that does not exist (the */                                     \
  /* operator chose to go on), else 0. Stand-in: 0. */                                                        \
  X(T, int, preread_image_file, preread_image_file,                                                           \
    (directory_demon_record* browser, const char* path),                                                      \
    (browser, path), no_preread)                                                                              \
  /* The editors the widget API hangs on menus. Stand-ins make none (null) */                                 \
  /* and do nothing. */                                                                                       \
  X(T, demon*, add_disk_render_editor, add_disk_render_editor,                                                \
    (int x, int y, render_callback fn, void* arg, const char* title, render_callback fn2, int16_t index),     \
    (x, y, fn, arg, title, fn2, index), no_render_editor)                                                     \
  /* The output file naming follows a changed duration. */                                                    \
  X(T, void, update_file_naming_td, update_file_naming_td,                                                    \
    (demon* render_editor),                                                                                   \
    (render_editor), no_editor_call)                                                                          \
  X(T, demon*, add_interval_editor, add_interval_editor,                                                      \
    (demon* parent, int x, int y, int w, int h, const float* domain, const float* interval, float current,    \
     int jogs_at_right, int16_t activate, int selected, int kept1, int kept2, int unused, int argument),      \
    (parent, x, y, w, h, domain, interval, current, jogs_at_right, activate, selected, kept1, kept2, unused,  \
     argument), no_interval_editor)                                                                           \
  X(T, void, activate_interval_editor, activate_interval_editor, (demon* editor), (editor), no_editor_call)   \
  X(T, void, deactivate_interval_editor, deactivate_interval_editor,                                          \
    (demon* editor),                                                                                          \
    (editor), no_editor_call)                                                                                 \
  /* The state word of an interval editor's record. Stand-in: 0. */                                           \
  X(T, int, interval_editor_state, interval_editor_state, (demon* editor), (editor), no_state)                \
  X(T, demon*, add_preview_editor, add_preview_editor,                                                        \
    (int x, int y, int unused, render_callback fn, int argument, int unused2, int16_t no_title),              \
    (x, y, unused, fn, argument, unused2, no_title), no_preview_editor)                                       \
  X(T, demon*, add_speed_editor, add_speed_editor,                                                            \
    (int x, int y, int speed, int unused, int argument, int unused2, int16_t no_title),                       \
    (x, y, speed, unused, argument, unused2, no_title), no_speed_editor)                                      \
  /* Stand-in: 720 x 486. */                                                                                  \
  X(T, void, get_render_output_resolution, get_render_output_resolution,                                      \
    (int* width, int* height),                                                                                \
    (width, height), output_720_486)                                                                          \
  /* 0: the output follows its source (the stand-in's answer). */                                             \
  X(T, void, get_render_output_resolution_type, get_render_output_resolution_type,                            \
    (int* type),                                                                                              \
    (type), follows_source)                                                                                   \
  /* Stand-in: nothing. */                                                                                    \
  X(T, void, notify_preview_editor_resolution, notify_preview_editor_resolution,                              \
    (int width, int height),                                                                                  \
    (width, height), no_notify)                                                                               \
  /* The stand-alone image file tool, popped up: start directory, x, y, */                                    \
  /* width, height, prompt, list rows, the browser's accept function and its */                               \
  /* data, two unused words, the path list's notify function and argument, */                                 \
  /* the path-list flag, an unused word, and the flag that accepts only */                                    \
  /* existing files. Stand-in: null (no tool). */                                                             \
  X(T, demon*, add_image_file_tool, add_image_file_tool,                                                      \
    (const char* start, int x, int y, int w, int h, const char* prompt, int rows, render_callback accept,     \
     void* accept_data, int unused1, int unused2, string_list_notify notify, void* notify_arg,                \
     int16_t path_lists, int16_t unused3, int16_t existing_only),                                             \
    (start, x, y, w, h, prompt, rows, accept, accept_data, unused1, unused2, notify, notify_arg, path_lists,  \
     unused3, existing_only),                                                                                 \
    no_image_file_tool)
ORVANE_SEAM_RECORD(render_services, ORVANE_RENDER_SLOTS)

// Installs a table; null slots keep the stand-ins. Returns the previous table.
render_services install_render_services(const render_services& services);
// The installed table, to fake a few slots and keep the rest.
const render_services& current_render_services();

ORVANE_RENDER_SLOTS(ORVANE_SEAM_DECLARE, _)

}  // namespace orvane
