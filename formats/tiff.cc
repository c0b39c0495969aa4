// TIFF files.
//
// Written file (all values most significant byte first), width w, height h,
// S strips of R rows:
//   OFFSET          SIZE    CONTENT
//   0               2       "MM"
//   2               2       42
//   4               4       8, offset of the directory
//   8               2       15 entries
//   10              180     entries (tag, type, count, value or offset)
//   190             4       0, no further directory
//   194             6       bits per sample 8, 8, 8
//   200             8       X resolution 1/1
//   208             8       Y resolution 1/1
//   216             3wh     rows from the top down, pixels R G B
//   216+3wh         4S      strip byte counts
//   216+3wh+4S      4S      strip offsets
#include "formats/tiff.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/dispatch.h"
#include "formats/image_rows.h"
#include "image/disk_machine.h"

namespace orvane {
namespace {

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

int tiff_type_size(int type) {
  switch (type) {
    case 1:
    case 2: return 1;
    case 3: return 2;
    case 4: return 4;
    case 5: return 8;
    default: return 0;
  }
}

struct Entry {
  int tag, type;
  int32_t count;
  int32_t value;
  bool fits;
};

// Tag, type, count and a value that fits the entry, in the file's order.
// The first BYTE or SHORT of a packed value is taken in either byte order.
Entry tiff_read_entry(FILE* f, int order) {
  Entry e;
  e.tag = inshort(f, order) & 0xffff;
  e.type = inshort(f, order) & 0xffff;
  e.count = inint(f, order);
  e.fits = e.count >= 0 && int64_t(tiff_type_size(e.type)) * e.count < 5;
  if (e.fits && e.type == 1) {
    e.value = std::fgetc(f) & 0xff;
    for (int i = 0; i < 3; ++i) std::fgetc(f);
  } else if (e.fits && e.type == 3) {
    // 'M' files read the value signed; an 'I' file's value is the low half
    // of its 32-bit field, so unsigned.
    e.value = inshort(f, order);
    if (order == 'I') e.value &= 0xffff;
    inshort(f, order);
  } else {
    e.value = inint(f, order);
  }
  return e;
}

void read_values(FILE* f, const Entry& e, int order, int32_t* out, int max) {
  long back = std::ftell(f);
  if (std::fseek(f, long(uint32_t(e.value)), SEEK_SET) == 0) {
    int n = std::min<int64_t>(e.count, max);
    for (int i = 0; i < n; ++i) out[i] = e.type == 3 ? inshort(f, order) : inint(f, order);
  }
  std::fseek(f, back, SEEK_SET);
}

void tiff_apply_entry(FILE* f, const Entry& e, TiffInfo& info) {
  switch (e.tag) {
    case 256: info.width = e.value; break;
    case 257: info.height = e.value; break;
    case 258:
      if (e.fits) info.bits[0] = e.value;
      else read_values(f, e, info.order, info.bits, 8);
      break;
    case 259: info.compression = e.value; break;
    case 262: info.photometric = int16_t(e.value); break;
    case 274: info.orientation = int16_t(e.value); break;
    case 277: info.samples = e.value; break;
    case 278: info.rows_per_strip = e.value; break;
    case 284: info.planar = int16_t(e.value); break;
    case 273:
    case 279: {
      int32_t* table = e.tag == 273 ? info.offsets : info.counts;
      if (e.fits) table[0] = e.value;
      else read_values(f, e, info.order, table, kTiffMaxStrips);
      break;
    }
    case 320: info.colormap = 255; break;
    default: break;
  }
}

// Header: byte-order mark, 42, directory offset. 0 when invalid.
bool tiff_read_header(FILE* f, int* order, uint32_t* directory) {
  int first = std::fgetc(f);
  std::rewind(f);
  if (first != 'M' && first != 'I') return false;
  int mark = inshort(f, first);
  int version = inshort(f, first);
  *directory = uint32_t(inint(f, first));
  *order = (mark & 0xffff) == 0x4949 ? 'I' : 'M';
  return !std::feof(f) && version == 42;
}

size_t row_bytes(const TiffInfo& info) {
  uint64_t bits = uint64_t(std::max<int32_t>(info.samples, 1)) * uint64_t(std::max<int32_t>(info.bits[0], 1));
  return size_t((uint64_t(info.width) * bits + 7) / 8);
}

void tiff_rgb_row(const uint8_t* in, int width, uint8_t* row) {
  for (int x = 0; x < width; ++x, in += 3) {
    uint8_t* p = row + 4 * x;
    p[kR] = in[0];
    p[kG] = in[1];
    p[kB] = in[2];
    p[kA] = 255;
  }
}

void tiff_grey_row(const uint8_t* in, int width, int bits, int photometric, uint8_t* row) {
  for (int x = 0; x < width; ++x) {
    int v = bits == 8 ? in[x] : ((x & 1) ? in[x / 2] & 0x0f : in[x / 2] >> 4) * 17;
    if (photometric == 0) v = 255 - v;
    uint8_t* p = row + 4 * x;
    p[kR] = p[kG] = p[kB] = uint8_t(v);
    p[kA] = 255;
  }
}

void tiff_bilevel_row(const uint8_t* in, int width, int photometric, uint8_t* row) {
  for (int x = 0; x < width; ++x) {
    bool set = (in[x / 8] >> (7 - x % 8)) & 1;
    bool white = photometric == 0 ? !set : set;
    uint8_t* p = row + 4 * x;
    p[kR] = p[kG] = p[kB] = white ? 255 : 0;
    p[kA] = 255;
  }
}

void tiff_convert_row(const TiffInfo& info, const uint8_t* in, uint8_t* row) {
  const int p = info.photometric;
  if (p == 0 || p == 1 || p == 4) {
    if (info.samples == 1 && info.bits[0] == 1) tiff_bilevel_row(in, info.width, p, row);
    else if (info.samples == 1 && (info.bits[0] == 4 || info.bits[0] == 8))
      tiff_grey_row(in, info.width, info.bits[0], p, row);
  } else if (p == 2) {
    if (info.samples == 3 && info.bits[0] == 8 && info.bits[1] == 8 && info.bits[2] == 8)
      tiff_rgb_row(in, info.width, row);
  } else {
    std::fprintf(stderr, "Sorry, I can't read this TIFF format.\n");
  }
}

void put_entry(FILE* f, int tag, int type, int count, int value) {
  outshort(tag, f, 'M');
  outshort(type, f, 'M');
  outint(count, f, 'M');
  if (type == 3 && count == 1) {
    outshort(value, f, 'M');
    outshort(0, f, 'M');
  } else {
    outint(value, f, 'M');
  }
}

}  // namespace

void tiff_init_info(TiffInfo* info) {
  if (info) *info = TiffInfo{};
}

int queryIsTIFFImage(const char* path) {
  if (!path) return 0;
  File f(std::fopen(path, "rb"));
  if (!f) return 0;
  int order;
  uint32_t directory;
  return tiff_read_header(f.get(), &order, &directory) ? 1 : -1;
}

FILE* tiff_open(const char* path, TiffInfo& info) {
  tiff_init_info(&info);
  File f(std::fopen(path, "rb"));
  if (!f) {
    std::fprintf(stderr, "Unable to open file '%s'.\n", path);
    return nullptr;
  }
  std::snprintf(info.name, sizeof info.name, "%s", StripPath(path));
  uint32_t directory;
  if (!tiff_read_header(f.get(), &info.order, &directory)) {
    std::fprintf(stderr, "'%s' is not a valid TIFF file.\n", path);
    return nullptr;
  }
  if (std::fseek(f.get(), long(directory), SEEK_SET) != 0) {
    std::fprintf(stderr, "Error parsing TIFF file '%s'.\n", path);
    return nullptr;
  }
  int entries = inshort(f.get(), info.order) & 0xffff;
  for (int i = 0; i < entries; ++i) {
    Entry e = tiff_read_entry(f.get(), info.order);
    if (std::feof(f.get())) {
      std::fprintf(stderr, "Error parsing TIFF file '%s'.\n", path);
      return nullptr;
    }
    tiff_apply_entry(f.get(), e, info);
  }
  if (info.photometric == 3 || info.colormap) {
    std::fprintf(stderr, "Sorry, palette color images not supported.\n");
    return nullptr;
  }
  if (info.planar == 2) {
    std::fprintf(stderr, "Sorry, planar type 2 not supported.\n");
    return nullptr;
  }
  if (info.compression != 1) {
    std::fprintf(stderr, "Sorry, can only read uncompressed TIFF.\n");
    return nullptr;
  }
  // Image bounds are signed 16-bit.
  if (info.width <= 0 || info.height <= 0 || info.width > 32767 || info.height > 32767) {
    std::fprintf(stderr, "Error: Bad image size (x,y) == (%d,%d).\n", info.width, info.height);
    return nullptr;
  }
  // A layout that no row converter reads would come out as a blank image.
  const int p = info.photometric;
  bool grey = (p == 0 || p == 1 || p == 4) && info.samples == 1 &&
              (info.bits[0] == 1 || info.bits[0] == 4 || info.bits[0] == 8);
  bool rgb = p == 2 && info.samples == 3 && info.bits[0] == 8 && info.bits[1] == 8 && info.bits[2] == 8;
  if ((p == 0 || p == 1 || p == 2 || p == 4) && !grey && !rgb) {
    std::fprintf(stderr, "Sorry, can't read TIFF with %d samples of %d bits.\n", info.samples, info.bits[0]);
    return nullptr;
  }
  if (info.rows_per_strip <= 0) info.rows_per_strip = info.height;
  return f.release();
}

int tiff_read_strips(FILE* f, const TiffInfo& info, const char* path, RowSink& sink) {
  struct stat st;
  if (fstat(fileno(f), &st) != 0) return 0;
  const uint64_t file_size = uint64_t(st.st_size);
  const size_t rbytes = row_bytes(info);
  const uint64_t strip_rows = uint64_t(std::min(info.rows_per_strip, info.height));
  // Each strip is read up to its byte count, and never past its rows or the file.
  // Without any byte counts each strip is taken to hold its rows.
  bool have_counts = false;
  for (int s = 0; s < kTiffMaxStrips; ++s) have_counts = have_counts || info.counts[s] != 0;
  auto strip_bytes = [&](int s) -> uint64_t {
    uint64_t want = have_counts ? uint64_t(uint32_t(info.counts[s])) : strip_rows * rbytes;
    return std::min(want, strip_rows * rbytes);
  };
  uint64_t largest = 0, total = 0;
  int strips = 0;
  while (strips < kTiffMaxStrips && info.offsets[strips] != 0) {
    uint64_t off = uint64_t(info.offsets[strips]);
    if (info.offsets[strips] < 0 || off + strip_bytes(strips) > file_size) {
      std::fprintf(stderr, "Error parsing TIFF file '%s'.\n", path);
      return 0;
    }
    largest = std::max(largest, strip_bytes(strips));
    total += strip_bytes(strips);
    ++strips;
  }
  // Strips are separate parts of the file. Strips sharing their bytes would
  // let a small file expand to a huge image, at great cost in time and store.
  if (total > file_size) {
    std::fprintf(stderr, "Error parsing TIFF file '%s': its strips overlap.\n", path);
    return 0;
  }
  std::vector<uint8_t> buffer;
  try {
    buffer.assign(size_t(largest), 0);
  } catch (...) {
    std::fprintf(stderr, "Unable to read image.  Out of core.\n");
    return 0;
  }
  int row = 0;
  for (int s = 0; s < strips && row < info.height; ++s) {
    size_t bytes = size_t(strip_bytes(s));
    if (std::fseek(f, long(info.offsets[s]), SEEK_SET) != 0 ||
        std::fread(buffer.data(), 1, bytes, f) != bytes) {
      std::fprintf(stderr, "Error parsing TIFF file '%s'.\n", path);
      return 0;
    }
    for (uint64_t r = 0; r < strip_rows && row < info.height; ++r, ++row) {
      if ((r + 1) * rbytes > bytes) continue;  // the strip holds no more whole rows
      int y = info.orientation == 1 ? info.height - 1 - row : row;
      uint8_t* line = sink.row(y);
      if (!line) {
        std::fprintf(stderr, "Unable to get scan line.\n");
        return 0;
      }
      tiff_convert_row(info, buffer.data() + r * rbytes, line);
      sink.put(y, line);
    }
  }
  return 1;
}

int tiff_write(const char* path, int w, int h, RowSource& source) {
  if (w < 1 || h < 1) return 0;
  File f(std::fopen(path, "wb"));
  if (!f) {
    std::fprintf(stderr, "Unable to open file '%s' for writing.\n", path);
    return 0;
  }
  int rows = std::clamp(8192 / (3 * w), 1, h);
  int strips = (h + rows - 1) / rows;
  if (strips > kTiffMaxStrips) {
    strips = kTiffMaxStrips;
    rows = (h + kTiffMaxStrips - 1) / kTiffMaxStrips;
  }
  FILE* out = f.get();
  // Header and placeholders; the directory is filled in at the end.
  std::fputc('M', out);
  std::fputc('M', out);
  outshort(42, out, 'M');
  outint(8, out, 'M');
  outshort(0, out, 'M');
  for (int i = 0; i < 180; ++i) std::fputc(0, out);
  outint(0, out, 'M');
  const long bits_at = std::ftell(out);
  for (int i = 0; i < 3; ++i) outshort(8, out, 'M');
  const long xres_at = std::ftell(out);
  outint(1, out, 'M');
  outint(1, out, 'M');
  const long yres_at = std::ftell(out);
  outint(1, out, 'M');
  outint(1, out, 'M');
  std::vector<int32_t> offsets(static_cast<size_t>(strips)), counts(static_cast<size_t>(strips));
  std::vector<uint8_t> rgb(size_t(w) * 3);
  int row = 0;
  for (int s = 0; s < strips; ++s) {
    offsets[size_t(s)] = int32_t(std::ftell(out));
    int n = 0;
    for (; n < rows && row < h; ++n, ++row) {
      const uint8_t* line = source.get(h - 1 - row);
      if (!line) {
        std::fprintf(stderr, "Couldn't get image data.\n");
        return 0;
      }
      for (int x = 0; x < w; ++x) {
        rgb[size_t(3 * x)] = line[4 * x + kR];
        rgb[size_t(3 * x + 1)] = line[4 * x + kG];
        rgb[size_t(3 * x + 2)] = line[4 * x + kB];
      }
      std::fwrite(rgb.data(), 1, rgb.size(), out);
    }
    counts[size_t(s)] = 3 * w * n;
  }
  const long counts_at = std::ftell(out);
  for (int32_t c : counts) outint(c, out, 'M');
  const long offsets_at = std::ftell(out);
  for (int32_t o : offsets) outint(o, out, 'M');
  std::fseek(out, 8, SEEK_SET);
  outshort(15, out, 'M');
  put_entry(out, 254, 4, 1, 0);
  put_entry(out, 256, 4, 1, w);
  put_entry(out, 257, 4, 1, h);
  put_entry(out, 258, 3, 3, int(bits_at));
  put_entry(out, 259, 3, 1, 1);
  put_entry(out, 262, 3, 1, 2);
  put_entry(out, 273, 4, strips, strips == 1 ? offsets[0] : int(offsets_at));
  put_entry(out, 274, 3, 1, 1);
  put_entry(out, 277, 3, 1, 3);
  put_entry(out, 278, 4, 1, rows);
  put_entry(out, 279, 4, strips, strips == 1 ? counts[0] : int(counts_at));
  put_entry(out, 282, 5, 1, int(xres_at));
  put_entry(out, 283, 5, 1, int(yres_at));
  put_entry(out, 284, 3, 1, 1);
  put_entry(out, 296, 3, 1, 1);
  bool ok = !std::ferror(out);
  ok = std::fclose(f.release()) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "Couldn't write TIFF file '%s'.\n", path);
    return 0;
  }
  return 255;
}

// --- image objects ---------------------------------------------------------

ImageObject* readTIFFImage(const char* path, int load) {
  if (!path) return nullptr;
  auto info = std::make_unique<TiffInfo>();
  File f(tiff_open(path, *info));
  if (!f) return nullptr;
  ImageBounds bounds{0, int16_t(info->width), 0, int16_t(info->height)};
  ImageObject* image = createStoredImageObject(info->name, &bounds);
  if (!image) {
    std::fprintf(stderr, "Couldn't create image -- Out of Core.\n");
    return nullptr;
  }
  ChannelObject* channel = getImageChannel(image, kSubtypeRGBA);
  if (!channel) {
    std::fprintf(stderr, "Unable to get image channel.\n");
    destroyImageObject(image);
    return nullptr;
  }
  if (!load) return image;
  ChannelRowSink sink(channel);
  if (!tiff_read_strips(f.get(), *info, path, sink)) {
    destroyImageObject(image);
    return nullptr;
  }
  return image;
}

int writeTIFFImage(ImageObject* image, const char* path) {
  if (!image || !path) return 0;
  ImageBounds b;
  getImageBounds(image, &b);
  ChannelObject* channel = getImageChannel(image, kSubtypeRGBA);
  if (!channel) {
    std::fprintf(stderr, "Unable to get image channels.\n");
    return 0;
  }
  ChannelRowSource source(channel);
  return tiff_write(path, b.width, b.height, source);
}

}  // namespace orvane
