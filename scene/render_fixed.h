#pragma once
// Number conventions of the scanline renderer, in one place.
//
// Edge positions are 16.16 fixed point: value = trunc(v * 65536). The whole
// part (v >> 16, arithmetic) is the column or line; within a pixel positions
// are quantised to eighths, (v >> 13) & 7. The values are 16.16 but held in
// 64-bit words: image coordinates stay within +-32767, yet the slopes of
// slivers (a step of 1/65536 in y over a whole image width) do not fit 32
// bits, and edge stepping must not overflow whatever the geometry.
//
// Colours are written with 12-bit precision: a channel value of 1.0 is 4096
// on the output scale, clamped to 0 ... 4095 and shifted right by 4.
#include <cmath>
#include <cstdint>

namespace orvane {

using fixed16 = int64_t;

inline constexpr fixed16 kFixedOne = 65536;
inline constexpr int kFixedEighthShift = 13;
// Clears the bits below one eighth.
inline constexpr fixed16 kFixedEighthMask = ~static_cast<fixed16>(0x1fff);
// Saturation bound of conversions: far beyond any image, and far enough from
// the 64-bit limit that sums of thousands of such steps cannot overflow.
inline constexpr double kFixedLimit = 1099511627776.0;  // 2^40

// trunc(v * 65536), saturating; NaN gives 0.
inline fixed16 to_fixed(double v) {
  double s = v * 65536.0;
  if (!(s == s)) return 0;
  if (s > kFixedLimit) s = kFixedLimit;
  if (s < -kFixedLimit) s = -kFixedLimit;
  return static_cast<fixed16>(s);
}

// floor(v) without a library call; values beyond 2^62 (and NaN) are
// returned as they are.
inline double fast_floor(double v) {
  if (!(v < 4.6e18 && v > -4.6e18)) return v;
  double t = static_cast<double>(static_cast<int64_t>(v));
  return t > v ? t - 1 : t;
}

// floor(v) as a 16.16 value (v finite and within the image range).
inline fixed16 fixed_floor(double v) { return static_cast<fixed16>(fast_floor(v)) * kFixedOne; }

// The column (or line) of a 16.16 value.
inline int32_t fixed_col(fixed16 v) { return static_cast<int32_t>(v >> 16); }

// The eighth of a 16.16 value within its pixel, 0 ... 7.
inline int fixed_eighth(fixed16 v) { return static_cast<int>((v >> kFixedEighthShift) & 7); }

// Whether two positions lie in the same eighth step (for y: the same row step).
inline bool same_eighth_step(double a, double b) {
  return (to_fixed(a) & kFixedEighthMask) == (to_fixed(b) & kFixedEighthMask);
}

// Colour output scale.
inline constexpr double kColourScale = 4096.0;
inline constexpr int kColourMax = 4095;
inline constexpr int kColourShift = 4;

}  // namespace orvane
