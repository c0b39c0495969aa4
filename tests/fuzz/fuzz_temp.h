#pragma once
// A private folder for one fuzzing process, under TMPDIR (or /tmp), removed
// at exit with whatever the entry left in it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/temp_folder.h"

namespace fuzz_temp {

inline std::string make_folder(const char* prefix) {
  const std::string pattern = orvane::support::make_temp_folder(prefix);
  if (pattern.empty()) std::abort();
  static std::vector<std::string> made;
  if (made.empty())
    std::atexit([] {
      std::error_code ignored;
      for (const std::string& folder : made) std::filesystem::remove_all(folder, ignored);
    });
  made.push_back(pattern);
  return pattern;
}

}  // namespace fuzz_temp
