/*
 * Exercises what the pointer does in the edit window: whether it is inside, which agents get new
 * boxes, where a click puts the cursor, what a drag marks, and how margins are picked and moved.
 * The tests place the pointer, call the titler's procedures directly, and then read the cursor,
 * mark and margin fields of the titler. A press on a letter or margin installs a motion procedure
 * on the event demon, and the release takes it off again, so the calls must come in the order
 * press, motion, release.
 */
#include <gtest/gtest.h>

#include "titler/draw_fixture.h"
#include "titler/pointer_fixture.h"
#include "titler/editor/line_layout.h"
#include "titler/tools/margins.h"

namespace orvane::drawtest {
namespace {

using EditMouse = DrawFixture;

TEST_F(EditMouse, InsideEditWindowTakesTheEventDemonsBoxWhenItIsUnderThePointer) {
  const int16_t* b = ed->box;
  // A box is left, bottom, width and height, so the last pixel inside is left + width - 1. The
  // rows try two opposite corner pixels, one pixel beyond each side, and the middle.
  const int x = b[0], y = b[1], r = b[0] + b[2] - 1, top = b[1] + b[3] - 1;
  struct row {
    int x, y, expected;
  };
  const row rows[] = {{x, y, 1},     {r, top, 1},   {x - 1, y, 0},   {r + 1, y, 0},
                      {x, y - 1, 0}, {x, top + 1, 0}, {(x + r) / 2, (y + top) / 2, 1}};
  vd->kid_under_cursor = ed;
  for (const row& w : rows) {
    const int16_t p[2] = {static_cast<int16_t>(w.x), static_cast<int16_t>(w.y)};
    EXPECT_EQ(inside_edit_window(&t, p), w.expected) << w.x << ", " << w.y;
  }
  vd->kid_under_cursor = vd->x_slider;
  const int16_t middle[2] = {static_cast<int16_t>((x + r) / 2), static_cast<int16_t>((y + top) / 2)};
  EXPECT_EQ(inside_edit_window(&t, middle), 0) << "another kid under the pointer";
  vd->kid_under_cursor = ed;
  // This form takes no position and reads the pointer from the valuators, so they are set to the
  // middle of the box first.
  gl_set_valuator(middle[0], middle[1]);
  EXPECT_EQ(titler_inside_edit_window(&t), 1);
}

TEST_F(EditMouse, SetAgentsRefreshesTheLetterAgentsAndTheMarkersButNoOthers) {
  demon* letter_agent = nullptr;
  // There is no break, so the loop ends on the last letter agent in the list. That is the agent of
  // letters[0], although it was added first.
  for (demon* k = ed->first_kid; k; k = k->next_sibling)
    if (inq_agent_type(k) == 1) letter_agent = k;  // the first letter's
  ASSERT_NE(letter_agent, nullptr);
  agent* other = create_agent(nullptr, &t.baseline->base.header, nullptr, vd, 0, 255, nullptr);
  send_message(vd, kMsgViewAddAgent, nullptr, other);
  const int16_t other_box[4] = {1, 2, 3, 4};
  // A recognisable box that matches nothing on the screen, so that a refresh of this agent would
  // show.
  std::copy(other_box, other_box + 4, other->box);

  vector moved = letters[0]->base.position;
  // One world unit is one pixel, so the agent's box must move by 50 as well.
  moved.x += 50;
  send_message(&letters[0]->base.header, kMsgSetPosition, nullptr, &moved);
  // The marker's agent is of kind 0, like the extra one above, yet it has to follow the insertion
  // point to (250, 60).
  t.insertion_point = {250, 60, 0};
  const int16_t before = letter_agent->box[0];
  titler_set_agents(&t);
  EXPECT_EQ(letter_agent->box[0], before + 50);
  int x, y;
  window_pixel(250, 60, &x, &y);
  EXPECT_NEAR(t.marker_agent->box[0], x + window->box[0], 1);
  EXPECT_EQ(other->box[0], 1) << "kind-0 agents keep their boxes";
}

TEST_F(EditMouse, LeavingTheEditAreaForgetsThePointedLetterUnlessADragRuns) {
  event e{};
  e.code = kMsgBoxOut;
  t.marker_object = &letters[1]->base.header;
  // A motion procedure on the event demon is the sign of a running drag. While it is set the
  // pointed letter is kept; once it is null the same call drops the letter.
  ed->procedures[kGenLocMove] = titler_locmove;  // a drag
  titler_box_out(ed, nullptr, &e);
  EXPECT_EQ(t.marker_object, &letters[1]->base.header);
  ed->procedures[kGenLocMove] = nullptr;
  titler_box_out(ed, nullptr, &e);
  EXPECT_EQ(t.marker_object, nullptr);
}

}  // namespace
}  // namespace orvane::drawtest

namespace orvane::drawtest {
namespace {

using layout::bounds;
using layout::obj;
using layout::position;

// The fixture's block with more lines under its first: each string a line
// (empty for an empty line), baselines 60 apart going down.
class MouseFixture : public PointerFixture {
 protected:
  std::vector<text_line*> lines;

  void add_lines(const std::vector<std::string>& texts) {
    // lines[0] is the fixture's own line, so the first string becomes lines[1] with its baseline
    // at 60 and the second lines[2] at 0.
    lines = {line};
    float y = 120;
    for (const std::string& s : texts) {
      y -= 60;
      vector at = {40, y, 0};
      text_line* l = create_text_line(nullptr, nullptr, &block->base.base, &at, nullptr);
      send_message(obj(block), kMsgInsert, lines.back(), l);
      letter* previous = nullptr;
      for (char c : s) {
        // Unlike the fixture's own letters, these get no agents.
        letter* k = create_letter(nullptr, static_cast<uint8_t>(c), &l->base.base, &at, attribute);
        send_message(obj(l), kMsgInsert, previous, k);
        at = layout::next_position(k);
        previous = k;
      }
      lines.push_back(l);
    }
  }
  // Shift as a playback records it: held for the calls that ask for it.
  void shift(bool down) {
    // Playback is on just while Shift is held, so letting go ends both.
    gl_input.play_on = down;
    gl_input.rec_shift = down ? 255 : 0;
  }
  // Another block with one line holding a "Q", its baseline at y.
  text_block* second_block(float y, text_line** line_out, letter** letter_out) {
    const vector anchor = {40, y, 0};
    text_block* b = create_text_block(nullptr, nullptr, block->block_font, nullptr, &anchor, 30, 330, 0, attribute);
    *line_out = create_text_line(nullptr, nullptr, &b->base.base, &anchor, nullptr);
    send_message(obj(b), kMsgInsert, nullptr, *line_out);
    *letter_out = create_letter(nullptr, 'Q', &(*line_out)->base.base, &anchor, attribute);
    send_message(obj(*line_out), kMsgInsert, nullptr, *letter_out);
    // The caller has to destroy this block, as tear_down destroys the fixture's own block alone.
    return b;
  }
  float mid_y(text_line* l) {
    const extent e = bounds(obj(l));
    return (e.min_y + e.max_y) / 2;
  }
};

TEST_F(MouseFixture, ClickingBesideTheLettersPlacesTheCursor) {
  const extent e1 = bounds(obj(letters[1])), e4 = bounds(obj(letters[4]));
  const float y = mid_y(line);
  struct row {
    const char* what;
    float x;
    letter* prev;
    letter* next;
    vector insertion;
  };
  // The cursor stands between prev and next, and on a line with letters a null marks that end of
  // it. A click over letters[1] goes after that letter, to the position of letters[2]. A click
  // just past the left edge of the last letter goes after it too, and with no follower the
  // insertion point is that letter's next position.
  const row rows[] = {
      {"right of the line", e4.max_x + 20, letters[4], nullptr, layout::next_position(letters[4])},
      {"left of the line", e1.min_x - 200, nullptr, letters[0], position(obj(letters[0]))},
      {"over a letter", (e1.min_x + e1.max_x) / 2, letters[1], letters[2], position(obj(letters[2]))},
      {"right of the last letter's left edge", e4.min_x + 1, letters[4], nullptr, layout::next_position(letters[4])},
  };
  for (const row& r : rows) {
    // Cursor and mark are set to known letters again, so nothing carries over from the row before
    // and the click has a mark to drop.
    t.prev_letter = t.next_letter = letters[2];
    t.mark_first = t.mark_last = letters[3];
    point_at(r.x, y);
    titler_outside_pick(&t);
    EXPECT_EQ(t.prev_letter, r.prev) << r.what;
    EXPECT_EQ(t.next_letter, r.next) << r.what;
    EXPECT_NEAR(t.insertion_point.x, r.insertion.x, 0.01) << r.what;
    EXPECT_NEAR(t.insertion_point.y, r.insertion.y, 0.01) << r.what;
    EXPECT_EQ(t.current_line, line) << r.what;
    EXPECT_EQ(t.mark_first, nullptr) << r.what;
  }
}

TEST_F(MouseFixture, AnEmptyLineTakesItsPositionAndTheNeighboursLetters) {
  add_lines({"", "AB"});
  // The empty line has its baseline at 60, and the click is one unit above it. With no letters
  // there, prev is the last letter of the line above and next the first of the line below, while
  // the insertion point is on the empty line itself.
  point_at(60, position(obj(lines[1])).y + 1);
  titler_outside_pick(&t);
  EXPECT_EQ(t.current_line, lines[1]);
  EXPECT_EQ(t.prev_letter, letters[4]);
  EXPECT_EQ(t.next_letter, layout::first(lines[2]));
  EXPECT_FLOAT_EQ(t.insertion_point.y, position(obj(lines[1])).y);
  EXPECT_FLOAT_EQ(t.insertion_point.x, position(obj(lines[1])).x);
}

TEST_F(MouseFixture, AnEmptyTitleChangesNothing) {
  for (letter* l : letters) send_message(obj(l), kMsgDestroy);
  letters.clear();
  send_message(obj(line), kMsgDestroy);
  // The titler still points at the line and the last letter just destroyed, so both fields are
  // cleared before the click can use them.
  t.current_line = nullptr;
  t.prev_letter = nullptr;
  const vector before = t.insertion_point;
  point_at(100, 100);
  titler_outside_pick(&t);
  EXPECT_EQ(t.current_line, nullptr);
  EXPECT_FLOAT_EQ(t.insertion_point.x, before.x);
}

TEST_F(MouseFixture, ShiftClickingAnotherBlockAddsItAndASelectedOneChangesNothing) {
  text_line* l2 = nullptr;
  letter* k = nullptr;
  text_block* other = second_block(40, &l2, &k);
  // The value travels in the pointer argument itself, 1 for selected.
  send_message(obj(block), kMsgSetSelected, nullptr, reinterpret_cast<void*>(1));
  const extent e = bounds(obj(k));
  auto selected = [](text_block* b) {
    int s = 0;
    send_message(obj(b), kMsgGetSelected, nullptr, &s);
    return s;
  };
  shift(true);
  ASSERT_TRUE(is_shift_key_down());
  point_at(e.max_x + 30, (e.min_y + e.max_y) / 2);
  titler_outside_pick(&t);
  EXPECT_EQ(selected(other), 1);
  EXPECT_EQ(selected(block), 1);
  EXPECT_EQ(t.current_block, other);
  EXPECT_EQ(t.current_line, l2);
  // Shift on the first block, selected and not current: nothing moves.
  point_at(bounds(obj(letters[4])).max_x + 30, mid_y(line));
  titler_outside_pick(&t);
  EXPECT_EQ(t.current_block, other);
  EXPECT_EQ(t.current_line, l2);
  EXPECT_EQ(selected(block), 1);
  // The pointer has not moved, so the plain click differs from the click before it by Shift alone.
  shift(false);
  // A plain click selects that block alone.
  titler_outside_pick(&t);
  EXPECT_EQ(t.current_block, block);
  EXPECT_EQ(selected(other), 0);
  send_message(obj(other), kMsgDestroy);
}

TEST_F(MouseFixture, MarkingRunsFromThePressedLetterWithinItsBlock) {
  add_lines({"ABCD", "EF"});
  const float below = bounds(obj(lines[2])).min_y - 50, above = bounds(obj(line)).max_y + 50;
  const extent e3 = bounds(obj(letters[3]));
  struct row {
    const char* what;
    float x, y;
    letter* last;
  };
  // mark_first stays on the pressed letter while mark_last follows the pointer. Above the block,
  // mark_last is letters[0] and mark_first letters[1], so the pair need not be in reading order.
  // The x values of the rows above and below lie at the far side from the expected letter, which
  // shows that height alone decides there.
  const row rows[] = {
      {"over a letter of the line", (e3.min_x + e3.max_x) / 2, (e3.min_y + e3.max_y) / 2, letters[3]},
      {"below the block", 45, below, layout::last(lines[2])},
      {"above the block", 300, above, letters[0]},
      {"beside the second line", 320, mid_y(lines[1]), layout::last(lines[1])},
  };
  for (const row& r : rows) {
    // Each row begins with a new press, which clears the mark of the row before. The new mark
    // appears with the first motion, not with the press.
    point_at(bounds(obj(letters[1])).min_x + 1, mid_y(line));
    t.next_letter = letters[1];
    titler_select_letter(&t);
    EXPECT_EQ(t.dragged, 255);
    EXPECT_EQ(t.mark_first, nullptr);
    ASSERT_EQ(ed->procedures[kGenLocMove], titler_marking_locmove);
    point_at(r.x, r.y);
    event e = here();
    titler_marking_locmove(ed, nullptr, &e);
    EXPECT_EQ(t.mark_first, letters[1]) << r.what;
    EXPECT_EQ(t.mark_last, r.last) << r.what;
    titler_marking_b1_up(ed, nullptr, &e);
    EXPECT_EQ(ed->procedures[kGenLocMove], nullptr);
    EXPECT_EQ(t.mark_last, r.last) << r.what << ": moved, so kept";
  }
}

TEST_F(MouseFixture, AtBlockLevelAClickTakesTheHoveredBlocksFirstLetter) {
  t.select_level = 1;
  // The hovered letter is letters[3] and the pointer is over letters[2], but at this level neither
  // is taken: the cursor goes before the first letter of their block.
  t.marker_object = obj(letters[3]);
  const extent e2 = bounds(obj(letters[2]));
  point_at((e2.min_x + e2.max_x) / 2, mid_y(line));
  vd->kid_under_cursor = ed;
  event e = here();
  titler_b1_dn(window, nullptr, &e);
  EXPECT_EQ(t.dragged, 255);
  EXPECT_EQ(t.next_letter, letters[0]);
  EXPECT_EQ(t.prev_letter, nullptr);
  EXPECT_FLOAT_EQ(t.insertion_point.x, position(obj(letters[0])).x);
  EXPECT_EQ(t.mark_first, nullptr) << "no marking drag at block level";
  EXPECT_EQ(static_cast<generic_demon*>(ed)->procedures[kGenLocMove], nullptr);
}

TEST_F(MouseFixture, AClickOnALetterWithoutMotionMarksNothing) {
  point_at(bounds(obj(letters[2])).min_x + 1, mid_y(line));
  t.next_letter = letters[2];
  // A press on a letter puts the cursor before it, at the letter's own position.
  // titler_outside_pick instead goes after the letter under the pointer.
  titler_select_letter(&t);
  EXPECT_EQ(t.prev_letter, letters[1]);
  EXPECT_FLOAT_EQ(t.insertion_point.x, position(obj(letters[2])).x);
  event e = here();
  // This motion event comes at the very spot of the press, so it does not count as a move, and the
  // release leaves no mark.
  titler_marking_locmove(ed, nullptr, &e);
  titler_marking_b1_up(ed, nullptr, &e);
  EXPECT_EQ(t.mark_first, nullptr);
  EXPECT_EQ(t.mark_last, nullptr);
}

TEST_F(MouseFixture, LeavingTheBlockKeepsTheMarkInsideIt) {
  text_line* l2 = nullptr;
  letter* k = nullptr;
  text_block* other = second_block(20, &l2, &k);
  point_at(bounds(obj(letters[2])).min_x + 1, mid_y(line));
  t.next_letter = letters[2];
  titler_select_letter(&t);
  const extent q = bounds(obj(k));
  // The pointer is right over the Q of the other block, but a mark must not cross into another
  // block. For the pressed letter's block the pointer is simply below, which means the end of its
  // last line.
  point_at((q.min_x + q.max_x) / 2, (q.min_y + q.max_y) / 2);
  event e = here();
  titler_marking_locmove(ed, nullptr, &e);
  EXPECT_EQ(t.mark_last, letters[4]) << "below the first block: the end of its line";
  titler_marking_b1_up(ed, nullptr, &e);
  send_message(obj(other), kMsgDestroy);
}

// Gives access to the two margin objects of the fixture's block and to the margins the block
// itself reports, which are separate from the titler's left_margin and right_margin fields.
class MarginDrag : public PointerFixture {
 protected:
  generic_object3d* left() { return reinterpret_cast<generic_object3d*>(block->left_margin); }
  generic_object3d* right() { return reinterpret_cast<generic_object3d*>(block->right_margin); }
  float block_margin(int code) {
    float x = 0;
    send_message(obj(block), code, nullptr, &x);
    return x;
  }
};

TEST_F(MarginDrag, APickHitsUnderFivePixelsAlongTheBlocksHeight) {
  // The agent is not added to the view, since the pick procedure is called on it directly. It is
  // therefore destroyed by hand at the end.
  agent* a = create_agent(nullptr, &left()->base.header, reinterpret_cast<object**>(&t.margin_object), vd, 0, 255,
                          nullptr);
  const extent e = bounds(obj(block));
  const vector wa = {position(&left()->base.header).x, e.min_y, 0}, wb = {wa.x, e.max_y, 0};
  vector sa, sb;
  camera_world_to_screen(&wa, cam, &sa);
  camera_world_to_screen(&wb, cam, &sb);
  const int x = static_cast<int>(std::lround(sa.x));
  // Rounding up at the bottom and down at the top gives the outermost whole pixels that still lie
  // within the block's height.
  const int bottom = static_cast<int>(std::ceil(sa.y)), top = static_cast<int>(std::floor(sb.y));
  struct row {
    const char* what;
    int x, y;
    bool hit;
  };
  // x is rounded and may be half a pixel off the line, so the rows keep clear of the limit of 5: 4
  // pixels is at most 4.5 away and hits, 6 is at least 5.5 away and misses.
  const row rows[] = {
      {"on the line", x, (bottom + top) / 2, true},   {"4 pixels right", x + 4, (bottom + top) / 2, true},
      {"4 pixels left", x - 4, (bottom + top) / 2, true}, {"6 pixels right", x + 6, (bottom + top) / 2, false},
      {"the bottom end", x, bottom, true},             {"the top end", x, top, true},
      {"below the block", x, bottom - 2, false},       {"above the block", x, top + 2, false},
  };
  for (const row& r : rows) {
    event ev{};
    ev.x = static_cast<int16_t>(r.x);
    ev.y = static_cast<int16_t>(r.y);
    titler_margin_pick(a, a, &ev);
    EXPECT_EQ(ev.picked == a, r.hit) << r.what;
  }
  // The limit itself can be tested when the line falls on a whole pixel. Otherwise x + 5 would be
  // slightly more or less than 5 pixels away.
  if (sa.x == std::floor(sa.x)) {
    event ev{};
    ev.x = static_cast<int16_t>(x + 5);
    ev.y = static_cast<int16_t>((bottom + top) / 2);
    titler_margin_pick(a, a, &ev);
    EXPECT_EQ(ev.picked, nullptr) << "exactly 5 pixels is a miss";
  }
  send_message(a, kMsgDestroy);
}

TEST_F(MarginDrag, ADragStopsAtTheThicknessAndReleasingReflows) {
  t.margin_object = left();
  t.show_margins = 255;
  t.left_margin = 30;
  t.right_margin = 330;
  // The two margins must stay at least this far apart, so the left one, dragged towards 400, stops
  // at 330 - thick.
  const float thick = titler_max_letter_thick(&t);
  auto* g = static_cast<generic_demon*>(ed);
  point_at(30, 130);
  titler_select_margin(&t);
  EXPECT_EQ(t.dragged, 255);
  EXPECT_EQ(g->procedures[kGenLocMove], titler_drag_margin);
  EXPECT_NE(left()->base.header.flags & kMarginDragged, 0) << "drawn in the overlay while dragged";
  point_at(400, 130);
  titler_drag_margin(ed, nullptr, nullptr);
  // Motion updates the titler's value and moves the margin object. The release then gives the
  // block its new margin and re-flows the letters.
  EXPECT_NEAR(t.left_margin, 330 - thick, 0.01);
  EXPECT_NEAR(position(&left()->base.header).x, 330 - thick, 0.01);
  titler_release_margin(ed, nullptr, nullptr);
  EXPECT_EQ(g->procedures[kGenLocMove], nullptr);
  EXPECT_EQ(left()->base.header.flags & kMarginDragged, 0);
  EXPECT_NEAR(block_margin(kMsgBlockGetLeftMargin), 330 - thick, 0.01);
  for (letter* l : letters) EXPECT_GE(position(obj(l)).x, 330 - thick - 0.01) << "re-flowed right of the margin";
}

TEST_F(MarginDrag, APressAndReleaseWithoutMotionReflowsNothing) {
  t.margin_object = right();
  t.left_margin = 30;
  t.right_margin = 330;
  std::vector<vector> before;
  for (letter* l : letters) before.push_back(position(obj(l)));
  const float right_before = block_margin(kMsgBlockGetRightMargin);
  // The press is exactly on the margin at 330 and no motion call follows, so the release must
  // leave the block's margin and the letters as they were.
  point_at(330, 130);
  titler_select_margin(&t);
  titler_release_margin(ed, nullptr, nullptr);
  EXPECT_FLOAT_EQ(block_margin(kMsgBlockGetRightMargin), right_before);
  for (size_t i = 0; i < letters.size(); ++i) EXPECT_FLOAT_EQ(position(obj(letters[i])).x, before[i].x);
}

}  // namespace
}  // namespace orvane::drawtest
