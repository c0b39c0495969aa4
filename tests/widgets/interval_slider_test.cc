// Interval sliders: layout, mapping, set interval and domain, zoom, jog,
// picking, jumps and drags.

#include <limits>

#include "widget_test_support.h"

namespace widgettest {
namespace {

using IntervalSliders = WidgetTest;

// hear counts into these and make clears the count once set-up is over, so a test reads only the
// reports its own steps cause.
int reports = 0;
float last[2] = {0, 0};
// Called through the listener's class slot; the reported argument points to two floats, the low
// and the high end of the interval.
int hear(object*, void*, void* argument, void*) {
  ++reports;
  last[0] = static_cast<float*>(argument)[0];
  last[1] = static_cast<float*>(argument)[1];
  return 0;
}

// The listener's own slot for change reports.
constexpr int kMsgHeard = 71;

// A listener object whose class method kMsgHeard records the reported pair.
object* listener() {
  // The class and its pool are made on the first call and kept for the whole run; later calls only
  // take another object from the same pool.
  static object_class* cls = nullptr;
  static set* pool = nullptr;
  if (!cls) {
    cls = create_object_class();
    // The slot number must match the one make gives to add_ic, or the reports never reach hear.
    cls->slots[kMsgHeard] = hear;
    pool = create_set(sizeof(object), 4, 1, cls);
  }
  return create_object(pool);
}

interval_slider* make(demon* parent, int w, int h, float dmin, float dmax, float a, float b, int options = 0,
                      int zoom = 0, int jog = 0, double jog_step = 1.0) {
  interval_slider* s = create_interval_slider(nullptr, w, h, 0, dmin, dmax, a, b, options, zoom, 2.0, jog,
                                              jog_step, 0, nullptr);
  add_ic(&s->listeners, s, listener(), kMsgHeard, nullptr);
  set_demon(s, parent, 0, 0);
  s->box[0] = parent->box[0];
  add_demon(s, parent);
  // Cleared last, so a report sent while the slider is being placed is not counted.
  reports = 0;
  return s;
}

void set_pair(interval_slider* s, float a, float b) {
  float pair[2] = {a, b};
  send_message(s, kMsgSetValue, nullptr, pair);
}

// The length of 100 is shared out from the left: the zoom buttons stacked in the first 20, two jog
// buttons of 10 each up to 40, and the track in the 60 that remain.
TEST_F(IntervalSliders, ButtonsAndTrackShareTheLength) {
  interval_slider* s = make(window, 100, 20, 0, 100, 10, 20, 0, 1, 1);
  const int x0 = s->box[0];
  ASSERT_NE(s->zoom_in, nullptr);
  EXPECT_EQ(s->zoom_in->box[0] - x0, 0);
  EXPECT_EQ(s->zoom_in->box[2], 20);
  EXPECT_EQ(s->zoom_in->box[3], 10);
  EXPECT_EQ(s->zoom_in->box[1], s->zoom_out->box[1] + 10);
  EXPECT_EQ(s->jog_min->box[0] - x0, 20);
  EXPECT_EQ(s->jog_max->box[0] - x0, 30);
  EXPECT_EQ(s->jog_min->box[2], 10);
  EXPECT_EQ(s->jog_min->box[3], 20);
  EXPECT_EQ(s->track->box[0] - x0, 40);
  EXPECT_EQ(s->track->box[2], 60);
}

TEST_F(IntervalSliders, BoundedSlidersKeepTheIntervalInTheDomain) {
  interval_slider* s = make(window, 200, 20, 0, 100, 10, 20);
  // The pair is 10 wide and fits the domain, so it is shifted whole to 0..10 instead of being cut
  // to 0..5.
  set_pair(s, -5, 5);
  EXPECT_FLOAT_EQ(s->interval[0], 0);
  EXPECT_FLOAT_EQ(s->interval[1], 10);
  set_pair(s, -5, 150);  // wider: each outside end snaps
  EXPECT_FLOAT_EQ(s->interval[0], 0);
  EXPECT_FLOAT_EQ(s->interval[1], 100);
  EXPECT_EQ(reports, 2);
  set_pair(s, 5, 5.001f);  // narrower than 0.01: ignored
  // Reversed ends, like the too narrow pair above and the NaN below, change nothing and send no
  // report, so the count stays at 2.
  set_pair(s, 8, 3);
  set_pair(s, std::numeric_limits<float>::quiet_NaN(), 5);
  EXPECT_EQ(reports, 2);
}

TEST_F(IntervalSliders, NarrowIntervalsShowATenPixelBar) {
  // One unit in 1000 would be a fifth of a pixel on a 200-pixel track. The bar is held at 10
  // pixels and the interval itself grows to match it, not only the drawing.
  interval_slider* s = make(window, 200, 20, 0, 1000, 500, 501);
  EXPECT_EQ(s->bar[2], 10);
  // 200 pixels for 1000: the bar stands for 50 units around the centre.
  EXPECT_NEAR(s->interval[1] - s->interval[0], 50, 0.01);
}

TEST_F(IntervalSliders, SettingTheDomainKeepsWhatFits) {
  interval_slider* s = make(window, 200, 20, 0, 100, 10, 20);
  float d1[2] = {0, 50};
  send_message(s, kMsgIntervalSetDomain, nullptr, d1);
  EXPECT_FLOAT_EQ(s->interval[0], 10);
  EXPECT_FLOAT_EQ(s->interval[1], 20);
  // The new domain cuts off the low end and leaves 20 where it is. Setting a value behaves
  // differently: there an interval that sticks out is moved and keeps its width.
  float d2[2] = {15, 50};
  send_message(s, kMsgIntervalSetDomain, nullptr, d2);
  EXPECT_FLOAT_EQ(s->interval[0], 15);
  EXPECT_FLOAT_EQ(s->interval[1], 20);
}

TEST_F(IntervalSliders, ZoomAndJogMoveTheInterval) {
  // No zoom or jog buttons are asked for; the messages work without them. Zooming in by 2 halves
  // the width of 20 about the centre 50, giving 45..55, and zooming out by 2 restores 40..60.
  interval_slider* s = make(window, 200, 20, 0, 100, 40, 60, 16, 0, 0, 0.25);
  double f = 2;
  send_message(s, kMsgIntervalZoomIn, nullptr, &f);
  EXPECT_FLOAT_EQ(s->interval[0], 45);
  EXPECT_FLOAT_EQ(s->interval[1], 55);
  send_message(s, kMsgIntervalZoomOut, nullptr, &f);
  EXPECT_FLOAT_EQ(s->interval[0], 40);
  double step = 0.25;  // a quarter of the domain with option 16
  // A quarter of the 100-wide domain is 25, so 40..60 becomes 65..85 with its width kept.
  send_message(s, kMsgIntervalJogMax, nullptr, &step);
  EXPECT_FLOAT_EQ(s->interval[0], 65);
  EXPECT_FLOAT_EQ(s->interval[1], 85);
}

TEST_F(IntervalSliders, PicksNameTheEdgesTheCentreAndTheSides) {
  const int16_t bar[4] = {100, 50, 40, 16};
  struct pick_case {
    int x, y, code;
  };
  // The bar covers x 100 to 140 and y 50 to 66. Codes 1 and 4 are its left and right edges and 15
  // its middle; 16, 64 and 128 tell the side a point lies on, with 256 added outside the bar. At x
  // 95 the point is outside but still near enough to take the edge, so both codes are joined; at
  // 85 it is not.
  for (const pick_case c : {pick_case{100, 58, 1}, pick_case{140, 58, 4}, pick_case{120, 58, 15},
                            pick_case{85, 58, 16 + 256}, pick_case{155, 58, 64 + 256}, pick_case{95, 58, 1 + 16 + 256},
                            pick_case{120, 80, 128 + 256}}) {
    event e = record(38, c.x, c.y);
    EXPECT_EQ(which_pick(bar, &e), c.code) << c.x << "," << c.y;
  }
}

TEST_F(IntervalSliders, APressBesideTheBarJumpsThere) {
  interval_slider* s = make(window, 200, 20, 0, 100, 10, 20);
  const int y = s->track->box[1] + 10;
  // The bar's right end lands on the press: 20 pixels wide, it goes to 130..150, measured from the
  // track's left.
  at(s->track, 38, s->track->box[0] + 150, y);
  EXPECT_EQ(s->bar[0], 150 - s->bar[2]);
  EXPECT_EQ(reports, 1);
  // With option 1 the same press sends no report. make has cleared the count, so the zero below
  // belongs to this slider alone.
  interval_slider* recentring = make(window, 200, 20, 0, 100, 10, 20, 1);
  at(recentring->track, 38, recentring->track->box[0] + 150, y);
  EXPECT_EQ(reports, 0);
}

TEST_F(IntervalSliders, DraggingTheBarMovesTheIntervalAndScrollsAtTheEnd) {
  interval_slider* s = make(window, 200, 20, 0, 100, 40, 60, 2);
  const int y = s->track->box[1] + 10;
  // bar[0] is relative to the track, so the track's own left is added. The press must fall well
  // inside the bar, since near an end it would take that edge instead.
  const int middle = s->track->box[0] + s->bar[0] + s->bar[2] / 2 + 2;
  at(s->track, 38, middle, y);
  ASSERT_TRUE(s->dragging);
  // Twenty pixels of 200 are 10 units of 100, so 40..60 becomes 50..70.
  at(s->track, 45, middle + 20, y);
  EXPECT_NEAR(s->interval[0], 50, 0.01);
  EXPECT_EQ(reports, 1);
  const float width = s->domain[1] - s->domain[0];
  at(s->track, 45, middle + 400, y);  // against the end: the domain scrolls
  EXPECT_NEAR(s->domain[1] - s->domain[0], width, 0.01);
  EXPECT_NEAR(s->domain[1], s->interval[1], 0.01);
  const float scrolled = s->domain[0];
  // One pixel further still scrolls the domain by 0.035 of its width, here 3.5 units.
  at(s->track, 45, middle + 401, y);
  EXPECT_NEAR(s->domain[0] - scrolled, 0.035 * width, 0.01);
  at(s->track, 37, middle + 401, y);
  EXPECT_FALSE(s->dragging);
}

// A domain of no width is widened, so the mapping has a scale and the drag
// update's widening ends.
TEST_F(IntervalSliders, AZeroWidthDomainIsWidened) {
  interval_slider* s = make(window, 200, 20, 5, 5, 5, 5, 8);
  EXPECT_GE(s->domain[1] - s->domain[0], 0.01f);
  const int y = s->track->box[1] + 10;
  // The press takes the right edge from one pixel outside the bar, and the move pulls it 50 pixels
  // past the left end, which would turn the interval over if no least width were kept.
  at(s->track, 38, s->track->box[0] + s->bar[0] + s->bar[2] + 1, y);
  at(s->track, 45, s->track->box[0] + s->bar[0] - 50, y);
  at(s->track, 37, s->track->box[0] + s->bar[0] - 50, y);
  EXPECT_GE(s->interval[1] - s->interval[0], 0.01f);
}

TEST_F(IntervalSliders, DisabledSlidersIgnorePressesButTakeMessages) {
  interval_slider* s = make(window, 200, 20, 0, 100, 10, 20);
  send_message(s, kMsgIntervalDisable);
  at(s->track, 43, s->track->box[0] + 150, s->track->box[1] + 10);
  EXPECT_FALSE(s->hilited);
  at(s->track, 38, s->track->box[0] + 150, s->track->box[1] + 10);
  EXPECT_EQ(reports, 0);
  // Disabling stops only the pointer: a value set by message is still taken and reported.
  set_pair(s, 30, 40);
  EXPECT_EQ(reports, 1);
  send_message(s, kMsgIntervalEnable);
  EXPECT_FALSE(s->disabled);
}

TEST_F(IntervalSliders, TheViewDemonSeamMakesRealSliders) {
  demon* v = create_interval_slider(nullptr, 120, 25, -10, 10, -2, 2, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->cls, Interval_Slider_Class);
  // The list returned is the slider's own, not a copy, so a listener added through it hears this
  // slider. The cast is valid only because the class was found to match.
  EXPECT_EQ(interval_slider_change_list(v), &static_cast<interval_slider*>(v)->listeners);
}

}  // namespace
}  // namespace widgettest
