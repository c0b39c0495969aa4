/*
 * Draws the handles of a text block, a pushpin, edge beads and corner boxes, and turns drags on
 * them into pin moves, block moves and scalings. Each handle is an object parented to the block,
 * with its position in block coordinates, paired with an agent that picks it and receives its
 * events. A button press installs move and release methods on the agent and pushes an event
 * filter; the release takes both away again. While a bead or corner is dragged, the edit window
 * just gets a temporary matrix, and the release writes the new geometry to the selected blocks.
 * Alt keys swap a handle's drawing pair and change what the next drag does.
 */
#include "text/handles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/event_loop.h"
#include "core/gl.h"
#include "letters/services.h"
#include "scene/camera.h"

#include "scene/container.h"
#include "scene/generic_object3d.h"
#include "scene/transform_key.h"
#include "scene/view_demon.h"
#include "text/block_agent.h"
#include "text/text_block.h"

namespace orvane {

namespace {

// The private record of a bead or corner agent, kept in the agent's user_data. add_bead allocates
// it and bead_agent_destroy frees it.
struct bead_record {
  // The signs name the edges the handle sits on in the block's frame: positive x is max_x,
  // negative x is min_x, and 0 leaves that axis out. A corner uses both axes.
  vector direction;
  generic_agent* block_agent;
  // For a bead, 0 drags the block and 1 scales it. For a corner, 0 scales x and y separately and 1
  // scales both by one factor.
  int32_t mode;
  // In world coordinates, set at the button press. Moves and releases measure from here and not
  // from the previous move, so rounding does not add up during a drag.
  vector drag_start;
};

// Creates the handle object and its agent together. On null the caller still owns user_data, and
// on success the destroy method decides what becomes of it.
generic_agent* make_handle(generic_agent* block_agent, const vector& position, void* user_data, method destroy) {
  block_agent_data* d = block_agent_data_of(block_agent);
  if (!d) return nullptr;
  generic_object3d* handle =
      create_generic_object3d(nullptr, &d->block->base.base, &position, nullptr, nullptr, nullptr);
  if (!handle) return nullptr;
  handle->procedures[kObjGetPosition] = pushpin_get_position;
  generic_agent* a = create_generic_agent(nullptr, &handle->base.header, nullptr, block_agent->view, 0, 255, nullptr);
  if (!a) {
    // No agent holds the new object yet, so it has to be destroyed here.
    send_message(&handle->base.header, kMsgDestroy);
    return nullptr;
  }
  a->user_data = user_data;
  a->procedures[kGenDestroy] = destroy;
  if (block_agent->view) send_message(block_agent->view, kMsgViewAddAgent, nullptr, a);
  return a;
}

// Centre plus the direction times the half size of the block's extent.
vector on_extent(generic_agent* block_agent, const vector& direction) {
  extent e = {};
  container_get_local_extent(&block_agent_data_of(block_agent)->block->base, nullptr, &e);
  const vector c = {(e.min_x + e.max_x) / 2, (e.min_y + e.max_y) / 2, (e.min_z + e.max_z) / 2};
  const vector h = {e.max_x - c.x, e.max_y - c.y, e.max_z - c.z};
  // On an extent from 0 to 10 the centre and the half size are both 5, so a direction of 1 gives
  // 10, -1 gives 0 and 0 gives the middle.
  return {c.x + direction.x * h.x, c.y + direction.y * h.y, c.z + direction.z * h.z};
}

void begin_display(camera* drawing) { begin_camera_view(drawing, false); }

void end_display(camera* drawing) {
  gl_set_draw_mode(0, 0);
  end_camera_view(drawing);
}

// The look a handle was last painted in, stored as an integer in the handle object's user_data.
// This is a different field from the agent's user_data, which holds a record or an agent.
constexpr intptr_t kDrawn = 0, kHilited = 1;
constexpr double kEllipseStep = 0.20943951023931953;  // 2 pi / 30

intptr_t display_state(object* handle) {
  return reinterpret_cast<intptr_t>(reinterpret_cast<generic_object3d*>(handle)->user_data);
}
void set_display_state(object* handle, intptr_t state) {
  reinterpret_cast<generic_object3d*>(handle)->user_data = reinterpret_cast<void*>(state);
}

int ellipse_points(const float centre[3], float rx, float ry, float out[30][3]) {
  int n = 0;
  // The angle is a running sum, so rounding may let one more step pass the 2 pi test. The limit on
  // n keeps that point from being written past the end of out.
  for (double a = 0; a <= 2 * M_PI && n < 30; a += kEllipseStep, ++n) {
    out[n][0] = static_cast<float>(centre[0] + std::cos(a) * rx);
    out[n][1] = static_cast<float>(centre[1] + std::sin(a) * ry);
    out[n][2] = centre[2];
  }
  return n;
}

int pushpin_up_draw(object* o, void* s, void* a, void*) {
  pushpin_up_display(o, static_cast<camera*>(s), static_cast<camera*>(a), 0);
  set_display_state(o, kDrawn);
  return 0;
}
int pushpin_up_hilite(object* o, void* s, void* a, void*) {
  pushpin_up_display(o, static_cast<camera*>(s), static_cast<camera*>(a), 1);
  set_display_state(o, kHilited);
  return 0;
}
// The down pair draws alike; which pair is installed records the mode.
int pushpin_down_draw(object* o, void* s, void* a, void*) {
  pushpin_down_display(o, static_cast<camera*>(s), static_cast<camera*>(a), 0);
  set_display_state(o, kDrawn);
  return 0;
}
int pushpin_down_hilite(object* o, void* s, void* a, void*) {
  pushpin_down_display(o, static_cast<camera*>(s), static_cast<camera*>(a), 1);
  set_display_state(o, kHilited);
  return 0;
}
// Erasing leaves the remembered display state alone, so a later change of drawing pair repaints
// the pin in its last look.
int pushpin_erase(object* o, void* s, void* a, void*) {
  pushpin_display(o, static_cast<camera*>(s), static_cast<camera*>(a), 2);
  return 0;
}

// Drawing and removing the highlight share one method. The method in the draw slot also serves as
// the record of the mode, which pushpin_special reads back.
void install_pushpin(generic_object3d* h, bool down) {
  h->procedures[kObjDraw] = h->procedures[kObjDehilite] = down ? pushpin_down_draw : pushpin_up_draw;
  h->procedures[kObjHilite] = down ? pushpin_down_hilite : pushpin_up_hilite;
}

camera* view_camera(generic_agent* a) { return a && a->view ? a->view->cam : nullptr; }

// Without a view camera the result is the world origin, not an error.
vector cursor_in_world(generic_agent* a, const event* e) {
  vector w = {0, 0, 0};
  if (camera* c = view_camera(a)) {
    const vector s = {static_cast<float>(e->x), static_cast<float>(e->y), 0};
    camera_screen_to_world(&s, c, &w);
  }
  return w;
}

}  // namespace

void gl_fill_ellipse(const float centre[3], float rx, float ry) {
  float p[30][3];
  const int n = ellipse_points(centre, rx, ry, p);
  gl_fill_polygon(&p[0][0], nullptr, n);
}

void gl_draw_ellipse(const float centre[3], float rx, float ry) {
  float p[30][3];
  const int n = ellipse_points(centre, rx, ry, p);
  if (n == 0) return;
  gl_move_3d(p[0]);
  for (int i = 1; i < n; ++i) gl_draw_3d(p[i]);
}

void pushpin_up_display(object* o, camera* drawing, camera* mapping, int hilite) {
  pushpin_display(o, drawing, mapping, hilite ? 1 : 0);
}

void pushpin_down_display(object* o, camera* drawing, camera* mapping, int hilite) {
  pushpin_display(o, drawing, mapping, hilite ? 1 : 0);
}

// Mode 0 draws, 1 highlights and 2 erases. The pin is blanked with value 0 first and then painted,
// so a change of look leaves nothing of the old one behind.
void pushpin_display(object* o, camera* drawing, camera* mapping, int mode) {
  if (!mapping) return;
  begin_display(drawing);
  vector p;
  pushpin_get_position(o, nullptr, &p, nullptr);
  vector s;
  camera_world_to_screen(&p, mapping, &s);
  // Converts a pixel offset at the pin into a world length, so the pin keeps a radius of 7 pixels
  // at any zoom. If one pixel covers 0.5 world units, the radius is 3.5.
  const auto radius = [&](float dx, float dy) {
    const vector q = {s.x + dx, s.y + dy, s.z};
    vector w;
    camera_screen_to_world(&q, mapping, &w);
    return std::hypot(w.x - p.x, w.y - p.y);
  };
  const float rx = radius(7, 0), ry = radius(0, 7);
  const float c[3] = {p.x, p.y, 0};
  const float v0[3] = {p.x, p.y - ry, 0}, v1[3] = {p.x, p.y + ry, 0};
  const float h0[3] = {p.x - rx, p.y, 0}, h1[3] = {p.x + rx, p.y, 0};
  gl_set_draw_mode(0, 1);
  gl_set_draw_value(0);
  gl_fill_ellipse(c, rx, ry);
  // Erasing also draws the rim in value 0, since the rim was drawn on top of the filled disc.
  if (mode == 2) {
    gl_draw_ellipse(c, rx, ry);
  } else {
    gl_set_draw_value(mode == 1 ? 3 : 2);
    // With Alt down the disc is filled in the drawing value and the cross is cut out of it in
    // value 0. Otherwise the rim and the cross share the drawing value.
    if (is_alt_key_down()) {
      gl_fill_ellipse(c, rx, ry);
      gl_set_draw_value(0);
    } else {
      gl_draw_ellipse(c, rx, ry);
    }
  }
  gl_move_3d(v0);
  gl_draw_3d(v1);
  gl_move_3d(h0);
  gl_draw_3d(h1);
  end_display(drawing);
}

int pushpin_special(object* self, void* sender, void* argument, void*) {
  generic_object3d* h = reinterpret_cast<generic_object3d*>(self);
  // The sender is no object here but a number: nonzero asks for the down pair. Asking for the pair
  // already installed does nothing, so repeated key events cause no repaint.
  const bool down = reinterpret_cast<intptr_t>(sender) != 0;
  const bool is_down = h->procedures[kObjDraw] == pushpin_down_draw;
  if (down == is_down) return 0;
  install_pushpin(h, down);
  camera* c = static_cast<camera*>(argument);
  send_message(self, display_state(self) == kHilited ? kMsgHilite : kMsgDraw, c, c);
  return 0;
}

int pushpin_agent_pick(object* self, void* sender, void* argument, void*) {
  generic_agent* a = static_cast<generic_agent*>(self);
  event* e = static_cast<event*>(argument);
  if (!e) return 0;
  vector p, s = {};
  send_message(a->target, kMsgGetPosition, nullptr, &p);
  if (camera* c = view_camera(a)) camera_world_to_screen(&p, c, &s);
  // The hit radius equals the drawn radius of 7 pixels, with the rim included.
  if (std::hypot(e->x - s.x, e->y - s.y) <= 7.0f) {
    e->picked = a;
    return 0;
  }
  return pick_pass_on(a, sender, e);
}

int pushpin_agent_keystroke(object* self, void* sender, void* argument, void* extra) {
  generic_agent* a = static_cast<generic_agent*>(self);
  event* e = static_cast<event*>(argument);
  if (e && e->keystroke >= 1000 && e->keystroke <= 1003) {
    // 1000 and 1002 are presses, 1001 and 1003 releases. If dragging_alt_key_toggle takes the key
    // for a running drag, it ends here; otherwise it goes on to the general handling.
    const intptr_t down = e->keystroke == 1000 || e->keystroke == 1002;
    send_message(a->target, kMsgObjectSpecial, reinterpret_cast<void*>(down), view_camera(a));
    if (dragging_alt_key_toggle(a, e)) return 0;
  }
  return demon_generic(self, sender, argument, extra);
}

int pushpin_agent_drag_b1_down(object* self, void*, void*, void*) {
  generic_agent* a = static_cast<generic_agent*>(self);
  // The move and release methods exist only while a drag runs. pushpin_agent_drag_release clears
  // them together with the event filter pushed here.
  a->procedures[kGenLocMove] = pushpin_agent_drag_locmove;
  a->procedures[kGenB1Up] = pushpin_agent_drag_release;
  push_event_filter(a, 7);
  return 0;
}

int pushpin_agent_drag_locmove(object* self, void*, void* argument, void*) {
  generic_agent* a = static_cast<generic_agent*>(self);
  event* e = static_cast<event*>(argument);
  if (!e) return 0;
  vector p = cursor_in_world(a, e);
  // When the grid reports no new position, the pin stays where it is and nothing is repainted.
  if (!titler_grid_snap_world(&p)) return 0;
  camera* c = view_camera(a);
  // The order matters: erase while the object still holds the old position, repaint what the pin
  // had covered, then move it and draw it at the new place. Moving first would blank the wrong
  // spot.
  send_message(a->target, kMsgErase, c, c);
  generic_agent* owner = static_cast<generic_agent*>(a->user_data);
  // Block agents redraw just their extent frames here. Other siblings are drawn in full, except
  // the dragged pin itself and the agent that owns it.
  for (demon* x = a->parent ? a->parent->first_kid : nullptr; x; x = x->next_sibling) {
    if (block_agent_data* d = inq_agent_type(x) == 1 ? block_agent_data_of(x) : nullptr)
      send_message(&d->block->base.base.header, kMsgDrawExtent, c, c);
    else if (x != a && x != owner)
      send_message(x, kMsgDraw);
  }
  send_message(a->target, kMsgSetPosition, nullptr, &p);
  send_message(a->target, kMsgHilite, c, c);
  return 0;
}

int pushpin_agent_drag_release(object* self, void* sender, void* argument, void* extra) {
  generic_agent* a = static_cast<generic_agent*>(self);
  // One last move brings the pin to the point of release before the drag is taken down.
  pushpin_agent_drag_locmove(self, sender, argument, extra);
  titler_conditional_unconstrain_mouse();
  a->procedures[kGenLocMove] = nullptr;
  a->procedures[kGenB1Up] = nullptr;
  clear_event_filter();
  return 0;
}

int pick_pass_on(generic_agent* a, void* sender, event* e) {
  e->picked = nullptr;
  // The agent that starts the walk passes each sibling itself as the sender, so a sibling that
  // misses returns at once instead of starting a walk of its own. The walk ends at the first one
  // that sets picked.
  if (sender != a)
    for (demon* x = a->next_sibling; x && !e->picked; x = x->next_sibling) send_message(x, kMsgPick, x, e);
  return 0;
}

int pushpin_get_position(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  object3d* o = reinterpret_cast<object3d*>(self);
  matrix w;
  identity_matrix(w);
  // Without a parent the matrix stays identity and the stored position is taken as a world point.
  if (o->parent) send_message(&o->parent->header, kMsgGetWorldTransform, nullptr, w);
  // The stored position is the point in the block's frame.
  matrix_multiply_vector(w, &o->position, static_cast<vector*>(argument));
  return 0;
}

int pushpin_set_position(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  object3d* o = reinterpret_cast<object3d*>(self);
  matrix w, inverse;
  identity_matrix(w);
  if (o->parent) send_message(&o->parent->header, kMsgGetWorldTransform, nullptr, w);
  matrix_inv(w, inverse);
  vector p;
  matrix_multiply_vector(inverse, static_cast<const vector*>(argument), &p);
  // The point arrives in world coordinates and is stored in the block's frame. The translation in
  // the local matrix and the position field must stay equal, so both are written.
  o->local[12] = p.x;
  o->local[13] = p.y;
  o->local[14] = p.z;
  o->position = p;
  return 0;
}

int bead_get_position(object* self, void* sender, void* argument, void* extra) {
  return pushpin_get_position(self, sender, argument, extra);
}

int corner_get_position(object* self, void* sender, void* argument, void* extra) {
  return pushpin_get_position(self, sender, argument, extra);
}

// Destroys the handle object along with the agent. It does not touch user_data, which for a
// pushpin is the block agent and not the pin's to free.
int tool_agent_destroy(object* self, void* sender, void* argument, void*) {
  generic_agent* a = static_cast<generic_agent*>(self);
  if (a->target) send_message(a->target, kMsgDestroy);
  a->target = nullptr;
  return demon_destroy(self, sender, argument);
}

generic_agent* add_pushpin_agent(generic_agent* block_agent, int mode, const vector* pivot) {
  if (!pivot) return nullptr;
  generic_agent* a = make_handle(block_agent, *pivot, block_agent, tool_agent_destroy);
  if (!a) return nullptr;
  generic_object3d* h = reinterpret_cast<generic_object3d*>(a->target);
  install_pushpin(h, mode != 0);
  // make_handle has installed the position getter already; the setter is added here because the
  // pin is the one handle that is moved on its own by message.
  h->procedures[kObjErase] = pushpin_erase;
  h->procedures[kObjSetPosition] = pushpin_set_position;
  h->procedures[kObjSpecial] = pushpin_special;
  set_display_state(&h->base.header, kDrawn);
  a->procedures[kGenPick] = pushpin_agent_pick;
  a->procedures[kGenB1Down] = a->procedures[kGenB1Double] = pushpin_agent_drag_b1_down;
  a->procedures[kGenKeystroke] = pushpin_agent_keystroke;
  return a;
}

// ---- edge beads and corner boxes ----

namespace {

// Valid for bead and corner agents alone: a pushpin keeps the block agent in the same field.
bead_record* bead_of(object* agent) { return static_cast<bead_record*>(static_cast<generic_agent*>(agent)->user_data); }
// The handle object's attributes field points back to its agent. add_bead sets it, and the display
// methods need it to reach the record.
generic_agent* agent_of_handle(object* handle) {
  return static_cast<generic_agent*>(reinterpret_cast<generic_object3d*>(handle)->base.attributes);
}
text_block* block_of_bead(const bead_record* r) { return block_agent_data_of(r->block_agent)->block; }

// A snapshot of the block for one paint: w takes block coordinates to the world, inverse takes
// them back, e is the local extent, c its centre and h its half size, both with z 0.
struct frame {
  matrix w, inverse;
  extent e;
  vector c, h;
};

frame frame_of(text_block* b) {
  frame f;
  send_message(&b->base.base.header, kMsgGetWorldTransform, nullptr, f.w);
  matrix_inv(f.w, f.inverse);
  container_get_local_extent(&b->base, nullptr, &f.e);
  f.c = {(f.e.min_x + f.e.max_x) / 2, (f.e.min_y + f.e.max_y) / 2, 0};
  f.h = {f.e.max_x - f.c.x, f.e.max_y - f.c.y, 0};
  return f;
}

vector carry(const float* m, const vector& p) {
  vector out;
  matrix_multiply_vector(m, &p, &out);
  return out;
}

vector to_screen(camera* cam, const vector& w) {
  vector s;
  camera_world_to_screen(&w, cam, &s);
  return s;
}

vector to_world(camera* cam, const vector& s) {
  const vector flat = {s.x, s.y, 0};
  vector w;
  camera_screen_to_world(&flat, cam, &w);
  return w;
}

// A block-frame point pushed out to 16 pixels from the centre on screen
// when it is closer (and not on it).
vector at_least_16(camera* cam, const frame& f, const vector& p) {
  const vector sc = to_screen(cam, carry(f.w, f.c)), sp = to_screen(cam, carry(f.w, p));
  const float dx = sp.x - sc.x, dy = sp.y - sc.y, l = std::hypot(dx, dy);
  // A point 4 pixels to the right of the centre is moved to 16 pixels, in the same direction. A
  // point exactly on the centre gives no direction and is returned unchanged, as is one already 16
  // or more away.
  if (!(l > 0 && l < 16)) return p;
  return carry(f.inverse, to_world(cam, {sc.x + dx * 16 / l, sc.y + dy * 16 / l, 0}));
}

// n may be at most 4, the size of the buffer. Without fill the loop is closed by drawing back to
// the first point.
void outline(const vector* q, int n, bool fill) {
  float p[4][3];
  for (int i = 0; i < n; ++i) {
    p[i][0] = q[i].x;
    p[i][1] = q[i].y;
    p[i][2] = q[i].z;
  }
  if (fill) {
    gl_fill_polygon(&p[0][0], nullptr, n);
    return;
  }
  gl_move_3d(p[0]);
  for (int i = 1; i < n; ++i) gl_draw_3d(p[i]);
  gl_draw_3d(p[0]);
}


void bead_display(object* o, camera* drawing, camera* cam, int mode) {
  generic_agent* a = agent_of_handle(o);
  bead_record* r = a ? bead_of(a) : nullptr;
  if (!r || !cam) return;
  object3d* h = reinterpret_cast<object3d*>(o);
  const frame f = frame_of(block_of_bead(r));
  begin_display(drawing);
  // The stored position just tells which side the bead belongs to; the place itself comes from the
  // current extent. With centre (5, 2) and half size (5, 2), a stored (12, 2) lies to the right,
  // so the bead goes to (10, 2). It therefore follows a block whose size has changed.
  const vector d = {h->position.x - f.c.x, h->position.y - f.c.y, 0};
  vector p = std::fabs(d.y) < std::fabs(d.x) ? vector{d.x > 0 ? f.c.x + f.h.x : f.c.x - f.h.x, f.c.y, 0}
                                              : vector{f.c.x, d.y > 0 ? f.c.y + f.h.y : f.c.y - f.h.y, 0};
  p = at_least_16(cam, f, p);
  // Written back because picking asks the handle for its position and has to find the bead where
  // it was painted.
  h->position = p;
  const vector s = to_screen(cam, carry(f.w, p));
  const vector o0 = carry(f.w, {0, 0, 0});
  vector xi = carry(f.w, {1, 0, 0}), yi = carry(f.w, {0, 1, 0});
  // Subtracting the carried origin removes the translation and leaves the block's axes as
  // directions in the world.
  vector_subtract(&xi, &o0, &xi);
  vector_subtract(&yi, &o0, &yi);
  const vector z = {0, 0, 1}, x_axis_v = {1, 0, 0}, y_axis_v = {0, 1, 0};
  matrix r2;
  // The longer axis sets the rotation, as a strongly shrunken one may be too short to give a
  // reliable direction.
  if (vector_length(&yi) < vector_length(&xi)) {
    vector_normalize(&xi);
    vector_vector_matrix_axis(&x_axis_v, &xi, r2, &z);
  } else {
    vector_normalize(&yi);
    vector_vector_matrix_axis(&y_axis_v, &yi, r2, &z);
  }
  vector ex, ey;
  matrix_multiply_vector(r2, &x_axis_v, &ex);
  matrix_multiply_vector(r2, &y_axis_v, &ey);
  // Erasing uses one pixel more than drawing, so the outline is covered as well.
  const float k = mode == 2 ? 7.0f : 6.0f;
  // The tips lie on the block's turned axes around the bead, giving a diamond of constant pixel
  // size that rotates with the block.
  const vector q[4] = {to_world(cam, {s.x - ex.x * k, s.y - ex.y * k, 0}), to_world(cam, {s.x - ey.x * k, s.y - ey.y * k, 0}),
                       to_world(cam, {s.x + ex.x * k, s.y + ex.y * k, 0}), to_world(cam, {s.x + ey.x * k, s.y + ey.y * k, 0})};
  gl_set_draw_mode(0, 1);
  gl_set_draw_value(0);
  outline(q, 4, true);
  if (mode != 2) {
    gl_set_draw_value(mode == 1 ? 3 : 2);
    outline(q, 4, is_alt_key_down() != 0);
  }
  end_display(drawing);
}

void corner_display(object* o, camera* drawing, camera* cam, int mode) {
  generic_agent* a = agent_of_handle(o);
  bead_record* r = a ? bead_of(a) : nullptr;
  if (!r || !cam) return;
  generic_object3d* g = reinterpret_cast<generic_object3d*>(o);
  object3d* h = &g->base;
  const frame f = frame_of(block_of_bead(r));
  begin_display(drawing);
  const vector q0 = {h->position.x - f.c.x, h->position.y - f.c.y, 0};
  vector p = {h->position.x, h->position.y, 0};
  // Each axis is widened on its own along a line through the centre, so on a tiny block the four
  // corner boxes keep apart both sideways and upwards.
  p.y = at_least_16(cam, f, {f.c.x, p.y, 0}).y;
  p.x = at_least_16(cam, f, {p.x, f.c.y, 0}).x;
  const float mx = 2 * f.c.x - p.x, my = 2 * f.c.y - p.y;
  // A and B are the two neighbouring corners. Swapping them by quadrant makes the square below run
  // in the same direction round all four corners.
  const bool same = (q0.x > 0 && q0.y > 0) || (q0.x <= 0 && q0.y <= 0);
  const vector A = same ? vector{p.x, my, 0} : vector{mx, p.y, 0};
  const vector B = same ? vector{mx, p.y, 0} : vector{p.x, my, 0};
  const vector sp = to_screen(cam, carry(f.w, p)), sa = to_screen(cam, carry(f.w, A)), sb = to_screen(cam, carry(f.w, B));
  // Ten pixels towards a neighbouring corner, which places the square inside the extent.
  // Coinciding points give a zero step instead of a division by zero.
  const auto unit10 = [](float dx, float dy) {
    const float l = std::hypot(dx, dy);
    return l > 0 ? vector{dx / l * 10, dy / l * 10, 0} : vector{0, 0, 0};
  };
  const vector u = unit10(sa.x - sp.x, sa.y - sp.y), v = unit10(sb.x - sp.x, sb.y - sp.y);
  const vector sq[4] = {sp, {sp.x + v.x, sp.y + v.y, 0}, {sp.x + v.x + u.x, sp.y + v.y + u.y, 0},
                        {sp.x + u.x, sp.y + u.y, 0}};
  vector q[4];
  extent box = {1.7e38f, 1.7e38f, 0, -2.9e37f, -2.9e37f, 0};
  for (int i = 0; i < 4; ++i) {
    q[i] = to_world(cam, sq[i]);
    const vector local = carry(f.inverse, q[i]);
    box.min_x = std::fmin(box.min_x, local.x);
    box.min_y = std::fmin(box.min_y, local.y);
    box.max_x = std::fmax(box.max_x, local.x);
    box.max_y = std::fmax(box.max_y, local.y);
  }
  // Kept in block coordinates for corner_agent_pick, which tests the cursor against the square as
  // it was last painted.
  h->bounds = box;
  gl_set_draw_mode(0, 1);
  gl_set_draw_value(0);
  outline(q, 4, true);
  if (mode != 2) {
    gl_set_draw_value(mode == 1 ? 3 : 2);
    outline(q, 4, false);
    // With Alt down the box gets a diagonal from its outer corner inwards, where a bead would be
    // filled.
    if (is_alt_key_down()) {
      const float a0[3] = {q[0].x, q[0].y, q[0].z}, a2[3] = {q[2].x, q[2].y, q[2].z};
      gl_move_3d(a0);
      gl_draw_3d(a2);
    }
  }
  end_display(drawing);
}

// Stamps out the paint methods from a display function and a mode. Mode 2, the erase, does not
// change the remembered look.
template <void (*Display)(object*, camera*, camera*, int), int Mode>
int handle_paint(object* o, void* s, void* a) {
  Display(o, static_cast<camera*>(s), static_cast<camera*>(a), Mode);
  if (Mode != 2) set_display_state(o, Mode == 1 ? kHilited : kDrawn);
  return 0;
}

// The up and down pairs draw alike; which pair is installed records the mode.
int bead_up_draw(object* o, void* s, void* a, void*) { return handle_paint<bead_display, 0>(o, s, a); }
int bead_up_hilite(object* o, void* s, void* a, void*) { return handle_paint<bead_display, 1>(o, s, a); }
int bead_down_draw(object* o, void* s, void* a, void*) { return handle_paint<bead_display, 0>(o, s, a); }
int bead_down_hilite(object* o, void* s, void* a, void*) { return handle_paint<bead_display, 1>(o, s, a); }
int bead_erase(object* o, void* s, void* a, void*) { return handle_paint<bead_display, 2>(o, s, a); }
int corner_up_draw(object* o, void* s, void* a, void*) { return handle_paint<corner_display, 0>(o, s, a); }
int corner_up_hilite(object* o, void* s, void* a, void*) { return handle_paint<corner_display, 1>(o, s, a); }
int corner_down_draw(object* o, void* s, void* a, void*) { return handle_paint<corner_display, 0>(o, s, a); }
int corner_down_hilite(object* o, void* s, void* a, void*) { return handle_paint<corner_display, 1>(o, s, a); }
int corner_erase(object* o, void* s, void* a, void*) { return handle_paint<corner_display, 2>(o, s, a); }

// The methods for one kind of handle. The tables below fill it by position, so a change in the
// order of these members has to be made there too.
struct handle_hooks {
  method up_draw, up_hilite, down_draw, down_hilite, erase, special;
};

void install_pair(generic_object3d* h, bool down, const handle_hooks& k) {
  h->procedures[kObjDraw] = h->procedures[kObjDehilite] = down ? k.down_draw : k.up_draw;
  h->procedures[kObjHilite] = down ? k.down_hilite : k.up_hilite;
}

int swap_special(object* self, void* argument, const handle_hooks& k) {
  generic_object3d* h = reinterpret_cast<generic_object3d*>(self);
  // This toggles the pair and pays no heed to the sender, unlike pushpin_special. It must
  // therefore be sent only when the mode really changes, which bead_agent_keystroke checks first.
  install_pair(h, h->procedures[kObjDraw] == k.up_draw, k);
  camera* c = static_cast<camera*>(argument);
  send_message(self, display_state(self) == kHilited ? kMsgHilite : kMsgDraw, c, c);
  return 0;
}

int bead_special(object* self, void*, void* argument, void*);
int corner_special(object* self, void*, void* argument, void*);
const handle_hooks kBeadHooks = {bead_up_draw, bead_up_hilite, bead_down_draw, bead_down_hilite,
                                 bead_erase, bead_special};
const handle_hooks kCornerHooks = {corner_up_draw, corner_up_hilite, corner_down_draw, corner_down_hilite,
                                   corner_erase, corner_special};
int bead_special(object* self, void*, void* argument, void*) { return swap_special(self, argument, kBeadHooks); }
int corner_special(object* self, void*, void* argument, void*) {
  return swap_special(self, argument, kCornerHooks);
}

int bead_agent_destroy(object* self, void* sender, void* argument, void* extra) {
  generic_agent* a = static_cast<generic_agent*>(self);
  // The record is freed before the shared destroy runs, and the pointer is cleared so that nothing
  // reaches the freed record in between.
  std::free(a->user_data);
  a->user_data = nullptr;
  return tool_agent_destroy(self, sender, argument, extra);
}

int bead_grid_snap_on(generic_agent* bead) {
  bead_record* r = bead_of(bead);
  if (!titler_grid_snap_on()) return 0;
  float g[16];
  send_message(r->block_agent, kMsgAgentGetGeometry, nullptr, g);
  const transform_state& s = *reinterpret_cast<transform_state*>(g);
  // Snapping is allowed when the block stands along the grid, with its up vector on the x or y
  // axis to within 1.5e-4. An up of (0, 1) passes, while a block turned by 45 degrees has both
  // components near 0.71 and fails.
  return std::fabs(s.up.x) <= 1.5e-4f || std::fabs(s.up.y) <= 1.5e-4f ? 255 : 0;
}

int bead_agent_pick(object* self, void* sender, void* argument, void*) {
  generic_agent* a = static_cast<generic_agent*>(self);
  event* e = static_cast<event*>(argument);
  if (!e) return 0;
  vector p, s = {};
  send_message(a->target, kMsgGetPosition, nullptr, &p);
  if (camera* c = view_camera(a)) camera_world_to_screen(&p, c, &s);
  // The hit circle reaches to the tips of the diamond, which lie 6 pixels from its centre.
  if (std::hypot(e->x - s.x, e->y - s.y) <= 6.0f) {
    e->picked = a;
    return 0;
  }
  return pick_pass_on(a, sender, e);
}

int corner_agent_pick(object* self, void* sender, void* argument, void*) {
  generic_agent* a = static_cast<generic_agent*>(self);
  event* e = static_cast<event*>(argument);
  if (!e) return 0;
  // The cursor is taken back into the block's frame, so a turned square can be tested with plain
  // comparisons. A cursor exactly on the border misses.
  const vector w = cursor_in_world(a, e);
  matrix m, inverse;
  send_message(&block_of_bead(bead_of(a))->base.base.header, kMsgGetTransform, nullptr, m);
  matrix_inv(m, inverse);
  const vector p = carry(inverse, w);
  const extent& b = reinterpret_cast<object3d*>(a->target)->bounds;
  if (p.x > b.min_x && p.x < b.max_x && p.y > b.min_y && p.y < b.max_y) {
    e->picked = a;
    return 0;
  }
  return pick_pass_on(a, sender, e);
}

int bead_agent_keystroke(object* self, void* sender, void* argument, void* extra) {
  generic_agent* a = static_cast<generic_agent*>(self);
  bead_record* r = bead_of(a);
  event* e = static_cast<event*>(argument);
  if (r && e) {
    const int key = e->keystroke;
    const bool press = key == 1000 || key == 1002, release = key == 1001 || key == 1003;
    if (press || release) {
      // A key that would not change the mode, such as a repeated press, ends here. Sending the
      // special message for it would toggle the drawing pair out of step with the mode.
      if (r->mode == (press ? 1 : 0)) return 0;
      r->mode = press ? 1 : 0;
      send_message(a->target, kMsgObjectSpecial, nullptr, view_camera(a));
      if (dragging_alt_key_toggle(a, e)) return 0;
    }
  }
  return demon_generic(self, sender, argument, extra);
}

int corner_agent_keystroke(object* self, void* sender, void* argument, void* extra) {
  return bead_agent_keystroke(self, sender, argument, extra);
}

// Takes back what the button press set up and returns the edit window to its moves drawing. It has
// to run before the final redraw, which would otherwise still use the drag's drawing.
void end_handle_drag(generic_agent* a) {
  a->procedures[kGenLocMove] = nullptr;
  a->procedures[kGenB1Up] = nullptr;
  clear_event_filter();
  titler_set_edit_window_draw(kEditDrawMoves);
}

// A bead drag passes a translation matrix alone, a scaling passes the bead record and a scale
// matrix, and two nulls ask for a plain redraw.
void redraw_edit(void* sender, void* argument) {
  if (demon* w = titler_edit_window()) send_message(w, kMsgDraw, sender, argument);
}

bool snapped_cursor(generic_agent* a, const event* e, bool snap, vector* p) {
  *p = cursor_in_world(a, e);
  // False means that snapping was asked for and the grid reported nothing to do, so the move
  // methods skip their redraw.
  return !snap || titler_grid_snap_world(p);
}

// The motion along the bead's axis in the block's rotated frame.
vector along_axis(const bead_record* r, const float* geometry, const vector& d) {
  const transform_state& g = *reinterpret_cast<const transform_state*>(geometry);
  matrix rot, inverse;
  const vector z = {0, 0, 1}, y = {0, 1, 0};
  vector_vector_matrix_axis(&y, &g.up, rot, &z);
  matrix_inv(rot, inverse);
  vector dl;
  matrix_multiply_vector(inverse, &d, &dl);
  // In the block's unrotated frame the component across the bead's axis is dropped. For an upright
  // block a right-hand bead turns a motion of (3, 2) into (3, 0); turned a quarter, with up at
  // (-1, 0), the same motion gives (0, 2). fabs makes opposite beads move alike.
  const vector along = {dl.x * std::fabs(r->direction.x), dl.y * std::fabs(r->direction.y), 0};
  vector m;
  matrix_multiply_vector(rot, &along, &m);
  return m;
}

int bead_drag_locmove(object* self, void*, void* argument, void*) {
  generic_agent* a = static_cast<generic_agent*>(self);
  bead_record* r = bead_of(a);
  event* e = static_cast<event*>(argument);
  if (!r || !e) return 0;
  vector p;
  if (!snapped_cursor(a, e, bead_grid_snap_on(a), &p)) return 0;
  vector d;
  vector_subtract(&p, &r->drag_start, &d);
  float g[16];
  send_message(r->block_agent, kMsgAgentGetGeometry, nullptr, g);
  const vector m = along_axis(r, g, d);
  matrix t;
  translate_matrix(t, m.x, m.y, m.z);
  // The edit window gets the offset as a matrix, while the block's own geometry waits for the
  // release.
  redraw_edit(nullptr, t);
  return 0;
}

int bead_drag_release(object* self, void*, void* argument, void*) {
  generic_agent* a = static_cast<generic_agent*>(self);
  bead_record* r = bead_of(a);
  event* e = static_cast<event*>(argument);
  if (!r || !e) return 0;
  vector p = cursor_in_world(a, e);
  if (bead_grid_snap_on(a)) {
    titler_grid_snap_world(&p);
    titler_conditional_unconstrain_mouse();
  }
  vector d;
  vector_subtract(&p, &r->drag_start, &d);
  demon* parent = r->block_agent->parent;
  // All selected blocks move, not just the one with the bead. Each takes the motion along its own
  // turned axis, so blocks with different rotations may move in different directions.
  for (demon* x = parent ? parent->first_kid : nullptr; x; x = x->next_sibling) {
    block_agent_data* bd = inq_agent_type(x) ? block_agent_data_of(x) : nullptr;
    if (!bd || !bd->block->base.base.selected) continue;
    object3d& o = bd->block->base.base;
    float* g = bd->geometry;
    const vector m = along_axis(r, g, d);
    o.header.flags |= kFlagOriented;
    matrix t, moved;
    translate_matrix(t, m.x, m.y, m.z);
    // Points are row vectors, with the translation in elements 12 to 14, so multiplying t on the
    // right applies the shift last, after the block's own matrix.
    matrix_mult(o.local, t, moved);
    std::memcpy(o.local, moved, sizeof(matrix));
    reinterpret_cast<transform_state*>(g)->position = carry(o.local, {0, 0, 0});
    // The message gets a copy, so its argument is not the very array in the block agent's record.
    float copy[16];
    std::memcpy(copy, g, sizeof copy);
    send_message(x, kMsgAgentSetGeometry, nullptr, copy);
    // For a block turned by a quarter the two diagonal elements should be zero, and any rounding
    // residue is cleared.
    if (std::fabs(reinterpret_cast<transform_state*>(copy)->up.y) < 1.5e-4f) o.local[0] = o.local[5] = 0.0f;
  }
  end_handle_drag(a);
  redraw_edit(nullptr, nullptr);
  update_object_geometry_data();
  return 0;
}

// Scale factors about the opposite edge(s) of the block the handle is on.
vector scale_factors(generic_agent* a, const vector& p, bool x_axis, bool y_axis) {
  bead_record* r = bead_of(a);
  text_block* b = block_of_bead(r);
  extent e = {};
  container_get_local_extent(&b->base, nullptr, &e);
  matrix m, inverse;
  send_message(&b->base.base.header, kMsgGetTransform, nullptr, m);
  b->base.base.header.flags |= kFlagOriented;
  matrix_inv(m, inverse);
  const vector pl = carry(inverse, p);
  vector sl = carry(inverse, r->drag_start);
  vector s = {1, 1, 1};
  const auto factor = [](float pv, float& sv, float anchor) {
    // A start point on the anchor would mean dividing by zero, so it is moved 1.5e-4 away from it.
    if (std::fabs(sv - anchor) < 1.5e-4f) sv = anchor > sv ? anchor - 1.5e-4f : anchor + 1.5e-4f;
    // On a block from 0 to 10, a right-hand handle grabbed at 10 and dragged to 15 gives 1.5.
    // Dragged past the anchor to -5 it gives -0.5, which mirrors the block.
    return (pv - anchor) / (sv - anchor);
  };
  if (x_axis && r->direction.x != 0) s.x = factor(pl.x, sl.x, r->direction.x > 0 ? e.min_x : e.max_x);
  if (y_axis && r->direction.y != 0) s.y = factor(pl.y, sl.y, r->direction.y > 0 ? e.min_y : e.max_y);
  return s;
}

// Keeps a scale away from zero without changing its sign: 0 becomes 1.5e-4 and -1e-5 becomes
// -1.5e-4. A zero scale would leave a matrix that cannot be inverted.
float at_least(float v) { return std::fabs(v) < 1.5e-4f ? (v < 0 ? -1.5e-4f : 1.5e-4f) : v; }

// Scales each selected block about its own edge or corner opposite the dragged handle, by the same
// factors. clean_twice clears the rounding residue of a quarter-turned matrix before the geometry
// message as well as after it.
void apply_scale(generic_agent* a, float sx, float sy, bool clean_twice) {
  bead_record* r = bead_of(a);
  matrix scale;
  scale_matrix(scale, sx, sy, 1);
  demon* parent = r->block_agent->parent;
  for (demon* x = parent ? parent->first_kid : nullptr; x; x = x->next_sibling) {
    block_agent_data* bd = inq_agent_type(x) ? block_agent_data_of(x) : nullptr;
    if (!bd || !bd->block->base.base.selected) continue;
    object3d& o = bd->block->base.base;
    transform_state g = *reinterpret_cast<transform_state*>(bd->geometry);
    const vector n = {at_least(g.scale.x * sx), at_least(g.scale.y * sy), g.scale.z};
    extent e = {};
    container_get_local_extent(&bd->block->base, nullptr, &e);
    const vector anchor = {r->direction.x > 0 ? e.min_x : r->direction.x < 0 ? e.max_x : 0.0f,
                           r->direction.y > 0 ? e.min_y : r->direction.y < 0 ? e.max_y : 0.0f, 0};
    matrix t0, t1, step, step2, result;
    translate_matrix(t0, -anchor.x, -anchor.y, 0);
    translate_matrix(t1, anchor.x, anchor.y, 0);
    // Moves the anchor to the origin, scales, moves it back and then applies the block's matrix.
    // With an anchor at 2 and a factor of 1.5, the block's origin goes from 0 to -1, and the edge
    // at 2 stays put because 2 * 1.5 - 1 is 2.
    matrix_mult(t0, scale, step);
    matrix_mult(step, t1, step2);
    matrix_mult(step2, o.local, result);
    g.position = carry(result, {0, 0, 0});
    g.scale = n;
    // The combined matrix supplies just the new position. The local matrix is built from the state
    // itself, so the two agree.
    transform_state_to_matrix(&g, o.local);
    if (clean_twice && std::fabs(g.up.y) < 1.5e-4f) o.local[0] = o.local[5] = 0.0f;
    float copy[16];
    // The old geometry is copied first and the new state laid over it, so the floats behind the
    // state, the local origin, are kept.
    std::memcpy(copy, bd->geometry, sizeof copy);
    *reinterpret_cast<transform_state*>(copy) = g;
    send_message(x, kMsgAgentSetGeometry, nullptr, copy);
    if (std::fabs(g.up.y) < 1.5e-4f) o.local[0] = o.local[5] = 0.0f;
  }
  // The scaling has changed the blocks' sizes, so the agents are put in order again.
  if (parent) sort_block_agents(&parent->first_kid);
  redraw_edit(nullptr, nullptr);
  update_object_geometry_data();
}

// Beads snap when their block allows it; uncoupled corners always ask the
// grid.
int free_scale_move(object* self, void* argument, bool bead) {
  generic_agent* a = static_cast<generic_agent*>(self);
  event* e = static_cast<event*>(argument);
  if (!bead_of(a) || !e) return 0;
  const bool snap = !bead || bead_grid_snap_on(a);
  vector p;
  if (!snapped_cursor(a, e, snap, &p)) return 0;
  const vector s = scale_factors(a, p, true, true);
  matrix m;
  scale_matrix(m, at_least(s.x), at_least(s.y), 1);
  // The bead record goes along as the sender so that the receiver can tell which handle is pulled;
  // the matrix alone holds the factors but no anchor.
  redraw_edit(bead_of(a), m);
  return 0;
}

int free_scale_release(object* self, void* argument, bool bead) {
  generic_agent* a = static_cast<generic_agent*>(self);
  event* e = static_cast<event*>(argument);
  if (!bead_of(a) || !e) return 0;
  const bool snap = !bead || bead_grid_snap_on(a);
  end_handle_drag(a);
  vector p = cursor_in_world(a, e);
  if (snap) {
    titler_grid_snap_world(&p);
    titler_conditional_unconstrain_mouse();
  }
  const vector s = scale_factors(a, p, true, true);
  // The raw factors are passed on. apply_scale limits the resulting scale of each block instead,
  // which depends on the scale it had before.
  apply_scale(a, s.x, s.y, false);
  return 0;
}

int bead_scale_locmove(object* self, void*, void* argument, void*) { return free_scale_move(self, argument, true); }
int bead_scale_release(object* self, void*, void* argument, void*) { return free_scale_release(self, argument, true); }
int corner_uncoupled_locmove(object* self, void*, void* argument, void*) {
  return free_scale_move(self, argument, false);
}
int corner_uncoupled_release(object* self, void*, void* argument, void*) {
  return free_scale_release(self, argument, false);
}

int corner_coupled_locmove(object* self, void*, void* argument, void*) {
  generic_agent* a = static_cast<generic_agent*>(self);
  event* e = static_cast<event*>(argument);
  if (!bead_of(a) || !e) return 0;
  // The horizontal factor alone sets both axes, so the proportions stay and moving the cursor
  // along the block's y axis has no effect. The grid is not consulted.
  const float s = scale_factors(a, cursor_in_world(a, e), true, false).x;
  matrix m;
  scale_matrix(m, s, s, 1);
  redraw_edit(bead_of(a), m);
  return 0;
}

int corner_coupled_release(object* self, void*, void* argument, void*) {
  generic_agent* a = static_cast<generic_agent*>(self);
  event* e = static_cast<event*>(argument);
  if (!bead_of(a) || !e) return 0;
  end_handle_drag(a);
  const float s = scale_factors(a, cursor_in_world(a, e), true, false).x;
  apply_scale(a, s, s, true);
  return 0;
}

int bead_b1_down(object* self, void*, void* argument, void*) {
  generic_agent* a = static_cast<generic_agent*>(self);
  bead_record* r = bead_of(a);
  event* e = static_cast<event*>(argument);
  if (!r || !e) return 0;
  // The mode is read at the press and fixes the pair of methods for this drag. The choice of
  // window drawing below has to match, as one pair sends translations and the other scales.
  a->procedures[kGenLocMove] = r->mode ? bead_scale_locmove : bead_drag_locmove;
  a->procedures[kGenB1Up] = r->mode ? bead_scale_release : bead_drag_release;
  vector start = cursor_in_world(a, e);
  if (bead_grid_snap_on(a)) {
    text_block* b = block_of_bead(r);
    extent ext = {};
    container_get_local_extent(&b->base, nullptr, &ext);
    matrix m;
    send_message(&b->base.base.header, kMsgGetTransform, nullptr, m);
    vector local = start;
    matrix inverse;
    matrix_inv(m, inverse);
    local = carry(inverse, start);
    // With snapping on, the drag starts from the edge itself and not from where the bead was
    // grabbed, so that the edge lands on the grid. The other coordinate stays at the cursor.
    if (r->direction.x != 0) local.x = r->direction.x > 0 ? ext.max_x : ext.min_x;
    else local.y = r->direction.y > 0 ? ext.max_y : ext.min_y;
    local.z = 0;
    start = carry(m, local);
  }
  r->drag_start = start;
  titler_set_edit_window_draw(r->mode ? kEditDrawScale : kEditDrawTransform);
  push_event_filter(a, 7);
  return 0;
}

int corner_b1_down(object* self, void*, void* argument, void*) {
  generic_agent* a = static_cast<generic_agent*>(self);
  bead_record* r = bead_of(a);
  event* e = static_cast<event*>(argument);
  if (!r || !e) return 0;
  a->procedures[kGenLocMove] = r->mode ? corner_coupled_locmove : corner_uncoupled_locmove;
  a->procedures[kGenB1Up] = r->mode ? corner_coupled_release : corner_uncoupled_release;
  vector start = cursor_in_world(a, e);
  if (titler_grid_snap_on()) {
    text_block* b = block_of_bead(r);
    extent ext = {};
    container_get_local_extent(&b->base, nullptr, &ext);
    matrix m;
    send_message(&b->base.base.header, kMsgGetTransform, nullptr, m);
    // The drag is measured from the exact corner, so a snapped cursor puts the corner itself on
    // the grid.
    start = carry(m, {r->direction.x > 0 ? ext.max_x : ext.min_x, r->direction.y > 0 ? ext.max_y : ext.min_y, 0});
  }
  r->drag_start = start;
  titler_set_edit_window_draw(kEditDrawScale);
  push_event_filter(a, 7);
  return 0;
}

generic_agent* add_bead(generic_agent* block_agent, const vector& direction, int mode, const vector& position,
                        const handle_hooks& hooks) {
  bead_record* r = static_cast<bead_record*>(std::calloc(1, sizeof(bead_record)));
  if (!r) return nullptr;
  r->direction = direction;
  r->block_agent = block_agent;
  r->mode = mode;
  // From here on the agent owns the record, but if make_handle fails nobody does and it is freed
  // below.
  generic_agent* a = make_handle(block_agent, position, r, bead_agent_destroy);
  if (!a) {
    std::free(r);
    return nullptr;
  }
  generic_object3d* h = reinterpret_cast<generic_object3d*>(a->target);
  // The display methods find the record through this pointer, so it has to be set before the first
  // paint.
  h->base.attributes = a;
  install_pair(h, mode != 0, hooks);
  h->procedures[kObjErase] = hooks.erase;
  h->procedures[kObjSpecial] = hooks.special;
  set_display_state(&h->base.header, kDrawn);
  a->procedures[kGenKeystroke] = bead_agent_keystroke;
  return a;
}

}  // namespace

generic_agent* add_edge_bead_agent(generic_agent* block_agent, const vector* direction, int mode) {
  if (!direction || !block_agent_data_of(block_agent)) return nullptr;
  generic_agent* a = add_bead(block_agent, *direction, mode, on_extent(block_agent, *direction), kBeadHooks);
  if (a) {
    a->procedures[kGenPick] = bead_agent_pick;
    a->procedures[kGenB1Down] = a->procedures[kGenB1Double] = bead_b1_down;
    reinterpret_cast<generic_object3d*>(a->target)->procedures[kObjGetPosition] = bead_get_position;
  }
  return a;
}

generic_agent* add_corner_box_agent(generic_agent* block_agent, const vector* direction, int mode) {
  if (!direction || !block_agent_data_of(block_agent)) return nullptr;
  // The corner lies in the block's plane, so the direction's z is dropped, as is the depth of the
  // extent's centre.
  vector p = on_extent(block_agent, {direction->x, direction->y, 0});
  p.z = 0;
  generic_agent* a = add_bead(block_agent, {direction->x, direction->y, 0}, mode, p, kCornerHooks);
  if (a) {
    a->procedures[kGenPick] = corner_agent_pick;
    a->procedures[kGenB1Down] = a->procedures[kGenB1Double] = corner_b1_down;
    a->procedures[kGenKeystroke] = corner_agent_keystroke;
    reinterpret_cast<generic_object3d*>(a->target)->procedures[kObjGetPosition] = corner_get_position;
  }
  return a;
}

}  // namespace orvane
