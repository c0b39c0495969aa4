/*
 * Checks how a camera stores keyframes and moves between them, driving it through messages and
 * reading the results back from its fields. Adding a key puts it in the camera's linked list,
 * ordered by frame, and interpolating at a time writes the camera's position and window. The
 * slopes and speeds kept in the keys shape that motion, so the last test measures positions beside
 * random keys and compares the speed found there with the one the camera reports.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "scene/camera.h"

namespace orvane {
namespace {

// Some messages take the frame number itself in a pointer argument; going through intptr_t widens
// the int to pointer size before the cast.
void* by_value(int v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }

class CameraKeys : public testing::Test {
 protected:
  void SetUp() override {
    const float window[2] = {640, 486};
    camera_view view = {{0, 0, 640, 486}, nullptr};
    cam = create_camera(nullptr, 0, window, 500, &view);
  }
  // Each pass deletes the first key by its frame, so the loop ends only because the delete message
  // unlinks that key. The camera goes last, since the list is reached through it.
  void TearDown() override {
    while (head()) send_message(&cam->base.header, kMsgDeleteKeyframe, nullptr, by_value(head()->frame));
    delete_object(&cam->base.header);
  }
  camera_keyframe* head() { return static_cast<camera_keyframe*>(cam->base.keyframes); }
  camera_keyframe* add(int frame, vector p, float w = 640, float h = 486, int auto_speed = 1) {
    camera_keyframe* k = alloc_camera_keyframe();
    k->frame = frame;
    k->position = p;
    k->window[kWindowWidth] = w;
    k->window[kWindowHeight] = h;
    k->auto_speed = auto_speed;
    send_message(&cam->base.header, kMsgAddKeyframe, nullptr, k);
    return k;
  }
  // Checks the back links while collecting the frames. The last key has no next, so it is compared
  // with itself and passes.
  std::vector<int> frames() {
    std::vector<int> out;
    for (camera_keyframe* k = head(); k; k = k->next) {
      EXPECT_EQ(k->next ? k->next->prev : k, k);
      out.push_back(k->frame);
    }
    return out;
  }
  // The time goes in by address as a double. The same message also sets the camera's window, which
  // some tests read after calling this.
  vector at(double t) {
    send_message(&cam->base.header, kMsgInterpolateKeyframe, nullptr, &t);
    return cam->base.position;
  }
  float speed(int frame) {
    float s = 0;
    send_message(&cam->base.header, kMsgGetKeyframeSpeed, by_value(frame), &s);
    return s;
  }
  camera* cam = nullptr;
};

TEST_F(CameraKeys, AddReplaceMoveDelete) {
  add(20, {2, 0, 500});
  add(10, {1, 0, 500});
  add(30, {3, 0, 500});
  EXPECT_EQ(frames(), (std::vector<int>{10, 20, 30}));
  // Replacing takes the old key's speed and flag; the old key is freed.
  camera_keyframe* old = head()->next;
  old->auto_speed = 0;
  old->speed = 4.5f;
  camera_keyframe* k = add(20, {9, 9, 500}, 640, 486, 1);
  EXPECT_EQ(head()->next, k);
  EXPECT_EQ(k->auto_speed, 0);
  EXPECT_EQ(k->speed, 4.5f);
  // Moving onto a key replaces it; moving an unknown frame does nothing.
  int move[2] = {10, 30};
  send_message(&cam->base.header, kMsgResetKeyframe, nullptr, move);
  EXPECT_EQ(frames(), (std::vector<int>{20, 30}));
  // The pair is the old frame and the new one. An x of 1 shows that the key from frame 10 survived
  // at 30 and the one with x 3 went.
  EXPECT_EQ(head()->next->position.x, 1);
  int nothing[2] = {99, 5};
  send_message(&cam->base.header, kMsgResetKeyframe, nullptr, nothing);
  int to_front[2] = {30, 5};
  send_message(&cam->base.header, kMsgResetKeyframe, nullptr, to_front);
  EXPECT_EQ(frames(), (std::vector<int>{5, 20}));
  send_message(&cam->base.header, kMsgDeleteKeyframe, nullptr, by_value(77));
  send_message(&cam->base.header, kMsgDeleteKeyframe, nullptr, by_value(5));
  EXPECT_EQ(frames(), (std::vector<int>{20}));
  int on = -1;
  send_message(&cam->base.header, kMsgGetOnKeyframe, by_value(20), &on);
  EXPECT_EQ(on, 1);
  send_message(&cam->base.header, kMsgGetOnKeyframe, by_value(21), &on);
  EXPECT_EQ(on, 0);
}

TEST_F(CameraKeys, OneKeyHoldsEverywhereAndHasNoSpeed) {
  add(10, {5, 6, 400}, 100, 50);
  for (double t : {-100.0, 10.0, 1e6}) {
    const vector p = at(t);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.z, 400);
    EXPECT_EQ(cam->window[kWindowWidth], 100);
    EXPECT_EQ(cam->window[kWindowHeight], 50);
  }
  EXPECT_EQ(head()->position_ease_start, 0.0f);  // not computed for a lone key
  EXPECT_EQ(speed(10), -1.0f);
  EXPECT_EQ(speed(11), -1.0f);
  float typed = 3;
  send_message(&cam->base.header, kMsgSetKeyframeSpeed, by_value(10), &typed);
  EXPECT_NE(head()->speed, 3.0f);
}

TEST_F(CameraKeys, TwoAutomaticKeysMoveLinearlyAlongTheChord) {
  add(10, {0, 0, 500});
  add(20, {100, 50, 500});
  EXPECT_NEAR(head()->position_ease_start, 1, 1e-3);
  EXPECT_NEAR(head()->position_ease_end, 1, 1e-3);
  // Time 5 holds the first key (u clamped), 15 is half way, 25 the second.
  struct row {
    double t;
    float x, y;
  } table[] = {{5, 0, 0}, {10, 0, 0}, {12.5, 25, 12.5}, {15, 50, 25}, {25, 100, 50}};
  for (const row& r : table) {
    const vector p = at(r.t);
    EXPECT_NEAR(p.x, r.x, 0.05) << r.t;
    EXPECT_NEAR(p.y, r.y, 0.05) << r.t;
  }
  // The chord is hypot(100, 50), about 111.8 long, and is covered in 10 frames, so the speed is
  // about 11.18 units per frame.
  EXPECT_NEAR(speed(10), std::hypot(100, 50) / 10, 0.01);
}

TEST_F(CameraKeys, AKeyWithoutDistanceKeepsSlopesOne) {
  add(0, {7, 7, 500});
  add(10, {7, 7, 500});
  add(20, {7, 7, 500});
  for (camera_keyframe* k = head(); k; k = k->next) {
    EXPECT_EQ(k->position_ease_start, 1);
    EXPECT_EQ(k->position_ease_end, 1);
  }
  EXPECT_EQ(at(13).x, 7);
}

TEST_F(CameraKeys, SpeedsAreTakenOnlyFromManualKeysWithNeighbours) {
  add(0, {0, 0, 500});
  add(10, {100, 0, 500});
  add(20, {150, 0, 500});
  const float automatic = speed(10);
  float typed = 2;
  send_message(&cam->base.header, kMsgSetKeyframeSpeed, by_value(10), &typed);
  EXPECT_EQ(speed(10), automatic) << "an automatic key ignores a typed speed";
  int manual = 0;
  send_message(&cam->base.header, kMsgSetAutoKeyframeSpeed, by_value(10), &manual);
  int flag = -1;
  send_message(&cam->base.header, kMsgGetAutoKeyframeSpeed, by_value(10), &flag);
  EXPECT_EQ(flag, 0);
  // The flag is 0 from the call above, so reading 1 shows that a frame without a key is answered
  // as automatic.
  send_message(&cam->base.header, kMsgGetAutoKeyframeSpeed, by_value(11), &flag);
  EXPECT_EQ(flag, 1);
  send_message(&cam->base.header, kMsgSetKeyframeSpeed, by_value(10), &typed);
  EXPECT_EQ(speed(10), 2);
  // A stop at the key is a speed; negative and non-finite speeds are not.
  for (float bad : {-1.0f, NAN, INFINITY}) {
    send_message(&cam->base.header, kMsgSetKeyframeSpeed, by_value(10), &bad);
    EXPECT_EQ(speed(10), 2);
  }
  float stop = 0;
  send_message(&cam->base.header, kMsgSetKeyframeSpeed, by_value(10), &stop);
  EXPECT_EQ(speed(10), 0);
  for (double t = 0; t <= 20; t += 0.25) {
    const vector p = at(t);
    ASSERT_TRUE(std::isfinite(p.x)) << t;
  }
  EXPECT_NEAR(at(10).x, 100, 1e-3);
}

TEST_F(CameraKeys, WindowSizesAreHeldInRange) {
  add(0, {0, 0, 500}, 1, 1);
  add(10, {0, 0, 500}, 2e-5f, NAN);
  add(20, {0, 0, 500}, 4e10f, 1);
  at(10);
  // The width 2e-5 is raised to the lower bound of 1e-4, and a NaN height ends at that same bound.
  // At frame 20 the width 4e10 is cut to 1e10.
  EXPECT_EQ(cam->window[kWindowWidth], 1e-4f);
  EXPECT_EQ(cam->window[kWindowHeight], 1e-4f);
  at(20);
  EXPECT_EQ(cam->window[kWindowWidth], 1e10f);
  // The other four window values are the camera's own.
  EXPECT_EQ(cam->window[kWindowZ], -500);
}

// Random key sets: positions stay finite, each key is reached at its frame,
// and through keys where the monotone pass changed no slope the camera's
// speed on both sides is the key's speed.
TEST_F(CameraKeys, SpeedThroughUntouchedKeysIsTheKeySpeed) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1, 1);
  int checked = 0;
  for (int trial = 0; trial < 60; ++trial) {
    // gtest runs the fixture hooks once per test, so each trial calls them itself to begin with an
    // empty camera. SetUp must follow at once, because cam points to a deleted camera until then.
    TearDown();
    SetUp();
    int frame = 0;
    const int n = 2 + trial % 5;
    for (int i = 0; i < n; ++i) {
      // Gaps of at least 5 frames keep the frames distinct; an equal frame would replace the
      // earlier key.
      frame += 5 + static_cast<int>(20 * (u(rng) + 1));
      camera_keyframe* k = add(frame, {100 * u(rng), 100 * u(rng), 500 + 50 * u(rng)}, 640, 486);
      (void)k;
    }
    // Some keys get typed speeds.
    for (camera_keyframe* k = head(); k; k = k->next)
      if (u(rng) > 0.4f) {
        int manual = 0;
        float typed = 2 + 3 * (u(rng) + 1);
        send_message(&cam->base.header, kMsgSetAutoKeyframeSpeed, by_value(k->frame), &manual);
        send_message(&cam->base.header, kMsgSetKeyframeSpeed, by_value(k->frame), &typed);
      }
    // Slopes before the monotone pass.
    struct slopes {
      float start, end;
    };
    std::vector<slopes> raw, final;
    // The keys now hold the finished slopes, so these are saved first. Recomputing each key on its
    // own then gives the slopes without the monotone pass, and camera_set_interpolants puts the
    // finished ones back; without that call the positions below would come from the raw slopes.
    for (camera_keyframe* k = head(); k; k = k->next) final.push_back({k->position_ease_start, k->position_ease_end});
    for (camera_keyframe* k = head(); k; k = k->next) camera_set_interpolant(cam, k);
    for (camera_keyframe* k = head(); k; k = k->next) raw.push_back({k->position_ease_start, k->position_ease_end});
    camera_set_interpolants(cam);

    std::vector<camera_keyframe*> keys;
    for (camera_keyframe* k = head(); k; k = k->next) keys.push_back(k);
    for (double t = keys.front()->frame - 5; t < keys.back()->frame + 5; t += 0.7) {
      const vector p = at(t);
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    for (size_t i = 0; i < keys.size(); ++i) {
      camera_keyframe* k = keys[i];
      const vector p = at(k->frame);
      EXPECT_NEAR(p.x, k->position.x, 1e-3);
      EXPECT_NEAR(p.y, k->position.y, 1e-3);
      const float v = speed(k->frame);
      // One-sided differences, extrapolated to cancel the ease curve's
      // second-order term.
      const double h = 0.004;
      auto gap = [&](double a, double b) {
        const vector pa = at(a), pb = at(b);
        return std::sqrt(double(pa.x - pb.x) * (pa.x - pb.x) + double(pa.y - pb.y) * (pa.y - pb.y) +
                         double(pa.z - pb.z) * (pa.z - pb.z));
      };
      // Slot i holds the segment leaving key i and slot i - 1 the one arriving, so the first key
      // has no left side and the last no right. Exact equality picks the slopes the monotone pass
      // left alone.
      const bool right = i + 1 < keys.size() && raw[i].start == final[i].start;
      const bool left = i > 0 && raw[i - 1].end == final[i - 1].end;
      if (right) {
        EXPECT_NEAR(2 * gap(k->frame, k->frame + h) / h - gap(k->frame, k->frame + 2 * h) / (2 * h), v, 0.02 * v + 0.02) << "after key " << i;
        ++checked;
      }
      if (left) {
        EXPECT_NEAR(2 * gap(k->frame - h, k->frame) / h - gap(k->frame - 2 * h, k->frame) / (2 * h), v, 0.02 * v + 0.02) << "before key " << i;
        ++checked;
      }
    }
  }
  // Guards against the filters above skipping nearly everything and the test passing without
  // measuring.
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace orvane
