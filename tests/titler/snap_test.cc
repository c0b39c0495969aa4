// Grid and rotation snap on the edit camera of the layout fixture, whose
// world x and y are screen pixels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <iterator>
#include <set>
#include <vector>

#include "layout_fixture.h"
#include "titler/editor/snap.h"

namespace orvane::testing_fixtures {
namespace {

constexpr double kPi = 3.14159265358979323846;

vector direction(double degrees, float length = 1) {
  const double a = degrees * kPi / 180;
  return {static_cast<float>(length * std::cos(a)), static_cast<float>(length * std::sin(a)), 0};
}

// A turn about z by the angle, placed at (100, 50).
void turned(double degrees, float* m) {
  identity_matrix(m);
  const float a = static_cast<float>(degrees * kPi / 180);
  rot_matrix_angle(&a, m);
  m[12] = 100;
  m[13] = 50;
}

double x_direction_degrees(const float* m) {
  const vector o{0, 0, 0}, x{1, 0, 0};
  vector po, px;
  matrix_multiply_vector(m, &o, &po);
  matrix_multiply_vector(m, &x, &px);
  double a = std::atan2(px.y - po.y, px.x - po.x) * 180 / kPi;
  return a < 0 ? a + 360 : a;
}

class Snap : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    if (IsSkipped()) return;
    t().grid_snap = t().rotation_snap = 255;
    t().grid_size = 25;
    t().rotation_step = 45;
  }
  // Forgets the last reported screen position.
  static void forget_report() { gl_input.mouse_box_pair[0] = gl_input.mouse_box_pair[1] = -32768; }
};

TEST_F(Snap, HalvesRoundToTheEvenMultipleAndZStays) {
  struct rounding {
    float in, out;
  };
  const rounding cases[] = {{12.5f, 0}, {37.5f, 50}, {-12.5f, 0}, {-37.5f, -50}, {62.4f, 50}, {63, 75}, {0, 0}};
  for (const rounding& c : cases) {
    SCOPED_TRACE(c.in);
    vector p{c.in, c.in, 7};
    titler_grid_snap_world(&t(), &p);
    EXPECT_EQ(p.x, c.out);
    EXPECT_EQ(p.y, c.out);
    EXPECT_EQ(p.z, 7);
  }
}

TEST_F(Snap, ReportsOnlyAChangeOfTheSnappedScreenPosition) {
  forget_report();
  vector p{101, 99, 0};
  EXPECT_EQ(titler_grid_snap_world(&t(), &p), 1);
  vector same{97, 104, 0};  // snaps to the same grid point
  EXPECT_EQ(titler_grid_snap_world(&t(), &same), 0);
  vector next{126, 99, 0};
  EXPECT_EQ(titler_grid_snap_world(&t(), &next), 1);
  // The snapped point's screen place, truncated, is the pointer's now.
  vector s{};
  camera_world_to_screen(&next, t().edit_camera, &s);
  EXPECT_EQ(gl_input.mouse_box_pair[0], static_cast<int>(s.x));
  EXPECT_EQ(gl_input.mouse_box_pair[1], static_cast<int>(s.y));
  // A point far off the screen is recorded at the edge of the pair's range.
  vector far{1e30f, -1e30f, 0};
  EXPECT_EQ(titler_grid_snap_world(&t(), &far), 1);
  EXPECT_EQ(gl_input.mouse_box_pair[0], 32767);
  EXPECT_EQ(gl_input.mouse_box_pair[1], -32768);
}

TEST_F(Snap, OffOrUnusableGridLeavesThePointAndAnswersAsOff) {
  const float sizes[] = {25, 0, -25, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (float size : sizes) {
    for (int16_t on : {int16_t{0}, int16_t{255}}) {
      if (size == 25 && on) continue;
      SCOPED_TRACE(testing::Message() << "size " << size << " switch " << on);
      t().grid_snap = on;
      t().grid_size = size;
      forget_report();
      const vector origin{1, 2, 3};
      vector a{12.3f, 45.6f, 7}, b = a, c = a, d = a;
      EXPECT_EQ(titler_grid_snap_world(&t(), &a), 1);
      EXPECT_EQ(titler_grid_snap_world_move(&t(), &b, &origin), 1);
      EXPECT_EQ(titler_grid_snap_clip_world(&t(), &c), 1);
      titler_grid_snap_world_conditional(&t(), &d);
      for (const vector& v : {a, b, c, d}) {
        EXPECT_EQ(v.x, 12.3f);
        EXPECT_EQ(v.y, 45.6f);
        EXPECT_EQ(v.z, 7);
      }
      EXPECT_EQ(titler_grid_snap_on(&t()), 0);
    }
  }
}

TEST_F(Snap, MoveSnapsTheOffsetFromTheOriginAndFlattens) {
  const vector origin{3, 4, 9};
  vector p{3 + 37.5f, 4 + 12.5f, 20};
  titler_grid_snap_world_move(&t(), &p, &origin);
  EXPECT_EQ(p.x, 53);
  EXPECT_EQ(p.y, 4);
  EXPECT_EQ(p.z, 0);
}

TEST_F(Snap, ClipTakesAtMostOneStepBackIntoTheView) {
  // The view spans x 0 to 720 and y 0 to 486.
  struct clip_case {
    float x, y, out_x, out_y;
  };
  const clip_case cases[] = {
      {730, 100, 700, 100},  // snapped to 725, one step left
      {760, 100, 725, 100},  // snapped to 750: one step still leaves it outside
      {-20, 490, 0, 475},    // below the left edge, above the top
      {360, 243, 350, 250},  // inside: snapped only
  };
  for (const clip_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    vector p{c.x, c.y, 0};
    titler_grid_snap_clip_world(&t(), &p);
    EXPECT_EQ(p.x, c.out_x);
    EXPECT_EQ(p.y, c.out_y);
  }
}

TEST_F(Snap, DirectionsSnapToExactUnitVectorsInThePlane) {
  struct turn {
    double degrees;
    float length;
    vector out;
  };
  const turn cases[] = {
      {22.5, 1, {1, 0, 0}},     {67.5, 1, {0, 1, 0}},  {200, 3, {-1, 0, 0}},
      {250, 0.5f, {0, -1, 0}}, {-20, 1, {1, 0, 0}}, {-30, 2, {static_cast<float>(std::cos(kPi / 4)),
                                                               static_cast<float>(-std::sin(kPi / 4)), 0}},
  };
  for (const turn& c : cases) {
    SCOPED_TRACE(c.degrees);
    vector v = direction(c.degrees, c.length);
    v.z = 5;
    titler_rotate_snap_vector(&t(), &v);
    // Near zero only an exact zero passes.
    EXPECT_FLOAT_EQ(v.x, c.out.x);
    EXPECT_FLOAT_EQ(v.y, c.out.y);
    EXPECT_EQ(v.z, 0);
  }
}

TEST_F(Snap, ShortVectorsOffSwitchAndZeroStepLeaveTheDirection) {
  vector tiny{1e-4f, 0, 0};
  titler_rotate_snap_vector(&t(), &tiny);
  EXPECT_EQ(tiny.x, 1e-4f);
  for (float step : {0.0f, -45.0f, std::numeric_limits<float>::quiet_NaN()}) {
    t().rotation_step = step;
    vector v = direction(30, 2);
    const vector before = v;
    titler_rotate_snap_vector(&t(), &v);
    EXPECT_EQ(v.x, before.x);
    EXPECT_EQ(v.y, before.y);
    matrix m, kept;
    turned(30, m);
    copy_matrix(m, kept);
    EXPECT_EQ(titler_rotate_snap(&t(), m), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], kept[i]);
    EXPECT_EQ(titler_rotate_snap_on(&t()), 0);
  }
  t().rotation_step = 45;
  t().rotation_snap = 0;
  vector v = direction(30);
  titler_rotate_snap_vector(&t(), &v);
  EXPECT_EQ(v.x, direction(30).x);
  matrix m;
  turned(30, m);
  EXPECT_EQ(titler_rotate_snap(&t(), m), 1);
  EXPECT_NEAR(x_direction_degrees(m), 30, 1e-4);
}

TEST_F(Snap, MatricesTurnToTheStepAndRepeatAnglesAnswerZero) {
  matrix m;
  turned(10, m);
  titler_rotate_snap(&t(), m);  // 0 degrees: whatever came before
  turned(50, m);
  EXPECT_EQ(titler_rotate_snap(&t(), m), 1);
  EXPECT_NEAR(x_direction_degrees(m), 45, 1e-4);
  turned(40, m);
  EXPECT_EQ(titler_rotate_snap(&t(), m), 0) << "the same snapped angle again";
  turned(80, m);
  EXPECT_EQ(titler_rotate_snap(&t(), m), 1);
  // A quarter turn comes out with exact zeros on the diagonal.
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[5], 0);
  EXPECT_NEAR(m[1], 1, 1e-6);
  // A collapsed matrix has no direction to snap.
  matrix flat = {};
  flat[15] = 1;
  EXPECT_EQ(titler_rotate_snap(&t(), flat), 1);
}

// The marks the grid routine draws, through a recording device.
struct recording {
  std::vector<vector> moves, draws;
  std::vector<std::array<uint16_t, 3>> colours;
};
recording* rec = nullptr;

class GridMarks : public Snap {
 protected:
  recording drawn;
  void draw_grid(float size, int16_t shown = 255, bool erase = false) {
    t().grid_draw = shown;
    t().grid_size = size;
    virtual_device d = *t().edit_camera->view.device;
    d.move_3d = [](const float p[3]) { rec->moves.push_back({p[0], p[1], p[2]}); };
    d.draw_3d = [](const float p[3]) { rec->draws.push_back({p[0], p[1], p[2]}); };
    d.set_rgb_value = [](uint16_t r, uint16_t g, uint16_t b) { rec->colours.push_back({r, g, b}); };
    virtual_device* kept = t().edit_camera->view.device;
    t().edit_camera->view.device = &d;
    rec = &drawn;
    if (erase) titler_erase_grids(&t());
    else titler_draw_grids(&t());
    t().edit_camera->view.device = kept;
    rec = nullptr;
  }
  vector screen(const vector& world) {
    vector s{};
    camera_world_to_screen(&world, t().edit_camera, &s);
    return s;
  }
  // The x of every vertical stroke, and the y of every horizontal one.
  std::set<float> columns() const {
    std::set<float> xs;
    for (size_t i = 0; i + 1 < drawn.moves.size(); i += 2) xs.insert(drawn.moves[i + 1].x);
    return xs;
  }
  std::set<float> rows() const {
    std::set<float> ys;
    for (size_t i = 0; i < drawn.moves.size(); i += 2) ys.insert(drawn.moves[i].y);
    return ys;
  }
};

TEST_F(GridMarks, CrossesCoverTwiceTheWindowInTheMapColour) {
  draw_grid(25);
  ASSERT_FALSE(drawn.moves.empty());
  ASSERT_EQ(drawn.moves.size(), drawn.draws.size());
  EXPECT_EQ(drawn.colours.front(), (std::array<uint16_t, 3>{255, 0, 0}));
  // Camera at (360, 243), window 720 x 486: columns from floor(-360 / 25)
  // steps, rows one step above floor(-243 / 25) steps, up to the first at or
  // above 729.
  const std::set<float> xs = columns(), ys = rows();
  EXPECT_EQ(*xs.begin(), -375);
  EXPECT_EQ(*xs.rbegin(), 1075);
  EXPECT_EQ(*ys.begin(), -225);
  EXPECT_EQ(*ys.rbegin(), 750);
  EXPECT_EQ(drawn.moves.size(), 2 * xs.size() * ys.size());
  // Each cross is 8 pixels wide and high, centred on its grid point.
  EXPECT_NEAR(screen(drawn.draws[0]).x - screen(drawn.moves[0]).x, 8, 1e-3);
  EXPECT_NEAR(screen(drawn.draws[1]).y - screen(drawn.moves[1]).y, 8, 1e-3);
  EXPECT_FLOAT_EQ((drawn.moves[0].x + drawn.draws[0].x) / 2, -375);
  EXPECT_FLOAT_EQ((drawn.moves[1].y + drawn.draws[1].y) / 2, -225);
}

TEST_F(GridMarks, ATinyGridDrawsEveryTenPixels) {
  draw_grid(0.5f);
  const std::set<float> xs = columns();
  ASSERT_GT(xs.size(), 2u);
  float previous = screen({*xs.begin(), 0, 0}).x;
  for (auto it = std::next(xs.begin()); it != xs.end(); ++it) {
    const float x = screen({*it, 0, 0}).x;
    EXPECT_NEAR(x - previous, 10, 1e-3);
    previous = x;
  }
}

TEST_F(GridMarks, ErasingDrawsTheSameMarks) {
  draw_grid(25);
  const size_t drawn_count = drawn.moves.size();
  drawn = {};
  draw_grid(25, 255, true);
  EXPECT_EQ(drawn.moves.size(), drawn_count);
}

TEST_F(GridMarks, NothingWithoutTheSwitchOrAUsableSize) {
  draw_grid(25, 0);
  draw_grid(25, 0, true);
  for (float size : {0.0f, -1.0f, std::numeric_limits<float>::infinity()}) draw_grid(size);
  EXPECT_TRUE(drawn.moves.empty());
}

}  // namespace
}  // namespace orvane::testing_fixtures
