#include "text/handles.h"

#include <cstdlib>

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

}  // namespace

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

generic_agent* add_pushpin_agent(generic_agent* block_agent, int, const vector* pivot) {
  if (!pivot) return nullptr;
  generic_agent* a = make_handle(block_agent, *pivot, block_agent, tool_agent_destroy);
  if (a) reinterpret_cast<generic_object3d*>(a->target)->procedures[kObjSetPosition] = pushpin_set_position;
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
