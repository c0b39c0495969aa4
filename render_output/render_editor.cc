// The render output setup editor: its two builds, the procedures behind
// its messages, the resolution presets and pop-ups, the directory, format,
// naming and control-script rows, the range display and the layout.
#include "render_output/render_editor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "core/demon_draw.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/window_demon.h"
#include "image/disk_machine.h"
#include "widgets/api/editor_services.h"
#include "render_output/file_probe.h"
#include "render_output/render_loop.h"
#include "widgets/api/editors.h"
#include "widgets/api/tools_api.h"
#include "widgets/api/widget_api.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::rendering {

namespace {

constexpr int kWidth = 440;
constexpr int kRow = 30;
// 9 * 30 = 270, the full height of an embedded panel; a window adds 50 with a title bar (320) or
// 95 without (365).
constexpr int kGrowth = 9 * kRow;  // the nine rows below the title bar
constexpr int kTitleHeight = 50;
constexpr int kUntitledHeight = 95;
constexpr int kToolSize = 300;
constexpr int kToolRows = 8;
constexpr float kFieldMaximum = 1.7e38f;
// The integer fields clamp to their own limit.
constexpr float kIntegerMaximum = 9999999.0f;

// ---- tables ----

struct padding_row {
  // One entry of the padding menu; its index in the table is the padding code stored in the naming
  // value.
  pulldown_function choose;
  char label[21];
};
// Declared early because the table below holds its address.
void choose_padding(void* choice, void*, void*);
const padding_row padding_data_table[6] = {
    {choose_padding, "O"},    {choose_padding, "OO"},    {choose_padding, "OOO"},
    {choose_padding, "OOOO"}, {choose_padding, "OOOOO"}, {choose_padding, "No numbering"},
};
// Runs parallel to padding_data_table: the menu builder reads both with one index, so they must
// keep the same length and order.
const char* const padding_help_table[6] = {
    " help for 0 padding pulldown choice",    " help for 0O padding pulldown choice",
    " help for 0OO padding pulldown choice",  " help for 0OOO padding pulldown choice",
    " help for 0OOOO padding pulldown choice", " help for NO padding pulldown choice",
};

struct preset_row {
  int code;
  int width, height;
  const char* label;  // "%s" stands for " (WxH pixels)"
};
// The codes have gaps, so rows are found by code and not by index. Print and Custom carry no size
// here; theirs comes from the pop-ups.
const preset_row kPresets[] = {
    {0, 0, 0, "Same as input"},
    {1, 720, 486, "D1 NTSC %s"},
    {2, 720, 576, "D1 PAL%s"},
    {7, 0, 0, "Print Resolution%s"},
    {9, 0, 0, "Custom Resolution%s"},
    {10, 1024, 683, "Transparency - 35mm 1K%s"},
    {11, 1024, 768, "Transparency - 4x5\" 1K%s"},
    {12, 640, 480, "640x480"},
    {13, 320, 240, "320x240"},
    {14, 160, 120, "160x120"},
};

// Null for a code without a row, such as 3 to 6 or 8; callers must test for it.
const preset_row* preset_of(int code) {
  for (const preset_row& p : kPresets)
    if (p.code == code) return &p;
  return nullptr;
}

// ---- module state ----

struct output_resolution {
  int preset = 0, width = 720, height = 486;
};
// The resolution last reported by an editor, whichever it was; the global queries answer from it.
// Before a first report it is 720x486 with preset 0.
output_resolution last_output;
// Shared by the editors and refilled at each construction. A value's format_index is an index into
// it.
std::vector<render_format_row> format_rows;
// Owns the states. Widgets hold pointers to a state and to the choices inside it, so each state
// sits in its own allocation and stays put when the vector grows.
std::vector<std::unique_ptr<render_editor_state>> editors;
// The embedded panel's place inside its parent.
int embedded_x = 0, embedded_y = 0;

// The one place that reads the image tools' table.
void read_file_formats(std::vector<render_format_row>* rows) {
  const char* const* names = nullptr;
  void* second = nullptr;
  const int* hooks = nullptr;
  const char* const* prefixes = nullptr;
  const char* const* suffixes = nullptr;
  const int* digits = nullptr;
  int count = 0;
  // Fills parallel columns and their length. A null column is accepted: missing texts become empty
  // and missing numbers 0, while missing names give no rows at all.
  getFileFormats(&names, &second, &hooks, &prefixes, &suffixes, &digits, &count);
  rows->clear();
  for (int i = 0; i < count && names; ++i) {
    auto text = [i](const char* const* column) { return column && column[i] ? std::string(column[i]) : std::string(); };
    rows->push_back({text(names), hooks ? hooks[i] : 0, text(prefixes), text(suffixes), digits ? digits[i] : 0});
  }
}
// The reader used at each construction; set_render_format_reader swaps it.
render_format_reader format_reader = read_file_formats;

// ---- small helpers ----

int16_t s16(int v) { return static_cast<int16_t>(v); }

// A hidden or absent widget is skipped.
void redraw(demon* d) {
  if (d && widget_visible(d)) send_message(d, kMsgDemonDraw);
}

// The message takes an untyped, writable argument, hence the cast.
void set_text(demon* field, const char* text) {
  if (field) send_message(field, kMsgUpdateValue, nullptr, const_cast<char*>(text));
}
// The buffer starts empty, so a missing field reads as an empty text.
std::string text_of(demon* field) {
  char text[kEditStringSize + 1] = "";
  if (field) send_message(field, kMsgGetValue, nullptr, text);
  return text;
}
// A missing field reads as 0.
float value_of(demon* field) {
  float v = 0;
  if (field) send_message(field, kMsgGetValue, nullptr, &v);
  return v;
}
void show_value(demon* field, float v) {
  if (field) send_message(field, kMsgUpdateValue, nullptr, &v);
}

// Copies text into a fixed field, cut to fit.
void copy_field(char* field, size_t size, const std::string& text) {
  // Keeps at most size - 1 characters and ends them with a zero, so a long text is shortened and
  // cannot run past the field.
  std::snprintf(field, size, "%s", text.c_str());
}

void relabel(demon* sw, const std::string& label) {
  if (!sw) return;
  setPullDownSwitchLabel(sw, label.c_str());
  redraw(sw);
}

void help(demon* w, const char* text) {
  if (w) setHelpWidget(w, text);
}

// Moves a widget and its kids to (x, y) from the parent's corner and makes
// it the parent's kid.
void place(demon* w, demon* parent, int x, int y) {
  if (!w || !parent) return;
  // The shift is taken before the box changes, because the kids need the same one. With the parent
  // at (100, 200), a widget at (0, 0) placed at (180, 60) shifts by (280, 260).
  const int16_t dx = s16(parent->box[0] + x - w->box[0]), dy = s16(parent->box[1] + y - w->box[1]);
  w->box[0] = s16(w->box[0] + dx);
  w->box[1] = s16(w->box[1] + dy);
  recursive_move_demon(w->first_kid, dx, dy);
  add_demon(w, parent);
}

bool showing(demon* window) { return window && window->popped; }
void close_window(demon* window) {
  if (showing(window)) pushWidget(window);
}

// An index outside the table counts as 0 digits, so naming still works before a format is chosen.
int current_digits(const render_editor_state* s) {
  const int i = s->value.format_index;
  return i >= 0 && i < static_cast<int>(format_rows.size()) ? format_rows[static_cast<size_t>(i)].digits : 0;
}

// Codes outside 0 to 5 give an empty label instead of reading past the table.
const char* padding_label(int code) { return code >= 0 && code < 6 ? padding_data_table[code].label : ""; }

// ---- resolution ----

std::string preset_label(int code, int width, int height) {
  const preset_row* p = preset_of(code);
  if (!p) return "";
  std::string label = p->label;
  const size_t at = label.find("%s");
  // Only labels with a "%s" take the size: "D1 PAL%s" at 720x576 becomes "D1 PAL (720x576
  // pixels)", while "640x480" stays as written.
  if (at != std::string::npos) {
    char size[64];
    std::snprintf(size, sizeof size, " (%dx%d pixels)", width, height);
    label.replace(at, 2, size);
  }
  return label;
}

void relabel_resolution(render_editor_state* s) {
  const std::string label = preset_label(s->value.preset, s->value.width, s->value.height);
  // An unknown preset gives no label, and the switch keeps the one it has.
  if (!label.empty()) relabel(s->resolution_switch, label);
}

// Units code 1 means centimeters and the rest inches. The switch label set here is what
// choose_units and print_apply later read as the current unit.
void set_units_labels(render_editor_state* s) {
  const bool cm = s->value.print_units == 1;
  relabel(s->print_units_switch, cm ? "pixels/cm" : "pixels/inch");
  set_text(s->print_width_units, cm ? "cm" : "inches");
  set_text(s->print_height_units, cm ? "cm" : "inches");
}

void load_print_fields(render_editor_state* s) {
  show_value(s->print_resolution_field, s->value.print_resolution);
  show_value(s->print_width_field, s->value.print_width);
  show_value(s->print_height_field, s->value.print_height);
}

void load_custom_fields(render_editor_state* s) {
  show_value(s->custom_x_field, static_cast<float>(s->value.custom_width));
  show_value(s->custom_y_field, static_cast<float>(s->value.custom_height));
}

// The common end of a preset choice: the switch shows it first, then the callback stores the
// resolution for the global queries and tells the owner.
void resolution_changed(render_editor_state* s) {
  relabel_resolution(s);
  redraw(s->window);
  render_editor_dialog_callback(s);
}

void choose_preset(void* choice, void*, void*) {
  auto* c = static_cast<render_editor_choice*>(choice);
  render_editor_state* s = c->state;
  const preset_row* p = preset_of(c->code);
  if (!p) return;
  s->value.preset = p->code;
  s->value.same_as_input = p->code == 0 ? 1 : 0;
  // "Same as input" leaves width and height at their last values; only the flag and the preset say
  // that they do not apply.
  if (p->code != 0) {
    s->value.width = p->width;
    s->value.height = p->height;
  }
  resolution_changed(s);
}

constexpr int kTitleBar = 22;  // the window manager's, above a window

// Beside the chosen row, its top level with the row's, kept on the screen
// with its title bar; its widgets move with it.
void place_beside(demon* window, const demon* choice) {
  if (!window || !choice) return;
  // The window's left edge meets the row's right edge and their tops line up: a row at (300, 500)
  // of 100x30 puts a window 140 high at (400, 390).
  int x = choice->box[0] + choice->box[2], y = choice->box[1] + choice->box[3] - window->box[3];
  int16_t screen[2] = {0, 0};
  gl_inq_screen_size(screen);
  // A screen size of 0 is taken as unknown and sets no limit.
  if (screen[0] > 0) x = std::min(x, screen[0] - window->box[2]);
  if (screen[1] > 0) y = std::min(y, screen[1] - window->box[3] - kTitleBar);
  // Applied after the upper limits, so a window larger than the screen keeps its lower left corner
  // on it.
  x = std::max(x, 0);
  y = std::max(y, 0);
  // Taken while the box still holds the old place; computed later, both shifts would be 0 and the
  // widgets would stay behind.
  const int16_t dx = s16(x - window->box[0]), dy = s16(y - window->box[1]);
  window->box[0] = s16(x);
  window->box[1] = s16(y);
  recursive_move_demon(window->first_kid, dx, dy);
}

// Opens the pop-up and changes nothing in the value: the preset becomes 7 only when print_apply
// accepts a size. The other pop-up closes first, so the two do not show together.
void choose_print(void* choice, void*, void*) {
  render_editor_state* s = static_cast<render_editor_choice*>(choice)->state;
  close_window(s->custom_window);
  place_beside(s->print_window, s->print_choice);
  set_units_labels(s);
  popWidget(s->print_window);
  // Reloads the fields from the value, which drops numbers left over from an earlier opening that
  // was not applied.
  load_print_fields(s);
}

// The counterpart of choose_print; the preset becomes 9 only in custom_apply.
void choose_custom(void* choice, void*, void*) {
  render_editor_state* s = static_cast<render_editor_choice*>(choice)->state;
  close_window(s->print_window);
  place_beside(s->custom_window, s->custom_choice);
  popWidget(s->custom_window);
  load_custom_fields(s);
}

void choose_units(void* choice, void*, void*) {
  auto* c = static_cast<render_editor_choice*>(choice);
  render_editor_state* s = c->state;
  const bool to_cm = c->code == 1;
  auto* sw = static_cast<pulldown_switch*>(s->print_units_switch);
  // The label tells which unit the fields are in. Choosing the unit already shown must stop here,
  // or the numbers would be converted a second time.
  if (!sw || std::strcmp(sw->label, to_cm ? "pixels/cm" : "pixels/inch") == 0) return;
  const float factor = 2.54f;
  float resolution = value_of(s->print_resolution_field);
  float width = value_of(s->print_width_field), height = value_of(s->print_height_field);
  // Lengths and resolution go opposite ways, so the pixel size holds: 150 per inch by 8.5 inches
  // becomes about 59.06 per cm by 21.59 cm, 1275 pixels both times.
  if (to_cm) {
    width *= factor;
    height *= factor;
    resolution /= factor;
  } else {
    width /= factor;
    height /= factor;
    resolution *= factor;
  }
  // Only the fields change; the value keeps its old numbers and unit until print_apply reads them
  // back.
  show_value(s->print_resolution_field, resolution);
  show_value(s->print_width_field, width);
  show_value(s->print_height_field, height);
  relabel(sw, to_cm ? "pixels/cm" : "pixels/inch");
  set_text(s->print_width_units, to_cm ? "cm" : "inches");
  set_text(s->print_height_units, to_cm ? "cm" : "inches");
}

// A value still being typed into one of the pop-up's fields is taken.
void commit_typing(iris_window_demon* window, std::initializer_list<demon*> fields) {
  // Acts only when the window's keyboard client is one of the given fields; a client of another
  // kind gets no events from here.
  demon* client = window ? window->keyboard_client : nullptr;
  if (!client) return;
  bool ours = false;
  for (demon* f : fields) ours = ours || f == client;
  if (!ours) return;
  event key{};
  key.code = kMsgKeystroke;
  // 13 is the carriage return: the field receives the Return key and then a box-out, as if the
  // operator had finished typing and left it.
  key.keystroke = 13;
  send_message(client, kMsgKeystroke, nullptr, &key);
  event out{};
  out.code = kMsgBoxOut;
  send_message(client, kMsgBoxOut, nullptr, &out);
}

void print_apply(void* state) {
  auto* s = static_cast<render_editor_state*>(state);
  // Must come before the fields are read, or a number still being typed would be missed.
  commit_typing(s->print_window, {s->print_resolution_field, s->print_width_field, s->print_height_field});
  const float resolution = value_of(s->print_resolution_field);
  const float width = value_of(s->print_width_field), height = value_of(s->print_height_field);
  // In double first: a product past the int range may not become an int.
  const double w = std::trunc(static_cast<double>(resolution) * width);
  const double h = std::trunc(static_cast<double>(resolution) * height);
  // A size out of range changes nothing and leaves the pop-up open for another try.
  if (!render_size_in_range(w, h)) return;
  auto* sw = static_cast<pulldown_switch*>(s->print_units_switch);
  // The unit is taken from the switch label, which choose_units changes without touching the
  // value.
  s->value.print_units = sw && std::strcmp(sw->label, "pixels/inch") == 0 ? 0 : 1;
  s->value.same_as_input = 0;
  s->value.print_resolution = resolution;
  s->value.print_width = width;
  s->value.print_height = height;
  s->value.width = static_cast<int>(w);
  s->value.height = static_cast<int>(h);
  // The size and the preset are in place before the relabel, which builds its text from them.
  s->value.preset = 7;
  relabel_resolution(s);
  close_window(s->print_window);
  redraw(s->window);
  render_editor_dialog_callback(s);
}

// Works like print_apply with whole pixels: 360.7 counts as 360, and a size out of range leaves
// the value and the pop-up as they are.
void custom_apply(void* state) {
  auto* s = static_cast<render_editor_state*>(state);
  commit_typing(s->custom_window, {s->custom_x_field, s->custom_y_field});
  const double x = std::trunc(static_cast<double>(value_of(s->custom_x_field)));
  const double y = std::trunc(static_cast<double>(value_of(s->custom_y_field)));
  if (!render_size_in_range(x, y)) return;
  s->value.same_as_input = 0;
  // The custom pair remembers the entry for the next opening of the pop-up; width and height are
  // what the output uses and a later preset overwrites.
  s->value.custom_width = s->value.width = static_cast<int>(x);
  s->value.custom_height = s->value.height = static_cast<int>(y);
  s->value.preset = 9;
  relabel_resolution(s);
  close_window(s->custom_window);
  redraw(s->window);
  render_editor_dialog_callback(s);
}

// ---- directory ----

bool is_dir(const char* path) {
  struct stat st{};
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The format must hold exactly one "%s", which takes the path; a longer text is cut to the buffer.
void say(const char* format, const char* path) {
  char text[1200];
  std::snprintf(text, sizeof text, format, path);
  message(text);
}

// A directory is taken only if it can be written and entered. A refused one gives a message, and
// the field goes back to the directory still in the value.
void path_typed(void* state) {
  auto* s = static_cast<render_editor_state*>(state);
  const std::string typed = text_of(s->path_field);
  const char* d = typed.c_str();
  if (access(d, W_OK) != 0) {
    // A failed write test has two causes, told apart here: the directory exists but is closed to
    // writing, or there is none.
    say(is_dir(d) ? "%s is not writable." : "There is no directory %s   ", d);
    set_text(s->path_field, s->value.directory);
  } else if (access(d, X_OK) != 0) {
    say("%s is not executable.", d);
    set_text(s->path_field, s->value.directory);
  } else {
    copy_field(s->value.directory, sizeof s->value.directory, typed);
  }
  // Runs after a refusal too, so the owner is called whether or not the directory changed.
  render_editor_dialog_callback(s);
}

// Makes the same two tests as path_typed on the browser's answer. The field is rewritten either
// way and so shows the directory in force.
void path_chosen(void* state) {
  auto* s = static_cast<render_editor_state*>(state);
  char chosen[kBrowserAnswerSize + 1] = "";
  if (s->path_tool) send_message(s->path_tool, kMsgGetValue, nullptr, chosen);
  if (access(chosen, W_OK) != 0)
    say("%s is not writable.", chosen);
  else if (access(chosen, X_OK) != 0)
    say("%s is not executable.", chosen);
  else
    copy_field(s->value.directory, sizeof s->value.directory, chosen);
  set_text(s->path_field, s->value.directory);
  render_editor_dialog_callback(s);
}

// ---- format and naming ----

void rebuild_pattern(render_editor_state* s) { build_naming_pattern(&s->value, current_digits(s)); }

void select_file_format(render_editor_state* s, int index) {
  // Stored even when it lies outside the table; the hook and the label are then left alone, and
  // current_digits answers 0.
  s->value.format_index = index;
  if (index < 0 || index >= static_cast<int>(format_rows.size())) return;
  const render_format_row& row = format_rows[static_cast<size_t>(index)];
  if (row.hook) InvokeFunction();
  relabel(s->format_switch, row.name);
}

void show_start(render_editor_state* s) {
  show_value(s->start_field, static_cast<float>(s->value.naming.start_number));
}

void choose_file_format(void* choice, void*, void*) {
  auto* c = static_cast<render_editor_choice*>(choice);
  render_editor_state* s = c->state;
  if (c->code < 0 || c->code >= static_cast<int>(format_rows.size())) return;
  const render_format_row& row = format_rows[static_cast<size_t>(c->code)];
  // Read once, since it decides both the naming below and the report after the format is set. When
  // it is off, the naming stays as it is and only the format changes.
  const bool follows = s->value.naming_follows_format == 1;
  if (follows) {
    file_naming& n = s->value.naming;
    // A prefix the operator typed stays; the one the last format gave
    // follows the new format.
    const int was = s->value.format_index;
    // Typed means different from what the previous format gave: if that was "img", a prefix "img"
    // is replaced and "shot" stays. With no valid previous format the prefix is replaced.
    const bool typed = was >= 0 && was < static_cast<int>(format_rows.size()) &&
                       format_rows[static_cast<size_t>(was)].prefix != n.prefix;
    if (!typed) copy_field(n.prefix, sizeof n.prefix, row.prefix);
    copy_field(n.suffix, sizeof n.suffix, row.suffix);
    set_text(s->prefix_field, n.prefix);
    set_text(s->suffix_field, n.suffix);
    // The start number is held in two places, in the naming and in the value itself; both must
    // change together, as in start_typed.
    n.start_number = s->value.start_number = 1;
    show_start(s);
    n.padding = padding_code_of_digits(row.digits);
    relabel(s->padding_switch, padding_label(n.padding));
    // Takes the new row's digits directly: format_index still names the old format here, so
    // rebuild_pattern would use the wrong ones.
    build_naming_pattern(&s->value, row.digits);
  }
  select_file_format(s, c->code);
  // Waits for select_file_format, because the range it shows depends on the current format's
  // digits.
  if (follows) update_file_naming_td(s);
}

// The order is the same in the naming handlers: take the field, rebuild the pattern, then show the
// range, which also reports to the owner.
void prefix_typed(void* state) {
  auto* s = static_cast<render_editor_state*>(state);
  copy_field(s->value.naming.prefix, sizeof s->value.naming.prefix, text_of(s->prefix_field));
  rebuild_pattern(s);
  update_file_naming_td(s);
}

void suffix_typed(void* state) {
  auto* s = static_cast<render_editor_state*>(state);
  copy_field(s->value.naming.suffix, sizeof s->value.naming.suffix, text_of(s->suffix_field));
  rebuild_pattern(s);
  update_file_naming_td(s);
}

// A float holds whole numbers exactly up to 16777216, so the field's limit of 9999999 comes
// through the conversion unchanged.
void start_typed(void* state) {
  auto* s = static_cast<render_editor_state*>(state);
  // The field keeps to 0..9999999.
  s->value.naming.start_number = s->value.start_number = static_cast<int>(value_of(s->start_field));
  rebuild_pattern(s);
  update_file_naming_td(s);
}

// The choice's code is the padding code and its index in the tables. It stays in force until a
// format choice that sets the naming replaces it.
void choose_padding(void* choice, void*, void*) {
  auto* c = static_cast<render_editor_choice*>(choice);
  render_editor_state* s = c->state;
  s->value.naming.padding = c->code;
  rebuild_pattern(s);
  relabel(s->padding_switch, padding_label(c->code));
  update_file_naming_td(s);
}

// Carries the naming from the value to the widgets, the reverse of the typed handlers, and then
// rebuilds the pattern and the range from it.
void show_file_naming(render_editor_state* s) {
  const file_naming& n = s->value.naming;
  set_text(s->prefix_field, n.prefix);
  set_text(s->suffix_field, n.suffix);
  show_start(s);
  relabel(s->padding_switch, padding_label(n.padding));
  rebuild_pattern(s);
  update_file_naming_td(s);
}

// ---- control script ----

void script_typed(void* state) {
  auto* s = static_cast<render_editor_state*>(state);
  copy_field(s->value.control_script, sizeof s->value.control_script, text_of(s->script_field));
  render_editor_dialog_callback(s);
}

// The browser's answer is taken without a test and cut to the field; the text field then shows
// what was really kept.
void script_chosen(void* state) {
  auto* s = static_cast<render_editor_state*>(state);
  char chosen[kBrowserAnswerSize + 1] = "";
  if (s->script_tool) send_message(s->script_tool, kMsgGetValue, nullptr, chosen);
  copy_field(s->value.control_script, sizeof s->value.control_script, chosen);
  set_text(s->script_field, s->value.control_script);
  render_editor_dialog_callback(s);
}

// ---- layout ----

void place_tool(demon* tool, const demon* button) {
  demon* window = tool ? tool->parent : nullptr;
  if (!window || !button) return;
  // Opens the tool's window to the right of its button with their tops level; it is the tool's
  // parent that moves.
  window->box[0] = s16(button->box[0] + button->box[2]);
  window->box[1] = s16(button->box[1] + button->box[3] - window->box[3]);
}

// Gives the panel its size and then places each row from the bottom up, y growing upwards: the
// script row at 0, the resolution row at 240. Placing also links the widgets to the panel, so an
// update that unlinked them gets them back here.
void layout_render_editor(render_editor_state* s) {
  demon* p = s->window;
  if (s->embedded) {
    demon* parent = p->parent;
    // The place is relative to the parent's corner, so a moved parent carries the panel along at
    // the next layout.
    p->box[0] = s16((parent ? parent->box[0] : 0) + embedded_x);
    p->box[1] = s16((parent ? parent->box[1] : 0) + embedded_y);
    p->box[2] = kWidth;
    p->box[3] = kGrowth;
  } else {
    // The window keeps its top edge.
    const int top = p->box[1] + p->box[3];
    const int height = (s->titled ? kTitleHeight : kUntitledHeight) + kGrowth;
    // A window at y 100 and 365 high has its top at 465; with a title bar it becomes 320 high and
    // moves to y 145.
    p->box[1] = s16(top - height);
    p->box[2] = kWidth;
    p->box[3] = s16(height);
  }
  // Must agree with the label width in build_widgets, which sizes the script field to fill what is
  // left beside it.
  const int label = s->embedded ? 120 : 100;
  place(s->script_label, p, 0, 0);
  place(s->script_field, p, label, 0);
  place(s->script_button, p, kWidth - kRow, 0);
  place(s->range_display, p, 0, kRow);
  place(s->start_label, p, 0, 2 * kRow);
  place(s->start_field, p, 180, 2 * kRow);
  place(s->suffix_label, p, 0, 3 * kRow);
  place(s->suffix_field, p, 180, 3 * kRow);
  place(s->padding_label, p, 0, 4 * kRow);
  place(s->padding_bar, p, 180, 4 * kRow);
  place(s->prefix_label, p, 0, 5 * kRow);
  place(s->prefix_field, p, 180, 5 * kRow);
  place(s->format_label, p, 0, 6 * kRow);
  place(s->format_bar, p, 100, 6 * kRow);
  place(s->path_label, p, 0, 7 * kRow);
  place(s->path_field, p, 100, 7 * kRow);
  place(s->path_button, p, kWidth - kRow, 7 * kRow);
  place(s->resolution_label, p, 0, 8 * kRow);
  place(s->resolution_bar, p, 100, 8 * kRow);
  if (s->titled) place(s->title_bar, p, 0, kGrowth);
  // The tools are placed last, since they read the final boxes of their buttons.
  place_tool(s->path_tool, s->path_button);
  place_tool(s->script_tool, s->script_button);
}

// Each pass takes the panel's present first kid, so the loop ends only because delete_demon
// unlinks it. The widgets themselves are used again: the layout that follows links them back.
void unlink_kids(demon* panel) {
  while (panel->first_kid) delete_demon(panel->first_kid);
}

// ---- building ----

demon* label_widget(demon* parent, const char* text, int width, const char* help_text) {
  demon* l = addLabelWidget(parent, text, 0, 0, width, kRow, 0, 0, 0, 0, nullptr);
  help(l, help_text);
  return l;
}

demon* string_field(demon* parent, int width, const char* text, widget_callback fn, void* arg,
                    const char* help_text) {
  demon* f = addStringWidget(parent, 0, 0, width, kRow, "", text, fn, arg);
  help(f, help_text);
  return f;
}

// Returns the menu to which choices are added. The switch, which shows the label, and the bar,
// which the layout places, come back through the pointers.
demon* pull_down(demon* parent, int width, const char* label, const char* help_text, demon** sw, demon** bar) {
  demon* menu = addBevelledPullDown(parent, 0, 0, width, kRow, label, nullptr, sw, bar);
  if (sw) help(*sw, help_text);
  return menu;
}

void arrow_look(demon* button) {
  if (!button) return;
  setWidgetDrawFunction(button, arrow_switch_draw);
  setWidgetHiliteFunction(button, do_hilite_bn);
  setWidgetDehiliteFunction(button, do_dehilite_bn);
}

// Puts a title and a check button along the top of a pop-up. At a width of 300 the title runs from
// 5 to 255 and the button from 255 to 295, both 45 below the window's top.
demon* check_heading(demon* window, const char* title, int width, widget_callback apply, void* state,
                     const char* help_text) {
  demon* heading = addLabelWidget(window, title, 0, 0, width - 50, 40, 2, 1, 1, 0, nullptr);
  help(heading, help_text);
  demon* check = widget_add_button(window, 0, 0, 40, 40, "Y", 0, 1, apply, nullptr, state, nullptr);
  if (check) check->delegate = load_check_icon(check);
  place(heading, window, 5, window->box[3] - 45);
  place(check, window, width - 45, window->box[3] - 45);
  return check;
}

void build_print_popup(render_editor_state* s) {
  iris_window_demon* w = static_cast<iris_window_demon*>(addPushedWindow(0, 0, 300, 140, " ", nullptr, nullptr));
  s->print_window = w;
  // Without a window the fields stay unset; the helpers that read and write them accept null.
  if (!w) return;
  check_heading(w, "Print Resolution", 300, print_apply, s, " heading of the print res menu and check button");
  // Builds one number field and places it at once, as the pop-ups do not go through the layout
  // step.
  auto field = [&](const char* label, float initial, int y, const char* help_text) {
    demon* f = addValueWidget(w, 0, 0, 200, kRow, label, 0, kFieldMaximum, initial, nullptr, nullptr, nullptr,
                              nullptr, 0);
    place(f, w, 0, y);
    help(f, help_text);
    return f;
  };
  s->print_resolution_field = field("resolution:", 150.0f, 65, " resolution widget in the print res menu");
  s->print_width_field = field("width:", 8.5f, 35, " width in print res menu");
  s->print_height_field = field("height:", 5.5f, 5, " height in print res menu ");
  s->print_width_units = label_widget(w, "inches", 95, " print width units label ");
  s->print_height_units = label_widget(w, "inches", 95, " print height units label ");
  place(s->print_width_units, w, 205, 35);
  place(s->print_height_units, w, 205, 5);
  demon* bar = nullptr;
  demon* menu = pull_down(w, 95, "pixels/inch", "print menu's pixel units pulldown", &s->print_units_switch, &bar);
  place(bar, w, 205, 65);
  const char* units[2] = {"pixels/inch", "pixels/cm"};
  const char* units_help[2] = {" print menu's pixels per inch choice", " print menu's pixels per centimeter choice"};
  demon* after = nullptr;
  for (int i = 0; i < 2; ++i) {
    // The menu keeps the address of the choice, so it lives in the state and not on the stack. The
    // index is the units code: 0 for inches, 1 for centimeters.
    s->units_choices[i] = {s, i};
    after = addPullDownChoice(menu, after, units[i], 0, 0, 0, 0, nullptr, choose_units, &s->units_choices[i],
                              nullptr, 0, 1);
    help(after, units_help[i]);
  }
}

// Built hidden like the print pop-up. Its fields use the integer converters and start at 1, so
// neither side can be set to 0 there.
void build_custom_popup(render_editor_state* s) {
  iris_window_demon* w = static_cast<iris_window_demon*>(addPushedWindow(0, 0, 200, 110, " ", nullptr, nullptr));
  s->custom_window = w;
  if (!w) return;
  check_heading(w, "Custom Resolution", 200, custom_apply, s, " heading of the custom res menu and check button ");
  auto field = [&](const char* label, float initial, int y, const char* help_text) {
    demon* f = addValueWidget(w, 0, 0, 200, kRow, label, 1, kIntegerMaximum, initial, intstring_to_val,
                              val_to_intstring, nullptr, nullptr, 0);
    place(f, w, 0, y);
    help(f, help_text);
    return f;
  };
  s->custom_x_field = field("X:", 360, 35, " custom xres widget ");
  s->custom_y_field = field("Y:", 243, 5, " custom yres widget ");
}

void build_resolution_menu(render_editor_state* s) {
  demon* menu = pull_down(s->window, 340, preset_label(0, 0, 0).c_str(), " resolution pulldown",
                          &s->resolution_switch, &s->resolution_bar);
  s->resolution_menu = menu;
  // Filled for each code from 0 to 14, so that a code is also the index of its choice; codes
  // without a menu entry are simply not used.
  for (int code = 0; code < 15; ++code) s->preset_choices[code] = {s, code};
  // Returns the new entry, which the next call takes as the one to follow; this chain sets the
  // order of the menu.
  auto entry = [&](demon* in, demon* after, const char* label, int separator, pulldown_function fn, int code) {
    return addPullDownChoice(in, after, label, separator, 0, 0, 0, nullptr, fn, &s->preset_choices[code], nullptr,
                             0, 1);
  };
  demon* c = entry(menu, nullptr, "Same as input", 1, choose_preset, 0);
  c = entry(menu, c, "D1 NTSC", 0, choose_preset, 1);
  c = entry(menu, c, "D1 PAL", 1, choose_preset, 2);
  // A menu of its own, hung under the "Transparency" entry, which has no function because it only
  // leads on to it.
  demon* transparency = addPullDown(nullptr, nullptr, nullptr);
  demon* t = entry(transparency, nullptr, "35 mm (1K)", 0, choose_preset, 10);
  entry(transparency, t, "4x5\" (1K)", 0, choose_preset, 11);
  c = addPullDownChoice(menu, c, "Transparency", 0, 3, 0, 0, nullptr, nullptr, nullptr, transparency, 0, 1);
  // Kept, as is the custom entry, because place_beside lines the pop-up up with it.
  c = s->print_choice = entry(menu, c, "Print...", 1, choose_print, 7);
  c = entry(menu, c, "640 x 480", 0, choose_preset, 12);
  c = entry(menu, c, "320 x 240", 0, choose_preset, 13);
  c = entry(menu, c, "160 x 120", 0, choose_preset, 14);
  s->custom_choice = entry(menu, c, "Custom...", 0, choose_custom, 9);
}

// Creates the widgets without regard to place, since layout_render_editor sets that afterwards. It
// needs the window, the titled and embedded flags and a filled value, from which the fields take
// their first texts.
void build_widgets(render_editor_state* s) {
  demon* p = s->window;
  if (s->titled) {
    s->title_bar = addYesNoTitleSubWindow(p, 0, 0, kWidth, "Render Setup: File", render_editor_check, s,
                                          render_editor_undo, s);
    help(s->title_bar, " heading of the render setup panel and check and x buttons ");
  }
  s->resolution_label = label_widget(p, "resolution:", 100, " resolution label ");
  build_resolution_menu(s);
  build_print_popup(s);
  build_custom_popup(s);

  s->path_label = label_widget(p, "path:", 100, " label of file path widget");
  s->path_field = string_field(p, 310, s->value.directory, path_typed, s, " file path widget");
  s->path_tool = addPathToolButton(p, 0, 0, kRow, kRow, "", &s->path_button, s->value.directory, 0, 0, kToolSize,
                                   kToolSize, "Output Directory", kToolRows, path_chosen, s, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, 0, 1);
  help(s->path_tool, " path file tool ");
  help(s->path_button, "button launching path file tool");
  arrow_look(s->path_button);
  // The browser sits in a window of its own, its parent, which also takes the title.
  if (s->path_tool && s->path_tool->parent) setWindowTitle(s->path_tool->parent, "Output Directory");

  s->format_label = label_widget(p, "file format:", 100, " label of file format widget");
  // Reading row 0 relies on new_state having refused an empty format table.
  s->format_menu = pull_down(p, 340, format_rows[0].name.c_str(), " pulldown switch for file formats ",
                             &s->format_switch, &s->format_bar);
  // Sized in one go before the loop: the menu keeps addresses of the elements, and growing the
  // vector later would move them.
  s->format_choices.assign(format_rows.size(), render_editor_choice{});
  demon* after = nullptr;
  for (size_t i = 0; i < format_rows.size(); ++i) {
    s->format_choices[i] = {s, static_cast<int>(i)};
    after = addPullDownChoice(s->format_menu, after, format_rows[i].name.c_str(), 0, 0, 0, 0, nullptr,
                              choose_file_format, &s->format_choices[i], nullptr, 0, 1);
  }

  const file_naming& n = s->value.naming;
  s->prefix_label = label_widget(p, "  file name prefix:", 180, " prefix naming widget ");
  s->prefix_field = string_field(p, 260, n.prefix, prefix_typed, s, " prefix naming widget ");
  s->padding_label = label_widget(p, "  number padding:", 180, " suffix numbering widget ");
  s->padding_menu = pull_down(p, 260, padding_label(n.padding), " padding pulldown switch ", &s->padding_switch,
                              &s->padding_bar);
  after = nullptr;
  for (int i = 0; i < 6; ++i) {
    // The index is the padding code, so choose_padding can store it as it stands.
    s->padding_choices[i] = {s, i};
    after = addPullDownChoice(s->padding_menu, after, padding_data_table[i].label, 0, 0, 0, 0, nullptr,
                              padding_data_table[i].choose, &s->padding_choices[i], nullptr, 0, 1);
    help(after, padding_help_table[i]);
  }
  s->suffix_label = label_widget(p, "  file name suffix:", 180, " suffix naming widget ");
  s->suffix_field = string_field(p, 260, n.suffix, suffix_typed, s, " suffix naming widget ");
  s->start_label = label_widget(p, "start numbering at:", 180, " suffix numbering widget ");
  s->start_field = addValueWidget(p, 0, 0, 260, kRow, "", 0, kIntegerMaximum, static_cast<float>(n.start_number),
                                  intstring_to_val, val_to_intstring, start_typed, s, 0);
  help(s->start_field, " suffix numbering widget ");
  s->range_display = label_widget(p, " ", kWidth, " help for the display of the range of files ");

  const char* script_help = " the text widget into which you type the name of the control script";
  // The same split as in the layout: the field takes 440 - 100 - 30 = 310 in a window and 290 in
  // an embedded panel.
  const int label = s->embedded ? 120 : 100;
  s->script_label = label_widget(p, "control script:", label, script_help);
  s->script_field = string_field(p, kWidth - label - kRow, s->value.control_script, script_typed, s, script_help);
  s->script_tool = addFileToolButton(p, 0, 0, kRow, kRow, "", &s->script_button, s->value.directory, nullptr, 0, 0,
                                     kToolSize, kToolSize, "Control Scripts", kToolRows, script_chosen, s, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, 0, 1, 0, nullptr);
  help(s->script_tool, " the file tool which returns the control script");
  help(s->script_button, " button launching file tool which returns the control script");
  arrow_look(s->script_button);
  if (s->script_tool && s->script_tool->parent) setWindowTitle(s->script_tool->parent, "Control Scripts");
}

// Steps 2 and 3 of a construction.
void initial_value(render_editor_value* v, const render_editor_value* initial) {
  if (initial) {
    *v = render_editor_value{};
    // Takes only the members that lie before preset; the rest keep their defaults. The order of
    // members in render_editor_value therefore decides what a caller's initial value can set.
    std::memcpy(static_cast<void*>(v), initial, offsetof(render_editor_value, preset));
  } else {
    default_render_editor_value(v);
  }
  // These start the same with or without an initial value, so a padding, start number or script
  // given by the caller does not survive construction.
  v->custom_width = 360;
  v->custom_height = 243;
  v->preset = 0;
  v->naming.padding = 0;
  v->naming.start_number = 1;
  v->naming_follows_format = 1;
  v->control_script[0] = '\0';
}

// Makes the state before the window exists. A caller whose window then fails must remove it again,
// and it is the last one in the list.
render_editor_state* new_state(render_editor_duration duration, void* user_data,
                               const render_editor_value* initial) {
  // The table is read again for each new editor, and without formats none is built.
  format_reader(&format_rows);
  if (format_rows.empty()) {
    message("File format drivers not installed.  Hit check to exit.");
    return nullptr;
  }
  editors.push_back(std::make_unique<render_editor_state>());
  render_editor_state* s = editors.back().get();
  s->duration = duration;
  s->user_data = user_data;
  // Stays null until finish has run, so the reports made while the widgets are filled do not reach
  // the owner.
  s->change = nullptr;
  initial_value(&s->value, initial);
  return s;
}

// Steps 4 to 6 of a construction.
void finish(render_editor_state* s, render_editor_change change) {
  build_widgets(s);
  layout_render_editor(s);
  show_file_naming(s);
  set_text(s->path_field, s->value.directory);
  set_text(s->script_field, s->value.control_script);
  // A row named exactly "SGI" becomes the first format, with its suffix and digits taken into the
  // naming; without one, the format stays as the value has it.
  for (size_t i = 0; i < format_rows.size(); ++i)
    if (format_rows[i].name == "SGI") {
      choose_file_format(&s->format_choices[i], nullptr, nullptr);
      break;
    }
  // Set last: from here on changes are reported to the owner.
  s->change = change;
}

render_editor_state* state_of(object* o) { return render_editor_state_of(static_cast<demon*>(o)); }

void update_editor(render_editor_state* s, const render_editor_value* in) {
  if (in) {
    // Copied first, so the source may lie inside this state without being overwritten halfway.
    const render_editor_value v = *in;
    s->value = v;
    // The new value also becomes the one to go back to, so undo does not reach past an update.
    s->undo = v;
  }
  // The kids are unlinked and then linked again by the layout, which sets size and places anew.
  unlink_kids(s->window);
  layout_render_editor(s);
  select_file_format(s, s->value.format_index);
  show_file_naming(s);
  set_text(s->path_field, s->value.directory);
  set_text(s->script_field, s->value.control_script);
  render_editor_value& v = s->value;
  // These codes have no row in the preset table, so they turn into a custom size: 3 with 400x300
  // becomes 9 with 400x300 in the custom fields and in the label.
  if (v.preset == 3 || v.preset == 4 || v.preset == 5 || v.preset == 6 || v.preset == 8) {
    v.preset = 9;
    v.custom_width = v.width;
    v.custom_height = v.height;
  }
  relabel_resolution(s);
  set_units_labels(s);
  load_print_fields(s);
  load_custom_fields(s);
  // A hidden editor only takes the value. A visible window also gets its new box on the screen; an
  // embedded panel has no window of its own to reshape.
  if (widget_visible(s->window)) {
    if (!s->embedded) setBoxWidgetScreen(s->window, s->window->box[0], s->window->box[1], s->window->box[2],
                                         s->window->box[3]);
    send_message(s->window, kMsgDemonDraw);
  }
  // show_file_naming has already stored the resolution through the callback, before the old preset
  // codes were turned into 9; this stores the final one.
  last_output = {v.preset, v.width, v.height};
}

void call_change(render_editor_state* s) {
  if (s->change) s->change(s->user_data);
}

}  // namespace

// ---- builds ----

demon* add_disk_render_editor(int x, int y, render_editor_change change, void* user_data,
                              const render_editor_value* initial, render_editor_duration duration, int no_title) {
  render_editor_state* s = new_state(duration, user_data, initial);
  if (!s) return nullptr;
  // The flag counts as a 16-bit value, so only its low 16 bits decide.
  s->titled = static_cast<int16_t>(no_title) == 0;
  const int height = (s->titled ? kTitleHeight : kUntitledHeight) + kGrowth;
  iris_window_demon* w = create_iris_window_demon_pushed(nullptr, x, y, kWidth, height, "Render Setup ", nullptr,
                                                         nullptr);
  if (!w) {
    // Removes the state new_state has just added, as there is no window to find it by.
    editors.pop_back();
    return nullptr;
  }
  // The procedures belong to this one demon, so other windows of the same class keep theirs.
  w->user_data = s;
  w->procedures[kGenGet] = render_editor_get;
  w->procedures[kGenUpdate] = render_editor_update;
  w->procedures[kGenSet] = render_editor_set;
  w->procedures[kGenDestroy] = kill_render_editor;
  w->procedures[kGenPop] = render_editor_pop;
  // Must be set before finish: the widgets are made in this window, and render_editor_state_of
  // finds the state by it.
  s->window = w;
  finish(s, change);
  return w;
}

demon* add_orvane_disk_render_editor(int x, int y, demon* parent, render_editor_change change, void* user_data,
                                     const render_editor_value* initial, render_editor_duration duration) {
  render_editor_state* s = new_state(duration, user_data, initial);
  if (!s) return nullptr;
  s->embedded = 1;
  generic_demon* g = create_generic_demon(nullptr, kWidth, kGrowth);
  if (!g) {
    editors.pop_back();
    return nullptr;
  }
  // Stored before finish, whose layout adds them to the parent's corner.
  embedded_x = x;
  embedded_y = y;
  // Set directly so that the layout can find the parent's corner; the panel is not added to the
  // parent's kids here.
  g->parent = parent;
  g->user_data = s;
  g->procedures[kGenGet] = render_editor_get;
  g->procedures[kGenUpdate] = orvane_render_editor_update;
  g->procedures[kGenSet] = orvane_render_editor_set;
  g->procedures[kGenDestroy] = kill_render_editor;
  g->procedures[kGenPop] = orvane_render_editor_pop;
  s->window = g;
  finish(s, change);
  return g;
}

// Compares pointers only, so a demon that is not an editor gives null, and the procedures below
// then do nothing.
render_editor_state* render_editor_state_of(demon* editor) {
  if (!editor) return nullptr;
  for (const auto& s : editors)
    if (s->window == editor) return s.get();
  return nullptr;
}

// ---- procedures ----

int render_editor_get(object* o, void*, void* out, void*) {
  render_editor_state* s = state_of(o);
  if (s && out) std::memcpy(out, &s->value, sizeof s->value);
  return 0;
}

int render_editor_update(object* o, void*, void* value, void*) {
  render_editor_state* s = state_of(o);
  if (s && value) update_editor(s, static_cast<const render_editor_value*>(value));
  return 0;
}

// An update followed by the change function; the value must be complete, because it replaces the
// old one as a whole.
int render_editor_set(object* o, void* sender, void* value, void*) {
  render_editor_state* s = state_of(o);
  if (!s || !value) return 0;
  render_editor_update(o, sender, value);
  call_change(s);
  return 0;
}

// Remembers the value at opening, which is what undo brings back, and refreshes the widgets before
// the window appears.
int render_editor_pop(object* o, void* sender, void* record, void*) {
  render_editor_state* s = state_of(o);
  if (!s) return 0;
  s->undo = s->value;
  const render_editor_value copy = s->value;
  update_editor(s, &copy);
  return popup_iris_window(o, sender, record);
}

// Hides the editor and keeps its state, so it can be popped again with its value. The value
// becomes the undo value, which makes closing an acceptance.
int kill_render_editor(object* o, void* sender, void* record, void*) {
  render_editor_state* s = state_of(o);
  if (!s) return 0;
  // Takes the keyboard from the fields, so that later keys do not go to a hidden one.
  send_message(s->window, kMsgSetKeyboardClient, nullptr, nullptr);
  s->undo = s->value;
  if (!s->embedded) pushdown_iris_window(o, sender, record);
  render_editor_close_popups(s);
  return 0;
}

void render_editor_close_popups(render_editor_state* s) {
  if (!s) return;
  close_window(s->print_window);
  close_window(s->custom_window);
  // The two browsers are closed through their parents, the windows they stand in.
  close_window(s->script_tool ? s->script_tool->parent : nullptr);
  close_window(s->path_tool ? s->path_tool->parent : nullptr);
}

int orvane_render_editor_update(object* o, void* sender, void* value, void* extra) {
  return render_editor_update(o, sender, value, extra);
}

int orvane_render_editor_set(object* o, void* sender, void* value, void* extra) {
  return render_editor_set(o, sender, value, extra);
}

// Does what render_editor_pop does except for opening a window, which an embedded panel does not
// have.
int orvane_render_editor_pop(object* o, void*, void*, void*) {
  render_editor_state* s = state_of(o);
  if (!s) return 0;
  s->undo = s->value;
  const render_editor_value copy = s->value;
  update_editor(s, &copy);
  return 0;
}

void render_editor_check(void* state) {
  auto* s = static_cast<render_editor_state*>(state);
  if (s) kill_render_editor(s->window);
}

void render_editor_undo(void* state) {
  auto* s = static_cast<render_editor_state*>(state);
  if (!s) return;
  // A copy is passed because an update writes the state's undo value while it reads its argument.
  render_editor_value undo = s->undo;
  updateWidgetValue(s->window, &undo);
  call_change(s);
}

// ---- queries and reports ----

int render_editor_dialog_callback(render_editor_state* s) {
  if (!s) return 0;
  last_output = {s->value.preset, s->value.width, s->value.height};
  return s->change ? s->change(s->user_data) : 0;
}

void update_file_naming_td(render_editor_state* s) {
  if (!s) return;
  const file_naming& n = s->value.naming;
  // Kept in 64 bits, so a start number near the int limit plus a long segment does not overflow.
  const long long first = n.start_number;
  long long last = first;
  // Negative digits leave the range at one file. Otherwise the chained segment length counts
  // first, and the duration function is asked only when that is 0.
  if (current_digits(s) >= 0) {
    long long frames = getChainedSegmentLength();
    if (frames == 0 && s->duration) frames = s->duration();
    // Both ends are included: start 1 with 30 frames ends at 30. With no length and no duration
    // function, the range stays at one file.
    if (frames != 0 || s->duration) last = first + frames - 1;
  }
  // Numbers past the int range show as its ends.
  last = last > INT_MAX ? INT_MAX : last < INT_MIN ? INT_MIN : last;
  const std::string text = naming_range_text(n, static_cast<int>(first), static_cast<int>(last), last == first);
  set_text(s->range_display, text.c_str());
  redraw(s->range_display);
  render_editor_dialog_callback(s);
}

// Answers from the last report of an editor, so it works without one being open; null pointers are
// skipped.
void get_render_output_resolution(int* width, int* height) {
  if (width) *width = last_output.width;
  if (height) *height = last_output.height;
}

void get_render_output_resolution_type(int* type) {
  if (type) *type = last_output.preset;
}

namespace {

// Literal text for a pattern: "%" written "%%".
std::string pattern_literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

std::string expand(const std::string& pattern, long long frame) {
  std::string name, error;
  // The frame may lie past the int range when a long segment starts near its end; it then stops at
  // the limit.
  const int f = static_cast<int>(frame > INT_MAX ? INT_MAX : frame < INT_MIN ? INT_MIN : frame);
  if (!formatFramePattern(pattern.c_str(), f, &name, &error)) {
    std::fprintf(stderr, "ERROR: Bad file name pattern '%s': %s\n", pattern.c_str(), error.c_str());
    return "";
  }
  return name;
}

}  // namespace

// Splits a path into directory and name and makes a frame pattern of the name. Each refusal of a
// path comes before the value is written, so a refused path leaves it as it was.
void OverrideRenderSetup(const char* path, const char* script, int* length, render_editor_value* value) {
  if (!value) return;
  const std::string p = path ? path : "", post = script ? script : "";
  if (p.empty() && post.empty()) return;
  // Runs as a function of its own, so a refused path can return early and the script below is
  // still taken.
  if (!p.empty()) [&] {
    const size_t slash = p.rfind('/');
    // "out/a.0010.rgb" gives "out", "/a.rgb" gives "/", and a bare name gives "./".
    const std::string dir = slash == std::string::npos ? "./" : slash == 0 ? "/" : p.substr(0, slash);
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    if (access(dir.c_str(), W_OK) != 0) {
      std::printf("Directory %s is not writable.\n", dir.c_str());
      return;
    }
    if (access(dir.c_str(), X_OK) != 0) {
      std::printf("Directory %s is not executable.", dir.c_str());
      return;
    }
    if (dir.size() >= sizeof value->directory) {
      std::fprintf(stderr, "ERROR: Directory %s is too long for the output setup\n", dir.c_str());
      return;
    }
    // The first run of digits counts as the frame number, so in "shot2_0010.rgb" it is the 2 and
    // not the 0010.
    const size_t d = name.find_first_of("0123456789");
    std::string pattern;
    if (d == std::string::npos) {
      pattern = pattern_literal(name);
      // Equal size is refused too, because the closing zero needs a place.
      if (pattern.size() >= sizeof value->pattern) {
        std::fprintf(stderr, "ERROR: File name %s is too long for the output setup\n", name.c_str());
        return;
      }
      std::printf("Output File: %s\n", name.c_str());
      // A name without digits can stand for one file only, so the length is cut to 1.
      if (length) *length = 1;
    } else {
      const size_t e = name.find_first_not_of("0123456789", d);
      const std::string prefix = name.substr(0, d), digits = name.substr(d, e - d);
      const std::string rest = e == std::string::npos ? "" : name.substr(e);
      char specifier[32];
      // One digit means no padding; more keep their width. "a.0010.rgb" gives "a.%0.4d.rgb" with
      // start 10.
      if (digits.size() == 1)
        std::snprintf(specifier, sizeof specifier, "%%d");
      else
        std::snprintf(specifier, sizeof specifier, "%%0.%zud", digits.size());
      pattern = pattern_literal(prefix) + specifier + pattern_literal(rest);
      if (pattern.size() >= sizeof value->pattern) {
        std::fprintf(stderr, "ERROR: File name %s is too long for the output setup\n", name.c_str());
        return;
      }
      // strtoll stops at its own limit on a very long number, and the minimum then brings it into
      // the int range.
      const long long start = std::min(std::strtoll(digits.c_str(), nullptr, 10), static_cast<long long>(INT_MAX));
      value->start_number = static_cast<int>(start);
      // A missing length counts as one frame: start 10 with length 30 ends at 39.
      const long long last = start + (length ? *length : 1) - 1;
      std::printf("Output Files: \n");
      if (dir == "./") {
        std::printf("\tFirst File: %s\n", expand(pattern, start).c_str());
        std::printf("\tLast File: %s\n", expand(pattern, last).c_str());
      } else {
        std::printf("\tFirst File: %s/%s\n", dir.c_str(), expand(pattern, start).c_str());
        std::printf("\tLast File: %s/%s\n", dir.c_str(), expand(pattern, last).c_str());
      }
    }
    // The closing zero is copied along; the size tests above have made room for it.
    std::memcpy(value->pattern, pattern.c_str(), pattern.size() + 1);
    std::memcpy(value->directory, dir.c_str(), dir.size() + 1);
  }();
  if (!post.empty()) {
    std::printf("Post-Write Script: %s\n", post.c_str());
    copy_field(value->control_script, sizeof value->control_script, post);
  }
}

// ---- small procedures ----

void render_editor_naming_follows_format(render_editor_state* s) {
  if (s) s->value.naming_follows_format = 1;
}
// From now on a format choice leaves the naming alone, until the function above turns it on again.
void render_editor_naming_kept(render_editor_state* s) {
  if (s) s->value.naming_follows_format = 0;
}
void render_editor_nothing(void*) {}
void render_editor_time_smpte(void* field) { set_time_widget_smpte(field); }
void render_editor_time_cells(void* field) { set_time_widget_cells(field); }
void render_editor_pop_field_setup_tool() { std::printf("pop_field_setup_tool: bad code. (quov). \n"); }

// ---- format table ----

render_format_reader set_render_format_reader(render_format_reader reader) {
  render_format_reader previous = format_reader;
  format_reader = reader ? reader : read_file_formats;
  return previous;
}

// A reference to the shared table, whose rows are replaced when another editor is made; copy what
// must last.
const std::vector<render_format_row>& render_format_rows() { return format_rows; }

// Frees the states while their widgets may still hold pointers into them, so the editors' windows
// must not be used afterwards. The format reader stays as set.
void render_editor_forget() {
  editors.clear();
  format_rows.clear();
  last_output = {};
  embedded_x = embedded_y = 0;
}

}  // namespace orvane::rendering
