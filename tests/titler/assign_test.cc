/*
 * Runs the titler's assign, reformat, margin, image collection and point size drag code on text
 * that is already laid out. The assign tests share one order: flag letters, change the titler's
 * current value, call titler_make_unique_attributes, then call the matching assign function. The
 * collection tests put their own table of render panel services in place for the length of a
 * scope. The drag tests install the drag and release handlers on the event demon and then call
 * them directly, with events worked out from world positions.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/event_loop.h"
#include "draw_fixture.h"
#include "layout_fixture.h"
#include "support/render_services_kept.h"
#include "text/style_keyframe.h"
#include "titler/editor/assign.h"
#include "titler/editor/copy_paste.h"
#include "titler/tools/colour_panel.h"

namespace orvane::testing_fixtures {
namespace {

using namespace layout;

void flag(letter* l) { mark_object(&l->base.header); }
// Counts by walking the live list, so an attribute that is added or dropped shows up as a changed
// number.
int live(set* s) {
  int n = 0;
  for (object* o = s->live; o; o = o->next) ++n;
  return n;
}

TEST_F(LayoutTest, SplittingKeepsTheChangeWithTheFlaggedLetters) {
  type("ab");
  std::vector<letter*> ls = letters();
  text_attribute* shared = attribute_of(ls[0]);
  ASSERT_EQ(shared, attribute_of(ls[1]));
  ASSERT_EQ(t().current_attribute, shared);
  // Only a is flagged, so the shared attribute also has a user outside the change. It has to be
  // split: a gets a copy that takes 80, and b keeps the old one at 50.
  flag(ls[0]);
  t().point_size = 80;
  // Has to come before the assignment, so that the 80 goes into the copy and not into the
  // attribute b still uses.
  titler_make_unique_attributes(&t(), 0);
  titler_assign_point_size_attribute(&t());
  EXPECT_NE(attribute_of(ls[0]), shared);
  EXPECT_EQ(attribute_of(ls[0])->point_size, 80);
  EXPECT_EQ(attribute_of(ls[1]), shared);
  EXPECT_EQ(shared->point_size, 50);
  EXPECT_EQ(t().current_attribute, attribute_of(ls[0])) << "the current attribute follows the flagged letter";
  EXPECT_EQ(ls[0]->base.header.flags & kFlagMarked, 0) << "flags are cleared";
}

TEST_F(LayoutTest, AnAttributeOfFlaggedLettersOnlyChangesInPlace) {
  type("ab");
  std::vector<letter*> ls = letters();
  text_attribute* shared = attribute_of(ls[0]);
  // With both letters flagged, nobody outside the change uses the attribute, so it can be edited
  // in place and the count of live attributes stays as it was.
  for (letter* l : ls) flag(l);
  const int before = live(t().attribute_set);
  t().current_font = built_font("NimbusSans-Regular");
  titler_make_unique_attributes(&t(), 1);
  titler_assign_font_attribute(&t());
  EXPECT_EQ(live(t().attribute_set), before);
  EXPECT_EQ(attribute_of(ls[1]), shared);
  EXPECT_EQ(shared->font, t().current_font);
}

TEST_F(LayoutTest, SurfaceAssignmentCopiesOnlyTheEditedPart) {
  type("a");
  letter* l = letters()[0];
  // Taken by value before the assignment, as the attribute's own surface is about to change.
  surface s = attribute_of(l)->surface;
  t().current_surface.fill.color.constant[0] = 0.25f;
  // With the fill as the edited part, this 7 must not reach the letter; only the 0.25 may.
  t().current_surface.outline.thickness = 7;
  t().edit_part = kPartFill;
  flag(l);
  titler_make_unique_attributes(&t(), 2);
  titler_assign_surface_attribute(&t());
  EXPECT_EQ(attribute_of(l)->surface.fill.color.constant[0], 0.25f);
  EXPECT_EQ(attribute_of(l)->surface.outline.thickness, s.outline.thickness);
}

TEST_F(LayoutTest, SelectiveReformatWidensTheMarginsToABiggerLetter) {
  set_margins(50, 200);
  type("aa aa");
  std::vector<letter*> ls = letters();
  attribute_of(ls[0])->point_size = 50;
  // Eight times the letter's old size of 50, in a column only 150 wide (200 - 50). The right
  // margin has to end up at or beyond the letter's new right edge.
  t().point_size = 400;
  flag(ls[0]);
  titler_make_unique_attributes(&t(), 0);
  titler_assign_point_size_attribute(&t());
  float right = 0;
  send_message(obj(block()), kMsgBlockGetRightMargin, nullptr, &right);
  EXPECT_GE(right, bounds(obj(ls[0])).max_x - 0.01);
  EXPECT_LT(bounds(obj(ls[0])).max_x, next_position(ls[0]).x + 0.01);
  EXPECT_NEAR(position(obj(ls[1])).x, next_position(ls[0]).x, 0.01) << "the next letter follows the grown one";
}

TEST_F(LayoutTest, MarginOffsetsAndNoBlock) {
  type("ab");
  titler_get_margin_offsets(&t());
  const extent e = bounds(obj(block()));
  // The offsets are the gaps between the margins, at 50 and 670, and the block's bounds. They are
  // positive while the text lies inside the margins.
  EXPECT_NEAR(t().left_margin_offset, e.min_x - 50, 0.01);
  EXPECT_NEAR(t().right_margin_offset, 670 - e.max_x, 0.01);
  t().current_block = nullptr;
  // A marker: without a current block both calls must leave the titler alone, and a recomputed
  // offset would overwrite the 3.
  t().left_margin_offset = 3;
  titler_get_margin_offsets(&t());
  titler_selective_reformat(&t());
  EXPECT_EQ(t().left_margin_offset, 3);
}

// Image collection with the render pipeline's loaded images faked.
struct fake_images {
  // Static, so that the lambdas in table() can reach them without captures. Nothing here clears
  // them between tests; CollectionKeepsEveryImageInUseAndDropsUnusedAttributes is the one that
  // fills them.
  static inline std::vector<ImageObject*> loaded, deleted;
  static inline ImageObject* background = nullptr;
  // Made-up addresses 16 bytes apart: image(2) is 0x1020. They serve as identities only and must
  // never be dereferenced.
  static ImageObject* image(int i) { return reinterpret_cast<ImageObject*>(static_cast<uintptr_t>(0x1000 + 16 * i)); }
  // The stand-ins otherwise: every image is named "image".
  static render_panel_services table() {
    render_panel_services s = {};
    s.get_image_list = [](std::vector<ImageObject*>* out) { *out = loaded; };
    s.delete_image = [](ImageObject* i) { deleted.push_back(i); };
    s.get_background_image = [] { return background; };
    return s;
  }
};

TEST_F(LayoutTest, CollectionKeepsEveryImageInUseAndDropsUnusedAttributes) {
  type("ab");
  letter* l = letters()[0];
  // One image each: a letter's fill, a style key's outline, a colour
  // panel, the paste buffer, the render background; the sixth is unused.
  for (int i = 0; i < 6; ++i) fake_images::loaded.push_back(fake_images::image(i));
  attribute_of(l)->surface.fill.color.image_source.image = fake_images::image(0);
  style_keyframe key = {};
  key.surface.outline.color.image_source.image = fake_images::image(1);
  // The key lives on this test's stack, so the block's pointer to it is reset before the test
  // returns.
  block()->style_keys = &key;
  // The swatch slots outlive the test; the old entry is saved here and put back after the
  // collection.
  const swatch_slot swatch = swatch_slots[0];
  swatch_slots[0].image = fake_images::image(2);
  // The paste buffer holds a letter cut from the title, in an attribute of
  // its own that nothing else uses.
  text_attribute* pasted_look =
      create_text_attribute(t().attribute_set, nullptr, 10, t().current_font, &t().current_surface);
  pasted_look->surface.fill.color.image_source.image = fake_images::image(3);
  vector at = next_position(letters()[1]);
  letter* cut = create_letter(t().letter_set, 'c', nullptr, &at, pasted_look);
  ASSERT_NE(cut, nullptr);
  send_message(obj(current_line()), kMsgInsert, letters()[1], cut);
  t().mark_first = t().mark_last = cut;
  ASSERT_EQ(titler_copy(&t()), 1);
  // Cleared before the letter is destroyed, or the marks would be left pointing at freed memory.
  t().mark_first = t().mark_last = nullptr;
  // With the letter gone from the title, it is the paste buffer that has to keep image 3 from
  // being deleted.
  send_message(obj(current_line()), kMsgDelete, nullptr, cut);
  send_message(obj(cut), kMsgDestroy);
  fake_images::background = fake_images::image(4);
  text_attribute* unused = create_text_attribute(t().attribute_set, nullptr, 10, nullptr, nullptr);
  text_attribute* current = t().current_attribute;
  std::string out;
  {
    const support::render_panel_services_kept faked(fake_images::table());
    testing::internal::CaptureStdout();
    titler_garbage_collect_images(&t());
    out = testing::internal::GetCapturedStdout();
  }
  swatch_slots[0] = swatch;
  paste_buffer_forget();
  block()->style_keys = nullptr;
  EXPECT_EQ(fake_images::deleted, std::vector<ImageObject*>{fake_images::image(5)});
  EXPECT_EQ(out, "deleting image image\n");
  bool still = false;
  // Compares addresses only. The collection is expected to have destroyed the attribute, so
  // nothing may be read through unused any more.
  for (object* o = t().attribute_set->live; o; o = o->next) still |= o == &unused->header;
  EXPECT_FALSE(still);
  // Used by two letters and as the current attribute, it keeps only its set's
  // reference, so that deleting it later succeeds.
  EXPECT_EQ(current->header.refs, 1);
}

TEST_F(LayoutTest, TheStandInsKeepEveryImage) {
  const support::render_panel_services_kept stand_ins({});
  type("a");
  testing::internal::CaptureStdout();
  titler_garbage_collect_images(&t());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_NE(attribute_of(letters()[0]), nullptr);
}

}  // namespace
}  // namespace orvane::testing_fixtures

namespace orvane::drawtest {
namespace {

using namespace layout;

// Plays a drag by calling the handlers itself. The order is press, moves, release: the press
// supplies the margin offsets and the event filters that the later steps rely on.
class PointSizeDrag : public DrawFixture {
 protected:
  // Starts a drag as the marker does at a press.
  void press(int filters) {
    t.saved_insertion_point = t.insertion_point;
    // Measured before the first move, while the text still has its old size, because a block drag
    // keeps these gaps when it sets the new margins.
    titler_get_margin_offsets(&t);
    for (int i = 0; i < filters; ++i) push_event_filter(ed, 4);
    ed->procedures[kGenLocMove] = titler_drag_point_size;
    ed->procedures[kGenB1Up] = titler_release_point_size;
  }
  void move_to_world_y(float y) {
    const vector p = {100, y, 0};
    vector s;
    camera_world_to_screen(&p, cam, &s);
    event e = {};
    // Events carry whole pixels, so the height that arrives can differ a little from y. That is
    // why the size is checked to within 1.5 and not exactly.
    e.x = static_cast<int16_t>(std::lround(s.x));
    e.y = static_cast<int16_t>(std::lround(s.y));
    titler_drag_point_size(ed, nullptr, &e);
  }
  int filters() {
    int n = 0;
    // Pushes a probe to get hold of the head of the stack, then pops it and leaves it out of the
    // count: with two filters below it, n is 3 and the result is 2.
    for (event_filter* f = push_event_filter(ed, 0); f; f = f->next) ++n;
    pop_event_filter();
    return n - 1;
  }
};

TEST_F(PointSizeDrag, BlockLevelNeverBelowOneAndMarginsFollow) {
  t.select_level = 1;
  t.current_block = block;
  block->base.base.selected = 1;
  t.insertion_point = {40, 120, 0};
  const int before = filters();
  press(2);
  // The size is the height above the insertion point: 200 - 120 = 80.
  move_to_world_y(120 + 80);
  EXPECT_NEAR(t.point_size, 80, 1.5);
  EXPECT_NEAR(attribute_of(letters[0])->point_size, t.point_size, 0.01);
  float right = 0;
  send_message(&block->base.base.header, kMsgBlockGetRightMargin, nullptr, &right);
  EXPECT_NEAR(right, bounds(&block->base.base.header).max_x + t.right_margin_offset, 0.01);
  // Now the pointer is 120 below the insertion point, which would make the size negative; it stops
  // at 1.
  move_to_world_y(0);
  EXPECT_EQ(t.point_size, 1);
  titler_release_point_size(ed, nullptr, nullptr);
  EXPECT_EQ(filters(), before) << "the two pops balance the two pushes";
  EXPECT_EQ(ed->procedures[kGenLocMove], nullptr);
}

TEST_F(PointSizeDrag, LetterLevelMarginsWidenAndNeverNarrow) {
  t.select_level = 0;
  t.current_block = block;
  t.next_letter = nullptr;
  // The marker flags the marked letter again at every draw.
  t.mark_first = t.mark_last = letters[1];
  // Gives the marked letter its own attribute before the drag starts, so that letters[0] can keep
  // its size while letters[1] grows.
  titler_flag_objects(&t);
  titler_make_unique_attributes(&t, 0);
  ASSERT_NE(attribute_of(letters[0]), attribute_of(letters[1]));
  float left0 = 0, right0 = 0;
  send_message(&block->base.base.header, kMsgBlockGetLeftMargin, nullptr, &left0);
  send_message(&block->base.base.header, kMsgBlockGetRightMargin, nullptr, &right0);
  const int before = filters();
  press(1);
  move_to_world_y(t.insertion_point.y + 300);
  EXPECT_NE(attribute_of(letters[0])->point_size, attribute_of(letters[1])->point_size);
  titler_release_point_size(ed, nullptr, nullptr);
  EXPECT_EQ(filters(), before) << "a second pop on an empty stack does nothing";
  float left = 0, right = 0;
  send_message(&block->base.base.header, kMsgBlockGetLeftMargin, nullptr, &left);
  send_message(&block->base.base.header, kMsgBlockGetRightMargin, nullptr, &right);
  // Compared with the margins from before the press: the left one may only move left and the right
  // one only right.
  EXPECT_LE(left, left0);
  EXPECT_GE(right, right0);
  EXPECT_GE(right, bounds(&letters[1]->base.header).max_x - 0.01);
}

}  // namespace
}  // namespace orvane::drawtest
