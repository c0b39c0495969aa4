#pragma once
// A headless edit view with one block of letters, its block agent, the
// keyframer's state on the view and motion keys with master keys at cell 0
// (where the block was made) and at the last cell (moved by (120, -40)).
#include "bench/titler/edit_view.h"
#include "core/event.h"
#include "keyframer/keyframer.h"
#include "text/block_agent.h"

namespace orvane::bench {

inline void make_keyed_view(bench_view& v, float point_size, int rows, int per_row, float row_step, int last_cell) {
  titler& t = v.t;
  t.keyboard_mode = 0;
  make_edit_view(t);
  v.block = make_block(t, point_size, rows, per_row, row_step, false);
  object* selection = nullptr;
  add_block_agent(Generic_Agent_Set, v.block, t.edit_view_demon, &selection);
  keyframing::init_keyframer_state(t.edit_camera, &t.block_set, t.edit_view_demon, &t);
  demon* agent = keyframing::keyframer_first_agent();
  for (int cell : {0, last_cell}) {
    if (cell) {
      const vector there = {120, -40, 0};
      send_message(&v.block->base.base.header, kMsgSetPosition, nullptr, const_cast<vector*>(&there));
      update_text_block_agent(static_cast<generic_agent*>(agent));
    }
    event e{};
    e.code = kMsgAgentAddKeyframe;
    e.value = cell;
    send_message(agent, kMsgAgentAddKeyframe, nullptr, &e);
    keyframing::master_keyframe* k = keyframing::alloc_master_keyframe();
    k->cell = cell;
    keyframing::insert_master_keyframe(k);
  }
}

}  // namespace orvane::bench
