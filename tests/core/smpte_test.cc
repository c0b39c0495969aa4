/*
 * Checks conversion between frame counts, four-field timecode records and text, in both
 * directions. The frame rate and the display mode are process-wide state that the conversions
 * read, so a case sets what differs from the defaults before it converts, and the fixture puts
 * both back. Records are compared as text or field by field, and parsed text is compared as a
 * float frame count. Further cases cover saturation at the int limits, output cut to a given
 * buffer size, and reading a record from standard input.
 */
#include "core/smpte.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace orvane {
namespace {

// Every test leaves the process-wide rate and mode as the program starts.
class Smpte : public testing::Test {
 protected:
  // StartsAsTimecodeAtThirtyFrames reads the defaults without setting them first, so a rate or
  // mode left behind by another case would fail it when the order is shuffled.
  void TearDown() override {
    set_smpte_frame_rate(30.0);
    set_smpte_display_smpte();
  }
};

// The record of four INT_MIN fields in FormatsTimecode takes 47 characters, so kSmpteTextSize has
// to be at least 48 for this helper to return it whole.
std::string text_of(const smpte& t) {
  char buffer[kSmpteTextSize];
  smpte_sprintf(buffer, sizeof buffer, &t);
  return buffer;
}

std::string frames_text(double value) {
  char buffer[kSmpteTextSize];
  f_to_s(value, buffer, sizeof buffer);
  return buffer;
}

// The start value is one that no case expects, so a parser that reports success without storing
// anything shows up as a wrong number.
float parsed(const char* text) {
  float out = -12345.0f;
  EXPECT_NE(s_to_f(text, &out), 0) << text;
  return out;
}

TEST_F(Smpte, StartsAsTimecodeAtThirtyFrames) {
  EXPECT_EQ(get_smpte_frame_rate(), 30.0);
  EXPECT_EQ(inq_smpte_display(), 1);
  set_smpte_display_cells();
  EXPECT_EQ(inq_smpte_display(), 0);
  set_smpte_display_smpte();
  EXPECT_EQ(inq_smpte_display(), 1);
  set_smpte_frame_rate(25.0);
  EXPECT_EQ(get_smpte_frame_rate(), 25.0);
}

TEST_F(Smpte, RecordOperations) {
  smpte a = {1, 2, 3, 4};
  smpte b;
  smpte_copy(&b, &a);
  // The result is 1 for equal records and 0 for different ones, the opposite sense to strcmp.
  EXPECT_EQ(smpte_compare(&a, &b), 1);
  b.frames = 5;
  EXPECT_EQ(smpte_compare(&a, &b), 0);
  clear_smpte(&b);
  const smpte zero = {0, 0, 0, 0};
  EXPECT_EQ(smpte_compare(&b, &zero), 1);
}

TEST_F(Smpte, FramesToTimecodeAndBack) {
  struct Case {
    double rate;
    int frames;
    smpte code;
  };
  // At 30 frames, 111694 is 108000 + 2 * 1800 + 3 * 30 + 4, hence 1:2:3:4. A negative count puts
  // the sign on each nonzero field, so -45 is -1 second and -15 frames. At 29.97 a minute is
  // 1798.2 frames: 1798 still falls short of it, while 1799 leaves 0.8 of a frame, which truncates
  // to 0.
  const Case cases[] = {
      {30.0, 108000, {1, 0, 0, 0}},   {30.0, 0, {0, 0, 0, 0}},
      {30.0, 45, {0, 0, 1, 15}},      {30.0, 111694, {1, 2, 3, 4}},
      {30.0, -45, {0, 0, -1, -15}},   {30.0, -108001, {-1, 0, 0, -1}},
      {25.0, 50, {0, 0, 2, 0}},       {25.0, 25, {0, 0, 1, 0}},
      {25.0, 90000, {1, 0, 0, 0}},    {24.0, 1439, {0, 0, 59, 23}},
      // Fractional rates: the remainders carry the fraction, frames stay
      // below the rate.
      {29.97, 1798, {0, 0, 59, 29}},  {29.97, 1799, {0, 1, 0, 0}},
      {29.97, 107892, {1, 0, 0, 0}},  {29.97, 29, {0, 0, 0, 29}},
      {29.97, 30, {0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    set_smpte_frame_rate(c.rate);
    smpte t;
    frame_to_smpte(&t, c.frames);
    EXPECT_EQ(smpte_compare(&t, &c.code), 1)
        << c.rate << " " << c.frames << " gave " << text_of(t) << " not " << text_of(c.code);
  }

  set_smpte_frame_rate(30.0);
  const smpte hour = {1, 0, 0, 0};
  EXPECT_EQ(smpte_to_frame(&hour), 108000);
  set_smpte_frame_rate(25.0);
  const smpte second = {0, 0, 1, 0};
  EXPECT_EQ(smpte_to_frame(&second), 25);
  set_smpte_frame_rate(29.97);
  // The round trip is not exact at a fractional rate: 1799 frames became one minute above, but one
  // minute gives 1798 back.
  const smpte minute = {0, 1, 0, 0};
  EXPECT_EQ(smpte_to_frame(&minute), 1798);  // 1798.2 truncated
  const smpte negative = {0, 0, -1, -15};
  set_smpte_frame_rate(30.0);
  EXPECT_EQ(smpte_to_frame(&negative), -45);
}

TEST_F(Smpte, ArithmeticGoesThroughFrameCounts) {
  const smpte a = {0, 0, 59, 20}, b = {0, 0, 0, 15};
  smpte out;
  // 59 seconds and 20 frames are 1790 frames; 15 more make 1805, which is one minute and 5 frames.
  smpte_add(&out, &a, &b);
  const smpte sum = {0, 1, 0, 5};
  EXPECT_EQ(smpte_compare(&out, &sum), 1) << text_of(out);
  // The second argument is the one subtracted from: 15 - 1790 = -1775, so both nonzero fields come
  // out negative.
  smpte_sub(&out, &b, &a);
  const smpte difference = {0, 0, -59, -5};
  EXPECT_EQ(smpte_compare(&out, &difference), 1) << text_of(out);
  smpte_jog(&out, &a, 10);
  const smpte jogged = {0, 1, 0, 0};
  EXPECT_EQ(smpte_compare(&out, &jogged), 1) << text_of(out);
  // Fields are not limited: 90 seconds in.
  const smpte odd = {0, 0, 90, 0};
  // A jog of zero still passes through the frame count, so it normalizes the record: 90 * 30 =
  // 2700 frames is 1:30.
  smpte_jog(&out, &odd, 0);
  const smpte normal = {0, 1, 30, 0};
  EXPECT_EQ(smpte_compare(&out, &normal), 1);
}

// Regression: sums beyond the int range overflowed.
TEST_F(Smpte, CountsBeyondTheIntRangeSaturate) {
  const smpte huge = {1000000, 0, 0, 0};  // 1.08e11 frames at 30
  EXPECT_EQ(smpte_to_frame(&huge), INT_MAX);
  const smpte tiny = {-1000000, 0, 0, 0};
  EXPECT_EQ(smpte_to_frame(&tiny), INT_MIN);
  smpte out;
  // Each operand alone is past INT_MAX, so the sum must equal the record that INT_MAX itself
  // splits into, not one from a wrapped count.
  smpte_add(&out, &huge, &huge);
  smpte top;
  frame_to_smpte(&top, INT_MAX);
  EXPECT_EQ(smpte_compare(&out, &top), 1);
  smpte_jog(&out, &tiny, -5);
  smpte bottom;
  frame_to_smpte(&bottom, INT_MIN);
  EXPECT_EQ(smpte_compare(&out, &bottom), 1);
  // A zero rate gives defined fields, not a crash.
  set_smpte_frame_rate(0.0);
  // Only minutes and frames are checked here; hours and seconds at a zero rate are not pinned.
  frame_to_smpte(&out, 100);
  EXPECT_EQ(out.minutes, 0);
  EXPECT_EQ(out.frames, 0);
}

TEST_F(Smpte, FormatsTimecode) {
  smpte t;
  frame_to_smpte(&t, 108000);
  EXPECT_EQ(text_of(t), "01:00:00:00");
  testing::internal::CaptureStdout();
  smpte_prt(&t);
  const smpte negative = {0, 0, -1, -15};
  smpte_prt(&negative);
  // The space between the two codes is not a separator: smpte_prt pads the hours to two places
  // with a space, and it adds no newline. smpte_sprintf pads the hours with a zero instead.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " 1:00:00:00 0:00:-1:-15");
  EXPECT_EQ(text_of(negative), "00:00:-1:-15");
  const smpte hundred = {100, 0, 0, 0};
  EXPECT_EQ(text_of(hundred), "100:00:00:00");
  const smpte extreme = {INT_MIN, INT_MIN, INT_MIN, INT_MIN};
  EXPECT_EQ(text_of(extreme), "-2147483648:-2147483648:-2147483648:-2147483648");
}

// Regression: negative and 100-hour codes ran past a 12-byte buffer.
TEST_F(Smpte, FormattingStaysInsideTheBuffer) {
  // The first two texts are 12 characters long, just one too many for 12 bytes with the
  // terminator; the third is 15.
  const smpte codes[] = {{0, 0, -1, -15}, {100, 0, 0, 0}, {-99, -59, -59, -29}};
  for (const smpte& t : codes) {
    char buffer[20];
    // The array is larger than the size passed on, so the marks from byte 12 onward reveal a write
    // past the limit.
    std::memset(buffer, '#', sizeof buffer);
    const int length = smpte_sprintf(buffer, 12, &t);
    EXPECT_GE(length, 12);  // did not fit: said so
    EXPECT_EQ(std::strlen(buffer), 11u);
    EXPECT_EQ(std::string(buffer), text_of(t).substr(0, 11));
    for (size_t i = 12; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << i;
  }
  const smpte fits = {1, 2, 3, 4};
  char buffer[12];
  EXPECT_EQ(smpte_sprintf(buffer, sizeof buffer, &fits), 11);
  EXPECT_STREQ(buffer, "01:02:03:04");
  // With no buffer and size 0 the call only measures, and still returns the full length without
  // the terminator.
  EXPECT_EQ(smpte_sprintf(nullptr, 0, &fits), 11);

  char small[20];
  std::memset(small, '#', sizeof small);
  set_smpte_display_cells();
  // The full text has 11 characters; 8 bytes leave room for 7 of them and the terminator.
  EXPECT_EQ(f_to_s(-2147483648.0, small, 8), 11);
  EXPECT_STREQ(small, "-214748");
  EXPECT_EQ(small[8], '#');
  set_smpte_display_smpte();
  std::memset(small, '#', sizeof small);
  // 4859999 is 44 * 108000 + 59 * 1800 + 59 * 30 + 29. The return value is the uncut length, 15,
  // although only 11 characters fit.
  EXPECT_EQ(f_to_s(-4859999.0, small, 12), 15);  // -44:-59:-59:-29
  EXPECT_STREQ(small, "-44:-59:-59");
  EXPECT_EQ(small[12], '#');
}

TEST_F(Smpte, FrameValueToText) {
  set_smpte_display_cells();
  EXPECT_EQ(frames_text(12.5), "13");
  EXPECT_EQ(frames_text(2.4), "2");
  EXPECT_EQ(frames_text(0.0), "0");
  // Halves round away from zero on both sides, so a whole count below zero
  // is shown as itself.
  EXPECT_EQ(frames_text(-2.4), "-2");
  EXPECT_EQ(frames_text(-45.0), "-45");
  EXPECT_EQ(frames_text(-12.5), "-13");
  EXPECT_EQ(frames_text(1e30), "2147483647");  // saturates
  EXPECT_EQ(frames_text(std::nan("")), "0");
  set_smpte_display_smpte();
  EXPECT_EQ(frames_text(45.0), "00:00:01:15");
  // The value is rounded to 108000 before it is split; truncating it would show 00:59:59:29.
  EXPECT_EQ(frames_text(107999.6), "01:00:00:00");
  set_smpte_frame_rate(25.0);
  EXPECT_EQ(frames_text(50.0), "00:00:02:00");
}

TEST_F(Smpte, ParsesTimecodeFieldsFromTheRight) {
  struct Case {
    const char* text;
    float frames;
  };
  // The last field is frames, so "12" is 12 frames and "1:2" is 30 + 2. A run of colons and blanks
  // counts as one separator, and a fifth field is ignored. A field without digits counts as zero
  // but keeps its place: "5:a" is 5 seconds, 150 frames. Fields may exceed their usual range, as
  // in "0:90:0", which is 2700 frames.
  const Case cases[] = {
      {"1:2", 32},          {"12", 12},           {"1 2 3 4", 111694},   {"01:02:03:04", 111694},
      {"1:2:3:4:5", 111694}, {"", 0},             {"   ", 0},            {"::", 0},
      {"0:90:0", 2700},       {"  1 :: 2  ", 32},   {"a:5", 5},            {"5:a", 150},
      {"-1:0", -30},        {"+2:3", 63},         {"1:2x", 32},          {"\t7", 7},          {"0:90", 90},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.frames) << '"' << c.text << '"';

  set_smpte_frame_rate(29.97);
  EXPECT_EQ(parsed("00:01:00:00"), 1798.0f);
}

// Regression: the parser copied the text into a 256-byte buffer and each
// field into 10 bytes.
TEST_F(Smpte, ParsesTextsOfAnyLengthWithoutWritingThem) {
  std::string text = "01:02:03:04";
  const std::string before = text;
  EXPECT_EQ(parsed(text.c_str()), 111694.0f);
  EXPECT_EQ(text, before);

  EXPECT_EQ(parsed((std::string(300, ' ') + "1:2").c_str()), 32.0f);
  EXPECT_EQ(parsed((std::string(500, ':') + "3" + std::string(500, ' ')).c_str()), 3.0f);
  // The value of a field decides, not its number of digits: leading zeros neither saturate it nor
  // cut it short.
  EXPECT_EQ(parsed(("0000000000000000000001:" + std::string(40, '0') + "2").c_str()), 32.0f);
  // A field beyond the int range saturates instead of overflowing.
  EXPECT_EQ(parsed("123456789012345678901234567890"), static_cast<float>(INT_MAX));
  // A float cannot hold INT_MAX exactly and the cast rounds it to 2147483648, so the expected
  // value needs the same conversion.
  EXPECT_EQ(parsed("99999999999:0:0:0"), static_cast<float>(INT_MAX));
  EXPECT_EQ(parsed("-99999999999:0"), static_cast<float>(INT_MIN));
}

TEST_F(Smpte, ParsesCellCounts) {
  set_smpte_display_cells();
  struct Case {
    const char* text;
    int result;
    float frames;  // the value left in out (it starts at -7)
  };
  // The result is 1 when a number was read, 0 when the text does not start with one, and -1 when
  // it is empty or blank. In the last two cases the output keeps its old value. Reading stops at
  // the first character that does not belong to the number, so "1:2" gives 1.
  const Case cases[] = {
      {"42", 1, 42},   {" 17x", 1, 17},  {"-3", 1, -3},  {"+8", 1, 8},       {"abc", 0, -7},
      {"", -1, -7},    {"   ", -1, -7},  {"-", 0, -7},   {"1:2", 1, 1},
      {"99999999999", 1, static_cast<float>(INT_MAX)},
  };
  for (const Case& c : cases) {
    float out = -7.0f;
    EXPECT_EQ(s_to_f(c.text, &out), c.result) << '"' << c.text << '"';
    EXPECT_EQ(out, c.frames) << '"' << c.text << '"';
  }
}

// Feeds text to standard input for get_smpte.
class StandardInput {
 public:
  // The whole text is written before anything reads it, so it must fit in the pipe's own buffer or
  // the write would block.
  explicit StandardInput(const std::string& text) {
    std::fflush(stdin);
    saved_ = dup(0);
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // With the write end closed, the reader meets end of file after the text instead of waiting
    // for more.
    close(fds[1]);
    dup2(fds[0], 0);
    close(fds[0]);
    // An end of file met earlier stays marked on the stream and would hide the new input.
    clearerr(stdin);
  }
  ~StandardInput() {
    dup2(saved_, 0);
    close(saved_);
    clearerr(stdin);
  }

 private:
  // Owned duplicate of the original standard input; the destructor puts it back and closes this
  // copy.
  int saved_ = -1;
};

TEST_F(Smpte, ReadsFourIntegersFromStandardInput) {
  {
    StandardInput in(" 1\n 2 3   4\n");
    smpte t = {9, 9, 9, 9};
    EXPECT_EQ(get_smpte(&t), 4);
    const smpte expect = {1, 2, 3, 4};
    EXPECT_EQ(smpte_compare(&t, &expect), 1);
  }
  {
    // The result counts the fields that were stored, and those not reached keep their old values.
    StandardInput in("5 6");
    smpte t = {9, 9, 9, 9};
    EXPECT_EQ(get_smpte(&t), 2);
    EXPECT_EQ(t.hours, 5);
    EXPECT_EQ(t.minutes, 6);
    EXPECT_EQ(t.seconds, 9);
  }
  {
    // Input that ends before the first number gives EOF, not 0.
    StandardInput in("");
    smpte t = {9, 9, 9, 9};
    EXPECT_EQ(get_smpte(&t), EOF);
  }
}

}  // namespace
}  // namespace orvane
