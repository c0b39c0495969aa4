// Sliders: a value between a minimum and a maximum set by dragging an
// indicator along a bevelled bar; the integer slider rounds to whole numbers.

#include <algorithm>
#include <cmath>
#include <string>

#include "core/demon_draw.h"
#include "core/event_loop.h"
#include "platform/gfx/gfx.h"
#include "widgets/classes/widgets.h"

namespace orvane {

// These stay null until ensure_integer_slider_class and the create functions fill them on first
// use.
object_class* Slider_Class = nullptr;
set* Slider_Set = nullptr;
object_class* Integer_Slider_Class = nullptr;
set* Integer_Slider_Set = nullptr;

namespace {

slider* as_slider(object* o) { return static_cast<slider*>(o); }
event* rec(void* r) { return static_cast<event*>(r); }
// Orientation 1 is vertical and other values are horizontal. The helpers below measure along that
// axis, so the rest of the code can work with a single coordinate.
bool vertical(const slider* s) { return s->orientation == 1; }
int a0(const slider* s) { return vertical(s) ? s->box[1] : s->box[0]; }
int length(const slider* s) { return vertical(s) ? s->box[3] : s->box[2]; }
bool ridged(const slider* s) { return s->draw_indicator_proc == draw_ridged_indicator; }
// The ridge reaches 4 pixels back from its position and needs the wider margin; other indicators
// use 2.
int margin(const slider* s) { return ridged(s) ? 4 : 2; }
// Number of pixel steps between the lowest and highest indicator places. A ridged bar 100 long
// gives 100 - 8 - 2 = 90, so from a start of 0 the indicator runs from 5 to 95. It can be zero or
// negative on a tiny bar, which val_to_ind and ind_to_val each handle.
int span(const slider* s) { return length(s) - 2 * margin(s) - 2; }
int16_t s16(int v) { return static_cast<int16_t>(v); }

// The rectangle, bitmap and saved screen the indicator procedures work on.
struct indicator_context {
  int16_t* rect;
  bitmap** bits;
  void** saved;
};
// Indicator procedures take just a slider and a position, so run_indicator passes the rest through
// here. The pointers are null outside such a call, and the procedures check for that.
indicator_context current_context{nullptr, nullptr, nullptr};

bool integer_slider(const slider* s) { return s->cls == Integer_Slider_Class; }

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The sum is done in double because
// in float a value just under 0.5 plus 0.5 could round up to 1.
float rounded(float v) {
  const double d = v;
  return static_cast<float>(d >= 0 ? std::trunc(d + 0.5) : std::trunc(d - 0.5));
}

// The value at the indicator, whole for integer sliders.
void indicator_value(slider* s) {
  // The rounding changes the value alone; the indicator keeps its raw place until val_to_ind is
  // called.
  ind_to_val(s);
  if (integer_slider(s)) s->value = rounded(s->value);
}

// Tells the receivers on the slider's list. An entry without an argument of its own passes the
// address of the float value.
void report(slider* s) {
  for (ic* e = s->list; e;) {
    // The next entry is read before sending, as the receiver's handler may remove this one.
    ic* next = e->next;
    send_message(e->receiver, e->code, s, e->argument ? e->argument : &s->value);
    e = next;
  }
}

int16_t along(const slider* s, const int16_t* point) { return vertical(s) ? point[1] : point[0]; }
void set_along(const slider* s, int16_t* point, int v) { point[vertical(s) ? 1 : 0] = s16(v); }

// Keeps a ridge within the bar: for a bar from 0, 100 long, positions are held to 4..95. Position
// 4 is one short of the lowest place, and ind_to_val turns it into the minimum.
void clamp_ridged(const slider* s, int16_t* point) {
  if (!ridged(s)) return;
  const int lo = a0(s) + 4, hi = a0(s) + length(s) - 5;
  const int v = along(s, point);
  set_along(s, point, v < lo ? lo : (v > hi ? hi : v));
}

// Sets up the context for one draw or erase and clears it afterwards, so its pointers don't
// outlive the call.
void run_indicator(slider* s, bool draw, int position, int16_t* rect, bitmap** bits, void** saved) {
  current_context = {rect, bits, saved};
  if (draw)
    draw_indicator(s, position);
  else
    erase_indicator(s, position);
  current_context = {nullptr, nullptr, nullptr};
}

// During a drag this pair stands in for the ordinary cursor and draws the indicator at cursor_pos.
// It has its own rectangle and saved screen, apart from those of the resting indicator, so neither
// overwrites the other's saved pixels.
int draw_indicator_cursor(demon* d) {
  slider* s = static_cast<slider*>(d);
  set_win_do(s);
  run_indicator(s, true, along(s, s->cursor_pos), s->cursor_rect, &s->cursor_bitmap, &s->cursor_saved);
  return 0;
}
int erase_indicator_cursor(demon* d) {
  slider* s = static_cast<slider*>(d);
  set_win_do(s);
  run_indicator(s, false, along(s, s->cursor_pos), s->cursor_rect, &s->cursor_bitmap, &s->cursor_saved);
  return 0;
}

void veil(slider* s) { demon_draw_sensitive(s); }

// The handlers pass mode 0 before changing the cursor procedures or on leaving, 1 after changing
// them or on entering, and 2 while the locator moves.
void move_cursor_to(slider* s, const int16_t* point, int mode) { demon_cursor(s, point, mode); }

// Without an event record the last cursor position serves as the point.
void event_point(slider* s, const event* r, int16_t* point) {
  point[0] = r ? r->x : s->cursor_pos[0];
  point[1] = r ? r->y : s->cursor_pos[1];
}

bool finite(float v) { return std::isfinite(v); }

// ---- methods ----

int sl_init(object* o, void*, void*, void*) {
  // Outside a drag the slider uses the ordinary cursor; sl_b1_down swaps in the indicator pair and
  // slider_b1_up puts this back.
  as_slider(o)->cursor_draw = as_slider(o)->cursor_erase = x_cursor;
  return 0;
}

// The deleted flag makes a repeated destroy do nothing. The list and the saved screens are
// released before demon_destroy, while the slider's fields can still be used.
int sl_destroy(object* o, void* sender, void* argument, void* extra) {
  slider* s = as_slider(o);
  if (s->flags & kFlagDeleted) return 0;
  destroy_iclist(&s->list);
  gl_delete_rect(s->cursor_saved);
  gl_delete_rect(s->indicator_saved);
  s->cursor_saved = s->indicator_saved = nullptr;
  const int result = demon_destroy(o, sender, argument, extra);
  dereference_object_callbacks(o);
  return result;
}

// Shared by the set and update messages. A value outside lower..upper is ignored, not clamped. A
// hidden slider stores the value alone, and sl_draw works out the indicator's place later.
void set_value(slider* s, float v, bool reports) {
  // The finite test is needed because NaN would pass both range comparisons.
  if (!finite(v) || v < s->lower || v > s->upper) return;
  s->value = v;
  if (widget_visible(s)) {
    // The erase must come before val_to_ind, since it works from the old s->indicator.
    erase_my_indicator(s);
    if (gl_inq_color_mode() == 1) {
      // With hilited set, the next erase_ridged_indicator repaints through hilite instead of draw.
      s->hilited = 255;
      if (s->dehilite) s->dehilite(s);
    }
    val_to_ind(s);
    draw_my_indicator(s);
    // When a value arrives in mid-drag, the cursor position and the valuators are moved to the new
    // place too, so that the drag goes on from there.
    if (s->dragging) {
      set_along(s, s->cursor_pos, s->indicator);
      gl_set_valuator(s->cursor_pos[0], s->cursor_pos[1]);
    }
  }
  if (reports) report(s);
}

int sl_set(object* o, void*, void* argument, void*) {
  if (argument) set_value(as_slider(o), *static_cast<const float*>(argument), true);
  return 0;
}
// Like sl_set, but the receivers are not told.
int sl_update(object* o, void*, void* argument, void*) {
  if (argument) set_value(as_slider(o), *static_cast<const float*>(argument), false);
  return 0;
}
int sl_get(object* o, void*, void* argument, void*) {
  if (argument) *static_cast<float*>(argument) = as_slider(o)->value;
  return 0;
}

// Paints from the bottom up: bar, indicator, whatever demon_next_do reaches, and last
// demon_draw_sensitive. A slider that isn't visible just passes the message on.
int sl_draw(object* o, void*, void* argument, void*) {
  slider* s = as_slider(o);
  if (!widget_visible(s)) return demon_next_do(s, nullptr, rec(argument));
  set_win_do(s);
  if (s->erase) s->erase(s);
  if (s->draw) s->draw(s);
  // Worked out afresh, as the value may have changed while the slider was hidden.
  val_to_ind(s);
  draw_my_indicator(s);
  s->shown = 255;
  demon_next_do(s, nullptr, rec(argument));
  veil(s);
  return 0;
}

// Starts a drag: the resting indicator gives way to one drawn as the cursor, and the value is
// taken from the pressed place and reported. slider_b1_up undoes these steps.
int sl_b1_down(object* o, void*, void* argument, void*) {
  slider* s = as_slider(o);
  if (!widget_input_on(s) || !widget_visible(s) || s->disabled) return 0;
  int16_t point[2];
  event_point(s, rec(argument), point);
  clamp_ridged(s, point);
  s->dragging = 255;
  // The old cursor goes away while its own procedures are still in place; they are replaced
  // further down.
  move_cursor_to(s, s->cursor_pos, 0);
  // Paired with the pop_event_filter in slider_b1_up.
  push_event_filter(s, 7);
  erase_my_indicator(s);
  if (gl_inq_color_mode() == 1) {
    s->hilited = 0;
    if (s->hilite) s->hilite(s);
  }
  s->cursor_draw = draw_indicator_cursor;
  s->cursor_erase = erase_indicator_cursor;
  move_cursor_to(s, point, 1);
  s->indicator = along(s, s->cursor_pos);
  indicator_value(s);
  if (integer_slider(s)) {
    // Snap at the press too, so that the first move compares with the
    // whole number's place.
    val_to_ind(s);
    set_along(s, s->cursor_pos, s->indicator);
  }
  // In mode 1 the value at the press is kept and comes back on release; in other modes held
  // follows the value during the drag.
  if (s->mode == 1) s->held = s->value;
  report(s);
  return 0;
}

// Fills the slot so that button 2 has no effect on a slider.
int sl_b2_down(object*, void*, void*, void*) { return 0; }

int sl_box_in(object* o, void*, void* argument, void*) {
  slider* s = as_slider(o);
  if (s->disabled || !widget_visible(s) || !widget_input_on(s)) return 0;
  set_win_do(s);
  if (s->shown) erase_my_indicator(s);
  if (s->hilite) s->hilite(s);
  // During a drag the cursor already shows the indicator, so the resting one is left out.
  if (!s->dragging) draw_my_indicator(s);
  s->shown = 255;
  int16_t point[2];
  event_point(s, rec(argument), point);
  move_cursor_to(s, point, 1);
  s->entered = 255;
  veil(s);
  return 0;
}

// Unlike sl_box_in this doesn't test disabled or input, so a slider disabled under the cursor
// still loses its highlight.
int sl_box_out(object* o, void*, void*, void*) {
  slider* s = as_slider(o);
  if (!widget_visible(s)) return 0;
  set_win_do(s);
  if (s->shown) erase_my_indicator(s);
  move_cursor_to(s, s->cursor_pos, 0);
  if (s->dehilite) s->dehilite(s);
  draw_my_indicator(s);
  veil(s);
  return 0;
}

// Sets the lower limit, kept within minimum..upper; a null argument means the minimum. With
// minimum 0 and upper 60, a request for 80 gives 60, and a value of 50 is then raised to 60 and
// reported.
int sl_lower(object* o, void*, void* argument, void*) {
  slider* s = as_slider(o);
  const float v = argument ? *static_cast<const float*>(argument) : s->minimum;
  if (!finite(v)) return 0;
  s->lower = v < s->minimum ? s->minimum : v;
  if (s->lower > s->upper) s->lower = s->upper;
  // The limit is stored first because set_value checks against it; a value equal to the limit
  // passes.
  if (s->value < s->lower) set_value(s, s->lower, true);
  set_constraint_box(s);
  return 0;
}

// Mirror of sl_lower: null means the maximum, and a request below the lower limit stops there.
// With lower 20, a request for 10 gives 20.
int sl_upper(object* o, void*, void* argument, void*) {
  slider* s = as_slider(o);
  const float v = argument ? *static_cast<const float*>(argument) : s->maximum;
  if (!finite(v)) return 0;
  s->upper = v > s->maximum ? s->maximum : v;
  if (s->upper < s->lower) s->upper = s->lower;
  if (s->value > s->upper) set_value(s, s->upper, true);
  set_constraint_box(s);
  return 0;
}

int sl_indicator_on(object* o, void*, void*, void*) {
  slider* s = as_slider(o);
  // The shown flag makes repeated on or off messages harmless to the picture: each draws or erases
  // once.
  if (!s->shown) {
    draw_my_indicator(s);
    s->shown = 255;
  }
  return 0;
}
// Off removes the indicator from the picture.
int sl_indicator_off(object* o, void*, void*, void*) {
  slider* s = as_slider(o);
  if (s->shown) {
    erase_my_indicator(s);
    s->shown = 0;
  }
  return 0;
}
// Widens the limits back to the full range. The value needs no change, since widening can't leave
// it outside.
int sl_clear(object* o, void*, void*, void*) {
  slider* s = as_slider(o);
  s->lower = s->minimum;
  s->upper = s->maximum;
  set_constraint_box(s);
  return 0;
}
int sl_enable(object* o, void*, void*, void*) {
  as_slider(o)->disabled = 0;
  return 0;
}
// Blocks new presses and the highlight on entry. Set and update messages still work, and a drag
// already under way goes on, as slider_loc_move doesn't look at this flag.
int sl_disable(object* o, void*, void*, void*) {
  as_slider(o)->disabled = 255;
  return 0;
}

// ---- integer slider ----

int is_set(object* o, void*, void* argument, void*) {
  // Integer sliders take a pointer to int here, where sl_set reads a float. The value is still
  // stored as a float, which is exact for whole numbers up to 16777216.
  if (argument) set_value(as_slider(o), static_cast<float>(*static_cast<const int*>(argument)), true);
  return 0;
}
int is_update(object* o, void*, void* argument, void*) {
  if (argument) set_value(as_slider(o), static_cast<float>(*static_cast<const int*>(argument)), false);
  return 0;
}
int is_get(object* o, void*, void* argument, void*) {
  // The cast loses no fraction, because is_set and indicator_value keep the value whole.
  if (argument) *static_cast<int*>(argument) = static_cast<int>(as_slider(o)->value);
  return 0;
}
int is_lower(object* o, void* sender, void* argument, void*) {
  // Here null is ignored, whereas sl_lower would take it as the minimum.
  if (!argument) return 0;
  float v = static_cast<float>(*static_cast<const int*>(argument));
  return sl_lower(o, sender, &v, nullptr);
}
int is_upper(object* o, void* sender, void* argument, void*) {
  if (!argument) return 0;
  float v = static_cast<float>(*static_cast<const int*>(argument));
  return sl_upper(o, sender, &v, nullptr);
}

// Builds a new class object on each call. The plain slider uses it as it is;
// create_integer_slider_class replaces the slots that deal in whole numbers.
object_class* make_slider_class() {
  ensure_demon_class();
  object_class* cls = create_demon_class();
  if (!cls) return nullptr;
  set_class_name(cls, "slider_class");
  cls->superclass = Demon_Class;
  cls->slots[kMsgDestroy] = sl_destroy;
  cls->slots[kMsgInit] = sl_init;
  cls->slots[kMsgSetValue] = sl_set;
  cls->slots[kMsgGetValue] = sl_get;
  cls->slots[kMsgUpdateValue] = sl_update;
  cls->slots[kMsgDemonDraw] = sl_draw;
  cls->slots[kMsgButton1Up] = slider_b1_up;
  // A double click acts as a press, so a quick second press also starts a drag.
  cls->slots[kMsgButton1Down] = cls->slots[kMsgButton1DoubleClick] = sl_b1_down;
  cls->slots[kMsgButton2Down] = sl_b2_down;
  cls->slots[kMsgBoxIn] = slider_box_in;
  cls->slots[kMsgBoxOut] = slider_box_out;
  cls->slots[kMsgLocatorMoved] = slider_loc_move;
  cls->slots[kMsgSliderLower] = sl_lower;
  cls->slots[kMsgSliderUpper] = sl_upper;
  cls->slots[kMsgSliderIndicatorOn] = sl_indicator_on;
  cls->slots[kMsgSliderIndicatorOff] = sl_indicator_off;
  cls->slots[kMsgSliderClearConstraints] = sl_clear;
  cls->slots[kMsgSliderEnable] = sl_enable;
  cls->slots[kMsgSliderDisable] = sl_disable;
  return cls;
}

// Sets up a new slider of either kind. Orientation, limits and the indicator procedures must be in
// place before val_to_ind, since span depends on all but the limits and the limits scale the
// value. The list becomes the slider's own, and sl_destroy frees it.
void fill_slider(slider* s, int w, int h, double minimum, double maximum, double value, int mode,
                 int orientation, ic* list, slider_transfer transfer) {
  init_demon(s);
  s->box[2] = s16(w);
  s->box[3] = s16(h);
  s->orientation = orientation;
  s->mode = mode;
  s->list = list;
  s->minimum = s->lower = static_cast<float>(minimum);
  s->maximum = s->upper = static_cast<float>(maximum);
  s->value = s->held = static_cast<float>(value);
  // Matches the ridge: 8 pixels along the bar and 3 less than the bar at each side. The drawing
  // procedures fill in the position.
  const int16_t rect[4] = {0, 0, s16(vertical(s) ? w - 6 : 8), s16(vertical(s) ? 8 : h - 6)};
  for (int i = 0; i < 4; ++i) s->cursor_rect[i] = s->indicator_rect[i] = rect[i];
  s->cursor_bitmap = s->indicator_bitmap = nullptr;
  s->cursor_saved = s->indicator_saved = nullptr;
  s->dragging = s->shown = s->entered = s->disabled = 0;
  s->cursor_draw = s->cursor_erase = x_cursor;
  s->draw = draw_bn;
  s->hilite = hilite_bn;
  s->dehilite = dehilite_bn;
  s->transfer = transfer ? transfer : lin_xfer;
  if (gl_inq_color_mode() == 1) {
    s->draw_indicator_proc = draw_ridged_indicator;
    s->erase_indicator_proc = erase_ridged_indicator;
  } else {
    s->draw_indicator_proc = draw_diamond;
    s->erase_indicator_proc = erase_diamond;
  }
  // val_to_ind leaves the indicator alone when minimum equals maximum, so it needs a definite
  // start.
  s->indicator = 0;
  val_to_ind(s);
  set_constraint_box(s);
}

}  // namespace

object_class* create_slider_class() { return make_slider_class(); }

// The plain class must come first, because the integer class takes Slider_Class as its superclass
// when it is built.
void ensure_integer_slider_class() {
  if (!Slider_Class) {
    register_class_globals(&Slider_Class, &Slider_Set);
    Slider_Class = create_slider_class();
  }
  if (!Integer_Slider_Class) {
    register_class_globals(&Integer_Slider_Class, &Integer_Slider_Set);
    Integer_Slider_Class = create_integer_slider_class();
  }
}

object_class* create_integer_slider_class() {
  object_class* cls = make_slider_class();
  if (!cls) return nullptr;
  set_class_name(cls, "integer slider class");
  cls->superclass = Slider_Class;
  cls->slots[kMsgSetValue] = is_set;
  cls->slots[kMsgGetValue] = is_get;
  cls->slots[kMsgUpdateValue] = is_update;
  cls->slots[kMsgButton1Up] = integer_slider_b1_up;
  cls->slots[kMsgLocatorMoved] = integer_slider_loc_move;
  cls->slots[kMsgSliderLower] = is_lower;
  cls->slots[kMsgSliderUpper] = is_upper;
  return cls;
}

// The unnamed int is ignored. Null st means the shared set, made on first use; the result is null
// when no object can be had.
slider* create_slider(set* st, int w, int h, int, double minimum, double maximum, double value,
                      int mode, int orientation, ic* list, slider_transfer transfer) {
  ensure_integer_slider_class();
  if (!Slider_Set) Slider_Set = create_set(sizeof(slider), 10, 10, Slider_Class);
  auto* s = static_cast<slider*>(create_display_object(st ? st : Slider_Set));
  if (!s) return nullptr;
  fill_slider(s, w, h, minimum, maximum, value, mode, orientation, list, transfer);
  return s;
}

slider* create_integer_slider(set* st, int w, int h, int minimum, int maximum, int value, int mode,
                              int orientation, ic* list, slider_transfer transfer) {
  ensure_integer_slider_class();
  if (!Integer_Slider_Set) Integer_Slider_Set = create_set(sizeof(slider), 10, 10, Integer_Slider_Class);
  auto* s = static_cast<slider*>(create_display_object(st ? st : Integer_Slider_Set));
  if (!s) return nullptr;
  fill_slider(s, w, h, minimum, maximum, value, mode, orientation, list, transfer);
  return s;
}

void lin_xfer(float*) {}

void cubed_xfer(float* f) {
  const float d = *f - 0.5f;
  *f = 4.0f * d * d * d + 0.5f;
}

// Finds the pixel place for the value, rounded to the nearest step. On a ridged bar from 0, 100
// long, with range 0..100, value 50 gives 90 * 0.5 = 45, plus 4 + 1, so 50. Equal limits would
// divide by zero, so the indicator is then left as it was.
void val_to_ind(slider* s) {
  if (s->maximum == s->minimum) return;
  const float t = (s->value - s->minimum) / (s->maximum - s->minimum);
  const int sp = span(s) > 0 ? span(s) : 0;
  const float st = static_cast<float>(sp) * t;
  s->indicator = static_cast<int32_t>(std::trunc(static_cast<double>(st) + 0.5)) + a0(s) + margin(s) + 1;
}

// Turns the indicator's place into a value: in the val_to_ind example, 50 gives (50 - 4 - 1) / 90
// = 0.5, then 50 again.
void ind_to_val(slider* s) {
  // A bar with no usable span has only its middle value.
  if (length(s) < 3 || span(s) <= 0) {
    s->value = (s->minimum + s->maximum) / 2;
    return;
  }
  float f = static_cast<float>(s->indicator - (a0(s) + margin(s)) - 1) / static_cast<float>(span(s));
  if (s->transfer) s->transfer(&f);
  // Clamped after the transfer, so that neither a place in the margin nor the transfer's result
  // can go past minimum or maximum.
  f = f < 0 ? 0 : (f > 1 ? 1 : f);
  s->value = s->minimum + f * (s->maximum - s->minimum);
}

// Finds the stretch of bar between the lower and upper limits, so it must be called again when
// either changes. It borrows value and indicator to run val_to_ind for each limit, then restores
// them. On a ridged bar from 0, 100 long, with range 0..100, limits 20 and 80 give places 23 and
// 77, hence a length of 55, both ends included.
void set_constraint_box(slider* s) {
  const float value = s->value;
  const int32_t indicator = s->indicator;
  s->value = s->lower;
  val_to_ind(s);
  const int p1 = s->indicator;
  s->value = s->upper;
  val_to_ind(s);
  const int p2 = s->indicator;
  s->value = value;
  s->indicator = indicator;
  if (vertical(s)) {
    const int16_t b[4] = {s->box[0], s16(p1), s->box[2], s16(p2 - p1 + 1)};
    for (int i = 0; i < 4; ++i) s->constraint_box[i] = b[i];
  } else {
    const int16_t b[4] = {s16(p1), s->box[1], s16(p2 - p1 + 1), s->box[3]};
    for (int i = 0; i < 4; ++i) s->constraint_box[i] = b[i];
  }
}

// A missing procedure falls back to the diamond, here and in erase_indicator, so the two stay a
// pair.
void draw_indicator(slider* s, int position) {
  (s->draw_indicator_proc ? s->draw_indicator_proc : draw_diamond)(s, position);
}

void erase_indicator(slider* s, int position) {
  (s->erase_indicator_proc ? s->erase_indicator_proc : erase_diamond)(s, position);
}

// Draws the resting indicator at s->indicator, with its own rectangle and saved screen.
void draw_my_indicator(slider* s) {
  set_win_do(s);
  run_indicator(s, true, s->indicator, s->indicator_rect, &s->indicator_bitmap, &s->indicator_saved);
}

void erase_my_indicator(slider* s) {
  set_win_do(s);
  run_indicator(s, false, s->indicator, s->indicator_rect, &s->indicator_bitmap, &s->indicator_saved);
}

// Draws four strips, each 2 pixels thick, covering p - 4 to p + 3. The rectangle gets a new
// position here; its size comes from fill_slider.
void draw_ridged_indicator(slider* s, int p) {
  const bool v = vertical(s);
  const int x = s->box[0], y = s->box[1], w = s->box[2], h = s->box[3];
  if (current_context.rect) {
    set_along(s, current_context.rect, p - 4);
    current_context.rect[v ? 0 : 1] = s16((v ? x : y) + 3);
  }
  const int values[4] = {138, 140, 138, 140};
  for (int k = 0; k < 4; ++k) {
    const int a = p - 4 + 2 * k;
    int16_t strip[4];
    if (v)
      strip[0] = s16(x + 3), strip[1] = s16(a), strip[2] = s16(w - 6), strip[3] = 2;
    else
      strip[0] = s16(a), strip[1] = s16(y + 3), strip[2] = 2, strip[3] = s16(h - 6);
    // A strip that would stick out of the bar is skipped whole, not cut; a bar too thin for the 3
    // pixel border gets none.
    const bool inside = strip[0] >= x && strip[1] >= y && strip[0] + strip[2] <= x + w &&
                        strip[1] + strip[3] <= y + h && strip[2] > 0 && strip[3] > 0;
    if (inside) gl_fill_box(strip, values[k]);
  }
}

// Takes no notice of the position: it repaints the bar, which removes an indicator wherever it
// stood. The flag is cleared first, so the highlight repaint is used once for each time it is set.
void erase_ridged_indicator(slider* s, int) {
  if (s->hilited) {
    s->hilited = 0;
    if (s->hilite) s->hilite(s);
  } else if (s->draw) {
    s->draw(s);
  }
}

void draw_diamond(slider* s, int p) {
  const bool v = vertical(s);
  const int x = s->box[0], y = s->box[1], w = s->box[2], h = s->box[3];
  int16_t* r = current_context.rect;
  if (r) {
    if (v)
      r[0] = s16(x), r[1] = s16(p - 3), r[2] = s16(w), r[3] = 7;
    else
      r[0] = s16(p - 3), r[1] = s16(y), r[2] = 7, r[3] = s16(h);
    // The screen must be saved before the lines are drawn, or erase_diamond would put the diamond
    // back. The previous save is freed first.
    if (current_context.saved) {
      gl_delete_rect(*current_context.saved);
      *current_context.saved = gl_save_rect(r);
    }
  }
  gl_set_draw_value(135);
  // The fifth point repeats the first, so that four lines close the outline.
  int16_t pts[5][2];
  if (v) {
    const int c = x + w / 2;
    const int16_t q[5][2] = {{s16(x), s16(p)}, {s16(c), s16(p + 3)}, {s16(x + w - 1), s16(p)},
                             {s16(c), s16(p - 3)}, {s16(x), s16(p)}};
    std::copy(&q[0][0], &q[0][0] + 10, &pts[0][0]);
  } else {
    const int c = y + h / 2;
    const int16_t q[5][2] = {{s16(p), s16(y)}, {s16(p + 3), s16(c)}, {s16(p), s16(y + h - 1)},
                             {s16(p - 3), s16(c)}, {s16(p), s16(y)}};
    std::copy(&q[0][0], &q[0][0] + 10, &pts[0][0]);
  }
  for (int i = 0; i < 4; ++i) gl_draw_line(pts[i], pts[i + 1]);
}

// Puts back the pixels saved by draw_diamond, and does nothing if there are none. The save is kept
// until the next draw or sl_destroy frees it.
void erase_diamond(slider* s, int p) {
  int16_t* r = current_context.rect;
  if (!r || !current_context.saved || !*current_context.saved) return;
  if (vertical(s))
    r[1] = s16(p - 3);
  else
    r[0] = s16(p - 3);
  gl_draw_rect(*current_context.saved);
}

namespace {

// Draws the bitmap centred on p along the bar and on the bar's middle across it: 16 pixels wide at
// p = 50, it starts at 42 on a horizontal bar.
void draw_cursor_rect(slider* s, int p) {
  int16_t* r = current_context.rect;
  bitmap* b = current_context.bits ? *current_context.bits : nullptr;
  if (!r || !b) return;
  const bool v = vertical(s);
  const int c = v ? s->box[0] + s->box[2] / 2 : s->box[1] + s->box[3] / 2;
  r[2] = b->width;
  r[3] = b->height;
  if (v)
    r[0] = s16(c - b->width / 2), r[1] = s16(p - b->height / 2);
  else
    r[0] = s16(p - b->width / 2), r[1] = s16(c - b->height / 2);
  if (current_context.saved) {
    gl_delete_rect(*current_context.saved);
    *current_context.saved = gl_save_rect(r);
  }
  int16_t ox = 0, oy = 0;
  // The window's origin is subtracted from the rectangle for the write, whose last corner is
  // inclusive, hence the - 1.
  gl_win_orig_wid(s->window, &ox, &oy);
  std::string bytes(static_cast<size_t>(b->width) * b->height * 4, '\0');
  for (size_t i = 0; i < static_cast<size_t>(b->width) * b->height; ++i)
    gfx::abgr_bytes(b->pixels[i], reinterpret_cast<uint8_t*>(&bytes[4 * i]));
  gl_rect_write(r[0] - ox, r[1] - oy, r[0] - ox + b->width - 1, r[1] - oy + b->height - 1,
                reinterpret_cast<const uint8_t*>(bytes.data()));
}

// With nothing saved it repaints the whole bar instead.
void erase_cursor_rect(slider* s, int) {
  if (current_context.saved && *current_context.saved)
    gl_draw_rect(*current_context.saved);
  else
    erase_ridged_indicator(s, 0);
}

}  // namespace

// Returns 0 and leaves the slider unchanged if the icon can't be made. Otherwise both procedures
// are swapped together, and the cursor and resting indicator share one bitmap.
int set_slider_cursor_icon(slider* s, const char* name) {
  icon* i = create_icon(nullptr, name, 0, 0, 40, 40, 0, 0, nullptr, nullptr);
  if (!i) return 0;
  s->draw_indicator_proc = draw_cursor_rect;
  s->erase_indicator_proc = erase_cursor_rect;
  s->cursor_bitmap = s->indicator_bitmap = i->bits;
  delete_object(i);
  return 1;
}

int slider_box_in(object* o, void* sender, void* record, void* extra) {
  return sl_box_in(o, sender, record, extra);
}
int slider_box_out(object* o, void* sender, void* record, void* extra) {
  return sl_box_out(o, sender, record, extra);
}

// The cursor follows the locator with or without a drag; the value changes and is reported during
// a drag.
int slider_loc_move(object* o, void*, void* argument, void*) {
  slider* s = as_slider(o);
  if (!widget_visible(s)) return 0;
  set_win_do(s);
  int16_t point[2];
  event_point(s, rec(argument), point);
  clamp_ridged(s, point);
  move_cursor_to(s, point, 2);
  if (!s->dragging) return 0;
  // Read from cursor_pos after the move, not from the raw point, so the value agrees with where
  // the cursor is recorded.
  s->indicator = along(s, s->cursor_pos);
  ind_to_val(s);
  if (s->mode != 1) s->held = s->value;
  report(s);
  return 0;
}

// Ends a drag begun by sl_b1_down; without one it does nothing, which keeps the event filter's
// push and pop paired.
int slider_b1_up(object* o, void*, void* argument, void*) {
  slider* s = as_slider(o);
  if (!widget_input_on(s) || !widget_visible(s) || !s->dragging) return 0;
  int16_t point[2];
  event_point(s, rec(argument), point);
  s->dragging = 0;
  // The drag cursor is taken away while its procedures are still set, and the resting indicator
  // drawn in its place, before the ordinary cursor returns.
  move_cursor_to(s, s->cursor_pos, 0);
  draw_my_indicator(s);
  pop_event_filter();
  s->cursor_draw = s->cursor_erase = x_cursor;
  move_cursor_to(s, point, 1);
  // In mode 1 the slider springs back: pressed at 50 and dragged to 80, it returns to 50 and
  // reports that. Other modes report nothing here, since the press and the moves already did.
  if (s->mode == 1) {
    s->value = s->held;
    erase_my_indicator(s);
    val_to_ind(s);
    draw_my_indicator(s);
    report(s);
  }
  return 0;
}

int integer_slider_b1_up(object* o, void* sender, void* record, void* extra) {
  return slider_b1_up(o, sender, record, extra);
}

// Drags in whole steps. With range 0..10 over a span of 90, whole numbers lie 9 pixels apart: on a
// ridged bar from 0, place 30 gives 2.78, rounded to 3, which puts the indicator at 32.
int integer_slider_loc_move(object* o, void*, void* argument, void*) {
  slider* s = as_slider(o);
  if (!widget_visible(s)) return 0;
  set_win_do(s);
  int16_t point[2];
  event_point(s, rec(argument), point);
  clamp_ridged(s, point);
  if (!s->dragging) {
    move_cursor_to(s, point, 2);
    return 0;
  }
  s->indicator = along(s, point);
  indicator_value(s);
  val_to_ind(s);
  // While the snapped place is still the cursor's, nothing is redrawn or reported, so small moves
  // within a step stay silent.
  if (s->indicator == along(s, s->cursor_pos)) return 0;
  set_along(s, point, s->indicator);
  move_cursor_to(s, point, 2);
  if (s->mode != 1) s->held = s->value;
  report(s);
  return 0;
}

}  // namespace orvane
