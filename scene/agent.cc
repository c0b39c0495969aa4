#include "scene/agent.h"

#include <cmath>

#include "core/generic_demon.h"
#include "scene/camera.h"
#include "scene/view_demon.h"

namespace orvane {

object_class* Agent_Class = nullptr;
set* Agent_Set = nullptr;

namespace {

agent* self_of(object* o) { return static_cast<agent*>(o); }
event* rec(void* argument) { return static_cast<event*>(argument); }
camera* camera_of(const agent* a) { return a->view ? a->view->cam : nullptr; }

int16_t saturate(double v) {
  if (v <= -32768.0) return -32768;
  if (v >= 32767.0) return 32767;
  return static_cast<int16_t>(v);  // truncates toward zero
}

void box_from_object(agent* a) {
  extent e;
  send_message(a->target, kMsgGetExtent, nullptr, &e);
  if (camera* c = camera_of(a)) agent_screen_box(&e, c, a->box);
}

}  // namespace

object_class* create_agent_class() {
  object_class* cls = create_demon_class();
  if (cls) init_agent_class(cls);
  return cls;
}

void init_agent_class(object_class* cls) {
  set_class_name(cls, "Agent ");
  cls->superclass = Demon_Class;
  cls->slots[1] = agent_destroy;
  cls->slots[kMsgAgentSetObject] = agent_set_object;
  cls->slots[kMsgAgentGetObject] = agent_get_object;
  cls->slots[19] = no_draw;
  cls->slots[21] = agent_pick;
  cls->slots[38] = agent_b1_down;
  cls->slots[56] = agent_b1_down;
  cls->slots[43] = agent_box_in;
  cls->slots[44] = agent_box_out;
  cls->slots[kMsgAgentEnable] = agent_enable;
  cls->slots[kMsgAgentDisable] = agent_disable;
  cls->slots[kMsgAgentObjectDestroy] = agent_object_destroy;
  cls->slots[kMsgAgentSetBox] = agent_set_box;
}

agent* create_agent(set* s, object* target, object** selection, view_demon* view, int type,
                    int enabled, ic* changes) {
  if (!Agent_Class) {
    register_class_globals(&Agent_Class, &Agent_Set);
    Agent_Class = create_agent_class();
  }
  if (!Agent_Set && Agent_Class) Agent_Set = create_set(sizeof(agent), 100, 50, Agent_Class);
  if (!s) s = Agent_Set;
  if (!s) return nullptr;
  auto* a = static_cast<agent*>(create_demon(s, 10, 10, nullptr));
  if (!a) return nullptr;
  if (view) set_demon(a, view, 0, 0);
  a->target = target;
  a->selection = selection;
  a->view = view;
  a->enabled = static_cast<int16_t>(enabled);
  a->type = type;
  a->changes = changes;
  a->pick_hook = nullptr;
  a->box_hook = nullptr;
  a->cursor_draw = x_cursor;
  box_from_object(a);
  return a;
}

void agent_screen_box(const extent* e, const camera* c, int16_t box[4]) {
  const vector lo = {e->min_x, e->min_y, e->min_z};
  const vector hi = {e->max_x, e->max_y, e->max_z};
  vector a, b;
  camera_world_to_screen(&lo, c, &a);
  camera_world_to_screen(&hi, c, &b);
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) {
    box[0] = box[1] = -32768;
    box[2] = box[3] = 0;
    return;
  }
  box[0] = saturate(a.x);
  box[1] = saturate(a.y);
  box[2] = saturate((static_cast<double>(b.x) - a.x) + 0.5);
  box[3] = saturate((static_cast<double>(b.y) - a.y) + 0.5);
}

int agent_destroy(object* self, void* sender, void* argument, void* extra) {
  agent* a = self_of(self);
  if (a->changes) destroy_iclist(&a->changes);
  return demon_destroy(self, sender, argument, extra);
}

int agent_set_object(object* self, void*, void* argument, void*) {
  self_of(self)->target = static_cast<object*>(argument);
  return 0;
}

int agent_get_object(object* self, void*, void* argument, void*) {
  if (argument) *static_cast<object**>(argument) = self_of(self)->target;
  return 0;
}

int pick_as_agent(demon* d, void* sender, event* record) {
  if (d->flags & kFlagVisible) return demon_pick(d, sender, record);
  if (!record) return 0;
  record->picked = nullptr;
  if (sender == d) return 0;
  for (demon* k = d->next_sibling; k && !record->picked; k = k->next_sibling)
    send_message(k, 21, k, record);
  return 0;
}

void click_as_agent(int16_t enabled, ic** list, object** selection, object* target) {
  if (!enabled || !*list) return;
  if (selection) *selection = target;
  changes(list);
}

int agent_pick(object* self, void* sender, void* argument, void* extra) {
  agent* a = self_of(self);
  if (a->pick_hook) return a->pick_hook(self, sender, argument, extra);
  return pick_as_agent(a, sender, rec(argument));
}

int agent_b1_down(object* self, void* sender, void* argument, void* extra) {
  agent* a = self_of(self);
  click_as_agent(a->enabled, &a->changes, a->selection, a->target);
  return demon_generic(self, sender, argument, extra);
}

int agent_box_in(object* self, void* sender, void* argument, void* extra) {
  agent* a = self_of(self);
  if (a->enabled) send_message(a->target, kMsgHilite, camera_of(a), camera_of(a));
  return demon_box_in(self, sender, argument, extra);
}

int agent_box_out(object* self, void* sender, void* argument, void* extra) {
  agent* a = self_of(self);
  if (a->enabled) send_message(a->target, kMsgDehilite, camera_of(a), camera_of(a));
  return demon_box_out(self, sender, argument, extra);
}

int agent_enable(object* self, void*, void* argument, void*) {
  self_of(self)->enabled = 255;
  return demon_next_do(self_of(self), self, rec(argument));
}

int agent_disable(object* self, void*, void* argument, void*) {
  self_of(self)->enabled = 0;
  return demon_next_do(self_of(self), self, rec(argument));
}

int agent_object_destroy(object* self, void*, void* argument, void*) {
  auto** wanted = static_cast<object**>(argument);
  if (!wanted || !*wanted) return 0;
  agent* a = self_of(self);
  if (*wanted == a->target) {
    send_message(self, 1);
    *wanted = nullptr;
    return 0;
  }
  demon* first_kid = a->first_kid;
  if (a->next_sibling) send_message(a->next_sibling, kMsgAgentObjectDestroy, self, argument);
  if (*wanted && first_kid) send_message(first_kid, kMsgAgentObjectDestroy, self, argument);
  return 0;
}

int agent_set_box(object* self, void* sender, void* argument, void* extra) {
  agent* a = self_of(self);
  if (a->box_hook) return a->box_hook(self, sender, argument, sender);
  (void)extra;
  event* record = rec(argument);
  extent e;
  send_message(a->target, kMsgGetExtent, nullptr, &e);
  a->flags |= kFlagVisible;
  camera* c = camera_of(a);
  if (c) {
    if (c->type == 0 && a->type == 1) {
      const double px = c->base.position.x, py = c->base.position.y;
      const double w = c->window[kWindowWidth], h = c->window[kWindowHeight];
      if (py + h / 2 < e.min_y || e.max_y < py - h / 2 || px + w / 2 < e.min_x ||
          e.max_x < px - w / 2) {
        a->flags &= static_cast<uint16_t>(~kFlagVisible);
        return demon_next_do(a, self, record);
      }
    }
    agent_screen_box(&e, c, a->box);
  }
  demon_next_do(a, self, record);
  if (a->first_kid) {
    event fresh{};
    fresh.code = kMsgAgentSetBox;
    fresh.propagate = 255;
    send_message(a->first_kid, kMsgAgentSetBox, a, &fresh);
  }
  return 0;
}

}  // namespace orvane
