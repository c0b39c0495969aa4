/*
 * Types text into a titler, marks or selects part of it, runs one editor operation and reads back
 * what is left. The cases cover deleting marked ranges and whole blocks, starting a column,
 * choosing a block and picking up a letter's attribute. Besides the text they watch the pointers
 * the editor keeps into its own data, such as the marks, the neighbouring letters, the current
 * line and the current block, because these must be right again once the letters or block they
 * named are gone.
 */
#include <gtest/gtest.h>

#include "layout_fixture.h"
#include "titler/editor/current_block.h"

namespace orvane::testing_fixtures {
namespace {

using namespace layout;

class LifecycleTest : public LayoutTest {
 protected:
  // Both marks are inclusive indices into letters(), where a carriage return counts as a letter:
  // in "ab\rcd" index 2 is the return, so marks 1 and 3 take b, the return and c. Nothing checks
  // the range, so both indices must be below the letter count.
  void mark(size_t first, size_t last) {
    std::vector<letter*> all = letters();
    t().mark_first = all[first];
    t().mark_last = all[last];
  }
  int blocks() { return num_objects_set(t().block_set); }
};

TEST_F(LifecycleTest, DeletingMarkedRanges) {
  struct row {
    const char* name;
    const char* typed;
    size_t first, last;
    const char* left;
  } rows[] = {
      {"one letter when both marks agree", "abcd", 1, 1, "acd"},
      {"marks in either order", "abcd", 2, 1, "ad"},
      {"up to the end", "abcd", 2, 3, "ab"},
      {"across a carriage return", "ab\rcd", 1, 3, "ad"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // The rows share one titler, so the last row's leftovers go first; a lone block is emptied by
    // this call, not removed.
    titler_delete_block(&t(), 0);
    type(r.typed);
    mark(r.first, r.last);
    titler_delete_marked_letters(&t(), 0);
    EXPECT_EQ(text(), r.left);
    EXPECT_EQ(t().mark_first, nullptr);
    check_invariants();
  }
}

TEST_F(LifecycleTest, ARangeEndingTheBlockResetsTheLetterBeforeIt) {
  type("abcd");
  // With c and d gone, b ends the block: its scale and offset return to 1 and 0, and it becomes
  // the letter before the insertion.
  letter* b = letters()[1];
  b->advance_scale = 2.0f;
  b->vertical_offset = 5.0f;
  mark(2, 3);
  titler_delete_marked_letters(&t(), 0);
  EXPECT_EQ(b->advance_scale, 1.0f);
  EXPECT_EQ(b->vertical_offset, 0.0f);
  EXPECT_EQ(t().prev_letter, b);
}

TEST_F(LifecycleTest, DeletingEverythingLeavesOneEmptyLineAtTheOldPlace) {
  type("ab\rcd");
  const vector first_at = position(obj(first_line(block())));
  mark(0, 4);
  titler_delete_marked_letters(&t(), 0);
  EXPECT_EQ(text(), "");
  ASSERT_NE(t().current_line, nullptr);
  EXPECT_EQ(first_line(block()), last_line(block()));
  expect_at(t().insertion_point, first_at);
}

TEST_F(LifecycleTest, DeletingTheCurrentBlockMovesToAnother) {
  type("ab");
  text_block* first_block = block();
  titler_new_column(&t());
  text_block* second = block();
  EXPECT_NE(second, first_block);
  EXPECT_EQ(second->base.base.selected, 1);
  EXPECT_EQ(first_block->base.base.selected, 0);
  type("cd");
  titler_delete_block(&t(), 0);
  EXPECT_EQ(block(), first_block);
  EXPECT_EQ(blocks(), 1);
  EXPECT_EQ(t().next_letter, letters()[0]);
  EXPECT_EQ(t().current_line, nullptr);
  // The only block is emptied and kept.
  titler_delete_block(&t(), 0);
  EXPECT_EQ(block(), first_block);
  EXPECT_EQ(text(), "");
  EXPECT_EQ(blocks(), 1);
}

TEST_F(LifecycleTest, NewColumnStartsBelowTheCurrentBlockWithItsMargins) {
  set_margins(80, 400);
  type("ab\rcd");
  // Must be read before the new column starts, because block() returns the new block from then on.
  const float bottom = bounds(obj(block())).min_y;
  titler_new_column(&t());
  EXPECT_NEAR(t().insertion_point.x, 80, 0.01);
  EXPECT_NEAR(t().insertion_point.y, bottom - 60, 0.01);
  EXPECT_EQ(titler_left_margin(&t()), 80);
  EXPECT_EQ(titler_right_margin(&t()), 400);
}

TEST_F(LifecycleTest, APlainClickSelectsOneBlockAndMakesItCurrent) {
  text_block* a = block();
  titler_new_column(&t());
  text_block* b = block();
  // The flag travels in the data pointer itself, so 1 is a value here, not an address. Both blocks
  // are now selected, and the click has to deselect b.
  send_message(obj(a), kMsgSetSelected, nullptr, reinterpret_cast<void*>(1));
  titler_select_block(a, &t(), 255, 1);
  EXPECT_EQ(block(), a);
  EXPECT_EQ(a->base.base.selected, 1);
  EXPECT_EQ(b->base.base.selected, 0);
}

TEST_F(LifecycleTest, DeletingSelectedBlocksOutsideTextMode) {
  text_block* a = block();
  titler_new_column(&t());
  text_block* b = block();
  type("xy");
  t().keyboard_mode = 0;
  // The current block is selected and goes; the other survives and becomes
  // current.
  titler_delete_selected_blocks(&t());
  EXPECT_EQ(block(), a);
  EXPECT_EQ(blocks(), 1);
  (void)b;
  // In TEXT mode it refuses.
  t().keyboard_mode = 1;
  testing::internal::CaptureStdout();
  titler_delete_selected_blocks(&t());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "can't call titler_delete_selected_blocks in keyboard mode\n");
}

TEST_F(LifecycleTest, MarkedLettersTakeTheCurrentAttribute) {
  type("ab");
  text_attribute* other = create_text_attribute(t().attribute_set, nullptr, 90, t().current_font, nullptr);
  letter* b = letters()[1];
  send_message(obj(b), kMsgSetAttributes, nullptr, other);
  t().mark_first = b;
  titler_update_letter_attributes(&t(), 0);
  EXPECT_EQ(t().current_attribute, other);
  EXPECT_EQ(t().point_size, 90);
  EXPECT_EQ(attribute_in_block(other, block()), 255);
  // An attribute outside the current block is copied, not shared.
  text_block* first_block = block();
  titler_new_column(&t());
  t().mark_first = b;
  titler_update_letter_attributes(&t(), 0);
  // Another pointer with the same size of 90 shows a copy was made, while the first block goes on
  // holding the original.
  EXPECT_NE(t().current_attribute, other);
  EXPECT_EQ(t().current_attribute->point_size, 90);
  EXPECT_EQ(attribute_in_block(other, first_block), 255);
}

}  // namespace
}  // namespace orvane::testing_fixtures
