// The motion control window: the speed of the current keyframe object at
// the current cell, the path controls that follow its motion path, the
// orientation pull-down, and the messages of the window and its button.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "controls_fixture.h"

namespace orvane {
namespace {

using namespace keyframing;

// Tests that need one key's speed from either sort of object, or a press on one control of the
// window. The helpers cover camera and block alike, so a test can run the same checks over both.
class MotionControl : public ControlsTest {
 protected:
  // The speed and auto-speed flag of the object's key at the cell.
  struct key_speed {
    float speed;
    int auto_speed;
  };
  // The camera and a block keep keys of different types, with the cell in frame for one and in
  // time for the other, so the object's identity decides the cast. A missing key records a failure
  // and returns zeros; the test runs on.
  key_speed key_of(object* o, int cell) {
    if (o == camera_object()) {
      for (auto* k = static_cast<camera_keyframe*>(cam_->base.keyframes); k; k = k->next)
        if (k->frame == cell) return {k->speed, k->auto_speed};
    } else {
      for (auto* k = static_cast<object_keyframe*>(reinterpret_cast<object3d*>(o)->keyframes); k; k = k->next)
        if (k->time == cell) return {k->speed, k->auto_speed};
    }
    ADD_FAILURE() << "no key at " << cell;
    return {};
  }
  // Unlike the fixture's add_camera_key this also places the key in x. Two keys at 0 and 250 then
  // have a distance between them from which an automatic speed can come.
  void camera_key(int cell, float x) {
    camera_keyframe* k = alloc_camera_keyframe();
    k->frame = cell;
    k->auto_speed = 1;
    k->position.x = x;
    std::copy(cam_->window, cam_->window + 6, k->window);
    send_message(camera_object(), kMsgAddKeyframe, nullptr, k);
  }
  // Calls the window's handler directly, with no event dispatch before it, so the kid under the
  // cursor has to be set by hand. It reaches one level deep: a control inside a bar needs the
  // bar's own kid set too.
  static int press(demon* window, demon* kid) {
    window->kid_under_cursor = kid;
    event e = {};
    e.code = kMsgButton1Down;
    return motion_control_b1_down(window, nullptr, &e);
  }
};

TEST_F(MotionControl, TheSpeedIsTypedOnlyOnAKeyAndTypingItTurnsAutoSpeedOff) {
  text_block* b = block("AB", {0, 0, 0});
  generic_agent* a = agent_for(b);
  struct speed_case {
    const char* name;
    // Run inside the loop, so each case lays its keys at 0 and 10 just before it is checked.
    std::function<object*()> keyed;
    const char* label;
  };
  const speed_case cases[] = {
      {"block",
       [&] {
         agent_key(a, 0);
         data(a)->geometry[0] = 300;  // the second key elsewhere
         agent_key(a, 10);
         return as_object(b);
       },
       "Text Block Speed:"},
      {"camera",
       [&] {
         camera_key(0, 0);
         camera_key(10, 250);
         return camera_object();
       },
       "Camera Speed:"},
  };
  for (const speed_case& c : cases) {
    SCOPED_TRACE(c.name);
    object* o = c.keyed();
    // Cell 5 lies between the keys at 0 and 10, so there is no key whose speed could be shown or
    // typed. The typed 7 must leave N/A standing, and the field must let go of the keyboard.
    anim().current_cell = 5;
    keyframing::update_object_keyframe_data(o, 0);
    EXPECT_STREQ(static_cast<edit_value_demon*>(p().speed_field)->label, c.label);
    EXPECT_EQ(text_of(p().speed_field), "N/A");
    type(p().speed_field, "7\r");
    EXPECT_EQ(text_of(p().speed_field), "N/A");
    EXPECT_FALSE(edit_string_holds_keyboard(static_cast<edit_string_demon*>(p().speed_field)));

    anim().current_cell = 0;
    keyframing::update_object_keyframe_data(o, 0);
    EXPECT_EQ(p().auto_speed->state, 255);
    EXPECT_NE(text_of(p().speed_field), "N/A");
    // A typed 0 is stored as 1e-10 and still shown as 0, so the stored speed is not zero. Typing
    // also clears the auto-speed flag of the key at 0, while the key at 10 keeps its own.
    type(p().speed_field, "0\r");
    EXPECT_FLOAT_EQ(key_of(o, 0).speed, 1e-10f);
    EXPECT_EQ(key_of(o, 0).auto_speed, 0);
    EXPECT_EQ(key_of(o, 10).auto_speed, 1);
    EXPECT_EQ(p().auto_speed->state, 0);
    EXPECT_EQ(text_of(p().speed_field), "0");
    // Refreshing shows the stored speed as 0 too.
    keyframing::update_object_keyframe_data(o, 0);
    EXPECT_EQ(text_of(p().speed_field), "0");

    // Auto speed back on: the key's own speed again.
    int16_t on = 255;
    // The message takes the address of the value as an untyped pointer, so the variable's type
    // matters: it is a 16-bit integer, not an int.
    send_message(p().auto_speed, kMsgSetValue, nullptr, &on);
    EXPECT_EQ(key_of(o, 0).auto_speed, 1);
    // More than 1 tells a speed worked out anew from the 1e-10 that was typed before.
    EXPECT_GT(key_of(o, 0).speed, 1.0f);
    EXPECT_FLOAT_EQ(value_of(p().speed_field), key_of(o, 0).speed);
  }
}

TEST_F(MotionControl, PathControlsFollowTheCurrentObjectAndDisabledOnesSaySo) {
  text_block* b = block("AB", {0, 0, 0});
  generic_agent* a = agent_for(b);
  agent_key(a, 0);
  demon* window = p().motion_control;
  auto* sw = static_cast<pulldown_switch*>(p().orientation_pulldown);
  const std::vector<demon*> path_controls = {p().reverse_path, p().close_path, p().copy_path, p().paste_path};
  struct path_case {
    const char* name;
    std::function<object*()> current;
    bool enabled;
  };
  // The order of the rows matters: the second needs the block's path still off, and the third
  // switches it on inside its own function.
  const path_case cases[] = {
      {"camera", [&] { return camera_object(); }, false},
      {"block, path off", [&] { return as_object(b); }, false},
      {"block, path on",
       [&] {
         path_on(a);
         return as_object(b);
       },
       true},
  };
  for (const path_case& c : cases) {
    SCOPED_TRACE(c.name);
    keyframing::update_object_keyframe_data(c.current(), 0);
    EXPECT_EQ(enabled(sw), c.enabled);
    for (demon* d : path_controls) {
      EXPECT_EQ(enabled(d), c.enabled);
      // A disabled control still gets the press, and the window answers with the refusal. An
      // enabled one must not give that text, though other messages are allowed.
      const std::string said = messages_of([&] { press(window, d); });
      EXPECT_EQ(said.find("Must pick motion path to do this.") != std::string::npos, !c.enabled) << said;
    }
    // The pull-down's switch stands in its own bar.
    window->kid_under_cursor = sw->parent;
    // The press has to travel window, bar, switch, so both links are set here instead of through
    // press(), which sets the first alone.
    sw->parent->kid_under_cursor = sw;
    const std::string said = messages_of([&] {
      event e = {};
      e.code = kMsgButton1Down;
      motion_control_b1_down(window, nullptr, &e);
    });
    EXPECT_EQ(said.find("Must pick motion path to do this.") != std::string::npos, !c.enabled) << said;
    // Auto speed does not depend on a motion path, so pressing it stays silent in each row.
    EXPECT_EQ(messages_of([&] { press(window, p().auto_speed); }), "");
  }
  // An open path shows "close path"; the button's state says it is open.
  EXPECT_EQ(p().close_path->state, 255);
  EXPECT_STREQ(p().close_path->label, "close path");
  EXPECT_STREQ(p().close_path->off_label, "open path");
}

TEST_F(MotionControl, ThePullDownOffersTheTwelveModesButShowsACarriedLookAt) {
  auto* sw = static_cast<pulldown_switch*>(p().orientation_pulldown);
  std::vector<std::string> offered;
  for (demon* k = sw->menu ? sw->menu->first_kid : nullptr; k; k = k->next_sibling)
    if (k->cls == Pulldown_Choice_Class) offered.push_back(static_cast<pulldown_choice*>(k)->label);
  // Both lists are sorted because the menu's order is not what is checked, only that the same
  // twelve labels are there.
  std::sort(offered.begin(), offered.end());
  std::vector<std::string> twelve(orientation_mode_labels, orientation_mode_labels + 12);
  std::sort(twelve.begin(), twelve.end());
  EXPECT_EQ(offered, twelve);

  text_block* b = block("AB", {0, 0, 0});
  generic_agent* a = agent_for(b);
  path_on(a);
  // Mode 13 lies past the twelve offered, which are 0 to 11. A block can still carry it, and the
  // switch must then show its label although the menu has no such choice.
  set_mode(b, 13);
  keyframing::update_object_keyframe_data(as_object(b), 0);
  EXPECT_EQ(state().orientation_mode, 13);
  EXPECT_STREQ(sw->label, "Top look at");

  // Without an object only Interpolate Angles stays shown.
  struct none_case {
    int before, after;
  };
  // Mode 1 stays 1, while 13 falls back to 0 and 0 stays 0.
  for (const none_case c : {none_case{1, 1}, none_case{13, 0}, none_case{0, 0}}) {
    state().orientation_mode = c.before;
    keyframing::update_object_keyframe_data(nullptr, 0);
    EXPECT_EQ(state().orientation_mode, c.after);
    EXPECT_STREQ(sw->label, orientation_mode_labels[c.after]);
    EXPECT_FALSE(enabled(sw));
    // Refreshing with no object changes what is shown but does not clear the current object; the
    // block is still the one returned.
    EXPECT_EQ(keyframing::get_curr_keyframe_object(), as_object(b));
  }
}

TEST_F(MotionControl, OnlyKeyframeModeOpensTheWindowAndOpeningRefreshesIt) {
  // The window is put away first, so that finding it popped later can be credited to the button.
  pushWidget(p().motion_control);
  add_camera_key(cam_, 0);
  add_camera_key(cam_, 10);
  // Set directly, with no refresh from the test. The number in the speed field and the disabled
  // path button at the end therefore have to come from opening the window.
  p().current_object = camera_object();
  for (keyframer_mode mode : {kModeRoll, kModeCrawl}) {
    state().mode = mode;
    const std::string said = messages_of([] { button_pop_motion_control_menu(); });
    EXPECT_NE(said.find("Must be in Keyframe mode to use motion control."), std::string::npos) << said;
    EXPECT_FALSE(isPoppedWidget(p().motion_control));
  }
  state().mode = kModeKeyframe;
  EXPECT_EQ(messages_of([] { button_pop_motion_control_menu(); }), "");
  EXPECT_TRUE(isPoppedWidget(p().motion_control));
  EXPECT_NE(text_of(p().speed_field), "N/A");
  EXPECT_FALSE(enabled(p().reverse_path));
}

}  // namespace
}  // namespace orvane
