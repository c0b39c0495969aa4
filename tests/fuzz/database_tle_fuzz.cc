// A fuzzed title file loaded into the editor as the titler's load does:
// whatever the file holds, the load stays defined, and a file it refuses
// leaves the title exactly as it was (the title written out before and
// after compares equal). Files that name a recorder are only checked, not
// loaded, so that no run reaches out to a host; questions are answered no,
// so that no program a file names runs.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/system.h"
#include "core/widget_services.h"
#include "database/install_prefs.h"
#include "database/title_file.h"
#include "database/title_parse.h"
#include "keyframer/panel.h"
#include "platform/gfx/gfx.h"
#include "render_output/install.h"
#include "titler/editor/external_input.h"
#include "titler/editor/startup.h"
#include "titler/editor/title_commands.h"
#include "titler/editor/titler.h"
#include "widgets/api/widget_api.h"

namespace {

using namespace orvane;

std::string dir;

int only_clearing(const char* question) { return question && std::strstr(question, "Delete the database?") ? 255 : 0; }

void start() {
  static bool started = [] {
    setenv("ORVANE_DISPLAY", "headless", 0);
    setenv("ORVANE_DEFAULT_FONT", "NimbusRoman-Regular", 0);
    char pattern[] = "/tmp/orvane-tle-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    dir = pattern;
    std::atexit([] {
      // The external characters' table is a global: its records would
      // otherwise outlive it and read as leaks at exit.
      external_input_forget();
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    setenv("HOME", dir.c_str(), 1);
    setenv("ORVANE_TEMP_DIR", dir.c_str(), 1);
    gfx::reset();
    install_widget_library();
    keyframing::install_keyframer();
    rendering::install_render_pipeline();
    preferences::install_preferences();
    title_files::install_title_files();
    if (system_init() == -1) std::abort();
    static char name[] = "orvane";
    static char* argv[] = {name, nullptr};
    if (init_application(1, argv) != 0) std::abort();
    setQuibBatchMode();
    widget_services w = current_widget_services();
    w.ask_yes_no = only_clearing;
    install_widget_services(w);
    return true;
  }();
  (void)started;
}

bool names_a_recorder(const uint8_t* data, size_t size) {
  if (size < kTleHeaderSize) return false;
  const int v = tle_match_header(data, kTleHeaderSize);
  if (v < 0) return false;
  tle_title title;
  std::string why;
  if (tle_parse(data + kTleHeaderSize, size - kTleHeaderSize, static_cast<tle_version>(v), &title, &why) != 0)
    return false;
  bool recorder = false;
  tle_each_surface_color(title, [&](surface_color& c) {
    recorder = recorder || (c.mode == kSurfaceImage && c.image_source.machine == 1);
  });
  return recorder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 17) return 0;
  start();
  if (names_a_recorder(data, size)) return 0;
  const std::string name = dir + "/fuzz", path = name + ".tle";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  titler* t = the_titler;
  const std::string before = title_files::titler_dbase_bytes(t, false);
  if (title_files::titler_load_dbase(t, name.c_str()) == 0) {
    if (title_files::titler_dbase_bytes(t, false) != before) std::abort();
    return 0;
  }
  // A loaded title is saved whole (one without blocks has nothing to save).
  if (t->current_block && title_files::titler_save_dbase(t, (dir + "/again").c_str()) != 1) std::abort();
  titler_clear(t);
  return 0;
}
