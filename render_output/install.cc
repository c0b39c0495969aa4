// The render pipeline in the four records the layers below it ask through
// (the letters' passes, the titler's RENDER panel, the directory browser's
// image file hooks and the widget API's editors), installed once, here.
#include "render_output/install.h"

#include "letters/letter_pass_services.h"
#include "titler/editor/render_panel_services.h"
#include "widgets/tools/image_file_hooks.h"
#include "widgets/api/editor_services.h"
#include "output_format/video_state.h"
#include "letters/services.h"
#include "render_output/editor_slots.h"
#include "render_output/file_sets.h"
#include "render_output/image_file_tool.h"
#include "render_output/image_tool.h"
#include "render_output/interval_editor.h"
#include "render_output/loaded_images.h"
#include "render_output/render_editor.h"
#include "render_output/render_loop.h"
#include "render_output/render_panel.h"
#include "render_output/render_preproc.h"
#include "render_output/render_setup.h"
#include "render_output/setup_editors.h"
#include "render_output/soft_shadow.h"
#include "render_output/warp_image.h"
#include "image/image.h"
#include "text_style/image_state.h"

namespace orvane::rendering {

namespace {

void snapshot(titler* t) { test_render_preproc(t, 0, 0); }
void soft_shadow(int size, float* intensity) { titler_set_soft_shadow(size, intensity); }
void end_pass(void* t) { titler_terminate_render_preproc(static_cast<titler*>(t)); }
int matte_alpha() { return inq_matte_alpha_target(); }

// The widget library's editor slot: a change callback of its own shape and
// an initial value it does not carry.
render_callback library_change = nullptr;
int library_changed(void* argument) {
  if (library_change) library_change(argument);
  return 0;
}
demon* library_render_editor(int x, int y, render_callback fn, void* arg, const char*, render_callback,
                             int16_t no_title) {
  library_change = fn;
  return rendering::add_disk_render_editor(x, y, fn ? library_changed : nullptr, arg, nullptr,
                                           target_state_inquire_duration, no_title);
}
void naming_follows_duration(demon* editor) { update_file_naming_td(render_editor_state_of(editor)); }

// The titler's image clean-up sees the loaded images and deletes through
// the list, which also clears them from the cache.
void loaded_image_list(std::vector<ImageObject*>* out) {
  if (!out) return;
  ImageObject** copy = nullptr;
  const int n = get_image_list(&copy);
  out->assign(copy, copy + n);
  delete[] copy;
}
const char* loaded_image_name(ImageObject* image) { return image ? image->name : ""; }
// The titler deletes images nothing uses, also ones the loader never made
// (the background dialog's own); the list destroys only its members.
void delete_unused_image(ImageObject* image) {
  if (!image) return;
  const bool listed = is_loaded_image(image);
  rendering::delete_image(image);
  if (!listed) destroyImageObject(image);
}

}  // namespace

void install_render_pipeline() {
  // Start-up state, also for a program started again in one process.
  render_setup_forget();
  render_preproc_forget();
  rendering::snapshot_bevelling_forget();
  // The preferences panel gives the video state its defaults once it is
  // built; until it exists they are set here, at start-up.
  init_video_state(get_video_state());

  setup_editors_forget();
  install_letter_pass_services({
      .get_warp_image = get_warp_image,
      .inq_rendering = inq_rendering,
      .surface_bounds_equal_background = surface_bounds_equal_background,
      .load_vorn_image = rendering::load_vorn_image,
      .set_vorn_segment_reuse = rendering::set_vorn_segment_reuse,
      .inq_make_bitmaps = inq_make_bitmaps,
      .inq_render_escape = inq_render_escape,
      .user_cancel_action = user_cancel_action,
      .inq_matte_alpha_target = matte_alpha,
      .titler_get_soft_shadow_size = titler_get_soft_shadow_size,
      .titler_set_soft_shadow_size = titler_set_soft_shadow_size,
      .get_bg_channel = get_bg_channel,
      .surface_is_background = surface_is_background,
      .do_render_bitmap = do_render_bitmap,
      .titler_terminate_render_preproc = end_pass,
  });
  install_render_panel_services({
      .add_renderer = rendering::add_renderer,
      .destroy_all_images = destroy_all_images,
      .test_render_preproc = snapshot,
      .titler_set_soft_shadow = soft_shadow,
      .setting_target = setting_target,
      .set_block_user_cancel = set_block_user_cancel,
      .render_patchbay_get_resolution = render_patchbay_get_resolution,
      .render_patchbay_use_input_res = render_patchbay_use_input_res,
      .get_background_state = get_background_state,
      .get_background_image = get_background_image,
      .set_background_surface = set_background_surface,
      .set_bg_channel = set_bg_channel,
      .create_image_tool = rendering::create_image_tool,
      .set_image_time = set_image_time,
      .public_configure_renderer = public_configure_renderer,
      .render_preproc_reveal = render_preproc_reveal,
      .player_source = rendering::player_source,

      .get_image_list = loaded_image_list,
      .image_name = loaded_image_name,
      .delete_image = delete_unused_image,
  });
  // The file browser's hooks, which find the enclosing image file tool.
  install_image_file_hooks({
      .preread_image_file_set = rendering::preread_image_file_set,
      .test_missing_field_files = rendering::test_missing_field_files,
      .preread_image_file = rendering::preread_image_file,
  });
  // The editors that the widget API hangs on menus.
  install_editor_services({
      .add_disk_render_editor = library_render_editor,
      .update_file_naming_td = naming_follows_duration,
      .add_interval_editor = library_interval_editor,
      .activate_interval_editor = rendering::activate_interval_editor,
      .deactivate_interval_editor = rendering::deactivate_interval_editor,
      .interval_editor_state = library_interval_state,
      .add_preview_editor = library_preview_editor,
      .add_speed_editor = library_speed_editor,
      .get_render_output_resolution = rendering::get_render_output_resolution,
      .get_render_output_resolution_type = rendering::get_render_output_resolution_type,
      .notify_preview_editor_resolution = library_notify_preview,
      .add_image_file_tool = rendering::add_image_file_tool,
  });
}

}  // namespace orvane::rendering
