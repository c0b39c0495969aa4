/*
 * Types keys into a titler and checks the letters that result, above all accented and special
 * glyphs composed from several keys. A key is offered to titler_process_iso first and reaches
 * titler_process_keystroke only when that declines it. Alt+Backspace takes back the letter before
 * the cursor and arms it for the next key, and moving the cursor disarms it. Modifiers travel
 * through the global gl_input, not in the event.
 */
#include <gtest/gtest.h>

#include "core/key_codes.h"
#include "layout_fixture.h"
#include "letters/font_object.h"

namespace orvane::testing_fixtures {
namespace {

using namespace layout;

// The code comes back through the last argument and stays -1 if nothing writes it, so callers must
// rule out -1 before comparing.
int code_of(font* f, const char* glyph) {
  int code = -1;
  send_message(&f->base.header, kMsgFontGetCharCode, const_cast<char*>(glyph), &code);
  return code;
}

class KeystrokeTest : public LayoutTest {
 protected:
  // A key as the event pump delivers it, with the modifiers held.
  void press(int code, int modifiers = 0) {
    // Set for this one key and cleared afterwards, so no modifier leaks into the next press.
    gl_input.modifiers = modifiers;
    event e = {};
    e.keystroke = static_cast<int16_t>(code);
    if (!titler_process_iso(&t(), &e)) titler_process_keystroke(&t(), &e);
    gl_input.modifiers = 0;
    check_invariants();
  }
  int last_code() { return t().prev_letter ? t().prev_letter->character_code : -1; }
};

// The values are bit sums: Alt 1, Ctrl 2 and Shift 4, so all three held give 7.
constexpr int kAlt = 1, kAltCtrl = 3, kAltCtrlShift = 7, kShift = 4;

TEST_F(KeystrokeTest, CompositionArmedAndDisarmed) {
  font* f = t().current_font;
  struct row {
    const char* name;
    int first;   // typed, then taken back by Alt+Backspace; 0 for none
    int modifiers, key;
    const char* glyph;
  } rows[] = {
      {"Alt+Ctrl+Shift '>' alone", 0, kAltCtrlShift, '>', "/guilsinglright"},
      {"Alt+Ctrl '/' alone", 0, kAltCtrl, '/', "/fraction"},
      {"Alt+Ctrl grave alone", 0, kAltCtrl, '`', "/grave"},
      {"'a' then Alt+Ctrl grave", 'a', kAltCtrl, '`', "/agrave"},
      {"'A' then Alt+Ctrl grave", 'A', kAltCtrl, '`', "/Agrave"},
      {"'A' then Alt+Ctrl+Shift ')'", 'A', kAltCtrlShift, ')', "/Aring"},
      {"'T' then Shift 'M'", 'T', kShift, 'M', "/trademark"},
      {"'1' then '4' without modifiers", '1', 0, '4', "/onequarter"},
      {"the first of two twin rows wins", 0, kAltCtrl, 'i', "/circumflex"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const int wanted = code_of(f, r.glyph);
    ASSERT_NE(wanted, -1) << r.glyph;
    if (r.first) {
      press(r.first);
      press(8, kAlt);
    }
    // Letters of earlier rows stay in the text, so the count is relative. It is taken after the
    // first letter was taken back: a composed pair adds one letter, not two.
    const size_t before = letters().size();
    press(r.key, r.modifiers);
    EXPECT_EQ(last_code(), wanted);
    EXPECT_EQ(letters().size(), before + 1);
  }
}

TEST_F(KeystrokeTest, AMovedCursorDisarmsAndTheKeyGoesInPlain) {
  press('a');
  press('b');
  press(8, kAlt);  // takes the 'b' back
  // The text is "a" with the b still armed. Leaving that spot drops the b, and the next key goes
  // in as a plain e, giving "ea".
  place_cursor(0);
  press('e', kAltCtrl);
  EXPECT_EQ(text(), "ea");
  // Disarmed now: the single-key row applies again.
  press('e', kAltCtrl);
  EXPECT_EQ(t().prev_letter->character_code, code_of(t().current_font, "/acute"));
}

// Home and End take the cursor to the ends of its line (before the line's
// carriage return), where typing goes; Delete takes the letter after the
// cursor and leaves the one before.
TEST_F(KeystrokeTest, HomeEndAndDeleteWorkAroundTheCursor) {
  // The cursor index counts the carriage return, shown as "^|", as one letter: in "ab^|cd", 2 is
  // before the return, 3 before the c and 5 the end. The typed X marks where the cursor ended up.
  const struct {
    const char* name;
    size_t cursor;
    std::vector<int> keys;
    const char* text;
  } cases[] = {
      {"Home on the first line", 1, {kKeyHome, 'X'}, "Xab^|cd"},
      {"End before the carriage return", 0, {kKeyEnd, 'X'}, "abX^|cd"},
      {"Home on the last line", 5, {kKeyHome, 'X'}, "ab^|Xcd"},
      {"End of the last line", 3, {kKeyEnd, 'X'}, "ab^|cdX"},
      {"Delete the letter after", 0, {kKeyDelete, 'X'}, "Xb^|cd"},
      {"Delete twice mid-line", 3, {kKeyDelete, kKeyDelete, 'X'}, "ab^|X"},
      {"Delete at the very end takes nothing", 5, {kKeyDelete}, "ab^|cd"},
      {"Delete the carriage return joins the lines", 2, {kKeyDelete}, "abcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows share one titler, so each first empties it by backspacing from the end.
    while (!letters().empty()) {
      place_cursor(letters().size());
      press(8);
    }
    for (int k : {int{'a'}, int{'b'}, 13, int{'c'}, int{'d'}}) press(k);
    ASSERT_EQ(text(), "ab^|cd");
    place_cursor(c.cursor);
    for (int k : c.keys) press(k);
    EXPECT_EQ(text(), c.text);
  }
}

// A marked run goes whole with Delete, as with Backspace.
TEST_F(KeystrokeTest, DeleteTakesAMarkedRunWhole) {
  for (int k : {'a', 'b', 'c', 'd'}) press(k);
  std::vector<letter*> all = letters();
  t().mark_first = all[1];
  t().mark_last = all[2];
  // The cursor is behind the d, where Delete alone takes nothing, so only the marks can remove b
  // and c.
  press(kKeyDelete);
  EXPECT_EQ(text(), "ad");
}

TEST_F(KeystrokeTest, AltBackspaceWithNothingBeforeArmsNothing) {
  press(8, kAlt);
  EXPECT_EQ(text(), "");
  press('e', kAltCtrl);
  EXPECT_EQ(last_code(), code_of(t().current_font, "/acute"));
}

TEST_F(KeystrokeTest, ModifierCodesInsertNothingAndKeepTheArming) {
  press('a');
  press(8, kAlt);
  press(1005);
  press('`', kAltCtrl);
  // Getting /agrave shows that the a stayed armed across code 1005.
  EXPECT_EQ(last_code(), code_of(t().current_font, "/agrave"));
  EXPECT_EQ(letters().size(), 1u);
}

TEST_F(KeystrokeTest, AGlyphTheFontLacksTypesNothing) {
  // A failed composition is code -1: it must not wrap into the font as 255.
  event e = {};
  e.keystroke = -1;
  titler_process_keystroke(&t(), &e);
  EXPECT_EQ(text(), "");
  EXPECT_EQ(titler_new_letter(&t(), 256), nullptr);
  EXPECT_EQ(titler_new_letter(&t(), -1), nullptr);
}

TEST_F(KeystrokeTest, TrailingWhiteSpace) {
  EXPECT_EQ(titler_trailing_white_space(&t(), nullptr), 255);
  // The letters are a, b, blank, hyphen, blank, return. The hyphen counts as white space here:
  // starting on it or on the blank before it gives 255, while starting on the b gives 0.
  type("ab - \r");
  std::vector<letter*> all = letters();
  EXPECT_EQ(titler_trailing_white_space(&t(), all[1]), 0);
  EXPECT_EQ(titler_trailing_white_space(&t(), all[2]), 255);
  EXPECT_EQ(titler_trailing_white_space(&t(), all[3]), 255);
}

TEST_F(KeystrokeTest, EveryTypedLetterGetsAnAgentThatPicksItIntoNextLetter) {
  type("ab");
  int agents = 0;
  for (demon* k = t().event_demon->first_kid; k; k = k->next_sibling) {
    auto* a = static_cast<agent*>(k);
    if (a->type == 1) {
      ++agents;
      // The agent holds the address of next_letter itself, so a pick through it lands in that
      // field.
      EXPECT_EQ(a->selection, reinterpret_cast<object**>(&t().next_letter));
    }
  }
  EXPECT_EQ(agents, 2);
  // Deleting a letter takes its agent along.
  type("\b");
  agents = 0;
  for (demon* k = t().event_demon->first_kid; k; k = k->next_sibling)
    if (static_cast<agent*>(k)->type == 1) ++agents;
  EXPECT_EQ(agents, 1);
}

}  // namespace
}  // namespace orvane::testing_fixtures
