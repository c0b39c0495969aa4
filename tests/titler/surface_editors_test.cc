/*
 * Drives the surface editors through the messages their windows answer: kMsgSetValue fills the
 * controls from one part of a surface, kMsgGetValue reads the part back, and kMsgSpecial with "Y"
 * accepts it and calls the apply function given at creation. The SurfaceEditors cases work on the
 * titler of LayoutTest, the others on an editor started by start_titler or on a single control
 * made after such a start. To check what is shown, the cases reach through user_data into the
 * records behind the windows.
 */
#include "titler/tools/surface_editors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/demon_names.h"
#include "core/generic_demon.h"
#include "layout_fixture.h"
#include "text/text_block.h"
#include "titler/startup_fixture.h"
#include "titler/tools/setters.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"

namespace orvane {
namespace {

// The control holds one value, the mean of the three it is sent: 0.2, 0.4 and 0.6 give 0.4, shown
// as 40%. Only the text is rounded; 0.006 shows 1% but reads back as 0.006. A mean outside 0 to 1
// changes nothing, so the rows depend on their order: 1, 1 and 1.6 have a mean of 1.2 and leave
// the 100% of the row before, as does the row with a negative mean.
TEST(TransparencyControl, ThePercentageFollowsTheSliderAndGetGivesItsValueThrice) {
  ASSERT_EQ(startup_test::start_titler(), 0);
  generic_demon* d = create_transparency_demon("Transparency", 250, 30);
  ASSERT_NE(d, nullptr);
  auto* c = static_cast<transparency_control*>(d->user_data);
  EXPECT_STREQ(c->percentage->text, "0%");
  // The slider gets the width that the label and the percentage leave of the 250 asked for, less
  // 6.
  EXPECT_EQ(c->value->box[2], 250 - c->label->box[2] - c->percentage->box[2] - 6);
  const struct {
    float rgb[3];
    const char* shown;
    float value;  // after the set
  } cases[] = {
      {{0.2f, 0.4f, 0.6f}, "40%", 0.4f},        {{0.006f, 0.006f, 0.006f}, "1%", 0.006f},
      {{0.004f, 0.004f, 0.004f}, "0%", 0.004f}, {{1.0f, 1.0f, 1.0f}, "100%", 1.0f},
      {{1.0f, 1.0f, 1.6f}, "100%", 1.0f},  // a mean above 1 is ignored
      {{-0.5f, 0.0f, 0.0f}, "100%", 1.0f},      {{0.0f, 0.0f, 0.0f}, "0%", 0.0f},
  };
  for (const auto& k : cases) {
    float rgb[3] = {k.rgb[0], k.rgb[1], k.rgb[2]};
    send_message(d, kMsgSetValue, nullptr, rgb);
    EXPECT_STREQ(c->percentage->text, k.shown) << k.rgb[0] << " " << k.rgb[1] << " " << k.rgb[2];
    // Starts at -1, which the control does not hold, so an element left unwritten fails the check.
    float out[3] = {-1, -1, -1};
    send_message(d, kMsgGetValue, nullptr, out);
    for (float v : out) EXPECT_FLOAT_EQ(v, k.value);
  }
}

}  // namespace
}  // namespace orvane

namespace orvane::testing_fixtures {
namespace {

using namespace layout;

// What record_apply last saw and how often it was called; SetUp clears both, so each case counts
// from 0.
demon* applied_editor = nullptr;
int applies = 0;
void record_apply(demon* editor, titler*) {
  applied_editor = editor;
  ++applies;
}

// A colour that is off, as a neutral start for the parts sent below. The image source gets its own
// initialiser after the rest is zeroed, since a part is passed on whole, whatever its mode.
surface_color off_colour() {
  surface_color c{};
  c.mode = kSurfaceOff;
  init_image_state(&c.image_source);
  return c;
}

// Typed with the field holding the keyboard, as after a click into it.
void type_into(demon* field, const std::string& keys) {
  field->flags |= kFlagInputEnabled;
  // With the old text selected, the first key replaces it: "2.5" typed over "1" gives 2.5 and not
  // a mix of the two.
  edit_string_select_all(static_cast<edit_string_demon*>(field));
  demon_set_keyboard_client(field, field, field);
  // A "\r" at the end of the keys goes through the same path as the other characters; callers add
  // it to enter the value.
  for (char c : keys) {
    event e{};
    e.keystroke = static_cast<int16_t>(c);
    send_message(field, kMsgKeystroke, nullptr, &e);
  }
}

class SurfaceEditors : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    // A skip in the base class returns only from the base's SetUp, so it has to be asked for here
    // before going on.
    if (IsSkipped()) return;
    // Messages to the operator then go to standard error, where a case can capture them.
    setQuibBatchMode();
    applies = 0;
    applied_editor = nullptr;
  }
  static surface_editor* record(demon* w) { return static_cast<surface_editor*>(w->user_data); }
  // Two steps down: the window's record names the panel demon, whose own user_data is the colour
  // panel.
  static color_panel* panel(demon* w) { return static_cast<color_panel*>(record(w)->panel->user_data); }
};

// The record and the fields use different units. A thickness of -1 is shown as "1", and a typed
// 2.5 comes back as -2.5; an angle of pi / 2 is shown as "90". A typed 200 degrees is brought to
// the limit, both in the value, pi, and in the text, "180".
TEST_F(SurfaceEditors, OutlineShowsThicknessNegatedAndAnglesInDegrees) {
  demon* w = create_outline_editor(record_apply, &t());
  ASSERT_NE(w, nullptr);
  surface_editor* e = record(w);
  EXPECT_STREQ(e->bevel_angle1->text, "45");
  outline_surface part{};
  part.color = off_colour();
  part.thickness = -1.0f;
  part.bevel_angle1 = static_cast<float>(M_PI / 2);
  part.bevel_angle2 = 0.25f;
  // No control shows this value; it is set to see that the editor hands it back unchanged.
  part.reflectance.values[4] = 0.75f;
  send_message(w, kMsgSetValue, nullptr, &part);
  EXPECT_STREQ(e->thickness->text, "1");
  EXPECT_STREQ(e->bevel_angle1->text, "90");
  EXPECT_EQ(e->bevel->state, 0);

  type_into(e->thickness, "2.5\r");
  type_into(e->bevel_angle2, "200\r");  // beyond 180 degrees: reset to pi
  send_message(e->bevel, kMsgToggleOn);
  // Starts zeroed, so the 0.75 checked below can only have come from the editor.
  outline_surface out{};
  send_message(w, kMsgGetValue, nullptr, &out);
  EXPECT_FLOAT_EQ(out.thickness, -2.5f);
  // This angle was not typed over, so it has to survive the way to degrees and back.
  EXPECT_FLOAT_EQ(out.bevel_angle1, static_cast<float>(M_PI / 2));
  EXPECT_FLOAT_EQ(out.bevel_angle2, static_cast<float>(M_PI));
  EXPECT_STREQ(e->bevel_angle2->text, "180");
  EXPECT_EQ(out.bevel, 255);
  EXPECT_FLOAT_EQ(out.reflectance.values[4], 0.75f) << "fields not shown pass through";
}

TEST_F(SurfaceEditors, DropShadowKeepsOffsetZAndTakesTheOtherControls) {
  demon* w = create_dropshadow_editor(record_apply, &t());
  surface_editor* e = record(w);
  dropshadow_surface part{};
  part.color = off_colour();
  part.offset[0] = 3, part.offset[1] = -4, part.offset[2] = 9.5f;
  part.soft_shadow_on = 255;
  part.transparency[0] = 0.2f, part.transparency[1] = 0.4f, part.transparency[2] = 0.6f;
  send_message(w, kMsgSetValue, nullptr, &part);
  EXPECT_EQ(e->soft_shadow->state, 255);
  auto* tc = static_cast<transparency_control*>(e->transparency->user_data);
  EXPECT_STREQ(tc->percentage->text, "40%");
  float xy[2] = {7, 8};
  send_message(e->offset, kMsgSetValue, nullptr, xy);
  send_message(e->soft_shadow, kMsgToggleOff);
  dropshadow_surface out{};
  send_message(w, kMsgGetValue, nullptr, &out);
  EXPECT_FLOAT_EQ(out.offset[0], 7);
  EXPECT_FLOAT_EQ(out.offset[1], 8);
  EXPECT_FLOAT_EQ(out.offset[2], 9.5f);
  EXPECT_EQ(out.soft_shadow_on, 0);
  for (float v : out.transparency) EXPECT_FLOAT_EQ(v, 0.4f);
}

// Key alpha takes input in image mode only, the apply mode in gradient and image mode. The rows
// enter image and gradient twice, from different modes, so that a control has to be turned off as
// well as on.
TEST_F(SurfaceEditors, KeyAlphaAndTheApplyModeAreEnabledByThePanelMode) {
  demon* w = create_fill_editor(record_apply, &t());
  surface_editor* e = record(w);
  const struct {
    int mode;
    int key_alpha, pulldown;
  } cases[] = {{kSurfaceConstant, 0, 0}, {kSurfaceGradient, 0, 1}, {kSurfaceImage, 1, 1},
               {kSurfaceOff, 0, 0},      {kSurfaceImage, 1, 1},    {kSurfaceGradient, 0, 1}};
  // Before the first set both are off.
  EXPECT_FALSE(widget_input_on(e->key_alpha));
  EXPECT_FALSE(widget_input_on(e->apply_mode.pulldown));
  for (const auto& k : cases) {
    fill_surface part{};
    part.color = off_colour();
    part.color.mode = k.mode;
    part.color.constant[0] = static_cast<float>(k.mode);  // every set differs
    send_message(w, kMsgSetValue, nullptr, &part);
    EXPECT_EQ(widget_input_on(e->key_alpha), k.key_alpha != 0) << "set, mode " << k.mode;
    EXPECT_EQ(widget_input_on(e->apply_mode.pulldown), k.pulldown != 0) << "set, mode " << k.mode;
  }
  // A press on a toggle changes them at once.
  send_message(panel(w)->image_toggle, kMsgToggleOn);
  EXPECT_TRUE(widget_input_on(e->key_alpha));
  // Going back to the constant colour turns both off again without a new set.
  send_message(panel(w)->constant_toggle, kMsgToggleOn);
  EXPECT_FALSE(widget_input_on(e->key_alpha));
  EXPECT_FALSE(widget_input_on(e->apply_mode.pulldown));
}

TEST_F(SurfaceEditors, AcceptSplatsByTheApplyModeAndCallsTheApply) {
  type("abc");
  std::vector<letter*> ls = letters();
  // The accept places its rectangles on marked letters, so all three are marked first.
  for (letter* l : ls) l->base.header.flags |= kFlagMarked;
  demon* w = create_outline_editor(record_apply, &t());
  surface_editor* e = record(w);
  // "Each Letter" stands between the two modes that place a rectangle, so its row also shows that
  // the rectangles of the row before are taken away.
  const struct {
    int mode;
    const char* label;
    bool placed;
  } cases[] = {{2, "Wipe Letters", true}, {0, "Each Letter", false}, {1, "Selected Letters", true}};
  for (const auto& k : cases) {
    // As the pull-down's row does.
    for (demon* c = static_cast<pulldown_switch*>(e->apply_mode.pulldown)->menu->first_kid; c; c = c->next_sibling) {
      auto* choice = static_cast<pulldown_choice*>(c);
      // Runs the choice's own function with its own argument. If no label matched, the mode would
      // stay as it was and the next check would fail.
      if (std::string(choice->label) == k.label) choice->function(choice->argument, nullptr, nullptr);
    }
    EXPECT_EQ(e->apply_mode.mode, k.mode);
    EXPECT_STREQ(static_cast<pulldown_switch*>(e->apply_mode.pulldown)->label, k.label);
    // Cleared so that the outline part found below was set by this accept and not by an earlier
    // one.
    t().splat_part = 0;
    send_message(w, kMsgSpecial, nullptr, const_cast<char*>("Y"));
    EXPECT_EQ(t().splat_part, kPartOutline);
    EXPECT_EQ(ls[0]->outline_uv_rect != nullptr, k.placed) << k.label;
    // The outline editor must leave the fill's rectangle alone.
    EXPECT_EQ(ls[0]->fill_uv_rect, nullptr);
    outline_surface out{};
    send_message(w, kMsgGetValue, nullptr, &out);
    // The chosen mode travels in the part itself, as the map extent of its colour.
    EXPECT_EQ(out.color.map_extent, k.mode);
  }
  EXPECT_EQ(applies, 3);
  EXPECT_EQ(applied_editor, w);
  send_message(w, kMsgSpecial, nullptr, const_cast<char*>("N"));
  EXPECT_EQ(applies, 3) << "only Y accepts";
}

// As the style menu's fill callback: the part into the current surface,
// then onto the marked letters or selected blocks.
void apply_fill(demon* editor, titler* t) {
  send_message(editor, kMsgGetValue, nullptr, &t->current_surface.fill);
  // titler_set_surface_attributes is given the titler alone, so both the new surface and the part
  // it belongs to have to be in place before the call.
  t->edit_part = kPartFill;
  titler_set_surface_attributes(t);
}

// With keyboard_mode at 0 the accept goes by selected blocks. With none selected it says so and
// leaves the block's colour as it was; the same accept, repeated after the block is selected,
// makes it red.
TEST_F(SurfaceEditors, InMovesModeTheStyleGoesToTheSelectedBlocksOnly) {
  type("abc");
  t().keyboard_mode = 0;
  block()->base.base.selected = 0;
  demon* w = create_fill_editor(apply_fill, &t());
  // Starts from the current fill, so that only the mode and the three colour values differ from
  // it.
  fill_surface part = t().current_surface.fill;
  part.color.mode = kSurfaceConstant;
  part.color.constant[0] = 1, part.color.constant[1] = 0, part.color.constant[2] = 0;
  send_message(w, kMsgSetValue, nullptr, &part);
  // Asks the block anew at each call, since an accept may change its attribute between two checks;
  // a block without one gives a zeroed colour.
  const auto block_style = [&] {
    void* a = nullptr;
    send_message(obj(block()), kMsgGetAttributes, nullptr, &a);
    return a ? static_cast<text_attribute*>(a)->surface.fill.color : surface_color{};
  };
  const surface_color before = block_style();
  ::testing::internal::CaptureStderr();
  send_message(w, kMsgSpecial, nullptr, const_cast<char*>("Y"));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Must select block to set style."), std::string::npos);
  EXPECT_FLOAT_EQ(block_style().constant[1], before.constant[1]);

  block()->base.base.selected = 1;
  send_message(w, kMsgSpecial, nullptr, const_cast<char*>("Y"));
  EXPECT_FLOAT_EQ(block_style().constant[0], 1);
  EXPECT_FLOAT_EQ(block_style().constant[1], 0);
  int32_t whole = 0;
  send_message(obj(block()), kMsgBlockGetGlobalSurface, nullptr, &whole);
  EXPECT_EQ(whole, 2);
}

// The style menu's fill editor in the started program.
TEST(SurfaceEditorWindows, ClosingAnEditorClosesItsPanelsTools) {
  ASSERT_EQ(startup_test::start_titler(), 0);
  // Start-up makes this editor and registers it by name; the case uses that window and does not
  // make its own.
  auto* w = static_cast<demon*>(get_named_object("fill attribute editor"));
  ASSERT_NE(w, nullptr);
  auto* p = static_cast<color_panel*>(static_cast<surface_editor*>(w->user_data)->panel->user_data);
  send_message(w, kMsgPop, inq_demon_god());
  fill_surface part{};
  part.color = off_colour();
  part.color.mode = kSurfaceConstant;
  send_message(w, kMsgSetValue, nullptr, &part);
  // In constant mode a press on the preview opens the colour tool, which the panel then holds in
  // color_tool.
  send_message(p->preview, kMsgButton1Down);
  ASSERT_NE(p->color_tool, nullptr);
  // Either message has to close the tool and clear the panel's pointer to it, while the editor
  // itself stays registered. Each pass ends by opening the tool again, so the second code also has
  // one to close.
  for (int code : {47, 1}) {
    send_message(w, code);
    EXPECT_EQ(p->color_tool, nullptr) << code;
    EXPECT_EQ(get_named_object("fill attribute editor"), w) << "the editor stays";
    send_message(w, kMsgPop, inq_demon_god());
    EXPECT_EQ(p->color_tool, nullptr) << "opening again shows no tool";
    send_message(p->preview, kMsgButton1Down);
    EXPECT_NE(p->color_tool, nullptr);
  }
  send_message(w, kMsgPush);
}

// A new editor starts with both frequencies at 1. A set stores them without limits, so even -30000
// comes back as sent.
TEST(CheckEditor, SetAndGetTheTwoFrequencies) {
  ASSERT_EQ(startup_test::start_titler(), 0);
  generic_demon* d = create_check_editor(300, 180);
  ASSERT_NE(d, nullptr);
  float out[2] = {};
  send_message(d, kMsgGetValue, nullptr, out);
  EXPECT_FLOAT_EQ(out[0], 1);
  EXPECT_FLOAT_EQ(out[1], 1);
  float in[2] = {12, -30000};  // no range
  send_message(d, kMsgSetValue, nullptr, in);
  send_message(d, kMsgGetValue, nullptr, out);
  EXPECT_FLOAT_EQ(out[0], 12);
  EXPECT_FLOAT_EQ(out[1], -30000);
}

}  // namespace
}  // namespace orvane::testing_fixtures
