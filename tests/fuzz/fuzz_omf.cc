// OMF video frames through the format dispatch.
#include "formats/omf.h"
#include "tests/fuzz/fuzz_foreign_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int result = fuzz::fuzzForeignFormat(data, size, ".omf");
  return result;
}
