#pragma once
// The interval editor: a bar standing for a segment's frames with a selected
// interval inside it, a current-frame marker and two jog buttons. Four
// handles (current, in, out, whole interval) are dragged with button 1 or
// moved one frame at a time by the jog buttons.
//
// Use:
//  1. Make it with add_interval_editor (inactive unless asked).
//  2. activate_interval_editor lets the operator drag and jog;
//     deactivate_interval_editor stops that and selects no handle.
//  3. Messages on the editor exchange its value, five floats in the order
//     domain min, domain max, in, out, current: 9 get, 8 set (then the change
//     handler), 14 update (no handler); 1 destroys it and frees its state.
#include <cstdint>

namespace orvane {
struct demon;
struct object;
struct display_object;
struct event_filter;
}  // namespace orvane

namespace orvane::rendering {

typedef void (*interval_editor_change)(void* argument);

// Handle indexes; kNoGrabber while the editor is inactive.
enum interval_grabber { kCurrentGrabber, kInGrabber, kOutGrabber, kIntervalGrabber, kNoGrabber };

struct interval_editor_state {
  float domain_min, domain_max;
  float in, out;
  float current;
  float saved_min, saved_max, saved_in, saved_out, saved_current;
  interval_editor_change change;
  void* argument;
  demon* grabbers[4];  // by interval_grabber
  int32_t selected;
  int32_t drag_start_x;
  int16_t active;  // 255 while active
  demon* jog_forward;
  demon* jog_back;
  int16_t bar_left, bar_top, bar_width, bar_height;
  int32_t kept[2];  // the two words given at creation; nothing reads them
  demon* editor;
  event_filter* filter;  // while a drag runs
};

// domain and interval: two floats each, or null for zeros. jogs_at_right
// and activate as 16-bit booleans; selected a grabber index.
demon* add_interval_editor(demon* parent, int x, int y, int width, int height, const float* domain,
                           const float* interval, float current, int jogs_at_right, int activate, int selected,
                           int kept1, int kept2, interval_editor_change change, void* argument);
void activate_interval_editor(demon* editor);
void deactivate_interval_editor(demon* editor);
// Null for anything but an interval editor.
interval_editor_state* interval_editor_state_of(demon* editor);

// The interval box in screen pixels (x, y, width, height).
void get_interval_box(const interval_editor_state* s, int16_t box[4]);

// ---- procedures ----
int interval_editor_get(object* editor, void* sender, void* out, void* extra = nullptr);
int interval_editor_set(object* editor, void* sender, void* value, void* extra = nullptr);
int interval_editor_update(object* editor, void* sender, void* value, void* extra = nullptr);
int interval_editor_destroy(object* editor, void* sender = nullptr, void* record = nullptr, void* extra = nullptr);
int draw_interval_editor(display_object* editor);
int interval_editor_b1_down(object* editor, void* sender, void* record, void* extra = nullptr);
int interval_editor_locmove(object* editor, void* sender, void* record, void* extra = nullptr);
int interval_editor_b1_up(object* editor, void* sender, void* record, void* extra = nullptr);
void jog_plus_interval_editor(void* state);
void jog_minus_interval_editor(void* state);
void fill_not_interval(interval_editor_state* s);

}  // namespace orvane::rendering
