#pragma once
// Small helpers the binary format modules share: an owning stdio handle,
// big-endian field readers and writers that remember a failure, and the test
// that a header's frame side is one at all (the test that the file can back
// the frame, frameBacked, is the image library's).
#include <cstdint>
#include <cstdio>
#include <memory>

#include "image/bounds.h"

namespace orvane {

struct StdioCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using StdioFile = std::unique_ptr<std::FILE, StdioCloser>;

// Closes the file and tells whether everything written reached it.
inline bool closeWritten(StdioFile& file) {
  std::FILE* f = file.release();
  if (!f) return false;
  bool ok = !std::ferror(f);
  return std::fclose(f) == 0 && ok;
}

// Writes fields most significant byte first; once a write fails, ok stays false.
struct BigWriter {
  std::FILE* file;
  bool ok = true;
  void u8(int v) {
    if (ok && std::fputc(v & 0xFF, file) == EOF) ok = false;
  }
  void u16(int v) {
    u8(v >> 8);
    u8(v);
  }
  void u32(uint32_t v) {
    u16(int(v >> 16));
    u16(int(v & 0xFFFF));
  }
  void bytes(const void* p, size_t n) {
    if (ok && n && std::fwrite(p, 1, n, file) != n) ok = false;
  }
  void zeros(size_t n) {
    for (size_t i = 0; i < n && ok; ++i) u8(0);
  }
};

// Reads fields most significant byte first; at the end of the file ok turns
// false and the values read are 0.
struct BigReader {
  std::FILE* file;
  bool ok = true;
  int u8() {
    int c = ok ? std::fgetc(file) : EOF;
    if (c == EOF) {
      ok = false;
      return 0;
    }
    return c;
  }
  int s16() {
    int a = u8(), b = u8();
    return int16_t(uint16_t(a << 8 | b));
  }
  uint32_t u32() {
    uint32_t a = uint32_t(u8()), b = uint32_t(u8()), c = uint32_t(u8()), d = uint32_t(u8());
    return a << 24 | b << 16 | c << 8 | d;
  }
  bool bytes(void* p, size_t n) {
    if (ok && n && std::fread(p, 1, n, file) != n) ok = false;
    return ok;
  }
};

// Image bounds are signed 16-bit: a side outside 1..32767 is never a frame.
inline bool frameSideFits(long long side) { return side >= 1 && side <= 32767; }

}  // namespace orvane
