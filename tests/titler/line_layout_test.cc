/*
 * Checks how typed text breaks into lines, how the lines below move when one opens or closes, and
 * where the insertion point and the view end up. The tests type through the fixture's titler and
 * read the result back with text(), which puts a bar between lines and shows a carriage return as
 * ^. Margins are mostly set from the measured span of a sample text, and have to be in place
 * before the typing that should wrap. Heights grow upward, and neighbouring lines lie 60 apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "layout_fixture.h"

namespace orvane::testing_fixtures {
namespace {

using namespace layout;

// Word wrap while typing; the width is that of a text measured on one line.
struct wrap_case {
  const char* name;
  const char* typed;
  // The sample whose measured span, plus extra, becomes the room between the margins. "aaa bb"
  // leaves room for all but the last letter of "aaa bbb".
  const char* width_of;
  // A little slack, so that rounding does not push a letter that just fits over the margin.
  float extra;
  const char* lines;
};

const wrap_case kWrapCases[] = {
    {"a word moves whole", "aaa bbb", "aaa bb", 0.01f, "aaa |bbb"},
    {"a long word splits", "abcdefgh", "abcde", 0.01f, "abcde|fgh"},
    {"a space crossing the width moves", "abc d", "abc", 0.01f, "abc| d"},
    {"a hyphen breaks", "ab-cd", "ab-c", 0.01f, "ab-|cd"},
};

TEST_F(LayoutTest, TypingWrapsAtTheRightMargin) {
  for (const wrap_case& c : kWrapCases) {
    SCOPED_TRACE(c.name);
    // The cases share one titler, so the text of the case before has to go first.
    titler_delete_block(&t(), 0);
    set_margins(50, 50 + span(c.width_of) + c.extra);
    type(c.typed);
    EXPECT_EQ(text(), c.lines);
  }
}

TEST_F(LayoutTest, ALetterEndingExactlyAtTheWidthStays) {
  type("abc");
  const float width = bounds(obj(letters()[2])).max_x - bounds(obj(letters()[0])).min_x;
  // The sum may round, so right - 50 can differ from width. The loops step one float at a time,
  // down and then up, and end at the nearest margin that is not too narrow, which leaves "abc"
  // room and "d" none.
  float right = 50 + width;
  while (right - 50 > width) right = std::nextafter(right, 0.0f);
  while (right - 50 < width) right = std::nextafter(right, 1e9f);
  set_margins(50, right);
  type("d");
  EXPECT_EQ(text(), "abc|d");
}

TEST_F(LayoutTest, WithoutWordWrapLettersBreakOneByOne) {
  t().word_wrap = 0;
  // Room for "aaa b" only. With word wrap the whole of "bbb" would move down; without it just the
  // two letters that do not fit do.
  set_margins(50, 50 + span("aaa b") + 0.01f);
  type("aaa bbb");
  EXPECT_EQ(text(), "aaa b|bb");
}

TEST_F(LayoutTest, ALineThatOpensPushesTheLinesBelowDownOnePitch) {
  set_margins(50, 50 + span("aaa") + 0.01f);
  type("aaa\rccc");
  const float below = line_y(1);
  // The cursor stands before the carriage return, so the new letter overflows a full line and
  // takes the return down with it. "ccc" goes from the second line to the third.
  place_cursor(3);
  type("b");
  EXPECT_EQ(text(), "aaa|b^|ccc");
  EXPECT_NEAR(line_y(2), below - 60, 0.01);
}

TEST_F(LayoutTest, CarriageReturnSplitsOpensAboveAndEndsTheBlock) {
  type("abcdef");
  const float top = line_y(0);
  place_cursor(3);
  type("\r");
  EXPECT_EQ(text(), "abc^|def");
  EXPECT_EQ(t().next_letter->character_code, 'd');
  EXPECT_NEAR(line_y(1), top - 60, 0.01);
  expect_at(t().insertion_point, position(obj(t().next_letter)));
  EXPECT_NEAR(bounds(obj(t().next_letter)).min_x, 50, 0.01);

  // At the very start there is nothing to split off, so the return gets a line of its own above,
  // and the cursor stays with 'a'.
  place_cursor(0);
  type("\r");
  EXPECT_EQ(text(), "^|abc^|def");
  EXPECT_EQ(t().next_letter->character_code, 'a');
  EXPECT_EQ(t().current_line, line_of(t().next_letter));

  // Cursor places count carriage returns as letters. After the last letter, a return opens an
  // empty line, so there is no next letter and the insertion point alone shows where the line
  // lies.
  place_cursor(letters().size());
  type("\r");
  EXPECT_EQ(text(), "^|abc^|def^|");
  EXPECT_EQ(t().next_letter, nullptr);
  EXPECT_NEAR(t().insertion_point.x, 50, 0.01);
  EXPECT_NEAR(t().insertion_point.y, line_y(2) - 60, 0.01);
}

TEST_F(LayoutTest, CarriageReturnCorrectsForRaisedLettersAfterTheCursor) {
  type("abcd");
  const float base = position(obj(letters()[0])).y;
  // Raises "cd" by 15. Moving the tail down by a plain 60 would leave it at base - 45; the test
  // wants base - 60, so the raise has to be taken out as well.
  for (letter* l : {letters()[2], letters()[3]}) {
    vector p = position(obj(l));
    p.y += 15;
    set_position(obj(l), p);
  }
  place_cursor(2);
  type("\r");
  EXPECT_EQ(text(), "ab^|cd");
  // The lowest tail letter lands one pitch below the lowest letter before.
  EXPECT_NEAR(position(obj(letters()[3])).y, base - 60, 0.01);
}

TEST_F(LayoutTest, BackspaceDeletesAndPullsTheNextLineUp) {
  type("abc\rdef");
  // Place 4 is just after the carriage return, so the first backspace deletes the return and joins
  // the lines. The next two take 'c' and 'b'.
  place_cursor(4);
  type("\b");
  EXPECT_EQ(text(), "abcdef");
  type("\b\b");
  EXPECT_EQ(text(), "adef");

  // Deleting the last letter after a carriage return keeps that line.
  titler_delete_block(&t(), 0);
  type("ab\rc");
  const float second = line_y(1);
  type("\b");
  EXPECT_EQ(text(), "ab^|");
  EXPECT_NEAR(t().insertion_point.y, second, 0.01);
  EXPECT_EQ(t().current_line, last_line(block()));
}

TEST_F(LayoutTest, PackingPullsWordsUpUntilOneDoesNotFit) {
  set_margins(50, 50 + span("aa ") + 0.01f);
  type("aa aa aa");
  EXPECT_EQ(text(), "aa |aa |aa");
  const float second = line_y(1);
  set_margins(50, 50 + span("aa aa ") + 3);  // packing starts at the origin, not the edge
  text_line* first_l = first_line(block());
  titler_pack_lines(&t(), first_l, next_line(block(), first_l));
  EXPECT_EQ(text(), "aa aa |aa");
  EXPECT_NEAR(line_y(1), second, 0.01);
  EXPECT_NEAR(line_y(1), line_y(0) - 60, 0.01);
}

TEST_F(LayoutTest, JustifiedLinesMoveWithTheCursorGlued) {
  int j = kJustifyCentre;
  send_message(obj(block()), kMsgBlockSetJustification, nullptr, &j);
  type("ab");
  const extent e = bounds(obj(first_line(block())));
  // 360 is the middle of the margins 50 and 670.
  EXPECT_NEAR((e.min_x + e.max_x) / 2, 360, 1.0);
  expect_at(t().insertion_point, next_position(t().prev_letter));
}

TEST_F(LayoutTest, ScrollMarkerFollowsTheInsertionPoint) {
  camera* c = t().edit_camera;
  t().insertion_point = {-400, 300, 0};
  set_margins(-500, 670);
  EXPECT_EQ(titler_scroll_marker(&t()), 255);
  // The view's left edge lands 50 beyond the left margin, at -550. The camera sits in the middle
  // of the view, hence the half width.
  EXPECT_NEAR(position(&c->base.header).x, -500 - 50 + kW / 2.0f, 0.01);
  t().insertion_point = {1000, 300, 0};
  set_margins(50, 2000);
  const float right_before = position(&c->base.header).x + kW / 2.0f;
  EXPECT_EQ(titler_scroll_marker(&t()), 255);
  // The expected value comes to 1050, which is the insertion point's 1000 and 50 more.
  EXPECT_NEAR(position(&c->base.header).x + kW / 2.0f, right_before + (1050 - right_before), 0.01);
  // Nothing has moved since the last scroll, so a second call finds the marker in view and answers
  // 0.
  EXPECT_EQ(titler_scroll_marker(&t()), 0);
}

TEST(TabStop, StopsAreStrictlyRightOfXAndNoneBeyondTheMargin) {
  // Infinity stands for no stop, the answer for a tab size that is zero, negative, infinite or not
  // a number. Otherwise stops count from the left margin: from 60 the next is 50 + 150 = 200, from
  // exactly 200 it is 350, and from 10, left of the margin, it is the margin itself.
  const float inf = std::numeric_limits<float>::infinity();
  struct row {
    float x, left, right, size, stop;
  } rows[] = {
      {60, 50, 670, 150, 200},   {200, 50, 670, 150, 350},  {10, 50, 670, 150, 50},
      {500, 50, 650, 150, 650},  {650, 50, 650, 150, 650},  {600, 50, 640, 150, 650},
      {60, 50, 670, 0, inf},     {60, 50, 670, -1, inf},    {60, 50, 670, NAN, inf},
      {60, 50, 670, inf, inf},   {60, 50, 670, 1e-9f, 60},
  };
  for (const row& r : rows) {
    const float stop = titler_tab_stop(r.x, r.left, r.right, r.size);
    // Infinities are tested apart because the difference of two of them is not a number, which no
    // tolerance can hold.
    if (std::isinf(r.stop))
      EXPECT_TRUE(std::isinf(stop)) << r.size;
    else
      EXPECT_NEAR(stop, r.stop, 0.01) << r.x << " " << r.size;
  }
}

TEST_F(LayoutTest, TabSpacesToTheNextStopOrIsIgnored) {
  type("a\t");
  EXPECT_EQ(text(), "a ");
  EXPECT_NEAR(next_position(t().prev_letter).x, 200, 0.01);
  type("\t\t\t");
  // Three more tabs step over 350 and 500 to 650.
  EXPECT_NEAR(t().insertion_point.x, 650, 0.01);
  type("\t");  // the next stop, 800, lies beyond the right margin
  EXPECT_EQ(text(), "a    ");
  t().tab_size = 0;
  type("\t");
  EXPECT_EQ(text(), "a    ");
}

}  // namespace
}  // namespace orvane::testing_fixtures
