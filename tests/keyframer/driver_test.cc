/*
 * Checks how the playback driver turns a frame and a field into camera, block and warp mesh
 * positions. In roll and crawl modes the path comes from the extent of the text and the window
 * size, and frames are looked up along it. In keyframe mode the time comes from the frame plus
 * part of a step, and blocks, mesh and camera follow their own keys. The mode and options live in
 * the shared state(), and expand_keyframes fills the shared offset and count before frames are
 * asked for.
 */
#include "keyframer/driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "keyframer/keyframer_fixture.h"
#include "keyframer/warp_keys.h"
#include "scene/camera.h"

namespace orvane::keyframing {
namespace {

// The scene is fixed so that the expected numbers can be worked out by hand: the camera stands at
// (10, 20, 500), and those values reappear in the tests wherever a coordinate must stay the
// camera's.
class DriverTest : public KeyframerTest {
 protected:
  void SetUp() override {
    KeyframerTest::SetUp();
    // 250 points: a letter 150 units tall, so that a block anchored at
    // y -100 reaches y 50.
    send_message(&attribute_->header, kMsgDestroy);
    attribute_ = make_attribute(250.0f, font_);
    const vector camera_at = {10, 20, 500};
    send_message(&cam_->base.header, kMsgSetPosition, nullptr, const_cast<vector*>(&camera_at));
  }
  vector camera_position() const { return cam_->base.position; }
  // A block with motion keys at cells 0 and 20, 200 units apart in x.
  text_block* moving_block() {
    // The order matters: the block moves, its agent is updated, and only then is the second key
    // made, so that it holds x 200 and not 0. The block is left at the later position.
    text_block* b = block("A", {0, 0, 0});
    generic_agent* a = agent_for(b);
    agent_key(a, 0);
    const vector there = {200, 0, 0};
    send_message(&b->base.base.header, kMsgSetPosition, nullptr, const_cast<vector*>(&there));
    update_text_block_agent(a);
    agent_key(a, 20);
    return b;
  }
};

TEST_F(DriverTest, RollAndCrawlPathsSpanTheTextAndLeaveThePicture) {
  text_block* b = block("A", {0, -100, 0});
  extent e = {};
  text_block_detailed_extent(b, &e);
  ASSERT_EQ(e.min_y, -100.0f);
  ASSERT_EQ(e.max_y, 50.0f);
  struct row {
    keyframer_mode mode;
    int direction;
    int16_t start_off, end_off;
    float start, end;  // on the axis
  };
  const float w = 360;  // half the 720-wide window
  // For a roll the off-screen flags add half of the 486 high window, 243, beyond the text: 50 +
  // 243 = 293 at the top and -100 - 243 = -343 at the bottom. With a flag at 0 that end stops at
  // the edge of the text. Direction 1 swaps the ends.
  const row rows[] = {
      {kModeRoll, 0, 1, 1, 293, -343},  // up: from the top down
      {kModeRoll, 1, 1, 1, -343, 293},
      {kModeRoll, 0, 0, 0, 50, -100},
      {kModeRoll, 0, 1, 0, 293, -100},
      {kModeCrawl, 1, 1, 1, e.max_x + w, e.min_x - w},  // right
      {kModeCrawl, 0, 1, 1, e.min_x - w, e.max_x + w},  // left
      {kModeCrawl, 0, 0, 0, e.min_x, e.max_x},
  };
  for (const row& r : rows) {
    state().mode = r.mode;
    (r.mode == kModeRoll ? state().roll_direction : state().crawl_direction) = r.direction;
    // The four off_screen flags are two pairs of start and end, roll at 0 and 1, crawl at 2 and 3.
    const int first = r.mode == kModeRoll ? 0 : 2;
    state().off_screen[first] = r.start_off;
    state().off_screen[first + 1] = r.end_off;
    vector start = {}, end = {};
    compute_roll_crawl_path(&start, &end);
    const bool roll = r.mode == kModeRoll;
    EXPECT_EQ(roll ? start.y : start.x, r.start) << r.mode << " " << r.direction;
    EXPECT_EQ(roll ? end.y : end.x, r.end) << r.mode << " " << r.direction;
    // The other coordinates stay the camera's.
    EXPECT_EQ(roll ? start.x : start.y, roll ? 10.0f : 20.0f);
    EXPECT_EQ(end.z, 500.0f);
  }
}

TEST_F(DriverTest, BlocksWithoutLettersLeaveTheAxisAtTheCamera) {
  block("", {0, -100, 0});
  state().mode = kModeRoll;
  vector start = {}, end = {};
  compute_roll_crawl_path(&start, &end);
  // With no text extent both ends fall back to the camera's y of 20, and only the half window is
  // added, giving 263 and -223.
  EXPECT_EQ(start.y, 20.0f + 243);
  EXPECT_EQ(end.y, 20.0f - 243);
  // Without a block set nothing is written.
  init_keyframer_state(cam_, nullptr, vd_, nullptr);
  // The mode is set again because the state has just been initialised anew.
  state().mode = kModeRoll;
  vector untouched = {1, 2, 3};
  compute_roll_crawl_path(&untouched, &untouched);
  EXPECT_EQ(untouched.y, 2.0f);
}

TEST_F(DriverTest, RollFramesWalkThePathAndClampAtItsEnds) {
  block("A", {0, -100, 0});
  state().mode = kModeRoll;
  state().roll_duration = 90;
  // A roll needs no keys to expand: the offset is 0 and the count is the duration.
  ASSERT_EQ(expand_keyframes(), 255);
  EXPECT_EQ(expanded_offset, 0);
  EXPECT_EQ(expanded_count, 90);
  struct row {
    int frame, field;
    float y;
  };
  // The span is -636. Frame 45 of 90 lies half way, at 293 - 318 = -25, and field 1 of frame 10
  // lies at 293 - 74.2 = 218.8. Frames -5 and 200 are held at the ends.
  const float span = -343.0f - 293.0f;
  const row rows[] = {
      {0, 0, 293},   {90, 0, -343}, {-5, 0, 293}, {200, 0, -343},
      {45, 0, 293 + span * 0.5f},
      {10, 1, 293 + span * (10.5f / 90)},  // the field adds half a cell, whatever the step
  };
  for (const row& r : rows) {
    master_keyframe* k = get_keyframe(r.frame, r.field, 2);
    // Each lookup here returns the same canned_keyframe, so its values have to be read before the
    // next lookup.
    ASSERT_EQ(k, &canned_keyframe);
    EXPECT_FLOAT_EQ(k->position.y, r.y) << r.frame;
    EXPECT_EQ(k->window[kWindowHeight], 486.0f);
    position_camera(k, cam_, nullptr);
    EXPECT_FLOAT_EQ(camera_position().y, r.y) << r.frame;
  }
  // A roll of duration 0 counts one cell: field 1 of frame 0 is half way.
  state().roll_duration = 0;
  expand_keyframes();
  EXPECT_EQ(expanded_count, 1);
  EXPECT_FLOAT_EQ(get_keyframe(0, 1, 1)->position.y, 293 + span * 0.5f);
}

TEST_F(DriverTest, ExpandingKeyframesSetsDurationsOrRefusesAnEmptyTimeLine) {
  // The odd value shows that a refused expansion leaves the offset untouched.
  expanded_offset = -7;
  EXPECT_EQ(expand_keyframes(), 0);
  EXPECT_EQ(expanded_offset, -7);
  master_keyframe* keys[3] = {key_at(5), key_at(15), key_at(40)};
  EXPECT_EQ(expand_keyframes(), 255);
  EXPECT_EQ(expanded_offset, 5);
  // The count is the distance from first to last key, 40 - 5 = 35. A key's duration runs to the
  // next key, and the last one, having none, gets 1.
  EXPECT_EQ(expanded_count, 35);
  EXPECT_EQ(keys[0]->duration, 10);
  EXPECT_EQ(keys[1]->duration, 25);
  EXPECT_EQ(keys[2]->duration, 1);
}

TEST_F(DriverTest, KeyframeFieldsInterpolateAtFramePlusHalfAStep) {
  text_block* b = moving_block();
  set_warp_mesh_on(1);
  warp_mesh_state bent;
  init_warp_mesh_state(&bent);
  bent.points[5].x = 0.9f;
  warp_mesh_state plain;
  init_warp_mesh_state(&plain);
  // The mesh is plain at 10 and bent at 20, so its state at time 11 differs from that at 10 and
  // the comparison can tell the two apart.
  insert_warp_keyframe(keyframer_warp_keyframe_head(), &plain, 10);
  insert_warp_keyframe(keyframer_warp_keyframe_head(), &bent, 20);
  key_at(0);
  key_at(20);
  expand_keyframes();

  // There is no key to return here, and position_camera has to accept the null.
  EXPECT_EQ(get_keyframe(10, 1, 2), nullptr);
  position_camera(nullptr, cam_, nullptr);
  // Field 1 with step 2 means time 10 + 2/2 = 11.
  interpolate_objects(10, 1, 2);
  const float block_x = b->base.base.position.x;
  // This is a copy because the next interpolation overwrites the mesh state behind the pointer.
  const warp_mesh_state at_field = *keyframer_get_warp_mesh_state();
  // The same state as asking every object for time 11 directly.
  keyframer_interpolate_warp_mesh(11);
  EXPECT_EQ(std::memcmp(&at_field, keyframer_get_warp_mesh_state(), sizeof at_field), 0);
  double eleven = 11.0;
  send_message(&b->base.base.header, kMsgInterpolateKeyframe, nullptr, &eleven);
  EXPECT_EQ(b->base.base.position.x, block_x);
  double ten = 10.0;  // not the frame's own time
  send_message(&b->base.base.header, kMsgInterpolateKeyframe, nullptr, &ten);
  EXPECT_LT(b->base.base.position.x, block_x);
  // Back to time 11, so that block_x is again the position the crawl check compares with.
  send_message(&b->base.base.header, kMsgInterpolateKeyframe, nullptr, &eleven);

  // ROLL and CRAWL leave the blocks alone.
  state().mode = kModeCrawl;
  // Frame 0 would pull the block back to x 0 if crawl mode interpolated it.
  interpolate_objects(0, 0, 1);
  EXPECT_EQ(b->base.base.position.x, block_x);
}

TEST_F(DriverTest, CameraFollowsItsKeysOnlyWithCameraAnimation) {
  key_at(0);
  key_at(20);
  add_camera_key(cam_, 0);
  const vector there = {300, 20, 500};
  send_message(&cam_->base.header, kMsgSetPosition, nullptr, const_cast<vector*>(&there));
  add_camera_key(cam_, 20);
  auto* first = static_cast<camera_keyframe*>(cam_->base.keyframes);
  first->position = {10, 20, 500};
  first->next->position = there;
  // The key positions were written straight into the list, so the interpolants have to be computed
  // again from them.
  camera_set_interpolants(cam_);
  expand_keyframes();

  state().camera_animation = 0;
  // With camera animation off the camera stays at x 300, where it was last placed.
  position_camera(get_keyframe(10, 0, 1), cam_, nullptr);
  EXPECT_EQ(camera_position().x, 300.0f);
  state().camera_animation = 255;
  // The result is dropped on purpose: with camera animation on, the lookup itself moves the
  // camera.
  get_keyframe(10, 0, 1);
  EXPECT_GT(camera_position().x, 10.0f);
  EXPECT_LT(camera_position().x, 300.0f);
}

}  // namespace
}  // namespace orvane::keyframing
