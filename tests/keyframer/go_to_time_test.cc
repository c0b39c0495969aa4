/*
 * Checks what follows when the keyframer's current time changes, whether by slider, key time
 * field, step or jump to a key. These routes set the current cell and current key in anim(), then
 * refresh the key label in state() and the widgets, whose last shown values the fixture records in
 * shown_. Further tests cover updates that hold back what is being edited, and the drawing of a
 * frame at a given time, including agent order and camera setup. Input widgets are replaced by
 * small functions that return a static value.
 */
#include "keyframer/go_to_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "keyframer/keyframer_fixture.h"
#include "keyframer/panel.h"
#include "letters/services.h"
#include "scene/camera.h"
#include "text/style_keyframe.h"
#include "text_style/text_attribute.h"

namespace orvane::keyframing {
namespace {

// Blocks here are keyed at 0 and 20, so an update to cell 10 must move them; a block still at its
// start position was left out of the update.
class GoToTimeTest : public KeyframerTest {
 protected:
  // The part switches are set through global setters and would carry over into the next test, so
  // all three go back on.
  void TearDown() override {
    set_keyframer_set_fill_part(1);
    set_keyframer_set_outline_part(1);
    set_keyframer_set_dropshadow_part(1);
    KeyframerTest::TearDown();
  }
  // A block with motion keys at 0 (at x) and 20 (at x + 200).
  text_block* moving_block(float x, float y) {
    text_block* b = block("A", {x, y, 0});
    generic_agent* a = agent_for(b);
    agent_key(a, 0);
    const vector there = {x + 200, y, 0};
    send_message(&b->base.base.header, kMsgSetPosition, nullptr, const_cast<vector*>(&there));
    update_text_block_agent(a);
    agent_key(a, 20);
    // Making the second key leaves the block at x + 200. Going back to time 0 lets tests take its
    // start position as the baseline.
    double start = 0;
    send_message(&b->base.base.header, kMsgInterpolateKeyframe, nullptr, &start);
    return b;
  }
  static void select(text_block* b, int on) {
    send_message(&b->base.base.header, kMsgSetSelected, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(on)));
  }
  static text_attribute* attribute_of(text_block* b) {
    text_attribute* a = nullptr;
    send_message(&b->base.base.header, kMsgGetAttributes, nullptr, &a);
    return a;
  }
  // A style key at the cell holding every part.
  static void style_key(text_block* b, int cell) {
    style_keyframe* k = alloc_style_keyframe();
    // The surface is copied from the block's present attributes, so keys made one after the other
    // look alike. Tests therefore read the blend fractions, not the colours.
    k->surface = attribute_of(b)->surface;
    k->time = cell;
    send_message(&b->base.base.header, kMsgBlockAddStyleKeyframe, nullptr, k);
  }
  static float x_of(text_block* b) { return b->base.base.position.x; }
};

TEST_F(GoToTimeTest, KeyLabelTellsWhereTheCellLiesAgainstTheCurrentKey) {
  keyframer_update_key_label();
  EXPECT_STREQ(state().key_label, "-- no keyframes --");
  EXPECT_EQ(state().keyframe_slider_value, 0);
  // The slider value counts keys from 1, so 0 is free to mean that there are none.
  master_keyframe* keys[3] = {key_at(10), key_at(20), key_at(30)};
  struct row {
    int key, cell;
    const char* label;
  };
  // The label depends on the side of the current key the cell lies on. With the second key (cell
  // 20) current, cell 15 names keys 1 and 2, and cell 25 names keys 2 and 3. Before the first or
  // after the last key only one is named.
  const row rows[] = {
      {0, 10, "At key 1/3"},
      {0, 5, "Before key 1/3"},
      {1, 15, "Between key 1 and 2/3"},
      {1, 25, "Between key 2 and 3/3"},
      {2, 31, "After key 3/3"},
  };
  for (const row& r : rows) {
    anim().current = keys[r.key];
    anim().current_cell = r.cell;
    keyframer_update_key_label();
    EXPECT_STREQ(state().key_label, r.label);
    EXPECT_EQ(state().keyframe_slider_value, r.key + 1);
  }
}

TEST_F(GoToTimeTest, KeyIconsNameTheKindsKeyedAtTheCell) {
  text_block* b = block("A", {0, 0, 0});
  agent_key(agent_for(b), 10);
  add_camera_key(cam_, 10);
  key_at(10);
  keyframer_update_key_label();
  // The icons follow the kinds in order, camera first and motion second. Kinds without a key at
  // the cell show NoKeyframe.
  const char* const at_ten[kKindCount] = {"CameraKeyframe", "MotionKeyframe", "NoKeyframe",
                                          "NoKeyframe",     "NoKeyframe",     "NoKeyframe"};
  for (int k = 0; k < kKindCount; ++k) EXPECT_STREQ(state().key_icons[k], at_ten[k]) << k;
  // Only an exact match counts: one cell past the keys every icon is empty.
  anim().current_cell = 11;
  keyframer_update_key_label();
  for (int k = 0; k < kKindCount; ++k) EXPECT_STREQ(state().key_icons[k], "NoKeyframe") << k;
}

TEST_F(GoToTimeTest, TimeSliderAndKeyTimeFieldFollowEachOther) {
  key_at(10);
  // With a single key the range has zero length and no fraction can be formed, so the slider sits
  // in the middle whatever the cell.
  EXPECT_EQ(time_slider_value(10), 0.5f);  // start = end
  EXPECT_EQ(time_slider_value(99), 0.5f);
  key_at(30);
  // (15 - 10) / (30 - 10) = 0.25.
  EXPECT_EQ(time_slider_value(15), 0.25f);

  // Static, so that the lambda can read it without a capture and still convert to a plain function
  // pointer.
  static float slider = 0;
  keyframing::keyframer_widgets w = widgets();
  w.time_slider = vd_->x_slider;
  w.get_time_slider = [] { return slider; };
  install_keyframer_widgets(w);
  slider = 0.5f;
  // The widget passed in tells which input changed: the time slider is read as a fraction, here 10
  // + 0.5 * 20 = 20, while null means the key time field holds the cell.
  keyframer_time_changed(vd_->x_slider);
  EXPECT_EQ(anim().current_cell, 20);
  EXPECT_EQ(shown_.key_times.back(), 20);
  EXPECT_EQ(anim().current->cell, 10);
  EXPECT_STREQ(state().key_label, "Between key 1 and 2/2");
  // 10 + 0.999 * 20 is 29.98, which becomes cell 29.
  slider = 0.999f;  // truncated toward zero
  keyframer_time_changed(vd_->x_slider);
  EXPECT_EQ(anim().current_cell, 29);

  shown_.key_time = 35;
  keyframer_time_changed(nullptr);  // the key time field
  EXPECT_EQ(anim().current_cell, 35);
  // The slider value is not limited to 1: cell 35 lies beyond the last key, and (35 - 10) / 20 =
  // 1.25 is passed on as it is.
  EXPECT_EQ(shown_.slider_values.back(), 1.25f);
  EXPECT_EQ(anim().current->cell, 30);
}

TEST_F(GoToTimeTest, StepsMoveOneCellAndPickUpTheKeyTheyLandOn) {
  keyframer_step_back();
  EXPECT_EQ(anim().current_cell, 0);  // nothing before 0
  keyframer_step_forward();
  EXPECT_EQ(anim().current_cell, 1);  // no keys: the cell alone
  EXPECT_EQ(shown_.key_times.back(), 1);

  master_keyframe* ten = key_at(10);
  master_keyframe* twenty = key_at(20);
  struct row {
    bool forward;
    int from;
    master_keyframe* from_key;
    int cell;
    master_keyframe* key;
    const char* label;
  };
  // After a step the current key is the last one at or before the new cell, so going back from 20
  // to 19 returns to the key at 10. Before the first key there is none earlier, and the first
  // stays current.
  const row rows[] = {
      {true, 19, ten, 20, twenty, "At key 2/2"},
      {true, 10, ten, 11, ten, "Between key 1 and 2/2"},
      {true, 20, twenty, 21, twenty, "After key 2/2"},
      {false, 21, twenty, 20, twenty, "At key 2/2"},
      {false, 20, twenty, 19, ten, "Between key 1 and 2/2"},
      {false, 10, ten, 9, ten, "Before key 1/2"},
  };
  for (const row& r : rows) {
    // Cell and key are set by hand, so no row depends on where the one before ended.
    anim().current_cell = r.from;
    anim().current = r.from_key;
    r.forward ? keyframer_step_forward() : keyframer_step_back();
    EXPECT_EQ(anim().current_cell, r.cell) << r.from;
    EXPECT_EQ(anim().current, r.key) << r.from;
    EXPECT_STREQ(state().key_label, r.label) << r.from;
    EXPECT_EQ(shown_.key_times.back(), r.cell);
  }
}

TEST_F(GoToTimeTest, KeyframeSliderAndArrowsJumpToKeys) {
  key_at(10);
  master_keyframe* twenty = key_at(20);
  key_at(30);
  static int slider = 2;
  keyframing::keyframer_widgets w = widgets();
  // The slider counts from 1, so 2 picks the second of the three keys.
  w.get_keyframe_slider = [] { return slider; };
  install_keyframer_widgets(w);
  anim().current_cell = 3;
  keyframe_slider_changed();
  EXPECT_EQ(anim().current, twenty);
  EXPECT_EQ(anim().current_cell, 20);
  // An index past the last key is ignored, and the cell and key stay as they were.
  slider = 9;  // no such index
  keyframe_slider_changed();
  EXPECT_EQ(anim().current_cell, 20);
  keyframer_next_keyframe_button();
  EXPECT_EQ(anim().current_cell, 30);
  EXPECT_STREQ(state().key_label, "At key 3/3");
  // Two steps back from 30 pass 20 and end at 10.
  keyframer_prev_keyframe_button();
  keyframer_prev_keyframe_button();
  EXPECT_EQ(anim().current_cell, 10);
}

TEST_F(GoToTimeTest, UpdateAllButLeavesTheEditedMotionAndCamera) {
  text_block* chosen = moving_block(0, 0);
  text_block* other = moving_block(0, 300);
  select(chosen, 1);
  add_camera_key(cam_, 0);
  add_camera_key(cam_, 20);
  // Both camera keys were made at the same position. Moving the second to x 400 gives the camera
  // something to do, and the interpolants are then computed again.
  static_cast<camera_keyframe*>(cam_->base.keyframes)->next->position.x = 400;
  camera_set_interpolants(cam_);
  key_at(0);
  key_at(20);
  const float start = x_of(chosen);
  struct row {
    const char* name;
    bool edited_selection;  // update_all_but_edited, else update_all_but
    int kind;               // for update_all_but
    bool motion_toggle, camera_toggle;
    bool chosen_moves, other_moves, camera_moves;
  };
  // A motion toggle holds back only the selected block, so the other moves in every row. The
  // camera stays put when its toggle is on. In the last two rows a kind is named instead: leaving
  // out motion again spares just the selected block.
  const row rows[] = {
      {"edited motion", true, 0, true, false, false, true, true},
      {"edited motion and camera", true, 0, true, true, false, true, false},
      {"edited camera only", true, 0, false, true, true, true, false},
      {"all but lights", false, 3, false, false, true, true, true},
      {"all but motion", false, 1, false, false, false, true, false},
  };
  for (const row& r : rows) {
    // Blocks and camera are rewound first, so that movement in a row is measured from time 0 and
    // not from the previous row's cell 10.
    double back = 0;
    for (text_block* b : {chosen, other}) send_message(&b->base.base.header, kMsgInterpolateKeyframe, nullptr, &back);
    send_message(&cam_->base.header, kMsgInterpolateKeyframe, nullptr, &back);
    const float camera_x = cam_->base.position.x;
    state().edit_toggles[kKindMotion] = r.motion_toggle;
    state().edit_toggles[kKindCamera] = r.camera_toggle;
    if (r.edited_selection)
      update_all_but_edited(10);
    else
      update_all_but(r.kind, 10);
    EXPECT_EQ(x_of(chosen) != start, r.chosen_moves) << r.name;
    EXPECT_EQ(x_of(other) != start, r.other_moves) << r.name;
    EXPECT_EQ(cam_->base.position.x != camera_x, r.camera_moves) << r.name;
  }
}

TEST_F(GoToTimeTest, EditedStyleWithOnlyTheFillSwitchKeepsTheFill) {
  text_block* b = moving_block(0, 0);
  style_key(b, 0);
  style_key(b, 20);
  double zero = 0;
  send_message(&b->base.base.header, kMsgInterpolateKeyframe, nullptr, &zero);
  select(b, 1);
  state().edit_toggles[kKindStyle] = 1;
  set_keyframer_set_fill_part(1);
  set_keyframer_set_outline_part(0);
  set_keyframer_set_dropshadow_part(0);
  // Kept to check that holding back one part does not leave the block's surface switch changed
  // afterwards.
  const int32_t animated = b->surface_switch;
  // The parts' blend fractions between the keys at 0 and 20 show what moved.
  const float* fraction = b->part_fraction;
  // Cell 10 is half way between the keys, so the parts that follow reach 0.5 while the fill
  // remains at 0.
  update_all_but_edited(10);
  EXPECT_EQ(fraction[kPartFill], 0.0f);  // held at cell 0
  EXPECT_EQ(fraction[kPartOutline], 0.5f);
  EXPECT_EQ(fraction[kPartDropshadow], 0.5f);
  EXPECT_EQ(b->surface_switch, animated);
  // With every part switch on a selected block is left alone altogether.
  set_keyframer_set_outline_part(1);
  set_keyframer_set_dropshadow_part(1);
  // At cell 15 a part that followed would reach 0.75. The 0.5 from the earlier call shows that
  // nothing was updated.
  update_all_but_edited(15);
  EXPECT_EQ(fraction[kPartOutline], 0.5f);
  // Unselected, it follows in full.
  select(b, 0);
  update_all_but_edited(10);
  EXPECT_EQ(fraction[kPartFill], 0.5f);
}

TEST_F(GoToTimeTest, ShowTimeSortsTheAgentsUnlessToldToKeepTheirOrder) {
  generic_agent* big = agent_for(block("ABCDEFGH", {0, 0, 0}));
  generic_agent* small = agent_for(block("A", {0, 200, 0}));
  auto order = [this] {
    std::vector<demon*> out;
    for (demon* d = vd_->drawing_area->first_kid; d; d = d->next_sibling)
      if (block_agent_data_of(d)) out.push_back(d);
    return out;
  };
  // The larger block first, against the sorted order.
  ASSERT_EQ(order().size(), 2u);
  // The children are about to be linked by hand, so there must be just these two, or the others
  // would drop out of the list.
  ASSERT_EQ(vd_->drawing_area->first_kid->next_sibling->next_sibling, nullptr);
  vd_->drawing_area->first_kid = big;
  big->next_sibling = small;
  small->next_sibling = nullptr;
  const std::vector<demon*> made = order();
  for (int direct : {0, 1}) {
    // The last argument asks to keep the order, and it must hold with the direct argument at 0 as
    // well as at 1.
    keyframer_show_time(nullptr, 0, direct, 1);
    EXPECT_EQ(order(), made) << direct;
  }
  // With that argument at 0 the agents are sorted, and the smaller block comes first.
  keyframer_show_time(nullptr, 0, 1, 0);
  EXPECT_EQ(order(), (std::vector<demon*>{small, big}));
}

TEST_F(GoToTimeTest, DirectFramesSetTheCameraUpOnceForEveryBlock) {
  // A block that set the camera up itself would clear the view over the
  // blocks drawn before it, and build that clear into its display list.
  std::vector<text_block*> drawn = {block("AB", {0, 0, 0}), block("CD", {0, 200, 0})};
  virtual_device device = sceneui::recording_device();
  cam_->view.device = &device;
  struct drawer {
    const char* name;
    void (*draw)();
  };
  const drawer drawers[] = {
      {"time shown directly", [] { keyframer_show_time(nullptr, 0, 1, 1); }},
      {"roll placed at a cell",
       [] {
         // The roll needs its own mode and a duration; the mode is put back so that only this
         // drawer runs as a roll.
         state().mode = kModeRoll;
         state().roll_duration = 10;
         EXPECT_EQ(play_roll_crawl(255, 5), 1);
         state().mode = kModeKeyframe;
       }},
  };
  for (const drawer& d : drawers) {
    SCOPED_TRACE(d.name);
    // Without their lists the blocks have to build new ones while drawing. Lists left from before
    // would pass the final check without showing what the draw puts into them.
    for (text_block* b : drawn) text_block_destroy_display_list(b);
    // Emptied right before the draw, so the counts cover that draw alone.
    sceneui::journal().clear();
    d.draw();
    const std::vector<std::string>& calls = sceneui::journal();
    // Two blocks are drawn, yet the viewport is set and the view cleared once, for the whole
    // frame.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "viewport"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "clear"), 1);
    for (text_block* b : drawn) EXPECT_NE(b->display_list, -1);
  }
  // The device is local to this test while the camera belongs to the fixture, so the pointer must
  // go before the device does.
  cam_->view.device = nullptr;
}

}  // namespace
}  // namespace orvane::keyframing
