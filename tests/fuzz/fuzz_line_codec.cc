// Line codec: decodes the input as one coded line, and checks that a line
// made from the input codes within its bound and decodes back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/line_codec.h"
#include "tests/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > fuzz::kMaxInput) return 0;
  // Byte 0: step 1..4; bytes 1-2: width 0..4095.
  int step = (data[0] & 3) + 1;
  int n = ((data[1] << 8) | data[2]) & 0x0FFF;
  data += 3;
  size -= 3;

  // Exactly n x step bytes, so that a write past the line is caught.
  std::vector<uint8_t> line(static_cast<size_t>(n) * step);
  uint8_t* exact = line.empty() ? nullptr : line.data();
  if (size > 0 && exact) {
    std::FILE* coded = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!coded) return 0;
    orvane::uncompressBuffer(coded, exact, n, step);
    std::fclose(coded);
  }

  // Round trip of a line taken from the input.
  std::vector<uint8_t> original(static_cast<size_t>(n) * step + 1);  // never empty: data() not null
  for (size_t i = 0; i + 1 < original.size(); ++i) original[i] = size ? data[i % size] : 0;
  std::FILE* file = std::tmpfile();
  if (!file) return 0;
  if (!orvane::compressBuffer(file, original.data(), n, step)) std::abort();
  long written = std::ftell(file);
  if (written > 2L * n * step) std::abort();
  std::rewind(file);
  std::vector<uint8_t> back(original.size());
  if (!orvane::uncompressBuffer(file, back.data(), n, step)) std::abort();
  if (std::ftell(file) != written) std::abort();
  if (std::memcmp(back.data(), original.data(), original.size() - 1) != 0) std::abort();
  std::fclose(file);
  return 0;
}
