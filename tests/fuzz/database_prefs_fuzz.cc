// A fuzzed preferences file loaded into the editor as the Preferences
// window's "load" loads it: whatever the file holds, the colours stay in
// 0..1, the video state keeps a rate the time codes can use and a recorder
// mode that names a frame size, and the choices stay in step with their
// rendering flags. The editor starts once; the preferences of the start
// are loaded again after each input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_temp.h"
#include "core/gl.h"
#include "core/system.h"
#include "database/install_prefs.h"
#include "database/prefs_file.h"
#include "output_format/output_resolution.h"
#include "output_format/video_state.h"
#include "keyframer/panel.h"
#include "platform/gfx/gfx.h"
#include "render_output/install.h"
#include "render_output/render_setup.h"
#include "render_output/warp_image.h"
#include "titler/editor/startup.h"
#include "titler/editor/titler.h"
#include "widgets/api/widget_api.h"

namespace {

using namespace orvane;

std::string dir;

void start() {
  static bool started = [] {
    setenv("ORVANE_DISPLAY", "headless", 0);
    setenv("ORVANE_DEFAULT_FONT", "NimbusRoman-Regular", 0);
    dir = fuzz_temp::make_folder("orvane-prefs-fuzz");
    setenv("HOME", dir.c_str(), 1);
    gfx::reset();
    // A load redraws the editor's windows, which no check here looks at:
    // drawing no pixels keeps the run fast.
    gfx::settings().screen_width = 320;
    gfx::settings().screen_height = 256;
    gfx::settings().draw_pixels = false;
    install_widget_library();
    install_output_resolution();
    install_titler();
    keyframing::install_keyframer();
    rendering::install_render_pipeline();
    preferences::install_preferences();
    if (system_init() == -1) std::abort();
    static char name[] = "orvane";
    static char* argv[] = {name, nullptr};
    if (init_application(1, argv) != 0) std::abort();
    setQuibBatchMode();
    // The preferences of the start, which every input is loaded over.
    if (preferences::write_prefs_file((dir + "/start").c_str()) != 1) std::abort();
    return true;
  }();
  (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  start();
  const std::string path = dir + "/fuzz.prefs";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  preferences::load_prefs_file(path.c_str());
  const video_state* v = get_video_state();
  if (v->frame_rate < 1 || v->frame_rate > 9999999) std::abort();
  if (v->recorder_mode != 0 && v->recorder_mode != 1) std::abort();
  const preferences::upref_color_entry* t = preferences::upref_color_table();
  for (int i = 0; i < preferences::kUprefColors; ++i)
    for (float c : {t[i].red, t[i].green, t[i].blue})
      if (!(c >= 0.0f && c <= 1.0f)) std::abort();
  int choice = -1;
  if (preferences::upref_panel().snapshot_choice) {
    send_message(preferences::upref_panel().snapshot_choice, kMsgGetValue, nullptr, &choice);
    // "best" is choice 0 and bevelling on.
    if ((choice == 0) != (rendering::inq_snapshot_bevelling() != 0)) std::abort();
  }
  // No input sees what an earlier one loaded. The start's windows, which no
  // check looks at, are not drawn on the way back.
  gl_hold_drawing(true);
  const int back = preferences::load_prefs_file((dir + "/start.prefs").c_str());
  gl_hold_drawing(false);
  if (back != 1) std::abort();
  return 0;
}
