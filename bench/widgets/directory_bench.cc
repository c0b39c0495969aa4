// read_disk of a directory of 20,000 numbered frames into a list demon,
// beside std::filesystem listing the same directory with a stat per entry
// and std::sort. Each iteration times both; the counters give each per
// listing and the list demon's share of the plain listing's time.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/system.h"
#include "platform/gfx/gfx.h"
#include "widgets/api/widget_api.h"
#include "widgets/tools/tools.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 20000;

// The static is set on the first call, so the folder is filled once, before the timed loop starts,
// and later calls return the same path.
fs::path frames_directory() {
  static const fs::path dir = [] {
    const fs::path d = orvane::support::make_temp_folder("orvane_frames");
    if (d.empty()) std::abort();
    char name[32];
    for (int i = 0; i < kFrames; ++i) {
      // Five padded digits give frame.00000.rgb to frame.19999.rgb, 15 characters each, well
      // inside the 32-byte buffer.
      std::snprintf(name, sizeof name, "frame.%05d.rgb", i);
      std::FILE* f = std::fopen((d / name).c_str(), "w");
      if (f) std::fclose(f);
    }
    // One subfolder makes the listing hold a directory too, so plain_listing reaches its "/"
    // prefix once.
    fs::create_directories(d / "fields");
    return d;
  }();
  return dir;
}

std::vector<std::string> plain_listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    struct stat st;
    // stat follows links, so a link to a folder is listed as a folder, and an entry that can't be
    // reached is left out.
    if (stat(e.path().c_str(), &st) != 0) continue;
    const std::string name = e.path().filename().string();
    names.push_back(S_ISDIR(st.st_mode) ? "/" + name : name);
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return orvane::list_demon_compare_names(a.c_str(), b.c_str()) < 0; });
  // unique drops equal neighbours only, so it has to follow the sort.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

void BM_ReadDiskBesidePlainListing(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  const fs::path dir = frames_directory();
  gfx::reset();
  orvane::system_init();
  orvane::install_widget_library();
  orvane::list_demon* list = orvane::create_list_demon(nullptr, 10, 300, 300, 1, nullptr);
  double ours = 0, theirs = 0;
  size_t listed = 0;
  // Both listings run in the same iteration and share t1 as end and start, so slow spells of the
  // machine tend to fall on both alike.
  for (auto _ : state) {
    const auto t0 = clock::now();
    orvane::read_disk(dir.c_str(), nullptr, list);
    const auto t1 = clock::now();
    listed = plain_listing(dir).size();
    const auto t2 = clock::now();
    ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
    theirs += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  const double n = double(state.iterations());
  state.counters["read_disk_ms"] = ours / n;
  state.counters["filesystem_ms"] = theirs / n;
  // The ratio needs no division by n, since both sums cover the same iterations.
  state.counters["read_disk_over_filesystem"] = ours / theirs;
  // The count has to be read before the destroy message goes to the list.
  state.counters["names"] = double(list->name_count);
  state.counters["plain_names"] = double(listed);
  orvane::send_message(list, orvane::kMsgDestroy);
  orvane::system_terminate();
  fs::remove_all(dir);
}
BENCHMARK(BM_ReadDiskBesidePlainListing)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
