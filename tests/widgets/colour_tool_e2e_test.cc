// End to end: a colour tool in report mode 1 driven by a played event file:
// a slider click, a disk pick at exactly the radius and a move one pixel
// beyond, the RGB mode with its square, picks on the square's corners and a
// drag off the panel. "s" takes a shot, "q" ends the run; every report is
// printed.
//
// Goldens: data/colour_heard.txt and data/colour_shot<N>.png, from
// fixtures/colour_tool.events. To make all three anew (the event file is
// recorded from the scripted input below), run
//   ORVANE_UPDATE_GOLDENS=1 build-asan/tests/widgets_tests --gtest_filter='ColourToolEndToEnd*'
// and look at each picture before committing it.

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "support/temp_folder.h"
#include "widget_test_support.h"
#include "widgets/api/tools_api.h"
#include "widgets/tools/colour_tool.h"

namespace widgettest {
namespace {

struct tool_run {
  iris_window_demon* tool = nullptr;
  color_tool_state* state = nullptr;
  std::string shots;
  int shot = 0;
};
tool_run R;

void heard(void* rgb) {
  const auto* c = static_cast<const float*>(rgb);
  std::printf("rgb %.3f %.3f %.3f\n", c[0], c[1], c[2]);
  std::fflush(stdout);
}
void take_shot(void*) {
  const std::string path = R.shots + "/shot" + std::to_string(++R.shot) + ".png";
  gfx::screen_snapshot(path.c_str());
  std::printf("shot %d\n", R.shot);
  std::fflush(stdout);
}
void quit(void*) { bump(); }

void build_tool() {
  system_forget();
  WidgetTest::reset_input();
  system_init();
  install_widget_library();
  const std::string shots = R.shots;
  R = tool_run{};
  R.shots = shots;
  ic* receivers = nullptr;
  add_callback_entry(&receivers, nullptr, heard, nullptr);
  R.tool = create_color_demon(400, 200, 0, 0, 1, nullptr, receivers, "Light", nullptr, nullptr);
  send_message(R.tool, kMsgPop, inq_demon_god());
  R.state = static_cast<color_tool_state*>(R.tool->user_data);
  aliasKeystroke('s', 0, take_shot, nullptr);
  aliasKeystroke('q', 0, quit, nullptr);
  draw_ui();
}

void pointer(int x, int y) {
  gfx::qdevice(gfx::MOUSEX);
  gfx::qdevice(gfx::MOUSEY);
  gl_input.mouse_queued = 1;
  gfx::inject_pointer(x, y);
}

// The square's corners as the pick reads it: from centre - radius, 256
// scaled pixels on.
int low(int axis) { return R.state->centre[axis] - R.state->radius; }
int high(int axis) { return low(axis) + static_cast<int>(256.0f * R.state->scale); }

std::vector<std::function<void()>> steps() {
  auto press = [](int x, int y) {
    pointer(x, y);
    gfx::inject_button(gfx::LEFTMOUSE, true);
  };
  auto release = [](int x, int y) {
    pointer(x, y);
    gfx::inject_button(gfx::LEFTMOUSE, false);
  };
  auto* s = &R;
  return {
      // A quarter along the hue slider.
      [=] {
        demon* h = s->state->sliders[0];
        click(h->box[0] + h->box[2] / 4, h->box[1] + h->box[3] / 2);
      },
      [] { type_keys("s"); },
      // The disk: exactly the radius to the right, then one pixel beyond.
      [=] { press(s->state->centre[0] + s->state->radius, s->state->centre[1]); },
      [=] { pointer(s->state->centre[0] + s->state->radius + 1, s->state->centre[1]); },
      [=] { release(s->state->centre[0] + s->state->radius + 1, s->state->centre[1]); },
      [] { type_keys("s"); },
      // RGB: the square, its lower-left and upper-right corners, a drag off.
      [=] {
        demon* m = s->state->mode_switch;
        click(m->box[0] + m->box[2] / 2, m->box[1] + m->box[3] / 2);
      },
      // The square's lower-left corner (0, 0) and its upper-right one (1, 1).
      [=] { press(low(0), low(1)); },
      [=] { release(low(0), low(1)); },
      [=] { press(high(0), high(1)); },
      [=] { release(high(0), high(1)); },
      [] { type_keys("s"); },
      // From the middle of the square to far off the panel: off it nothing
      // is picked, the colour stays the middle's.
      [=] { press(s->state->centre[0], s->state->centre[1]); },
      [=] { pointer(high(0) + 200, low(1) - 150); },
      [=] { release(high(0) + 200, low(1) - 150); },
      [=] {
        pointer(s->tool->box[0] + 20, s->tool->box[1] + 20);
        type_keys("s");
      },
      [] { type_keys("q"); },
  };
}

std::string play(const std::string& events, const std::string& recording) {
  build_tool();
  testing::internal::CaptureStdout();
  dispatch_loop(1, recording.empty() ? 0 : 1, 0, events.c_str(), recording.empty() ? nullptr : recording.c_str());
  std::string kept;
  std::istringstream in(testing::internal::GetCapturedStdout());
  for (std::string line; std::getline(in, line);)
    if (line.rfind("playing from", 0) != 0 && line.rfind("recording to", 0) != 0) kept += line + "\n";
  return kept;
}

TEST(ColourToolEndToEnd, PlayedEventsGiveTheGoldenReportsAndScreens) {
  const std::string data = ORVANE_SOURCE_DIR "/tests/widgets/data/", events = ORVANE_TEST_FIXTURES "/colour_tool.events";
  const std::string dir = orvane::support::make_temp_folder("orvane_colour");
  ASSERT_FALSE(dir.empty());
  R.shots = dir;
  const bool update = golden::updating();
  const widget_services before = start_playback_run();
  if (update) {
    record_steps(build_tool, steps(), events, false);
    R.shot = 0;
  }
  const std::string recording = std::string(dir) + "/again.events";
  const std::string heard_now = play(events, recording);
  const int shots = R.shot;
  EXPECT_EQ(R.state->mode, 1);
  EXPECT_TRUE(golden::bytes_match(heard_now, data + "colour_heard.txt"));
  expect_golden_shots(dir, data, "colour", shots);
  EXPECT_EQ(shots, 4);
  const std::string last = slurp(std::string(dir) + "/shot" + std::to_string(shots) + ".png");

  // The recording made while playing plays to the same screen.
  R.shots = std::string(dir) + "/again";
  ASSERT_EQ(mkdir(R.shots.c_str(), 0700), 0);
  gfx::reset();
  EXPECT_EQ(play(recording, ""), heard_now);
  EXPECT_TRUE(slurp(R.shots + "/shot" + std::to_string(shots) + ".png") == last) << "the replayed last screen differs";

  end_playback_run(before);
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace widgettest
