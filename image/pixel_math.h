#pragma once
// Conversions of computed pixel values to stored bytes.
#include <cmath>
#include <cstdint>

namespace orvane {

// value truncated toward zero, low eight bits kept; -1 or less stores 0xFF.
inline uint8_t truncatedByte(double value) {
  if (std::isnan(value)) return 0;
  double t = std::trunc(value);
  if (t <= -1) return 0xFF;
  return static_cast<uint8_t>(static_cast<uint32_t>(std::fmod(t, 256.0)));
}

// value rounded half to even, low eight bits kept; a negative result stores 0xFF.
inline uint8_t roundedByte(double value) {
  if (std::isnan(value)) return 0;
  double r = std::nearbyint(value);
  if (r < 0) return 0xFF;
  return static_cast<uint8_t>(static_cast<uint32_t>(std::fmod(r, 256.0)));
}

}  // namespace orvane
