// The background dialog played in-process on the started editor: the
// "background" button opens it, a mode toggle of its colour panel is
// pressed and then the check button; the edit window shows the background
// of that mode. The panel starts on a constant orange and a gradient of red
// (top-left), green (top-right), blue (bottom-left) and white; the image
// tool gives no image yet, so image mode shows the black "cons". One golden
// screen per mode, data/background_<mode>.png, remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_tests --gtest_filter='*BackgroundPlayback*'.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "titler/editor/render_panel_services.h"
#include "playback_check.h"
#include "support/golden_files.h"
#include "support/temp_folder.h"
#include "titler/event_script.h"
#include "titler/tools/background.h"
#include "titler/tools/background_dialog.h"

namespace orvane {
namespace {

// Screen places (y up): the control window's "background" button, the
// dialog's mode toggles and its check button.
constexpr int kButtonX = 358, kButtonY = 502;
constexpr int kToggleX = 131;
constexpr int kCheckX = 236, kCheckY = 775;

struct mode_row {
  const char* name;
  int toggle_y;
};

class BackgroundPlayback : public testing::TestWithParam<mode_row> {
 protected:
  std::string dir;
  void SetUp() override {
    dir = orvane::support::make_temp_folder("orvane-background");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    for (const char* f : {"/events.play", "/shot.png", "/diff.png"}) std::remove((dir + f).c_str());
    rmdir(dir.c_str());
    titler_background_forget();
  }
};

TEST_P(BackgroundPlayback, EachModePaintsTheEditWindow) {
  const mode_row& row = GetParam();
  titler_background_forget();
  ASSERT_EQ(playback_check::start_fresh(), 0);
  background_state* s = get_background_state();
  s->color.constant[0] = 1.0f;
  s->color.constant[1] = 0.5f;
  s->color.constant[2] = 0.0f;
  const float corners[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
  std::copy(corners, corners + 12, s->color.corners);
  s->color.mode = kSurfaceOff;
  configure_bg_dialog(s);

  e2e::script e;
  e.move(kButtonX + 2, kButtonY);
  e.click(kButtonX, kButtonY, "background");
  e.move(kToggleX + 40, row.toggle_y);
  e.click(kToggleX, row.toggle_y, row.name);
  e.move(kCheckX - 2, kCheckY);
  e.click(kCheckX, kCheckY, "check");
  const std::string events = dir + "/events.play", shot = dir + "/shot.png";
  golden::spit(events, e.out);
  EXPECT_GT(playback_check::play_checking_dbase(events, shot), 0);

  const std::string golden = ORVANE_SOURCE_DIR "/tests/titler/data/background_" + std::string(row.name) + ".png";
  EXPECT_TRUE(golden::file_matches(shot, golden, dir + "/diff.png"));
}

INSTANTIATE_TEST_SUITE_P(Modes, BackgroundPlayback,
                         testing::Values(mode_row{"off", 733}, mode_row{"constant", 707},
                                         mode_row{"gradient", 681}, mode_row{"image", 654}),
                         [](const testing::TestParamInfo<mode_row>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace orvane
