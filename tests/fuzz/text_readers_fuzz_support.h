#pragma once
// Shared by the text and outline reader fuzz entry points: a size cap, a
// private folder, and the input bytes as a file for readers that take a path.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_temp.h"
namespace fuzztxt {

inline constexpr size_t kMaxInput = 256 * 1024;

inline const std::string& folder() {
  static const std::string dir = [] {
    return fuzz_temp::make_folder("orvane-fuzztxt");
  }();
  return dir;
}

// Writes the bytes to <folder>/<name> and gives that path.
inline std::string write_input(const uint8_t* data, size_t size, const std::string& name) {
  std::string path = folder() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

}  // namespace fuzztxt
