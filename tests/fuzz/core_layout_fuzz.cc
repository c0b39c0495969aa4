// The ".lyo" layout reader over a small named tree, headless.
#include <cstdint>
#include <cstdlib>

#include "core/demon.h"
#include "core/demon_names.h"
#include "core/object.h"
#include "core/system.h"
#include "core/window_demon.h"
#include "platform/gfx/gfx.h"
#include "text_readers_fuzz_support.h"

namespace {
orvane::demon* nodes[3];
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("ORVANE_DISPLAY", "headless", 1);
  gfx::reset();
  orvane::system_init();
  orvane::demon* god = orvane::inq_demon_god();
  if (!god) std::abort();
  // create_set takes Demon_Class, so a demon is created first when the class is still null.
  if (!orvane::Demon_Class) orvane::create_demon(nullptr, 1, 1, nullptr);
  orvane::set* s = orvane::create_set(sizeof(orvane::demon), 10, 10, orvane::Demon_Class);
  orvane::demon* parent = god;
  const char* names[3] = {"main", "control window", "button"};
  for (int i = 0; i < 3; ++i) {
    // The sizes shrink with depth, 100x80, 80x60 and 60x40, and each demon becomes the parent of
    // the next.
    nodes[i] = orvane::create_demon(s, 100 - 20 * i, 80 - 20 * i, nullptr);
    orvane::add_demon(nodes[i], parent);
    orvane::name_object(names[i], nodes[i]);
    parent = nodes[i];
  }
  return 0;
}

// The tree is built once and not rebuilt here, so each layout is read over whatever earlier inputs
// left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzztxt::kMaxInput) return 0;
  const std::string path = fuzztxt::write_input(data, size, "layout.lyo");
  // read_layout gets the path without its four-character ".lyo" suffix.
  orvane::read_layout(path.substr(0, path.size() - 4).c_str());
  return 0;
}
