// The Preview Setup and Sketch Setup windows driven through their sliders,
// buttons and title bars, the preview fit on a 1280 x 1024 screen, and the
// editors the widget API reaches once the render pipeline is installed.
#include <cmath>
#include <cstring>
#include <string>

#include "widgets/api/editor_services.h"
#include "render_output/install.h"
#include "render_output/interval_editor.h"
#include "render_output/render_editor.h"
#include "render_output/setup_editors.h"
#include "widgets/api/editors.h"
#include "widgets/widget_test_support.h"

namespace orvane::rendering {
namespace {

// The cases build a setup window, drive it through its slider and buttons as a user would, and
// read the result from the window's state record, its labels and a count of change callbacks.
// Values flow from the slider into the state, then to the label and the callback; undo runs the
// same path backwards from a kept value. A new output size enters from the side and may lower the
// preview scale. The last case repeats this through the public widget calls, after the render
// pipeline has installed its table of services.
const char* text_of(demon* label) { return static_cast<text_demon*>(label)->text; }
// The cast is unchecked, so the argument must really be a slider, such as the one a state record
// holds.
slider* slider_of(demon* d) { return static_cast<slider*>(d); }

// The title bar's button with the label ("Y" accepts, "N" undoes).
demon* title_button(demon* window, const char* label) {
  // Looks exactly two levels down, at the children of each child, and takes the first match.
  // Returns null when there is none, so callers check before pressing.
  for (demon* k = window->first_kid; k; k = k->next_sibling)
    for (demon* b = k->first_kid; b; b = b->next_sibling)
      if (b->cls == Toggleswitch_Class && std::strcmp(static_cast<toggleswitch*>(b)->label, label) == 0) return b;
  return nullptr;
}

// Goes through setWidgetValue, which runs the change callback; updateWidgetValue would set the
// value silently.
void move_slider(demon* s, float v) { setWidgetValue(s, &v); }

struct SetupEditors : widgettest::WidgetTest {
  // The preview fits the last output resolution, which the render editor
  // keeps for the process: start from its 720 x 486, not another case's.
  void SetUp() override {
    WidgetTest::SetUp();
    render_editor_forget();
  }
  void TearDown() override {
    setup_editors_forget();
    WidgetTest::TearDown();
  }
  // Passed to the callback as its argument. Each test gets a new fixture, so the count starts
  // afresh.
  widgettest::counter changes;
};

TEST_F(SetupEditors, ThePreviewScaleFitsTheScreen) {
  int32_t size[3] = {720, 486, 1};
  // The last argument picks the window's form: 0 gives a height of 80, and 1, used further down,
  // gives 175.
  demon* w = add_preview_editor(10, 20, 0, widgettest::counter::hit, &changes, size, 0);
  preview_editor_state* s = preview_editor_state_of(w);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(static_cast<iris_window_demon*>(w)->title, "Preview Setup");
  EXPECT_EQ(w->box[2], 300);
  EXPECT_EQ(w->box[3], 80);
  EXPECT_FALSE(w->popped);
  EXPECT_FLOAT_EQ(s->value.scale, 0.5f);
  EXPECT_EQ(s->value.mode, 1);
  EXPECT_EQ(s->value.compression, 0);
  slider* sl = slider_of(s->slider);
  EXPECT_FLOAT_EQ(sl->maximum, 1);
  // The smallest scale keeps the shorter side at 50 pixels, plus half a percent: 50 / 486 + 0.005
  // is about 0.108.
  EXPECT_NEAR(sl->minimum, 50.0 / 486 + 0.005, 1e-6);
  EXPECT_EQ(sl->disabled, 0);
  EXPECT_STREQ(text_of(s->label), "Resolution: 50%");
  // Building the window does not count as a change.
  EXPECT_EQ(changes.calls, 0);

  // Under 50 pixels (or no size at all) the smallest scale passes 1: the
  // slider holds it, disabled.
  struct small_case {
    int32_t width, height;
    float smallest;
  } cases[] = {{40, 486, 50.0f / 40 + 0.005f}, {720, 0, 50.005f}, {-3, -3, 50.005f}};
  // A width of 40 gives 50 / 40 + 0.005 = 1.255. Sides of 0 or -3 count as 1, giving 50.005
  // instead of a division by zero.
  for (const small_case& c : cases) {
    int32_t small[3] = {c.width, c.height, 1};
    preview_editor_state* t = preview_editor_state_of(add_preview_editor(0, 0, 0, nullptr, nullptr, small, 1));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->window->box[3], 175);
    EXPECT_EQ(slider_of(t->slider)->disabled, 255) << c.width;
    EXPECT_FLOAT_EQ(slider_of(t->slider)->value, c.smallest) << c.width;
    EXPECT_FLOAT_EQ(slider_of(t->slider)->maximum, c.smallest) << c.width;
    EXPECT_TRUE(std::isfinite(t->value.scale));
  }
}

TEST_F(SetupEditors, ThePreviewSliderUndoAndAccept) {
  int32_t size[3] = {720, 486, 1};
  demon* w = add_preview_editor(10, 20, 0, widgettest::counter::hit, &changes, size, 0);
  preview_editor_state* s = preview_editor_state_of(w);
  popWidget(w);
  EXPECT_TRUE(w->popped);
  move_slider(s->slider, 0.734f);
  // The scale is kept in whole hundredths, so 0.734 becomes 0.73 and agrees with the label.
  EXPECT_FLOAT_EQ(s->value.scale, 0.73f);
  EXPECT_STREQ(text_of(s->label), "Resolution: 73%");
  EXPECT_EQ(changes.calls, 1);
  demon* undo = title_button(w, "N");
  demon* accept = title_button(w, "Y");
  ASSERT_NE(undo, nullptr);
  ASSERT_NE(accept, nullptr);
  pressButton(undo);
  EXPECT_FLOAT_EQ(s->value.scale, 0.5f);
  EXPECT_FLOAT_EQ(slider_of(s->slider)->value, 0.5f);
  EXPECT_STREQ(text_of(s->label), "Resolution: 50%");
  // Undo reports through the callback like any other change, so the owner learns of the restored
  // value.
  EXPECT_EQ(changes.calls, 2);

  move_slider(s->slider, 0.6f);
  pressButton(accept);
  // Accept closes the window and makes 0.6 the value that undo returns to after the next show.
  EXPECT_FALSE(w->popped);
  popWidget(w);
  move_slider(s->slider, 0.8f);
  pressButton(undo);
  EXPECT_FLOAT_EQ(s->value.scale, 0.6f);
  // The window manager's close makes the value the undo point too.
  move_slider(s->slider, 0.9f);
  send_message(w, kMsgDestroy);
  EXPECT_FALSE(w->popped);
  // The destroy message only hides this window: its state record survives, so pointers to it stay
  // valid.
  EXPECT_EQ(preview_editor_state_of(w), s);
  pressButton(undo);
  EXPECT_FLOAT_EQ(s->value.scale, 0.9f);

  preview_editor_value v{0.456f, 1, 3};
  updateWidgetValue(w, &v);
  preview_editor_value got{};
  getWidgetValue(w, &got);
  // Silent updates are rounded too, and to the nearest hundredth: 0.456 becomes 0.46, where
  // cutting off would give 0.45.
  EXPECT_FLOAT_EQ(got.scale, 0.46f);
  EXPECT_EQ(got.compression, 3);
}

TEST_F(SetupEditors, ANewFullSizeLowersTheScaleToWhatFits) {
  EXPECT_EQ(notify_preview_editor_resolution(720, 486), 0) << "no window registered";
  // The editor works on this very array, not a copy: it reads the third word at each notice and
  // writes the new size into it. The array must therefore outlive the notices.
  int32_t size[3] = {720, 486, 0};
  demon* w = add_preview_editor(10, 20, 0, widgettest::counter::hit, &changes, size, 0);
  preview_editor_state* s = preview_editor_state_of(w);
  EXPECT_EQ(notify_preview_editor_resolution(2880, 1944), 255);
  EXPECT_EQ(size[0], 720) << "the third word holds notifications back";
  size[2] = 1;
  EXPECT_EQ(notify_preview_editor_resolution(1440, 972), 255);
  // 774 / 972 is about 0.80, still above 0.5, so only the slider's maximum falls and no callback
  // runs.
  EXPECT_FLOAT_EQ(s->value.scale, 0.5f);
  EXPECT_FLOAT_EQ(slider_of(s->slider)->maximum, 774.0f / 972);
  EXPECT_EQ(changes.calls, 0);
  EXPECT_EQ(notify_preview_editor_resolution(2880, 1944), 255);
  EXPECT_EQ(size[0], 2880);
  EXPECT_EQ(size[1], 1944);
  // 774 / 1944 is about 0.398, below 0.5, so the scale drops to it. It is not rounded here: 0.40
  // would exceed the limit, though the label says 40%.
  EXPECT_FLOAT_EQ(s->value.scale, 774.0f / 1944);
  EXPECT_FLOAT_EQ(slider_of(s->slider)->value, 774.0f / 1944);
  EXPECT_STREQ(text_of(s->label), "Resolution: 40%");
  EXPECT_EQ(changes.calls, 1);
  // Too large for the smallest scale kept: the slider holds that one.
  EXPECT_EQ(notify_preview_editor_resolution(100000, 100000), 255);
  // The limit is now about 0.008, far under the 0.108 the window opened with as its smallest
  // scale, so no usable range is left.
  EXPECT_EQ(slider_of(s->slider)->disabled, 255);
  EXPECT_LE(slider_of(s->slider)->minimum, slider_of(s->slider)->maximum);
}

TEST_F(SetupEditors, TheSketchSliderAndResizingButtons) {
  // The third argument is the starting speed in percent; quality starts at 1, with the best button
  // lit.
  demon* w = add_speed_editor(10, 20, 30, widgettest::counter::hit, &changes, 0, 0);
  speed_editor_state* s = speed_editor_state_of(w);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(static_cast<iris_window_demon*>(w)->title, "Sketch Setup");
  EXPECT_EQ(w->box[3], 170);
  EXPECT_STREQ(text_of(s->percent_label), "30%");
  EXPECT_EQ(s->value.speed, 30);
  EXPECT_EQ(s->value.quality, 1);
  EXPECT_EQ(static_cast<toggleswitch*>(s->best)->state, 255);
  popWidget(w);

  move_slider(s->slider, 42.7f);
  // The speed is cut to a whole number, not rounded: 42.7 gives 42.
  EXPECT_EQ(s->value.speed, 42);
  EXPECT_STREQ(text_of(s->percent_label), "42%");
  EXPECT_EQ(changes.calls, 1);

  pressButton(s->fast);
  EXPECT_EQ(s->value.quality, 0);
  EXPECT_EQ(s->value.speed, 42);
  // The press may report more than once, so the checks below count from the number reached here.
  EXPECT_GE(changes.calls, 2);
  EXPECT_EQ(static_cast<toggleswitch*>(s->best)->state, 0);

  // Undo returns to the show's value; update changes the buttons quietly.
  const int calls = changes.calls;
  pressButton(title_button(w, "N"));
  EXPECT_EQ(s->value.speed, 30);
  EXPECT_EQ(s->value.quality, 1);
  EXPECT_EQ(static_cast<toggleswitch*>(s->best)->state, 255);
  EXPECT_EQ(static_cast<toggleswitch*>(s->fast)->state, 0);
  // Speed and quality come back together in a single callback.
  EXPECT_EQ(changes.calls, calls + 1);
  speed_editor_value v{77, 0};
  updateWidgetValue(w, &v);
  EXPECT_EQ(static_cast<toggleswitch*>(s->fast)->state, 255);
  EXPECT_EQ(slider_of(s->slider)->value, 77);
  EXPECT_STREQ(text_of(s->percent_label), "77%");
  EXPECT_EQ(changes.calls, calls + 1);
  // Setting the value it already holds still runs the callback; there is no test for equality.
  setWidgetValue(w, &v);
  EXPECT_EQ(changes.calls, calls + 2);
}

// A global, since the menu call below passes 0 as the callback's argument and so has no counter to
// hand over.
int api_changes = 0;
void api_changed(void*) { ++api_changes; }

TEST_F(SetupEditors, TheWidgetApiReachesTheInstalledEditors) {
  // A copy of the services table, put back at the end so that later tests do not see the installed
  // editors.
  const editor_services before = current_editor_services();
  install_render_pipeline();
  const int domain[2] = {0, 100}, interval[2] = {10, 40};
  Widget editor = addIntervalEditor(window, 0, 0, 268, 40, domain, interval, 25, 1, kOutGrabber, 0, 0, 0, 0);
  interval_editor_state* ie = interval_editor_state_of(editor);
  ASSERT_NE(ie, nullptr);
  EXPECT_EQ(ie->bar_left, 8) << "jog buttons at the right";
  EXPECT_EQ(ie->in, 10);
  EXPECT_EQ(ie->out, 40);
  EXPECT_EQ(ie->current, 25);
  EXPECT_EQ(getIntervalEditorState(editor), kOutGrabber);
  deactivateIntervalEditor(editor);
  // Deactivating also lets go of the grabber that was chosen when the editor was built.
  EXPECT_EQ(getIntervalEditorState(editor), kNoGrabber);
  activateIntervalEditor(editor);
  EXPECT_EQ(ie->active, 255);
  send_message(editor, kMsgDestroy);

  Widget bar = addMenuBar(window, 0, 370, 600, 30);
  Widget menu = addPullDown(bar, "Render", nullptr);
  Widget row = nullptr;
  Widget preview = addPreviewEditorPullDownChoice(menu, nullptr, "Preview", 0, 0, 0, nullptr, nullptr, 1, &row, 10,
                                                  10, 0, api_changed, 0, 0, 0);
  preview_editor_state* ps = preview_editor_state_of(preview);
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(main_preview_editor(), preview);
  EXPECT_FLOAT_EQ(ps->value.scale, 0.5f) << "720 x 486 output";
  // The call filled row with the menu entry; pressing that entry shows the preview window.
  pressButton(row);
  EXPECT_TRUE(preview->popped);
  // Zeroed only now, so that the next check counts the slider's move alone.
  api_changes = 0;
  move_slider(ps->slider, 0.25f);
  EXPECT_EQ(api_changes, 1);
  // The segment side's notice reaches it through the table.
  orvane::notify_preview_editor_resolution(5760, 3888);
  // 774 / 3888 is about 0.199, under the 0.25 just set, so the notice lowers the scale and runs
  // the callback once more.
  EXPECT_FLOAT_EQ(ps->value.scale, 774.0f / 3888);
  EXPECT_EQ(api_changes, 2);

  Widget speed = addSpeedEditorPullDownChoice(menu, row, "Sketch", 0, 0, 0, nullptr, nullptr, 1, nullptr, 0, 0, 64,
                                              0, 0, 0, 0);
  speed_editor_state* ss = speed_editor_state_of(speed);
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(main_speed_editor(), speed);
  EXPECT_EQ(ss->value.speed, 64);
  move_slider(ss->slider, 12.5f);
  EXPECT_EQ(ss->value.speed, 12);

  editor_adders_forget();
  install_editor_services(before);
}

}  // namespace
}  // namespace orvane::rendering
