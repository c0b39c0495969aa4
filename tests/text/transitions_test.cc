/*
 * Checks the functions that blend one surface colour into another, and the choice between them.
 * Two tables hold them, one writing RGB for display and one writing RGBA for rendering; up to 15
 * the index is four times the from category plus the to category, counting off, constant, gradient
 * and image from 0. The fixture keeps one colour per category beside the values expected of it,
 * and the tests compare table entries with a plain linear blend of those. The choice also depends
 * on installed services, which its test swaps and puts back.
 */
#include "text/transitions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "image/channel.h"
#include "image/image.h"
#include "image/synthetic_channels.h"
#include "letters/letter_fixtures.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "text_style/surface.h"

namespace orvane {
namespace {

// One surface colour per category, with the RGBA each family sees at
// (u, v) = (0.25, 0.75) and at the output pixel (x, y) = (3, 5).
struct colour_case {
  // A colour together with what sampling it should give. The channel is null where there is no
  // image to read, for off and constant. For a gradient, uv holds the display family's RGB, and
  // the render family's values are kept apart in the fixture.
  surface_color colour;
  ChannelObject* channel;
  float uv[4];
  float xy[4];
};

// Builds the two images first, because the gradient and image cases borrow channels from them.
// Those images therefore have to live until the test is over.
class TransitionsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Eight pixels each way, so pixel (3, 5) corresponds to u = 3/8 and v = 5/8.
    const ImageBounds bounds = {0, 8, 0, 8};
    // Constant image: A, B, G, R bytes.
    const uint8_t abgr[4] = {128, 51, 102, 204};
    constant_image_ = CreateConstantImageObject(nullptr, &bounds, kSubtypeRGBA, abgr);
    // Gradient image whose colour runs with y only: bottom black, top white.
    const double black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 0};
    // All four components differ between the two end colours, so a wrong alpha shows as well as a
    // wrong colour.
    gradient_image_ = CreateGradientImageObject(nullptr, &bounds, kSubtypeRGBA, white, black, black, white,
                                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(constant_image_, nullptr);
    ASSERT_NE(gradient_image_, nullptr);
    surface base = testing_fixtures::default_surface();
    // The zeros are not compared with anything: where one side is off, the tests expect the values
    // of the other.
    off_ = {base.fill.color, nullptr, {}, {}};
    off_.colour.mode = kSurfaceOff;
    // A constant colour has three components, and rendering gives it alpha 1, hence the fourth
    // value.
    constant_ = {base.fill.color, nullptr, {0.2f, 0.4f, 0.6f, 1}, {0.2f, 0.4f, 0.6f, 1}};
    constant_.colour.mode = kSurfaceConstant;
    constant_.colour.constant[0] = 0.2f;
    constant_.colour.constant[1] = 0.4f;
    constant_.colour.constant[2] = 0.6f;
    // The display family reads a gradient's corners; the render family its
    // gradient image's channel.
    gradient_ = {base.fill.color, getImageChannel(gradient_image_, kSubtypeRGBA), {}, {}};
    gradient_.colour.mode = kSurfaceGradient;
    const float corners[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
    std::copy(corners, corners + 12, gradient_.colour.corners);
    float rgb[3];
    // The expected value comes from the function that samples the gradient, so the table tests
    // check the blending; NamedCases checks the sampling at two corners.
    surface_color_at_uv(&gradient_.colour, 0.25f, 0.75f, rgb);
    std::copy(rgb, rgb + 3, gradient_.uv);
    double s[4];
    ASSERT_TRUE(gradient_.channel->methods->GetNormalized(gradient_.channel, 0.25, 0.75, s));
    // The channel delivers A, B, G, R, so the order is reversed to get RGBA.
    render_uv_gradient_[0] = float(s[3]);
    render_uv_gradient_[1] = float(s[2]);
    render_uv_gradient_[2] = float(s[1]);
    render_uv_gradient_[3] = float(s[0]);
    image_ = {base.fill.color, getImageChannel(constant_image_, kSubtypeRGBA),
              {204 / 255.0f, 102 / 255.0f, 51 / 255.0f, 128 / 255.0f},
              {204 / 255.0f, 102 / 255.0f, 51 / 255.0f, 128 / 255.0f}};
    image_.colour.mode = kSurfaceImage;
    // Display functions are given no channel, so they have to find the image through the colour
    // itself.
    image_.colour.image_source.image = constant_image_;
  }
  void TearDown() override {
    destroyImageObject(constant_image_);
    destroyImageObject(gradient_image_);
  }
  const colour_case& of_category(int c) const {
    return c == 0 ? off_ : c == 1 ? constant_ : c == 2 ? gradient_ : image_;
  }
  // What the render family sees of a side at (u, v).
  void render_uv(int category, float* out) const {
    const colour_case& c = of_category(category);
    // A gradient is the one category whose rendered values differ from the display ones: they come
    // from its image, not from its corners.
    if (category == 2) std::copy(render_uv_gradient_, render_uv_gradient_ + 4, out);
    else std::copy(c.uv, c.uv + 4, out);
  }
  ImageObject* constant_image_ = nullptr;
  ImageObject* gradient_image_ = nullptr;
  colour_case off_, constant_, gradient_, image_;
  float render_uv_gradient_[4] = {};
};

TEST_F(TransitionsTest, DisplayEntriesRunFromTheFromSideToTheToSide) {
  for (int index = 0; index < kDisplayTransitions; ++index) {
    // Index 6, for example, gives f = 1 and g = 2, from constant to gradient.
    const int f = index / 4, g = index % 4;
    SCOPED_TRACE(index);
    // Going from off to off has no function, so a caller must test for index 0 before calling
    // through the table.
    if (index == 0) {
      EXPECT_EQ(display_transition_table[0], nullptr);
      continue;
    }
    const colour_case &from = of_category(f), &to = of_category(g);
    for (float t : {0.0f, 0.5f, 1.0f}) {
      float rgb[3] = {-1, -1, -1};
      display_transition_table[index](&from.colour, &to.colour, t, 0.25f, 0.75f, rgb);
      for (int i = 0; i < 3; ++i) {
        // A side that is off contributes nothing: the other side shows alone.
        const float a = f == 0 ? to.uv[i] : from.uv[i];
        // With one side off, a and b are equal and t has no effect on the colour. The fade itself
        // is in the alpha that choose_transition_two_keys returns.
        const float b = g == 0 ? from.uv[i] : to.uv[i];
        EXPECT_NEAR(rgb[i], a + t * (b - a), 1e-6) << "t " << t << " component " << i;
      }
    }
  }
}

TEST_F(TransitionsTest, RenderEntriesBlendColourAndAlpha) {
  // Entries from 16 on read the image at the output pixel and not at (u, v), so they have a test
  // of their own.
  for (int index = 1; index < 16; ++index) {
    const int f = index / 4, g = index % 4;
    SCOPED_TRACE(index);
    const colour_case &from = of_category(f), &to = of_category(g);
    for (float t : {0.0f, 0.5f, 1.0f}) {
      float rgba[4] = {-1, -1, -1, -1};
      render_transition_table[index](&from.colour, &to.colour, from.channel, to.channel, t, 3, 5, 0.25f, 0.75f,
                                     rgba);
      float a[4], b[4];
      render_uv(f == 0 ? g : f, a);
      render_uv(g == 0 ? f : g, b);
      // Index 13 at t = 0.5 goes from the image to the constant: red is halfway from 204/255 = 0.8
      // to 0.2, so 0.5, and alpha halfway from 128/255 to 1, about 0.75.
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(rgba[i], a[i] + t * (b[i] - a[i]), 1e-6) << "t " << t << " i " << i;
    }
  }
  EXPECT_EQ(render_transition_table[0], nullptr);
}

TEST_F(TransitionsTest, ScreenPositionVariantsReadThePixelAndClampOffTheChannel) {
  // The gradient image's pixel at row 5 against the same row through (x, y).
  ChannelObject* g = gradient_.channel;
  double s[4];
  ASSERT_TRUE(g->methods->GetNormalized(g, 3.0 / 8, 5.0 / 8, s));
  const float row5[4] = {float(s[3]), float(s[2]), float(s[1]), float(s[0])};
  // 0.99 * 8 = 7.92 still lies in the last of the eight rows, so this is the value expected for a
  // pixel far above the image.
  ASSERT_TRUE(g->methods->GetNormalized(g, 0.99, 0.99, s));
  const float top[4] = {float(s[3]), float(s[2]), float(s[1]), float(s[0])};
  ASSERT_TRUE(g->methods->GetNormalized(g, 0, 0, s));
  const float bottom[4] = {float(s[3]), float(s[2]), float(s[1]), float(s[0])};
  const surface_color& im = image_.colour;
  const surface_color& c = constant_.colour;
  struct row {
    int index;
    ChannelObject *fc, *tc;
    float x, y, t;
    // The expected ends of the blend. Where a side is off, both point at the other side's values,
    // so t makes no difference.
    const float* expect_from;
    const float* expect_to;
  };
  const float* cst = constant_.uv;
  const float* img = image_.uv;
  const row rows[] = {
      {16, nullptr, g, 3, 5, 0.5f, row5, row5},
      {17, nullptr, g, 3, 5, 0.5f, cst, row5},
      {18, image_.channel, g, 3, 5, 0.25f, img, row5},
      {19, image_.channel, g, 3, 5, 1.0f, img, row5},
      {20, g, g, 3, 5, 0.5f, row5, row5},
      {21, g, nullptr, 3, 5, 0.0f, row5, row5},
      {22, g, nullptr, 3, 5, 0.5f, row5, cst},
      {23, g, image_.channel, 3, 5, 0.5f, row5, img},
      {24, g, image_.channel, 3, 5, 0.0f, row5, img},
      // Off the channel: the nearest row.
      {21, g, nullptr, 3, 900, 0.0f, top, top},
      {21, g, nullptr, -40, -7, 0.0f, bottom, bottom},
  };
  // The calls pass v = 0.75, which is row 6 of 8, while most rows ask for y = 5. An entry that
  // sampled by (u, v) would read another row of the gradient.
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.index << " at " << r.x << "," << r.y);
    float rgba[4] = {-1, -1, -1, -1};
    // Only entry 17 starts from a constant.
    render_transition_table[r.index](r.index == 17 ? &c : &im, &c, r.fc, r.tc, r.t, r.x, r.y, 0.25f, 0.75f, rgba);
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(rgba[i], r.expect_from[i] + r.t * (r.expect_to[i] - r.expect_from[i]), 1e-6) << i;
  }
}

TEST_F(TransitionsTest, NamedCases) {
  surface_color red = constant_.colour, blue = constant_.colour;
  red.constant[0] = 1, red.constant[1] = 0, red.constant[2] = 0;
  blue.constant[0] = 0, blue.constant[1] = 0, blue.constant[2] = 1;
  float rgb[3], rgba[4];
  // A quarter of the way from red to blue leaves 0.75 red and gives 0.25 blue, the same in both
  // families.
  constant_to_constant(&red, &blue, 0.25f, 0, 0, rgb);
  r_constant_to_constant(&red, &blue, nullptr, nullptr, 0.25f, 0, 0, 0, 0, rgba);
  for (const float* p : {static_cast<const float*>(rgb), static_cast<const float*>(rgba)}) {
    EXPECT_FLOAT_EQ(p[0], 0.75f);
    EXPECT_FLOAT_EQ(p[1], 0.0f);
    EXPECT_FLOAT_EQ(p[2], 0.25f);
  }
  EXPECT_FLOAT_EQ(rgba[3], 1.0f);
  // The gradient's corners: 3 at (0, 0), 2 at (1, 1).
  surface_color_at_uv(&gradient_.colour, 0, 0, rgb);
  // Corners are counted from 1 here: the third triple is blue (0, 0, 1) and the second is green
  // (0, 1, 0).
  EXPECT_EQ(rgb[2], 1.0f);
  surface_color_at_uv(&gradient_.colour, 1, 1, rgb);
  EXPECT_EQ(rgb[1], 1.0f);
  // Constant to an image of alpha 0 at t = 0.5 renders alpha 0.5.
  const ImageBounds bounds = {0, 2, 0, 2};
  const uint8_t clear[4] = {0, 0, 0, 0};
  ImageObject* transparent = CreateConstantImageObject(nullptr, &bounds, kSubtypeRGBA, clear);
  // The missing to colour and from channel are passed as null: the constant comes from its colour
  // and the image from its channel. Alpha goes from 1 to 0, so halfway it is 0.5.
  r_constant_to_image(&red, nullptr, nullptr, getImageChannel(transparent, kSubtypeRGBA), 0.5f, 0, 0, 0.5f, 0.5f,
                      rgba);
  EXPECT_FLOAT_EQ(rgba[3], 0.5f);
  destroyImageObject(transparent);
}

TEST_F(TransitionsTest, Choice) {
  surface_color off = off_.colour, cst = constant_.colour, grad = gradient_.colour, img = image_.colour;
  // The wipe mark leaves a gradient's indices alone, but gives an image a render index above 15
  // when the services report it as large as the background.
  surface_color wipe_grad = grad;
  wipe_grad.map_extent = kMapWipeLetters;
  // A stand-in background the size of every image: images wipe when marked.
  letter_pass_services fake{};
  fake.surface_bounds_equal_background = [](const surface_color* c) {
    return c->map_extent == kMapWipeLetters ? 1 : 0;
  };
  surface_color wipe_img = img;
  wipe_img.map_extent = kMapWipeLetters;
  struct row {
    const surface_color *from, *to;
    int display, render;
    // With both sides on, alpha is 1 and the colours do the blending. From off it is t = 0.25, to
    // off 1 - t = 0.75, and 0 if both are off.
    float alpha;  // at t = 0.25
  };
  const row rows[] = {
      {&cst, &cst, 5, 5, 1}, {&cst, &grad, 6, 6, 1}, {&cst, &img, 7, 7, 1}, {&cst, &wipe_img, 7, 17, 1},
      {&cst, &off, 4, 4, 0.75f}, {&grad, &cst, 9, 9, 1}, {&wipe_grad, &wipe_img, 11, 18, 1}, {&grad, &off, 8, 8, 0.75f},
      {&wipe_img, &cst, 13, 22, 1}, {&wipe_img, &grad, 14, 23, 1}, {&img, &img, 15, 15, 1},
      {&wipe_img, &wipe_img, 15, 20, 1}, {&wipe_img, &img, 15, 24, 1}, {&img, &wipe_img, 15, 19, 1},
      {&wipe_img, &off, 12, 21, 0.75f}, {&img, &off, 12, 12, 0.75f}, {&off, &cst, 1, 1, 0.25f},
      {&off, &grad, 2, 2, 0.25f}, {&off, &wipe_img, 3, 16, 0.25f}, {&off, &img, 3, 3, 0.25f}, {&off, &off, 0, 0, 0},
  };
  // The services are global, so the old ones are kept and put back below. The checks in between
  // are EXPECT and not ASSERT, which would leave the test early with the fake still installed.
  letter_pass_services previous = install_letter_pass_services(fake);
  for (const row& r : rows) {
    const transition_choice c = choose_transition_two_keys(r.from, r.to, 0.25f);
    EXPECT_EQ(c.display, r.display) << r.display << "/" << r.render;
    EXPECT_EQ(c.render, r.render) << r.display << "/" << r.render;
    EXPECT_FLOAT_EQ(c.alpha, r.alpha) << r.display << "/" << r.render;
  }
  struct one {
    const surface_color* from;
    int display, render;
  };
  // With a single key the to side counts as off, so the index is four times the category, or 21
  // for a wiping image. Nothing fades, and alpha stays 1 even for off.
  for (const one& r : {one{&cst, 4, 4}, one{&grad, 8, 8}, one{&wipe_grad, 8, 8}, one{&img, 12, 12},
                       one{&wipe_img, 12, 21}, one{&off, 0, 0}}) {
    const transition_choice c = choose_transition_one_key(r.from);
    EXPECT_EQ(c.display, r.display);
    EXPECT_EQ(c.render, r.render);
    EXPECT_EQ(c.alpha, 1.0f);
  }
  install_letter_pass_services(previous);
  // The stand-in: no background image, so only gradients wipe, and they
  // render through their own image at (u, v).
  EXPECT_EQ(surface_bounds_equal_background(&wipe_grad), 1);
  EXPECT_EQ(surface_bounds_equal_background(&wipe_img), 0);
  // The same pair chose render entry 17 under the fake; with the previous services back, the
  // marked image falls to the ordinary entry 7.
  EXPECT_EQ(choose_transition_two_keys(&cst, &wipe_img, 0).render, 7);
}

}  // namespace
}  // namespace orvane
