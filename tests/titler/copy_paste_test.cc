/*
 * Runs copy, cut and paste on a laid-out titler and compares the resulting text. The usual path is
 * to type, set two marks or the block level, copy or cut into the paste buffer, then paste at a
 * cursor. The buffer survives cleared marks, refused copies and the removal of the letters it came
 * from. In the expected texts a typed carriage return shows as ^ and the line break as |.
 */
#include "titler/editor/copy_paste.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "titler/editor/lifecycle.h"
#include "titler/layout_fixture.h"

namespace orvane {
namespace {

using namespace layout;

// Indexes count letters() from 0 and a carriage return counts as a letter: in "ab\rcd" the marks 1
// and 3 hold b, the return and c.
class CopyPaste : public testing_fixtures::LayoutTest {
 protected:
  void TearDown() override {
    // The buffer's letters share the title's attributes, which go next.
    if (ORVANE_TEST_HAVE_FONTS) paste_buffer_forget();
    LayoutTest::TearDown();
  }
  void mark(size_t from, size_t to) {
    std::vector<letter*> all = letters();
    t().mark_first = all[from];
    t().mark_last = all[to];
  }
  void unmark() { t().mark_first = t().mark_last = nullptr; }
  // Clears the marks first, because a paste replaces marked letters. The index is the number of
  // letters before the cursor, so 0 is the start and letters().size() the end.
  void paste_at(size_t index) {
    unmark();
    place_cursor(index);
    titler_paste(&t());
    check_invariants();
  }
};

TEST_F(CopyPaste, TheMarkedRangePastesAtTheCursor) {
  struct {
    const char* typed;
    size_t from, to;  // marked letters, in either order
    size_t cursor;
    const char* pasted;
  } rows[] = {
      {"abcde", 1, 3, 5, "abcdebcd"},
      {"abcde", 3, 1, 5, "abcdebcd"},
      {"abcde", 2, 2, 0, "cabcde"},
      // A carriage return in the range splits the line at the cursor.
      {"ab\rcd", 1, 3, 5, "ab^|cdb^|c"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    // The rows share one titler, so the text of the row before goes first. An empty text has no
    // last index to mark.
    if (!letters().empty()) {
      mark(0, letters().size() - 1);
      titler_delete(&t(), 0);
    }
    type(row.typed);
    mark(row.from, row.to);
    ASSERT_EQ(titler_copy(&t()), 1);
    paste_at(row.cursor);
    EXPECT_EQ(text(), row.pasted);
  }
}

TEST_F(CopyPaste, PastingTwiceAddsTheRangeTwice) {
  type("abcde");
  mark(1, 3);
  ASSERT_EQ(titler_copy(&t()), 1);
  paste_at(5);
  paste_at(8);
  EXPECT_EQ(text(), "abcdebcdbcd");
}

TEST_F(CopyPaste, NothingMarkedCopiesNothingAndKeepsTheBuffer) {
  type("abc");
  mark(1, 1);
  ASSERT_EQ(titler_copy(&t()), 1);
  unmark();
  EXPECT_EQ(titler_copy(&t()), 0);
  t().mark_first = letters()[0];
  EXPECT_EQ(titler_copy(&t()), 0) << "one end alone is no range";
  paste_at(3);
  EXPECT_EQ(text(), "abcb");
}

TEST_F(CopyPaste, PasteReplacesTheMarkedLetters) {
  type("abcde");
  mark(1, 1);
  ASSERT_EQ(titler_copy(&t()), 1);
  mark(2, 3);
  // Called directly, as paste_at would clear the marks: b takes the place of c and d, and abcde
  // becomes abbe.
  titler_paste(&t());
  check_invariants();
  EXPECT_EQ(text(), "abbe");
  EXPECT_EQ(t().mark_first, nullptr);
}

TEST_F(CopyPaste, CutTakesTheMarkedLettersAway) {
  type("abcde");
  mark(1, 2);
  EXPECT_EQ(titler_cut(&t()), 1);
  EXPECT_EQ(text(), "ade");
  paste_at(3);
  EXPECT_EQ(text(), "adebc");
  unmark();
  EXPECT_EQ(titler_cut(&t()), 0);
  EXPECT_EQ(text(), "adebc");
}

TEST_F(CopyPaste, AtBlockLevelTheWholeBlockIsCopiedAndItsTextReplaced) {
  type("ab\rc");
  t().select_level = 1;
  ASSERT_EQ(titler_copy(&t()), 1);
  EXPECT_EQ(t().mark_first, nullptr) << "the marks are put back";
  t().select_level = 0;
  place_cursor(4);
  type("xy");
  t().select_level = 1;
  // The marks cover just a and b, yet the paste replaces the whole block, xy included; left as
  // they were, they would point at removed letters.
  mark(0, 1);
  titler_paste(&t());
  EXPECT_EQ(t().select_level, 1);
  EXPECT_EQ(text(), "ab^|c");
  // The marked letters went with the block's text.
  EXPECT_EQ(t().mark_first, nullptr);
  EXPECT_EQ(t().mark_last, nullptr);
}

TEST_F(CopyPaste, AtBlockLevelCutRemovesTheBlock) {
  type("abc");
  text_block* first_block = block();
  // With the current block, line and cursor letters cleared and the insertion point moved by 200,
  // the next block starts apart from the first.
  t().current_block = nullptr;
  t().current_line = nullptr;
  t().prev_letter = t().next_letter = nullptr;
  t().insertion_point.y -= 200;
  t().current_block = titler_new_text_block(&t());
  type("xyz");
  t().select_level = 1;
  EXPECT_EQ(titler_cut(&t()), 1);
  EXPECT_EQ(block(), first_block);
  int blocks = 0;
  for (object* o = t().block_set->live; o; o = o->next) ++blocks;
  EXPECT_EQ(blocks, 1);
  t().select_level = 0;
  paste_at(3);
  EXPECT_EQ(text(), "abcxyz");
}

TEST_F(CopyPaste, APastedLetterKeepsItsOwnAttribute) {
  type("ab");
  text_attribute* typed_with = attribute_of(letters()[0]);
  mark(0, 1);
  ASSERT_EQ(titler_copy(&t()), 1);
  text_attribute* big = create_text_attribute(t().attribute_set, nullptr, 80, t().current_font, &t().current_surface);
  t().current_attribute = big;
  paste_at(2);
  ASSERT_EQ(text(), "abab");
  // The pointers are compared, so the pasted letters must share the typed attribute, not hold an
  // equal one.
  for (letter* l : letters()) EXPECT_EQ(attribute_of(l), typed_with);
  EXPECT_EQ(t().current_attribute, big);
}

// A letter with the tab code pastes as a blank to the next stop; a tab size
// that reaches no stop pastes nothing instead of walking for ever.
TEST_F(CopyPaste, APastedTabFindsItsStopOrNothing) {
  type("a");
  vector at = next_position(letters()[0]);
  letter* tab = create_letter(t().letter_set, '\t', nullptr, &at, t().current_attribute);
  ASSERT_NE(tab, nullptr);
  send_message(obj(current_line()), kMsgInsert, letters()[0], tab);
  mark(1, 1);
  ASSERT_EQ(titler_copy(&t()), 1);
  // The tab is taken out of its line before it is destroyed; the pastes below then work from the
  // buffer alone.
  send_message(obj(current_line()), kMsgDelete, nullptr, tab);
  send_message(obj(tab), kMsgDestroy);
  // The one row that pastes stands last, so each row starts from the single letter a, and the
  // blank runs to the first stop, 150 from the left margin.
  struct {
    float tab_size;
    bool pasted;
  } rows[] = {{0, false}, {-5, false}, {std::numeric_limits<float>::quiet_NaN(), false},
              {std::numeric_limits<float>::infinity(), false}, {150, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.tab_size);
    t().tab_size = row.tab_size;
    const size_t before = letters().size();
    paste_at(before);
    ASSERT_EQ(letters().size(), before + (row.pasted ? 1 : 0));
    if (!row.pasted) continue;
    letter* blank = letters().back();
    EXPECT_EQ(blank->character_code, ' ');
    EXPECT_FLOAT_EQ(next_position(blank).x, t().left_margin + 150);
  }
}

TEST_F(CopyPaste, TheBufferAnswersForTheImagesOfItsLetters) {
  // Made-up addresses with no object behind them: the check may compare them but not follow them.
  auto* used = reinterpret_cast<ImageObject*>(0x1000);
  auto* other = reinterpret_cast<ImageObject*>(0x2000);
  EXPECT_EQ(check_paste_buffer_reference_image(used), 0) << "nothing copied yet";
  type("ab");
  text_attribute* a = attribute_of(letters()[0]);
  a->surface.outline.color.image_source.image = used;
  mark(0, 0);
  ASSERT_EQ(titler_copy(&t()), 1);
  EXPECT_EQ(check_paste_buffer_reference_image(used), 1);
  EXPECT_EQ(check_paste_buffer_reference_image(other), 0);
  EXPECT_EQ(check_paste_buffer_reference_image(nullptr), 0);
  std::vector<letter*> held;
  paste_buffer_letters(&held);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0]->character_code, 'a');
  // Taken back before the teardown, so the attribute does not go into it with a made-up address.
  a->surface.outline.color.image_source.image = nullptr;
}

}  // namespace
}  // namespace orvane
