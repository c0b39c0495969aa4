#pragma once
// Toolkit truth values: flags and most queries answer 255 or 0; callers test
// for non-zero only.
#include <cstdint>

namespace orvane {
inline constexpr int16_t kTrue = 255;
inline constexpr int16_t kFalse = 0;
}  // namespace orvane
