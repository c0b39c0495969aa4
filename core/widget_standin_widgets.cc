/*
 * Supplies a slider and a button that work without drawing, for use while no widget library is
 * installed. The slider's class is built on first creation; its message handlers keep a domain and
 * an interval and pass each accepted interval to the receivers in its change list. The button is a
 * generic demon that carries its press callback in user_data. Both release what they own and then
 * end in demon_destroy.
 */
#include "core/widget_standin_widgets.h"

#include <algorithm>

#include "core/demon.h"
#include "core/generic_demon.h"
#include "core/ic.h"

namespace orvane {

namespace {

struct standin_slider : demon {
  float domain[2];
  float interval[2];
  int32_t mode;
  ic* change_list;
};

object_class* Standin_Slider_Class = nullptr;
set* Standin_Slider_Set = nullptr;

standin_slider* as_slider(object* o) { return static_cast<standin_slider*>(o); }

void deliver(standin_slider* s) {
  // An entry with its own argument sends that; otherwise the receiver gets a pointer to the
  // slider's live pair of floats, not a copy.
  for (ic* e = s->change_list; e; e = e->next)
    send_message(e->receiver, e->code, s, e->argument ? e->argument : s->interval);
}

void set_interval(standin_slider* s, const float* pair, int mode) {
  float lo = pair[0], hi = pair[1];
  // Written as a negation so that NaN is refused along with reversed and too narrow pairs; a
  // refused pair changes nothing and sends nothing.
  if (!(hi - lo >= 0.01f)) return;
  // Mode bits ask the slider to keep the interval inside the domain.
  if (mode) {
    // The width is kept while shifting: in a domain of 0 to 10 the pair 8 to 12 becomes 6 to 10. A
    // pair at least as wide as the domain becomes the whole domain.
    const float width = hi - lo, span = s->domain[1] - s->domain[0];
    if (width >= span) {
      lo = s->domain[0];
      hi = s->domain[1];
    } else if (lo < s->domain[0]) {
      lo = s->domain[0];
      hi = lo + width;
    } else if (hi > s->domain[1]) {
      hi = s->domain[1];
      lo = hi - width;
    }
  }
  s->interval[0] = lo;
  s->interval[1] = hi;
  deliver(s);
}

int slider_destroy(object* o, void* sender, void* argument, void* extra) {
  // The slider owns its change list, including one handed over at creation.
  destroy_iclist(&as_slider(o)->change_list);
  return demon_destroy(o, sender, argument, extra);
}

int slider_set(object* o, void*, void* argument, void*) {
  if (argument) set_interval(as_slider(o), static_cast<const float*>(argument), as_slider(o)->mode);
  return 1;
}

int slider_get(object* o, void*, void* argument, void*) {
  if (argument) std::copy_n(as_slider(o)->interval, 2, static_cast<float*>(argument));
  return 1;
}

int slider_set_domain(object* o, void*, void* argument, void*) {
  if (!argument) return 1;
  standin_slider* s = as_slider(o);
  const float* given = static_cast<const float*>(argument);
  float pair[2] = {given[0], given[1]};
  s->domain[0] = pair[0];
  s->domain[1] = pair[1];
  // An old end that lies in the new domain is kept, and the other takes the new domain's end:
  // interval 2 to 8 under a new domain of 5 to 20 becomes 5 to 8.
  for (int i = 0; i < 2; ++i)
    if (s->interval[i] >= s->domain[0] && s->interval[i] <= s->domain[1]) pair[i] = s->interval[i];
  set_interval(s, pair, 0);
  return 1;
}

struct button_action {
  callback_function on;
  void* on_argument;
};

int button_down(object* o, void*, void*, void*) {
  auto* action = static_cast<button_action*>(static_cast<demon*>(o)->user_data);
  if (action && action->on) action->on(action->on_argument);
  return 0;
}

int button_destroy(object* o, void* sender, void* argument, void* extra) {
  auto* d = static_cast<demon*>(o);
  // The action comes from standin_add_button and is reached through the demon, so it is freed
  // before demon_destroy ends the demon.
  delete static_cast<button_action*>(d->user_data);
  d->user_data = nullptr;
  return demon_destroy(o, sender, argument, extra);
}

}  // namespace

demon* standin_create_interval_slider(set* s, int width, int height, double domain_min,
                                      double domain_max, double interval_min, double interval_max,
                                      int mode, int, double, int, double, int, ic* change_list) {
  if (!Standin_Slider_Class) {
    register_class_globals(&Standin_Slider_Class, &Standin_Slider_Set);
    Standin_Slider_Class = create_demon_class();
    if (!Standin_Slider_Class) return nullptr;
    set_class_name(Standin_Slider_Class, "interval slider stand-in ");
    Standin_Slider_Class->superclass = Demon_Class;
    Standin_Slider_Class->slots[kMsgDestroy] = slider_destroy;
    Standin_Slider_Class->slots[kMsgSetValue] = slider_set;
    Standin_Slider_Class->slots[kMsgGetValue] = slider_get;
    Standin_Slider_Class->slots[kMsgDemonDraw] = no_draw;
    Standin_Slider_Class->slots[kMsgIntervalSetDomain] = slider_set_domain;
  }
  if (!Standin_Slider_Set)
    Standin_Slider_Set = create_set(sizeof(standin_slider), 4, 2, Standin_Slider_Class);
  // The result is used as a standin_slider at once, so a set passed in must yield objects of at
  // least that size.
  auto* d = static_cast<standin_slider*>(create_display_object(s ? s : Standin_Slider_Set));
  if (!d) return nullptr;
  init_demon(d);
  d->box[2] = static_cast<int16_t>(width);
  d->box[3] = static_cast<int16_t>(height);
  d->domain[0] = static_cast<float>(domain_min);
  d->domain[1] = static_cast<float>(domain_max);
  // Stored directly rather than through set_interval, so creation notifies no receiver and applies
  // neither the minimum width nor the clamping.
  d->interval[0] = static_cast<float>(interval_min);
  d->interval[1] = static_cast<float>(interval_max);
  d->mode = mode;
  d->change_list = change_list;
  return d;
}

// The class check keeps the cast away from demons that lack the field; they answer null, as does a
// null slider.
ic** standin_interval_slider_change_list(demon* slider) {
  return slider && slider->cls == Standin_Slider_Class ? &as_slider(slider)->change_list : nullptr;
}

demon* standin_add_button(demon* parent, int x, int y, int width, int height, const char*, int,
                          int state, callback_function on, callback_function, void* on_argument,
                          void*) {
  generic_demon* b = create_generic_demon(nullptr, width, height);
  if (!b) return nullptr;
  b->hilited = static_cast<int16_t>(state);
  b->draw = nullptr;
  b->erase = nullptr;
  b->user_data = new button_action{on, on_argument};
  b->procedures[kGenB1Down] = button_down;
  b->procedures[kGenDestroy] = button_destroy;
  // Without a parent the button is returned unattached, and placing it is left to the caller.
  if (parent) {
    set_demon(b, parent, x, y);
    add_demon(b, parent);
  }
  return b;
}

void standin_draw_widget(demon* widget) {
  if (!widget || getQuibBatchMode()) return;
  set_win_do(widget);
  send_message(widget, kMsgDemonDraw);
}

// Unlike drawing, this runs in batch mode as well.
void standin_destroy_widget(demon* widget) {
  if (!widget) return;
  set_win_do(widget);
  send_message(widget, kMsgDestroy);
}

}  // namespace orvane
