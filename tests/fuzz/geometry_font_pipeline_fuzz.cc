// A fuzzed ".kfnt" through the load pipeline (flatten, repair, tmesh), then
// every character adapted to a render tolerance and back.
#include <cstdint>
#include <cstdio>

#include "geometry/flatten.h"
#include "geometry/font.h"
#include "geometry/repair.h"
#include "geometry/tmesh.h"
#include "text_readers_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzztxt::kMaxInput) return 0;
  const std::string path = fuzztxt::write_input(data, size, "pipe.kfnt");
  const std::string base = path.substr(0, path.size() - 5);
  orvane::qel_font* font = orvane::load_vorn_font(base.c_str(), nullptr);
  if (!font) return 0;
  for (int code = font->first_code; code <= font->last_code; ++code) {
    orvane::adapt_character(font, code, 2.5f);
    orvane::unadapt_character(font, code, orvane::display_tolerance);
  }
  orvane::retriangulate_font(font);
  orvane::destroy_qel_font(font);
  return 0;
}
