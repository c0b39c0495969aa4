// Directory entries named by the input, read back into a list demon with
// and without a suffix filter, then picked; and the input's lines through
// the timecode and cell parsers, as typed or pasted text.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/system.h"
#include "platform/gfx/gfx.h"
#include "text_readers_fuzz_support.h"
#include "widgets/api/widget_api.h"
#include "widgets/tools/tools.h"

namespace {

// Created once at start-up and refilled by each input, so entries of an earlier, longer listing
// are still there to be replaced.
orvane::list_demon* list = nullptr;

// One level is enough: names are split at "/", so the directories made here stay empty and rmdir
// can take them. Whatever rmdir refuses is unlinked as a file.
void empty(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
      const std::string p = dir + "/" + e->d_name;
      if (rmdir(p.c_str()) != 0) unlink(p.c_str());
    }
    closedir(d);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("ORVANE_DISPLAY", "headless", 1);
  gfx::reset();
  orvane::system_init();
  orvane::install_widget_library();
  list = orvane::create_list_demon(nullptr, 4, 200, 120, 1, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string dir = fuzztxt::folder() + "/tree";
  mkdir(dir.c_str(), 0700);
  empty(dir);
  // Names split at NUL and "/"; a leading 'D' makes a directory.
  std::vector<std::string> names;
  std::string current;
  // The extra round at i == size acts as a closing NUL and stores the last name: "ab/Dc" gives
  // "ab" and "Dc". Empty names are dropped, which lets n[0] be read below.
  for (size_t i = 0; i <= size; ++i) {
    const char c = i < size ? static_cast<char>(data[i]) : '\0';
    if (c == '\0' || c == '/') {
      if (!current.empty()) names.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  for (const std::string& n : names) {
    // Creation may fail, for instance on a name that is too long or is "."; such a name still goes
    // to the parsers.
    const std::string p = dir + "/" + n;
    if (n[0] == 'D')
      mkdir(p.c_str(), 0700);
    else if (std::FILE* f = std::fopen(p.c_str(), "w"))
      std::fclose(f);
  }
  // Using the first name as the suffix gives the filter something it can match; without names
  // there is no filter.
  const char* suffix = names.empty() ? nullptr : names.front().c_str();
  orvane::read_disk(dir.c_str(), nullptr, list);
  orvane::read_disk(dir.c_str(), suffix, list);
  orvane::read_directories(dir.c_str(), suffix, list);
  // The listing ends at the first null name. A length equal to kListNameSize already fails, as the
  // terminator needs a byte too.
  for (int i = 0; const char* n = orvane::list_demon_name(list, i); ++i)
    if (std::strlen(n) >= orvane::kListNameSize) std::abort();
  for (const std::string& n : names) {
    float v = 0;
    orvane::edit_time_parse_smpte(n.c_str(), &v);
    orvane::edit_time_parse_cells(n.c_str(), &v);
    // The edits are made on a copy, so that expand_home still gets the name as it was split.
    std::string copy = n;
    orvane::trim_file_name(copy.data());
    orvane::dd_extract_filename(copy.data());
    char out[64];
    orvane::expand_home(n.c_str(), out, sizeof out);
  }
  empty(dir);
  return 0;
}
