#include "keyframer/warp_keys.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "keyframer/keyframer_fixture.h"
#include "titler/editor/titler.h"

namespace orvane::keyframing {
namespace {

// The reference spline, single precision, as the warp keys are to blend.
vector2d hermite(vector2d p0, vector2d p1, vector2d p2, vector2d p3, float t) {
  if (t < 0 || t > 1 || (p1.x == p2.x && p1.y == p2.y)) return p1;
  auto tangent = [](vector2d from, vector2d to, float length) {
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float n = std::sqrt(dx * dx + dy * dy);
    return n == 0 ? vector2d{0, 0} : vector2d{dx / n * length, dy / n * length};
  };
  const float l = std::sqrt((p2.x - p1.x) * (p2.x - p1.x) + (p2.y - p1.y) * (p2.y - p1.y));
  const vector2d t1 = tangent(p0, p2, l), t2 = tangent(p1, p3, l);
  const float t2s = t * t, t3 = t2s * t;
  const float h00 = 2 * t3 - 3 * t2s + 1, h01 = 3 * t2s - 2 * t3, h10 = t3 - 2 * t2s + t, h11 = t3 - t2s;
  return {h00 * p1.x + h01 * p2.x + h10 * t1.x + h11 * t2.x, h00 * p1.y + h01 * p2.y + h10 * t1.y + h11 * t2.y};
}

warp_mesh_state identity() {
  warp_mesh_state m;
  init_warp_mesh_state(&m);
  return m;
}

// The identity bent: every point moved by its own amount, handles set.
warp_mesh_state bent(float amount, float handles) {
  warp_mesh_state m = identity();
  for (int i = 0; i < 16; ++i) {
    m.points[i].x += amount * static_cast<float>(i % 5) / 10;
    m.points[i].y -= amount * static_cast<float>(i % 3) / 10;
  }
  for (float& h : m.handles) h = handles;
  return m;
}

// Mirrored in x: every grid cell turns clockwise.
warp_mesh_state mirrored() {
  warp_mesh_state m = identity();
  for (vector2d& p : m.points) p.x = 1 - p.x;
  return m;
}

class WarpKeysTest : public KeyframerTest {
 protected:
  void SetUp() override {
    KeyframerTest::SetUp();
    set_warp_mesh_on(1);
  }
  void TearDown() override {
    std::free(text_titler_);
    KeyframerTest::TearDown();
  }
  static void key(int cell, const warp_mesh_state& mesh) {
    insert_warp_keyframe(keyframer_warp_keyframe_head(), &mesh, cell);
  }
  std::vector<int> warp_cells() const {
    std::vector<int> out;
    warp_keyframe* prev = nullptr;
    for (warp_keyframe* k = keyframer_get_warp_mesh_keyframe_list(); k; prev = k, k = k->next) {
      EXPECT_EQ(k->prev, prev);
      out.push_back(k->cell);
    }
    return out;
  }
  const warp_mesh_state& current() const { return *keyframer_get_warp_mesh_state(); }
  void enter_text_mode() {
    text_titler_ = static_cast<titler*>(std::calloc(1, sizeof(titler)));
    text_titler_->keyboard_mode = 1;
    state().t = text_titler_;
  }
  titler* text_titler_ = nullptr;
};

TEST_F(WarpKeysTest, IdentityUsesTheFiveDigitThirds) {
  const warp_mesh_state m = identity();
  EXPECT_EQ(m.points[1].x, 0.33333f);
  EXPECT_NE(m.points[1].x, 1.0f / 3);
  EXPECT_EQ(m.points[2].x, 0.66667f);
  EXPECT_EQ(m.points[13].y, 0.66667f);
  for (float h : m.handles) EXPECT_EQ(h, 1.0f);
}

TEST_F(WarpKeysTest, InterpolationBlendsBetweenKeysAndHoldsTheEnds) {
  const warp_mesh_state a = bent(0.2f, 2), b = bent(-0.3f, 3);
  key(10, a);
  key(20, b);
  struct row {
    float time;
    bool at_cell;
    const warp_mesh_state* exact;  // a key's mesh, handles included; else the blend
    float t;
  };
  const row rows[] = {
      {15, true, nullptr, 0.5f},   {10.5f, false, &a, 0},        {11.5f, false, nullptr, 0.15f},
      {5, true, &a, 0},            {25, true, &b, 0},            {20, true, &b, 0},
      {19.99f, false, nullptr, 0.999f},
  };
  for (const row& r : rows) {
    warp_mesh_state* m = keyframer_get_warp_mesh_state();
    for (float& h : m->handles) h = 7;
    if (r.at_cell)
      keyframer_interpolate_warp_mesh(static_cast<int>(r.time));
    else
      keyframer_interpolate_warp_mesh_at(r.time);
    for (int i = 0; i < 16; ++i) {
      const vector2d want = r.exact ? r.exact->points[i]
                                    : hermite(a.points[i], a.points[i], b.points[i], b.points[i], r.t);
      EXPECT_FLOAT_EQ(current().points[i].x, want.x) << r.time << " point " << i;
      EXPECT_FLOAT_EQ(current().points[i].y, want.y) << r.time << " point " << i;
    }
    // A key's mesh comes whole; a blend keeps the handles it had.
    EXPECT_EQ(current().handles[5], r.exact ? r.exact->handles[5] : 7.0f) << r.time;
  }
}

TEST_F(WarpKeysTest, InnerSegmentsUseTheNeighbouringKeysAsTangents) {
  const warp_mesh_state a = bent(0.2f, 1), b = bent(-0.3f, 1), c = bent(0.5f, 1), d = bent(0.1f, 1);
  key(0, a);
  key(10, b);
  key(20, c);
  key(40, d);
  keyframer_interpolate_warp_mesh(14);
  for (int i = 0; i < 16; ++i) {
    const vector2d want = hermite(a.points[i], b.points[i], c.points[i], d.points[i], 0.4f);
    EXPECT_FLOAT_EQ(current().points[i].x, want.x) << i;
    EXPECT_FLOAT_EQ(current().points[i].y, want.y) << i;
  }
}

TEST_F(WarpKeysTest, NothingMovesWhileTheMeshIsOffOrInTextMode) {
  key(10, bent(0.2f, 2));
  key(20, bent(-0.2f, 2));
  const warp_mesh_state before = current();
  for (int variant = 0; variant < 2; ++variant) {
    if (variant == 0) {
      set_warp_mesh_on(0);
    } else {
      set_warp_mesh_on(1);
      enter_text_mode();
      EXPECT_EQ(inq_warp_mesh_on_text_mode(), 1);
    }
    EXPECT_EQ(inq_warp_mesh_on(), 0);
    keyframer_interpolate_warp_mesh(15);
    keyframer_interpolate_warp_mesh_at(12.5f);
    EXPECT_EQ(at_warp_keyframe(10), 0);
    const float scale = 2;
    const int origin = 0;
    EXPECT_EQ(change_duration_warp_keyframes(&scale, &origin), 0);
    EXPECT_EQ(warp_cells(), (std::vector<int>{10, 20}));
    EXPECT_EQ(current().points[3].x, before.points[3].x);
  }
}

TEST_F(WarpKeysTest, InsertReplacesAndRetimeRelinksAndFreesTheDisplacedKey) {
  key(20, bent(0.1f, 1));
  key(10, bent(0.2f, 1));
  key(30, bent(0.3f, 1));
  key(20, bent(0.4f, 4));  // replaces
  EXPECT_EQ(warp_cells(), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(keyframer_get_warp_mesh_keyframe_list()->next->mesh.handles[0], 4.0f);
  EXPECT_EQ(at_warp_keyframe(20), 1);
  EXPECT_EQ(at_warp_keyframe(21), 0);

  struct row {
    int from, to;
    std::vector<int> cells;
  };
  const row rows[] = {
      {10, 25, {20, 25, 30}},  // the head moves inside
      {30, 5, {5, 20, 25}},    // the last becomes the head
      {99, 1, {5, 20, 25}},    // no key there: nothing
      {5, 20, {20, 25}},       // onto a used cell: the key there leaves the chain and is freed
      {25, 25, {20, 25}},
  };
  for (const row& r : rows) {
    const int cells[2] = {r.from, r.to};
    reset_warp_keyframe_time(cells);
    EXPECT_EQ(warp_cells(), r.cells) << r.from << " to " << r.to;
  }
  // The key that moved onto 20 is the one that stood at 5 (handles 1).
  EXPECT_EQ(keyframer_get_warp_mesh_keyframe_list()->mesh.handles[0], 1.0f);
}

TEST_F(WarpKeysTest, RescaleTruncatesAndClampsCells) {
  struct row {
    float scale;
    int origin;
    std::vector<int> cells;
  };
  const row rows[] = {
      {1.5f, 10, {10, 25, 40}},
      {0.33f, 0, {3, 6, 9}},  // 9.9 truncates
      {-2.0f, 10, {10, 0, 0}},  // below 0 clamps
      {1e10f, 0, {INT_MAX, INT_MAX, INT_MAX}},
      {std::nanf(""), 0, {0, 0, 0}},
  };
  for (const row& r : rows) {
    set_warp_keyframe_list(nullptr);
    key(10, identity());
    key(20, identity());
    key(30, identity());
    EXPECT_EQ(change_duration_warp_keyframes(&r.scale, &r.origin), 1);
    std::vector<int> got;
    for (warp_keyframe* k = keyframer_get_warp_mesh_keyframe_list(); k; k = k->next) got.push_back(k->cell);
    EXPECT_EQ(got, r.cells) << r.scale;
  }
}

TEST_F(WarpKeysTest, NextAndPreviousWarpKeyMoveOnlyOntoMasterKeys) {
  key_at(10);
  key_at(20);
  key_at(40);
  key(20, identity());
  key(30, identity());  // no master key at 30
  key(40, identity());
  anim().current_cell = 10;
  anim().current = anim().first;
  next_mesh_keyframe();
  EXPECT_EQ(anim().current_cell, 20);
  next_mesh_keyframe();  // 30 is the nearest warp key, but no master key lies there
  EXPECT_EQ(anim().current_cell, 20);
  anim().current_cell = 35;
  prev_mesh_keyframe();
  EXPECT_EQ(anim().current_cell, 35);
  anim().current_cell = 41;
  prev_mesh_keyframe();
  EXPECT_EQ(anim().current_cell, 40);
}

TEST_F(WarpKeysTest, FoldCheckAsksAtTheFirstFoldedFrameOrField) {
  struct row {
    const char* name;
    std::vector<std::pair<int, warp_mesh_state>> keys;
    int fields, step, yes;
    const char* question;  // null: none asked
    int result;
  };
  const warp_mesh_state id = identity(), mir = mirrored();
  // Between the identity at 0 and the mirror at 3 (identity again at 6) the
  // blend turns over past t = 0.4: frame 1 (t 1/3) is sound, 1.5 folds.
  const std::vector<std::pair<int, warp_mesh_state>> turning = {{0, id}, {3, mir}, {6, id}};
  const row rows[] = {
      {"frames", turning, 0, 1, 1, "Warp mesh crosses itself on frame 2.\nDo you wish to continue?", 0},
      {"no stops the render", turning, 0, 1, 0, "Warp mesh crosses itself on frame 2.\nDo you wish to continue?", 1},
      {"step 0 walks by 1", turning, 0, 0, 1, "Warp mesh crosses itself on frame 2.\nDo you wish to continue?", 0},
      {"second field", turning, 1, 1, 1,
       "Warp mesh crosses itself on second field of frame 1.\nDo you wish to continue?", 0},
      {"first field", turning, 1, 2, 0,
       "Warp mesh crosses itself on first field of frame 2.\nDo you wish to continue?", 1},
      {"one folded key", {{4, mir}}, 0, 1, 0, nullptr, 0},
      {"no fold", {{0, id}, {9, bent(0.05f, 1)}}, 1, 1, 0, nullptr, 0},
  };
  for (const row& r : rows) {
    set_warp_keyframe_list(nullptr);
    for (const auto& [cell, mesh] : r.keys) key(cell, mesh);
    shown_.questions.clear();
    shown_.notes.clear();
    shown_.yes = r.yes;
    EXPECT_EQ(check_warp_mesh_animation(r.fields, r.step), r.result) << r.name;
    if (r.question) {
      ASSERT_EQ(shown_.questions.size(), 1u) << r.name;
      EXPECT_EQ(shown_.questions[0], r.question) << r.name;
    } else {
      EXPECT_TRUE(shown_.questions.empty()) << r.name;
    }
    ASSERT_EQ(shown_.notes.size(), 1u) << r.name;
    EXPECT_EQ(shown_.notes[0], "Checking warp mesh, turn off toggle in preferences panel to prevent this check.");
    EXPECT_EQ(shown_.notes_open, 0) << r.name;
  }
}

TEST_F(WarpKeysTest, KeylessFoldNamesTheCurrentCell) {
  *keyframer_get_warp_mesh_state() = mirrored();
  compute_warp_mesh(cam_);
  anim().current_cell = 42;
  shown_.yes = 0;
  EXPECT_EQ(check_warp_mesh_animation(0, 1), 1);
  ASSERT_EQ(shown_.questions.size(), 1u);
  EXPECT_EQ(shown_.questions[0], "Warp mesh crosses itself 42.\nDo you wish to continue?");
  set_warp_mesh_on(0);
  shown_.questions.clear();
  EXPECT_EQ(check_warp_mesh_animation(0, 1), 0);
  EXPECT_TRUE(shown_.questions.empty());
}

}  // namespace
}  // namespace orvane::keyframing
