// Routines shared by several formats: the file name of a path and integers
// in a chosen byte order.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "formats/dispatch.h"

namespace orvane {

// Returns a pointer into the given path, not a copy, and moves integers through a stream byte by
// byte, so the host's byte order has no effect: 'I' means low byte first, any other order high
// byte first.
const char* StripPath(const char* path) {
  if (!path) return nullptr;
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

int inshort(FILE* stream, int order) {
  // End of file is masked to 255, so a wholly missing value reads as -1.
  int a = std::fgetc(stream) & 0xff, b = std::fgetc(stream) & 0xff;
  unsigned v = order == 'I' ? unsigned(a | b << 8) : unsigned(a << 8 | b);
  // Sign-extends: 0xfffe becomes -2.
  return int16_t(uint16_t(v));
}

void outshort(int value, FILE* stream, int order) {
  // Higher bits are dropped: 65537 is written as 1.
  unsigned v = unsigned(value) & 0xffff;
  if (order == 'I') {
    std::fputc(int(v & 0xff), stream);
    std::fputc(int(v >> 8), stream);
  } else {
    std::fputc(int(v >> 8), stream);
    std::fputc(int(v & 0xff), stream);
  }
}

int inint(FILE* stream, int order) {
  uint32_t b[4];
  for (auto& x : b) x = uint32_t(std::fgetc(stream) & 0xff);
  uint32_t v = order == 'I' ? (b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24)
                            : (b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]);
  return int32_t(v);
}

void outint(int value, FILE* stream, int order) {
  uint32_t v = uint32_t(value);
  for (int i = 0; i < 4; ++i) {
    // Shifts run 0, 8, 16, 24 for 'I', else 24 down to 0.
    int shift = order == 'I' ? 8 * i : 8 * (3 - i);
    std::fputc(int((v >> shift) & 0xff), stream);
  }
}

}  // namespace orvane
