// Softimage prototype chunks and the string readers, on a stream over the
// input: the first byte picks the reader, the rest is the stream.
#include <cstdlib>
#include <cstdio>

#include "formats/softimage_prototype.h"
#include "tests/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > fuzz::kMaxInput) return 0;
  orvane::option = 0;  // no message a chunk
  std::FILE* f = size > 1 ? fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb") : std::tmpfile();
  if (!f) return 0;
  switch (data[0] % 4) {
    case 0: {
      orvane::Prototype* p = orvane::prototypeRead(f);
      orvane::prototypeDispose(&p);
      break;
    }
    case 1:
      while (!std::feof(f)) std::free(orvane::stringReadBinary(f));
      break;
    case 2:
      while (char* s = orvane::stringReadAscii(f)) std::free(s);
      break;
    default: {
      int32_t out;
      orvane::headerReadAscii(f, &out);
      break;
    }
  }
  std::fclose(f);
  return 0;
}
