#pragma once
// Motion path handles: at the current key a handle for the tangent leaving
// it and one for the tangent arriving at it, 50 pixels out on screen, and an
// origin handle at every key's path point. Tangent drags reshape the key's
// segments (both tangents collinear in the Alt mode); origin drags move the
// path points of every selected origin.
#include <cstdint>

#include "core/vector.h"
#include "scene/generic_agent.h"

namespace orvane {

struct camera;

enum path_handle_kind : int32_t { kLeavingTangent = 0, kArrivingTangent = 1, kOriginHandle = 2 };

struct path_handle_data {
  vector tangent;  // only its length is used
  vector key_point;  // world
  vector drag_start;
  int32_t key_time;
  int32_t coupled;
  int32_t kind;
  generic_agent* paired;
  generic_agent* owner;  // the block agent
};

extern set* Tangent_Agent_Set;

generic_agent* add_path_tangent_agent(generic_agent* owner, int kind, int coupled, int key_time,
                                      const vector* key_point, const vector* tangent);
path_handle_data* path_handle_data_of(const demon* d);
void set_other_tangent_agent(generic_agent* a, generic_agent* other);
generic_agent* get_other_tangent_agent(generic_agent* a);
int get_time_tangent_agent(generic_agent* a);

int tangent_agent_destroy(object* self, void* sender, void* argument, void* extra);
int tangent_agent_draw(object* self, void* sender, void* argument, void* extra);
int tangent_agent_pick(object* self, void* sender, void* argument, void* extra);
int tangent_agent_keystroke(object* self, void* sender, void* argument, void* extra);
int tangent_b1_down(object* self, void* sender, void* argument, void* extra);
int tangent_uncoupled_locmove(object* self, void* sender, void* argument, void* extra);
int tangent_coupled_locmove(object* self, void* sender, void* argument, void* extra);
int tangent_uncoupled_release(object* self, void* sender, void* argument, void* extra);
int tangent_coupled_release(object* self, void* sender, void* argument, void* extra);
int origin_b1_down(object* self, void* sender, void* argument, void* extra);
int origin_locmove(object* self, void* sender, void* argument, void* extra);
int origin_release(object* self, void* sender, void* argument, void* extra);

// mode 0 draw, 1 hilite, 2 erase.
void tangent_display(object* handle, camera* setup, camera* drawing, int mode);

}  // namespace orvane
