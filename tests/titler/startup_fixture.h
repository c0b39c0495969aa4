#pragma once
// The editor started headless as main starts it, on the built default font,
// on a screen of a chosen size; each start forgets the previous one, its
// input state too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/event_loop.h"
#include "core/gl.h"
#include "core/smpte.h"
#include "core/system.h"
#include "database/install_prefs.h"
#include "output_format/output_resolution.h"
#include "keyframer/panel.h"
#include "letters/letter.h"
#include "letters/letter_pass_services.h"
#include "platform/gfx/gfx.h"
#include "render_output/install.h"
#include "support/temp_folder.h"
#include "titler/editor/render_panel_services.h"
#include "titler/editor/startup.h"
#include "titler/editor/titler.h"
#include "warp/keyframer_services.h"
#include "widgets/api/editor_services.h"
#include "widgets/api/widget_api.h"
#include "widgets/tools/image_file_hooks.h"

namespace startup_test {

using namespace orvane;

// The home folder start-up reads the preferences from: an empty one unless
// a test names its own, so that no developer's file reaches a test.
inline std::string start_home;

// Off: the editor starts as in a build without the keyframer, its record at
// the stand-ins. A case that turns it off turns it on again.
inline bool with_keyframer = true;
// Off: the same without the render pipeline.
inline bool with_render_pipeline = true;

struct screen {
  int width = 1280, height = 1024;
};

// The input state as the process started with it (gl_input is constant-
// initialised, so it is whole before this copy is made, ahead of main).
inline const input_state pristine_input = gl_input;

// Starts the editor; answers init_application's status. The application
// arguments are the words given.
inline int start_titler(screen s = {}, std::vector<std::string> words = {}, const char* font = "NimbusRoman-Regular",
                        const char* font_dir = ORVANE_TEST_FONT_DIR) {
  setenv("ORVANE_FONT_DIR", font_dir, 1);
  if (font) setenv("ORVANE_DEFAULT_FONT", font, 1);
  else unsetenv("ORVANE_DEFAULT_FONT");
  // Every start has the input of a fresh process: earlier runs in this
  // process leave their pointer, buttons, clicks and event record behind.
  gl_input = pristine_input;
  cursor_filter = null_filter;
  *gl_inq_event() = event{};
  // A fresh titler is not in sketch mode: a test that left it on leaves the
  // letters' fast drawing on.
  fast_letters_off();
  // Times show as timecode at 30 a second in a fresh process; a case that
  // showed cells or set PAL leaves its choice in the time module.
  set_smpte_display_smpte();
  set_smpte_frame_rate(30.0);
  // No icons, as in a fresh test process (the icons live beside the
  // program, not beside the tests): a case that named ICON_DIR leaves it set.
  unsetenv("ICON_DIR");
  gfx::reset();
  gfx::settings().screen_width = s.width;
  gfx::settings().screen_height = s.height;
  the_titler = nullptr;
  Debug_level = 0;
  output_res_forget();
  widget_api_forget();
  system_forget();
  install_widget_library();
  install_output_resolution();
  install_titler();
  // The real keyframer and render pipeline, as main installs them.
  if (with_keyframer) keyframing::install_keyframer();
  else install_keyframer_services({});
  if (with_render_pipeline) rendering::install_render_pipeline();
  else {
    install_letter_pass_services({});
    install_render_panel_services({});
    install_image_file_hooks({});
    install_editor_services({});
  }
  preferences::install_preferences();
  if (system_init() == -1) return -1;
  static std::vector<std::string> kept;
  static std::vector<char*> argv;
  kept = std::move(words);
  argv.clear();
  for (std::string& w : kept) argv.push_back(w.data());
  argv.push_back(nullptr);
  const char* home = std::getenv("HOME");
  const std::string own_home = home ? home : "";
  std::string empty_home = start_home;
  if (empty_home.empty()) {
    empty_home = orvane::support::make_temp_folder("orvane-start-home");
  }
  setenv("HOME", empty_home.c_str(), 1);
  const int status = init_application(static_cast<int>(kept.size()), argv.data());
  if (home) setenv("HOME", own_home.c_str(), 1);
  else unsetenv("HOME");
  if (start_home.empty()) rmdir(empty_home.c_str());
  return status;
}

}  // namespace startup_test
