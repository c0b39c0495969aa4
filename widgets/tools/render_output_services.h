#pragma once
// What the widget library asks of the render pipeline's output control: the
// image file tool's hooks that the directory browser calls, the editors the
// widget API hangs on menus, and the output resolution. The render pipeline
// sits above the widget library and installs its table at start-up; until
// then each slot has a stand-in that answers "no image file tool", makes no
// editor or tool (null) and gives a 720 x 486 output that follows its
// source.

#include <cstdint>

namespace orvane {

struct demon;
struct directory_demon_record;
typedef void (*render_callback)(void* argument);
typedef void (*string_list_notify)(void* argument, int removed, const char* string);

struct render_output_services {
  // 255 when an enclosing image file tool with a naming pattern took the
  // browser's directory and file name, else 0.
  int (*preread_image_file_set)(directory_demon_record* browser);
  // Nonzero when the tool's selected field-image sequence misses files.
  int (*test_missing_field_files)(directory_demon_record* browser);
  // 255 when the image file tool took a path that does not exist (the
  // operator chose to go on), else 0.
  int (*preread_image_file)(directory_demon_record* browser, const char* path);
  demon* (*add_disk_render_editor)(int x, int y, render_callback fn, void* arg, const char* title,
                                   render_callback fn2, int16_t index);
  // The output file naming follows a changed duration.
  void (*update_file_naming_td)(demon* render_editor);
  demon* (*add_interval_editor)(demon* parent, int x, int y, int w, int h, const float* first,
                                const float* second, float value, int flag, int16_t e, int f, int g,
                                int h2, int l, int m);
  void (*activate_interval_editor)(demon* editor);
  void (*deactivate_interval_editor)(demon* editor);
  // The state word of an interval editor's record.
  int (*interval_editor_state)(demon* editor);
  demon* (*add_preview_editor)(int f, int g, int h, render_callback fn, int l, int r, int16_t index);
  demon* (*add_speed_editor)(int f, int g, int h, int l, int k, int m, int16_t index);
  void (*get_render_output_resolution)(int* width, int* height);
  // 0: the output follows its source.
  void (*get_render_output_resolution_type)(int* type);
  void (*notify_preview_editor_resolution)(int width, int height);
  // The stand-alone image file tool, popped up: start directory, x, y,
  // width, height, prompt, list rows, the browser's accept function and its
  // data, two unused words, the path list's notify function and argument,
  // the path-list flag, an unused word, and the flag that accepts only
  // existing files.
  demon* (*add_image_file_tool)(const char* start, int x, int y, int w, int h, const char* prompt, int rows,
                                render_callback accept, void* accept_data, int unused1, int unused2,
                                string_list_notify notify, void* notify_arg, int16_t path_lists, int16_t unused3,
                                int16_t existing_only);
};

// Installs a table; null slots keep the stand-ins. Returns the previous table.
render_output_services install_render_output_services(const render_output_services& services);
const render_output_services& current_render_output_services();

int preread_image_file_set(directory_demon_record* browser);
int test_missing_field_files(directory_demon_record* browser);
int preread_image_file(directory_demon_record* browser, const char* path);
demon* add_disk_render_editor(int x, int y, render_callback fn, void* arg, const char* title,
                              render_callback fn2, int16_t index);
void update_file_naming_td(demon* render_editor);
demon* add_interval_editor(demon* parent, int x, int y, int w, int h, const float* first,
                           const float* second, float value, int flag, int16_t e, int f, int g, int h2,
                           int l, int m);
void activate_interval_editor(demon* editor);
void deactivate_interval_editor(demon* editor);
int interval_editor_state(demon* editor);
demon* add_preview_editor(int f, int g, int h, render_callback fn, int l, int r, int16_t index);
demon* add_speed_editor(int f, int g, int h, int l, int k, int m, int16_t index);
void get_render_output_resolution(int* width, int* height);
void get_render_output_resolution_type(int* type);
void notify_preview_editor_resolution(int width, int height);
demon* add_image_file_tool(const char* start, int x, int y, int w, int h, const char* prompt, int rows,
                           render_callback accept, void* accept_data, int unused1, int unused2,
                           string_list_notify notify, void* notify_arg, int16_t path_lists, int16_t unused3,
                           int16_t existing_only);

// Placeholders of the output control that make and do nothing.
demon* add_segment_editor();
void use_segment(void* state, int flag);
void getImageDeviceTypes(char (*names)[64], int* enabled, int* count, int flag);
void InvokeFunction();

}  // namespace orvane
