#pragma once
// The pixel-level readers and writers of the image file formats work row by
// row through these two interfaces, so that they run on plain buffers in
// tests and on image channels (disk-backed for large frames) in the program.
// Rows are whole rows from column 0: 4 bytes a pixel in the order A, B, G, R,
// row 0 at the bottom.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/bounds.h"

namespace orvane {

// Where a reader puts its rows.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // The buffer for row y, not loaded from any store; null when unavailable.
  virtual uint8_t* row(int y) = 0;
  // Hands back the row filled through row(y); false on failure.
  virtual bool put(int y, uint8_t* pixels) = 0;
};

// Where a writer takes its rows from.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // Row y, loaded; null when it cannot be had.
  virtual const uint8_t* get(int y) = 0;
};

// A whole frame in memory, zero-filled.
class PixelFrame : public RowSink, public RowSource {
 public:
  PixelFrame(int width, int height)
      : width_(width), height_(height), pixels_(size_t(width) * size_t(height) * 4, 0) {}
  uint8_t* row(int y) override { return at(y); }
  bool put(int y, uint8_t* pixels) override { return at(y) != nullptr && pixels != nullptr; }
  const uint8_t* get(int y) override { return at(y); }
  int width() const { return width_; }
  int height() const { return height_; }
  std::vector<uint8_t>& pixels() { return pixels_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }

 private:
  uint8_t* at(int y) {
    if (y < 0 || y >= height_) return nullptr;
    return pixels_.data() + size_t(y) * size_t(width_) * 4;
  }
  int width_, height_;
  std::vector<uint8_t> pixels_;
};

// Pixel byte positions.
inline constexpr int kA = 0, kB = 1, kG = 2, kR = 3;

}  // namespace orvane
