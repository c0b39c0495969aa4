/*
 * Checks what a letter gets besides its shape: the colours and normals of its outline band, the
 * texture rectangle a gradient is spread over, and the gross box that takes in band and shadow.
 * The fixture builds each title on a font made from one polygon, so the expected values follow
 * from plain geometry. It also installs a keyframer service table whose camera and warp answers
 * come from two globals, which have to be set before the letter function that asks for them is
 * called. Teardown puts the former table back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "letters/outline.h"
#include "letters/passes.h"
#include "letters/services.h"
#include "letters/title_fixture.h"
#include "text/render_channels.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

// The service table takes plain function pointers, which can't capture the fixture, so its camera
// and the warp switch pass through globals. SetUp resets both, which keeps one test's values out
// of the next.
camera* keyframer_camera = nullptr;
camera* keyframer_camera_answer() { return keyframer_camera; }
int warp_on = 0;
int warp_answer() { return warp_on; }

// Corners run counterclockwise from angle 0. Four sides of radius 20 about (50, 50) give (70, 50),
// (50, 70), (30, 50) and (50, 30), a box 40 wide.
std::vector<vector> polygon(int sides, float radius, vector centre) {
  std::vector<vector> p;
  for (int i = 0; i < sides; ++i) {
    const double a = 2 * M_PI * i / sides;
    p.push_back({centre.x + radius * static_cast<float>(std::cos(a)), centre.y + radius * static_cast<float>(std::sin(a)), 0});
  }
  return p;
}

class ColoursTest : public testing::Test {
 protected:
  void SetUp() override {
    cam_ = make_render_camera();
    keyframer_camera = cam_;
    warp_on = 0;
    keyframer_services k = {};
    k.get_keyframer_camera = keyframer_camera_answer;
    k.inq_warp_mesh_on = warp_answer;
    saved_ = install_keyframer_services(k);
  }
  void TearDown() override {
    // Titles go before the fonts they were made with, and the saved services return last, so the
    // test's table stays in place while the objects are torn down.
    for (title& t : titles_) t.destroy();
    for (font* f : fonts_) send_message(&f->base.header, kMsgDestroy);
    send_message(&cam_->base.header, kMsgDestroy);
    install_keyframer_services(saved_);
  }
  // A deque keeps its elements in place as it grows, so a returned reference stays valid after
  // further calls. Each call makes a font of its own for codes 13 to 126, which the fixture
  // destroys.
  title& typed(const char* text, const surface& look, const std::vector<vector>& loop, vector at = {100, 100, 0}) {
    fonts_.push_back(make_font_object(13, 126, 1000, {loop}));
    titles_.push_back(make_title(fonts_.back(), text, 1000, at, look));
    return titles_.back();
  }
  // Sets just the first colour component, the one the tests read. A positive thickness lays the
  // band inward, a negative one outward.
  static surface outlined(int mode, int bevel) {
    surface s = default_surface();
    s.outline.color.mode = mode;
    s.outline.color.constant[0] = 0.5f;
    s.outline.bevel = static_cast<int16_t>(bevel);
    s.outline.thickness = 2;
    return s;
  }
  camera* cam_ = nullptr;
  keyframer_services saved_;
  std::deque<title> titles_;
  std::vector<font*> fonts_;
};

TEST_F(ColoursTest, ConstantFlatBandGetsItsColourAndNoNormals) {
  title& t = typed("A", outlined(kSurfaceConstant, 0), polygon(4, 20, {50, 50, 0}));
  letter* l = t.letters[0];
  const float* c = letter_get_outline_colors(l, cam_, 0);
  ASSERT_NE(c, nullptr);
  // Four corners with four band vertices each make 16 colours of three floats, and 3 * i is the
  // first component of colour i.
  for (int i = 0; i < 4 * 4; ++i) EXPECT_FLOAT_EQ(c[3 * i], 0.5f) << i;
  EXPECT_EQ(l->display_buffers[2], nullptr);
}

TEST_F(ColoursTest, BevelledBandGetsNormalsAndIsLitOnlyWhenAsked) {
  for (int light : {0, 255}) {
    SCOPED_TRACE(light);
    title& t = typed("A", outlined(kSurfaceConstant, 1), polygon(16, 20, {50, 50, 0}));
    letter* l = t.letters[0];
    const float* c = letter_get_outline_colors(l, cam_, light);
    ASSERT_NE(c, nullptr);
    const vector* n = static_cast<const vector*>(l->display_buffers[2]);
    ASSERT_NE(n, nullptr);
    bool lit = false;
    for (int i = 0; i < 16; ++i) {
      // A 16-gon turns by 22.5 degrees, inside the smoothing threshold:
      // each pair of normals is one.
      EXPECT_FLOAT_EQ(n[4 * i].x, n[4 * i + 1].x);
      EXPECT_FLOAT_EQ(n[4 * i + 2].y, n[4 * i + 3].y);
      EXPECT_NEAR(vector_length(&n[4 * i]), 1.0f, 1e-5);
      // Vertex k of side i starts at float 3 * (4 * i + k). One value off 0.5 is enough to count
      // as lit, so with light 0 all 64 vertices must keep the constant.
      for (int k = 0; k < 4; ++k) lit |= std::fabs(c[12 * i + 3 * k] - 0.5f) > 1e-4f;
    }
    EXPECT_EQ(lit, light != 0);
  }
  // A square turns by 90 degrees: the pairs differ.
  title& sq = typed("A", outlined(kSurfaceConstant, 1), polygon(4, 20, {50, 50, 0}));
  letter_get_outline_colors(sq.letters[0], cam_, 0);
  const vector* n = static_cast<const vector*>(sq.letters[0]->display_buffers[2]);
  EXPECT_GT(std::fabs(n[0].x - n[1].x) + std::fabs(n[0].y - n[1].y), 0.1f);
}

TEST_F(ColoursTest, NoColoursWithoutACharacter) {
  title& t = typed("A", outlined(kSurfaceConstant, 1), polygon(4, 20, {50, 50, 0}));
  letter* l = t.letters[0];
  l->character_code = 127;  // past the font
  EXPECT_EQ(letter_get_outline_colors(l, cam_, 0), nullptr);
  character empty = {};
  // 'A' is in the font again, so a null result now shows that the empty external character is used
  // instead of the font's.
  l->character_code = 'A';
  l->external_character = &empty;
  EXPECT_EQ(letter_get_outline_colors(l, cam_, 0), nullptr);
  EXPECT_EQ(l->outline_colors, nullptr);
  EXPECT_EQ(l->display_buffers[2], nullptr);
  // The local character ends with this scope, while the letter lives on until TearDown.
  l->external_character = nullptr;
}

TEST_F(ColoursTest, TextureRectanglesFollowTheMapExtent) {
  surface s = default_surface();
  s.fill.color.mode = kSurfaceGradient;
  s.fill.color.map_extent = kMapSelectedLetters;
  title& t = typed("AAA", s, polygon(4, 20, {50, 50, 0}));
  // Switch 2 makes the block show one surface for all its letters. Edits made through t.look()
  // below take effect when the coordinates are assigned again.
  int32_t sw = 2;
  send_message(t.block_object(), kMsgBlockSetGlobalSurface, nullptr, &sw);
  text_block_assign_uv_coords(t.block);
  const float* first = t.letters[0]->fill_uv_rect;
  const float* last = t.letters[2]->fill_uv_rect;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_FLOAT_EQ(first[0], 0);
  EXPECT_FLOAT_EQ(last[3], 1);
  // Letters 40 wide advancing by 500: the boxes are disjoint slices.
  EXPECT_NEAR(first[3], 40.0f / (2 * 500 + 40), 1e-4);
  // The second letter starts at 500 / 1040 = 0.481, far past the first one's end at 40 / 1040 =
  // 0.038.
  EXPECT_LT(first[3], t.letters[1]->fill_uv_rect[0]);
  // Each letter: the unit square wherever it stands.
  t.look().fill.color.map_extent = kMapEachLetter;
  text_block_assign_uv_coords(t.block);
  const float unit[6] = {0, 0, 0, 1, 1, 0};
  for (letter* l : t.letters)
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(l->fill_uv_rect[k], unit[k]);
  // Wiping: the camera window; a letter outside it is clamped.
  t.look().fill.color.map_extent = kMapWipeLetters;
  // The first letter spans x 130 to 170. Seen from x = -400 it lies wholly beyond the window's far
  // u side, so both its edges clamp to 1.
  vector away = {-400, 100, 1000};
  send_message(&cam_->base.header, kMsgSetPosition, nullptr, &away);
  text_block_assign_uv_coords(t.block);
  EXPECT_FLOAT_EQ(t.letters[0]->fill_uv_rect[0], 1);
  EXPECT_FLOAT_EQ(t.letters[0]->fill_uv_rect[3], 1);
}

TEST_F(ColoursTest, RectanglesInterpolateOnlyUnderStyleKeys) {
  title& t = typed("AA", default_surface(), polygon(4, 20, {50, 50, 0}));
  surface each = default_surface(), selected = default_surface();
  selected.fill.color.map_extent = kMapSelectedLetters;
  letter* l = t.letters[0];
  extent box = {100, 100, 0, 300, 200, 0};
  for (int sw : {1, 0}) {
    SCOPED_TRACE(sw);
    t.block->surface_switch = sw;
    // The boxes span x 100 to 300 and the letter 130 to 170, so its u under selected-letters
    // mapping runs from 0.15 to 0.35. Halfway from the unit square that gives 0.075 and 0.675;
    // with switch 0 the rectangle stays at 0 to 1.
    letter_get_uv_extents(l, cam_, &box, &box, &box, &each, &selected, 0.5f, &each, nullptr, 0, &each, nullptr, 0,
                          &each);
    extent e;
    send_message(&l->base.header, kMsgGetExtent, nullptr, &e);
    const float selected_min_u = (e.min_x - 100) / 200, selected_max_u = (e.max_x - 100) / 200;
    EXPECT_NEAR(l->fill_uv_rect[0], sw == 1 ? selected_min_u / 2 : 0, 1e-5);
    EXPECT_NEAR(l->fill_uv_rect[3], sw == 1 ? (1 + selected_max_u) / 2 : 1, 1e-5);
  }
}

TEST_F(ColoursTest, GrossExtentsCoverBandsAndWarpedPoints) {
  surface s = default_surface();
  s.outline.color.mode = kSurfaceConstant;
  s.outline.thickness = 4;
  title& t = typed("A", s, polygon(7, 20, {50, 50, 0}));
  letter* l = t.letters[0];
  extent plain, outline;
  send_message(&l->base.header, kMsgGetExtent, nullptr, &plain);
  letter_get_outline_extent(l, &outline);
  EXPECT_EQ(std::memcmp(&plain, &outline, sizeof plain), 0);  // an inward band adds nothing
  // With the warp mesh on, the gross box is the box of every outline point,
  // tighter than the box's corners for a heptagon.
  t.look().outline.color.mode = kSurfaceOff;
  warp_on = 1;
  extent g;
  letter_get_gross_extent(l, &g, t.attribute, cam_, 0);
  // Size 1000 on a 1000-unit font leaves font units unscaled, so adding the title's position of
  // 100 places these points in the world.
  const std::vector<vector> points = polygon(7, 20, {50, 50, 0});
  float lo = 1e9f, hi = -1e9f, left = 1e9f;
  for (const vector& p : points) lo = std::min(lo, p.y), hi = std::max(hi, p.y), left = std::min(left, p.x);
  EXPECT_NEAR(g.min_y, 100 + lo, 1e-3);
  EXPECT_NEAR(g.max_y, 100 + hi, 1e-3);
  // An outward band of 4 reaches past the points.
  warp_on = 0;
  t.look().outline.color.mode = kSurfaceConstant;
  t.look().outline.thickness = -4;
  letter_get_gross_extent(l, &g, t.attribute, cam_, 0);
  EXPECT_LT(g.min_y, 100 + lo - 3.9f);
  // The heptagon's left side is a vertical edge, which a band of 4 moves out by 4; 3.9 leaves room
  // for rounding.
  EXPECT_LT(g.min_x, 100 + left - 3.9f);
  // Shifted by the shadow offset and widened by the soft margin (3 pixels).
  t.look().dropshadow.color.mode = kSurfaceConstant;
  t.look().dropshadow.soft_shadow_on = 1;
  extent shifted;
  letter_get_gross_extent(l, &shifted, t.attribute, cam_, 1);
  // The shadow offset is -9 on both axes and the margin widens every side: a minimum moves by -9 -
  // 3 = -12, a maximum by -9 + 3 = -6. g still holds the box with the outward band, so the shadow
  // must include that band too.
  EXPECT_NEAR(shifted.min_x, g.min_x - 9 - 3, 1e-3);
  EXPECT_NEAR(shifted.max_y, g.max_y - 9 + 3, 1e-3);
}

}  // namespace
}  // namespace orvane
