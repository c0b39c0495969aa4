#pragma once
// What the editor asks of the subsystems built above it: the title files,
// the preferences and the render pipeline. Each installs its table at
// start-up; until then every slot is a stand-in that does the least the
// editor needs (panels that exist but are empty, files that are not
// written). Null slots keep the stand-ins. The output resolution is real and
// lives in database/output_resolution.h; the keyframer's record is
// warp/keyframer_services.h, the lowest layer that asks it.
#include <string>

#include "core/object.h"
#include "text_style/surface.h"
#include "warp/keyframer_services.h"

namespace orvane {

struct demon;
struct camera;
struct titler;
struct ImageObject;
struct ChannelObject;
using Widget = demon*;

// The render setup's background: the surface the renderer paints behind the
// title, its image, the background dialog's colour panel, the status
// function (called with its argument and the mode's name, "off",
// "constant", ...) and the titler.
typedef void (*background_status_function)(void* argument, const char* text);
struct background_state {
  surface_color color;
  ImageObject* image;
  demon* color_panel;
  background_status_function status;
  void* status_argument;
  titler* t;
};

// The image tool's close and accept (Y) calls.
typedef void (*image_tool_close_function)(void* argument);
typedef void (*image_tool_accept_function)(void* argument, void* sender, const char* text);

struct titler_file_services {
  // Title files, the path without ".tle". Stand-ins: nothing loaded or
  // written; they say "Title files are not available yet." and answer 0.
  int (*titler_load_dbase)(titler* t, const char* path);
  int (*titler_save_dbase)(titler* t, const char* path);
  // The clear database in the temporary directory. Stand-ins: nothing is
  // written; the reload resets the output resolution (720 x 486, 640 x 486
  // on a small screen) and the title name ("Title Name: unnamed").
  int (*titler_save_clear_dbase)(titler* t);
  int (*titler_load_clear_dbase)(titler* t);
};

// The preferences, which install their own table.
struct titler_prefs_services {
  // Stand-ins: nothing read; the dialog is an empty hidden window.
  void (*upref_initialize)();
  demon* (*create_upref_dialog)(demon* parent, void* record);
  // The preference that asks for the warp mesh's self-crossing check.
  // Stand-in: 1.
  int (*upref_check_warp_mesh)();
};

struct titler_render_services {
  // Builds the render panel (hidden) and returns its on-only "RENDER"
  // toggle; hands back the background dialog. Stand-in: an empty panel,
  // that toggle and an empty hidden dialog window.
  Widget (*add_renderer)(demon* parent, int x, int y, int width, int height, titler* t,
                         demon** background_dialog);
  // Stand-ins of the rest: nothing, or 0.
  void (*destroy_all_images)();
  void (*test_render_preproc)(titler* t);
  void (*titler_set_soft_shadow)(int size, float* intensity);
  int (*setting_target)();
  void (*set_block_user_cancel)(int flag);
  void (*render_patchbay_get_resolution)(int* width, int* height);
  int (*render_patchbay_use_input_res)();
  // The background state. Stand-in: one record, constant black with a
  // default image source, no image, panel or status function.
  background_state* (*get_background_state)();
  // The render background's current image. Stand-in: the state's image.
  ImageObject* (*get_background_image)();
  // In image mode the state's image source's image first becomes the
  // state's image; then the surface is copied in and the background dialog
  // shown it (configure_bg_dialog). The stand-in does just that.
  void (*set_background_surface)(const surface_color* colour);
  // The channel the background colour-map attributes sample. Stand-in:
  // kept, unused.
  void (*set_bg_channel)(ChannelObject* channel);
  // The "Image Tool" window with a Y bar: set (8) with an image_state shows
  // it, get (9) writes the chosen one, Y calls accept(accept argument,
  // sender, "Y"), destroy calls close(close argument). Stand-in: an empty
  // pushed window titled with the bar text that keeps the state it is set
  // to but gives no image (get clears the image word).
  demon* (*create_image_tool)(int x, int y, int width, int height, const char* bar_text,
                              image_tool_close_function close, void* close_argument,
                              image_tool_accept_function accept, void* accept_argument, const char* prompt,
                              const image_state* initial);
  // Tells every loaded image the time, then the background
  // (titler_update_background_image_time). Stand-in: only the background.
  void (*set_image_time)(int cell, int rendering);
  // Stand-ins: nothing.
  void (*public_configure_renderer)();
  void (*render_preproc_reveal)(double fraction);
  // What the movie player is to play: the target's preview reel when it
  // exists, else the first file of the disk target's numbered set when that
  // exists; "" when neither does. Stand-in: "".
  std::string (*player_source)();
};

// Position, focal length, window, type and the four matrices: what the
// keyframer's camera buffer and the titler's saved camera give back.
void copy_camera_placement(const camera* from, camera* to);

// An empty panel, hidden in the parent, and the on-only mode toggle with the
// label that shows it while it is on: what the control window holds for a
// mode whose provider gives no panel.
Widget empty_mode_panel(demon* parent, int x, int y, int width, int height, const char* label);

// An empty hidden dialog window with the title (the stand-ins' dialogs).
demon* create_empty_window(const char* title, int width, int height);

// Each returns the previous table.
titler_file_services install_titler_file_services(const titler_file_services& s);
titler_prefs_services install_titler_prefs_services(const titler_prefs_services& s);
titler_render_services install_titler_render_services(const titler_render_services& s);

int titler_load_dbase(titler* t, const char* path);
int titler_save_dbase(titler* t, const char* path);
int titler_save_clear_dbase(titler* t);
int titler_load_clear_dbase(titler* t);
void upref_initialize();
demon* create_upref_dialog(demon* parent, void* record);
int upref_check_warp_mesh();

Widget add_renderer(demon* parent, int x, int y, int width, int height, titler* t, demon** background_dialog);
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

}  // namespace orvane
