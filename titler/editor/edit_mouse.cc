#include "titler/editor/edit_mouse.h"

#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/plane_geometry.h"
#include "scene/agent.h"
#include "scene/generic_agent.h"
#include "scene/view_demon.h"
#include "titler/editor/titler.h"

namespace orvane {

namespace {

bool drag_running(titler* t) {
  auto* ed = static_cast<generic_demon*>(t->event_demon);
  return ed && ed->procedures[kGenLocMove];
}

void set_box(demon* d) {
  event e{};
  e.code = kMsgAgentSetBox;
  send_message(d, kMsgAgentSetBox, nullptr, &e);
}

}  // namespace

titler* titler_of_event_demon(object* o) {
  demon* d = static_cast<demon*>(o);
  return d && d->parent && d->parent->parent ? static_cast<titler*>(d->parent->parent->user_data) : nullptr;
}

// Stand-in until marking and selection by the mouse arrive: the press goes
// to the kid under the pointer, and a press that no agent took asks the
// outside pick.
int titler_b1_dn(object* window, void* sender, void* record, void* extra) {
  auto* w = static_cast<demon*>(window);
  auto* t = w ? static_cast<titler*>(w->user_data) : nullptr;
  auto* e = static_cast<event*>(record);
  if (!t || !e) return 0;
  t->dragged = 0;
  if (!drag_running(t)) t->margin_object = nullptr;
  w->cursor_pos[0] = e->x;
  w->cursor_pos[1] = e->y;
  demon_generic(window, sender, record, extra);
  const int16_t at[2] = {e->x, e->y};
  if (t->keyboard_mode && !t->dragged && inside_edit_window(t, at)) titler_outside_pick(t);
  return 0;
}

// Stand-in until the block-level hover arrives: the pointer moves as in any
// demon.
int titler_locmove(object* window, void* sender, void* record, void* extra) {
  auto* w = static_cast<demon*>(window);
  auto* t = w ? static_cast<titler*>(w->user_data) : nullptr;
  auto* e = static_cast<event*>(record);
  if (t && e && t->edit_view_demon) {
    t->edit_view_demon->cursor_pos[0] = e->x;
    t->edit_view_demon->cursor_pos[1] = e->y;
  }
  return demon_loc_move(window, sender, record, extra);
}

// Stand-in until marking arrives: a letter's press places nothing.
void titler_select_letter(titler*) {}

// Stand-in until selection by the mouse arrives: a click beside the letters
// changes nothing.
void titler_outside_pick(titler*) {}

int titler_set_agents_boxin(object* event_demon, void* sender, void* record, void* extra) {
  titler_set_agents(titler_of_event_demon(event_demon));
  return demon_box_in(event_demon, sender, record, extra);
}

int titler_box_out(object* event_demon, void* sender, void* record, void* extra) {
  titler* t = titler_of_event_demon(event_demon);
  if (t && drag_running(t)) return 0;
  if (t) t->marker_object = nullptr;
  return demon_box_out(event_demon, sender, record, extra);
}

int inside_edit_window(titler* t, const int16_t point[2]) {
  demon* ed = t ? t->event_demon : nullptr;
  if (!ed || !ed->parent || ed->parent->kid_under_cursor != ed) return 0;
  return in_box(ed->box, point) ? 1 : 0;
}

int titler_inside_edit_window(titler* t) {
  int16_t at[2];
  gl_get_valuator(&at[0], &at[1]);
  return inside_edit_window(t, at);
}

void titler_set_agents(titler* t) {
  if (!t) return;
  if (t->event_demon)
    for (demon* k = t->event_demon->first_kid; k; k = k->next_sibling)
      if (inq_agent_type(k) == 1) set_box(k);
  if (t->marker_agent) set_box(t->marker_agent);
}

void titler_set_agents_line(titler* t, text_line* line) {
  if (!t || !t->event_demon || !line) return;
  for (demon* k = t->event_demon->first_kid; k; k = k->next_sibling) {
    object* target = nullptr;
    send_message(k, kMsgAgentGetObject, nullptr, &target);
    auto* o = reinterpret_cast<object3d*>(target);
    if (o && o->parent == reinterpret_cast<object3d*>(line)) set_box(k);
  }
}

}  // namespace orvane
