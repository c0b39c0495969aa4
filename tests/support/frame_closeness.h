#pragma once
// How close a frame is to one kept from before a change that may move
// pixels: PSNR over every channel, and the pixels with any channel more than
// 16 levels away. A frame passes at PSNR >= 40 dB with at most 0.1% of its
// pixels over 16 levels. Frames are RGBA, 8 bits a channel, rows top first,
// and are kept as PNG (several frames of one run stacked top to bottom).
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace closeness {

struct rgba_frame {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4
};

struct figures {
  double psnr = std::numeric_limits<double>::infinity();  // dB; infinite when equal
  long pixels = 0;
  long over = 0;  // pixels with a channel more than kLevels away
  int worst = 0;  // the largest difference of any channel
  double over_share() const { return pixels ? static_cast<double>(over) / static_cast<double>(pixels) : 0; }
};

inline constexpr double kMinPsnr = 40;
inline constexpr int kLevels = 16;
inline constexpr double kMaxOverShare = 0.001;

inline figures compare(const rgba_frame& kept, const rgba_frame& made) {
  figures f;
  if (kept.width != made.width || kept.height != made.height || kept.pixels.size() != made.pixels.size()) {
    f.psnr = 0;
    f.pixels = f.over = 1;
    f.worst = 255;
    return f;
  }
  double squares = 0;
  f.pixels = static_cast<long>(kept.pixels.size() / 4);
  for (size_t i = 0; i < kept.pixels.size(); i += 4) {
    int pixel_worst = 0;
    for (int c = 0; c < 4; ++c) {
      const int d = std::abs(int(kept.pixels[i + c]) - int(made.pixels[i + c]));
      squares += double(d) * d;
      if (d > pixel_worst) pixel_worst = d;
    }
    if (pixel_worst > kLevels) ++f.over;
    if (pixel_worst > f.worst) f.worst = pixel_worst;
  }
  const double mse = squares / static_cast<double>(kept.pixels.size());
  if (mse > 0) f.psnr = 10 * std::log10(255.0 * 255.0 / mse);
  return f;
}

inline std::string describe(const figures& f) {
  char text[160];
  std::snprintf(text, sizeof text, "PSNR %s dB, %ld of %ld pixels (%.4f%%) over %d levels, largest difference %d",
                std::isinf(f.psnr) ? "inf" : std::to_string(f.psnr).substr(0, 6).c_str(), f.over, f.pixels,
                100 * f.over_share(), kLevels, f.worst);
  return text;
}

inline ::testing::AssertionResult within_bound(const figures& f) {
  if (f.psnr >= kMinPsnr && f.over_share() <= kMaxOverShare) return ::testing::AssertionSuccess() << describe(f);
  return ::testing::AssertionFailure() << describe(f);
}

// Frames of one size stacked top to bottom into one image.
inline rgba_frame stack(const std::vector<rgba_frame>& frames) {
  rgba_frame out;
  if (frames.empty()) return out;
  out.width = frames[0].width;
  for (const rgba_frame& f : frames) {
    if (f.width != out.width) return {};
    out.height += f.height;
    out.pixels.insert(out.pixels.end(), f.pixels.begin(), f.pixels.end());
  }
  return out;
}

// The n frames of a stack of equal heights; none when it does not divide.
inline std::vector<rgba_frame> unstack(const rgba_frame& s, int n) {
  if (n <= 0 || s.height % n) return {};
  std::vector<rgba_frame> out(static_cast<size_t>(n));
  const size_t bytes = static_cast<size_t>(s.width) * (s.height / n) * 4;
  for (int i = 0; i < n; ++i) {
    out[i].width = s.width;
    out[i].height = s.height / n;
    out[i].pixels.assign(s.pixels.begin() + static_cast<std::ptrdiff_t>(bytes * i),
                         s.pixels.begin() + static_cast<std::ptrdiff_t>(bytes * (i + 1)));
  }
  return out;
}

inline bool write_png(const std::string& path, const rgba_frame& f) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(f.width);
  image.height = static_cast<png_uint_32>(f.height);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, f.pixels.data(), 0, nullptr) != 0;
}

// Empty when the file cannot be read as a PNG.
inline rgba_frame read_png(const std::string& path) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  rgba_frame f;
  f.width = static_cast<int>(image.width);
  f.height = static_cast<int>(image.height);
  f.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, f.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  return f;
}

}  // namespace closeness
