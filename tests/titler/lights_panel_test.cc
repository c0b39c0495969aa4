/*
 * Runs the lights dialog and the keyframe menu's light controls inside a started titler, with the
 * keyframer and the yes/no question faked. Input goes in as messages to the widgets. Edits land in
 * the state, and the check button copies them to the current lights, relights the letters and
 * sends out the soft shadow; popping the dialog copies the current lights back over the state. The
 * keyframe actions are judged by the key lists and by what the fake keyframer was asked or told.
 */
#include "titler/tools/lights_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/widget_services.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/titler_services.h"
#include "titler/lights_fixture.h"
#include "titler/startup_fixture.h"
#include "titler/tools/light_keys.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"

namespace orvane {
namespace {

using lights_test::calls;
constexpr float kPi = 3.14159265358979f;

// Holds both the answers the fakes give and what they were told. The -1 values mean that the call
// has not happened, since a cell or a flag of 0 would be a real argument.
struct keyframer_calls {
  std::vector<std::string> said;
  int record_answer = 1, yes = 1, delete_answer = 1, start = 0, end = 100;
  int new_keys = 0, draws = 0, moved_to = -1, deleted_keep = -1;
};
// The service tables take plain functions with no context argument, so the fakes have to share
// this one object; SetUp resets it for each test.
keyframer_calls kf;

// Written to the same list as the questions, so a test can check that the other panels were
// updated before the operator was asked.
void fake_update_all_but(int kind, int cell) { kf.said.push_back("all but " + std::to_string(kind) + " at " + std::to_string(cell)); }
int fake_get_record() { return kf.record_answer; }
int fake_get_delete(int keep, int) {
  kf.deleted_keep = keep;
  return kf.delete_answer;
}
void fake_new_keyframe() { ++kf.new_keys; }
void fake_update_draw() { ++kf.draws; }
void fake_update_time(int cell) { kf.moved_to = cell; }
int fake_start() { return kf.start; }
int fake_end() { return kf.end; }
int fake_yes_no(const char* text) {
  kf.said.push_back(text);
  return kf.yes;
}

// Builds on the counted light fixture, but with the program started, so the dialog's widgets are
// real ones.
class LightsPanel : public lights_test::Lights {
 protected:
  // Hides the base fixture's member of the same name. Both are needed: this one keeps the table
  // found after start-up, the base's the table from before it.
  keyframer_services keyframer_before{};
  widget_services widgets_before{};
  // The order matters. Start-up installs real services over the base fixture's counting ones, so
  // the counters and fakes go in again after it, each time into a copy of the current table where
  // the remaining entries should stay.
  void SetUp() override {
    Lights::SetUp();
    ASSERT_EQ(startup_test::start_titler(), 0);
    setQuibBatchMode();
    // Start-up put in the render pipeline's soft-shadow setter; count again.
    render_panel_services r = current_render_panel_services();
    r.titler_set_soft_shadow = lights_test::count_soft_shadow;
    install_render_panel_services(r);
    // The keyframe edit window's light toggles start all on; these tests
    // choose their own.
    select_all(0);
    // Start-up put in the real lights; count them again.
    titler_services t = current_titler_services();
    t.titler_get_lights = lights_test::count_light_reads;
    install_titler_services(t);
    kf = {};
    // Start-up put in the real keyframer; these tests drive a fake one.
    keyframer_services k{};
    k.update_all_but = fake_update_all_but;
    k.keyframer_get_record = fake_get_record;
    k.keyframer_get_delete = fake_get_delete;
    k.keyframer_new_keyframe = fake_new_keyframe;
    k.keyframer_update_draw = fake_update_draw;
    k.keyframer_update_time = fake_update_time;
    k.anim_get_start_time = fake_start;
    k.anim_get_curr_time = lights_test::fake_cell;
    k.inq_keyframer_color_update = lights_test::fake_colour_update;
    k.anim_get_end_time = fake_end;
    keyframer_before = install_keyframer_services(k);
    widget_services w = current_widget_services();
    w.ask_yes_no = fake_yes_no;
    widgets_before = install_widget_services(w);
  }
  // Undoes the installs in reverse: first the tables put in after start-up, then the base fixture
  // restores those from before it.
  void TearDown() override {
    install_widget_services(widgets_before);
    install_keyframer_services(keyframer_before);
    Lights::TearDown();
  }
  static lights_panel& p() { return the_lights_panel; }
  // Popping reloads the state from the current lights, so a test must make its edits after this
  // call if they are to last.
  static void pop() { send_message(p().window, kMsgPop, inq_demon_god()); }
  static void press(demon* chit) {
    event e{};
    e.code = kMsgButton1Down;
    send_message(chit, kMsgButton1Down, nullptr, &e);
  }
  static std::vector<float> tool_colour() {
    // Starts at -1, which is no colour value, so a tool that does not answer cannot pass for
    // black.
    std::vector<float> rgb(3, -1);
    send_message(p().colour_tool, kMsgGetValue, nullptr, rgb.data());
    return rgb;
  }
  static void key(demon* d, int k) {
    event e{};
    e.code = kMsgKeystroke;
    e.keystroke = static_cast<int16_t>(k);
    send_message(d, kMsgKeystroke, nullptr, &e);
  }
  // Runs f with stderr captured and returns what was written there, which is how the refusals are
  // read.
  template <typename F>
  static std::string messages_of(F f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(LightsPanel, ANewDialogListsAmbientThenLightsOneToFourFromTheTop) {
  ASSERT_NE(p().window, nullptr);
  EXPECT_EQ(the_lights.current.dialog, p().window);
  std::vector<toggleswitch*> rows;
  for (Widget t : p().light_toggles) rows.push_back(static_cast<toggleswitch*>(t));
  rows.push_back(static_cast<toggleswitch*>(p().ambient_toggle));
  // Heights grow upward, so the largest box[1] is the top row and sorting downward gives the
  // reading order.
  std::sort(rows.begin(), rows.end(), [](toggleswitch* a, toggleswitch* b) { return a->box[1] > b->box[1]; });
  std::vector<std::string> labels;
  for (toggleswitch* t : rows) labels.push_back(t->label);
  EXPECT_EQ(labels, (std::vector<std::string>{"ambient", "light 1", "light 2", "light 3", "light 4"}));

  // Light k of the dialog is index 4 - k: colour, angle and the chit beside it.
  const float grey[4] = {0, 0.35f, 0, 1};
  // Index 0 is "light 4", so the list runs from 315 degrees down to the 45 of "light 1".
  const char* degrees[4] = {"315", "225", "135", "45"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    demon* chit = p().light_chits[i];
    // The chit points into the state itself, not at a copy, so a colour chosen for it changes the
    // edited light at once and the current light not at all.
    EXPECT_EQ(chit->user_data, the_lights.state.colour[i]);
    EXPECT_FLOAT_EQ(the_lights.state.colour[i][2], grey[i]);
    EXPECT_EQ(chit->box[1], p().light_toggles[i]->box[1]);
    // Left edge plus width is the toggle's right edge; the chit must start beyond it.
    EXPECT_GT(chit->box[0], p().light_toggles[i]->box[0] + p().light_toggles[i]->box[2]);
    EXPECT_STREQ(static_cast<edit_value_demon*>(p().angle_fields[i])->text, degrees[i]);
  }
  EXPECT_EQ(p().ambient_chit->user_data, the_lights.state.ambient);
  EXPECT_STREQ(static_cast<edit_value_demon*>(p().size_field)->text, "3");
  EXPECT_STREQ(static_cast<edit_value_demon*>(p().intensity_field)->text, "1");
  EXPECT_FLOAT_EQ(the_lights.state.soft_shadow_size, 3);
  EXPECT_FLOAT_EQ(the_lights.state.soft_shadow_intensity, 1);
}

TEST_F(LightsPanel, TypedDegreesBecomeRadiansAndReachTheLettersOnlyOnCheck) {
  // Gives the title some letters, so that the check button has something to relight.
  for (char c : std::string("Hi")) {
    event e{};
    e.keystroke = c;
    titler_process_keystroke(the_titler, &e);
  }
  pop();
  auto* field = static_cast<edit_value_demon*>(p().angle_fields[3]);  // "light 1"
  holdFocusStringWidget(field);
  // With the whole text selected, the typed digits replace the old angle instead of joining it;
  // key 13 then commits the field, turning 90 degrees into pi / 2.
  edit_string_select_all(field);
  // The braces turn the characters into int, because a braced list in a range for needs elements
  // of one type.
  for (int k : {int{'9'}, int{'0'}, 13}) key(field, k);
  EXPECT_FLOAT_EQ(the_lights.state.angle[3], kPi / 2);
  EXPECT_FLOAT_EQ(the_lights.current.angle[3], kPi / 4);
  EXPECT_EQ(calls.letter_light_reads, 0);

  // N publishes nothing and takes the window away; shown again, it holds
  // the current lights, not what was typed.
  send_message(p().window, kMsgSpecial, nullptr, const_cast<char*>("N"));
  EXPECT_FLOAT_EQ(the_lights.current.angle[3], kPi / 4);
  EXPECT_EQ(calls.soft_shadow_calls, 0);
  EXPECT_EQ(p().window->popped, 0) << "N closes the dialog";
  pop();
  EXPECT_FLOAT_EQ(the_lights.state.angle[3], kPi / 4);

  holdFocusStringWidget(field);
  edit_string_select_all(field);
  for (int k : {int{'9'}, int{'0'}, 13}) key(field, k);
  send_message(p().window, kMsgSpecial, nullptr, const_cast<char*>("Y"));
  EXPECT_FLOAT_EQ(the_lights.current.angle[3], kPi / 2);
  // One rebuild and one soft shadow in the whole test, so neither the typing, the N nor the second
  // pop caused any.
  EXPECT_EQ(calls.letter_light_reads, 1);
  EXPECT_EQ(calls.soft_shadow_calls, 1);
  EXPECT_EQ(calls.soft_shadow_size, 3);
  EXPECT_EQ(p().window->popped, 0) << "the check button closes the dialog";
}

TEST_F(LightsPanel, TheColourToolMovesBetweenChitsAndClosesWithTheWindow) {
  pop();
  press(p().light_chits[2]);  // "light 2"
  demon* tool = p().colour_tool;
  ASSERT_NE(tool, nullptr);
  // Pressing a chit also makes its toggle the group's current one and switches it on, so the
  // dialog shows which light the tool is colouring.
  EXPECT_EQ(p().group->current, p().light_toggles[2]);
  EXPECT_EQ(static_cast<toggleswitch*>(p().light_toggles[2])->state, 255);
  EXPECT_EQ(tool_colour(), (std::vector<float>{0, 0, 0}));
  float red[3] = {1, 0, 0};
  send_message(tool, kMsgSetValue, nullptr, red);  // the operator picks red
  EXPECT_FLOAT_EQ(the_lights.state.colour[2][0], 1);
  EXPECT_FLOAT_EQ(the_lights.current.colour[2][0], 0) << "only the check button publishes";

  press(p().ambient_chit);
  EXPECT_EQ(p().colour_tool, tool) << "the same tool, retargeted";
  EXPECT_EQ(p().group->current, p().ambient_toggle);
  EXPECT_EQ(static_cast<toggleswitch*>(p().light_toggles[2])->state, 0);
  const std::vector<float> ambient = tool_colour();
  EXPECT_NEAR(ambient[0], 0.1f, 1e-6);
  float blue[3] = {0, 0, 1};
  send_message(tool, kMsgSetValue, nullptr, blue);
  EXPECT_FLOAT_EQ(the_lights.state.ambient[2], 1);
  // Light 2 keeps its blue of 0, so the tool let go of the first chit when it moved to the ambient
  // one.
  EXPECT_FLOAT_EQ(the_lights.state.colour[2][2], 0);

  // The window manager's close: the tool goes, the dialog only goes down.
  send_message(p().window, kMsgDestroy);
  EXPECT_EQ(p().colour_tool, nullptr);
  EXPECT_EQ(p().change_callback, nullptr);
  EXPECT_EQ(p().window->popped, 0);
  EXPECT_EQ(static_cast<toggleswitch*>(p().light_toggles[2])->state, 0);
  pop();
  press(p().light_chits[0]);
  // The window is still usable after its close message: a press opens a tool again, here on light
  // 0, whose colour is black.
  EXPECT_NE(p().colour_tool, nullptr);
  EXPECT_EQ(tool_colour(), (std::vector<float>{0, 0, 0}));
}

TEST_F(LightsPanel, PopShowsTheCurrentLightsAndDataUpdatesTheFields) {
  the_lights.state.colour[1][0] = 0.9f;  // an edit never applied
  pop();
  EXPECT_FLOAT_EQ(the_lights.state.colour[1][0], 0.35f);
  the_lights.state.angle[0] = kPi;
  the_lights.state.soft_shadow_size = 7;
  // Writing to the state alone does not redraw a field; the old 315 stays until update_lights_data
  // turns pi into 180.
  EXPECT_STREQ(static_cast<edit_value_demon*>(p().angle_fields[0])->text, "315");
  update_lights_data();
  EXPECT_STREQ(static_cast<edit_value_demon*>(p().angle_fields[0])->text, "180");
  EXPECT_STREQ(static_cast<edit_value_demon*>(p().size_field)->text, "7");
}

// The menu's "L1" is light index 0, while the dialog's "light 1" is index 3. The toggles set the
// selection flags, and those decide which lists a new key goes into.
TEST_F(LightsPanel, TheKeyframeMenuTogglesChooseTheListsKeysGoInto) {
  Widget menu = addPushedWindow(0, 0, 500, 100, "keys", nullptr, nullptr);
  Widget last = init_light_select_menu(menu, 10, 20, 400);
  ASSERT_EQ(last, p().menu_shadow);
  struct place {
    Widget w;
    const char* label;
    int x, width;
  };
  // The lights start 50 apart from x = 10, so the ambient toggle starts at 10 + 4 * 50 = 210 and
  // the shadow one 100 further on.
  const place places[] = {{p().menu_lights[0], "L1", 10, 50},  {p().menu_lights[1], "L2", 60, 50},
                          {p().menu_lights[2], "L3", 110, 50}, {p().menu_lights[3], "L4", 160, 52},
                          {p().menu_ambient, "ambient", 210, 100}, {p().menu_shadow, "shadow", 310, 105}};
  for (const place& at : places) {
    SCOPED_TRACE(at.label);
    auto* t = static_cast<toggleswitch*>(at.w);
    EXPECT_STREQ(t->label, at.label);
    EXPECT_EQ(t->state, 255);
    EXPECT_EQ(t->box[0] - menu->box[0], at.x);
    EXPECT_EQ(t->box[2], at.width);
  }
  EXPECT_EQ(any_lights_selected(), 1);
  send_message(p().menu_lights[0], kMsgToggleOff);  // "L1" off: light index 0, the dialog's "light 4"
  EXPECT_EQ(the_lights.state.light_selected[0], 0);
  calls.cell = 12;
  add_light_keyframes();
  EXPECT_EQ(the_lights.state.light_keys[0], nullptr);
  for (int i = 1; i < 4; ++i) EXPECT_NE(the_lights.state.light_keys[i], nullptr) << i;
  EXPECT_NE(the_lights.state.ambient_keys, nullptr);
  EXPECT_NE(the_lights.state.shadow_keys, nullptr);
  send_message(p().menu_lights[0], kMsgToggleOn);
  EXPECT_EQ(the_lights.state.light_selected[0], 1);
}

TEST_F(LightsPanel, TheKeyframeActionsAskAndRefuseAsTheyShould) {
  // Nothing selected.
  EXPECT_NE(messages_of(record_light_keyframe).find("Must select a light or select shadows to create keyframe."),
            std::string::npos);
  EXPECT_NE(messages_of(copy_light_keyframe).find("Must select light that has keyframe at current cell."),
            std::string::npos);
  EXPECT_NE(messages_of(paste_light_keyframe).find("No light or shadow parameters to paste."), std::string::npos);
  EXPECT_NE(messages_of(delete_light_keyframe).find("Must select light that has keyframe at current cell."),
            std::string::npos);
  // Refused actions must stop before the keyframer hears of a new key.
  EXPECT_EQ(kf.new_keys, 0);

  the_lights.state.light_selected[1] = 1;
  calls.cell = 20;
  record_light_keyframe();
  EXPECT_EQ(kf.new_keys, 1);
  EXPECT_EQ(kf.draws, 1);
  // Cell 20 had no key yet, so there was nothing to overwrite and no question.
  EXPECT_TRUE(kf.said.empty());
  kf.yes = 0;  // over the key at 20: asked, and "no" keeps it
  the_lights.state.colour[1][0] = 0.8f;
  record_light_keyframe();
  EXPECT_EQ(kf.said, (std::vector<std::string>{"all but 3 at 20", "Overwrite existing keyframe? "}));
  EXPECT_EQ(kf.new_keys, 1);
  EXPECT_FLOAT_EQ(the_lights.state.light_keys[1]->red, 0.35f);
  // The keyframer's own answer can refuse as well: with 0 no key is made at 30, though the cell is
  // free.
  kf.record_answer = 0;
  calls.cell = 30;
  record_light_keyframe_asked();
  EXPECT_EQ(kf.new_keys, 1);

  // Copy light 1 at 0.8, paste into a selection of light 3 only: the key
  // goes to light 1's list, and light 3 stays selected afterwards.
  copy_light_keyframe();
  the_lights.state.light_selected[1] = 0;
  the_lights.state.light_selected[3] = 1;
  // Cleared so that the 0.8 in the pasted key can come only from the copy. The copy took the
  // edited values, as light 1 has no key at cell 30.
  the_lights.state.colour[1][0] = 0;
  kf.record_answer = 1;
  kf.yes = 1;
  calls.cell = 40;
  paste_light_keyframe();
  EXPECT_EQ(cells(the_lights.state.light_keys[1]), (std::vector<int>{20, 40}));
  EXPECT_FLOAT_EQ(the_lights.state.light_keys[1]->next->red, 0.8f);
  EXPECT_EQ(the_lights.state.light_keys[3], nullptr);
  EXPECT_EQ(the_lights.state.light_selected[1], 0);
  EXPECT_EQ(the_lights.state.light_selected[3], 1);

  // Previous and next look at the selected lists inside start..end.
  the_lights.state.light_selected[1] = 1;
  calls.cell = 30;
  EXPECT_EQ(prev_light_keyframe(), 20);
  EXPECT_EQ(kf.moved_to, 20);
  EXPECT_EQ(next_light_keyframe(), 40);
  // The end now lies before the key at 40, so the search returns the end itself, 35, and the
  // keyframer is not moved.
  kf.end = 35;
  kf.moved_to = -1;
  EXPECT_EQ(next_light_keyframe(), 35);
  EXPECT_EQ(kf.moved_to, -1);

  // Delete at 40 with light 3's key there kept: the keyframer is told.
  load_light(3, {{40, 0.5f, 0}});
  // Unselected, light 3 keeps its key at 40, and the 1 passed to the keyframer says that the cell
  // still holds a light key.
  the_lights.state.light_selected[3] = 0;
  calls.cell = 40;
  // Drops the questions logged by the earlier steps, so that the list holds just the one about
  // deleting.
  kf.said.clear();
  delete_light_keyframe();
  EXPECT_EQ(kf.said, (std::vector<std::string>{"Confirm to delete keyframe."}));
  EXPECT_EQ(kf.deleted_keep, 1);
  EXPECT_EQ(cells(the_lights.state.light_keys[1]), (std::vector<int>{20}));
  EXPECT_EQ(cells(the_lights.state.light_keys[3]), (std::vector<int>{40}));
}

}  // namespace
}  // namespace orvane
