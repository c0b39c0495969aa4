/*
 * Lets the user reshape a block's motion path by dragging handles in the edit window. Each handle
 * is an agent whose target is the drawn object and whose user_data holds the path_handle_data; the
 * two are made and destroyed together. A press installs the move and release procedures and an
 * event filter, each move reads the key's record from the block, changes it and sends it back, and
 * the release removes the procedures and redraws. Handle positions are stored in world coordinates
 * but placed, sized and picked in screen units, so most steps convert through the agent's camera.
 * Tangent_Agent_Set lists the handles, for work that touches several of them at once.
 */
#include "text/path_handles.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/event_loop.h"
#include "core/gl.h"
#include "core/plane_geometry.h"
#include "letters/services.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "scene/view_demon.h"
#include "text/block_agent.h"
#include "text/handles.h"
#include "text/motion_keyframe.h"
#include "text/motion_path.h"
#include "text/text_block.h"

namespace orvane {

// Stays null until the first handle is added, so code that walks it tests it first.
set* Tangent_Agent_Set = nullptr;

namespace {

constexpr intptr_t kDrawn = 0, kHilited = 1;
// Serves both as the resting distance of a tangent handle and as the divisor of a drag's ratio, so
// a handle dragged to exactly this distance leaves the tangent's length unchanged.
constexpr float kHandleReach = 50.0f;

generic_agent* agent_of(object* o) { return static_cast<generic_agent*>(o); }
generic_object3d* handle_of(generic_agent* a) { return reinterpret_cast<generic_object3d*>(a->target); }
// Returns a reference into the drawn object, so assigning to it moves the handle. The agent must
// still have its target.
vector& point_of(generic_agent* a) { return handle_of(a)->base.position; }
camera* camera_of(generic_agent* a) { return a && a->view ? a->view->cam : nullptr; }
event* record_of(void* argument) { return static_cast<event*>(argument); }

// Drops z so that lengths of differences are plain distances on screen. Without a camera the
// result is the zero vector.
vector screen(camera* c, const vector& w) {
  vector s = {};
  if (c) camera_world_to_screen(&w, c, &s);
  s.z = 0;
  return s;
}

vector world(camera* c, const vector& s) {
  vector w = {};
  const vector flat = {s.x, s.y, 0};
  if (c) camera_screen_to_world(&flat, c, &w);
  return w;
}

vector plus(const vector& a, const vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vector minus(const vector& a, const vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vector times(const vector& a, double f) {
  return {static_cast<float>(a.x * f), static_cast<float>(a.y * f), static_cast<float>(a.z * f)};
}
float length(const vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// A zero vector stays zero instead of becoming NaN.
vector unit(const vector& v) {
  const float l = length(v);
  return l > 0 ? times(v, 1.0 / l) : vector{0, 0, 0};
}

// The world point 50 pixels from the key along the world direction; a
// direction with no length on screen is taken along screen x, so that no
// NaN reaches the handle or, through kMsgBlockSetMotionPathTangents, the key.
vector reach_along(camera* c, const vector& key, const vector& direction) {
  // With the key at (100, 100) on screen and the direction's end at (103, 104), d is (3, 4), l is
  // 5, and the handle lands at screen (130, 140).
  const vector s0 = screen(c, key), s1 = screen(c, plus(key, direction));
  vector d = minus(s1, s0);
  const float l = length(d);
  d = l > 0 && std::isfinite(l) ? times(d, 1.0 / l) : vector{1, 0, 0};
  return world(c, plus(s0, times(d, kHandleReach)));
}

// Reaches the block through the owning block agent. When a link is missing the result is null,
// record_for then gives a record holding only the time, and send_record does nothing.
text_block* block_of(path_handle_data* d) {
  block_agent_data* b = d && d->owner ? block_agent_data_of(d->owner) : nullptr;
  return b ? b->block : nullptr;
}

// The time is filled in before the message goes out, because it is what names the key in the
// record. The handle keeps no pointer to the key itself.
path_key_tangents record_for(path_handle_data* d) {
  path_key_tangents t = {};
  t.time = d->key_time;
  if (text_block* b = block_of(d)) send_message(&b->base.base.header, kMsgBlockGetMotionPathTangents, nullptr, &t);
  return t;
}

void send_record(path_handle_data* d, path_key_tangents* t) {
  if (text_block* b = block_of(d)) send_message(&b->base.base.header, kMsgBlockSetMotionPathTangents, nullptr, t);
}

void redraw_area(generic_agent* a) {
  if (a->view && a->view->drawing_area) send_message(a->view->drawing_area, kMsgDraw);
}

// The state is a small integer stored in the pointer field itself, so user_data of the drawn
// object must not be dereferenced or freed.
intptr_t state_of(object* handle) {
  return reinterpret_cast<intptr_t>(reinterpret_cast<generic_object3d*>(handle)->user_data);
}
void set_state_of(object* handle, intptr_t state) {
  reinterpret_cast<generic_object3d*>(handle)->user_data = reinterpret_cast<void*>(state);
}

int up_draw(object* o, void* s, void* a, void*) {
  tangent_display(o, static_cast<camera*>(s), static_cast<camera*>(a), 0);
  set_state_of(o, kDrawn);
  return 0;
}
int up_hilite(object* o, void* s, void* a, void*) {
  tangent_display(o, static_cast<camera*>(s), static_cast<camera*>(a), 1);
  set_state_of(o, kHilited);
  return 0;
}
// The down pair draws the same picture; which pair is installed is the mode.
int down_draw(object* o, void* s, void* a, void* x) { return up_draw(o, s, a, x); }
int down_hilite(object* o, void* s, void* a, void* x) { return up_hilite(o, s, a, x); }
// Leaves the stored state alone, so special still knows whether the handle was last drawn or
// hilited.
int erase(object* o, void* s, void* a, void*) {
  tangent_display(o, static_cast<camera*>(s), static_cast<camera*>(a), 2);
  return 0;
}

// Dehilite shares the draw procedure. special compares the installed draw procedure with up_draw
// to learn the mode, so the down pair must remain separate functions although they only forward.
void install(generic_object3d* h, bool down) {
  h->procedures[kObjDraw] = h->procedures[kObjDehilite] = down ? down_draw : up_draw;
  h->procedures[kObjHilite] = down ? down_hilite : up_hilite;
}

int special(object* o, void*, void* argument, void*) {
  generic_object3d* h = reinterpret_cast<generic_object3d*>(o);
  // Flips the mode: a handle with the up pair gets the down pair, and one with the down pair gets
  // the up pair. Two calls in a row therefore cancel out.
  install(h, h->procedures[kObjDraw] == up_draw);
  camera* c = static_cast<camera*>(argument);
  // Repaints in the state the handle already had, so a hilited handle stays hilited across the
  // change of mode.
  send_message(o, state_of(o) == kHilited ? kMsgHilite : kMsgDraw, c, c);
  return 0;
}

// Undoes what tangent_b1_down set up. Clearing kGenLocMove also tells tangent_display that the
// handle is at rest and may be put back at its normal distance.
void end_drag(generic_agent* a) {
  a->procedures[kGenLocMove] = nullptr;
  a->procedures[kGenB1Up] = nullptr;
  clear_event_filter();
  titler_set_edit_window_draw(kEditDrawMoves);
  if (a->view && a->view->drawing_area) sort_block_agents(&a->view->drawing_area->first_kid);
}

// The common start of both tangent moves: false when nothing is to change.
bool drag_step(generic_agent* a, path_handle_data* d, const event* e, float* ratio, vector* t,
               path_key_tangents* record) {
  camera* c = camera_of(a);
  vector cs = {static_cast<float>(e->x), static_cast<float>(e->y), 0};
  // Snapping works on the world vector from the key to the cursor. Its length is saved first and
  // put back afterwards, so only the direction changes.
  if (titler_rotate_snap_on()) {
    vector v = minus(world(c, cs), d->key_point);
    v.z = 0;
    const float l = length(v);
    titler_rotate_snap_vector(&v);
    v = times(unit(v), l);
    cs = screen(c, plus(d->key_point, v));
    const int16_t p[2] = {static_cast<int16_t>(cs.x), static_cast<int16_t>(cs.y)};
    // The mouse follows the snapped point only while that point is inside the view's box.
    if (a->view && in_box(a->view->box, p)) gl_set_mouse_box(p[0], p[1], nullptr);
  }
  const vector ks = screen(c, d->key_point);
  const double distance = std::sqrt(static_cast<double>(cs.x - ks.x) * (cs.x - ks.x) +
                                    static_cast<double>(cs.y - ks.y) * (cs.y - ks.y));
  // A cursor on the key gives no direction to work with. The outputs are left unset, so callers
  // must stop on false.
  if (distance < 1.5e-4) return false;
  *ratio = static_cast<float>(distance / kHandleReach);
  // The handle has to move first, since the next line takes the tangent's direction from it.
  // d->tangent stays as it was at the press, so the ratio applies to the starting length and does
  // not build up: with the cursor 75 units from the key the ratio is 1.5, and a tangent of length
  // 4 becomes 6.
  point_of(a) = world(c, cs);
  *t = times(unit(minus(point_of(a), d->key_point)), *ratio * length(d->tangent));
  *record = record_for(d);
  return true;
}

// Ends a tangent drag by reading the tangents back from the block, so the handle shows what the
// block holds and not what the last move asked for. The next drag scales from the lengths stored
// here.
void release_tangent(generic_agent* a, bool coupled) {
  path_handle_data* d = path_handle_data_of(a);
  end_drag(a);
  const path_key_tangents t = record_for(d);
  const bool leaving = d->kind == kLeavingTangent;
  d->tangent = leaving ? t.out_tangent : t.in_tangent;
  // An arriving tangent points into the key while its handle stands on the side the path comes
  // from, hence the change of sign.
  const vector u = leaving ? t.out_tangent : times(t.in_tangent, -1);
  text_block_agent_off_motion_path(d->owner);
  camera* c = camera_of(a);
  // Measures how long u is on screen by mapping both u and the world origin. If it covers 20
  // units, the factor is 2.5 and the handle stands 50 from the key.
  const float on_screen = length(minus(screen(c, u), screen(c, {0, 0, 0})));
  vector offset;
  if (on_screen > 0 && std::isfinite(on_screen)) offset = times(u, kHandleReach / on_screen);
  else offset = minus(reach_along(c, d->key_point, {0, 0, 0}), d->key_point);
  point_of(a) = plus(d->key_point, offset);
  if (coupled && d->paired) {
    path_handle_data* p = path_handle_data_of(d->paired);
    // The partner goes to the mirrored place on the other side of the key, which keeps the two
    // handles in one line.
    point_of(d->paired) = minus(d->key_point, offset);
    if (p) p->tangent = leaving ? times(t.in_tangent, -1) : t.out_tangent;
  }
  titler_conditional_unconstrain_rotate();
  redraw_area(a);
  update_object_geometry_data();
}

}  // namespace

// Answers null for anything that is not one of these handles. The destroy procedure serves as the
// type mark for user_data, so replacing it on a handle would make the handle unrecognisable here.
// The class is checked first, because procedures may be read only from a generic agent.
path_handle_data* path_handle_data_of(const demon* d) {
  if (!d) return nullptr;
  const generic_agent* a = static_cast<const generic_agent*>(d);
  for (const object_class* c = d->cls; c; c = c->superclass)
    if (c == Generic_Agent_Class)
      return a->procedures[kGenDestroy] == tangent_agent_destroy ? static_cast<path_handle_data*>(a->user_data)
                                                                  : nullptr;
  return nullptr;
}

// Builds the drawn object, the agent and its data, and ties them together. A missing argument or a
// failed creation gives null, with whatever was already built destroyed. The pairing is left empty
// for set_other_tangent_agent to fill.
generic_agent* add_path_tangent_agent(generic_agent* owner, int kind, int coupled, int key_time,
                                      const vector* key_point, const vector* tangent) {
  if (!owner || !key_point || !tangent) return nullptr;
  // Reversed so that the handle stands on the side from which the path arrives: a tangent of (4,
  // 0, 0) is stored as (-4, 0, 0).
  vector t = kind == kArrivingTangent ? times(*tangent, -1) : *tangent;
  generic_object3d* h = create_generic_object3d(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!h) return nullptr;
  install(h, coupled && kind != kOriginHandle);
  h->procedures[kObjErase] = erase;
  h->procedures[kObjSpecial] = special;
  set_state_of(&h->base.header, kDrawn);
  // An origin handle sits on the key point itself, at no distance from it.
  h->base.position = kind == kOriginHandle ? *key_point : reach_along(camera_of(owner), *key_point, t);
  if (!Tangent_Agent_Set) {
    // create_set below takes Generic_Agent_Class as an argument, so when the class is still null a
    // throwaway agent is created and destroyed first.
    if (!Generic_Agent_Class) send_message(create_generic_agent(nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), kMsgDestroy);
    Tangent_Agent_Set = create_set(sizeof(generic_agent), 10, 10, Generic_Agent_Class);
  }
  generic_agent* a = create_generic_agent(Tangent_Agent_Set, &h->base.header, nullptr, owner->view, 0, 255, nullptr);
  path_handle_data* d = static_cast<path_handle_data*>(std::calloc(1, sizeof(path_handle_data)));
  // The agent does not yet have tangent_agent_destroy at this point, so the data and the drawn
  // object have to be released separately.
  if (!a || !d) {
    std::free(d);
    if (a) demon_destroy(a);
    send_message(&h->base.header, kMsgDestroy);
    return nullptr;
  }
  // Links the drawn object back to its agent; tangent_display is handed only the object and finds
  // the agent this way.
  h->base.attributes = a;
  if (owner->view) send_message(owner->view, kMsgViewAddAgent, nullptr, a);
  a->procedures[kGenPick] = tangent_agent_pick;
  // The kind decides the press procedure here, and a double click is treated like a press. Moves
  // and releases have no procedure until a press installs one.
  a->procedures[kGenB1Down] = a->procedures[kGenB1Double] = kind == kOriginHandle ? origin_b1_down : tangent_b1_down;
  a->procedures[kGenKeystroke] = tangent_agent_keystroke;
  a->procedures[kGenDestroy] = tangent_agent_destroy;
  a->procedures[kGenDraw] = tangent_agent_draw;
  a->user_data = d;
  d->tangent = t;
  d->key_point = *key_point;
  d->key_time = key_time;
  d->coupled = coupled;
  d->kind = kind;
  d->owner = owner;
  return a;
}

// Sets one direction only. Two handles that should know each other need a call for each.
void set_other_tangent_agent(generic_agent* a, generic_agent* other) {
  if (path_handle_data* d = path_handle_data_of(a)) d->paired = other;
}
generic_agent* get_other_tangent_agent(generic_agent* a) {
  path_handle_data* d = path_handle_data_of(a);
  return d ? d->paired : nullptr;
}
// Gives 0 for an agent that is not a handle, which cannot be told apart from a key at time 0.
int get_time_tangent_agent(generic_agent* a) {
  path_handle_data* d = path_handle_data_of(a);
  return d ? d->key_time : 0;
}

int tangent_agent_destroy(object* self, void* sender, void* argument, void*) {
  generic_agent* a = agent_of(self);
  // No other handle may keep naming this one once it is gone.
  if (Tangent_Agent_Set)
    for (object* o = get_first_object(Tangent_Agent_Set); o; o = get_next_object(Tangent_Agent_Set))
      if (path_handle_data* x = path_handle_data_of(static_cast<demon*>(o)); x && x->paired == a) x->paired = nullptr;
  // Freed after the walk above, which reads the data of every handle in the set, this one
  // included. The null left behind makes path_handle_data_of answer null from here on.
  std::free(a->user_data);
  a->user_data = nullptr;
  if (a->target) send_message(a->target, kMsgDestroy);
  a->target = nullptr;
  return demon_destroy(self, sender, argument);
}

// Places the handle for the current view, then draws the line from the key and the circle at its
// end. Since it rewrites the stored position, drawing also corrects a handle after a change of
// zoom.
void tangent_display(object* o, camera* setup, camera* drawing, int mode) {
  generic_object3d* h = reinterpret_cast<generic_object3d*>(o);
  generic_agent* a = static_cast<generic_agent*>(h->base.attributes);
  path_handle_data* d = path_handle_data_of(a);
  if (!d || !drawing) return;
  virtual_device* dev = drawing->view.device;
  begin_camera_view(setup, false);
  vector& hp = h->base.position;
  // The handle being dragged stays under the cursor; others return to 50 screen units from their
  // key. An origin handle has no length here and is left where it is.
  if (!a->procedures[kGenLocMove]) {
    const vector hs = screen(drawing, hp), ks = screen(drawing, d->key_point);
    const float l = length(minus(hs, ks));
    if (l > 0) {
      hp = world(drawing, plus(ks, times(minus(hs, ks), kHandleReach / l)));
      hp.z = 0;
    }
  }
  // The world length of 5 screen units becomes the radius, which matches the reach used in
  // tangent_agent_pick.
  vector edge = world(drawing, plus(screen(drawing, hp), {5, 0, 0}));
  edge.z = 0;
  const vector flat = {hp.x, hp.y, 0};
  const float r = length(minus(edge, flat));
  if (dev) {
    const float centre[2] = {hp.x, hp.y};
    gl_set_draw_mode(0, 1);
    dev->set_draw_value(0);
    if (dev->fill_circle) dev->fill_circle(centre, r);
    dev->set_draw_value(mode != 0 || h->base.selected ? 3 : 2);
    const float k[3] = {d->key_point.x, d->key_point.y, d->key_point.z}, p[3] = {hp.x, hp.y, hp.z};
    dev->move_3d(k);
    dev->draw_3d(p);
    // With Alt held, a tangent handle is a filled disc; otherwise it is a ring. Origin handles are
    // always rings.
    if (is_alt_key_down() && d->kind != kOriginHandle) {
      if (dev->fill_circle) dev->fill_circle(centre, r);
      dev->set_draw_value(0);
    } else if (dev->draw_circle) {
      dev->draw_circle(centre, r);
    }
    gl_set_draw_mode(0, 0);
  }
  end_camera_view(setup);
}

// Before drawing, catches up with a key whose path point has moved since the last draw. The key is
// found by its exact time, and key point and handle shift by the same delta, so the offset between
// them is kept. If nothing moved, the delta is zero.
int tangent_agent_draw(object* self, void*, void* argument, void*) {
  generic_agent* a = agent_of(self);
  path_handle_data* d = path_handle_data_of(a);
  if (text_block* b = block_of(d)) {
    for (object_keyframe* k = static_cast<object_keyframe*>(b->base.base.keyframes); k; k = k->next) {
      if (k->time != d->key_time) continue;
      const vector delta = minus(k->path_state.position, d->key_point);
      d->key_point = k->path_state.position;
      point_of(a) = plus(point_of(a), delta);
      break;
    }
  }
  camera* c = camera_of(a);
  if (a->target) send_message(a->target, kMsgDraw, c, c);
  return demon_next_do(a, self, record_of(argument));
}

int tangent_agent_pick(object* self, void* sender, void* argument, void*) {
  generic_agent* a = agent_of(self);
  event* e = record_of(argument);
  if (!e) return 0;
  const vector s = screen(camera_of(a), point_of(a));
  const float dx = e->x - s.x, dy = e->y - s.y;
  // A hit claims the event and ends the search here; a miss hands the event on through
  // pick_pass_on.
  if (std::sqrt(dx * dx + dy * dy) <= 5.0f) {
    e->picked = a;
    return 0;
  }
  return pick_pass_on(a, sender, e);
}

int tangent_agent_keystroke(object* self, void* sender, void* argument, void* extra) {
  generic_agent* a = agent_of(self);
  path_handle_data* d = path_handle_data_of(a);
  event* e = record_of(argument);
  if (d && e && d->kind != kOriginHandle) {
    const int key = e->keystroke;
    const bool press = key == 1000 || key == 1002, release = key == 1001 || key == 1003;
    if (press || release) {
      // A repeated press or release must stop here, because special flips the drawing mode instead
      // of setting it, and a second message would put the picture out of step with coupled.
      if (d->coupled == (press ? 1 : 0)) return 0;
      d->coupled = press ? 1 : 0;
      send_message(a->target, kMsgObjectSpecial, nullptr, camera_of(a));
      if (dragging_alt_key_toggle(a, e)) return 0;
    }
  }
  return demon_generic(self, sender, argument, extra);
}

int tangent_b1_down(object* self, void* sender, void* argument, void*) {
  generic_agent* a = agent_of(self);
  path_handle_data* d = path_handle_data_of(a);
  event* e = record_of(argument);
  if (!d || !e) return 0;
  (void)sender;
  // The mode at the press chooses both procedures together, so the release matches the kind of
  // move that came before it.
  a->procedures[kGenLocMove] = d->coupled ? tangent_coupled_locmove : tangent_uncoupled_locmove;
  a->procedures[kGenB1Up] = d->coupled ? tangent_coupled_release : tangent_uncoupled_release;
  d->drag_start = world(camera_of(a), {static_cast<float>(e->x), static_cast<float>(e->y), 0});
  titler_set_edit_window_draw(kEditDrawDrag);
  push_event_filter(a, 7);
  return 0;
}

int tangent_uncoupled_locmove(object* self, void*, void* argument, void*) {
  generic_agent* a = agent_of(self);
  path_handle_data* d = path_handle_data_of(a);
  event* e = record_of(argument);
  float ratio;
  vector t;
  path_key_tangents r;
  if (!d || !e || !drag_step(a, d, e, &ratio, &t, &r)) return 0;
  // The flags say which tangents the record changes. They are cleared first because the record
  // came filled from the block, and then only the dragged side is marked.
  r.has_in = r.has_out = 0;
  if (d->kind == kLeavingTangent) {
    r.out_tangent = t;
    r.has_out = 1;
  } else {
    r.in_tangent = times(t, -1);
    r.has_in = 1;
  }
  send_record(d, &r);
  redraw_area(a);
  return 0;
}

// Moves both tangents of the key. The partner takes the dragged direction but keeps its own
// length, scaled by the same ratio: with ratio 2, a partner of length 3 becomes 6. Without a
// partner the other tangent gets length 1.
int tangent_coupled_locmove(object* self, void*, void* argument, void*) {
  generic_agent* a = agent_of(self);
  path_handle_data* d = path_handle_data_of(a);
  event* e = record_of(argument);
  float ratio;
  vector t;
  path_key_tangents r;
  if (!d || !e || !drag_step(a, d, e, &ratio, &t, &r)) return 0;
  r.has_in = r.has_out = 1;
  path_handle_data* p = path_handle_data_of(d->paired);
  camera* c = camera_of(a);
  const vector ks = screen(c, d->key_point);
  if (d->kind == kLeavingTangent) {
    r.out_tangent = t;
    r.in_tangent = p ? times(unit(t), ratio * length(p->tangent)) : unit(t);
    if (p) point_of(d->paired) = world(c, minus(ks, times(unit(r.in_tangent), kHandleReach)));
  } else {
    // t runs from the key out to the arriving handle, while both tangents follow the direction of
    // travel, so both are built from the negated vector.
    r.in_tangent = times(t, -1);
    r.out_tangent = p ? times(unit(times(t, -1)), ratio * length(p->tangent)) : unit(times(t, -1));
    if (p) point_of(d->paired) = world(c, plus(ks, times(unit(r.out_tangent), kHandleReach)));
  }
  send_record(d, &r);
  redraw_area(a);
  return 0;
}

// release_tangent uses the handle's data without a check, so the test is made here.
int tangent_uncoupled_release(object* self, void*, void*, void*) {
  if (path_handle_data_of(agent_of(self))) release_tangent(agent_of(self), false);
  return 0;
}

int tangent_coupled_release(object* self, void*, void*, void*) {
  if (path_handle_data_of(agent_of(self))) release_tangent(agent_of(self), true);
  return 0;
}

// Settles the selection, then starts a drag of the selected origins. Shift toggles this one alone.
// A plain press on an unselected origin clears the others, while a press on a selected one keeps
// the group so that it can be moved together.
int origin_b1_down(object* self, void*, void* argument, void*) {
  generic_agent* a = agent_of(self);
  path_handle_data* d = path_handle_data_of(a);
  event* e = record_of(argument);
  if (!d || !e) return 0;
  int32_t was = 0;
  send_message(a->target, kMsgGetSelected, nullptr, &was);
  if (is_shift_key_down()) {
    const int now = !was;
    if (was) destroy_keyframer_tangent_agents_time(d->key_time);
    send_message(a->target, kMsgSetSelected, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(now)));
    // A handle that was just deselected is only redrawn; no drag begins.
    if (!now) {
      camera* c = camera_of(a);
      send_message(a->target, kMsgDraw, c, c);
      return 0;
    }
  } else {
    if (!was && Tangent_Agent_Set)
      for (object* o = get_first_object(Tangent_Agent_Set); o; o = get_next_object(Tangent_Agent_Set)) {
        generic_agent* x = static_cast<generic_agent*>(o);
        if (x != a && path_handle_data_of(x) && x->target) send_message(x->target, kMsgSetSelected, nullptr, nullptr);
      }
    send_message(a->target, kMsgSetSelected, nullptr, reinterpret_cast<void*>(intptr_t{1}));
  }
  // Only this key's tangent handles: the origin handles stay, this one's
  // press among them.
  update_keyframer_tangent_agents(a);
  a->procedures[kGenLocMove] = origin_locmove;
  a->procedures[kGenB1Up] = origin_release;
  d->drag_start = world(camera_of(a), {static_cast<float>(e->x), static_cast<float>(e->y), 0});
  titler_set_edit_window_draw(kEditDrawDrag);
  push_event_filter(a, 7);
  // Matched by the unlock in origin_release.
  if (text_block* b = block_of(d)) text_block_lock_tangents_keyframe(b);
  return 0;
}

int origin_locmove(object* self, void*, void* argument, void*) {
  generic_agent* a = agent_of(self);
  path_handle_data* d = path_handle_data_of(a);
  event* e = record_of(argument);
  if (!d || !e) return 0;
  camera* cam = camera_of(a);
  vector c = world(cam, {static_cast<float>(e->x), static_cast<float>(e->y), 0});
  titler_grid_snap_world(&c);
  if (titler_grid_snap_on()) {
    // With grid snap on, a move that lands on the same rounded screen position changes nothing, so
    // no messages are sent for it.
    const vector now = screen(cam, c), before = screen(cam, d->key_point);
    if (std::lround(now.x) == std::lround(before.x) && std::lround(now.y) == std::lround(before.y)) return 0;
  }
  // Measured from the previous move, not from the press, because key_point is updated each time
  // and the records below receive only this increment.
  const vector delta = minus(c, d->key_point);
  d->key_point = c;
  point_of(a) = c;
  // The key's tangent handles follow: the paired one and its own pair.
  generic_agent* first = d->paired;
  generic_agent* second = get_other_tangent_agent(first);
  // The second entry is dropped when the chain of partners leads back to this handle or to the
  // first one, so no handle is shifted twice.
  for (generic_agent* p : {first, second == a || second == first ? nullptr : second}) {
    path_handle_data* pd = path_handle_data_of(p);
    if (!pd) continue;
    // Keeps the handle's offset from its key. The old key_point is needed for this, so it is
    // replaced only on the next line.
    point_of(p) = plus(c, minus(point_of(p), pd->key_point));
    pd->key_point = c;
  }
  if (Tangent_Agent_Set)
    for (object* o = get_first_object(Tangent_Agent_Set); o; o = get_next_object(Tangent_Agent_Set)) {
      generic_agent* x = static_cast<generic_agent*>(o);
      path_handle_data* xd = path_handle_data_of(x);
      if (!xd || xd->kind != kOriginHandle || !x->target) continue;
      int32_t on = 0;
      send_message(x->target, kMsgGetSelected, nullptr, &on);
      if (!on) continue;
      // The walk also reaches the dragged origin, and this is where its key gets its new point.
      // Both flags are cleared because only the point changes. Other origins keep their old
      // key_point here; tangent_agent_draw brings them up to date.
      path_key_tangents r = record_for(xd);
      r.point = plus(r.point, delta);
      r.has_in = r.has_out = 0;
      send_record(xd, &r);
    }
  redraw_area(a);
  return 0;
}

int origin_release(object* self, void*, void*, void*) {
  generic_agent* a = agent_of(self);
  path_handle_data* d = path_handle_data_of(a);
  if (!d) return 0;
  a->procedures[kGenLocMove] = nullptr;
  a->procedures[kGenB1Up] = nullptr;
  clear_event_filter();
  text_block_agent_off_motion_path(d->owner);
  titler_set_edit_window_draw(kEditDrawMoves);
  if (a->view && a->view->drawing_area) sort_block_agents(&a->view->drawing_area->first_kid);
  titler_conditional_unconstrain_mouse();
  if (text_block* b = block_of(d)) {
    // The interpolants are set while the tangents are still locked, and the lock is lifted
    // afterwards.
    text_block_set_interpolants(b);
    text_block_unlock_tangents_keyframe(b);
  }
  redraw_area(a);
  update_object_geometry_data();
  return 0;
}

}  // namespace orvane
