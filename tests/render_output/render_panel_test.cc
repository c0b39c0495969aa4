// The RENDER panel built in the started titler's control window: its labels
// and dialogs, the Time dialog's range following the animation and its
// answers, where edit-time fields put their value, the feedback slider's
// enable state; and the Target label's disk range texts, by calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/demon_names.h"
#include "core/ic.h"
#include "core/window_demon.h"
#include "geometry/mesher.h"
#include "keyframer/keyframer.h"
#include "keyframer/panel.h"
#include "render_output/render_loop.h"
#include "render_output/render_panel.h"
#include "render_output/render_setup.h"
#include "scene/scanline_renderer.h"
#include "titler/startup_fixture.h"
#include "titler/tools/background.h"
#include "widgets/classes/widgets.h"

namespace orvane::rendering {
namespace {

// Reads the label record hung on the switch's user_data. A null switch or an empty user_data gives
// a fixed text, so a label that was not built shows up in the failure message as such.
const char* value_of(toggleswitch* label_switch) {
  auto* l = label_switch ? static_cast<labelswitch_label*>(label_switch->user_data) : nullptr;
  return l ? l->value : "(no label switch)";
}
const char* title_of(toggleswitch* label_switch) {
  auto* l = label_switch ? static_cast<labelswitch_label*>(label_switch->user_data) : nullptr;
  return l ? l->title : "(no label switch)";
}
// The answer starts at -1, so a field that does not write a value reads as -1 rather than as a
// believable frame 0.
int frames_in(demon* field) {
  int frames = -1;
  send_message(field, kMsgGetValue, nullptr, &frames);
  return frames;
}
// Sends the on value 255 instead of flipping the state, so the call asks for "on" whatever the
// switch held before.
void press(toggleswitch* sw) {
  int16_t on = 255;
  send_message(sw, kMsgSetValue, nullptr, &on);
}
// Looks along the parent's pushed children. False means just that the demon is not in that list,
// so tests of a shown window also check its parent; a null parent gives false as well.
bool hidden_under(demon* d, demon* parent) {
  for (demon* k = parent ? parent->first_pushed : nullptr; k; k = k->next_sibling)
    if (k == d) return true;
  return false;
}

// Searches the pushed children alone, so a dialog is found while it is hidden and must be looked
// up before the press that shows it. The class is compared before the cast, because the list also
// holds demons without a title.
demon* window_titled(demon* parent, const char* title) {
  for (demon* k = parent ? parent->first_pushed : nullptr; k; k = k->next_sibling)
    if (k->cls == Iris_Window_Demon_Class && std::strcmp(static_cast<iris_window_demon*>(k)->title, title) == 0)
      return k;
  return nullptr;
}

class RenderPanel : public testing::Test {
 protected:
  // The titler must be started first, since the control window is looked up by name in it. The
  // setup record is global and is forgotten before the build fills it, so no test inherits the
  // range or target of the one before.
  void SetUp() override {
    ASSERT_EQ(startup_test::start_titler(), 0);
    render_setup_forget();
    parent = static_cast<demon*>(get_named_object("control window"));
    ASSERT_NE(parent, nullptr);
    // The 360 x 252 size sets the grid the label checks rely on: cells of 360 / 20 = 18 by 252 /
    // 20 = 12 pixels. The last argument is filled with the background dialog.
    render = static_cast<toggleswitch*>(rendering::add_renderer(parent, 10, 4, 360, 252, the_titler, &background));
    ASSERT_NE(render, nullptr);
  }
  // The escape functions, the background and the setup record outlive a test, so they are cleared
  // here for the next one in the same process.
  void TearDown() override {
    set_render_escape_function(nullptr);
    set_mesher_escape_function(nullptr);
    titler_background_forget();
    render_setup_forget();
  }
  // A master keyframe at the cell, as the key time field and "set" make it.
  static void key_at(int cell) {
    // The new keyframe call takes no cell, so the key time field has to hold it beforehand.
    send_message(keyframing::panel().key_time, kMsgUpdateValue, nullptr, &cell);
    keyframing::keyframer_new_keyframe();
  }
  // The answer goes straight to the dialog as its "Y" or "N" text, without a button press. The
  // cast is needed because messages carry a non-const pointer.
  static void answer(const char* yes_or_no) { send_message(time_dialog(), kMsgSpecial, nullptr, const_cast<char*>(yes_or_no)); }
  demon* parent = nullptr;
  toggleswitch* render = nullptr;
  demon* background = nullptr;
};

TEST_F(RenderPanel, BuildsItsLabelsDialogsAndButtonsAndFillsTheRecord) {
  const render_setup& p = patchbay;
  struct label_row { toggleswitch* sw; const char* title; const char* value; };
  // The Target label starts as "window"; the refresh at the end of the build
  // shows the disk kind's range at once (no keys: frames 0 to 0).
  for (const label_row& r : {label_row{p.time_switch, "Time", "Stopped"},
                             label_row{p.background_switch, "Background", "constant"},
                             label_row{p.target_switch, "Target", "disk: test.001.rgb - test.001.rgb"}}) {
    EXPECT_STREQ(title_of(r.sw), r.title);
    EXPECT_STREQ(value_of(r.sw), r.value) << r.title;
    // With 18 x 12 cells a label is 17 * 18 = 306 wide and 3 * 12 = 36 high.
    EXPECT_EQ(r.sw->box[2], 17 * (360 / 20)) << r.title;
    EXPECT_EQ(r.sw->box[3], 3 * (252 / 20)) << r.title;
  }
  // The build makes no Render label, which is why the record's render label is null further down
  // although its setter is installed.
  EXPECT_EQ(p.render_switch, nullptr);

  EXPECT_STREQ(render->label, "RENDER");
  EXPECT_EQ(render->mode, 2);
  EXPECT_EQ(render->box[2], 116);
  EXPECT_EQ(render->box[3], 30);
  auto* start = static_cast<toggleswitch*>(start_render_button());
  ASSERT_NE(start, nullptr);
  EXPECT_STREQ(start->label, "Start Render");
  EXPECT_EQ(start->mode, 0);
  EXPECT_EQ(start->font, 11);

  ASSERT_NE(time_dialog(), nullptr);
  EXPECT_TRUE(hidden_under(time_dialog(), parent));
  ASSERT_NE(background, nullptr);
  EXPECT_TRUE(hidden_under(background, parent));
  EXPECT_NE(p.background.color_panel, nullptr);
  EXPECT_TRUE(hidden_under(static_cast<demon*>(get_named_object("render panel")), parent))
      << "the panel waits for RENDER";
  // Found among the pushed children, which also proves that the Target dialog starts hidden.
  demon* target = window_titled(parent, "Target");
  ASSERT_NE(target, nullptr) << "the Target dialog";
  EXPECT_EQ(target->box[2], 460);

  EXPECT_EQ(p.time.step, 1);
  EXPECT_EQ(p.t, the_titler);
  EXPECT_EQ(p.render.renderer, 1);
  EXPECT_EQ(p.time.set_label, &set_labelswitch_text);
  EXPECT_EQ(p.time.label, p.time_switch);
  EXPECT_EQ(p.render.set_label, &set_labelswitch_text);
  EXPECT_EQ(p.render.label, nullptr);
  EXPECT_EQ(p.target.label, p.target_switch);
  EXPECT_EQ(p.background.status_argument, p.background_switch);
  EXPECT_EQ(p.target.kind, kTargetDisk);
  EXPECT_STREQ(p.target.reel_name, "test.reel");
  EXPECT_STREQ(p.target.host, "a60");
  EXPECT_EQ(p.target.window_width, 720);
  EXPECT_EQ(p.target.window_height, 486);
  EXPECT_STREQ(p.target.disk.pattern, "test.%0.3d.rgb");
  EXPECT_EQ(get_mesher_escape_function(), &user_cancel_action);

  // The background dialog's status lands on the Background label.
  p.background.status(p.background.status_argument, "gradient");
  EXPECT_STREQ(value_of(p.background_switch), "gradient");
}

// Does not use the fixture, because the titler must start with another screen size; it therefore
// repeats the fixture's clean-up at its end.
TEST(RenderPanelSmall, ASmallScreenGetsTallerLabelsAndSmallerButtons) {
  ASSERT_EQ(startup_test::start_titler({1024, 768}), 0);
  render_setup_forget();
  auto* parent = static_cast<demon*>(get_named_object("control window"));
  demon* background = nullptr;
  auto* render = static_cast<toggleswitch*>(rendering::add_renderer(parent, 10, 4, 315, 252, the_titler, &background));
  ASSERT_NE(render, nullptr);
  auto* panel = static_cast<demon*>(get_named_object("render panel"));
  // Whole cells of 15 x 12 pixels, so the labels here are 4 * 12 = 48 high against 36 on the
  // larger screen.
  const int cw = 315 / 20, ch = 252 / 20;
  EXPECT_EQ(render->box[2], 102);
  EXPECT_EQ(render->box[3], 24);
  for (toggleswitch* sw : {patchbay.time_switch, patchbay.background_switch, patchbay.target_switch})
    EXPECT_EQ(sw->box[3], 4 * ch) << title_of(sw);
  // The product is taken before the halving: 13 * 15 / 2 = 97. Halving the cell first would give
  // 13 * 7 = 91.
  EXPECT_EQ(start_render_button()->box[0] - panel->box[0], 13 * cw / 2);
  EXPECT_EQ(time_dialog()->box[2], 350);
  EXPECT_EQ(patchbay.target.window_width, 640);
  set_render_escape_function(nullptr);
  set_mesher_escape_function(nullptr);
  titler_background_forget();
  render_setup_forget();
}

TEST_F(RenderPanel, TheRenderButtonShowsThePanelAndReshowsTheRecord) {
  demon* panel = static_cast<demon*>(get_named_object("render panel"));
  key_at(0);
  key_at(29);
  // Making keys does not touch the record; the press below runs the refresh that copies the
  // animation's range into it.
  EXPECT_EQ(patchbay.time.end, 0.0f) << "nothing follows until shown";
  press(render);
  EXPECT_FALSE(hidden_under(panel, parent));
  EXPECT_EQ(panel->parent, parent);
  EXPECT_EQ(patchbay.time.end, 29.0f);
  // Frames 0 to 29 are 30 files, numbered from 1.
  EXPECT_STREQ(value_of(patchbay.target_switch), "disk: test.001.rgb - test.030.rgb");
}

TEST_F(RenderPanel, AutoStartEndFollowsTheAnimationOnlyWhileOn) {
  time_state& s = patchbay.time;
  ASSERT_NE(s.auto_toggle, nullptr);
  EXPECT_EQ(s.auto_toggle->state, 255);
  // The rows run in order on one animation, so keys add up. Keys 10 and 30 make 30 - 10 + 1 = 21
  // files. Key 5 is made while auto is off and has no effect until the last row turns auto on
  // again, when Start becomes 5 and the count 2147483647 - 5 + 1 = 2147483643.
  struct step { int key; int16_t auto_on; int start, end; const char* target; };
  const step steps[] = {
      {30, 255, 30, 30, "disk: test.001.rgb - test.001.rgb"},
      {10, 255, 10, 30, "disk: test.001.rgb - test.021.rgb"},
      {45, 255, 10, 45, "disk: test.001.rgb - test.036.rgb"},
      {60, 0, 10, 45, "disk: test.001.rgb - test.036.rgb"},
      {5, 0, 10, 45, "disk: test.001.rgb - test.036.rgb"},
      // The last cell there is (a roll that long comes from a file).
      {2147483647, 255, 5, 2147483647, "disk: test.001.rgb - test.2147483643.rgb"},
  };
  for (const step& r : steps) {
    // Sent just where the row differs from the toggle, so the other rows show that following the
    // animation leaves auto as it was.
    if (r.auto_on != s.auto_toggle->state) send_message(s.auto_toggle, kMsgSetValue, nullptr, const_cast<int16_t*>(&r.auto_on));
    key_at(r.key);
    public_configure_renderer();
    EXPECT_EQ(s.start, static_cast<float>(r.start)) << "key " << r.key;
    // A float cannot hold 2147483647 and rounds it to 2147483648; the expected value takes the
    // same cast. The field below is read as an int and must give the exact cell.
    EXPECT_EQ(s.end, static_cast<float>(r.end)) << "key " << r.key;
    EXPECT_EQ(frames_in(s.start_field), r.start) << "key " << r.key;
    EXPECT_EQ(frames_in(s.end_field), r.end) << "key " << r.key;
    EXPECT_EQ(s.auto_toggle->state, r.auto_on) << "key " << r.key;
    EXPECT_STREQ(value_of(patchbay.target_switch), r.target) << "key " << r.key;
  }
}

TEST_F(RenderPanel, NoRestoresTheStoredRangeAndLeavesAutoOff) {
  time_state& s = patchbay.time;
  key_at(4);
  key_at(40);
  public_configure_renderer();
  press(patchbay.time_switch);  // the Time dialog shows
  // A shown dialog moves from the control window's pushed list to the demon god.
  EXPECT_EQ(time_dialog()->parent, inq_demon_god());

  // Kept for the second round too, where the same Start is typed again and then stored with Y.
  int typed = 12;
  send_message(s.start_field, kMsgSetValue, nullptr, &typed);
  EXPECT_EQ(s.auto_toggle->state, 0) << "an edited Start turns auto off";
  EXPECT_EQ(s.start, 4.0f) << "nothing stored before Y";
  answer("N");
  EXPECT_EQ(time_dialog()->popped, 0) << "N closes the dialog";
  EXPECT_EQ(frames_in(s.start_field), 4);
  EXPECT_EQ(frames_in(s.end_field), 40);
  EXPECT_EQ(frames_in(s.step_field), 1);
  EXPECT_EQ(s.start, 4.0f);
  EXPECT_EQ(s.auto_toggle->state, 0) << "the restore notifies too";

  // Y stores the fields and refreshes the disk range; the range no longer
  // follows the animation.
  int end = 20, step = 2;
  press(patchbay.time_switch);
  send_message(s.start_field, kMsgSetValue, nullptr, &typed);
  send_message(s.end_field, kMsgSetValue, nullptr, &end);
  send_message(s.step_field, kMsgSetValue, nullptr, &step);
  answer("Y");
  EXPECT_EQ(time_dialog()->popped, 0) << "Y closes the dialog";
  EXPECT_EQ(s.start, 12.0f);
  EXPECT_EQ(s.end, 20.0f);
  EXPECT_EQ(s.step, 2);
  // The label counts the frames of the range, not the steps: 20 - 12 + 1 = 9, although step 2
  // renders fewer.
  EXPECT_STREQ(value_of(patchbay.target_switch), "disk: test.001.rgb - test.009.rgb");
  key_at(80);
  public_configure_renderer();
  // The N round left auto off and editing does not turn it on, so the key at 80 cannot move the
  // stored end.
  EXPECT_EQ(s.end, 20.0f);
}

TEST_F(RenderPanel, EditTimeValuesArePlacedByFieldAndLabelWidth) {
  int16_t extent[2] = {0, 0};
  gl_inq_text_extent("Host Name:  ", extent, 1);
  // The x values in the table are worked out from this width, so another font must stop the test
  // here.
  ASSERT_EQ(extent[0], 60) << "the 60-pixel label of the UI font";
  // The expected x is (width - label - 176) / 2, cut toward zero: (300 - 60 - 176) / 2 = 32, (150
  // - 176) / 2 = -13, and for 177 wide 1 / 2 = 0. A narrow field gives a negative place, which is
  // not clamped.
  const struct { const char* label; int width; int x; } rows[] = {
      {"Host Name:  ", 300, 32}, {"", 200, 12}, {"", 150, -13}, {"", 177, 0}, {"", 174, -1}};
  for (const auto& r : rows) {
    // The width is passed as two parts, the second taking the remainder, so that 177 becomes 88 +
    // 89 and nothing is lost to the halving.
    edit_time_demon* f = create_edit_time_demon(nullptr, 0, 100, 0, r.label, 0, r.width / 2, r.width - r.width / 2,
                                                24, 0, 1);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->box[2], r.width);
    edit_time_demon_set_echo_pos(f);
    // The label_width member holds the place of the value here, not the measured width of the
    // label.
    EXPECT_EQ(f->label_width, r.x) << r.width << " \"" << r.label << "\"";
    send_message(f, kMsgDestroy);
  }
  // The Time dialog's three fields are placed the same way.
  const time_state& s = patchbay.time;
  for (demon* d : {s.start_field, s.end_field, s.step_field}) {
    auto* f = static_cast<edit_time_demon*>(d);
    gl_inq_text_extent(f->label, extent, 1);
    EXPECT_EQ(f->label_width, (f->box[2] - extent[0] - 176) / 2) << f->label;
  }
}

TEST_F(RenderPanel, TheFeedbackSliderIsEnabledOnlyForMoreThanOneFrame) {
  edit_value_demon* feedback =
      add_value_slider(parent, 0, 0, 300, 24, 150, "Feedback: ", 0, 0, 1, 0, nullptr, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(feedback, nullptr);
  // The value demon keeps its slider in user_data. Both must change together, so each row checks
  // the two flags.
  auto* slider = static_cast<demon*>(feedback->user_data);
  ASSERT_NE(slider, nullptr);
  patchbay.target.feedback_slider = feedback;
  // From 7 to 7.5 counts as more than one frame although both ends lie in whole frame 7: the
  // stored floats decide, not whole frames.
  const struct { float start, end; bool enabled; } rows[] = {{0, 29, true}, {7, 7, false}, {7, 7.5f, true}};
  for (const auto& r : rows) {
    patchbay.time.start = r.start;
    patchbay.time.end = r.end;
    target_state_feedback_update(&patchbay.target);
    EXPECT_EQ((feedback->flags & kFlagInputEnabled) != 0, r.enabled) << r.start << " " << r.end;
    EXPECT_EQ((slider->flags & kFlagInputEnabled) != 0, r.enabled) << r.start << " " << r.end;
  }
  // The Target switch's press shows the dialog, then refreshes the slider.
  demon* target = window_titled(parent, "Target");
  ASSERT_NE(target, nullptr);
  // Start is still 7 from the last row, which left the slider enabled. Making the ends equal means
  // that the disabled state below can come just from the refresh in the press.
  patchbay.time.end = 7;
  press(patchbay.target_switch);
  EXPECT_EQ(target->parent, inq_demon_god());
  EXPECT_FALSE(hidden_under(target, parent));
  EXPECT_EQ(feedback->flags & kFlagInputEnabled, 0);
}

TEST_F(RenderPanel, TheRenderDialogShowsAndTakesTheRenderer) {
  render_state& r = patchbay.render;
  demon* dialog = create_render_dialog(nullptr, 300, 300, &r);
  ASSERT_NE(dialog, nullptr);
  auto* chooser = static_cast<one_of*>(r.chooser);
  ASSERT_NE(chooser, nullptr);
  ASSERT_EQ(chooser->count, 2);
  // Creating the dialog fills the record's chooser; this call makes it show the stored renderer,
  // 1.
  configure_render_dialog(&r);
  EXPECT_EQ(chooser->current, 1);
  int iris = 0;
  // Changes the chooser alone. The record keeps renderer 1 through the N answer and takes the 0
  // when the same choice is answered with Y.
  send_message(chooser, kMsgUpdateValue, nullptr, &iris);
  send_message(dialog, kMsgSpecial, nullptr, const_cast<char*>("N"));
  EXPECT_EQ(chooser->current, 1) << "N shows the renderer again";
  EXPECT_EQ(r.renderer, 1);
  send_message(chooser, kMsgUpdateValue, nullptr, &iris);
  send_message(dialog, kMsgSpecial, nullptr, const_cast<char*>("Y"));
  EXPECT_EQ(r.renderer, 0);
  send_message(dialog, kMsgDestroy);
}

// ---- the Target label, by calls ----

std::vector<std::string> shown_labels;
// Stands in for the label setter and keeps each text as a copy, so the calls can be compared after
// the update has returned.
int note_label(toggleswitch*, const char* text) {
  shown_labels.push_back(text);
  return 1;
}

TEST(TargetLabel, DiskRangeTextsByPaddingNamingAndFormat) {
  struct row {
    int32_t kind;
    float start, end;
    int32_t first, padding;
    const char *prefix, *suffix;
    int32_t format;
    const char* label;  // null: the label is left as it is
  };
  // Padding n from 0 to 4 writes at least n + 1 digits, and longer numbers grow past it: "f1 -
  // f10". Padding 5 writes no number, so one name is shown. Formats 3 and 4 also show one name,
  // with the first number. From 10.7 to 20.2 the whole frames 10 and 20 give 11 files.
  const row rows[] = {
      {kTargetDisk, 0, 29, 1, 2, "test.", ".rgb", 0, "disk: test.001.rgb - test.030.rgb"},
      {kTargetDisk, 0, 29, 1, 5, "", "", 0, "disk:  "},
      {kTargetDisk, 0, 29, 1, 5, "test", "", 0, "disk: test"},
      {kTargetDisk, 0, 29, 1, 5, "", ".rgb", 0, "disk: .rgb"},
      {kTargetDisk, 0, 29, 1, 5, "a", "b", 3, "disk: ab"},
      {kTargetDisk, 0, 29, 1, 2, "test", ".omf", 3, "disk: test001.omf"},
      {kTargetDisk, 0, 29, 7, 0, "", ".omf", 4, "disk: 7.omf"},
      {kTargetDisk, 0, 29, 1, 2, "", "", 4, "disk: 001"},
      {kTargetDisk, 0, 9, 1, 0, "f", "", 0, "disk: f1 - f10"},
      {kTargetDisk, 0, 9, 1, 1, "", ".tga", 0, "disk: 01.tga - 10.tga"},
      {kTargetDisk, 0, 9, 1, 3, "", "", 0, "disk: 0001 - 0010"},
      {kTargetDisk, 0, 9, 0, 4, "x", ".y", 0, "disk: x00000.y - x00009.y"},
      {kTargetDisk, 10.7f, 20.2f, 1, 0, "", "", 0, "disk: 1 - 11"},
      {kTargetDisk, 5, 5, 100, 2, "", "", 0, "disk: 100 - 100"},
      {kTargetWindow, 0, 29, 1, 2, "test.", ".rgb", 0, nullptr},
      {kTargetRecorder, 0, 29, 1, 2, "test.", ".rgb", 0, nullptr},
      {kTargetVideoFramer, 0, 29, 1, 2, "test.", ".rgb", 0, nullptr},
  };
  for (const row& r : rows) {
    // Each row starts from a forgotten record, so that the fields it does not set cannot carry
    // over from the row before.
    render_setup_forget();
    target_state& t = patchbay.target;
    t.kind = r.kind;
    patchbay.time.start = r.start;
    patchbay.time.end = r.end;
    t.disk.start_number = r.first;
    t.disk.naming.padding = r.padding;
    std::strcpy(t.disk.naming.prefix, r.prefix);
    std::strcpy(t.disk.naming.suffix, r.suffix);
    t.format_index = r.format;
    t.set_label = note_label;
    t.label = reinterpret_cast<toggleswitch*>(&t);  // never read by note_label
    shown_labels.clear();
    target_state_label_update(&t, 1);
    // Compares the whole list of calls: a row with a label expects exactly one, and a null label
    // expects none, which an empty text would not satisfy.
    const std::vector<std::string> expected = r.label ? std::vector<std::string>{r.label} : std::vector<std::string>{};
    EXPECT_EQ(shown_labels, expected) << "kind " << r.kind << " padding " << r.padding << " format " << r.format;
  }
  render_setup_forget();
}

TEST(TargetLabel, TheDurationCountsBothEnds) {
  // The count is end - start + 1 with the fraction dropped: 2.25 - 0.5 + 1 = 2.75 gives 2. A
  // reversed range goes negative, 3 - 10 + 1 = -6, and a count too large for an int stops at
  // 2147483647.
  const struct { float start, end; int frames; } rows[] = {{0, 29, 30}, {5, 5, 1}, {0.5f, 2.25f, 2}, {10, 3, -6}, {0, 3e9f, 2147483647}};
  for (const auto& r : rows) {
    patchbay.time.start = r.start;
    patchbay.time.end = r.end;
    EXPECT_EQ(target_state_inquire_duration(), r.frames) << r.start << " " << r.end;
  }
  // The range was written into the shared record, so it is forgotten before another test reads it.
  render_setup_forget();
}

}  // namespace
}  // namespace orvane::rendering
