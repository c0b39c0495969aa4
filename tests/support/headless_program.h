#pragma once
// The whole program started headless as main starts it, for the benchmarks
// that time the editor at work. Use:
//  1. fill a headless_start (the built fonts at least);
//  2. start_headless_program gives the titler, or null when the program
//     could not start, and the private folder it works in;
//  3. the caller removes that folder at the end (remove_headless_folder).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/system.h"
#include "platform/gfx/gfx.h"
#include "program/install.h"
#include "temp_folder.h"
#include "titler/editor/startup.h"
#include "titler/editor/titler.h"

namespace orvane::support {

struct headless_start {
  const char* font_dir = nullptr;  // the built fonts
  const char* default_font = "NimbusSans-Regular";
  int screen_width = 1280, screen_height = 1024;
  // The private folder's name under TMPDIR (or /tmp), made unique.
  const char* folder_name = "orvane-program";
};

// The folder becomes home, the program's temporary folder and the working
// directory (a render writes its error log there), so that nothing of the
// developer's and nothing of another run is read or written.
inline titler* start_headless_program(const headless_start& how, std::string* folder) {
  setenv("ORVANE_DISPLAY", "headless", 1);
  if (how.font_dir) setenv("ORVANE_FONT_DIR", how.font_dir, 1);
  if (how.default_font) setenv("ORVANE_DEFAULT_FONT", how.default_font, 1);
  const std::string pattern = make_temp_folder(how.folder_name);
  if (pattern.empty()) return nullptr;
  if (folder) *folder = pattern;
  setenv("HOME", pattern.c_str(), 1);
  setenv("ORVANE_TEMP_DIR", pattern.c_str(), 1);
  if (chdir(pattern.c_str()) != 0) return nullptr;
  gfx::reset();
  gfx::settings().screen_width = how.screen_width;
  gfx::settings().screen_height = how.screen_height;
  // What main installs; the image formats of other programs too, which a
  // render to disk writes through.
  install_program_services();
  if (system_init() == -1) return nullptr;
  char* argv[] = {nullptr};
  if (init_application(0, argv) != 0 || !the_titler) return nullptr;
  return the_titler;
}

inline void remove_headless_folder(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace orvane::support
