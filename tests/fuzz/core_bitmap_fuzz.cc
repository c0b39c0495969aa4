// The ".icn" icon reader through the bitmap table.
#include <cstdint>
#include <cstdlib>

#include "core/gl.h"
#include "text_readers_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("ICON_DIR", fuzztxt::folder().c_str(), 1);
  orvane::gl_init_bitmap_table();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzztxt::kMaxInput) return 0;
  fuzztxt::write_input(data, size, "fz.icn");
  const int n = orvane::gl_ind_bitmap("fz");
  if (n < 0) std::abort();
  orvane::bitmap* b = orvane::gl_load_bitmap(n);
  if (b && b->pixels) {
    // Touch every pixel the record claims, so a size mismatch shows.
    volatile uint32_t sum = 0;
    for (long i = 0; i < long(b->width) * b->height; ++i) sum = sum + b->pixels[i];
  }
  orvane::gl_free_bitmap_table();
  return 0;
}
