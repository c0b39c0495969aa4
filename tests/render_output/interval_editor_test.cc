// The interval editor driven by presses, cursor motion and releases sent to
// it: handle drags with their limits and snapping, jogs, the interval box
// and a domain of zero length.
#include <cmath>

#include "render_output/interval_editor.h"
#include "widgets/widget_test_support.h"

namespace orvane::rendering {
namespace {

bool kid_of(const demon* d, const demon* parent) {
  for (const demon* k = parent->first_kid; k; k = k->next_sibling)
    if (k == d) return true;
  return false;
}

// 268 x 40 at the window's corner (100, 100): a 200-pixel bar from x 108,
// y 110 to 129; jog back at x 308, forward at 338, both 30 x 20 at y 110.
struct IntervalEditor : widgettest::WidgetTest {
  demon* make(float dmin, float dmax, float in, float out, float current, int activate = 1) {
    const float domain[2] = {dmin, dmax}, interval[2] = {in, out};
    editor = add_interval_editor(window, 0, 0, 268, 40, domain, interval, current, 255, activate, kInGrabber, 7, 8,
                                 widgettest::counter::hit, &changes);
    return editor;
  }
  void TearDown() override {
    if (editor) send_message(editor, kMsgDestroy);
    WidgetTest::TearDown();
  }
  interval_editor_state* state() const { return interval_editor_state_of(editor); }
  void press(int x, int y) { at(editor, 38, x, y); }
  void drag(int x, int y, int to_x) {
    press(x, y);
    at(editor, 45, to_x, y);
    at(editor, 37, to_x, y);
  }
  void put(float dmin, float dmax, float in, float out, float current) {
    float v[5] = {dmin, dmax, in, out, current};
    send_message(editor, kMsgUpdateValue, nullptr, v);
  }
  std::vector<float> value() const {
    float v[5] = {};
    send_message(editor, kMsgGetValue, nullptr, v);
    return {v, v + 5};
  }
  demon* editor = nullptr;
  widgettest::counter changes;
};

TEST_F(IntervalEditor, BuildsItsBarJogButtonsAndHandles) {
  make(0, 200, 10, 50, 100);
  interval_editor_state* s = state();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->bar_left, 8);
  EXPECT_EQ(s->bar_top, 10);
  EXPECT_EQ(s->bar_width, 200);
  EXPECT_EQ(s->bar_height, 20);
  EXPECT_EQ(s->jog_back->box[0], 308);
  EXPECT_EQ(s->jog_forward->box[0], 338);
  EXPECT_EQ(s->jog_back->box[2], 30);
  EXPECT_EQ(s->jog_back->box[3], 20);
  EXPECT_EQ(s->jog_back->box[1], 110);
  EXPECT_EQ(s->kept[0], 7);
  EXPECT_EQ(s->kept[1], 8);
  EXPECT_EQ(s->selected, kInGrabber);
  EXPECT_EQ(value(), (std::vector<float>{0, 200, 10, 50, 100}));
  for (demon* g : s->grabbers) EXPECT_TRUE(kid_of(g, editor));
  widget_draw(editor);

  // Inactive: the handles leave, none is selected, presses drag nothing.
  deactivate_interval_editor(editor);
  EXPECT_EQ(s->active, 0);
  EXPECT_EQ(s->selected, kNoGrabber);
  for (demon* g : s->grabbers) EXPECT_FALSE(kid_of(g, editor));
  drag(114, 105, 200);
  EXPECT_EQ(value(), (std::vector<float>{0, 200, 10, 50, 100}));
  EXPECT_EQ(changes.calls, 0);
  activate_interval_editor(editor);
  for (demon* g : s->grabbers) EXPECT_TRUE(kid_of(g, editor));

  // Built inactive: no handle is selected.
  demon* first = editor;
  make(0, 10, 0, 10, 0, 0);
  EXPECT_EQ(state()->selected, kNoGrabber);
  EXPECT_FALSE(kid_of(state()->grabbers[0], editor));
  send_message(first, kMsgDestroy);
}

TEST_F(IntervalEditor, TheInPointStopsOneFrameShortOfTheOutPointAndJogsOntoIt) {
  make(0, 200, 10, 50, 100);  // one frame per unit
  drag(114, 105, 314);
  EXPECT_EQ(value(), (std::vector<float>{0, 200, 49, 50, 100}));
  EXPECT_EQ(changes.calls, 2) << "every motion and the release";
  press(350, 120);  // the forward jog button, through the editor
  EXPECT_EQ(state()->in, 50);
  press(350, 120);  // in < out no longer holds
  EXPECT_EQ(state()->in, 50);
  EXPECT_EQ(changes.calls, 3);

  // With two frames per unit the in point stops half a frame short.
  put(0, 100, 10, 50, 100);
  drag(126, 105, 500);
  EXPECT_FLOAT_EQ(state()->in, 49.5f);
  // The out point likewise stops above the in point.
  put(0, 200, 10, 50, 150);
  drag(162, 105, 0);
  EXPECT_EQ(state()->out, 11);
}

TEST_F(IntervalEditor, TheIntervalDraggedPastTheDomainEndKeepsItsLength) {
  make(0, 200, 10, 50, 100);
  drag(138, 120, 438);
  EXPECT_EQ(value(), (std::vector<float>{0, 200, 160, 200, 100}));
  drag(int(state()->grabbers[kIntervalGrabber]->box[0]) + 5, 120, -500);
  EXPECT_EQ(value(), (std::vector<float>{0, 200, 0, 40, 100}));
}

TEST_F(IntervalEditor, HandlesSnapToTheCurrentFrameWithinFiveUnits) {
  make(0, 200, 40, 160, 100);
  state()->selected = kCurrentGrabber;
  struct snap_case {
    float in, out;
    int dx;
    float current;
  } cases[] = {
      {40, 160, -56, 40},   // 4 units from the in point
      {40, 160, -54, 46},   // 6 units: stays
      {40, 160, 56, 160},   // 4 from the out point
      {40, 160, 54, 154},
      {96, 104, 0, 96},     // both within reach at the same distance: the in point
      {97, 104, 0, 97},     // the nearer
      {96, 103, 0, 103},
  };
  for (const snap_case& c : cases) {
    put(0, 200, c.in, c.out, 100);
    drag(208, 134, 208 + c.dx);
    EXPECT_EQ(state()->current, c.current) << c.in << " " << c.dx;
  }
  // The in point lands on a current frame within reach, so does a moved
  // interval's nearer end.
  put(0, 200, 40, 160, 100);
  drag(144, 105, 144 + 57);
  EXPECT_EQ(state()->in, 100);
  put(0, 200, 40, 80, 100);
  drag(168, 120, 168 + 17);
  EXPECT_EQ(value(), (std::vector<float>{0, 200, 60, 100, 100}));
}

TEST_F(IntervalEditor, JogsFollowTheTableAndDoNothingWhileInactive) {
  make(0, 200, 10, 50, 100);
  struct jog_case {
    int selected;
    float before[3];  // in, out, current
    bool forward;
    float after[3];
  } cases[] = {
      {kCurrentGrabber, {10, 50, 100}, true, {10, 50, 101}},   {kCurrentGrabber, {10, 50, 200}, true, {10, 50, 200}},
      {kCurrentGrabber, {10, 50, 0}, false, {10, 50, 0}},      {kInGrabber, {0, 50, 0}, false, {0, 50, 0}},
      {kOutGrabber, {10, 200, 0}, true, {10, 200, 0}},         {kOutGrabber, {10, 11, 0}, false, {10, 10, 0}},
      {kOutGrabber, {10, 10, 0}, false, {10, 10, 0}},          {kIntervalGrabber, {10, 50, 0}, true, {11, 51, 0}},
      {kIntervalGrabber, {150, 200, 0}, true, {150, 200, 0}},  {kIntervalGrabber, {0, 50, 0}, false, {0, 50, 0}},
  };
  for (const jog_case& c : cases) {
    put(0, 200, c.before[0], c.before[1], c.before[2]);
    state()->selected = c.selected;
    const int calls = changes.calls;
    (c.forward ? jog_plus_interval_editor : jog_minus_interval_editor)(state());
    const std::vector<float> want = {0, 200, c.after[0], c.after[1], c.after[2]};
    EXPECT_EQ(value(), want) << c.selected << (c.forward ? " forward" : " back");
    EXPECT_EQ(changes.calls - calls, value() == std::vector<float>({0, 200, c.before[0], c.before[1], c.before[2]})
                                         ? 0
                                         : 1);
  }
  put(0, 200, 10, 50, 100);
  deactivate_interval_editor(editor);
  const int calls = changes.calls;
  press(350, 120);
  jog_minus_interval_editor(state());
  EXPECT_EQ(value(), (std::vector<float>{0, 200, 10, 50, 100}));
  EXPECT_EQ(changes.calls, calls);
}

TEST_F(IntervalEditor, TheIntervalBoxFitsTheBar) {
  make(0, 200, 0, 200, 100);
  int16_t box[4];
  struct box_case {
    float dmin, dmax, in, out;
    int16_t box[4];
  } cases[] = {
      {0, 200, 0, 200, {108, 110, 199, 20}},  // the whole domain: the whole bar less one unit
      {0, 200, 10, 50, {118, 110, 41, 20}},
      {0, 200, 60, 50, {163, 110, 1, 20}},    // empty: one unit at the midpoint
      {0, 200, 150, 200.4f, {258, 110, 49, 20}},  // cut one unit short of the bar's end
      {50, 50, 50, 50, {108, 110, 199, 20}},   // a domain of zero length
      {50, 50, 40, 60, {108, 110, 199, 20}},
  };
  for (const box_case& c : cases) {
    put(c.dmin, c.dmax, c.in, c.out, 100);
    get_interval_box(state(), box);
    EXPECT_EQ(std::vector<int16_t>(box, box + 4), std::vector<int16_t>(c.box, c.box + 4)) << c.in << " " << c.out;
  }
}

TEST_F(IntervalEditor, AZeroLengthDomainNeverDividesByZero) {
  make(50, 50, 50, 50, 50);
  widget_draw(editor);
  for (int grabber : {kCurrentGrabber, kInGrabber, kOutGrabber, kIntervalGrabber}) {
    state()->selected = grabber;
    const demon* g = state()->grabbers[grabber];
    drag(g->box[0] + g->box[2] / 2, g->box[1] + g->box[3] / 2, 400);
    for (float v : value()) EXPECT_EQ(v, 50) << grabber;
    jog_plus_interval_editor(state());
    EXPECT_EQ(value(), (std::vector<float>{50, 50, 50, 50, 50}));
  }
}

TEST_F(IntervalEditor, SetCallsTheHandlerUpdateDoesNot) {
  make(0, 200, 10, 50, 100);
  float v[5] = {0, 100, 20, 30, 25};
  send_message(editor, kMsgUpdateValue, nullptr, v);
  EXPECT_EQ(changes.calls, 0);
  v[4] = 26;
  send_message(editor, kMsgSetValue, nullptr, v);
  EXPECT_EQ(changes.calls, 1);
  EXPECT_EQ(value(), (std::vector<float>{0, 100, 20, 30, 26}));
  // Destroyed while its handles are out of the tree and a drag runs.
  deactivate_interval_editor(editor);
  activate_interval_editor(editor);
  press(144, 105);
  ASSERT_NE(state()->filter, nullptr);
  deactivate_interval_editor(editor);
  send_message(editor, kMsgDestroy);
  editor = nullptr;
  at(window, 45, 300, 300);
}

}  // namespace
}  // namespace orvane::rendering
