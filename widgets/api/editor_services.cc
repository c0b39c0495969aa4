#include "widgets/api/editor_services.h"

namespace orvane {

namespace {

// Either pointer may be null when the caller wants just one dimension.
void output_720_486(int* width, int* height) {
  if (width) *width = 720;
  if (height) *height = 486;
}

demon* no_render_editor(int, int, render_callback, void*, const char*, render_callback, int16_t) {
  return nullptr;
}
void no_editor_call(demon*) {}
demon* no_interval_editor(demon*, int, int, int, int, const float*, const float*, float, int, int16_t, int,
                          int, int, int, int) {
  return nullptr;
}
int no_state(demon*) { return 0; }
demon* no_preview_editor(int, int, int, render_callback, int, int, int16_t) { return nullptr; }
demon* no_speed_editor(int, int, int, int, int, int, int16_t) { return nullptr; }
void follows_source(int* type) {
  if (type) *type = 0;
}
void no_notify(int, int) {}
demon* no_image_file_tool(const char*, int, int, int, int, const char*, int, render_callback, void*, int, int,
                          string_list_notify, void*, int16_t, int16_t, int16_t) {
  return nullptr;
}

}  // namespace

ORVANE_SEAM_DEFINE(editor_services, ORVANE_EDITOR_SLOTS, install_editor_services, current_editor_services)

}  // namespace orvane
