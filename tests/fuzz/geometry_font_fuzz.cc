// The ".kfnt" outline font reader alone, in both font forms: open, read, copy
// and free.
#include <cstdint>
#include <cstdio>

#include "geometry/flat_font.h"
#include "geometry/font.h"
#include "text_readers_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzztxt::kMaxInput) return 0;
  const std::string path = fuzztxt::write_input(data, size, "input.kfnt");
  const std::string base = path.substr(0, path.size() - 5);
  orvane::qel_font* font = orvane::read_vorn_font(base.c_str(), nullptr);
  if (font) {
    orvane::qel_font* copy = orvane::copy_qel_font(font);
    orvane::destroy_qel_font(copy);
    orvane::destroy_qel_font(font);
  }
  orvane::qel_font caller{};
  if (orvane::read_vorn_font(base.c_str(), &caller)) {
    for (int i = 0; i < caller.char_count; ++i) orvane::free_character_arrays(&caller.chars[i]);
    std::free(caller.chars);
    std::free(caller.names);
  }
  // The flat form reads through the same reader and keeps x and y.
  if (orvane::qel_font2d* flat = orvane::read_vorn_font2d(base.c_str(), nullptr)) {
    orvane::destroy_vorn_font2d(orvane::copy_vorn_font2d(flat));
    orvane::destroy_vorn_font2d(flat);
  }
  return 0;
}
