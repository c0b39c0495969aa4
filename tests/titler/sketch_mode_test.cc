/*
 * Starts the titler and checks two changes that go through much of its state. One test switches
 * sketch mode on and off and compares the size of the current font's outlines before, during and
 * after. The other spoils the text of a value field and has every field formatted again.
 */
#include "titler/editor/sketch_mode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "letters/font_object.h"
#include "letters/letter.h"
#include "widgets/classes/widgets.h"
#include "titler/startup_fixture.h"

namespace orvane {
namespace {

using startup_test::start_titler;

struct outline_size {
  long vertices = 0, tmesh = 0;
  bool operator==(const outline_size&) const = default;
};

// Sums over all characters of the font, so the totals shrink when outlines get coarser.
outline_size measure(const font* f) {
  outline_size s;
  const qel_font* q = f->outline_font;
  for (int i = 0; i < q->char_count; ++i) {
    s.vertices += q->chars[i].vertex_count;
    s.tmesh += q->chars[i].tmesh_length;
  }
  return s;
}

TEST(SketchMode, ARoundTripGivesTheFontsBackAtTheFineTolerance) {
  ASSERT_EQ(start_titler(), 0);
  titler* t = the_titler;
  const outline_size fine = measure(t->current_font);
  ASSERT_GT(fine.vertices, 0);
  titler_toggle_sketch_mode(t);
  EXPECT_EQ(t->sketch_mode, 255);
  EXPECT_NE(titler_inq_fast_letters(), 0);
  // The font is read from the titler again after each toggle, so the test holds even if toggling
  // replaces the font object.
  const outline_size coarse = measure(t->current_font);
  EXPECT_LT(coarse.vertices, fine.vertices);
  titler_toggle_sketch_mode(t);
  EXPECT_EQ(t->sketch_mode, 0);
  EXPECT_EQ(titler_inq_fast_letters(), 0);
  const outline_size back = measure(t->current_font);
  EXPECT_EQ(back.vertices, fine.vertices);
  EXPECT_EQ(back.tmesh, fine.tmesh);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST(ValueFields, AFrameRateChangeFormatsEveryFieldAgain) {
  ASSERT_EQ(startup_test::start_titler({}, {"-debug", "2"}), 0);
  auto* field = static_cast<edit_value_demon*>(the_titler->test_value_demon);
  ASSERT_NE(field, nullptr);
  field->value = 12.5f;
  // Planted text that the value 12.5 cannot produce, so finding 12.5 afterwards proves a new
  // formatting.
  std::snprintf(field->text, sizeof field->text, "%s", "stale");
  update_all_titler_value_demons();
  EXPECT_STRNE(field->text, "stale");
  EXPECT_NE(std::string(field->text).find("12.5"), std::string::npos) << field->text;
  EXPECT_FLOAT_EQ(field->value, 12.5f);
}

}  // namespace
}  // namespace orvane
