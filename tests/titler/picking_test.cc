/*
 * Checks which letter the titler picks for a place on the title plane, and what a change of select
 * level or the end of a letter drag leaves behind. Pointer tests set t.select_level, put the
 * pointer on a world point with point_at, call titler_get_in_letter and read t.marker_object.
 * Other tests pass a point or the neighbouring letters directly, so no pointer is involved.
 * Expected places are worked out from measured extents, which keeps the tables independent of the
 * font's sizes.
 */
#include <gtest/gtest.h>

#include "titler/draw_fixture.h"
#include "titler/pointer_fixture.h"
#include "titler/editor/line_layout.h"
#include "titler/tools/margins.h"
#include "titler/tools/picking.h"

namespace orvane::drawtest {
namespace {

using layout::bounds;
using layout::obj;
using layout::position;

class Picking : public PointerFixture {
 protected:
  // A second line under the fixture's, baseline 60 lower.
  text_line* second = nullptr;
  // The second line's letters in text order, spaces included: for "AB CD", word[2] is the space
  // and word[3] the C.
  std::vector<letter*> word;

  // Call it once per test, with the fixture's block and line in place. A second call would replace
  // second while word kept the earlier letters, so the indexes would no longer match the line.
  void add_line(const std::string& s) {
    vector at = {40, 60, 0};
    second = create_text_line(nullptr, nullptr, &block->base.base, &at, nullptr);
    send_message(obj(block), kMsgInsert, line, second);
    letter* previous = nullptr;
    for (char c : s) {
      letter* k = create_letter(nullptr, static_cast<uint8_t>(c), &second->base.base, &at, attribute);
      send_message(obj(second), kMsgInsert, previous, k);
      at = layout::next_position(k);
      word.push_back(k);
      previous = k;
    }
  }
  // Where the pointer really is in world units after rounding to pixels.
  vector pointer() {
    vector p;
    send_message(vd, kMsgViewGetCursorPosition, nullptr, &p);
    return p;
  }
};

TEST_F(Picking, BlockLevelHoverFindsTheLineAroundThePointer) {
  add_line("AB");
  t.select_level = 1;
  const extent e1 = bounds(obj(line)), e2 = bounds(obj(second));
  struct row {
    const char* what;
    float x, y;
    object* expected;
  };
  // The first line is the upper one and y grows upwards, so the gap runs from e2.max_y up to
  // e1.min_y.
  const float mid = (e1.min_y + e2.max_y) / 2;
  const row rows[] = {
      {"inside the first line", 60, (e1.min_y + e1.max_y) / 2, obj(letters[0])},
      {"inside the second line", 60, (e2.min_y + e2.max_y) / 2, obj(word[0])},
      {"between the lines, in neither extent", 60, mid, nullptr},
      {"outside the margins, over the letters", 30 - 5, (e1.min_y + e1.max_y) / 2, nullptr},
  };
  // mid is the average of the two edges, so it lies above e2.max_y exactly when e1.min_y does too.
  // One comparison therefore proves a real gap on both sides of mid.
  ASSERT_LT(e2.max_y, mid) << "the lines must not touch";
  for (const row& r : rows) {
    // No row expects letters[2], so a marker left over from before the call fails the row, the
    // null rows included.
    t.marker_object = obj(letters[2]);
    point_at(r.x, r.y);
    titler_get_in_letter(&t);
    EXPECT_EQ(t.marker_object, r.expected) << r.what;
  }
  // Exactly at a baseline: neither above nor below it, so the line below
  // the pointer (the second) is tried and misses; the first is above.
  point_at(60, 120);
  // point_at rounds to whole pixels, so the pointer may miss 120 by a fraction. The edge case is
  // checked just when it lands there exactly.
  if (pointer().y == 120.0f) {
    titler_get_in_letter(&t);
    EXPECT_EQ(t.marker_object, bounds(obj(second)).max_y >= 120 ? obj(word[0]) : nullptr);
  }
}

TEST_F(Picking, WordsUnderAPoint) {
  add_line("AB CD");
  const extent a = bounds(obj(word[0])), b = bounds(obj(word[1])), sp = bounds(obj(word[2]));
  const extent d = bounds(obj(word[4]));
  const float y = (a.min_y + a.max_y) / 2;
  struct row {
    const char* what;
    float x, y;
    letter* expected;
  };
  // The edges count as outside: a point on A's top or bottom finds nothing, although its x is in
  // the middle of the letter.
  const row rows[] = {
      {"on the first letter", (a.min_x + a.max_x) / 2, y, word[0]},
      {"on the second letter", (b.min_x + b.max_x) / 2, y, word[0]},
      {"on the last word", (d.min_x + d.max_x) / 2, y, word[3]},
      {"inside the space", (sp.min_x + sp.max_x) / 2, y, nullptr},
      {"on the word's top edge", (a.min_x + a.max_x) / 2, a.max_y, nullptr},
      {"on the word's bottom edge", (a.min_x + a.max_x) / 2, a.min_y, nullptr},
      {"right of the line", d.max_x + 10, y, nullptr},
  };
  for (const row& r : rows) {
    const vector p = {r.x, r.y, 0};
    // word[1] is no row's answer, so the call has to write out itself, with null on a miss.
    letter* out = word[1];
    EXPECT_EQ(titler_get_word_letter(second, &p, &out), r.expected) << r.what;
    EXPECT_EQ(out, r.expected) << r.what;
  }
  // A gap inside a word: move B right so A and B no longer touch.
  vector moved = position(obj(word[1]));
  moved.x += 10;
  send_message(obj(word[1]), kMsgSetPosition, nullptr, &moved);
  // A has not moved, so its old extent still holds, and 5 past its right edge is half way into the
  // 10 units opened. The gap still belongs to the word, and a null out pointer is accepted.
  const vector gap = {a.max_x + 5, y, 0};
  EXPECT_EQ(titler_get_word_letter(second, &gap, nullptr), word[0]);
  EXPECT_EQ(inside_y_extent_word(word[2], &gap), 0) << "a white-space first letter";
}

TEST_F(Picking, WordAndLineLevelsPointAtTheWordOrLineStart) {
  add_line("AB CD");
  t.current_line = second;
  // The cursor stands between C and D. Level 4 goes back to C, where the word starts, and level 5
  // to A, where the line starts.
  t.next_letter = word[4];
  t.prev_letter = word[3];
  t.select_level = 4;
  titler_get_marker_in_letter(&t);
  EXPECT_EQ(t.marker_object, obj(word[3]));
  t.select_level = 5;
  titler_get_marker_in_letter(&t);
  EXPECT_EQ(t.marker_object, obj(word[0]));

  t.select_level = 4;
  t.marker_object = nullptr;
  // These are the bounds of C, so the pointer is on the word's first letter: level 4 answers that
  // letter itself and level 5 still goes back to A.
  const extent d = bounds(obj(word[3]));
  point_at((d.min_x + d.max_x) / 2, (d.min_y + d.max_y) / 2);
  titler_get_in_letter(&t);
  EXPECT_EQ(t.marker_object, obj(word[3]));
  t.select_level = 5;
  titler_get_in_letter(&t);
  EXPECT_EQ(t.marker_object, obj(word[0]));
}

TEST_F(Picking, SwitchingTheLevelLeavesOnlyTheCurrentBlockSelected) {
  const vector anchor = {40, 20, 0};
  text_block* other = create_text_block(nullptr, nullptr, block->block_font, nullptr, &anchor, 30, 330, 0, attribute);
  auto selected = [](text_block* b) {
    int s = 0;
    send_message(obj(b), kMsgGetSelected, nullptr, &s);
    return s;
  };
  // The selection starts as the reverse of the wanted result, so both blocks have to change.
  send_message(obj(other), kMsgSetSelected, nullptr, reinterpret_cast<void*>(1));
  send_message(obj(block), kMsgSetSelected, nullptr, reinterpret_cast<void*>(0));
  t.select_level = 1;
  titler_set_db_level(&t);  // no toggle: off
  EXPECT_EQ(selected(block), 1);
  EXPECT_EQ(selected(other), 0);
  EXPECT_EQ(t.select_level, 0);
  send_message(obj(other), kMsgDestroy);
}

TEST_F(Picking, ReleasingALetterDragPlacesTheCursorAndClearsTheFlags) {
  auto* g = static_cast<generic_demon*>(ed);
  // From here to the first release call the state of a running drag is set up by hand: marked
  // letters, a frozen margin, the motion and button procedures and a pushed event filter.
  for (letter* l : letters) l->base.header.flags |= kFlagMarked;
  freeze_margin(reinterpret_cast<generic_object3d*>(block->left_margin));
  g->procedures[kGenLocMove] = titler_locmove;
  g->procedures[kGenB1Up] = titler_release_letters;
  push_event_filter(ed, 4);
  t.next_letter = letters[2];
  t.marker_object = obj(letters[2]);
  titler_release_letters(ed, nullptr, nullptr);
  EXPECT_FLOAT_EQ(t.insertion_point.x, position(obj(letters[2])).x);
  for (letter* l : letters) EXPECT_EQ(l->base.header.flags & kFlagMarked, 0);
  EXPECT_EQ(block->left_margin->header.flags & kMarginFrozen, 0);
  EXPECT_EQ(g->procedures[kGenLocMove], nullptr);
  EXPECT_EQ(t.marker_object, nullptr);
  // Without a next letter the cursor goes where a letter after prev_letter would start, not to the
  // position of an existing letter.
  t.next_letter = nullptr;
  t.prev_letter = letters[4];
  push_event_filter(ed, 4);
  titler_release_letters(ed, nullptr, nullptr);
  EXPECT_FLOAT_EQ(t.insertion_point.x, layout::next_position(letters[4]).x);
}

}  // namespace
}  // namespace orvane::drawtest
