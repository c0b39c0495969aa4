/*
 * Checks the re-flow of a block between changed margins, and with it the margin queries, setters
 * and drawing hooks. The usual course is to type on wide margins, narrow them, call
 * titler_reformat_block and compare text(), where a bar parts the lines and ^ is a carriage
 * return. Setting margins and re-flowing are separate steps, so a test that leaves out the second
 * sees the old lines. check_invariants follows most re-flows, to catch damage to the block that
 * the text would not show.
 */
#include <gtest/gtest.h>

#include "layout_fixture.h"
#include "scene/generic_object3d.h"

namespace orvane::testing_fixtures {
namespace {

using namespace layout;

// Re-flow between new margins: typed on wide margins, then narrowed.
struct reflow_case {
  const char* name;
  // 255 turns word wrap on and 0 turns it off.
  int16_t word_wrap;
  const char* typed;
  const char* width_of;
  const char* lines;
};

const reflow_case kReflowCases[] = {
    {"word wrap breaks after the space", 255, "aa aa aa", "aa a", "aa |aa |aa"},
    {"a long word is cut", 255, "aaaaaaa", "aaa", "aaa|aaa|a"},
    {"a hyphen is a break", 255, "aa-aa", "aa-a", "aa-|aa"},
    {"a carriage return ends its line", 255, "a\raa", "aaaa", "a^|aa"},
    {"a final carriage return leaves an empty line", 255, "aa\r", "aaaa", "aa^|"},
    {"without wrap letters break one by one", 0, "aa aa aa", "aa a", "aa a|a aa"},
    {"without wrap a carriage return ends its line", 0, "a\raa", "aaaa", "a^|aa"},
    {"without wrap a final carriage return leaves an empty line", 0, "aa\r", "aaaa", "aa^|"},
};

TEST_F(LayoutTest, ReformatFlowsTheBlockBetweenItsMargins) {
  for (const reflow_case& c : kReflowCases) {
    SCOPED_TRACE(c.name);
    titler_delete_block(&t(), 0);
    set_margins(50, 670);
    t().word_wrap = c.word_wrap;
    type(c.typed);
    // The slack covers the first letter's side bearing: lines start at
    // its origin.
    set_margins(50, 50 + span(c.width_of) + 2);
    titler_reformat_block(&t());
    EXPECT_EQ(text(), c.lines);
    check_invariants();
    // Widening again joins what no carriage return holds apart.
    set_margins(50, 670);
    titler_reformat_block(&t());
    check_invariants();
    // Compares two yes-or-no answers: on wide margins the text has more than one line exactly when
    // a carriage return was typed.
    EXPECT_EQ(text().find('|') == std::string::npos, std::string(c.typed).find('\r') == std::string::npos);
  }
}

TEST_F(LayoutTest, ReformatKeepsTheHeightsOfTheOldLines) {
  type("aa\raa");
  vector p = position(obj(last_line(block())));
  p.y -= 33;
  set_position(obj(last_line(block())), p);
  const float first_min = line_y(0), second_min = line_y(1);
  set_margins(50, 50 + span("a") + 0.01f);
  titler_reformat_block(&t());
  // Two lines become four. The first two take over the old heights in order, even though the
  // second now holds text from the old first line, and the others follow 60 apart below them.
  EXPECT_EQ(text(), "a|a^|a|a");
  EXPECT_NEAR(line_y(0), first_min, 0.01);
  EXPECT_NEAR(line_y(1), second_min, 0.01);
  EXPECT_NEAR(line_y(2), second_min - 60, 0.01);
  EXPECT_NEAR(line_y(3), second_min - 120, 0.01);
}

// Margins a letter cannot fit between, or none at all: one letter a line,
// and the re-flow ends.
TEST_F(LayoutTest, NarrowMarginsGiveOneLetterALine) {
  type("abc d");
  // The last width puts the right margin to the left of the left one. Each round starts from the
  // single-letter lines the one before left, and must give them again in either wrap mode.
  for (float width : {5.0f, 0.0f, -40.0f}) {
    for (int16_t wrap : {int16_t{255}, int16_t{0}}) {
      SCOPED_TRACE(width);
      t().word_wrap = wrap;
      set_margins(50, 50 + width);
      titler_reformat_block(&t());
      EXPECT_EQ(text(), "a|b|c| |d");
      check_invariants();
    }
  }
}

TEST_F(LayoutTest, GetLineKeepsAnOverflowingFirstLetterOnItsLine) {
  type("ab");
  set_margins(50, 51);
  std::vector<letter*> all = letters();
  // With a width of 1 even 'a' does not fit. It has to stay all the same, since a line that gave
  // up its first letter would be empty and the layout would never get further.
  titler_get_line(&t(), all.data(), 0, 2);
  EXPECT_EQ(text(), "a|b");
}

// Long blocks are laid out by loops: neither the re-flow nor the ripple of a
// push down thousands of soft lines may exhaust the stack.
TEST_F(LayoutTest, TenThousandLinesReflowAndRipple) {
  constexpr int kLines = 10000;
  set_margins(50, 50 + span("aa") + 0.01f);
  vector at = t().insertion_point;
  // The letters are put in by messages, all on one line, so that no wrapping happens until the
  // re-flow has the whole length to deal with.
  text_line* line = create_text_line(t().line_set, nullptr, nullptr, &at, t().current_attribute);
  send_message(obj(block()), kMsgInsert, nullptr, line);
  letter* prev = nullptr;
  for (int i = 0; i < 2 * kLines; ++i) {
    letter* l = create_letter(t().letter_set, 'a', nullptr, &at, t().current_attribute);
    send_message(obj(line), kMsgInsert, prev, l);
    at = next_position(l);
    prev = l;
  }
  t().word_wrap = 255;
  // Typing would have kept the cursor up to date. Here it is set by hand to the end of the text:
  // the last letter before it, none after it, and the insertion point where the next letter would
  // go.
  t().prev_letter = prev;
  t().next_letter = nullptr;
  t().insertion_point = next_position(prev);
  titler_reformat_block(&t());
  int lines = 0;
  for (text_line* l = first_line(block()); l; l = next_line(block(), l)) ++lines;
  // 20000 letters, two to a line.
  EXPECT_EQ(lines, kLines);
  check_invariants();

  place_cursor(0);
  type("a");
  lines = 0;
  for (text_line* l = first_line(block()); l; l = next_line(block(), l)) ++lines;
  EXPECT_EQ(lines, kLines + 1);
  EXPECT_EQ(last_line(block())->letter_count, 1);
}

TEST_F(LayoutTest, MarginQueriesAndTheThicknessRule) {
  EXPECT_EQ(titler_left_margin(&t()), 50);
  EXPECT_EQ(titler_right_margin(&t()), 670);
  text_block* b = block();
  // Without a current block the left margin comes from the titler's own field, and the counting
  // and searching calls answer 0 and null. The block is kept in b and put back below.
  t().current_block = nullptr;
  t().left_margin = 10;
  EXPECT_EQ(titler_left_margin(&t()), 10);
  EXPECT_EQ(titler_num_chars_block(&t()), 0);
  EXPECT_EQ(titler_closest_line_block(&t()), nullptr);
  // Only attributes count without a block: the largest point size anywhere.
  create_text_attribute(t().attribute_set, nullptr, 120, t().current_font, nullptr);
  EXPECT_EQ(titler_max_letter_thick(&t()), 120);
  t().current_block = b;
  type("W");
  EXPECT_EQ(titler_num_chars_block(&t()), 1);
  EXPECT_EQ(titler_max_letter_thick(&t()), 120);

  // The setters keep the margins the thickness apart.
  t().left_margin = 660;
  // The setter takes the wanted value from the titler's field. 660 is less than 120 from the right
  // margin at 670, so the left one stops at 550.
  titler_set_left_margin(&t());
  EXPECT_NEAR(titler_left_margin(&t()), 670 - 120, 0.01);
  t().right_margin = 0;
  // The same rule from the other side: 0 is pulled back to 550 + 120 = 670.
  titler_set_right_margin(&t());
  EXPECT_NEAR(titler_right_margin(&t()), 670, 0.01);
}

TEST_F(LayoutTest, BlockMarginsGetTheToolsHooksAndFreeze) {
  auto* left = reinterpret_cast<generic_object3d*>(block()->left_margin);
  EXPECT_NE(left->procedures[kObjDraw], nullptr);
  // Drawing and taking a highlight away share one hook.
  EXPECT_EQ(left->procedures[kObjDraw], left->procedures[kObjDehilite]);
  EXPECT_NE(left->procedures[kObjHilite], nullptr);
  EXPECT_NE(left->procedures[kObjErase], nullptr);
  type("ab");
  freeze_margin(left);
  const extent frozen = left->base.bounds;
  // The added line would carry the margin's lower end down with the block. While frozen it keeps
  // the min_y copied above.
  type("\rcd");
  EXPECT_TRUE(left->base.header.flags & kMarginFrozen);
  EXPECT_EQ(left->base.bounds.min_y, frozen.min_y);
  EXPECT_EQ(left->base.bounds.min_x, 50);
  thaw_margin(left);
  EXPECT_FALSE(left->base.header.flags & kMarginFrozen);
  // Drawing goes through the hooks without a fault, frozen or not.
  send_message(&left->base.header, kMsgDraw, t().edit_camera, t().edit_camera);
  send_message(&left->base.header, kMsgHilite, t().edit_camera, t().edit_camera);
  send_message(&left->base.header, kMsgErase, t().edit_camera, t().edit_camera);
}

}  // namespace
}  // namespace orvane::testing_fixtures
