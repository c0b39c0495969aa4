// RLA/RLB image files. Big-endian; text fields NUL-terminated, zero-padded.
//
//   OFFSET  SIZE  CONTENT
//   0       8     window: left, right, bottom, top (signed 16-bit each)
//   8       8     active window: left, right, bottom, top
//   16      2     frame number (written 1)
//   18      2     storage type (0)
//   20      2     colour channels (3)
//   22      2     matte channels (1)
//   24      2     auxiliary channels (0)
//   26      2     revision (-2)
//   28      16    gamma "2.2"
//   44      24    red primary "0.670 0.330"
//   68      24    green primary "0.210 0.710"
//   92      24    blue primary "0.140 0.080"
//   116     24    white point "0.310 0.316"
//   140     4     job number (0)
//   144     128   name: the file's name, at most 127 characters
//   272     128   description
//   400     64    program
//   464     32    machine (host name)
//   496     32    user
//   528     20    date "%b %d %H:%M %Y"
//   548     24    aspect "user defined"
//   572     8     aspect ratio, width / height "%3.2f"
//   580     32    channel names "rgb"
//   612     2     field (0)
//   614     12    time (zeros)
//   626     32    filter "unknown"
//   658     2     channel bits (8)
//   660     2     matte type (0)
//   662     2     matte bits (8)
//   664     2     auxiliary type (0)
//   666     2     auxiliary bits (8)
//   668     32    auxiliary "unknown"
//   700     36    spare (zeros)
//   736     4     next offset (0)
//   740     4 n   line offsets, one per active line, bottom line first
//   ...           each line: a record for each colour channel (red, green,
//                 blue), each matte channel and each auxiliary channel, each
//                 a 16-bit length and that many bytes of runs: a signed count
//                 c >= 0 repeats the next byte c + 1 times, c < 0 is
//                 followed by -c literal bytes. Samples of more than one byte
//                 are coded as the line's most significant bytes, then the
//                 next; 32-bit floats are often stored as they are.
// Storage type (18), matte type (660), auxiliary type (664): 0 bytes, 1
// 16-bit words, 2 32-bit words, 4 floats; the bits fields give the range.
#include "formats/rla.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/truth.h"
#include "formats/dispatch.h"
#include "formats/file_io.h"
#include "formats/image_rows.h"
#include "image/disk_machine.h"

namespace orvane {
namespace {

constexpr int kMaxRun = 127;

template <size_t N>
void setText(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::strncpy(field, text, N - 1);
}

template <size_t N>
void readText(std::FILE* f, char (&field)[N]) {
  for (size_t i = 0; i < N; ++i) {
    int c = std::fgetc(f);
    field[i] = char(c == EOF ? 0 : c);
  }
}

template <size_t N>
void writeText(std::FILE* f, const char (&field)[N]) {
  std::fwrite(field, 1, N, f);
}

int sideOf(int16_t low, int16_t high) { return int(high) - int(low) + 1; }

}  // namespace

// --- integers and header ---------------------------------------------------

void readShort(std::FILE* f, int16_t* v) {
  int a = std::fgetc(f) & 0xFF, b = std::fgetc(f) & 0xFF;
  *v = int16_t(uint16_t(a << 8 | b));
}

void readInt(std::FILE* f, int32_t* v) {
  uint32_t x = 0;
  for (int i = 0; i < 4; ++i) x = x << 8 | uint32_t(std::fgetc(f) & 0xFF);
  *v = int32_t(x);
}

void readLong(std::FILE* f, int32_t* v) { readInt(f, v); }

void writeShort(std::FILE* f, int v) {
  std::fputc((v >> 8) & 0xFF, f);
  std::fputc(v & 0xFF, f);
}

void writeInt(std::FILE* f, int32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) std::fputc(int((uint32_t(v) >> shift) & 0xFF), f);
}

void writeLong(std::FILE* f, int32_t v) { writeInt(f, v); }

void RLB_ReadBounds(std::FILE* f, int16_t b[4]) {
  for (int i = 0; i < 4; ++i) readShort(f, &b[i]);
}

void RLB_WriteBounds(std::FILE* f, const int16_t b[4]) {
  for (int i = 0; i < 4; ++i) writeShort(f, b[i]);
}

void RLB_ReadHeader(std::FILE* f, RLB_Header* h) {
  RLB_ReadBounds(f, h->window);
  RLB_ReadBounds(f, h->active_window);
  for (int16_t* v : {&h->frame, &h->storage_type, &h->num_chan, &h->num_matte, &h->num_aux, &h->revision})
    readShort(f, v);
  readText(f, h->gamma);
  readText(f, h->red_pri);
  readText(f, h->green_pri);
  readText(f, h->blue_pri);
  readText(f, h->white_pt);
  readInt(f, &h->job_num);
  readText(f, h->name);
  readText(f, h->desc);
  readText(f, h->program);
  readText(f, h->machine);
  readText(f, h->user);
  readText(f, h->date);
  readText(f, h->aspect);
  readText(f, h->aspect_ratio);
  readText(f, h->chan);
  readShort(f, &h->field);
  readText(f, h->time);
  readText(f, h->filter);
  for (int16_t* v : {&h->chan_bits, &h->matte_type, &h->matte_bits, &h->aux_type, &h->aux_bits}) readShort(f, v);
  readText(f, h->aux);
  readText(f, h->space);
  readInt(f, &h->next);
}

void RLB_WriteHeader(std::FILE* f, const RLB_Header* h) {
  RLB_WriteBounds(f, h->window);
  RLB_WriteBounds(f, h->active_window);
  for (int16_t v : {h->frame, h->storage_type, h->num_chan, h->num_matte, h->num_aux, h->revision})
    writeShort(f, v);
  writeText(f, h->gamma);
  writeText(f, h->red_pri);
  writeText(f, h->green_pri);
  writeText(f, h->blue_pri);
  writeText(f, h->white_pt);
  writeInt(f, h->job_num);
  writeText(f, h->name);
  writeText(f, h->desc);
  writeText(f, h->program);
  writeText(f, h->machine);
  writeText(f, h->user);
  writeText(f, h->date);
  writeText(f, h->aspect);
  writeText(f, h->aspect_ratio);
  writeText(f, h->chan);
  writeShort(f, h->field);
  writeText(f, h->time);
  writeText(f, h->filter);
  for (int16_t v : {h->chan_bits, h->matte_type, h->matte_bits, h->aux_type, h->aux_bits}) writeShort(f, v);
  writeText(f, h->aux);
  writeText(f, h->space);
  writeInt(f, h->next);
}

// --- channel runs ----------------------------------------------------------

namespace {

uint64_t eight_bytes(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The lowest byte of x that is zero (the lowest flagged by the zero test is
// a true one: a false flag needs a borrow from a zero byte below it), or 8.
int first_zero_byte(uint64_t x) {
  const uint64_t z = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
  if (!z) return 8;
  return (std::endian::native == std::endian::little ? std::countr_zero(z) : std::countl_zero(z)) / 8;
}

// How many of q[0 .. m) lead equal to v, eight bytes a compare.
int equal_run(const uint8_t* q, uint8_t v, int m) {
  const uint64_t all = 0x0101010101010101ull * v;
  int i = 0;
  for (; i + 8 <= m; i += 8)
    if (const uint64_t d = eight_bytes(q + i) ^ all)
      return i + (std::endian::native == std::endian::little ? std::countr_zero(d) : std::countl_zero(d)) / 8;
  while (i < m && q[i] == v) ++i;
  return i;
}

// The first i in [0, m) where q[i] == q[i + 1] (q[m] readable), or m.
int first_equal_pair(const uint8_t* q, int m) {
  int i = 0;
  for (; i + 8 <= m; i += 8) {
    const int k = first_zero_byte(eight_bytes(q + i) ^ eight_bytes(q + i + 1));
    if (k < 8) return i + k;
  }
  while (i < m && q[i] != q[i + 1]) ++i;
  return i;
}

}  // namespace

int RLB_EncodeChannel(const uint8_t* plane, uint8_t* output, int width) {
  int out = 0, p = 0;
  while (p < width) {
    const int left = width - p, most = std::min(kMaxRun, left);
    if (left >= 2 && plane[p] == plane[p + 1]) {
      const int n = 2 + equal_run(plane + p + 2, plane[p], most - 2);
      output[out++] = uint8_t(n - 1);
      output[out++] = plane[p];
      p += n;
    } else {
      // Up to the next pair of equal bytes, which starts a run.
      const int pairs = std::min(most - 1, std::max(0, width - p - 2));
      const int found = first_equal_pair(plane + p + 1, pairs);
      const int n = found < pairs ? 1 + found : most;
      output[out++] = uint8_t(-n);
      std::memcpy(output + out, plane + p, size_t(n));
      out += n;
      p += n;
    }
  }
  return out;
}

bool RLB_DecodeChannel(const uint8_t* input, uint8_t* plane, int count, int width) {
  // Some writers code the last run of a line a little long: what passes the
  // end of the line is dropped.
  int i = 0, x = 0;
  while (i < count) {
    const int c = input[i++];
    if (c & 0x80) {
      const int n = 256 - c;
      if (n > count - i) return false;
      std::memcpy(plane + x, input + i, size_t(std::min(n, width - x)));
      i += n;
      x += std::min(n, width - x);
    } else {
      const int n = c + 1;
      if (i >= count) return false;
      std::memset(plane + x, input[i++], size_t(std::min(n, width - x)));
      x += std::min(n, width - x);
    }
  }
  return true;
}

// --- probe -----------------------------------------------------------------

int probe_byte(FileProbe& p, long offset, int origin) {
  long at = origin == SEEK_END ? p.size + offset : offset;
  if (at < 0 || at >= p.size - 1) return -1;
  if (std::fseek(p.stream, at, SEEK_SET) != 0) return -1;
  int c = std::fgetc(p.stream);
  return c == EOF ? -1 : c;
}

int probe_compare(FileProbe& p, long offset, int origin, const char* text) {
  const size_t n = std::strlen(text);
  long at = origin == SEEK_END ? p.size + offset : offset;
  if (at < 0 || at + long(n) > p.size || std::fseek(p.stream, at, SEEK_SET) != 0) return 0;
  std::vector<char> got(n);
  if (std::fread(got.data(), 1, n, p.stream) != n) return 0;
  return std::memcmp(got.data(), text, n) == 0 ? 1 : 0;
}

int probe_empty(FileProbe& p) { return p.size == 0 ? 1 : 0; }

namespace {

// The n bytes at the offset, when the value lies before the file's last n bytes.
bool probeBytes(FileProbe& p, long offset, int origin, uint8_t* out, size_t n) {
  long at = origin == SEEK_END ? p.size + offset : origin == SEEK_CUR ? std::ftell(p.stream) + offset : offset;
  if (at < 0 || at >= p.size - long(n) || std::fseek(p.stream, at, SEEK_SET) != 0) return false;
  return std::fread(out, 1, n, p.stream) == n;
}

}  // namespace

int probe_short(FileProbe& p, long offset, int origin) {
  uint8_t b[2];
  return probeBytes(p, offset, origin, b, 2) ? int(int16_t(uint16_t(b[0] << 8 | b[1]))) : -1;
}

int probe_int(FileProbe& p, long offset, int origin) {
  uint8_t b[4];
  if (!probeBytes(p, offset, origin, b, 4)) return -1;
  return int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
}

float probe_float(FileProbe& p, long offset, int origin) {
  uint8_t b[4];
  if (!probeBytes(p, offset, origin, b, 4)) return -1.0f;
  uint32_t v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

float probe_double(FileProbe& p, long offset, int origin) {
  uint8_t b[8];
  if (!probeBytes(p, offset, origin, b, 8)) return -1.0f;
  uint64_t v = 0;
  for (uint8_t x : b) v = v << 8 | x;
  double d;
  std::memcpy(&d, &v, 8);
  return float(d);
}

char* probe_string(FileProbe& p, long offset, int origin, int length) {
  if (length < 0) return nullptr;
  std::string text;
  long at = origin == SEEK_END ? p.size + offset : origin == SEEK_CUR ? std::ftell(p.stream) + offset : offset;
  if (at < 0 || std::fseek(p.stream, at, SEEK_SET) != 0) return nullptr;
  if (length > 0) {
    text.resize(size_t(length));
    if (std::fread(text.data(), 1, text.size(), p.stream) != text.size()) return nullptr;
  } else {
    for (int c; text.size() < 1024 && (c = std::fgetc(p.stream)) != EOF && c >= 0x20 && c < 0x7F;) text += char(c);
    if (text.empty()) return nullptr;
  }
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

int rlb_probe_full_header(FileProbe& p) {
  if (p.size < kRlbHeaderSize || std::fseek(p.stream, 0, SEEK_SET) != 0) return 0;
  RLB_Header h;
  RLB_ReadHeader(p.stream, &h);
  const int aw = sideOf(h.active_window[0], h.active_window[1]), ah = sideOf(h.active_window[2], h.active_window[3]);
  h.chan[sizeof h.chan - 1] = 0;
  return aw > 0 && ah > 0 && h.frame > 0 && h.storage_type == 0 && h.num_chan == 3 && h.num_matte == 1 &&
                 h.num_aux == 0 && h.revision == 0 && std::strcmp(h.chan, "rgb") == 0 &&
                 (probe_short(p, 614, SEEK_SET) == 0 || probe_short(p, 614, SEEK_SET) == 1) &&
                 probe_int(p, 616, SEEK_SET) == 0
             ? 1
             : 0;
}

int rlb_probe_header(FileProbe& p) {
  if (probe_empty(p)) return 0;
  auto value = [&](long offset) {
    return int(int16_t(uint16_t((probe_byte(p, offset, SEEK_SET) & 0xFF) << 8 |
                                (probe_byte(p, offset + 1, SEEK_SET) & 0xFF))));
  };
  const int wl = value(0), wr = value(2), wb = value(4), wt = value(6);
  const int al = value(8), ar = value(10), ab = value(12), at = value(14);
  const int colour = value(20), matte = value(22);
  value(24);  // auxiliary channels: read, not tested
  const int aw = ar - al + 1, ah = at - ab + 1;
  return wl >= 0 && wb >= 0 && aw > 0 && ah > 0 && wr - wl + 1 >= aw && wt - wb + 1 >= ah &&
                 probe_compare(p, 580, SEEK_SET, "rgb") && colour == 3 && matte == 1
             ? 1
             : 0;
}

int is_RLB(const char* path) {
  if (!path) return 0;
  std::string copy = path;
  FileProbe p;
  p.stream = std::fopen(copy.c_str(), "rb");
  if (!p.stream) {
    std::fprintf(stderr, "%s: Unable to open '%s'\n", "File Probe", path);
    return 0;
  }
  struct stat st;
  p.size = fstat(fileno(p.stream), &st) == 0 ? long(st.st_size) : 0;
  auto slash = copy.rfind('/');
  p.directory = slash == std::string::npos ? "." : copy.substr(0, slash);
  p.name = slash == std::string::npos ? copy : copy.substr(slash + 1);
  int result = rlb_probe_header(p);
  std::fclose(p.stream);
  return result;
}

int queryIsRLBImage(const char* path) { return is_RLB(path); }

// --- reader ----------------------------------------------------------------

namespace {

// One channel group (colour, matte, auxiliary) of a line: its sample size
// and how a sample becomes 8 bits.
struct Group {
  int channels = 0;
  int bytes = 1;   // a sample's bytes
  bool floating = false;
  int bits = 8;
};

// Types: 0 bytes, 1 16-bit words, 2 32-bit words, 4 32-bit floats. Files of
// type 0 with more than 8 bits are common; their samples take whole bytes.
// Floats are 32 bits whatever the bits field says.
bool groupOf(int channels, int type, int bits, Group& g) {
  g.channels = channels;
  g.bits = bits == 0 ? 8 : bits;
  if (g.bits < 1) return false;
  switch (type) {
    case 0: g.bytes = (g.bits + 7) / 8; return g.bits <= 32 && g.bytes != 3;
    case 1: g.bytes = 2; return g.bits <= 16;
    case 2: g.bytes = 4; return g.bits <= 32;
    case 4: g.bytes = 4; g.floating = true; return true;  // whatever the bits say
    default: return false;
  }
}

struct Layout {
  Group colour, matte;
  int aux = 0;
};

bool layoutOf(const RLB_Header& h, Layout& l) {
  l.aux = h.num_aux;
  return (h.num_chan == 1 || h.num_chan == 3) && h.num_matte >= 0 && h.num_matte <= 1 && h.num_aux >= 0 &&
         h.num_aux <= 64 && groupOf(h.num_chan, h.storage_type, h.chan_bits, l.colour) &&
         (h.num_matte == 0 || groupOf(h.num_matte, h.matte_type, h.matte_bits, l.matte));
}

// At best a record codes 128 bytes in two.
uint64_t leastRecord(uint64_t bytes) { return 2 + 2 * ((bytes + 127) / 128); }

uint8_t scaled(uint32_t v, int bits) {
  if (bits >= 32) return uint8_t((uint64_t(v) * 255 + 0x7fffffffu) / 0xffffffffu);
  const uint32_t max = (1u << bits) - 1;
  if (v >= max) return 255;
  return uint8_t((uint64_t(v) * 255 + max / 2) / max);
}

uint8_t scaledFloat(float f) {
  if (!(f > 0)) return 0;  // also NaN
  if (f >= 1) return 255;
  return uint8_t(std::lround(f * 255));
}

float floatOf(const uint8_t* b, bool big) {
  uint32_t v = big ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
                   : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// A value no renderer writes for a colour or a matte: not finite, huge, or
// so small it is most likely a value of the other byte order (whose low
// bytes are often zero: 1.0 swapped is about 4.6e-41).
bool implausible(float f) {
  const float a = std::fabs(f);
  return !(a < 1e6f) || (a != 0 && a < 1e-20f);
}

// Reads one record (a 16-bit length and its bytes) of one channel of a line
// of width samples into out, 8 bits a sample. false when the file is cut or
// the record cannot be a line of this group. order is the byte order of the
// file's raw floats once a record has told it: 0 not yet, 'B' or 'L'.
bool readRecord(std::FILE* f, const Group& g, int width, std::vector<uint8_t>& buffer, std::vector<uint8_t>& plane,
                uint8_t* out, int& order) {
  int16_t word;
  readShort(f, &word);
  const int length = uint16_t(word);  // a wide line's record may pass 32767 bytes
  if (std::feof(f) || std::fread(buffer.data(), 1, size_t(length), f) != size_t(length)) return false;
  const int n = width * g.bytes;
  // Floats are often stored as they are rather than in runs, in either byte
  // order: the order with fewer values no renderer writes is taken, then
  // the one with more values within 0..1, the file's own (big-endian) when
  // they tie; the first record that tells decides for the file.
  if (g.floating && length == n) {
    if (order == 0) {
      int big_bad = 0, little_bad = 0, big_unit = 0, little_unit = 0;
      for (int x = 0; x < width; ++x) {
        const float b = floatOf(&buffer[size_t(4 * x)], true), l = floatOf(&buffer[size_t(4 * x)], false);
        big_bad += implausible(b);
        little_bad += implausible(l);
        big_unit += b >= 0 && b <= 1;
        little_unit += l >= 0 && l <= 1;
      }
      if (big_bad != little_bad) order = big_bad < little_bad ? 'B' : 'L';
      else if (big_unit != little_unit) order = big_unit > little_unit ? 'B' : 'L';
    }
    const bool big = order != 'L';
    for (int x = 0; x < width; ++x) out[x] = scaledFloat(floatOf(&buffer[size_t(4 * x)], big));
    return true;
  }
  std::fill(plane.begin(), plane.begin() + n, 0);
  if (!RLB_DecodeChannel(buffer.data(), plane.data(), length, n)) return false;
  // Multi-byte samples are coded most significant bytes of the line first.
  for (int x = 0; x < width; ++x) {
    uint32_t v = 0;
    for (int b = 0; b < g.bytes; ++b) v = v << 8 | plane[size_t(b * width + x)];
    if (g.floating) {
      float fv;
      std::memcpy(&fv, &v, 4);
      out[x] = scaledFloat(fv);
    } else {
      out[x] = g.bytes == 1 && g.bits == 8 ? uint8_t(v) : scaled(v, g.bits);
    }
  }
  return true;
}

}  // namespace

int rlb_read_header(std::FILE* f, const char* path, RLB_Header& h) {
  RLB_ReadHeader(f, &h);
  if (std::feof(f) || std::ferror(f)) {
    std::fprintf(stderr, "Incomplete RLB file '%s'.\n", path);
    return 0;
  }
  Layout layout;
  if (!layoutOf(h, layout)) {
    std::fprintf(stderr,
                 "Sorry, can't read RLB file '%s': %d colour channels of type %d and %d bits, %d matte channels of "
                 "type %d and %d bits.\n",
                 path, h.num_chan, h.storage_type, h.chan_bits, h.num_matte, h.matte_type, h.matte_bits);
    return 0;
  }
  const int16_t* w = h.window;
  const int16_t* a = h.active_window;
  const int ww = sideOf(w[0], w[1]), wh = sideOf(w[2], w[3]);
  const int aw = sideOf(a[0], a[1]);
  bool ok = frameSideFits(ww) && frameSideFits(wh) && frameSideFits(aw) && frameSideFits(sideOf(a[2], a[3]));
  // Active lines land inside the window-wide rows; outside it they would not fit.
  ok = ok && a[0] >= w[0] && a[1] <= w[1] && a[2] >= w[2] && a[3] <= w[3];
  if (ok) {
    // At best: a table entry and the shortest records of every channel for
    // each line of the window (lines outside the active window are not in
    // the file, so they are counted as if they were).
    const uint64_t line = 4 + uint64_t(layout.colour.channels) * leastRecord(uint64_t(aw) * layout.colour.bytes) +
                          uint64_t(layout.matte.channels) * leastRecord(uint64_t(aw) * layout.matte.bytes) +
                          2 * uint64_t(layout.aux);
    const long size = fileSize(f);
    ok = frameBacked(uint64_t(ww) * uint64_t(wh), kRlbHeaderSize + uint64_t(wh) * line, size > 0 ? uint64_t(size) : 0);
  }
  if (!ok) {
    std::fprintf(stderr, "Bad window in RLB file '%s'.\n", path);
    return 0;
  }
  return 1;
}

int rlb_read_rows(std::FILE* f, const char* path, const RLB_Header& h, RowSink& sink) {
  Layout layout;
  if (!layoutOf(h, layout)) return 0;
  const int16_t* w = h.window;
  const int16_t* a = h.active_window;
  const int width = sideOf(a[0], a[1]), lines = sideOf(a[2], a[3]);
  const int column = a[0] - w[0], first_row = a[2] - w[2];
  std::vector<int32_t> offsets(size_t(lines), 0);
  if (std::fseek(f, kRlbHeaderSize, SEEK_SET) != 0) {
    std::fprintf(stderr, "Problem reading offset table in file '%s'.\n", path);
    return 0;
  }
  for (auto& o : offsets) {
    uint8_t b[4];
    if (std::fread(b, 1, 4, f) != 4) {
      std::fprintf(stderr, "Problem reading offset table in file '%s'.\n", path);
      return 0;
    }
    o = int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
  }
  // Every line the table names lies past the table and inside the file,
  // before any line is read.
  const long size = fileSize(f);
  for (int i = 0; i < lines; ++i) {
    const long at = offsets[size_t(i)];
    if (at < kRlbHeaderSize + 4L * lines || at >= size) {
      std::fprintf(stderr, "Line %d of RLB file '%s' lies outside the file.\n", i, path);
      return 0;
    }
  }
  // Red, green, blue, matte planes of 8-bit samples.
  std::vector<uint8_t> planes(size_t(width) * 4), buffer(65536), plane(size_t(width) * 4);
  int order = 0;
  for (int i = 0; i < lines; ++i) {
    if (offsets[size_t(i)] < 0 || std::fseek(f, offsets[size_t(i)], SEEK_SET) != 0) {
      std::fprintf(stderr, "Incomplete RLB file '%s'.\n", path);
      return 0;
    }
    bool ok = true;
    for (int c = 0; c < layout.colour.channels && ok; ++c)
      ok = readRecord(f, layout.colour, width, buffer, plane, planes.data() + size_t(c) * size_t(width), order);
    if (layout.colour.channels == 1) {
      std::memcpy(planes.data() + width, planes.data(), size_t(width));
      std::memcpy(planes.data() + 2 * size_t(width), planes.data(), size_t(width));
    }
    if (layout.matte.channels == 0) std::fill(planes.begin() + 3 * width, planes.end(), 255);
    else if (ok) ok = readRecord(f, layout.matte, width, buffer, plane, planes.data() + 3 * size_t(width), order);
    // Auxiliary channels (depth and the like) follow; nothing here uses them.
    if (!ok) {
      std::fprintf(stderr, "Incomplete RLB file '%s'.\n", path);
      return 0;
    }
    const int y = first_row + i;
    uint8_t* row = sink.row(y);
    if (!row) {
      std::fprintf(stderr, "Unable to get line data.\n");
      return 0;
    }
    for (int x = 0; x < width; ++x) {
      uint8_t* p = row + 4 * (column + x);
      p[kR] = planes[size_t(x)];
      p[kG] = planes[size_t(width + x)];
      p[kB] = planes[size_t(2 * width + x)];
      p[kA] = planes[size_t(3 * width + x)];
    }
    if (!sink.put(y, row)) {
      std::fprintf(stderr, "Unable to get line data.\n");
      return 0;
    }
  }
  return 1;
}

ImageObject* readRLBImage(const char* path, int load) {
  if (!path) return nullptr;
  StdioFile f(std::fopen(path, "rb"));
  if (!f) {
    std::fprintf(stderr, "Unable to open file '%s'.\n", path);
    return nullptr;
  }
  RLB_Header h;
  if (!rlb_read_header(f.get(), path, h)) return nullptr;
  ImageBounds bounds{0, int16_t(sideOf(h.window[0], h.window[1])), 0, int16_t(sideOf(h.window[2], h.window[3]))};
  return readStoredImage(path, bounds, load, "Couldn't create new image object\n", "Couldn't get channel data.\n",
                         [&](RowSink& sink) { return rlb_read_rows(f.get(), path, h, sink); });
}

// --- writer ----------------------------------------------------------------

int rlb_write(const char* path, const ImageBounds& b, RowSource& source) {
  RLB_Header h;
  std::memset(&h, 0, sizeof h);
  const int16_t window[4] = {b.x0, int16_t(b.x0 + b.width - 1), b.y0, int16_t(b.y0 + b.height - 1)};
  std::memcpy(h.window, window, sizeof window);
  std::memcpy(h.active_window, window, sizeof window);
  h.frame = 1;
  h.num_chan = 3;
  h.num_matte = 1;
  h.revision = -2;
  setText(h.gamma, "2.2");
  setText(h.red_pri, "0.670 0.330");
  setText(h.green_pri, "0.210 0.710");
  setText(h.blue_pri, "0.140 0.080");
  setText(h.white_pt, "0.310 0.316");
  setText(h.name, StripPath(path));
  setText(h.desc, "Converted by Vorn Tools.");
  setText(h.program, "VORN Tools Orvane");
  if (gethostname(h.machine, sizeof h.machine) != 0) h.machine[0] = 0;
  h.machine[sizeof h.machine - 1] = 0;
  setText(h.user, "unknown");
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(h.date, sizeof h.date, "%b %d %H:%M %Y", &local);
  setText(h.aspect, "user defined");
  std::snprintf(h.aspect_ratio, sizeof h.aspect_ratio, "%3.2f", b.height ? double(b.width) / b.height : 0.0);
  setText(h.chan, "rgb");
  setText(h.filter, "unknown");
  h.chan_bits = 8;
  h.matte_bits = 8;
  h.aux_bits = 8;
  setText(h.aux, "unknown");

  StdioFile f(std::fopen(path, "wb"));
  if (!f) {
    std::fprintf(stderr, "Couldn't open image output file '%s'.\n", path);
    return 0;
  }
  RLB_WriteHeader(f.get(), &h);
  const int width = b.width > 0 ? b.width : 0, height = b.height > 0 ? b.height : 0;
  std::vector<int32_t> offsets(size_t(height), 0);
  std::vector<uint8_t> planes(size_t(width) * 4), buffer(size_t(width) * 4 + 8);
  for (int32_t o : offsets) writeInt(f.get(), o);
  if (std::ferror(f.get())) {
    std::fprintf(stderr, "Couldn't write file '%s'.\n", path);
    return 0;
  }
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = source.get(y);
    if (!row) return 0;
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + 4 * x;
      planes[size_t(x)] = p[kR];
      planes[size_t(width + x)] = p[kG];
      planes[size_t(2 * width + x)] = p[kB];
      planes[size_t(3 * width + x)] = p[kA];
    }
    long at = std::ftell(f.get());
    if (at < 0 || at > INT32_MAX) {
      std::fprintf(stderr, "Couldn't write file '%s'.\n", path);
      return 0;
    }
    offsets[size_t(y)] = int32_t(at);
    for (int c = 0; c < 4; ++c) {
      int n = RLB_EncodeChannel(planes.data() + size_t(c) * size_t(width), buffer.data(), width);
      writeShort(f.get(), n);
      std::fwrite(buffer.data(), 1, size_t(n), f.get());
    }
  }
  long end = std::ftell(f.get());
  bool ok = end >= 0 && std::fseek(f.get(), kRlbHeaderSize, SEEK_SET) == 0;
  for (int32_t o : offsets) writeInt(f.get(), o);
  ok = ok && std::fseek(f.get(), end, SEEK_SET) == 0;
  if (!closeWritten(f) || !ok) {
    std::fprintf(stderr, "Couldn't write file '%s'.\n", path);
    return 0;
  }
  return kTrue;
}

int writeRLBImage(ImageObject* image, const char* path, ImageObject*) {
  if (!image || !path) return 0;
  ImageBounds b;
  getImageBounds(image, &b);
  ChannelObject* channel = getImageChannel(image, kSubtypeRGBA);
  if (!channel) return 0;
  ChannelRowSource source(channel);
  return rlb_write(path, b, source);
}

}  // namespace orvane
