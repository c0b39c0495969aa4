// The preferences in the started editor. Played from event files through the
// program's own loop: the "prefs" button shows the Preferences window, "edit
// colors" the Swatch Tool, a swatch the colour tool, "video setup" the Video
// Setup dialog; one golden screen each, data/prefs_<name>.png. A home folder
// whose ".orvane.prefs" sets PAL and a few colours gives the start-up screen
// data/prefs_startup.png and time fields of 25 frames a second; "set default"
// writes the file the next start reads. Goldens remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/database_tests --gtest_filter='*PrefsPlayback*:PrefsStart*'.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/demon_names.h"
#include "core/gl.h"
#include "core/smpte.h"
#include "database/install_prefs.h"
#include "database/prefs_dialog.h"
#include "database/prefs_file.h"
#include "database/video_setup.h"
#include "output_format/video_state.h"
#include "keyframer/panel.h"
#include "platform/gfx/gfx.h"
#include "support/golden_files.h"
#include "support/temp_folder.h"
#include "titler/event_script.h"
#include "titler/playback_check.h"
#include "widgets/classes/widgets.h"

namespace orvane::preferences {
namespace {

toggleswitch* find_switch(demon* d, const char* label) {
  for (; d; d = d->next_sibling) {
    if ((d->cls == Toggleswitch_Class || d->cls == Color_Toggleswitch_Class) &&
        std::strcmp(static_cast<toggleswitch*>(d)->label, label) == 0)
      return static_cast<toggleswitch*>(d);
    if (toggleswitch* t = find_switch(d->first_kid, label)) return t;
    if (toggleswitch* t = find_switch(d->first_pushed, label)) return t;
  }
  return nullptr;
}

// Clicks the middle of a switch, wherever the layout put it.
void click(e2e::script& e, demon* root, const char* label) {
  toggleswitch* sw = find_switch(root, label);
  ASSERT_NE(sw, nullptr) << label;
  const int x = sw->box[0] + sw->box[2] / 2, y = sw->box[1] + sw->box[3] / 2;
  e.move(x + 3, y, label);
  e.click(x, y, label);
}

void expect_golden(const std::string& shot, const std::string& name, const std::string& dir) {
  const std::string golden = ORVANE_SOURCE_DIR "/tests/database/data/prefs_" + name + ".png";
  EXPECT_TRUE(golden::file_matches(shot, golden, dir + "/diff.png"));
}

class PrefsE2E : public testing::Test {
 protected:
  void SetUp() override {
    dir = orvane::support::make_temp_folder("orvane-prefs-e2e");
    ASSERT_FALSE(dir.empty());
    const char* own = std::getenv("HOME");
    own_home = own ? own : "";
  }
  void TearDown() override {
    startup_test::start_home.clear();
    setenv("HOME", own_home.c_str(), 1);
    std::filesystem::remove_all(dir);
  }
  int start() {
    install_preferences();
    startup_test::start_home = dir;
    return playback_check::start_fresh();
  }
  std::string dir, own_home;
};

struct step_row {
  const char* name;
  std::vector<const char*> switches;  // clicked in turn after "prefs"
};

class PrefsPlayback : public PrefsE2E, public testing::WithParamInterface<step_row> {};

TEST_P(PrefsPlayback, EachWindowOpensFromItsSwitch) {
  const step_row& row = GetParam();
  ASSERT_EQ(start(), 0);
  e2e::script e;
  click(e, inq_demon_god(), "prefs");
  for (const char* label : row.switches) click(e, upref_dialog(), label);
  // A swatch lives in the Swatch Tool.
  if (std::string(row.name) == "swatch") click(e, upref_swatch_tool(), "text");
  const std::string events = dir + "/events.play", shot = dir + "/shot.png";
  golden::spit(events, e.out);
  EXPECT_GT(playback_check::play_checking_dbase(events, shot), 0);
  EXPECT_TRUE(widget_visible(upref_dialog()));
  if (std::string(row.name) == "swatch") {
    EXPECT_NE(upref_color_tool(), nullptr);
  }
  expect_golden(shot, row.name, dir);
}

INSTANTIATE_TEST_SUITE_P(Windows, PrefsPlayback,
                         testing::Values(step_row{"window", {}}, step_row{"swatch", {"edit colors"}},
                                         step_row{"video", {"video setup"}}),
                         [](const testing::TestParamInfo<step_row>& i) { return std::string(i.param.name); });

class PrefsStart : public PrefsE2E {};

TEST_F(PrefsStart, AHomePrefsFileSetsPalAndColoursAndSetDefaultFeedsTheNextStart) {
  std::string file;
  // Area fill a dark blue, the text a yellow, the box fill a green.
  file += "0: 20 30 90\t// area fill\n4: 60 110 60\t// box fill\n6: 250 230 40\t// text\nend colors\n";
  file += std::string(kVideoSetupHeader) +
          "\n25 \t\t// Video Frame Rate\n1 \t\t// Enumerated Video Frame Rate\n1 \t\t// Abekas Mode\n"
          "1 \t\t// Field Dominance\n";
  golden::spit(dir + "/.orvane.prefs", file);
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(get_video_state()->frame_rate, 25);
  EXPECT_EQ(get_video_state()->rate_preset, 1);
  EXPECT_EQ(get_video_state()->recorder_mode, 1);
  // The time fields count 25 frames a second.
  int frames = 26;
  send_message(keyframing::panel().key_time, kMsgUpdateValue, nullptr, &frames);
  EXPECT_STREQ(static_cast<edit_time_demon*>(keyframing::panel().key_time)->text, "00:00:01:01");
  uint32_t word = 0;
  EXPECT_EQ(gl_get_color_map_entry(nullptr, 154, nullptr), *gl_pack_color(&word, 20, 30, 90));

  const std::string shot = dir + "/start.png";
  gfx::screen_snapshot(shot.c_str());
  expect_golden(shot, "startup", dir);

  // Another text colour, saved as the default, is what the next start loads.
  upref_color_table()[6].red = 0;
  upref_apply_colors();
  setenv("HOME", dir.c_str(), 1);
  upref_save_default(nullptr);
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(gl_get_color_map_entry(nullptr, 137, nullptr), *gl_pack_color(&word, 0, 230, 40));
  EXPECT_EQ(get_video_state()->frame_rate, 25);
}

}  // namespace
}  // namespace orvane::preferences
