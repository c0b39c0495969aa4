// The Video Setup dialog: three rate presets or another rate, the disk
// recorder's frame format and the field dominance; confirming it sets the
// time line's frame rate. Also the video section of the preferences file.
#include "database/video_setup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/demon_draw.h"
#include "core/generic_demon.h"
#include "core/smpte.h"
#include "core/window_demon.h"
#include "formats/omf.h"
#include "titler/editor/sketch_mode.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::preferences {

namespace {

constexpr int kMinRate = 1;
constexpr int kMaxRate = 9999999;
constexpr int kPresetRates[3] = {30, 25, 24};
constexpr const char* kPresetLabels[3] = {"NTSC (30)", "PAL (25)", "film (24)"};
constexpr const char* kRecorderLabels[2] = {"NTSC", "PAL"};

// The record the dialog edits and the dialog's widgets; null until built.
video_state* the_state = nullptr;
iris_window_demon* the_window = nullptr;
radio_button* preset_group = nullptr;
toggleswitch* preset_toggles[3] = {};
toggleswitch* recorder_toggles[2] = {};
edit_value_demon* other_field = nullptr;
one_of* dominance_choice = nullptr;

video_state* record() { return the_state ? the_state : get_video_state(); }

// Only a shown dialog is drawn.
void redraw(demon* d) {
  if (d && the_window && the_window->popped) drawWidget(d);
}

bool rate_ok(long rate) { return rate >= kMinRate && rate <= kMaxRate; }
bool whole(double rate) { return std::floor(rate) == rate; }

// The time line counts whole cells a second: 29.97 is no rate of it.
std::string not_whole(const std::string& typed) {
  return "Frame rate " + typed + " is not a whole number of cells a second";
}

// "Other:" refuses a rate with a fraction as it is typed, naming it; the
// field keeps its value (a non-finite entry leaves the stored one).
void parse_whole_rate(const char* text, float* out) {
  intstring_to_val(text, out);
  if (!std::isfinite(*out) || whole(*out)) return;
  std::string typed = text;
  while (!typed.empty() && typed.back() == ' ') typed.pop_back();
  message((not_whole(typed) + ".").c_str());
  *out = std::numeric_limits<float>::quiet_NaN();
}
bool mode_ok(long mode) { return mode == 0 || mode == 1; }

void turn_on(toggleswitch* t) {
  int16_t on = 255;
  if (t) send_message(t, kMsgSetValue, nullptr, &on);
}
bool is_on(const toggleswitch* t) { return t && t->state; }

void set_omf_standard(int preset) {
  if (preset == 0) setOMFntsc();
  if (preset == 1) setOMFpal();
}

// No text and a value of 0: a preset rules, the field names no rate.
void empty_field(edit_value_demon* f) {
  if (!f) return;
  edit_string_demon_set_string(f, nullptr, "", 0);
  f->accepted[0] = '\0';
  f->value = 0;
  redraw(f);
}

// On-handler of each preset toggle.
void clear_hvd(void* field) { empty_field(static_cast<edit_value_demon*>(field)); }

// Change handler of "Other:": a typed rate replaces the preset.
void turn_off_rb(void* group) {
  auto* g = static_cast<radio_button*>(group);
  if (!g) return;
  for (toggleswitch* t : preset_toggles)
    if (is_on(t)) send_message(t, kMsgToggleOff, g);
  g->current = nullptr;
}

void video_answer(int answer, void* state) { put_video_state(answer, static_cast<video_state*>(state)); }

void pop_with(demon* parent) {
  if (!the_window) return;
  popup_iris_window(the_window, parent, nullptr);
  if (record()->rate_preset < 3) empty_field(other_field);
  else redraw(other_field);
}

int set_word(object*, void*, void* values, void*) {
  video_menu_set(static_cast<const video_state*>(values));
  return 0;
}
int get_word(object*, void*, void* state, void*) {
  video_menu_get(static_cast<video_state*>(state));
  return 0;
}
int pop_word(object*, void* parent, void*, void*) {
  pop_with(static_cast<demon*>(parent));
  return 0;
}

generic_demon* add_panel(demon* parent, const char* heading, int x, int y, int w, int h, int row) {
  generic_demon* panel = create_generic_demon(nullptr, w, h);
  if (!panel) return nullptr;
  panel->draw = draw_outlined_box;
  place_widget(panel, parent, x, y);
  addLabelWidget(panel, heading, 4, h - row - 2, w - 8, row, 0, 0, 0, 1, nullptr);
  return panel;
}

// Buttons stack from the group's origin: the first added sits lowest (or leftmost).
radio_button* add_group(demon* panel, int x, int y, int orientation, const char* const* labels, int count, int w,
                        int h, toggleswitch** out) {
  radio_button* group = create_radio_button(nullptr, orientation, 0);
  if (!group) return nullptr;
  place_widget(group, panel, x, y);
  for (int k = 0; k < count; ++k) {
    const int i = orientation == 1 ? count - 1 - k : k;
    out[i] = create_toggleswitch(nullptr, w, h, labels[i], 1, 2, nullptr, nullptr, 0);
    if (out[i]) add_button(out[i], group);
  }
  return group;
}

void create_video_menu_guts(demon* box, int a, int b, int c, int d, void* argument) {
  auto* state = static_cast<video_state*>(argument);
  if (!box || !state) return;
  const int r = d / 10;

  generic_demon* cells = add_panel(box, "Cells/Second", a, b + 4 * r, c, 6 * r, r);
  if (cells) {
    preset_group = add_group(cells, 8, r + 4, 1, kPresetLabels, 3, c / 2, r - 2, preset_toggles);
    other_field = add_integer_edit_value_demon_menu(cells, 4, 2, c - 8, r - 2, kMinRate, kMaxRate, 10, "Other:", 1,
                                                    turn_off_rb, preset_group, 0);
    if (other_field) other_field->parse = parse_whole_rate;
    for (toggleswitch* t : preset_toggles)
      if (t) add_callback_entry(&t->on_list, t, clear_hvd, other_field);
  }

  generic_demon* recorder = add_panel(box, "Digital Disk Recorder Mode", a, b + r, c, 3 * r, r);
  if (recorder) add_group(recorder, 8, 4, 0, kRecorderLabels, 2, c / 3, r - 2, recorder_toggles);

  dominance_choice = create_one_of(nullptr, c, r - 2, "Field Dominance:", 1);
  if (dominance_choice) {
    add_one_of_state(dominance_choice, "odd", nullptr, nullptr);
    add_one_of_state(dominance_choice, "even", nullptr, nullptr);
    place_widget(dominance_choice, box, a, b);
  }
}

// A confirmed value that names no rate or no recorder mode keeps the
// record's value, so neither reaches the time line or the renderer.
bool refuse(video_state& fresh, const video_state& kept) {
  char text[160];
  bool refused = false;
  if (!rate_ok(fresh.frame_rate)) {
    std::snprintf(text, sizeof text, "Frame rate %d is outside 1 to 9999999; it stays %d.", fresh.frame_rate,
                  kept.frame_rate);
    message(text);
    // The preset came with the rate: both stay.
    fresh.frame_rate = kept.frame_rate;
    fresh.rate_preset = kept.rate_preset;
    refused = true;
  }
  if (!mode_ok(fresh.recorder_mode)) {
    std::snprintf(text, sizeof text, "Recorder mode %d is neither 0 (NTSC) nor 1 (PAL); it stays %d.",
                  fresh.recorder_mode, kept.recorder_mode);
    message(text);
    fresh.recorder_mode = kept.recorder_mode;
    refused = true;
  }
  return refused;
}

// A value line's leading integer; false (and the line rejected) when it
// has none or the check refuses it.
template <class Check>
bool read_value(prefs_lines& in, const std::string& line, long* value, Check ok) {
  if (leading_int(line, 0, value) && ok(*value)) return true;
  in.reject();
  return false;
}

}  // namespace

void put_video_state(int answer, video_state* state) {
  if (!answer || !state) return;
  video_state fresh = *state;
  video_menu_get(&fresh);
  bool refused = false;
  // A rate set into "Other:" without typing may still have a fraction.
  if (the_window && fresh.rate_preset >= 3 && other_field && !whole(other_field->value)) {
    char typed[32];
    std::snprintf(typed, sizeof typed, "%g", other_field->value);
    message((not_whole(typed) + "; it stays " + std::to_string(state->frame_rate) + ".").c_str());
    fresh.frame_rate = state->frame_rate;
    fresh.rate_preset = state->rate_preset;
    refused = true;
  }
  refused = refuse(fresh, *state) || refused;
  *state = fresh;
  // Show what holds, not the refused entry.
  if (refused && the_window) video_menu_set(state);
  if (rate_ok(state->frame_rate)) set_smpte_frame_rate(state->frame_rate);
  update_all_titler_value_demons();
}

void save_video_setup(std::string& out) {
  const video_state* s = record();
  char line[128];
  out += std::string(kVideoSetupHeader) + "\n";
  std::snprintf(line, sizeof line, "%d \t\t// Video Frame Rate\n", s->frame_rate);
  out += line;
  std::snprintf(line, sizeof line, "%d \t\t// Enumerated Video Frame Rate\n", s->rate_preset);
  out += line;
  std::snprintf(line, sizeof line, "%d \t\t// Abekas Mode\n", s->recorder_mode);
  out += line;
  std::snprintf(line, sizeof line, "%d \t\t// Field Dominance\n", s->field_dominance);
  out += line;
}

void load_video_setup(prefs_lines& in) {
  std::string line;
  if (!in.read(line)) return;
  if (line == std::string(kVideoSetupHeader) + "\n") {
    video_state v = *record();
    long n = 0;
    // The end of the file inside the section applies nothing.
    if (!in.read(line)) return;
    size_t end = 0;
    if (leading_int(line, 0, &n, &end) && end < line.size() && line[end] == '.' &&
        !whole(std::strtod(line.c_str(), nullptr))) {
      const size_t from = line.find_first_not_of(" \t");
      in.reject(not_whole(line.substr(from, line.find_first_of(" \t\n", end) - from)));
    } else if (read_value(in, line, &n, rate_ok)) {
      v.frame_rate = static_cast<int32_t>(n);
    }
    if (!in.read(line)) return;
    // Presets 3 and up are all "another rate"; below 0 names nothing.
    if (read_value(in, line, &n, [](long p) { return p >= 0; })) {
      v.rate_preset = static_cast<int32_t>(n);
      set_omf_standard(v.rate_preset);
    }
    if (!in.read(line)) return;
    if (read_value(in, line, &n, mode_ok)) v.recorder_mode = static_cast<int32_t>(n);
    if (!in.read(line)) return;
    if (read_value(in, line, &n, [](long) { return true; })) v.field_dominance = static_cast<int32_t>(n);
    video_menu_set(&v);
  }
  put_video_state(255, record());
}

demon* create_video_setup_menu(video_state* state) {
  if (the_window) return the_window;
  if (!state) return nullptr;
  the_state = state;
  iris_window_demon* w = create_dialog_window(inq_demon_god(), 640, 512, 300, 340, "Video Setup", 1, video_answer,
                                              state, create_video_menu_guts, state);
  if (!w) {
    video_setup_forget();
    return nullptr;
  }
  the_window = w;
  w->procedures[kGenSet] = set_word;
  w->procedures[kGenGet] = get_word;
  w->procedures[kGenPop] = pop_word;
  send_message(w, kMsgSetValue, nullptr, state);
  return w;
}

demon* video_setup_menu() { return the_window; }

void video_menu_set(const video_state* values) {
  video_state* s = record();
  if (!values) return;
  if (values != s) *s = *values;
  if (!the_window) return;
  if (s->rate_preset >= 3 || s->rate_preset < 0) {
    // A hidden field takes no set (8); the update shows the rate all the
    // same, and the presets go off as a typed rate turns them off.
    float rate = static_cast<float>(s->frame_rate);
    if (other_field) send_message(other_field, kMsgUpdateValue, nullptr, &rate);
    turn_off_rb(preset_group);
  } else {
    turn_on(preset_toggles[s->rate_preset]);
    empty_field(other_field);
  }
  int index = s->field_dominance ? 0 : 1;
  if (dominance_choice) send_message(dominance_choice, kMsgUpdateValue, nullptr, &index);
  if (mode_ok(s->recorder_mode)) turn_on(recorder_toggles[s->recorder_mode]);
  redraw(the_window);
}

void video_menu_get(video_state* state) {
  if (!state) return;
  if (!the_window) {
    // Nothing to read: the record goes the way the dialog would take it.
    if (state->rate_preset >= 0 && state->rate_preset < 3) state->frame_rate = kPresetRates[state->rate_preset];
    else state->rate_preset = 3;
    set_omf_standard(state->rate_preset);
    state->field_dominance = state->field_dominance ? 1 : 0;
    return;
  }
  int preset = 3;
  for (int i = 0; i < 3 && preset == 3; ++i)
    if (is_on(preset_toggles[i])) preset = i;
  state->rate_preset = preset;
  // Truncated toward zero, as the field holds a float.
  state->frame_rate = preset < 3 ? kPresetRates[preset] : other_field ? static_cast<int32_t>(other_field->value) : 0;
  set_omf_standard(preset);
  for (int i = 0; i < 2; ++i)
    if (is_on(recorder_toggles[i])) {
      state->recorder_mode = i;
      break;
    }
  int index = 0;
  if (dominance_choice) send_message(dominance_choice, kMsgGetValue, nullptr, &index);
  state->field_dominance = index == 0 ? 1 : 0;
}

void video_menu_pop() { pop_with(nullptr); }

void video_setup_forget() {
  // The widgets go with the window when the toolkit's windows are torn down.
  the_state = nullptr;
  the_window = nullptr;
  preset_group = nullptr;
  for (toggleswitch*& t : preset_toggles) t = nullptr;
  for (toggleswitch*& t : recorder_toggles) t = nullptr;
  other_field = nullptr;
  dominance_choice = nullptr;
}

}  // namespace orvane::preferences
