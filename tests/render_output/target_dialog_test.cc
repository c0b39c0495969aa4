// The Target dialog built by the started titler's RENDER panel: each kind's
// answer (label, sizes, output resolution), N changing nothing, a custom
// recorder host kept, the output resolution's listener, and the panel
// manager and video-framer panel by calls.
#include <gtest/gtest.h>

#include <initializer_list>

#include <cstring>
#include <optional>
#include <string>

#include "core/demon_names.h"
#include "core/window_demon.h"
#include "output_format/output_resolution.h"
#include "output_format/video_state.h"
#include "render_output/render_panel.h"
#include "render_output/render_setup.h"
#include "support/output_resolution_kept.h"
#include "titler/startup_fixture.h"
#include "widgets/classes/widgets.h"

namespace orvane::rendering {
namespace {

const char* label_value(toggleswitch* label_switch) {
  auto* l = label_switch ? static_cast<labelswitch_label*>(label_switch->user_data) : nullptr;
  return l ? l->value : "(no label switch)";
}

demon* target_window() {
  auto* parent = static_cast<demon*>(get_named_object("control window"));
  for (demon* k = parent ? parent->first_pushed : nullptr; k; k = k->next_sibling)
    if (k->cls == Iris_Window_Demon_Class && std::strcmp(static_cast<iris_window_demon*>(k)->title, "Target") == 0)
      return k;
  return nullptr;
}

void press(demon* button) {
  int16_t on = 255;
  send_message(button, kMsgSetValue, nullptr, &on);
}
void set_number(demon* field, float value) { send_message(field, kMsgSetValue, nullptr, &value); }
void set_text(demon* field, const char* text) { send_message(field, kMsgSetValue, nullptr, const_cast<char*>(text)); }
std::string text_of(demon* field) { return static_cast<edit_string_demon*>(field)->text; }

class TargetDialog : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(startup_test::start_titler(), 0);
    resolution.emplace();
    dialog = target_window();
    ASSERT_NE(dialog, nullptr);
    // Shown as the Target label shows it: hidden fields take no typing.
    send_message(dialog, kMsgPop, inq_demon_god());
  }
  void TearDown() override { resolution.reset(); }
  void answer(const char* yes_or_no) { send_message(dialog, kMsgSpecial, nullptr, const_cast<char*>(yes_or_no)); }
  target_state& t = patchbay.target;
  demon* dialog = nullptr;
  std::optional<support::output_resolution_kept> resolution;
};

TEST_F(TargetDialog, EachKindAnswersWithItsLabelAndOutputResolution) {
  ASSERT_TRUE(t.window_button && t.disk_button && t.recorder_button && t.panel_manager);
  // Window: the typed size becomes the output resolution.
  press(t.window_button);
  EXPECT_EQ(panel_manager_current(t.panel_manager), t.window_panel);
  set_number(t.window_x_field, 400);
  set_number(t.window_y_field, 300);
  set_text(t.window_script_field, "after.sh");
  press(t.field_toggle);
  answer("Y");
  EXPECT_EQ(t.kind, kTargetWindow);
  EXPECT_STREQ(label_value(t.label), "window");
  EXPECT_EQ(t.window_width, 400);
  EXPECT_STREQ(t.window_script, "after.sh");
  EXPECT_EQ(t.field_rendering, 255);
  int w = 0, h = 0;
  output_res_get(&w, &h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 300);

  // Recorder: the model names the label; the frame follows the video state.
  get_video_state()->recorder_mode = 1;
  press(t.recorder_button);
  press(t.recorder_buttons[1]);
  EXPECT_EQ(text_of(t.host_field), "accom");
  answer("Y");
  EXPECT_EQ(t.kind, kTargetRecorder);
  EXPECT_EQ(t.recorder_model, 1);
  EXPECT_STREQ(label_value(t.label), "accom");
  output_res_get(&w, &h);
  EXPECT_EQ(h, 576);
  get_video_state()->recorder_mode = 0;

  // Disk: the setup's size, and the range on the label.
  press(t.disk_button);
  answer("Y");
  EXPECT_EQ(t.kind, kTargetDisk);
  EXPECT_EQ(std::string(label_value(t.label)).rfind("disk: test.", 0), 0u) << label_value(t.label);
}

TEST_F(TargetDialog, TheDiskPanelIsTheSetupEditorAndItsNamingReachesTheLabel) {
  ASSERT_NE(t.disk_editor, nullptr);
  press(t.disk_button);
  EXPECT_EQ(panel_manager_current(t.panel_manager), t.disk_editor);
  patchbay.time.start = 0;
  patchbay.time.end = 29;
  render_editor_value v{};
  send_message(t.disk_editor, kMsgGetValue, nullptr, &v);
  v.naming.padding = 1;
  v.naming.start_number = v.start_number = 5;
  std::strcpy(v.naming.prefix, "shot_");
  send_message(t.disk_editor, kMsgSetValue, nullptr, &v);
  answer("Y");
  EXPECT_EQ(t.kind, kTargetDisk);
  EXPECT_STREQ(t.disk.naming.prefix, "shot_");
  EXPECT_STREQ(label_value(t.label), "disk: shot_05.rgb - shot_34.rgb");
}

TEST_F(TargetDialog, NoChangesNothingAndACustomHostStays) {
  press(t.recorder_button);
  set_text(t.host_field, "studio-b");
  answer("Y");
  EXPECT_STREQ(t.host, "studio-b");
  // Showing the recorder panel again keeps the operator's host name.
  press(t.window_button);
  press(t.recorder_button);
  EXPECT_EQ(text_of(t.host_field), "studio-b");
  configure_target_dialog(&t);
  EXPECT_EQ(text_of(t.host_field), "studio-b");

  press(t.window_button);
  set_number(t.window_x_field, 123);
  answer("N");
  EXPECT_EQ(t.kind, kTargetRecorder);
  EXPECT_STREQ(t.host, "studio-b");
}

// The window size is the window that would open for the output: the
// output itself when it fits the screen below a title bar, else fitted
// with its aspect kept. The framer takes the output as it is.
TEST_F(TargetDialog, TheOutputResolutionRewritesTheWindowAndFramerSizes) {
  int16_t screen[2] = {};
  gl_inq_screen_size(screen);
  ASSERT_EQ(screen[0], 1280);
  ASSERT_EQ(screen[1], 1024);
  const struct {
    int w, h, window_w, window_h;
  } cases[] = {{1000, 500, 1000, 500}, {1920, 1080, 1279, 719}, {1080, 1920, 558, 993}, {1279, 993, 1279, 993}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    upref_set_output_res(c.w, c.h);
    EXPECT_EQ(t.window_width, c.window_w);
    EXPECT_EQ(t.window_height, c.window_h);
    EXPECT_EQ(t.video_framer_width, c.w);
    EXPECT_EQ(t.video_framer_height, c.h);
    float x = 0, y = 0;
    send_message(t.window_x_field, kMsgGetValue, nullptr, &x);
    send_message(t.window_y_field, kMsgGetValue, nullptr, &y);
    EXPECT_EQ(x, c.window_w);
    EXPECT_EQ(y, c.window_h);
  }
  // Choosing Window after a disk size of its own shows the fitted size too,
  // and Y makes it the output resolution.
  press(t.disk_button);
  upref_set_output_res(1920, 1080);
  press(t.window_button);
  answer("Y");
  int w = 0, h = 0;
  output_res_get(&w, &h);
  EXPECT_EQ(w, 1279);
  EXPECT_EQ(h, 719);
}

TEST_F(TargetDialog, ThePanelManagerShowsOnePanelAndTheFramerPanelByCalls) {
  demon* manager = t.panel_manager;
  panel_manager_show(manager, t.window_panel);
  panel_manager_show(manager, t.recorder_panel);
  EXPECT_EQ(panel_manager_current(manager), t.recorder_panel);
  const auto among_kids = [&](demon* d) {
    for (demon* k = manager->first_kid; k; k = k->next_sibling)
      if (k == d) return true;
    return false;
  };
  EXPECT_TRUE(among_kids(t.recorder_panel));
  EXPECT_FALSE(among_kids(t.window_panel));
  demon* shown = nullptr;
  send_message(manager, kMsgGetValue, nullptr, &shown);
  EXPECT_EQ(shown, t.recorder_panel);

  demon* framer = build_vfr_panel(manager, 200, 100, &t);
  ASSERT_NE(framer, nullptr);
  EXPECT_EQ(text_of(t.video_framer_script_field), "vlan_control_script");
  target_choose_vfr_panel(&t);
  EXPECT_EQ(panel_manager_current(manager), framer);
  delete_panel(framer);
  EXPECT_FALSE(among_kids(framer));
  add_panel(framer);
  EXPECT_TRUE(among_kids(framer));
}

// As built: only the shown kind's panel is among the manager's kids (a
// hidden one there too drew over it and took its clicks), and the manager
// lies below the rows, so the kind buttons, the reel row and the feedback
// row are drawn whole rather than under it.
TEST_F(TargetDialog, AsBuiltOnlyTheShownPanelIsLiveAndTheRowsLieAboveThePanels) {
  demon* manager = t.panel_manager;
  int live = 0;
  for (demon* k = manager->first_kid; k; k = k->next_sibling) {
    ++live;
    EXPECT_EQ(k, panel_manager_current(manager));
  }
  EXPECT_LE(live, 1);
  const int top = manager->box[1] + manager->box[3];
  for (demon* row : std::initializer_list<demon*>{t.window_button, t.disk_button, t.recorder_button, t.reel_name_field,
                                                  t.full_size_toggle,
                                                  t.feedback_slider, t.field_toggle}) {
    ASSERT_NE(row, nullptr);
    EXPECT_GE(row->box[1], top) << "a row inside the panels' area";
  }
  for (demon* panel : std::initializer_list<demon*>{t.window_panel, t.disk_editor, t.recorder_panel}) {
    ASSERT_NE(panel, nullptr);
    EXPECT_LE(panel->box[1] + panel->box[3], top);
  }
}

}  // namespace
}  // namespace orvane::rendering
