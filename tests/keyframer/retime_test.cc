// Retiming one kind's keys, the decision before a lights or background key
// goes, the clean-up after blocks went, and the animation's duration; every
// case ends with the time line marking exactly the keyed cells.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "keyframer/keyframe_edit_fixture.h"
#include "text/motion_keyframe.h"

namespace orvane::keyframing {
namespace {

using strings = std::vector<std::string>;
using ints = std::vector<int>;

// Fixture with two text blocks, a_ at 0 and b_ at 300, and light 0 as the selected light. A test
// keys some kinds at chosen cells, runs an operation whose dialogs are answered from shown_ or
// script_, then compares the master keyframes with the keys they mark. The base SetUp runs first
// because the blocks and the selection are made on top of what it builds.
class Retime : public KeyframeEditTest {
 protected:
  void SetUp() override {
    KeyframeEditTest::SetUp();
    a_ = add_block(0);
    b_ = add_block(300);
    select_lights({0});
  }
  keyed_block a_ = {}, b_ = {};
};

// Retimes light 0's key from cell 10 to the cell in to. The master keyframe at 10 goes along only
// if nothing else is keyed there; otherwise it stays and another marks the new cell, so a motion
// key at 10 leaves masters at 10 and 20. The overwrite question comes up when the selected light
// itself has a key at the target, not when a block has one.
TEST_F(Retime, ALightKeyMovesItsMasterKeyframeUnlessSomethingElseIsKeyedThere) {
  struct row {
    const char* name;
    std::function<void()> scene;
    int to;
    int yes;
    strings questions;
    ints masters, lights;
    int cell_after;
  };
  const row rows[] = {
      {"alone", [] {}, 20, 1, {"time: New Keyframe Time"}, {20}, {20}, 20},
      {"shared with a block's motion key", [this] { motion_key(a_, 10); }, 20, 1, {"time: New Keyframe Time"},
       {10, 20}, {20}, 20},
      {"shared with an animated camera's key", [this] { camera_key(10); }, 20, 1, {"time: New Keyframe Time"},
       {10, 20}, {20}, 20},
      {"shared with an unselected light",
       [this] {
         select_lights({1});
         light_key(10);
         select_lights({0});
       },
       20, 1, {"time: New Keyframe Time"}, {10, 20}, {20}, 20},
      {"over the selected light's own key, yes", [this] { light_key(20); }, 20, 1,
       {"time: New Keyframe Time", "Overwrite existing keyframe? "}, {20}, {20}, 20},
      {"over the selected light's own key, no", [this] { light_key(20); }, 20, 0,
       {"time: New Keyframe Time", "Overwrite existing keyframe? "}, {10, 20}, {10, 20}, 10},
      {"onto a block's key, which stays", [this] { motion_key(b_, 20); }, 20, 1, {"time: New Keyframe Time"}, {20},
       {20}, 20},
      {"the same cell", [] {}, 10, 1, {"time: New Keyframe Time"}, {10}, {10}, 10},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // The scene runs before light_key(10), so the key at 10 is the last one made and the one being
    // retimed, even where the scene has already keyed cell 20.
    r.scene();
    light_key(10);
    shown_.questions.clear();
    shown_.dialog_cell = r.to;
    shown_.yes = r.yes;
    EXPECT_EQ(messages_of(keyframer_light_change_time), strings{});
    EXPECT_EQ(shown_.questions, r.questions);
    EXPECT_EQ(cells(), r.masters);
    EXPECT_EQ(light_cells(0), r.lights);
    EXPECT_EQ(anim().current_cell, r.cell_after);
    ASSERT_NE(anim().current, nullptr);
    EXPECT_EQ(anim().current->cell, r.masters.size() == 1 ? r.masters[0] : r.cell_after);
    EXPECT_TRUE(master_rule_holds());
    // The rows share one fixture, so a key left behind here would add a cell to the next row's
    // masters. Forgetting the lights is followed by selecting light 0 again, which the next row's
    // light_key needs.
    erase_all_keyframes();
    text_block_free_motion_keyframes(a_.block);
    text_block_free_motion_keyframes(b_.block);
    lights_forget();
    select_lights({0});
  }
}

TEST_F(Retime, BackgroundAndStyleKeysMoveAsTheLightsDo) {
  // Style: the selected block's key moves, the unselected one's keeps 10.
  select(a_.block, 1);
  // Both blocks are keyed at 10 but only a_ is selected, so moving its key to 25 has to leave the
  // master keyframe at 10 for b_ and add one at 25.
  style_key(a_.block, 10);
  style_key(b_.block, 10);
  shown_.dialog_cell = 25;
  EXPECT_EQ(messages_of(change_time_style_action), strings{});
  EXPECT_EQ(style_cells(a_.block), ints{25});
  EXPECT_EQ(style_cells(b_.block), ints{10});
  EXPECT_EQ(cells(), (ints{10, 25}));
  EXPECT_TRUE(master_rule_holds());

  // Background: alone at 40, it takes its master keyframe to 5.
  background_key(40);
  shown_.dialog_cell = 5;
  EXPECT_EQ(messages_of(keyframer_background_change_time), strings{});
  EXPECT_EQ(background_cells(), ints{5});
  EXPECT_EQ(cells(), (ints{5, 10, 25}));
  // Indexes count from 1 in cell order. The background's master was third among 10, 25, 40; at
  // cell 5 it comes first, so it must have been both re-sorted and renumbered.
  EXPECT_EQ(anim().current->index, 1);
  EXPECT_TRUE(master_rule_holds());
}

TEST_F(Retime, RetimingRefusesAwayFromTheKindsKey) {
  const strings none = {"No keyframe to set time"};
  // The refusals are tried from the broadest to the narrowest: no keyframes at all, then a current
  // cell (12) without a master keyframe, then a cell (10) that has one but only for the camera,
  // which gives the message of the kind being retimed.
  EXPECT_EQ(messages_of(keyframer_light_change_time), none);
  camera_key(10);
  go_to(12);
  EXPECT_EQ(messages_of(keyframer_background_change_time), strings{"Need to be at keyframe to set its time."});
  go_to(10);
  EXPECT_EQ(messages_of(keyframer_light_change_time),
            strings{"Current cell must be at keyframe of selected light\nin order to change time."});
  EXPECT_EQ(messages_of(keyframer_background_change_time),
            strings{"Current cell must be at keyframe of background\nin order to change time."});
  EXPECT_EQ(messages_of(change_time_style_action),
            strings{"Current cell must be at style keyframe of selected text block\nin order to change time."});
  light_key(10);
  // With a light key at 10 the retiming gets as far as its dialog, and cancelling there returns 0
  // with the cell and the masters unchanged.
  shown_.dialog_answer = 0;  // cancel
  EXPECT_EQ(keyframer_light_change_time(), 0);
  EXPECT_EQ(anim().current_cell, 10);
  EXPECT_EQ(cells(), ints{10});
  EXPECT_TRUE(master_rule_holds());
}

// The decision is asked while the background key is still in place, so it must leave that kind out
// when it looks for other keys at the cell. Only after an answer of 1 is the background key itself
// deleted. A nonzero keep leaves the master keyframe standing even when nothing else is keyed
// there.
TEST_F(Retime, GetDeleteDropsTheMasterKeyframeOnlyWhenNothingElseIsKeyedThere) {
  struct row {
    const char* name;
    std::function<void()> scene;
    int keep;
    int answer;
    ints masters;
    strings messages;
  };
  const row rows[] = {
      {"the only key of the animation", [] {}, 0, 1, {}, {}},
      {"beside a camera key", [this] { camera_key(10); }, 0, 1, {10}, {}},
      {"beside a style key", [this] { style_key(b_.block, 10); }, 0, 1, {10}, {}},
      {"kept by the caller", [] {}, 1, 1, {10}, {}},
      {"beside a later key", [this] { camera_key(30); }, 0, 1, {30}, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    r.scene();
    background_key(10);
    go_to(10);
    // Cleared after go_to, so that a 0 found later was written by the deletion that emptied the
    // animation.
    shown_.key_times.clear();
    EXPECT_EQ(messages_of([&] { EXPECT_EQ(keyframer_get_delete(r.keep, kKindBackground), r.answer); }), r.messages);
    if (r.answer) delete_background_keyframe(10);
    EXPECT_EQ(cells(), r.masters);
    if (r.masters.empty()) {
      EXPECT_EQ(anim().current, nullptr);
      EXPECT_EQ(shown_.key_times, ints{0});  // the key time field
    }
    // With keep set, the master at 10 outlives the only key it marked, so the rule cannot hold for
    // that row.
    if (!r.keep) {
      EXPECT_TRUE(master_rule_holds());
    }
    erase_all_keyframes();
    text_block_free_style_keyframes(b_.block);
    // Background keys are style keyframes of the background block, so they are freed the same way
    // as b_'s.
    text_block_free_style_keyframes(titler_->background_block);
  }
  camera_key(10);
  go_to(11);
  EXPECT_EQ(messages_of([] { EXPECT_EQ(keyframer_get_delete(0, kKindLights), 0); }),
            strings{"Current cell must be at style keyframe to delete."});
  EXPECT_EQ(cells(), ints{10});
}

// Destroying a block leaves the master keyframes to keyframer_reset_keyframes, which is called
// afterwards and judges by the keys that remain. Cell 10 was keyed by a_ alone and goes; 30 stays
// because b_ has a motion key there too.
TEST_F(Retime, CleanUpAfterBlocksWentDropsTheMasterKeyframesThatMarkNothing) {
  motion_key(a_, 10);
  motion_key(a_, 30);
  motion_key(b_, 30);
  style_key(b_.block, 40);
  light_key(50);
  go_to(10);
  destroy_block(a_.block);
  keyframer_reset_keyframes();
  EXPECT_EQ(cells(), (ints{30, 40, 50}));
  EXPECT_EQ(anim().current->cell, 30);
  EXPECT_EQ(anim().current_cell, 30);  // pulled onto the first key
  EXPECT_TRUE(master_rule_holds());

  // Now nothing is keyed any more. With no first key to be pulled onto, the current cell stays at
  // 60.
  lights_forget();
  go_to(60);
  destroy_block(b_.block);
  keyframer_reset_keyframes();
  EXPECT_EQ(cells(), ints{});
  EXPECT_EQ(anim().current, nullptr);
  EXPECT_EQ(anim().current_cell, 60);
  EXPECT_TRUE(master_rule_holds());
}

TEST_F(Retime, DurationRescalesEveryKindAboutTheStartOrRefuses) {
  constexpr const char* kCollapses = "Must delete keyframes in order to set this duration.";
  constexpr const char* kTooLong = "Duration must end at or before cell 2147483647.";
  struct row {
    const char* name;
    int start;
    std::vector<int> answers;  // -1 cancels
    strings messages;
    ints masters;
    int cell_after;  // from 20
  };
  // A duration counts cells, so the last key lands on start + duration - 1. With 16 cells, keys 0,
  // 10, 30 scale by 15/30 to 0, 5, 15, and cell 20 goes to 10. From start 5 with 51 cells the
  // factor is 50/25, so 10 becomes 5 + 5 * 2 = 15. With 2 cells, 10 would scale to a third of a
  // cell and fall onto 0, so nothing changes.
  const row rows[] = {
      {"16 cells", 0, {16}, {}, {0, 5, 15}, 10},
      {"4 cells", 0, {4}, {}, {0, 1, 3}, 2},
      {"2 cells collapse two keys", 0, {2}, {kCollapses}, {0, 10, 30}, 20},
      {"cancelled", 0, {-1}, {}, {0, 10, 30}, 20},
      {"zero asks again", 0, {0, 16}, {"Duration must be greater than zero."}, {0, 5, 15}, 10},
      {"stretched about a later start", 5, {51}, {}, {5, 15, 55}, 35},
      {"the last cell would pass the last cell there is", 5, {2147483647}, {kTooLong}, {5, 10, 30}, 20},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const int keys[3] = {r.start, 10, 30};
    select(a_.block, 1);
    select_lights({0, 4, 5});
    toggles({kKindCamera, kKindMotion, kKindStyle, kKindLights, kKindBackground, kKindWarp});
    // Setting a keyframe takes its cell from the dialog and keys the kinds switched on above, so
    // the later checks can expect the same three cells for each of them.
    for (int cell : keys) {
      shown_.dialog_cell = cell;
      keyframe_edit_set();
    }
    ASSERT_EQ(cells(), (ints{keys[0], keys[1], keys[2]}));
    go_to(20);
    script_.assign(r.answers.begin(), r.answers.end());
    shown_.questions.clear();
    EXPECT_EQ(messages_of(set_animation_duration), r.messages);
    // One question per scripted answer: zero is asked again, while a collapse or an overlong
    // duration ends the operation after a single question.
    EXPECT_EQ(shown_.questions.size(), r.answers.size());
    EXPECT_EQ(cells(), r.masters);
    EXPECT_EQ(anim().current_cell, r.cell_after);
    EXPECT_EQ(camera_key_cells(cam_), r.masters);
    EXPECT_EQ(motion_key_cells(a_.block), r.masters);
    EXPECT_EQ(style_cells(a_.block), r.masters);
    EXPECT_EQ(light_cells(0), r.masters);
    EXPECT_EQ(background_cells(), r.masters);
    EXPECT_EQ(warp_cells(), r.masters);
    EXPECT_TRUE(master_rule_holds());
    erase_all_keyframes();
    text_block_free_motion_keyframes(a_.block);
    text_block_free_style_keyframes(a_.block);
    text_block_free_style_keyframes(titler_->background_block);
    lights_forget();
    set_warp_keyframe_list(nullptr);
  }
  camera_key(10);
  EXPECT_EQ(messages_of(set_animation_duration),
            strings{"Need to set at least two keyframes in order to set duration."});
}

}  // namespace
}  // namespace orvane::keyframing
