// Radio button groups: keep one of their switches on.

#include <algorithm>

#include "widgets/classes/widgets.h"

namespace orvane {

// The first create_radio_button call fills the class and its default set; both pointers go to
// register_class_globals before the class is built.
object_class* Radio_Button_Class = nullptr;
set* Radio_Button_Set = nullptr;

namespace {

radio_button* as_group(object* o) { return static_cast<radio_button*>(o); }

// Frees the group's own list while the object is still whole, then lets demon_destroy finish and
// returns its result.
int group_destroy(object* o, void* sender, void* argument, void* extra) {
  destroy_iclist(&as_group(o)->list);
  return demon_destroy(o, sender, argument, extra);
}

// The argument is the switch to turn on, or null to leave none on. If A is current and B reports
// itself, A gets kMsgToggleOff and B becomes current without a message, being the sender. current
// changes before kMsgToggleOn goes out, so the report that comes back from the new switch finds n
// == current and stops there.
int group_set(object* o, void* sender, void* argument, void*) {
  radio_button* g = as_group(o);
  auto* n = static_cast<toggleswitch*>(argument);
  if (n == g->current) return 0;
  if (g->current) send_message(g->current, kMsgToggleOff, g);
  g->current = n;
  if (n && sender != n) send_message(n, kMsgToggleOn, g);
  return 0;
}

// Makes the same choice as group_set but writes 255 or 0 straight into the kids' state, sending no
// toggle messages. A null argument turns them all off. The class test covers Toggleswitch_Class
// and its direct subclasses; other kids are left alone.
int group_update(object* o, void*, void* argument, void*) {
  radio_button* g = as_group(o);
  g->current = static_cast<toggleswitch*>(argument);
  for (demon* k = g->first_kid; k; k = k->next_sibling)
    if (k->cls == Toggleswitch_Class || k->cls->superclass == Toggleswitch_Class)
      static_cast<toggleswitch*>(k)->state = k == g->current ? 255 : 0;
  return 0;
}

int group_draw(object* o, void*, void* argument, void*) {
  radio_button* g = as_group(o);
  auto* record = static_cast<event*>(argument);
  // Without a record the kids get a local event with propagate set, while demon_next_do below
  // still receives the caller's record, even a null one.
  if (widget_visible(g) && g->first_kid) {
    event e{};
    e.code = kMsgDemonDraw;
    e.propagate = 255;
    send_message(g->first_kid, kMsgDemonDraw, g, record ? record : &e);
  }
  return demon_next_do(g, nullptr, record);
}

// Serves both press and double click, so the kid is sent the code found in the record and can tell
// the two apart.
int group_b1_down(object* o, void*, void* argument, void*) {
  radio_button* g = as_group(o);
  auto* record = static_cast<event*>(argument);
  if (!widget_input_on(g) || !g->kid_under_cursor) return 0;
  return send_message(g->kid_under_cursor, record ? record->code : 38, nullptr, record);
}

}  // namespace

radio_button* create_radio_button(set* s, int orientation, int spacing) {
  if (!Radio_Button_Class) {
    ensure_demon_class();
    register_class_globals(&Radio_Button_Class, &Radio_Button_Set);
    object_class* cls = create_demon_class();
    set_class_name(cls, "radio_button class ");
    cls->superclass = Demon_Class;
    cls->slots[kMsgDestroy] = group_destroy;
    cls->slots[kMsgSetValue] = group_set;
    cls->slots[kMsgUpdateValue] = group_update;
    cls->slots[kMsgDemonDraw] = group_draw;
    cls->slots[kMsgButton1Down] = cls->slots[kMsgButton1DoubleClick] = group_b1_down;
    Radio_Button_Class = cls;
  }
  if (!Radio_Button_Set) Radio_Button_Set = create_set(sizeof(radio_button), 10, 10, Radio_Button_Class);
  auto* g = static_cast<radio_button*>(create_display_object(s ? s : Radio_Button_Set));
  if (!g) return nullptr;
  init_demon(g);
  // The box starts empty because add_button grows it from these zeros.
  g->box[0] = g->box[1] = g->box[2] = g->box[3] = 0;
  g->list = nullptr;
  g->current = nullptr;
  g->orientation = orientation;
  g->spacing = spacing;
  return g;
}

// Places b after the buttons already there and grows the group's box around it. Spacing goes
// before the first button too: with orientation 1, spacing 5 and buttons 20 high, an empty group
// at 0 puts them at 5 and 30, and its height becomes 25, then 50. The offsets must be worked out
// before the box grows.
void add_button(toggleswitch* b, radio_button* g) {
  int16_t* gb = g->box;
  int16_t* bb = b->box;
  int16_t delta[2];
  if (g->orientation == 1) {
    delta[0] = static_cast<int16_t>(gb[0] - bb[0]);
    delta[1] = static_cast<int16_t>(gb[1] + gb[3] + g->spacing - bb[1]);
    gb[3] = static_cast<int16_t>(gb[3] + g->spacing + bb[3]);
    gb[2] = std::max(gb[2], bb[2]);
  } else {
    delta[0] = static_cast<int16_t>(gb[0] + gb[2] + g->spacing - bb[0]);
    delta[1] = static_cast<int16_t>(gb[1] - bb[1]);
    gb[2] = static_cast<int16_t>(gb[2] + g->spacing + bb[2]);
    gb[3] = std::max(gb[3], bb[3]);
  }
  move_demon(b, delta[0], delta[1]);
  // The switch's own kids are shifted by the same amount, or they would stay at the old place.
  recursive_move_demon(b->first_kid, delta[0], delta[1]);
  // This entry makes b send kMsgSetValue to the group with itself as argument, which is how
  // group_set learns of it.
  add_ic(&b->on_list, b, g, kMsgSetValue, b);
  add_demon(b, g);
}

}  // namespace orvane
