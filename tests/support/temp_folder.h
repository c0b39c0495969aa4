#pragma once
// Temporary folders and files of one test's own, under TMPDIR (or /tmp
// when it is unset or empty), each named prefix-XXXXXX and made afresh: two
// runs side by side, or two cases of one run, never share a name. The
// caller removes what it made.
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace orvane::support {

inline std::string temp_base() {
  const char* base = std::getenv("TMPDIR");
  return base && *base ? base : "/tmp";
}

// A new empty folder; an empty string when none could be made.
inline std::string make_temp_folder(const std::string& prefix) {
  std::string pattern = temp_base() + "/" + prefix + "-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// A new empty file; an empty string when none could be made.
inline std::string make_temp_file(const std::string& prefix) {
  std::string pattern = temp_base() + "/" + prefix + "-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return {};
  close(fd);
  return pattern;
}

}  // namespace orvane::support
