// The text block agent of moves mode: picking, selection and handles, move
// and rotation drags, the Alt mode, and the keyframer's messages.
#include "text/block_agent.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/dynamic_array.h"
#include "core/event_loop.h"
#include "core/gl.h"
#include "core/truth.h"
#include "letters/services.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/container.h"
#include "scene/transform_key.h"
#include "scene/view_demon.h"
#include "text/handles.h"
#include "text/motion_keyframe.h"
#include "text/motion_path.h"
#include "text/style_keyframe.h"
#include "text/text_block.h"

namespace orvane {

namespace {

// Stays 255 just while the redraw of a Shift deselection runs and drops back to 0 right after, so
// code reached from that redraw can ask for it through the getter.
int16_t moves_block_selecting = 0;
constexpr int kPickMessage = 21;

generic_agent* agent_of(object* o) { return static_cast<generic_agent*>(o); }
// Gives null for a demon that is not a text block agent, which is why the procedures below test
// the result before they use it.
block_agent_data* data_of(object* o) { return block_agent_data_of(static_cast<demon*>(o)); }
object* block_object(block_agent_data* d) { return &d->block->base.base.header; }
camera* camera_of(const generic_agent* a) { return a->view ? a->view->cam : nullptr; }
event* record_of(void* argument) { return static_cast<event*>(argument); }

// A geometry array is plain floats with a transform_state laid over its start and an origin vector
// in floats 13 to 15, so the layout of transform_state must not change without the arrays.
transform_state& state_of(float* geometry) { return *reinterpret_cast<transform_state*>(geometry); }
vector& origin_of(float* geometry) { return *reinterpret_cast<vector*>(geometry + 13); }

// The extent is cleared first, so a container that reports nothing yields a zero box at the origin
// instead of stray values.
extent local_extent(text_block* b) {
  extent e = {};
  container_get_local_extent(&b->base, nullptr, &e);
  return e;
}

vector centre_of(const extent& e) {
  return {(e.min_x + e.max_x) / 2, (e.min_y + e.max_y) / 2, (e.min_z + e.max_z) / 2};
}

// Matrices act on row vectors, with the translation in elements 12 to 14; a product a x b
// therefore applies a first.
vector carried(const float* m, const vector& p) {
  vector out;
  matrix_multiply_vector(m, &p, &out);
  return out;
}

float length_of(const vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Without a camera the result is the world origin, so callers get a usable vector but not a cursor
// position.
vector cursor_world(generic_agent* a, const event* e) {
  vector w = {0, 0, 0};
  if (camera* c = camera_of(a)) {
    const vector s = {static_cast<float>(e->x), static_cast<float>(e->y), 0};
    camera_screen_to_world(&s, c, &w);
  }
  return w;
}

// World length of a screen distance along x.
float screen_length(generic_agent* a, float pixels) {
  camera* c = camera_of(a);
  if (!c) return 0;
  // Two screen points are projected and subtracted because a single projected point also contains
  // the camera's offset; the difference is a pure length.
  const vector s0 = {0, 0, 0}, s1 = {pixels, 0, 0};
  vector w0, w1;
  camera_screen_to_world(&s0, c, &w0);
  camera_screen_to_world(&s1, c, &w1);
  vector d;
  vector_subtract(&w1, &w0, &d);
  return length_of(d);
}

int selected(text_block* b) {
  int32_t on = 0;
  send_message(&b->base.base.header, kMsgGetSelected, nullptr, &on);
  return on;
}

// The flag travels in the pointer value itself, unlike the query above, which passes an address to
// write to.
void set_selected(text_block* b, int on) {
  send_message(&b->base.base.header, kMsgSetSelected, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(on)));
}

// S x R x P from a state: scale, the turn of y onto up about z, position;
// with exact zeros at a quarter turn.
void rebuild_matrix(text_block* b, const transform_state& s) {
  matrix m;
  transform_state_to_matrix(&s, m);
  // Elements 0 and 5 carry the cosine of the turn, which floating point leaves slightly off zero
  // at 90 degrees. An up.y below 0.00015 is within about 0.009 degrees of a quarter turn and is
  // treated as exact.
  if (std::fabs(s.up.y) < 1.5e-4f) m[0] = m[5] = 0.0f;
  std::memcpy(b->base.base.local, m, sizeof(matrix));
}

// During a drag both message slots carry matrices: a move passes its translation as the argument,
// a rotation passes the turn as the argument and the shift back to the pivot as the sender. Two
// nulls ask for a plain redraw.
void redraw_edit_window(void* sender, void* argument) {
  if (demon* w = titler_edit_window()) send_message(w, kMsgDraw, sender, argument);
}

// The agents of the same kid list, from the first.
demon* first_sibling(demon* a) { return a->parent ? a->parent->first_kid : a; }

// Undoes start_drag. Clearing the move procedure also marks the drag as over for
// dragging_alt_key_toggle, and the redraw comes last so that it runs in the ordinary moves mode.
void end_drag(generic_agent* a) {
  a->procedures[kGenLocMove] = nullptr;
  a->procedures[kGenB1Up] = nullptr;
  clear_event_filter();
  titler_set_edit_window_draw(kEditDrawMoves);
  redraw_edit_window(nullptr, nullptr);
}

// Every selected block agent of the kid list.
template <typename F>
void for_selected_blocks(generic_agent* a, F f) {
  // The next sibling is read after f returns, so f may change the agent's data but must not
  // destroy or relink the agent.
  for (demon* d = first_sibling(a); d; d = d->next_sibling) {
    block_agent_data* x = block_agent_data_of(d);
    if (!x || inq_agent_type(d) == 0 || !selected(x->block)) continue;
    f(static_cast<generic_agent*>(d), x);
  }
}

// The drag's translation, snapped with the block's centre on the grid.
bool drag_delta(generic_agent* a, block_agent_data* d, const event* e, vector* delta) {
  const vector w = cursor_world(a, e);
  vector_subtract(&w, &d->drag_anchor, delta);
  if (!titler_grid_snap_on()) return true;
  const extent ext = local_extent(d->block);
  matrix world;
  send_message(block_object(d), kMsgGetWorldTransform, nullptr, world);
  const vector c = carried(world, {(ext.min_x + ext.max_x) / 2, (ext.min_y + ext.max_y) / 2, 0});
  vector q;
  // The moved centre is snapped, then the delta is taken again from the unmoved centre. With the
  // centre at x 2 and a raw delta of 0.7, a snap of 2.7 to 3 gives a delta of 1.
  vector_add(&c, delta, &q);
  const int ok = titler_grid_snap_world(&q);
  vector_subtract(&q, &c, delta);
  // False reports that the grid gave no snap, but delta has been written by then; the drag skips
  // that step while the release uses the delta anyway.
  return ok != 0;
}

// Shifts the path position of every keyframe and leaves its block state alone. A sign of -1 takes
// back an earlier shift by the same vector.
void move_path_points(text_block* b, const vector& d, float sign) {
  for (object_keyframe* k = static_cast<object_keyframe*>(b->base.base.keyframes); k; k = k->next) {
    k->path_state.position.x += sign * d.x;
    k->path_state.position.y += sign * d.y;
    k->path_state.position.z += sign * d.z;
  }
}

// The z rotation taking a onto b.
void turn_matrix(const vector& a, const vector& b, matrix r) {
  const vector z = {0, 0, 1};
  vector_vector_matrix_axis(&a, &b, r, &z);
}

bool rotation_vectors(block_agent_data* d, generic_agent* a, const event* e, vector* from, vector* to) {
  const vector w = cursor_world(a, e);
  vector_subtract(&d->drag_anchor, &d->pivot, from);
  vector_subtract(&w, &d->pivot, to);
  return length_of(*to) >= 1e-4f;
}

// The selection part shared by both presses; false when the press ends.
bool select_on_press(generic_agent* a, block_agent_data* d) {
  const bool shift = is_shift_key_down() != 0;
  text_block* b = d->block;
  if (!shift) {
    set_selected(b, 1);
  } else {
    const int was = selected(b);
    set_selected(b, !was);
    // A Shift press on a selected block takes it out of the selection: handles go first, then the
    // flag, then the window is redrawn. The false result keeps press_block from selecting it again
    // or starting a drag.
    if (was) {
      send_message(a, kMsgAgentDeselect);
      set_selected(b, 0);
      moves_block_selecting = 255;
      redraw_edit_window(nullptr, nullptr);
      moves_block_selecting = 0;
      if (camera* c = camera_of(a)) send_message(block_object(d), kMsgDehilite, c, c);
      return false;
    }
  }
  // No handles means this agent is only now becoming the active one, so the others lose theirs.
  // With Shift they stay selected without handles; a later press on the block that has handles
  // skips this loop, which lets the whole group be dragged.
  if (d->handle_count == 0) {
    for (demon* x = first_sibling(a); x; x = x->next_sibling) {
      block_agent_data* other = block_agent_data_of(x);
      if (x == a || !other || inq_agent_type(x) == 0) continue;
      send_message(x, kMsgAgentDeselect);
      if (!shift) set_selected(other->block, 0);
    }
  }
  return true;
}

void start_drag(generic_agent* a, block_agent_data* d, const event* e, method move, method release, int draw) {
  a->procedures[kGenLocMove] = move;
  a->procedures[kGenB1Up] = release;
  push_event_filter(a, 7);
  // The anchor is the press point in world coordinates and stays fixed for the whole drag, so each
  // later delta or angle is the total since the press, not a step from the previous event.
  d->drag_anchor = cursor_world(a, e);
  titler_set_edit_window_draw(draw);
}

// The box of the extent widened to 16 pixels from the centre on screen.
extent widened(generic_agent* a, extent e, const float* m) {
  widen_extent_on_screen(m, camera_of(a), &e);
  return e;
}

// Points on the border count as outside and z is ignored. A box with no width or no height
// contains nothing, which is one reason the pick also tries the widened box.
bool strictly_inside(const vector& p, const extent& e) {
  return p.x > e.min_x && p.x < e.max_x && p.y > e.min_y && p.y < e.max_y;
}

bool near_own_path(generic_agent* a, block_agent_data* d, const vector& w) {
  if (!a->enabled || !d->path_visible) return false;
  const float p[2] = {w.x, w.y};
  // The tolerance is 5 screen pixels turned into a world length, so a path is equally easy to hit
  // at different zooms.
  return point_near_motion_path(p, d->block, screen_length(a, 5)) != 0;
}

// Holds records of blocks whose agents are still to be created. Their pivots are fractions of the
// extent, which add_block_agent turns back into coordinates.
struct pending_store {
  std::vector<block_agent_data> records;
};
pending_store& pending() {
  static pending_store p;
  return p;
}

// Fractions of the extent to block coordinates; a flat axis keeps the offset.
float from_fraction(float f, float lo, float hi) { return lo == hi ? f + lo : f * (hi - lo) + lo; }
// Inverse of from_fraction. With lo 2 and hi 10, the coordinate 4 becomes 0.25, and 0.25 x 8 + 2
// gives 4 again. The flat case avoids a division by zero.
float to_fraction(float v, float lo, float hi) { return lo == hi ? v - lo : (v - lo) / (hi - lo); }

// Multiplies the world lengths of two adjacent edges, so the block's scale counts. A demon without
// block data gets 0 and sorts in front of any block with a visible area.
float area_of(const demon* d) {
  block_agent_data* x = block_agent_data_of(d);
  if (!x) return 0;
  const extent e = local_extent(x->block);
  matrix w;
  send_message(&x->block->base.base.header, kMsgGetWorldTransform, nullptr, w);
  const vector p0 = carried(w, {e.min_x, e.min_y, 0}), p1 = carried(w, {e.max_x, e.min_y, 0});
  const vector p2 = carried(w, {e.max_x, e.max_y, 0});
  vector a, b;
  vector_subtract(&p2, &p1, &a);
  vector_subtract(&p1, &p0, &b);
  return length_of(a) * length_of(b);
}

// Reads the block's present placement back into the agent's state, for when the block was moved by
// its keyframes and not through the agent. The origin in floats 13 to 15 is left as it was.
void refresh_geometry(generic_agent* a, block_agent_data* d) {
  text_block_agent_set_motion_path_contact(a);
  transform_state& g = state_of(d->geometry);
  object* b = block_object(d);
  orientation o = {};
  send_message(b, kMsgGetPosition, nullptr, &g.position);
  send_message(b, kMsgGetOrientation, nullptr, &o);
  g.forward = o.forward;
  g.up = o.up;
  send_message(b, kMsgGetScale, nullptr, &g.scale);
  send_message(b, kMsgGetAngle, nullptr, &g.angle);
}

}  // namespace

// Recognises a text block agent in two steps: the class chain must contain the generic agent
// class, which makes the cast valid, and the destroy procedure must be the one installed at
// creation. That procedure serves as the type tag, so replacing it would make the agent foreign to
// all code here.
block_agent_data* block_agent_data_of(const demon* d) {
  if (!d) return nullptr;
  const object_class* c = d->cls;
  bool generic = false;
  for (; c; c = c->superclass) generic = generic || c == Generic_Agent_Class;
  if (!generic) return nullptr;
  const generic_agent* a = static_cast<const generic_agent*>(d);
  if (a->procedures[kGenDestroy] != text_block_agent_destroy) return nullptr;
  return static_cast<block_agent_data*>(a->user_data);
}

int16_t titler_selecting_moves_block() { return moves_block_selecting; }
void set_titler_selecting_moves_block(int16_t value) { moves_block_selecting = value; }

// Returns null without a block or when either allocation fails. The agent refers to the block but
// does not own it; the data record belongs to the agent and is freed by its destroy procedure.
generic_agent* create_text_block_agent(set* s, text_block* block, object** selection, view_demon* view, int type,
                                       int enabled, ic* changes) {
  if (!block) return nullptr;
  generic_agent* a = create_generic_agent(s, &block->base.base.header, selection, view, type, enabled, changes);
  if (!a) return nullptr;
  block_agent_data* d = static_cast<block_agent_data*>(std::calloc(1, sizeof(block_agent_data)));
  if (!d) {
    // The block destroy procedure is not installed yet and there is no data to free, so the plain
    // demon is destroyed directly.
    demon_destroy(a);
    return nullptr;
  }
  a->user_data = d;
  d->block = block;
  transform_state& g = state_of(d->geometry);
  object* b = &block->base.base.header;
  orientation o = {};
  send_message(b, kMsgGetPosition, nullptr, &g.position);
  send_message(b, kMsgGetOrientation, nullptr, &o);
  g.forward = o.forward;
  g.up = o.up;
  send_message(b, kMsgGetScale, nullptr, &g.scale);
  send_message(b, kMsgBlockGetMotionPath, nullptr, &d->path_on);
  d->pivot = centre_of(local_extent(block));
  // From here on block_agent_data_of recognises the agent; before this line it returns null for
  // it.
  a->procedures[kGenDestroy] = text_block_agent_destroy;
  a->procedures[kGenDraw] = text_block_agent_draw;
  a->procedures[kGenPick] = text_block_agent_pick;
  a->procedures[kGenB1Down] = text_block_agent_b1_down_unconstrained;
  a->procedures[kGenB1Double] = text_block_agent_b1_down_unconstrained;
  a->procedures[kGenBoxIn] = text_block_agent_box_in;
  a->procedures[kGenBoxOut] = text_block_agent_box_out;
  a->procedures[kGenKeystroke] = text_block_agent_keystroke;
  method* w = a->agent_procedures;
  w[kAgentSelect] = text_block_agent_select;
  w[kAgentDeselect] = text_block_agent_deselect;
  w[kAgentSetGeometry] = text_block_agent_set_geometry;
  w[kAgentGetGeometry] = text_block_agent_get_geometry;
  w[kAgentCopyGeometry] = text_block_agent_copy_geometry;
  w[kAgentPasteGeometry] = text_block_agent_paste_geometry;
  w[kAgentAddKeyframe] = text_block_agent_add_keyframe;
  w[kAgentDeleteKeyframe] = text_block_agent_del_keyframe;
  w[kAgentInterpolateKeyframe] = text_block_agent_int_keyframe;
  w[kAgentMotionPathVisibility] = text_block_agent_set_motion_path_visibility;
  w[kAgentMotionPathOnOff] = text_block_agent_set_motion_path_on_off;
  // Must follow the installation of the destroy procedure, because the function finds the data
  // through block_agent_data_of and would otherwise do nothing.
  text_block_agent_set_motion_path_contact(a);
  return a;
}

// Stores where the centre of the extent lands under the block's local matrix. Keyframes take this
// point as their path position, so it has to be recomputed after each change of that matrix.
void text_block_agent_set_motion_path_contact(generic_agent* a) {
  block_agent_data* d = block_agent_data_of(a);
  if (!d) return;
  const extent e = local_extent(d->block);
  state_of(d->path_geometry).position =
      carried(d->block->base.base.local, {(e.min_x + e.max_x) / 2, (e.min_y + e.max_y) / 2, 0});
}

// Tries the block's own body first, then the later siblings, then its own motion path. The result
// goes into the event's picked field, while body_picked and path_picked tell the drag procedures
// what was hit.
int text_block_agent_pick(object* self, void* sender, void* argument, void*) {
  generic_agent* a = agent_of(self);
  block_agent_data* d = data_of(self);
  event* e = record_of(argument);
  if (!d || !e) return 0;
  vector w = {0, 0, 0};
  if (a->enabled) {
    matrix m, inverse;
    send_message(block_object(d), kMsgGetTransform, nullptr, m);
    matrix_inv(m, inverse);
    const extent ext = local_extent(d->block);
    w = cursor_world(a, e);
    // The cursor is carried into block coordinates, so a rotated or scaled block can be tested
    // against its upright local extent.
    const vector p = carried(inverse, w);
    if (strictly_inside(p, ext) || strictly_inside(p, widened(a, ext, m))) {
      e->picked = a;
      d->path_picked = 0;
      d->body_picked = 1;
      return 0;
    }
  }
  d->body_picked = 0;
  // Cleared so that the sibling loop below runs until one of them claims the event. Each sibling
  // is sent the pick with itself as sender, which stops it from forwarding the pick again.
  e->picked = nullptr;
  if (sender != self)
    for (demon* x = a->next_sibling; x && !e->picked; x = x->next_sibling) send_message(x, kPickMessage, x, e);
  d->path_picked = 0;
  if (e->picked) return 0;
  if (near_own_path(a, d, w)) {
    d->path_picked = 1;
    e->picked = a;
    return 0;
  }
  if (sender == self || !a->enabled) return 0;
  for (demon* x = a->next_sibling; x; x = x->next_sibling) {
    block_agent_data* other = block_agent_data_of(x);
    if (!other) continue;
    generic_agent* g = static_cast<generic_agent*>(x);
    if (near_own_path(g, other, cursor_world(g, e))) {
      other->path_picked = 1;
      e->picked = x;
      return 0;
    }
  }
  return 0;
}

namespace {

// The two presses: a move or, with Alt held, a rotation about the pushpin.
int press_block(object* self, void* sender, void* argument, void* extra, bool rotate) {
  generic_agent* a = agent_of(self);
  block_agent_data* d = data_of(self);
  event* e = record_of(argument);
  if (!d || !e || !select_on_press(a, d)) return 0;
  // The block is asked again, since the selection is its own state and the request to select it
  // may not have taken effect.
  if (!selected(d->block)) return 0;
  if (a->selection) *a->selection = block_object(d);
  // The first press on a block without handles only selects it and builds them; a drag starts on a
  // press that finds them present.
  if (d->handle_count == 0) {
    send_message(a, kMsgAgentSelect);
    if (rotate)
      if (camera* c = camera_of(a)) send_message(block_object(d), kMsgHilite, c, c);
  } else if (a->kid_under_cursor) {
    // The cursor is over one of the handles, so the press goes through the general dispatch
    // instead of dragging the block.
    return demon_generic(self, sender, argument, extra);
  } else if (rotate) {
    start_drag(a, d, e, text_block_agent_rotate_z, text_block_agent_release_rotate_z, kEditDrawRotate);
    // The user may have moved the pushpin since the handles were made, so its current position
    // becomes the pivot before the first rotation event measures from it.
    if (d->pushpin) send_message(d->pushpin->target, kMsgGetPosition, nullptr, &d->pivot);
  } else {
    start_drag(a, d, e, text_block_agent_unconstrained_drag, text_block_agent_release_unconstrained_drag,
               kEditDrawTransform);
  }
  text_block_agent_set_motion_path_contact(a);
  return 0;
}

}  // namespace

// The Alt key is read at the moment of the press, so the choice between move and rotation does not
// depend on which of the two press procedures is installed.
int text_block_agent_b1_down_unconstrained(object* self, void* sender, void* argument, void* extra) {
  return press_block(self, sender, argument, extra, is_alt_key_down() != 0);
}

int text_block_agent_b1_down_constrained(object* self, void* sender, void* argument, void* extra) {
  return press_block(self, sender, argument, extra, is_alt_key_down() != 0);
}

// Only previews the move: the translation is handed to the redraw and the block's own matrix stays
// untouched until the release.
int text_block_agent_unconstrained_drag(object* self, void*, void* argument, void*) {
  generic_agent* a = agent_of(self);
  block_agent_data* d = data_of(self);
  event* e = record_of(argument);
  if (!d || !e) return 0;
  vector delta;
  if (!drag_delta(a, d, e, &delta)) return 0;
  matrix m;
  identity_matrix(m);
  // When only the path was hit and the block is off it, the matrix stays the identity and the path
  // moves without the block.
  if (d->on_path || d->body_picked) translate_matrix(m, delta.x, delta.y, delta.z);
  if (d->path_picked) move_path_points(d->block, delta, 1);
  redraw_edit_window(nullptr, m);
  // The path points are shifted just for the redraw. Since delta counts from the press, leaving
  // them shifted would add up: deltas of 1 and then 2 would put them at 3 instead of 2.
  if (d->path_picked) move_path_points(d->block, delta, -1);
  return 0;
}

int text_block_agent_release_unconstrained_drag(object* self, void*, void* argument, void*) {
  generic_agent* a = agent_of(self);
  block_agent_data* d = data_of(self);
  event* e = record_of(argument);
  if (!d || !e) return 0;
  vector delta;
  // The snap result is not tested here, because the drag has to end in either case and delta is
  // filled in both ways.
  drag_delta(a, d, e, &delta);
  titler_conditional_unconstrain_mouse();
  matrix m;
  identity_matrix(m);
  if (d->on_path || d->body_picked) translate_matrix(m, delta.x, delta.y, delta.z);
  // This time the shift of the path points is kept. If the path was not picked, the block has been
  // moved by hand and no longer counts as being on it.
  if (d->path_picked) move_path_points(d->block, delta, 1);
  else d->on_path = 0;
  for_selected_blocks(a, [&](generic_agent* x, block_agent_data* xd) {
    object3d& o = xd->block->base.base;
    matrix moved;
    matrix_mult(o.local, m, moved);
    o.header.flags |= kFlagOriented;
    transform_state& g = state_of(xd->geometry);
    // Only the position is taken from the product: the image of the block's origin. Rebuilding the
    // matrix from the state keeps rotation and scale exact and the state and matrix in agreement.
    g.position = carried(moved, {0, 0, 0});
    rebuild_matrix(xd->block, g);
    text_block_agent_set_motion_path_contact(x);
  });
  // Ends the drag after the blocks are updated, since its redraw must show their new places.
  end_drag(a);
  if (a->parent) a->parent->kid_under_cursor = a;
  if (camera* c = camera_of(a)) send_message(block_object(d), kMsgHilite, c, c);
  update_object_geometry_data();
  return 0;
}

// Previews the turn without changing a block. With the cursor on the pivot there is no angle, and
// the last picture stays.
int text_block_agent_rotate_z(object* self, void*, void* argument, void*) {
  generic_agent* a = agent_of(self);
  block_agent_data* d = data_of(self);
  event* e = record_of(argument);
  if (!d || !e) return 0;
  vector from, to;
  if (!rotation_vectors(d, a, e, &from, &to)) return 0;
  matrix r, back, there, turn;
  turn_matrix(from, to, r);
  // A turn about the pivot is shift to the origin, turn, shift back. For the pivot (2, 0) and a
  // quarter turn, the point (3, 0) goes to (1, 0), then (0, 1), then (2, 1). The last shift is
  // sent separately from the other two.
  translate_matrix(back, -d->pivot.x, -d->pivot.y, -d->pivot.z);
  matrix_mult(back, r, turn);
  translate_matrix(there, d->pivot.x, d->pivot.y, d->pivot.z);
  redraw_edit_window(there, turn);
  return 0;
}

int text_block_agent_release_rotate_z(object* self, void*, void* argument, void*) {
  generic_agent* a = agent_of(self);
  block_agent_data* d = data_of(self);
  event* e = record_of(argument);
  if (!d || !e) return 0;
  d->on_path = 0;
  vector from, to;
  if (!rotation_vectors(d, a, e, &from, &to)) return 0;
  matrix r;
  turn_matrix(from, to, r);
  // All selected blocks turn about the pivot of the pressed one, so the group keeps its
  // arrangement apart from snapping.
  const vector pivot = d->pivot;
  for_selected_blocks(a, [&](generic_agent* x, block_agent_data* xd) {
    object3d& o = xd->block->base.base;
    matrix t, step, turned;
    translate_matrix(t, -pivot.x, -pivot.y, -pivot.z);
    matrix_mult(o.local, t, step);
    matrix_mult(step, r, turned);
    o.header.flags |= kFlagOriented;
    // The snap comes before the shift back, while the matrix is still relative to the pivot.
    titler_rotate_snap(turned);
    translate_matrix(t, pivot.x, pivot.y, pivot.z);
    matrix_mult(turned, t, step);
    transform_state& g = state_of(xd->geometry);
    vector up;
    matrix_multiply_vector(r, &g.up, &up);
    // The multiplication treats up as a point and adds the matrix's translation; subtracting it
    // leaves a pure direction.
    up.x -= r[12];
    up.y -= r[13];
    up.z -= r[14];
    vector_normalize(&up);
    // Turns up back by 90 degrees to get the block's x direction, which is snapped and gives the
    // angle; the next line turns it forward again. An up of (-1, 0) gives v (0, 1) and an angle of
    // 90 degrees, stored in radians.
    vector v = {up.y, -up.x, 0};
    titler_rotate_snap_vector(&v);
    g.up = {-v.y, v.x, 0};
    g.angle = std::atan2(v.y, v.x);
    g.position = carried(step, {0, 0, 0});
    rebuild_matrix(xd->block, g);
    // The matrix rebuild writes only the local matrix, so the object's own orientation fields are
    // brought in line here.
    o.forward = g.forward;
    o.up = g.up;
    o.angle = g.angle;
    text_block_agent_set_motion_path_contact(x);
  });
  end_drag(a);
  if (demon* w = titler_edit_window()) {
    // The blocks have turned under a resting cursor, so the remembered kid is dropped and the
    // window gets the release event as a cursor movement.
    w->kid_under_cursor = nullptr;
    send_message(w, kMsgLocatorMoved, nullptr, e);
  }
  update_object_geometry_data();
  return 0;
}

// Returns true only if a drag is running on this agent and the key code is 1000 to 1003. The
// siblings get the key too, so their mode follows; having no move procedure, they do not pass it
// on again.
int dragging_alt_key_toggle(generic_agent* a, event* record) {
  if (!a || !record || !a->procedures[kGenLocMove]) return 0;
  if (record->keystroke < 1000 || record->keystroke > 1003) return 0;
  clear_event_filter();
  push_event_filter(a, 7);
  for (demon* x = first_sibling(a); x; x = x->next_sibling)
    if (x != a) send_message(x, kMsgKeystroke, a, record);
  return kTrue;
}

int text_block_agent_keystroke(object* self, void* sender, void* argument, void* extra) {
  generic_agent* a = agent_of(self);
  block_agent_data* d = data_of(self);
  event* e = record_of(argument);
  if (d && e) {
    const int key = e->keystroke;
    const bool press = key == 1000 || key == 1002, release = key == 1001 || key == 1003;
    // Acts only on a change of mode, so a repeated press code does not install the procedures
    // again or reach the siblings.
    if ((press && d->rotate_mode != 1) || (release && d->rotate_mode != 0)) {
      const method m = press ? text_block_agent_b1_down_constrained : text_block_agent_b1_down_unconstrained;
      // Only the procedures for the next press are exchanged; a drag in progress keeps its own
      // move and release procedures.
      a->procedures[kGenB1Down] = a->procedures[kGenB1Double] = m;
      d->rotate_mode = press ? 1 : 0;
      if (dragging_alt_key_toggle(a, e)) return 0;
    }
  }
  return demon_generic(self, sender, argument, extra);
}

int text_block_agent_select(object* self, void*, void*, void*) {
  generic_agent* a = agent_of(self);
  block_agent_data* d = data_of(self);
  // Existing handles mean the agent is already selected, and a second set would leave the first
  // without an owner.
  if (!d || d->handles) return 0;
  // Room for one pushpin, four edge beads and four corner boxes.
  d->handles = create_dynamic_array(9);
  int n = 0;
  // A handle that could not be made is skipped without using up an index, so entries 0 to
  // handle_count - 1 have no gaps.
  auto keep = [&](generic_agent* h) {
    if (h) write_dynamic_array(&d->handles, n++, h);
  };
  d->pushpin = add_pushpin_agent(a, d->rotate_mode, &d->pivot);
  keep(d->pushpin);
  const vector beads[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
  for (const vector& v : beads) keep(add_edge_bead_agent(a, &v, d->rotate_mode));
  const vector corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  for (const vector& v : corners) keep(add_corner_box_agent(a, &v, d->rotate_mode));
  d->handle_count = n;
  return 0;
}

int text_block_agent_deselect(object* self, void*, void* argument, void*) {
  generic_agent* a = agent_of(self);
  block_agent_data* d = data_of(self);
  if (d) {
    // The pushpin's place is saved in the pivot so that the next selection puts it back there.
    // This must precede the loop below, which destroys the pushpin along with the other handles.
    if (d->pushpin) {
      object* pin = nullptr;
      send_message(d->pushpin, kMsgAgentGetObject, nullptr, &pin);
      if (pin) send_message(pin, kMsgGetPosition, nullptr, &d->pivot);
    }
    for (int i = 0; i < d->handle_count; ++i)
      if (object* h = static_cast<object*>(read_dynamic_array(d->handles, i))) send_message(h, kMsgDestroy);
    if (d->handles) free_dynamic_array(d->handles);
    // With the array null and the count 0, the select procedure can build a new set, and a second
    // deselect finds nothing to destroy.
    d->handles = nullptr;
    d->handle_count = 0;
    d->pushpin = nullptr;
  }
  return demon_next_do(a, self, record_of(argument));
}

int text_block_agent_destroy(object* self, void* sender, void* argument, void*) {
  generic_agent* a = agent_of(self);
  block_agent_data* d = data_of(self);
  keyframer_forget_object(self);
  // The handles are released while the data still exists, since the deselect procedure finds them
  // through it. Freeing the record first would lose them.
  send_message(self, kMsgAgentDeselect);
  if (d) {
    std::free(d->geometry_copy);
    std::free(d->path_geometry_copy);
    std::free(d);
  }
  // Leaves no dangling pointer: from here block_agent_data_of returns null for this agent.
  a->user_data = nullptr;
  if (a->changes) destroy_iclist(&a->changes);
  return demon_destroy(self, sender, argument);
}

int text_block_agent_draw(object* self, void*, void* argument, void*) {
  generic_agent* a = agent_of(self);
  block_agent_data* d = data_of(self);
  event* e = record_of(argument);
  // The first kid gets a fresh record with propagate set, so the draw can travel on through the
  // kid list.
  if (a->first_kid) {
    event r = {};
    r.code = kMsgDraw;
    r.propagate = 255;
    send_message(a->first_kid, kMsgDraw, a, &r);
  }
  if (d) {
    camera* c = camera_of(a);
    // Its own camera view, as every handle sets up: an agent drawn before
    // it in the list may have ended the group's.
    if (d->path_visible && c) {
      if (d->handle_count && (d->on_path || d->path_picked)) text_block_hilite_motion_path(d->block, c, c);
      else text_block_draw_motion_path(d->block, c, c);
    }
    // The handles are drawn one by one only for a draw that does not propagate, or one that comes
    // without a record.
    if (!e || !e->propagate)
      for (int i = 0; i < d->handle_count; ++i)
        if (object* h = static_cast<object*>(read_dynamic_array(d->handles, i))) send_message(h, kMsgDraw, a, nullptr);
  }
  return demon_next_do(a, self, e);
}

int text_block_agent_box_in(object* self, void*, void*, void*) {
  generic_agent* a = agent_of(self);
  block_agent_data* d = data_of(self);
  camera* c = camera_of(a);
  if (!d || !a->enabled || !c) return 0;
  // The block lights up when its body is under the cursor, or when its path is and the block is on
  // it, since a drag would then move the block as well.
  if (d->body_picked || (d->path_picked && d->on_path)) send_message(block_object(d), kMsgHilite, c, c);
  if (d->path_visible && d->path_picked) text_block_hilite_motion_path(d->block, c, c);
  return 0;
}

int text_block_agent_box_out(object* self, void*, void*, void*) {
  generic_agent* a = agent_of(self);
  block_agent_data* d = data_of(self);
  camera* c = camera_of(a);
  if (!d || !a->enabled || !c) return 0;
  text_block_extent_display(d->block, c, c, 0);
  // The last argument is 1 when the block is on the path and has its handles, and 0 otherwise.
  if (d->path_visible) text_block_display_motion_path(d->block, c, c, d->on_path && d->handle_count ? 1 : 0);
  return 0;
}

// The argument must point to a full geometry array. Placing a block this way takes it off its
// path, and the contact point is computed last because it reads the rebuilt matrix.
int text_block_agent_set_geometry(object* self, void*, void* argument, void*) {
  block_agent_data* d = data_of(self);
  if (!d || !argument) return 0;
  d->on_path = 0;
  std::memcpy(d->geometry, argument, sizeof d->geometry);
  rebuild_matrix(d->block, state_of(d->geometry));
  text_block_agent_set_motion_path_contact(agent_of(self));
  return 0;
}

int text_block_agent_get_geometry(object* self, void*, void* argument, void*) {
  block_agent_data* d = data_of(self);
  // The caller's buffer must have room for the whole geometry array, origin included.
  if (d && argument) std::memcpy(argument, d->geometry, sizeof d->geometry);
  return 0;
}

int text_block_agent_copy_geometry(object* self, void*, void*, void*) {
  block_agent_data* d = data_of(self);
  if (!d) return 0;
  // The copy buffers are allocated on first use, reused by later copies and freed when the agent
  // is destroyed.
  if (!d->geometry_copy) d->geometry_copy = static_cast<float*>(std::calloc(16, sizeof(float)));
  if (!d->path_geometry_copy) d->path_geometry_copy = static_cast<float*>(std::calloc(16, sizeof(float)));
  if (!d->geometry_copy || !d->path_geometry_copy) return 0;
  std::memcpy(d->geometry_copy, d->geometry, sizeof d->geometry);
  std::memcpy(d->path_geometry_copy, d->path_geometry, sizeof d->path_geometry);
  return 0;
}

int text_block_agent_paste_geometry(object* self, void*, void*, void*) {
  block_agent_data* d = data_of(self);
  if (!d || !d->geometry_copy) return 0;
  send_message(self, kMsgAgentSetGeometry, nullptr, d->geometry_copy);
  // Must come after the message above, whose procedure recomputes the contact point in
  // path_geometry; restoring it earlier would have the copied position overwritten.
  if (d->path_geometry_copy) std::memcpy(d->path_geometry, d->path_geometry_copy, sizeof d->path_geometry);
  return 0;
}

int text_block_agent_add_keyframe(object* self, void*, void* argument, void*) {
  block_agent_data* d = data_of(self);
  event* e = record_of(argument);
  if (!d || !e) return 0;
  object_keyframe* k = alloc_object_keyframe();
  if (!k) return 0;
  k->time = e->value;
  // While the block has its pushpin, that is the current origin; otherwise the pivot saved at the
  // last deselect stands in. It goes into the geometry first, because the key's origin is read
  // from there.
  origin_of(d->geometry) = d->pushpin ? reinterpret_cast<object3d*>(d->pushpin->target)->position : d->pivot;
  k->state = state_of(d->geometry);
  k->local_origin = origin_of(d->geometry);
  k->path_state = k->state;
  // The path state shares rotation and scale with the block state, but its position is the centre
  // of the extent, so the path runs through the middle of the block.
  k->path_state.position = state_of(d->path_geometry).position;
  k->path_origin = k->local_origin;
  k->auto_start_tangent = k->auto_end_tangent = k->auto_speed = 1;
  send_message(block_object(d), kMsgAddKeyframe, nullptr, k);
  d->on_path = 1;
  return 0;
}

int text_block_agent_del_keyframe(object* self, void*, void* argument, void*) {
  block_agent_data* d = data_of(self);
  event* e = record_of(argument);
  // The key's time is packed into the pointer value itself, so it reaches the block as a whole
  // number.
  if (d && e) send_message(block_object(d), kMsgDeleteKeyframe, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(e->value)));
  return 0;
}

int text_block_agent_int_keyframe(object* self, void*, void* argument, void*) {
  block_agent_data* d = data_of(self);
  event* e = record_of(argument);
  if (!d || !e) return 0;
  const bool motion = d->block->base.base.keyframes != nullptr;
  // With neither motion nor style keys there is nothing to interpolate. With style keys alone the
  // message is still sent, but the agent's path flag and geometry stay as they are.
  if (!motion && !d->block->style_keys) return 0;
  if (motion) d->on_path = 1;
  double t = e->value;
  send_message(block_object(d), kMsgInterpolateKeyframe, nullptr, &t);
  // Comes after the interpolation, so that the agent's state takes over the placement the block
  // has now.
  if (motion) refresh_geometry(agent_of(self), d);
  return 0;
}

int text_block_agent_set_motion_path_visibility(object* self, void*, void* argument, void*) {
  block_agent_data* d = data_of(self);
  if (d && argument) d->path_visible = record_of(argument)->value;
  return 0;
}

int text_block_agent_set_motion_path_on_off(object* self, void*, void* argument, void*) {
  block_agent_data* d = data_of(self);
  if (!d || !argument) return 0;
  d->path_on = record_of(argument)->value;
  // The agent keeps its own copy of the switch, and the block must be told as well; the value
  // travels in the pointer itself.
  send_message(block_object(d), kMsgBlockSetMotionPath, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(d->path_on)));
  return 0;
}

// ---- moves mode ----

void add_block_agent(set* agents, text_block* block, view_demon* view, object** selection) {
  if (!block) return;
  generic_agent* found = nullptr;
  if (agents)
    for (object* o = get_first_object(agents); o && !found; o = get_next_object(agents)) {
      block_agent_data* d = block_agent_data_of(static_cast<demon*>(o));
      object* target = nullptr;
      if (d) send_message(o, kMsgAgentGetObject, nullptr, &target);
      if (d && target == &block->base.base.header) found = static_cast<generic_agent*>(o);
    }
  const extent e = local_extent(block);
  // Turns x and y from fractions of the extent into coordinates and passes z through. The
  // fractions may be the pivot itself, because each component is read before it is overwritten.
  auto place_pivot = [&](block_agent_data* d, const vector& fractions) {
    d->pivot.x = from_fraction(fractions.x, e.min_x, e.max_x);
    d->pivot.y = from_fraction(fractions.y, e.min_y, e.max_y);
    d->pivot.z = fractions.z;
  };
  generic_agent* a = found;
  if (found) {
    block_agent_data* d = block_agent_data_of(found);
    // Expects a pivot left as fractions by text_block_agent_parametrize_center. A pivot still in
    // coordinates would be scaled again: 5 in an extent from 0 to 10 would become 50.
    place_pivot(d, d->pivot);
    float g[16];
    // A copy is sent because the receiving procedure copies its argument into this same array, and
    // memcpy must not be given overlapping memory.
    std::memcpy(g, d->geometry, sizeof g);
    send_message(found, kMsgAgentSetGeometry, nullptr, g);
  } else {
    const block_agent_data* record = nullptr;
    // The first record for the block is used, and it stays in the store. Without one, the agent
    // keeps the placement read from the block at creation.
    for (const block_agent_data& r : pending().records)
      if (r.block == block) {
        record = &r;
        break;
      }
    a = create_text_block_agent(agents, block, selection, view, 1, 255, nullptr);
    if (!a) return;
    if (record) {
      block_agent_data* d = block_agent_data_of(a);
      place_pivot(d, record->pivot);
      float g[16];
      std::memcpy(g, record->geometry, sizeof g);
      send_message(a, kMsgAgentSetGeometry, nullptr, g);
      // The geometry message rebuilds only the matrix and the agent's state, so the block's own
      // orientation fields are set here.
      block->base.base.forward = state_of(g).forward;
      block->base.base.up = state_of(g).up;
    }
  }
  if (view) {
    send_message(view, kMsgViewAddAgent, nullptr, a);
    if (view->drawing_area) sort_block_agents(&view->drawing_area->first_kid);
  }
}

int block_agent_area_compare(const void* a, const void* b) {
  const float x = area_of(static_cast<const demon*>(a)), y = area_of(static_cast<const demon*>(b));
  return x < y ? -1 : x > y ? 1 : 0;
}

// Sorts the inclusive range lo to hi in place, without keeping the order of equal elements. For 3,
// 1, 2 the pivot is 1: the first pass swaps 3 and 1, then the call on the last two gives 1, 2, 3.
// A range of one element or none returns at once.
void quicksort(void** array, int lo, int hi, int (*compare)(const void*, const void*)) {
  if (!array || lo >= hi) return;
  // The pivot is held by value because the swaps may move it. Taking it from the middle keeps an
  // already sorted list, common when agents are added one at a time, from splitting badly.
  void* pivot = array[(lo + hi) / 2];
  int i = lo, j = hi;
  while (i <= j) {
    while (compare(array[i], pivot) < 0) ++i;
    while (compare(pivot, array[j]) < 0) --j;
    // Equal elements are swapped too, and both indices step on; otherwise two elements equal to
    // the pivot would stop the scan forever.
    if (i <= j) {
      void* t = array[i];
      array[i] = array[j];
      array[j] = t;
      ++i;
      --j;
    }
  }
  if (lo < j) quicksort(array, lo, j, compare);
  if (i < hi) quicksort(array, i, hi, compare);
}

// Reorders the list by growing world area. The pick passes from an agent to its later siblings, so
// a small block is tried before a large one that covers it.
void sort_block_agents(demon** head) {
  if (!head) return;
  // Points at the link to be rewritten, not at an agent, so the head of the list and a link in its
  // middle are handled alike. Leading agents of type 0 keep their place in front.
  demon** link = head;
  while (*link && inq_agent_type(*link) == 0) link = &(*link)->next_sibling;
  if (!*link) return;
  std::vector<void*> agents;
  agents.reserve(100);
  for (demon* d = *link; d; d = d->next_sibling) agents.push_back(d);
  quicksort(agents.data(), 0, static_cast<int>(agents.size()) - 1, block_agent_area_compare);
  for (void* p : agents) {
    *link = static_cast<demon*>(p);
    link = &(*link)->next_sibling;
  }
  *link = nullptr;
}

void text_block_agent_parametrize_center(generic_agent* a) {
  block_agent_data* d = block_agent_data_of(a);
  // Only agents of type 1 are converted, the type that add_block_agent creates.
  if (!d || a->type != 1) return;
  object* line = nullptr;
  send_message(block_object(d), kMsgGetFirst, nullptr, &line);
  if (!line) {
    // A block without lines has no meaningful extent to measure against, so the pivot goes to the
    // middle.
    d->pivot.x = d->pivot.y = 0.5f;
    return;
  }
  const extent e = local_extent(d->block);
  d->pivot.x = to_fraction(d->pivot.x, e.min_x, e.max_x);
  d->pivot.y = to_fraction(d->pivot.y, e.min_y, e.max_y);
}

// Copies the record by value and keeps the block pointer, which add_block_agent later uses to find
// it. The owning pointers are cleared because they still belong to the source agent.
void add_pending_moves_mode_data(const block_agent_data* record) {
  if (!record) return;
  std::vector<block_agent_data>& r = pending().records;
  if (r.size() == r.capacity()) r.reserve(r.size() + 30);
  r.push_back(*record);
  // The copy owns nothing.
  r.back().handles = nullptr;
  r.back().geometry_copy = r.back().path_geometry_copy = nullptr;
  r.back().pushpin = nullptr;
  r.back().handle_count = 0;
}

void destroy_pending_moves_mode_data() {
  // Swapping with an empty vector releases the memory, which clear would keep; the room for 30
  // records is then set up afresh.
  std::vector<block_agent_data>().swap(pending().records);
  pending().records.reserve(30);
}

int pending_moves_mode_count() { return static_cast<int>(pending().records.size()); }

void update_text_block_agent(generic_agent* a) {
  block_agent_data* d = block_agent_data_of(a);
  // Blocks without motion keys are left alone, since interpolation does not move them and the
  // agent's state stays as last set.
  if (d && d->block->base.base.keyframes) refresh_geometry(a, d);
}

// Sets the third value to 1 in any case, but the first two only if an agent for the block is
// found, so the caller should fill them beforehand.
void text_block_agent_get_scale(demon* first, text_block* block, float out[3]) {
  if (!out) return;
  out[2] = 1.0f;
  for (demon* x = first; x; x = x->next_sibling) {
    block_agent_data* d = block_agent_data_of(x);
    if (!d || inq_agent_type(x) == 0 || d->block != block) continue;
    out[0] = state_of(d->geometry).scale.x;
    out[1] = state_of(d->geometry).scale.y;
    return;
  }
}

// Can only clear the flag or keep it: an agent already off the path returns at once, and otherwise
// the block is asked about the current animation time.
void text_block_agent_off_motion_path(generic_agent* a) {
  block_agent_data* d = block_agent_data_of(a);
  if (!d || !d->on_path) return;
  int on = 0;
  text_block_get_on_path(d->block, anim_get_curr_time(), &on);
  d->on_path = on;
}

}  // namespace orvane
