// The interval editor: layout, drawing of the bar and its four handles,
// drags with snapping to the current frame, jogs and the value procedures.
// Positions are screen pixels, y upwards; one unit is one pixel of the bar.
#include "render_output/interval_editor.h"

#include <cmath>
#include <cstdlib>

#include "core/demon_draw.h"
#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"

namespace orvane::rendering {

namespace {

// Draws a range bar with four draggable handles and two jog buttons, and turns presses, drags and
// jogs into new values for a domain, an in and an out point and a current frame. One state record,
// reached through user_data of the editor and of its handles, holds the values, the selected
// handle and the start of a drag. A press selects a handle and installs the move and release
// procedures, which change the values, refit the handles' boxes and call the owner's change
// callback. Jogs go through the same get and set procedures that outside callers can use. Handles
// belong to the widget tree while the editor is active, so drawing and erasing them first checks
// that they are kids.
constexpr int kAreaFill = 154;
constexpr int kBoxFill = 136;
constexpr int kText = 137;
constexpr int kSelected = 158;  // +1 highlighted
// grabber_colour adds 1 for the highlight to this base and to kInterval too, so 161 and 163 are in
// use as well.
constexpr int kOther = 160;
constexpr int kInterval = 162;
// A distance on screen, not in frames: on a bar with 2 pixels per frame it reaches 2.5 frames.
constexpr float kSnapUnits = 5;

// Indexed by the grabber constants through add_grabber, so the order must stay current, in, out,
// interval, the same as the boxes in place_grabbers.
const char* const kHelp[4] = {
    "--- Current Frame Handle ---\nDrag this handle to change the current time.\nChanging the current time will "
    "cause the image\nto update.",
    "--- In Point Handle ---\nDrag this handle to set the In Point.  This is\nthe first frame of the selected "
    "portion of the\nsegment.",
    "--- Out Point Handle ---\nDrag this handle to set the Out Point.  This is\nthe last frame of the selected "
    "portion of the\nsegment.",
    "--- Selected Section ---\nYou can drag the entire selected portion\nforward or back without changing its "
    "length.",
};

int16_t s16(int v) { return static_cast<int16_t>(v); }
// Gives null for an object that is not an interval editor, which is why the procedures below test
// the result before using it. Handles carry the same state but would fail that test, so they go
// through of_grabber.
interval_editor_state* of(object* o) { return interval_editor_state_of(static_cast<demon*>(o)); }
interval_editor_state* of_grabber(display_object* g) {
  return static_cast<interval_editor_state*>(static_cast<demon*>(g)->user_data);
}
event* rec(void* r) { return static_cast<event*>(r); }

// Units of the bar per frame; 0 for a domain of zero length or a bar
// without width, so that nothing divides by zero.
float scale(const interval_editor_state* s) {
  // A domain of 0 to 76 on a bar 152 pixels wide gives 2 pixels per frame here and 0.5 frames per
  // pixel in frames_per_unit.
  const float span = s->domain_max - s->domain_min;
  return span > 0 && s->bar_width > 0 ? static_cast<float>(s->bar_width) / span : 0;
}
// Frames per unit of the bar; 0 where scale is.
float frames_per_unit(const interval_editor_state* s) {
  const float span = s->domain_max - s->domain_min;
  return span > 0 && s->bar_width > 0 ? span / static_cast<float>(s->bar_width) : 0;
}
bool within_snap(const interval_editor_state* s, float a, float b) {
  return std::fabs(a - b) * scale(s) <= kSnapUnits;
}
float clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

int bar_x(const interval_editor_state* s) { return s->editor->box[0] + s->bar_left; }
// With y upwards box[1] is the lower edge, so bar_top counts up from the bottom of the editor and
// leaves a strip below the bar for the in and out handles.
int bar_y(const interval_editor_state* s) { return s->editor->box[1] + s->bar_top; }
void bar_box(const interval_editor_state* s, int16_t box[4]) {
  box[0] = s16(bar_x(s));
  box[1] = s16(bar_y(s));
  box[2] = s->bar_width;
  box[3] = s->bar_height;
}
int top(const interval_editor_state* s) { return s->editor->box[1] + s->editor->box[3]; }
float current_x(const interval_editor_state* s) {
  return static_cast<float>(bar_x(s)) + scale(s) * (s->current - s->domain_min);
}

// The handles' boxes follow the values; picking and drawing read them.
void place_grabbers(interval_editor_state* s) {
  // The in handle sits left of the interval and the out handle right of it, both in the strip
  // under the bar; the current handle hangs from the editor's top edge. Anything that must wipe a
  // handle's old picture has to do so before this runs, because the old position is lost here.
  int16_t ib[4];
  get_interval_box(s, ib);
  const int bottom = s->editor->box[1];
  const int cx = static_cast<int>(current_x(s) + 0.5f);
  const int16_t boxes[4][4] = {{s16(cx - 5), s16(top(s) - 11), 10, 10},
                               {s16(ib[0] - 8), s16(bottom), 8, 10},
                               {s16(ib[0] + ib[2]), s16(bottom), 8, 10},
                               {ib[0], ib[1], ib[2], ib[3]}};
  for (int i = 0; i < 4; ++i)
    if (s->grabbers[i])
      for (int k = 0; k < 4; ++k) s->grabbers[i]->box[k] = boxes[i][k];
}

int grabber_colour(const interval_editor_state* s, const display_object* g, int index) {
  const int base = s->selected == index ? kSelected : index == kIntervalGrabber ? kInterval : kOther;
  return base + (g->hilited ? 1 : 0);
}

void fill_triangle(const float points[6], int colour) {
  gl_set_fill_value(colour);
  gl_fill_polygon2d(points, nullptr, 3);
}

// Goes straight to the draw procedure of one widget, so a single handle can be repainted during a
// drag without redrawing the editor.
void redraw(demon* d) {
  if (!d || !widget_visible(d)) return;
  set_win_do(d);
  if (d->draw) d->draw(d);
}

// Tells whether a handle is in the tree at present: activation adds the handles as kids and
// deactivation takes them out while the state keeps its pointers.
bool is_kid(const demon* d, const demon* parent) {
  for (const demon* k = parent ? parent->first_kid : nullptr; k; k = k->next_sibling)
    if (k == d) return true;
  return false;
}

// Paints the background over the box the handle has now, so the drag functions call it before they
// change a value and place_grabbers moves the box.
void erase_grabber(interval_editor_state* s, int index) {
  demon* g = s->grabbers[index];
  if (!g || !is_kid(g, s->editor) || !widget_visible(g)) return;
  set_win_do(g);
  gl_fill_box(g->box, kAreaFill);
}

void draw_grabber(interval_editor_state* s, int index) {
  if (s->grabbers[index] && is_kid(s->grabbers[index], s->editor)) redraw(s->grabbers[index]);
}

void call_change(interval_editor_state* s) {
  if (s->change) s->change(s->argument);
}

void redraw_editor(interval_editor_state* s) {
  place_grabbers(s);
  if (widget_visible(s->editor)) widget_draw(s->editor);
}

// The five floats are domain minimum, domain maximum, in, out and current, the same order that
// interval_editor_get writes. They are taken as they come, without clamping or sorting.
void take_value(interval_editor_state* s, const float* v) {
  s->domain_min = v[0];
  s->domain_max = v[1];
  s->in = v[2];
  s->out = v[3];
  s->current = v[4];
}

// ---- handles ----

int curr_grabber_draw(display_object* g) {
  interval_editor_state* s = of_grabber(g);
  const float x = current_x(s), t = static_cast<float>(top(s));
  // The tip points down at the current frame and lies one pixel below the bar's upper edge, which
  // is 10 pixels under the editor's top.
  const float points[6] = {x, t - 11, x - 5, t - 1, x + 5, t - 1};
  fill_triangle(points, grabber_colour(s, g, kCurrentGrabber));
  return 0;
}

int min_grabber_draw(display_object* g) {
  interval_editor_state* s = of_grabber(g);
  int16_t ib[4];
  get_interval_box(s, ib);
  const float x = ib[0], y = s->editor->box[1];
  const float points[6] = {x, y, x, y + 10, x - 8, y + 5};
  fill_triangle(points, grabber_colour(s, g, kInGrabber));
  return 0;
}

int max_grabber_draw(display_object* g) {
  interval_editor_state* s = of_grabber(g);
  int16_t ib[4];
  get_interval_box(s, ib);
  const float x = static_cast<float>(ib[0] + ib[2]), y = s->editor->box[1];
  const float points[6] = {x, y, x, y + 10, x + 7.5f, y + 5};
  fill_triangle(points, grabber_colour(s, g, kOutGrabber));
  return 0;
}

int interval_grabber_draw(display_object* g) {
  interval_editor_state* s = of_grabber(g);
  int16_t ib[4];
  get_interval_box(s, ib);
  gl_fill_box(ib, grabber_colour(s, g, kIntervalGrabber));
  gl_set_draw_value(kText);
  // Lines along the upper and lower edge carry the bar's outline across the interval, since the
  // fill above has just covered it there.
  const int16_t a[2] = {ib[0], s16(ib[1] + ib[3] - 1)}, b[2] = {s16(ib[0] + ib[2] - 1), s16(ib[1] + ib[3] - 1)};
  const int16_t c[2] = {ib[0], ib[1]}, d[2] = {s16(ib[0] + ib[2] - 1), ib[1]};
  draw_line_2d(a, b);
  draw_line_2d(c, d);
  return 0;
}

// The look follows the highlight, so highlighting redraws.
int grabber_hilite(display_object* g) {
  g->hilited = 255;
  return g->draw ? g->draw(g) : 0;
}
int grabber_dehilite(display_object* g) {
  g->hilited = 0;
  return g->draw ? g->draw(g) : 0;
}

// Compares pointers and gives kNoGrabber for a demon that is not one of the four handles.
int grabber_index(const interval_editor_state* s, const demon* g) {
  for (int i = 0; i < 4; ++i)
    if (s->grabbers[i] == g) return i;
  return kNoGrabber;
}

// Only marks the handle as selected. The drag itself is started by interval_editor_b1_down, which
// forwards the press to this procedure and then looks at the selection.
int grabber_b1_down(object* o, void*, void*, void*) {
  auto* g = static_cast<demon*>(o);
  auto* s = static_cast<interval_editor_state*>(g->user_data);
  if (s) s->selected = grabber_index(s, g);
  return 0;
}

int grabber_box_in(object* o, void*, void*, void*) {
  auto* g = static_cast<demon*>(o);
  widgetHelpBoxIn(g);
  highlightWidget(g);
  return 0;
}

int grabber_box_out(object* o, void*, void*, void*) {
  auto* g = static_cast<demon*>(o);
  widgetHelpBoxOut(g);
  dehighlightWidget(g);
  return 0;
}

// Made without a parent, because activate_interval_editor hangs the handles on the editor later.
// The size of 10 by 10 is provisional: place_grabbers overwrites the box. On failure the slot in
// grabbers stays null, and the loops over it allow for that.
demon* create_grabber(interval_editor_state* s) {
  generic_demon* g = create_generic_demon(nullptr, 10, 10);
  if (!g) return nullptr;
  g->user_data = s;
  g->procedures[kGenB1Down] = grabber_b1_down;
  g->procedures[kGenBoxIn] = grabber_box_in;
  g->procedures[kGenBoxOut] = grabber_box_out;
  return g;
}

demon* add_grabber(interval_editor_state* s, display_procedure draw, int index) {
  demon* g = create_grabber(s);
  if (!g) return nullptr;
  g->draw = draw;
  g->erase = nullptr;
  g->hilite = grabber_hilite;
  g->dehilite = grabber_dehilite;
  setHelpWidget(g, kHelp[index]);
  return g;
}

demon* add_curr_grabber(interval_editor_state* s) { return add_grabber(s, curr_grabber_draw, kCurrentGrabber); }
demon* add_min_grabber(interval_editor_state* s) { return add_grabber(s, min_grabber_draw, kInGrabber); }
demon* add_max_grabber(interval_editor_state* s) { return add_grabber(s, max_grabber_draw, kOutGrabber); }
demon* add_interval_grabber(interval_editor_state* s) {
  return add_grabber(s, interval_grabber_draw, kIntervalGrabber);
}

// ---- drags ----

// Half a frame rounds down.
float whole_frames(float v) { return std::ceil(v - 0.5f); }

// When the current frame is within reach of the in or the out point, the
// one it should land on (the nearer, the in point on a tie).
bool snap_target(const interval_editor_state* s, float* target) {
  const bool near_in = within_snap(s, s->current, s->in), near_out = within_snap(s, s->current, s->out);
  if (near_in && (!near_out || std::fabs(s->current - s->in) <= std::fabs(s->current - s->out))) {
    *target = s->in;
    return true;
  }
  if (near_out) {
    *target = s->out;
    return true;
  }
  return false;
}

void drag_current(interval_editor_state* s, float d) {
  erase_grabber(s, kCurrentGrabber);
  // Starts from the value saved at the press, not from the last one, so a handle that has snapped
  // comes free again once the pointer has moved far enough.
  s->current = clamp(s->saved_current + d, s->domain_min, s->domain_max);
  float target = 0;
  if (snap_target(s, &target)) s->current = target;
  place_grabbers(s);
  draw_grabber(s, kCurrentGrabber);
}

void drag_in(interval_editor_state* s, float d, float f) {
  erase_grabber(s, kInGrabber);
  s->in = s->saved_in + d;
  // Holds in at least one pixel's worth of frames before out, ahead of the snap. With 0.5 frames
  // per pixel and out at 20, in stops at 19.5.
  if (s->in > s->out - f) s->in = s->out - f;
  if (within_snap(s, s->in, s->current)) s->in = s->current;
}

void drag_out(interval_editor_state* s, float d, float f) {
  erase_grabber(s, kOutGrabber);
  s->out = s->saved_out + d;
  if (s->out < s->in + f) s->out = s->in + f;
  if (within_snap(s, s->out, s->current)) s->out = s->current;
}

void drag_interval(interval_editor_state* s, float d) {
  erase_grabber(s, kInGrabber);
  erase_grabber(s, kOutGrabber);
  s->in = s->saved_in + d;
  s->out = s->saved_out + d;
  float target = 0;
  // Moves both ends by the same shift so that the nearer one meets the current frame and the
  // length stays. At 2 pixels per frame, a drag to 20 and 30 with the current frame at 31 has out
  // 2 pixels away, so the shift is 1 and the result is 21 and 31.
  if (snap_target(s, &target)) {
    // target is a copy of one of the two ends, so the exact comparison of floats tells which one
    // it was.
    const float shift = s->current - (target == s->in ? s->in : s->out);
    s->in += shift;
    s->out += shift;
  }
  // Comes after the snap so that the domain limit wins over it. The whole interval is pushed back,
  // where clamping one end would shorten it: 21 to 31 in a domain ending at 30 becomes 20 to 30.
  if (s->out > s->domain_max) {
    const float excess = s->out - s->domain_max;
    s->in -= excess;
    s->out -= excess;
  } else if (s->in < s->domain_min) {
    const float short_by = s->domain_min - s->in;
    s->in += short_by;
    s->out += short_by;
  }
}

void outline_bar(interval_editor_state* s) {
  int16_t bar[4];
  bar_box(s, bar);
  gl_set_draw_value(kText);
  gl_draw_box_curr(bar);
}

}  // namespace

// ---- geometry ----

void get_interval_box(const interval_editor_state* s, int16_t box[4]) {
  // With the bar from x 8 and 152 wide, right_end is 159, and the interval's left plus width may
  // not pass it.
  const int left_end = bar_x(s), right_end = bar_x(s) + s->bar_width - 1;  // one short of the bar's end
  box[1] = s16(bar_y(s));
  box[3] = s->bar_height;
  const float sc = scale(s);
  // The full range takes the whole bar less one pixel, which is also what the capped sums below
  // would give. A scale of 0 must come this way as well, since it would put both ends on the same
  // pixel.
  if ((s->in == s->domain_min && s->out == s->domain_max) || sc == 0) {
    box[0] = s16(left_end);
    box[2] = s16(s->bar_width - 1 > 1 ? s->bar_width - 1 : 1);
    return;
  }
  // Both ends are rounded to the nearest pixel and both pixels count. With the bar at x 8 and 2
  // pixels per frame, in 10 and out 20 give left 28, right 48 and width 21.
  int left = static_cast<int>(static_cast<float>(left_end) + sc * (s->in - s->domain_min) + 0.5f);
  int right = static_cast<int>(static_cast<float>(left_end) + sc * (s->out - s->domain_min) + 0.5f);
  int width = right - left + 1;
  // Happens when out lies left of in; the box shrinks to one pixel midway between them.
  if (width <= 0) {
    left = (left + right) / 2;
    width = 1;
  }
  // An in point before the domain is cut off at the bar's start, and the width loses the same
  // amount so that the right end stays put.
  if (left < left_end) {
    width -= left_end - left;
    left = left_end;
  }
  // Keeps one pixel visible at the far end: in and out both at the domain's maximum give left 160
  // on a bar from 8 to 159, which is drawn back to 158 with width 1.
  if (left > right_end - 1) left = right_end - 1;
  if (left + width > right_end) width = right_end - left;
  if (width < 1) width = 1;
  box[0] = s16(left);
  box[2] = s16(width);
}

// ---- building ----

interval_editor_state* interval_editor_state_of(demon* editor) {
  // user_data of a generic demon may hold anything, so the state is accepted only if it points
  // back at this editor and the destroy procedure is the one set in add_interval_editor. Replacing
  // that procedure on an editor makes the functions here treat it as foreign.
  if (!editor || editor->cls != Generic_Demon_Class) return nullptr;
  auto* s = static_cast<interval_editor_state*>(editor->user_data);
  return s && s->editor == editor && static_cast<generic_demon*>(editor)->procedures[kGenDestroy] ==
                                          interval_editor_destroy
             ? s
             : nullptr;
}

demon* add_interval_editor(demon* parent, int x, int y, int width, int height, const float* domain,
                           const float* interval, float current, int jogs_at_right, int activate, int selected,
                           int kept1, int kept2, interval_editor_change change, void* argument) {
  // The zeroed record matters: without a domain or interval the values are 0, and filter, active
  // and the handle slots start out empty.
  auto* s = static_cast<interval_editor_state*>(std::calloc(1, sizeof(interval_editor_state)));
  if (!s) return nullptr;
  generic_demon* e = create_generic_demon(nullptr, width, height);
  if (!e) {
    std::free(s);
    return nullptr;
  }
  s->editor = e;
  e->user_data = s;
  if (domain) s->domain_min = domain[0], s->domain_max = domain[1];
  if (interval) s->in = interval[0], s->out = interval[1];
  s->current = current;
  s->change = change;
  s->argument = argument;
  s->kept[0] = kept1;
  s->kept[1] = kept2;
  // Just the low 16 bits count, here and for activate, so 65536 reads as no.
  const bool at_right = static_cast<int16_t>(jogs_at_right) != 0;
  s->bar_left = s16(at_right ? 8 : 0);
  s->bar_top = 10;
  // With the jogs at the right, a width of 200 and a height of 30 give a bar of 152 from x 8 to
  // 160, followed by two jogs of 20 that end at 200. The 8 pixels in front make room for the in
  // handle when in is at the start.
  s->bar_width = s16(width - 2 * height + 12);
  s->bar_height = s16(height - 20);
  s->selected = selected >= kCurrentGrabber && selected < kNoGrabber ? selected : kNoGrabber;

  e->draw = draw_interval_editor;
  e->erase = nullptr;
  e->procedures[kGenGet] = interval_editor_get;
  e->procedures[kGenSet] = interval_editor_set;
  e->procedures[kGenUpdate] = interval_editor_update;
  e->procedures[kGenDestroy] = interval_editor_destroy;
  // Placing comes before the jogs are built, because their boxes are worked out in screen
  // positions from the editor's box.
  place_widget(e, parent, x, y);

  s->grabbers[kCurrentGrabber] = add_curr_grabber(s);
  s->grabbers[kInGrabber] = add_min_grabber(s);
  s->grabbers[kOutGrabber] = add_max_grabber(s);
  s->grabbers[kIntervalGrabber] = add_interval_grabber(s);

  const int jog_w = height - 10, jog_h = height - 20;
  const int back_x = at_right ? width - 2 * jog_w : 0;
  s->jog_back = widget_add_button(e, 0, 0, jog_w, jog_h, "", 0, 0, jog_minus_interval_editor, nullptr, s, nullptr);
  s->jog_forward = widget_add_button(e, 0, 0, jog_w, jog_h, "", 0, 0, jog_plus_interval_editor, nullptr, s, nullptr);
  const int16_t jog_boxes[2][4] = {{s16(e->box[0] + back_x), s16(e->box[1] + 10), s16(jog_w), s16(jog_h)},
                                   {s16(e->box[0] + back_x + jog_w), s16(e->box[1] + 10), s16(jog_w), s16(jog_h)}};
  demon* jogs[2] = {s->jog_back, s->jog_forward};
  for (int i = 0; i < 2; ++i) {
    // The buttons were added at 0, 0, so their boxes are set outright here; a button that could
    // not be made is left out.
    if (!jogs[i]) continue;
    for (int k = 0; k < 4; ++k) jogs[i]->box[k] = jog_boxes[i][k];
  }
  if (s->jog_back) {
    s->jog_back->draw = gl_left_arrow_box_draw;
    setHelpWidget(s->jog_back, "--- Jog Back ---\nClick on this button to move the selected\nhandle back by one frame.");
  }
  if (s->jog_forward) {
    s->jog_forward->draw = gl_right_arrow_box_draw;
    setHelpWidget(s->jog_forward,
                  "--- Jog Forward ---\nClick on this button to move the selected\nhandle forward by one frame.");
  }
  place_grabbers(s);
  // An editor that starts inactive drops the selection it was given; an active one keeps it, so
  // the jogs work before a handle has been pressed.
  if (static_cast<int16_t>(activate))
    activate_interval_editor(e);
  else
    s->selected = kNoGrabber;
  return e;
}

// May be called again on an active editor: handles that are kids already are not added twice. The
// boxes are refitted first, since the values may have changed while the handles were out of the
// tree.
void activate_interval_editor(demon* editor) {
  interval_editor_state* s = interval_editor_state_of(editor);
  if (!s) return;
  s->active = 255;
  static_cast<generic_demon*>(editor)->procedures[kGenB1Down] = interval_editor_b1_down;
  place_grabbers(s);
  for (demon* g : s->grabbers)
    if (g && !is_kid(g, editor)) add_demon(g, editor);
}

// Takes the handles out of the tree but keeps them in the state for the next activation. The jog
// buttons stay, and jog_by ignores them while active is 0.
void deactivate_interval_editor(demon* editor) {
  interval_editor_state* s = interval_editor_state_of(editor);
  if (!s) return;
  s->active = 0;
  static_cast<generic_demon*>(editor)->procedures[kGenB1Down] = nullptr;
  s->selected = kNoGrabber;
  for (demon* g : s->grabbers)
    if (g && is_kid(g, editor)) {
      // Otherwise the editor would go on pointing at a handle that is no longer its kid.
      if (editor->kid_under_cursor == g) editor->kid_under_cursor = nullptr;
      delete_demon(g);
    }
}

// ---- procedures ----

int interval_editor_get(object* o, void*, void* out, void*) {
  interval_editor_state* s = of(o);
  if (!s || !out) return 0;
  auto* v = static_cast<float*>(out);
  v[0] = s->domain_min;
  v[1] = s->domain_max;
  v[2] = s->in;
  v[3] = s->out;
  v[4] = s->current;
  return 0;
}

// Takes the values and tells the owner, then redraws from whatever the state holds after the
// callback. A callback that wants to correct the values should use interval_editor_update, because
// calling this again would call the callback again.
int interval_editor_set(object* o, void*, void* value, void*) {
  interval_editor_state* s = of(o);
  if (!s || !value) return 0;
  take_value(s, static_cast<const float*>(value));
  call_change(s);
  redraw_editor(s);
  return 0;
}

// Same as set but without the change callback, for owners that push their own values in.
int interval_editor_update(object* o, void*, void* value, void*) {
  interval_editor_state* s = of(o);
  if (!s || !value) return 0;
  take_value(s, static_cast<const float*>(value));
  redraw_editor(s);
  return 0;
}

// The event filter goes first, so that a drag in progress ends with the editor. The state is freed
// after demon_destroy, because the handles and jog buttons hold pointers to it.
int interval_editor_destroy(object* o, void* sender, void* record, void* extra) {
  interval_editor_state* s = of(o);
  if (!s) return demon_destroy(o, sender, record, extra);
  if (s->filter) remove_event_filter(s->filter);
  s->filter = nullptr;
  // Handles taken out by deactivation are not kids: the tree does not reach them.
  for (demon* g : s->grabbers)
    if (g && !is_kid(g, s->editor)) send_message(g, kMsgDestroy);
  const int result = demon_destroy(o, sender, record, extra);
  static_cast<demon*>(o)->user_data = nullptr;
  std::free(s);
  return result;
}

// Paints the background and the empty bar; the interval and the handles have draw procedures of
// their own. The boxes are refitted first because they are screen positions and depend on where
// the editor is now.
int draw_interval_editor(display_object* o) {
  interval_editor_state* s = of(o);
  if (!s) return 0;
  place_grabbers(s);
  gl_fill_box(s->editor->box, kAreaFill);
  int16_t bar[4];
  bar_box(s, bar);
  gl_fill_box(bar, kBoxFill);
  outline_bar(s);
  return 0;
}

// Repaints just the parts of the bar beside the interval, which wipes what a drag has uncovered.
// For a bar at 8 with width 152 and an interval at 28 with width 21, that is 20 pixels on the left
// and 111 on the right. A side without width is skipped.
void fill_not_interval(interval_editor_state* s) {
  int16_t bar[4], ib[4];
  bar_box(s, bar);
  get_interval_box(s, ib);
  set_win_do(s->editor);
  const int16_t left[4] = {bar[0], bar[1], s16(ib[0] - bar[0]), bar[3]};
  const int16_t right[4] = {s16(ib[0] + ib[2]), bar[1], s16(bar[0] + bar[2] - ib[0] - ib[2]), bar[3]};
  if (left[2] > 0) gl_fill_box(left, kBoxFill);
  if (right[2] > 0) gl_fill_box(right, kBoxFill);
}

int interval_editor_b1_down(object* o, void*, void* record, void*) {
  interval_editor_state* s = of(o);
  event* r = rec(record);
  if (!s || !r) return 0;
  demon* e = s->editor;
  demon* under = nullptr;
  if (e->first_kid) {
    // The search runs on a copy, so the original event keeps its code and can then be passed on to
    // the widget that was found.
    event pick = *r;
    pick.code = kMsgPick;
    send_message(e->first_kid, kMsgPick, e, &pick);
    under = pick.picked;
  }
  const int before = s->selected;
  if (under) send_message(under, r->code, e, r);
  // A jog acts on the handle selected earlier, so a press on one starts no drag and leaves the
  // selection alone.
  if (under && (under == s->jog_back || under == s->jog_forward)) return 0;
  if (!s->active) return 0;
  // The press just forwarded has set selected. The test against kNoGrabber protects the array
  // index, and an existing filter means a drag is already on, whose saved start must not be
  // overwritten.
  if (under && s->selected < kNoGrabber && under == s->grabbers[s->selected] && !s->filter) {
    s->drag_start_x = r->x;
    s->saved_min = s->domain_min;
    s->saved_max = s->domain_max;
    s->saved_in = s->in;
    s->saved_out = s->out;
    s->saved_current = s->current;
    s->filter = push_event_filter(e, 1 | 4);
    auto* g = static_cast<generic_demon*>(e);
    g->procedures[kGenLocMove] = interval_editor_locmove;
    g->procedures[kGenB1Up] = interval_editor_b1_up;
  }
  // The selected handle has its own colour, so both the one that lost the selection and the one
  // that gained it need painting.
  if (before != s->selected) {
    if (before < kNoGrabber) draw_grabber(s, before);
    if (s->selected < kNoGrabber) draw_grabber(s, s->selected);
  }
  return 0;
}

int interval_editor_locmove(object* o, void*, void* record, void*) {
  interval_editor_state* s = of(o);
  event* r = rec(record);
  // Without a selected handle the switch below would fall to its default and drag the interval.
  if (!s || !r || s->selected >= kNoGrabber) return 0;
  set_win_do(s->editor);
  const float f = frames_per_unit(s);
  // The offset is measured from the press, so rounding does not add up over many moves. At 0.5
  // frames per pixel, 5 pixels to the right make 2.5 and give 2 frames, while 5 to the left give
  // -3.
  const float d = whole_frames(f * static_cast<float>(r->x - s->drag_start_x));
  switch (s->selected) {
    case kCurrentGrabber: drag_current(s, d); break;
    case kInGrabber: drag_in(s, d, f); break;
    case kOutGrabber: drag_out(s, d, f); break;
    default: drag_interval(s, d); break;
  }
  // drag_in and drag_out do not look at the domain themselves, so their results are limited here,
  // before the boxes are placed and the owner is told.
  s->in = clamp(s->in, s->domain_min, s->domain_max);
  s->out = clamp(s->out, s->domain_min, s->domain_max);
  place_grabbers(s);
  if (s->selected != kCurrentGrabber) {
    draw_grabber(s, kInGrabber);
    draw_grabber(s, kOutGrabber);
  }
  // Runs for every move handled, with the values already limited.
  call_change(s);
  // A drag of the current handle leaves the interval as it is and has done its own painting. For
  // the others the order counts: the bar's sides first, then the outline over them, then the
  // interval.
  if (s->selected != kCurrentGrabber && widget_visible(s->editor)) {
    fill_not_interval(s);
    outline_bar(s);
    draw_grabber(s, kIntervalGrabber);
  }
  return 0;
}

// Undoes what the press installed, so later moves no longer reach the drag code. The owner is
// called once more, even if the pointer did not move.
int interval_editor_b1_up(object* o, void*, void*, void*) {
  interval_editor_state* s = of(o);
  if (!s) return 0;
  auto* g = static_cast<generic_demon*>(s->editor);
  g->procedures[kGenLocMove] = nullptr;
  g->procedures[kGenB1Up] = nullptr;
  if (s->filter) remove_event_filter(s->filter);
  s->filter = nullptr;
  call_change(s);
  return 0;
}

namespace {

// One frame forward (+1) or back (-1) for the selected handle, as far as
// the table of limits lets it; true when something moved.
bool jog(interval_editor_state* s, float v[5], int step) {
  float& min = v[0];
  float& max = v[1];
  float& in = v[2];
  float& out = v[3];
  float& current = v[4];
  const bool forward = step > 0;
  // Jogs let in and out meet: in 9 with out 10 moves to 10, and the next step forward is refused.
  switch (s->selected) {
    case kCurrentGrabber:
      if (forward ? current < max : current > min) return current += static_cast<float>(step), true;
      return false;
    case kInGrabber:
      if (forward ? in < out : in > min) return in += static_cast<float>(step), true;
      return false;
    case kOutGrabber:
      if (forward ? out < max : out > in) return out += static_cast<float>(step), true;
      return false;
    case kIntervalGrabber:
      // Testing the leading end is enough, because both ends move together and the length stays
      // the same.
      if (forward ? out < max : in > min) {
        in += static_cast<float>(step);
        out += static_cast<float>(step);
        return true;
      }
      return false;
    default: return false;
  }
}

// Works on a copy of the values and hands it back through interval_editor_set, which redraws and
// calls the owner. A step refused at a limit changes nothing and calls nobody.
void jog_by(void* state, int step) {
  auto* s = static_cast<interval_editor_state*>(state);
  if (!s || !s->active) return;
  float v[5];
  interval_editor_get(s->editor, nullptr, v);
  if (jog(s, v, step)) interval_editor_set(s->editor, nullptr, v);
}

}  // namespace

void jog_plus_interval_editor(void* state) { jog_by(state, 1); }
void jog_minus_interval_editor(void* state) { jog_by(state, -1); }

}  // namespace orvane::rendering
