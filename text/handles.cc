#include "text/handles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/event_loop.h"
#include "core/gl.h"
#include "letters/services.h"
#include "scene/camera.h"

#include "scene/container.h"
#include "scene/generic_object3d.h"
#include "scene/view_demon.h"
#include "text/block_agent.h"
#include "text/text_block.h"

namespace orvane {

namespace {

struct bead_record {
  vector direction;
  generic_agent* block_agent;
  int32_t mode;
  vector drag_start;
};

generic_agent* make_handle(generic_agent* block_agent, const vector& position, void* user_data, method destroy) {
  block_agent_data* d = block_agent_data_of(block_agent);
  if (!d) return nullptr;
  generic_object3d* handle =
      create_generic_object3d(nullptr, &d->block->base.base, &position, nullptr, nullptr, nullptr);
  if (!handle) return nullptr;
  handle->procedures[kObjGetPosition] = pushpin_get_position;
  generic_agent* a = create_generic_agent(nullptr, &handle->base.header, nullptr, block_agent->view, 0, 255, nullptr);
  if (!a) {
    send_message(&handle->base.header, 1);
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
  return {c.x + direction.x * h.x, c.y + direction.y * h.y, c.z + direction.z * h.z};
}

int bead_agent_destroy(object* self, void* sender, void* argument, void* extra) {
  generic_agent* a = static_cast<generic_agent*>(self);
  std::free(a->user_data);
  a->user_data = nullptr;
  return tool_agent_destroy(self, sender, argument, extra);
}

generic_agent* add_bead(generic_agent* block_agent, const vector& direction, int mode, const vector& position) {
  if (!block_agent_data_of(block_agent)) return nullptr;
  bead_record* r = static_cast<bead_record*>(std::calloc(1, sizeof(bead_record)));
  if (!r) return nullptr;
  r->direction = direction;
  r->block_agent = block_agent;
  r->mode = mode;
  generic_agent* a = make_handle(block_agent, position, r, bead_agent_destroy);
  if (!a) std::free(r);
  return a;
}

constexpr intptr_t kDrawn = 0, kHilited = 1;
constexpr double kEllipseStep = 0.20943951023931953;  // 2 pi / 30

intptr_t& display_state(object* handle) {
  return reinterpret_cast<intptr_t&>(reinterpret_cast<generic_object3d*>(handle)->user_data);
}

int ellipse_points(const float centre[3], float rx, float ry, float out[30][3]) {
  int n = 0;
  for (double a = 0; a <= 2 * M_PI && n < 30; a += kEllipseStep, ++n) {
    out[n][0] = static_cast<float>(centre[0] + std::cos(a) * rx);
    out[n][1] = static_cast<float>(centre[1] + std::sin(a) * ry);
    out[n][2] = centre[2];
  }
  return n;
}

int pushpin_up_draw(object* o, void* s, void* a, void*) {
  pushpin_display(o, static_cast<camera*>(s), static_cast<camera*>(a), 0);
  display_state(o) = kDrawn;
  return 0;
}
int pushpin_up_hilite(object* o, void* s, void* a, void*) {
  pushpin_display(o, static_cast<camera*>(s), static_cast<camera*>(a), 1);
  display_state(o) = kHilited;
  return 0;
}
// The down pair draws alike; which pair is installed records the mode.
int pushpin_down_draw(object* o, void* s, void* a, void* x) { return pushpin_up_draw(o, s, a, x); }
int pushpin_down_hilite(object* o, void* s, void* a, void* x) { return pushpin_up_hilite(o, s, a, x); }
int pushpin_erase(object* o, void* s, void* a, void*) {
  pushpin_display(o, static_cast<camera*>(s), static_cast<camera*>(a), 2);
  return 0;
}

void install_pushpin(generic_object3d* h, bool down) {
  h->procedures[kObjDraw] = h->procedures[kObjDehilite] = down ? pushpin_down_draw : pushpin_up_draw;
  h->procedures[kObjHilite] = down ? pushpin_down_hilite : pushpin_up_hilite;
}

camera* view_camera(generic_agent* a) { return a && a->view ? a->view->cam : nullptr; }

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

void pushpin_display(object* o, camera* drawing, camera* mapping, int mode) {
  object3d* h = reinterpret_cast<object3d*>(o);
  if (!mapping) return;
  if (drawing && drawing->view.device) {
    virtual_device* d = drawing->view.device;
    d->set_viewport(&drawing->view);
    const float centre[3] = {drawing->base.position.x, drawing->base.position.y, drawing->base.position.z};
    const float size[2] = {drawing->window[kWindowWidth], drawing->window[kWindowHeight]};
    d->set_projection(centre, size, drawing->type);
  }
  vector p;
  pushpin_get_position(o, nullptr, &p, nullptr);
  vector s;
  camera_world_to_screen(&p, mapping, &s);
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
  if (mode == 2) {
    gl_draw_ellipse(c, rx, ry);
  } else {
    gl_set_draw_value(mode == 1 ? 3 : 2);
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
  gl_set_draw_mode(0, 0);
  (void)h;
  if (drawing && drawing->view.device) drawing->view.device->unset_viewport();
}

int pushpin_special(object* self, void* sender, void* argument, void*) {
  generic_object3d* h = reinterpret_cast<generic_object3d*>(self);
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
  if (std::hypot(e->x - s.x, e->y - s.y) <= 7.0f) {
    e->picked = a;
    return 0;
  }
  e->picked = nullptr;
  if (sender != self)
    for (demon* x = a->next_sibling; x && !e->picked; x = x->next_sibling) send_message(x, 21, x, e);
  return 0;
}

int pushpin_agent_keystroke(object* self, void* sender, void* argument, void* extra) {
  generic_agent* a = static_cast<generic_agent*>(self);
  event* e = static_cast<event*>(argument);
  if (e && e->keystroke >= 1000 && e->keystroke <= 1003) {
    const intptr_t down = e->keystroke == 1000 || e->keystroke == 1002;
    send_message(a->target, 61, reinterpret_cast<void*>(down), view_camera(a));
    if (dragging_alt_key_toggle(a, e)) return 0;
  }
  return demon_generic(self, sender, argument, extra);
}

int pushpin_agent_drag_b1_down(object* self, void*, void*, void*) {
  generic_agent* a = static_cast<generic_agent*>(self);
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
  if (!titler_grid_snap_world(&p)) return 0;
  camera* c = view_camera(a);
  send_message(a->target, kMsgErase, c, c);
  generic_agent* owner = static_cast<generic_agent*>(a->user_data);
  for (demon* x = a->parent ? a->parent->first_kid : nullptr; x; x = x->next_sibling) {
    if (block_agent_data* d = inq_agent_type(x) == 1 ? block_agent_data_of(x) : nullptr)
      send_message(&d->block->base.base.header, 47, c, c);
    else if (x != a && x != owner)
      send_message(x, kMsgDraw);
  }
  send_message(a->target, kMsgSetPosition, nullptr, &p);
  send_message(a->target, kMsgHilite, c, c);
  return 0;
}

int pushpin_agent_drag_release(object* self, void* sender, void* argument, void* extra) {
  generic_agent* a = static_cast<generic_agent*>(self);
  pushpin_agent_drag_locmove(self, sender, argument, extra);
  titler_conditional_unconstrain_mouse();
  a->procedures[kGenLocMove] = nullptr;
  a->procedures[kGenB1Up] = nullptr;
  clear_event_filter();
  return 0;
}

int pushpin_get_position(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  object3d* o = reinterpret_cast<object3d*>(self);
  matrix w;
  identity_matrix(w);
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
  o->local[12] = p.x;
  o->local[13] = p.y;
  o->local[14] = p.z;
  o->position = p;
  return 0;
}

int tool_agent_destroy(object* self, void* sender, void* argument, void*) {
  generic_agent* a = static_cast<generic_agent*>(self);
  if (a->target) send_message(a->target, 1);
  a->target = nullptr;
  return demon_destroy(self, sender, argument);
}

generic_agent* add_pushpin_agent(generic_agent* block_agent, int mode, const vector* pivot) {
  if (!pivot) return nullptr;
  generic_agent* a = make_handle(block_agent, *pivot, block_agent, tool_agent_destroy);
  if (!a) return nullptr;
  generic_object3d* h = reinterpret_cast<generic_object3d*>(a->target);
  install_pushpin(h, mode != 0);
  h->procedures[kObjErase] = pushpin_erase;
  h->procedures[kObjSetPosition] = pushpin_set_position;
  h->procedures[kObjSpecial] = pushpin_special;
  display_state(&h->base.header) = kDrawn;
  a->procedures[kGenPick] = pushpin_agent_pick;
  a->procedures[kGenB1Down] = a->procedures[kGenB1Double] = pushpin_agent_drag_b1_down;
  a->procedures[kGenKeystroke] = pushpin_agent_keystroke;
  return a;
}

generic_agent* add_edge_bead_agent(generic_agent* block_agent, const vector* direction, int mode) {
  if (!direction || !block_agent_data_of(block_agent)) return nullptr;
  return add_bead(block_agent, *direction, mode, on_extent(block_agent, *direction));
}

generic_agent* add_corner_box_agent(generic_agent* block_agent, const vector* direction, int mode) {
  if (!direction || !block_agent_data_of(block_agent)) return nullptr;
  vector p = on_extent(block_agent, {direction->x, direction->y, 0});
  p.z = 0;
  return add_bead(block_agent, {direction->x, direction->y, 0}, mode, p);
}

}  // namespace orvane
