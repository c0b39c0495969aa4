#include "text/mesh_handles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "text/block_agent_fixture.h"

namespace orvane {
namespace {

// The fixture's camera sits at the origin with a 720 x 486 window, one
// pixel a unit: the handles span (-180, -121.5) to (180, 121.5).
class MeshHandlesTest : public BlockAgentTest {
 protected:
  void SetUp() override {
    BlockAgentTest::SetUp();
    init_warp_mesh_state(&mesh_);
    add_mesh_bezier_agents(vd_->drawing_area, &mesh_);
  }
  void TearDown() override {
    destroy_mesh_bezier_agents();
    install_titler_services({});
    BlockAgentTest::TearDown();
  }
  std::vector<generic_agent*> agents() {
    std::vector<generic_agent*> out;
    for (object* o = get_first_object(Warp_Agent_Set); o; o = get_next_object(Warp_Agent_Set))
      out.push_back(static_cast<generic_agent*>(o));
    return out;
  }
  generic_agent* handle(int edge, int point) {
    for (generic_agent* a : agents())
      if (auto* d = static_cast<mesh_agent_data*>(a->user_data); d->edge == edge && d->point == point) return a;
    return nullptr;
  }
  static vector world_of_point(const vector2d& p) { return {-180 + p.x * 360, -121.5f + p.y * 243, 0}; }
  // Press on the handle's point, one preview move, release at the world
  // point. Returns the handle's move in mesh units (the cursor sits on
  // whole pixels).
  vector2d drag(int edge, int point, float x, float y, bool alt = false) {
    generic_agent* a = handle(edge, point);
    const vector start = world_of_point(mesh_.points[4 * edge + point]);
    hold(143, alt);
    press(a, start.x, start.y);
    hold(143, false);
    const warp_mesh_state before = mesh_;
    move(a, x, y);
    EXPECT_EQ(std::memcmp(&before, &mesh_, sizeof mesh_), 0) << "a preview leaves the mesh";
    release(a, x, y);
    EXPECT_EQ(a->procedures[kGenLocMove], nullptr);
    const vector w = world_of(at(x, y));
    return {(w.x - start.x) / 360, (w.y - start.y) / 243};
  }
  void expect_corners_shared() {
    for (int e = 0; e < 4; ++e) {
      const vector2d a = mesh_.points[4 * e + 3], b = mesh_.points[4 * ((e + 1) % 4)];
      EXPECT_EQ(a.x, b.x) << "corner after edge " << e;
      EXPECT_EQ(a.y, b.y) << "corner after edge " << e;
    }
  }
  warp_mesh_state mesh_;
};

TEST_F(MeshHandlesTest, SixteenHandlesOnTheCentralHalfPickWithinFivePixels) {
  const std::vector<generic_agent*> all = agents();
  ASSERT_EQ(all.size(), 16u);
  // Corners first, edge by edge, then the inner points (the set lists the
  // newest first).
  const int order[16][2] = {{0, 0}, {0, 3}, {1, 0}, {1, 3}, {2, 0}, {2, 3}, {3, 0}, {3, 3},
                            {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}};
  for (int i = 0; i < 16; ++i) {
    const auto* d = static_cast<mesh_agent_data*>(all[15 - i]->user_data);
    EXPECT_EQ(d->edge, order[i][0]);
    EXPECT_EQ(d->point, order[i][1]);
  }
  // Each corner is two handles on one spot. The view's pick starts at the
  // first kid, so finding these shows a miss passing down the siblings.
  const demon* low_left = pick(-180, -121.5f);
  EXPECT_TRUE(low_left == handle(0, 0) || low_left == handle(3, 3));
  const demon* top_right = pick(180, 121.5f);
  EXPECT_TRUE(top_right == handle(1, 3) || top_right == handle(2, 0));
  // An inner point moved onto a whole pixel, (0, -120): 5 pixels picks it,
  // a pixel further does not.
  mesh_.points[1] = {0.5f, 1.5f / 243};
  EXPECT_EQ(pick(3, -116), handle(0, 1));
  EXPECT_EQ(pick(0, -125), handle(0, 1));
  EXPECT_EQ(pick(4, -116), nullptr);
  EXPECT_EQ(pick(0, -126), nullptr);
}

TEST_F(MeshHandlesTest, DragsMoveTheirPointsAndKeepCornersShared) {
  // Plain drag of the bottom-right corner by (36, 24.5) world units.
  const vector2d d = drag(0, 3, 180 + 36, -97);
  const float dx = d.x, dy = d.y;
  expect_corners_shared();
  EXPECT_NEAR(mesh_.points[3].x, 1 + dx, 1e-5);
  EXPECT_NEAR(mesh_.points[3].y, dy, 1e-5);
  // It carries both its tangent handles.
  EXPECT_NEAR(mesh_.points[2].x, 0.66667f + dx, 1e-5);
  EXPECT_NEAR(mesh_.points[2].y, dy, 1e-5);
  EXPECT_NEAR(mesh_.points[5].x, 1 + dx, 1e-5);
  EXPECT_NEAR(mesh_.points[5].y, 0.33333f + dy, 1e-5);
  EXPECT_EQ(mesh_.points[1].x, 0.33333f);
  // An inner point moves alone, and may leave the window.
  warp_mesh_state before = mesh_;
  const vector2d d2 = drag(2, 1, 0, 400);
  for (int i = 0; i < 16; ++i) {
    if (i == 9) continue;
    EXPECT_EQ(std::memcmp(&before.points[i], &mesh_.points[i], sizeof(vector2d)), 0) << i;
  }
  EXPECT_NEAR(mesh_.points[9].x, before.points[9].x + d2.x, 1e-5);
  EXPECT_NEAR(mesh_.points[9].y, 1 + d2.y, 1e-5);
  EXPECT_GT(mesh_.points[9].y, 2);
  // A corner stops at the camera window's edge.
  drag(2, 3, -1000, 1000);
  expect_corners_shared();
  EXPECT_NEAR(mesh_.points[11].x, -0.5f, 1e-5);
  EXPECT_NEAR(mesh_.points[11].y, 1.5f, 1e-5);
}

TEST_F(MeshHandlesTest, AltCornerDragStraightensBothEdges) {
  mesh_.points[1] = {0.2f, -0.3f};  // a bent bottom edge
  mesh_.points[13] = {-0.4f, 0.6f};  // and a bent left one
  const vector2d d = drag(3, 3, -180 - 18, -121.5f - 12.5f, true);
  expect_corners_shared();
  const vector2d c = mesh_.points[0];
  EXPECT_NEAR(c.x, d.x, 1e-5);
  EXPECT_NEAR(c.y, d.y, 1e-5);
  for (int e : {0, 3}) {
    const vector2d* p = &mesh_.points[4 * e];
    const float cx = p[3].x - p[0].x, cy = p[3].y - p[0].y;
    EXPECT_FLOAT_EQ(p[1].x, p[0].x + 0.33333f * cx) << e;
    EXPECT_FLOAT_EQ(p[1].y, p[0].y + 0.33333f * cy) << e;
    EXPECT_FLOAT_EQ(p[2].x, p[3].x - 0.33333f * cx) << e;
    EXPECT_FLOAT_EQ(p[2].y, p[3].y - 0.33333f * cy) << e;
  }
}

TEST_F(MeshHandlesTest, AltTakenAtThePressAndSnapsByKind) {
  static int clip_calls, plain_calls;
  clip_calls = plain_calls = 0;
  titler_services s = current_titler_services();
  s.titler_grid_snap_world = [](vector*) { return ++plain_calls, 1; };
  s.titler_grid_snap_clip_world = [](vector* p) {
    ++clip_calls;
    p->x = std::round(p->x / 10) * 10;
    p->y = std::round(p->y / 10) * 10;
    return 1;
  };
  install_titler_services(s);
  generic_agent* a = handle(0, 0);
  hold(143, true);
  press(a, -180, -121.5f);
  // Alt let go mid-drag: the handle redraws, the drag stays straightening.
  hold(143, false);
  event key = {};
  key.keystroke = 1001;
  send_message(a, kMsgKeystroke, nullptr, &key);
  move(a, -163, -104);
  release(a, -163, -104);
  EXPECT_GT(clip_calls, 0);
  EXPECT_EQ(plain_calls, 0);
  EXPECT_NEAR(mesh_.points[0].x, 20 / 360.0f, 1e-5);  // -160 after the snap
  EXPECT_NEAR(mesh_.points[0].y, 21.5f / 243, 1e-5);  // -100
  EXPECT_FLOAT_EQ(mesh_.points[1].x, mesh_.points[0].x + 0.33333f * (1 - mesh_.points[0].x));
  clip_calls = 0;
  drag(1, 1, 200, 0);
  EXPECT_EQ(clip_calls, 0);
  EXPECT_GT(plain_calls, 0);
}

TEST_F(MeshHandlesTest, DestroyTakesEveryAgentAndTheGridAgent) {
  EXPECT_NE(add_mesh_agent(vd_->drawing_area, &mesh_), -1);
  EXPECT_EQ(agents().size(), 17u);
  int kids = 0;
  for (demon* d = vd_->drawing_area->first_kid; d; d = d->next_sibling) ++kids;
  destroy_mesh_bezier_agents();
  EXPECT_EQ(agents().size(), 0u);
  int left = 0;
  for (demon* d = vd_->drawing_area->first_kid; d; d = d->next_sibling) ++left;
  EXPECT_EQ(kids - left, 17);
  destroy_mesh_bezier_agents();  // again: nothing to do
}

}  // namespace
}  // namespace orvane
