// Text and number fields: string demons, edit strings, edit values, value
// demons, value sliders and the value entry dialogs.

#include <random>

#include "core/key_codes.h"
#include "widget_test_support.h"

namespace widgettest {
namespace {

using Fields = WidgetTest;

// The text seen at each accept callback, in order. The size tells how often the callback ran,
// which matters as much as the contents.
std::vector<std::string> texts;
// The field that note_text reads. Each call of field() points it at the newest one, so accepts are
// recorded correctly only for the field made last.
edit_string_demon* watched_field = nullptr;
void note_text(void*) { texts.push_back(watched_field->text); }

// Makes a field of up to 255 letters that reports to note_text. The log is emptied after the field
// is made, so a test sees only what its own steps cause.
edit_string_demon* field(demon* window, int w = 200, const char* text = "") {
  edit_string_demon* f = add_edit_string_demon_menu(window, "Name:", text, 1, 20, 20, w, 30, 255, note_text, nullptr);
  watched_field = f;
  texts.clear();
  return f;
}

void type(demon* f, const std::string& keys) {
  // Without the cast a letter above 127 could become a negative key code where char is signed.
  for (char c : keys) WidgetTest::key(f, static_cast<unsigned char>(c));
}

// Follows one text through its edits and shows that the callback waits for Enter: typing and
// deleting leave the log empty.
TEST_F(Fields, TypingInsertsReplacesSelectionsAndDeletes) {
  edit_string_demon* f = field(window);
  holdFocusStringWidget(f);
  type(f, "abc");
  EXPECT_STREQ(f->text, "abc");
  EXPECT_EQ(f->cursor, 3);
  // Both selection ends are inclusive: 0 to 1 covers "ab", so typing X over "abc" leaves "Xc" with
  // the cursor after the X.
  f->selection_start = 0;
  f->selection_end = 1;
  type(f, "X");
  EXPECT_STREQ(f->text, "Xc");
  EXPECT_EQ(f->cursor, 1);
  key(f, 8);
  EXPECT_STREQ(f->text, "c");
  EXPECT_EQ(f->cursor, 0);
  key(f, 8);  // at the start: nothing before the cursor
  EXPECT_STREQ(f->text, "c");
  EXPECT_TRUE(texts.empty());
  // The first Enter reports the text and gives up the keyboard, so the second has no effect and
  // the log holds a single entry.
  key(f, 13);
  key(f, 13);  // no longer the keyboard client: ignored
  EXPECT_EQ(texts, std::vector<std::string>{"c"});
  EXPECT_EQ(window->keyboard_client, nullptr);
}

// Home and End move the cursor to either end of the text, where typing then
// goes; Delete takes the letter after the cursor (or the selection), never
// the one before it.
TEST_F(Fields, HomeEndAndDeleteWorkAroundTheCursor) {
  // The keys of each case follow "abcd", so the cursor starts at 4. In the middle case Home and X
  // give "Xabcd" with the cursor at 1, and two deletes then take a and b.
  const struct {
    const char* name;
    std::vector<int> keys;
    const char* text;
    int cursor;
  } cases[] = {
      {"Home, then typing goes in front", {kKeyHome, 'X'}, "Xabcd", 1},
      {"End after Home, then typing appends", {kKeyHome, kKeyEnd, 'X'}, "abcdX", 5},
      {"Delete at the start takes the first letter", {kKeyHome, kKeyDelete}, "bcd", 0},
      {"Delete twice in the middle", {kKeyHome, 'X', kKeyDelete, kKeyDelete}, "Xcd", 1},
      {"Delete at the end takes nothing", {kKeyDelete}, "abcd", 4},
      {"Backspace still takes the letter before", {kKeyHome, 'X', 8}, "abcd", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    edit_string_demon* f = field(window);
    holdFocusStringWidget(f);
    type(f, "abcd");
    for (int k : c.keys) key(f, k);
    EXPECT_STREQ(f->text, c.text);
    EXPECT_EQ(f->cursor, c.cursor);
    // The field still has the keyboard and an edit not accepted with Enter, which would raise a
    // question when it goes away. This setting accepts the edit without asking.
    f->accept_mode = 1;
    send_message(f, kMsgDestroy);
  }
  // A selection goes whole, as with Backspace.
  edit_string_demon* f = field(window);
  holdFocusStringWidget(f);
  type(f, "abcd");
  f->selection_start = 1;
  f->selection_end = 2;
  key(f, kKeyDelete);
  EXPECT_STREQ(f->text, "ad");
  EXPECT_EQ(f->cursor, 1);
  // Without the keyboard the keys do nothing.
  key(f, 13);
  key(f, kKeyHome);
  key(f, kKeyDelete);
  EXPECT_STREQ(f->text, "ad");
}

// In a text wider than its field, Home shows the start and End the end; a
// number field takes the keys too.
TEST_F(Fields, HomeAndEndScrollALongTextAndReachNumberFields) {
  edit_string_demon* f = field(window, 120);
  holdFocusStringWidget(f);
  type(f, std::string(60, 'w'));
  // Stops the test if the text did not scroll, since Home would then have nothing to prove.
  ASSERT_GT(f->first_visible, 0);
  key(f, kKeyHome);
  EXPECT_EQ(f->cursor, 0);
  EXPECT_EQ(f->first_visible, 0);
  EXPECT_EQ(f->marker_offset, 0);
  key(f, kKeyEnd);
  EXPECT_EQ(f->cursor, 60);
  EXPECT_GT(f->first_visible, 0);
  // The width left for text is the box less the label and 8 pixels; the cursor mark must lie
  // within it.
  EXPECT_LE(f->marker_offset, f->box[2] - f->label_width - 8);
  f->accept_mode = 1;
  send_message(f, kMsgDestroy);
  edit_value_demon* v = add_float_edit_value_demon_menu(window, 20, 100, 200, 30, 0, 1000, 125, "Size:", 1, nullptr,
                                                        nullptr, 0);
  holdFocusStringWidget(v);
  // From "125", Home and Delete leave "25", and End with a typed 0 makes "250". Enter is never
  // pressed, so this checks the text and not the value.
  key(v, kKeyHome);
  key(v, kKeyDelete);
  key(v, kKeyEnd);
  key(v, '0');
  EXPECT_STREQ(v->text, "250");
}

// Sending keys to a field is not enough; it takes them only after holdFocusStringWidget has made
// it the keyboard client.
TEST_F(Fields, KeysNeedTheKeyboard) {
  edit_string_demon* f = field(window);
  type(f, "abc");
  EXPECT_STREQ(f->text, "");
}

// With inclusive ends, selecting all of an empty text would run from 0 to -1. The field reports -1
// for both, its mark for no selection, and the next letter is inserted normally.
TEST_F(Fields, SelectingAllOfAnEmptyFieldSelectsNothing) {
  edit_string_demon* f = field(window);
  edit_string_select_all(f);
  EXPECT_EQ(f->selection_start, -1);
  EXPECT_EQ(f->selection_end, -1);
  holdFocusStringWidget(f);
  type(f, "a");
  EXPECT_STREQ(f->text, "a");
}

// A text of 300 letters exceeds the limit of 255. Setting it fails with 0 and an error line, the
// old text stays whole, and no accept is reported. The string demon, set by message, also keeps
// its old text.
TEST_F(Fields, TextsThatDoNotFitAreRefusedNotCut) {
  edit_string_demon* f = field(window, 200, "keep");
  const std::string path(300, 'p');
  testing::internal::CaptureStderr();
  EXPECT_EQ(edit_string_demon_set_string(f, nullptr, path.c_str(), 1), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: "), std::string::npos);
  EXPECT_STREQ(f->text, "keep");
  EXPECT_TRUE(texts.empty());
  string_demon* s = add_string_demon_menu(window, "s", "old", 1, 20, 100, 200, 30, nullptr, nullptr);
  testing::internal::CaptureStderr();
  send_message(s, kMsgSetValue, nullptr, const_cast<char*>(path.c_str()));
  testing::internal::GetCapturedStderr();
  EXPECT_STREQ(s->text, "old");
}

// 300 typed characters: typing stops at 255, the window keeps the cursor in
// view, and Enter reports the whole text.
// With the cursor at the end, re-fitting keeps the end in view: the text
// before the cursor starts as late as it must and fits the field.
TEST_F(Fields, StackingBothSidesAtTheEndKeepsTheEndInView) {
  struct fit_case {
    int typed;
    bool scrolled;
  } cases[] = {{2, false}, {60, true}};
  for (const fit_case& c : cases) {
    edit_string_demon* f = field(window, 120);
    holdFocusStringWidget(f);
    type(f, std::string(static_cast<size_t>(c.typed), 'w'));
    ASSERT_EQ(f->cursor, c.typed);
    // Spoils the window on purpose, so the call below has to work out the first visible letter
    // again and cannot pass by leaving a good one alone.
    f->first_visible = 0;
    edit_string_demon_stack_left_right(f);
    const int area = f->box[2] - f->label_width - 8;
    // The last visible index is inclusive as well: 60 letters with the end in view give 59.
    EXPECT_EQ(f->last_visible, c.typed - 1) << c.typed;
    EXPECT_EQ(f->first_visible > 0, c.scrolled) << c.typed;
    EXPECT_GT(f->marker_offset, 0) << c.typed;
    EXPECT_LE(f->marker_offset, area) << c.typed;
    const int first = f->first_visible, offset = f->marker_offset;
    edit_string_demon_stack_left_right(f);  // a second fit changes nothing
    EXPECT_EQ(f->first_visible, first) << c.typed;
    EXPECT_EQ(f->marker_offset, offset) << c.typed;
    f->accept_mode = 1;
    send_message(f, kMsgDestroy);
  }
}

// End, and a text set with the cursor at its end, show the longest tail
// that fits: letters of mixed widths, and the tail one letter longer does
// not fit.
TEST_F(Fields, TheEndShowsTheLongestTailThatFits) {
  std::string text;
  // Since i * 7 mod 5 runs through 0, 2, 4, 1, 3, the five letters repeat as i, m, l, W and a full
  // stop. Narrow and wide letters alternate, so a fit that assumed one average width would miss.
  for (int i = 0; i < 90; ++i) text += "iWm.l"[i * 7 % 5];
  // Measures the text from a given letter to the end in the field's own font, independently of the
  // offsets the field computed.
  const auto tail_width = [](const edit_string_demon* f, int from) {
    int16_t extent[2] = {0, 0};
    gl_inq_text_extent(f->text + from, extent, f->font);
    return static_cast<int>(extent[0]);
  };
  for (const bool typed : {true, false}) {
    edit_string_demon* f = field(window, 150);
    if (typed) {
      holdFocusStringWidget(f);
      type(f, text);
      key(f, kKeyHome);
      key(f, kKeyEnd);
    } else {
      // The second way to the same view: no keyboard and no keys, only the request that a newly
      // set text puts the cursor at its end.
      f->cursor_at_end = 1;
      edit_string_demon_set_string(f, nullptr, text.c_str(), 0);
    }
    const int area = f->box[2] - f->label_width - 8;
    // Also protects the check on the letter before, whose index would be -1 if nothing had
    // scrolled.
    ASSERT_GT(f->first_visible, 0) << typed;
    EXPECT_LE(tail_width(f, f->first_visible), area) << typed;
    // Together with the line above this fixes the start exactly: the tail fits, and one more
    // letter in front would not.
    EXPECT_GT(tail_width(f, f->first_visible - 1), area) << typed;
    f->accept_mode = 1;
    send_message(f, kMsgDestroy);
  }
}

// Of 300 letters 255 are kept, and 50 backspaces leave 205. As the cursor moves back, the first
// visible letter must never end up after it, or the cursor would be out of view.
TEST_F(Fields, LongTextsStopAtTheFieldAndScroll) {
  edit_string_demon* f = field(window, 200);
  holdFocusStringWidget(f);
  type(f, std::string(300, 'w'));
  EXPECT_EQ(f->length, 255);
  EXPECT_EQ(f->cursor, 255);
  EXPECT_GT(f->first_visible, 0);
  EXPECT_LE(f->marker_offset, f->box[2] - f->label_width - 8);
  for (int i = 0; i < 50; ++i) key(f, 8);
  EXPECT_EQ(f->length, 205);
  EXPECT_LE(f->first_visible, f->cursor);
  key(f, 13);
  EXPECT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].size(), 205u);
}

// Tab does two things in turn: it accepts the first field, as the log shows, and gives the linked
// field the keyboard. That field's "target" is selected from 0 to 5, all six letters, so typing
// would replace it.
TEST_F(Fields, TabAcceptsAndMovesTheKeyboardWithTheWholeTextSelected) {
  edit_string_demon* a = field(window);
  edit_string_demon* b = add_edit_string_demon_menu(window, "b", "target", 1, 20, 100, 200, 30, 255, nullptr, nullptr);
  edit_string_demon_tab_key_direct(a, b);
  holdFocusStringWidget(a);
  type(a, "x");
  key(a, 9);
  EXPECT_EQ(texts, std::vector<std::string>{"x"});
  EXPECT_EQ(window->keyboard_client, b);
  EXPECT_EQ(b->selection_start, 0);
  EXPECT_EQ(b->selection_end, 5);
}

// Losing the keyboard with an unaccepted edit asks; the prompt names the
// label without its colon.
TEST_F(Fields, LeavingAnEditAsksWhetherToAcceptIt) {
  // N puts back "old" without a callback; Y keeps "new" and reports it once.
  for (const char* button : {"N", "Y"}) {
    edit_string_demon* f = field(window, 200, "old");
    edit_string_demon* other = add_edit_string_demon_menu(window, "o", "", 1, 20, 100, 200, 30, 255, nullptr, nullptr);
    holdFocusStringWidget(f);
    f->selection_start = 0;
    f->selection_end = 2;
    type(f, "new");
    // The answer is scripted before the keyboard moves, because the question comes up inside the
    // holdFocusStringWidget call below and is answered there.
    script::start({[&] {
      click_button("Yes/No: You did not press enter to accept \"new\" for \"Name\".  Do you want to accept it now?",
                   button);
    }});
    holdFocusStringWidget(other);
    EXPECT_STREQ(f->text, button[0] == 'Y' ? "new" : "old");
    EXPECT_EQ(texts.size(), button[0] == 'Y' ? 1u : 0u);
    send_message(f, kMsgDestroy);
    send_message(other, kMsgDestroy);
  }
}

// A seeded run of keys, clicks and drags on fields of several widths keeps
// the cursor, the selection and the visible window inside the text.
TEST_F(Fields, RandomEditingStaysInsideTheText) {
  std::mt19937 random(1234);
  for (int width : {60, 150, 400}) {
    edit_string_demon* f = add_edit_string_demon_menu(window, "F", "", 1, 20, 200, width, 30, 255, nullptr, nullptr);
    holdFocusStringWidget(f);
    const int x0 = f->box[0], x1 = f->box[0] + f->box[2], y = f->box[1] + 10;
    for (int step = 0; step < 400; ++step) {
      // Of ten outcomes, 0 sends an editing key, 1 to 5 a letter, 6 and 7 a drag, 8 a single mouse
      // event, and 9 takes the keyboard back if it was lost.
      const int what = static_cast<int>(random() % 10);
      if (what < 6) {
        static const int kEditKeys[] = {8, kKeyDelete, kKeyHome, kKeyEnd};
        key(f, what == 0 ? kEditKeys[random() % 4] : static_cast<int>('a' + random() % 26));
      } else if (what < 8) {
        // Positions reach 40 pixels beyond the box on either side, so drags also start and end
        // outside the text.
        const int x = x0 - 40 + static_cast<int>(random() % (x1 - x0 + 80));
        at(f, 38, x, y);
        at(f, 45, x0 - 40 + static_cast<int>(random() % (x1 - x0 + 80)), y);
        at(f, 37, x, y);
      } else if (what == 8) {
        at(f, 56, x0 + static_cast<int>(random() % (x1 - x0)), y);
      } else if (!edit_string_holds_keyboard(f)) {
        holdFocusStringWidget(f);
      }
      ASSERT_GE(f->cursor, 0) << width << " step " << step;
      ASSERT_LE(f->cursor, f->length) << width << " step " << step;
      ASSERT_GE(f->first_visible, 0);
      ASSERT_LE(f->first_visible, f->length);
      // A negative start means no selection. Otherwise the end is inclusive and must stay below
      // the length, while the cursor may equal it.
      if (f->selection_start >= 0) {
        ASSERT_LE(f->selection_start, f->selection_end);
        ASSERT_LT(f->selection_end, f->length) << width << " step " << step;
      }
    }
    f->accept_mode = 1;  // no prompt on the way out
    send_message(f, kMsgDestroy);
  }
}

// ---- string demons ----

TEST_F(Fields, StringDemonsReplaceAppendAndRestore) {
  int accepted = 0;
  string_demon* s = add_string_demon_menu(window, "s", "old", 1, 20, 20, 300, 30, counter::hit, &accepted);
  at(s, 43, s->box[0] + 5, s->box[1] + 5);
  key(s, 'x');
  EXPECT_STREQ(s->text, "x");
  at(s, 44, s->box[0] + 5, s->box[1] + 5);
  EXPECT_STREQ(s->text, "old");
  at(s, 43, s->box[0] + 5, s->box[1] + 5);
  at(s, 38, s->box[0] + 5, s->box[1] + 5);
  key(s, '!');
  key(s, 13);
  EXPECT_STREQ(s->text, "old!");
  counter c;
  (void)c;
}

// ---- number fields ----

std::vector<float> values;
// The callback gets a pointer to the number, and the number is copied at once, so the list shows
// what was reported at each call even if the field changes later.
void note_value(void* p) { values.push_back(*static_cast<float*>(p)); }

// Keys are filtered as they are typed, so "15x0" becomes 150; the range is applied only at Enter,
// which sets 100, says so and reports the limited value. The message drops the label's colon.
TEST_F(Fields, EditValuesLimitEntriesAndSayWhy) {
  setQuibBatchMode();  // the range message goes to standard error
  edit_value_demon* f = add_float_edit_value_demon_menu(window, 20, 20, 200, 30, 0, 100, 5, "Size:", 1, note_value,
                                                        nullptr, 0);
  values.clear();
  holdFocusStringWidget(f);
  edit_string_select_all(f);
  type(f, "15x0");  // x is not a number key
  testing::internal::CaptureStderr();
  key(f, 13);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: 150 exceeds maximum 100 of \"Size\".  \"Size\" set to 100. \n");
  EXPECT_STREQ(f->text, "100");
  EXPECT_EQ(values, std::vector<float>{100});
  holdFocusStringWidget(f);
  // The whole text is selected, so a single accepted letter would wipe it out. Refused keys must
  // therefore be dropped before the selection is replaced.
  edit_string_select_all(f);
  type(f, "nan");  // none of it is a number key: the text stays
  EXPECT_STREQ(f->text, "100");
}

// Minimum and maximum are both 0, which here sets no limit: 3.5 and 9 are accepted. Adding 1.5 to
// 2 reports 3.5 once. A disabled field ignores a set but still follows an update.
TEST_F(Fields, EditValueSetsSkipTheSenderAndAddToAdds) {
  edit_value_demon* f = add_float_edit_value_demon_menu(window, 20, 20, 200, 30, 0, 0, 2, "v", 1, note_value,
                                                        nullptr, 0);
  values.clear();
  // The amount to add is passed as a double, while the set and update messages below pass a float.
  double inc = 1.5;
  send_message(f, kMsgEditValueAddTo, nullptr, &inc);
  EXPECT_EQ(f->value, 3.5f);
  EXPECT_EQ(values, std::vector<float>{3.5f});
  send_message(f, kMsgEditValueDisable);
  float nine = 9;
  send_message(f, kMsgSetValue, nullptr, &nine);
  EXPECT_EQ(f->value, 3.5f);
  send_message(f, kMsgUpdateValue, nullptr, &nine);
  EXPECT_EQ(f->value, 9.0f);
}

TEST_F(Fields, FormatAndParseFunctions) {
  char text[64];
  val_to_boolstring(0, text);
  EXPECT_STREQ(text, "OFF");
  val_to_boolstring(0.5, text);
  EXPECT_STREQ(text, "ON");
  // Starts at neither 0 nor 1, so the result must have been written by the call. The unfinished
  // "Of" already counts as off.
  float v = 5;
  boolstring_to_val("Of", &v);
  EXPECT_EQ(v, 0.0f);
  boolstring_to_val("ON", &v);
  EXPECT_EQ(v, 1.0f);
  // Integer texts are limited to 10000000 either way, both when formatting and when parsing.
  val_to_intstring(123456789, text);
  EXPECT_STREQ(text, "10000000");
  intstring_to_val("-99999999", &v);
  EXPECT_EQ(v, -10000000.0f);
  // These tests answer 255 for yes and 0 for no, so callers should not compare the result with 1.
  // A text that starts with digits is not a name.
  EXPECT_EQ(is_a_name("12abc"), 0);
  EXPECT_EQ(is_a_name("abc"), 255);
  EXPECT_EQ(is_a_vector("1 2 3"), 255);
}

// Unlike the edit value, which moves 150 to its maximum, this field drops a bad entry and keeps
// the old number. The callback still runs: 12.5 is above 10 and "nan" is no number, so both report
// 3 before 7 is taken.
TEST_F(Fields, ValueDemonsDropOutOfRangeAndNonFiniteEntries) {
  value_demon* f = add_float_value_demon_menu(window, 20, 20, 200, 30, 0, 10, 3, "v", 1, note_value, nullptr);
  values.clear();
  for (const char* typed : {"12.5", "nan", "7"}) {
    at(f, 43, f->box[0] + 5, f->box[1] + 5);
    for (const char* c = typed; *c; ++c) key(f, *c);
    key(f, 13);
  }
  EXPECT_EQ(values, (std::vector<float>{3, 3, 7}));
  EXPECT_STREQ(f->text, "7.000");
  float twenty = 20;
  values.clear();
  send_message(f, kMsgSetValue, nullptr, &twenty);
  EXPECT_EQ(f->value, 7.0f);
  // The callback is handed the sender's number even though the field refused it, so a listener can
  // see 20 while the value is still 7.
  EXPECT_EQ(values, std::vector<float>{20});  // the pointer set received
}

TEST_F(Fields, ValueSlidersMoveEachOther) {
  // Of the total width of 300 the slider takes 200, which leaves the number field 100 and starts
  // the slider 100 pixels to its right.
  edit_value_demon* f = add_value_slider(window, 20, 20, 300, 30, 200, "v", 0, 0, 10, 2, nullptr, nullptr, note_value,
                                         nullptr, 0);
  auto* s = static_cast<slider*>(f->user_data);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(f->box[2], 100);
  EXPECT_EQ(s->box[0] - f->box[0], 100);
  values.clear();
  at(s, 38, s->box[0] + 100, s->box[1] + 10);
  at(s, 37, s->box[0] + 100, s->box[1] + 10);
  // Press and release together report once, not once each, and the field has taken over the
  // slider's value by then.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(f->value, s->value);
  float eight = 8;
  values.clear();
  // An update from the program moves the slider along with the field but calls nobody back, so a
  // callback that updates the widget cannot set itself off again.
  updateWidgetValue(f, &eight);
  EXPECT_EQ(s->value, 8.0f);
  EXPECT_TRUE(values.empty());
  // The field takes its slider with it, so callers destroy only the field.
  send_message(f, kMsgDestroy);
  EXPECT_TRUE(s->flags & kFlagDeleted);
}

// ---- value entry dialogs ----

TEST_F(Fields, AskStringHonoursTheBufferAndLeavesItOnQuit) {
  struct ask_case {
    std::string typed;
    bool quit;
    int size;
    int answer;
    const char* buffer;
  };
  const ask_case cases[] = {{"caption", false, 64, 1, "caption"},
                            {"caption", true, 64, 0, "keep"},
                            {"toolong", false, 4, 0, "keep"}};
  for (const ask_case& c : cases) {
    char buffer[64] = "keep";
    gl_set_valuator(300, 300);
    // The steps are queued before ask_string is called, since that call returns only once the
    // dialog has been answered. The first types the text, the second presses Enter or quits.
    script::start({[&] {
                     point_into_top_window();
                     type_keys(c.typed);
                   },
                   [&] {
                     if (!c.quit) {
                       type_keys("\r");
                       return;
                     }
                     // The dialog is the first child of the root while it is open. Its quit button
                     // is found by class, because the dialog hands out no pointer to it.
                     auto* w = static_cast<demon*>(inq_demon_god()->first_kid);
                     for (demon* k = w->first_kid; k; k = k->next_sibling)
                       if (k->cls == Toggleswitch_Class) click(k->box[0] + 20, k->box[1] + 20);
                   }});
    testing::internal::CaptureStderr();
    EXPECT_EQ(ask_string("Caption:", buffer, c.size), c.answer) << c.typed;
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(buffer, c.buffer);
  }
}

TEST_F(Fields, AskIntegerLimitsComplainsAndAsksAgain) {
  // The returned step runs after this function has ended, so it holds its own copy of the keys and
  // not a reference.
  auto enter = [](const std::string& keys) {
    return [keys] {
      point_into_top_window();
      type_keys(keys + "\r");
    };
  };
  // 0 is below the minimum of 1, so the dialog complains; Y leads back to the entry, where 7 is
  // accepted.
  script::start({enter("0"), [] { click_button("Yes/No: Value 0 is less than minimum of 1.  Please re-enter.", "Y"); },
                 enter("7")});
  // Lies outside 1 to 10, so a result left unwritten would show.
  int out = -1;
  EXPECT_EQ(askInteger("Count:", &out, 5, 1, 10), 1);
  EXPECT_EQ(out, 7);
}

}  // namespace
}  // namespace widgettest
