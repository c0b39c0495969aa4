/*
 * Checks the span attribute functions that colour a sample from a picture, a channel or an
 * installed callback. They take their inputs from the global R_State slots and, uv_map apart,
 * leave their results there. A test therefore sets u, v or x, y, calls a function directly with a
 * record that carries its argument, and reads the slots back. Since R_State and the installed
 * callbacks are both global, the fixture resets the state before each test and removes the
 * callbacks after it.
 */
#include "scene/maps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/channel.h"
#include "scene/attributes.h"

namespace orvane {
namespace {

// The last three values are the plane that linear_V evaluates for v; the maps given records from
// here take their coordinates from R_State, so the plane stays 0.
span_attribute map_record(attribute_function f, void* argument) { return {f, argument, 0, 0, 0}; }

// An RGBA channel whose pixel (x, y) has A = 10 x, B = y, G = 100 + x, R = 200 + y.
ChannelObject* make_channel(int width, int height) {
  ImageBounds b = {0, static_cast<int16_t>(width), 0, static_cast<int16_t>(height)};
  ChannelObject* c = CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr);
  // One buffer serves all the lines and is refilled before each PutLine. Alpha equals 10 x only up
  // to a width of 26, since 10 * 26 no longer fits in a byte; the tests use 6 by 5.
  std::vector<uint8_t> line(static_cast<size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &line[static_cast<size_t>(x) * 4];
      p[0] = static_cast<uint8_t>(10 * x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(100 + x);
      p[3] = static_cast<uint8_t>(200 + y);
    }
    c->methods->PutLine(c, y, line.data(), lineSpan(width));
  }
  return c;
}

class Maps : public testing::Test {
 protected:
  void SetUp() override { r_state_reset(); }
  // The callbacks outlive a test unless cleared here, and NothingInstalledDoesNothing needs all
  // three slots empty whatever ran before it.
  void TearDown() override {
    r_set_uv_interpolater(nullptr);
    r_set_scr_uv_interpolater(nullptr);
    r_set_map_interp_function(nullptr);
  }
  void expect_colour(double r, double g, double b) {
    EXPECT_DOUBLE_EQ(R_State[R_RED], r);
    EXPECT_DOUBLE_EQ(R_State[R_GREEN], g);
    EXPECT_DOUBLE_EQ(R_State[R_BLUE], b);
  }
};

TEST_F(Maps, BufferNearestTexelAndClamping) {
  uint8_t pixels[4 * 4 * 4];
  for (int i = 0; i < 16; ++i) {
    pixels[i * 4 + 0] = 0;
    pixels[i * 4 + 1] = static_cast<uint8_t>(i);       // blue: the texel number
    pixels[i * 4 + 2] = static_cast<uint8_t>(i % 4);   // green: the column
    pixels[i * 4 + 3] = static_cast<uint8_t>(i / 4);   // red: the line
  }
  pixel_buffer buffer = {4, 4, pixels};
  span_attribute s = map_record(color_map_buffer, &buffer);
  struct {
    double u, v;
    int column, line;
  } cases[] = {{1, 1, 3, 3},      {0.999, 0, 3, 0}, {0.5, 0.26, 2, 1},
               {-0.5, 7, 0, 3},  // outside [0, 1]: kept on the picture
               {40, -3, 3, 0}};
  for (const auto& c : cases) {
    R_State[R_U] = c.u;
    R_State[R_V] = c.v;
    EXPECT_EQ(color_map_buffer(&s), 1);
    expect_colour(c.line / 255.0, c.column / 255.0, (c.line * 4 + c.column) / 255.0);
  }
  R_State[R_RED] = 0.5;
  span_attribute none = map_record(color_map_buffer, nullptr);
  EXPECT_EQ(color_map_buffer(&none), 1);
  EXPECT_EQ(R_State[R_RED], 0.5);
}

TEST_F(Maps, UvMapWritesTheTexelPositionAtThePixel) {
  ImageBounds b = {0, 720, 0, 486};
  ChannelObject* c = CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr);
  span_attribute s = map_record(uv_map, c);
  R_State[R_X] = 10.7;
  R_State[R_Y] = 20.2;
  R_State[R_U] = 0.5;
  R_State[R_V] = 1;
  EXPECT_EQ(uv_map(&s), 1);
  uint8_t* line = c->methods->AccessLine(c, 20, lineSpan(720), 1);
  ASSERT_NE(line, nullptr);
  const uint8_t* p = line + 10 * 4;
  EXPECT_EQ((p[0] << 8) | p[1], 360);
  EXPECT_EQ((p[2] << 8) | p[3], 485);

  // Coordinates past the picture are clamped to its last texel.
  R_State[R_U] = 1.7;
  R_State[R_V] = -2;
  uv_map(&s);
  line = c->methods->AccessLine(c, 20, lineSpan(720), 1);
  p = line + 10 * 4;
  EXPECT_EQ((p[0] << 8) | p[1], 719);
  EXPECT_EQ((p[2] << 8) | p[3], 0);

  // A sample outside the channel writes nothing.
  R_State[R_X] = 720;
  R_State[R_Y] = 600;
  EXPECT_EQ(uv_map(&s), 1);
  R_State[R_X] = -1;
  R_State[R_Y] = 3;
  EXPECT_EQ(uv_map(&s), 1);
  destroyChannelObject(c);
}

TEST_F(Maps, ColourFromTheChannel) {
  ChannelObject* c = make_channel(6, 5);
  span_attribute s = map_record(color_map, c);
  R_State[R_U] = 0.5;  // column 3
  R_State[R_V] = 0.2;  // line 1
  EXPECT_EQ(color_map(&s), 1);
  // Texel (3, 1) holds R = 200 + 1, G = 100 + 3 and B = 1; the bytes run A, B, G, R, so red comes
  // from the last one.
  expect_colour(201 / 255.0, 103 / 255.0, 1 / 255.0);

  // linear_V sets v from its plane value, then reads the same way.
  r_state_reset();
  R_State[R_U] = 1.0;
  span_attribute v = {linear_V, c, 0.99f, 0, 0};
  EXPECT_EQ(linear_V(&v), 1);
  EXPECT_FLOAT_EQ(R_State[R_V], 0.99f);
  expect_colour(204 / 255.0, 105 / 255.0, 4 / 255.0);
  destroyChannelObject(c);

  // v is set even when there is no channel; only the colour lookup is skipped.
  span_attribute none = {linear_V, nullptr, 0.5f, 0, 0};
  R_State[R_RED] = 0.25;
  EXPECT_EQ(linear_V(&none), 1);
  EXPECT_EQ(R_State[R_RED], 0.25);
  EXPECT_EQ(R_State[R_V], 0.5);
}

TEST_F(Maps, ChannelKeyedByItsAlpha) {
  ChannelObject* c = make_channel(6, 5);  // alpha 0 in column 0
  span_attribute s = map_record(color_map_key, c);
  // A key of 0 must leave the colour already in the state, so it starts at a value this channel's
  // first pixel would not give.
  R_State[R_RED] = R_State[R_GREEN] = R_State[R_BLUE] = 0.5;
  R_State[R_U] = 0;
  R_State[R_V] = 0;
  color_map_key(&s);
  expect_colour(0.5, 0.5, 0.5);
  EXPECT_EQ(R_State[R_ALPHA], 0);
  EXPECT_EQ(R_State[R_TR], 1);
  EXPECT_EQ(R_State[R_TB], 1);

  r_state_reset();
  R_State[R_U] = 0.9;  // column 5: alpha 50
  color_map_key(&s);
  // The colour is taken at full strength, not multiplied by the key. Alpha becomes 1 and the key
  // goes into the T slots as 1 - 50 / 255, about 0.804.
  expect_colour(200 / 255.0, 105 / 255.0, 0);
  EXPECT_EQ(R_State[R_ALPHA], 1);
  EXPECT_DOUBLE_EQ(R_State[R_TG], 1 - 50 / 255.0);
  destroyChannelObject(c);
}

TEST_F(Maps, BackgroundUnderTheSample) {
  ChannelObject* c = make_channel(6, 5);
  span_attribute s = map_record(background_color_map, c);
  // Here x and y pick the pixel directly, with the fraction dropped: 2.9, 3.1 reads pixel (2, 3).
  R_State[R_X] = 2.9;
  R_State[R_Y] = 3.1;
  EXPECT_EQ(background_color_map(&s), 1);
  expect_colour(203 / 255.0, 102 / 255.0, 3 / 255.0);

  span_attribute k = map_record(background_color_map_key, c);
  r_state_reset();
  R_State[R_X] = 4;
  R_State[R_Y] = 0;
  background_color_map_key(&k);
  expect_colour(200 / 255.0, 104 / 255.0, 0);
  EXPECT_DOUBLE_EQ(R_State[R_TR], 1 - 40 / 255.0);

  // Outside the channel, or without one, the colour stays.
  r_state_reset();
  R_State[R_RED] = 0.75;
  for (double x : {-1.0, 6.0, 100.0}) {
    R_State[R_X] = x;
    R_State[R_Y] = 1;
    EXPECT_EQ(background_color_map(&s), 1);
    EXPECT_EQ(R_State[R_RED], 0.75);
  }
  span_attribute none = map_record(background_color_map, nullptr);
  // The whole state is compared, so a changed value in any slot would show, not only in the
  // colour.
  double before[kRStateSlots];
  std::memcpy(before, R_State, sizeof before);
  EXPECT_EQ(background_color_map(&none), 1);
  span_attribute none_key = map_record(background_color_map_key, nullptr);
  EXPECT_EQ(background_color_map_key(&none_key), 1);
  EXPECT_EQ(std::memcmp(before, R_State, sizeof before), 0);
  destroyChannelObject(c);
}

// The callback records the surface and argument it was given in the first two, and takes from
// g_key the key it hands back.
int g_surface = -1;
void* g_argument = nullptr;
double g_key = 0;

void style_surface_fn(void* argument, double x, double y, double u, double v, int surface,
                      double* r, double* g, double* b, double* key) {
  g_surface = surface;
  g_argument = argument;
  *r = x;
  *g = y;
  *b = u + v;
  *key = g_key;
}

// A non-null argument adds 1 to v, which shows in the result that the record's argument reached
// the callback.
void uv_from_xy(void* argument, double x, double y, double* u, double* v) {
  *u = x / 100;
  *v = y / 100 + (argument ? 1 : 0);
}

TEST_F(Maps, NothingInstalledDoesNothing) {
  double before[kRStateSlots];
  R_State[R_X] = 3;
  std::memcpy(before, R_State, sizeof before);
  span_attribute s[2] = {map_record(warp_uv_map, nullptr), map_record(null_attribute, nullptr)};
  EXPECT_EQ(warp_uv_map(s), 2);
  EXPECT_EQ(warp_scr_uv_map(s), 2);
  for (attribute_function f : {fill_interp_map, outline_interp_map, dropshadow_interp_map,
                               fill_interp_map_key, outline_interp_map_key,
                               dropshadow_interp_map_key, fill_outline_bitmap, dropshadow_bitmap})
    EXPECT_EQ(f(s), 1);
  EXPECT_EQ(std::memcmp(before, R_State, sizeof before), 0);
}

TEST_F(Maps, WarpInterpolators) {
  r_set_uv_interpolater(uv_from_xy);
  R_State[R_X] = 50;
  R_State[R_Y] = 25;
  int tag = 0;
  span_attribute s[2] = {map_record(warp_uv_map, &tag), map_record(null_attribute, nullptr)};
  EXPECT_EQ(warp_uv_map(s), 2);
  EXPECT_EQ(R_State[R_U], 0.5);
  EXPECT_EQ(R_State[R_V], 1.25);
  // The screen interpolator is a separate slot.
  R_State[R_U] = 0;
  EXPECT_EQ(warp_scr_uv_map(s), 2);
  EXPECT_EQ(R_State[R_U], 0);
  r_set_scr_uv_interpolater(uv_from_xy);
  warp_scr_uv_map(s);
  EXPECT_EQ(R_State[R_U], 0.5);
}

TEST_F(Maps, StyleSurfaces) {
  r_set_map_interp_function(style_surface_fn);
  int tag = 0;
  R_State[R_X] = 0.25;
  R_State[R_Y] = 0.5;
  R_State[R_U] = 0.125;
  R_State[R_V] = 0.125;
  g_key = 0.5;
  struct {
    attribute_function f;
    int surface;
  } plain[] = {{fill_interp_map, 0}, {outline_interp_map, 1}, {dropshadow_interp_map, 2}};
  for (const auto& c : plain) {
    span_attribute s = map_record(c.f, &tag);
    EXPECT_EQ(c.f(&s), 1);
    EXPECT_EQ(g_surface, c.surface);
    EXPECT_EQ(g_argument, &tag);
    expect_colour(0.25, 0.5, 0.25);
    EXPECT_EQ(R_State[R_ALPHA], 0.5);  // the fourth output goes straight to alpha
  }

  struct {
    attribute_function f;
    int surface;
  } keyed[] = {
      {fill_interp_map_key, 0}, {outline_interp_map_key, 1}, {dropshadow_interp_map_key, 2}};
  for (const auto& c : keyed) {
    r_state_reset();
    R_State[R_X] = 0.25;
    R_State[R_RED] = 0.9;
    span_attribute s = map_record(c.f, &tag);
    g_key = 0.25;
    c.f(&s);
    EXPECT_EQ(g_surface, c.surface);
    EXPECT_EQ(R_State[R_RED], 0.25);
    EXPECT_EQ(R_State[R_ALPHA], 1);
    EXPECT_EQ(R_State[R_TR], 0.75);
    EXPECT_EQ(R_State[R_TB], 0.75);
    g_key = 0;
    // Red is put back to 0.9 because the first call overwrote it; a key of 0 must then leave it
    // alone.
    R_State[R_RED] = 0.9;
    c.f(&s);
    EXPECT_EQ(R_State[R_RED], 0.9);
    EXPECT_EQ(R_State[R_ALPHA], 0);
    EXPECT_EQ(R_State[R_TG], 1);
  }
}

}  // namespace
}  // namespace orvane
