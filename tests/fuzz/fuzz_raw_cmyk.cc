// Raw CMYK reader: the first four bytes give the reference bounds (width and
// height, 16-bit big-endian each, signed as the bounds are) and the flag of
// each plane; the rest is the file.
#include "formats/cmyk.h"
#include "image/image.h"
#include "tests/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > fuzz::kMaxInput) return 0;
  const orvane::ImageBounds bounds{int16_t(data[0] & 0x0F), int16_t(int16_t(data[1] << 8 | data[2])), 0,
                                   int16_t(int16_t(data[3] << 8 | data[4]))};
  const int flags = data[0] >> 4;
  std::string path = fuzz::writeInput(data + 5, size - 5, ".cmyk");
  if (orvane::ImageObject* image =
          orvane::readRawCMYK(path.c_str(), &bounds, flags & 1, flags & 2, flags & 4, flags & 8))
    orvane::destroyImageObject(image);
  fuzz::removeInput(path);
  return 0;
}
