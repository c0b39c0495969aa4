// Targa files. All multi-byte fields are least significant byte first.
//
//   OFFSET  SIZE  CONTENT
//   0       1     ID field length (written 64)
//   1       1     colour map type (0)
//   2       1     image type (2: uncompressed true colour)
//   3       2     colour map first entry
//   5       2     colour map length
//   7       1     colour map entry size in bits
//   8       2     x origin
//   10      2     y origin
//   12      2     width
//   14      2     height
//   16      1     pixel depth in bits (written 32)
//   17      1     descriptor: bits 0-3 alpha bits, bit 4 right-to-left,
//                 bit 5 top-to-bottom (written 8)
//   18      ID    ID field, then the colour map, then the pixels: B G R [A]
//   end-26  26    2.0 footer: extension offset 0, developer offset 0,
//                 "TRUEVISION-XFILE", ".", NUL
#include "formats/targa.h"

#include <sys/stat.h>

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

constexpr char kFooterMark[] = "TRUEVISION-XFILE";
constexpr char kId[] = "TARGA True Color image file.";

long file_size(FILE* f) {
  struct stat st;
  return fstat(fileno(f), &st) == 0 ? long(st.st_size) : -1;
}

}  // namespace

int tga_probe_byte(FILE* stream, long offset, long size) {
  if (offset >= size - 1) return -1;
  if (std::fseek(stream, offset, SEEK_SET) != 0) return -1;
  int c = std::fgetc(stream);
  return c == EOF ? -1 : c;
}

int tga_probe_string(FILE* stream, long offset_from_end, const char* string) {
  size_t n = std::strlen(string);
  if (std::fseek(stream, -offset_from_end, SEEK_END) != 0) return 0;
  std::vector<char> got(n);
  if (std::fread(got.data(), 1, n, stream) != n) return 0;
  return std::memcmp(got.data(), string, n) == 0 ? 1 : 0;
}

int queryIsTGAImage(const char* path) {
  if (!path) return 0;
  File f(std::fopen(path, "rb"));
  if (!f) return 0;
  long size = file_size(f.get());
  if (size >= 18 && tga_probe_string(f.get(), 18, kFooterMark)) return 1;
  auto byte = [&](long off) { return tga_probe_byte(f.get(), off, size); };
  int map_type = byte(1), type = byte(2), entry_bits = byte(7);
  int w0 = byte(12), w1 = byte(13), h0 = byte(14), h1 = byte(15), depth = byte(16);
  if (w0 < 0 || w1 < 0 || h0 < 0 || h1 < 0) return 0;
  int width = int16_t(w0 | w1 << 8), height = int16_t(h0 | h1 << 8);
  int check = depth;
  if (type == 1 || type == 9 || type == 32 || type == 33) {
    if (map_type != 1) return 0;
    check = entry_bits;
  }
  bool depth_ok = check == 8 || check == 15 || check == 16 || check == 24 || check == 32;
  bool pixel_ok = depth == 8 || depth == 16 || depth == 24 || depth == 32;
  bool type_ok = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11 ||
                 type == 32 || type == 33;
  return depth_ok && pixel_ok && type_ok && width > 0 && height > 0 ? 1 : 0;
}

FILE* tga_open(const char* path, TgaHeader& h) {
  File f(std::fopen(path, "rb"));
  if (!f) {
    std::fprintf(stderr, "Couldn't open file '%s'.\n", path);
    return nullptr;
  }
  if (std::fseek(f.get(), 0, SEEK_SET) != 0 || file_size(f.get()) < 0) {
    std::fprintf(stderr, "Problem reading file '%s'.\n", path);
    return nullptr;
  }
  uint8_t b[18];
  if (std::fread(b, 1, sizeof b, f.get()) != sizeof b) {
    std::fprintf(stderr, "Couldn't read TGA file header.\n");
    return nullptr;
  }
  auto le16 = [&](int off) { return int(int16_t(b[off] | b[off + 1] << 8)); };
  h.id_length = b[0];
  h.colormap_type = b[1];
  h.image_type = b[2];
  h.colormap_first = le16(3) & 0xffff;
  h.colormap_length = le16(5) & 0xffff;
  h.colormap_entry_bits = b[7];
  h.x_origin = le16(8);
  h.y_origin = le16(10);
  h.width = le16(12);
  h.height = le16(14);
  h.depth = b[16];
  h.descriptor = b[17];
  if (h.image_type != 2) {
    std::fprintf(stderr, "Sorry, can only read type 2 TGA images.\n");
    return nullptr;
  }
  // Bounds are signed 16-bit and rows hold 3 or 4 bytes a pixel.
  if (h.width < 1 || h.height < 1) {
    std::fprintf(stderr, "Sorry, bad TGA image size %d x %d.\n", h.width, h.height);
    return nullptr;
  }
  if (h.depth != 24 && h.depth != 32) {
    std::fprintf(stderr, "Sorry, can only read 24 and 32 bit TGA images.\n");
    return nullptr;
  }
  long skip = h.id_length;
  if (h.colormap_type != 0 && h.colormap_length > 0)
    skip += long(h.colormap_length) * ((h.colormap_entry_bits + 7) / 8);
  if (std::fseek(f.get(), 18 + skip, SEEK_SET) != 0) {
    std::fprintf(stderr, "Problem reading file '%s'.\n", path);
    return nullptr;
  }
  return f.release();
}

int tga_read_rows(FILE* f, const TgaHeader& h, const char* path, RowSink& sink) {
  const int bpp = h.depth / 8;
  const size_t bytes = size_t(h.width) * size_t(bpp);
  std::vector<uint8_t> buffer;
  try {
    buffer.assign(size_t(h.width) * 4, 0);
  } catch (...) {
    std::fprintf(stderr, "Couldn't read '%s', out of memory.\n", path);
    return 0;
  }
  int errors = 0;
  for (int k = 0; k < h.height && errors < 10; ++k) {
    int y = (h.descriptor & 0x20) ? h.height - 1 - k : k;
    uint8_t* row = sink.row(y);
    if (!row) {
      std::fprintf(stderr, "ERROR: Unable to get pixel data.\n");
      return 0;
    }
    size_t got = std::fread(buffer.data(), 1, bytes, f);
    if (got == 0) {
      std::fprintf(stderr, "WARNING: Unable to read line:%d in file:%s\n", k, path);
      ++errors;
    }
    // A short row keeps no bytes of the row before it.
    std::memset(buffer.data() + got, 0, bytes - got);
    for (int i = 0; i < h.width; ++i) {
      int x = (h.descriptor & 0x10) ? h.width - 1 - i : i;
      const uint8_t* in = buffer.data() + size_t(i) * size_t(bpp);
      uint8_t* p = row + 4 * x;
      p[kB] = in[0];
      p[kG] = in[1];
      p[kR] = in[2];
      if (bpp == 4) p[kA] = in[3];
    }
    sink.put(y, row);
  }
  if (errors >= 10) std::fprintf(stderr, "WARNING: Gave up on file %s after %d errors\n", path, 10);
  return 1;
}

int tga_write(const char* path, const ImageBounds& bounds, RowSource& source) {
  const int w = bounds.width, h = bounds.height;
  if (w < 1 || h < 1) return 0;
  std::vector<uint8_t> buffer;
  try {
    buffer.assign(size_t(w) * 4, 0);
  } catch (...) {
    std::fprintf(stderr, "Couldn't write TARGA image - Out of core.\n");
    return 0;
  }
  File f(std::fopen(path, "wb"));
  if (!f) {
    std::fprintf(stderr, "Couldn't write TARGA image.\n");
    std::fprintf(stderr, "    (Unable to open file '%s')\n", path);
    return 0;
  }
  FILE* out = f.get();
  std::fputc(64, out);
  std::fputc(0, out);
  std::fputc(2, out);
  outshort(0, out, 'I');
  outshort(0, out, 'I');
  std::fputc(0, out);
  outshort(bounds.x0, out, 'I');
  outshort(bounds.y0, out, 'I');
  outshort(w, out, 'I');
  outshort(h, out, 'I');
  std::fputc(32, out);
  std::fputc(8, out);
  char id[64] = {};
  std::memcpy(id, kId, sizeof kId - 1);
  bool ok = std::fwrite(id, 1, sizeof id, out) == sizeof id;
  for (int y = 0; y < h && ok; ++y) {
    const uint8_t* row = source.get(y);
    if (!row) {
      ok = false;
      break;
    }
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = row + 4 * x;
      uint8_t* q = buffer.data() + 4 * x;
      q[0] = p[kB];
      q[1] = p[kG];
      q[2] = p[kR];
      q[3] = p[kA];
    }
    ok = std::fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size();
  }
  if (ok) {
    outint(0, out, 'I');
    outint(0, out, 'I');
    std::fwrite(kFooterMark, 1, 16, out);
    std::fputc('.', out);
    std::fputc(0, out);
    ok = !std::ferror(out);
  }
  ok = std::fclose(f.release()) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "ERROR:Couldn't write TGA file.\n");
    return 0;
  }
  return 255;
}

// --- image objects ---------------------------------------------------------

ImageObject* readTGAImage(const char* path, int load) {
  if (!path) return nullptr;
  TgaHeader h;
  File f(tga_open(path, h));
  if (!f) return nullptr;
  ImageBounds bounds{int16_t(h.x_origin), int16_t(h.width), int16_t(h.y_origin), int16_t(h.height)};
  return readStoredImage(path, bounds, load, "Unable to create new image object.\n", "Unable to get image channel.\n",
                         [&](RowSink& sink) { return tga_read_rows(f.get(), h, path, sink); });
}

int writeTGAImage(ImageObject* image, const char* path) {
  if (!image || !path) return 0;
  ImageBounds b;
  getImageBounds(image, &b);
  ChannelObject* channel = getImageChannel(image, kSubtypeRGBA);
  if (!channel) {
    std::fprintf(stderr, "ERROR: Unable to get RGBA channel in writeTGAImage.\n");
    return 0;
  }
  ChannelRowSource source(channel);
  return tga_write(path, b, source);
}

}  // namespace orvane
