/*
 * Drives text block agents with made-up event records and checks what the blocks, handles and
 * keyframes hold afterwards. The usual path is to make blocks, get their agents, press to select,
 * press again to install the drag procedures, and release to commit. Order matters: a press on a
 * block without handles selects it and gives it handles, and only a press that finds handles
 * begins a drag. Selection lives on the block, while handles, pivot and path state live in the
 * agent's data. Later cases send geometry and keyframe messages straight to the agent, and the
 * sorting is tried both alone and on the view's kid list.
 */
#include "text/block_agent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "text/block_agent_fixture.h"
#include "text/motion_keyframe.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

TEST_F(BlockAgentTest, ClickSelectsWithNineHandlesAndShiftClickToggles) {
  text_block* a = block("AB", {100, 100, 0});  // 100 x 60 at (100, 100)
  text_block* b = block("CDEF", {100, 300, 0});
  generic_agent* ga = agent_for(a);
  generic_agent* gb = agent_for(b);
  ASSERT_EQ(pick(150, 130), ga);
  press(ga, 150, 130);
  EXPECT_TRUE(selected(a));
  EXPECT_EQ(slot_, &a->base.base.header);
  ASSERT_EQ(data(ga)->handle_count, 9);
  extent e = {};
  // The block's own matrix starts without a translation, since the letters carry the anchor, so
  // its local extent can stand for world positions here.
  container_get_local_extent(&a->base, nullptr, &e);
  const vector c = {(e.min_x + e.max_x) / 2, (e.min_y + e.max_y) / 2, 0};
  // Handle order is part of the contract: the middle first, then the side midpoints from max x
  // round through max y, min x and min y, then the corners from (min x, min y) round the same way.
  const vector expected[9] = {c,
                              {e.max_x, c.y, 0}, {c.x, e.max_y, 0}, {e.min_x, c.y, 0}, {c.x, e.min_y, 0},
                              {e.min_x, e.min_y, 0}, {e.max_x, e.min_y, 0}, {e.max_x, e.max_y, 0}, {e.min_x, e.max_y, 0}};
  for (int i = 0; i < 9; ++i) {
    const vector p = handle_position(ga, i);
    EXPECT_NEAR(p.x, expected[i].x, 1e-4) << i;
    EXPECT_NEAR(p.y, expected[i].y, 1e-4) << i;
  }
  // A plain click on the other block moves selection and handles there.
  press(gb, 200, 330);
  EXPECT_TRUE(selected(b));
  EXPECT_FALSE(selected(a));
  EXPECT_EQ(data(ga)->handle_count, 0);
  EXPECT_EQ(data(gb)->handle_count, 9);
  // Shift-click adds: the others keep their selection but lose their handles.
  hold(5, true);
  press(ga, 150, 130);
  EXPECT_TRUE(selected(a));
  EXPECT_TRUE(selected(b));
  EXPECT_EQ(data(gb)->handle_count, 0);
  EXPECT_EQ(data(ga)->handle_count, 9);
  // And takes a selected block out again, with its handles.
  press(ga, 150, 130);
  EXPECT_FALSE(selected(a));
  EXPECT_EQ(data(ga)->handle_count, 0);
  hold(5, false);
  // A second press on a block with handles starts a move drag.
  press(gb, 200, 330);
  // The shift-clicks left b selected but without handles, so one press has to give them back
  // before the next can start the drag.
  press(gb, 200, 330);
  EXPECT_NE(gb->procedures[kGenLocMove], nullptr);
}

TEST_F(BlockAgentTest, SmallBlocksPickWithin16PixelsAndOverlapsTakeTheSmallest) {
  text_block* big = block("ABCDEFGH", {0, 0, 0});
  text_block* tiny = block("A", {20, 20, 0});
  tiny->base.base.header.flags |= kFlagOriented;
  scale_matrix(tiny->base.base.local, 0.1, 0.1, 1);  // 5 x 6 on screen at (0, 0)
  generic_agent* gb = agent_for(big);
  generic_agent* gt = agent_for(tiny);
  extent e = {};
  container_get_local_extent(&tiny->base, nullptr, &e);
  // The extent is taken before the block's matrix, so its middle is scaled by hand: a 50-unit
  // letter starting at x = 20 has its middle near 45, which lands near 4.5 in the world.
  const vector c = {(e.min_x + e.max_x) / 2 * 0.1f, (e.min_y + e.max_y) / 2 * 0.1f, 0};
  EXPECT_EQ(pick((c.x + 15), (c.y)), gt);  // smaller first
  EXPECT_EQ(pick((c.x), (c.y + 15)), gt);
  // The reach counts from the middle, not the edge: 17 across is only about 14.5 beyond the side
  // of a box 5 wide, yet the tiny block is out. All three probes lie on the big block too, so the
  // first two also show that the smaller one wins.
  EXPECT_EQ(pick((c.x + 17), (c.y)), gb);
}

TEST_F(BlockAgentTest, MoveDragMovesEverySelectedBlockAndLeavesThePath) {
  text_block* a = block("AB", {100, 100, 0});
  text_block* b = block("CD", {100, 300, 0});
  generic_agent* ga = agent_for(a);
  generic_agent* gb = agent_for(b);
  press(ga, 150, 130);
  hold(5, true);
  press(gb, 150, 330);
  hold(5, false);
  // Set by hand so that the release has something to clear; no keyframes are needed for it.
  data(gb)->on_path = 1;
  ASSERT_EQ(data(gb)->handle_count, 9);
  const float ax = a->base.base.local[12], bx = b->base.base.local[12], by = b->base.base.local[13];
  press(gb, 150, 330);
  move(gb, 160, 340);
  EXPECT_EQ(a->base.base.local[12], ax);  // nothing changes during the drag
  release(gb, 170, 305);
  vector d;
  // Both ends go through at() and world_of(), so the expected shift carries the same pixel
  // rounding as the drag. It runs from press to release, about (20, -25); the move to (160, 340)
  // in between adds nothing.
  const vector w1 = world_of(at(170, 305)), w0 = world_of(at(150, 330));
  vector_subtract(&w1, &w0, &d);
  EXPECT_NEAR(a->base.base.local[12], ax + d.x, 1e-3);
  EXPECT_NEAR(b->base.base.local[12], bx + d.x, 1e-3);
  EXPECT_NEAR(b->base.base.local[13], by + d.y, 1e-3);
  EXPECT_EQ(data(gb)->on_path, 0);
  EXPECT_EQ(gb->procedures[kGenLocMove], nullptr);
  float g[16];
  send_message(gb, kMsgAgentGetGeometry, nullptr, g);
  EXPECT_FLOAT_EQ(g[0], b->base.base.local[12]);
}

TEST_F(BlockAgentTest, AltRotatesAboutThePushpinAndAQuarterTurnGivesZeros) {
  text_block* a = block("AB", {100, 100, 0});
  generic_agent* ga = agent_for(a);
  press(ga, 150, 130);
  ASSERT_EQ(data(ga)->handle_count, 9);
  event alt = at(0, 0, 48);
  alt.keystroke = 1000;
  send_message(ga, kMsgKeystroke, nullptr, &alt);
  EXPECT_EQ(data(ga)->rotate_mode, 1);
  EXPECT_EQ(ga->procedures[kGenB1Down], text_block_agent_b1_down_constrained);
  // hold() takes any key other than 5 as alt.
  hold(143, true);
  // The pushpin on a whole pixel, so that a quarter turn on screen is exact.
  event e = at_screen(300, 280, 38);
  const vector pin = world_of(e);
  send_message(data(ga)->pushpin->target, kMsgSetPosition, nullptr, const_cast<vector*>(&pin));
  e = at_screen(340, 280, 38);
  send_message(ga, kMsgButton1Down, nullptr, &e);
  ASSERT_NE(ga->procedures[kGenLocMove], nullptr);
  // A release on the pivot has an arm of no length and so no angle to turn by. The procedures must
  // stay installed for a later release to finish the drag.
  e = at_screen(300, 280, 37);
  ga->procedures[kGenB1Up](ga, nullptr, &e, ga);  // on the pivot: the drag goes on
  ASSERT_NE(ga->procedures[kGenB1Up], nullptr);
  // The grip goes from 40 pixels along x from the pin to 40 along y, a turn of +90 degrees. The
  // cosine terms m[0] and m[5] must then be exactly zero, not merely close, and up turns from (0,
  // 1) to (-1, 0).
  e = at_screen(300, 320, 37);
  ga->procedures[kGenB1Up](ga, nullptr, &e, ga);
  EXPECT_EQ(ga->procedures[kGenB1Up], nullptr);
  const float* m = a->base.base.local;
  EXPECT_EQ(m[0], 0.0f);
  EXPECT_EQ(m[5], 0.0f);
  EXPECT_NEAR(a->base.base.up.x, -1, 1e-6);
  // The pushpin stays where it was.
  matrix w;
  send_message(&a->base.base.header, kMsgGetWorldTransform, nullptr, w);
  vector moved;
  // The block began with an untouched matrix, so the pin is the fixed point of the rotation and
  // must map onto itself.
  matrix_multiply_vector(w, &pin, &moved);
  EXPECT_NEAR(moved.x, pin.x, 1e-3);
  EXPECT_NEAR(moved.y, pin.y, 1e-3);
  hold(143, false);
}

TEST_F(BlockAgentTest, PathPickedWithin5PixelsAndDraggedWithIt) {
  text_block* a = block("AB", {100, 100, 0});
  generic_agent* ga = agent_for(a);
  for (int i = 0; i < 2; ++i) {
    object_keyframe* k = alloc_object_keyframe();
    k->time = 10 * i;
    k->auto_speed = k->auto_start_tangent = k->auto_end_tangent = 1;
    k->state = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0, {1, 1, 1}};
    k->path_state = k->state;
    // Only the path state gets a place, (300, 400) then (500, 400), making a straight path at y =
    // 400 far from the block's letters. A probe 6 above it misses and one 4 above it hits.
    k->path_state.position = {300.0f + 200 * i, 400, 0};
    send_message(&a->base.base.header, kMsgAddKeyframe, nullptr, k);
  }
  event visible = at(0, 0, 89);
  visible.value = 1;
  send_message(ga, kMsgAgentMotionPathVisibility, nullptr, &visible);
  EXPECT_EQ(pick(400, 406), nullptr);
  ASSERT_EQ(pick(400, 404), ga);
  EXPECT_EQ(data(ga)->path_picked, 1);
  EXPECT_EQ(data(ga)->body_picked, 0);
  press(ga, 400, 404);
  press(ga, 400, 404);
  release(ga, 410, 424);
  vector d;
  const vector w1 = world_of(at(410, 424)), w0 = world_of(at(400, 404));
  vector_subtract(&w1, &w0, &d);
  const object_keyframe* k = static_cast<object_keyframe*>(a->base.base.keyframes);
  // Both keys shift by the same amount, about (10, 20), so the first goes to x = 310 and the
  // second to y = 420.
  EXPECT_NEAR(k->path_state.position.x, 300 + d.x, 1e-3);
  EXPECT_NEAR(k->next->path_state.position.y, 400 + d.y, 1e-3);
  EXPECT_EQ(a->base.base.local[12], 0.0f);  // off its path: the block stays
}

TEST_F(BlockAgentTest, GeometryCopyPasteAndKeys) {
  text_block* a = block("AB", {100, 100, 0});
  generic_agent* ga = agent_for(a);
  float g[16];
  send_message(ga, kMsgAgentGetGeometry, nullptr, g);
  const float before = a->base.base.local[12];
  send_message(ga, kMsgAgentPasteGeometry);  // no copy yet: nothing
  EXPECT_EQ(a->base.base.local[12], before);
  send_message(ga, kMsgAgentCopyGeometry);
  float moved[16];
  // Changed in a copy, so that g still holds the starting geometry to compare with after the
  // paste.
  std::copy(g, g + 16, moved);
  moved[0] += 40;
  send_message(ga, kMsgAgentSetGeometry, nullptr, moved);
  EXPECT_FLOAT_EQ(a->base.base.local[12], g[0] + 40);
  send_message(ga, kMsgAgentPasteGeometry);
  EXPECT_FLOAT_EQ(a->base.base.local[12], g[0]);
  // A key without a pushpin takes the pivot as its local origin.
  event key = at(0, 0, 86);
  key.value = 12;
  send_message(ga, kMsgAgentAddKeyframe, nullptr, &key);
  const object_keyframe* k = static_cast<object_keyframe*>(a->base.base.keyframes);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->time, 12);
  EXPECT_EQ(k->local_origin.x, data(ga)->pivot.x);
  EXPECT_EQ(k->local_origin.y, data(ga)->pivot.y);
  EXPECT_EQ(k->path_state.position.x, data(ga)->path_geometry[0]);
  EXPECT_EQ(data(ga)->on_path, 1);
  // The same record serves again: its value, 12, names the time of the key to delete. It was the
  // only key, so the list ends up null.
  send_message(ga, kMsgAgentDeleteKeyframe, nullptr, &key);
  EXPECT_EQ(a->base.base.keyframes, nullptr);
}

TEST_F(BlockAgentTest, PivotSurvivesMovesModeAndPendingRecordsApplyOnce) {
  text_block* a = block("AB", {100, 100, 0});
  text_block* empty = block("", {0, 0, 0});
  generic_agent* ga = agent_for(a);
  data(ga)->pivot = {110, 120, 0};
  // Turns the pivot into fractions of the block's extent, which asking for the agent again turns
  // back into units. For a box 100 wide from x = 100, 110 becomes 0.1 and returns as 110.
  text_block_agent_parametrize_center(ga);
  generic_agent* again = agent_for(a);  // found, not made
  EXPECT_EQ(again, ga);
  EXPECT_NEAR(data(ga)->pivot.x, 110, 1e-4);
  EXPECT_NEAR(data(ga)->pivot.y, 120, 1e-4);
  generic_agent* ge = agent_for(empty);
  // An empty block has no size to divide by, so the pivot falls back to the middle, 0.5 each way.
  text_block_agent_parametrize_center(ge);
  EXPECT_EQ(data(ge)->pivot.x, 0.5f);
  EXPECT_EQ(data(ge)->pivot.y, 0.5f);
  // A record read from a file names its block; it is used when that block's
  // agent is first made.
  text_block* c = block("ABCD", {0, 300, 0});
  block_agent_data r = {};
  r.block = c;
  r.pivot = {0.25f, 0.5f, 0};
  float* g = r.geometry;
  g[0] = 7;  // position
  g[5] = 1;  // forward z
  g[7] = 1;  // up y
  g[10] = g[11] = g[12] = 1;  // scale
  add_pending_moves_mode_data(&r);
  EXPECT_EQ(pending_moves_mode_count(), 1);
  generic_agent* gc = agent_for(c);
  extent e = {};
  container_get_local_extent(&c->base, nullptr, &e);
  // The record's pivot is a fraction as well: 0.25 of four letters, 200 units wide, lies 50 in
  // from the left.
  EXPECT_NEAR(data(gc)->pivot.x, e.min_x + 0.25f * (e.max_x - e.min_x), 1e-4);
  EXPECT_EQ(c->base.base.local[12], 7.0f);
  destroy_pending_moves_mode_data();
  EXPECT_EQ(pending_moves_mode_count(), 0);
}

TEST(BlockAgentSort, QuicksortTable) {
  static const int values[] = {5, 3, 9, 1, 3, 7};
  std::vector<void*> v;
  for (const int& x : values) v.push_back(const_cast<int*>(&x));
  // Both bounds are inclusive, hence size - 1. The table holds pointers, so the sort reorders
  // those and the numbers stay where they are; the two 3s check that equal keys are both kept.
  quicksort(v.data(), 0, (v.size()) - 1, [](const void* a, const void* b) {
    const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
  });
  std::vector<int> sorted;
  for (void* p : v) sorted.push_back(*static_cast<int*>(p));
  EXPECT_EQ(sorted, (std::vector<int>{1, 3, 3, 5, 7, 9}));
}

// The blocks are made in the order 3, 1, 2, so neither that order nor its reverse would pass for
// sorted.
TEST_F(BlockAgentTest, AgentsSortByAreaAfterTheHandles) {
  // Areas 3, 1 and 2 times one letter's box.
  text_block* b3 = block("ABC", {0, 0, 0});
  text_block* b1 = block("A", {0, 200, 0});
  text_block* b2 = block("AB", {0, 400, 0});
  generic_agent* g3 = agent_for(b3);
  agent_for(b1);
  agent_for(b2);
  press(g3, 10, 30);  // its nine handles lead the list
  demon* d = vd_->drawing_area->first_kid;
  for (int i = 0; i < 9; ++i, d = d->next_sibling) ASSERT_EQ(inq_agent_type(d), 0);
  sort_block_agents(&vd_->drawing_area->first_kid);
  std::vector<text_block*> order;
  for (; d; d = d->next_sibling) order.push_back(data(static_cast<generic_agent*>(d))->block);
  EXPECT_EQ(order, (std::vector<text_block*>{b1, b2, b3}));
}

}  // namespace
}  // namespace orvane
