#include <gtest/gtest.h>

#include "titler/drag_fixture.h"
#include "titler/tools/kerning.h"
#include "titler/tools/letter_drag.h"
#include "titler/tools/margins.h"

namespace orvane::drawtest {
namespace {

using layout::obj;

// Letters 16 wide on an advance of 20: HELLO starts at 40, the margins are
// 30 and 330.
class Kerning : public DragFixture {
 protected:
  void kern(int from, int to) {
    mark(letters[from], letters[to]);
    cursor_at(letters[from]);
    titler_marker_select_kern_letters(&t);
    ASSERT_EQ(g()->procedures[kGenLocMove], titler_marker_kern_letters);
  }
  void TearDown() override {
    g()->procedures[kGenLocMove] = nullptr;
    DragFixture::TearDown();
  }
  float run_width(int from, int to) { return max_x(letters[to]) - min_x(letters[from]); }
  float run_centre(int from, int to) { return (max_x(letters[to]) + min_x(letters[from])) / 2; }
};

TEST_F(Kerning, TravelIsClampedToTheWidestLetterAndTheNeighboursOuterEdges) {
  struct row {
    float travel;
    float width;  // of ELL afterwards
  };
  // ELL: 56 wide about 88; its widest letter is 16; H starts at 40 and O
  // ends at 136.
  const row rows[] = {{1000, 16 * 1.000001f}, {-1000, 96}, {10, 36}, {-10, 76}};
  for (const row& r : rows) {
    tear_down();
    letters.clear();
    build(24);
    kern(1, 3);
    move_to(t.insertion_point.x + r.travel, 130);
    EXPECT_NEAR(run_width(1, 3), r.width, 1e-3) << r.travel;
    EXPECT_NEAR(run_centre(1, 3), 88, 1e-3) << "about its centre";
    // The middle L keeps its place between the ends by centre.
    const float c = (min_x(letters[2]) + max_x(letters[2])) / 2;
    EXPECT_NEAR(c, (min_x(letters[1]) + max_x(letters[3])) / 2, 1e-3);
    expect_chained(line);
  }
}

TEST_F(Kerning, APinnedSpanGrowsAwayFromItsPinAndAShrinkingOneStaysCentred) {
  // HE: 36 wide about 58, the margin at 30 and L's right edge at 96.
  struct row {
    float travel, left, right;
  };
  const row rows[] = {{-12, 30, 90}, {-8, 32, 84}, {5, 45, 71}};
  for (const row& r : rows) {
    tear_down();
    letters.clear();
    build(24);
    kern(0, 1);
    move_to(t.insertion_point.x + r.travel, 130);
    EXPECT_NEAR(min_x(letters[0]), r.left, 1e-3) << r.travel;
    EXPECT_NEAR(max_x(letters[1]), r.right, 1e-3) << r.travel;
  }
}

TEST_F(Kerning, NoReferenceWidthScalesNothing) {
  tear_down();
  letters.clear();
  build(24, "H O");
  t.mark_first = t.mark_last = letters[1];
  float dx = 5, scale = 0;
  EXPECT_EQ(titler_get_kern_letters(&t, &dx, &scale), 0) << "no flagged run, no width";
  EXPECT_FLOAT_EQ(scale, 1);
  // With mark_first inside the run, at neither end, its own line gives the
  // width.
  letters[0]->base.header.flags |= kFlagMarked;
  letters[1]->base.header.flags |= kFlagMarked;
  letters[2]->base.header.flags |= kFlagMarked;
  dx = 1;
  EXPECT_EQ(titler_get_kern_letters(&t, &dx, &scale), 1);
  EXPECT_NEAR(scale, 1 - 2.0f / (max_x(letters[2]) - min_x(letters[0])), 1e-6);
}

TEST_F(Kerning, AWordSqueezesAboutItsCentreDownToItsWidestLetter) {
  tear_down();
  letters.clear();
  build(24, "AB CD EF");
  // Each motion's marker flags the marked letters again: CD stays flagged.
  mark(letters[3], letters[4]);
  cursor_at(letters[3]);
  titler_marker_select_kern_word(&t);
  ASSERT_EQ(g()->procedures[kGenLocMove], titler_marker_kern_word);
  // CD: 36 wide from 100; the left end follows the cursor, the right end
  // mirrors it.
  move_to(t.insertion_point.x + 2, 130);
  EXPECT_NEAR(min_x(letters[3]), 102, 1e-3);
  EXPECT_NEAR(max_x(letters[4]), 134, 1e-3);
  EXPECT_NEAR(layout::next_position(letters[2]).x, x_of(letters[3]), 1e-3) << "the space before follows";
  move_to(t.insertion_point.x + 1000, 130);
  EXPECT_NEAR(run_width(3, 4), 16 * 1.00001f, 1e-3);
  expect_chained(line);
}

TEST_F(Kerning, ALineScalesItsLettersByTheirLeftEdges) {
  cursor_at(letters[0]);
  titler_marker_select_kern_line(&t);
  ASSERT_EQ(g()->procedures[kGenLocMove], titler_marker_kern_line);
  // HELLO: 96 wide from 40; 10 to the right narrows it by 20 about 88.
  move_to(t.insertion_point.x + 10, 130);
  EXPECT_NEAR(min_x(letters[0]), 50, 1e-3);
  EXPECT_NEAR(min_x(letters[4]), 50 + 80.0f / 96 * 76, 1e-3);
  expect_chained(line);
}

class BlockKerning : public Kerning {
 protected:
  void SetUp() override {
    Kerning::SetUp();
    // Attributes other tests left in the default set would widen the
    // narrowest block: none here, the titler's point size counts.
    own_attributes = create_set(sizeof(text_attribute), 10, 1, Text_Attribute_Class);
    t.attribute_set = own_attributes;
    t.select_level = 1;
    t.verb = 1;
    send_message(obj(block), kMsgSetSelected, nullptr, reinterpret_cast<void*>(1));
    cursor_at(letters[0]);
    t.insertion_point.x = 280;
    titler_marker_select_kern_block(&t);
    ASSERT_EQ(g()->procedures[kGenLocMove], titler_marker_kern_block);
  }
  void TearDown() override {
    Kerning::TearDown();
    delete_set(own_attributes);
  }
  set* own_attributes = nullptr;
};

TEST_F(BlockKerning, LettersAndMarginsScaleAboutTheMiddleOfTheMargins) {
  // The middle is 180: from 280 to 230 halves the block.
  move_to(230, 130);
  EXPECT_NEAR(titler_block_left(block), 105, 1e-3);
  EXPECT_NEAR(titler_block_right(block), 255, 1e-3);
  EXPECT_NEAR(x_of(letters[0]), 110, 1e-3);
  EXPECT_NEAR(t.left_margin, 105, 1e-3) << "new blocks take the margins";
  expect_chained(line);
  EXPECT_NEAR(layout::left_offset(line), min_x(letters[0]) - 105, 1e-3);
  // Never narrower than the largest point size (40 here, wider than any
  // letter).
  move_to(181, 130);
  EXPECT_NEAR(titler_block_right(block) - titler_block_left(block), 40, 1e-3);
  const float left = titler_block_left(block);
  // A reference on the middle gives no factor: that motion changes nothing
  // and the next one scales from where it went.
  t.saved_insertion_point.x = 180;
  move_to(200, 130);
  EXPECT_FLOAT_EQ(titler_block_left(block), left);
  EXPECT_FLOAT_EQ(t.saved_insertion_point.x, 200);
  const vector offset = block->drag_offset;
  const float x = x_of(letters[0]);
  release();
  EXPECT_FLOAT_EQ(x_of(letters[0]), x) << "the release moves nothing";
  EXPECT_FLOAT_EQ(block->drag_offset.x, offset.x);
  EXPECT_FLOAT_EQ(block->drag_offset.y, offset.y);
}

}  // namespace
}  // namespace orvane::drawtest
