// Abekas A60 frame dumps. No header; rows top first.
//
//   OFFSET      SIZE   CONTENT
//   RGB kind (code 9), rows of 2160 bytes:
//   2160 i      2160   row i from the top: 720 x (red, green, blue)
//   YUV kind (code 10), rows of 1440 bytes:
//   1440 i      1440   row i from the top: 360 x (Cb, Y0, Cr, Y1), 4:2:2
//   file sizes: RGB 1049760 (486 rows) or 1244160 (576); YUV 699840 or 829440
#include "formats/abekas.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "core/truth.h"
#include "formats/dispatch.h"
#include "formats/file_io.h"
#include "formats/image_rows.h"
#include "image/disk_machine.h"
#include "image/yuv422.h"

namespace orvane {
namespace {

// Any kind other than kA60Rgb counts as YUV, here and in the read and write loops.
int rowBytes(int kind) { return kind == kA60Rgb ? 3 * kA60Width : 2 * kA60Width; }

// Answers 1 when the size fits this kind, -1 when the file is there but its size does not fit, and
// 0 when the path is null or stat fails. Only the size is tested, so other data of exactly 1049760
// bytes also passes as RGB.
int probe(const char* path, int kind) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return 0;
  return a60_rows_for_size(long(st.st_size), kind) ? 1 : -1;
}

}  // namespace

// With no header, the exact byte count is the only clue to the height: 699840 as YUV is 486 *
// 1440, so 486. One byte more or less gives 0, which callers take as "not this kind".
int a60_rows_for_size(long size, int kind) {
  const long row = rowBytes(kind);
  if (size == 486 * row) return 486;
  if (size == 576 * row) return 576;
  return 0;
}

void a60_rgb_to_rgba(const uint8_t* rgb, uint8_t* pixels) {
  for (int x = 0; x < kA60Width; ++x) {
    uint8_t* p = pixels + 4 * x;
    p[kR] = rgb[3 * x];
    p[kG] = rgb[3 * x + 1];
    p[kB] = rgb[3 * x + 2];
    // The dump stores no alpha, so each pixel becomes opaque.
    p[kA] = 255;
  }
}

void a60_yuv_to_rgba(const uint8_t* yuv, uint8_t* pixels) { yuv422RowToRgba(yuv, pixels, kA60Width); }

// Alpha is dropped without being multiplied in; reading the dump back gives 255 throughout.
void rgba_to_a60_rgb(const uint8_t* pixels, uint8_t* rgb) {
  for (int x = 0; x < kA60Width; ++x) {
    const uint8_t* p = pixels + 4 * x;
    rgb[3 * x] = p[kR];
    rgb[3 * x + 1] = p[kG];
    rgb[3 * x + 2] = p[kB];
  }
}

// Each pair of pixels shares one Cb and one Cr, so colour differences within a pair do not survive
// a round trip.
void rgba_to_a60_yuv(const uint8_t* pixels, uint8_t* yuv) { rgbaRowToYuv422(pixels, yuv, kA60Width); }

int queryIsA60RGBImage(const char* path) { return probe(path, kA60Rgb); }
int queryIsA60YUVImage(const char* path) { return probe(path, kA60Yuv); }

// Reads from the file's current position without seeking, so y must count down: of 486 rows, the
// first in the file goes to y = 485. Stops with 0 as soon as the sink gives no row or refuses one,
// or the file runs short.
int a60_read_rows(std::FILE* file, const char* path, int kind, int rows, RowSink& sink) {
  std::vector<uint8_t> buffer(size_t(rowBytes(kind)));
  for (int y = rows - 1; y >= 0; --y) {
    uint8_t* row = sink.row(y);
    if (!row) return 0;
    // The size was checked, but a file cut meanwhile must not convert stale bytes.
    if (std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size()) {
      std::fprintf(stderr, "Couldn't read file '%s'.\n", path);
      return 0;
    }
    if (kind == kA60Rgb)
      a60_rgb_to_rgba(buffer.data(), row);
    else
      a60_yuv_to_rgba(buffer.data(), row);
    if (!sink.put(y, row)) return 0;
  }
  return 1;
}

ImageObject* read_a60_dump(const char* path, int kind, int load) {
  if (!path) return nullptr;
  StdioFile f(std::fopen(path, "rb"));
  if (!f) {
    std::fprintf(stderr, "Couldn't open file '%s'.\n", path);
    return nullptr;
  }
  const long size = fileSize(f.get());
  const int rows = a60_rows_for_size(size, kind);
  if (!rows) {
    std::fprintf(stderr, "Couldn't read file '%s': %ld bytes are neither 486 nor 576 rows of %d bytes.\n", path, size,
                 rowBytes(kind));
    return nullptr;
  }
  ImageBounds bounds{0, kA60Width, 0, int16_t(rows)};
  // The callback holds f and the other locals by reference, so it works only while this function
  // is running.
  return readStoredImage(path, bounds, load, nullptr, nullptr,
                         [&](RowSink& sink) { return a60_read_rows(f.get(), path, kind, rows, sink); });
}

int a60_write_rows(const char* path, int kind, int width, int height, RowSource& source) {
  // Tested before the file is opened, because "wb" would already have emptied an existing file.
  if (width != kA60Width) {
    std::fprintf(stderr, "ERROR: Abekas format images must be %d pixels wide.\n", kA60Width);
    return 0;
  }
  StdioFile f(std::fopen(path, "wb"));
  if (!f) {
    std::fprintf(stderr, "ERROR: Unable to open file '%s' for writing.\n", path);
    return 0;
  }
  std::vector<uint8_t> buffer(size_t(rowBytes(kind)));
  bool ok = true;
  for (int y = height - 1; y >= 0 && ok; --y) {
    const uint8_t* row = source.get(y);
    if (!row) return 0;
    if (kind == kA60Rgb)
      rgba_to_a60_rgb(row, buffer.data());
    else
      rgba_to_a60_yuv(row, buffer.data());
    ok = std::fwrite(buffer.data(), 1, buffer.size(), f.get()) == buffer.size();
  }
  // closeWritten comes first in the test so that it runs even after a short fwrite; stdio buffers
  // output, so a full disk may show only at closing.
  if (!closeWritten(f) || !ok) {
    std::fprintf(stderr, "ERROR: Unable to write file '%s'.\n", path);
    return 0;
  }
  return kTrue;
}

// Gives 0 without a message for a null argument or an image that yields no RGBA channel; the width
// is checked in a60_write_rows.
int write_a60_dump(ImageObject* image, const char* path, int kind) {
  if (!image || !path) return 0;
  ImageBounds b;
  getImageBounds(image, &b);
  ChannelObject* channel = getImageChannel(image, kSubtypeRGBA);
  if (!channel) return 0;
  ChannelRowSource source(channel);
  return a60_write_rows(path, kind, b.width, b.height, source);
}

ImageObject* readA60RGBImage(const char* path, int load) { return read_a60_dump(path, kA60Rgb, load); }
ImageObject* readA60YUVImage(const char* path, int load) { return read_a60_dump(path, kA60Yuv, load); }
int writeA60RGBImage(ImageObject* image, const char* path) { return write_a60_dump(image, path, kA60Rgb); }
int writeA60YUVImage(ImageObject* image, const char* path) { return write_a60_dump(image, path, kA60Yuv); }

}  // namespace orvane
