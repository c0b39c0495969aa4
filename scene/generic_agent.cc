/*
 * Lets each agent instance decide for itself how it answers messages, through procedure pointers
 * stored in its own record. The class slots lead to the functions below, and each of them looks up
 * one word of the instance and calls it if it is set. A word missing from the generic demon's
 * table leads to built-in behaviour, one missing from the agent's own table to a result of 0. The
 * class and its default set are built by the first create_generic_agent call, and the creator
 * fills in words once that call has returned.
 */
#include "scene/generic_agent.h"

#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/view_demon.h"

namespace orvane {

object_class* Generic_Agent_Class = nullptr;
set* Generic_Agent_Set = nullptr;

namespace {

generic_agent* self_of(object* o) { return static_cast<generic_agent*>(o); }
camera* camera_of(const generic_agent* a) { return a->view ? a->view->cam : nullptr; }

// A word of the generic demon's table, given the agent as the fourth value.
method demon_word(object* o, generic_word w) { return self_of(o)->procedures[w]; }
method agent_word(object* o, generic_agent_word w) { return self_of(o)->agent_procedures[w]; }

// For messages without built-in behaviour: a null word means the message is ignored and answered
// with 0, so a caller cannot tell an unset word from one that returned 0.
int word_or_zero(object* o, generic_agent_word w, void* sender, void* argument, void* extra) {
  if (method m = agent_word(o, w)) return m(o, sender, argument, extra);
  return 0;
}

// Keyframe messages reach every agent of a view: each passes them on.
int word_then_pass(object* o, generic_agent_word w, void* sender, void* argument, void* extra) {
  int result = 0;
  if (method m = agent_word(o, w)) result = m(o, sender, argument, extra);
  // This runs whether or not the word was set, so an agent without one does not break the chain.
  // The word's own result is returned and that of the passing on is dropped. The argument must be
  // an event record here, since it is cast to one.
  demon_next_do(self_of(o), o, static_cast<event*>(argument));
  return result;
}

}  // namespace

object_class* create_generic_agent_class() {
  // Starting from a generic demon class means that slots not assigned by the init function stay as
  // that class set them up.
  object_class* cls = create_generic_demon_class();
  if (cls) init_generic_agent_class(cls);
  return cls;
}

void init_generic_agent_class(object_class* cls) {
  // The superclass pointer is copied below, so the generic demon class has to exist first.
  // Otherwise the chain that inq_agent_type climbs would end at this class.
  if (!Generic_Demon_Class) {
    register_class_globals(&Generic_Demon_Class, &Generic_Demon_Set);
    Generic_Demon_Class = create_generic_demon_class();
  }
  set_class_name(cls, "Generic Agent ");
  cls->superclass = Generic_Demon_Class;
  cls->slots[kMsgDestroy] = generic_agent_destroy;
  cls->slots[kMsgAgentSetObject] = generic_agent_set;
  cls->slots[kMsgAgentGetObject] = generic_agent_get;
  cls->slots[kMsgDemonDraw] = generic_agent_draw;
  cls->slots[kMsgPick] = generic_agent_pick;
  cls->slots[kMsgButton1Down] = generic_agent_b1_down;
  // A double click runs the same handler as a single press, and so the same word.
  cls->slots[kMsgButton1DoubleClick] = generic_agent_b1_down;
  cls->slots[kMsgBoxIn] = generic_agent_box_in;
  cls->slots[kMsgBoxOut] = generic_agent_box_out;
  cls->slots[kMsgAgentSelect] = generic_agent_select;
  cls->slots[kMsgAgentDeselect] = generic_agent_deselect;
  cls->slots[kMsgAgentSetGeometry] = generic_agent_set_geometry;
  cls->slots[kMsgAgentGetGeometry] = generic_agent_get_geometry;
  cls->slots[kMsgAgentCopyGeometry] = generic_agent_copy_geometry;
  cls->slots[kMsgAgentPasteGeometry] = generic_agent_paste_geometry;
  cls->slots[kMsgAgentAddKeyframe] = generic_agent_add_keyframe;
  cls->slots[kMsgAgentDeleteKeyframe] = generic_agent_del_keyframe;
  cls->slots[kMsgAgentInterpolateKeyframe] = generic_agent_int_keyframe;
  cls->slots[kMsgAgentMotionPathVisibility] = generic_agent_set_motion_path_visibility;
  cls->slots[kMsgAgentMotionPathOnOff] = generic_agent_set_motion_path_on_off;
}

generic_agent* create_generic_agent(set* s, object* target, object** selection, view_demon* view,
                                    int type, int enabled, ic* changes) {
  if (!Generic_Agent_Class) {
    register_class_globals(&Generic_Agent_Class, &Generic_Agent_Set);
    Generic_Agent_Class = create_generic_agent_class();
  }
  // Tested apart from the class, so a set that has gone back to null is made again without
  // building a second class.
  if (!Generic_Agent_Set && Generic_Agent_Class)
    Generic_Agent_Set = create_set(sizeof(generic_agent), 10, 10, Generic_Agent_Class);
  // A set passed in by the caller must hold records of at least sizeof(generic_agent), because the
  // fields beyond the generic demon part are written below.
  if (!s) s = Generic_Agent_Set;
  if (!s) return nullptr;
  auto* a = static_cast<generic_agent*>(create_generic_demon(s, 10, 10));
  if (!a) return nullptr;
  // A word is called whenever it is not null, so all of them must be cleared before a message can
  // arrive.
  for (method& m : a->agent_procedures) m = nullptr;
  if (view) set_demon(a, view, 0, 0);
  a->view = view;
  a->target = target;
  a->selection = selection;
  a->enabled = static_cast<int16_t>(enabled);
  a->changes = changes;
  a->type = type;
  a->cursor_draw = x_cursor;
  // The screen box needs a camera, so an agent made without a view, or with a view that has no
  // camera, skips this step. The box comes from the target's extent at creation time.
  if (camera* c = camera_of(a)) {
    extent e;
    send_message(target, kMsgGetExtent, nullptr, &e);
    agent_screen_box(&e, c, a->box);
  }
  return a;
}

int32_t inq_agent_type(const demon* d) {
  // The class chain decides which record layout to read, so classes derived from the generic agent
  // are recognised too: one derived directly from it matches on the second step. Anything else is
  // read as a plain agent, so only agents may be passed. Null gives 0.
  for (const object_class* c = d ? d->cls : nullptr; c; c = c->superclass)
    if (c == Generic_Agent_Class) return static_cast<const generic_agent*>(d)->type;
  return d ? static_cast<const agent*>(d)->type : 0;
}

int generic_agent_destroy(object* self, void* sender, void* argument, void* extra) {
  // A destroy word replaces everything below, so it has to release the changes list and finish the
  // demon itself.
  if (method m = demon_word(self, kGenDestroy)) return m(self, sender, argument, self);
  (void)extra;
  generic_agent* a = self_of(self);
  // The list goes first, while the record that points to it is still valid.
  if (a->changes) destroy_iclist(&a->changes);
  return demon_destroy(self, sender, argument);
}

int generic_agent_set(object* self, void* sender, void* argument, void* extra) {
  // Set, get and pick hand the caller's extra value to the word. Destroy, draw, button and box
  // words receive the agent itself in that place.
  if (method m = demon_word(self, kGenSet)) return m(self, sender, argument, extra);
  self_of(self)->target = static_cast<object*>(argument);
  return 0;
}

int generic_agent_get(object* self, void* sender, void* argument, void* extra) {
  if (method m = demon_word(self, kGenGet)) return m(self, sender, argument, extra);
  // A null argument is accepted and nothing is stored.
  if (argument) *static_cast<object**>(argument) = self_of(self)->target;
  return 0;
}

int generic_agent_draw(object* self, void* sender, void* argument, void*) {
  if (method m = demon_word(self, kGenDraw)) return m(self, sender, argument, self);
  generic_agent* a = self_of(self);
  // The camera travels as both sender and argument, and is null without a view. An agent of
  // another type, say 3, leaves its target undrawn but still passes the event on below. A draw
  // word replaces both steps, so it must do the passing on itself.
  if (a->type == 0) send_message(a->target, kMsgDraw, camera_of(a), camera_of(a));
  return demon_next_do(a, self, static_cast<event*>(argument));
}

int generic_agent_pick(object* self, void* sender, void* argument, void* extra) {
  if (method m = demon_word(self, kGenPick)) return m(self, sender, argument, extra);
  return pick_as_agent(self_of(self), sender, static_cast<event*>(argument));
}

int generic_agent_b1_down(object* self, void* sender, void* argument, void* extra) {
  if (method m = demon_word(self, kGenB1Down)) return m(self, sender, argument, self);
  generic_agent* a = self_of(self);
  // The enabled flag is handed over rather than tested here, and the changes list goes by address.
  // The ordinary demon handling follows whatever the flag says.
  click_as_agent(a->enabled, &a->changes, a->selection, a->target);
  return demon_generic(self, sender, argument, extra);
}

int generic_agent_box_in(object* self, void* sender, void* argument, void* extra) {
  if (method m = demon_word(self, kGenBoxIn)) return m(self, sender, argument, self);
  generic_agent* a = self_of(self);
  // Only the highlight depends on enabled; the demon's own box handling runs either way.
  if (a->enabled) send_message(a->target, kMsgHilite, camera_of(a), camera_of(a));
  return demon_box_in(self, sender, argument, extra);
}

int generic_agent_box_out(object* self, void* sender, void* argument, void* extra) {
  if (method m = demon_word(self, kGenBoxOut)) return m(self, sender, argument, self);
  generic_agent* a = self_of(self);
  // Counterpart of the highlight on entry, with the flag read again at this moment.
  if (a->enabled) send_message(a->target, kMsgDehilite, camera_of(a), camera_of(a));
  return demon_box_out(self, sender, argument, extra);
}

int generic_agent_select(object* o, void* s, void* a, void* x) { return word_or_zero(o, kAgentSelect, s, a, x); }
int generic_agent_deselect(object* o, void* s, void* a, void* x) {
  return word_or_zero(o, kAgentDeselect, s, a, x);
}
int generic_agent_set_geometry(object* o, void* s, void* a, void* x) {
  return word_or_zero(o, kAgentSetGeometry, s, a, x);
}
int generic_agent_get_geometry(object* o, void* s, void* a, void* x) {
  return word_or_zero(o, kAgentGetGeometry, s, a, x);
}
int generic_agent_copy_geometry(object* o, void* s, void* a, void* x) {
  return word_or_zero(o, kAgentCopyGeometry, s, a, x);
}
int generic_agent_paste_geometry(object* o, void* s, void* a, void* x) {
  return word_or_zero(o, kAgentPasteGeometry, s, a, x);
}
// The three keyframe handlers go through word_then_pass, so their argument must be an event even
// when the agent has no word for the message.
int generic_agent_add_keyframe(object* o, void* s, void* a, void* x) {
  return word_then_pass(o, kAgentAddKeyframe, s, a, x);
}
int generic_agent_del_keyframe(object* o, void* s, void* a, void* x) {
  return word_then_pass(o, kAgentDeleteKeyframe, s, a, x);
}
int generic_agent_int_keyframe(object* o, void* s, void* a, void* x) {
  return word_then_pass(o, kAgentInterpolateKeyframe, s, a, x);
}
int generic_agent_set_motion_path_visibility(object* o, void* s, void* a, void* x) {
  return word_or_zero(o, kAgentMotionPathVisibility, s, a, x);
}
int generic_agent_set_motion_path_on_off(object* o, void* s, void* a, void* x) {
  return word_or_zero(o, kAgentMotionPathOnOff, s, a, x);
}

}  // namespace orvane
