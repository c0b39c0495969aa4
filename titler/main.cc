// orvane: the titler.
//
//   orvane [-d] [-p events] [-r events] [-s] [-- [-debug [level]] [title[.tle]]]
//
// Headless (ORVANE_DISPLAY=headless or no display), the run ends when its
// input is closed; ORVANE_SNAPSHOT then names a PNG that receives the
// composed screen, and the program exits 0 once it is written. With a display
// ORVANE_SNAPSHOT receives the screen once the played events have run out,
// and the windows stay up for live input. A headless run whose command-line
// title was refused ends with status 3.
#include <cstdio>
#include <cstdlib>

#include "core/event_loop.h"
#include "core/gl.h"
#include "core/system.h"
#include "database/install_prefs.h"
#include "database/title_file.h"
#include "formats/dispatch.h"
#include "keyframer/panel.h"
#include "platform/gfx/gfx.h"
#include "render_output/install.h"
#include "titler/editor/startup.h"
#include "titler/editor/titler.h"
#include "widgets/api/widget_api.h"

namespace {

// Headless, the exit status of a run whose command-line title was refused.
constexpr int kExitTitleRefused = 3;

bool snapshot_written = false;

// The screen after the demo, with or without a display.
void write_snapshot(void*) {
  const char* path = std::getenv("ORVANE_SNAPSHOT");
  if (!path || !*path || snapshot_written) return;
  snapshot_written = gfx::screen_snapshot(path) == 255;
  if (!snapshot_written) std::fprintf(stderr, "orvane: could not write %s\n", path);
}

void input_closed() {
  write_snapshot(nullptr);
  orvane::bye();
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  using namespace orvane;
  installAlienImageFormats();
  install_widget_library();
  keyframing::install_keyframer();
  rendering::install_render_pipeline();
  preferences::install_preferences();
  title_files::install_title_files();
  gfx::set_input_closed_handler(input_closed);
  set_playback_end_call(write_snapshot, nullptr);

  const main_options options = parse_main_arguments(argc, argv);
  debug_quib = options.debug;
  app_argc = options.app_argc;
  app_argv = options.app_argv;
  if (system_init(argc, argv, envp) == -1) return 1;
  if (const int status = init_application(app_argc, app_argv)) return status;
  run_event_loop(options);
  // A script must tell a refused title from a good run.
  if (gfx::headless() && start_up_title_refused()) return kExitTitleRefused;
  if (gfx::input_closed() && !snapshot_written) return 2;
  return 0;
}
