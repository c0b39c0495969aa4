// The keyframer's satellite windows in the started titler: the keyframe
// edit window borrowing the style menu's part toggles, and the screens of
// the numeric control, motion control and keyframe edit windows.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "keyframer/panel.h"
#include "keyframer/program_support.h"
#include "text/block_agent.h"
#include "text/text_block.h"
#include "titler/editor/keystrokes.h"
#include "titler/playback_check.h"
#include "titler/startup_fixture.h"
#include "widgets/widget_test_support.h"

namespace {

using namespace orvane;
using namespace orvane::keyframing;

class ControlWindows : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(start_typed_in_moves("Roll me"), 0);
    t = the_titler;
  }
  void TearDown() override { clear_event_filter(); }
  // The block the edit window shows, through its agent.
  static text_block* the_block() {
    for (demon* k = keyframer_agent_group()->first_kid; k; k = k->next_sibling)
      if (block_agent_data* d = block_agent_data_of(k)) return d->block;
    return nullptr;
  }
  // The "set" toggles of the keyframe edit window (its "set" action is a
  // momentary button).
  static int set_toggles() {
    int n = 0;
    for (demon* k = panel().edit_menu->first_kid; k; k = k->next_sibling)
      if (k->cls == Toggleswitch_Class && static_cast<toggleswitch*>(k)->mode == 1 &&
          std::strcmp(static_cast<toggleswitch*>(k)->label, "set") == 0)
        ++n;
    return n;
  }
  titler* t = nullptr;
};

TEST_F(ControlWindows, TheEditWindowBorrowsThePartTogglesOnceAndGivesThemBack) {
  constexpr const char* kShort[3] = {"Fill", "Outline", "Dropshadow"};
  constexpr const char* kLong[3] = {"Fill Editor", "Outline Editor", "Dropshadow Editor"};
  std::array<toggleswitch*, 3> parts{};
  std::array<demon*, 3> homes{};
  std::array<std::array<int16_t, 4>, 3> boxes{};
  for (int i = 0; i < 3; ++i) {
    parts[i] = static_cast<toggleswitch*>(keyframer_part_button(i));
    ASSERT_NE(parts[i], nullptr);
    homes[i] = parts[i]->parent;
    std::copy(parts[i]->box, parts[i]->box + 4, boxes[i].begin());
    EXPECT_STREQ(parts[i]->label, kLong[i]);
  }
  keyframing::set_keyframer_set_outline_part(0);
  std::array<toggleswitch*, 3> made{};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    button_pop_keyframe_edit_menu();
    EXPECT_TRUE(isPoppedWidget(panel().edit_menu));
    EXPECT_EQ(set_toggles(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(parts[i]->parent, panel().edit_menu);
      EXPECT_STREQ(parts[i]->label, kShort[i]);
      ASSERT_NE(panel().set_buttons[i], nullptr);
      if (round == 0) made[i] = panel().set_buttons[i];
      EXPECT_EQ(panel().set_buttons[i], made[i]);
      // Just right of its set button, as high.
      EXPECT_EQ(parts[i]->box[0], made[i]->box[0] + made[i]->box[2]);
      EXPECT_EQ(parts[i]->box[1], made[i]->box[1]);
      EXPECT_EQ(parts[i]->box[3], made[i]->box[3]);
    }
    if (round == 0) {
      EXPECT_EQ(made[0]->state, 255);
      EXPECT_EQ(made[1]->state, 0);
      EXPECT_EQ(made[2]->state, 255);
      // A set button flips its switch.
      int16_t on = 255;
      send_message(made[1], kMsgSetValue, nullptr, &on);
      EXPECT_EQ(keyframing::inq_keyframer_set_outline_part(), 1);
    }
    keyframing::push_keyframe_edit_menu();
    EXPECT_FALSE(isPoppedWidget(panel().edit_menu));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(parts[i]->parent, homes[i]);
      EXPECT_STREQ(parts[i]->label, kLong[i]);
      EXPECT_TRUE(std::equal(boxes[i].begin(), boxes[i].end(), parts[i]->box));
    }
  }
}

// ---- screens ----
// Goldens are remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/keyframer_tests --gtest_filter='ControlWindows.Screens*'.

TEST_F(ControlWindows, ScreensOfTheNumericMotionAndEditWindowsAndThePartsBackHome) {
  text_block* b = the_block();
  ASSERT_NE(b, nullptr);
  keyframing::update_object_keyframe_data(&b->base.base.header, 1);
  button_pop_numeric_control_menu();
  expect_keyframer_screen("numeric_control_block.png");
  keyframing::push_numeric_control_menu();
  button_pop_motion_control_menu();
  expect_keyframer_screen("motion_control_block.png");
  keyframing::push_motion_control_menu();
  keyframing::set_keyframer_set_dropshadow_part(0);
  button_pop_keyframe_edit_menu();
  expect_keyframer_screen("keyframe_edit_parts.png");
  keyframing::push_keyframe_edit_menu();
  // The text panel shows the style menu with its toggles back.
  int16_t on = 255;
  send_message(t->text_toggle, kMsgSetValue, nullptr, &on);
  expect_keyframer_screen("style_menu_parts_back.png");
}

}  // namespace
