/*
 * Keeps the settings of a segment editor and maps a position in the source to the frame of the
 * segment to show there. The settings live in a segment_editor_state reached through the widget's
 * user_data; a setter stores a value and then brings the matching field or choice into line, and a
 * getter reads the state back. setSegmentEditorCurrent combines the in and out points, frame step,
 * lengthen or shorten mode and direction into one frame number. A separate walk over the window
 * demons adds up the lengths of the editors when chaining is on.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/window_demon.h"
#include "widgets/api/editor_services.h"
#include "widgets/api/editors.h"

namespace orvane {

namespace {

// Shared by the whole process: while it is 0, getChainedSegmentLength answers 0 without looking at
// any editor.
int chaining = 0;

// Gives null for a null editor or one without state, which callers test before use. The cast is
// unchecked, so the widget must be a segment editor.
segment_editor_state* state_of(Widget editor) {
  return editor ? static_cast<segment_editor_state*>(editor->user_data) : nullptr;
}

// A remainder in [0, modulus): positions before the segment start count
// back from its end instead of going negative.
int wrap(int f, int modulus) {
  // The % operator keeps the sign of f, so -1 with modulus 5 leaves -1, which is moved up to 4.
  // The modulus must be above zero.
  const int r = f % modulus;
  return r < 0 ? r + modulus : r;
}

void show_frame(Widget field, int frame) {
  if (field) setValueWidgetValue(field, &frame);
}

// Writes the field with auto_update held at 0 and then puts the old setting back, so that whatever
// reads the setting during the write sees it off. The field gets a whole frame: 12.6 is shown as
// 13.
void show_point(segment_editor_state* s, Widget field, float value) {
  const int auto_update = s->auto_update;
  s->auto_update = 0;
  show_frame(field, static_cast<int>(value + 0.5f));
  s->auto_update = auto_update;
}

// Choices may be null, so a setter still stores its value when the matching widget was not made.
void choose(Widget choice) {
  int16_t on = 255;
  if (choice) setWidgetValue(choice, &on);
}

void set_rates(segment_editor_state* s, int rate) {
  for (Widget f : {s->current_field, s->in_field, s->out_field, s->fourth_field})
    if (f) setTimeWidgetFrameRate(f, rate);
}

void relabel_custom(Widget choice, int value) {
  char label[64];
  std::snprintf(label, sizeof label, "Custom (%d)...", value);
  if (choice) setPullDownChoiceLabel(choice, label);
}

// Reports the real segment's size to the preview editor when the output type is 0, then, in
// resolution modes 1 and 2 only, resizes the segment. Without a resolution callback nothing
// happens at all.
void fit_resolution(segment_editor_state* s) {
  if (!s->resolution) return;
  int w = 0, h = 0;
  s->resolution(s->real_segment, &w, &h);
  int type = 0;
  get_render_output_resolution_type(&type);
  if (type == 0) notify_preview_editor_resolution(w, h);
  if (s->resolution_mode != 1 && s->resolution_mode != 2) return;
  int rw = 0, rh = 0;
  get_render_output_resolution(&rw, &rh);
  get_render_output_resolution_type(&type);
  // For type 0 a 640 x 480 segment is set to 720 x 486, while one already at 720 x 486 goes to the
  // render output size. Other types go to the output size too, and a segment that has it is left
  // alone.
  int tw = 720, th = 486;
  if (type != 0 || (w == 720 && h == 486)) {
    if (w == rw && h == rh) return;
    tw = rw, th = rh;
  }
  if (!s->set_resolution) return;
  if (s->real_segment) s->set_resolution(s->real_segment, tw, th);
  // The two pointers are often set to the same segment, as setSegmentEditorSegment does; the test
  // keeps it from being resized twice.
  if (s->segment && s->segment != s->real_segment) s->set_resolution(s->segment, tw, th);
}

}  // namespace

// chained_sum recognises an editor by finding this function in its kGenBoxIn slot, so an editor
// given another procedure there drops out of the sum.
int segmentEditorBoxIn(object* o, void* sender, void* record, void*) {
  return run_wrapped(iris_demon_box_in, false, kHookBoxIn, o, sender, record);
}

int segmentEditorBoxOut(object* o, void* sender, void* record, void*) {
  return run_wrapped(iris_demon_box_out, false, kHookBoxOut, o, sender, record);
}

Widget addSegmentEditor() { return add_segment_editor(); }

Widget addSegmentEditorButton(Widget parent, int x, int y, int w, int h, const char* label, Widget* button) {
  Widget editor = add_segment_editor();
  toggleswitch* b = add_menu_popping_toggleswitch(editor, parent, nullptr, x, y, w, h, label, 1, 0);
  // The button is handed out before pressButton runs, so the caller's variable is already set
  // during the press. The return value is the editor, not the button.
  if (button) *button = b;
  pressButton(b);
  return editor;
}

// Starts at position 0 and returns what setSegmentEditorCurrent returns, the source length; sender
// and record travel on to the source_length callback.
int start_segment_editor(object* editor, void* sender, void* record, void*) {
  const float start = 0.0f;
  return setSegmentEditorCurrent(static_cast<demon*>(editor), &start, sender, record);
}

void setSegmentEditorIn(Widget editor, const float* in) {
  segment_editor_state* s = state_of(editor);
  if (!s || !in) return;
  // The state keeps the point as given, fraction included; only the field shows it rounded.
  s->in_point = *in;
  show_point(s, s->in_field, *in);
}

void getSegmentEditorIn(Widget editor, float* out) {
  if (segment_editor_state* s = state_of(editor); s && out) *out = s->in_point;
}

void setSegmentEditorOut(Widget editor, const float* out) {
  segment_editor_state* s = state_of(editor);
  if (!s || !out) return;
  s->out_point = *out;
  show_point(s, s->out_field, *out);
}

void getSegmentEditorOut(Widget editor, float* out) {
  if (segment_editor_state* s = state_of(editor); s && out) *out = s->out_point;
}

// Returns the source length as the callback gives it, before the frame step is applied, or 0 when
// the state, the position or the callback is lacking. The chosen frame goes into mapped_frame and
// the current field.
int setSegmentEditorCurrent(Widget editor, const float* position, void* a, void* b) {
  segment_editor_state* s = state_of(editor);
  if (!s || !position || !s->source_length) return 0;
  // source_length gets the address of this copy, so it cannot change the caller's value; f and ps
  // are worked out before that call and keep the original position.
  float p = *position;
  s->current_position = static_cast<int>(p);
  const int in = static_cast<int>(s->in_point), out = static_cast<int>(s->out_point);
  const int step = s->frame_step;
  // Position and length are both scaled by the step: with a step of 2, position 3 is frame 6.
  const int f = static_cast<int>(p + 0.5f) * step;
  const float ps = p * static_cast<float>(step);
  const int n = s->source_length(editor, &p, a, b);
  const int L = n * step;
  // Leaves before stretch could divide by zero.
  if (L == 0) return n;
  const auto stretch = [&] {
    return in + static_cast<int>((s->out_point - s->in_point) * ps / static_cast<float>(L) + 0.5f);
  };
  int frame = f;
  // An out point below the in point has no frames to spread: show the in point.
  if (out <= in) {
    frame = in;
  } else if (const int d = out - in; d < L) {
    // The segment is shorter than the source. With in 10, out 14 and L 10: mode 0 repeats the 5
    // frames, so f 7 gives 12; mode 1 runs forth and back over a period of 8, so f 6 gives 28 - 6
    // - 10 = 12; mode 2 spreads them, so f 5 gives 12; mode 3 holds the out point, so f 7 gives
    // 14.
    switch (s->lengthen_mode) {
      case 0: frame = in + wrap(f, d + 1); break;
      case 1: {
        const int r = wrap(f, 2 * d);
        frame = r <= d ? in + r : 2 * out - r - in;
        break;
      }
      case 2: frame = stretch(); break;
      case 3: frame = std::min(in + f, out); break;
      default: break;
    }
  } else {
    // The segment is at least as long as the source. With in 0, out 100 and L 50, position 25
    // gives frame 25 in mode 0, which drops the tail, and 50 in mode 1, which skips through to the
    // end.
    switch (s->shorten_mode) {
      case 0: frame = in + f; break;
      case 1: frame = stretch(); break;
      default: break;
    }
  }
  // Mirrors the frame between the points: with in 10 and out 14, frame 11 becomes 13.
  if (s->play_direction == 1) frame = static_cast<int>(s->out_point + static_cast<float>(in - frame));
  s->mapped_frame = frame;
  // Starts out different from frame, so the field is written unless it reports that very number;
  // this spares a needless update.
  int shown = frame + 1;
  if (s->current_field) getWidgetValue(s->current_field, &shown);
  if (shown != frame) show_frame(s->current_field, frame);
  return n;
}

void getSegmentEditorCurrent(Widget editor, int* out) {
  if (segment_editor_state* s = state_of(editor); s && out) *out = s->current_position;
}

void setSegmentEditorSegment(Widget editor, void* segment, void*, void*) {
  segment_editor_state* s = state_of(editor);
  if (!s) return;
  // The old pointers are saved first and released only after the new segment is in place. The
  // tests keep the new segment from being released and a segment held in both places from being
  // released twice. A null segment keeps the current one and only runs use_segment again.
  void* const s0 = s->segment;
  void* const r0 = s->real_segment;
  if (segment) {
    s->segment = segment;
    s->real_segment = segment;
    if (s->release) {
      if (s0 && s0 != segment) s->release(s0);
      if (r0 && r0 != segment && r0 != s0) s->release(r0);
    }
  }
  use_segment(s, 0);
}

void getSegmentEditorSegment(Widget editor, void** out) {
  segment_editor_state* s = state_of(editor);
  if (!s || !out) return;
  *out = s->segment;
  // This getter has a side effect: reading the segment may also resize it.
  fit_resolution(s);
}

void getSegmentEditorRealSegment(Widget editor, void** out) {
  segment_editor_state* s = state_of(editor);
  if (!s || !out) return;
  *out = s->real_segment;
  fit_resolution(s);
}

void setSegmentEditorDisplayMode(Widget editor, const int* mode) {
  segment_editor_state* s = state_of(editor);
  // A mode outside 0 to 5 is ignored altogether, since it indexes display_choices; store_choice,
  // by contrast, keeps values that have no choice.
  if (!s || !mode || *mode < 0 || *mode > 5) return;
  s->display_mode = *mode;
  choose(s->display_choices[*mode]);
}

void getSegmentEditorDisplayMode(Widget editor, int* out) {
  if (segment_editor_state* s = state_of(editor); s && out) *out = s->display_mode;
}

void setSegmentEditorAutoUpdate(Widget editor, const int* on) {
  segment_editor_state* s = state_of(editor);
  if (!s || !on) return;
  s->auto_update = *on;
  int16_t state = static_cast<int16_t>(*on);
  if (s->auto_update_switch) setWidgetValue(s->auto_update_switch, &state);
}

void getSegmentEditorAutoUpdate(Widget editor, int* out) {
  if (segment_editor_state* s = state_of(editor); s && out) *out = s->auto_update;
}

void setSegmentEditorFrameRate(Widget editor, const int* preset) {
  segment_editor_state* s = state_of(editor);
  if (!s || !preset) return;
  s->frame_rate_preset = *preset;
  static const int rates[3] = {30, 25, 24};
  // Presets 0 to 2 set 30, 25 or 24 on the time fields. Preset 3 only marks the custom row here,
  // so set it before calling setSegmentEditorCustomFrameRate, which passes its rate to the fields
  // while the preset is 3.
  if (*preset >= 0 && *preset < 3) set_rates(s, rates[*preset]);
  if (*preset >= 0 && *preset < 4) choose(s->frame_rate_choices[*preset]);
}

void getSegmentEditorFrameRate(Widget editor, int* out) {
  if (segment_editor_state* s = state_of(editor); s && out) *out = s->frame_rate_preset;
}

void setSegmentEditorCustomFrameRate(Widget editor, const int* rate) {
  segment_editor_state* s = state_of(editor);
  if (!s || !rate) return;
  s->custom_frame_rate = *rate;
  relabel_custom(s->frame_rate_choices[3], *rate);
  if (s->frame_rate_preset == 3) set_rates(s, *rate);
}

void getSegmentEditorCustomFrameRate(Widget editor, int* out) {
  if (segment_editor_state* s = state_of(editor); s && out) *out = s->custom_frame_rate;
}

void setSegmentEditorSkipFrames(Widget editor, const int* step) {
  segment_editor_state* s = state_of(editor);
  if (!s || !step) return;
  // Takes effect at the next setSegmentEditorCurrent; a step of 0 makes the length there 0 and
  // leaves the shown frame alone.
  s->frame_step = *step;
  relabel_custom(s->frame_step_choice, *step);
}

void getSegmentEditorSkipFrames(Widget editor, int* out) {
  if (segment_editor_state* s = state_of(editor); s && out) *out = s->frame_step;
}

namespace {

// Stores the value even when no choice matches it. setSegmentEditorCurrent then falls to the
// default of its mode switch and uses the stepped position as the frame, without adding the in
// point.
void store_choice(int* field, const int* value, Widget* choices, int count) {
  if (!value) return;
  *field = *value;
  if (*value >= 0 && *value < count) choose(choices[*value]);
}

}  // namespace

void setSegmentEditorPlayDirection(Widget editor, const int* direction) {
  if (segment_editor_state* s = state_of(editor))
    store_choice(&s->play_direction, direction, s->direction_choices, 2);
}

void getSegmentEditorPlayDirection(Widget editor, int* out) {
  if (segment_editor_state* s = state_of(editor); s && out) *out = s->play_direction;
}

void setSegmentEditorShortenMode(Widget editor, const int* mode) {
  if (segment_editor_state* s = state_of(editor)) store_choice(&s->shorten_mode, mode, s->shorten_choices, 2);
}

void getSegmentEditorShortenMode(Widget editor, int* out) {
  if (segment_editor_state* s = state_of(editor); s && out) *out = s->shorten_mode;
}

void setSegmentEditorLengthenMode(Widget editor, const int* mode) {
  if (segment_editor_state* s = state_of(editor)) store_choice(&s->lengthen_mode, mode, s->lengthen_choices, 4);
}

void getSegmentEditorLengthenMode(Widget editor, int* out) {
  if (segment_editor_state* s = state_of(editor); s && out) *out = s->lengthen_mode;
}

void setSegmentEditorCurrChannel(Widget editor, const int* channel) {
  segment_editor_state* s = state_of(editor);
  // Channel 0 is refused as well: with a channel_count of 4, only 1 to 3 are accepted.
  if (!s || !channel || *channel <= 0 || *channel >= s->channel_count) return;
  s->current_channel = *channel;
  int16_t on = 1;
  if (s->channel_choices && s->channel_choices[*channel]) setWidgetValue(s->channel_choices[*channel], &on);
}

void getSegmentEditorCurrChannel(Widget editor, int* out) {
  if (segment_editor_state* s = state_of(editor); s && out) *out = s->current_channel;
}

void setSegmentEditorLabel(Widget editor, const char* label) {
  segment_editor_state* s = state_of(editor);
  if (!s || !label) return;
  copy_bounded(s->label, kSegmentLabelSize, label);
  if (!s->title) return;
  char old[kTextDemonSize] = "";
  getWidgetValue(s->title, old);
  // The label replaces what stands before the first colon: with label "B", the title "A:shot"
  // becomes "B:shot", and so does a title of just "shot".
  const char* colon = std::strchr(old, ':');
  // Texts up to 255 characters: a longer title is cut.
  char text[kTextDemonSize];
  copy_bounded(text, kTextDemonSize, (std::string(s->label) + ":" + (colon ? colon + 1 : old)).c_str());
  updateWidgetValue(s->title, text);
}

void setInputSegmentChaining() { chaining = 1; }
void unsetInputSegmentChaining() { chaining = 0; }

namespace {

// Every window demon, open or pushed away: the editors live in the window
// sets whether or not they are in the tree.
int chained_sum() {
  int sum = 0;
  // Without a window demon class there are no windows to walk, so the sum is 0.
  if (!Iris_Window_Demon_Class) return 0;
  for (set* pool = Iris_Window_Demon_Class->sets; pool; pool = pool->next_set)
    for (object* o = get_first_object(pool); o; o = get_next_object(pool)) {
      auto* w = static_cast<generic_demon*>(o);
      if (w->flags & kFlagDeleted || w->procedures[kGenBoxIn] != segmentEditorBoxIn) continue;
      // Both end frames count: in 10 and out 14 add 5. The points are cut to whole frames first.
      if (segment_editor_state* s = state_of(w))
        sum += static_cast<int>(s->out_point) - static_cast<int>(s->in_point) + 1;
    }
  return sum;
}

}  // namespace

int getChainedSegmentLength() { return chaining ? chained_sum() : 0; }

void segment_editor_forget() { chaining = 0; }  // editor_adders_forget calls it

}  // namespace orvane
