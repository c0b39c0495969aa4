/*
 * Checks a text block's style keys: a doubly linked list sorted by cell, edited through messages,
 * and the interpolation that turns it into one surface on the block's attributes. Interpolating at
 * a cell also leaves state in the block, namely the from and to key of each part, a fraction, an
 * alpha and a transition number. The colour look-ups read that state, so tests interpolate before
 * they look up a colour. Because the state points at keys, each edit that frees a key must also
 * drop the pointers to it, and several tests exist to catch a stale one.
 */
#include "text/style_keyframe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "letters/letter_fixtures.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "text/text_block.h"
#include "text/transitions.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

class StyleKeyframeTest : public testing::Test {
 protected:
  void SetUp() override {
    font_ = make_font_object(13, 126, 1000);
    attribute_ = make_attribute(100.0f, font_);
    block_ = create_text_block(nullptr, nullptr, font_, nullptr, nullptr, 0, 600, 0, attribute_);
  }
  void TearDown() override {
    send_message(&block_->base.base.header, kMsgDestroy);
    send_message(&attribute_->header, kMsgDestroy);
    send_message(&font_->base.header, kMsgDestroy);
  }
  object* self() { return &block_->base.base.header; }
  // Goes through the block, because interpolation and pasting write to the attributes the block
  // holds; attribute_ is the one handed over at creation.
  text_attribute* attribute() { return static_cast<text_attribute*>(block_->base.base.attributes); }
  // A key at the cell whose fill is the given colour mode (constant in the
  // given colour).
  style_keyframe* add(int32_t cell, int32_t fill_mode, float red = 1, float green = 0, float blue = 0) {
    // The block's list takes the key over, so the returned pointer is good only until that key is
    // deleted, replaced or moved onto.
    style_keyframe* k = alloc_style_keyframe();
    k->surface = default_surface();
    k->surface.fill.color.mode = fill_mode;
    k->surface.fill.color.constant[0] = red;
    k->surface.fill.color.constant[1] = green;
    k->surface.fill.color.constant[2] = blue;
    k->time = cell;
    send_message(self(), kMsgBlockAddStyleKeyframe, nullptr, k);
    return k;
  }
  void del(int32_t cell) {
    // The cell travels in the pointer argument itself, while move() below passes the address of a
    // pair of cells.
    send_message(self(), kMsgBlockDelStyleKeyframe, nullptr, reinterpret_cast<void*>(intptr_t{cell}));
  }
  void move(int32_t from, int32_t to) {
    int32_t cells[2] = {from, to};
    send_message(self(), kMsgBlockChangeTimeStyleKeyframe, nullptr, cells);
  }
  // The cell is a double, so a test can ask for a point between two whole cells.
  void at(double cell) { text_block_interpolate_surface_keyframe(block_, nullptr, cell); }
  std::vector<int32_t> times() {
    std::vector<int32_t> t;
    // Reading the times also checks the back links, so each comparison of times tests the list
    // structure as well.
    for (style_keyframe* k = block_->style_keys; k; k = k->next) {
      if (k->next) {
        EXPECT_EQ(k->next->prev, k);
      }
      t.push_back(k->time);
    }
    if (block_->style_keys) {
      EXPECT_EQ(block_->style_keys->prev, nullptr);
    }
    return t;
  }
  font* font_ = nullptr;
  text_attribute* attribute_ = nullptr;
  text_block* block_ = nullptr;
};

TEST_F(StyleKeyframeTest, InsertReplaceAndOrder) {
  add(20, kSurfaceConstant);
  add(10, kSurfaceConstant);
  add(30, kSurfaceConstant);
  add(15, kSurfaceConstant);
  EXPECT_EQ(times(), (std::vector<int32_t>{10, 15, 20, 30}));
  EXPECT_EQ(block_->surface_switch, 1);
  // A key at a taken cell replaces (and frees: ASan) the one there.
  style_keyframe* k = add(20, kSurfaceConstant, 0, 1, 0);
  EXPECT_EQ(times(), (std::vector<int32_t>{10, 15, 20, 30}));
  EXPECT_EQ(block_->style_keys->next->next, k);
  // No at() came before this: adding a key is enough to bring its green into the block's
  // attributes.
  EXPECT_EQ(attribute()->surface.fill.color.constant[1], 1.0f);
  int32_t on = 0;
  // The cell goes in the first argument and the answer comes back through the second. Only an
  // exact match counts, so 16 is not on the key at 15.
  send_message(self(), kMsgBlockGetOnStyleKeyframe, reinterpret_cast<void*>(intptr_t{15}), &on);
  EXPECT_EQ(on, 1);
  send_message(self(), kMsgBlockGetOnStyleKeyframe, reinterpret_cast<void*>(intptr_t{16}), &on);
  EXPECT_EQ(on, 0);
}

TEST_F(StyleKeyframeTest, OutsideAndOnKeys) {
  add(10, kSurfaceConstant, 1, 0, 0);
  add(20, kSurfaceConstant, 0, 0, 1);
  // Before the first key its look is held unblended, and after the last key the same goes for that
  // one.
  at(3);
  EXPECT_EQ(attribute()->surface.fill.color.constant[0], 1.0f);
  EXPECT_EQ(block_->part_fraction[kPartFill], 0.0f);
  EXPECT_EQ(block_->current_style_key, block_->style_keys);
  at(50);
  EXPECT_EQ(attribute()->surface.fill.color.constant[2], 1.0f);
  EXPECT_EQ(block_->part_fraction[kPartFill], 0.0f);
  EXPECT_EQ(block_->display_transition[kPartFill], 4);  // one key: constant alone
  at(10);
  EXPECT_EQ(block_->part_fraction[kPartFill], 0.0f);
  // The fraction is 0 here as well, but a following key exists, so the transition is the one
  // between two constants, not a constant alone.
  EXPECT_EQ(block_->display_transition[kPartFill], 5);
  at(12.5);
  // (12.5 - 10) / (20 - 10) = 0.25, so the colour is three quarters of the first key's red and one
  // quarter of the second key's blue.
  EXPECT_FLOAT_EQ(block_->part_fraction[kPartFill], 0.25f);
  float rgb[3] = {};
  text_block_get_normal_uv_color(block_, 0.5f, 0.5f, rgb, kPartFill);
  EXPECT_FLOAT_EQ(rgb[0], 0.75f);
  EXPECT_FLOAT_EQ(rgb[2], 0.25f);
  // Starting at -1 shows that the call really writes its results.
  double r = -1, g = -1, b = -1, a = -1;
  text_block_get_pixel_color(block_, 0, 0, 0.5, 0.5, kPartFill, &r, &g, &b, &a);
  EXPECT_FLOAT_EQ(r, 0.75);
  EXPECT_FLOAT_EQ(a, 1.0);
}

TEST_F(StyleKeyframeTest, FadesAndTransparency) {
  style_keyframe* red = add(10, kSurfaceConstant, 1, 0, 0);
  // Changing a key after it was added works, because the next at() reads the values from the key
  // in the list.
  red->surface.fill.transparency[0] = 0.2f;
  style_keyframe* off = add(20, kSurfaceOff);
  off->surface.fill.transparency[0] = 0.6f;
  at(15);
  // Halfway towards an off key the part has faded to 1 - 0.5 = 0.5 and keeps the colour mode of
  // the key it leaves. Here the transparency does blend with the off key's: (0.2 + 0.6) / 2 = 0.4.
  EXPECT_FLOAT_EQ(block_->part_alpha[kPartFill], 0.5f);
  EXPECT_EQ(block_->display_transition[kPartFill], 4);
  EXPECT_EQ(attribute()->surface.fill.color.mode, kSurfaceConstant);
  EXPECT_FLOAT_EQ(attribute()->surface.fill.transparency[0], 0.4f);
  // Fading in from off: on the off key's own cell its part shows; after it
  // the target's does, rising with t.
  del(10);
  add(30, kSurfaceConstant, 0, 1, 0)->surface.fill.transparency[0] = 1.0f;
  at(20);
  EXPECT_EQ(attribute()->surface.fill.color.mode, kSurfaceOff);
  at(22.5);
  EXPECT_EQ(attribute()->surface.fill.color.mode, kSurfaceConstant);
  // (22.5 - 20) / (30 - 20) = 0.25; fading in, the alpha is the fraction itself.
  EXPECT_FLOAT_EQ(block_->part_alpha[kPartFill], 0.25f);
  EXPECT_EQ(block_->display_transition[kPartFill], 1);
  // Off's transparency does not count: the target's alone.
  EXPECT_FLOAT_EQ(attribute()->surface.fill.transparency[0], 1.0f);
}

TEST_F(StyleKeyframeTest, OutlineAndShadowParametersBlend) {
  style_keyframe* a = add(0, kSurfaceConstant);
  style_keyframe* b = add(10, kSurfaceConstant);
  for (style_keyframe* k : {a, b}) k->surface.outline.color.mode = k->surface.dropshadow.color.mode = kSurfaceConstant;
  a->surface.outline.thickness = 2;
  b->surface.outline.thickness = 6;
  a->surface.dropshadow.offset[0] = 0;
  b->surface.dropshadow.offset[0] = 10;
  a->surface.dropshadow.offset[2] = 5;
  b->surface.dropshadow.offset[2] = 50;
  at(5);
  EXPECT_FLOAT_EQ(attribute()->surface.outline.thickness, 4.0f);
  EXPECT_FLOAT_EQ(attribute()->surface.dropshadow.offset[0], 5.0f);
  // A blend would give 27.5; the value of the key being left is kept.
  EXPECT_FLOAT_EQ(attribute()->surface.dropshadow.offset[2], 5.0f);  // z is not blended
}

TEST_F(StyleKeyframeTest, PartsHeldOnlyByLaterKeys) {
  keyframer_services fake{};
  fake.inq_keyframer_set_outline_part = [] { return 0; };
  keyframer_services previous = install_keyframer_services(fake);
  // The fake must be in force while this key is made, as its answer of 0 marks the outline as
  // unset. The real services return before the second key, which therefore holds an outline.
  style_keyframe* first = add(10, kSurfaceConstant);
  install_keyframer_services(previous);
  EXPECT_EQ(first->unset[kPartOutline], 1);
  style_keyframe* later = add(20, kSurfaceConstant);
  later->surface.outline.color.mode = kSurfaceConstant;
  later->surface.outline.thickness = 7;
  at(12);
  // No key at or before cell 12 holds an outline, so the later key supplies it alone and there is
  // nothing to blend with. The fill, held by both keys, still runs from one to the other.
  EXPECT_EQ(block_->from_key[kPartOutline], later);
  EXPECT_EQ(block_->to_key[kPartOutline], nullptr);
  EXPECT_EQ(attribute()->surface.outline.thickness, 7.0f);
  EXPECT_EQ(block_->from_key[kPartFill], first);
  EXPECT_EQ(block_->to_key[kPartFill], later);
}

TEST_F(StyleKeyframeTest, MovingOntoAKeyLeavesNoPointerToIt) {
  add(10, kSurfaceConstant);
  add(20, kSurfaceConstant);
  add(30, kSurfaceConstant);
  at(25);  // from 20 to 30
  // Taken before the move, which frees this key. Afterwards the pointer is only compared, never
  // followed.
  style_keyframe* victim = block_->to_key[kPartFill];
  ASSERT_EQ(victim->time, 30);
  move(10, 30);
  EXPECT_EQ(times(), (std::vector<int32_t>{20, 30}));
  for (int p = 0; p < 3; ++p) {
    EXPECT_NE(block_->to_key[p], victim);
    EXPECT_NE(block_->from_key[p], victim);
  }
  EXPECT_NE(block_->current_style_key, victim);
  // The look-ups stay safe on what is left (ASan reads the keys).
  float rgb[3];
  text_block_get_normal_uv_color(block_, 0.5f, 0.5f, rgb, kPartFill);
  // A move past other keys has to relink the key at its new place: 20 goes to 5, ahead of 30.
  move(20, 5);
  EXPECT_EQ(times(), (std::vector<int32_t>{5, 30}));
  move(7, 9);  // no key there
  EXPECT_EQ(times(), (std::vector<int32_t>{5, 30}));
}

TEST_F(StyleKeyframeTest, DeletingTheLastKeyGivesTheLettersTheirOwnLook) {
  add(10, kSurfaceConstant);
  at(10);
  del(99);  // none there: the state is cleared all the same
  EXPECT_EQ(block_->from_key[kPartFill], nullptr);
  // Clearing the interpolation state does not switch the style keys off as long as one is left;
  // only the deletion of the last does that.
  EXPECT_EQ(block_->surface_switch, 1);
  del(10);
  EXPECT_EQ(block_->style_keys, nullptr);
  EXPECT_EQ(block_->surface_switch, 0);
  EXPECT_EQ(text_block_has_style_keyframe_list(block_), 0);
  float rgb[3] = {-1, -1, -1};
  text_block_get_normal_uv_color(block_, 0.5f, 0.5f, rgb, kPartFill);
  // With no keys left the look-up writes nothing, so the caller's -1 survives.
  EXPECT_EQ(rgb[0], -1);
}

TEST_F(StyleKeyframeTest, CopyAndPasteStyle) {
  send_message(self(), kMsgBlockPasteStyle);  // nothing copied yet
  EXPECT_EQ(attribute()->surface.fill.color.constant[0], 1.0f);
  attribute()->surface.fill.color.constant[0] = 0.3f;
  send_message(self(), kMsgBlockCopyStyle);  // unselected: nothing
  EXPECT_EQ(block_->style_copied, 0);
  block_->base.base.selected = 1;
  send_message(self(), kMsgBlockCopyStyle);
  // Changes the value after the copy, so that 0.3 can only return from the copied style.
  attribute()->surface.fill.color.constant[0] = 0.9f;
  send_message(self(), kMsgBlockPasteStyle);
  EXPECT_EQ(attribute()->surface.fill.color.constant[0], 0.3f);
}

TEST_F(StyleKeyframeTest, SequencesAreLoadedAgain) {
  // Static, because lambdas without captures can be stored as function pointers and may still use
  // these counters. reuse_off goes up for a zero flag and down for any other, so 0 at the end
  // means the calls balanced.
  static int loads = 0, reuse_off = 0;
  letter_pass_services fake{};
  fake.load_vorn_image = [](image_state*, int, int, int, char*) -> ImageObject* {
    ++loads;
    // A made-up address, used only to recognise the result; nothing may follow it.
    return reinterpret_cast<ImageObject*>(uintptr_t{0x10});
  };
  fake.set_vorn_segment_reuse = [](int flag) { reuse_off += flag ? -1 : 1; };
  letter_pass_services previous = install_letter_pass_services(fake);
  style_keyframe* k = alloc_style_keyframe();
  k->surface = default_surface();
  k->surface.fill.color.mode = kSurfaceImage;
  // The length makes the fill a sequence, so it is loaded when the key is added. The outline has
  // no length set here, which is why one load is expected and not two.
  k->surface.fill.color.image_source.length = 5;
  k->surface.outline.color.mode = kSurfaceImage;  // a single image keeps its own
  k->time = 1;
  send_message(self(), kMsgBlockAddStyleKeyframe, nullptr, k);
  install_letter_pass_services(previous);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(reuse_off, 0);
  EXPECT_EQ(k->surface.fill.color.image_source.image, reinterpret_cast<ImageObject*>(uintptr_t{0x10}));
  EXPECT_EQ(k->surface.outline.color.image_source.image, nullptr);
  // Takes the made-up address out again before TearDown destroys the block and its keys.
  k->surface.fill.color.image_source.image = nullptr;
}

TEST_F(StyleKeyframeTest, LetterVertexColoursComeFromTheTransition) {
  style_keyframe* a = add(0, kSurfaceGradient);
  const float corners[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1};  // white at (1, 0) only
  std::copy(corners, corners + 12, a->surface.fill.color.corners);
  add(10, kSurfaceOff);
  at(5);
  EXPECT_EQ(block_->display_transition[kPartFill], 8);
  vector points[3] = {{10, 10, 0}, {30, 10, 0}, {10, 50, 0}};
  // The points are replaced by their colours, with red in x and green in y. Positions first become
  // u and v within the points' own box: x from 10 to 30 and y from 10 to 50, so (30, 10) gives (1,
  // 0), the white corner.
  letter_interpolate_style_keyframe_colors(points, 3, block_, kPartFill, nullptr);
  EXPECT_EQ(points[0].x, 0.0f);  // (u, v) = (0, 0)
  EXPECT_EQ(points[1].x, 1.0f);  // (1, 0)
  EXPECT_EQ(points[2].y, 0.0f);  // (0, 1)
  // A uv rectangle narrows the span.
  vector again[2] = {{10, 10, 0}, {30, 50, 0}};
  const float rect[6] = {0.5f, 0, 0, 0.5f, 0, 0};
  letter_interpolate_style_keyframe_colors(again, 2, block_, kPartFill, rect);
  // Without the rectangle this point would be (1, 1), a black corner.
  EXPECT_FLOAT_EQ(again[1].x, 0.5f);
}

// Random adds, deletes, moves and interpolations keep one sorted,
// doubly linked list and never leave the state naming a freed key (ASan).
TEST_F(StyleKeyframeTest, RandomEditSequences) {
  // The fixed seed repeats the same edits on each run of a build, so a failing step can be
  // reproduced.
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 400; ++step) {
    switch (pick(4)) {
      case 0: add(pick(40), pick(4), 0.1f * pick(10)); break;
      case 1: del(pick(40)); break;
      case 2: move(pick(40), pick(40)); break;
      // Gives half cells from -4.5 to 44.5, which never fall on a key and reach past both ends of
      // the 0 to 39 used for keys.
      case 3: at(pick(50) - 5 + 0.5); break;
    }
    const std::vector<int32_t> t = times();
    // Strictly rising times rule out two keys on one cell as well as a wrong order.
    for (size_t i = 1; i < t.size(); ++i) ASSERT_LT(t[i - 1], t[i]);
    float rgb[3];
    double r, g, b, a;
    // Looks colours up after edits too, not just after at(), because an edit is what could leave a
    // pointer to a freed key. The colours themselves are not compared.
    for (int p = 0; p < 3; ++p) {
      text_block_get_normal_uv_color(block_, 0.5f, 0.5f, rgb, p);
      text_block_get_pixel_color(block_, 1, 1, 0.5, 0.5, p, &r, &g, &b, &a);
    }
  }
}

}  // namespace
}  // namespace orvane
