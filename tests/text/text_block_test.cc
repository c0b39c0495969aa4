/*
 * Checks text blocks through the messages they answer: what a fresh block holds, its name,
 * selection, moving and turning, justification, the surface switch and destruction, with the
 * letters' world matrices worked out a second time in Eigen. The fixture supplies a font and an
 * attribute, and lines are typed letter by letter, the place for the next letter being asked of
 * the one before. Destroying a block leaves its attribute alive, so a test destroys its blocks
 * first and any attributes of its own after them.
 */
#include "text/text_block.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "letters/display_lists.h"
#include "letters/letter_fixtures.h"
#include "platform/gfx/gfx.h"
#include "scene/generic_object3d.h"
#include "text/margin.h"
#include "text/line.h"

namespace orvane {
namespace {

using namespace testing_fixtures;
using RowMatrix = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;

// Reads 16 consecutive floats, four to a row, and returns a copy, so the result no longer depends
// on m. Points are row vectors in this convention: they are multiplied from the left and the
// translation sits in the last row.
RowMatrix to_eigen(const float* m) { return Eigen::Map<const RowMatrix>(m); }

// The box starts as zeros, so a message that wrote nothing would show as an empty box at the
// origin. The box reported for a letter follows its block when that moves, unlike base.bounds,
// which is in the letter's own frame.
extent extent_of(object* o) {
  extent e = {};
  send_message(o, kMsgGetExtent, nullptr, &e);
  return e;
}

vector position_of(object3d* o) {
  vector p = {};
  send_message(&o->header, kMsgGetPosition, nullptr, &p);
  return p;
}

// A null set counts as empty, so a baseline can be taken before the set exists.
int live(set* s) { return s ? num_objects_set(s) : 0; }

// Holds the font and attribute that the blocks point at. Both must outlive the blocks, so every
// test destroys its blocks in its own body, before TearDown runs.
class TextBlockTest : public testing::Test {
 protected:
  void SetUp() override {
    font_ = make_font_object(13, 126, 1000);
    attribute_ = make_attribute(100.0f, font_);
  }
  void TearDown() override {
    // The attribute refers to the font, so the font goes last.
    send_message(&attribute_->header, kMsgDestroy);
    send_message(&font_->base.header, kMsgDestroy);
  }
  // Without an attribute of its own a caller gets the fixture's. The block holds that very object
  // unless a block of the set already has it; then it gets a copy, as NewBlockRecord checks.
  text_block* make_block(double left = 50, double right = 670, int justification = 0, text_attribute* a = nullptr) {
    // Each block gets its own copy of the fixture's attribute.
    return create_text_block(nullptr, nullptr, font_, nullptr, nullptr, left, right, justification,
                             a ? a : attribute_);
  }
  // A line of the block holding the text, typed at the line's start.
  text_line* add_line(text_block* b, const char* text, vector at, text_line* after = nullptr) {
    // The line is created without a parent and joins the block by the insert message, whose sender
    // argument is the sibling to follow, or null for the first child. The starting point was
    // passed by value, so moving it along leaves the caller's vector alone.
    text_line* line = create_text_line(nullptr, nullptr, nullptr, &at, nullptr);
    send_message(&b->base.base.header, kMsgInsert, after, line);
    letter* previous = nullptr;
    for (const char* c = text; *c; ++c) {
      // The cast keeps a character above 127 from turning into a negative code where char is
      // signed.
      letter* l = create_letter(nullptr, static_cast<uint8_t>(*c), &line->base.base, &at, nullptr);
      send_message(&line->base.base.header, kMsgInsert, previous, l);
      // Asked once the letter is in its line, this moves the typing point on: for "ab" the a is
      // created at the start, writes its next position into at, and the b is created there.
      send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &at);
      previous = l;
    }
    return line;
  }
  font* font_ = nullptr;
  text_attribute* attribute_ = nullptr;
};

TEST_F(TextBlockTest, NewBlockRecord) {
  const vector anchor = {3, 4, 5};
  // The left margin has a fraction that float and double hold differently, so the exact comparison
  // with 50.3f below also shows that the value was narrowed to float just once.
  text_block* b = create_text_block(nullptr, nullptr, font_, nullptr, &anchor, 50.3, 670, 2, attribute_);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(Text_Block_Class->name, "Text Block ");
  ASSERT_NE(Container_Class, nullptr);
  EXPECT_EQ(Text_Block_Class->superclass, Container_Class);
  EXPECT_EQ(Text_Block_Class->slots[kMsgInsert], container_insert);  // lines are container children
  EXPECT_STREQ(b->block_name, "unamed");
  EXPECT_EQ(b->justification, 2);
  EXPECT_EQ(b->path_open, 1);
  EXPECT_EQ(b->path_on, 0);
  EXPECT_EQ(b->display_list, -1);
  EXPECT_EQ(b->surface_switch, 0);
  EXPECT_EQ(b->drag_offset.x, 0);
  EXPECT_EQ(b->base.base.bounds.min_y, 4);
  EXPECT_EQ(b->block_font, font_);
  EXPECT_EQ(b->base.base.attributes, attribute_);
  ASSERT_NE(b->left_margin, nullptr);
  EXPECT_EQ(b->left_margin->parent, &b->base.base);
  float left = 0, right = 0;
  send_message(&b->base.base.header, kMsgBlockGetLeftMargin, nullptr, &left);
  send_message(&b->base.base.header, kMsgBlockGetRightMargin, nullptr, &right);
  EXPECT_EQ(left, 50.3f);
  EXPECT_EQ(right, 670.0f);
  // The setter reads a double while the getter writes a float, so the two need variables of
  // different types; the message's untyped pointer would not catch a mix-up.
  double to = 80;
  send_message(&b->base.base.header, kMsgBlockSetLeftMargin, nullptr, &to);
  send_message(&b->base.base.header, kMsgBlockGetLeftMargin, nullptr, &left);
  EXPECT_EQ(left, 80.0f);
  // A margin's height is independent of the anchor: y is 0 here although the block was created at
  // y = 4.
  EXPECT_EQ(b->left_margin->position.y, 0);

  // The attribute of a block of the set is copied for the next block.
  text_block* second = make_block(50, 670, 0, attribute_);
  // The first block already holds attribute_, so the second gets another object with the same
  // values, including the same font pointer and owner. Later changes to attribute_ therefore don't
  // reach the second block.
  text_attribute* copy = static_cast<text_attribute*>(second->base.base.attributes);
  ASSERT_NE(copy, attribute_);
  EXPECT_EQ(copy->point_size, attribute_->point_size);
  EXPECT_EQ(copy->font, font_);
  EXPECT_EQ(copy->surface.outline.thickness, attribute_->surface.outline.thickness);
  EXPECT_EQ(copy->header.owner, attribute_->header.owner);
  // No block holds this attribute yet, so the third block takes it as it is, without a copy.
  text_attribute* unused = make_attribute(20.0f, font_);
  text_block* third = make_block(50, 670, 0, unused);
  EXPECT_EQ(third->base.base.attributes, unused);
  // Blocks go before the attributes they point at. The copy was made for the second block, yet the
  // test has to destroy it; attribute_ is left to TearDown.
  for (text_block* x : {b, second, third}) send_message(&x->base.base.header, kMsgDestroy);
  send_message(&copy->header, kMsgDestroy);
  send_message(&unused->header, kMsgDestroy);
}

TEST_F(TextBlockTest, Names) {
  text_block* b = make_block();
  struct row {
    // A name keeps at most 127 characters, with one more place for the terminator: 127 fits whole,
    // while 128 and 200 are both cut to 127.
    size_t length, kept;
  } rows[] = {{0, 0}, {5, 5}, {127, 127}, {128, 127}, {200, 127}};
  for (const row& r : rows) {
    std::string name(r.length, 'n');
    // A first letter unlike the rest shows a copy that starts at the wrong place. The empty string
    // is left out because it has no character to write to.
    if (r.length) name[0] = 'A';
    send_message(&b->base.base.header, kMsgSetName, nullptr, name.data());
    // Left uninitialised on purpose of the check: the getter has to write the terminator itself,
    // for the empty name too, or the string built from this buffer would run on.
    char out[kBlockNameSize];
    send_message(&b->base.base.header, kMsgGetName, nullptr, out);
    EXPECT_EQ(std::string(out), name.substr(0, r.kept)) << r.length;
  }
  send_message(&b->base.base.header, kMsgDestroy);
}

// Select and deselect reach every letter of every line, and no other flag.
TEST_F(TextBlockTest, SelectMarksEveryLetterAndDeselectClearsOnlyTheMark) {
  text_block* b = make_block();
  text_line* first = add_line(b, "ab", {50, 0, 0});
  text_line* second = add_line(b, "cde", {50, -120, 0}, first);
  std::vector<letter*> letters;
  for (text_line* line : {first, second})
    for (int i = 0; i < line->letter_count; ++i) letters.push_back(static_cast<letter*>(line->letters[i]));
  // Two letters and three make five. The test stops here otherwise, since letters[3] is used next.
  ASSERT_EQ(letters.size(), 5u);
  // The d of the second line carries a second flag, which has to survive both calls. A deselect
  // that cleared the whole flag word would fail at the end of the test.
  letters[3]->base.header.flags |= kFlagNamed;
  object* block = &b->base.base.header;
  text_block_select(block, nullptr, nullptr, nullptr);
  EXPECT_EQ(b->base.base.selected, 1);
  for (letter* l : letters) EXPECT_TRUE(l->base.header.flags & kFlagMarked) << l->character_code;
  text_block_deselect(block, nullptr, nullptr, nullptr);
  EXPECT_EQ(b->base.base.selected, 0);
  for (letter* l : letters) EXPECT_FALSE(l->base.header.flags & kFlagMarked) << l->character_code;
  EXPECT_TRUE(letters[3]->base.header.flags & kFlagNamed);
  send_message(block, kMsgDestroy);
}

TEST_F(TextBlockTest, MovingAndTurning) {
  text_block* b = make_block();
  text_line* line = add_line(b, "AB", {50, 0, 0});
  // The second letter is taken because its place came from the first letter's next position, not
  // directly from the line's start.
  const vector letter_before = position_of(&static_cast<letter*>(line->letters[1])->base);
  vector to = {1, 2, 3};
  send_message(&b->base.base.header, kMsgSetPosition, nullptr, &to);
  // The block started at the origin, so its new position is also the shift of its contents: the
  // line goes from x = 50 to 51 and from z = 0 to 3.
  EXPECT_EQ(position_of(&line->base.base).x, 51);
  EXPECT_EQ(position_of(&line->base.base).z, 3);
  const vector letter_after = position_of(&static_cast<letter*>(line->letters[1])->base);
  EXPECT_EQ(letter_after.x, letter_before.x + 1);
  EXPECT_EQ(letter_after.y, letter_before.y + 2);
  float left = 0;
  send_message(&b->base.base.header, kMsgBlockGetLeftMargin, nullptr, &left);
  // Margins are shifted along with the block, 50 + 1 = 51, and their y follows too.
  EXPECT_EQ(left, 51);
  EXPECT_EQ(b->right_margin->position.y, 2);

  b->base.base.header.flags |= kFlagOriented;
  // The second vector leans 45 degrees from the y axis and is not of unit length. The turn must
  // leave both margins at the x they reached by the move, 51 and 671.
  orientation turned = {{0, 0, 1}, {-1, 1, 0}};
  send_message(&b->base.base.header, kMsgSetOrientation, nullptr, &turned);
  EXPECT_EQ(b->left_margin->position.x, 51);  // margins stay put
  EXPECT_EQ(b->right_margin->position.x, 671);
  send_message(&b->base.base.header, kMsgDestroy);
}

TEST_F(TextBlockTest, JustificationOnlyWhenItChanges) {
  text_block* b = make_block();
  // The line is typed at x = 0, left of the margin at 50. Any justification would move it, so
  // finding it still at 0 proves that none took place.
  text_line* line = add_line(b, "AB", {0, 0, 0});
  double offset = 5;
  send_message(&line->base.base.header, kMsgLineSetLeftOffset, nullptr, &offset);
  // A new block here has justification 0, so sending 0 changes nothing and must keep both the
  // offset of 5 and the line's place.
  int same = 0;
  send_message(&b->base.base.header, kMsgBlockSetJustification, nullptr, &same);
  EXPECT_EQ(line->left_offset, 5);  // untouched
  EXPECT_EQ(extent_of(&line->base.base.header).min_x, 0);
  // A real change clears the line's left offset and justifies at once: the right edge lands on the
  // margin at 670 with no further message.
  int right = 1, got = 0;
  send_message(&b->base.base.header, kMsgBlockSetJustification, nullptr, &right);
  send_message(&b->base.base.header, kMsgBlockGetJustification, nullptr, &got);
  EXPECT_EQ(got, 1);
  EXPECT_EQ(line->left_offset, 0);
  EXPECT_NEAR(extent_of(&line->base.base.header).max_x, 670, 1e-4);
  send_message(&b->base.base.header, kMsgDestroy);
}

// A letter takes its surface from the block while the block's switch is on.
TEST_F(TextBlockTest, SurfaceSwitch) {
  // No block holds this attribute yet, so the block takes it without copying and the pointer
  // comparison below is valid.
  text_attribute* block_attribute = make_attribute(100.0f, font_);
  block_attribute->surface.outline.color.mode = kSurfaceConstant;
  block_attribute->surface.outline.thickness = -2;
  text_block* b = make_block(50, 670, 0, block_attribute);
  text_line* line = add_line(b, "A", {0, 0, 0});
  letter* l = static_cast<letter*>(line->letters[0]);
  // The letter gets an attribute different from the block's, so the pointer returned tells which
  // of the two was used.
  send_message(&l->base.header, kMsgSetAttributes, nullptr, attribute_);
  // Any value above 0 switches the block's surface on, and 2 is read back as 2, not reduced to 1.
  // The last 0 checks that the letter goes back to its own attribute.
  const int32_t values[] = {0, 2, 1, 0};
  for (int32_t v : values) {
    int32_t set_to = v, read = -1;
    send_message(&b->base.base.header, kMsgBlockSetGlobalSurface, nullptr, &set_to);
    send_message(&b->base.base.header, kMsgBlockGetGlobalSurface, nullptr, &read);
    EXPECT_EQ(read, v);
    text_attribute* surface_attribute = nullptr;
    letter_get_surface_attribute(l, &surface_attribute);
    EXPECT_EQ(surface_attribute, v > 0 ? block_attribute : attribute_) << v;
    extent plain = extent_of(&l->base.header), outlined = {};
    letter_get_outline_extent(l, &outlined);
    // The outline shows in the box too: with the block's attribute, of thickness -2, it reaches
    // further left than the plain box; with the letter's own it does not.
    EXPECT_EQ(outlined.min_x < plain.min_x, v > 0) << v;
  }
  send_message(&b->base.base.header, kMsgDestroy);
  send_message(&block_attribute->header, kMsgDestroy);
}

TEST_F(TextBlockTest, DestroyTakesMarginsLinesLettersAndDisplayList) {
  // The sets are shared by the whole program and may hold objects from elsewhere, so the test
  // compares with these counts and not with zero.
  const int letters = live(Letter_Set), lines = live(Text_Line_Set), margins = live(Generic_Object3d_Set);
  text_block* b = make_block();
  text_line* first = add_line(b, "Hello", {0, 0, 0});
  add_line(b, "world\r", {0, -120, 0}, first);
  // Making and closing the list at once leaves an empty but existing one, which is enough to see
  // whether the block deletes it.
  b->display_list = gl_make_obj();
  gl_close_obj();
  // Kept in a local because the block can't be read once it is destroyed.
  const int list = b->display_list;
  EXPECT_TRUE(gfx::isobj(list));
  // Five letters of "Hello" and six of "world\r", where the carriage return is a letter like the
  // others.
  EXPECT_EQ(live(Letter_Set), letters + 11);
  send_message(&b->base.base.header, kMsgDestroy);
  EXPECT_FALSE(gfx::isobj(list));
  EXPECT_EQ(live(Letter_Set), letters);
  EXPECT_EQ(live(Text_Line_Set), lines);
  EXPECT_EQ(live(Generic_Object3d_Set), margins);
}

// World matrices and drop-shadow offsets against Eigen, for letters of an
// unrotated and of a rotated block.
TEST_F(TextBlockTest, WorldMatricesAndShadowOffsetsAgainstEigen) {
  // Set before either block is made, so the shadow is on whether a block holds this attribute or a
  // copy.
  attribute_->surface.dropshadow.color.mode = kSurfaceConstant;
  for (bool rotated : {false, true}) {
    text_block* b = make_block();
    vector to = {30, -40, 0};
    send_message(&b->base.base.header, kMsgSetPosition, nullptr, &to);
    text_line* line = add_line(b, "AVe", {35, -20, 0});
    if (rotated) {
      b->base.base.header.flags |= kFlagOriented;
      // A turn of 0.6 radians about z, given by where it takes the y axis; this time the vector
      // has unit length.
      orientation turned = {{0, 0, 1}, {-std::sin(0.6f), std::cos(0.6f), 0}};
      send_message(&b->base.base.header, kMsgSetOrientation, nullptr, &turned);
    }
    for (int i = 0; i < line->letter_count; ++i) {
      letter* l = static_cast<letter*>(line->letters[i]);
      matrix world;
      send_message(&l->base.header, kMsgGetWorldTransform, nullptr, world);
      // With row vectors the innermost transform stands first: letter, then line, then block. The
      // product is stored by rows like the engine's matrix, so index k means the same entry in
      // both.
      const RowMatrix product = to_eigen(l->base.local) * to_eigen(line->base.base.local) * to_eigen(b->base.base.local);
      for (int k = 0; k < 16; ++k) EXPECT_NEAR(world[k], product.data()[k], 1e-4) << rotated << " " << k;

      // The offset brought into the letter's frame by the inverse world
      // transform, added to the box and carried back out.
      const RowMatrix inverse = product.inverse();
      // The fourth component 0 makes this a direction, which the inverse's translation leaves
      // alone. The box corners below have 1 there and are translated.
      const Eigen::RowVector4f offset(-9, -9, 25, 0);
      const Eigen::RowVector4f local = offset * inverse;
      const extent& box = l->base.bounds;
      // Just the low and the high corner are carried out. For a turned block the expected box is
      // therefore these two points, not a new box around all the turned corners.
      const Eigen::RowVector4f low = Eigen::RowVector4f(box.min_x + local[0], box.min_y + local[1], box.min_z + local[2], 1) * product;
      const Eigen::RowVector4f high = Eigen::RowVector4f(box.max_x + local[0], box.max_y + local[1], box.max_z + local[2], 1) * product;
      extent shadow = {};
      letter_get_dropshadow_extent(l, &shadow);
      EXPECT_NEAR(shadow.min_x, low[0], 2e-3) << rotated;
      EXPECT_NEAR(shadow.min_y, low[1], 2e-3) << rotated;
      EXPECT_NEAR(shadow.max_x, high[0], 2e-3) << rotated;
      EXPECT_NEAR(shadow.max_y, high[1], 2e-3) << rotated;
      // A second check that needs no matrix: without a turn the shadow's box is the plain one
      // moved by -9 in x and y.
      if (!rotated) {
        const extent plain = extent_of(&l->base.header);
        EXPECT_NEAR(shadow.min_x, plain.min_x - 9, 1e-3);
        EXPECT_NEAR(shadow.max_y, plain.max_y - 9, 1e-3);
      }
    }
    send_message(&b->base.base.header, kMsgDestroy);
  }
}

// A built font, a block with margins 50 and 670 and one line typed letter
// by letter, under each justification.
TEST(TextEndToEnd, TypedLineUnderEachJustification) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  font* f = built_font("NimbusSans-Regular");
  ASSERT_NE(f, nullptr);
  // Taken before the block exists, so the final comparison covers the block's margins, its line
  // and its letters.
  const int letters = live(Letter_Set), lines = live(Text_Line_Set), margins = live(Generic_Object3d_Set);
  surface s = default_surface();
  text_attribute* a = create_text_attribute(nullptr, nullptr, 48.0, f, &s);
  const vector anchor = {50, 300, 0};
  text_block* b = create_text_block(nullptr, nullptr, f, nullptr, &anchor, 50, 670, 0, a);
  text_line* line = create_text_line(nullptr, nullptr, &b->base.base, &anchor, nullptr);
  send_message(&b->base.base.header, kMsgInsert, nullptr, line);
  const char* text = "Type it, letter by letter.";
  vector at = anchor;
  letter* previous = nullptr;
  for (const char* c = text; *c; ++c) {
    letter* l = create_letter(nullptr, static_cast<uint8_t>(*c), &line->base.base, &at, nullptr);
    ASSERT_NE(l, nullptr);
    send_message(&line->base.base.header, kMsgInsert, previous, l);
    // Justifying can move what has been typed, so it comes before the next position is asked for;
    // otherwise the next letter could be placed by an outdated point.
    send_message(&line->base.base.header, kMsgLineJustify);
    send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &at);
    previous = l;
    EXPECT_NEAR(extent_of(&line->base.base.header).min_x, 50, 1e-3);
  }
  ASSERT_EQ(line->letter_count, static_cast<int>(std::strlen(text)));
  // The letters' spacing is kept by every justification: only the line moves.
  auto letter_boxes = [&] {
    std::vector<extent> boxes;
    for (int i = 0; i < line->letter_count; ++i) boxes.push_back(extent_of(&static_cast<letter*>(line->letters[i])->base.header));
    return boxes;
  };
  // The reference for everything below, taken while the line is still left justified.
  const std::vector<extent> left = letter_boxes();
  const extent left_line = extent_of(&line->base.base.header);
  // The block ignores a justification it already has, so each value differs from the one before.
  // Ending with 0 brings the letters back to the reference boxes, which the move further down
  // relies on.
  for (int j : {1, 2, 0}) {
    send_message(&b->base.base.header, kMsgBlockSetJustification, nullptr, &j);
    const extent e = extent_of(&line->base.base.header);
    const std::vector<extent> boxes = letter_boxes();
    const float dx = boxes[0].min_x - left[0].min_x;
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_NEAR(boxes[i].min_x - left[i].min_x, dx, 1e-3) << j << " " << i;
      EXPECT_EQ(boxes[i].min_y, left[i].min_y);
    }
    // No white letter at either end: the centre is the whole line's.
    const float expected[3] = {e.min_x - 50, e.max_x - 670, (e.min_x + e.max_x) / 2 - 360};
    // The justification picks the entry: 0 puts the left edge on 50, 1 the right edge on 670, and
    // 2 the centre on (50 + 670) / 2 = 360.
    EXPECT_NEAR(expected[j], 0, 1e-3) << j;
    EXPECT_NEAR(e.max_x - e.min_x, left_line.max_x - left_line.min_x, 1e-3);
    EXPECT_EQ(e.max_y, left_line.max_y);
  }
  // Moving the block moves the letters, the line and both margins.
  const vector line_at = position_of(&line->base.base);
  vector to = {10, -25, 0};  // from the origin
  send_message(&b->base.base.header, kMsgSetPosition, nullptr, &to);
  const std::vector<extent> moved = letter_boxes();
  for (size_t i = 0; i < moved.size(); ++i) {
    // The block's anchor of (50, 300) does not count as its position: the shift is the whole new
    // position, 10 and -25, not the distance from the anchor.
    EXPECT_NEAR(moved[i].min_x, left[i].min_x + 10, 1e-3);
    EXPECT_NEAR(moved[i].max_y, left[i].max_y - 25, 1e-3);
  }
  EXPECT_EQ(position_of(&line->base.base).x, line_at.x + 10);
  float lm = 0, rm = 0;
  send_message(&b->base.base.header, kMsgBlockGetLeftMargin, nullptr, &lm);
  send_message(&b->base.base.header, kMsgBlockGetRightMargin, nullptr, &rm);
  // 50 + 10 and 670 + 10; the margins' y goes from 0 to -25.
  EXPECT_EQ(lm, 60);
  EXPECT_EQ(rm, 680);
  EXPECT_EQ(b->left_margin->position.y, -25);
  // Destroying it leaves no live letter, line or margin; LSan sees the links.
  send_message(&b->base.base.header, kMsgDestroy);
  EXPECT_EQ(live(Letter_Set), letters);
  EXPECT_EQ(live(Text_Line_Set), lines);
  EXPECT_EQ(live(Generic_Object3d_Set), margins);
  send_message(&a->header, kMsgDestroy);
}

}  // namespace
}  // namespace orvane
