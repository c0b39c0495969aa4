/*
 * Takes one text block through its whole life by messages. Letters are typed into a line with an
 * attribute of their own, then motion and style keys are handed to the block, and interpolating at
 * chosen times sets the pose, fill alpha and colour that the checks read back. Deleting the style
 * keys returns the letters to their own attribute, and destroying the block must bring the object
 * counts back to where they began.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "letters/letter_fixtures.h"
#include "scene/generic_object3d.h"
#include "text/line.h"
#include "text/motion_keyframe.h"
#include "text/style_keyframe.h"
#include "text/text_block.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

// A null set counts as empty, so the totals can be read whether or not the set exists.
int live(set* s) { return s ? num_objects_set(s) : 0; }

TEST(KeyframesEndToEnd, TypedBlockMovesAndFades) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  font* f = built_font("NimbusSans-Regular");
  ASSERT_NE(f, nullptr);
  const int letters = live(Letter_Set), lines = live(Text_Line_Set), margins = live(Generic_Object3d_Set);
  surface s = default_surface();
  text_attribute* a = create_text_attribute(nullptr, nullptr, 48.0, f, &s);
  surface own_look = default_surface();
  own_look.fill.color.constant[1] = 0.5f;
  // The letters get this attribute and the block gets a, so comparing pointers later tells which
  // of the two is in use.
  text_attribute* own = create_text_attribute(nullptr, nullptr, 48.0, f, &own_look);
  const vector anchor = {50, 300, 0};
  text_block* b = create_text_block(nullptr, nullptr, f, nullptr, &anchor, 50, 670, 0, a);
  object* self = &b->base.base.header;
  text_line* line = create_text_line(nullptr, nullptr, &b->base.base, &anchor, nullptr);
  send_message(self, kMsgInsert, nullptr, line);
  vector at = anchor;
  letter* previous = nullptr;
  for (const char* c = "Type it, letter by letter."; *c; ++c) {
    letter* l = create_letter(nullptr, static_cast<uint8_t>(*c), &line->base.base, &at, own);
    ASSERT_NE(l, nullptr);
    send_message(&line->base.base.header, kMsgInsert, previous, l);
    send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &at);
    previous = l;
  }
  // Three motion keys.
  const vector places[3] = {{0, 0, 0}, {200, 80, 0}, {400, 0, 0}};
  // Times 0, 10 and 20 with angles 0, 0.2 and 0.4; the up vector is the y axis turned by the same
  // angle, so the two agree.
  for (int i = 0; i < 3; ++i) {
    object_keyframe* k = alloc_object_keyframe();
    k->time = 10 * i;
    k->auto_start_tangent = k->auto_end_tangent = 1;
    k->state = {places[i], {0, 0, 1}, {-std::sin(0.2f * i), std::cos(0.2f * i), 0}, 0.2f * i, {1, 1, 1}};
    k->path_state = k->state;
    send_message(self, kMsgAddKeyframe, nullptr, k);
  }
  // Two style keys: constant red, then off.
  for (int i = 0; i < 2; ++i) {
    style_keyframe* k = alloc_style_keyframe();
    k->surface = default_surface();
    k->surface.fill.color.mode = i == 0 ? kSurfaceConstant : kSurfaceOff;
    k->surface.fill.color.constant[0] = 1;
    k->surface.fill.color.constant[1] = k->surface.fill.color.constant[2] = 0;
    k->time = 4 + 10 * i;
    send_message(self, kMsgBlockAddStyleKeyframe, nullptr, k);
  }
  for (int i = 0; i < 3; ++i) {
    double t = 10 * i;
    send_message(self, kMsgInterpolateKeyframe, nullptr, &t);
    EXPECT_EQ(b->base.base.position.x, places[i].x);
    EXPECT_EQ(b->base.base.position.y, places[i].y);
    EXPECT_NEAR(b->base.base.angle, 0.2f * i, 1e-6f);
  }
  // Halfway between the style keys at 4 and 14: (9 - 4) / 10 = 0.5. Fading to off lowers the alpha
  // and leaves the colour full red.
  double halfway = 9;
  send_message(self, kMsgInterpolateKeyframe, nullptr, &halfway);
  EXPECT_FLOAT_EQ(b->part_alpha[kPartFill], 0.5f);
  float rgb[3] = {};
  text_block_get_normal_uv_color(b, 0.3f, 0.6f, rgb, kPartFill);
  EXPECT_EQ(rgb[0], 1.0f);
  EXPECT_EQ(rgb[1], 0.0f);
  EXPECT_EQ(rgb[2], 0.0f);
  letter* first = static_cast<letter*>(line->letters[0]);
  text_attribute* used = nullptr;
  letter_get_surface_attribute(first, &used);
  EXPECT_EQ(used, b->base.base.attributes);
  // The key's time travels in the pointer itself. With 14 gone, the key at 4 still holds the
  // switch on; the letter gets its own attribute back once that key goes too.
  send_message(self, kMsgBlockDelStyleKeyframe, nullptr, reinterpret_cast<void*>(intptr_t{14}));
  EXPECT_EQ(b->surface_switch, 1);
  send_message(self, kMsgBlockDelStyleKeyframe, nullptr, reinterpret_cast<void*>(intptr_t{4}));
  letter_get_surface_attribute(first, &used);
  EXPECT_EQ(used, own);
  // Both key lists go with the block (LSan checks the keys).
  send_message(self, kMsgBlockAddStyleKeyframe, nullptr, alloc_style_keyframe());
  send_message(self, kMsgDestroy);
  EXPECT_EQ(live(Letter_Set), letters);
  EXPECT_EQ(live(Text_Line_Set), lines);
  EXPECT_EQ(live(Generic_Object3d_Set), margins);
  // The attributes outlive the block that used them, so they are destroyed here, after it.
  send_message(&a->header, kMsgDestroy);
  send_message(&own->header, kMsgDestroy);
}

}  // namespace
}  // namespace orvane
