/*
 * Shapes a warp mesh of four cubic edges, rebuilds its grid through a camera and compares the
 * sampled points, the fold answer and the grid storage with values worked out here. The fixture's
 * fake services hand the code the global mesh, and a fake device counts the drawing calls. A test
 * edits mesh, calls compute_warp_mesh and only then reads the grid, because the grid shows the
 * mesh as it was at the last rebuild that succeeded. That grid outlives a test, unlike the mesh
 * and the counters, which SetUp resets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/gl.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "warp/keyframer_services.h"
#include "warp/warp.h"

namespace orvane {
namespace {

constexpr float kW = 720, kH = 486;
constexpr float kPx = 100, kPy = -40;  // window origin (kPx - kW/2, kPy - kH/2)

// Global, like moves and calls, because the lambdas in the service and device tables capture
// nothing and can reach only such objects.
warp_mesh_state mesh;
int moves = 0;

struct device_calls {
  int viewports = 0, projections = 0;
  // The device passes unsigned values, so -1 can only mean that no colour was set.
  int rgb[3] = {-1, -1, -1};
} calls;

class WarpMeshTest : public testing::Test {
 protected:
  void SetUp() override {
    init_warp_mesh_state(&mesh);
    moves = 0;
    calls = {};
    keyframer_services fake{};
    fake.inq_warp_mesh_on = [] { return 1; };
    fake.inq_moves_mode = [] { return moves; };
    fake.keyframer_get_warp_mesh_state = [] { return &mesh; };
    // The earlier table is kept and put back in TearDown, which also undoes the tables that a test
    // installs over this one.
    previous_ = install_keyframer_services(fake);
    device_ = {};
    device_.set_viewport = [](const camera_view*) { ++calls.viewports; };
    device_.set_projection = [](const float*, const float*, int16_t) { ++calls.projections; };
    device_.set_rgb_value = [](uint16_t r, uint16_t g, uint16_t b) {
      calls.rgb[0] = r, calls.rgb[1] = g, calls.rgb[2] = b;
    };
    const float window[2] = {kW, kH};
    // The view points at device_, a member of the fixture, so the device is still there when
    // TearDown destroys the camera.
    const camera_view view = {{0, 0, 720, 486}, &device_};
    camera_ = create_camera(nullptr, 0, window, 1000, &view);
    // With the camera centred on (100, -40), the window's lower corner lies at (100 - 360, -40 -
    // 243) = (-260, -283).
    vector at = {kPx, kPy, 1000};
    send_message(&camera_->base.header, kMsgSetPosition, nullptr, &at);
  }
  void TearDown() override {
    send_message(&camera_->base.header, kMsgDestroy);
    install_keyframer_services(previous_);
  }
  // World position of a normalised point.
  static vector2d world(float x, float y) { return {x * kW + kPx - kW / 2, y * kH + kPy - kH / 2}; }
  static vector2d point(float u, float v) {
    // The 7 is a mark: a write to z would replace it.
    vector p = {0, 0, 7};
    warp_mesh_get_point2d(u, v, &p);
    EXPECT_EQ(p.z, 7);  // only x and y are written
    return {p.x, p.y};
  }
  // The edge e of the mesh, in world units, at s.
  static vector2d edge(int e, float s) {
    // Four control points to an edge, weighted by the cubic Bernstein polynomials. At s = 0 the
    // weights are 1, 0, 0, 0, which gives the first point; at s = 0.5 they are 0.125, 0.375,
    // 0.375, 0.125.
    const vector2d* p = &mesh.points[4 * e];
    const float r = 1 - s, b[4] = {r * r * r, 3 * s * r * r, 3 * s * s * r, s * s * s};
    float x = 0, y = 0;
    for (int k = 0; k < 4; ++k) x += b[k] * p[k].x, y += b[k] * p[k].y;
    return world(x, y);
  }
  // A corner is stored twice, as the end of one edge and the start of the next (3 and 4, or 15 and
  // 0). Both copies must move together or the edges no longer meet.
  static void move_corner(int index, int twin, vector2d to) { mesh.points[index] = mesh.points[twin] = to; }

  camera* camera_ = nullptr;
  virtual_device device_;
  keyframer_services previous_;
};

// Copies both arguments, so each is evaluated once, and forms a single statement, so it can be the
// body of a loop without braces.
#define EXPECT_NEAR2(a, b, tol)      \
  do {                               \
    const vector2d a_ = (a), b_ = (b); \
    EXPECT_NEAR(a_.x, b_.x, tol);    \
    EXPECT_NEAR(a_.y, b_.y, tol);    \
  } while (0)

// 0 when no grid exists yet.
int grid_is_empty() {
  // Starts from values that an empty grid must not give back, so the call has to write the null
  // pointer and both zeros itself.
  vector2d* points = reinterpret_cast<vector2d*>(1);
  int nx = -1, ny = -1;
  get_warp_mesh(&points, &nx, &ny);
  return points == nullptr && nx == 0 && ny == 0 && check_warp_mesh() == 0 ? 0 : 1;
}

TEST_F(WarpMeshTest, NothingBeforeTheFirstRebuild) {
  // A fresh process, so that no other test's rebuild is seen.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(grid_is_empty()), testing::ExitedWithCode(0), "");
}

TEST_F(WarpMeshTest, IdentityMeshIsARegularLatticeOverTheWindow) {
  ASSERT_EQ(compute_warp_mesh(camera_), 1);
  vector2d* points = nullptr;
  int nx = 0, ny = 0;
  get_warp_mesh(&points, &nx, &ny);
  ASSERT_NE(points, nullptr);
  // With fewer than two points a way, the divisions by nx - 1 and ny - 1 below would be by zero.
  ASSERT_GE(nx, 2);
  ASSERT_GE(ny, 2);
  // The thirds are 0.33333 and 0.66667, so the lattice is exact to ~1e-5 of the window.
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      EXPECT_NEAR2(points[j * nx + i], world(float(i) / (nx - 1), float(j) / (ny - 1)), 0.02f);
  // Points are stored row by row, (i, j) at j * nx + i, so the first is the corner (0, 0) and the
  // last is (1, 1).
  EXPECT_NEAR2(points[0], world(0, 0), 1e-3f);
  EXPECT_NEAR2(points[nx * ny - 1], world(1, 1), 1e-3f);
  EXPECT_EQ(check_warp_mesh(), 0);
  // Outside the square the identity continues linearly.
  EXPECT_NEAR2(point(1.25f, 0.5f), world(1.25f, 0.5f), 0.02f);
  EXPECT_NEAR2(point(-0.5f, -0.25f), world(-0.5f, -0.25f), 0.02f);
}

TEST_F(WarpMeshTest, SwitchesGateTheRebuildAndTheDrawing) {
  keyframer_services off{};
  off.inq_warp_mesh_on = [] { return 0; };
  install_keyframer_services(off);
  // Switched off, both calls answer 0; compute_warp_mesh answers 1 after a rebuild and -1 when it
  // refuses a mesh.
  EXPECT_EQ(compute_warp_mesh(camera_), 0);
  EXPECT_EQ(draw_warp_mesh(camera_), 0);
  keyframer_services on{};
  on.inq_warp_mesh_on = [] { return 1; };
  install_keyframer_services(on);  // null slots keep the fakes' stand-ins
  EXPECT_EQ(keyframer_get_warp_mesh_state()->points[1].x, 0.33333f);
  EXPECT_EQ(draw_warp_mesh(camera_), 0);  // outside moves mode
  EXPECT_EQ(calls.viewports, 0);
  EXPECT_EQ(compute_warp_mesh(camera_), 1);
  EXPECT_EQ(calls.viewports, 0);  // rebuilding alone never draws
  moves = 1;
  // The slot is filled this time, so that drawing sees moves as 1.
  on.inq_moves_mode = [] { return moves; };
  install_keyframer_services(on);
  EXPECT_EQ(draw_warp_mesh(camera_), 1);
  EXPECT_EQ(calls.viewports, 1);
  EXPECT_EQ(calls.projections, 1);
  uint32_t packed = 0;
  int16_t r, g, b;
  // The expected colour is read from the colour map and not written out, so the test holds
  // whatever entry 164 contains.
  gl_get_color_map_entry(nullptr, 164, &packed);
  gl_unpack_color(packed, &r, &g, &b);
  EXPECT_EQ(calls.rgb[0], r);
  EXPECT_EQ(calls.rgb[1], g);
  EXPECT_EQ(calls.rgb[2], b);
}

TEST_F(WarpMeshTest, BentPatchFollowsItsEdgesAndMirrorsBeyondThem) {
  // Every edge bowed differently, and a corner moved.
  mesh.points[1] = {0.3f, -0.2f};
  mesh.points[2] = {0.7f, 0.1f};
  move_corner(3, 4, {1.1f, -0.05f});
  mesh.points[5] = {1.3f, 0.3f};
  mesh.points[6] = {0.9f, 0.7f};
  mesh.points[9] = {0.6f, 1.25f};
  mesh.points[10] = {0.3f, 0.9f};
  mesh.points[13] = {-0.2f, 0.6f};
  mesh.points[14] = {0.1f, 0.3f};
  ASSERT_EQ(compute_warp_mesh(camera_), 1);
  // The patch's boundary is the four edges: bottom(u), right(v), top(1-u), left(1-v).
  for (float s : {0.0f, 0.2f, 0.5f, 0.85f, 1.0f}) {
    EXPECT_NEAR2(point(s, 0), edge(0, s), 0.02f);
    EXPECT_NEAR2(point(1, s), edge(1, s), 0.02f);
    // The edges run round the square, so the top is stored from right to left and the left one
    // from top to bottom. Point (0.2, 1) is therefore edge 2 at 0.8.
    EXPECT_NEAR2(point(s, 1), edge(2, 1 - s), 0.02f);
    EXPECT_NEAR2(point(0, s), edge(3, 1 - s), 0.02f);
  }
  struct mirrored {
    float u, v;     // outside the square
    float eu, ev;   // the nearest edge point
    float mu, mv;   // the mirrored parameter
  };
  // For u = 1.25 the nearest edge is 1 and the mirror lies as far inside, at 0.75. The last case
  // is 1.25 beyond the edge and expects the same pair, so a whole unit of that distance drops out.
  const mirrored cases[] = {
      {1.25f, 0.5f, 1, 0.5f, 0.75f, 0.5f},    {-0.25f, 0.5f, 0, 0.5f, 0.25f, 0.5f},
      {0.4f, 1.3f, 0.4f, 1, 0.4f, 0.7f},      {0.6f, -0.1f, 0.6f, 0, 0.6f, 0.1f},
      {-0.2f, 1.1f, 0, 1, 0.2f, 0.9f},        {2.25f, 0.5f, 1, 0.5f, 0.75f, 0.5f},
  };
  for (const mirrored& c : cases) {
    SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
    const vector2d e = point(c.eu, c.ev), m = point(c.mu, c.mv);
    // The outer point is the inner one reflected through the edge point: e + (e - m) = 2e - m.
    // This keeps the surface joined at the edge.
    EXPECT_NEAR2(point(c.u, c.v), vector2d({2 * e.x - m.x, 2 * e.y - m.y}), 1e-3f);
  }
  // The grid samples the same patch.
  vector2d* points = nullptr;
  int nx = 0, ny = 0;
  get_warp_mesh(&points, &nx, &ny);
  // The last column of a middle row, where u is 1. With ny = 6 the row is 2 and v is 2 / 5 = 0.4.
  EXPECT_NEAR2(points[(ny - 1) / 2 * nx + nx - 1], point(1, float((ny - 1) / 2) / (ny - 1)), 1e-3f);
}

TEST_F(WarpMeshTest, FoldTest) {
  struct fold_case {
    const char* name;
    void (*shape)();
    int folded;
  };
  const fold_case cases[] = {
      {"identity", [] {}, 0},
      {"bottom corner dragged across the top", [] { move_corner(0, 15, {0.2f, 1.4f}); }, 1},
      {"mirrored left to right",
       [] {
         // Swapping left and right turns the winding of the cells round, which counts as folded
         // although no cell overlaps another.
         for (vector2d& p : mesh.points) p.x = 1 - p.x;
       },
       1},
      // All cells have zero area: flat, not folded.
      {"squashed onto the bottom",
       [] {
         for (vector2d& p : mesh.points) p.y = 0;
       },
       0},
  };
  vector origin = {kW / 2, kH / 2, 1000};  // a window from (0, 0) keeps the zero areas exact
  send_message(&camera_->base.header, kMsgSetPosition, nullptr, &origin);
  for (const fold_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each shape starts from the identity mesh, and the rebuild must follow it because
    // check_warp_mesh looks at the grid, not at the control points.
    init_warp_mesh_state(&mesh);
    c.shape();
    ASSERT_EQ(compute_warp_mesh(camera_), 1);
    EXPECT_EQ(check_warp_mesh(), c.folded);
  }
}

TEST_F(WarpMeshTest, GridStorageIsReusedWhenTheProductFits) {
  // Bowed bottom and top need many columns; bowed sides many rows.
  for (int k : {1, 2}) mesh.points[k].y = -0.4f, mesh.points[8 + k].y = 1.4f;
  ASSERT_EQ(compute_warp_mesh(camera_), 1);
  // A copy, so the pointer and sizes of this grid can be compared after later rebuilds.
  const warp_mesh wide = current_warp_mesh();
  ASSERT_GT(wide.nx, wide.ny);
  init_warp_mesh_state(&mesh);
  for (int k : {1, 2}) mesh.points[4 + k].x = 1.3f, mesh.points[12 + k].x = -0.3f;
  ASSERT_EQ(compute_warp_mesh(camera_), 1);
  const warp_mesh tall = current_warp_mesh();
  ASSERT_GT(tall.ny, tall.nx);
  // Reuse depends on the product, not on the sides: storage for 20 by 5 points would also hold 5
  // by 20. The allocated sizes therefore stay those of the wide grid while nx and ny change.
  ASSERT_LE(tall.nx * tall.ny, wide.nx * wide.ny);
  EXPECT_EQ(tall.points, wide.points);
  EXPECT_EQ(tall.allocated_columns, wide.allocated_columns);
  EXPECT_EQ(tall.allocated_rows, wide.allocated_rows);
  // A grid bigger than any before grows the storage to its own size.
  for (int k : {1, 2}) mesh.points[k].y = -4.0f, mesh.points[8 + k].y = 5.0f;
  ASSERT_EQ(compute_warp_mesh(camera_), 1);
  const warp_mesh both = current_warp_mesh();
  // Multiplied in 64 bits, so that large counts cannot overflow an int.
  ASSERT_GT(int64_t(both.nx) * both.ny, int64_t(wide.allocated_columns) * wide.allocated_rows);
  EXPECT_EQ(both.allocated_columns, both.nx);
  EXPECT_EQ(both.allocated_rows, both.ny);
}

TEST_F(WarpMeshTest, WildMeshKeepsTheLastGrid) {
  const struct {
    const char* name;
    vector2d inner;
  } cases[] = {{"not finite", {NAN, 0.2f}}, {"far outside the window", {50000.0f, -30000.0f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    init_warp_mesh_state(&mesh);
    // A good rebuild comes first, so there is a known grid for the refused one to leave alone.
    ASSERT_EQ(compute_warp_mesh(camera_), 1);
    const warp_mesh before = current_warp_mesh();
    mesh.points[1] = c.inner;
    testing::internal::CaptureStderr();
    EXPECT_EQ(compute_warp_mesh(camera_), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(err.rfind("ERROR: ", 0), 0u) << err;
    const warp_mesh after = current_warp_mesh();
    EXPECT_EQ(after.points, before.points);
    EXPECT_EQ(after.nx, before.nx);
    EXPECT_EQ(after.ny, before.ny);
    // Still the answer for the identity grid from before the refusal.
    EXPECT_EQ(check_warp_mesh(), 0);
  }
}

TEST_F(WarpMeshTest, GridHookReadsTheMeshFromItsPrivateRecord) {
  warp_mesh_state own;
  init_warp_mesh_state(&own);
  for (vector2d& p : own.points) p.x = 1 - p.x;  // folded, unlike the keyframer's
  // The global mesh stays the identity, so a fold found after the draw can only come from own.
  mesh_agent_data data = {-1, -1, &own, {0, 0, 0}};
  generic_object3d* handle = create_generic_object3d(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  handle->user_data = &data;
  handle->procedures[kObjDraw] = mesh_hilite;
  send_message(&handle->base.header, kMsgDraw, camera_, camera_);
  // Drawn although moves is 0, the setting under which draw_warp_mesh answered 0 above.
  EXPECT_EQ(calls.viewports, 1);
  EXPECT_EQ(check_warp_mesh(), 1);
  handle->user_data = nullptr;  // no record: nothing happens
  EXPECT_EQ(mesh_hilite(&handle->base.header, nullptr, camera_, nullptr), 0);
  send_message(&handle->base.header, kMsgDestroy);
}

TEST(WarpHandlePolar, AngleFromTheTangentTowardsTheNormal) {
  const float straight[8] = {0, 0, 1, 0, 2, 0, 3, 0};  // tangent +x, normal +y
  const vector2d r = {5, 5};
  const struct {
    // Angle and length belong to q - r. For {5, 8} that is (0, 3), which points along the normal:
    // a quarter turn and length 3.
    vector2d q;
    float angle, length;
  } cases[] = {
      {{7, 5}, 0, 2}, {{5, 8}, float(M_PI / 2), 3}, {{5, 1}, float(-M_PI / 2), 4}, {{1, 5}, float(M_PI), 4},
      {{5, 5}, 0, 0},  // a zero handle
  };
  for (const auto& c : cases) {
    // No case expects 9, so both results must be written, for the zero handle too.
    float angle = 9, length = 9;
    warp_mesh_handle_polar(straight, &c.q, &r, &angle, &length, 0.5f);
    EXPECT_NEAR(angle, c.angle, 1e-6f);
    EXPECT_FLOAT_EQ(length, c.length);
  }
  // On the reversed curve the same vector is seen from the other side.
  const float reversed[8] = {3, 0, 2, 0, 1, 0, 0, 0};
  const vector2d up = {5, 8};
  float angle, length;
  // Here the tangent is -x and the normal -y, so (0, 3) points against the normal and the angle
  // turns negative.
  warp_mesh_handle_polar(reversed, &up, &r, &angle, &length, 0.5f);
  EXPECT_NEAR(angle, -M_PI / 2, 1e-6f);
}

}  // namespace
}  // namespace orvane
