// Tessik image files. Big-endian; only these header fields are used.
//
//   OFFSET  SIZE  CONTENT
//   0       4     kind (signed): 0-3 and 6-11 are known; 3 and 11 carry lines
//   4       4     channel code (signed) 1-5; 5 four planes R G B A, else R G B
//   8       68    not used
//   76      2     first column x0 (signed)
//   78      2     last column x1
//   80      2     first row y0
//   82      2     last row y1
//   84      72    not used
//   156     ...   coded lines: each plane of the line in turn, as runs
//                 (image/line_codec.h). Kind 3: top line first, planes as the
//                 channel code says. Kind 11: two halves of ceil(h/2) and
//                 floor(h/2) lines, three planes, bottom line first.
#include "formats/tessik.h"

#include <string>
#include <vector>

#include "formats/file_io.h"
#include "formats/image_rows.h"
#include "image/byte_order.h"
#include "image/disk_machine.h"
#include "image/line_codec.h"

namespace orvane {
namespace {

bool knownKind(int32_t kind) { return (kind >= 0 && kind <= 3) || (kind >= 6 && kind <= 11); }

bool hasLines(int32_t kind) { return kind == 3 || kind == 11; }

int planesOf(const TessikHeader& h) { return h.kind == 3 && h.channels == 5 ? 4 : 3; }

int decode(uint8_t* buffer, int line_bytes, std::FILE* stream, int planes) {
  if (!buffer || !stream || line_bytes < 0) return 0;
  return uncompressBuffer(stream, buffer, line_bytes / planes, planes, true);
}

// The path cut at its last "." and then taken after its last "/".
std::string nameOf(const char* path) {
  std::string name = path;
  auto dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  auto slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  return name;
}

}  // namespace

int uncompress_line(uint8_t* buffer, int line_bytes, std::FILE* stream) {
  return decode(buffer, line_bytes, stream, 3);
}

int uncompress_line_alpha(uint8_t* buffer, int line_bytes, std::FILE* stream) {
  return decode(buffer, line_bytes, stream, 4);
}

int writeTessikImage() { return 0; }

int tessik_read_header(std::FILE* file, TessikHeader& h) {
  uint8_t b[kTessikHeaderSize];
  if (std::fread(b, 1, sizeof b, file) != sizeof b) return 0;
  h.kind = getBigInt32(b);
  h.channels = getBigInt32(b + 4);
  h.x0 = getBig16(b + 76);
  h.x1 = getBig16(b + 78);
  h.y0 = getBig16(b + 80);
  h.y1 = getBig16(b + 82);
  return 1;
}

int queryIsTessikImage(const char* path) {
  if (!path) return 0;
  StdioFile f(std::fopen(path, "rb"));
  if (!f) return 0;
  TessikHeader h;
  if (!tessik_read_header(f.get(), h)) return 0;
  if (h.x1 < h.x0 || h.y1 < h.y0) return -1;
  return knownKind(h.kind) && h.channels >= 1 && h.channels <= 5 ? 1 : -1;
}

int tessik_check_frame(const TessikHeader& h, long file_size, const char* path) {
  const long long width = (long long)h.x1 - h.x0 + 1, height = (long long)h.y1 - h.y0 + 1;
  bool ok = frameSideFits(width) && frameSideFits(height);
  if (ok) {
    // At best a plane codes 64 samples in a two-byte repeat run.
    uint64_t needed = UINT64_MAX;
    if (hasLines(h.kind))
      needed = kTessikHeaderSize + uint64_t(height) * uint64_t(planesOf(h)) * 2 * uint64_t((width + 63) / 64);
    ok = frameBacked(uint64_t(width) * uint64_t(height), needed, file_size > 0 ? uint64_t(file_size) : 0);
  }
  if (!ok) std::fprintf(stderr, "ERROR: Bad image size %lld x %lld in file %s.\n", width, height, path);
  return ok ? 1 : 0;
}

int tessik_read_rows(std::FILE* file, const char* path, const TessikHeader& h, RowSink& sink) {
  if (!hasLines(h.kind)) return 1;
  const int width = h.x1 - h.x0 + 1, height = h.y1 - h.y0 + 1;
  const int planes = planesOf(h);
  std::vector<uint8_t> line(size_t(width) * 4 + 100);
  for (int k = 0; k < height; ++k) {
    const int y = h.kind == 3 ? height - 1 - k : k;
    if (!decode(line.data(), width * planes, file, planes)) {
      std::fprintf(stderr, "ERROR: Problem uncompressing line %d of file %s.\n", k, path);
      return 0;
    }
    uint8_t* row = sink.row(y);
    if (!row) return 0;
    for (int x = 0; x < width; ++x) {
      const uint8_t* s = line.data() + size_t(x) * size_t(planes);
      uint8_t* p = row + 4 * x;
      p[kR] = s[0];
      p[kG] = s[1];
      p[kB] = s[2];
      p[kA] = planes == 4 ? s[3] : 0;
    }
    if (!sink.put(y, row)) return 0;
  }
  return 1;
}

ImageObject* readTessikImage(const char* path, int /*load*/) {
  if (!path) return nullptr;
  StdioFile f(std::fopen(path, "rb"));
  if (!f) {
    std::fprintf(stderr, "ERROR: Unable to open file %s.\n", path);
    return nullptr;
  }
  TessikHeader h;
  if (!tessik_read_header(f.get(), h)) {
    std::fprintf(stderr, "ERROR: Couldn't read entire image header.\n");
    return nullptr;
  }
  if (!tessik_check_frame(h, fileSize(f.get()), path)) return nullptr;
  ImageBounds bounds{int16_t(h.x0), int16_t(h.x1 - h.x0 + 1), int16_t(h.y0), int16_t(h.y1 - h.y0 + 1)};
  ImageObject* image = createStoredImageObject(nameOf(path).c_str(), &bounds);
  if (!image) {
    std::fprintf(stderr, "ERROR: Couldn't create new image object.\n");
    return nullptr;
  }
  ChannelObject* channel = getImageChannel(image, kSubtypeRGBA);
  if (!channel) {
    destroyImageObject(image);
    return nullptr;
  }
  ChannelRowSink sink(channel);
  if (!tessik_read_rows(f.get(), path, h, sink)) {
    destroyImageObject(image);
    return nullptr;
  }
  return image;
}

}  // namespace orvane
