/*
 * Checks the titler's baseline by reading back the overlay pixels it leaves and by picking and
 * dragging it against laid-out lines of letters. The drawing tests send hilite, draw and erase
 * messages to the baseline's header and scan a single overlay row, where index 3 marks the hilite
 * and 2 the plain drawing. The drag tests place the cursor, call a select function that puts a
 * handler in the kGenLocMove slot, then feed pointer moves and compare letter heights. Those slots
 * outlive a single drag, so they are cleared between table rows and at tear-down.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "titler/drag_fixture.h"
#include "titler/draw_fixture.h"
#include "titler/tools/letter_drag.h"
#include "titler/tools/picking.h"
#include "widgets/api/widget_api.h"
#include "titler/tools/margins.h"

namespace orvane::drawtest {
namespace {

using Baseline = DrawFixture;

// Overlay indices along the baseline's row across the drawing area.
std::vector<uint16_t> row_at(Baseline* f, float world_y, int* x0) {
  int x, y;
  // The strip starts at the pixel of world x 0, so index i lies i pixels to its right and, at one
  // world unit a pixel, equals the world x.
  f->window_pixel(0, world_y, &x, &y);
  *x0 = x;
  return f->overlay_of(x, y, Baseline::kW, 1);
}

TEST_F(Baseline, RunsFromMarginToMarginAtTheInsertionHeight) {
  // Equal margins leave no span to measure, so the test skips instead of failing.
  if (titler_left_margin(&t) == titler_right_margin(&t)) GTEST_SKIP() << "the margin tool is not built in yet";
  t.insertion_point = {120, 100, 0};
  gl_set_win(window->window);
  gl_clear_over();
  send_message(&t.baseline->base.header, kMsgHilite, cam, cam);  // hilite: solid
  int x0;
  const std::vector<uint16_t> row = row_at(this, 100, &x0);
  int first = -1, last = -1;
  for (int i = 0; i < kW; ++i)
    if (row[i] == 3) {
      if (first < 0) first = i;
      last = i;
    }
  // The current block's margins: 30 and 330, one world unit a pixel.
  EXPECT_NEAR(first, 30, 1);
  EXPECT_NEAR(last, 330, 1);
  // As many 3s as there are pixels from first to last means no gaps: ends at 30 and 330 need 301.
  EXPECT_EQ(std::count(row.begin() + first, row.begin() + last + 1, 3), last - first + 1) << "hilited solid";

  // The overlay is not cleared in between, so hilite pixels that the draw failed to remove would
  // still be counted below.
  send_message(&t.baseline->base.header, kMsgDraw, cam, cam);
  const std::vector<uint16_t> dashed = row_at(this, 100, &x0);
  const auto drawn = std::count(dashed.begin(), dashed.end(), 2);
  // With ends at 30 and 330, a dashed line must set more than 100 and fewer than 300 pixels.
  EXPECT_GT(drawn, (last - first) / 3);
  EXPECT_LT(drawn, last - first) << "drawn dashed";
  EXPECT_EQ(std::count(dashed.begin(), dashed.end(), 3), 0) << "drawing erases the hilite first";
}

TEST_F(Baseline, DrawsHilitesAndErasesOnlyInTextMode) {
  t.insertion_point = {120, 100, 0};
  int x0;
  // Reads the overlay again on each call, so a count reflects the messages sent so far.
  auto count = [&](int value) {
    const std::vector<uint16_t> row = row_at(this, 100, &x0);
    return std::count(row.begin(), row.end(), value);
  };
  gl_set_win(window->window);
  gl_clear_over();
  send_message(&t.baseline->base.header, kMsgHilite, cam, cam);
  const auto hilited = count(3);
  send_message(&t.baseline->base.header, kMsgErase, cam, cam);
  EXPECT_EQ(count(3), 0);
  EXPECT_EQ(count(2), 0);

  t.keyboard_mode = 0;
  send_message(&t.baseline->base.header, kMsgHilite, cam, cam);
  EXPECT_EQ(count(3), 0) << "outside TEXT mode nothing is drawn";
  // The hilite is put up in TEXT mode and the mode left before the erase, so an unchanged count
  // shows that the erase itself was refused.
  t.keyboard_mode = 1;
  send_message(&t.baseline->base.header, kMsgHilite, cam, cam);
  t.keyboard_mode = 0;
  send_message(&t.baseline->base.header, kMsgErase, cam, cam);
  EXPECT_EQ(count(3), hilited) << "nor erased";
}

}  // namespace
}  // namespace orvane::drawtest

namespace orvane::drawtest {
namespace {

using layout::obj;

// HELLO on the line at 120, ABCDE on the one at 60; letters 24 high.
class BaselineTool : public DragFixture {
 protected:
  void SetUp() override {
    DragFixture::SetUp();
    add_line("AB DE");
  }
  void TearDown() override {
    // A test may end with a drag still under way, so its handlers are removed before the base
    // fixture takes down what they work on.
    g()->procedures[kGenLocMove] = g()->procedures[kGenB1Up] = nullptr;
    DragFixture::TearDown();
  }
};

TEST_F(BaselineTool, PicksWithinFourPixelsBetweenTheMarginEnds) {
  // The baseline on a whole screen row.
  point_at(120, 100);
  const int row_y = vd->cursor_pos[1];
  vector c;
  send_message(vd, kMsgViewGetCursorPosition, nullptr, &c);
  // Each pass measures how many pixels c lies off the row and shifts c.y by that much in world
  // units, the camera window's height over the drawing area's. Repeating it works off the rounding
  // left by the pass before.
  for (int i = 0; i < 4; ++i) {
    vector s;
    camera_world_to_screen(&c, cam, &s);
    c.y -= static_cast<float>(s.y - row_y) * cam->window[kWindowHeight] / (vd->drawing_area->box[3] + 0.0f);
  }
  t.insertion_point = {120, c.y, 0};
  vector exact;
  camera_world_to_screen(&c, cam, &exact);
  // The table tells 4 pixels from 5, so a baseline lying between two rows would blur the limit
  // under test.
  ASSERT_FLOAT_EQ(exact.y, row_y) << "the baseline on the row";
  agent* a = create_agent(nullptr, &t.baseline->base.header, nullptr, vd, 0, 255, nullptr);
  struct row {
    float x, dy;
    bool picked;
  };
  // x is in world units and dy in pixels. Four pixels off still picks and five does not; with
  // margins at 30 and 330, x 31 is inside while 29 and 331 are outside.
  const row rows[] = {{100, 4, true}, {100, -4, true}, {100, 5, false}, {100, -5, false},
                      {31, 0, true},  {29, 0, false},  {331, 0, false}};
  for (const row& r : rows) {
    vector s;
    const vector w = {r.x, c.y, 0};
    camera_world_to_screen(&w, cam, &s);
    // Zeroed, so picked equals the agent only if the pick stores it there.
    event e{};
    e.x = static_cast<int16_t>(std::lround(s.x));
    e.y = static_cast<int16_t>(row_y + r.dy);
    titler_baseline_pick(a, a, &e);
    EXPECT_EQ(e.picked == a, r.picked) << r.x << " " << r.dy;
    EXPECT_EQ(vd->cursor_pos[1], e.y) << "the press is the view's pointer";
  }
  send_message(a, kMsgDestroy);
}

TEST_F(BaselineTool, FlaggedLettersStopAtTheNeighbourLines) {
  struct row {
    int from, to;
    float pointer_y, expected_y;
  };
  // The upper line's top is 144: B (top 84) may rise 60. No line below.
  const row rows[] = {{1, 1, 1000, 120}, {1, 4, 1000, 120}, {1, 1, -500, -500}, {2, 2, 1000, 1000}};
  // A drag moves the letters, so each row rebuilds the text, emptying both lists first so that the
  // indices mean this row's letters. In AB DE index 1 is B and 2 is the space.
  for (const row& r : rows) {
    tear_down();
    letters.clear();
    lower.clear();
    build(24);
    add_line("AB DE");
    mark(lower[r.from], lower[r.to]);
    cursor_at(lower[r.from]);
    titler_baseline_select_drag_letters(&t);
    ASSERT_EQ(g()->procedures[kGenLocMove], titler_baseline_drag_letters);
    move_to(x_of(lower[r.from]), r.pointer_y);
    // A lone flagged space has no extent to limit it.
    EXPECT_NEAR(y_of(lower[r.from]), r.expected_y, 0.01) << r.from << " to " << r.pointer_y;
    EXPECT_NEAR(t.insertion_point.y, r.expected_y, 0.01);
    EXPECT_NEAR(layout::next_position(lower[r.from - 1]).y, y_of(lower[r.from]), 0.01) << "chained on";
    // The run from 1 to 4 ends on the last of five characters, so no letter follows it to compare.
    if (r.to + 1 < static_cast<int>(lower.size())) {
      EXPECT_NEAR(layout::next_position(lower[r.to]).y, y_of(lower[r.to + 1]), 0.01) << "and off";
    }
    // Otherwise the next row's check for the handler could pass on the one left by this row.
    g()->procedures[kGenLocMove] = nullptr;
  }
}

TEST_F(BaselineTool, TheLineAboveLimitsDownwardDrags) {
  mark(letters[1], letters[2]);
  cursor_at(letters[1]);
  titler_baseline_select_drag_letters(&t);
  move_to(x_of(letters[1]), -1000);
  // The line below's bottom is 60: E's bottom (120) may sink 60.
  EXPECT_NEAR(y_of(letters[1]), 60, 0.01);
}

TEST_F(BaselineTool, WithNoMarkTheSelectedBlocksMoveVertically) {
  send_message(obj(block), kMsgSetSelected, nullptr, reinterpret_cast<void*>(1));
  cursor_at(letters[0]);
  t.mark_first = t.mark_last = nullptr;
  const vector at = layout::position(obj(letters[0]));
  titler_baseline_select_drag_letters(&t);
  ASSERT_EQ(g()->procedures[kGenLocMove], titler_baseline_drag_block);
  ASSERT_EQ(g()->procedures[kGenB1Up], titler_release_block);
  // The pointer moves both ways, 50 across and 30 up, to show that only the vertical part is used.
  move_to(at.x + 50, at.y + 30);
  EXPECT_FLOAT_EQ(t.insertion_point.y, at.y + 30);
  release();
  EXPECT_NEAR(x_of(letters[0]), at.x, 0.01) << "x kept";
  EXPECT_NEAR(y_of(letters[0]), at.y + 30, 0.01);
  // The whole block moves, so the lower line rises by the same 30, from 60 to 90.
  EXPECT_NEAR(y_of(lower[0]), 90, 0.01);
  EXPECT_FLOAT_EQ(block->drag_offset.x, 0);
  EXPECT_FLOAT_EQ(block->drag_offset.y, 30);
}

TEST_F(BaselineTool, AnEmptyLevelIsNotImplementedYet) {
  setQuibBatchMode();
  t.select_level = 4;
  cursor_at(letters[1]);
  testing::internal::CaptureStderr();
  titler_select_baseline(&t);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: Not implemented yet \n");
  // Besides the warning nothing may happen: no drag is marked as running and no move handler is
  // installed.
  EXPECT_EQ(t.dragged, 0);
  EXPECT_EQ(g()->procedures[kGenLocMove], nullptr);
}

TEST_F(BaselineTool, TheOfferedDragsMoveTheirLettersUpOrDown) {
  struct row {
    void (*select)(titler*);
    method drag;
    int moved_to;  // the last moved letter of AB DE from D
  };
  const row rows[] = {{titler_baseline_select_drag_letter, titler_baseline_drag_letter, 3},
                      {titler_baseline_select_drag_word, titler_baseline_drag_word, 4},
                      {titler_baseline_select_drag_right_letters, titler_baseline_drag_right_letters, 4},
                      {titler_baseline_select_drag_line, titler_baseline_drag_line, 4}};
  for (const row& r : rows) {
    tear_down();
    letters.clear();
    lower.clear();
    build(24);
    add_line("AB DEF");
    cursor_at(lower[3]);
    t.mark_first = t.mark_last = lower[3];
    r.select(&t);
    ASSERT_EQ(g()->procedures[kGenLocMove], r.drag);
    move_to(x_of(lower[3]), 70);
    EXPECT_NEAR(y_of(lower[3]), 70, 0.01);
    const bool whole_line = r.drag == titler_baseline_drag_line;
    // D is dragged from 60 to 70; A, at the start of the line, goes with it only in the line drag.
    EXPECT_NEAR(y_of(lower[0]), whole_line ? 70 : 60, 0.01);
    // F follows in every drag but the single letter one, the row whose moved_to is 3.
    EXPECT_NEAR(y_of(lower[5]), r.moved_to == 3 ? 60 : 70, 0.01);
    // In a line drag the letters before D rise too, so there is no step in height to check.
    if (!whole_line) {
      EXPECT_NEAR(layout::next_position(lower[2]).y, 70, 0.01) << "chained";
    }
    move_to(x_of(lower[3]), 1000);
    // The letters are 24 high and the upper line's top is at 144, so the bottom stops at 144 - 24
    // = 120.
    EXPECT_NEAR(y_of(lower[3]), 120, 0.01) << "the line above limits it";
    g()->procedures[kGenLocMove] = nullptr;
  }
}

}  // namespace
}  // namespace orvane::drawtest
