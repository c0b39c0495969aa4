#pragma once
// Shared by the fuzz entry points: the input bytes as a file on disk, for the
// readers that take a path.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_temp.h"
namespace fuzz {

inline constexpr size_t kMaxInput = 1 << 20;

// A private folder for this process, made once.
inline const std::string& folder() {
  static const std::string dir = [] {
    return fuzz_temp::make_folder("orvane-fuzz");
  }();
  return dir;
}

// Writes the bytes to <folder>/input<suffix> and gives that path.
inline std::string writeInput(const uint8_t* data, size_t size, const char* suffix) {
  std::string path = folder() + "/input" + suffix;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

// Removes the input and whatever a reader left beside it.
inline void removeInput(const std::string& path) {
  std::remove(path.c_str());
  std::remove((path + ".M").c_str());
}

}  // namespace fuzz
