// VFR transfer files: text, then raw pixels.
//
//   OFFSET  SIZE         CONTENT
//   0       any          text lines (at most 254 characters a line; longer
//                        ones read in pieces), the last of them exactly
//                        "VFR xfer format version 1.0"
//   ...     line         width, decimal; trailing characters ignored
//   ...     line         height, decimal
//   ...     4 w h        rows, top row first: w pixels of A, B, G, R bytes
#include "formats/vfr.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "formats/file_io.h"
#include "formats/image_rows.h"
#include "image/disk_machine.h"

namespace orvane {
namespace {

constexpr int kLineLimit = 255;  // 254 characters and the NUL

// The next line (or piece) without its newline; false at the end of the file.
bool readLine(std::FILE* f, char (&line)[kLineLimit]) {
  if (!std::fgets(line, kLineLimit, f)) return false;
  size_t n = std::strlen(line);
  if (n && line[n - 1] == '\n') line[n - 1] = 0;
  return true;
}

bool isMarker(const char* line) { return std::strcmp(line, kVfrMarker) == 0; }

}  // namespace

int vfr_parse_int(const char* line, int* value) {
  const char* p = line;
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* digits = p + (*p == '+' || *p == '-');
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return 0;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(p, &end, 10);
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return 0;
  *value = int(v);
  return 1;
}

int queryIsVFRTROMImage(const char* path) {
  if (!path) return 0;
  StdioFile f(std::fopen(path, "rb"));
  if (!f) return 0;
  char line[kLineLimit] = "";
  bool found = false;
  for (int misses = 0; misses < 30; ++misses) {
    readLine(f.get(), line);  // at the end the last line counts again
    if (isMarker(line)) {
      found = true;
      break;
    }
  }
  if (!found) return -1;
  int width = 0, height = 0;
  char text[kLineLimit];
  if (!readLine(f.get(), text) || !vfr_parse_int(text, &width)) return -1;
  if (!readLine(f.get(), text) || !vfr_parse_int(text, &height)) return -1;
  return width > 0 && height > 0 ? 1 : -1;
}

int vfr_read_header(std::FILE* f, int* width, int* height) {
  char line[kLineLimit];
  bool found = false;
  while (readLine(f, line))
    if (isMarker(line)) {
      found = true;
      break;
    }
  if (!found) return 0;
  if (!readLine(f, line) || !vfr_parse_int(line, width)) return 0;
  if (!readLine(f, line) || !vfr_parse_int(line, height)) return 0;
  return 1;
}

int vfr_read_rows(std::FILE* f, const char* path, int width, int height, RowSink& sink) {
  const size_t bytes = size_t(width) * 4;
  for (int i = 0; i < height; ++i) {
    uint8_t* row = sink.row(height - 1 - i);
    if (!row) {
      std::fprintf(stderr, "Unable to get line data.\n");
      return 0;
    }
    if (std::fread(row, 1, bytes, f) != bytes) {
      std::fprintf(stderr, "Unable to read image data in '%s'.\n", path);
      return 0;
    }
    if (!sink.put(height - 1 - i, row)) {
      std::fprintf(stderr, "Unable to get line data.\n");
      return 0;
    }
  }
  return 1;
}

ImageObject* readVFRTROMImage(const char* path, int load) {
  if (!path) return nullptr;
  StdioFile f(std::fopen(path, "rb"));
  if (!f) {
    std::fprintf(stderr, "Unable to open file '%s'.\n", path);
    return nullptr;
  }
  int width = 0, height = 0;
  if (!vfr_read_header(f.get(), &width, &height)) {
    std::fprintf(stderr, "No transfer header with its sizes in '%s'.\n", path);
    return nullptr;
  }
  if (!frameSideFits(width) || !frameSideFits(height)) {
    std::fprintf(stderr, "Bad image size %d x %d in '%s'.\n", width, height, path);
    return nullptr;
  }
  // Raw pixels: the whole frame must be in the file.
  const long here = std::ftell(f.get()), size = fileSize(f.get());
  if (here < 0 || size < here || uint64_t(size - here) < uint64_t(width) * uint64_t(height) * 4) {
    std::fprintf(stderr, "Unable to read image data in '%s'.\n", path);
    return nullptr;
  }
  ImageBounds bounds{0, int16_t(width), 0, int16_t(height)};
  ImageObject* image = createStoredImageObject(path, &bounds);
  if (!image) {
    std::fprintf(stderr, "Couldn't create new image object.\n");
    return nullptr;
  }
  if (!load) return image;
  ChannelObject* channel = getImageChannel(image, kSubtypeRGBA);
  if (!channel) {
    std::fprintf(stderr, "Couldn't get channel data.\n");
    destroyImageObject(image);
    return nullptr;
  }
  ChannelRowSink sink(channel);
  if (!vfr_read_rows(f.get(), path, width, height, sink)) {
    destroyImageObject(image);
    return nullptr;
  }
  return image;
}

}  // namespace orvane
