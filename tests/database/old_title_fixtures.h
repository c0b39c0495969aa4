/*
 * Runs the fixture script on the first call of fixtures() and gives tests the paths and bytes of
 * the files it wrote. The folder lasts until the static object is destroyed at exit, so later
 * calls share one run. A caller checks that status is 0 before relying on a file.
 */
#pragma once
// The outside script's title files of every version (tests/database/outside/
// tle_fixtures.py), written once for the whole run into a temporary folder.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/outside_run.h"
#include "support/temp_folder.h"

namespace old_title_fixtures {

inline const std::string kScript = ORVANE_SOURCE_DIR "/tests/database/outside/tle_fixtures.py";

struct fixture_files {
  std::string dir, said;
  // Stays -1 when the folder, the start or the wait fails, or when a signal ends the script.
  int status = -1;
  fixture_files() {
    dir = orvane::support::make_temp_folder("orvane-old-tle");
    if (dir.empty()) return;
    const std::string out = dir + "/script.out";
    const pid_t pid = outside::spawn({ORVANE_PYTHON, kScript, dir}, out.c_str());
    int wait_status = 0;
    if (pid > 0 && waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status))
      status = WEXITSTATUS(wait_status);
    std::ifstream in(out);
    said.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ~fixture_files() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};
inline const fixture_files& fixtures() {
  static fixture_files files;
  return files;
}

inline std::string fixture(const std::string& name) { return fixtures().dir + "/" + name; }

// A missing file gives an empty vector, not an error.
inline std::vector<uint8_t> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace old_title_fixtures
