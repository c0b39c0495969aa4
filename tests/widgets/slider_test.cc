// Sliders, integer sliders and one-ofs.

#include <cmath>
#include <limits>

#include "widget_test_support.h"

namespace widgettest {
namespace {

using Sliders = WidgetTest;

// Values each report carried.
struct reports {
  std::vector<float> values;
  static void hear(void* self) { (void)self; }
};
// Values the slider under test has reported, oldest first. The tests share this list and the
// pointer below, so a test clears the list before the part it counts.
std::vector<float> heard;
slider* listening = nullptr;
// Reads the value from the slider and ignores the argument, so a slider must store its new value
// before it reports. The listening pointer must be set to the slider being driven, or the list
// fills with another one's values.
void note(void*) { heard.push_back(listening->value); }

// Builds a slider with note on its report list and adds it to the window. The position is set
// afterwards because create_slider takes only a size. Clearing heard last drops anything setup
// reported. Only the slider placed last is listened to.
slider* placed(demon* window, int x, int y, int w, int h, double min, double max, double value,
               int mode = 0, int orientation = 0) {
  ic* list = nullptr;
  add_ic(&list, nullptr, create_callback(Callback_Set, note, nullptr), kMsgInvoke, nullptr);
  slider* s = create_slider(nullptr, w, h, 0, min, max, value, mode, orientation, list, nullptr);
  add_demon(s, window);
  s->box[0] = static_cast<int16_t>(x);
  s->box[1] = static_cast<int16_t>(y);
  listening = s;
  heard.clear();
  return s;
}

TEST_F(Sliders, ValuesMapToIndicatorPositionsAndBack) {
  slider* s = placed(window, 100, 150, 200, 20, 0, 10, 0);
  s->draw_indicator_proc = draw_diamond;  // margin 2: span 194
  struct mapping {
    float value;
    int position;
  };
  // Positions start at the box's left edge plus the margin and one more pixel: 100 + 2 + 1 = 103.
  // The value 5 is half the range, so it lands at 103 + 194 / 2 = 200. The way back must return
  // the value within float error.
  for (const mapping m : {mapping{0, 103}, mapping{10, 297}, mapping{5, 200}}) {
    s->value = m.value;
    val_to_ind(s);
    EXPECT_EQ(s->indicator, m.position) << m.value;
    ind_to_val(s);
    EXPECT_NEAR(s->value, m.value, 1e-5);
  }
  s->draw_indicator_proc = draw_ridged_indicator;  // margin 4: span 190
  s->value = 0;
  val_to_ind(s);
  EXPECT_EQ(s->indicator, 105);
}

// Bars without a usable span give their middle value, the short bars of the
// ridged indicator included.
TEST_F(Sliders, ShortBarsGiveTheMiddleValue) {
  // The ridged indicator takes 10 pixels off the length, so the spans here are -8, -5 and 0, none
  // of them fit to divide by. The slider starts at 2, so reading 5, the middle of 0 to 10, shows
  // the value was set and not just left alone.
  for (int length : {2, 5, 10}) {
    slider* s = placed(window, 100, 150, length, 20, 0, 10, 2);
    s->indicator = 101;
    ind_to_val(s);
    EXPECT_EQ(s->value, 5.0f) << length;
  }
}

TEST_F(Sliders, SetIgnoresValuesOutsideTheConstraintsAndNonFiniteOnes) {
  slider* s = placed(window, 100, 150, 200, 20, 0, 10, 5);
  float lower = 2, upper = 8;
  send_message(s, kMsgSliderLower, nullptr, &lower);
  send_message(s, kMsgSliderUpper, nullptr, &upper);
  heard.clear();
  // 1 and 9 lie inside 0 to 10 but outside the limits 2 to 8, and they are dropped, not clamped.
  // NaN compares false with both limits, so a plain test for too low or too high would let it
  // through.
  for (float v : {1.0f, 9.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    send_message(s, kMsgSetValue, nullptr, &v);
    EXPECT_EQ(s->value, 5.0f) << v;
  }
  EXPECT_TRUE(heard.empty());
  float v = 7;
  send_message(s, kMsgSetValue, nullptr, &v);
  EXPECT_EQ(heard, std::vector<float>{7});
  // An update carries a value like a set does but must not report, so the count stays at the one
  // report from the set.
  send_message(s, kMsgUpdateValue, nullptr, &v);
  EXPECT_EQ(heard.size(), 1u);
  float nan = std::numeric_limits<float>::quiet_NaN();
  send_message(s, kMsgSliderLower, nullptr, &nan);
  EXPECT_EQ(s->lower, 2.0f);
}

TEST_F(Sliders, ConstraintsMoveTheValueAndStayOrdered) {
  slider* s = placed(window, 100, 150, 200, 20, 0, 10, 1);
  // Raising the lower limit past the value 1 drags the value up to 3, and that move is reported
  // like a set.
  float lower = 3;
  send_message(s, kMsgSliderLower, nullptr, &lower);
  EXPECT_EQ(s->value, 3.0f);
  EXPECT_EQ(heard, std::vector<float>{3});
  float upper = 6;
  send_message(s, kMsgSliderUpper, nullptr, &upper);
  // A lower limit of 9 would pass the upper limit of 6, so it stops at 6 and the two never cross.
  // Clearing then brings back the slider's own range, 0 to 10.
  float too_high = 9;
  send_message(s, kMsgSliderLower, nullptr, &too_high);
  EXPECT_EQ(s->lower, 6.0f);
  send_message(s, kMsgSliderClearConstraints);
  EXPECT_EQ(s->lower, 0.0f);
  EXPECT_EQ(s->upper, 10.0f);
}

TEST_F(Sliders, DraggingReportsEveryMoveAndSpringBackReturns) {
  slider* s = placed(window, 100, 150, 200, 20, 0, 10, 2, 1);
  at(s, 43, 150, 160);
  at(s, 38, 200, 160);
  EXPECT_TRUE(s->dragging);
  // Spring back returns to the value the press gave, not to the 2 the slider was built with, so it
  // is kept here before the drag moves on.
  const float pressed = s->value;
  at(s, 45, 250, 160);
  at(s, 45, 250, 160);  // no movement still reports
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_GT(heard[1], pressed);
  // The release adds the fourth report, after the press and two moves, and it carries the value
  // sprung back to.
  at(s, 37, 250, 160);
  EXPECT_FALSE(s->dragging);
  EXPECT_EQ(s->value, pressed);
  EXPECT_EQ(heard.back(), pressed);
  EXPECT_EQ(heard.size(), 4u);
}

TEST_F(Sliders, DisabledSlidersIgnorePresses) {
  slider* s = placed(window, 100, 150, 200, 20, 0, 10, 2);
  send_message(s, kMsgSliderDisable);
  at(s, 38, 200, 160);
  EXPECT_FALSE(s->dragging);
  EXPECT_TRUE(heard.empty());
}

TEST_F(Sliders, IntegerSlidersRoundAndReportOnlyWhenTheWholeNumberMoves) {
  ic* list = nullptr;
  add_ic(&list, nullptr, create_callback(Callback_Set, note, nullptr), kMsgInvoke, nullptr);
  slider* s = create_integer_slider(nullptr, 200, 20, 0, 10, 0, 0, 0, list, nullptr);
  add_demon(s, window);
  s->box[0] = 100;
  s->box[1] = 150;
  listening = s;
  heard.clear();
  at(s, 38, 110, 160);
  // Walks the bar one pixel at a time. With 19 pixels to a unit from 105 on, x = 114 gives 0.47
  // and still rounds to 0, while 115 gives 0.53 and reports 1. Pixels that round to the same
  // number stay silent.
  for (int x = 111; x < 300; ++x) at(s, 45, x, 160);
  at(s, 37, 299, 160);
  // Eleven positions: the press and ten steps.
  EXPECT_EQ(heard.size(), 11u) << testing::PrintToString(heard);
  for (size_t i = 0; i < heard.size(); ++i) EXPECT_EQ(heard[i], static_cast<float>(i));
  // Integer sliders take and give an int through the message pointer, where the float sliders
  // above take a float.
  int seven = 7, got = 0;
  send_message(s, kMsgSetValue, nullptr, &seven);
  send_message(s, kMsgGetValue, nullptr, &got);
  EXPECT_EQ(got, 7);
  int lower = 9;
  heard.clear();
  send_message(s, kMsgSliderLower, nullptr, &lower);
  EXPECT_EQ(heard, std::vector<float>{9});
}

// A 30-pixel bar with the ridged indicator has a span of 20: each pixel is
// half a unit of a range of 10.
TEST_F(Sliders, IntegerRoundingIsHalfAwayFromZero) {
  struct round_case {
    int min, max, pixel, expected;
  };
  // Both cases land on a half. Pixel 10 is 5 past the first position, so 0 + 2.5 becomes 3. Pixel
  // 20 is 15 past it, so -10 + 7.5 = -2.5 becomes -3, where adding a half and taking the floor
  // would give -2.
  for (const round_case c : {round_case{0, 10, 10, 3}, round_case{-10, 0, 20, -3}}) {
    ic* list = nullptr;
    add_ic(&list, nullptr, create_callback(Callback_Set, note, nullptr), kMsgInvoke, nullptr);
    slider* s = create_integer_slider(nullptr, 30, 20, c.min, c.max, c.min, 0, 0, list, nullptr);
    add_demon(s, window);
    s->box[0] = 100;
    s->box[1] = 150;
    listening = s;
    heard.clear();
    at(s, 38, 100 + c.pixel, 160);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], static_cast<float>(c.expected)) << c.min;
    at(s, 37, 100 + c.pixel, 160);
  }
}

// ---- one-ofs ----

std::vector<int> fired;
// The tests register this with a null argument, so the int read here is the state index the one-of
// passes when it fires.
void fire(void* arg) { fired.push_back(*static_cast<int*>(arg)); }

TEST_F(Sliders, OneOfsCycleAndFireTheStateReached) {
  one_of* o = create_one_of(nullptr, 120, 30, "Just", 1);
  add_demon(o, window);
  o->box[0] = 100;
  o->box[1] = 100;
  for (const char* name : {"left", "centre", "right"}) add_one_of_state(o, name, fire, nullptr);
  fired.clear();
  // Starting at state 0, the clicks reach 1, 2, then wrap to 0 and on to 1. The index is the state
  // arrived at, not the one left.
  for (int i = 0; i < 4; ++i) at(o, 38, 110, 110);
  EXPECT_EQ(fired, (std::vector<int>{1, 2, 0, 1}));
  int got = -1;
  send_message(o, kMsgGetValue, nullptr, &got);
  EXPECT_EQ(got, 1);
  // Indices from files and preferences are checked.
  for (int bad : {-1, 3, 1000}) {
    send_message(o, kMsgSetValue, nullptr, &bad);
    send_message(o, kMsgUpdateValue, nullptr, &bad);
  }
  send_message(o, kMsgGetValue, nullptr, &got);
  EXPECT_EQ(got, 1);
  EXPECT_EQ(fired.size(), 4u);
  send_message(o, kMsgDestroy);
  EXPECT_TRUE(o->flags & kFlagDeleted);
}

TEST_F(Sliders, OneOfsWithoutStatesIgnoreClicks) {
  one_of* o = create_one_of(nullptr, 120, 30, nullptr, 1);
  add_demon(o, window);
  at(o, 38, 5, 5);
  // With no states there is no next index to wrap to and no name to draw, so cycling and drawing
  // must both cope with an empty list.
  send_message(o, kMsgOneOfCycle);
  draw(o);
  EXPECT_EQ(o->current, 0);
}

TEST_F(Sliders, OneOfCycleDoesNotEchoToItsSender) {
  one_of* o = create_one_of(nullptr, 120, 30, nullptr, 1);
  callback* a = create_callback(Callback_Set, fire, nullptr);
  add_one_of(o, "a", nullptr, nullptr, nullptr, nullptr, 0, nullptr);
  add_one_of(o, "b", nullptr, a, nullptr, nullptr, 0, nullptr);
  fired.clear();
  // The sender is the callback of state b, so reaching b must not call it back.
  send_message(o, kMsgOneOfCycle, a);
  EXPECT_TRUE(fired.empty());
  // Two cycles pass through both states whichever one is current, so b is reached once and fires
  // its index 1. State a has no callback and adds nothing.
  send_message(o, kMsgOneOfCycle);
  send_message(o, kMsgOneOfCycle);
  EXPECT_EQ(fired, std::vector<int>{1});
}

TEST_F(Sliders, OneOfBarsFollowTheHeight) {
  struct bars_case {
    int h, bars;
  };
  for (const bars_case c : {bars_case{30, 3}, bars_case{20, 1}}) {
    one_of* o = create_one_of(nullptr, 120, c.h, nullptr, 1);
    add_demon(o, window);
    o->box[0] = 200;
    o->box[1] = 200;
    add_one_of_state(o, "s", nullptr, nullptr);
    draw(o);
    // Bars are 8 pixels apart and centred in the height. For 30 this gives 200 + 9 / 2 = 204, and
    // for 20 it gives 200 + 15 / 2 = 207, both in whole numbers.
    const int lowest = 200 + (c.h - 8 * c.bars + 3) / 2;
    int shown = 0;
    const uint32_t face = pixel(200 + 5, 200 + c.h / 2);
    // Probes two pixels into each bar and stops 4 short of the top. Height 30 is probed at 206,
    // 214 and 222. Height 20 is probed at 209 only, since 217 is past its limit of 216.
    for (int i = 0; i < 3 && lowest + 8 * i + 2 < 200 + c.h - 4; ++i)
      if (pixel(200 + 17, lowest + 8 * i + 2) != face) ++shown;
    EXPECT_EQ(shown, c.bars) << c.h;
    send_message(o, kMsgDestroy);
  }
}

}  // namespace
}  // namespace widgettest
