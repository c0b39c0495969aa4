// The render setup record's queries at their edges: which resolution the
// background dialog takes, which surfaces count as the background, the
// matte alpha and the two preference toggles.
#include <gtest/gtest.h>

#include "image/image.h"
#include "render_output/render_setup.h"
#include "keyframer/warp_keys.h"
#include "titler/tools/background.h"

namespace orvane::rendering {
namespace {

// Each case writes the process-wide patchbay record, or the warp and feedback switches beside it,
// and then asks the render setup queries about it. The answers are compared with tables of rows
// whose inputs mostly differ in one respect. Because that state outlives a case, the fixture
// clears it on both sides of every test and puts the warp switch back to what it found. Surfaces
// come from two small builders, so a row states only what matters to it.
class RenderSetup : public testing::Test {
 protected:
  void SetUp() override {
    render_setup_forget();
    previous_warp_switch_ = keyframing::inq_warp_mesh_on_text_mode();
  }
  void TearDown() override {
    keyframing::set_warp_mesh_on(previous_warp_switch_);
    titler_background_forget();
    render_setup_forget();
  }
  // With no titler started the switch alone puts the mesh in effect.
  void warp_mesh_on() {
    keyframing::set_warp_mesh_on(1);
    // A failed ASSERT returns from this helper only, so the calling test would carry on.
    ASSERT_TRUE(keyframing::inq_warp_mesh_on());
  }
  static surface_color gradient(float corner_base, int extent = kMapWipeLetters) {
    surface_color s{};
    s.mode = kSurfaceGradient;
    // Twelve distinct values, so that a swapped or skipped entry would show: a base of 0.1 runs
    // from 0.1 to 0.65.
    for (int i = 0; i < 12; ++i) s.corners[i] = corner_base + 0.05f * static_cast<float>(i);
    s.map_extent = extent;
    return s;
  }
  static surface_color of_mode(int mode, ImageObject* image = nullptr, int extent = kMapWipeLetters) {
    surface_color s{};
    s.mode = mode;
    s.image_source.image = image;
    s.map_extent = extent;
    return s;
  }
  int previous_warp_switch_ = 0;
};

TEST_F(RenderSetup, OnlyTheDiskKindAsksTheDiskSetupWhetherToUseTheInputSize) {
  // Rows of the other kinds keep same_as_input at 0, so their answer of 1 cannot come from the
  // flag. Even a kind of -3 answers 1.
  const struct { int32_t kind, same_as_input, answer; } rows[] = {
      {kTargetWindow, 0, 1}, {kTargetDisk, 0, 0},     {kTargetDisk, 1, 1},
      {kTargetRecorder, 0, 1}, {kTargetVideoFramer, 0, 1}, {-3, 0, 1},
  };
  patchbay.target.disk.width = 512;
  patchbay.target.disk.height = 384;
  for (const auto& r : rows) {
    patchbay.target.kind = r.kind;
    patchbay.target.disk.same_as_input = r.same_as_input;
    EXPECT_EQ(render_patchbay_use_input_res(), r.answer) << r.kind << " " << r.same_as_input;
    int w = 0, h = 0;
    render_patchbay_get_resolution(&w, &h);
    EXPECT_EQ(w, 512) << "whatever the kind";
    EXPECT_EQ(h, 384);
  }
}

TEST_F(RenderSetup, ASurfaceIsTheBackgroundByItsCornersOrItsVeryImage) {
  ImageObject shown{}, other{};
  surface_color& b = patchbay.background.color;
  b = gradient(0.1f);
  b.constant[0] = 0.9f;
  // The background's mode stays gradient for the whole table, yet the row with the same image
  // expects 1: an image is compared without regard to the background's mode.
  b.image_source.image = &shown;

  surface_color blue_corner = gradient(0.1f);
  // Only the last of the twelve values moves, from 0.65 to 1.15, so a comparison that stops early
  // would wrongly match.
  blue_corner.corners[11] += 0.5f;
  surface_color other_constant = gradient(0.1f);
  other_constant.constant[0] = 0.2f;
  surface_color constant_like_it = of_mode(kSurfaceConstant);
  // The same constant colour as the background's, and still no match: constant surfaces answer 0.
  constant_like_it.constant[0] = 0.9f;
  const struct { const char* name; surface_color s; int answer; } rows[] = {
      {"gradient, other constant colour", other_constant, 1},
      {"gradient, last corner's blue differs", blue_corner, 0},
      {"gradient, not Wipe Letters", gradient(0.1f, 0), 0},
      {"constant", constant_like_it, 0},
      {"off", of_mode(kSurfaceOff), 0},
      {"image, the same object", of_mode(kSurfaceImage, &shown), 1},
      {"image, another object", of_mode(kSurfaceImage, &other), 0},
      {"image, the same object, not Wipe Letters", of_mode(kSurfaceImage, &shown, 0), 0},
  };
  for (const auto& r : rows) EXPECT_EQ(surface_is_background(&r.s), r.answer) << r.name;

  // Two null pointers compare equal, so the query has to rule out a missing image before
  // comparing.
  b.image_source.image = nullptr;
  const surface_color no_image = of_mode(kSurfaceImage);
  EXPECT_EQ(surface_is_background(&no_image), 0) << "neither holds an image";
}

TEST_F(RenderSetup, BoundsEqualTheBackgroundNeverWhileTheWarpMeshIsOn) {
  // The order is x0, width, y0, height: 64 x 48 against 32 x 48, which differ in width alone.
  const ImageBounds size{0, 64, 0, 48}, smaller{0, 32, 0, 48};
  ImageObject* under = CreateImageObject("under", &size);
  ImageObject* same = CreateImageObject("same", &size);
  ImageObject* narrow = CreateImageObject("narrow", &smaller);
  titler_set_bg_image_nodraw(nullptr, under);  // the image the renderer draws over
  patchbay.background.color = of_mode(kSurfaceImage, under);

  const struct { const char* name; surface_color s; int answer; } rows[] = {
      {"gradient", gradient(0.3f), 1},
      {"gradient, not Wipe Letters", gradient(0.3f, 0), 0},
      {"image of the background's size", of_mode(kSurfaceImage, same), 1},
      {"image of another width", of_mode(kSurfaceImage, narrow), 0},
      {"constant", of_mode(kSurfaceConstant), 0},
      {"off", of_mode(kSurfaceOff), 0},
  };
  // The gradient row expects 1 although the background is an image here; a gradient needs no
  // matching corners or size.
  for (const auto& r : rows) EXPECT_EQ(surface_bounds_equal_background(&r.s), r.answer) << r.name;

  patchbay.background.color.image_source.image = nullptr;
  const surface_color sized = of_mode(kSurfaceImage, same);
  EXPECT_EQ(surface_bounds_equal_background(&sized), 0) << "the background holds no image";

  warp_mesh_on();
  // The background image is back in place, so the rows that gave 1 before can turn to 0 only
  // through the warp switch.
  patchbay.background.color = of_mode(kSurfaceImage, under);
  for (const auto& r : rows) EXPECT_EQ(surface_bounds_equal_background(&r.s), 0) << "warp on: " << r.name;
  destroyImageObject(same);
  destroyImageObject(narrow);
}

TEST_F(RenderSetup, MatteAlphaComesFromTheMatteFileOrFeedback) {
  const struct { int16_t matte_file; int32_t feedback_on; int16_t answer; } rows[] = {
      {0, 0, 0}, {255, 0, 1}, {0, 1, 1}, {255, 1, 1}};
  // A matte_file of 255 still answers 1, not 255: the result is a plain 0 or 1.
  for (const auto& r : rows) {
    patchbay.target.matte_file = r.matte_file;
    render_feedback_on = r.feedback_on;
    EXPECT_EQ(inq_matte_alpha_target(), r.answer) << r.matte_file << " " << r.feedback_on;
  }
}

TEST_F(RenderSetup, ThePreferenceTogglesFlipBetweenZeroAndOne) {
  // Bevelling starts at 255 rather than 1. The first toggle takes it to 0 and the next to 1, so
  // 255 does not come back and code must test for non-zero.
  EXPECT_EQ(renderer_bevelling, 255);
  EXPECT_EQ(bitmap_rendering, 0);
  const int16_t bevelling[] = {0, 1, 0};
  for (int16_t expected : bevelling) {
    toggle_renderer_bevelling();
    EXPECT_EQ(renderer_bevelling, expected);
  }
  const int16_t bitmaps[] = {1, 0};
  for (int16_t expected : bitmaps) {
    toggle_bitmap_rendering();
    EXPECT_EQ(bitmap_rendering, expected);
  }
}

}  // namespace
}  // namespace orvane::rendering
