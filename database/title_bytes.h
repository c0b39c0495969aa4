#pragma once
// Big-endian fields of title files in memory. The writer fills a byte string
// whose padding is always zero, so equal titles give equal files; the reader
// walks a bounded buffer and turns false, reading zeros, past its end.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace orvane {

struct tle_out {
  std::string bytes;
  void u8(unsigned v) { bytes.push_back(static_cast<char>(v & 0xFF)); }
  void i16(int v) {
    u8(static_cast<unsigned>(v) >> 8);
    u8(static_cast<unsigned>(v));
  }
  void i32(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8) u8(u >> shift);
  }
  void f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    i32(static_cast<int32_t>(u));
  }
  void f64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int shift = 56; shift >= 0; shift -= 8) u8(static_cast<unsigned>(u >> shift));
  }
  void zeros(size_t n) { bytes.append(n, '\0'); }
  // A NUL-terminated string in a field of the size, cut to fit, zero-filled.
  void text(const char* s, size_t field) {
    const size_t n = s ? strnlen(s, field - 1) : 0;
    bytes.append(s ? s : "", n);
    zeros(field - n);
  }
  void floats(const float* v, int n) {
    for (int i = 0; i < n; ++i) f64(v[i]);
  }
  // Pads to the record's size, from where the record began.
  void pad_to(size_t start, size_t size) {
    if (bytes.size() < start + size) zeros(start + size - bytes.size());
  }
};

struct tle_in {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;
  bool ok = true;
  const char* what = "";  // the record, as refusals name it

  size_t left() const { return at <= size ? size - at : 0; }
  bool has(size_t n) const { return ok && n <= left(); }
  // Marks the end when n bytes are not there; true when they are.
  bool need(size_t n) {
    if (!has(n)) ok = false;
    return ok;
  }
  void skip(size_t n) {
    if (need(n)) at += n;
  }
  uint32_t u32() {
    if (!need(4)) return 0;
    const uint8_t* p = data + at;
    at += 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  }
  int16_t i16() {
    if (!need(2)) return 0;
    const uint8_t* p = data + at;
    at += 2;
    return static_cast<int16_t>(uint16_t(p[0] << 8 | p[1]));
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  float f32() {
    const uint32_t u = u32();
    float v;
    std::memcpy(&v, &u, 4);
    return v;
  }
  double f64() {
    const uint64_t hi = u32(), lo = u32();
    const uint64_t u = hi << 32 | lo;
    double v;
    std::memcpy(&v, &u, 8);
    return v;
  }
};

// A double that a float can hold (anything else converts undefined).
inline bool fits_float(double v) { return std::isfinite(v) && std::fabs(v) <= FLT_MAX; }

}  // namespace orvane
