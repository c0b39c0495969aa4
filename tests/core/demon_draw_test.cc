// Drawing procedures of display objects and demons, and start-up.

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "core/demon_draw.h"
#include "core/gl_internal.h"
#include "demon_test_support.h"

namespace demontest {
namespace {

// The slot of fonts_info that the fixture borrows; its size function is replaced for each test and
// the whole entry put back afterwards.
constexpr int kFakeFont = 19;

// Every character, the dots included, is 6 pixels wide and 10 high.
int six_wide(const char* text, int16_t out[2], int) {
  out[0] = static_cast<int16_t>(6 * std::strlen(text));
  out[1] = 10;
  return 1;
}

class DemonDrawTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    // The entry is saved after the base set-up and restored before the base tear-down, so the
    // toolkit itself starts and ends with its own entry.
    saved = fonts_info[kFakeFont];
    fonts_info[kFakeFont].size = six_wide;
  }
  void TearDown() override {
    fonts_info[kFakeFont] = saved;
    ToolkitTest::TearDown();
  }

  using rgb = std::array<int, 3>;

  // The colour of a screen pixel in window w.
  static rgb pixel(iris_window_demon* w, int x, int y) {
    // Reading is relative to the window, so its origin is subtracted: with the origin at 100,
    // screen x 120 is read at 20. The bytes arrive as alpha, blue, green, red, hence the reversed
    // indices in the result.
    gl_win_set(w->window);
    int ox = 0, oy = 0;
    gfx::getorigin(&ox, &oy);
    uint8_t abgr[4] = {0, 0, 0, 0};
    gfx::lrectread(x - ox, y - oy, x - ox, y - oy, abgr);
    return {abgr[3], abgr[2], abgr[1]};
  }

  // Looks the colour up in the colour map, so tests can name the index that was drawn with and
  // need no literal colour values.
  static rgb number(int n) {
    int16_t r, g, b;
    gl_unpack_color(gl_get_color_map_entry(nullptr, n, nullptr), &r, &g, &b);
    return {r, g, b};
  }

  font_entry saved{};
};

TEST_F(DemonDrawTest, TextClipsFromTheLeftBehindAnEllipsis) {
  struct row {
    const char* text;
    int width;
    bool ellipsis;
    const char* shown;
  };
  // At 6 pixels a character, abcdef needs 36. In 30 pixels the dots take 18 and leave 12, room for
  // ef; without dots five characters fit. At 17 the dots alone are too wide and nothing is shown,
  // while at 36 the text fits whole and gets no dots.
  const row rows[] = {
      {"abcdef", 30, true, "...ef"},  {"abcdef", 36, true, "abcdef"}, {"abcdef", 30, false, "bcdef"},
      {"x", 5, true, ""},             {"x", 5, false, ""},            {"", 100, true, ""},
      {"abcdef", 17, true, ""},       {"abcdef", 6, false, "f"},
  };
  for (const row& r : rows)
    EXPECT_EQ(clip_text_left(kFakeFont, r.text, r.width, r.ellipsis), r.shown)
        << r.text << " in " << r.width << (r.ellipsis ? " with" : " without") << " ellipsis";
  // Long texts have no working buffer to overflow.
  const std::string name = std::string(1000, 'd') + "/file.tif";
  // The dots leave 60 - 18 = 42 pixels, which is seven characters.
  EXPECT_EQ(clip_text_left(kFakeFont, name.c_str(), 60, true), "...ile.tif");
  std::string out = "old";
  iris_window_demon* w = window(0, 0, 400, 100);
  display_object* o = kid(w, 10, 10, 60, 12);
  const int16_t box[4] = {10, 10, 60, 12};
  draw_text_with_hilite_save_clipped(o, kFakeFont, name.c_str(), &out, box, 1);
  // The saved text replaces the old contents of out and is clipped to the box width of 60 without
  // an ellipsis, so ten characters remain.
  EXPECT_EQ(out, clip_text_left(kFakeFont, name.c_str(), 60, false));
  EXPECT_EQ(out, "d/file.tif");
}

TEST_F(DemonDrawTest, TheDefaultDemonLookIsADarkGreyBoxWithAnOutline) {
  iris_window_demon* w = window(100, 100, 200, 100);
  demon* d = kid(w, 120, 120, 40, 30);
  event draw = record(19);
  send_message(w, kMsgDemonDraw, nullptr, &draw);
  // The box covers 120 to 159 across and 120 to 149 up, so these two points are opposite corners
  // of the outline. One pixel further in, at 121, the fill has already begun.
  EXPECT_EQ(pixel(w, 120, 120), number(128));
  EXPECT_EQ(pixel(w, 159, 149), number(128));
  EXPECT_EQ(pixel(w, 121, 121), number(136));
  EXPECT_EQ(pixel(w, 140, 135), number(136));
  EXPECT_EQ(pixel(w, 105, 105), number(154));  // the window's own fill
  (void)d;
}

TEST_F(DemonDrawTest, BevelButtonsDrawOnlyOnAChange) {
  iris_window_demon* w = window(100, 100, 200, 100);
  demon* d = kid(w, 120, 120, 40, 30);
  // pixel() selects a window of its own accord, so the window is set again before each drawing
  // call.
  gl_set_win(w->window);
  hilite_bn(d);
  EXPECT_EQ(d->hilited, 255);
  const rgb hilited = pixel(w, 140, 135);
  gl_set_win(w->window);
  // draw_bn paints the raised look but leaves the hilited mark at 255. Picture and mark now
  // disagree, so if the next hilite_bn drew anything it would show in the pixel.
  draw_bn(d);
  EXPECT_EQ(d->hilited, 255);
  const rgb raised = pixel(w, 140, 135);
  EXPECT_NE(hilited, raised);
  gl_set_win(w->window);
  hilite_bn(d);  // already hilited: nothing drawn
  EXPECT_EQ(pixel(w, 140, 135), raised);
  gl_set_win(w->window);
  dehilite_bn(d);
  EXPECT_EQ(d->hilited, 0);
  gl_set_win(w->window);
  dehilite_bn(d);
  EXPECT_EQ(pixel(w, 140, 135), raised);
}

TEST_F(DemonDrawTest, ADottedCircleOfFivePointsDrawsFour) {
  iris_window_demon* w = window(100, 100, 200, 200);
  gl_set_win(w->window);
  gl_set_draw_value(132);
  draw_circle(200, 200, 20, 5);
  draw_circle(150, 150, 20, 1);  // nothing below two points
  const rgb white = number(132);
  // Angles 0, 1.57, 3.14 and 4.71, truncated toward zero.
  EXPECT_EQ(pixel(w, 220, 200), white);
  // The centre is added before truncation, which makes the dots uneven: 200 + 19.99 becomes 219 at
  // the top, while 200 - 19.99 is just over 180 and becomes 180 on the left.
  EXPECT_EQ(pixel(w, 200, 219), white);
  EXPECT_EQ(pixel(w, 180, 200), white);
  EXPECT_EQ(pixel(w, 199, 180), white);
  // This is where a dot at angle 0 would lie, had the circle of one point been drawn.
  EXPECT_NE(pixel(w, 170, 150), white);
}

TEST_F(DemonDrawTest, GlyphsUseTheBlockColoursByHiliteAndStyle) {
  iris_window_demon* w = window(100, 100, 300, 200);
  demon* d = kid(w, 150, 150, 20, 30);
  // The expected colours are offsets from the start of the demon's own colour block, so the test
  // holds wherever that block lies in the map.
  const int base = gl_get_color_map_index(nullptr, d->color_block);
  struct row {
    int hilited, alternative, offset;
  };
  // Without hilite both styles use offset 2; the style makes a difference just when hilited, 11
  // against 8.
  for (const row& r : {row{0, 0, 2}, row{255, 0, 11}, row{0, 1, 2}, row{255, 1, 8}}) {
    d->hilited = static_cast<int16_t>(r.hilited);
    GL_AlternativeDrawStyle = r.alternative;
    gl_set_win(w->window);
    gl_stop_draw(d);
    // s = 20 - 8 = 12: the square spans cx - 6 .. cx + 6 around (160, 165).
    EXPECT_EQ(pixel(w, 160, 165), number(base + r.offset)) << r.hilited << " " << r.alternative;
  }
  // The style is a global that the fixture does not reset, so it is put back here for the tests
  // that follow.
  GL_AlternativeDrawStyle = 0;
}

using SystemTest = ToolkitTest;

TEST_F(SystemTest, StartingTwiceChangesNothing) {
  demon* before = inq_demon_god();
  system_init();
  // The same root pointer shows that the second start did not build a new one.
  EXPECT_EQ(inq_demon_god(), before);
  EXPECT_EQ(inq_toolkit_initialised(), 255);
  EXPECT_EQ(god->box[2], 1280);
  EXPECT_EQ(god->box[3], 1024);
  EXPECT_TRUE(god->flags & kFlagVisible);
  EXPECT_TRUE(god->flags & kFlagInputEnabled);
}

TEST_F(SystemTest, AMissingUiFontFailsTheStartUp) {
  // The fixture has already started the toolkit, and starting it twice changes nothing, so it must
  // be ended and forgotten before a new start looks at the fonts.
  system_terminate();
  system_forget();
  gl_set_font_names_table("No-Such-Font-Anywhere", 10, "Helvetica", 10, "Helvetica", 10,
                          "Helvetica", 10, "Helvetica", 10);
  testing::internal::CaptureStderr();
  const int result = system_init();
  const std::string err = testing::internal::GetCapturedStderr();
  // The bad name has to be dropped before the second start below, which would otherwise look for
  // the same font again.
  gl_detail::forget_font_names();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(inq_toolkit_initialised(), 0);
  EXPECT_NE(err.find("unable to load fmfont No-Such-Font-Anywhere"), std::string::npos) << err;
  EXPECT_EQ(system_init(), 0);  // the built-in fonts load again
}

int batch() { return 1; }
std::vector<int> text_colours;
void note_text_colour(int r, int g, int b) { text_colours = {r, g, b}; }

TEST_F(SystemTest, InBatchModeTheRootIsHiddenButTakesInput) {
  system_terminate();
  system_forget();
  widget_services s{};
  s.get_batch_mode = batch;
  // The service must be in place before system_init, because the root gets its flags during the
  // start-up.
  install_widget_services(s);
  system_init();
  demon* root = inq_demon_god();
  EXPECT_FALSE(root->flags & kFlagVisible);
  EXPECT_TRUE(root->flags & kFlagInputEnabled);
}

TEST_F(SystemTest, PopUpColoursBeforeAnyWindowOnlyReachThePullDowns) {
  widget_services s{};
  s.pulldown_set_text_color = note_text_colour;
  install_widget_services(s);
  // Remembered to show that, with no window open, the colour goes to the pull-down service and
  // leaves the overlay table as it was.
  const int16_t before = overlay_colors[2][0];
  gl_set_pup_color(2, 1, 2, 3);
  EXPECT_EQ(text_colours, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(overlay_colors[2][0], before);
  window(100, 100, 50, 50);
  gl_set_pup_color(2, 9, 8, 7);
  EXPECT_EQ(text_colours, (std::vector<int>{9, 8, 7}));
  // With a window open the colour can be set for real, and the draw mode must be 0 again
  // afterwards so that later drawing goes to the normal planes.
  EXPECT_EQ(gl_get_draw_mode(), 0);
}

}  // namespace
}  // namespace demontest
