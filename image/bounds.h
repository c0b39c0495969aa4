#pragma once
// Rectangles of the image library. A rectangle is x0 (left column), width,
// y0 (bottom line), height, all signed 16-bit. Passed as the span of a line
// operation only x0 and width count: columns x0 .. x0 + width - 1.
#include <cstdint>

namespace orvane {

struct ImageBounds {
  int16_t x0;
  int16_t width;
  int16_t y0;
  int16_t height;
};

// Copies the four values of source into destination; nothing for null.
inline void copyWindow(const ImageBounds* source, ImageBounds* destination) {
  if (source && destination) *destination = *source;
}

// A span covering a whole line of the given width.
inline ImageBounds lineSpan(int width) {
  return ImageBounds{0, static_cast<int16_t>(width), 0, 1};
}

// Frames up to this many pixels (16 MiB of RGBA, the size below which a stored
// image stays in memory) are believed whatever the file size; past it a
// header's frame must be one the file could hold at the format's best packing,
// so that a small file cannot make a reader expand gigabytes. Every reader of
// image files, the native one included, asks this one test.
inline constexpr uint64_t kFramePixelAllowance = uint64_t{4} << 20;
inline bool frameBacked(uint64_t pixels, uint64_t bytes_needed, uint64_t file_bytes) {
  return pixels <= kFramePixelAllowance || bytes_needed <= file_bytes;
}

}  // namespace orvane
