// Foreign format reader through the dispatch: the probe, the bounds and the
// whole image, with the type told and with it found from the content.
#include <cstdint>

#include "formats/dispatch.h"
#include "image/image.h"
#include "tests/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz::kMaxInput) return 0;
  std::string path = fuzz::writeInput(data, size, ".tga");
  const char* p = path.c_str();
  int type = orvane::queryImageType(p);
  int told = orvane::fileSuffix2ImageType(".tga");
  orvane::ImageBounds bounds{};
  int frames = 0;
  orvane::getAlienImageBounds(p, told, &bounds, &frames);
  if (orvane::ImageObject* image = orvane::readAlienImage(p, told, nullptr, 1, &frames))
    orvane::destroyImageObject(image);
  if (type != 0 && type != told)
    if (orvane::ImageObject* image = orvane::readAlienImage(p, 0, nullptr, 1, &frames))
      orvane::destroyImageObject(image);
  fuzz::removeInput(path);
  return 0;
}
