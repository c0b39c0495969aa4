// SGI image files. The header layout and the row coding are described in
// platform/sgi_image/sgi_image.h; this file opens files the way the program
// wants (messages instead of aborts) and converts rows to RGBA.
#include "formats/sgi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/dispatch.h"
#include "formats/image_rows.h"
#include "image/disk_machine.h"

namespace orvane {
namespace {

using sgi_image::Image;

constexpr int kMapSize = 4096;

bool read_exact(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t got = read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= size_t(got);
  }
  return true;
}

// A run-length row codes at best 127 samples in a two-sample packet, and
// each row costs 8 bytes of tables and an end marker: under 64 samples a
// byte. Rows may share their data, so a small file can name a huge image
// that takes minutes and gigabytes to expand; past that ratio (and a
// small allowance) the header is not believed. Verbatim rows must all be in
// the file.
constexpr uint64_t kRleSamplesPerByte = 64;
constexpr uint64_t kSampleAllowance = 16u << 20;

bool size_fits_file(const Image& file, int channels) {
  struct stat st;
  if (fstat(file.file, &st) != 0 || st.st_size < 0) return false;
  const uint64_t size = uint64_t(st.st_size);
  const uint64_t samples = uint64_t(file.xsize) * file.ysize * uint64_t(channels);
  const int bpc = std::max(sgi_image::bytes_per_sample(file.type), 1);
  if (!sgi_image::is_rle(file.type)) {
    // Verbatim rows must all be in the file, whatever the frame's size.
    return uint64_t(sgi_image::kHeaderSize) + samples * uint64_t(bpc) <= size;
  }
  return samples <= std::max(kRleSamplesPerByte * size, kSampleAllowance);
}

// Every run-length row the tables name for the channels read lies inside
// the file (as far as getrow reads it): -1 when so, else the table index of
// the first that does not.
long first_row_outside(const Image& file, int channels) {
  struct stat st;
  if (fstat(file.file, &st) != 0 || st.st_size < 0) return 0;
  const uint64_t size = uint64_t(st.st_size);
  const uint64_t most = sgi_image::rle_max_bytes(file.xsize, std::max(sgi_image::bytes_per_sample(file.type), 1));
  for (size_t i = 0; i < size_t(file.ysize) * size_t(channels); ++i) {
    if (i >= file.rowstart.size() || i >= file.rowsize.size() || file.rowsize[i] <= 0) return long(i);
    if (uint64_t(file.rowstart[i]) + std::min<uint64_t>(uint64_t(file.rowsize[i]), most) > size) return long(i);
  }
  return -1;
}

uint32_t get32(const uint8_t* p, bool reversed) {
  if (reversed) return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

Image* vorn_imgopen(const char* path, int fd, const char* mode, unsigned type, unsigned dimension,
                    unsigned xsize, unsigned ysize, unsigned zsize) {
  if (!mode || (mode[0] != 'r' && mode[0] != 'w')) return nullptr;
  auto image = std::make_unique<Image>();
  if (mode[1] == '+') {
    std::fprintf(stderr, "iopen: read/write mode not supported\n");
    return nullptr;
  }
  const bool writing = mode[0] == 'w';
  if (writing) {
    if (fd < 0) fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
      std::fprintf(stderr, "iopen: can't open output file %s\n", path ? path : "");
      return nullptr;
    }
    image->file = fd;
    image->imagic = sgi_image::kMagic;
    image->type = uint16_t(type);
    image->xsize = uint16_t(xsize);
    image->ysize = dimension > 1 ? uint16_t(ysize) : 1;
    image->zsize = dimension > 2 ? uint16_t(zsize) : 1;
    image->dim = (image->ysize == 1 && image->zsize == 1) ? 1 : image->zsize == 1 ? 2 : 3;
    image->min = 10000000;
    image->max = 0;
    sgi_image::isetname(*image, "no name");
    uint8_t record[sgi_image::kRecordSize] = {};
    sgi_image::header_to_bytes(*image, record);
    if (pwrite(fd, record, sizeof record, 0) != ssize_t(sizeof record)) {
      std::fprintf(stderr, "iopen: error on write of image header\n");
      close(fd);
      return nullptr;
    }
    image->flags = sgi_image::kWrite;
  } else {
    if (fd < 0) fd = open(path, O_RDONLY);
    if (fd < 0) return nullptr;
    image->file = fd;
    uint8_t record[sgi_image::kRecordSize];
    if (!read_exact(fd, record, sizeof record)) {
      std::fprintf(stderr, "iopen: error on read of image header\n");
      close(fd);
      return nullptr;
    }
    sgi_image::header_from_bytes(record, *image);
    if (image->imagic == 0xDA01) {
      image->dorev = 1;
      sgi_image::cvtimage(*image);
    }
    if (image->imagic != sgi_image::kMagic) {
      std::fprintf(stderr, "iopen: bad magic in image file %x\n", image->imagic);
      close(fd);
      return nullptr;
    }
    image->flags = sgi_image::kRead;
  }
  if (sgi_image::is_rle(image->type)) {
    const size_t count = size_t(image->ysize) * image->zsize;
    const uint64_t table_bytes = uint64_t(count) * 4;
    if (!writing) {
      // Tables that cannot be in the file are not allocated at all.
      struct stat st;
      if (fstat(fd, &st) != 0 || uint64_t(st.st_size) < sgi_image::kHeaderSize + table_bytes) {
        std::fprintf(stderr, "iopen: error on read of rowstart\n");
        close(fd);
        return nullptr;
      }
      if (uint64_t(st.st_size) < sgi_image::kHeaderSize + 2 * table_bytes) {
        std::fprintf(stderr, "iopen: error on read of rowsize\n");
        close(fd);
        return nullptr;
      }
    }
    try {
      image->rowstart.assign(count, 0);
      image->rowsize.assign(count, writing ? -1 : 0);
    } catch (...) {
      std::fprintf(stderr, "iopen: error on table alloc\n");
      close(fd);
      return nullptr;
    }
    image->rleend = uint32_t(sgi_image::kHeaderSize + 2 * table_bytes);
    if (!writing) {
      std::vector<uint8_t> table(static_cast<size_t>(table_bytes));
      if (pread(fd, table.data(), table.size(), sgi_image::kHeaderSize) != ssize_t(table.size())) {
        std::fprintf(stderr, "iopen: error on read of rowstart\n");
        close(fd);
        return nullptr;
      }
      for (size_t i = 0; i < count; ++i) image->rowstart[i] = get32(&table[4 * i], image->dorev);
      if (pread(fd, table.data(), table.size(), off_t(sgi_image::kHeaderSize + table_bytes)) !=
          ssize_t(table.size())) {
        std::fprintf(stderr, "iopen: error on read of rowsize\n");
        close(fd);
        return nullptr;
      }
      for (size_t i = 0; i < count; ++i) image->rowsize[i] = int32_t(get32(&table[4 * i], image->dorev));
    }
  }
  image->cnt = 0;
  if (!sgi_image::ibufalloc(*image)) {
    std::fprintf(stderr, "iopen: error on tmpbuf alloc %d\n", image->xsize);
    close(fd);
    return nullptr;
  }
  image->x = image->y = image->z = 0;
  image->offset = sgi_image::kHeaderSize;
  lseek(fd, sgi_image::kHeaderSize, SEEK_SET);
  return image.release();
}

// Colour map of a one- or two-channel file: one entry per row of a four-wide
// map file (index, red, green, blue). A row of the map that cannot be read
// fails it (false, after a message): the picture would take made-up colours.
bool read_sgi_color_map(Image& map, const std::string& path, std::vector<uint16_t> tables[3]) {
  if (map.xsize != 4) {
    std::fprintf(stderr, "readmap: wierd map file!! \n");
    return true;
  }
  uint16_t entry[4];
  for (unsigned y = 0; y < map.ysize; ++y) {
    if (sgi_image::getrow(map, entry, y, 0) < 0) {
      std::fprintf(stderr, "ERROR: Unable to read row %u of colour map file '%s'\n", y, path.c_str());
      return false;
    }
    if (entry[0] >= kMapSize) {
      std::fprintf(stderr, "readmap: index %d way out there!\n", entry[0]);
      break;
    }
    for (int c = 0; c < 3; ++c) tables[c][entry[0]] = entry[1 + c];
  }
  return true;
}

}  // namespace

void SgiRecordCloser::operator()(Image* image) const {
  if (!image) return;
  sgi_image::iclose(*image);
  delete image;
}

Image* vorn_iopen(const char* path, const char* mode, unsigned type, unsigned dimension,
                  unsigned xsize, unsigned ysize, unsigned zsize) {
  if (!path) return nullptr;
  return vorn_imgopen(path, -1, mode, type, dimension, xsize, ysize, zsize);
}

Image* vorn_fiopen(int fd, const char* mode, unsigned type, unsigned dimension, unsigned xsize,
                   unsigned ysize, unsigned zsize) {
  if (fd < 0) return nullptr;
  return vorn_imgopen(nullptr, fd, mode, type, dimension, xsize, ysize, zsize);
}

bool vorn_ibufalloc(Image* image) { return image && sgi_image::ibufalloc(*image); }

uint32_t vorn_reverse(uint32_t word) {
  return (word >> 24) | ((word >> 8) & 0xff00) | ((word << 8) & 0xff0000) | (word << 24);
}

void vorn_cvtshorts(uint16_t* buffer, long bytes) {
  if (!buffer) return;
  for (long i = 0; i < bytes / 2; ++i) buffer[i] = uint16_t((buffer[i] >> 8) | (buffer[i] << 8));
}

void vorn_cvtlongs(uint32_t* buffer, long bytes) { sgi_image::cvtlongs(buffer, bytes); }

void vorn_cvtimage(Image* image) {
  if (image) sgi_image::cvtimage(*image);
}

int queryIsSGIImage(const char* path) {
  if (!path) return 0;
  int fd = open(path, O_RDONLY);
  if (fd < 0) return 0;
  uint8_t record[sgi_image::kRecordSize];
  bool ok = read_exact(fd, record, sizeof record);
  close(fd);
  if (!ok) return 0;
  return ((record[0] << 8) | record[1]) == sgi_image::kMagic ? 1 : -1;
}

int sgi_read_rows(Image& file, const char* path, RowSink& sink) {
  const int width = file.xsize, height = file.ysize, depth = file.zsize;
  const int channels = depth >= 4 ? 4 : depth == 3 ? 3 : 1;
  // Dithered (3-3-2 packed), screen and colour map files are not pictures of
  // channels; read as such they would come out wrong.
  if (file.colormap != 0) {
    std::fprintf(stderr, "ERROR: Can't read '%s': colour map kind %u (only 0, normal pixels, is read)\n", path,
                 unsigned(file.colormap));
    return 0;
  }
  if (!size_fits_file(file, channels)) {
    std::fprintf(stderr, "ERROR: Image size (%d,%d,%d) is more than '%s' can hold\n", width, height, depth, path);
    return 0;
  }
  if (sgi_image::is_rle(file.type)) {
    const long outside = first_row_outside(file, channels);
    if (outside >= 0) {
      std::fprintf(stderr, "ERROR: Row %ld of channel %ld of '%s' lies outside the file\n", outside % height,
                   outside / height, path);
      return 0;
    }
  }
  std::vector<uint16_t> samples;
  try {
    samples.assign(size_t(width) * (depth > 2 ? std::min(depth, 4) : 1), 0);
  } catch (...) {
    return 0;
  }
  // Samples of two bytes carry 16 bits, scaled to 8 rounding down as the
  // common tools do (a linear grey map too). A colour map file is indexed by
  // the sample itself.
  const bool wide = sgi_image::bytes_per_sample(file.type) == 2;
  auto eight = [wide](uint16_t v) { return wide ? uint8_t(v / 257) : uint8_t(v); };
  bool linear = false;
  std::vector<uint16_t> tables[3];
  if (depth < 3) {
    try {
      for (auto& t : tables) t.assign(kMapSize, 0);
    } catch (...) {
      std::fprintf(stderr, "readimg error: no core for color map\n");
      return 0;
    }
    std::string map_path = std::string(path) + ".M";
    SgiRecord map(vorn_iopen(map_path.c_str(), "r", 0, 0, 0, 0, 0));
    if (!map) {
      std::fprintf(stderr, "WARNING: Cant read color map file '%s'!\n", map_path.c_str());
      std::fprintf(stderr, "         Using linear black and white color map instead...\n");
      linear = true;
    } else if (!read_sgi_color_map(*map, map_path, tables)) {
      return 0;
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int z = 0; z < channels; ++z) {
      if (sgi_image::getrow(file, samples.data() + size_t(z) * width, unsigned(y), unsigned(z)) < 0) {
        std::fprintf(stderr, "ERROR: Unable to read row %d of '%s'\n", y, path);
        return 0;
      }
    }
    uint8_t* row = sink.row(y);
    if (!row) return 0;
    const uint16_t* c0 = samples.data();
    for (int x = 0; x < width; ++x) {
      uint8_t* p = row + 4 * x;
      if (channels == 1 && linear) {
        p[kA] = 255;
        p[kR] = p[kG] = p[kB] = eight(c0[x]);
      } else if (channels == 1) {
        // Samples past the 4096-entry map use its last entry.
        size_t v = std::min<size_t>(c0[x], kMapSize - 1);
        p[kA] = 255;
        p[kB] = uint8_t(tables[2][v]);
        p[kG] = uint8_t(tables[1][v]);
        p[kR] = uint8_t(tables[0][v]);
      } else {
        p[kR] = eight(c0[x]);
        p[kG] = eight(c0[width + x]);
        p[kB] = eight(c0[2 * width + x]);
        p[kA] = channels == 4 ? eight(c0[3 * width + x]) : 255;
      }
    }
    if (!sink.put(y, row)) return 0;
  }
  return 1;
}

namespace {

// A row of A, B, G, R pixels as the file's channel rows R, G, B, A of
// `width` samples each; eight pixels a step where SSE2 is there.
void split_channels(const uint8_t* row, int width, uint16_t* out) {
  uint16_t* r = out;
  uint16_t* g = out + width;
  uint16_t* b = out + 2 * size_t(width);
  uint16_t* a = out + 3 * size_t(width);
  int x = 0;
#if defined(__SSE2__)
  if constexpr (std::endian::native == std::endian::little) {
    const __m128i low = _mm_set1_epi32(0xff);
    for (; x + 8 <= width; x += 8) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
      const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x + 16));
      auto put = [&](uint16_t* to, int shift) {
        const __m128i s = _mm_and_si128(_mm_srli_epi32(p, shift), low), t = _mm_and_si128(_mm_srli_epi32(q, shift), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_packs_epi32(s, t));
      };
      put(a, 0);
      put(b, 8);
      put(g, 16);
      put(r, 24);
    }
  }
#endif
  for (; x < width; ++x) {
    const uint8_t* p = row + 4 * x;
    r[x] = p[kR];
    g[x] = p[kG];
    b[x] = p[kB];
    a[x] = p[kA];
  }
}

}  // namespace

int sgi_write_rows(const char* path, int width, int height, RowSource& source) {
  if (width < 1 || height < 1 || width > 32767 || height > 32767) return 0;
  SgiRecord file(vorn_iopen(path, "w", 0x0101, 3, unsigned(width), unsigned(height), 4));
  if (!file) {
    std::fprintf(stderr, "ERROR: Can't open output file '%s'\n", path);
    return 0;
  }
  std::vector<uint16_t> rows;
  try {
    rows.assign(size_t(width) * 4, 0);
  } catch (...) {
    return 0;
  }
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = source.get(y);
    if (!row) {
      std::fprintf(stderr, "ERROR: Couldn't get image data in writeSgiImage.\n");
      return 0;
    }
    split_channels(row, width, rows.data());
    for (int z = 0; z < 4; ++z)
      sgi_image::putrow(*file, rows.data() + size_t(z) * width, unsigned(y), unsigned(z));
  }
  // A short write anywhere (rows, tables or header) fails the whole file.
  Image* raw = file.release();
  int closed = sgi_image::iclose(*raw);
  delete raw;
  if (closed != 0) {
    std::fprintf(stderr, "ERROR: Couldn't write '%s'\n", path);
    return 0;
  }
  return 1;
}

// --- image objects ---------------------------------------------------------

ImageObject* readSgiImage(const char* path, int load) {
  if (!path) return nullptr;
  SgiRecord file(vorn_iopen(path, "r", 0, 0, 0, 0, 0));
  if (!file) {
    std::fprintf(stderr, "ERROR: Can't open input file '%s'\n", path);
    return nullptr;
  }
  // Image bounds are signed 16-bit.
  if (file->xsize < 1 || file->ysize < 1 || file->zsize < 1 || file->xsize > 32767 || file->ysize > 32767) {
    std::fprintf(stderr, "ERROR: Bad image size (%d,%d,%d) in '%s'\n", file->xsize, file->ysize, file->zsize, path);
    return nullptr;
  }
  ImageBounds bounds{0, int16_t(file->xsize), 0, int16_t(file->ysize)};
  ImageObject* image = createStoredImageObject(path, &bounds);
  if (!image || !load) return image;
  ChannelObject* channel = getImageChannel(image, kSubtypeRGBA);
  if (!channel) {
    std::fprintf(stderr, "ERROR: Couldn't get RGBA channel in readSgiImage\n");
    destroyImageObject(image);
    return nullptr;
  }
  ChannelRowSink sink(channel);
  if (!sgi_read_rows(*file, path, sink)) {
    destroyImageObject(image);
    return nullptr;
  }
  return image;
}

int writeSgiImage(ImageObject* image, const char* path) {
  if (!image || !path) return 0;
  ImageBounds b;
  getImageBounds(image, &b);
  ChannelObject* channel = getImageChannel(image, kSubtypeRGBA);
  if (!channel) {
    std::fprintf(stderr, "ERROR: Couldn't get RGBA channel in writeSgiImage.\n");
    return 0;
  }
  ChannelRowSource source(channel);
  return sgi_write_rows(path, b.width, b.height, source);
}

}  // namespace orvane
