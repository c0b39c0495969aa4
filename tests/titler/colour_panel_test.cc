/*
 * Drives a colour panel through messages to the panel, its toggles and its preview, and checks the
 * value it gives back, the tools it opens and the pixels it shows. The panel holds one surface
 * value whose mode is constant, gradient, image or off. Toggles and set messages change the mode,
 * and a press on the preview opens the tool for that mode, which reports its changes to the panel.
 * Each test gets a new window and panel, with counting or loading functions swapped in where a
 * call must be observed or an image supplied. The swatch slots are global, so they are zeroed
 * before and after each test.
 */
#include "titler/tools/colour_panel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/demon_names.h"
#include "core/generic_demon.h"
#include "core/window_demon.h"
#include "image/image.h"
#include "image/synthetic_channels.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "support/render_services_kept.h"
#include "titler/startup_fixture.h"
#include "widgets/classes/widgets.h"

namespace orvane {
namespace {

int preview_draws = 0;
display_procedure real_preview_draw = nullptr;
// Counts a redraw and passes it on to the real procedure, which must be saved in real_preview_draw
// before this one is installed, or the call goes through null.
int counting_preview_draw(display_object* o) {
  ++preview_draws;
  return real_preview_draw(o);
}

int tool_sets = 0;
// Stands in for a tool's set procedure. It only counts, so the tool itself does not take the new
// value.
int counting_set(object*, void*, void*, void*) {
  ++tool_sets;
  return 0;
}

ImageObject* loaded = nullptr;
// Ignores its arguments and hands out whatever loaded points to, so a test chooses the image by
// setting loaded first.
ImageObject* load_the_image(image_state*, int, int, int, char*) { return loaded; }

// The image state is set up whatever the mode, since the value carries it along and a test may
// switch the mode to image afterwards.
surface_color constant(float r, float g, float b) {
  surface_color c{};
  c.mode = kSurfaceConstant;
  c.constant[0] = r, c.constant[1] = g, c.constant[2] = b;
  init_image_state(&c.image_source);
  return c;
}

// The corners are four RGB triples in the order top left, top right, bottom left, bottom right.
surface_color gradient(const float corners[12]) {
  surface_color c = constant(0, 0, 0);
  c.mode = kSurfaceGradient;
  std::memcpy(c.corners, corners, sizeof c.corners);
  return c;
}

class ColourPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(startup_test::start_titler(), 0);
    std::memset(swatch_slots, 0, sizeof swatch_slots);
    window = create_iris_window_demon(nullptr, 20, 600, 270, 290, "panel test", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    panel = ed_create_color_panel(20, 0, "Outline");
    ASSERT_NE(panel, nullptr);
    place_widget(panel, window, 10, 115);
    send_message(window, kMsgPop, inq_demon_god());
    p = static_cast<color_panel*>(panel->user_data);
    // The counters are globals and would otherwise carry over from the test before.
    preview_draws = 0;
    tool_sets = 0;
  }
  void TearDown() override {
    // The tools are closed before the images are destroyed, so no open tool is left showing an
    // image that is gone.
    ed_color_panel_destroy_tools(panel);
    for (ImageObject* i : owned) destroyImageObject(i);
    std::memset(swatch_slots, 0, sizeof swatch_slots);
  }
  void set(surface_color c) { send_message(panel, kMsgSetValue, nullptr, &c); }
  surface_color get() {
    surface_color out{};
    send_message(panel, kMsgGetValue, nullptr, &out);
    return out;
  }
  void press_preview() { send_message(p->preview, kMsgButton1Down); }
  void count_preview_draws() {
    real_preview_draw = p->preview->draw;
    p->preview->draw = counting_preview_draw;
  }
  // One pixel of the preview, in its window, as R, G, B.
  std::string pixel(int dx, int dy) {
    set_win_do(p->preview);
    // Boxes are in screen coordinates, so the window's origin is subtracted to get the position
    // that the read expects.
    const int x = p->preview->box[0] - window->box[0] + dx, y = p->preview->box[1] - window->box[1] + dy;
    uint8_t px[4] = {};
    gl_rect_read(x, y, x, y, px);
    // Red is the last of the four bytes read and blue the second, hence the indices 3, 2, 1 for R,
    // G, B.
    return std::to_string(px[3]) + " " + std::to_string(px[2]) + " " + std::to_string(px[1]);
  }
  iris_window_demon* window = nullptr;
  demon* panel = nullptr;
  color_panel* p = nullptr;
  // Images that a test made or got from the panel, destroyed at tear-down; each may be added only
  // once.
  std::vector<ImageObject*> owned;
};

TEST_F(ColourPanel, TheTogglesStackOffOnTopAndFollowTheSetMode) {
  // Screen y grows upwards, so the toggle higher in the stack has the larger box[1].
  EXPECT_GT(p->off_toggle->box[1], p->constant_toggle->box[1]);
  EXPECT_GT(p->constant_toggle->box[1], p->gradient_toggle->box[1]);
  EXPECT_GT(p->gradient_toggle->box[1], p->image_toggle->box[1]);
  const float corners[12] = {};
  const struct {
    surface_color value;
    toggleswitch* on;
  } cases[] = {{constant(1, 0, 0), p->constant_toggle},
               {gradient(corners), p->gradient_toggle},
               {[] {
                  surface_color c = constant(0, 0, 0);
                  c.mode = kSurfaceOff;
                  return c;
                }(),
                p->off_toggle}};
  for (const auto& k : cases) {
    set(k.value);
    // All four toggles are checked in each case, so the one for the new mode must go on and the
    // one before it must go off.
    for (toggleswitch* t : {p->constant_toggle, p->gradient_toggle, p->image_toggle, p->off_toggle})
      EXPECT_EQ(t->state, t == k.on ? 255 : 0) << t->label << " after mode " << k.value.mode;
    EXPECT_EQ(get().mode, k.value.mode);
  }
}

TEST_F(ColourPanel, AnEqualSetRedrawsNothingAndTellsNoTool) {
  const float corners[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
  set(gradient(corners));
  press_preview();
  ASSERT_NE(p->gradient_tool, nullptr);
  EXPECT_EQ(get_named_object("Outline gradient editor"), p->gradient_tool);
  // Replaced only after the tool is open, so the set messages that follow are counted and not
  // those of its opening.
  static_cast<generic_demon*>(p->gradient_tool)->procedures[kGenSet] = counting_set;
  count_preview_draws();
  // The value is read back from the panel, so the next set differs in nothing from what it already
  // holds.
  surface_color same = get();
  send_message(panel, kMsgSetValue, nullptr, &same);
  EXPECT_EQ(preview_draws, 0);
  EXPECT_EQ(tool_sets, 0);
  // One component going from 1 to 0.5 is enough to count as a change. The tool must then be told
  // exactly once, while the preview may redraw more than once.
  same.corners[0] = 0.5f;
  send_message(panel, kMsgSetValue, nullptr, &same);
  EXPECT_GT(preview_draws, 0);
  EXPECT_EQ(tool_sets, 1);
}

TEST_F(ColourPanel, ToolsOpenByModeAndCloseWhenTheModeMovesAway) {
  set(constant(0.2f, 0.4f, 0.6f));
  press_preview();
  ASSERT_NE(p->color_tool, nullptr);
  EXPECT_EQ(get_named_object("Outline Color"), p->color_tool);
  demon* first = p->color_tool;
  press_preview();  // pops the open one
  EXPECT_EQ(p->color_tool, first);

  // The tool reports each change to the preview, which takes it.
  float picked[3] = {0.25f, 0.5f, 0.75f};
  send_message(p->color_tool, kMsgSetValue, nullptr, picked);
  const surface_color taken = get();
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(taken.constant[k], picked[k], 1e-4) << k;

  const float corners[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
  set(gradient(corners));
  // Leaving constant mode closes the colour tool and clears the panel's pointer to it, so a later
  // press cannot reach a destroyed window.
  EXPECT_EQ(p->color_tool, nullptr);
  press_preview();
  ASSERT_NE(p->gradient_tool, nullptr);
  // An open gradient tool is given the new corners.
  const float next[12] = {0, 0, 0, 1, 1, 1, 0.5f, 0.5f, 0.5f, 0, 1, 1};
  set(gradient(next));
  float shown[12] = {};
  send_message(p->gradient_tool, kMsgGetValue, nullptr, shown);
  for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(shown[k], next[k]) << k;

  // A press on a toggle changes the mode directly; the colours stay.
  send_message(p->off_toggle, kMsgToggleOn);
  EXPECT_EQ(p->gradient_tool, nullptr);
  EXPECT_EQ(get().mode, kSurfaceOff);
  // Off mode has no tool, so a press opens nothing and all three pointers stay null.
  press_preview();
  EXPECT_EQ(p->color_tool, nullptr);
  EXPECT_EQ(p->gradient_tool, nullptr);
  EXPECT_EQ(p->image_tool, nullptr);
  send_message(p->gradient_toggle, kMsgToggleOn);
  EXPECT_EQ(get().mode, kSurfaceGradient);
  // The corners come back unchanged after a spell in off mode, so switching modes does not reset
  // them.
  EXPECT_EQ(std::memcmp(get().corners, next, sizeof next), 0);
}

TEST_F(ColourPanel, ImageModeWithoutAnImageGivesTransparentBlackOfTheEditWindowSize) {
  surface_color c = constant(0, 0, 0);
  c.mode = kSurfaceImage;
  set(c);
  const surface_color out = get();
  ASSERT_NE(out.image_source.image, nullptr);
  // The panel made this image on the first get, and the test takes on destroying it.
  owned.push_back(out.image_source.image);
  EXPECT_STREQ(out.image_source.image->name, "cons");
  int w = 0, h = 0;
  upref_get_view_window_res(&w, &h);
  EXPECT_EQ(out.image_source.image->bounds.width, w);
  EXPECT_EQ(out.image_source.image->bounds.height, h);
  // Room for four RGBA pixels. The first one starts as 1s, so zeros there can only come from the
  // read.
  uint8_t line[4 * 4] = {1, 1, 1, 1};
  getRgbaLine(out.image_source.image, 0, line, ImageBounds{0, 4, 0, 1});
  for (uint8_t b : line) EXPECT_EQ(b, 0);
  EXPECT_EQ(get().image_source.image, out.image_source.image);  // made once
}

// Without the render pipeline the panel's Image Tool is an empty window of
// its own, which keeps the state it is given but gives no image.
TEST_F(ColourPanel, WithoutTheRenderPipelineTheImageToolIsAnEmptyWindow) {
  // A local given an empty set of services, so it lasts until after the image tool is destroyed at
  // the end of the test.
  const support::render_panel_services_kept stand_ins({});
  surface_color c = constant(0, 0, 0);
  c.mode = kSurfaceImage;
  set(c);
  // Written straight into the panel's value, without a set message, so that the tool picks up the
  // path when the press opens it.
  std::snprintf(p->value.image_source.path, sizeof p->value.image_source.path, "/pictures/a");
  press_preview();
  ASSERT_NE(p->image_tool, nullptr);
  EXPECT_STREQ(static_cast<iris_window_demon*>(p->image_tool)->title, "Outline Image Tool");
  image_state shown{};
  send_message(p->image_tool, kMsgGetValue, nullptr, &shown);
  EXPECT_STREQ(shown.path, "/pictures/a");
  EXPECT_EQ(shown.image, nullptr);
  // "Y" tells the tool to accept. It has no image to give, so the panel falls back to its own
  // "cons" image.
  send_message(p->image_tool, kMsgSpecial, nullptr, const_cast<char*>("Y"));
  const surface_color out = get();
  ASSERT_NE(out.image_source.image, nullptr);
  owned.push_back(out.image_source.image);
  EXPECT_STREQ(out.image_source.image->name, "cons");
  // The tool is destroyed directly here, not through the panel. Were the panel's pointer not
  // cleared, tear-down would try to close the same tool again.
  send_message(p->image_tool, kMsgDestroy);
  EXPECT_EQ(p->image_tool, nullptr) << "the close call reaches the panel";
}

TEST_F(ColourPanel, TheImageToolTakesOneSwatchSlotAndItsAcceptedImageIsKept) {
  surface_color c = constant(0, 0, 0);
  c.mode = kSurfaceImage;
  set(c);
  press_preview();
  ASSERT_NE(p->image_tool, nullptr);
  EXPECT_EQ(get_named_object("Outline Image Tool"), p->image_tool);
  press_preview();
  EXPECT_STREQ(swatch_slots[0].name, "Outline");
  // Two presses have been made by now, and the empty second slot shows that the later one did not
  // claim another.
  EXPECT_STREQ(swatch_slots[1].name, "");

  // Another panel with a slot but no image yet.
  demon* fill = ed_create_color_panel(20, 0, "Fill");
  auto* f = static_cast<color_panel*>(fill->user_data);
  place_widget(fill, window, 10, 0);
  send_message(fill, kMsgSetValue, nullptr, &c);
  send_message(f->preview, kMsgButton1Down);
  EXPECT_STREQ(swatch_slots[1].name, "Fill");
  // Tear-down closes only the tools of the fixture's own panel, so this one's are closed here.
  ed_color_panel_destroy_tools(fill);

  // The stand-in tool gives no image: the "cons" fallback, state reset.
  std::snprintf(p->value.image_source.path, sizeof p->value.image_source.path, "/nowhere/x");
  send_message(p->image_tool, kMsgSpecial, nullptr, const_cast<char*>("Y"));
  surface_color out = get();
  ASSERT_NE(out.image_source.image, nullptr);
  owned.push_back(out.image_source.image);
  EXPECT_STREQ(out.image_source.image->name, "cons");
  EXPECT_STRNE(out.image_source.path, "/nowhere/x");
  ImageObject* pending[4] = {};
  // Starts at -1, so the 0 expected below must have been written by the call. The "cons" fallback
  // does not count as a pending image.
  int count = -1;
  swatch_mgr_images_pending(pending, &count);
  EXPECT_EQ(count, 0);

  const ImageBounds b{0, 8, 0, 8};
  const uint8_t red[4] = {255, 0, 0, 255};
  loaded = createConstantImageObject("picked", &b, kSubtypeRGBA, red);
  owned.push_back(loaded);
  // Copies the current services and replaces only the loader, so the others work as before. The
  // earlier set is put back straight after the message, ahead of any check.
  letter_pass_services with_image = current_letter_pass_services();
  with_image.load_vorn_image = load_the_image;
  const letter_pass_services before = install_letter_pass_services(with_image);
  send_message(p->image_tool, kMsgSpecial, nullptr, const_cast<char*>("Y"));
  install_letter_pass_services(before);
  EXPECT_EQ(get().image_source.image, loaded);
  swatch_mgr_images_pending(pending, &count);
  EXPECT_EQ(count, 1);
  // The value, the pending list and the swatch slot must all hold the loaded pointer itself, not a
  // copy of the image.
  EXPECT_EQ(pending[0], loaded);
  EXPECT_EQ(swatch_slots[0].image, loaded);
}

TEST_F(ColourPanel, ThePreviewShowsCornersInPlaceAndColoursTruncated) {
  const float corners[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
  set(gradient(corners));
  // The colours are inset by 10 pixels on each side, so 11 is just inside the left or bottom edge
  // and inner + 8 just inside the right or top one. The same width serves for both directions.
  const int inner = p->preview->box[2] - 20;
  // Next to each corner the colour is nearly the corner's.
  const auto near = [](std::string got, const char* want) {
    int g[3], w[3];
    std::sscanf(got.c_str(), "%d %d %d", &g[0], &g[1], &g[2]);
    std::sscanf(want, "%d %d %d", &w[0], &w[1], &w[2]);
    for (int k = 0; k < 3; ++k)
      if (std::abs(g[k] - w[k]) > 12) return got + " is not near " + want;
    return std::string();
  };
  EXPECT_EQ(near(pixel(11, inner + 8), "255 0 0"), "");         // 1 top left
  EXPECT_EQ(near(pixel(inner + 8, inner + 8), "0 255 0"), "");  // 2 top right
  EXPECT_EQ(near(pixel(11, 11), "0 0 255"), "");                // 3 bottom left
  EXPECT_EQ(near(pixel(inner + 8, 11), "255 255 255"), "");     // 4 bottom right

  // The values are scaled by 255 and cut off, not rounded: 0.999 gives 254.7 and shows 254, and
  // 0.5 gives 127.5 and shows 127.
  const struct {
    float value;
    const char* shown;
  } cases[] = {{1.0f, "255 255 255"}, {0.999f, "254 254 254"}, {0.5f, "127 127 127"}, {0.0f, "0 0 0"}};
  for (const auto& k : cases) {
    set(constant(k.value, k.value, k.value));
    EXPECT_EQ(pixel(50, 50), k.shown) << k.value;
  }
}

TEST_F(ColourPanel, DestroyingTheToolsClosesThemAndClearsTheSlots) {
  set(constant(1, 1, 1));
  press_preview();
  ASSERT_NE(p->color_tool, nullptr);
  // The panel outlives its tools, so its pointer must be cleared for the next press to open a new
  // tool instead of popping a destroyed one.
  ed_color_panel_destroy_tools(panel);
  EXPECT_EQ(p->color_tool, nullptr);
  press_preview();  // opens afresh
  EXPECT_NE(p->color_tool, nullptr);
}

}  // namespace
}  // namespace orvane
