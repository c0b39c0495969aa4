// Lines of a play file through the event player, headless.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/gl.h"
#include "core/playback.h"
#include "platform/gfx/gfx.h"
#include "text_readers_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("ORVANE_DISPLAY", "headless", 1);
  gfx::reset();
  orvane::gl_initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzztxt::kMaxInput) return 0;
  const std::string path = fuzztxt::write_input(data, size, "events");
  orvane::reset_playback_state();
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return 0;
  int device = 0, x = 0, y = 0, value = 0;
  // Each call consumes at least one line, so this ends with the file.
  for (size_t guard = 0; guard <= size + 1; ++guard)
    if (orvane::read_playback_event(&f, &device, &x, &y, &value) == 0) break;
  if (f) std::fclose(f);
  return 0;
}
