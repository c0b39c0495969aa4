// Native image files: header, stamp, channel headers and jump tables, then
// every line through the image's table; then the whole-file reader, whose
// picture must survive a conversion read back.
#include <cstdint>
#include <cstdio>

#include "formats/dispatch.h"
#include "image/image.h"
#include "image/native_file.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_read_back.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz::kMaxInput) return 0;
  std::string path = fuzz::writeInput(data, size, ".im2");
  orvane::queryIsVORNImage(path.c_str());
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    if (orvane::ImageObject* image = orvane::ReadImageHeader(file, path.c_str(), nullptr)) {
      orvane::ImageBounds b;
      image->methods->GetBounds(image, &b);
      for (int y = 0; y < b.height && y < 256; ++y) image->methods->ReadLines(image, y, file);
      image->methods->ReadLines(image, -1, file);
      image->methods->ReadLines(image, b.height, file);
      image->methods->GetStamp(image);
      image->methods->Destroy(image);
    }
    std::fclose(file);
  }
  int frame = 0;
  if (orvane::ImageObject* image = orvane::readAlienImage(path.c_str(), 12, nullptr, 1, &frame)) {
    fuzz::checkReadBack(image);
    orvane::destroyImageObject(image);
  }
  fuzz::removeInput(path);
  return 0;
}
