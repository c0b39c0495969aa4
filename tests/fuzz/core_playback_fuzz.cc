// Lines of a play file through the event player, headless.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/demon.h"
#include "core/demon_names.h"
#include "core/gl.h"
#include "core/object.h"
#include "core/system.h"
#include "core/window_demon.h"
#include "core/playback.h"
#include "platform/gfx/gfx.h"
#include "text_readers_fuzz_support.h"

// A toolkit with one named window, so window lines find a demon by name.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("ORVANE_DISPLAY", "headless", 1);
  gfx::reset();
  orvane::system_init();
  orvane::set* windows = orvane::create_set(sizeof(orvane::iris_window_demon), 4, 4,
                                            orvane::create_iris_window_demon_class());
  orvane::iris_window_demon* main =
      orvane::create_iris_window_demon_pushed(windows, 100, 100, 200, 150, "main", nullptr, nullptr);
  orvane::send_message(main, orvane::kMsgPop, orvane::inq_demon_god());
  orvane::name_object("main", main);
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
