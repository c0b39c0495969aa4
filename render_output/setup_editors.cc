// The Preview Setup and Sketch Setup windows: a value record, the window's
// get, set, update, show and close procedures, an optional title bar with
// accept and undo, and the caller's change handler.
#include "render_output/setup_editors.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/truth.h"
#include "core/window_demon.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"

namespace orvane::rendering {

namespace {

// These lists own the editor records. Each record is allocated by itself, so its address holds
// while the list grows; the windows, the slider callbacks and registered all keep raw pointers to
// it. Closing a window does not remove its record.
std::vector<std::unique_ptr<preview_editor_state>> previews;
std::vector<std::unique_ptr<speed_editor_state>> speeds;
// The window that notify_preview_editor_resolution reaches: the newest.
preview_editor_state* registered = nullptr;


// The help switch is off while a window is built.
struct help_off {
  // Holds the switch as it was, so that leaving the scope by any return puts back the caller's
  // setting instead of turning help on.
  int16_t before = 0;
  help_off() {
    getHelp(&before);
    setHelp(0);
  }
  ~help_off() { setHelp(before); }
};

// The text is stored even while the label is hidden, so it is current when the window is next
// drawn. The demon must really be a text_demon, as the cast does not check.
void set_label(demon* label, const char* text) {
  if (!label) return;
  copy_bounded(static_cast<text_demon*>(label)->text, kTextDemonSize, text);
  if (widget_visible(label)) draw_self(label);
}

// The format must take exactly one int.
void percent_label(demon* label, const char* format, int value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  set_label(label, text);
}

slider* as_slider(demon* d) { return static_cast<slider*>(d); }

void redraw(demon* d) {
  if (d && widget_visible(d)) draw_self(d);
}

// The slider shows v without telling its listeners.
void show_on_slider(demon* d, float v) {
  slider* sl = as_slider(d);
  if (!sl) return;
  sl->value = v;
  val_to_ind(sl);
  redraw(sl);
}

// Leaves the slider's value alone, so callers bring it inside the new range themselves.
void set_range(slider* sl, float minimum, float maximum) {
  sl->minimum = sl->lower = minimum;
  sl->maximum = sl->upper = maximum;
  set_constraint_box(sl);
}

// Adding a half before the cut rounds to the nearest for values of zero or more: 0.456 becomes
// 46.1, then 46, which round_scale turns into 0.46.
int hundredths(float v) { return static_cast<int>(v * 100.0f + 0.5f); }
float round_scale(float v) { return static_cast<float>(hundredths(v)) / 100.0f; }

// A full size below 1 fits as 1.
float full(int32_t v) { return v < 1 ? 1.0f : static_cast<float>(v); }

// The largest scale at which the whole picture fits the screen less 20 pixels across and 250 down,
// never above 1. On a 1280 by 1024 screen a 1440 by 972 picture gives 1260 / 1440 = 0.875 and 774
// / 972 = 0.796, so 0.796 is the answer; 720 by 486 would allow 1.59 and gets 1.
float largest_scale(const preview_editor_state* s) {
  int16_t screen[2] = {1280, 1024};
  gl_inq_screen_size(screen);
  const float w = static_cast<float>(screen[0] - 20), h = static_cast<float>(screen[1] - 250);
  float largest = w / full(s->size[0]);
  if (h / full(s->size[1]) < largest) largest = h / full(s->size[1]);
  return largest > 1 ? 1 : largest;
}

void preview_label(preview_editor_state* s, float v) { percent_label(s->label, "Resolution: %d%%", hundredths(v)); }

void call(setup_editor_change change, void* argument) {
  if (change) change(argument);
}

// ---- Preview Setup procedures ----

preview_editor_state* preview_of(object* o) { return preview_editor_state_of(static_cast<demon*>(o)); }

int preview_get(object* o, void*, void* out, void*) {
  preview_editor_state* s = preview_of(o);
  if (s && out) *static_cast<preview_editor_value*>(out) = s->value;
  return 0;
}

int preview_update(object* o, void*, void* value, void*) {
  preview_editor_state* s = preview_of(o);
  if (s && value) preview_editor_update(s, *static_cast<const preview_editor_value*>(value));
  return 0;
}

// The handler runs after the value is in place. It can run twice for one set:
// preview_editor_update calls it as well when the fit had to move the scale.
int preview_set(object* o, void* sender, void* value, void*) {
  preview_editor_state* s = preview_of(o);
  if (!s || !value) return 0;
  preview_update(o, sender, value, nullptr);
  call(s->change, s->argument);
  return 0;
}

// Running the update first refits the scale, so a full size changed while the window was hidden is
// taken in. It also makes the value shown the new undo point.
int preview_show(object* o, void* sender, void* record, void*) {
  preview_editor_state* s = preview_of(o);
  if (!s) return 0;
  const preview_editor_value v = s->value;
  preview_editor_update(s, v);
  return popup_iris_window(o, sender, record);
}

// Moves the undo point to the current value even when the window is already down; only the
// pushdown depends on popped.
int preview_close(object* o, void* sender, void* record, void*) {
  preview_editor_state* s = preview_of(o);
  if (!s) return 0;
  s->saved = s->value;
  if (s->window->popped) pushdown_iris_window(o, sender, record);
  return 0;
}

// ---- Sketch Setup procedures ----

speed_editor_state* speed_of(object* o) { return speed_editor_state_of(static_cast<demon*>(o)); }

int speed_get(object* o, void*, void* out, void*) {
  speed_editor_state* s = speed_of(o);
  if (s && out) *static_cast<speed_editor_value*>(out) = s->value;
  return 0;
}

int speed_update(object* o, void*, void* value, void*) {
  speed_editor_state* s = speed_of(o);
  if (s && value) speed_editor_update(s, *static_cast<const speed_editor_value*>(value));
  return 0;
}

// Reports once, since speed_editor_update never calls the handler itself.
int speed_set(object* o, void* sender, void* value, void*) {
  speed_editor_state* s = speed_of(o);
  if (!s || !value) return 0;
  speed_update(o, sender, value, nullptr);
  call(s->change, s->argument);
  return 0;
}

int speed_show(object* o, void* sender, void* record, void*) {
  speed_editor_state* s = speed_of(o);
  if (!s) return 0;
  const speed_editor_value v = s->value;
  speed_editor_update(s, v);
  return popup_iris_window(o, sender, record);
}

int speed_close(object* o, void* sender, void* record, void*) {
  speed_editor_state* s = speed_of(o);
  if (!s) return 0;
  s->saved = s->value;
  if (s->window->popped) pushdown_iris_window(o, sender, record);
  return 0;
}

// Goes through speed_editor_take_slider so that a button and the slider report in the same way;
// the speed is therefore read from the slider again on each click.
void set_quality(void* state, int quality) {
  auto* s = static_cast<speed_editor_state*>(state);
  if (!s) return;
  s->value.quality = quality;
  speed_editor_take_slider(s);
}
// One button going off means the same quality as the other coming on, so the result does not
// depend on which of the two handlers the radio group runs first.
void best_on(void* state) { set_quality(state, 1); }
void best_off(void* state) { set_quality(state, 0); }
void fast_on(void* state) { set_quality(state, 0); }
void fast_off(void* state) { set_quality(state, 1); }

// Replaces five of the window's procedures. They find their record by searching the lists for the
// window, not through user_data, so until the record is listed they find nothing and return 0.
iris_window_demon* window_with(int x, int y, int w, int h, const char* title, method get, method set,
                               method update, method show, method close, void* state) {
  iris_window_demon* win = create_iris_window_demon_pushed(nullptr, x, y, w, h, title, nullptr, nullptr);
  if (!win) return nullptr;
  win->user_data = state;
  win->procedures[kGenGet] = get;
  win->procedures[kGenSet] = set;
  win->procedures[kGenUpdate] = update;
  win->procedures[kGenPop] = show;
  win->procedures[kGenDestroy] = close;
  return win;
}

}  // namespace

// ---- Preview Setup ----

preview_editor_state* preview_editor_state_of(demon* window) {
  for (const auto& s : previews)
    if (window && s->window == window) return s.get();
  return nullptr;
}

demon* add_preview_editor(int x, int y, int, setup_editor_change change, void* argument, int32_t* size,
                          int no_title) {
  if (!size) return nullptr;
  help_off quiet;
  auto owned = std::make_unique<preview_editor_state>();
  preview_editor_state* s = owned.get();
  s->size = size;
  s->change = change;
  s->argument = argument;
  // Only the low 16 bits of no_title count.
  const bool titled = static_cast<int16_t>(no_title) == 0;
  iris_window_demon* w = window_with(x, y, 300, titled ? 80 : 175, "Preview Setup", preview_get, preview_set,
                                     preview_update, preview_show, preview_close, s);
  if (!w) return nullptr;
  s->window = w;
  // The starting scale fits the picture into 360 by 243: 720 by 486 gives 0.5 on both sides, 1440
  // by 486 gives 0.25. A small picture starts above 1, as 180 by 100 does with 2, and
  // preview_editor_fit below brings it down.
  float scale = 360.0f / full(size[0]);
  if (243.0f / full(size[1]) < scale) scale = 243.0f / full(size[1]);
  s->value = {scale, 1, 0};
  s->saved = s->value;
  char text[64];
  std::snprintf(text, sizeof text, "Resolution: %d%%", hundredths(scale));
  s->label = addLabelWidget(w, text, 0, 0, 150, 30, 0, 0, 0, 0, nullptr);
  s->slider = addSlider(w, 150, 0, 150, 30, 0, 0, 1, scale, preview_editor_slider_moved, s);
  if (titled) addYesNoTitleSubWindow(w, 0, 30, 300, "Preview Setup", preview_editor_check, s, preview_editor_undo, s);
  // The move hands over ownership only; s still points to the same record.
  previews.push_back(std::move(owned));
  preview_editor_fit(s);
  registered = s;
  return w;
}

void preview_editor_fit(preview_editor_state* s) {
  slider* sl = s ? as_slider(s->slider) : nullptr;
  if (!sl) return;
  const float largest = largest_scale(s);
  // Keeps each side at 50 pixels or more. The extra 0.005 covers the later rounding to hundredths:
  // for a height of 486, 50 / 486 = 0.1029 would round to 0.10, or 48.6 pixels, while 0.1079
  // rounds to 0.11, or 53.
  float smallest = 50.0f / full(s->size[0]) + 0.005f;
  if (50.0f / full(s->size[1]) + 0.005f > smallest) smallest = 50.0f / full(s->size[1]) + 0.005f;
  if (smallest < 0) smallest = 0;
  // The smallest is applied last, so it wins when the two limits cross. A 40 by 40 picture has a
  // smallest of 1.255 and a largest of 1: the slider then stands at 1.255, disabled.
  if (sl->value > largest) sl->value = largest;
  if (s->value.scale > largest) s->value.scale = largest;
  if (sl->value < smallest) sl->value = smallest;
  if (s->value.scale < smallest) s->value.scale = smallest;
  if (smallest > largest) {
    set_range(sl, smallest, smallest);
    send_message(sl, kMsgSliderDisable);
  } else {
    set_range(sl, smallest, largest);
    send_message(sl, kMsgSliderEnable);
  }
  val_to_ind(sl);
  redraw(sl);
}

void preview_editor_update(preview_editor_state* s, const preview_editor_value& value) {
  if (!s) return;
  s->value = value;
  // The undo point keeps the scale as it was given, before rounding and fitting; an undo sends it
  // through both again.
  s->saved = value;
  s->value.scale = round_scale(s->value.scale);
  const float rounded = s->value.scale;
  preview_editor_fit(s);
  show_on_slider(s->slider, s->value.scale);
  preview_label(s, s->value.scale);
  // Even an update without a set reports when the fit moved the scale, because the caller's idea
  // of the value is then out of date.
  if (s->value.scale != rounded) call(s->change, s->argument);
}

void preview_editor_slider_moved(void* state) {
  auto* s = static_cast<preview_editor_state*>(state);
  if (!s || !s->slider) return;
  preview_label(s, as_slider(s->slider)->value);
  preview_editor_take_slider(s);
}

// Takes the scale rounded to hundredths, which matches the percentage that preview_label shows for
// the same slider position.
void preview_editor_take_slider(preview_editor_state* s) {
  if (!s || !s->slider) return;
  s->value.scale = round_scale(as_slider(s->slider)->value);
  call(s->change, s->argument);
}

void preview_editor_check(void* state) {
  auto* s = static_cast<preview_editor_state*>(state);
  if (s) preview_close(s->window, nullptr, nullptr, nullptr);
}

void preview_editor_undo(void* state) {
  auto* s = static_cast<preview_editor_state*>(state);
  if (!s) return;
  // Passes a copy, because an update writes s->saved. The call below is needed since an update
  // reports only a scale moved by the fit.
  preview_editor_value saved = s->saved;
  updateWidgetValue(s->window, &saved);
  call(s->change, s->argument);
}

int notify_preview_editor_resolution(int width, int height) {
  preview_editor_state* s = registered;
  if (!s) return 0;
  // With the third word zero the new size is dropped, yet the answer is still kTrue because a
  // window is registered.
  if (!s->size[2] || !s->slider) return kTrue;
  // Writes into the caller's own size record, which later fits read.
  s->size[0] = width;
  s->size[1] = height;
  slider* sl = as_slider(s->slider);
  const float largest = largest_scale(s);
  // The smallest stays; a largest below it would leave the slider an empty
  // range, so it then holds the smallest, disabled, as a fit does.
  if (largest < sl->minimum) {
    set_range(sl, sl->minimum, sl->minimum);
    send_message(sl, kMsgSliderDisable);
  } else {
    set_range(sl, sl->minimum, largest);
  }
  // A scale is only ever lowered here. Going from 720 by 486 to 1440 by 972 on a 1280 by 1024
  // screen cuts the largest from 1 to 0.796, so a scale of 1 becomes 0.796, labelled 80%, and the
  // handler is told; a scale of 0.5 stays and nothing is reported.
  if (s->value.scale > sl->maximum) {
    s->value.scale = sl->maximum;
    sl->value = sl->maximum;
    val_to_ind(sl);
    preview_label(s, s->value.scale);
    call(s->change, s->argument);
  }
  redraw(sl);
  return kTrue;
}

// ---- Sketch Setup ----

speed_editor_state* speed_editor_state_of(demon* window) {
  for (const auto& s : speeds)
    if (window && s->window == window) return s.get();
  return nullptr;
}

demon* add_speed_editor(int x, int y, int speed, setup_editor_change change, void* argument, int unused,
                        int no_title) {
  help_off quiet;
  auto owned = std::make_unique<speed_editor_state>();
  speed_editor_state* s = owned.get();
  s->change = change;
  s->argument = argument;
  s->unused = unused;
  // Quality starts at 1, which has to agree with the button states below: 255 for Best Resizing
  // and 0 for Fast Resizing.
  s->value = {speed, 1};
  s->saved = s->value;
  const bool titled = static_cast<int16_t>(no_title) == 0;
  iris_window_demon* w = window_with(x, y, 300, titled ? 170 : 175, "Sketch Setup", speed_get, speed_set,
                                     speed_update, speed_show, speed_close, s);
  if (!w) return nullptr;
  s->window = w;
  s->radio = addRadioButtonWidget(w, 0, 0, 0, 0);
  // Both buttons are made without a parent and then handed to the radio group. The record is
  // passed twice, once for the on handler and once for the off handler.
  s->best = widget_add_button(nullptr, 0, 0, 150, 30, "Best Resizing", 2, 255, best_on, best_off, s, s);
  s->fast = widget_add_button(nullptr, 0, 0, 150, 30, "Fast Resizing", 2, 0, fast_on, fast_off, s, s);
  addRadioButton(s->best, s->radio);
  addRadioButton(s->fast, s->radio);
  addLabelWidget(w, "Speed", 0, 30, 100, 30, 0, 0, 0, 0, nullptr);
  addLabelWidget(w, "fast                              slow", 100, 30, 200, 30, 0, 0, 0, 0, nullptr);
  char text[32];
  std::snprintf(text, sizeof text, "%d%%", speed);
  s->percent_label = addLabelWidget(w, text, 0, 60, 100, 30, 0, 0, 0, 0, nullptr);
  s->slider = addSlider(w, 100, 60, 200, 30, 0, 0, 100, static_cast<float>(speed), speed_editor_slider_moved, s);
  addLabelWidget(w, "Quality", 0, 90, 100, 30, 0, 0, 0, 0, nullptr);
  addLabelWidget(w, "low                               high", 100, 90, 200, 30, 0, 0, 0, 0, nullptr);
  if (titled) addYesNoTitleSubWindow(w, 0, 120, 300, "Sketch Setup", speed_editor_check, s, speed_editor_undo, s);
  speeds.push_back(std::move(owned));
  return w;
}

void speed_editor_update(speed_editor_state* s, const speed_editor_value& value) {
  if (!s) return;
  s->value = value;
  s->saved = value;
  show_on_slider(s->slider, static_cast<float>(value.speed));
  percent_label(s->percent_label, "%d%%", value.speed);
  // The buttons change look only: their handlers would report the change.
  send_message(s->radio, kMsgUpdateValue, nullptr, value.quality ? s->best : s->fast);
  redraw(s->best);
  redraw(s->fast);
}

void speed_editor_slider_moved(void* state) {
  auto* s = static_cast<speed_editor_state*>(state);
  if (!s || !s->slider) return;
  // The cast drops the fraction, as speed_editor_take_slider does, so label and stored speed
  // agree: 37.9 gives 37 in both.
  percent_label(s->percent_label, "%d%%", static_cast<int>(as_slider(s->slider)->value));
  speed_editor_take_slider(s);
}

void speed_editor_take_slider(speed_editor_state* s) {
  if (!s || !s->slider) return;
  s->value.speed = static_cast<int>(as_slider(s->slider)->value);
  call(s->change, s->argument);
}

void speed_editor_check(void* state) {
  auto* s = static_cast<speed_editor_state*>(state);
  if (s) speed_close(s->window, nullptr, nullptr, nullptr);
}

// Goes back to the value at the last show, update or close, whichever came latest, and tells the
// caller.
void speed_editor_undo(void* state) {
  auto* s = static_cast<speed_editor_state*>(state);
  if (!s) return;
  speed_editor_value saved = s->saved;
  updateWidgetValue(s->window, &saved);
  call(s->change, s->argument);
}

// Drops the registration only, so notify_preview_editor_resolution answers 0 until a new Preview
// Setup window is made. The records stay in their lists, and pointers to them held by windows and
// sliders still hold.
void setup_editors_forget() { registered = nullptr; }

}  // namespace orvane::rendering
