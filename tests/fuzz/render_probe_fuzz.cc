// The image file probe: the whole chain, then every reader, the text
// readers and the single tests at offsets near the start, the end and where
// the input's first bytes point.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "render_output/file_probe.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

void read_everything_at(long offset, int origin) {
  using namespace orvane::rendering;
  read_probe_byte(offset, origin);
  read_probe_short(offset, origin);
  read_probe_long(offset, origin);
  read_probe_float(offset, origin);
  read_probe_double(offset, origin);
  probe_string_at(offset, origin, "TRUEVISION-XFILE");
  for (int length : {0, 1, 7, 2000}) std::free(read_probe_text(offset, origin, length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane::rendering;
  if (size > fuzz::kMaxInput) return 0;
  const std::string path = fuzz::writeInput(data, size, ".img");
  const int code = checkImageFileType(path.c_str());
  if (code < 0 || code > 9) std::abort();
  if (probe_open(path.c_str())) {
    long pointed = 0;
    if (size >= sizeof pointed) std::memcpy(&pointed, data, sizeof pointed);
    if (pointed == std::numeric_limits<long>::min()) pointed = 0;
    const long n = long(size);
    for (long offset : {0L, 1L, n / 2, n - 9, n - 8, n - 4, n - 2, n - 1, n, n + 1, -n, pointed, -pointed})
      for (int origin : {SEEK_SET, SEEK_CUR, SEEK_END}) read_everything_at(offset, origin);
    isYUV();
    probe_targa();
    probe_rla();
    probe_alias();
    probe_full_rla_header();
    probe_chunk_file();
    probe_native_image();
    if (file_probe(nullptr) != code) std::abort();
    probe_close();
  }
  fuzz::removeInput(path);
  return 0;
}
