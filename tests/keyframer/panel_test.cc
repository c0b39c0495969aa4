// The keyframer panel in the started titler: the key time dialog driven by
// queued input, the time display switch, the mode buttons and the warp, the
// keyframe edit window, and preview playback on a simulated clock.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "core/smpte.h"
#include "core/window_demon.h"
#include "platform/screen/screen.h"
#include "keyframer/driver.h"
#include "keyframer/go_to_time.h"
#include "keyframer/keyframe_ops.h"
#include "keyframer/panel.h"
#include "keyframer/program_support.h"
#include "keyframer/warp_keys.h"
#include "scene/camera.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/sketch_mode.h"
#include "titler/playback_check.h"
#include "titler/startup_fixture.h"
#include "widgets/widget_test_support.h"

namespace {

using namespace orvane;
using namespace orvane::keyframing;
using widgettest::click;
using widgettest::script;

event_filter* filters() { return static_cast<event_filter*>(inq_demon_god()->user_data); }

// Every frame a preview shows, through the key time field it updates.
std::vector<int> shown_cells;
std::function<void(int)> on_frame;

class Panel : public testing::Test {
 protected:
  void SetUp() override {
    set_smpte_display_smpte();  // a global an earlier test may have switched
    ASSERT_EQ(start_typed_in_moves("Roll me"), 0);
    t = the_titler;
    shown_cells.clear();
    on_frame = nullptr;
    keyframer_widgets w = widgets();
    show_key_time_kept = w.show_key_time;
    w.show_key_time = [](int cell) {
      shown_cells.push_back(cell);
      show_key_time_kept(cell);
      if (on_frame) on_frame(static_cast<int>(shown_cells.size()));
    };
    install_keyframer_widgets(w);
  }
  void TearDown() override {
    script::stop();
    on_frame = nullptr;
    gfx::settings().clock_us = nullptr;
    clear_event_filter();
  }
  static void key_at(int cell) {
    show_key_time_kept(cell);
    keyframing::keyframer_new_keyframe();
  }
  // As a title file sets them: the roll's duration, up, both ends off
  // screen.
  static void set_roll(float cells) { keyframer_set_roll_crawl(1, 0, 1, 0, 1, 1, 1, 1, cells, 0); }
  static void queue_escape() {
    gfx::qdevice(gfx::ESCKEY);
    gfx::inject_key(gfx::ESCKEY, true);
    gfx::inject_key(gfx::ESCKEY, false);
  }
  static void queue_press(int x, int y, bool release) {
    gfx::qdevice(gfx::MOUSEX);
    gfx::qdevice(gfx::MOUSEY);
    gl_set_valuator(x, y);
    gfx::qdevice(gfx::LEFTMOUSE);
    gfx::inject_button(gfx::LEFTMOUSE, true);
    if (release) gfx::inject_button(gfx::LEFTMOUSE, false);
  }
  static std::vector<int> range(int from, int to) {
    std::vector<int> out;
    for (int c = from; from <= to ? c <= to : c >= to; c += from <= to ? 1 : -1) out.push_back(c);
    return out;
  }
  static inline void (*show_key_time_kept)(int) = nullptr;
  titler* t = nullptr;
};

// ---- the key time dialog ----

// A press and release delivered to the key time dialog's button.
std::function<void()> press_button(const char* label) {
  return [label] {
    auto* w = static_cast<demon*>(get_named_object("Change time object"));
    ASSERT_NE(w, nullptr);
    for (demon* k = w->first_kid; k; k = k->next_sibling) {
      if (k->cls != Toggleswitch_Class || std::strcmp(static_cast<toggleswitch*>(k)->label, label)) continue;
      for (int code : {38, 37}) {
        event e = {};
        e.code = code;
        e.x = static_cast<int16_t>(k->box[0] + k->box[2] / 2);
        e.y = static_cast<int16_t>(k->box[1] + k->box[3] / 2);
        gl_set_valuator(e.x, e.y);
        send_message(k, code, nullptr, &e);
      }
      return;
    }
    ADD_FAILURE() << "no button " << label;
  };
}

// A double click in the key time field, then digits typed into it.
void type_in_key_time_field(const char* digits) {
  auto* w = static_cast<demon*>(get_named_object("Change time object"));
  ASSERT_NE(w, nullptr);
  auto* f = static_cast<demon*>(w->user_data);
  holdFocusStringWidget(f);
  send_message(f, kMsgButton1DoubleClick, nullptr, nullptr);
  for (const char* c = digits; *c; ++c) {
    event e = {};
    e.code = kMsgKeystroke;
    e.keystroke = *c;
    send_message(f, kMsgKeystroke, nullptr, &e);
  }
}

TEST_F(Panel, TheKeyTimeDialogTakesTypedDigitsOnYesAndKeepsTheCellOnNo) {
  struct dialog_case {
    const char* name;
    int start;
    std::vector<std::function<void()>> steps;
    int result, cell;
  };
  auto press = press_button;
  auto type_in_field = type_in_key_time_field;
  const dialog_case cases[] = {
      {"yes takes typed digits", 0, {[&] { type_in_field("25"); }, press("Y")}, 1, 25},
      {"no keeps the cell", 7, {[&] { type_in_field("25"); }, press("N")}, 2, 7},
      {"> adds a cell", 7, {press(">"), press("Y")}, 1, 8},
      {"< stops at 0", 0, {press("<"), press("Y")}, 1, 0},
  };
  show_times_as_cells();
  for (const dialog_case& c : cases) {
    SCOPED_TRACE(c.name);
    int cell = c.start;
    script::start(c.steps);
    EXPECT_EQ(create_keytime_dialog(inq_demon_god(), 400, 400, "Time?", &cell), c.result);
    EXPECT_EQ(cell, c.cell);
    script::stop();
  }
}

// At 25 and at 24 cells a second a time typed in timecode (1, 0, 0 shift
// in from the right: 00:00:01:00) lands at that cell, and neither the dialog's field nor any other time field made or
// drawn puts the program's rate back to 30.
TEST_F(Panel, TheKeyTimeDialogKeepsTheProgramsTimecodeRate) {
  for (int rate : {25, 24}) {
    SCOPED_TRACE(rate);
    set_smpte_frame_rate(rate);
    update_all_titler_value_demons();
    show_times_as_timecode();
    int cell = 0;
    script::start({[] { type_in_key_time_field("100"); }, press_button("Y")});
    EXPECT_EQ(create_keytime_dialog(inq_demon_god(), 400, 400, "Time?", &cell), 1);
    script::stop();
    EXPECT_EQ(cell, rate) << "00:00:01:00 landed elsewhere";
    EXPECT_EQ(get_smpte_frame_rate(), rate);
    // Every time field of the program (the panel's, the Time and Target
    // dialogs', the image tool's) draws, and a new one is made.
    for (set* sets = Edit_Time_Demon_Class->sets; sets; sets = sets->next_set)
      for (object* o = get_first_object(sets); o; o = get_next_object(sets)) {
        event draw = {};
        draw.code = kMsgDemonDraw;
        send_message(o, kMsgDemonDraw, nullptr, &draw);
      }
    edit_time_demon* fresh = create_edit_time_demon(nullptr, 0, 1000, 0, "", 0, 0, 100, 20, 0, 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->frame_rate, rate);
    send_message(fresh, kMsgDestroy);
    EXPECT_EQ(get_smpte_frame_rate(), rate);
  }
  set_smpte_frame_rate(30);
  update_all_titler_value_demons();
  show_times_as_cells();
}

TEST_F(Panel, TheKeyTimeDialogStaysOnScreenAndPopsOnlyWhatItPushed) {
  event_filter* before = filters();
  int16_t box[4] = {};
  int cell = 3;
  // Return in the field ends the dialog without the pointer ever inside it.
  script::start({[&] {
    auto* w = static_cast<demon*>(get_named_object("Change time object"));
    ASSERT_NE(w, nullptr);
    std::copy(w->box, w->box + 4, box);
    auto* f = static_cast<demon*>(w->user_data);
    gl_set_valuator(0, 0);
    event e = {};
    e.code = kMsgKeystroke;
    e.keystroke = '\r';
    send_message(f, kMsgKeystroke, nullptr, &e);
  }});
  EXPECT_EQ(create_keytime_dialog(inq_demon_god(), 0, 0, "Time?", &cell), 1);
  EXPECT_GE(box[0], design_x(10));
  EXPECT_GE(box[1], design_y(10));
  EXPECT_EQ(cell, 3);
  EXPECT_EQ(filters(), before);
}

// ---- time display, modes and the warp ----

TEST_F(Panel, TheTimeDisplaySwitchRedrawsEveryTimeFieldHiddenDurationsIncluded) {
  set_roll(45);
  for (int smpte : {0, 1}) {
    SCOPED_TRACE(smpte);
    if (smpte)
      show_times_as_timecode();
    else
      show_times_as_cells();
    int fields = 0;
    for (object* o = Edit_Time_Demon_Set->live; o; o = o->next, ++fields)
      EXPECT_EQ(static_cast<edit_time_demon*>(o)->timecode != 0, smpte != 0);
    EXPECT_GE(fields, 3);
    EXPECT_STREQ(panel().roll_duration->text, smpte ? "00:00:01:15" : "45");
    EXPECT_EQ(state().roll_duration, 45);
  }
}

TEST_F(Panel, RollTurnsAnActiveWarpOffAndKeyframeTurnsItBackOn) {
  struct warp_case {
    bool warp_on;
    void (*moving_mode)();
  };
  for (const warp_case c : {warp_case{true, select_roll_mode}, warp_case{true, select_crawl_mode},
                            warp_case{false, select_roll_mode}}) {
    int16_t v = c.warp_on ? 255 : 0;
    send_message(panel().warp_active, kMsgSetValue, nullptr, &v);
    EXPECT_EQ(getEnabledWidget(panel().warp_reset) != 0, c.warp_on);
    c.moving_mode();
    EXPECT_EQ(inq_warp_mesh_on_text_mode(), 0);
    EXPECT_EQ(panel().warp_active->state, 0);
    EXPECT_EQ(getEnabledWidget(panel().warp_reset), 0);
    EXPECT_EQ(panel().current_mode_panel, c.moving_mode == select_roll_mode ? panel().roll_panel : panel().crawl_panel);
    select_keyframe_mode();
    EXPECT_EQ(inq_warp_mesh_on_text_mode(), c.warp_on ? 1 : 0);
    EXPECT_EQ(panel().current_mode_panel, panel().keyframe_panel);
    EXPECT_EQ(state().mode, kModeKeyframe);
  }
}

TEST_F(Panel, TheKeyframeEditWindowStartsAsTheKeyframerStateAndItsTogglesWriteIt) {
  ASSERT_NE(panel().edit_menu, nullptr);
  for (int k = 0; k < kKindCount; ++k) {
    EXPECT_EQ(panel().edit_toggles[k]->state != 0, k <= kKindMotion) << k;
    EXPECT_NE(panel().key_icons[k], nullptr);
  }
  EXPECT_STREQ(static_cast<text_demon*>(panel().key_label)->text, "-- no keyframes --");
  key_at(12);
  keyframer_update_key_label();
  EXPECT_STREQ(static_cast<text_demon*>(panel().key_label)->text, "At key 1/1");
  send_message(panel().edit_toggles[kKindStyle], kMsgToggleOn);
  send_message(panel().edit_toggles[kKindMotion], kMsgToggleOff);
  EXPECT_EQ(state().edit_toggles[kKindStyle], 1);
  EXPECT_EQ(state().edit_toggles[kKindMotion], 0);
  const int16_t before = state().camera_animation;
  send_message(panel().camera_animation, kMsgToggleOff);
  EXPECT_NE(state().camera_animation != 0, before != 0);
}

// ---- preview ----

TEST_F(Panel, EveryFrameNormalShowsEachCellOnceAndEndsAtTheLastKey) {
  key_at(10);
  key_at(40);
  toggle_real_time();
  shown_cells.clear();
  play_keyframes();
  EXPECT_EQ(shown_cells, range(10, 40));
  EXPECT_STREQ(panel().preview->label, "preview");
  EXPECT_EQ(anim().current_cell, 40);
  EXPECT_EQ(anim().current->cell, 40);
  EXPECT_EQ(state().previewing, 0);
}

TEST_F(Panel, SwingAlternatesUntilEscape) {
  key_at(10);
  key_at(40);
  toggle_real_time();
  set_playback_kind(kPlaybackSwing);
  shown_cells.clear();
  on_frame = [](int n) {
    if (n == 80) queue_escape();
  };
  play_keyframes();
  std::vector<int> expected = range(10, 40);
  for (int c : range(40, 10)) expected.push_back(c);
  for (int c : range(10, 27)) expected.push_back(c);
  EXPECT_EQ(shown_cells, expected);
}

TEST_F(Panel, RealTimeTakesTheAnimationsDurationAndASlowFrameSkipsCells) {
  key_at(0);
  key_at(90);
  int64_t now = 0;
  gfx::settings().clock_us = [&now] { return now; };
  shown_cells.clear();
  // Each frame costs a thirtieth of a second; the fifth ten times that.
  on_frame = [&now](int n) { now += n == 5 ? 333333 : 33333; };
  play_keyframes();
  ASSERT_FALSE(shown_cells.empty());
  EXPECT_EQ(shown_cells.back(), 90);
  EXPECT_NEAR(static_cast<double>(now) / 1e6, 3.0, 0.1);
  bool skipped = false;
  for (size_t i = 1; i < shown_cells.size(); ++i) {
    EXPECT_GE(shown_cells[i], shown_cells[i - 1]);
    skipped = skipped || shown_cells[i] - shown_cells[i - 1] >= 9;
  }
  EXPECT_TRUE(skipped);
}

TEST_F(Panel, OnlyAPressOnStopStopsAndItsReleaseReachesTheButton) {
  key_at(10);
  key_at(40);
  toggle_real_time();
  toggleswitch* stop = panel().preview;
  shown_cells.clear();
  on_frame = [stop](int n) {
    if (n == 3) queue_press(stop->box[0] - 20, stop->box[1] - 20, true);
    if (n == 8) queue_press(stop->box[0] + 5, stop->box[1] + 5, false);
  };
  play_keyframes();
  EXPECT_GE(shown_cells.size(), 8u);
  EXPECT_LT(shown_cells.size(), 31u);
  demon* d = inq_demon_god();
  while (d->kid_under_cursor && d != stop) d = d->kid_under_cursor;
  EXPECT_EQ(d, stop);
}

TEST_F(Panel, RollsPlayTheirDurationLoopFromZeroAndPlaceByClampedCell) {
  set_roll(0);
  ASSERT_EQ(state().mode, kModeRoll);
  toggle_real_time();
  shown_cells.clear();
  play_keyframes();
  EXPECT_TRUE(shown_cells.empty());
  EXPECT_STREQ(panel().preview->label, "preview");

  set_roll(60);
  set_playback_kind(kPlaybackLoop);
  shown_cells.clear();
  on_frame = [](int n) {
    if (n == 70) queue_escape();
  };
  play_keyframes();
  std::vector<int> expected = range(0, 60);
  for (int c : range(0, 8)) expected.push_back(c);
  EXPECT_EQ(shown_cells, expected);

  vector start = {}, end = {};
  camera* c = state().cam;
  send_message(&c->base.header, kMsgSetPosition, nullptr, &start);
  compute_roll_crawl_path(&start, &end);
  struct place_case {
    int cell;
    vector expected;
  };
  for (const place_case p : {place_case{-5, start}, place_case{1000, end}}) {
    SCOPED_TRACE(p.cell);
    ASSERT_EQ(play_roll_crawl(255, p.cell), 1);
    vector at = {};
    send_message(&c->base.header, kMsgGetPosition, nullptr, &at);
    EXPECT_FLOAT_EQ(at.x, p.expected.x);
    EXPECT_FLOAT_EQ(at.y, p.expected.y);
  }
  select_keyframe_mode();
  EXPECT_EQ(play_roll_crawl(255, 3), 0);
}

}  // namespace

namespace {

// A roll moves the camera along its path; CRAWL chosen afterwards runs its
// path from where the title stood, not from where the roll left the camera.
TEST_F(Panel, ACrawlAfterARollRunsFromWhereTheTitleStood) {
  camera* c = state().cam;
  ASSERT_NE(c, nullptr);
  vector still = {}, at = {};
  send_message(&c->base.header, kMsgGetPosition, nullptr, &still);
  set_roll(60);
  ASSERT_EQ(state().mode, kModeRoll);
  ASSERT_EQ(play_roll_crawl(255, 60), 1);
  send_message(&c->base.header, kMsgGetPosition, nullptr, &at);
  ASSERT_NE(at.y, still.y) << "the roll moved the camera";

  keyframer_set_roll_crawl(0, 1, 1, 0, 1, 1, 1, 1, 0, 60);
  ASSERT_EQ(state().mode, kModeCrawl);
  for (int cell : {0, 30, 60}) {
    SCOPED_TRACE(cell);
    ASSERT_EQ(play_roll_crawl(255, cell), 1);
    send_message(&c->base.header, kMsgGetPosition, nullptr, &at);
    EXPECT_FLOAT_EQ(at.y, still.y);
    EXPECT_FLOAT_EQ(at.z, still.z);
  }
  // Half way the crawl passes the camera's place: the title is in view.
  ASSERT_EQ(play_roll_crawl(255, 30), 1);
  send_message(&c->base.header, kMsgGetPosition, nullptr, &at);
  vector start = {}, end = {};
  compute_roll_crawl_path(&start, &end);
  EXPECT_NEAR(at.x, (start.x + end.x) / 2, 1e-3);

  select_keyframe_mode();
  send_message(&c->base.header, kMsgGetPosition, nullptr, &at);
  EXPECT_FLOAT_EQ(at.x, still.x);
  EXPECT_FLOAT_EQ(at.y, still.y);
}

// ---- the time line's key marks ----

// Columns of the time slider whose pixels changed between two screens.
std::vector<int> changed_columns(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                                 const int16_t box[4]) {
  std::vector<int> columns;
  const int w = ::screen::width();
  for (int x = box[0]; x < box[0] + box[2]; ++x)
    for (int y = box[1]; y < box[1] + box[3]; ++y) {
      const std::size_t at = (static_cast<std::size_t>(y) * w + x) * 4;
      if (std::memcmp(&a[at], &b[at], 4) != 0) {
        columns.push_back(x - box[0]);
        break;
      }
    }
  return columns;
}

std::vector<std::uint8_t> composed() {
  ::screen::compose(false);
  const std::uint8_t* p = ::screen::pixels();
  return std::vector<std::uint8_t>(p, p + static_cast<std::size_t>(::screen::width()) * ::screen::height() * 4);
}

TEST_F(Panel, TheTimeLineMarksEveryMasterKeyframe) {
  slider* s = panel().time_slider;
  ASSERT_NE(s, nullptr);
  const std::vector<std::uint8_t> empty = composed();
  // Keys at cells 0, 20 and 60, set as the keyframe edit window's "set" sets
  // them; the time ends on the last one.
  for (int cell : {0, 20, 60}) {
    show_key_time_kept(cell);
    keyframer_set_keyframe();
  }
  const std::vector<int> columns = changed_columns(empty, composed(), s->box);
  const int w = s->box[2];
  auto near = [](const std::vector<int>& in, int at) {
    return std::any_of(in.begin(), in.end(), [&](int c) { return std::abs(c - at) <= 8; });
  };
  EXPECT_TRUE(near(columns, 0)) << "no mark at cell 0";
  EXPECT_TRUE(near(columns, w / 3)) << "no mark at cell 20";
  EXPECT_TRUE(near(columns, w - 1)) << "no mark at cell 60";
  for (int c : columns)
    EXPECT_TRUE(std::abs(c) <= 8 || std::abs(c - w / 3) <= 8 || std::abs(c - w / 2) <= 8 || std::abs(c - (w - 1)) <= 8)
        << "a change at column " << c << " of " << w << " where no key is";

  // The key at cell 20 deleted takes its mark with it; the others stay.
  const std::vector<std::uint8_t> three = composed();
  master_keyframe* twenty = anim().first ? anim().first->next : nullptr;
  ASSERT_NE(twenty, nullptr);
  ASSERT_EQ(twenty->cell, 20);
  delete_master_keyframe(twenty);
  keyframer_update_key_label();
  ASSERT_EQ(anim().count, 2);
  const std::vector<int> gone = changed_columns(three, composed(), s->box);
  EXPECT_TRUE(near(gone, w / 3)) << "the mark of cell 20 stays";
  for (int c : gone) EXPECT_LE(std::abs(c - w / 3), 8) << "a change at column " << c << " of " << w;
}

// ---- screens ----
// Goldens are remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/keyframer_tests --gtest_filter='Panel.Screens*:Panel.APreviewFrame*'.

TEST_F(Panel, ScreensOfTheModesTheEditWindowAndAPreviewFrame) {
  expect_keyframer_screen("panel_keyframe.png");
  set_roll(60);
  expect_keyframer_screen("panel_roll.png");
  select_crawl_mode();
  expect_keyframer_screen("panel_crawl.png");
  select_keyframe_mode();
  button_pop_keyframe_edit_menu();
  expect_keyframer_screen("keyframe_edit.png");
  keyframing::push_keyframe_edit_menu();
  // The roll at its middle cell, drawn as a preview frame.
  select_roll_mode();
  ASSERT_EQ(play_roll_crawl(255, 30), 1);
  expect_keyframer_screen("roll_frame_30.png");
}

// A keyframe preview on a clock that gives each frame a thirtieth of a
// second: the block keyed where it stands at 0 and 200 further right at
// 60, seen at its thirty-first frame.
TEST_F(Panel, APreviewFrameAtAFixedSimulatedTime) {
  object* b = t->block_set->live;
  ASSERT_NE(b, nullptr);
  send_message(b, kMsgSetSelected, nullptr, reinterpret_cast<void*>(1));
  keyframing::update_object_keyframe_data(b, 0);
  show_key_time_kept(0);
  keyframer_set_keyframe();
  auto* x = static_cast<edit_value_demon*>(panel().numeric_fields[0]);
  ASSERT_NE(x, nullptr);
  float moved = x->value + 200;
  setValueWidgetValue(x, &moved);
  set_x_position_keyframe_object();
  show_key_time_kept(60);
  keyframer_set_keyframe();
  ASSERT_EQ(anim().count, 2);
  int64_t now = 0;
  gfx::settings().clock_us = [&now] { return now; };
  on_frame = [&now](int n) {
    now += 33333;
    if (n == 31) expect_keyframer_screen("preview_frame_31.png");
  };
  play_keyframes();
  EXPECT_EQ(shown_cells.back(), 60);
}

}  // namespace
