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

struct render_services {
  // ---- the letters' passes ----
  // The warp uv image, or null while the warp mesh is off. Stand-in: none.
  ImageObject* (*get_warp_image)();
  // Stand-in: 0 (no render runs).
  int (*inq_rendering)();
  // 1 when the colour wipes across the background. Stand-in: a wiping
  // gradient while the warp mesh is off; no background image exists.
  int (*surface_bounds_equal_background)(const surface_color* colour);
  // The image the state names. Stand-in: the state's own image object.
  ImageObject* (*load_vorn_image)(image_state* state, int width, int height, int ask, char* name);
  // Stand-in: does nothing.
  void (*set_vorn_segment_reuse)(int flag);
  // Non-zero while letter bitmaps are pre-rendered. Stand-in: 0.
  int (*inq_make_bitmaps)();
  // Non-zero after the operator escaped. Stand-in: 0.
  int (*inq_render_escape)();
  // Polls for Escape; 1 when the render is to stop. Stand-in: 0.
  int (*user_cancel_action)();
  // Non-zero when the target writes a matte. Stand-in: 0.
  int (*inq_matte_alpha_target)();
  // The soft-shadow blur in pixels. Stand-ins keep one value, at first 3.
  int (*titler_get_soft_shadow_size)();
  void (*titler_set_soft_shadow_size)(int pixels);
  // The render background's channel. Stand-in: null.
  ChannelObject* (*get_bg_channel)();
  // 1 when the colour is the background itself. Stand-in: 0.
  int (*surface_is_background)(const surface_color* colour);
  // Renders the bag into width x height pixels over the rectangle. Stand-in:
  // maps the bag onto the pixels and renders it without blur.
  void (*do_render_bitmap)(const extent* rect, int width, int height, unsigned char* pixels, int soft);
  // Ends a pass. Stand-in: every letter back at the display tolerance, the
  // mesher rewound, the bag and the warp uv records destroyed.
  void (*titler_terminate_render_preproc)(void* titler);

  // ---- the titler and the keyframer ----
  // Builds the render panel (hidden) and returns its on-only "RENDER"
  // toggle; hands back the background dialog. Stand-in: null and no
  // dialog (no render panel).
  demon* (*add_renderer)(demon* parent, int x, int y, int width, int height, titler* t,
                         demon** background_dialog);
  // Stand-ins: nothing.
  void (*destroy_all_images)();
  void (*test_render_preproc)(titler* t);
  // The size and intensity of the render's soft shadow. Stand-in: the size
  // becomes titler_set_soft_shadow_size's, the intensity is kept.
  void (*titler_set_soft_shadow)(int size, float* intensity);
  // Stand-in: 0.
  int (*setting_target)();
  // Stand-in: nothing.
  void (*set_block_user_cancel)(int flag);
  // The render target's size, and whether the output follows its input.
  // Stand-ins: 720 x 486, and 1.
  void (*render_patchbay_get_resolution)(int* width, int* height);
  int (*render_patchbay_use_input_res)();
  // The background state. Stand-in: one record, constant black with a
  // default image source, no image, panel or status function.
  background_state* (*get_background_state)();
  // The render background's current image. Stand-in: the state's image.
  ImageObject* (*get_background_image)();
  // In image mode the state's image source's image first becomes the
  // state's image; then the surface is copied in and the background dialog
  // shown it (configure_bg_dialog). Stand-in: the state's part only.
  void (*set_background_surface)(const surface_color* colour);
  // The channel the background colour-map attributes sample. Stand-in:
  // kept, unused.
  void (*set_bg_channel)(ChannelObject* channel);
  // The "Image Tool" window with a Y bar: set (8) with an image_state shows
  // it, get (9) writes the chosen one, Y calls accept(accept argument,
  // sender, "Y"), destroy calls close(close argument). Stand-in: null (no
  // tool).
  demon* (*create_image_tool)(int x, int y, int width, int height, const char* bar_text,
                              image_tool_close_function close, void* close_argument,
                              image_tool_accept_function accept, void* accept_argument, const char* prompt,
                              const image_state* initial);
  // Tells every loaded image the time, then the background
  // (titler_update_background_image_time). Stand-in: nothing.
  void (*set_image_time)(int cell, int rendering);
  // Stand-ins: nothing.
  void (*public_configure_renderer)();
  void (*render_preproc_reveal)(double fraction);
  // What the movie player is to play: the target's preview reel when it
  // exists, else the first file of the disk target's numbered set when that
  // exists; "" when neither does. Stand-in: "".
  std::string (*player_source)();

  // ---- the titler's image clean-up ----
  // A copy of the loaded images. Stand-in: none.
  void (*get_image_list)(std::vector<ImageObject*>* out);
  // Stand-in: "image".
  const char* (*image_name)(ImageObject* image);
  // Deletes an image nothing uses. Stand-in: the image destroyed (nothing
  // else holds it).
  void (*delete_image)(ImageObject* image);

  // ---- the widget library ----
  // 255 when an enclosing image file tool with a naming pattern took the
  // browser's directory and file name, else 0. Stand-in: 0.
  int (*preread_image_file_set)(directory_demon_record* browser);
  // Nonzero when the tool's selected field-image sequence misses files.
  // Stand-in: 0.
  int (*test_missing_field_files)(directory_demon_record* browser);
  // 255 when the image file tool took a path that does not exist (the
  // operator chose to go on), else 0. Stand-in: 0.
  int (*preread_image_file)(directory_demon_record* browser, const char* path);
  // The editors the widget API hangs on menus. Stand-ins make none (null)
  // and do nothing.
  demon* (*add_disk_render_editor)(int x, int y, render_callback fn, void* arg, const char* title,
                                   render_callback fn2, int16_t index);
  // The output file naming follows a changed duration.
  void (*update_file_naming_td)(demon* render_editor);
  demon* (*add_interval_editor)(demon* parent, int x, int y, int w, int h, const float* domain,
                                const float* interval, float current, int jogs_at_right, int16_t activate,
                                int selected, int kept1, int kept2, int unused, int argument);
  void (*activate_interval_editor)(demon* editor);
  void (*deactivate_interval_editor)(demon* editor);
  // The state word of an interval editor's record. Stand-in: 0.
  int (*interval_editor_state)(demon* editor);
  demon* (*add_preview_editor)(int x, int y, int unused, render_callback fn, int argument, int unused2,
                               int16_t no_title);
  demon* (*add_speed_editor)(int x, int y, int speed, int unused, int argument, int unused2, int16_t no_title);
  // Stand-in: 720 x 486.
  void (*get_render_output_resolution)(int* width, int* height);
  // 0: the output follows its source (the stand-in's answer).
  void (*get_render_output_resolution_type)(int* type);
  // Stand-in: nothing.
  void (*notify_preview_editor_resolution)(int width, int height);
  // The stand-alone image file tool, popped up: start directory, x, y,
  // width, height, prompt, list rows, the browser's accept function and its
  // data, two unused words, the path list's notify function and argument,
  // the path-list flag, an unused word, and the flag that accepts only
  // existing files. Stand-in: null (no tool).
  demon* (*add_image_file_tool)(const char* start, int x, int y, int w, int h, const char* prompt, int rows,
                                render_callback accept, void* accept_data, int unused1, int unused2,
                                string_list_notify notify, void* notify_arg, int16_t path_lists, int16_t unused3,
                                int16_t existing_only);
};

// Installs a table; null slots keep the stand-ins. Returns the previous table.
render_services install_render_services(const render_services& services);
// The installed table, to fake a few slots and keep the rest.
const render_services& current_render_services();

ImageObject* get_warp_image();
int inq_rendering();
int surface_bounds_equal_background(const surface_color* colour);
ImageObject* load_vorn_image(image_state* state, int width, int height, int ask, char* name);
void set_vorn_segment_reuse(int flag);
int inq_make_bitmaps();
int inq_render_escape();
int user_cancel_action();
int inq_matte_alpha_target();
int titler_get_soft_shadow_size();
void titler_set_soft_shadow_size(int pixels);
ChannelObject* get_bg_channel();
int surface_is_background(const surface_color* colour);
void do_render_bitmap(const extent* rect, int width, int height, unsigned char* pixels, int soft);
void titler_terminate_render_preproc(void* titler);

demon* add_renderer(demon* parent, int x, int y, int width, int height, titler* t, demon** background_dialog);
void destroy_all_images();
void test_render_preproc(titler* t);
void titler_set_soft_shadow(int size, float* intensity);
int setting_target();
void set_block_user_cancel(int flag);
void render_patchbay_get_resolution(int* width, int* height);
int render_patchbay_use_input_res();
background_state* get_background_state();
ImageObject* get_background_image();
void set_background_surface(const surface_color* colour);
void set_bg_channel(ChannelObject* channel);
demon* create_image_tool(int x, int y, int width, int height, const char* bar_text, image_tool_close_function close,
                         void* close_argument, image_tool_accept_function accept, void* accept_argument,
                         const char* prompt, const image_state* initial);
void set_image_time(int cell, int rendering);
void public_configure_renderer();
void render_preproc_reveal(double fraction);
std::string player_source();

void get_image_list(std::vector<ImageObject*>* out);
const char* image_name(ImageObject* image);
void delete_image(ImageObject* image);

int preread_image_file_set(directory_demon_record* browser);
int test_missing_field_files(directory_demon_record* browser);
int preread_image_file(directory_demon_record* browser, const char* path);
demon* add_disk_render_editor(int x, int y, render_callback fn, void* arg, const char* title,
                              render_callback fn2, int16_t index);
void update_file_naming_td(demon* render_editor);
demon* add_interval_editor(demon* parent, int x, int y, int w, int h, const float* domain,
                           const float* interval, float current, int jogs_at_right, int16_t activate,
                           int selected, int kept1, int kept2, int unused, int argument);
void activate_interval_editor(demon* editor);
void deactivate_interval_editor(demon* editor);
int interval_editor_state(demon* editor);
demon* add_preview_editor(int x, int y, int unused, render_callback fn, int argument, int unused2, int16_t no_title);
demon* add_speed_editor(int x, int y, int speed, int unused, int argument, int unused2, int16_t no_title);
void get_render_output_resolution(int* width, int* height);
void get_render_output_resolution_type(int* type);
void notify_preview_editor_resolution(int width, int height);
demon* add_image_file_tool(const char* start, int x, int y, int w, int h, const char* prompt, int rows,
                           render_callback accept, void* accept_data, int unused1, int unused2,
                           string_list_notify notify, void* notify_arg, int16_t path_lists, int16_t unused3,
                           int16_t existing_only);

}  // namespace orvane
