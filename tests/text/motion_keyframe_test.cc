/*
 * Checks the motion keys of a text block: a list sorted by time and linked both ways, edited by
 * messages, from which tangents, speeds and rates are worked out and the block's pose is
 * interpolated. The fixture's keys are placed so that the block's centre lands on a chosen point,
 * and the checks carry that centre through the block's matrix to see where it stands. A field
 * written directly needs text_block_set_interpolants afterwards if the derived values are to
 * follow. Path_open decides whether times beyond the ends hold the end pose or wrap round.
 */
#include "text/motion_keyframe.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "letters/letter_fixtures.h"
#include "text/line.h"
#include "text/style_keyframe.h"
#include "text/text_block.h"

namespace orvane {
namespace {

using namespace testing_fixtures;
using RowMatrix = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;

// Builds a block with one line reading AB and no keys. Keys belong to the block once added and go
// with it in TearDown, so tests do not free them.
class MotionKeyframeTest : public testing::Test {
 protected:
  void SetUp() override {
    font_ = make_font_object(13, 126, 1000);
    attribute_ = make_attribute(100.0f, font_);
    block_ = create_text_block(nullptr, nullptr, font_, nullptr, nullptr, 0, 600, 0, attribute_);
    vector at = {0, 0, 0};
    text_line* line = create_text_line(nullptr, nullptr, nullptr, &at, nullptr);
    send_message(self(), kMsgInsert, nullptr, line);
    letter* previous = nullptr;
    for (const char* c = "AB"; *c; ++c) {
      letter* l = create_letter(nullptr, static_cast<uint8_t>(*c), &line->base.base, &at, nullptr);
      send_message(&line->base.base.header, kMsgInsert, previous, l);
      send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &at);
      previous = l;
    }
    extent e = {};
    container_get_local_extent(&block_->base, nullptr, &e);
    // Measured once in the block's own space, before any key exists. It stays valid because no
    // test edits the text.
    centre_ = {(e.min_x + e.max_x) / 2, (e.min_y + e.max_y) / 2, (e.min_z + e.max_z) / 2};
  }
  void TearDown() override {
    send_message(self(), kMsgDestroy);
    send_message(&attribute_->header, kMsgDestroy);
    send_message(&font_->base.header, kMsgDestroy);
  }
  object* self() { return &block_->base.base.header; }
  object_keyframe* head() { return static_cast<object_keyframe*>(block_->base.base.keyframes); }
  object_keyframe* last() {
    object_keyframe* k = head();
    while (k && k->next) k = k->next;
    return k;
  }
  // Counts from 0 in time order and gives null past the end.
  object_keyframe* nth(int i) {
    object_keyframe* k = head();
    while (k && i-- > 0) k = k->next;
    return k;
  }
  int count() {
    int n = 0;
    for (object_keyframe* k = head(); k; k = k->next) ++n;
    return n;
  }
  // A key of the pose at the time whose pivot is the block centre, set as
  // the keyframer's keys are: automatic speed and tangents.
  object_keyframe* key(int32_t time, vector position, float angle = 0, float scale = 1) {
    object_keyframe* k = alloc_object_keyframe();
    k->time = time;
    k->auto_speed = k->auto_start_tangent = k->auto_end_tangent = 1;
    vector origin_placed;
    // The up vector is the y axis turned by the angle, so both describe the same turn.
    k->state = {position, {0, 0, 1}, {-std::sin(angle), std::cos(angle), 0}, angle, {scale, scale, scale}};
    // The position is where the centre stands.
    matrix m;
    transform_state_to_matrix(&k->state, m);
    matrix_multiply_vector(m, &centre_, &origin_placed);
    // Moves the pose by the miss between the wanted and the reached point. Unturned at scale 1,
    // the centre c first lands on position + c, so the pose ends at position - c and carries c
    // exactly to position. The path state keeps the wanted point itself.
    k->state.position.x += position.x - origin_placed.x;
    k->state.position.y += position.y - origin_placed.y;
    k->local_origin = centre_;
    k->path_state = k->state;
    k->path_state.position = position;
    return k;
  }
  // The returned pointer is the block's from here on. It must not be used after that key is
  // deleted or replaced.
  object_keyframe* add(int32_t time, vector position, float angle = 0, float scale = 1) {
    object_keyframe* k = key(time, position, angle, scale);
    send_message(self(), kMsgAddKeyframe, nullptr, k);
    return k;
  }
  // The time is carried in the pointer value and not read through it, so it must be cast like this
  // and not passed by address.
  void del(int32_t time) { send_message(self(), kMsgDeleteKeyframe, nullptr, reinterpret_cast<void*>(intptr_t{time})); }
  void move(int32_t from, int32_t to) {
    int32_t t[2] = {from, to};
    send_message(self(), kMsgResetKeyframe, nullptr, t);
  }
  void set_speed(int32_t time, float speed) {
    // Here the time goes in the first argument, again as a value, and the speed in the second by
    // address.
    send_message(self(), kMsgSetKeyframeSpeed, reinterpret_cast<void*>(intptr_t{time}), &speed);
  }
  float speed(int32_t time) {
    float s = 0;
    send_message(self(), kMsgGetKeyframeSpeed, reinterpret_cast<void*>(intptr_t{time}), &s);
    return s;
  }
  void at(double time) { send_message(self(), kMsgInterpolateKeyframe, nullptr, &time); }
  vector centre_at(double time) {
    // Interpolating moves the block itself, so after centre_at its angle, scale and matrix are
    // those of the asked time.
    at(time);
    vector p;
    matrix_multiply_vector(block_->base.base.local, &centre_, &p);
    return p;
  }
  // Closed as the path controls close it: the last key mirrors the first.
  void close_path() {
    object_keyframe* l = last();
    // The last key takes the first one's pose but keeps its own angles, so a closed path can still
    // turn along its length. Its time is not part of the state and stays too.
    const float a = l->state.angle, pa = l->path_state.angle;
    l->state = head()->state;
    l->path_state = head()->path_state;
    l->local_origin = head()->local_origin;
    l->state.angle = a;
    l->path_state.angle = pa;
    block_->path_open = 0;
    // The keys were written directly, so the tangents and rates have to be worked out again.
    text_block_set_interpolants(block_);
  }
  void expect_sorted_and_linked() {
    ASSERT_TRUE(!head() || head()->prev == nullptr);
    for (object_keyframe* k = head(); k && k->next; k = k->next) {
      // Strictly less: no two keys may share a time.
      EXPECT_LT(k->time, k->next->time);
      EXPECT_EQ(k->next->prev, k);
    }
  }
  font* font_ = nullptr;
  text_attribute* attribute_ = nullptr;
  text_block* block_ = nullptr;
  vector centre_ = {};
};

float distance(const vector& a, const vector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST_F(MotionKeyframeTest, AddReplaceAndInsert) {
  object_keyframe* first = add(0, {0, 0, 0});
  EXPECT_EQ(first->auto_speed, 1);
  EXPECT_EQ(first->start_rate, 0.0f);  // the first key computes nothing
  add(20, {200, 0, 0});
  // Added after key 20 on purpose, so the block has to place it between the two.
  add(10, {100, 50, 0});
  expect_sorted_and_linked();
  ASSERT_EQ(count(), 3);
  // Replacing keeps the speed, the flags and the tangents.
  object_keyframe* old = nth(1);
  // These values differ from what key() sets, so finding them on the new key shows that they were
  // carried over.
  old->auto_speed = 0;
  old->speed = 3;
  old->auto_start_tangent = 0;
  old->start_tangent = {7, 8, 0};
  object_keyframe* fresh = key(10, {100, 60, 0});
  // The pose, in contrast, must be the new key's own.
  const float placed_y = fresh->state.position.y;
  send_message(self(), kMsgAddKeyframe, nullptr, fresh);
  EXPECT_EQ(nth(1), fresh);
  EXPECT_EQ(fresh->speed, 3);
  EXPECT_EQ(fresh->auto_speed, 0);
  EXPECT_EQ(fresh->start_tangent.x, 7);
  EXPECT_EQ(fresh->state.position.y, placed_y);
  // Inserting mid-segment takes the far end's tangent; the earlier key's
  // end turns automatic.
  object_keyframe* k20 = nth(1);
  // Nth(1) is the key at 10, and its end tangent shapes the arrival at 20. Once 15 splits that
  // segment, the arrival at 20 belongs to the new key, so the tangent moves there.
  k20->auto_end_tangent = 0;
  k20->end_tangent = {5, 5, 0};
  object_keyframe* mid = add(15, {150, 30, 0});
  EXPECT_EQ(mid->end_tangent.x, 5);
  EXPECT_EQ(mid->auto_end_tangent, 0);
  EXPECT_EQ(k20->auto_end_tangent, 1);
  EXPECT_EQ(mid->auto_start_tangent, 1);
  expect_sorted_and_linked();
  int32_t on = 0;
  send_message(self(), kMsgGetOnKeyframe, reinterpret_cast<void*>(intptr_t{15}), &on);
  EXPECT_EQ(on, 1);
}

TEST_F(MotionKeyframeTest, ClosedPaths) {
  add(0, {0, 0, 0});
  add(10, {100, 0, 0});
  add(20, {100, 100, 0});
  add(30, {0, 0, 0}, 0.5f);
  close_path();
  // Replacing the first moves the last too, keeping the last's angles.
  send_message(self(), kMsgAddKeyframe, nullptr, key(0, {10, 20, 0}, 0.1f));
  // The new first key came with angle 0.1, while the last keeps the 0.5 it was added with.
  EXPECT_EQ(last()->path_state.position.x, 10);
  EXPECT_EQ(last()->state.angle, 0.5f);
  EXPECT_EQ(head()->state.angle, 0.1f);
  // A period later the block stands where it stood; far-off times wrap at
  // once, and a fraction counts as its whole frame.
  const vector k10 = centre_at(10);
  // The period is 30, the last time less the first: 40 - 30 and -20 + 30 both give 10, and 10.7
  // counts as 10.
  EXPECT_LT(distance(centre_at(40), k10), 1e-3f);
  const vector k4 = centre_at(4);
  EXPECT_LT(distance(centre_at(1073741824.0), k4), 1e-3f);  // 2^30 = 4 + 30 n
  EXPECT_LT(distance(centre_at(-20), k10), 1e-3f);
  EXPECT_LT(distance(centre_at(10.7), k10), 1e-3f);
  // Deleting the first of a closed path: the last becomes the new first.
  del(30);
  EXPECT_EQ(block_->path_open, 1);  // deleting the last opens it
  // Closes 0, 10, 20, which puts the last key on the first one's point, (10, 20). Deleting key 0
  // then gives the last key the pose of key 10, hence x = 100 at time 20.
  close_path();
  del(0);
  ASSERT_EQ(count(), 2);
  // Two keys cannot form a closed path, so it opens.
  EXPECT_EQ(block_->path_open, 1);
  EXPECT_EQ(head()->time, 10);
  EXPECT_EQ(last()->time, 20);
  EXPECT_EQ(last()->path_state.position.x, 100);
}

TEST_F(MotionKeyframeTest, DeleteFirstOfThreeCopiesTheSecond) {
  add(0, {0, 0, 0});
  add(10, {100, 0, 0});
  add(20, {0, 0, 0});
  close_path();
  // The last key stood on the first one's point, x = 0; it takes over the pose of key 10, the new
  // first.
  del(0);
  ASSERT_EQ(count(), 2);
  EXPECT_EQ(last()->time, 20);
  EXPECT_EQ(last()->path_state.position.x, 100);
  EXPECT_EQ(block_->path_open, 1);
}

TEST_F(MotionKeyframeTest, ChangeTime) {
  add(0, {0, 0, 0});
  add(10, {100, 0, 0});
  add(20, {200, 0, 0});
  nth(0)->auto_end_tangent = 0;
  nth(0)->end_tangent = {1, 2, 0};  // arrives at key 10
  // Leaves 10, 15, 20. Key 10 is now first, so the tangent arriving at it moves to the last key,
  // whose segment would lead round to the start.
  move(0, 15);
  expect_sorted_and_linked();
  EXPECT_EQ(count(), 3);
  // The tangent that arrived at key 10 still does.
  EXPECT_EQ(last()->end_tangent.y, 2);
  move(15, 20);  // onto a key: that key goes
  EXPECT_EQ(count(), 2);
  expect_sorted_and_linked();
  // Two keys on the path: moving one past the other reverses the path.
  static int reversals = 0;
  method saved = Text_Block_Class->slots[kMsgBlockReverseMotionPath];
  Text_Block_Class->slots[kMsgBlockReverseMotionPath] = [](object*, void*, void*, void*) {
    ++reversals;
    return 0;
  };
  block_->path_on = 1;
  const float rate = head()->start_rate;
  // The keys are at 10 and 20, so going to 30 passes the other one.
  move(10, 30);
  // Put back straight after the one call that needs it, since the slot is shared by every text
  // block.
  Text_Block_Class->slots[kMsgBlockReverseMotionPath] = saved;
  block_->path_on = 0;
  EXPECT_EQ(reversals, 1);
  // Reordering is left to the reversal, which here merely counts. The moved key therefore stays at
  // the head with time 30, and its rate is untouched.
  EXPECT_EQ(head()->time, 30);
  EXPECT_EQ(head()->start_rate, rate);
}

TEST_F(MotionKeyframeTest, Speeds) {
  add(0, {0, 0, 0});
  // With no segment on either side there is no speed to give, and -1 says so.
  EXPECT_EQ(speed(0), -1.0f);  // a lone key
  add(10, {100, 0, 0});
  add(20, {200, 0, 0});
  // 100 units in 10 frames on both sides.
  EXPECT_NEAR(speed(10), 10.0f, 0.05f);
  set_speed(10, 3);  // automatic: refused
  EXPECT_NEAR(speed(10), 10.0f, 0.05f);
  int32_t flag = 0;
  // A zero flag makes the key's speed manual, which set_speed requires.
  send_message(self(), kMsgSetAutoKeyframeSpeed, reinterpret_cast<void*>(intptr_t{10}), &flag);
  set_speed(10, 20);
  EXPECT_EQ(speed(10), 20.0f);
  // Rates are relative to the segment's average speed: 20 / (100 / 10) = 2. The key's speed sets
  // how its own segment starts and how the one before ends, so both change.
  EXPECT_NEAR(nth(1)->start_rate, 2.0f, 0.02f);
  EXPECT_NEAR(nth(0)->end_rate, 2.0f, 0.02f);
  int32_t got = 1;
  send_message(self(), kMsgGetAutoKeyframeSpeed, reinterpret_cast<void*>(intptr_t{10}), &got);
  EXPECT_EQ(got, 0);
  // There is no key at 11. The variable still held 0 from the check above, so the 1 was written by
  // this message.
  send_message(self(), kMsgGetAutoKeyframeSpeed, reinterpret_cast<void*>(intptr_t{11}), &got);
  EXPECT_EQ(got, 1);
  set_speed(10, -1);  // refused
  // NaN is refused like a negative speed, and the 20 stays.
  set_speed(10, std::nanf(""));
  EXPECT_EQ(speed(10), 20.0f);
  // A stop at a key gives zero rates; the neighbours keep theirs and the
  // motion stays finite.
  set_speed(10, 0);
  for (object_keyframe* k = head(); k; k = k->next) {
    EXPECT_TRUE(std::isfinite(k->start_rate));
    EXPECT_TRUE(std::isfinite(k->end_rate));
  }
  // Half frames cover the inside of both segments, where a division by the zero rate would show.
  for (double t = 0; t <= 20; t += 0.5) {
    const vector p = centre_at(t);
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << t;
  }
  EXPECT_LT(distance(centre_at(10), {100, 0, 0}), 1e-3f);
}

TEST_F(MotionKeyframeTest, LocksAndIteration) {
  add(0, {0, 0, 0});
  add(10, {100, 0, 0});
  nth(1)->auto_end_tangent = 0;
  text_block_lock_tangents_keyframe(block_);
  EXPECT_EQ(head()->auto_start_tangent, 0);
  // Written by hand while the flag is off; working out the interpolants again must not replace it.
  head()->start_tangent = {9, 9, 0};
  text_block_set_interpolants(block_);
  EXPECT_EQ(head()->start_tangent.x, 9);  // locked: kept
  // Unlocking restores the flags as they were before the lock, and can do so again after the flag
  // is cleared by hand. Key 10's end was manual before the lock and so stays 0.
  for (int i = 0; i < 2; ++i) {
    text_block_unlock_tangents_keyframe(block_);
    EXPECT_EQ(head()->auto_start_tangent, 1);
    EXPECT_EQ(nth(1)->auto_end_tangent, 0);
    head()->auto_start_tangent = 0;
  }
  vector p;
  int time = -1;
  ASSERT_EQ(get_first_key_block(block_, &p, &time), 1);
  EXPECT_EQ(time, 0);
  ASSERT_EQ(get_next_key_block(block_, &p, &time), 1);
  EXPECT_EQ(time, 10);
  EXPECT_EQ(p.x, 100);
  // Past the last key the walk answers 0.
  EXPECT_EQ(get_next_key_block(block_, &p, &time), 0);
}

TEST_F(MotionKeyframeTest, ArcLengthCountsNineteenChords) {
  object_keyframe* a = add(0, {0, 0, 0});
  add(10, {100, 0, 0});
  // A straight segment with chord tangents runs linearly.
  a->start_tangent = a->end_tangent = {100, 0, 0};
  // Repeats the length's own stepping. Adding 0.05 in float drifts, so the twentieth step passes 1
  // and the sum ends near 0.95: the measured length is about 95, not 100.
  float t = 0.05f, last_t = 0;
  for (; t <= 1.0f; t += 0.05f) last_t = t;
  EXPECT_NEAR(segment_arc_length(a, a->next), 100.0f * last_t, 1e-3f);
  EXPECT_LT(last_t, 0.96f);
  // Rates from the path: the lengths there.
  block_->path_on = 1;
  EXPECT_EQ(text_block_set_tangents(block_), 1);
  // The keys are 10 frames apart, so the speed is the measured length over 10 and carries the same
  // shortfall.
  EXPECT_NEAR(a->speed, segment_arc_length(a, a->next) / 10, 1e-4f);
  block_->path_on = 0;
}

TEST_F(MotionKeyframeTest, MonotonicityPass) {
  EXPECT_EQ(motion_ease_stalls(4, 4), 1);
  EXPECT_EQ(motion_ease_stalls(3, 3), 0);
  EXPECT_EQ(motion_ease_stalls(1, 1), 0);
  // Rates of 1 at both ends mean even motion, so the eased value must equal the time exactly.
  for (float s = 0; s <= 1; s += 0.125f) EXPECT_EQ(motion_ease(1, 1, s), s);
  // Four keys give the middle segment a neighbour on each side, which the pass needs.
  for (int i = 0; i < 4; ++i) add(10 * i, {100.0f * i, 0, 0});
  struct row {
    float start, end;  // the middle segment's rates
    float prev_end, next_start;  // the neighbours' rates after the pass
    float new_start, new_end;
  };
  const row rows[] = {
      {4, 4, 0.5f, 0.5f, 1, 1},  // reset, neighbours divided by the old rates
      {3, 3, 2, 2, 3, 3},        // a single zero: kept
      {0, 4, 2, 0.5f, 1, 1},     // a zero rate: the neighbour before keeps its own
  };
  // For 4 and 4 the segment is reset to 1 and 1 and the neighbours become 2 / 4 = 0.5, which keeps
  // the ratio of rates across each key. For 0 and 4, dividing by 0 is impossible, so the earlier
  // neighbour stays at 2 and the later one becomes 0.5.
  for (const row& r : rows) {
    // The pass overwrites rates, so all of them are set afresh for each row.
    nth(0)->end_rate = 2;
    nth(2)->start_rate = 2;
    nth(2)->end_rate = 2;
    nth(1)->start_rate = r.start;
    nth(1)->end_rate = r.end;
    nth(0)->start_rate = 1;
    text_block_monotone_rates(block_);
    EXPECT_EQ(nth(1)->start_rate, r.new_start) << r.start << "/" << r.end;
    EXPECT_EQ(nth(1)->end_rate, r.new_end) << r.start << "/" << r.end;
    EXPECT_EQ(nth(0)->end_rate, r.prev_end) << r.start << "/" << r.end;
    EXPECT_EQ(nth(2)->start_rate, r.next_start) << r.start << "/" << r.end;
  }
  // Two keys: nothing changes.
  del(20);
  del(30);
  // These rates would stall, yet they stay because the single segment has no neighbours to adjust.
  head()->start_rate = head()->end_rate = 4;
  text_block_monotone_rates(block_);
  EXPECT_EQ(head()->start_rate, 4);
}

TEST_F(MotionKeyframeTest, TwoKeysAndTheEnds) {
  add(10, {0, 0, 0}, 0, 1);
  add(20, {100, 40, 0}, 1.0f, 2);
  // Outside the keys of an open path the block holds the nearest end's pose, here at 0 before key
  // 10 and at 50 after key 20.
  const vector before = centre_at(0);
  EXPECT_LT(distance(before, {0, 0, 0}), 1e-3f);
  EXPECT_LT(distance(centre_at(50), {100, 40, 0}), 1e-3f);
  // Orientation and scale follow the time linearly.
  at(15);
  // Halfway between 10 and 20: angle (0 + 1) / 2 and scale (1 + 2) / 2.
  EXPECT_NEAR(block_->base.base.angle, 0.5f, 1e-3f);
  EXPECT_NEAR(block_->base.base.scale.x, 1.5f, 1e-3f);
  EXPECT_NE(block_->base.base.header.flags & kFlagOriented, 0);
  // Turned a quarter: the cosine entries are exactly 0.
  add(30, {0, 0, 0}, static_cast<float>(M_PI / 2), 1);
  at(30);
  // In float the cosine of a quarter turn is a tiny nonzero number, so exact equality shows that
  // the residue is cleared.
  EXPECT_EQ(block_->base.base.local[0], 0.0f);
  EXPECT_EQ(block_->base.base.local[5], 0.0f);
}

TEST_F(MotionKeyframeTest, CentreLeavesEachKeyAtItsSpeed) {
  for (int i = 0; i < 5; ++i) add(10 * i, {100.0f * i, 8.0f * std::sin(0.4f * i), 0});
  for (int i = 1; i < 4; ++i) {
    object_keyframe* k = nth(i);
    // Where the ease stalls, the rates are reset and no longer match the key's speed, so such a
    // segment would make the check below meaningless.
    ASSERT_FALSE(motion_ease_stalls(k->start_rate, k->end_rate));
    // Distance over a fiftieth of a frame approximates the speed on each side. Fractions of a
    // frame work because the path is open.
    const double t = k->time, h = 0.02;
    const vector c = centre_at(t), ahead = centre_at(t + h), behind = centre_at(t - h);
    EXPECT_NEAR(distance(ahead, c) / h, k->speed, 0.01 * k->speed) << i;
    EXPECT_NEAR(distance(c, behind) / h, k->speed, 0.01 * k->speed) << i;
  }
}

TEST_F(MotionKeyframeTest, PivotLandsOnTheContactPoint) {
  object_keyframe* a = add(0, {0, 0, 0}, 0, 1);
  object_keyframe* b = add(10, {300, 100, 0}, 0.8f, 1.5f);
  // Different origins at the two keys make the pivot itself travel, so the block cannot pass
  // merely by moving its centre correctly.
  a->local_origin = {0, 0, 0};
  b->local_origin = {centre_.x * 2, centre_.y, 0};
  text_block_set_interpolants(block_);
  at(4);
  // The contact point and origin as the keys give them.
  const float u = motion_ease(a->start_rate, a->end_rate, 0.4f);
  // Finds where a key's pose carries that key's own origin.
  auto placed = [](const object_keyframe* k) {
    matrix m;
    transform_state_to_matrix(&k->state, m);
    vector p;
    matrix_multiply_vector(m, &k->local_origin, &p);
    return p;
  };
  const vector pa = placed(a), pb = placed(b);
  vector target, pivot;
  // The null neighbours leave the two keys alone to decide the result.
  interpolate_position_key(nullptr, &pa, &pb, nullptr, u, &target);
  const transform_origin_state ra = {a->state, a->local_origin}, rb = {b->state, b->local_origin};
  interpolate_local_origin_key(nullptr, &ra, &rb, nullptr, u, &pivot);
  const RowMatrix m = Eigen::Map<const RowMatrix>(block_->base.base.local);
  // Points are rows multiplied from the left, with the translation in the matrix's last row; the
  // other order would give a different point.
  const Eigen::RowVector4f carried = Eigen::RowVector4f(pivot.x, pivot.y, pivot.z, 1) * m;
  EXPECT_NEAR(carried(0), target.x, 1e-2f);
  EXPECT_NEAR(carried(1), target.y, 1e-2f);
  EXPECT_NEAR(carried(2), target.z, 1e-2f);
}

// Random edits keep the list's shape, the keys' poses and continuity.
TEST_F(MotionKeyframeTest, RandomEditSequences) {
  // The seed is the whole source of randomness, so a failing run can be repeated from the number
  // in its message.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 40; ++step) {
      const int n = count();
      const bool closed = block_->path_open == 0;
      switch (pick(6)) {
        case 0:
        case 1: {
          const int time = pick(60);
          if (text_block_invalid_new_key_time(block_, time)) break;
          // Times at or beyond the ends of a closed path are skipped, since such a key would
          // replace or follow an end and break their match.
          if (closed && (time <= head()->time || time >= last()->time)) break;
          add(time, {float(pick(400)), float(pick(300)), 0}, 0.1f * pick(10), 1 + 0.1f * pick(5));
          break;
        }
        case 2:
          if (n) del(nth(pick(n))->time);
          break;
        case 3:
          // On a closed path only inner keys move, between the ends.
          if (n >= 3) {
            // On a closed path this picks index 1 to n - 2, leaving out both ends.
            object_keyframe* k = closed ? nth(1 + pick(n - 2)) : nth(pick(n));
            // With ends at 5 and 9 this gives 6 to 8. The max keeps pick from taking a remainder
            // by zero.
            const int to = closed ? head()->time + 1 + pick(std::max(1, last()->time - head()->time - 1)) : pick(60);
            if (!closed || to < last()->time) move(k->time, to);
          }
          break;
        case 4:
          if (n) {
            object_keyframe* k = nth(pick(n));
            int32_t flag = 0;
            // The speed must be manual first or set_speed is refused. The pick may be 0, which
            // also tries stops at keys.
            send_message(self(), kMsgSetAutoKeyframeSpeed, reinterpret_cast<void*>(intptr_t{k->time}), &flag);
            set_speed(k->time, float(pick(30)));
          }
          break;
        case 5:
          if (n >= 3 && !closed) close_path();
          break;
      }
      expect_sorted_and_linked();
      if (block_->path_open == 0) {
        // A path that is still closed must have kept three keys, with both ends sharing pose
        // position and origin.
        ASSERT_GE(count(), 3) << seed;
        const object_keyframe *f = head(), *l = last();
        EXPECT_EQ(f->state.position.x, l->state.position.x);
        EXPECT_EQ(f->path_state.position.y, l->path_state.position.y);
        EXPECT_EQ(f->local_origin.x, l->local_origin.x);
      }
    }
    for (object_keyframe* k = head(); k; k = k->next) {
      // At the last key's time a closed path shows the first key's pose, whose angle may differ.
      if (block_->path_open == 0 && !k->next) break;  // the last maps onto the first
      const vector c = centre_at(k->time);
      at(k->time);
      // At a key's own time the values must be the key's exactly, with no rounding from the
      // interpolation.
      EXPECT_EQ(block_->base.base.scale.x, k->state.scale.x);
      EXPECT_EQ(block_->base.base.up.y, k->state.up.y);
      // A closed path moves by whole frames.
      if (k->prev && k->next && block_->path_open) {
        // A thousandth of a frame either side must stay within half a unit, so a jump at a key
        // would show.
        const vector before = centre_at(k->time - 1e-3), after = centre_at(k->time + 1e-3);
        EXPECT_LT(distance(before, c), 0.5f) << seed << " key " << k->time;
        EXPECT_LT(distance(after, c), 0.5f) << seed << " key " << k->time;
      }
    }
    // The next seed uses the same block, so the list must be empty and the path open again.
    text_block_free_motion_keyframes(block_);
    block_->path_open = 1;
  }
}

}  // namespace
}  // namespace orvane
