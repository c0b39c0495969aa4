// Scitex CT2T and raw CMYK files.
//
// CT2T, big-endian:
//   OFFSET  SIZE  CONTENT
//   text block (optional; written by default):
//   0       80    file name, space-padded (cut at 80)
//   80      2     "CT"
//   82      942   zeros
//   parameter block, at 1024 after a text block, else at 0:
//   +0      1     units 0 or 1 (written 1)
//   +1      1     separations 1-14 (4)
//   +2      2     separation mask: 1 cyan, 2 magenta, 4 yellow, 8 black (15)
//   +4      14    height in units, text read as "%f" (+.30000000E+01)
//   +18     14    width in units, text
//   +32     12    lines, text "%+.11d"
//   +44     12    pixels a line, text "%+.11d"
//   +56     1     scan direction below 8; bit 0 set: bottom line first (1)
//   +57     967   zeros
//   +1024   ...   lines: cyan, magenta, yellow, black as present, one byte a
//                 pixel each, each followed by a zero byte when the width is odd
//
// Raw CMYK: no header; per line, top line first, the cyan, magenta, yellow
// and black planes of width bytes; the size comes from the caller.
#include "formats/cmyk.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/truth.h"
#include "formats/dispatch.h"
#include "formats/file_io.h"
#include "formats/image_rows.h"
#include "image/disk_machine.h"

namespace orvane {
namespace {

// The number at the start of a fixed text field, as "%f" reads it.
bool parseNumber(const uint8_t* field, size_t n, double* value) {
  // The header's text fields abut without a terminator, so strtod on the raw bytes could run on
  // into the next field. The copy stops it at n characters. Text after the number is ignored, and
  // a field that does not start with a number fails.
  const char* chars = reinterpret_cast<const char*>(field);
  const std::string text(chars, strnlen(chars, n));  // up to the first NUL
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return false;
  *value = v;
  return true;
}

// A line or pixel count, truncated as "%f" into an int would be; 0 when it is
// no count at all.
int countOf(double v) { return std::isfinite(v) && v >= 1 && v < 32768 ? int(v) : 0; }

// Only the four low bits name planes the reader knows: 15 gives 4, 7 gives 3, and 16 gives 0.
int maskCount(int mask) { return std::popcount(unsigned(mask & 15)); }

}  // namespace

// --- conversions -------------------------------------------------------------

void cmyk_to_rgb(int c, int m, int y, int k, int* r, int* g, int* b, const uint8_t* t) {
  // The optional table is applied to the ink values before the mixing; the masks keep each index
  // inside its 256 entries.
  if (t) {
    c = t[c & 255];
    m = t[m & 255];
    y = t[y & 255];
    k = t[k & 255];
  }
  // Black scales all three channels. With c 0, m 128, y 255, k 55, e is 200, so red is 200, green
  // is 200 * 127 / 255 = 99 and blue is 0.
  const int e = 255 - k;
  *r = e * (255 - c) / 255;
  *g = e * (255 - m) / 255;
  *b = e * (255 - y) / 255;
}

// The largest channel sets black, and the colour is scaled up until that channel reaches 255, so
// without a table at least one ink is 0 for pixels above near-black. For 200, 100, 50 the scaled
// values are 255, 127, 63, giving c 0, m 128, y 192, k 55. cmyk_to_rgb turns that into 200, 99,
// 49: integer division loses a step here and there.
void rgb_to_cmyk(int r, int g, int b, int* c, int* m, int* y, int* k, const uint8_t* t) {
  const int mx = std::max(r, std::max(g, b));
  // Black must leave here, as the scaling below divides by mx. With k at 255 the other inks do not
  // affect the colour cmyk_to_rgb gives without a table.
  if (mx == 0) {
    *c = 160;
    *m = 160;
    *y = 0;
    *k = 255;
    return;
  }
  const int rs = r * 255 / mx, gs = g * 255 / mx, bs = b * 255 / mx;
  if (t) {
    *c = 255 - t[rs];
    *m = 255 - t[gs];
    *y = 255 - t[bs];
    *k = 255 - t[mx];
  } else {
    *c = 255 - rs;
    *m = 255 - gs;
    *y = 255 - bs;
    *k = 255 - mx;
  }
  // The blend runs towards the 160, 160, 0 used for black, with weight mx / 4, so it would reach
  // no change at 4. For a grey of 2 the inks 0, 0, 0 become 80, 80, 0 while k stays 253.
  if (mx <= 3) {
    // The scaled colour of a near-black pixel is noise: lean towards black.
    const double f = mx / 4.0;
    *c = int(std::floor(160 + (*c - 160) * f));
    *m = int(std::floor(160 + (*m - 160) * f));
    *y = int(std::floor(*y * f));
  }
}

// Joins four separate planes into interleaved pixels. CMYK carries no alpha, so each pixel comes
// out opaque.
void cmyk_line_to_rgba(const uint8_t* c, const uint8_t* m, const uint8_t* y, const uint8_t* k, uint8_t* pixels,
                       int width, const uint8_t* table) {
  for (int x = 0; x < width; ++x) {
    int r, g, b;
    cmyk_to_rgb(c[x], m[x], y[x], k[x], &r, &g, &b, table);
    uint8_t* p = pixels + 4 * x;
    p[kR] = uint8_t(r);
    p[kG] = uint8_t(g);
    p[kB] = uint8_t(b);
    p[kA] = 255;
  }
}

// The reverse split: each plane needs room for width bytes, and the pixels' alpha is lost.
void rgba_line_to_cmyk(const uint8_t* pixels, uint8_t* c, uint8_t* m, uint8_t* y, uint8_t* k, int width,
                       const uint8_t* table) {
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = pixels + 4 * x;
    int cc, mm, yy, kk;
    rgb_to_cmyk(p[kR], p[kG], p[kB], &cc, &mm, &yy, &kk, table);
    c[x] = uint8_t(cc);
    m[x] = uint8_t(mm);
    y[x] = uint8_t(yy);
    k[x] = uint8_t(kk);
  }
}

// Builds a curve that keeps both ends fixed: entry 0 is 0 and entry 255 is 255. A g below 1 raises
// the middle and one above 1 lowers it: entry 128 becomes 204 for 0.5 and 51 for 2. g must be
// positive and not 1, because d is then 0 and is divided by.
void cmyk_tone_table(double g, uint8_t table[256]) {
  const double d = 1 / g - g;
  for (int i = 0; i < 256; ++i) {
    double v = 255 * (1 - (1 / ((i / 255.0) * d + g) - g) / d) + 0.5;
    table[i] = uint8_t(std::clamp(int(v), 0, 255));
  }
}

// --- CT2T header -------------------------------------------------------------

int ct_read_header(std::FILE* f, CT_Header* h) {
  const long start = std::ftell(f);
  // Covers the fields up to the scan direction at offset 56; the remainder of the block is skipped
  // by the seek, not read.
  uint8_t b[57];
  const bool got = start >= 0 && std::fread(b, 1, sizeof b, f) == sizeof b;
  // Moves on before anything is judged, even after a short read. Callers depend on this: calling
  // again after a failure tries the next block, and after a success the stream stands at the first
  // line.
  if (start >= 0) std::fseek(f, start + kCtBlockSize, SEEK_SET);
  if (!got) return 0;
  h->units = b[0];
  h->separations = b[1];
  h->mask = uint16_t(b[2] << 8 | b[3]);
  double height = 0, width = 0, lines = 0, pixels = 0;
  bool parsed = parseNumber(b + 4, 14, &height) && parseNumber(b + 18, 14, &width) &&
                parseNumber(b + 32, 12, &lines) && parseNumber(b + 44, 12, &pixels);
  h->height_units = height;
  h->width_units = width;
  // A count outside 1 to 32767 turns into 0 here and is then refused by the validity test.
  h->lines = countOf(lines);
  h->pixels = countOf(pixels);
  h->scan_direction = b[56];
  const bool valid = parsed && h->units <= 1 && h->separations >= 1 && h->separations <= 14 && height > 0 &&
                     width > 0 && h->lines >= 1 && h->pixels > 0 && h->scan_direction < 8;
  return valid ? 255 : 0;
}

void ct_format_size(double value, char out[15]) {
  char text[32];
  std::snprintf(text, sizeof text, "%+0.7E", value);  // +3.0000000E+00
  // The digit moves behind the point and the exponent grows by one: +.30000000E+01.
  std::string s = text;
  auto e = s.find('E');
  // Takes the sign, the digit before the point, then the digits after it up to the E:
  // "+3.0000000E+00" gives "+.30000000".
  std::string mantissa = s.substr(0, 1) + "." + s.substr(1, 1) + s.substr(3, e - 3);
  int exponent = std::atoi(s.c_str() + e + 1) + 1;
  // The sign is printed apart from the absolute value so that a two-digit exponent always fills
  // the text to 14 characters: 0.05 gives "+.50000000E-01". The 15th byte is for the NUL.
  std::snprintf(out, 15, "%sE%c%2.2d", mantissa.c_str(), exponent < 0 ? '-' : '+', std::abs(exponent));
}

int ct_write_header(std::FILE* f, const CT_Header* h) {
  uint8_t b[kCtBlockSize] = {};
  b[0] = h->units;
  b[1] = h->separations;
  b[2] = uint8_t(h->mask >> 8);
  b[3] = uint8_t(h->mask);
  char text[16];
  ct_format_size(h->height_units, text);
  // Copies 14 characters without the NUL, since the width text follows directly at offset 18.
  std::memcpy(b + 4, text, 14);
  ct_format_size(h->width_units, text);
  std::memcpy(b + 18, text, 14);
  // A sign and eleven digits fill the 12-byte field exactly: 486 becomes "+00000000486".
  std::snprintf(text, sizeof text, "%+.11d", h->lines);
  std::memcpy(b + 32, text, 12);
  std::snprintf(text, sizeof text, "%+.11d", h->pixels);
  std::memcpy(b + 44, text, 12);
  b[56] = h->scan_direction;
  return std::fwrite(b, 1, sizeof b, f) == sizeof b ? 255 : 0;
}

int ct_write_text_block(std::FILE* f, const char* name) {
  uint8_t b[kCtBlockSize] = {};
  std::memset(b, ' ', 80);
  std::memcpy(b, name, std::min<size_t>(std::strlen(name), 80));
  if (std::fwrite(b, 1, 80, f) != 80) return 0;
  b[80] = 'C';
  b[81] = 'T';
  // The two writes add up to exactly 1024 bytes, which puts the parameter block where the second
  // ct_read_header call looks for it.
  return std::fwrite(b + 80, 1, kCtBlockSize - 80, f) == size_t(kCtBlockSize - 80) ? 255 : 0;
}

int queryIsCT2TImage(const char* path) {
  if (!path) return 0;
  StdioFile f(std::fopen(path, "rb"));
  if (!f) return 0;
  CT_Header h;
  // The second call covers files with a text block. The first then sees the file name in place of
  // the units, and a character such as 'p' (112) is far above the limit of 1.
  if (!ct_read_header(f.get(), &h) && !ct_read_header(f.get(), &h)) return -1;
  return h.pixels > 0 && h.lines > 0 ? 1 : -1;
}

// --- CT2T reader and writer -----------------------------------------------

int ct_open_data(std::FILE* f, const char* path, CT_Header* h) {
  if (!ct_read_header(f, h) && !ct_read_header(f, h)) {
    std::fprintf(stderr, "Unable to read valid CT header in '%s'.\n", path);
    return 0;
  }
  // Without a separation the file holds no pixel of the frame: nothing of it
  // is made up.
  if (maskCount(h->mask) == 0) {
    std::fprintf(stderr, "No separations in CT file '%s'.\n", path);
    return 0;
  }
  // Raw separations: the whole frame must be in the file.
  const long here = std::ftell(f), size = fileSize(f);
  // An odd width adds four pad bytes however many separations the mask names, because ct_read_rows
  // skips one for each of its four slots. For width 5 and mask 15 a line takes 20 + 4 = 24 bytes.
  // This sum and that loop must stay in step.
  const uint64_t line = uint64_t(maskCount(h->mask)) * uint64_t(h->pixels) + (h->pixels & 1 ? 4 : 0);
  // The signed comparisons come first so that the unsigned subtraction cannot wrap.
  if (here < 0 || size < here || uint64_t(size - here) < line * uint64_t(h->lines)) {
    std::fprintf(stderr, "Incomplete CT file '%s'.\n", path);
    return 0;
  }
  return 1;
}

int ct_read_rows(std::FILE* f, const char* path, const CT_Header& h, RowSink& sink) {
  if (maskCount(h.mask) == 0) return 0;  // no line of it is in the file
  const int w = h.pixels;
  // One buffer holds the four planes back to back, cyan first, and is reused for each line.
  std::vector<uint8_t> planes(size_t(w) * 4);
  for (int i = 0; i < h.lines; ++i) {
    // Row 0 is the bottom one. With three lines the file order fills rows 0, 1, 2 when the bit is
    // set and 2, 1, 0 when it is clear.
    const int y = (h.scan_direction & 1) ? i : h.lines - 1 - i;
    uint8_t* row = sink.row(y);
    if (!row) {
      std::fprintf(stderr, "Unable to get line data.\n");
      return 0;
    }
    for (int s = 0; s < 4; ++s) {
      uint8_t* plane = planes.data() + size_t(s) * size_t(w);
      if (h.mask & (1 << s)) {
        if (std::fread(plane, 1, size_t(w), f) != size_t(w)) {
          std::fprintf(stderr, "Incomplete CT file '%s'.\n", path);
          return 0;
        }
      } else {
        // An absent separation counts as no ink. Clearing is needed for each line because the
        // plane would otherwise hold whatever the buffer had.
        std::memset(plane, 0, size_t(w));
      }
      if (w & 1) std::fgetc(f);
    }
    cmyk_line_to_rgba(planes.data(), planes.data() + w, planes.data() + 2 * w, planes.data() + 3 * w, row, w,
                      nullptr);
    if (!sink.put(y, row)) {
      std::fprintf(stderr, "Unable to get line data.\n");
      return 0;
    }
  }
  return 1;
}

ImageObject* readCT2TImage(const char* path, int load) {
  if (!path) return nullptr;
  StdioFile f(std::fopen(path, "rb"));
  if (!f) {
    std::fprintf(stderr, "Couldn't open file '%s'.\n", path);
    return nullptr;
  }
  CT_Header h;
  if (!ct_open_data(f.get(), path, &h)) return nullptr;
  // countOf has kept both counts below 32768, so narrowing to 16 bits loses nothing.
  ImageBounds bounds{0, int16_t(h.pixels), 0, int16_t(h.lines)};
  return readStoredImage(path, bounds, load, "Couldn't create new image object\n", "Couldn't get channel data.\n",
                         [&](RowSink& sink) { return ct_read_rows(f.get(), path, h, sink); });
}

int ct_write(const char* path, int width, int height, int flag, RowSource& source) {
  StdioFile f(std::fopen(path, "wb"));
  if (!f) {
    std::fprintf(stderr, "Unable to open file '%s'.\n", path);
    return 0;
  }
  const int w = width > 0 ? width : 0;
  std::vector<uint8_t> planes(size_t(w) * 4);
  CT_Header h;
  h.units = 1;
  h.separations = 4;
  h.mask = 15;
  // The size in units is a fixed 3.0 by 3.0 and does not follow the pixel dimensions.
  h.height_units = h.width_units = 3.0;
  h.lines = height;
  h.pixels = width;
  // Declares bottom line first, which is the order of the row loop below; changing one without the
  // other would turn the image upside down.
  h.scan_direction = 1;
  if (flag == 0 && !ct_write_text_block(f.get(), StripPath(path))) {
    std::fprintf(stderr, "Unable to write file header.\n");
    return 0;
  }
  if (!ct_write_header(f.get(), &h)) {
    std::fprintf(stderr, "Unable to write file header.\n");
    return 0;
  }
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = source.get(y);
    if (!row) {
      std::fprintf(stderr, "Unable to get pixel data.\n");
      return 0;
    }
    rgba_line_to_cmyk(row, planes.data(), planes.data() + w, planes.data() + 2 * w, planes.data() + 3 * w, w,
                      nullptr);
    size_t written = 0;
    bool pads = true;
    for (int s = 0; s < 4; ++s) {
      written += std::fwrite(planes.data() + size_t(s) * size_t(w), 1, size_t(w), f.get());
      // fputc stands before the && so that a pad byte is still attempted for each plane after one
      // has failed.
      if (w & 1) pads = std::fputc(0, f.get()) != EOF && pads;
    }
    if (written != size_t(w) * 4 || !pads) {
      std::fprintf(stderr, "Unable to write image data.\n");
      return 0;
    }
  }
  if (!closeWritten(f)) {
    std::fprintf(stderr, "Unable to write image data.\n");
    return 0;
  }
  return kTrue;
}

int writeCT2TImage(ImageObject* image, const char* path, int flag) {
  if (!image || !path) return 0;
  ImageBounds b;
  getImageBounds(image, &b);
  ChannelObject* channel = getImageChannel(image, kSubtypeRGBA);
  if (!channel) {
    std::fprintf(stderr, "Unable to get rgb channel data.\n");
    return 0;
  }
  ChannelRowSource source(channel);
  return ct_write(path, b.width, b.height, flag, source);
}

// --- raw CMYK ------------------------------------------------------------------

int raw_cmyk_read_rows(std::FILE* f, const char* path, int width, int height, const int present[4],
                       RowSink& sink) {
  std::vector<uint8_t> planes(size_t(width) * 4);
  for (int i = 0; i < height; ++i) {
    // The file starts with the top line, so rows are filled from height - 1 down to 0.
    const int y = height - 1 - i;
    uint8_t* row = sink.row(y);
    if (!row) {
      std::fprintf(stderr, "Couldn't get channel data.\n");
      return 0;
    }
    for (int s = 0; s < 4; ++s) {
      uint8_t* plane = planes.data() + size_t(s) * size_t(width);
      // An absent plane takes no bytes from the file, so a wrong flag would shift all data read
      // after it. Unlike CT2T, lines have no pad byte at odd widths.
      if (!present[s]) {
        std::memset(plane, 0, size_t(width));
      } else if (std::fread(plane, 1, size_t(width), f) != size_t(width)) {
        std::fprintf(stderr, "Error reading pixel data in '%s'.\n", path);
        return 0;
      }
    }
    cmyk_line_to_rgba(planes.data(), planes.data() + width, planes.data() + 2 * width, planes.data() + 3 * width,
                      row, width, nullptr);
    if (!sink.put(y, row)) {
      std::fprintf(stderr, "Couldn't get channel data.\n");
      return 0;
    }
  }
  return 1;
}

ImageObject* readRawCMYK(const char* path, const ImageBounds* reference, int cyan, int magenta, int yellow,
                         int black) {
  if (!path || !reference) return nullptr;
  const int width = reference->width, height = reference->height;
  StdioFile f(std::fopen(path, "rb"));
  if (!f) {
    std::fprintf(stderr, "Couldn't open file '%s'.\n", path);
    return nullptr;
  }
  // The flags are cut to 16 bits before the test, so a value such as 65536 counts as absent.
  const int present[4] = {int16_t(cyan) != 0, int16_t(magenta) != 0, int16_t(yellow) != 0, int16_t(black) != 0};
  const int planes = present[0] + present[1] + present[2] + present[3];
  // Known before any row is made: a file too short for the frame. Without
  // planes nothing in the file backs any of it.
  const long size = fileSize(f.get());
  const uint64_t pixels = uint64_t(width) * uint64_t(height), needed = pixels * uint64_t(planes);
  // A 720 x 486 frame with all four planes needs 1399680 bytes. A longer file is accepted and its
  // tail is left unread.
  if (!frameSideFits(width) || !frameSideFits(height) || size < 0 || uint64_t(size) < needed || planes == 0) {
    std::fprintf(stderr, "Error reading pixel data in '%s'.\n", path);
    return nullptr;
  }
  // The image takes the reference bounds whole, offsets included, and the load argument is always
  // 1 because this reader has none of its own.
  return readStoredImage(path, *reference, 1, "Couldn't create new image object\n", "Couldn't get channel data.\n",
                         [&](RowSink& sink) { return raw_cmyk_read_rows(f.get(), path, width, height, present, sink); });
}

int raw_cmyk_write(const char* path, int width, int height, RowSource& source) {
  StdioFile f(std::fopen(path, "wb"));
  if (!f) {
    std::fprintf(stderr, "Couldn't open file '%s'.\n", path);
    return 0;
  }
  const int w = width > 0 ? width : 0;
  std::vector<uint8_t> planes(size_t(w) * 4);
  bool ok = true;
  for (int i = 0; i < height && ok; ++i) {
    const uint8_t* row = source.get(height - 1 - i);
    if (!row) {
      std::fprintf(stderr, "Couldn't get channel data.\n");
      return 0;
    }
    rgba_line_to_cmyk(row, planes.data(), planes.data() + w, planes.data() + 2 * w, planes.data() + 3 * w, w,
                      nullptr);
    // The planes lie back to back in the order of the file, so one write covers the line. At width
    // 0 both sides of the comparison are 0 and the line passes.
    ok = std::fwrite(planes.data(), 1, planes.size(), f.get()) == planes.size();
  }
  // The close is attempted even if a line failed, and an error from either one makes the whole
  // write fail.
  if (!closeWritten(f) || !ok) {
    std::fprintf(stderr, "Error writing pixel data in '%s'.\n", path);
    return 0;
  }
  return kTrue;
}

int writeRawCMYK(ImageObject* image, const char* path, ImageObject*) {
  if (!image || !path) return 0;
  ImageBounds b;
  getImageBounds(image, &b);
  ChannelObject* channel = getImageChannel(image, kSubtypeRGBA);
  if (!channel) {
    std::fprintf(stderr, "Couldn't get channel data.\n");
    return 0;
  }
  ChannelRowSource source(channel);
  return raw_cmyk_write(path, b.width, b.height, source);
}

}  // namespace orvane
