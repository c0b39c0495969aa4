#include "titler/editor/titler_services.h"

#include <cstdlib>
#include <cstring>

#include "core/gl.h"
#include "core/ic.h"
#include "core/window_demon.h"
#include "output_format/output_resolution.h"
#include "scene/camera.h"
#include "scene/view_demon.h"
#include "titler/editor/mode_switch.h"
#include "titler/editor/titler.h"
#include "titler/tools/background.h"
#include "titler/tools/background_dialog.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/classes/widgets.h"

namespace orvane {

Widget empty_mode_panel(demon* parent, int x, int y, int width, int height, const char* label) {
  generic_demon* panel = create_generic_demon(nullptr, width, height);
  if (panel) {
    set_demon(panel, parent, x, y);
    add_pop_demon(panel, parent);
  }
  const int small = gl_small_screen();
  toggleswitch* toggle = create_toggleswitch(nullptr, small ? 102 : 116, small ? 24 : 30, label, 1, 2, nullptr,
                                             nullptr, 0);
  if (toggle && panel) {
    add_ic(&toggle->on_list, nullptr, panel, kMsgPop, nullptr);
    add_ic(&toggle->off_list, nullptr, panel, kMsgPush, nullptr);
  }
  return toggle;
}

namespace {

// Stand-ins.
int answer_0() { return 0; }
void nothing() {}
void nothing_at(int) {}

// Stand-ins until title files arrive: loading and saving say so; the clear
// database's reload puts back what it would reset.
int no_title_files(titler*, const char*) {
  message("Title files are not available yet.");
  return 0;
}
int no_clear(titler*) { return 0; }
int reset_clear_title(titler* t) {
  if (gl_small_screen()) upref_set_output_res(640, 486);
  else upref_set_output_res(720, 486);
  if (t && t->title_name_demon) send_message(t->title_name_demon, kMsgSetValue, nullptr, const_cast<char*>("Title Name: unnamed"));
  return 0;
}
demon* no_upref_dialog(demon*, void*) { return create_empty_window("Preferences", 300, 200); }

background_state* standin_background() {
  static background_state state = [] {
    background_state s{};
    init_image_state(&s.color.image_source);
    return s;
  }();
  return &state;
}

// The background dialog goes to the parent's hidden kids, where the control
// window takes it from.
Widget no_renderer(demon* parent, int x, int y, int width, int height, titler* t, demon** background_dialog) {
  demon* dialog = create_bg_dialog(parent, gl_small_screen() ? 512 : 640, gl_small_screen() ? 240 : 300,
                                   get_background_state(), t);
  if (dialog && parent) add_pop_demon(dialog, parent);
  if (background_dialog) *background_dialog = dialog;
  return empty_mode_panel(parent, x, y, width, height, "RENDER");
}
void no_snapshot(titler*) {}
// The size reaches the letters' soft-shadow blur; the intensity is kept.
float standin_shadow_intensity = 1.0f;
void keep_soft_shadow(int size, float* intensity) {
  titler_set_soft_shadow_size(size);
  if (intensity) standin_shadow_intensity = *intensity;
}
ImageObject* state_image() { return get_background_state()->image; }
void keep_background_surface(const surface_color* colour) {
  background_state* s = get_background_state();
  if (!colour) return;
  if (s->color.mode == kSurfaceImage) s->image = s->color.image_source.image;
  s->color = *colour;
  configure_bg_dialog(s);
}
ChannelObject* standin_bg_channel = nullptr;
void keep_bg_channel(ChannelObject* channel) { standin_bg_channel = channel; }

// The stand-in image tool: an empty window that keeps its state.
struct standin_image_tool {
  image_state state;
  image_tool_close_function close;
  void* close_argument;
  image_tool_accept_function accept;
  void* accept_argument;
};
standin_image_tool* tool_of(object* o) {
  return static_cast<standin_image_tool*>(static_cast<demon*>(o)->user_data);
}
int image_tool_set(object* o, void*, void* state, void*) {
  if (tool_of(o) && state) tool_of(o)->state = *static_cast<const image_state*>(state);
  return 0;
}
int image_tool_get(object* o, void*, void* out, void*) {
  if (!tool_of(o) || !out) return 0;
  auto* s = static_cast<image_state*>(out);
  *s = tool_of(o)->state;
  s->image = nullptr;
  return 0;
}
int image_tool_special(object* o, void* sender, void* text, void*) {
  standin_image_tool* r = tool_of(o);
  if (r && r->accept && text && static_cast<const char*>(text)[0] == 'Y') r->accept(r->accept_argument, sender, "Y");
  return 0;
}
int image_tool_destroy(object* o, void* sender, void* record, void* extra) {
  standin_image_tool* r = tool_of(o);
  static_cast<demon*>(o)->user_data = nullptr;
  if (r && r->close) r->close(r->close_argument);
  delete r;
  return iris_demon_destroy(o, sender, record, extra);
}
demon* empty_image_tool(int x, int y, int width, int height, const char* bar_text, image_tool_close_function close,
                        void* close_argument, image_tool_accept_function accept, void* accept_argument,
                        const char*, const image_state* initial) {
  iris_window_demon* w =
      create_iris_window_demon_pushed(nullptr, x, y, width, height, bar_text ? bar_text : "Image Tool", nullptr,
                                      nullptr);
  if (!w) return nullptr;
  auto* r = new standin_image_tool{};
  if (initial) r->state = *initial;
  else init_image_state(&r->state);
  r->close = close;
  r->close_argument = close_argument;
  r->accept = accept;
  r->accept_argument = accept_argument;
  w->user_data = r;
  w->procedures[kGenSet] = image_tool_set;
  w->procedures[kGenGet] = image_tool_get;
  w->procedures[kGenSpecial] = image_tool_special;
  w->procedures[kGenDestroy] = image_tool_destroy;
  return w;
}
void background_time_only(int cell, int rendering) { titler_update_background_image_time(cell, rendering); }
void no_reveal(double) {}
std::string no_player_source() { return {}; }
void output_size(int* width, int* height) {
  if (width) *width = 720;
  if (height) *height = 486;
}
int answer_1() { return 1; }

constexpr titler_file_services kFileStandIns = {
    .titler_load_dbase = no_title_files,
    .titler_save_dbase = no_title_files,
    .titler_save_clear_dbase = no_clear,
    .titler_load_clear_dbase = reset_clear_title,
};
constexpr titler_prefs_services kPrefsStandIns = {
    .upref_initialize = nothing,
    .create_upref_dialog = no_upref_dialog,
    .upref_check_warp_mesh = answer_1,
};
constexpr titler_render_services kRenderStandIns = {
    .add_renderer = no_renderer,
    .destroy_all_images = nothing,
    .test_render_preproc = no_snapshot,
    .titler_set_soft_shadow = keep_soft_shadow,
    .setting_target = answer_0,
    .set_block_user_cancel = nothing_at,
    .render_patchbay_get_resolution = output_size,
    .render_patchbay_use_input_res = answer_1,
    .get_background_state = standin_background,
    .get_background_image = state_image,
    .set_background_surface = keep_background_surface,
    .set_bg_channel = keep_bg_channel,
    .create_image_tool = empty_image_tool,
    .set_image_time = background_time_only,
    .public_configure_renderer = nothing,
    .render_preproc_reveal = no_reveal,
    .player_source = no_player_source,
};

titler_file_services& files() {
  static titler_file_services s = kFileStandIns;
  return s;
}
titler_prefs_services& prefs() {
  static titler_prefs_services s = kPrefsStandIns;
  return s;
}
titler_render_services& render() {
  static titler_render_services s = kRenderStandIns;
  return s;
}

template <typename T>
void take(T& slot, T given, T stand_in) {
  slot = given ? given : stand_in;
}

}  // namespace

void copy_camera_placement(const camera* from, camera* to) {
  if (!from || !to) return;
  to->base.position = from->base.position;
  to->focal_length = from->focal_length;
  std::memcpy(to->window, from->window, sizeof to->window);
  to->type = from->type;
  std::memcpy(to->screen_to_view, from->screen_to_view, sizeof(matrix));
  std::memcpy(to->view_to_screen, from->view_to_screen, sizeof(matrix));
  std::memcpy(to->world_to_view, from->world_to_view, sizeof(matrix));
  std::memcpy(to->view_to_world, from->view_to_world, sizeof(matrix));
}

demon* create_empty_window(const char* title, int width, int height) {
  return create_iris_window_demon_pushed(nullptr, 200, 200, width, height, title, nullptr, nullptr);
}

titler_file_services install_titler_file_services(const titler_file_services& s) {
  titler_file_services previous = files();
  take(files().titler_load_dbase, s.titler_load_dbase, kFileStandIns.titler_load_dbase);
  take(files().titler_save_dbase, s.titler_save_dbase, kFileStandIns.titler_save_dbase);
  take(files().titler_save_clear_dbase, s.titler_save_clear_dbase, kFileStandIns.titler_save_clear_dbase);
  take(files().titler_load_clear_dbase, s.titler_load_clear_dbase, kFileStandIns.titler_load_clear_dbase);
  return previous;
}
titler_prefs_services install_titler_prefs_services(const titler_prefs_services& s) {
  titler_prefs_services previous = prefs();
  take(prefs().upref_initialize, s.upref_initialize, kPrefsStandIns.upref_initialize);
  take(prefs().create_upref_dialog, s.create_upref_dialog, kPrefsStandIns.create_upref_dialog);
  take(prefs().upref_check_warp_mesh, s.upref_check_warp_mesh, kPrefsStandIns.upref_check_warp_mesh);
  return previous;
}
titler_render_services install_titler_render_services(const titler_render_services& s) {
  titler_render_services previous = render();
  take(render().add_renderer, s.add_renderer, kRenderStandIns.add_renderer);
  take(render().destroy_all_images, s.destroy_all_images, kRenderStandIns.destroy_all_images);
  take(render().test_render_preproc, s.test_render_preproc, kRenderStandIns.test_render_preproc);
  take(render().titler_set_soft_shadow, s.titler_set_soft_shadow, kRenderStandIns.titler_set_soft_shadow);
  take(render().setting_target, s.setting_target, kRenderStandIns.setting_target);
  take(render().set_block_user_cancel, s.set_block_user_cancel, kRenderStandIns.set_block_user_cancel);
  take(render().render_patchbay_get_resolution, s.render_patchbay_get_resolution, kRenderStandIns.render_patchbay_get_resolution);
  take(render().render_patchbay_use_input_res, s.render_patchbay_use_input_res, kRenderStandIns.render_patchbay_use_input_res);
  take(render().get_background_state, s.get_background_state, kRenderStandIns.get_background_state);
  take(render().get_background_image, s.get_background_image, kRenderStandIns.get_background_image);
  take(render().set_background_surface, s.set_background_surface, kRenderStandIns.set_background_surface);
  take(render().set_bg_channel, s.set_bg_channel, kRenderStandIns.set_bg_channel);
  take(render().create_image_tool, s.create_image_tool, kRenderStandIns.create_image_tool);
  take(render().set_image_time, s.set_image_time, kRenderStandIns.set_image_time);
  take(render().public_configure_renderer, s.public_configure_renderer, kRenderStandIns.public_configure_renderer);
  take(render().render_preproc_reveal, s.render_preproc_reveal, kRenderStandIns.render_preproc_reveal);
  take(render().player_source, s.player_source, kRenderStandIns.player_source);
  return previous;
}

int titler_load_dbase(titler* t, const char* path) { return files().titler_load_dbase(t, path); }
int titler_save_dbase(titler* t, const char* path) { return files().titler_save_dbase(t, path); }
int titler_save_clear_dbase(titler* t) { return files().titler_save_clear_dbase(t); }
int titler_load_clear_dbase(titler* t) { return files().titler_load_clear_dbase(t); }
void upref_initialize() { prefs().upref_initialize(); }
demon* create_upref_dialog(demon* parent, void* record) { return prefs().create_upref_dialog(parent, record); }
int upref_check_warp_mesh() { return prefs().upref_check_warp_mesh(); }

Widget add_renderer(demon* parent, int x, int y, int width, int height, titler* t, demon** background_dialog) {
  return render().add_renderer(parent, x, y, width, height, t, background_dialog);
}
void destroy_all_images() { render().destroy_all_images(); }
void test_render_preproc(titler* t) { render().test_render_preproc(t); }
void titler_set_soft_shadow(int size, float* intensity) { render().titler_set_soft_shadow(size, intensity); }
int setting_target() { return render().setting_target(); }
void set_block_user_cancel(int flag) { render().set_block_user_cancel(flag); }
void render_patchbay_get_resolution(int* width, int* height) { render().render_patchbay_get_resolution(width, height); }
int render_patchbay_use_input_res() { return render().render_patchbay_use_input_res(); }
void set_image_time(int cell, int rendering) { render().set_image_time(cell, rendering); }
void public_configure_renderer() { render().public_configure_renderer(); }
void render_preproc_reveal(double fraction) { render().render_preproc_reveal(fraction); }
std::string player_source() { return render().player_source(); }
background_state* get_background_state() { return render().get_background_state(); }
ImageObject* get_background_image() { return render().get_background_image(); }
void set_background_surface(const surface_color* colour) { render().set_background_surface(colour); }
void set_bg_channel(ChannelObject* channel) { render().set_bg_channel(channel); }
demon* create_image_tool(int x, int y, int width, int height, const char* bar_text, image_tool_close_function close,
                         void* close_argument, image_tool_accept_function accept, void* accept_argument,
                         const char* prompt, const image_state* initial) {
  return render().create_image_tool(x, y, width, height, bar_text, close, close_argument, accept, accept_argument,
                                    prompt, initial);
}

}  // namespace orvane
