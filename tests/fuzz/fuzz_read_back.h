#pragma once
// What a conversion that succeeded wrote must be a picture the program reads
// back: an image a reader handed out is written as an SGI file (what oxu
// writes when asked) and read again; a write that succeeds over lines that
// failed, or a file the reader then refuses or reads otherwise, aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/dispatch.h"
#include "image/channel.h"
#include "image/image.h"
#include "tests/fuzz/fuzz_file.h"

namespace fuzz {

// Frames past this many pixels are not written: a fuzzer's run is spent on
// many small inputs.
inline constexpr uint64_t kReadBackPixels = uint64_t(1) << 18;

inline void checkReadBack(orvane::ImageObject* image) {
  using namespace orvane;
  ChannelObject* from = getImageChannel(image, kSubtypeRGBA);
  if (!from) return;
  const int w = from->bounds.width, h = from->bounds.height;
  if (w < 1 || h < 1 || uint64_t(w) * uint64_t(h) > kReadBackPixels) return;
  const std::string out = folder() + "/read_back.sgi";
  const int written = writeAlienImage(out.c_str(), kImageSgiAlt, image);
  if (written == 0) {
    std::remove(out.c_str());
    return;  // the writer said so: no conversion to check
  }
  ImageObject* back = readAlienImage(out.c_str(), kImageSgiAlt, nullptr, 1, nullptr);
  ChannelObject* to = back ? getImageChannel(back, kSubtypeRGBA) : nullptr;
  if (!to || to->bounds.width != w || to->bounds.height != h) std::abort();
  for (int y = 0; y < h; ++y) {
    const uint8_t* a = from->methods->AccessLine(from, y, lineSpan(w), 1);
    const uint8_t* b = to->methods->AccessLine(to, y, lineSpan(w), 1);
    // A written file holds every line; the source lines it was made of must
    // still be there too.
    if (!a || !b || std::memcmp(a, b, size_t(w) * 4) != 0) std::abort();
  }
  destroyImageObject(back);
  std::remove(out.c_str());
}

}  // namespace fuzz
