#include "platform/sgi_image/sgi_image.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sgi_image {
namespace {

void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
uint16_t get16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t get32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t swap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }
uint32_t swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
}

// Reads or writes exactly n bytes at off; false on a short transfer.
bool read_at(int fd, void* buf, size_t n, uint64_t off) {
  auto* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    ssize_t got = pread(fd, p, n, off_t(off));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= size_t(got);
    off += uint64_t(got);
  }
  return true;
}
bool write_at(int fd, const void* buf, size_t n, uint64_t off) {
  auto* p = static_cast<const uint8_t*>(buf);
  while (n > 0) {
    ssize_t put = pwrite(fd, p, n, off_t(off));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= size_t(put);
    off += uint64_t(put);
  }
  return true;
}

// One sample (count or pixel) in the file's width and byte order.
void put_unit(uint8_t*& out, uint16_t v, int bpc, bool reversed) {
  if (bpc == 1) {
    *out++ = uint8_t(v);
  } else if (reversed) {
    *out++ = uint8_t(v);
    *out++ = uint8_t(v >> 8);
  } else {
    *out++ = uint8_t(v >> 8);
    *out++ = uint8_t(v);
  }
}
uint16_t get_unit(const uint8_t* in, int bpc, bool reversed) {
  if (bpc == 1) return in[0];
  return reversed ? uint16_t(in[0] | (in[1] << 8)) : uint16_t((in[0] << 8) | in[1]);
}

constexpr size_t kMaxPacket = 126;

bool valid_row(const Image& image, unsigned y, unsigned z) {
  int bpc = bytes_per_sample(image.type);
  return image.file >= 0 && (bpc == 1 || bpc == 2) && image.xsize > 0 && y < image.ysize &&
         z < image.zsize;
}

}  // namespace

void header_to_bytes(const Image& image, uint8_t out[108]) {
  std::memset(out, 0, 108);
  put16(out + 0, image.imagic);
  put16(out + 2, image.type);
  put16(out + 4, image.dim);
  put16(out + 6, image.xsize);
  put16(out + 8, image.ysize);
  put16(out + 10, image.zsize);
  put32(out + 12, image.min);
  put32(out + 16, image.max);
  put32(out + 20, image.wastebytes);
  std::memcpy(out + 24, image.name, 80);
  out[24 + 79] = 0;
  put32(out + 104, image.colormap);
}

void header_from_bytes(const uint8_t in[108], Image& image) {
  image.imagic = get16(in + 0);
  image.type = get16(in + 2);
  image.dim = get16(in + 4);
  image.xsize = get16(in + 6);
  image.ysize = get16(in + 8);
  image.zsize = get16(in + 10);
  image.min = get32(in + 12);
  image.max = get32(in + 16);
  image.wastebytes = get32(in + 20);
  std::memcpy(image.name, in + 24, 80);
  image.name[79] = 0;
  image.colormap = get32(in + 104);
}

bool ibufalloc(Image& image) {
  try {
    image.tmpbuf.assign(size_t(image.xsize) + image.xsize / 64, 0);
  } catch (...) {
    return false;
  }
  return true;
}

void isetname(Image& image, const char* name) {
  std::memset(image.name, 0, sizeof image.name);
  if (name) std::strncpy(image.name, name, sizeof image.name - 1);
}

size_t rle_max_bytes(size_t n, int bpc) {
  // Every packet carries at least one sample and costs at most one count
  // more than its samples; repeats cost two units.
  return (2 * n + 2) * size_t(bpc);
}

namespace {

// One sample in the file's width and order, both known here: the coder
// spends most of its time on literal samples.
template <int kBpc, bool kReversed>
inline void put_sample(uint8_t*& out, uint16_t v) {
  if (kBpc == 1) {
    *out++ = uint8_t(v);
  } else if (kReversed) {
    *out++ = uint8_t(v);
    *out++ = uint8_t(v >> 8);
  } else {
    *out++ = uint8_t(v >> 8);
    *out++ = uint8_t(v);
  }
}

// The first j >= i where in[j], in[j + 1] and in[j + 2] are equal, or n:
// four samples a step, a lane of (a ^ b) | (b ^ c) that is zero marking the
// start of such a run (the lowest lane flagged by the zero test is a true
// one: a false flag needs a borrow from a zero lane below it).
inline size_t run_of_three(const uint16_t* in, size_t i, size_t n) {
  size_t j = i;
  if constexpr (std::endian::native == std::endian::little) {
    for (; j + 6 <= n; j += 4) {
      uint64_t a, b, c;
      std::memcpy(&a, in + j, 8);
      std::memcpy(&b, in + j + 1, 8);
      std::memcpy(&c, in + j + 2, 8);
      const uint64_t t = (a ^ b) | (b ^ c);
      if (const uint64_t zero = (t - 0x0001000100010001ull) & ~t & 0x8000800080008000ull)
        return j + size_t(std::countr_zero(zero)) / 16;
    }
  }
  for (; j + 2 < n; ++j)
    if (in[j] == in[j + 1] && in[j + 1] == in[j + 2]) return j;
  return n;
}

template <int kBpc, bool kReversed>
size_t encode_row(const uint16_t* in, size_t n, uint8_t* out) {
  uint8_t* const start = out;
  size_t i = 0;
  while (i < n) {
    // Literal stretch: up to the first run of three equal samples.
    const size_t j = run_of_three(in, i, n);
    while (i < j) {
      size_t todo = std::min(kMaxPacket, j - i);
      put_sample<kBpc, kReversed>(out, uint16_t(0x80 | todo));
      for (size_t k = 0; k < todo; ++k) put_sample<kBpc, kReversed>(out, in[i + k]);
      i += todo;
    }
    if (i >= n) break;
    // Runs (a frame's background) are passed four samples a compare.
    size_t k = i;
    const uint64_t four = uint64_t(in[i]) * 0x0001000100010001ull;
    for (uint64_t at; k + 4 <= n; k += 4) {
      std::memcpy(&at, in + k, sizeof at);
      if (at != four) break;
    }
    while (k < n && in[k] == in[i]) ++k;
    while (i < k) {
      size_t todo = std::min(kMaxPacket, k - i);
      put_sample<kBpc, kReversed>(out, uint16_t(todo));
      put_sample<kBpc, kReversed>(out, in[i]);
      i += todo;
    }
  }
  put_sample<kBpc, kReversed>(out, 0);
  return size_t(out - start);
}

}  // namespace

size_t rle_encode(const uint16_t* in, size_t n, int bpc, bool reversed, uint8_t* out) {
  if (bpc == 1) return encode_row<1, false>(in, n, out);
  return reversed ? encode_row<2, true>(in, n, out) : encode_row<2, false>(in, n, out);
}

long rle_decode(const uint8_t* in, size_t in_bytes, int bpc, bool reversed, uint16_t* out,
                size_t n) {
  size_t pos = 0, got = 0;
  const size_t unit = size_t(bpc);
  while (got < n) {
    if (pos + unit > in_bytes) return -1;
    uint16_t count_unit = get_unit(in + pos, bpc, reversed);
    pos += unit;
    size_t count = count_unit & 0x7f;
    if (count == 0) return long(got);
    if (got + count > n) return -1;
    if (count_unit & 0x80) {
      if (pos + count * unit > in_bytes) return -1;
      for (size_t k = 0; k < count; ++k, pos += unit) out[got++] = get_unit(in + pos, bpc, reversed);
    } else {
      if (pos + unit > in_bytes) return -1;
      uint16_t v = get_unit(in + pos, bpc, reversed);
      pos += unit;
      for (size_t k = 0; k < count; ++k) out[got++] = v;
    }
  }
  return long(got);
}

namespace {

constexpr size_t kPendingBytes = size_t(1) << 20;

// Writes the rows coded so far; false (and the file failed) when the write
// comes up short.
bool write_pending(Image& image) {
  if (image.pending.empty()) return true;
  const bool ok = write_at(image.file, image.pending.data(), image.pending.size(), image.pending_at);
  image.pending_at += uint32_t(image.pending.size());
  image.pending.clear();
  if (!ok) image.write_failed = true;
  return ok;
}

}  // namespace

int getrow(Image& image, uint16_t* buffer, unsigned y, unsigned z) {
  if (!buffer) return -1;
  // Rows of this file still to be written are read back from the file.
  if (!write_pending(image)) return -1;
  const size_t n = image.xsize;
  std::fill(buffer, buffer + n, uint16_t(0));
  if (!valid_row(image, y, z)) return -1;
  const int bpc = bytes_per_sample(image.type);
  const bool reversed = image.dorev != 0;
  const size_t index = y + size_t(z) * image.ysize;
  std::vector<uint8_t> raw;
  if (is_rle(image.type)) {
    if (index >= image.rowstart.size() || index >= image.rowsize.size()) return -1;
    int32_t size = image.rowsize[index];
    if (size <= 0) return -1;
    // A row never needs more bytes than the worst-case coding of its samples.
    size_t want = std::min(size_t(size), rle_max_bytes(n, bpc));
    raw.resize(want);
    if (!read_at(image.file, raw.data(), want, image.rowstart[index])) return -1;
    if (rle_decode(raw.data(), want, bpc, reversed, buffer, n) != long(n)) {
      std::fill(buffer, buffer + n, uint16_t(0));
      return -1;
    }
  } else {
    raw.resize(n * size_t(bpc));
    uint64_t off = kHeaderSize + uint64_t(index) * n * uint64_t(bpc);
    if (!read_at(image.file, raw.data(), raw.size(), off)) return -1;
    for (size_t i = 0; i < n; ++i) buffer[i] = get_unit(raw.data() + i * size_t(bpc), bpc, reversed);
  }
  image.y = int16_t(y);
  image.z = int16_t(z);
  return int(n);
}

namespace {

// The least and greatest of n samples, eight a step where SSE2 is there
// (its 16-bit compares are signed: the top bit flipped orders them as
// unsigned).
void min_max(const uint16_t* v, size_t n, uint16_t* lo, uint16_t* hi) {
  uint16_t l = 0xffff, h = 0;
  size_t i = 0;
#if defined(__SSE2__)
  if (n >= 8) {
    const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
    __m128i least = _mm_set1_epi16(0x7fff), most = flip;
    for (; i + 8 <= n; i += 8) {
      const __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i)), flip);
      least = _mm_min_epi16(least, x);
      most = _mm_max_epi16(most, x);
    }
    uint16_t a[8], b[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a), _mm_xor_si128(least, flip));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b), _mm_xor_si128(most, flip));
    for (int k = 0; k < 8; ++k) l = std::min(l, a[k]), h = std::max(h, b[k]);
  }
#endif
  for (; i < n; ++i) l = std::min(l, v[i]), h = std::max(h, v[i]);
  *lo = l;
  *hi = h;
}

}  // namespace

int putrow(Image& image, const uint16_t* buffer, unsigned y, unsigned z) {
  if (!buffer || !(image.flags & kWrite) || !valid_row(image, y, z)) return -1;
  const size_t n = image.xsize;
  const int bpc = bytes_per_sample(image.type);
  const bool reversed = image.dorev != 0;
  const uint16_t mask = bpc == 1 ? 0xff : 0xffff;
  uint16_t lo = 0xffff, hi = 0;
  min_max(buffer, n, &lo, &hi);
  // Samples within the mask (all of them, as a rule) are coded as they are.
  const bool masked = hi > mask;
  if (masked) {
    image.masked.resize(n);
    for (size_t i = 0; i < n; ++i) image.masked[i] = buffer[i] & mask;
    lo = 0xffff;
    hi = 0;
    min_max(image.masked.data(), n, &lo, &hi);
  }
  image.min = std::min(image.min, uint32_t(lo));
  image.max = std::max(image.max, uint32_t(hi));
  const uint16_t* samples = masked ? image.masked.data() : buffer;
  const size_t index = y + size_t(z) * image.ysize;
  bool ok;
  if (is_rle(image.type)) {
    if (index >= image.rowstart.size() || index >= image.rowsize.size()) return -1;
    if (image.pending.empty()) image.pending_at = image.rleend;
    // Coded into a row of its own, which is cleared once a file: growing the
    // batch by the worst case would clear that much every row.
    if (image.coded.size() < rle_max_bytes(n, bpc)) image.coded.resize(rle_max_bytes(n, bpc));
    size_t bytes = rle_encode(samples, n, bpc, reversed, image.coded.data());
    if (image.pending.capacity() < kPendingBytes) image.pending.reserve(kPendingBytes + image.coded.size());
    image.pending.insert(image.pending.end(), image.coded.begin(), image.coded.begin() + std::ptrdiff_t(bytes));
    image.rowstart[index] = image.rleend;
    image.rowsize[index] = int32_t(bytes);
    image.rleend += uint32_t(bytes);
    ok = image.pending.size() < kPendingBytes || write_pending(image);
  } else {
    std::vector<uint8_t> raw(n * size_t(bpc));
    uint8_t* out = raw.data();
    for (size_t i = 0; i < n; ++i) put_unit(out, buffer[i], bpc, reversed);
    ok = write_at(image.file, raw.data(), raw.size(),
                  kHeaderSize + uint64_t(index) * n * uint64_t(bpc));
  }
  image.y = int16_t(y);
  image.z = int16_t(z);
  if (!ok) {
    image.write_failed = true;
    return -1;
  }
  return int(n);
}

int iclose(Image& image) {
  if (image.file >= 0 && (image.flags & kWrite)) write_pending(image);
  bool ok = !image.write_failed;
  if (image.file >= 0 && (image.flags & kWrite)) {
    if (is_rle(image.type)) {
      const size_t count = size_t(image.ysize) * image.zsize;
      std::vector<uint8_t> tables(count * 8);
      for (size_t i = 0; i < count && i < image.rowstart.size() && i < image.rowsize.size(); ++i) {
        uint32_t start = image.rowstart[i], size = uint32_t(image.rowsize[i]);
        if (image.dorev) {
          start = swap32(start);
          size = swap32(size);
        }
        put32(tables.data() + 4 * i, start);
        put32(tables.data() + 4 * (count + i), size);
      }
      ok = write_at(image.file, tables.data(), tables.size(), kHeaderSize) && ok;
    }
    Image header = image;
    if (image.dorev) cvtimage(header);
    uint8_t bytes[108];
    header_to_bytes(header, bytes);
    ok = write_at(image.file, bytes, sizeof bytes, 0) && ok;
  }
  if (image.file >= 0 && close(image.file) != 0) ok = false;
  image.file = -1;
  image.tmpbuf.clear();
  image.pending.clear();
  image.pending.shrink_to_fit();
  image.coded.clear();
  image.coded.shrink_to_fit();
  return ok ? 0 : -1;
}

void cvtlongs(uint32_t* buffer, long bytes) {
  if (!buffer || bytes <= 0) return;
  for (long i = 0; i < bytes / 4; ++i) buffer[i] = swap32(buffer[i]);
}

void cvtimage(Image& image) {
  image.imagic = swap16(image.imagic);
  image.type = swap16(image.type);
  image.dim = swap16(image.dim);
  image.xsize = swap16(image.xsize);
  image.ysize = swap16(image.ysize);
  image.zsize = swap16(image.zsize);
  image.min = swap32(image.min);
  image.max = swap32(image.max);
  image.wastebytes = swap32(image.wastebytes);
  image.colormap = swap32(image.colormap);
}

}  // namespace sgi_image
