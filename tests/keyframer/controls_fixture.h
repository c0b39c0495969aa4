#pragma once
// The numeric and motion control windows, shown, over the keyframer
// fixture's edit view; fields typed into key by key; messages go to
// standard error, where a test reads them.
#include <gtest/gtest.h>

#include <string>

#include "keyframer/helpers.h"
#include "keyframer/keyframe_ops.h"
#include "keyframer/keyframer_fixture.h"
#include "keyframer/panel.h"
#include "text/motion_path.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"

namespace orvane {

class ControlsTest : public KeyframerTest {
 protected:
  void SetUp() override {
    KeyframerTest::SetUp();
    setQuibBatchMode();
    keyframing::keyframer_panel& p = keyframing::panel();
    p.color_update = 1;
    p.motion_control = keyframing::create_motion_control_menu(window);
    p.numeric_control = keyframing::create_numeric_control_menu(window);
    popWidget(p.motion_control);
    popWidget(p.numeric_control);
  }
  void TearDown() override {
    widget_api_forget();
    KeyframerTest::TearDown();
  }

  static keyframing::keyframer_panel& p() { return keyframing::panel(); }
  static demon* numeric(int i) { return p().numeric_fields[i]; }
  static std::string text_of(demon* field) { return static_cast<edit_value_demon*>(field)->text; }
  static float value_of(demon* field) { return static_cast<edit_value_demon*>(field)->value; }
  static bool enabled(demon* d) { return getEnabledWidget(d) != 0; }
  // A press, a release and a double click on the field through its window,
  // then the keys, which reach the window's keyboard client.
  static void type(demon* field, const std::string& keys) {
    demon* window = field;
    while (window->parent && window->parent != inq_demon_god()) {
      window->parent->kid_under_cursor = window;
      window = window->parent;
    }
    for (int code : {38, 37, 56}) {
      event e = {};
      e.code = static_cast<int16_t>(code);
      e.x = static_cast<int16_t>(field->box[0] + field->box[2] - 4);
      e.y = static_cast<int16_t>(field->box[1] + field->box[3] / 2);
      send_message(window, code, nullptr, &e);
    }
    for (char c : keys) {
      event e = {};
      e.code = kMsgKeystroke;
      e.keystroke = c;
      send_message(window, kMsgKeystroke, nullptr, &e);
    }
    clear_event_filter();
  }
  // What a call writes to standard error (the messages of batch mode).
  template <typename F>
  static std::string messages_of(F f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
  }

  object* camera_object() const { return &cam_->base.header; }
  static object* as_object(text_block* b) { return &b->base.base.header; }
  static void select(text_block* b, int on = 1) {
    send_message(as_object(b), kMsgSetSelected, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(on)));
  }
  // The block's motion path on, through its agent as the keyframer does.
  static void path_on(generic_agent* a) {
    event e = {};
    e.code = kMsgAgentMotionPathOnOff;
    e.value = 1;
    send_message(a, kMsgAgentMotionPathOnOff, nullptr, &e);
  }
  static void set_mode(text_block* b, int mode) {
    send_message(as_object(b), kMsgBlockSetMotionPathOriMode, nullptr,
                 reinterpret_cast<void*>(static_cast<intptr_t>(mode)));
  }
};

}  // namespace orvane
