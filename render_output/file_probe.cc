#include "render_output/file_probe.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

#include "formats/omf.h"

namespace orvane::rendering {

namespace {

const char* const kNames[kProbeFormatCount] = {"SGI", "Targa",   "Wavefront", "OMF", "OMF Compressed",
                                               "TIFF", "Alias", "Softimage", "YUV"};
const int kHooks[kProbeFormatCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
const char* const kPrefixes[kProbeFormatCount] = {"test.", "test.", "test.", "test", "test",
                                                  "",      "test.", "test.", ""};
const char* const kSuffixes[kProbeFormatCount] = {".rgb", ".tga", ".rlb", ".omf",     ".omf",
                                                  "_test.tif", "",  ".pic", "_test.yuv"};
const int kDigits[kProbeFormatCount] = {3, 3, 4, -1, -1, 3, 1, 1, 3};

// The probe state of one checkImageFileType call.
std::FILE* probe_file = nullptr;
long probe_size = 0;
std::string probe_directory, probe_name;

// The absolute position of offset from origin; false before the start or
// when no file is open.
bool position_of(long offset, int origin, long* at) {
  if (!probe_file) return false;
  long base = 0;
  if (origin == SEEK_END) {
    base = probe_size;
  } else if (origin == SEEK_CUR) {
    base = std::ftell(probe_file);
    if (base < 0) return false;
  } else if (origin != SEEK_SET) {
    return false;
  }
  if ((offset > 0 && base > std::numeric_limits<long>::max() - offset) || base + offset < 0) return false;
  *at = base + offset;
  return true;
}

// Reads n bytes at the position; the readers' bound refuses a position that
// is not below size - n.
bool read_bytes(long offset, int origin, unsigned char* out, long n) {
  long at = 0;
  if (!position_of(offset, origin, &at) || probe_size < n || at >= probe_size - n) return false;
  if (std::fseek(probe_file, at, SEEK_SET) != 0) return false;
  return std::fread(out, 1, size_t(n), probe_file) == size_t(n);
}

uint32_t big_endian(const unsigned char* b, int n) {
  uint32_t v = 0;
  for (int k = 0; k < n; ++k) v = v << 8 | b[k];
  return v;
}

// 256 x first + second byte: 0 ... 65535, or -1 when either is unreadable.
int byte_pair(long offset) {
  const int first = read_probe_byte(offset, SEEK_SET), second = read_probe_byte(offset + 1, SEEK_SET);
  return first < 0 || second < 0 ? -1 : 256 * first + second;
}

bool one_of(int value, std::initializer_list<int> values) {
  for (int v : values)
    if (value == v) return true;
  return false;
}

}  // namespace

void getFileFormats(const char* const** names, void** second, const int** hooks, const char* const** prefixes,
                    const char* const** suffixes, const int** digits, int* count) {
  if (names) *names = kNames;
  if (second) *second = nullptr;
  if (hooks) *hooks = kHooks;
  if (prefixes) *prefixes = kPrefixes;
  if (suffixes) *suffixes = kSuffixes;
  if (digits) *digits = kDigits;
  if (count) *count = kProbeFormatCount;
}

int probe_open(const char* path) {
  probe_close();
  if (!path) return 0;
  // The path is copied into a name buffer of this size: a longer one is
  // refused rather than cut to some other file's name.
  const bool fits = std::strlen(path) <= size_t(kProbeMaxPath);
  const std::string copy = fits ? path : "";
  std::FILE* f = fits ? std::fopen(copy.c_str(), "rb") : nullptr;
  if (!f) {
    std::fprintf(stderr, "%s: Unable to open '%s'\n", "File Probe", path);
    return 0;
  }
  // A directory or device opens too; its contents are not an image's.
  struct stat st {};
  probe_size = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? long(st.st_size) : 0;
  probe_file = f;
  const size_t slash = copy.rfind('/');
  probe_directory = slash == std::string::npos ? "." : copy.substr(0, slash);
  probe_name = slash == std::string::npos ? copy : copy.substr(slash + 1);
  return 1;
}

void probe_close() {
  if (probe_file) std::fclose(probe_file);
  probe_file = nullptr;
  probe_size = 0;
  probe_directory.clear();
  probe_name.clear();
}

int checkImageFileType(const char* path) {
  if (!probe_open(path)) return kProbeUnknown;
  const int code = file_probe(path);
  probe_close();
  return code;
}

int isYUV() { return probe_file && (probe_size == 699840 || probe_size == 829440) ? 1 : 0; }

int file_probe(const char* /*path*/) {
  if (!probe_file || probe_size == 0) return kProbeUnknown;
  if (read_probe_short(0, SEEK_SET) == 474 || probe_string_at(0, SEEK_SET, "\xDA\x01")) return 0;
  if (read_probe_long(0, SEEK_SET) == 0x5380F634 &&
      (probe_string_at(88, SEEK_SET, "PICT") || probe_string_at(88, SEEK_SET, "STAG")))
    return 7;
  if (probe_targa()) return 1;
  if ((probe_string_at(0, SEEK_SET, "II") || probe_string_at(0, SEEK_SET, "MM")) &&
      one_of(read_probe_short(2, SEEK_SET), {42, 10752}))
    return 5;
  const std::string omf = probe_directory + "/" + probe_name;
  if (queryIsOMFImage(omf.c_str()) == 1) return 3;
  if (probe_rla()) return 2;
  if (isYUV()) return 8;
  if (probe_alias()) return 6;
  return kProbeUnknown;
}

int read_probe_byte(long offset, int origin) {
  unsigned char b[1];
  return read_bytes(offset, origin, b, 1) ? b[0] : -1;
}

int read_probe_short(long offset, int origin) {
  unsigned char b[2];
  return read_bytes(offset, origin, b, 2) ? int(int16_t(uint16_t(big_endian(b, 2)))) : -1;
}

int read_probe_long(long offset, int origin) {
  unsigned char b[4];
  return read_bytes(offset, origin, b, 4) ? int(int32_t(big_endian(b, 4))) : -1;
}

float read_probe_float(long offset, int origin) {
  unsigned char b[4];
  if (!read_bytes(offset, origin, b, 4)) return -1.0f;
  const uint32_t bits = big_endian(b, 4);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

float read_probe_double(long offset, int origin) {
  unsigned char b[8];
  if (!read_bytes(offset, origin, b, 8)) return -1.0f;
  const uint64_t bits = uint64_t(big_endian(b, 4)) << 32 | big_endian(b + 4, 4);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  // Narrowing a finite double beyond the float range is undefined.
  if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
    return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  return float(d);
}

int probe_string_at(long offset, int origin, const char* text) {
  long at = 0;
  if (!text || !position_of(offset, origin, &at) || std::fseek(probe_file, at, SEEK_SET) != 0) return 0;
  const size_t n = std::strlen(text);
  for (size_t k = 0; k < n; ++k)
    if (std::fgetc(probe_file) != static_cast<unsigned char>(text[k])) return 0;
  return 1;
}

char* read_probe_text(long offset, int origin, int length) {
  long at = 0;
  if (length < 0 || !position_of(offset, origin, &at) || at >= probe_size) return nullptr;
  // No more than the file holds from the position.
  const long room = probe_size - at;
  const long want = length == 0 ? 1024 : length;
  const size_t n = size_t(want < room ? want : room);
  if (std::fseek(probe_file, at, SEEK_SET) != 0) return nullptr;
  char* text = static_cast<char*>(std::malloc(n + 1));
  if (!text) return nullptr;
  const size_t got = std::fread(text, 1, n, probe_file);
  if (got == 0) {
    std::free(text);
    return nullptr;
  }
  size_t end = got;
  if (length == 0) {
    end = 0;
    while (end < got && std::isprint(static_cast<unsigned char>(text[end]))) ++end;
  }
  text[end] = '\0';
  return text;
}

// Targa: the 2.0 footer ends the file (signature 18 bytes before the end);
// else the 18-byte header: byte 1 colour-map type, 2 image type, 7 map
// entry size, 12-13 and 14-15 width and height (low byte first), 16 depth.
int probe_targa() {
  if (!probe_file) return 0;
  if (probe_string_at(-18, SEEK_END, "TRUEVISION-XFILE")) return 1;
  const int map_type = read_probe_byte(1, SEEK_SET), type = read_probe_byte(2, SEEK_SET);
  const int entry = read_probe_byte(7, SEEK_SET), depth = read_probe_byte(16, SEEK_SET);
  const int width = read_probe_byte(12, SEEK_SET) + 256 * read_probe_byte(13, SEEK_SET);
  const int height = read_probe_byte(14, SEEK_SET) + 256 * read_probe_byte(15, SEEK_SET);
  if (one_of(type, {1, 9, 32, 33})) {
    if (map_type != 1 || !one_of(entry, {8, 15, 16, 24, 32})) return 0;
  } else if (!one_of(depth, {8, 15, 16, 24, 32})) {
    return 0;
  }
  return one_of(depth, {8, 16, 24, 32}) && one_of(type, {1, 2, 3, 9, 10, 11, 32, 33}) && width > 0 && height > 0
             ? 1
             : 0;
}

// Wavefront RLA: window left, right, bottom, top at 0-7, the active window
// at 8-15, channels at 20, mattes at 22, the channel names at 580.
int probe_rla() {
  if (!probe_file) return 0;
  const int left = byte_pair(0), right = byte_pair(2), bottom = byte_pair(4), top = byte_pair(6);
  const int a_left = byte_pair(8), a_right = byte_pair(10), a_bottom = byte_pair(12), a_top = byte_pair(14);
  const int channels = byte_pair(20), mattes = byte_pair(22);
  const int width = right - left + 1, height = top - bottom + 1;
  const int a_width = a_right - a_left + 1, a_height = a_top - a_bottom + 1;
  return left >= 0 && bottom >= 0 && a_width > 0 && a_height > 0 && width >= a_width && height >= a_height &&
                 probe_string_at(580, SEEK_SET, "rgb") && channels == 3 && mattes == 1
             ? 1
             : 0;
}

// Alias: width at 0, height at 2, bits per pixel at 8, then a run-length
// row of at least 2 (8 bits) or 4 (24 bits) bytes for every line.
int probe_alias() {
  if (!probe_file || probe_size < 10) return 0;
  const int width = read_probe_short(0, SEEK_SET), height = read_probe_short(2, SEEK_SET);
  const int bits = read_probe_short(8, SEEK_SET);
  if (width <= 0 || height <= 0) return 0;
  if (bits == 24) return probe_size >= long(height) * 4 + 10 ? 1 : 0;
  if (bits == 8) return probe_size >= long(height) * 2 + 10 ? 1 : 0;
  return 0;
}

int probe_full_rla_header() {
  constexpr size_t kHeader = 740;
  unsigned char h[kHeader];
  if (!probe_file || std::fseek(probe_file, 0, SEEK_SET) != 0 ||
      std::fread(h, 1, kHeader, probe_file) != kHeader)
    return 0;
  auto s16 = [&](size_t o) { return int(int16_t(uint16_t(big_endian(h + o, 2)))); };
  const int a_width = s16(10) - s16(8) + 1, a_height = s16(14) - s16(12) + 1;
  return a_width > 0 && a_height > 0 && s16(16) > 0 && s16(18) == 0 && s16(20) == 3 && s16(22) == 1 &&
                 s16(24) == 0 && s16(26) == 0 && std::memcmp(h + 580, "rgb", 4) == 0 &&
                 (s16(614) == 0 || s16(614) == 1) && big_endian(h + 616, 4) == 0
             ? 1
             : 0;
}

int probe_chunk_file() {
  if (!probe_file) return 0;
  return read_probe_long(0, SEEK_SET) == 0x024A020A ||
                 (read_probe_short(0, SEEK_SET) == -30769 && read_probe_short(2, SEEK_SET) == 811) ||
                 probe_string_at(0, SEEK_SET, "FOR4")
             ? 1
             : 0;
}

int probe_native_image() {
  // The last two fields may hold -1, which is also what an unreadable field
  // gives: the last one must be readable.
  unsigned char last[4];
  if (!read_bytes(100, SEEK_SET, last, 4)) return 0;
  return one_of(read_probe_long(0, SEEK_SET), {0, 1, 2}) && one_of(read_probe_long(4, SEEK_SET), {0, 1, 2}) &&
                 read_probe_short(10, SEEK_SET) > 0 && read_probe_short(14, SEEK_SET) > 0 &&
                 read_probe_long(68, SEEK_SET) == 1 && read_probe_float(72, SEEK_SET) == 1.0f &&
                 read_probe_long(96, SEEK_SET) >= -1 && read_probe_long(100, SEEK_SET) >= -1
             ? 1
             : 0;
}

}  // namespace orvane::rendering
