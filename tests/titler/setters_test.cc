/*
 * Exercises the titler's setters on the text layout of the fixture. A test types text, chooses the
 * target through the marks, the select level or letter flags, stores the new value in the titler
 * and calls the setter. It then reads back attributes, positions and block settings. Redraws are
 * counted by count_draw, which SetUp puts in the event demon's draw slot. Tests that load fonts
 * call use_font_set first, and TearDown deletes that set before the layout goes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/generic_demon.h"
#include "layout_fixture.h"
#include "letters/font_object.h"
#include "titler/tools/setters.h"
#include "widgets/api/widget_api.h"
#include "widgets/tools/tools.h"

namespace orvane::testing_fixtures {
namespace {

using namespace layout;

// Kept outside the fixture because the draw slot takes a plain function, which has no fixture to
// count in; SetUp zeroes it.
int draws = 0;
int count_draw(object*, void*, void*, void*) {
  ++draws;
  return 0;
}

class Setters : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    // A skip inside the base SetUp only returns from that function, so this one has to stop by
    // itself.
    if (IsSkipped()) return;
    draws = 0;
    t().event_demon->flags |= kFlagVisible;
    static_cast<generic_demon*>(t().event_demon)->procedures[kGenDraw] = count_draw;
  }
  void TearDown() override {
    if (fonts_) delete_set(fonts_);
    LayoutTest::TearDown();
  }
  // Gives the titler a font set of its own that starts empty, so fonts_->count tells how many
  // fonts the test has loaded.
  void use_font_set() {
    std::snprintf(Font_dir, kFontDirSize, "%s", ORVANE_TEST_FONT_DIR);
    fonts_ = create_set(sizeof(font), 4, 1, Font_Class);
    t().font_set = fonts_;
  }
  // Walks k steps from the block's first line and gives null when there are fewer lines; callers
  // ask only for lines their typed text has.
  text_line* line(int k) {
    text_line* l = first_line(block());
    for (int i = 0; i < k && l; ++i) l = next_line(block(), l);
    return l;
  }
  float min_y(int k) {
    float y = 0;
    send_message(obj(line(k)), kMsgLineGetMinY, nullptr, &y);
    return y;
  }
  // Distance between the lower edges of line k and the one after it. World y grows upwards, so it
  // is positive while the later line lies lower.
  float gap(int k) { return min_y(k) - min_y(k + 1); }
  set* fonts_ = nullptr;
};

// Margins 50 and 90 leave 40 units, too few for size 120, so the right margin moves to 50 plus the
// thickest letter, at least 170. Size 10 would need less, yet the margin stays. Each of the two
// calls draws once.
TEST_F(Setters, PointSizeWidensTheRightMarginAndNeverNarrowsIt) {
  set_margins(50, 90);
  t().point_size = 120;
  titler_set_point_size(&t());
  float right = 0;
  send_message(obj(block()), kMsgBlockGetRightMargin, nullptr, &right);
  EXPECT_FLOAT_EQ(t().right_margin, 50 + titler_max_letter_thick(&t()));
  EXPECT_GE(t().right_margin, 170);
  EXPECT_FLOAT_EQ(right, t().right_margin);
  EXPECT_EQ(t().current_attribute->point_size, 120);
  const float wide = t().right_margin;
  t().point_size = 10;
  titler_set_point_size(&t());
  EXPECT_FLOAT_EQ(t().right_margin, wide);
  EXPECT_EQ(draws, 2);
}

// Only b goes from 50 to 90. The letter c keeps its size but has to move, so that it still starts
// where the wider b ends.
TEST_F(Setters, PointSizeChangesTheMarkedLetterOnly) {
  type("abc");
  std::vector<letter*> ls = letters();
  t().mark_first = t().mark_last = ls[1];
  place_cursor(3);
  t().point_size = 90;
  titler_set_point_size(&t());
  EXPECT_EQ(attribute_of(ls[1])->point_size, 90);
  EXPECT_EQ(attribute_of(ls[0])->point_size, 50);
  EXPECT_EQ(attribute_of(ls[2])->point_size, 50);
  EXPECT_NEAR(position(obj(ls[2])).x, next_position(ls[1]).x, 0.01);
  check_invariants();
}

// No letter is marked here: select_level 1 alone makes the whole block the target.
TEST_F(Setters, BlockLevelPointSizeResizesTheBlockWithoutTheFinalRedraw) {
  type("abc");
  t().select_level = 1;
  t().point_size = 70;
  titler_set_point_size(&t());
  for (letter* l : letters()) EXPECT_EQ(attribute_of(l)->point_size, 70);
  EXPECT_EQ(draws, 0);
}

// An expected gap is the letter size 50 plus the leading: 50 + 40 = 90 and 50 + 25 = 75. A single
// mark on b, in the second line, leaves the gap above it alone and changes the two below. Marks
// from a to b set the first two gaps, while the last lines move along with their old spacing.
TEST_F(Setters, LeadingSpacesTheMarkedLines) {
  struct leading_case {
    const char* name;
    int first, last;  // block letter indices of the marks, -1 for none
    float leading;
    float gaps[3];  // expected, NAN: unchanged
  };
  // "a\rb\rc\rd": the letters a b c d are at indices 0 2 4 6.
  const leading_case cases[] = {
      {"one marked letter: its gap and every later one", 2, -1, 40, {NAN, 90, 90}},
      {"a range: its gaps, and the rest keeps its spacing", 0, 2, 40, {90, 90, NAN}},
      {"block level: every gap", -1, -1, 25, {75, 75, 75}},
  };
  for (const leading_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh layout, as spacing left by the previous one would change the gaps.
    // The framework's own SetUp before the body and TearDown after it keep the calls paired.
    TearDown();
    SetUp();
    type("a\rb\rc\rd");
    std::vector<letter*> ls = letters();
    t().select_level = c.first < 0 ? 1 : 0;
    t().mark_first = c.first >= 0 ? ls[c.first] : nullptr;
    t().mark_last = c.last >= 0 ? ls[c.last] : nullptr;
    // Measured before the setter runs, for the gaps that a NAN marks as unchanged.
    const float before[3] = {gap(0), gap(1), gap(2)};
    t().leading = c.leading;
    titler_set_leading(&t());
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(gap(k), std::isnan(c.gaps[k]) ? before[k] : c.gaps[k], 0.01) << k;
    EXPECT_EQ(t().mark_first, c.first >= 0 ? ls[c.first] : nullptr) << "the marks are kept";
    for (int k = 0; k < 4; ++k) EXPECT_EQ(obj(line(k))->flags & kFlagMarked, 0);
  }
}

// The usual sum would give a gap of 50 - 400 = -350, with the second line far above the first. The
// setter stops where the tops of both lines meet.
TEST_F(Setters, LeadingNeverLiftsALineAboveTheOneBefore) {
  type("a\rb");
  t().mark_first = letters()[0];
  t().leading = -400;
  titler_set_leading(&t());
  EXPECT_NEAR(bounds(obj(line(1))).max_y, bounds(obj(line(0))).max_y, 0.01);
}

TEST_F(Setters, LeadingWithoutMarkOnlyStoresTheValue) {
  type("a\rb");
  const float g = gap(0);
  t().leading = 99;
  titler_set_leading(&t());
  EXPECT_NEAR(gap(0), g, 0.01);
  EXPECT_EQ(t().leading, 99);
}

// The setter gets the name the loaded font reports for itself. The count staying at 1 shows that
// the existing object was found and reused, for the marked letter as well as for the current
// attribute.
TEST_F(Setters, AFontAlreadyLoadedIsNotLoadedAgain) {
  use_font_set();
  font* first = create_font_object(fonts_, "NimbusSans-Regular", nullptr);
  ASSERT_NE(first, nullptr);
  char name[256] = {};
  send_message(&first->base.header, kMsgGetName, nullptr, name);
  type("ab");
  t().mark_first = t().mark_last = letters()[0];
  titler_set_font(&t(), name);
  EXPECT_EQ(t().current_font, first);
  EXPECT_EQ(fonts_->count, 1);
  EXPECT_EQ(attribute_of(letters()[0])->font, first);
  EXPECT_NE(attribute_of(letters()[1])->font, first);
  EXPECT_EQ(t().current_attribute->font, first);
}

TEST_F(Setters, ANewFontInSketchModeKeepsSketchMode) {
  use_font_set();
  font* before = t().current_font;
  t().sketch_mode = 255;
  titler_set_font(&t(), "NimbusMonoPS-Regular");
  EXPECT_NE(t().current_font, before);
  EXPECT_NE(t().sketch_mode, 0);
  // A name that cannot be loaded must leave a usable current font, with the current attribute
  // still pointing to the same one.
  titler_set_font(&t(), "no-such-font");
  EXPECT_NE(t().current_font, nullptr) << "the previous font stays";
  EXPECT_EQ(t().current_attribute->font, t().current_font);
}

TEST_F(Setters, TheFontToolNamesTheFontAndItsDirectory) {
  use_font_set();
  // Emptied so that the directory found there later can only have come from the tool.
  Font_dir[0] = 0;
  generic_demon* tool = create_directory_demon(ORVANE_TEST_FONT_DIR, "kfnt", "Fonts", 300, 200, 5, nullptr, nullptr,
                                               0, 0, 0, "Fonts", 0, 0, 0, 0, 0, 0, 1, nullptr);
  ASSERT_NE(tool, nullptr);
  set_directory_demon(tool, ORVANE_TEST_FONT_DIR, "NimbusMonoPS-Bold", "kfnt");
  t().font_tool = tool;
  titler_put_font_name(&t());
  EXPECT_STREQ(Font_dir, ORVANE_TEST_FONT_DIR);
  char name[256] = {};
  send_message(&t().current_font->base.header, kMsgGetName, nullptr, name);
  EXPECT_EQ(fonts_->count, 1);
  EXPECT_NE(std::string(name).find("Mono"), std::string::npos) << name;
  // Detached before it is destroyed, so that the titler does not enter TearDown pointing at a
  // destroyed demon.
  t().font_tool = nullptr;
  send_message(tool, kMsgDestroy);
}

TEST_F(Setters, AFontIsRefusedForExternalLetters) {
  use_font_set();
  setQuibBatchMode();
  type("a");
  letter* l = letters()[0];
  character record = {};
  // A non-null external_character is what makes the letter external for the setter; the record's
  // contents stay zero.
  l->external_character = &record;
  t().mark_first = t().mark_last = l;
  font* old = attribute_of(l)->font;
  testing::internal::CaptureStderr();
  titler_set_font(&t(), "NimbusMonoPS-Regular");
  const std::string err = testing::internal::GetCapturedStderr();
  // The record lives on this function's stack, so the letter must let go of it before TearDown.
  l->external_character = nullptr;
  EXPECT_NE(err.find("Must assign font in external input tool."), std::string::npos) << err;
  EXPECT_EQ(attribute_of(l)->font, old);
  EXPECT_NE(t().current_font, old) << "new letters take it";
}

TEST_F(Setters, JustificationChangesOnlySelectedBlocksThatDiffer) {
  type("ab");
  text_block* current = block();
  text_block* other = titler_new_text_block(&t());
  // Set explicitly, so the first block is the selected one whatever titler_new_text_block made
  // current.
  t().current_block = current;
  // No justify widget: the style read is 0 (left); both blocks start right.
  int style = 1;
  send_message(obj(current), kMsgBlockSetJustification, nullptr, &style);
  send_message(obj(other), kMsgBlockSetJustification, nullptr, &style);
  place_cursor(1);
  // Taken while the text is still at the right; the change to left has to carry the cursor to a
  // smaller x together with its letter.
  const vector at = t().insertion_point;
  titler_set_justification_style(&t());
  EXPECT_EQ(justification_of(current), 0);
  EXPECT_EQ(justification_of(other), 1) << "not selected";
  EXPECT_NEAR(t().insertion_point.x, position(obj(letters()[1])).x, 0.01) << "kept at its letter";
  EXPECT_LT(t().insertion_point.x, at.x);
  EXPECT_EQ(draws, 1);
}

// The mapping runs across the box around all flagged letters, here a and c: a starts at 0 and c
// ends at 1. The unflagged b gets no rectangle but still takes up room, so c starts beyond the end
// of a.
TEST_F(Setters, SplatSpansTheFlaggedLetters) {
  type("abc");
  std::vector<letter*> ls = letters();
  t().splat_part = kPartFill;
  for (letter* l : {ls[0], ls[2]}) l->base.header.flags |= kFlagMarked;
  titler_apply_splat(&t(), 1, 0);
  ASSERT_NE(ls[0]->fill_uv_rect, nullptr);
  EXPECT_EQ(ls[1]->fill_uv_rect, nullptr);
  EXPECT_FLOAT_EQ(ls[0]->fill_uv_rect[0], 0);
  EXPECT_FLOAT_EQ(ls[2]->fill_uv_rect[3], 1);
  EXPECT_GT(ls[2]->fill_uv_rect[0], ls[0]->fill_uv_rect[3]);
  // Planted by hand to show that removing the splat, with splat_part still at fill, clears only
  // the fill rectangles.
  ls[0]->outline_uv_rect = static_cast<float*>(std::calloc(6, sizeof(float)));
  titler_apply_splat(&t(), 0, 0);
  EXPECT_EQ(ls[0]->fill_uv_rect, nullptr);
  EXPECT_EQ(ls[2]->fill_uv_rect, nullptr);
  EXPECT_NE(ls[0]->outline_uv_rect, nullptr) << "other parts stay";
}

TEST_F(Setters, SplatOfOneLetterOrABoxWithoutExtentMapsToZeroOne) {
  type("a ");
  std::vector<letter*> ls = letters();
  for (int which : {0, 1}) {
    SCOPED_TRACE(which ? "a letter without extent" : "one letter");
    letter* l = ls[which];
    // The second pass shrinks the space to a point, where scaling by the box's width or height
    // would divide by zero. The full 0 to 1 range is still expected.
    if (which) {
      extent flat = bounds(obj(l));
      flat.max_x = flat.min_x;
      flat.max_y = flat.min_y;
      send_message(obj(l), kMsgSetExtent, nullptr, &flat);
      // The first pass left a flagged; the box would otherwise span both letters and have an
      // extent again.
      ls[0]->base.header.flags &= ~kFlagMarked;
    }
    l->base.header.flags |= kFlagMarked;
    titler_apply_splat(&t(), 1, 0);
    ASSERT_NE(l->fill_uv_rect, nullptr);
    const float want[6] = {0, 0, 0, 1, 1, 0};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(l->fill_uv_rect[i], want[i]) << i;
  }
}

// Indices 4 and 5 are c and d, and their neighbours are b at 1 and e at 8. The marks are set in
// reverse order on purpose: the setter has to sort them out itself.
TEST_F(Setters, CentringPutsTheRangeMidwayBetweenItsNeighbours) {
  type("ab  cd  ef");
  std::vector<letter*> ls = letters();
  t().mark_first = ls[5];
  t().mark_last = ls[4];
  titler_center_text(&t());
  const float mid = (bounds(obj(ls[1])).max_x + bounds(obj(ls[8])).min_x) / 2;
  EXPECT_NEAR((bounds(obj(ls[4])).min_x + bounds(obj(ls[5])).max_x) / 2, mid, 0.01);
  EXPECT_LT(position(obj(ls[2])).x, position(obj(ls[3])).x) << "the spaces before are spread";
  EXPECT_NEAR(position(obj(ls[2])).x, bounds(obj(ls[1])).max_x, 0.01);
  EXPECT_EQ(justification_of(block()), 0) << "restored";
  EXPECT_EQ(draws, 1);
}

// With no letter on either side the margins bound the range, giving a middle of (50 + 670) / 2 =
// 360.
TEST_F(Setters, CentringWithoutNeighboursCentresTheWholeLine) {
  type("ab");
  std::vector<letter*> ls = letters();
  t().mark_first = ls[0];
  t().mark_last = ls[1];
  titler_center_text(&t());
  const extent e = bounds(obj(current_line()));
  EXPECT_NEAR((e.min_x + e.max_x) / 2, (50 + 670) / 2.0, 2);
  setQuibBatchMode();
  t().mark_first = t().mark_last = nullptr;
  testing::internal::CaptureStderr();
  titler_center_text(&t());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("No marked text to center"), std::string::npos);
}

TEST_F(Setters, SmallSwitches) {
  // Any non-zero value counts as on, so 255 turns to 0, and switching on again stores 1.
  t().word_wrap = 255;
  titler_toggle_word_wrap(&t());
  EXPECT_EQ(t().word_wrap, 0);
  titler_toggle_word_wrap(&t());
  EXPECT_EQ(t().word_wrap, 1);
  t().tab_size = 33;
  titler_set_tab_size(&t());
  EXPECT_EQ(t().tab_size, 33) << "without a widget the value stays";
  titler_toggle_assign_attributes(&t());
  EXPECT_EQ(t().assign_on_change, 0);
  titler_toggle_assign_attributes(&t());
  EXPECT_EQ(t().assign_on_change, 1);
  // The edit is made on a copy, so the new thickness can reach the titler only through the update
  // call.
  surface s = t().current_surface;
  s.outline.thickness = 12;
  update_titler_surface_data(&t(), &s);
  EXPECT_EQ(t().current_surface.outline.thickness, 12);
  testing::internal::CaptureStdout();
  update_titler_surface_data(nullptr, &s);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "update_titler_surface_data: no titler\n");
}

}  // namespace
}  // namespace orvane::testing_fixtures
