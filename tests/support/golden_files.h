#pragma once
// Whole files for golden comparisons, and an ImageMagick compare image that
// shows the reader where a shot differs from its golden.
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>

extern char** environ;

namespace golden {

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

inline void compare_image(const std::string& made, const std::string& golden, const std::string& diff) {
  char* argv[] = {const_cast<char*>("compare"), const_cast<char*>(made.c_str()), const_cast<char*>(golden.c_str()),
                  const_cast<char*>(diff.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "compare", nullptr, nullptr, argv, environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
}

}  // namespace golden
