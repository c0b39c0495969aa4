#pragma once
// Explicit byte order for file fields: big-endian (most significant byte
// first) reads and writes of 16- and 32-bit values into byte buffers, the
// same on every host.
#include <bit>
#include <cstdint>

namespace orvane {

inline void putBig16(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8);
  p[1] = static_cast<uint8_t>(v);
}

inline void putBig32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

inline void putBigInt32(uint8_t* p, int32_t v) { putBig32(p, static_cast<uint32_t>(v)); }

inline void putBigFloat(uint8_t* p, float v) { putBig32(p, std::bit_cast<uint32_t>(v)); }

inline int16_t getBig16(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
}

inline uint32_t getBig32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline int32_t getBigInt32(const uint8_t* p) { return static_cast<int32_t>(getBig32(p)); }

inline float getBigFloat(const uint8_t* p) { return std::bit_cast<float>(getBig32(p)); }

}  // namespace orvane
