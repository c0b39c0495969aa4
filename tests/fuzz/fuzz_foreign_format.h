#pragma once
// The body of the foreign-format fuzz entry points: the probe, the bounds and
// the whole image, with the type told by the suffix and with it found from
// the content; a picture read is converted and read back.
#include <cstdint>

#include "formats/dispatch.h"
#include "image/image.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_read_back.h"

namespace fuzz {

inline int fuzzForeignFormat(const uint8_t* data, size_t size, const char* suffix) {
  if (size > kMaxInput) return 0;
  std::string path = writeInput(data, size, suffix);
  const char* p = path.c_str();
  int type = orvane::queryImageType(p);
  int told = orvane::fileSuffix2ImageType(suffix);
  orvane::ImageBounds bounds{};
  int frames = 0;
  orvane::getAlienImageBounds(p, told, &bounds, &frames);
  if (orvane::ImageObject* image = orvane::readAlienImage(p, told, nullptr, 1, &frames)) {
    checkReadBack(image);
    orvane::destroyImageObject(image);
  }
  if (type != 0 && type != told)
    if (orvane::ImageObject* image = orvane::readAlienImage(p, 0, nullptr, 1, &frames))
      orvane::destroyImageObject(image);
  removeInput(path);
  return 0;
}

}  // namespace fuzz
