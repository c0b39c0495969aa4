/*
 * Lets the user reshape a warp mesh by dragging its control points in the edit view. An agent and
 * its handle object share one heap record: the agent's hooks read it for picking and dragging, the
 * object's hooks for drawing. A press notes where the handle lies and installs the move and
 * release hooks; a move shows a trial edit and puts the mesh back, and the release makes the edit
 * stick. Points pass between mesh and world units through the camera's current window, so the
 * agent needs a view with a camera.
 */
#include "text/mesh_handles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/event_loop.h"
#include "core/gl.h"
#include "geometry/flatten.h"
#include "letters/services.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "scene/view_demon.h"
#include "text/handles.h"
#include "text/text_block.h"

namespace orvane {

set* Warp_Agent_Set = nullptr;

namespace {

constexpr float kThird = 0.33333f;

generic_agent* agent_of(object* o) { return static_cast<generic_agent*>(o); }
mesh_agent_data* data_of(generic_agent* a) { return a ? static_cast<mesh_agent_data*>(a->user_data) : nullptr; }
mesh_agent_data* handle_data(object* handle) {
  return static_cast<mesh_agent_data*>(reinterpret_cast<generic_object3d*>(handle)->user_data);
}
camera* camera_of(generic_agent* a) { return a && a->view ? a->view->cam : nullptr; }
event* record_of(void* argument) { return static_cast<event*>(argument); }
generic_demon* area_of(generic_agent* a) { return a && a->view ? a->view->drawing_area : nullptr; }

struct placement {
  double ox, oy, sx, sy;  // origin and half window
};

// A window 8 by 6 at camera position (1, 0) gives origin (-1, -1.5) and half size (4, 3), so mesh
// point (0.5, 0.5) lands on (1, 0).
placement placement_of(camera* c) {
  float window[6] = {};
  vector p = {0, 0, 0};
  send_message(&c->base.header, kMsgCameraGetWindow, nullptr, window);
  send_message(&c->base.header, kMsgGetPosition, nullptr, &p);
  const double w = window[kWindowWidth], h = window[kWindowHeight];
  return {float(p.x - w / 4), float(p.y - h / 4), w / 2, h / 2};
}

// Edges lie four points apart: edge 2, point 1 is entry 9. A corner is stored twice, as point 3 of
// one edge and point 0 of the next.
vector2d& point_ref(warp_mesh_state* m, int edge, int point) { return m->points[4 * edge + point]; }

vector to_world(const placement& p, const vector2d& n) {
  return {float(p.ox + n.x * p.sx), float(p.oy + n.y * p.sy), 0};
}
vector2d to_mesh(const placement& p, const vector& w) {
  return {float((w.x - p.ox) / p.sx), float((w.y - p.oy) / p.sy)};
}

void add(vector2d& v, float dx, float dy) {
  v.x += dx;
  v.y += dy;
}

// The cursor, snapped as the handle allows, in normalised units.
vector2d cursor_on_mesh(generic_agent* a, mesh_agent_data* d, const event* e) {
  camera* c = camera_of(a);
  vector w = {0, 0, 0};
  const vector s = {float(e->x), float(e->y), 0};
  camera_screen_to_world(&s, c, &w);
  float window[6] = {};
  vector p = {0, 0, 0};
  send_message(&c->base.header, kMsgCameraGetWindow, nullptr, window);
  send_message(&c->base.header, kMsgGetPosition, nullptr, &p);
  // Corners are held inside the view before snapping, which in mesh units is -0.5 to 1.5 on both
  // axes; inner points may leave the view.
  if (d->point == 0 || d->point == 3) {
    const double w2 = window[kWindowWidth] / 2.0, h2 = window[kWindowHeight] / 2.0;
    const float lx = float(p.x - w2), hx = float(p.x + w2), ly = float(p.y - h2), hy = float(p.y + h2);
    w.x = w.x < lx ? lx : (w.x > hx ? hx : w.x);
    w.y = w.y < ly ? ly : (w.y > hy ? hy : w.y);
    titler_grid_snap_clip_world(&w);
  } else {
    titler_grid_snap_world(&w);
  }
  return to_mesh(placement_of(c), w);
}

// The offset runs from the place saved at button-down to the cursor now, so it is the whole drag
// and not the last move. The mesh must be in its button-down state on entry, or earlier moves
// would count twice.
void drag_step(generic_agent* a, const event* e, bool straighten) {
  mesh_agent_data* d = data_of(a);
  const vector2d now = cursor_on_mesh(a, d, e);
  const vector start = {d->drag_start[0], d->drag_start[1], d->drag_start[2]};
  const vector2d from = to_mesh(placement_of(camera_of(a)), start);
  mesh_bezier_apply(d->mesh, d->edge, d->point, now.x - from.x, now.y - from.y, straighten);
}

void redraw(generic_agent* a) {
  if (generic_demon* area = area_of(a)) send_message(area, kMsgDraw);
}

int preview(object* self, void* argument, bool straighten) {
  generic_agent* a = agent_of(self);
  mesh_agent_data* d = data_of(a);
  event* e = record_of(argument);
  if (!d || !d->mesh || !e || !camera_of(a)) return 0;
  // Each move starts from the mesh as it was at button-down.
  const warp_mesh_state saved = *d->mesh;
  drag_step(a, e, straighten);
  // The handles draw from the live mesh, so this has to fall between the edit and the restore.
  redraw(a);
  *d->mesh = saved;
  return 0;
}

// Ends the drag and keeps the edit. The hooks and the event filter come off before the checks, so
// the drag ends even without a mesh or camera.
int release(object* self, void* argument, bool straighten) {
  generic_agent* a = agent_of(self);
  mesh_agent_data* d = data_of(a);
  event* e = record_of(argument);
  a->procedures[kGenLocMove] = nullptr;
  a->procedures[kGenB1Up] = nullptr;
  clear_event_filter();
  titler_set_edit_window_draw(kEditDrawMoves);
  if (d && d->mesh && e && camera_of(a)) drag_step(a, e, straighten);
  titler_conditional_unconstrain_mouse();
  redraw(a);
  return 0;
}

// Makes the handle object and the agent aimed at it, and gives both the same record. On failure
// the record stays with the caller, who must free it; on success mesh_bezier_agent_destroy frees
// it. Returns null when the area has no parent view.
generic_agent* make_agent(generic_demon* area, mesh_agent_data* d, method draw, method hilite) {
  view_demon* view = area ? static_cast<view_demon*>(area->parent) : nullptr;
  if (!view) return nullptr;
  generic_object3d* h = create_generic_object3d(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!h) return nullptr;
  h->procedures[kObjDraw] = h->procedures[kObjDehilite] = draw;
  h->procedures[kObjHilite] = hilite;
  h->user_data = d;
  if (!Warp_Agent_Set) {
    // The set needs the agent class, so while that is still null one agent is made and destroyed
    // first to bring it into being.
    if (!Generic_Agent_Class) send_message(create_generic_agent(nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), kMsgDestroy);
    Warp_Agent_Set = create_set(sizeof(generic_agent), 16, 16, Generic_Agent_Class);
  }
  generic_agent* a = create_generic_agent(Warp_Agent_Set, &h->base.header, nullptr, view, 0, 255, nullptr);
  if (!a) {
    send_message(&h->base.header, kMsgDestroy);
    return nullptr;
  }
  a->user_data = d;
  a->procedures[kGenDestroy] = mesh_bezier_agent_destroy;
  return a;
}

mesh_agent_data* new_data(warp_mesh_state* mesh, int edge, int point) {
  auto* d = static_cast<mesh_agent_data*>(std::calloc(1, sizeof(mesh_agent_data)));
  if (d) *d = {edge, point, mesh, {0, 0, 0}};
  return d;
}

}  // namespace

// Moves one control point by an offset in mesh units and keeps the outline joined. A corner takes
// its twin on the neighbouring edge along: edge 0, point 0 pairs with edge 3, point 3. Indices out
// of range change nothing.
void mesh_bezier_apply(warp_mesh_state* m, int edge, int point, float dx, float dy, bool straighten) {
  if (!m || edge < 0 || edge > 3 || point < 0 || point > 3) return;
  if (point == 1 || point == 2) {
    add(point_ref(m, edge, point), dx, dy);
    return;
  }
  // The corner's other copy: the previous edge's end or the next edge's start.
  const int other = point == 0 ? (edge + 3) % 4 : (edge + 1) % 4;
  const int other_corner = point == 0 ? 3 : 0;
  const int inner = point == 0 ? 1 : 2, other_inner = point == 0 ? 2 : 1;
  add(point_ref(m, edge, point), dx, dy);
  add(point_ref(m, other, other_corner), dx, dy);
  // The two inner points beside the corner move by the same offset, so the curves keep their
  // tangents there.
  if (!straighten) {
    add(point_ref(m, edge, inner), dx, dy);
    add(point_ref(m, other, other_inner), dx, dy);
    return;
  }
  // Both edges become straight, inner points a third of the chord from
  // each end.
  const auto straight = [m](int e) {
    // Read after the corner has moved. A chord from (0, 0) to (0.9, 0) puts the inner points near
    // 0.3 and 0.6, wherever they were before.
    const vector2d p0 = point_ref(m, e, 0), p3 = point_ref(m, e, 3);
    const float cx = p3.x - p0.x, cy = p3.y - p0.y;
    point_ref(m, e, 1) = {p0.x + kThird * cx, p0.y + kThird * cy};
    point_ref(m, e, 2) = {p3.x - kThird * cx, p3.y - kThird * cy};
  };
  straight(edge);
  straight(other);
}

generic_agent* add_mesh_bezier_agent(generic_demon* area, warp_mesh_state* mesh, int edge, int point) {
  mesh_agent_data* d = new_data(mesh, edge, point);
  if (!d) return nullptr;
  generic_agent* a = make_agent(area, d, mesh_bezier_draw, mesh_bezier_hilite);
  if (!a) {
    std::free(d);
    return nullptr;
  }
  send_message(a->view, kMsgViewAddAgent, nullptr, a);
  a->procedures[kGenPick] = mesh_bezier_agent_pick;
  a->procedures[kGenB1Down] = a->procedures[kGenB1Double] = mesh_bezier_agent_b1_down;
  a->procedures[kGenKeystroke] = mesh_bezier_agent_keystroke;
  return a;
}

// The corners of all edges are added first, then the inner points, so the last is normally edge 3,
// point 2. A handle that cannot be made is skipped, and null means none was made.
generic_agent* add_mesh_bezier_agents(generic_demon* area, warp_mesh_state* mesh) {
  generic_agent* last = nullptr;
  for (int pass = 0; pass < 2; ++pass)
    for (int edge = 0; edge < 4; ++edge)
      for (int point : {pass == 0 ? 0 : 1, pass == 0 ? 3 : 2})
        if (generic_agent* a = add_mesh_bezier_agent(area, mesh, edge, point)) last = a;
  return last;
}

int add_mesh_agent(generic_demon* area, warp_mesh_state* mesh) {
  mesh_agent_data* d = new_data(mesh, -1, -1);
  if (!d) return 0;
  generic_agent* a = make_agent(area, d, mesh_hilite, mesh_hilite);
  if (!a) {
    std::free(d);
    return 0;
  }
  return send_message(a->view, kMsgViewAddAgent, nullptr, a);
}

// Takes the grid agent too, as it lives in the same set. The set itself stays for the next use.
void destroy_mesh_bezier_agents() {
  if (!Warp_Agent_Set) return;
  // The set's cursor already names the next agent when this one goes.
  for (object* o = get_first_object(Warp_Agent_Set); o; o = get_next_object(Warp_Agent_Set)) send_message(o, kMsgDestroy);
}

int mesh_bezier_agent_destroy(object* self, void* sender, void* argument, void* extra) {
  generic_agent* a = agent_of(self);
  // The handle object shares this record, so its pointer is cleared as well; a draw during the
  // teardown then finds null and returns.
  std::free(a->user_data);
  a->user_data = nullptr;
  if (a->target) reinterpret_cast<generic_object3d*>(a->target)->user_data = nullptr;
  // The handle object goes too: nothing else owns it.
  return tool_agent_destroy(self, sender, argument, extra);
}

int mesh_bezier_draw(object* self, void* sender, void* argument, void*) {
  mesh_bezier_display(self, static_cast<camera*>(sender), static_cast<camera*>(argument), 0);
  return 0;
}

int mesh_bezier_hilite(object* self, void* sender, void* argument, void*) {
  mesh_bezier_display(self, static_cast<camera*>(sender), static_cast<camera*>(argument), 1);
  return 0;
}

// Splits the drawing among an edge's four handles: point 0 draws the curve, points 1 and 2 their
// tangent lines, and point 3 just its circle, so the curve is drawn once. Positions come from the
// drawing camera if given, else from the sender.
void mesh_bezier_display(object* handle, camera* sender, camera* drawing, int hilite) {
  mesh_agent_data* d = handle ? handle_data(handle) : nullptr;
  camera* c = drawing ? drawing : sender;
  if (!d || !d->mesh || !c || d->edge < 0 || d->edge > 3 || d->point < 0 || d->point > 3) return;
  begin_camera_view(sender, false);
  uint32_t packed = 0;
  gl_get_color_map_entry(nullptr, 165, &packed);
  int16_t r, g, b;
  gl_unpack_color(packed, &r, &g, &b);
  gl_set_rgb_value(uint16_t(r), uint16_t(g), uint16_t(b));
  const placement pl = placement_of(c);
  vector p[4];
  for (int k = 0; k < 4; ++k) p[k] = to_world(pl, point_ref(d->mesh, d->edge, k));
  gl_set_draw_mode(0, 0);
  const auto line = [](const vector& from, const vector& to) {
    const float a[3] = {from.x, from.y, 0}, b2[3] = {to.x, to.y, 0};
    gl_move_3d(a);
    gl_draw_3d(b2);
  };
  vector centre = p[d->point];
  if (d->point == 0) {
    const vector2d q[4] = {{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y}};
    bez_draw2d(&q[0], &q[1], &q[2], &q[3], nullptr, 30);
  } else if (d->point == 1) {
    line(p[0], p[1]);
  } else if (d->point == 2) {
    line(p[3], p[2]);
  }
  // Five pixels in world units, measured flat: a perspective camera's depth
  // must not lengthen it.
  const vector s0 = {0, 0, 0}, s5 = {5, 0, 0};
  vector w0, w5;
  camera_screen_to_world(&s0, c, &w0);
  camera_screen_to_world(&s5, c, &w5);
  const double radius = std::hypot(w5.x - w0.x, w5.y - w0.y);
  const float at[2] = {centre.x, centre.y};
  gl_set_draw_mode(0, 1);
  gl_set_draw_value(0);
  gl_fill_circle(at, radius);
  gl_set_draw_value(hilite ? 3 : 2);
  // A filled corner shows that a drag begun now would straighten its edges.
  if (is_alt_key_down() && (d->point == 0 || d->point == 3)) gl_fill_circle(at, radius);
  else gl_draw_circle(at, radius);
  gl_set_draw_mode(0, 0);
  end_camera_view(sender);
}

// Tests in screen pixels with the radius the circle is drawn at: an offset of (3, 4) is a hit, (4,
// 4) at about 5.7 is not. Two handles lie on a corner, and either will do, since both make the
// same edit.
int mesh_bezier_agent_pick(object* self, void* sender, void* argument, void*) {
  generic_agent* a = agent_of(self);
  mesh_agent_data* d = data_of(a);
  event* e = record_of(argument);
  if (!e) return 0;
  if (d && d->mesh && camera_of(a)) {
    camera* c = camera_of(a);
    const vector w = to_world(placement_of(c), point_ref(d->mesh, d->edge, d->point));
    vector s;
    camera_world_to_screen(&w, c, &s);
    if (std::hypot(e->x - s.x, e->y - s.y) <= 5.0f) {
      e->picked = a;
      return 0;
    }
  }
  return pick_pass_on(a, sender, e);
}

int mesh_bezier_agent_b1_down(object* self, void*, void*, void*) {
  generic_agent* a = agent_of(self);
  mesh_agent_data* d = data_of(a);
  if (!d || !d->mesh || !camera_of(a)) return 0;
  // The Alt state counts as it was at the press.
  const bool alt = is_alt_key_down() != 0;
  a->procedures[kGenLocMove] = alt ? mesh_bezier_agent_alt_locmove : mesh_bezier_agent_locmove;
  a->procedures[kGenB1Up] = alt ? mesh_bezier_agent_alt_release : mesh_bezier_agent_release;
  push_event_filter(a, 7);
  const vector w = to_world(placement_of(camera_of(a)), point_ref(d->mesh, d->edge, d->point));
  // This is the handle's own point, not the cursor's, so the dragged point lands on the snapped
  // cursor and not beside it.
  d->drag_start[0] = w.x;
  d->drag_start[1] = w.y;
  d->drag_start[2] = 0;
  titler_set_edit_window_draw(kEditDrawDrag);
  return 0;
}

int mesh_bezier_agent_locmove(object* self, void*, void* argument, void*) { return preview(self, argument, false); }
int mesh_bezier_agent_alt_locmove(object* self, void*, void* argument, void*) {
  return preview(self, argument, true);
}
int mesh_bezier_agent_release(object* self, void*, void* argument, void*) { return release(self, argument, false); }
int mesh_bezier_agent_alt_release(object* self, void*, void* argument, void*) {
  return release(self, argument, true);
}

int mesh_bezier_agent_keystroke(object* self, void* sender, void* argument, void* extra) {
  generic_agent* a = agent_of(self);
  event* e = record_of(argument);
  // The redraw reads the Alt state again, which switches a corner between disc and ring. The event
  // goes on to demon_generic either way.
  if (e && e->keystroke >= 1000 && e->keystroke <= 1003 && a->target) {
    camera* c = camera_of(a);
    const bool under = a->parent && a->parent->kid_under_cursor == a;
    send_message(a->target, under ? kMsgHilite : kMsgDraw, c, c);
  }
  return demon_generic(self, sender, argument, extra);
}

}  // namespace orvane
