#include "text/path_handles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "text/block_agent_fixture.h"
#include "text/motion_keyframe.h"
#include "text/motion_path.h"
#include "text/path_keyframer_stand_in.h"

namespace orvane {
namespace {

class PathHandlesTest : public BlockAgentTest {
 protected:
  void SetUp() override {
    BlockAgentTest::SetUp();
    keyframer_services k = {};
    k.update_keyframer_tangent_agents = rebuild_tangents;
    k.destroy_keyframer_tangent_agents_time = destroy_tangents_at;
    saved_ = install_keyframer_services(k);
    block_ = block("AB", {100, 100, 0});
    owner_ = agent_for(block_);
    const vector points[3] = {{200, 200, 0}, {400, 250, 0}, {600, 200, 0}};
    // The keys land at times 0, 10 and 20 with all three auto flags on; the last test relies on
    // that when it reads auto_start_tangent after a drag.
    for (int i = 0; i < 3; ++i) {
      object_keyframe* k = alloc_object_keyframe();
      k->time = 10 * i;
      k->auto_speed = k->auto_start_tangent = k->auto_end_tangent = 1;
      k->state = {points[i], {0, 0, 1}, {0, 1, 0}, 0, {1, 1, 1}};
      k->path_state = k->state;
      send_message(&block_->base.base.header, kMsgAddKeyframe, nullptr, k);
    }
    send_message(&block_->base.base.header, kMsgBlockSetMotionPath, nullptr, reinterpret_cast<void*>(intptr_t{1}));
  }
  void TearDown() override {
    // handles() returns a separate list, so destroying agents does not disturb the walk; 7 sets
    // all three kind bits.
    for (generic_agent* a : handles(7)) send_message(a, kMsgDestroy);
    install_keyframer_services(saved_);
    BlockAgentTest::TearDown();
  }
  object_keyframe* key(int i) {
    object_keyframe* k = static_cast<object_keyframe*>(block_->base.base.keyframes);
    while (k && i-- > 0) k = k->next;
    return k;
  }
  vector screen_of(const vector& w) {
    vector s;
    camera_world_to_screen(&w, cam_, &s);
    return s;
  }
  float screen_distance(const vector& a, const vector& b) {
    const vector p = screen_of(a), q = screen_of(b);
    return std::hypot(p.x - q.x, p.y - q.y);
  }
  // Presses the handle, moves the cursor to the screen point and releases.
  void drag(generic_agent* h, float sx, float sy) {
    // The press lands on the handle's own projected position, rounded to whole pixels, and must
    // install the move procedure. A failed ASSERT here returns from drag only; the calling test
    // carries on.
    const vector s = screen_of(reinterpret_cast<object3d*>(h->target)->position);
    event e = at_screen(static_cast<int>(std::lround(s.x)), static_cast<int>(std::lround(s.y)), 38);
    send_message(h, kMsgButton1Down, nullptr, &e);
    ASSERT_NE(h->procedures[kGenLocMove], nullptr);
    e = at_screen(static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy)), 45);
    h->procedures[kGenLocMove](h, nullptr, &e, h);
    e.code = kMsgButton1Up;
    h->procedures[kGenB1Up](h, nullptr, &e, h);
  }
  text_block* block_ = nullptr;
  generic_agent* owner_ = nullptr;
  keyframer_services saved_ = {};
};

TEST_F(PathHandlesTest, TangentHandlesSit50PixelsOutAndScaleTheTangent) {
  // The ratio is pixels over the rest distance: 100 / 50 = 2 and 25 / 50 = 0.5. The rows share the
  // same keys, so the second starts from the tangent the first one doubled.
  struct row {
    int coupled;
    float pixels, ratio;
  } rows[] = {{0, 100, 2.0f}, {0, 25, 0.5f}, {1, 100, 2.0f}};
  for (const row& r : rows) {
    object_keyframe* k = key(1);
    // Copies, since the drag changes the keys. The tangent arriving at key 1 is stored as the end
    // tangent of key 0, where that segment begins.
    const vector leaving = k->start_tangent, arriving = key(0)->end_tangent;
    generic_agent* h = add_path_tangent_agent(owner_, kLeavingTangent, r.coupled, 10, &k->path_state.position, &leaving);
    generic_agent* other = add_path_tangent_agent(owner_, kArrivingTangent, r.coupled, 10, &k->path_state.position, &arriving);
    set_other_tangent_agent(h, other);
    set_other_tangent_agent(other, h);
    EXPECT_NEAR(screen_distance(reinterpret_cast<object3d*>(h->target)->position, k->path_state.position), 50, 1e-2);
    // Out along the tangent's direction on screen, r.pixels from the key.
    const vector ks = screen_of(k->path_state.position);
    const vector ts = screen_of({k->path_state.position.x + leaving.x, k->path_state.position.y + leaving.y, 0});
    const float dx = ts.x - ks.x, dy = ts.y - ks.y, l = std::hypot(dx, dy);
    // The cursor is rounded by up to half a pixel per axis, about 0.5 / 50 = 0.01 in the ratio,
    // which the tolerance of 0.02 below has to absorb.
    drag(h, ks.x + dx / l * r.pixels, ks.y + dy / l * r.pixels);
    const float grown = std::hypot(k->start_tangent.x, k->start_tangent.y) / std::hypot(leaving.x, leaving.y);
    EXPECT_NEAR(grown, r.ratio, 0.02) << r.pixels;
    // The handle returns to its rest distance after the drag; only the tangent keeps the new
    // length.
    EXPECT_NEAR(screen_distance(reinterpret_cast<object3d*>(h->target)->position, k->path_state.position), 50, 0.05);
    const vector& in = key(0)->end_tangent;
    if (r.coupled) {
      // Collinear, and scaled by the same ratio.
      EXPECT_NEAR(in.x * k->start_tangent.y - in.y * k->start_tangent.x, 0, 1e-2 * std::hypot(in.x, in.y) * std::hypot(k->start_tangent.x, k->start_tangent.y));
      // A zero cross product also fits opposite directions; the positive dot product rules those
      // out.
      EXPECT_GT(in.x * k->start_tangent.x + in.y * k->start_tangent.y, 0);
      EXPECT_NEAR(std::hypot(in.x, in.y) / std::hypot(arriving.x, arriving.y), r.ratio, 0.02);
    } else {
      EXPECT_EQ(in.x, arriving.x);  // the other side keeps its tangent
      EXPECT_EQ(in.y, arriving.y);
    }
    send_message(h, kMsgDestroy);
    send_message(other, kMsgDestroy);
  }
}

TEST_F(PathHandlesTest, AZeroTangentIsPlacedAlongScreenX) {
  const vector zero = {0, 0, 0};
  // A zero tangent has no direction, and dividing by its length would give NaN, so the test checks
  // for finite coordinates before it measures distances.
  generic_agent* h = add_path_tangent_agent(owner_, kLeavingTangent, 0, 10, &key(1)->path_state.position, &zero);
  const vector p = reinterpret_cast<object3d*>(h->target)->position;
  ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  const vector s = screen_of(p), ks = screen_of(key(1)->path_state.position);
  EXPECT_NEAR(s.x - ks.x, 50, 1e-2);
  EXPECT_NEAR(s.y - ks.y, 0, 1e-2);
}

TEST_F(PathHandlesTest, OriginsSelectShiftDeselectAndDragTogether) {
  std::vector<generic_agent*> origins;
  for (int i = 0; i < 3; ++i)
    origins.push_back(add_path_tangent_agent(owner_, kOriginHandle, 0, key(i)->time, &key(i)->path_state.position,
                                             &key(i)->start_tangent));
  auto selected = [](generic_agent* a) { return reinterpret_cast<object3d*>(a->target)->selected; };
  auto click = [&](generic_agent* a) {
    const vector s = screen_of(reinterpret_cast<object3d*>(a->target)->position);
    event e = at_screen(static_cast<int>(std::lround(s.x)), static_cast<int>(std::lround(s.y)), 38);
    send_message(a, kMsgButton1Down, nullptr, &e);
  };
  auto release_now = [](generic_agent* a) {
    event e = {};
    e.code = kMsgButton1Up;
    if (a->procedures[kGenB1Up]) a->procedures[kGenB1Up](a, nullptr, &e, a);
  };
  click(origins[0]);
  release_now(origins[0]);
  EXPECT_TRUE(selected(origins[0]));
  EXPECT_EQ(handles(3).size(), 1u);  // the first key only leaves
  // Stays down until the matching hold(5, false), so the clicks between add to the selection or
  // take from it.
  hold(5, true);
  click(origins[2]);
  release_now(origins[2]);
  EXPECT_TRUE(selected(origins[0]) && selected(origins[2]));
  // Shift-click on a selected origin: out of the selection, its key's
  // tangent handles gone, no drag; the origin names none of them any more.
  click(origins[2]);
  EXPECT_FALSE(selected(origins[2]));
  EXPECT_EQ(origins[2]->procedures[kGenLocMove], nullptr);
  // The previous click had rebuilt the tangent handles for key 2 alone, so removing that key's
  // handles empties the set.
  EXPECT_EQ(handles(3).size(), 0u);
  EXPECT_EQ(get_other_tangent_agent(origins[2]), nullptr);
  send_message(vd_->drawing_area, kMsgDraw);  // draws every handle left
  click(origins[1]);
  release_now(origins[1]);
  hold(5, false);
  // Dragging one of the selected origins moves both keys by one offset.
  const vector p0 = key(0)->path_state.position, p1 = key(1)->path_state.position, p2 = key(2)->path_state.position;
  const vector s = screen_of(p1);
  // Pressing an origin that is already selected, with nothing held, must keep the whole selection,
  // or key 0 would stay behind.
  click(origins[1]);
  ASSERT_NE(origins[1]->procedures[kGenLocMove], nullptr);
  event e = at_screen(static_cast<int>(std::lround(s.x)) + 30, static_cast<int>(std::lround(s.y)) - 20, 45);
  origins[1]->procedures[kGenLocMove](origins[1], nullptr, &e, origins[1]);
  e.code = kMsgButton1Up;
  origins[1]->procedures[kGenB1Up](origins[1], nullptr, &e, origins[1]);
  const vector d1 = {key(1)->path_state.position.x - p1.x, key(1)->path_state.position.y - p1.y, 0};
  // Without a real movement here, two offsets of zero would satisfy the comparisons that follow.
  EXPECT_GT(std::hypot(d1.x, d1.y), 10);
  EXPECT_NEAR(key(0)->path_state.position.x - p0.x, d1.x, 1e-3);
  EXPECT_NEAR(key(0)->path_state.position.y - p0.y, d1.y, 1e-3);
  EXPECT_EQ(key(2)->path_state.position.x, p2.x);  // not selected
  EXPECT_EQ(key(1)->auto_start_tangent, 1);  // frozen during the drag, restored after
}

}  // namespace
}  // namespace orvane
