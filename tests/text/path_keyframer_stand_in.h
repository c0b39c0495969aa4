#pragma once
// The keyframer's side of the motion path handles, for the tests: listing
// them, rebuilding a clicked origin's tangent handles and removing a key's.
#include <vector>

#include "text/block_agent.h"
#include "text/motion_path.h"
#include "text/path_handles.h"
#include "text/text_block.h"

namespace orvane {

// kind_mask: bit 0 leaving, bit 1 arriving, bit 2 origin handles.
inline std::vector<generic_agent*> handles(int kind_mask) {
  std::vector<generic_agent*> out;
  if (!Tangent_Agent_Set) return out;
  for (object* o = get_first_object(Tangent_Agent_Set); o; o = get_next_object(Tangent_Agent_Set))
    if (path_handle_data* d = path_handle_data_of(static_cast<demon*>(o)); d && (kind_mask >> d->kind & 1))
      out.push_back(static_cast<generic_agent*>(o));
  return out;
}

inline void destroy_tangents_at(int time) {
  for (generic_agent* a : handles(3))
    if (path_handle_data_of(a)->key_time == time) send_message(a, kMsgDestroy);
}

// What the keyframer does for a clicked origin: the key's tangent handles,
// paired, the origin holding the last one made.
inline void rebuild_tangents(demon* origin) {
  path_handle_data* o = path_handle_data_of(origin);
  for (generic_agent* a : handles(3)) send_message(a, kMsgDestroy);
  path_key_tangents t = {};
  t.time = o->key_time;
  text_block* b = block_agent_data_of(o->owner)->block;
  send_message(&b->base.base.header, kMsgBlockGetMotionPathTangents, nullptr, &t);
  generic_agent *out = nullptr, *in = nullptr;
  if (t.has_out) out = add_path_tangent_agent(o->owner, kLeavingTangent, 0, t.time, &o->key_point, &t.out_tangent);
  if (t.has_in) in = add_path_tangent_agent(o->owner, kArrivingTangent, 0, t.time, &o->key_point, &t.in_tangent);
  set_other_tangent_agent(out, in);
  set_other_tangent_agent(in, out);
  o->paired = in ? in : out;
}

}  // namespace orvane
