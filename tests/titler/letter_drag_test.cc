/*
 * Runs the titler's drag, kern and baseline handlers on short lines of known geometry and compares
 * letter edges with limits worked out by hand. A typical test marks letters or puts the cursor on
 * one, calls a select function, then moves the pointer. Select has to come first, because it
 * settles which letters move and installs the handler that the move runs. The last fixture goes on
 * to re-justify, re-flow and type, so a drag has to survive in the stored spacing and not just in
 * the letters' current positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "titler/drag_fixture.h"
#include "titler/editor/assign.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/mode_switch.h"
#include "titler/editor/snap.h"
#include "titler/tools/baseline.h"
#include "titler/tools/kerning.h"
#include "titler/tools/letter_drag.h"
#include "titler/tools/margins.h"
#include "titler/tools/picking.h"

namespace orvane::drawtest {
namespace {

using layout::obj;

// The fixture's letters are 16 wide on an advance of 20: HELLO starts at
// 40, the block's margins are 30 and 330.
using LetterDrag = DragFixture;

// The pointer goes far past the line, so the limit alone decides where the range stops. In the
// second row LL starts at 80 and the E before it at 60, so the pair moves 20 left and no further.
TEST_F(LetterDrag, MarkedLettersStopAtTheMarginOrThePreviousLettersLeftEdge) {
  struct row {
    const char* text;
    int from, to;  // the marked letters
    float far;     // where the pointer goes
    int edge_letter;
    float edge;  // that letter's min x afterwards (max x when moving right)
  };
  // In the last row EL ends at 96 with no letter after it, so it travels 234 to bring L's right
  // edge to the margin at 330.
  const row rows[] = {
      {"HELLO", 0, 1, -1000, 0, 30},   // the start of the line: the margin
      {"HELLO", 2, 3, -1000, 2, 60},   // the previous letter's left edge
      {"H  LO", 3, 4, -1000, 3, 40},   // spaces between are passed over
      {"HELLO", 1, 2, 1000, 2, 116},   // the next letter's right edge
      {"HEL", 1, 2, 1000, 2, 330},     // the end of the line: the margin
  };
  for (const row& r : rows) {
    // A drag changes positions and advances, so a row needs a newly built line for its expected
    // edge to hold.
    tear_down();
    letters.clear();
    build(24, r.text);
    mark(letters[r.from], letters[r.to]);
    cursor_at(letters[r.from]);
    titler_marker_select_drag_letters(&t);
    ASSERT_EQ(t.dragged, 255);
    EXPECT_EQ(g()->procedures[kGenLocMove], titler_drag_letters);
    move_to(r.far, 130);
    const float got = r.far < 0 ? min_x(letters[r.edge_letter]) : max_x(letters[r.edge_letter]);
    EXPECT_NEAR(got, r.edge, 0.01) << r.text << " " << r.from << ".." << r.to;
    expect_chained(line);
    g()->procedures[kGenLocMove] = nullptr;
  }
}

// LO starts at 100 and could go 20 left, to the L at 80, but AB below starts at 40 and has 10 to
// the margin. Both lines take the smaller room, which keeps the marked range in one piece: 100 -
// 10 = 90.
TEST_F(LetterDrag, TheTightestLineLimitsTheWholeDrag) {
  add_line("ABCDE");
  mark(letters[3], lower[1]);  // LO of the first line, AB of the second
  cursor_at(letters[3]);
  titler_marker_select_drag_letters(&t);
  move_to(-1000, 130);
  EXPECT_NEAR(min_x(lower[0]), 30, 0.01) << "the second line reaches the margin";
  EXPECT_NEAR(min_x(letters[3]), 90, 0.01) << "the first line moved as far, not to its own limit 80";
  EXPECT_NEAR(t.insertion_point.x, 90, 0.01);
  g()->procedures[kGenLocMove] = nullptr;
}

TEST_F(LetterDrag, GridSnapPutsTheGrabEdgeOfTheRangeOnTheGrid) {
  t.grid_snap = 255;
  t.grid_size = 10;
  struct row {
    bool backwards;
    float pointer, expected;
  };
  // Forwards, pointer 73 rounds to 70 and the left edge of letters[1] goes there from 60.
  // Backwards, 118 rounds to 120 and the right edge of letters[3] goes there from 116.
  const row rows[] = {{false, 73, 70}, {true, 118, 120}};
  for (const row& r : rows) {
    tear_down();
    letters.clear();
    build(24);
    t.grid_snap = 255;
    t.grid_size = 10;
    letter* a = letters[1];
    letter* b = letters[3];
    // Swapping the ends makes the later letter the first mark, which is what a selection made from
    // right to left looks like.
    if (r.backwards) std::swap(a, b);
    mark(a, b);
    cursor_at(letters[1]);
    titler_marker_select_drag_letters(&t);
    move_to(r.pointer, 130);
    // Forwards the left edge goes to the grid, backwards the right one.
    EXPECT_NEAR(r.backwards ? max_x(letters[3]) : min_x(letters[1]), r.expected, 0.01);
    g()->procedures[kGenLocMove] = nullptr;
  }
}

// A carriage return has to stay the last letter of its line, so a range that reaches the letter
// before it takes it along.
TEST_F(LetterDrag, ACarriageReturnAfterTheRangeJoinsIt) {
  tear_down();
  letters.clear();
  build(24, "HEL\r");
  mark(letters[1], letters[2]);
  titler_marker_select_drag_letters(&t);
  EXPECT_EQ(t.mark_last, letters[3]);
  EXPECT_TRUE(flagged(letters[3]));
  // Backwards the end reached second moves; a single letter moves mark_last.
  for (bool backwards : {true, false}) {
    // The first select left its flags on the letters, so they come off before the marks are set by
    // hand for another selection.
    titler_clear_assign_flags(&t);
    t.mark_first = letters[2];
    t.mark_last = backwards ? letters[1] : nullptr;
    titler_marker_select_drag_letters(&t);
    EXPECT_EQ(backwards ? t.mark_first : t.mark_last, letters[3]);
    // The mark at the other end must stay put: letters[1] when backwards, letters[2] when one
    // letter was marked.
    EXPECT_EQ(backwards ? t.mark_last : t.mark_first, backwards ? letters[1] : letters[2]);
  }
  g()->procedures[kGenLocMove] = nullptr;
}

// C at 100 has a space before it at 80. Kerning C alone turns into a word drag of that space and
// C, while D stays unflagged although it belongs to the same word.
TEST_F(LetterDrag, OneMarkedLetterKernedAtAWordStartDragsItWithTheSpaceBefore) {
  tear_down();
  letters.clear();
  build(24, "AB CD");
  mark(letters[3], letters[3]);
  cursor_at(letters[3]);
  titler_marker_select_kern_letters(&t);
  EXPECT_EQ(g()->procedures[kGenLocMove], titler_marker_drag_word);
  EXPECT_TRUE(flagged(letters[2]));
  EXPECT_TRUE(flagged(letters[3]));
  EXPECT_FALSE(flagged(letters[4]));
  // Room: from B's left edge to D's right edge.
  move_to(-1000, 130);
  EXPECT_NEAR(min_x(letters[3]), min_x(letters[1]), 0.01);
  EXPECT_NEAR(layout::next_position(letters[2]).x, x_of(letters[3]), 0.01) << "the space follows";
  expect_chained(line);
  g()->procedures[kGenLocMove] = nullptr;
}

TEST_F(LetterDrag, AWordDragLeavesOneSpaceEachSide) {
  tear_down();
  letters.clear();
  build(24, "AB   CD  EF");
  cursor_at(letters[5]);
  titler_marker_select_drag_word(&t);
  ASSERT_EQ(t.dragged, 255);
  // Surplus spaces leave the line but not the letters vector, so the text is read by walking the
  // line. After this point the vector is indexed at visible letters only.
  std::string left;
  for (letter* l = layout::first(line); l; l = layout::next_in_line(line, l)) left += static_cast<char>(l->character_code);
  EXPECT_EQ(left, "AB CD EF");
  EXPECT_EQ(g()->procedures[kGenLocMove], titler_marker_drag_word);
  move_to(1000, 130);
  // letters[9] is E, the first letter of the next word, so the word may cover E but does not reach
  // F.
  EXPECT_NEAR(max_x(letters[6]), max_x(letters[9]), 0.01) << "up to the next word's right edge";
  expect_chained(line);
  g()->procedures[kGenLocMove] = nullptr;
}

TEST_F(LetterDrag, OneLetterMovesBetweenItsNeighboursOuterEdges) {
  mark(letters[2], letters[2]);
  cursor_at(letters[2]);
  titler_marker_select_drag_letter(&t);
  ASSERT_EQ(g()->procedures[kGenLocMove], titler_marker_drag_letter);
  move_to(1000, 130);
  EXPECT_NEAR(max_x(letters[2]), max_x(letters[3]), 0.01);
  EXPECT_NEAR(t.insertion_point.x, x_of(letters[2]), 0.01);
  // The same drag goes on without a new select, so the left limit has to come out right even after
  // the letter has been at the right one.
  move_to(-1000, 130);
  EXPECT_NEAR(min_x(letters[2]), min_x(letters[1]), 0.01);
  // The neighbours keep their places and the advances take up the change. With E at 60 and the
  // second L at 100, E's advance shrinks to 0 and the moved letter's grows from 20 to 40.
  EXPECT_NEAR(layout::next_position(letters[1]).x, x_of(letters[2]), 0.01);
  EXPECT_NEAR(layout::next_position(letters[2]).x, x_of(letters[3]), 0.01);
  g()->procedures[kGenLocMove] = nullptr;
}

TEST_F(LetterDrag, TheRestOfALineStaysInsideTheRightMargin) {
  cursor_at(letters[2]);
  titler_marker_select_drag_right_letters(&t);
  ASSERT_EQ(g()->procedures[kGenLocMove], titler_drag_right_letters);
  for (int i = 2; i < 5; ++i) EXPECT_TRUE(flagged(letters[i]));
  move_to(1000, 130);
  // The tail LLO ends at 136, so it moves 194 right and its first letter lands on 274. The E
  // before it has to stretch its advance to match, which the next check reads.
  EXPECT_NEAR(max_x(letters[4]), 330, 0.01);
  EXPECT_NEAR(layout::next_position(letters[1]).x, x_of(letters[2]), 0.01);
  move_to(-1000, 130);
  EXPECT_NEAR(x_of(letters[2]), x_of(letters[1]), 0.01) << "not left of the letter before";
  g()->procedures[kGenLocMove] = nullptr;
}

TEST_F(LetterDrag, SpacesSpreadDifferentlyOnTheTwoSides) {
  tear_down();
  letters.clear();
  build(24, "H  E  O");
  // No select or move runs here: the flag and the position set by hand play the part of a drag
  // that left E at 100.
  letters[3]->base.header.flags |= kFlagMarked;
  vector at = layout::position(obj(letters[3]));
  at.x = 100;
  layout::set_position(obj(letters[3]), at);
  titler_spread_spaces(line, 30, 330);
  // Left: strictly between H's left edge (40) and E (100); right: from E's
  // right edge (116) on towards O's right edge (176).
  EXPECT_NEAR(x_of(letters[1]), 60, 0.01);
  EXPECT_NEAR(x_of(letters[2]), 80, 0.01);
  EXPECT_NEAR(x_of(letters[4]), 116, 0.01);
  EXPECT_NEAR(x_of(letters[5]), 146, 0.01);
  titler_rechain_line(line, 30);
  // H still starts at 40, so its distance from the margin at 30 is kept as the line's offset.
  EXPECT_FLOAT_EQ(layout::left_offset(line), 10);
  expect_chained(line);
}

// Block drags need the block selected as a whole, both in the titler's select level and in the
// block itself.
class BlockDrag : public DragFixture {
 protected:
  void SetUp() override {
    DragFixture::SetUp();
    t.select_level = 1;
    send_message(obj(block), kMsgSetSelected, nullptr, reinterpret_cast<void*>(1));
  }
};

TEST_F(BlockDrag, GridSnapPutsTheJustifiedEdgeOnTheGrid) {
  for (int j : {kJustifyLeft, kJustifyRight, kJustifyCentre}) {
    send_message(obj(block), kMsgBlockSetJustification, nullptr, &j);
    t.grid_snap = 255;
    t.grid_size = 25;
    cursor_at(letters[0]);
    // The block is not rebuilt between justifications, so the edge, margin and drag offset are
    // measured afresh and the checks below compare differences.
    const extent e = layout::bounds(obj(block));
    const float anchor = j == kJustifyLeft ? e.min_x : j == kJustifyRight ? e.max_x : (e.min_x + e.max_x) / 2;
    const float x0 = x_of(letters[0]), left0 = titler_block_left(block);
    const vector offset0 = block->drag_offset;
    titler_marker_select_drag_block(&t);
    ASSERT_EQ(g()->procedures[kGenB1Up], titler_release_block);
    move_to(t.insertion_point.x + 7, t.insertion_point.y + 40);
    // The justified edge is rounded, not the pointer. With an edge at 40, 47 / 25 rounds to 2, the
    // edge goes to 50 and the block moves 10 instead of 7.
    const float dx = std::rint((anchor + 7) / 25) * 25 - anchor;
    EXPECT_NEAR(t.insertion_point.x - t.saved_insertion_point.x, dx, 0.01) << j;
    EXPECT_NEAR(t.left_margin, left0 + dx, 0.01) << "the new-block margins follow";
    // While the button is down the insertion point and the titler's margins are checked; the
    // letters, the block's own margin and its drag offset are checked once the release has run.
    release();
    EXPECT_NEAR(x_of(letters[0]), x0 + dx, 0.01) << j;
    EXPECT_NEAR(titler_block_left(block), left0 + dx, 0.01);
    EXPECT_NEAR(block->drag_offset.x - offset0.x, dx, 0.01) << "drag history";
    EXPECT_FLOAT_EQ(block->drag_offset.y, offset0.y) << "sideways only";
    EXPECT_EQ(g()->procedures[kGenLocMove], nullptr);
  }
}

}  // namespace
}  // namespace orvane::drawtest

namespace orvane::drawtest {
namespace {

// Every kind of drag and kern, then a margin change, a re-justification and
// a typed letter: the letters stay where the drag left them.
class DragPersistence : public DragFixture {
 protected:
  // Expects a finished drag with the line still in place. The steps build on each other: the first
  // two must leave the letters where they are, the re-flow may shift the line as a whole, and
  // typing is compared with the re-flowed positions.
  void check(const char* what) {
    const std::vector<vector> dragged = positions();
    titler_apply_justification(&t);
    expect_same(dragged, positions(), (std::string(what) + ", justified").c_str());
    // Out to moves mode and back, as the TEXT switch does it once moves mode
    // has its positions: the drag history comes off and goes on again.
    set* kept = t.moves_positions;
    // The block set is borrowed to fill the field during the two calls, and the old value goes
    // back afterwards.
    t.moves_positions = t.block_set;
    titler_undo_drag_history(&t);
    titler_apply_drag_history(&t);
    t.moves_positions = kept;
    expect_same(dragged, positions(), (std::string(what) + ", TEXT and moves").c_str());
    // Re-flowed from the margin: the line starts there, the spacing stays.
    titler_reformat_block(&t);
    expect_same(from_first(dragged), from_first(positions()), (std::string(what) + ", re-flowed").c_str());
    const std::vector<vector> flowed = positions();
    // Drops the marks and puts the cursor after the last letter, so the X is appended. Its
    // position is then the last one and can be popped before comparing.
    t.mark_first = t.mark_last = nullptr;
    t.prev_letter = layout::block_last(block);
    t.next_letter = nullptr;
    t.current_line = layout::line_of(t.prev_letter);
    t.insertion_point = layout::next_position(t.prev_letter);
    t.current_font = block->block_font;
    t.current_attribute = attribute;
    event e{};
    e.keystroke = 'X';
    titler_process_keystroke(&t, &e);
    std::vector<vector> typed = positions();
    ASSERT_EQ(typed.size(), dragged.size() + 1) << what;
    typed.pop_back();
    expect_same(flowed, typed, (std::string(what) + ", typed").c_str());
  }
  static std::vector<vector> from_first(std::vector<vector> p) {
    // Runs from the back so that p[0] is subtracted from itself last; from the front it would
    // become zero first and the others would keep their offset. An empty list skips the loop.
    for (size_t i = p.size(); i-- > 0;) p[i] = {p[i].x - p[0].x, p[i].y - p[0].y, 0};
    return p;
  }
};

TEST_F(DragPersistence, EveryDragKeepsItsSpacing) {
  struct row {
    const char* what;
    void (*select)(titler*);
    int from, to;
    float travel, rise;
    bool blocks;
  };
  const row rows[] = {{"marked letters", titler_marker_select_drag_letters, 1, 2, 9, 0, false},
                      {"one letter", titler_marker_select_drag_letter, 2, 2, -3, 0, false},
                      {"a word", titler_marker_select_drag_word, 6, 6, -5, 0, false},
                      {"kerned letters", titler_marker_select_kern_letters, 1, 3, -7, 0, false},
                      {"raised letters", titler_baseline_select_drag_letters, 2, 3, 0, 6, false},
                      {"kerned block", titler_marker_select_kern_block, 0, 0, -30, 0, true},
                      {"dragged block", titler_marker_select_drag_block, 0, 0, 40, 0, true},
                      {"raised block", titler_baseline_select_drag_block, 0, 0, 0, 25, true}};
  for (const row& r : rows) {
    tear_down();
    letters.clear();
    build(24, "HELLO WORLD");
    titler_apply_justification(&t);  // laid out as typing leaves it
    if (r.blocks) {
      t.select_level = 1;
      send_message(obj(block), kMsgSetSelected, nullptr, reinterpret_cast<void*>(1));
    } else {
      mark(letters[r.from], letters[r.to]);
    }
    cursor_at(letters[r.from]);
    if (r.blocks) t.insertion_point.x = 100;
    r.select(&t);
    ASSERT_EQ(t.dragged, 255) << r.what;
    if (!r.blocks) push_event_filter(ed, 4);
    move_to(t.insertion_point.x + r.travel, t.insertion_point.y + r.rise);
    if (r.blocks) {
      release();
      // The titler's margins are taken from the moved block, so the two agree when check re-flows
      // the text and types.
      t.left_margin = titler_block_left(block);
      t.right_margin = titler_block_right(block);
    } else {
      titler_release_letters(ed, nullptr, nullptr);
    }
    if (r.rise != 0 && !r.blocks) {
      // letters[2] is in the raised range and letters[1] is not, so the difference in height is
      // the rise itself.
      EXPECT_NEAR(y_of(letters[2]) - y_of(letters[1]), r.rise, 0.01) << r.what;
    }
    // A newly built block starts without drag history, so its offset equals the travel. The kerned
    // block is left to check, which compares its spacing.
    if (r.blocks && r.select != titler_marker_select_kern_block) {
      EXPECT_NEAR(block->drag_offset.x, r.travel, 0.01) << r.what;
      EXPECT_NEAR(block->drag_offset.y, r.rise, 0.01) << r.what;
    }
    check(r.what);
  }
}

}  // namespace
}  // namespace orvane::drawtest
