// The time fields of the started program's dialogs and panels at a
// timecode rate other than 30: each reads and takes timecode at the rate
// the video setup gave, and none puts the program's rate back.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/smpte.h"
#include "core/window_demon.h"
#include "keyframer/panel.h"
#include "keyframer/program_support.h"
#include "render_output/image_tool.h"
#include "render_output/render_panel.h"
#include "render_output/render_setup.h"
#include "titler/editor/sketch_mode.h"
#include "widgets/widget_test_support.h"

namespace {

using namespace orvane;
using keyframing::create_keytime_dialog;
using keyframing::panel;
using keyframing::show_times_as_cells;
using keyframing::show_times_as_timecode;
using widgettest::script;

class DialogTimeFields : public testing::Test {
 protected:
  void SetUp() override {
    set_smpte_display_smpte();
    ASSERT_EQ(start_typed_in_moves("Rate"), 0);
  }
  void TearDown() override {
    script::stop();
    set_smpte_frame_rate(30);
    update_all_titler_value_demons();
    show_times_as_cells();
    clear_event_filter();
  }
};

// A switch turned on as its press turns it on.
void turn_on(demon* sw) {
  ASSERT_NE(sw, nullptr);
  int16_t on = 255;
  send_message(sw, kMsgSetValue, nullptr, &on);
}

// The shown window of the title.
demon* window_titled(const char* title) {
  for (demon* k = inq_demon_god()->first_kid; k; k = k->next_sibling)
    if (k->cls == Iris_Window_Demon_Class && std::strcmp(static_cast<iris_window_demon*>(k)->title, title) == 0)
      return k;
  return nullptr;
}

// In a time field shown in timecode: 2 seconds of cells read 00:00:02:00,
// and 1, 0, 0 typed after a double click (shifting in from the right) and
// Enter give 1 second of cells.
void expect_timecode_at_rate(demon* field, int rate) {
  ASSERT_NE(field, nullptr);
  auto* f = static_cast<edit_time_demon*>(field);
  ASSERT_TRUE(f->flags & kFlagVisible) << f->label << " is not on the screen";
  setTimeWidgetSmpte(f, 1);
  int cells = 2 * rate;
  send_message(f, kMsgUpdateValue, nullptr, &cells);
  EXPECT_STREQ(f->text, "00:00:02:00") << f->label;
  holdFocusStringWidget(f);
  send_message(f, kMsgButton1DoubleClick, nullptr, nullptr);
  for (char c : std::string("100\r")) {
    event e = {};
    e.code = kMsgKeystroke;
    e.keystroke = c;
    send_message(f, kMsgKeystroke, nullptr, &e);
  }
  int got = 0;
  send_message(f, kMsgGetValue, nullptr, &got);
  EXPECT_EQ(got, rate) << f->label << ": 00:00:01:00 landed elsewhere";
  EXPECT_EQ(get_smpte_frame_rate(), rate) << f->label;
}

// At 25 and at 24 cells a second, every dialog with a time field opens as
// the operator opens it, its fields read and take timecode at that rate,
// and the program's rate is the same after it closed.
TEST_F(DialogTimeFields, EveryDialogWithOneKeepsTheProgramsTimecodeRate) {
  using rendering::patchbay;
  struct dialog_row {
    const char* name;
    // Opens the dialog, checks its time fields while it is open, closes it.
    std::function<void(int rate)> visit;
  };
  const dialog_row rows[] = {
      {"the key time dialog",
       [](int rate) {
         int cell = 0;
         script::start({[rate] {
           auto* w = static_cast<demon*>(get_named_object("Change time object"));
           ASSERT_NE(w, nullptr);
           expect_timecode_at_rate(static_cast<demon*>(w->user_data), rate);
         }});
         create_keytime_dialog(inq_demon_god(), 400, 400, "Time?", &cell);
         script::stop();
         EXPECT_EQ(cell, rate);
       }},
      {"the render Time dialog",
       [](int rate) {
         turn_on(patchbay.time_switch);
         demon* d = rendering::time_dialog();
         ASSERT_EQ(d->parent, inq_demon_god()) << "not shown";
         for (demon* f : {patchbay.time.start_field, patchbay.time.end_field, patchbay.time.step_field})
           expect_timecode_at_rate(f, rate);
         send_message(d, kMsgSpecial, nullptr, const_cast<char*>("N"));
       }},
      {"the Target dialog's recorder panel",
       [](int rate) {
         turn_on(patchbay.target_switch);
         demon* d = window_titled("Target");
         ASSERT_NE(d, nullptr) << "not shown";
         turn_on(patchbay.target.recorder_button);
         expect_timecode_at_rate(patchbay.target.recorder_offset_field, rate);
         turn_on(patchbay.target.disk_button);
         send_message(d, kMsgSpecial, nullptr, const_cast<char*>("N"));
       }},
      {"the Image Tool's recorder menu",
       [](int rate) {
         demon* tool = rendering::create_image_tool(200, 100, 380, 480, "Select Image", nullptr, nullptr, nullptr,
                                                    nullptr, "", nullptr);
         ASSERT_NE(tool, nullptr);
         send_message(tool, kMsgPop, inq_demon_god());
         rendering::image_tool_data* d = rendering::image_tool_data_of(tool);
         turn_on(d->toggles[1]);
         expect_timecode_at_rate(static_cast<rendering::abekas_menu_data*>(d->menus[1]->user_data)->start_field, rate);
         send_message(tool, kMsgDestroy);
       }},
      {"the roll and crawl panels",
       [](int rate) {
         turn_on(panel().mode_buttons[1]);
         expect_timecode_at_rate(panel().roll_duration, rate);
         turn_on(panel().mode_buttons[2]);
         expect_timecode_at_rate(panel().crawl_duration, rate);
         turn_on(panel().mode_buttons[0]);
       }},
  };
  for (int rate : {25, 24}) {
    // As the video setup sets it.
    set_smpte_frame_rate(rate);
    update_all_titler_value_demons();
    show_times_as_timecode();
    for (const dialog_row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(rate));
      row.visit(rate);
      EXPECT_EQ(get_smpte_frame_rate(), rate) << "after it closed";
    }
  }
}

}  // namespace
