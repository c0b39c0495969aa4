/*
 * Implements the demon class that links pointer messages to scene objects. The class table routes
 * picks, clicks, box changes and destruction to the handlers here, which do the agent's part and
 * then mostly hand the message on to the plain demon code. Screen boxes come from the target's
 * extent through the view's camera, and have to be recomputed by kMsgAgentSetBox when object or
 * camera moves. Destroying the agents of one object or of many runs through one shared search, so
 * both follow the same order.
 */
#include "scene/agent.h"

#include <cmath>
#include <unordered_set>
#include <vector>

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

// Limits before the cast, since converting an out-of-range double to int16_t is undefined. NaN
// would pass both tests, so agent_screen_box sorts out non-finite values first. 40000 gives 32767,
// -3.7 gives -3.
int16_t saturate(double v) {
  if (v <= -32768.0) return -32768;
  if (v >= 32767.0) return 32767;
  return static_cast<int16_t>(v);  // truncates toward zero
}

// Without a view or camera the box stays as it was.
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
  cls->slots[kMsgDestroy] = agent_destroy;
  cls->slots[kMsgAgentSetObject] = agent_set_object;
  cls->slots[kMsgAgentGetObject] = agent_get_object;
  cls->slots[kMsgDemonDraw] = no_draw;
  cls->slots[kMsgPick] = agent_pick;
  cls->slots[kMsgButton1Down] = agent_b1_down;
  // A double click runs the same handler as a press, so it stores the selection and fires the list
  // too.
  cls->slots[kMsgButton1DoubleClick] = agent_b1_down;
  cls->slots[kMsgBoxIn] = agent_box_in;
  cls->slots[kMsgBoxOut] = agent_box_out;
  cls->slots[kMsgAgentEnable] = agent_enable;
  cls->slots[kMsgAgentDisable] = agent_disable;
  cls->slots[kMsgAgentObjectDestroy] = agent_object_destroy;
  cls->slots[kMsgAgentSetBox] = agent_set_box;
}

agent* create_agent(set* s, object* target, object** selection, view_demon* view, int type,
                    int enabled, ic* changes) {
  // Class and set are made on first use, so no start-up call is needed before the first agent.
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
  // Comes last because it reads the target and the view set above.
  box_from_object(a);
  return a;
}

// Projects only the extent's minimum and maximum corners. The box is origin and size: the origin
// is truncated, the size gets 0.5 added first to round it. From x 10.7 to 20.4 the origin is 10
// and the width 9.7 + 0.5 = 10.2, so 10.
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
  // The list is owned, so it is freed while the agent still exists; after demon_destroy the agent
  // must not be touched.
  if (a->changes) destroy_iclist(&a->changes);
  return demon_destroy(self, sender, argument, extra);
}

int agent_set_object(object* self, void*, void* argument, void*) {
  self_of(self)->target = static_cast<object*>(argument);
  // What walks over agents learned of their objects no longer holds.
  note_kid_change(self_of(self)->parent);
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
  // Each sibling gets itself as sender. An invisible agent among them then stops at the sender
  // test above instead of walking the rest of the chain again. The loop ends at the first one that
  // fills in picked.
  for (demon* k = d->next_sibling; k && !record->picked; k = k->next_sibling)
    send_message(k, kMsgPick, k, record);
  return 0;
}

void click_as_agent(int16_t enabled, ic** list, object** selection, object* target) {
  // Without a list the selection is not stored either.
  if (!enabled || !*list) return;
  // Stored before the list fires, so that what the list calls already reads the new selection.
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
  // The click goes on to demon_generic even when the agent is disabled.
  return demon_generic(self, sender, argument, extra);
}

int agent_box_in(object* self, void* sender, void* argument, void* extra) {
  agent* a = self_of(self);
  // The camera is passed both as sender and as argument.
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
  return demon_pass_on(self_of(self), rec(argument));
}

int agent_disable(object* self, void*, void* argument, void*) {
  self_of(self)->enabled = 0;
  return demon_pass_on(self_of(self), rec(argument));
}

namespace {

// Whether a node takes part in the agents' own search; any other node is
// sent the message, and its following siblings are not searched.
bool searches_as_agent(const demon* d) { return d->cls->slots[kMsgAgentObjectDestroy] == agent_object_destroy; }

// The search of kMsgAgentObjectDestroy from `first`, without recursion: each node, then
// its following siblings and their kids, then its own kids, as the message
// passes along. `match` says whether an agent is the one wanted and whether
// the search goes on after it; a matched agent is destroyed, its kids with
// it. `other` meets every other node and says whether to go on.
template <typename Match, typename Other>
void agent_search(demon* first, void* first_sender, Match match, Other other) {
  struct step {
    demon* node;
    void* sender;
  };
  std::vector<step> pending = {{first, first_sender}};
  // The stack is last in, first out, so pushing the kid before the sibling visits siblings first.
  // For A with kid K and sibling B with kid L the order is A, B, L, K.
  while (!pending.empty()) {
    const step at = pending.back();
    pending.pop_back();
    if (!searches_as_agent(at.node)) {
      if (!other(at.node, at.sender)) return;
      continue;
    }
    agent* a = self_of(at.node);
    bool more = true;
    if (match(a, &more)) {
      // Read before the destroy message, because the agent and its links are gone afterwards. Its
      // sibling then gets the sender the agent had, not the dead agent.
      demon* next = a->next_sibling;
      send_message(a, kMsgDestroy);
      if (!more) return;
      if (next) pending.push_back({next, at.sender});
      continue;
    }
    if (a->first_kid) pending.push_back({a->first_kid, a});
    if (a->next_sibling) pending.push_back({a->next_sibling, a});
  }
}

}  // namespace

int agent_object_destroy(object* self, void* sender, void* argument, void*) {
  auto** wanted = static_cast<object**>(argument);
  if (!wanted || !*wanted) return 0;
  agent_search(
      self_of(self), sender,
      [&](agent* a, bool* more) {
        // The first match ends the search. Nulling the caller's pointer reports success and also
        // stops other nodes from searching on.
        if (a->target != *wanted) return false;
        *wanted = nullptr;
        *more = false;
        return true;
      },
      [&](demon* d, void* from) {
        send_message(d, kMsgAgentObjectDestroy, from, argument);
        return *wanted != nullptr;
      });
  return 0;
}

void agent_objects_destroy(demon* first, const std::vector<object*>& objects) {
  if (!first || objects.empty()) return;
  // The set drops duplicates, and the null entry is removed so that an agent without a target
  // never matches.
  std::unordered_set<object*> wanted(objects.begin(), objects.end());
  wanted.erase(nullptr);
  if (wanted.empty()) return;
  agent_search(
      first, nullptr,
      [&](agent* a, bool* more) {
        // Erasing tests and marks in one step: each object costs one agent, and a second agent of
        // the same object stays, as with the single message.
        if (!wanted.erase(a->target)) return false;
        *more = !wanted.empty();
        return true;
      },
      [&](demon* d, void* from) {
        // Each object still wanted meets this node as its own message would.
        for (object* o : objects) {
          if (!wanted.count(o)) continue;
          // A copy, so the node can null it to report success without changing the caller's list.
          object* pointer = o;
          send_message(d, kMsgAgentObjectDestroy, from, &pointer);
          if (!pointer) wanted.erase(o);
        }
        return !wanted.empty();
      });
}

int agent_set_box(object* self, void* sender, void* argument, void* extra) {
  agent* a = self_of(self);
  if (a->box_hook) return a->box_hook(self, sender, argument, sender);
  (void)extra;
  event* record = rec(argument);
  extent e;
  send_message(a->target, kMsgGetExtent, nullptr, &e);
  // Set before the window test, so an agent hidden earlier shows again once its object is back
  // inside.
  a->flags |= kFlagVisible;
  camera* c = camera_of(a);
  if (c) {
    if (c->type == 0 && a->type == 1) {
      const double px = c->base.position.x, py = c->base.position.y;
      const double w = c->window[kWindowWidth], h = c->window[kWindowHeight];
      // Strict comparisons keep an object that just touches the edge. With the camera at y 0 and
      // height 10 the upper edge is 5: min_y 5 stays visible, min_y 6 is hidden.
      if (py + h / 2 < e.min_y || e.max_y < py - h / 2 || px + w / 2 < e.min_x ||
          e.max_x < px - w / 2) {
        a->flags &= static_cast<uint16_t>(~kFlagVisible);
        // A hidden agent keeps its old box, and its kids are not sent the message.
        return demon_next_do(a, self, record);
      }
    }
    agent_screen_box(&e, c, a->box);
  }
  demon_next_do(a, self, record);
  if (a->first_kid) {
    // The kids get a new record with propagate set, independent of what happened to the received
    // one in demon_next_do.
    event fresh{};
    fresh.code = kMsgAgentSetBox;
    fresh.propagate = 255;
    send_message(a->first_kid, kMsgAgentSetBox, a, &fresh);
  }
  return 0;
}

}  // namespace orvane
