/*
 * Checks the text marker: the bar it draws at the insertion point, the underlines it puts under
 * marked letters, and what starts when it is grabbed. The first group draws for real and reads
 * overlay pixels back, turning title coordinates into window pixels with window_pixel. Marks
 * travel from mark_first and mark_last, or from the block's selection, through titler_flag_objects
 * into a flag on each letter, and drawing the marker shows the flagged ones. The second group
 * places the pointer, calls titler_select_marker and looks at the procedures it left on the event
 * demon.
 */
#include <gtest/gtest.h>

#include "titler/draw_fixture.h"
#include "titler/pointer_fixture.h"
#include "titler/editor/assign.h"
#include "titler/tools/letter_drag.h"
#include "titler/tools/picking.h"

#include <algorithm>

namespace orvane::drawtest {
namespace {

using Marker = DrawFixture;

// The bar is 2 wide and one point size, 40, high, so it reaches from 50 to 90. The insertion
// point's depth of 7 does not show: the box is flat at 0.
TEST_F(Marker, ExtentIsTheBarAtTheInsertionPointOnePointSizeHigh) {
  t.insertion_point = {100, 50, 7};
  extent e;
  send_message(&t.marker->base.header, kMsgGetExtent, nullptr, &e);
  EXPECT_FLOAT_EQ(e.min_x, 100);
  EXPECT_FLOAT_EQ(e.min_y, 50);
  EXPECT_FLOAT_EQ(e.min_z, 0);
  EXPECT_FLOAT_EQ(e.max_x, 102);
  EXPECT_FLOAT_EQ(e.max_y, 90);
  EXPECT_FLOAT_EQ(e.max_z, 0);
}

TEST_F(Marker, DrawsHilitesAndErasesInTheOverlayOnlyInTextMode) {
  t.insertion_point = {100, 50, 0};
  int x, y, tick_x, tick_y;
  window_pixel(100, 60, &x, &y);
  window_pixel(101, 80, &tick_x, &tick_y);  // the tick at 0.75 P
  camera* c = cam;
  struct row {
    int message;
    int16_t mode;
    int expected;
  };
  // The expected numbers are overlay pixel values, with 0 for nothing drawn. The row for message
  // 22 relies on the mode 1 of the row before it, because its bar is drawn before its own mode is
  // set.
  const row rows[] = {{19, 1, 2}, {20, 1, 3}, {46, 1, 2}, {22, 1, 0}, {19, 0, 0}};
  for (const row& r : rows) {
    gl_set_win(window->window);
    gl_clear_over();
    // Erasing proves something only if the bar is there, and the overlay has just been cleared.
    if (r.message == 22) send_message(&t.marker->base.header, kMsgDraw, c, c);
    t.keyboard_mode = r.mode;
    send_message(&t.marker->base.header, r.message, c, c);
    EXPECT_EQ(overlay_at(x, y), r.expected) << "message " << r.message << " mode " << r.mode;
    EXPECT_EQ(overlay_at(tick_x, tick_y), r.expected) << "tick, message " << r.message;
  }
  EXPECT_EQ(overlay_at(x, y + 30), 0) << "one point size high, no more";
}

TEST_F(Marker, DrawBringsItsAgentToTheFrontWithAFreshBox) {
  // A newly added agent goes to the front, so the marker's agent is not first until the draw moves
  // it there.
  agent* other = create_agent(nullptr, &t.baseline->base.header, nullptr, vd, 0, 255, nullptr);
  send_message(vd, kMsgViewAddAgent, nullptr, other);
  ASSERT_EQ(ed->first_kid, other);
  t.insertion_point = {200, 100, 0};
  send_message(&t.marker->base.header, kMsgDraw, cam, cam);
  EXPECT_EQ(ed->first_kid, t.marker_agent);
  int x, y;
  window_pixel(200, 100, &x, &y);
  // Agent boxes are in screen coordinates, so the window's own corner is added to the window
  // pixel. One pixel either way is left for rounding.
  EXPECT_NEAR(t.marker_agent->box[0], x + window->box[0], 1);
  EXPECT_NEAR(t.marker_agent->box[1], y + window->box[1], 1);
}

// Reads the mark flag of each letter in text order, so a whole row can be compared at once.
std::vector<bool> flags_of(const std::vector<letter*>& letters) {
  std::vector<bool> out;
  for (letter* l : letters) out.push_back(l->base.header.flags & kFlagMarked);
  return out;
}

TEST_F(Marker, FlaggingFollowsTheMarksOrTheSelectedBlocks) {
  struct row {
    const char* what;
    // At level 0 the two marks decide and may come in either order. At level 1 they are ignored
    // and the block's selection decides for all its letters, so the last row flags none in spite
    // of marks on 1 and 3.
    int level;
    int first, last;  // -1: none
    bool selected;
    std::vector<bool> flagged;
  };
  const row rows[] = {
      {"a run, either order", 0, 3, 1, false, {false, true, true, true, false}},
      {"a run to the end", 0, 2, 4, false, {false, false, true, true, true}},
      {"both ends the same letter", 0, 2, 2, false, {false, false, true, false, false}},
      {"only the first end", 0, 1, -1, false, {false, true, false, false, false}},
      {"only the last end", 0, -1, 3, false, {false, false, false, false, false}},
      {"block level, selected", 1, -1, -1, true, {true, true, true, true, true}},
      {"block level, not selected", 1, 1, 3, false, {false, false, false, false, false}},
  };
  for (const row& r : rows) {
    mark_object(&letters[0]->base.header);  // a stale mark is cleared first
    t.select_level = r.level;
    t.mark_first = r.first < 0 ? nullptr : letters[r.first];
    t.mark_last = r.last < 0 ? nullptr : letters[r.last];
    block->base.base.selected = r.selected ? 1 : 0;
    titler_flag_objects(&t);
    EXPECT_EQ(flags_of(letters), r.flagged) << r.what;
  }
  titler_clear_assign_flags(&t);
  EXPECT_EQ(flags_of(letters), std::vector<bool>(5, false));
}

TEST_F(Marker, FlaggedRunsAreUnderlinedFivePixelsBelowTheBaseline) {
  // Letters 1-3 flagged: one underline from letter 1's left edge to letter
  // 3's right edge, none under the others.
  t.mark_first = letters[1];
  // Setting the marks is enough: the draw message below sees to the flagging itself.
  t.mark_last = letters[3];
  gl_set_win(window->window);
  gl_clear_over();
  send_message(&t.marker->base.header, kMsgDraw, cam, cam);
  extent e[5];
  for (int i = 0; i < 5; ++i) send_message(&letters[i]->base.header, kMsgGetExtent, nullptr, &e[i]);
  const float under = letters[0]->base.position.y - 5;
  // Reads the overlay at the underline's height under a given x of the title.
  auto at = [&](float wx) {
    int x, y;
    window_pixel(wx, under, &x, &y);
    return overlay_at(x, y);
  };
  EXPECT_EQ(at((e[1].min_x + e[1].max_x) / 2), 2);
  // The underline of a flagged letter runs on to the left edge of the next one if that is flagged
  // too, so the run has no holes.
  EXPECT_EQ(at((e[1].max_x + e[2].min_x) / 2), 2) << "the gap to a flagged follower is bridged";
  EXPECT_EQ(at((e[3].min_x + e[3].max_x) / 2), 2);
  EXPECT_EQ(at((e[3].max_x + e[4].min_x) / 2), 0) << "the last flagged letter ends at its own edge";
  EXPECT_EQ(at((e[0].min_x + e[0].max_x) / 2), 0);
  EXPECT_EQ(at((e[4].min_x + e[4].max_x) / 2), 0);

  // Erasing takes the underline away with the bar.
  send_message(&t.marker->base.header, kMsgErase, cam, cam);
  EXPECT_EQ(at((e[1].min_x + e[1].max_x) / 2), 0);
}

TEST_F(Marker, ACarriageReturnIsNeverUnderlined) {
  // Replaces the fixture's five-letter title with one that ends in a carriage return. What was
  // fetched from the old title must not be used after this.
  tear_down();
  build(24, "AB\r");
  // Marking only the first end flags that one letter, so each call shows the underline of a single
  // letter.
  auto underlined = [&](letter* only) {
    t.mark_first = only;
    gl_set_win(window->window);
    gl_clear_over();
    send_message(&t.marker->base.header, kMsgDraw, cam, cam);
    int x, y;
    window_pixel(0, letters[0]->base.position.y - 5, &x, &y);
    int n = 0;
    // Counts drawn pixels over the full width of the window, so an underline anywhere on that row
    // would be found, not just one under the letter.
    for (uint16_t v : overlay_of(0, y, window->box[2], 1)) n += v == 2;
    return n;
  };
  EXPECT_GT(underlined(letters[1]), 0);
  EXPECT_EQ(underlined(letters[2]), 0);
}

TEST_F(Marker, AtDragableLetterNeedsTheMarkerLetterInTheCurrentLine) {
  t.next_letter = letters[2];
  t.marker_object = &letters[2]->base.header;
  EXPECT_EQ(titler_at_dragable_letter(&t), 255);
  // The marker's letter is unchanged, but without a current line it cannot belong to one, and the
  // answer turns from 255 to 0.
  t.current_line = nullptr;
  EXPECT_EQ(titler_at_dragable_letter(&t), 0);
}

}  // namespace
}  // namespace orvane::drawtest

namespace orvane::drawtest {
namespace {

class MarkerGrab : public PointerFixture {
 protected:
  generic_demon* g() { return static_cast<generic_demon*>(ed); }
};

TEST_F(MarkerGrab, AboveThreeQuartersOfThePointSizeIsAPointSizeGrab) {
  point_at(100, 150);
  vector c;
  // The pointer was placed in window pixels. The grab compares heights in the title, so the same
  // position is asked for in title coordinates.
  send_message(vd, kMsgViewGetCursorPosition, nullptr, &c);
  struct row {
    float below;  // the insertion point's y under the pointer's
    bool point_size;
  };
  // The limit itself still belongs to the ordinary grab; half a unit above it the grab changes the
  // point size.
  const row rows[] = {{0.75f * kPointSize, false}, {0.75f * kPointSize + 0.5f, true}, {5, false}};
  for (const row& r : rows) {
    g()->procedures[kGenLocMove] = g()->procedures[kGenB1Up] = nullptr;
    t.dragged = 0;
    t.current_attribute = nullptr;
    t.insertion_point = {100, c.y - r.below, 0};
    // The subtraction above may round. This makes sure that the row on the limit really lies on
    // it.
    ASSERT_EQ(c.y - t.insertion_point.y, r.below);
    titler_select_marker(&t);
    EXPECT_EQ(g()->procedures[kGenLocMove] == titler_drag_point_size, r.point_size) << r.below;
    EXPECT_EQ(g()->procedures[kGenB1Up] == titler_release_point_size, r.point_size) << r.below;
    EXPECT_EQ(t.dragged, 255) << r.below;
    if (!r.point_size) {
      EXPECT_EQ(g()->procedures[kGenLocMove], titler_marker_drag_block) << "no mark: the block entry";
      // This grab leaves an event filter in place, which has to come off before the next row.
      pop_event_filter();
      continue;
    }
    ASSERT_NE(t.current_attribute, nullptr) << "no mark: a fresh attribute";
    EXPECT_FLOAT_EQ(t.current_attribute->point_size, kPointSize);
    // The drag keeps the distance from the pointer up to the top of the letter. For a point size
    // P, grabbed at 0.75 P + 0.5, that is 0.25 P - 0.5.
    EXPECT_FLOAT_EQ(t.drag_origin.y, t.insertion_point.y + kPointSize - c.y);
    EXPECT_NE(block->left_margin->header.flags & 0x4, 0) << "margins frozen";
    EXPECT_EQ(block->display_list, -1);
    // The grab made this attribute for want of a current one. It is destroyed here, and the
    // pointer cleared so that the next row does not find it.
    send_message(&t.current_attribute->header, kMsgDestroy);
    t.current_attribute = nullptr;
  }
  g()->procedures[kGenLocMove] = g()->procedures[kGenB1Up] = nullptr;
}

TEST_F(MarkerGrab, AToolGrabRunsTheEntryOfTheVerbAndLevel) {
  // Static, because the table takes plain function pointers and a lambda that captured a local
  // could not become one.
  static int called = -1;
  marker_select_function saved[4];
  // The table is shared by the whole program, so its real entries are saved here and put back at
  // the end.
  std::copy(marker_select_functions, marker_select_functions + 4, saved);
  marker_select_functions[0] = [](titler* tt) { called = 0, tt->dragged = 255; };
  marker_select_functions[1] = [](titler*) { called = 1; };
  marker_select_functions[2] = [](titler*) { called = 2; };
  marker_select_functions[3] = [](titler*) { called = 3; };
  t.insertion_point = {100, 120, 0};
  point_at(101, 130);
  struct row {
    bool marked;
    int level, verb, expected;
  };
  // The entry is twice the verb, plus 1 unless letters are marked at level 0. Verb 1 with marks
  // gives 2, and without marks 3; verb 0 at block level gives 1 even with marks.
  const row rows[] = {{true, 0, 0, 0}, {true, 1, 0, 1}, {true, 0, 1, 2}, {false, 0, 0, 1}, {false, 0, 1, 3}};
  for (const row& r : rows) {
    called = -1;
    g()->procedures[kGenB1Up] = nullptr;
    t.mark_first = r.marked ? letters[1] : nullptr;
    t.mark_last = r.marked ? letters[3] : nullptr;
    t.select_level = r.level;
    t.verb = r.verb;
    t.dragged = 0;
    titler_select_marker(&t);
    EXPECT_EQ(called, r.expected);
    // Only a grab of marked letters at level 0 gets the letters' release procedure, whatever the
    // verb.
    EXPECT_EQ(g()->procedures[kGenB1Up] == titler_release_letters, r.marked && r.level == 0);
    if (t.dragged) pop_event_filter();
  }
  std::copy(saved, saved + 4, marker_select_functions);
  g()->procedures[kGenB1Up] = nullptr;
}

}  // namespace
}  // namespace orvane::drawtest
