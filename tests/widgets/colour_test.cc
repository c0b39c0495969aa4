// Colour conversions against Python's colorsys, and the panel geometry of the
// colour tool: picks at the disk's rim and the square's edges, and places
// that put the cursor back where a pick came from.

#include <cmath>
#include <cstdio>
#include <sstream>

#include "widget_test_support.h"
#include "widgets/tools/colour.h"

namespace widgettest {
namespace {

// Lets a test write a colour inline. It reads three values whatever the list's length, so a
// shorter list must not be passed.
void hsv3(std::initializer_list<float> in, float* out) {
  const float h[3] = {in.begin()[0], in.begin()[1], in.begin()[2]};
  hsv_to_rgb(h, out);
}

// Hue is a circle, so the shorter way round counts: 0.99 and 0.01 are 1 - 0.98 = 0.02 apart. Both
// hues must lie in [0, 1].
double hue_distance(double a, double b) {
  const double d = std::fabs(a - b);
  return std::fmin(d, 1.0 - d);
}

TEST(Colour, ConversionsMatchColorsysBothWays) {
  std::istringstream table(program_output({"python3", ORVANE_TEST_FIXTURES "/colour_table.py"}));
  std::string kind;
  int rows = 0;
  double in[3], want[3];
  // A row is the direction, three inputs and three expected values. The loop ends at the first row
  // that does not parse, which is why the rows are counted.
  while (table >> kind >> in[0] >> in[1] >> in[2] >> want[0] >> want[1] >> want[2]) {
    const float fin[3] = {float(in[0]), float(in[1]), float(in[2])};
    float got[3];
    ++rows;
    if (kind == "h2r") {
      hsv_to_rgb(fin, got);
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], 1e-6) << "hsv " << in[0] << " " << in[1] << " " << in[2];
    } else {
      rgb_to_hsv(fin, got);
      // A grey has no hue of its own, so hue is compared only where there is saturation.
      if (want[1] > 1e-6) {
        EXPECT_LT(hue_distance(got[0], want[0]), 1e-6) << in[0] << " " << in[1] << " " << in[2];
      }
      EXPECT_NEAR(got[1], want[1], 1e-6);
      EXPECT_NEAR(got[2], want[2], 1e-6);
    }
  }
  EXPECT_GT(rows, 1700) << "the table script did not run";
}

TEST(Colour, EdgeCasesOfTheConversions) {
  // Black and grey must give saturation 0 and hue 0. Magenta (1, 0, 1) comes out of the red rule
  // as -1/6 and has to wrap to 5/6.
  struct row {
    float rgb[3], hsv[3];
  } rows[] = {
      {{0, 0, 0}, {0, 0, 0}},     {{0.3f, 0.3f, 0.3f}, {0, 0, 0.3f}}, {{1, 0, 0}, {0, 1, 1}},
      {{1, 0, 1}, {5 / 6.0f, 1, 1}}, {{0, 1, 1}, {0.5f, 1, 1}},
  };
  for (const row& r : rows) {
    float got[3];
    rgb_to_hsv(r.rgb, got);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], r.hsv[k], 1e-6) << r.rgb[0] << r.rgb[1] << r.rgb[2];
  }
  // Red wins a tie, then green: yellow (1, 1, 0) is hue 1/6 from the red rule.
  float hsv[3], a[3], b[3];
  { const float y[3] = {1, 1, 0}; rgb_to_hsv(y, hsv); }
  EXPECT_NEAR(hsv[0], 1 / 6.0, 1e-6);
  // Hues outside [0, 1] wrap, 360 being 0, and grey ignores the hue.
  const float cases[][2] = {{1.0f, 0.0f}, {-0.25f, 0.75f}, {1.25f, 0.25f}, {3.0f, 0.0f}};
  for (const auto& c : cases) {
    hsv3({c[0], 0.8f, 0.6f}, a);
    hsv3({c[1], 0.8f, 0.6f}, b);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-6) << c[0];
  }
  hsv3({0.37f, 0.0f, 0.4f}, a);
  // Compared exactly: at saturation 0 the value must reach all three channels without rounding.
  EXPECT_EQ(a[0], 0.4f);
  EXPECT_EQ(a[1], 0.4f);
  EXPECT_EQ(a[2], 0.4f);
}

// A tool at scale 0.7 at the origin: radius 89, centre (188, 159).
struct panel_fixture {
  color_tool_state t{};
  // The numbers are panel units times 0.7, cut to whole pixels: 142 gives 99, 100 gives 70, and
  // half of the 256 side gives 89. The colour is HSV with the value fixed, hue and saturation
  // being picked.
  panel_fixture() {
    t.scale = 0.7f;
    t.radius = 89;
    t.centre[0] = 99 + 89;
    t.centre[1] = 70 + 89;
    t.current[0] = 0.3f, t.current[1] = 0.6f, t.current[2] = 0.8f;
    t.fixed_channel = 2, t.x_channel = 0, t.y_channel = 1;
    t.to_rgb = hsv_to_rgb;
  }
};

TEST(Colour, DiskPicksAtTheRimAndBeyond) {
  panel_fixture f;
  color_tool_state& t = f.t;
  // Hue runs clockwise from straight up as angle / 6.28, so right is 1.5708 / 6.28 = 0.2501 and
  // left is 0.7499. Saturation is the distance over the radius, 44 / 89 in the last row.
  struct pick {
    int dx, dy, on;
    float hue, radius;
  } picks[] = {
      {89, 0, 1, float(M_PI / 2 / 6.28), 1.0f},  // exactly the radius, to the right
      {90, 0, 0, 0, 0},                          // one pixel beyond
      {0, 89, 1, 1.0f, 1.0f},                    // straight up is hue 1, not 0
      {0, 0, 1, 1.0f, 0.0f},  // the centre: atan2(0, 0) is 0, as straight up
      {-44, 0, 1, float(1 - M_PI / 2 / 6.28), 44 / 89.0f},
  };
  for (const pick& p : picks) {
    // The -1 marks show whether a missed pick wrote to its output.
    float out[3] = {-1, -1, -1};
    EXPECT_EQ(color_disk_pick(&t, t.centre[0] + p.dx, t.centre[1] + p.dy, out), p.on) << p.dx << "," << p.dy;
    if (!p.on) {
      EXPECT_EQ(out[0], -1.0f);
      continue;
    }
    EXPECT_NEAR(out[0], p.hue, 1e-4) << p.dx << "," << p.dy;
    EXPECT_NEAR(out[1], p.radius, 1e-6);
    EXPECT_EQ(out[2], 0.8f);  // the fixed channel stays
  }
  EXPECT_NEAR(0.2501, M_PI / 2 / 6.28, 1e-4);
  // Place puts the cursor back where a pick came from.
  float out[3];
  ASSERT_EQ(color_disk_pick(&t, t.centre[0] + 30, t.centre[1] - 50, out), 1);
  // Placing reads the current colour, so the pick is stored there first. One pixel of slack allows
  // for the rounding of the way there and back.
  for (int k = 0; k < 3; ++k) t.current[k] = out[k];
  color_disk_place(&t);
  EXPECT_NEAR(t.cursor[0], t.centre[0] + 30, 1);
  EXPECT_NEAR(t.cursor[1], t.centre[1] - 50, 1);
}

TEST(Colour, SquarePicksOnTheEdges) {
  panel_fixture f;
  color_tool_state& t = f.t;
  t.fixed_channel = 0, t.x_channel = 1, t.y_channel = 2;
  const int left = t.centre[0] - t.radius, bottom = t.centre[1] - t.radius;  // 99, 70
  // The side is 256 * 0.7 = 179.2 pixels, so an offset of 179 is the last one inside, giving 179 /
  // 179.2 = 0.9989, and 180 is out. The left and bottom edges belong to the square.
  struct pick {
    int x, y, on;
    float u, w;
  } picks[] = {
      {left, bottom, 1, 0, 0},
      {left - 1, bottom + 10, 0, 0, 0},
      {left + 10, bottom - 1, 0, 0, 0},
      {left + 179, bottom + 179, 1, 179 / 179.2f, 179 / 179.2f},
      {left + 180, bottom, 0, 0, 0},
      {left, bottom + 180, 0, 0, 0},
  };
  for (const pick& p : picks) {
    float out[3] = {-1, -1, -1};
    EXPECT_EQ(color_square_pick(&t, p.x, p.y, out), p.on) << p.x << "," << p.y;
    if (!p.on) {
      EXPECT_EQ(out[1], -1.0f);
      continue;
    }
    EXPECT_NEAR(out[1], p.u, 1e-5);
    EXPECT_NEAR(out[2], p.w, 1e-5);
    EXPECT_EQ(out[0], 0.3f);
  }
  t.current[1] = 0.5f, t.current[2] = 0.25f;
  color_square_place(&t);
  EXPECT_EQ(t.cursor[0], int((0.5f * 256 + 142) * 0.7f));
  // (64 + 100) * 0.7 = 114.8 is cut to 114.
  EXPECT_EQ(t.cursor[1], int((0.25f * 256 + 100) * 0.7f));
}

TEST(Colour, RampsAndPanelColoursFollowTheirChannel) {
  panel_fixture f;
  color_tool_state& t = f.t;
  float positions[kPanelPoints * 3], colours[kPanelPoints * 3];
  // The state borrows these local arrays, which must outlive the init calls that fill them.
  t.panel_positions = positions;
  t.panel_colors = colours;
  init_square_panel_positions(&t);
  EXPECT_FLOAT_EQ(positions[0], 142 * 0.7f);
  // The panel is a grid of 7 x 7 points, numbered 7 * column + row. Point 48 is the far corner, at
  // 142 + 256 = 398 and 100 + 256 = 356.
  EXPECT_FLOAT_EQ(positions[3 * 48 + 0], 398 * 0.7f);
  EXPECT_FLOAT_EQ(positions[3 * 48 + 1], 356 * 0.7f);
  EXPECT_FLOAT_EQ(positions[3 * 6 + 1], 356 * 0.7f);  // inner index runs up
  init_square_panel_colors(&t);
  float want[3];
  hsv3({4 / 6.0f, 2 / 6.0f, 0.8f}, want);
  // Point 30 is column 4, row 2: hue 4/6 and saturation 2/6, with the value kept at the current
  // 0.8.
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(colours[3 * (7 * 4 + 2) + k], want[k]);

  float ramp[kRampPoints * 3];
  // Six steps make seven points along each of the ramp's two edges, and point i matches point 7 +
  // i. Only channel 2 varies; the others come from the current colour.
  init_hsv_slider_cols(ramp, t.current, 2, 6);
  for (int i = 0; i <= 6; ++i) {
    hsv3({0.3f, 0.6f, i / 6.0f}, want);
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(ramp[3 * i + k], want[k]);
      EXPECT_FLOAT_EQ(ramp[3 * (7 + i) + k], want[k]);
    }
  }
  float strip[kRampPoints * 3];
  init_slider_positions(strip, 10, 60, 5, 24, 6);
  // Point 6 ends the first edge at x = 10 + 60, and point 13 ends the second at y = 5 + 24.
  EXPECT_FLOAT_EQ(strip[3 * 6], 70);
  EXPECT_FLOAT_EQ(strip[3 * 13 + 1], 29);
}

// Drawing needs the fixture's window; the tests above only compute.
class ColourMesh : public WidgetTest {};

// Black is drawn as 0.004, one level up, never as 0.
TEST_F(ColourMesh, BlackIsDrawnAsTheDarkestLevel) {
  const float x = window->box[0] + 50.0f, y = window->box[1] + 50.0f;
  const float positions[] = {x, y, 0, x + 20, y, 0, x, y + 20, 0, x + 20, y + 20, 0};
  const float colours[12] = {};
  draw_squaremesh(1, 1, positions, colours);
  // Read in the middle of the 20 pixel cell, clear of its edges. 0.004 * 255 = 1.02, hence level 1
  // in each channel.
  EXPECT_EQ(pixel(int(x) + 10, int(y) + 10), 0x010101u);
}

}  // namespace
}  // namespace widgettest
