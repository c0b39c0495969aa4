// Scitex CT2T reader through the format dispatch.
#include "tests/fuzz/fuzz_foreign_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::fuzzForeignFormat(data, size, ".ct");
}
