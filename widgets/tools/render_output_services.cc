#include "widgets/tools/render_output_services.h"

namespace orvane {

namespace {

// Fills two slots: 0 reads as "not taken" for the first and "no files missing" for the second.
int no_tool(directory_demon_record*) { return 0; }
int no_preread(directory_demon_record*, const char*) { return 0; }
// Null means no editor was made, so callers must allow for it until a real function is installed.
demon* no_render_editor(int, int, render_callback, void*, const char*, render_callback, int16_t) {
  return nullptr;
}
void no_editor_call(demon*) {}
demon* no_interval_editor(demon*, int, int, int, int, const float*, const float*, float, int, int16_t, int,
                          int, int, int, int) {
  return nullptr;
}
// Answers without reading its argument, so the null from no_interval_editor can be passed in.
int no_state(demon*) { return 0; }
demon* no_preview_editor(int, int, int, render_callback, int, int, int16_t) { return nullptr; }
demon* no_speed_editor(int, int, int, int, int, int, int16_t) { return nullptr; }
// Either pointer may be null when the caller wants only one dimension.
void standard_resolution(int* w, int* h) {
  if (w) *w = 720;
  if (h) *h = 486;
}
void follows_source(int* type) {
  if (type) *type = 0;
}
void no_notify(int, int) {}
demon* no_image_file_tool(const char*, int, int, int, int, const char*, int, render_callback, void*, int, int,
                          string_list_notify, void*, int16_t, int16_t, int16_t) {
  return nullptr;
}

// Designated initializers must follow the struct's member order. A new slot needs an entry here:
// left out, it would be null and take would have nothing to fall back on.
constexpr render_output_services kStandIns = {
    .preread_image_file_set = no_tool,
    .test_missing_field_files = no_tool,
    .preread_image_file = no_preread,
    .add_disk_render_editor = no_render_editor,
    .update_file_naming_td = no_editor_call,
    .add_interval_editor = no_interval_editor,
    .activate_interval_editor = no_editor_call,
    .deactivate_interval_editor = no_editor_call,
    .interval_editor_state = no_state,
    .add_preview_editor = no_preview_editor,
    .add_speed_editor = no_speed_editor,
    .get_render_output_resolution = standard_resolution,
    .get_render_output_resolution_type = follows_source,
    .notify_preview_editor_resolution = no_notify,
    .add_image_file_tool = no_image_file_tool,
};

// A function-local static, so the table is ready even if another file's static initializer calls
// in first. Later writes are not locked, so installing must not overlap calls from other threads.
render_output_services& table() {
  static render_output_services services = kStandIns;
  return services;
}

template <typename F>
void take(F& slot, F given, F stand_in) {
  slot = given ? given : stand_in;
}

}  // namespace

render_output_services install_render_output_services(const render_output_services& s) {
  // A copy by value, made before the first write. It has no null slots, so installing it again
  // restores every one of them.
  render_output_services previous = table();
  render_output_services& t = table();
  // Each struct member needs its own line here; one without it would keep its old function through
  // every install.
  take(t.preread_image_file_set, s.preread_image_file_set, kStandIns.preread_image_file_set);
  take(t.test_missing_field_files, s.test_missing_field_files, kStandIns.test_missing_field_files);
  take(t.preread_image_file, s.preread_image_file, kStandIns.preread_image_file);
  take(t.add_disk_render_editor, s.add_disk_render_editor, kStandIns.add_disk_render_editor);
  take(t.update_file_naming_td, s.update_file_naming_td, kStandIns.update_file_naming_td);
  take(t.add_interval_editor, s.add_interval_editor, kStandIns.add_interval_editor);
  take(t.activate_interval_editor, s.activate_interval_editor, kStandIns.activate_interval_editor);
  take(t.deactivate_interval_editor, s.deactivate_interval_editor, kStandIns.deactivate_interval_editor);
  take(t.interval_editor_state, s.interval_editor_state, kStandIns.interval_editor_state);
  take(t.add_preview_editor, s.add_preview_editor, kStandIns.add_preview_editor);
  take(t.add_speed_editor, s.add_speed_editor, kStandIns.add_speed_editor);
  take(t.get_render_output_resolution, s.get_render_output_resolution, kStandIns.get_render_output_resolution);
  take(t.get_render_output_resolution_type, s.get_render_output_resolution_type,
       kStandIns.get_render_output_resolution_type);
  take(t.notify_preview_editor_resolution, s.notify_preview_editor_resolution,
       kStandIns.notify_preview_editor_resolution);
  take(t.add_image_file_tool, s.add_image_file_tool, kStandIns.add_image_file_tool);
  return previous;
}

// Refers to the live table, so a later install shows through it; copy it to keep a snapshot.
const render_output_services& current_render_output_services() { return table(); }

// The forwarders look the slot up on each call, so an install takes effect from the next call on.
int preread_image_file_set(directory_demon_record* b) { return table().preread_image_file_set(b); }
int test_missing_field_files(directory_demon_record* b) { return table().test_missing_field_files(b); }
int preread_image_file(directory_demon_record* b, const char* path) { return table().preread_image_file(b, path); }
demon* add_disk_render_editor(int x, int y, render_callback fn, void* arg, const char* title, render_callback fn2,
                              int16_t index) {
  return table().add_disk_render_editor(x, y, fn, arg, title, fn2, index);
}
void update_file_naming_td(demon* e) { table().update_file_naming_td(e); }
demon* add_interval_editor(demon* parent, int x, int y, int w, int h, const float* first, const float* second,
                           float value, int flag, int16_t e, int f, int g, int h2, int l, int m) {
  return table().add_interval_editor(parent, x, y, w, h, first, second, value, flag, e, f, g, h2, l, m);
}
void activate_interval_editor(demon* e) { table().activate_interval_editor(e); }
void deactivate_interval_editor(demon* e) { table().deactivate_interval_editor(e); }
int interval_editor_state(demon* e) { return table().interval_editor_state(e); }
demon* add_preview_editor(int f, int g, int h, render_callback fn, int l, int r, int16_t index) {
  return table().add_preview_editor(f, g, h, fn, l, r, index);
}
demon* add_speed_editor(int f, int g, int h, int l, int k, int m, int16_t index) {
  return table().add_speed_editor(f, g, h, l, k, m, index);
}
void get_render_output_resolution(int* w, int* h) { table().get_render_output_resolution(w, h); }
void get_render_output_resolution_type(int* type) { table().get_render_output_resolution_type(type); }
void notify_preview_editor_resolution(int w, int h) { table().notify_preview_editor_resolution(w, h); }
// Passes all arguments on in order, unused ones included. Neighbouring integers convert silently,
// so a swapped pair would still compile.
demon* add_image_file_tool(const char* start, int x, int y, int w, int h, const char* prompt, int rows,
                           render_callback accept, void* accept_data, int unused1, int unused2,
                           string_list_notify notify, void* notify_arg, int16_t path_lists, int16_t unused3,
                           int16_t existing_only) {
  return table().add_image_file_tool(start, x, y, w, h, prompt, rows, accept, accept_data, unused1, unused2, notify,
                                     notify_arg, path_lists, unused3, existing_only);
}

demon* add_segment_editor() { return nullptr; }
void use_segment(void*, int) {}
// Writes none of its outputs, so a caller must set the count beforehand if it reads it afterwards.
void getImageDeviceTypes(char (*)[64], int*, int*, int) {}
void InvokeFunction() {}

}  // namespace orvane
