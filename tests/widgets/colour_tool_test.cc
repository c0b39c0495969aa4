// The colour tool driven by messages: set, update and get, the report modes,
// undo, the colour modes and views, panel picks and absorb.

#include "widget_test_support.h"
#include "widgets/api/tools_api.h"
#include "widgets/tools/colour_tool.h"

namespace widgettest {
namespace {

std::vector<std::vector<float>>& reports() {
  static std::vector<std::vector<float>> r;
  return r;
}
void heard(void* rgb) {
  const auto* c = static_cast<const float*>(rgb);
  reports().push_back({c[0], c[1], c[2]});
}

struct ColourTool : WidgetTest {
  iris_window_demon* make(int report_mode) {
    reports().clear();
    ic* receivers = nullptr;
    add_callback_entry(&receivers, nullptr, heard, nullptr);
    iris_window_demon* t = create_color_demon(760, 100, 0, 0, report_mode, nullptr, receivers, "Light", nullptr, nullptr);
    send_message(t, kMsgPop, god);
    return t;
  }
  static color_tool_state* state(demon* t) { return static_cast<color_tool_state*>(t->user_data); }
  static std::vector<float> get(demon* t) {
    float c[3] = {-1, -1, -1};
    send_message(t, kMsgGetValue, nullptr, c);
    return {c[0], c[1], c[2]};
  }
  static void expect_near(const std::vector<float>& a, const std::vector<float>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-5) << i;
  }
};

TEST_F(ColourTool, SetReportsInModeOneUpdateNeverAndUndoReturnsToTheSet) {
  iris_window_demon* t = make(1);
  float set[3] = {0.2f, 0.4f, 0.8f};
  send_message(t, kMsgSetValue, nullptr, set);
  ASSERT_EQ(reports().size(), 1u);
  expect_near(reports()[0], {0.2f, 0.4f, 0.8f});
  expect_near(get(t), {0.2f, 0.4f, 0.8f});
  float other[3] = {0.9f, 0.1f, 0.1f};
  send_message(t, kMsgUpdateValue, nullptr, other);
  EXPECT_EQ(reports().size(), 1u);
  expect_near(get(t), {0.9f, 0.1f, 0.1f});
  // A slider moves the current colour; undo goes back to the last set.
  color_tool_state* s = state(t);
  const float value = 0.25f;
  send_message(s->inner, kMsgSpecial, s->sliders[2], const_cast<float*>(&value));
  EXPECT_EQ(reports().size(), 2u);
  send_message(s->inner, kMsgSpecial, s->yes_no, const_cast<char*>("N"));
  expect_near(get(t), {0.9f, 0.1f, 0.1f});
  EXPECT_EQ(reports().size(), 4u);  // undo reports, then once more
  // A set from a receiver is not echoed back to it.
  send_message(t, kMsgSetValue, s->receivers->receiver, set);
  EXPECT_EQ(reports().size(), 4u);
  send_message(t, kMsgDestroy);
}

TEST_F(ColourTool, ModeZeroReportsOnAcceptOnly) {
  iris_window_demon* t = make(0);
  color_tool_state* s = state(t);
  expect_near(get(t), {1.0f, 0.5f, 0.5f});  // the default light red, (1, 0.5, 1) in HSV
  const float value = 0.5f;
  send_message(s->inner, kMsgSpecial, s->sliders[2], const_cast<float*>(&value));
  EXPECT_TRUE(reports().empty());
  send_message(s->inner, kMsgSpecial, s->yes_no, const_cast<char*>("Y"));
  ASSERT_EQ(reports().size(), 1u);
  expect_near(reports()[0], {0.5f, 0.25f, 0.25f});
  send_message(t, kMsgDestroy);
}

TEST_F(ColourTool, ModesKeepTheColourAndViewsChooseThePanel) {
  iris_window_demon* t = make(1);
  color_tool_state* s = state(t);
  float set[3] = {0.3f, 0.6f, 0.2f};
  send_message(t, kMsgUpdateValue, nullptr, set);
  int rgb = 1, hsv = 0;
  send_message(s->inner, kMsgSpecial, s->mode_switch, &rgb);
  EXPECT_EQ(s->mode, 1);
  EXPECT_STREQ(static_cast<text_demon*>(s->labels[0])->text, "RED");
  expect_near({s->current[0], s->current[1], s->current[2]}, {0.3f, 0.6f, 0.2f});
  EXPECT_EQ(s->pick, color_square_pick);
  send_message(s->inner, kMsgSpecial, s->mode_switch, &hsv);
  expect_near(get(t), {0.3f, 0.6f, 0.2f});
  EXPECT_STREQ(static_cast<text_demon*>(s->labels[0])->text, "HUE");
  int fixed = 0;
  send_message(s->inner, kMsgSpecial, s->view_switch, &fixed);
  EXPECT_EQ(s->pick, color_square_pick);
  EXPECT_EQ(s->x_channel, 1);
  fixed = 1;
  send_message(s->inner, kMsgSpecial, s->view_switch, &fixed);
  EXPECT_EQ(s->pick, color_disk_pick);
  send_message(t, kMsgDestroy);
}

TEST_F(ColourTool, PanelPressAndDragStayOnThePanel) {
  iris_window_demon* t = make(1);
  color_tool_state* s = state(t);
  draw(t);
  const int cx = s->centre[0], cy = s->centre[1];
  at(s->inner, 38, cx + s->radius, cy);  // exactly the radius, to the right
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NEAR(s->current[0], 0.2501f, 1e-3);
  EXPECT_NEAR(s->current[1], 1.0f, 1e-6);
  at(s->inner, 45, cx + s->radius + 1, cy);  // beyond: nothing changes
  EXPECT_EQ(reports().size(), 1u);
  EXPECT_EQ(s->cursor[0], cx + s->radius);
  at(s->inner, 45, cx, cy + s->radius / 2);
  EXPECT_EQ(reports().size(), 2u);
  EXPECT_NEAR(s->current[1], 0.5f, 0.01f);
  at(s->inner, 37, cx, cy);
  at(s->inner, 45, cx, cy);
  EXPECT_EQ(reports().size(), 2u);
  send_message(t, kMsgDestroy);
}

// Over the tool's own current swatch, a uniform area of a known colour.
TEST_F(ColourTool, AbsorbTakesAUniformAreaExactly) {
  iris_window_demon* t = make(1);
  color_tool_state* s = state(t);
  float set[3] = {0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f};
  send_message(t, kMsgUpdateValue, nullptr, set);
  draw(t);
  const int px = s->origin[0] + static_cast<int>(s->scale * 71), py = s->origin[1] + static_cast<int>(s->scale * 293);
  gl_input.play_on = 0;  // the button's state, not a recording's
  gfx::qdevice(gfx::LEFTMOUSE);
  gfx::qdevice(gfx::MOUSEX);
  gfx::qdevice(gfx::MOUSEY);
  gfx::inject_pointer(px, py);
  gfx::inject_button(gfx::LEFTMOUSE, true);
  gfx::inject_pointer(px + 1, py);
  // Held until the input ends.
  color_absorb(s->inner);
  ASSERT_FALSE(reports().empty());
  expect_near(reports().back(), {set[0], set[1], set[2]});
  expect_near(get(t), {set[0], set[1], set[2]});
  send_message(t, kMsgDestroy);
}

// Over another window, as the screen shows it: a uniform patch gives its
// colour exactly, a pattern the mean of the 3 x 3 pixels round the pointer.
// Windows draw in the toolkit's screen space, so the patches sit at the
// window's corner plus their offset. The button stays down until the input
// closes, which happens once a run: one absorb per test.
struct ColourAbsorb : ColourTool {
  std::vector<float> absorb_at(int px, int py) {
    iris_window_demon* t = make(1);
    color_tool_state* s = state(t);
    draw(t);
    gfx::qreset();  // a queued redraw would paint the window over the patches
    gl_set_win(window->window);
    const int wx = window->box[0], wy = window->box[1];
    gfx::cpack(0xff336699u);  // R 0x99, G 0x66, B 0x33
    gfx::rectfi(wx + 10, wy + 10, wx + 40, wy + 40);
    for (int x = 60; x <= 90; ++x) {  // odd columns red, even ones blue
      gfx::cpack(x % 2 ? 0xff0000ffu : 0xffff0000u);
      gfx::rectfi(wx + x, wy + 60, wx + x, wy + 90);
    }
    gl_input.play_on = 0;
    gfx::qdevice(gfx::LEFTMOUSE);
    gfx::qdevice(gfx::MOUSEX);
    gfx::qdevice(gfx::MOUSEY);
    gfx::inject_pointer(wx + px + 1, wy + py);
    gfx::inject_button(gfx::LEFTMOUSE, true);
    gfx::inject_pointer(wx + px, wy + py);
    color_absorb(s->inner);
    EXPECT_FALSE(reports().empty());
    std::vector<float> got = get(t);
    send_message(t, kMsgDestroy);
    return got;
  }
};

TEST_F(ColourAbsorb, UniformPatchOfAnotherWindowExactly) {
  expect_near(absorb_at(25, 25), {0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f});
}

TEST_F(ColourAbsorb, PatternGivesTheMeanOfThreeByThree) {
  expect_near(absorb_at(75, 75), {1 / 3.0f, 0.0f, 2 / 3.0f});  // blue, red, blue columns
}

TEST_F(ColourTool, AddersOpenATitledToolThatReportsToTheFunction) {
  reports().clear();
  const float start[3] = {0.1f, 0.2f, 0.3f};
  Widget tool = addColorTool(700, 100, 0, 0, 1, heard, nullptr, nullptr, nullptr, nullptr, start);
  ASSERT_NE(tool, nullptr);
  EXPECT_TRUE(isPoppedWidget(tool));
  EXPECT_TRUE(reports().empty());  // the initial colour is an update
  expect_near(get(tool), {0.1f, 0.2f, 0.3f});
  color_tool_state* s = state(tool);
  bool titled = false;
  for (demon* k = s->yes_no->first_kid; k; k = k->next_sibling)
    if (k->cls == Text_Demon_Class && !std::strcmp(static_cast<text_demon*>(k)->text, "Image")) titled = true;
  EXPECT_TRUE(titled);
  float set[3] = {0.5f, 0.5f, 0.25f};
  setWidgetValue(tool, set);
  ASSERT_EQ(reports().size(), 1u);
  expect_near(reports()[0], {0.5f, 0.5f, 0.25f});
  Widget button = nullptr;
  Widget closed = addColorToolButton(window, 10, 10, 60, 30, "Colour", &button, 700, 300, 0, 0, 0, heard, nullptr,
                                     "Light", nullptr, nullptr, nullptr, start);
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(isPoppedWidget(closed));
  pressButton(button);
  EXPECT_TRUE(isPoppedWidget(closed));
  // Closing only pushes the tools away; their memory goes with them here.
  for (Widget w : {tool, closed}) tobb_destroy_window(w);
}

// The current swatch after a set in HSV, read back from the screen, against
// ImageMagick's own conversion of the same colour.
TEST_F(ColourTool, SwatchMatchesImageMagicksConversion) {
  iris_window_demon* t = make(1);
  color_tool_state* s = state(t);
  const float cases[][3] = {{0.0f, 1.0f, 1.0f}, {1 / 3.0f, 0.5f, 0.8f}, {0.6f, 0.25f, 0.5f}, {0.9f, 0.75f, 0.3f}};
  for (const auto& hsv : cases) {
    float working[3] = {hsv[0], hsv[1], hsv[2]};
    send_message(t, kMsgUpdateValue, s->value_fields, working);  // the tool's own fields: already HSV
    draw(t);
    const int px = s->origin[0] + static_cast<int>(s->scale * 71), py = s->origin[1] + static_cast<int>(s->scale * 293);
    gl_set_win(t->window);
    uint8_t abgr[4] = {0, 0, 0, 0};
    gfx::lrectread(px - t->box[0], py - t->box[1], px - t->box[0], py - t->box[1], abgr);
    const uint32_t word = gfx::abgr_word(abgr);
    char colour[64];
    std::snprintf(colour, sizeof colour, "xc:hsb(%.4f,%.4f%%,%.4f%%)", hsv[0] * 360.0, hsv[1] * 100.0,
                  hsv[2] * 100.0);
    const std::string said = program_output({"convert", colour, "txt:-"});
    // "0,0: (r,g,b)" at the depth the header gives (8 or 16 bits).
    const size_t at = said.find("0,0: (");
    ASSERT_NE(at, std::string::npos) << said;
    int r = -1, g = -1, b = -1;
    ASSERT_EQ(std::sscanf(said.c_str() + at, "0,0: (%d,%d,%d)", &r, &g, &b), 3) << said;
    if (said.find(",65535,") != std::string::npos) r = (r + 128) / 257, g = (g + 128) / 257, b = (b + 128) / 257;
    EXPECT_NEAR(static_cast<int>(word & 0xff), r, 1) << colour;
    EXPECT_NEAR(static_cast<int>((word >> 8) & 0xff), g, 1) << colour;
    EXPECT_NEAR(static_cast<int>((word >> 16) & 0xff), b, 1) << colour;
  }
  send_message(t, kMsgDestroy);
}

}  // namespace
}  // namespace widgettest
