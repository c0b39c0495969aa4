// orvane: the titler.
//
//   orvane [-d] [-p events] [-r events] [-s] [title[.tle]] [-- [-debug [level]] [title[.tle]]]
//   orvane --help | -h | --version
//
// Exit status: 0 when the program ended (closed, asked to end by SIGTERM or
// SIGINT, or a headless run whose input ran out), 1 when it could not start
// or could not write ORVANE_SNAPSHOT or a stage snapshot, 2 for an unknown
// option, 3 when a headless run's command-line title was refused.
//
// Headless (ORVANE_DISPLAY=headless or no display), the run ends when its
// input is closed; ORVANE_SNAPSHOT then names a PNG that receives the
// composed screen. With a display ORVANE_SNAPSHOT receives the screen once
// the played events have run out, and the windows stay up for live input.
// ORVANE_STAGE_SNAPSHOTS names a stem: at each line of the played file whose
// text holds "## stage " the screen a run cut before that line would end on
// goes to <stem><n>.png (n from 1), and the run goes on.
// Without ORVANE_TEMP_DIR the run makes a private folder for its working
// files (mode 0700) and removes it at the end; the folders of runs that were
// killed go at the next start.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/event_loop.h"
#include "core/gl.h"
#include "core/playback.h"
#include "core/system.h"
#include "core/termination.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/termination.h"
#include "program/install.h"
#include "titler/editor/control_window.h"
#include "titler/editor/startup.h"
#include "titler/editor/titler.h"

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

bool stage_snapshot_failed = false;

void write_stage_snapshot(void* stem, int stage) {
  const std::string path = static_cast<const char*>(stem) + std::to_string(stage) + ".png";
  if (gfx::screen_snapshot(path.c_str()) == 255) return;
  std::fprintf(stderr, "orvane: could not write %s\n", path.c_str());
  stage_snapshot_failed = true;
}

void input_closed() {
  write_snapshot(nullptr);
  orvane::bye();
}

void end_on_signal(void*) { orvane::titler_exit(); }

// The private working folder of a run that was given none.
std::string own_temp_dir;
pid_t own_temp_dir_owner = 0;

void remove_own_temp_dir() {
  if (own_temp_dir.empty() || getpid() != own_temp_dir_owner) return;
  std::error_code ignored;
  std::filesystem::remove_all(own_temp_dir, ignored);
  own_temp_dir.clear();
}

// Private folders are named orvane.<pid>.XXXXXX after the run that made
// them, so that the next start can tell those whose run is gone.
constexpr char kOwnTempPrefix[] = "orvane.";

// The pid a private folder's name gives, or 0 when it is no such name.
long own_temp_dir_pid(const char* name) {
  const std::size_t prefix = sizeof kOwnTempPrefix - 1;
  if (std::strncmp(name, kOwnTempPrefix, prefix) != 0) return 0;
  char* end = nullptr;
  errno = 0;
  const long pid = std::strtol(name + prefix, &end, 10);
  if (errno || end == name + prefix || *end != '.' || std::strlen(end + 1) != 6 || pid < 1) return 0;
  return pid;
}

// Removes the private folders under base of this user's runs that are gone
// (killed before they could remove their own); a folder of a live process,
// or of anyone else, stays.
void remove_dead_temp_dirs(const std::string& base) {
  DIR* dir = opendir(base.c_str());
  if (!dir) return;
  std::vector<std::string> gone;
  while (const dirent* e = readdir(dir)) {
    const long pid = own_temp_dir_pid(e->d_name);
    if (!pid || pid == long(getpid())) continue;
    if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string path = base + "/" + e->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()) gone.push_back(path);
  }
  closedir(dir);
  for (const std::string& path : gone) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
}

bool make_own_temp_dir() {
  const char* given = std::getenv("ORVANE_TEMP_DIR");
  if (given && *given) return true;
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp && *tmp ? tmp : "/tmp";
  remove_dead_temp_dirs(base);
  std::string pattern = base + "/" + kOwnTempPrefix + std::to_string(getpid()) + ".XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror(("orvane: cannot make a working folder " + pattern).c_str());
    return false;
  }
  own_temp_dir = pattern;
  own_temp_dir_owner = getpid();
  std::atexit(remove_own_temp_dir);
  // Children (external character input) and every reader of the setting
  // use the same folder.
  setenv("ORVANE_TEMP_DIR", own_temp_dir.c_str(), 1);
  return true;
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  using namespace orvane;
  const main_options options = parse_main_arguments(argc, argv);
  switch (options.what) {
    case main_options::action::help:
      std::fputs(usage_text().c_str(), stdout);
      return 0;
    case main_options::action::version:
      std::printf("%s\n", version_text().c_str());
      return 0;
    case main_options::action::refuse:
      std::fprintf(stderr, "orvane: unknown option %s\n%s", options.unknown.c_str(), usage_text().c_str());
      return 2;
    case main_options::action::run:
      break;
  }

  install_program_services();
  gfx::set_input_closed_handler(input_closed);
  gfx::catch_termination_signals();
  set_termination_call(end_on_signal, nullptr);
  set_playback_end_call(write_snapshot, nullptr);
  if (const char* stem = std::getenv("ORVANE_STAGE_SNAPSHOTS"); stem && *stem)
    set_playback_stage_call(write_stage_snapshot, const_cast<char*>(stem));
  if (!make_own_temp_dir()) return 1;

  // The application's words stay in options for the whole run.
  std::vector<char*> app_words = options.app_words;
  debug_quib = options.debug;
  app_argc = static_cast<int>(app_words.size());
  app_words.push_back(nullptr);
  app_argv = app_argc ? app_words.data() : nullptr;
  if (system_init(argc, argv, envp) == -1) return 1;
  if (const int status = init_application(app_argc, app_argv)) return status;
  run_event_loop(options);
  // A script must tell a refused title from a good run.
  if (gfx::headless() && start_up_title_refused()) return kExitTitleRefused;
  const char* snapshot = std::getenv("ORVANE_SNAPSHOT");
  if (gfx::input_closed() && snapshot && *snapshot && !snapshot_written) return 1;
  if (stage_snapshot_failed) return 1;
  return 0;
}
