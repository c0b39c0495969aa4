// The LED font and value demon, edit time fields in both displays, the
// time widget with its switch, and the multi-value row.

#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/smpte.h"
#include "widget_test_support.h"

namespace widgettest {
namespace {

// Fields take the SMPTE rate in force when they are made: every case starts
// at 30 frames a second, whatever rate an earlier case left.
class TimeFields : public WidgetTest {
 protected:
  // The rate is set before the base fixture builds the toolkit and window, so nothing made there
  // can take over an earlier rate.
  void SetUp() override {
    set_smpte_frame_rate(30);
    WidgetTest::SetUp();
  }
  // The rate is not part of the toolkit that is torn down here, so it is put back separately for
  // whatever runs next.
  void TearDown() override {
    WidgetTest::TearDown();
    set_smpte_frame_rate(30);
  }
};

int frames_seen = 0;
int calls = 0;
// The field hands its callback a pointer to a float even though it counts frames; the cast drops
// any fraction.
void note_frames(void* value) {
  ++calls;
  frames_seen = static_cast<int>(*static_cast<float*>(value));
}

// Makes a field that already holds the keyboard focus, so keys can be sent to it at once. The call
// count starts again here but frames_seen keeps its last value: read it only after an Enter. Note
// that value comes before min and max here, but after them in the call below.
edit_time_demon* time_field(demon* window, int timecode, int value = 0, int min = 0, int max = 1000000) {
  calls = 0;
  auto* f = static_cast<edit_time_demon*>(
      addTimeCodeEditor(window, 20, 20, 400, 30, "Start:", min, max, value, note_frames, nullptr, 0, timecode));
  holdFocusStringWidget(f);
  return f;
}

// Sends the keys straight to the demon, past the input queue. The cast keeps characters above 127
// from arriving as negative key codes.
void type(demon* f, const std::string& keys) {
  for (char c : keys) WidgetTest::key(f, static_cast<unsigned char>(c));
}

// A press over character cell `cell` of the time text.
void click_cell(edit_time_demon* f, int cell) {
  // Cells are 16 pixels wide and start right after the label; the extra 3 lands inside the cell
  // instead of on its edge. Cell 5 is pressed 83 pixels past the label.
  WidgetTest::at(f, 38, f->box[0] + f->label_width + 16 * cell + 3, f->box[1] + 5);
}

TEST_F(TimeFields, LedFontHasTheSegmentGlyphsOnly) {
  load_led_font();
  // A second load must leave the same usable entry behind, since several widgets may ask for the
  // font.
  load_led_font();
  const font_entry* led = gl_inquire_font(18);
  EXPECT_STREQ(led->name, "led font");
  EXPECT_EQ(led->loaded, 255);
  int16_t extent[2];
  EXPECT_EQ(inquire_led_font_size("12:34", extent), 5);
  // Five glyphs of 16 pixels each make 80; the colon is as wide as a digit.
  EXPECT_EQ(extent[0], 80);
  EXPECT_EQ(extent[1], 16);
  // A letter draws nothing and leaves the position; a digit advances 16.
  gl_set_win(window->window);
  gfx::cmov2i(140, 140);
  gl_select_font(18);
  int16_t start = 0, x = 0, y = 0;
  gfx::getcpos(&start, &y);
  gfx::charstr("A");
  gfx::getcpos(&x, &y);
  EXPECT_EQ(x, start);
  gfx::charstr("8:");
  gfx::getcpos(&x, &y);
  EXPECT_EQ(x, start + 32);
}

TEST_F(TimeFields, LedValueDemonTakesItsLabelWidthInTheUiFont) {
  value_demon* v = led_create_value_demon(nullptr, nullptr, nullptr, nullptr, 0, 10, 3, "Count:", 1, 50, 100, 30);
  EXPECT_EQ(v->font, 18);
  EXPECT_EQ(v->label_width, 50);  // font 1 asked: the given width stays
  // With font 5 asked for, the given width of 50 gives way to the label's extent measured in font
  // 1 plus 8 pixels, not its extent in the LED font the value is drawn with.
  value_demon* w = led_create_value_demon(nullptr, nullptr, nullptr, nullptr, 0, 10, 3, "Count:", 5, 50, 100, 30);
  int16_t extent[2];
  gl_inq_text_extent("Count:", extent, 1);
  EXPECT_EQ(w->label_width, extent[0] + 8);
  EXPECT_EQ(v->cls, Led_Value_Demon_Class);
}

TEST_F(TimeFields, DigitsShiftInAfterADoubleClick) {
  // 4000 frames show as 00:02:13:10. None of that may remain once the first digit is typed after
  // the double click.
  edit_time_demon* f = time_field(window, 1, 4000);
  send_message(f, kMsgButton1DoubleClick, nullptr, nullptr);
  type(f, "123");
  EXPECT_STREQ(f->text, "00:00:01:23");
  // Enter accepts the text: 1 second and 23 frames are 1 * 30 + 23 = 53. The single call shows
  // that the three digits before it reported nothing.
  key(f, 13);
  EXPECT_EQ(frames_seen, 53);
  EXPECT_EQ(calls, 1);
  int got = 0;
  send_message(f, kMsgGetValue, nullptr, &got);
  EXPECT_EQ(got, 53);
}

// A whole timecode typed after a double click stands as typed at every
// rate, the colons skipped: digits on their way through a tens place are
// neither corrected nor carried; what is accepted is carried over.
TEST_F(TimeFields, AWholeTimecodeTypedAfterADoubleClickStandsAtEveryRate) {
  struct whole {
    int rate;
    const char* typed;
    const char* text;      // before Enter
    int frames;            // accepted
    const char* accepted;  // shown after Enter
  } cases[] = {{24, "00:00:03:00", "00:00:03:00", 72, "00:00:03:00"},
               {25, "00:00:03:00", "00:00:03:00", 75, "00:00:03:00"},
               {30, "00:00:03:00", "00:00:03:00", 90, "00:00:03:00"},
               {30, "01:02:03:04", "01:02:03:04", ((60 + 2) * 60 + 3) * 30 + 4, "01:02:03:04"},
               {25, "300", "00:00:03:00", 75, "00:00:03:00"},
               {24, "00:00:01:23", "00:00:01:23", 47, "00:00:01:23"},
               // Impossible fields are carried when accepted, not while typed.
               {25, "00:00:00:30", "00:00:00:30", 30, "00:00:01:05"},
               {30, "00:00:75:00", "00:00:75:00", 75 * 30, "00:01:15:00"}};
  // The typed digits move in from the right, so "300" reads as 3 seconds and 0 frames, 75 at 25
  // frames a second. Carrying waits for Enter: 30 frames at that rate become 1 second and 5
  // frames.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + c.typed);
    edit_time_demon* f = time_field(window, 1, 4000, 0, 1000000);
    setTimeWidgetFrameRate(f, c.rate);
    send_message(f, kMsgButton1DoubleClick, nullptr, nullptr);
    testing::internal::CaptureStdout();
    for (char k : std::string(c.typed)) {
      // On its way to 00:00:75:00 the text passes through 00:00:00:75 and 00:00:07:50. A draw can
      // carry fields that are too large, so drawing after each key shows that half-typed digits
      // are left alone.
      key(f, static_cast<unsigned char>(k));
      draw(f);  // as the screen shows each key
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no bell";
    EXPECT_STREQ(f->text, c.text);
    key(f, 13);
    EXPECT_EQ(frames_seen, c.frames);
    EXPECT_STREQ(f->text, c.accepted);
    send_message(f, kMsgDestroy);
  }
}

TEST_F(TimeFields, ImpossibleTensDigitsAreCorrectedWithTheBell) {
  struct tens {
    int rate;
    int cell;
    char typed;
    const char* text;
  } cases[] = {{30, 3, '7', "00:50:00:00"}, {30, 6, '7', "00:00:50:00"}, {30, 9, '3', "00:00:00:20"},
               {25, 9, '3', "00:00:00:10"}, {30, 0, '7', "70:00:00:00"}};
  for (const auto& c : cases) {
    edit_time_demon* f = time_field(window, 1);
    setTimeWidgetFrameRate(f, c.rate);
    // The click picks the digit to overwrite, so typing replaces that cell instead of shifting
    // digits in as it does after a double click.
    click_cell(f, c.cell);
    testing::internal::CaptureStdout();
    type(f, std::string(1, c.typed));
    const std::string rang = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(f->text, c.text) << c.rate << " cell " << c.cell;
    // The bell goes to standard output as "\a\n". The tens of the hours accept a 7 silently, while
    // the cases in the other three fields are corrected and ring.
    EXPECT_EQ(rang, c.cell ? "\a\n" : "") << c.cell;
    send_message(f, kMsgDestroy);
  }
}

TEST_F(TimeFields, ClicksLandOnDigitsAndTypingWalksTheFields) {
  edit_time_demon* f = time_field(window, 1);
  // The cursor counts the colons too, so minutes are cells 3 and 4. A press on the colon in cell 5
  // falls back to cell 4: field 1, digit 1, both counted from zero.
  click_cell(f, 5);  // the colon after the minutes
  EXPECT_EQ(f->cursor, 4);
  EXPECT_EQ(f->field_index, 1);
  EXPECT_EQ(f->digit_position, 1);
  click_cell(f, 30);  // past the end
  EXPECT_EQ(f->cursor, 10);
  click_cell(f, 0);
  type(f, "12345678");
  EXPECT_STREQ(f->text, "12:34:56:28");  // frames tens 7 > 2 at 30 fps
  EXPECT_EQ(f->field_index, 3);
  // Backspace does not shorten the text: it sets the digit under the cursor to 0 and steps from
  // cell 10 back to cell 9.
  key(f, 8);
  EXPECT_STREQ(f->text, "12:34:56:20");
  EXPECT_EQ(f->cursor, 9);
}

TEST_F(TimeFields, DrawingCarriesTooLargeFields) {
  edit_time_demon* f = time_field(window, 1);
  // The text is written directly, without keys, so the length has to be set by hand to match.
  // Drawing then turns 75 seconds into 1 minute 15.
  std::strcpy(f->text, "00:00:75:00");
  f->length = 11;
  draw(f);
  EXPECT_STREQ(f->text, "00:01:15:00");
}

TEST_F(TimeFields, SwitchingDisplaysKeepsTheCount) {
  edit_time_demon* f = time_field(window, 1, 1234);
  setTimeWidgetSmpte(f, 0);
  EXPECT_STREQ(f->text, "1234");
  // The odd starting value shows that the getter really writes its answer.
  int16_t on = 7;
  getTimeWidgetSmpte(f, &on);
  EXPECT_EQ(on, 0);
  setTimeWidgetSmpte(f, 1);
  // 1234 frames are 41 * 30 + 4, so the count survives the trip through the plain display.
  EXPECT_STREQ(f->text, "00:00:41:04");
  getTimeWidgetSmpte(f, &on);
  EXPECT_EQ(on, 1);
  // A fractional value is cut off, not rounded, when it is read as an int: 29.6 gives 29.
  float stored = 29.6f;
  f->value = stored;
  int got = 0;
  send_message(f, kMsgGetValue, nullptr, &got);
  EXPECT_EQ(got, 29);
}

TEST_F(TimeFields, TenCellDigitsAreLimitedToTheRangeWithItsMessage) {
  setQuibBatchMode();
  edit_time_demon* f = time_field(window, 0, 5, 0, 1000);
  // With the whole text selected the first digit replaces the 5 instead of joining it.
  edit_string_select_all(f);
  type(f, "99999999999");  // the eleventh digit is ignored
  EXPECT_STREQ(f->text, "9999999999");
  testing::internal::CaptureStderr();
  // Ten nines are more than an int can hold, so the limit must be applied before the value is
  // narrowed to one.
  key(f, 13);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(frames_seen, 1000);
  EXPECT_STREQ(f->text, "1000");
  EXPECT_NE(said.find("exceeds maximum 1000"), std::string::npos) << said;
}

TEST_F(TimeFields, TimecodeEnterOutOfRangeIsLimitedAndReported) {
  setQuibBatchMode();
  edit_time_demon* f = time_field(window, 1, 0, 0, 300);
  send_message(f, kMsgButton1DoubleClick, nullptr, nullptr);
  // The digits stand as 00:00:99:99, which is 99 * 30 + 99 = 3069 frames, or 00:01:42:09. The
  // maximum of 300 frames is 10 seconds.
  type(f, "9999");
  testing::internal::CaptureStderr();
  key(f, 13);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_STREQ(f->text, "00:00:10:00");
  // The digits stand as typed until Enter, which carries 99 seconds and 99
  // frames over.
  EXPECT_NE(said.find("00:01:42:09 exceeds maximum 00:00:10:00 of \"Start\""), std::string::npos) << said;
}

TEST_F(TimeFields, FrameRateChangesRebuildTheTextSilently) {
  edit_time_demon* f = time_field(window, 1, 50);
  EXPECT_STREQ(f->text, "00:00:01:20");
  // The count of 50 frames stays and only its text changes: 1 second 20 at rate 30, 2 seconds flat
  // at 25.
  setTimeWidgetFrameRate(f, 25);
  EXPECT_STREQ(f->text, "00:00:02:00");
  testing::internal::CaptureStderr();
  // A rate of 0 is refused with an error message, and the field keeps 25. Neither this nor the
  // accepted change calls the callback.
  setTimeWidgetFrameRate(f, 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: "), std::string::npos);
  EXPECT_EQ(f->frame_rate, 25);
  EXPECT_EQ(calls, 0);
}

TEST_F(TimeFields, SmpteTextsMatchThePythonTable) {
  FILE* table = popen("python3 " ORVANE_TEST_FIXTURES "/smpte_table.py", "r");
  ASSERT_NE(table, nullptr);
  int rate = 0, frames = 0, exact = 0, rows = 0;
  char text[32];
  // Each row gives rate, frames, text and a flag. The loop ends at the first row that does not
  // scan, so the exit status and the row count below are what reveal a table cut short.
  while (std::fscanf(table, "%d %d %31s %d", &rate, &frames, text, &exact) == 4) {
    ++rows;
    set_smpte_frame_rate(rate);
    char made[kEditStringSize];
    edit_time_format_smpte(frames, made);
    EXPECT_STREQ(made, text) << rate << " " << frames;
    // Only rows flagged as exact are parsed back into the same frame count; the others test
    // formatting alone.
    if (!exact) continue;
    float back = -1;
    edit_time_parse_smpte(text, &back);
    EXPECT_EQ(static_cast<int>(back), frames) << text;
  }
  EXPECT_EQ(pclose(table), 0);
  EXPECT_EQ(rows, 27);
  set_smpte_frame_rate(30);
}

TEST_F(TimeFields, ValuesPastAnIntShowAsTheLargest) {
  // A duration read from a title file may be any float.
  set_smpte_frame_rate(30);
  char made[kEditStringSize];
  // The largest int becomes 2147483648 as a float, one too many, so even this value must be
  // limited before it is converted.
  for (double v : {3e9, double(2147483647.0f), 1e30}) {
    edit_time_format_smpte(v, made);
    EXPECT_EQ(std::string(made).substr(0, 3), "99:") << v;
    edit_time_format_cells(v, made);
    EXPECT_STREQ(made, "2147483647") << v;
  }
  // NaN fails every ordered comparison, so limiting by range alone would not catch it; it has to
  // show as zero.
  edit_time_format_smpte(NAN, made);
  EXPECT_STREQ(made, "00:00:00:00");
}

TEST_F(TimeFields, ShortTimecodeTextsAlignFromTheRight) {
  set_smpte_frame_rate(25);
  struct {
    const char* text;
    int frames;
  } cases[] = {{"7", 7}, {"1 2", 27}, {"1:0:0", 1500}, {"1:0:0:0", 90000}, {"99999999999999", INT32_MAX}};
  // Missing fields on the left count as zero and a space separates like a colon: "1 2" is 1 * 25 +
  // 2 = 27, and "1:0:0" is one minute, 1500 frames. The overlong run of nines stops at the largest
  // int.
  for (const auto& c : cases) {
    float v = 0;
    edit_time_parse_smpte(c.text, &v);
    EXPECT_EQ(v, static_cast<float>(c.frames)) << c.text;
  }
  set_smpte_frame_rate(30);
}

int tc_calls = 0;
void count_tc(void*) { ++tc_calls; }

TEST_F(TimeFields, TheTimeWidgetButtonSwitchesTheDisplay) {
  auto* f = static_cast<edit_time_demon*>(
      addTimeWidget(window, 20, 60, 300, 30, "End:", 0, 100000, 90, count_tc, nullptr, 0, 0));
  auto* button = static_cast<toggleswitch*>(f->first_companion);
  ASSERT_NE(button, nullptr);
  EXPECT_STREQ(button->label, "TC");
  EXPECT_STREQ(button->off_label, "F");
  EXPECT_STREQ(f->text, "90");
  // The switch's own message changes the field's display: 90 frames become 3 seconds. Switching
  // back and forth is not an edit, so the callback stays silent.
  send_message(button, kMsgToggleOn);
  EXPECT_EQ(f->timecode, 255);
  EXPECT_STREQ(f->text, "00:00:03:00");
  send_message(button, kMsgToggleOff);
  EXPECT_EQ(f->timecode, 0);
  EXPECT_EQ(tc_calls, 0);
  send_message(f, kMsgDestroy);  // takes its button along
  EXPECT_TRUE(button->flags & kFlagDeleted);
}

using MultiValues = WidgetTest;

std::vector<std::vector<float>> heard;
// Reads exactly two floats, so it may only listen to rows with at least two fields.
void note_values(void* values) {
  const float* v = static_cast<const float*>(values);
  heard.push_back({v[0], v[1]});
}

generic_demon* row(demon* window, int count, ic* listeners = nullptr) {
  generic_demon* m = create_multi_value_demon("Pos:", 0, -100, 100, 400, 30, 100, count, listeners);
  place_widget(m, window, 20, 20);
  return m;
}

TEST_F(MultiValues, CountsAreBroughtIntoOneToFour) {
  for (auto [asked, made] : {std::pair{6, 4}, {0, 1}, {2, 2}}) {
    generic_demon* m = row(window, asked);
    auto* r = static_cast<multi_value_record*>(m->user_data);
    EXPECT_EQ(r->count, made);
    // The 400 pixels less the 100 for the label are shared out evenly: 75 each for four fields,
    // 300 for a single one.
    EXPECT_EQ(r->fields[made - 1]->box[2], 300 / made);
    send_message(m, kMsgDestroy);
  }
}

TEST_F(MultiValues, SetShowsSilentlyAndAFieldReportsTheWholeRow) {
  // This switch decides which kind of field a row is built from, so it must be set before the row
  // is made.
  set_td_uses_edit_strings(255);
  ic* listeners = nullptr;
  callback* cb = create_callback(nullptr, note_values, nullptr);
  add_ic(&listeners, nullptr, cb, kMsgInvoke, nullptr);
  generic_demon* m = row(window, 2, listeners);
  auto* r = static_cast<multi_value_record*>(m->user_data);
  heard.clear();
  float both[2] = {1.5f, -2};
  send_message(m, kMsgSetValue, nullptr, both);
  EXPECT_TRUE(heard.empty());
  EXPECT_STREQ(static_cast<edit_value_demon*>(r->fields[1])->text, "-2");
  auto* second = static_cast<edit_value_demon*>(r->fields[1]);
  holdFocusStringWidget(second);
  edit_string_select_all(second);
  for (char c : std::string("42\r")) key(second, c);
  ASSERT_EQ(heard.size(), 1u);
  // The edited field reports the row's complete array, including the 1.5 that was set silently and
  // never touched.
  EXPECT_EQ(heard[0], (std::vector<float>{1.5f, 42}));
  float out[2] = {0, 0};
  send_message(m, kMsgGetValue, nullptr, out);
  EXPECT_EQ(out[1], 42);
  // The row goes before the callback that its listener list refers to.
  send_message(m, kMsgDestroy);
  send_message(cb, kMsgDestroy);
}

TEST_F(MultiValues, TabAcceptsAndWarpsToTheNextField) {
  set_td_uses_edit_strings(255);
  generic_demon* m = row(window, 3);
  auto* r = static_cast<multi_value_record*>(m->user_data);
  auto* last = static_cast<edit_value_demon*>(r->fields[2]);
  // No pointer has moved here, so the kid that should get the key is named by hand.
  m->kid_under_cursor = last;
  holdFocusStringWidget(last);
  edit_string_select_all(last);
  key(last, '7');
  event tab = record(48);
  tab.keystroke = 9;
  // Tab goes to the row, not to the field: the row has the field accept its 7, then moves on. From
  // the last field it wraps round to the first and puts the pointer at that field's centre.
  send_message(m, kMsgKeystroke, nullptr, &tab);
  EXPECT_FLOAT_EQ(last->value, 7);
  demon* first = r->fields[0];
  EXPECT_EQ(m->kid_under_cursor, first);
  int16_t x = 0, y = 0;
  gl_get_valuator(&x, &y);
  EXPECT_EQ(x, first->box[0] + first->box[2] / 2);
  EXPECT_EQ(y, first->box[1] + first->box[3] / 2);
  // Without the switch the fields are value demons.
  set_td_uses_edit_strings(0);
  generic_demon* plain = row(window, 1);
  EXPECT_EQ(static_cast<multi_value_record*>(plain->user_data)->fields[0]->cls, Value_Demon_Class);
  EXPECT_STREQ(static_cast<value_demon*>(static_cast<multi_value_record*>(plain->user_data)->fields[0])->text,
               "0.000");
}

}  // namespace
}  // namespace widgettest
