/*
 * Exercises the keyframer's time line: the sorted, numbered list of master keyframes, the current
 * key and current cell, and the operations that read or change them. The tests work on the shared
 * records behind anim() and state(), which loops reset with init_keyframer_state when a row needs
 * an empty list. The current cell and the current key are separate values: the cell may lie
 * between keys, and several tests set the two apart on purpose to show which one an operation goes
 * by. Other cases cover what hangs on the time line, such as camera keys and buffers, roll and
 * crawl durations, previewing and the background fill.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "keyframer/go_to_time.h"
#include "keyframer/keyframer.h"
#include "keyframer/keyframer_fixture.h"
#include "titler/editor/render_panel_services.h"
#include "scene/camera.h"
#include "text/style_keyframe.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_services.h"

namespace orvane::keyframing {
namespace {

// In the last row 30 goes in first, 5 before it, 40 at the end and 35 between 30 and 40; the
// second 5 replaces the first key, leaving four keys. The first pointer is checked as well,
// because replacing or preceding the first key has to move it.
TEST_F(KeyframerTest, SortedInsertReplacesAtAUsedCellAndRenumbers) {
  struct row {
    std::vector<int> inserts;
    std::vector<int> expected;
  };
  const row rows[] = {
      {{20, 10, 30}, {10, 20, 30}},          // before the first moves first; after the last appends
      {{10, 20, 30, 20}, {10, 20, 30}},      // a used cell: count kept
      {{10, 20, 10}, {10, 20}},              // replacing the first key
      {{30, 5, 40, 35, 5}, {5, 30, 35, 40}},
  };
  for (const row& r : rows) {
    init_keyframer_state(cam_, &Text_Block_Set, vd_, nullptr);
    for (int c : r.inserts) key_at(c);
    EXPECT_EQ(cells(), r.expected);
    EXPECT_EQ(anim().first->cell, r.expected.front());
    expect_consistent();
  }
}

TEST_F(KeyframerTest, ReplacingTheCurrentKeyLeavesCurrentOnItsReplacement) {
  key_at(10);
  master_keyframe* old = key_at(20);
  key_at(30);
  // Current is put on the key at 20 by hand, since 30 was added after it. Inserting another key at
  // 20 takes the old one out of the list, so current must move to the replacement, which keeps
  // index 2.
  anim().current = old;
  master_keyframe* replacement = alloc_master_keyframe();
  replacement->cell = 20;
  insert_master_keyframe(replacement);
  EXPECT_EQ(anim().current, replacement);
  EXPECT_EQ(anim().current->index, 2);
  expect_consistent();
}

TEST_F(KeyframerTest, NewKeyframeHasAZeroSnapshotAndBecomesCurrent) {
  shown_.key_time = 12;
  // The camera is moved off its starting position first, so a snapshot copied from the camera
  // would not be all zero.
  send_message(&cam_->base.header, kMsgSetPosition, nullptr, const_cast<vector*>(&y_axis));
  EXPECT_EQ(keyframer_new_keyframe(), 0);
  master_keyframe* k = anim().current;
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->cell, 12);
  EXPECT_EQ(anim().current_cell, 12);
  // The comparison runs from position to the end of the struct. It leaves out cell, which is 12
  // here and would make the bytes differ.
  const master_keyframe zero = {};
  EXPECT_EQ(std::memcmp(&k->position, &zero.position,
                        sizeof(master_keyframe) - offsetof(master_keyframe, position)),
            0);
}

// The slider runs from 1 to the number of keys. Its low end stays 1 even with no keys, where high
// is 0, and it unlocks once there are two keys to move between.
TEST_F(KeyframerTest, KeyframeSliderIsLockedBelowTwoKeys) {
  struct row {
    int keys;
    float high;
    int locked;
  };
  for (const row& r : {row{0, 0, 1}, row{1, 1, 1}, row{2, 2, 0}, row{3, 3, 0}}) {
    init_keyframer_state(cam_, &Text_Block_Set, vd_, nullptr);
    // The row without keys makes no insertion, so this call brings the slider's range and lock up
    // to date for an empty list.
    renumber_keyframes();
    for (int i = 0; i < r.keys; ++i) key_at(10 * i);
    EXPECT_EQ(state().keyframe_slider_low, 1.0f);
    EXPECT_EQ(state().keyframe_slider_high, r.high) << r.keys;
    EXPECT_EQ(state().keyframe_slider_locked, r.locked) << r.keys;
  }
}

// In roll and crawl mode the range starts at 0 and ends at that mode's duration, whatever keys
// exist. In keyframe mode it runs from the first key's cell to the last one's, here 15 to 45, and
// without keys both ends are 0.
TEST_F(KeyframerTest, StartAndEndFollowTheMode) {
  EXPECT_EQ(anim_get_start_time(), 0);
  EXPECT_EQ(anim_get_end_time(), 0);
  key_at(15);
  key_at(45);
  state().roll_duration = 90;
  state().crawl_duration = 60;
  struct row {
    keyframer_mode mode;
    int start, end;
  };
  for (const row& r : {row{kModeRoll, 0, 90}, row{kModeCrawl, 0, 60}, row{kModeKeyframe, 15, 45}}) {
    state().mode = r.mode;
    EXPECT_EQ(anim_get_start_time(), r.start) << r.mode;
    EXPECT_EQ(anim_get_end_time(), r.end) << r.mode;
  }
  // The loop's last row left the mode at kModeKeyframe, so this is the answer outside page mode.
  EXPECT_EQ(keyframer_is_page_mode(), 0);
  EXPECT_EQ(keyframer_get_fade_time(), 15);
}

TEST_F(KeyframerTest, NextAndPreviousAtAndPastTheEnds) {
  struct row {
    int from;
    int next;  // the cell after goto_next; the same cell when nothing happens
    int previous;
  };
  const row rows[] = {
      {5, 10, 5},    // before the first: previous does nothing
      {10, 20, 10},  // on the first: previous stays
      {15, 20, 10}, {20, 30, 10},
      {30, 30, 20},  // on the last: next stays
      {35, 35, 30},  // past the last: next does nothing
  };
  master_keyframe* keys[3] = {key_at(10), key_at(20), key_at(30)};
  for (const row& r : rows) {
    for (bool forward : {true, false}) {
      anim().current_cell = r.from;
      // Current is set to the key at 20 before each step, whatever the cell, so the step must go
      // by the cell: from 5, next goes to 10 and not to 30.
      anim().current = keys[1];
      forward ? goto_next_master_keyframe() : goto_previous_master_keyframe();
      const int expected = forward ? r.next : r.previous;
      EXPECT_EQ(anim().current_cell, expected) << r.from << (forward ? " next" : " previous");
      // A step from 5 backwards or 35 forwards finds no key and leaves current alone. On an end
      // key the cell also stays, but current is moved from 20 to that end key.
      if (expected == r.from && (r.from == 5 || r.from == 35)) {
        EXPECT_EQ(anim().current, keys[1]);
      } else {
        EXPECT_EQ(anim().current->cell, expected);
      }
    }
  }
  // With an empty list both steps leave the cell at 7 and current null.
  init_keyframer_state(cam_, &Text_Block_Set, vd_, nullptr);
  anim().current_cell = 7;
  goto_next_master_keyframe();
  goto_previous_master_keyframe();
  EXPECT_EQ(anim().current_cell, 7);
  EXPECT_EQ(anim().current, nullptr);
}

TEST_F(KeyframerTest, GetRecordPicksTheKeyForTheCellOrKeepsTheCellOnCancel) {
  key_at(10);
  key_at(20);
  key_at(30);
  struct row {
    int cell, answer;
    int current_cell, current_key, result;
  };
  const row rows[] = {
      {3, 1, 3, 10, 1},    // before the first key: the first key
      {25, 1, 25, 20, 1},  // between: the key before
      {40, 1, 40, 30, 1},  // after the last: the last
      {40, 0, 17, 20, 0},  // cancelled: nothing moves
  };
  for (const row& r : rows) {
    // Cell 17 with the key at 20 is a pair that no accepted row ends with, so the cancelled row
    // shows that neither was touched.
    anim().current_cell = 17;
    anim().current = anim().first->next;
    shown_.dialog_cell = r.cell;
    shown_.dialog_answer = r.answer;
    shown_.key_times.clear();
    EXPECT_EQ(keyframer_get_record(), r.result);
    EXPECT_EQ(anim().current_cell, r.current_cell);
    EXPECT_EQ(anim().current->cell, r.current_key);
    // On OK the key time field shows the new cell.
    if (r.answer) {
      EXPECT_EQ(shown_.key_times.back(), r.cell);
    } else {
      EXPECT_TRUE(shown_.key_times.empty());
    }
  }
}

// A cell without a key is refused: 15 returns 0 and the current cell stays at 3. Cell 20 has one,
// so both the cell and the current key move there, and the label gives the key's index and the
// count.
TEST_F(KeyframerTest, UpdateTimeMovesOnlyOntoAKey) {
  key_at(10);
  master_keyframe* twenty = key_at(20);
  anim().current_cell = 3;
  EXPECT_EQ(keyframer_update_time(15), 0);
  EXPECT_EQ(anim().current_cell, 3);
  keyframer_update_time(20);
  EXPECT_EQ(anim().current, twenty);
  EXPECT_EQ(anim().current_cell, 20);
  EXPECT_STREQ(state().key_label, "At key 2/2");
}

// The first argument scales the height and the second gives the width as a ratio of the new
// height: 486 * 2 = 972, and 972 * 1.5 = 1458. The old width of 640 plays no part in the result.
TEST_F(KeyframerTest, ResizeScalesEveryStoredWindow) {
  const float w[6] = {-320, -243, -500, 640, 486, 0};
  std::memcpy(cam_->window, w, sizeof w);
  master_keyframe* k = key_at(10);
  std::memcpy(k->window, w, sizeof w);
  std::memcpy(k->second_window, w, sizeof w);
  camera_keyframe* ck = alloc_camera_keyframe();
  ck->frame = 10;
  std::memcpy(ck->window, w, sizeof w);
  send_message(&cam_->base.header, kMsgAddKeyframe, nullptr, ck);
  // The first call only arms the buffer and the second fills it. Without both, moves_camera would
  // be null and the loop below would read through it.
  keyframer_get_camera();
  keyframer_get_camera();
  copy_camera_buffer();
  keyframer_resize(2, 1.5);
  for (const float* window : {k->window, k->second_window, ck->window, state().moves_camera->window,
                              state().copy_camera->window}) {
    EXPECT_EQ(window[kWindowHeight], 972.0f);
    EXPECT_EQ(window[kWindowWidth], 1458.0f);
    EXPECT_EQ(window[kWindowX], -320.0f);  // left and bottom stay
    EXPECT_EQ(window[kWindowY], -243.0f);
  }
  EXPECT_EQ(cam_->window[kWindowWidth], 640.0f);  // the camera itself is not stored
}

// Until the second keyframer_get_camera there is no buffer, so saving and putting both return 0.
// Once filled, the buffer keeps the position the camera had then: the camera moves to away, and
// putting brings it back to home.
TEST_F(KeyframerTest, CameraBuffersArmFirstThenKeepTheCamera) {
  const vector home = {1, 2, 3}, away = {50, 60, 70};
  send_message(&cam_->base.header, kMsgSetPosition, nullptr, const_cast<vector*>(&home));
  keyframer_get_camera();  // only arms
  EXPECT_EQ(state().moves_camera, nullptr);
  camera saved;
  EXPECT_EQ(keyframer_save_camera(&saved), 0);
  EXPECT_EQ(keyframer_put_camera(), 0);
  keyframer_get_camera();
  ASSERT_NE(state().moves_camera, nullptr);
  send_message(&cam_->base.header, kMsgSetPosition, nullptr, const_cast<vector*>(&away));
  EXPECT_EQ(keyframer_put_camera(), 1);
  EXPECT_EQ(cam_->base.position.x, home.x);
  EXPECT_EQ(keyframer_save_camera(&saved), 1);
  EXPECT_EQ(saved.base.position.z, home.z);

  // Loading installs the buffer but leaves the camera as it was.
  send_message(&cam_->base.header, kMsgSetPosition, nullptr, const_cast<vector*>(&away));
  // The whole camera is kept as raw bytes, so the later comparison catches a change to any field
  // and not just to position and window.
  camera before;
  std::memcpy(static_cast<void*>(&before), cam_, sizeof(camera));
  camera loaded;
  std::memcpy(static_cast<void*>(&loaded), cam_, sizeof(camera));
  loaded.base.position = {9, 8, 7};
  loaded.window[kWindowWidth] = 1000;
  EXPECT_EQ(keyframer_load_camera(&loaded), 1);
  EXPECT_EQ(std::memcmp(&before, cam_, sizeof(camera)), 0);
  EXPECT_EQ(state().view, vd_);
  EXPECT_EQ(state().moves_camera->base.position.x, 9.0f);
  EXPECT_EQ(state().moves_camera->window[kWindowWidth], 1000.0f);
}

// Durations are cut to whole cells, 90.9 to 90, and held between 0 and INT_MAX, with NaN becoming
// 0. The limits have to be applied before the conversion, because converting a float that does not
// fit an int is undefined in C++.
TEST_F(KeyframerTest, RollCrawlSettingsClampDurationsAndReadBack) {
  const float inf = std::numeric_limits<float>::infinity();
  struct row {
    float duration;
    int cells;
  };
  const row rows[] = {{90.9f, 90}, {-3.0f, 0}, {std::nanf(""), 0}, {3e9f, INT_MAX}, {inf, INT_MAX}, {-inf, 0}};
  for (const row& r : rows) {
    keyframer_set_roll_crawl(255, 0, 0, 255, 0, 255, 255, 0, r.duration, 12.5f);
    EXPECT_EQ(state().roll_duration, r.cells) << r.duration;
  }
  int16_t flags[8];
  float durations[2];
  keyframer_get_roll_crawl(&flags[0], &flags[1], &flags[2], &flags[3], &flags[4], &flags[5], &flags[6],
                           &flags[7], &durations[0], &durations[1]);
  const int16_t expected[8] = {255, 0, 0, 255, 0, 255, 255, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(flags[i], expected[i]) << i;
  EXPECT_EQ(state().mode, kModeRoll);
  EXPECT_EQ(state().roll_direction, 1);  // not up: down
  EXPECT_EQ(durations[1], 12.0f);
  // With the second and third flags both set, the second wins and the mode is crawl. The third
  // gives keyframe mode only when the first two are off, as in the next call.
  keyframer_set_roll_crawl(0, 255, 255, 0, 1, 1, 1, 1, 0, 0);
  EXPECT_EQ(state().mode, kModeCrawl);
  keyframer_set_roll_crawl(0, 0, 255, 0, 1, 1, 1, 1, 0, 0);
  EXPECT_EQ(state().mode, kModeKeyframe);
}

TEST_F(KeyframerTest, DeleteAndEraseDropCameraAndAgentKeysAtTheirCells) {
  text_block* b = block("AB", {100, 100, 0});
  generic_agent* ga = agent_for(b);
  for (int cell : {10, 20}) {
    key_at(cell);
    add_camera_key(cam_, cell);
    agent_key(ga, cell);
  }
  // Deleting a master keyframe takes the camera's and the block's motion key at its cell along, so
  // no kind keeps a key at 10 that the time line does not mark.
  delete_master_keyframe(anim().first);
  EXPECT_EQ(cells(), std::vector<int>{20});
  EXPECT_EQ(camera_key_cells(cam_), std::vector<int>{20});
  EXPECT_EQ(motion_key_cells(b), std::vector<int>{20});
  expect_consistent();

  // Both camera buffers are filled first, so that finding them null afterwards shows erasing
  // dropped them. The current cell, set to 33, is the one thing here that erasing leaves as it
  // was.
  keyframer_get_camera();
  keyframer_get_camera();
  copy_camera_buffer();
  anim().current_cell = 33;
  erase_all_keyframes();
  EXPECT_EQ(anim().first, nullptr);
  EXPECT_EQ(anim().current, nullptr);
  EXPECT_EQ(anim().count, 0);
  EXPECT_EQ(anim().current_cell, 33);
  EXPECT_EQ(state().moves_camera, nullptr);
  EXPECT_EQ(state().copy_camera, nullptr);
  EXPECT_TRUE(camera_key_cells(cam_).empty());
  EXPECT_TRUE(motion_key_cells(b).empty());
  EXPECT_STREQ(state().key_label, "-- no keyframes --");
}

// Later keys are compared with the first, so no keys, or two equal ones, count as still. A change
// in y makes the camera moving, one in z alone does not. In roll mode the window no longer counts
// as animated, although the camera still counts as moving.
TEST_F(KeyframerTest, CameraMovingAndWindowAnimatedCompareWithTheFirstKey) {
  EXPECT_EQ(keyframer_camera_moving(), 0);
  add_camera_key(cam_, 0);
  add_camera_key(cam_, 10);
  EXPECT_EQ(keyframer_camera_moving(), 0);
  EXPECT_EQ(keyframer_camera_window_animated(), 0);
  auto* second = static_cast<camera_keyframe*>(cam_->base.keyframes)->next;
  second->position.z = 5;  // z alone does not count
  EXPECT_EQ(keyframer_camera_moving(), 0);
  second->position.y = 5;
  second->window[kWindowHeight] += 1;
  EXPECT_EQ(keyframer_camera_moving(), 1);
  EXPECT_EQ(keyframer_camera_window_animated(), 1);
  state().mode = kModeRoll;
  EXPECT_EQ(keyframer_camera_moving(), 1);
  EXPECT_EQ(keyframer_camera_window_animated(), 0);
}


TEST_F(KeyframerTest, PreviewingWhilePlayingOrWhileTheTimeSliderIsDragged) {
  EXPECT_EQ(inq_previewing(), 0);
  state().previewing = 1;
  EXPECT_EQ(inq_previewing(), 1);
  state().previewing = 0;
  keyframer_widgets w = widgets();
  w.time_slider = vd_->x_slider;
  install_keyframer_widgets(w);
  demon* god = inq_demon_god();
  // The cursor's place is a chain of kid_under_cursor pointers from the god through the window and
  // the view to a slider. The old pointers are kept and put back because the god is shared by the
  // whole program.
  demon* saved[3] = {god->kid_under_cursor, window->kid_under_cursor, vd_->kid_under_cursor};
  god->kid_under_cursor = window;
  window->kid_under_cursor = vd_;
  vd_->kid_under_cursor = vd_->x_slider;
  // Play stays on for the three rows, two of which still expect 0, so the play switch alone does
  // not count as previewing. It takes the left button held down with the time slider under the
  // cursor.
  set_play_on(255);
  struct row {
    int button;
    demon* under_view;
    int previewing;
  };
  for (const row& r : {row{1, vd_->x_slider, 1}, row{0, vd_->x_slider, 0}, row{1, vd_->y_slider, 0}}) {
    gl_input.rec_left = static_cast<int16_t>(r.button);
    vd_->kid_under_cursor = r.under_view;
    EXPECT_EQ(inq_previewing(), r.previewing) << r.button;
  }
  gl_input.rec_left = 0;
  god->kid_under_cursor = saved[0];
  window->kid_under_cursor = saved[1];
  vd_->kid_under_cursor = saved[2];
}

TEST_F(KeyframerTest, FrozenImagesStillShowTheKeyedBackgroundFill) {
  // Static, so the lambda below can use it without a capture. It outlives the test for the same
  // reason, which is why it is cleared at the end.
  static std::vector<float> reds;
  render_panel_services fake = current_render_panel_services();
  fake.set_background_surface = [](const surface_color* c) { reds.push_back(c->constant[0]); };
  const render_panel_services previous = install_render_panel_services(fake);
  titler* t = static_cast<titler*>(std::calloc(1, sizeof(titler)));
  t->background_block = block("", {0, 0, 0});
  titler* saved = the_titler;
  the_titler = t;
  // A titler started by an earlier test would answer for the background.
  demon* saved_window = background_win;
  background_win = nullptr;
  state().t = t;
  state().update_images = 0;
  keyframer_set_image_time(5, 0);  // not keyframed yet: nothing
  EXPECT_TRUE(reds.empty());
  for (int cell : {10, 20}) {
    style_keyframe* k = alloc_style_keyframe();
    // The red value is the key's own cell, so the recorded reds tell which key supplied the fill.
    k->surface.fill.color.constant[0] = static_cast<float>(cell);
    k->time = cell;
    send_message(&t->background_block->base.base.header, kMsgBlockAddStyleKeyframe, nullptr, k);
  }
  // The fill is held and not blended: 15 still gives the key at 10, a cell before the first key
  // gives the first, and 99 gives the last. A fill is recorded for each of the five calls although
  // update_images is 0.
  for (int cell : {5, 10, 15, 20, 99}) keyframer_set_image_time(cell, 0);
  EXPECT_EQ(reds, (std::vector<float>{10, 10, 10, 20, 20}));
  the_titler = saved;
  background_win = saved_window;
  std::free(t);
  install_render_panel_services(previous);
  reds.clear();
}

// The two passes use different cells, 8 with camera animation on and 9 with it off, so the
// camera's key cells show which pass added a key. Both master keyframes go in, but only cell 8
// gets a camera key, with position and window taken from its master.
TEST_F(KeyframerTest, InsertWithCameraKeyAddsOneOnlyWithCameraAnimation) {
  for (int16_t animation : {int16_t{255}, int16_t{0}}) {
    state().camera_animation = animation;
    master_keyframe* k = alloc_master_keyframe();
    k->cell = animation ? 8 : 9;
    k->position = {4, 5, 6};
    k->window[kWindowWidth] = 123;
    insert_master_keyframe_with_camera_key(k);
  }
  EXPECT_EQ(cells(), (std::vector<int>{8, 9}));
  ASSERT_EQ(camera_key_cells(cam_), std::vector<int>{8});
  const auto* ck = static_cast<camera_keyframe*>(cam_->base.keyframes);
  EXPECT_EQ(ck->position.y, 5.0f);
  EXPECT_EQ(ck->window[kWindowWidth], 123.0f);
  EXPECT_EQ(ck->auto_speed, 1);
}

}  // namespace
}  // namespace orvane::keyframing
