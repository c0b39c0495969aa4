/*
 * Drives a text block's motion path through messages, then checks the fields, matrices and key
 * list they leave behind. The fixture builds a font, an attribute, a block and a line reading ABC;
 * tests add keys, switch the path on, evaluate a time and compare the block's centre or its
 * letters with points on the path. Later parts draw through a recording device and test picking on
 * single segments and whole paths. Order matters: text must exist before keys, because a key
 * stores the block's centre as it is when the key is made.
 */
#include "text/motion_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "letters/letter_fixtures.h"
#include "letters/services.h"
#include "scene/camera.h"
#include "text/line.h"
#include "text/motion_keyframe.h"
#include "text/text_block.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

// Message arguments travel as pointers, so a small integer such as a mode or a time is packed into
// one. The result is not an address and must not be dereferenced.
void* word(intptr_t v) { return reinterpret_cast<void*>(v); }

// Equal points give exactly 0, so EXPECT_EQ on this distance asks for an exact copy, while
// EXPECT_NEAR allows rounding.
float dist(const vector& a, const vector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

vector carried(const float* m, const vector& p) {
  vector out;
  matrix_multiply_vector(m, &p, &out);
  return out;
}

// gtest builds a new fixture object for each test, so text and keys do not carry over. The
// installed keyframer services outlive the object, which is why they are saved and put back.
class MotionPathTest : public testing::Test {
 protected:
  void SetUp() override {
    font_ = make_font_object(13, 126, 1000);
    attribute_ = make_attribute(100.0f, font_);
    block_ = create_text_block(nullptr, nullptr, font_, nullptr, nullptr, 0, 600, 0, attribute_);
    first_line_ = add_line("ABC", {0, 0, 0});
  }
  void TearDown() override {
    install_keyframer_services(saved_keyframer_);
    // Objects go in the reverse order of their creation: the block was built from the attribute
    // and the font, and the attribute from the font.
    send_message(self(), kMsgDestroy);
    send_message(&attribute_->header, kMsgDestroy);
    send_message(&font_->base.header, kMsgDestroy);
  }
  // The point is a by-value copy that serves as a pen: it places the line and the first letter,
  // then moves on after each letter. The caller's point stays as it was.
  text_line* add_line(const char* text, vector at, text_line* after = nullptr) {
    text_line* line = create_text_line(nullptr, nullptr, nullptr, &at, nullptr);
    send_message(self(), kMsgInsert, after, line);
    letter* previous = nullptr;
    for (const char* c = text; *c; ++c) {
      letter* l = create_letter(nullptr, static_cast<uint8_t>(*c), &line->base.base, &at, nullptr);
      send_message(&line->base.base.header, kMsgInsert, previous, l);
      // Writes the place of the following letter back into the pen, so B starts where A's advance
      // ends. Without it all letters would be created at the same point.
      send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &at);
      previous = l;
    }
    return line;
  }
  object* self() { return &block_->base.base.header; }
  object_keyframe* head() { return static_cast<object_keyframe*>(block_->base.base.keyframes); }
  // Gives null when the list is shorter than the index asks for, so tests assert the count before
  // they dereference a late key.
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
  // The middle of the block's local bounding box, worked out afresh at each call. Adding a line
  // can change it, while keys already made keep the centre they were given.
  vector centre() {
    extent e = {};
    container_get_local_extent(&block_->base, nullptr, &e);
    return {(e.min_x + e.max_x) / 2, (e.min_y + e.max_y) / 2, (e.min_z + e.max_z) / 2};
  }
  // A key whose path point is the point, upright with the given roll angle.
  object_keyframe* add(int32_t time, vector point, float angle = 0) {
    // Speed and both tangents are left automatic, so a test that gives only times and points still
    // gets a complete curve.
    object_keyframe* k = alloc_object_keyframe();
    k->time = time;
    k->auto_speed = k->auto_start_tangent = k->auto_end_tangent = 1;
    // The up vector is the y axis turned by the angle: angle 0 gives (0, 1, 0), and a quarter turn
    // gives (-1, 0, 0).
    k->state = {point, {0, 0, 1}, {-std::sin(angle), std::cos(angle), 0}, angle, {1, 1, 1}};
    // Ties the path to the block's centre instead of its origin; centre_in_world is compared with
    // path points on this basis.
    k->local_origin = centre();
    k->path_state = k->state;
    send_message(self(), kMsgAddKeyframe, nullptr, k);
    return k;
  }
  // The switch comes before the mode because a mode such as 5 is refused while the path is off, as
  // SwitchesAndModes checks.
  void path_on(int mode = 0) {
    send_message(self(), kMsgBlockSetMotionPath, nullptr, word(1));
    send_message(self(), kMsgBlockSetMotionPathOriMode, nullptr, word(mode));
  }
  void at(double t) { send_message(self(), kMsgInterpolateKeyframe, nullptr, &t); }
  vector centre_in_world() { return carried(block_->base.base.local, centre()); }
  // An open value of 0 closes the path with a new key at the given time; 1 opens it again, and the
  // time is then left at its default.
  void set_open(int open, int32_t time = 0) { send_message(self(), kMsgBlockSetMotionPathOpen, word(time), word(open)); }

  font* font_ = nullptr;
  text_attribute* attribute_ = nullptr;
  text_block* block_ = nullptr;
  text_line* first_line_ = nullptr;
  // Runs at construction, before SetUp, so the objects are made with empty services in place. The
  // services it returns are the ones TearDown restores.
  keyframer_services saved_keyframer_ = install_keyframer_services({});
};

// The up vector at the middle of a path running left, mode by mode.
TEST_F(MotionPathTest, LeadModesRunningLeft) {
  // The first key lies at x = 100 and the second at 0, so travel is along -x and time 5 falls at x
  // = 50, halfway by symmetry.
  add(0, {100, 0, 0});
  add(10, {0, 0, 0});
  struct row {
    int mode;
    vector up;
  } rows[] = {
      {2, {0, -1, 0}}, {3, {-1, 0, 0}}, {4, {0, 1, 0}}, {5, {1, 0, 0}},
      {6, {0, 1, 0}},  // best up: flipped
      {7, {-1, 0, 0}}, {8, {0, 1, 0}}, {9, {1, 0, 0}},
      {10, {0, -1, 0}}, {11, {0, 1, 0}},
  };
  for (const row& r : rows) {
    path_on(r.mode);
    at(5);
    const vector& up = block_->base.base.up;
    EXPECT_NEAR(up.x, r.up.x, 1e-4) << r.mode;
    EXPECT_NEAR(up.y, r.up.y, 1e-4) << r.mode;
    EXPECT_EQ(up.z, 0.0f) << r.mode;
    float angle = 0;
    send_message(self(), kMsgGetAngle, nullptr, &angle);
    // The reported angle must agree with the up vector, which is (-sin, cos) of it. Mode 3 expects
    // (-1, 0), that is an angle of a quarter turn.
    EXPECT_NEAR(-std::sin(angle), r.up.x, 1e-4) << r.mode;
    EXPECT_NEAR(std::cos(angle), r.up.y, 1e-4) << r.mode;
    // The centre, not the origin, is on the path; the position is the origin's image.
    EXPECT_NEAR(dist(centre_in_world(), {50, 0, 0}), 0, 1e-3) << r.mode;
    const vector origin = carried(block_->base.base.local, {0, 0, 0});
    EXPECT_NEAR(dist(block_->base.base.position, origin), 0, 1e-4) << r.mode;
  }
}

TEST_F(MotionPathTest, QuarterTurnGivesExactZerosAndTheEndTakesTheArrivingTangent) {
  // The path runs straight up, so leading with the right side means a quarter turn: the x axis
  // points along +y and the up vector along -x.
  add(0, {0, 0, 0});
  object_keyframe* end = add(10, {0, 100, 0});
  end->start_tangent = {5, 0, 0};  // not the arriving direction
  path_on(kPathRightLeads);
  for (double t : {4.0, 10.0}) {
    at(t);
    const float* m = block_->base.base.local;
    // Elements 0 and 5 hold the cosine of the turn. Computed from a rounded angle they would come
    // out tiny but not zero, so the comparison is exact on purpose.
    EXPECT_EQ(m[0], 0.0f) << t;
    EXPECT_EQ(m[5], 0.0f) << t;
    EXPECT_NEAR(block_->base.base.up.x, -1, 1e-5) << t;
  }
  EXPECT_NEAR(dist(centre_in_world(), {0, 100, 0}), 0, 1e-3);
}

TEST_F(MotionPathTest, LookAtModes) {
  add(0, {0, 0, 0}, 0.3f);
  add(10, {100, 0, 0}, 0.3f);
  path_on(13);  // top looks at
  at(5);
  const vector kept = block_->base.base.up;  // no look-at point: the keys' orientation
  EXPECT_NEAR(kept.x, -std::sin(0.3f), 1e-4);
  // All other services stay empty; only the look-at query is supplied. Returning 1 reports that a
  // point exists.
  keyframer_services look = {};
  look.keyframer_get_look_at = [](object3d*, vector* p) {
    *p = {1000, 5000, 77};
    return 1;
  };
  install_keyframer_services(look);
  at(5);
  // The centre is taken from the matrix before this evaluation: the last one.
  const vector c = centre_in_world();
  // The z of 77 is left out because the block turns only in its own plane. With the centre at
  // about (50, 0) the direction is (950, 5000), which normalizes to roughly (0.187, 0.982).
  vector v = {1000 - c.x, 5000 - c.y, 0};
  vector_normalize(&v);
  EXPECT_NEAR(block_->base.base.up.x, v.x, 1e-3);
  EXPECT_NEAR(block_->base.base.up.y, v.y, 1e-3);
}

TEST_F(MotionPathTest, CoincidingPointsStandStillWithLinearOrientation) {
  add(0, {40, 40, 0}, 0);
  add(10, {40, 40, 0}, 1.0f);
  // The third key lies elsewhere, so the path as a whole has length while its first segment has
  // none.
  add(20, {90, 40, 0}, 1.0f);
  path_on(kPathInterpolateAngles);
  for (double t : {0.0, 2.5, 5.0, 9.0}) {
    at(t);
    EXPECT_NEAR(dist(centre_in_world(), {40, 40, 0}), 0, 1e-3) << t;
  }
  at(5);
  float angle = 0;
  send_message(self(), kMsgGetAngle, nullptr, &angle);
  // Wide bounds: they show that the angle is on its way from 0 to 1 although no distance is
  // covered, without fixing the exact easing.
  EXPECT_GT(angle, 0.05f);
  EXPECT_LT(angle, 0.95f);
}

TEST_F(MotionPathTest, CloseAndOpen) {
  add(0, {0, 0, 0});
  set_open(0, 30);  // a single key cannot close
  EXPECT_EQ(block_->path_open, 1);
  EXPECT_EQ(count(), 1);
  set_open(1);  // nor is it deleted as a closing copy of itself
  EXPECT_EQ(count(), 1);
  add(10, {100, 0, 0});
  // Time 10 equals the last key's time, so the request is refused and neither the flag nor the
  // list changes.
  set_open(0, 10);  // the closing key comes after the last
  EXPECT_EQ(block_->path_open, 1);
  EXPECT_EQ(count(), 2);
  set_open(0, 30);
  EXPECT_EQ(block_->path_open, 0);
  ASSERT_EQ(count(), 3);
  EXPECT_EQ(nth(2)->time, 30);
  EXPECT_EQ(dist(nth(2)->path_state.position, head()->path_state.position), 0);
  // Starting at -1 shows that the 0 read back for an open flag was really written by the message.
  int32_t last = -1, open = -1;
  send_message(self(), kMsgBlockGetMotionPathOpen, &last, &open);
  EXPECT_EQ(last, 30);
  EXPECT_EQ(open, 0);
  set_open(1);
  EXPECT_EQ(block_->path_open, 1);
  EXPECT_EQ(count(), 2);  // the copy of the first key goes again
  add(20, {50, 80, 0});
  set_open(1);
  EXPECT_EQ(count(), 3);  // its last key lies elsewhere
}

TEST_F(MotionPathTest, ReverseTwiceRestoresAndReverseRunsEachSegmentBackwards) {
  add(0, {0, 0, 0});
  add(10, {100, 50, 0});
  add(25, {180, -20, 0});
  add(40, {260, 30, 0});
  send_message(self(), kMsgBlockReverseMotionPath);  // path off: nothing
  EXPECT_EQ(head()->time, 0);
  path_on();
  std::vector<object_keyframe> before;
  std::vector<object_keyframe*> order;
  // Copies keep the old values and pointers keep the identities, so the checks can tell relinked
  // keys from rewritten ones.
  for (object_keyframe* k = head(); k; k = k->next) {
    before.push_back(*k);
    order.push_back(k);
  }
  send_message(self(), kMsgBlockReverseMotionPath);
  ASSERT_EQ(head(), order.back());
  // The time slots stay in place while the keys swap, so durations are not mirrored: the old last
  // segment took 15 frames (25 to 40) and, now first, takes 10.
  const int times[] = {0, 10, 25, 40};  // the key i from the end takes the time of key i
  int i = 0;
  for (object_keyframe* k = head(); k; k = k->next, ++i) {
    EXPECT_EQ(k->time, times[i]);
    if (k->next) {
      EXPECT_EQ(k->next->prev, k);
    }
  }
  // The segment from key 3 to key 2 now runs backwards over the old one.
  object_keyframe old_segment = before[2];
  object_keyframe old_end = before[3];
  // The copied key still points at a live key that has been relinked, so it is aimed at the copy
  // of its old neighbour to rebuild the segment as it was.
  old_segment.next = &old_end;
  for (float u : {0.0f, 0.3f, 0.7f, 1.0f}) {
    vector now, then;
    get_position_on_path(block_, u, head(), &now);
    // The same place is reached from the other end: 0.3 along the new segment is 0.7 along the old
    // one.
    get_position_on_path(block_, 1 - u, &old_segment, &then);
    EXPECT_NEAR(dist(now, then), 0, 1e-3) << u;
  }
  send_message(self(), kMsgBlockReverseMotionPath);
  i = 0;
  for (object_keyframe* k = head(); k; k = k->next, ++i) {
    ASSERT_EQ(k, order[i]);
    EXPECT_EQ(k->time, before[i].time);
    // A key holds both tangents of the segment that starts at it. The last key starts none, so its
    // tangents are not compared.
    if (!k->next) continue;
    EXPECT_EQ(dist(k->start_tangent, before[i].start_tangent), 0) << i;
    EXPECT_EQ(dist(k->end_tangent, before[i].end_tangent), 0) << i;
    EXPECT_EQ(k->auto_start_tangent, before[i].auto_start_tangent);
    EXPECT_EQ(k->auto_end_tangent, before[i].auto_end_tangent);
  }
}

TEST_F(MotionPathTest, HandlesOfAClosedPath) {
  add(0, {0, 0, 0});
  add(10, {100, 0, 0});
  add(20, {50, 80, 0});
  set_open(0, 30);
  ASSERT_EQ(count(), 4);
  path_key_tangents t = {};
  t.time = 0;
  send_message(self(), kMsgBlockGetMotionPathTangents, nullptr, &t);
  EXPECT_EQ(t.has_out, 1);
  EXPECT_EQ(t.has_in, 1);
  // Key 3 is the closing copy of the first key, so the tangent arriving at the first key is the
  // end tangent of the segment that starts at key 2.
  EXPECT_EQ(dist(t.in_tangent, nth(2)->end_tangent), 0);
  EXPECT_EQ(dist(t.out_tangent, head()->start_tangent), 0);
  EXPECT_EQ(dist(t.point, nth(3)->path_state.position), 0);
  // Moving the first key's point moves its keyed position and the mirrored end.
  const vector keyed = head()->state.position, end_keyed = nth(3)->state.position;
  t.point = {-10, 5, 0};
  t.in_tangent = {7, 7, 0};
  t.out_tangent = {3, -3, 0};
  send_message(self(), kMsgBlockSetMotionPathTangents, nullptr, &t);
  EXPECT_EQ(dist(head()->path_state.position, t.point), 0);
  EXPECT_EQ(dist(nth(3)->path_state.position, t.point), 0);
  // The keyed position moves by the same offset as the path point, here (-10, 5, 0), rather than
  // jumping to the point itself.
  EXPECT_NEAR(dist(head()->state.position, {keyed.x - 10, keyed.y + 5, keyed.z}), 0, 1e-4);
  EXPECT_NEAR(dist(nth(3)->state.position, {end_keyed.x - 10, end_keyed.y + 5, end_keyed.z}), 0, 1e-4);
  EXPECT_EQ(dist(head()->start_tangent, t.out_tangent), 0);
  // A tangent set by hand must lose its automatic flag, or a later recomputation could replace it.
  EXPECT_EQ(head()->auto_start_tangent, 0);
  EXPECT_EQ(dist(nth(2)->end_tangent, t.in_tangent), 0);
  EXPECT_EQ(nth(2)->auto_end_tangent, 0);
  // A time without a key answers nothing.
  path_key_tangents none = {};
  none.time = 5;
  // Set beforehand so that a sum of 0 proves the message cleared both flags.
  none.has_in = none.has_out = 1;
  send_message(self(), kMsgBlockGetMotionPathTangents, nullptr, &none);
  EXPECT_EQ(none.has_in + none.has_out, 0);
}

TEST_F(MotionPathTest, SwitchesAndModes) {
  // Speed is made manual on the first key to show that switching the path on turns it back to
  // automatic.
  add(0, {0, 0, 0})->auto_speed = 0;
  add(10, {100, 0, 0});
  int32_t mode = -1;
  send_message(self(), kMsgBlockSetMotionPathOriMode, nullptr, word(5));  // path off: refused
  send_message(self(), kMsgBlockGetMotionPathOriMode, nullptr, &mode);
  EXPECT_EQ(mode, 0);
  send_message(self(), kMsgBlockSetMotionPathOriMode, nullptr, word(1));
  EXPECT_EQ(block_->path_orientation_mode, 1);
  send_message(self(), kMsgBlockSetMotionPath, nullptr, word(1));
  EXPECT_EQ(head()->auto_speed, 1);
  int32_t on = 0;
  send_message(self(), kMsgBlockGetMotionPath, nullptr, &on);
  EXPECT_EQ(on, 1);
  send_message(self(), kMsgBlockSetMotionPathOriMode, nullptr, word(16));  // no such mode
  send_message(self(), kMsgBlockSetMotionPathOriMode, nullptr, word(5));
  send_message(self(), kMsgBlockGetMotionPathOriMode, nullptr, &mode);
  EXPECT_EQ(mode, 5);
}

TEST_F(MotionPathTest, OnPathUntilDragged) {
  add(0, {0, 0, 0});
  add(10, {100, 40, 0});
  path_on();
  at(4);
  // Asking whether the block is on its path must leave its display list alone, so the value is
  // kept for comparison.
  const int32_t list = block_->display_list;
  int on = -1;
  text_block_get_on_path(block_, 4, &on);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(block_->display_list, list);
  // Element 12 is the x translation. Shifting it by 3 imitates a drag: the matrix changes while
  // the keys do not, so the answer turns from 1 to 0.
  block_->base.base.local[12] += 3;
  text_block_get_on_path(block_, 4, &on);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(block_->base.base.local[12], carried(block_->base.base.local, {0, 0, 0}).x);  // restored
}

// ---- letters along the path ----

class LettersOnPathTest : public MotionPathTest {
 protected:
  void preview(bool on) {
    keyframer_services k = {};
    // The two lambdas have different types and meet only as plain function pointers, so neither
    // can capture the argument; the choice has to be made outside them.
    k.inq_previewing = on ? [] { return 1; } : [] { return 0; };
    install_keyframer_services(k);
  }
  std::vector<letter*> letters_of(text_line* line) {
    std::vector<letter*> out;
    for (int i = 0; i < line->letter_count; ++i) out.push_back(static_cast<letter*>(line->letters[i]));
    return out;
  }
  // Elements 12 to 14 are the translation, that is, where the letter's own origin lands in the
  // world.
  vector world_origin(letter* l) {
    matrix w;
    send_message(&l->base.header, kMsgGetWorldTransform, nullptr, w);
    return {w[12], w[13], w[14]};
  }
  // The letter's world y axis (scaled).
  struct axis2 {
    float x, y;
  };
  axis2 up_of(letter* l) {
    matrix w;
    send_message(&l->base.header, kMsgGetWorldTransform, nullptr, w);
    return {w[4], w[5]};
  }
};

TEST_F(LettersOnPathTest, SingleKeyStacksUprightLettersOnIt) {
  text_line* second = add_line("DE", {0, -200, 0}, first_line_);
  std::vector<float> locals;
  // The second line's matrices are saved before any key exists, to be compared element by element
  // after the evaluation.
  for (letter* l : letters_of(second)) locals.insert(locals.end(), l->base.local, l->base.local + 16);
  add(0, {300, 200, 0});
  path_on(kPathLettersFollowRight);
  preview(true);
  at(0);
  // Previewing drops the outline flag; the edit window sets it again, as
  // LeftFollowAndTheEditWindow checks.
  EXPECT_EQ(block_->base.base.header.flags & kFlagBlockOutline, 0);
  for (letter* l : letters_of(first_line_)) {
    EXPECT_NEAR(dist(world_origin(l), {300, 200, 0}), 0, 1e-3);
    EXPECT_NEAR(up_of(l).x, 0, 1e-6);
    EXPECT_GT(up_of(l).y, 0);
  }
  std::vector<float> after;
  for (letter* l : letters_of(second)) after.insert(after.end(), l->base.local, l->base.local + 16);
  EXPECT_EQ(after, locals);  // only the first line follows
}

TEST_F(LettersOnPathTest, RightFollowCrowdsAtAnOpenStartAndTrailsOtherwise) {
  add(0, {0, 0, 0});
  add(10, {1000, 0, 0});
  path_on(kPathLettersFollowRight);
  preview(true);
  const std::vector<letter*> abc = letters_of(first_line_);
  at(0);  // the walk back stops at the first key
  for (letter* l : abc) EXPECT_NEAR(dist(world_origin(l), {0, 0, 0}), 0, 1e-3);
  at(10);
  // C at the end, B and A behind it by their advances, reading along x; the
  // walk steps 1/200 of the segment, some 5 units here.
  const float advance = 50.0f;  // 500 font units at 100 points of a 1000-unit font
  EXPECT_NEAR(world_origin(abc[2]).x, 1000, 1e-2);
  // The tolerance of 8 covers one walk step of about 5 units, by which a letter may stand farther
  // back than its exact advance.
  EXPECT_NEAR(world_origin(abc[1]).x, 1000 - advance, 8.0);
  EXPECT_NEAR(world_origin(abc[0]).x, 1000 - 2 * advance, 8.0);
  // The gap between A and B must exceed a full advance of 50: the walk may overshoot by part of a
  // step but must not stop short.
  EXPECT_LT(world_origin(abc[0]).x, world_origin(abc[1]).x - advance);
  // The axis keeps the letter's scale: 100 points over 1000 font units gives a length of 0.1.
  for (letter* l : abc) EXPECT_NEAR(up_of(l).y, 0.1f, 1e-3);  // upright at scale 0.1
}

TEST_F(LettersOnPathTest, LeftFollowAndTheEditWindow) {
  add(0, {0, 0, 0});
  add(10, {1000, 0, 0});
  path_on(kPathLettersFollowLeft);
  preview(true);
  const std::vector<letter*> abc = letters_of(first_line_);
  at(10);
  EXPECT_NEAR(world_origin(abc[0]).x, 1000, 1e-2);
  // B trails A here, the opposite of right follow, where C is the letter at the evaluated point.
  EXPECT_LT(world_origin(abc[1]).x, 1000 - 40);
  EXPECT_LT(up_of(abc[0]).y, 0);  // half a turn against the travel
  preview(false);
  at(10);
  EXPECT_NE(block_->base.base.header.flags & kFlagBlockOutline, 0);
  for (letter* l : abc) EXPECT_EQ(l->base.local[1], 0.0f);  // back in the layout
  EXPECT_NEAR(abc[1]->base.local[12] - abc[0]->base.local[12], 50, 1e-2);
}

TEST_F(LettersOnPathTest, ClosedPathsCrossTheFirstKeyAndZeroLengthEnds) {
  add(0, {0, 0, 0});
  add(10, {1000, 0, 0});
  add(20, {500, 800, 0});
  set_open(0, 30);
  path_on(kPathLettersFollowRight);
  preview(true);
  const std::vector<letter*> abc = letters_of(first_line_);
  at(0);
  EXPECT_NEAR(dist(world_origin(abc[2]), {0, 0, 0}), 0, 1e-2);
  // B stands behind the first key, on the closing segment from (500, 800).
  const vector b = world_origin(abc[1]);
  // The first segment's keys both have y = 0, so a clearly positive y shows that B went back onto
  // the closing segment.
  EXPECT_GT(b.y, 10);
  EXPECT_NEAR(dist(b, {0, 0, 0}), 50, 5.0);
  // All points equal: the walk gives up after a lap instead of running on.
  for (int i = 0; i < 4; ++i) nth(i)->path_state.position = {7, 7, 0};
  // The points were written straight into the keys, bypassing the messages, so the interpolants
  // are set again before the next evaluation.
  text_block_set_interpolants(block_);
  at(5);
  for (letter* l : abc) EXPECT_NEAR(dist(world_origin(l), {7, 7, 0}), 0, 1e-2);
}

// ---- display and picking ----

struct drawn {
  std::vector<std::vector<float>> moves, draws;
  std::vector<std::vector<uint16_t>> colours;
  int pushes = 0, pops = 0, viewports = 0, unsets = 0;
};
// The device callbacks capture nothing, so they record into this global. A test has to clear it
// first, or counts from an earlier drawing would add up.
drawn rec;

virtual_device path_device() {
  virtual_device d = {};
  d.set_viewport = [](const camera_view*) { ++rec.viewports; };
  d.unset_viewport = [] { ++rec.unsets; };
  d.set_projection = [](const float*, const float*, int16_t) {};
  d.push_matrix = [] { ++rec.pushes; };
  d.pop_matrix = [] { ++rec.pops; };
  d.move_3d = [](const float p[3]) { rec.moves.push_back({p[0], p[1], p[2]}); };
  d.draw_3d = [](const float p[3]) { rec.draws.push_back({p[0], p[1], p[2]}); };
  d.set_rgb_value = [](uint16_t r, uint16_t g, uint16_t b) { rec.colours.push_back({r, g, b}); };
  return d;
}

TEST_F(MotionPathTest, DrawingSamplesEveryFrameWithArrowheads) {
  rec = {};
  virtual_device device = path_device();
  const float window[2] = {720, 486};
  const camera_view view = {{0, 0, 720, 486}, &device};
  camera* cam = create_camera(nullptr, 0, window, 1000, &view);
  add(0, {0, 0, 0});
  block_->base.base.header.flags |= kFlagBlockOutline;
  text_block_draw_motion_path(block_, cam, cam);  // a single key draws nothing
  EXPECT_TRUE(rec.moves.empty() && rec.draws.empty());
  add(4, {100, 0, 0});
  add(6, {100, 100, 0});
  block_->base.base.header.flags &= static_cast<uint16_t>(~kFlagBlockOutline);
  text_block_draw_motion_path(block_, cam, cam);  // no extent box: nothing
  EXPECT_TRUE(rec.moves.empty() && rec.draws.empty());
  block_->base.base.header.flags |= kFlagBlockOutline;
  // The record is not cleared after the two calls that draw nothing, so the single push, pop,
  // viewport and unset counted below also show that those calls left the device alone.
  text_block_hilite_motion_path(block_, cam, cam);
  // 5 + 3 samples and the last key's point; then four arrow arms.
  ASSERT_EQ(rec.moves.size(), 1u + 4u);
  ASSERT_EQ(rec.draws.size(), 8u + 4u);
  EXPECT_EQ(rec.moves[0], (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(rec.draws[7], (std::vector<float>{100, 100, 0}));
  EXPECT_EQ(rec.pushes, 1);
  EXPECT_EQ(rec.pops, 1);
  EXPECT_EQ(rec.viewports, 1);
  EXPECT_EQ(rec.unsets, 1);
  int16_t r, g, b;
  gl_unpack_color(gl_get_color_map_entry(default_color_map, 167, nullptr), &r, &g, &b);
  EXPECT_EQ(rec.colours.back(), (std::vector<uint16_t>{uint16_t(r), uint16_t(g), uint16_t(b)}));
  // Arms of 10 screen units at 45 degrees behind each tip.
  vector s0 = {0, 0, 0}, s10 = {10, 0, 0}, w0, w10;
  camera_screen_to_world(&s0, cam, &w0);
  camera_screen_to_world(&s10, cam, &w10);
  // Turns 10 screen units into a world length through this camera, since the recorded points are
  // in world units.
  const float arm = dist(w0, w10);
  for (int i = 1; i <= 4; ++i) {
    const vector tip = {rec.moves[i][0], rec.moves[i][1], 0}, end = {rec.draws[7 + i][0], rec.draws[7 + i][1], 0};
    EXPECT_NEAR(dist(tip, end), arm, 1e-3) << i;
  }
  // The start arms point back against the travel along +x.
  EXPECT_EQ(dist({rec.moves[1][0], rec.moves[1][1], 0}, {0, 0, 0}), 0);
  EXPECT_LT(rec.draws[8][0], 0);
  EXPECT_LT(rec.draws[9][0], 0);
  EXPECT_EQ(dist({rec.moves[3][0], rec.moves[3][1], 0}, {100, 100, 0}), 0);
  // The camera belongs to this test alone; TearDown destroys only the block, the attribute and the
  // font.
  send_message(&cam->base.header, kMsgDestroy);
}

// The root finder against a dense sampling of the same Hermite curve.
TEST(MotionPathPicking, AgreesWithDenseSampling) {
  // The fixed seed repeats the same curves on each run, so a failure can be reproduced from the
  // printed curve number.
  std::mt19937 rng(21);
  std::uniform_real_distribution<float> coord(-100, 100), tangent(-400, 400);
  int hits = 0, misses = 0;
  for (int c = 0; c < 120; ++c) {
    object_keyframe k = {}, n = {};
    k.next = &n;
    k.path_state.position = {coord(rng), coord(rng), 0};
    n.path_state.position = {coord(rng), coord(rng), 0};
    k.start_tangent = {tangent(rng), tangent(rng), 0};
    k.end_tangent = {tangent(rng), tangent(rng), 0};
    std::vector<vector> samples;
    for (int i = 0; i <= 4000; ++i) {
      vector p;
      interpolate_contact_point_tangents(&k, nullptr, i / 4000.0, &p);
      samples.push_back(p);
    }
    const float tol = 3.0f;
    for (int j = 0; j < 20; ++j) {
      const float p[2] = {coord(rng), coord(rng)};
      float nearest = 1e30f;
      for (const vector& s : samples) nearest = std::fmin(nearest, dist(s, {p[0], p[1], 0}));
      // Never a hit farther than the tolerance from every sample. (Near
      // points can be missed by design: only where the curve crosses the
      // lines through p along x and y is looked at.)
      if (nearest > tol * 1.05f) {
        EXPECT_EQ(segment_near_point(&k, p, tol, 0), 0) << c << " " << p[0] << " " << p[1];
        ++misses;
      }
      // Points on the curve itself are found (the ends may be missed by a
      // parameter that rounds just outside [0, 1]).
      const vector& s = samples[1 + (j * 997) % (samples.size() - 2)];
      const float q[2] = {s.x, s.y};
      EXPECT_EQ(segment_near_point(&k, q, tol, 0), 1) << c;
      ++hits;
    }
  }
  // Guards against an empty check: enough random points must have been far from their curves. The
  // hits are exact, 120 curves times 20 points.
  EXPECT_GT(misses, 500);
  EXPECT_EQ(hits, 2400);
}

TEST(MotionPathPicking, SpecialSegments) {
  object_keyframe k = {}, n = {};
  k.next = &n;
  // A vertical line without tangent across x: the nearly-straight test.
  k.path_state.position = {10, 0, 0};
  n.path_state.position = {10, 100, 0};
  k.start_tangent = {0, 100, 0};
  k.end_tangent = {0, 100, 0};
  struct row {
    float x, y;
    int near;
  } rows[] = {{10, 50, 1}, {12, 50, 1}, {12, 102, 1}, {10, 104, 0}, {14, 50, 0}};
  for (const row& r : rows) {
    const float p[2] = {r.x, r.y};
    EXPECT_EQ(segment_near_point(&k, p, 3, 0), r.near) << r.x << " " << r.y;
  }
  // A triple root on both axes (0/0 in the cosine's argument) is still found.
  k.path_state.position = {0, 0, 0};
  n.path_state.position = {0.25f, 0.25f, 0};
  // These values make each coordinate u^3 - 1.5u^2 + 0.75u. Subtracting 0.125 leaves (u - 0.5)^3,
  // so all three roots meet at u = 0.5.
  k.start_tangent = k.end_tangent = {0.75f, 0.75f, 0};
  const float on[2] = {0.125f, 0.125f};
  EXPECT_EQ(segment_near_point(&k, on, 0.01f, 0), 1);
}

TEST_F(MotionPathTest, PickingWalksEverySegment) {
  const float p[2] = {150, 100};
  EXPECT_EQ(point_near_motion_path(p, block_, 5), 0);  // no keys
  add(0, {0, 0, 0});
  add(10, {100, 0, 0});
  EXPECT_EQ(point_near_motion_path(p, block_, 5), 0);
  // The point lies 100 above the first segment and at the end of the second, so a hit appears only
  // if the search goes beyond the first segment.
  add(20, {150, 100, 0});
  EXPECT_EQ(point_near_motion_path(p, block_, 5), 1);
}

}  // namespace
}  // namespace orvane
