// Alias pix files. Big-endian.
//
//   OFFSET  SIZE  CONTENT
//   0       2     width (signed)
//   2       2     height (signed)
//   4       2     x offset (written 0)
//   6       2     y offset (written height - 1)
//   8       2     bits per pixel: 24, or 8 for a matte file
//   10      ...   lines, top first: runs of 4 bytes {count 1-255, blue,
//                 green, red} covering exactly the width
#include "formats/alias.h"

#include <cstring>
#include <vector>

#include "core/truth.h"
#include "formats/dispatch.h"
#include "formats/file_io.h"
#include "formats/image_rows.h"
#include "image/disk_machine.h"

namespace orvane {

// Converts between Alias pix files and rows of RGBA pixels. A read goes from readAliasImage
// through alias_read_header to alias_read_rows, which must follow the header on the same stream
// because the lines start where it ends. A write goes from writeAliasImage to alias_write, which
// packs each row into blue-green-red words and has write_alias_runs encode them. File lines run
// top first while row 0 is the bottom one, so both directions count rows down from height - 1. The
// query also accepts 8-bit matte files, which the reader refuses.
int queryIsAliasImage(const char* path) {
  if (!path) return 0;
  StdioFile f(std::fopen(path, "rb"));
  if (!f) return 0;
  BigReader in{f.get()};
  int width = in.s16(), height = in.s16();
  in.s16();
  in.s16();
  int bits = in.s16();
  if (!in.ok) return 0;
  int first_count = std::fgetc(f.get());
  return width > 0 && height > 0 && (bits == 8 || bits == 24) && first_count != 0 ? 1 : -1;
}

int alias_read_header(std::FILE* f, const char* path, AliasHeader& h) {
  BigReader in{f};
  h.width = in.s16();
  h.height = in.s16();
  h.x_offset = in.s16();
  h.y_offset = in.s16();
  h.bits = in.s16();
  if (!in.ok) {
    std::fprintf(stderr, "Unable to read Alias header in file '%s'.\n", path);
    return 0;
  }
  if (h.bits != 24) {
    std::fprintf(stderr, "'%s' is not an image file.", path);
    std::fprintf(stderr, "  It's probably a matte file.\n");
    return 0;
  }
  // At best a run of 255 pixels in 4 bytes.
  const long size = fileSize(f);
  // The second size is the least a file of this frame can take, checked before any row is asked
  // for. At 720 x 486 a line needs at least (720 + 254) / 255 = 3 runs, so the file needs 10 + 4 *
  // 486 * 3 = 5842 bytes.
  if (!frameSideFits(h.width) || !frameSideFits(h.height) ||
      !frameBacked(uint64_t(h.width) * uint64_t(h.height), 10 + 4 * uint64_t(h.height) * uint64_t((h.width + 254) / 255),
                   size > 0 ? uint64_t(size) : 0)) {
    std::fprintf(stderr, "Bad image size %d x %d in '%s'.\n", h.width, h.height, path);
    return 0;
  }
  return 1;
}

int alias_read_rows(std::FILE* f, const char* path, const AliasHeader& h, RowSink& sink) {
  for (int i = 0; i < h.height; ++i) {
    const int y = h.height - 1 - i;
    uint8_t* row = sink.row(y);
    if (!row) {
      std::fprintf(stderr, "Unable to get line data.\n");
      return 0;
    }
    // Runs do not carry over a line end: with 100 pixels left, a run of 200 fills those 100 and
    // the rest is dropped, and the next line starts with a fresh 4-byte read.
    for (int x = 0; x < h.width;) {
      uint8_t run[4];
      if (std::fread(run, 1, 4, f) != 4) {
        std::fprintf(stderr, "Unable to read image data of line %d in '%s'.\n", i, path);
        return 0;
      }
      // A count of 0 would never end the line: it covers nothing.
      for (int n = run[0]; n > 0 && x < h.width; --n, ++x) {
        uint8_t* p = row + 4 * x;
        p[kB] = run[1];
        p[kG] = run[2];
        p[kR] = run[3];
        p[kA] = 255;
      }
    }
    if (!sink.put(y, row)) {
      std::fprintf(stderr, "Unable to get line data.\n");
      return 0;
    }
  }
  return 1;
}

bool write_alias_runs(std::FILE* stream, const uint32_t* values, int count) {
  if (count <= 0) return true;
  // A line's runs are gathered and written at once; a run is scanned two
  // pixels a compare.
  std::vector<uint8_t> out;
  // The worst case is a run of 4 bytes for each pixel, so the inserts below never reallocate.
  out.reserve(size_t(count) * 4);
  for (int i = 0; i < count;) {
    const uint32_t value = values[i];
    // Both halves hold the same value, so the 64-bit compare works in either byte order.
    const uint64_t two = uint64_t(value) << 32 | value;
    int j = i + 1;
    // The bound keeps a run at 255, the most its count byte can hold. For 300 equal pixels j
    // climbs 1, 3, ... 255 and stops; the next pass starts there and writes a run of 45. The
    // single-step loop below picks up an odd last pixel.
    for (uint64_t pair; j + 2 <= count && j + 2 - i <= 255; j += 2) {
      std::memcpy(&pair, values + j, sizeof pair);
      if (pair != two) break;
    }
    while (j < count && j - i < 255 && values[j] == value) ++j;
    const uint8_t run[4] = {uint8_t(j - i), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    out.insert(out.end(), run, run + 4);
    i = j;
  }
  return std::fwrite(out.data(), 1, out.size(), stream) == out.size();
}

int alias_write(const char* path, int width, int height, RowSource& source) {
  StdioFile f(std::fopen(path, "wb"));
  if (!f) {
    std::fprintf(stderr, "Unable to write file '%s' for writing.\n", path);
    return 0;
  }
  BigWriter out{f.get()};
  out.u16(width);
  out.u16(height);
  out.u16(0);
  out.u16(height - 1);
  out.u16(24);
  if (!out.ok) {
    std::fprintf(stderr, "Unable to write to file '%s'.\n", path);
    return 0;
  }
  std::vector<uint32_t> line(size_t(width > 0 ? width : 0));
  bool ok = true;
  for (int i = 0; i < height && ok; ++i) {
    const uint8_t* row = source.get(height - 1 - i);
    if (!row) {
      std::fprintf(stderr, "Couldn't get image line data.\n");
      return 0;
    }
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + 4 * x;
      // This is the word layout write_alias_runs takes apart again; alpha has no place in the file
      // and is dropped.
      line[size_t(x)] = uint32_t(p[kB]) << 16 | uint32_t(p[kG]) << 8 | p[kR];
    }
    ok = write_alias_runs(f.get(), line.data(), width);
  }
  // closeWritten stands first so that the file is closed even when a line has already failed;
  // buffered bytes may fail only at that point.
  if (!closeWritten(f) || !ok) {
    std::fprintf(stderr, "Unable to write to file '%s'.\n", path);
    return 0;
  }
  return kTrue;
}

ImageObject* readAliasImage(const char* path, int load) {
  if (!path) return nullptr;
  StdioFile f(std::fopen(path, "rb"));
  if (!f) {
    std::fprintf(stderr, "Unable to open file '%s'.\n", path);
    return nullptr;
  }
  AliasHeader h;
  if (!alias_read_header(f.get(), path, h)) return nullptr;
  // Only the stored x offset is kept. The y origin is 0 whatever the header says, since the writer
  // stores height - 1 there.
  ImageBounds bounds{int16_t(h.x_offset), int16_t(h.width), 0, int16_t(h.height)};
  return readStoredImage(path, bounds, load, "Couldn't create new image object.\n", "Couldn't get channel data.\n",
                         [&](RowSink& sink) { return alias_read_rows(f.get(), path, h, sink); });
}

int writeAliasImage(ImageObject* image, const char* path, ImageObject*) {
  if (!image || !path) return 0;
  ImageBounds b;
  getImageBounds(image, &b);
  ChannelObject* channel = getImageChannel(image, kSubtypeRGBA);
  if (!channel) {
    std::fprintf(stderr, "Unable to get image channels.\n");
    return 0;
  }
  ChannelRowSource source(channel);
  return alias_write(path, b.width, b.height, source);
}

}  // namespace orvane
