/*
 * Checks how the editor finds and runs its movie player, how the mode buttons exclude one another,
 * and which keystroke shows the version. The player tests steer the path through ORVANE_HOME and
 * put it back through a guard object. The control window tests start a titler, send messages
 * straight to its widgets and read the outcome from the_titler. Where a notice is expected, batch
 * mode is set first and the text is caught on stderr.
 */
#include "titler/editor/control_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/gl.h"
#include "titler/editor/render_panel_services.h"
#include "support/temp_folder.h"
#include "support/render_services_kept.h"
#include "titler/startup_fixture.h"
#include "widgets/classes/widgets.h"

namespace orvane {
namespace {

using startup_test::start_titler;

// Saves ORVANE_HOME when built and puts it back when destroyed, so a test that an ASSERT ends
// early restores it too. The had flag keeps a variable set to an empty text apart from one that
// was not set.
struct HomeSetting {
  std::string saved;
  bool had = false;
  HomeSetting() {
    if (const char* v = std::getenv("ORVANE_HOME")) saved = v, had = true;
  }
  ~HomeSetting() {
    if (had) setenv("ORVANE_HOME", saved.c_str(), 1);
    else unsetenv("ORVANE_HOME");
  }
};

TEST(Player, OneTrailingSlashOfTheHomeMakesNoDifference) {
  HomeSetting keep;
  unsetenv("ORVANE_HOME");
  EXPECT_EQ(player_path(), "");
  setenv("ORVANE_HOME", "/opt/orvane/", 1);
  EXPECT_EQ(player_path(), "/opt/orvane/bin/player");
  setenv("ORVANE_HOME", "/opt/orvane", 1);
  EXPECT_EQ(player_path(), "/opt/orvane/bin/player");
}

TEST(Player, RunsThePlayerByItsPathAndWaitsForIt) {
  HomeSetting keep;
  const std::string home = orvane::support::make_temp_folder("orvane-player");
  ASSERT_FALSE(home.empty());
  // A home with a blank and a quote: only an argument vector runs it.
  const std::string odd = home + "/it's here";
  ASSERT_EQ(mkdir(odd.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((odd + "/bin").c_str(), 0700), 0);
  const std::string player = odd + "/bin/player";
  // The home ends in a slash but player is built without a doubled one, so the message expected
  // below also shows that the slash is dropped.
  setenv("ORVANE_HOME", (odd + "/").c_str(), 1);

  setQuibBatchMode();
  ::testing::internal::CaptureStderr();
  launch_player(nullptr);
  // No player beside the test program and none in the home: said plainly.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("No movie player found: " + bundled_player_path() +
                                                          " is missing and so is " + player + "."),
            std::string::npos);

  {
    // The inner scope closes the stream, so the script is whole and no longer open for writing
    // when it is run.
    std::ofstream script(player);
    // The delay makes a launch that does not wait fail: the file would not exist yet when it is
    // read.
    script << "#!/bin/sh\nsleep 0.2\necho ran > \"$ORVANE_HOME/ran\"\n";
  }
  ASSERT_EQ(chmod(player.c_str(), 0700), 0);
  launch_player(nullptr);
  std::ifstream ran(odd + "/ran");
  std::string word;
  ran >> word;
  EXPECT_EQ(word, "ran") << "the editor waits until the player has ended";
  widget_api_forget();
  std::remove((odd + "/ran").c_str());
  std::remove(player.c_str());
  rmdir((odd + "/bin").c_str());
  rmdir(odd.c_str());
  rmdir(home.c_str());
}

// Searches the text toggle and its siblings by label. The cast needs each kid up to the match to
// be a toggleswitch with a label; null means that no label fits.
toggleswitch* mode_button(titler* t, const char* label) {
  for (demon* k = t->text_toggle->parent->first_kid; k; k = k->next_sibling)
    if (!std::strcmp(static_cast<toggleswitch*>(k)->label, label)) return static_cast<toggleswitch*>(k);
  return nullptr;
}

// Without the keyframer the titler holds an empty panel of its own under
// MOVES, without the render pipeline one under RENDER and the background
// dialog over the stand-in background state, and the buttons switch modes
// the same.
TEST(ControlWindow, TheModeButtonsSwitchTextModeAndItsPanel) {
  const support::render_pipeline_kept kept;
  const struct {
    bool keyframer, render_pipeline;
  } starts[] = {{true, true}, {false, true}, {true, false}};
  for (const auto& start : starts) {
    SCOPED_TRACE(start.keyframer ? "with the keyframer" : "without the keyframer");
    SCOPED_TRACE(start.render_pipeline ? "with the render pipeline" : "without the render pipeline");
    startup_test::with_keyframer = start.keyframer;
    startup_test::with_render_pipeline = start.render_pipeline;
    const int started = start_titler();
    // Set back before the ASSERT, so a failed start does not leave the switches off for later
    // tests.
    startup_test::with_keyframer = true;
    startup_test::with_render_pipeline = true;
    ASSERT_EQ(started, 0);
    titler* t = the_titler;
    auto* text = static_cast<toggleswitch*>(t->text_toggle);
    toggleswitch* moves = mode_button(t, "MOVES");
    toggleswitch* render = mode_button(t, "RENDER");
    ASSERT_NE(moves, nullptr);
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(text->state, 255);
    EXPECT_EQ(t->keyboard_mode_menu->popped, 255);

    // The buttons go round from text to MOVES to RENDER and back; each one switched on must switch
    // the one before it off, and keyboard_mode is 1 in text mode alone.
    send_message(moves, kMsgToggleOn);
    EXPECT_EQ(text->state, 0);
    EXPECT_EQ(t->keyboard_mode, 0);
    EXPECT_EQ(t->keyboard_mode_menu->popped, 0);
    send_message(render, kMsgToggleOn);
    EXPECT_EQ(moves->state, 0);
    EXPECT_EQ(t->keyboard_mode, 0);
    send_message(text, kMsgToggleOn);
    EXPECT_EQ(render->state, 0);
    EXPECT_EQ(t->keyboard_mode, 1);
    EXPECT_EQ(t->keyboard_mode_menu->popped, 255);
    background_state* s = get_background_state();
    EXPECT_EQ(s->t, t);
    EXPECT_NE(s->color_panel, nullptr) << "no background dialog was built";
    if (!start.render_pipeline) {
      // The next start destroys the dialog: the stand-in state forgets it.
      s->color_panel = nullptr;
      s->t = nullptr;
    }
  }
}

TEST(ControlWindow, TheVersionWantsAltCtrlAndShift) {
  ASSERT_EQ(start_titler(), 0);
  setQuibBatchMode();
  const struct {
    int key, modifiers;
    bool shown;
  } cases[] = {{'V', 7, true}, {'v', 7, true}, {'V', 3, false}, {'x', 7, false}};
  for (const auto& c : cases) {
    // The handler gets the modifiers through gl_input, not through the event, so they are set
    // before the call and cleared after the loop.
    gl_input.modifiers = c.modifiers;
    event e{};
    e.code = kMsgKeystroke;
    e.keystroke = static_cast<int16_t>(c.key);
    ::testing::internal::CaptureStderr();
    titler_version_keystroke(titler_control_window(), nullptr, &e);
    const bool shown = ::testing::internal::GetCapturedStderr().find("ORVANE version 2.5") != std::string::npos;
    EXPECT_EQ(shown, c.shown) << c.key << " " << c.modifiers;
  }
  gl_input.modifiers = 0;
  widget_api_forget();
}

}  // namespace
}  // namespace orvane
