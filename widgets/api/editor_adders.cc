/*
 * Adds the interval, render, preview and speed editors to the widget API by calling the editor
 * services and hanging the results on pull-down menus. An adder creates its editor first, then a
 * menu choice whose callback pops that editor up; the render adder puts a submenu of output
 * targets in between. Editors made with index 0 are remembered as the main ones in a single static
 * record, which also holds the flag telling device output from file output. Until a services table
 * is installed the creators answer null, so editor pointers are tested before they are drawn or
 * given procedures. Calling editor_adders_forget resets the record for a new run.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "core/window_demon.h"
#include "widgets/api/editor_services.h"
#include "widgets/api/editors.h"

namespace orvane {

void segment_editor_forget();

namespace {

// The pointers are borrowed: resetting this record destroys no editor.
struct editor_globals {
  Widget render = nullptr;
  Widget preview = nullptr;
  Widget speed = nullptr;
  int to_device = 0;
};

// Returns a reference to one static object, so callers assign straight through it, and it is built
// on first use.
editor_globals& editors() {
  static editor_globals g;
  return g;
}

// The flag is cleared before the editor appears, so renderingToDevice already answers 0 while it
// is up.
void render_to_files(void* editor, void*, void*) {
  editors().to_device = 0;
  popWidget(static_cast<Widget>(editor));
}

// Ignores its argument, the address of the chosen device's flag; only the fact that a device was
// picked is recorded.
void render_to_device(void*, void*, void*) {
  editors().to_device = 1;
  InvokeFunction();
}

void pop_editor(void* editor, void*, void*) { popWidget(static_cast<Widget>(editor)); }

void help_for(Widget choice, void* help_data) {
  if (choice) choice->help_id = help_word_for(help_data);
}

// Returns the editor and not the new choice, which goes out through choice_out, null included. The
// alias key is cut to its low byte, so 0x141 becomes 0x41.
Widget editor_row(Widget menu, Widget after, const char* label, int separator, int alias_key,
                  int alias_modifiers, const char* key_label, void* help_data, int active, Widget* choice_out,
                  Widget editor) {
  Widget c = addPullDownChoice(menu, after, label, separator, 0, alias_key & 0xff, alias_modifiers, key_label,
                               pop_editor, editor, nullptr, 0, active);
  if (choice_out) *choice_out = c;
  help_for(c, help_data);
  return editor;
}

}  // namespace

// Takes the place of the default box-in procedure on render editors; run_wrapped receives that
// default along with the hook to use.
int renderEditorBoxIn(object* o, void* sender, void* record, void*) {
  return run_wrapped(iris_demon_box_in, false, kHookBoxIn, o, sender, record);
}

int renderEditorBoxOut(object* o, void* sender, void* record, void*) {
  return run_wrapped(iris_demon_box_out, false, kHookBoxOut, o, sender, record);
}

Widget addIntervalEditor(Widget parent, int x, int y, int w, int h, const int* first, const int* second,
                         int value, int e, int f, int g, int h2, int l, int m) {
  float a[2], b[2];
  if (first) a[0] = static_cast<float>(first[0]), a[1] = static_cast<float>(first[1]);
  if (second) b[0] = static_cast<float>(second[0]), b[1] = static_cast<float>(second[1]);
  // A null pair is passed on as null, so the unfilled array is never read. The filled arrays live
  // only until this call returns.
  return add_interval_editor(parent, x, y, w, h, first ? a : nullptr, second ? b : nullptr,
                             static_cast<float>(value), 255, static_cast<int16_t>(e), f, g, h2, l, m);
}

void activateIntervalEditor(Widget editor) {
  activate_interval_editor(editor);
  // The service gets the editor even when it is null; only the redraw needs a real one.
  if (editor) widget_draw(editor);
}

void deactivateIntervalEditor(Widget editor) {
  deactivate_interval_editor(editor);
  if (editor) widget_draw(editor);
}

int getIntervalEditorState(Widget editor) { return interval_editor_state(editor); }

Widget addRenderEditorPullDown(Widget menu, Widget after, int separator, int alias_key, int alias_modifiers,
                               const char* key_label, int active, Widget* choice_out, int editor_x,
                               int editor_y, widget_callback fn, void* arg, const char* title,
                               widget_callback fn2, void* help_data, int index) {
  int16_t help = 0;
  getHelp(&help);
  // The current help word is saved and set to 0 while the editor and the submenu are built, then
  // restored before the new choice gets its own.
  setHelp(0);
  const int16_t which = static_cast<int16_t>(index);
  Widget editor = add_disk_render_editor(editor_x, editor_y, fn, arg, title, fn2, which);
  // The index is narrowed to 16 bits first, so 65536 also counts as 0. A later call with index 0
  // replaces the main editor, even with null.
  if (which == 0) editors().render = editor;
  Widget sub = addPullDown(nullptr, nullptr, help_data);
  Widget row = addPullDownChoice(sub, nullptr, "File...", 1, 2, 0, 0, nullptr, render_to_files, editor, nullptr,
                                 1, 1);
  // The rows keep a pointer to their device's flag, so it outlives the call.
  static char names[16][64];
  // Both arrays are shared by all calls: a later call that fills them changes the flags that
  // earlier menus' rows point to.
  static int enabled[16];
  int count = 0;
  getImageDeviceTypes(names, enabled, &count, 0);
  // The bound of 16 matches the arrays, whatever count is reported. With getImageDeviceTypes as
  // defined below, count stays 0 and "File..." is the only row.
  for (int i = 0; i < count && i < 16; ++i) {
    // A name that fills all 64 bytes has no terminator, so the length is bounded by the array.
    const std::string label(names[i], strnlen(names[i], sizeof names[i]));
    row = addPullDownChoice(sub, row, label.c_str(), 0, 2, 0, 0, nullptr, render_to_device, &enabled[i], nullptr, 0,
                            enabled[i] ? 255 : 0);
  }
  Widget c = addPullDownChoice(menu, after, "Render Setup", separator, 3, alias_key & 0xff, alias_modifiers,
                               key_label, nullptr, nullptr, sub, 1, active);
  if (choice_out) *choice_out = c;
  setHelp(help);
  help_for(c, help_data);
  if (editor && is_window_demon(editor)) {
    auto* g = static_cast<generic_demon*>(editor);
    g->procedures[kGenBoxIn] = renderEditorBoxIn;
    g->procedures[kGenBoxOut] = renderEditorBoxOut;
  }
  return editor;
}

Widget addPreviewEditorPullDownChoice(Widget menu, Widget after, const char* label, int separator,
                                      int alias_key, int alias_modifiers, const char* key_label,
                                      void* help_data, int active, Widget* choice_out, int f, int g, int h,
                                      widget_callback fn, int l, int r, int index) {
  Widget editor = add_preview_editor(f, g, h, fn, l, r, static_cast<int16_t>(index));
  // The narrowed index decides here as well, the same value the service was given.
  if (static_cast<int16_t>(index) == 0) editors().preview = editor;
  return editor_row(menu, after, label, separator, alias_key, alias_modifiers, key_label, help_data, active,
                    choice_out, editor);
}

Widget addSpeedEditorPullDownChoice(Widget menu, Widget after, const char* label, int separator,
                                    int alias_key, int alias_modifiers, const char* key_label,
                                    void* help_data, int active, Widget* choice_out, int f, int g, int h,
                                    int l, int k, int m, int index) {
  Widget editor = add_speed_editor(f, g, h, l, k, m, static_cast<int16_t>(index));
  if (static_cast<int16_t>(index) == 0) editors().speed = editor;
  return editor_row(menu, after, label, separator, alias_key, alias_modifiers, key_label, help_data, active,
                    choice_out, editor);
}

int renderingToDevice() { return editors().to_device; }

void tellRenderEditorDurationHasChanged(Widget render_editor) { update_file_naming_td(render_editor); }

// Reaches only the main render editor, and does nothing when there is none.
void updateChainedSegmentLength() {
  if (editors().render) tellRenderEditorDurationHasChanged(editors().render);
}

Widget main_render_editor() { return editors().render; }
Widget main_preview_editor() { return editors().preview; }
Widget main_speed_editor() { return editors().speed; }

demon* add_segment_editor() { return nullptr; }
void use_segment(void*, int) {}
// Leaves the count untouched, so callers must set it to 0 beforehand, as addRenderEditorPullDown
// does.
void getImageDeviceTypes(char (*)[64], int*, int*, int) {}
void InvokeFunction() {}

void editor_adders_forget() {
  editors() = editor_globals{};
  segment_editor_forget();
}

}  // namespace orvane
