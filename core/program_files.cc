/*
 * Finds the program's data folders from the location of its own executable, with an environment
 * setting taking precedence. Each step builds on the one before, and an empty string passes a
 * failure along until the fallback is used.
 */
#include "core/program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace orvane {

namespace {

bool is_directory(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string program_directory() {
  char self[PATH_MAX];
  // readlink adds no terminator, so its return value is needed as the length.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  const std::string path(self, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string program_data_directory(const char* kind) {
  const std::string bin = program_directory();
  if (bin.empty() || !kind || !*kind) return {};
  const size_t slash = bin.rfind('/');
  // Only a program in a bin folder has a tree around it (a test program
  // beside the build's folders must not find them).
  if (slash == std::string::npos || bin.compare(slash + 1, std::string::npos, "bin") != 0) return {};
  // For /opt/x/bin this is /opt/x, so the kind fonts is looked for in /opt/x/fonts and then in
  // /opt/x/share/orvane/fonts.
  const std::string above = bin.substr(0, slash);
  for (const std::string& candidate : {above + "/" + kind, above + "/share/orvane/" + kind})
    if (is_directory(candidate)) return candidate;
  return {};
}

std::string setting_or_program_directory(const char* setting, const char* kind, const char* fallback) {
  const char* value = setting ? std::getenv(setting) : nullptr;
  // The setting is used as given, without testing that the folder exists.
  if (value && *value) return value;
  std::string beside = program_data_directory(kind);
  return beside.empty() ? std::string(fallback ? fallback : "") : beside;
}

}  // namespace orvane
