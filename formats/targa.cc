// Targa files. All multi-byte fields are least significant byte first.
//
//   OFFSET  SIZE  CONTENT
//   0       1     ID field length (written 64)
//   1       1     colour map type (0; 1 a map follows the ID field)
//   2       1     image type: 1 mapped, 2 true colour, 3 grey; 9, 10, 11
//                 the same run-length coded (written 2)
//   3       2     colour map first entry
//   5       2     colour map length
//   7       1     colour map entry size in bits
//   8       2     x origin
//   10      2     y origin
//   12      2     width
//   14      2     height
//   16      1     pixel depth in bits: 8 or 16 (mapped, grey: 8 grey and 8
//                 alpha), 15, 16 (5-5-5 with an alpha bit), 24, 32 (written 32)
//   17      1     descriptor: bits 0-3 alpha bits, bit 4 right-to-left,
//                 bit 5 top-to-bottom (written 8)
//   18      ID    ID field, then the colour map (entries of 15, 16, 24 or
//                 32 bits, stored as pixels are), then the pixels: B G R [A];
//                 run-length packets are a count byte (top bit: one value
//                 repeated, else that many values follow; low 7 bits + 1)
//   then    495   2.0 extension area (written): its size 495, zeros, and at
//                 494 the attributes type 4: the colours are premultiplied
//                 by alpha, as this program's frames are
//   end-26  26    2.0 footer: extension offset (written: the extension
//                 area's), developer offset 0, "TRUEVISION-XFILE", ".", NUL
#include "formats/targa.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/truth.h"
#include "formats/dispatch.h"
#include "formats/file_io.h"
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
constexpr int kExtensionSize = 495;
constexpr int kAttributesPremultiplied = 4;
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

namespace {

bool mapped(int type) { return type == 1 || type == 9; }
bool grey(int type) { return type == 3 || type == 11; }
bool run_length(int type) { return type >= 9 && type <= 11; }

// 5-bit fields scaled to 8 bits, rounded down as the common tools do.
uint8_t five_to_eight(int v) { return uint8_t(v * 255 / 31); }

// One stored pixel value of `bits` (15, 16, 24 or 32) to A, B, G, R.
void true_colour(const uint8_t* in, int bits, bool alpha, uint8_t* p) {
  if (bits <= 16) {
    int v = in[0] | in[1] << 8;
    p[kR] = five_to_eight((v >> 10) & 31);
    p[kG] = five_to_eight((v >> 5) & 31);
    p[kB] = five_to_eight(v & 31);
    p[kA] = alpha ? ((v & 0x8000) ? 255 : 0) : 0;
    return;
  }
  p[kB] = in[0];
  p[kG] = in[1];
  p[kR] = in[2];
  p[kA] = bits == 32 ? in[3] : 0;
}

// What the file's layout is, for the refusal: "type 2 of 12 bits".
bool layout_ok(const TgaHeader& h) {
  if (mapped(h.image_type)) {
    const int e = h.colormap_entry_bits;
    return h.colormap_type == 1 && (h.depth == 8 || h.depth == 16) &&
           (e == 15 || e == 16 || e == 24 || e == 32) && h.colormap_length > 0;
  }
  if (grey(h.image_type)) return h.depth == 8 || h.depth == 16;
  return h.depth == 15 || h.depth == 16 || h.depth == 24 || h.depth == 32;
}

}  // namespace

FILE* tga_open(const char* path, TgaHeader& h) {
  File f(std::fopen(path, "rb"));
  if (!f) {
    std::fprintf(stderr, "Couldn't open file '%s'.\n", path);
    return nullptr;
  }
  const long size = file_size(f.get());
  if (std::fseek(f.get(), 0, SEEK_SET) != 0 || size < 0) {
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
  h.map.clear();
  const int t = h.image_type;
  if (!(mapped(t) || grey(t) || t == 2 || t == 10)) {
    std::fprintf(stderr, "Sorry, can't read TGA images of type %d.\n", t);
    return nullptr;
  }
  if (!layout_ok(h)) {
    if (mapped(t))
      std::fprintf(stderr, "Sorry, can't read TGA type %d images of %d bits with a map of %d entries of %d bits.\n", t,
                   h.depth, h.colormap_type == 1 ? h.colormap_length : 0, h.colormap_entry_bits);
    else
      std::fprintf(stderr, "Sorry, can't read TGA type %d images of %d bits.\n", t, h.depth);
    return nullptr;
  }
  // Bounds are signed 16-bit.
  if (h.width < 1 || h.height < 1) {
    std::fprintf(stderr, "Sorry, bad TGA image size %d x %d.\n", h.width, h.height);
    return nullptr;
  }
  const int alpha_bits = h.descriptor & 0x0f;
  const int bpp = (h.depth + 7) / 8;
  const int entry_bytes = h.colormap_type != 0 ? (h.colormap_entry_bits + 7) / 8 : 0;
  const uint64_t map_bytes = h.colormap_type != 0 ? uint64_t(h.colormap_length) * uint64_t(entry_bytes) : 0;
  // At best the pixels are runs of 128 in a count byte and one value.
  const uint64_t pixels = uint64_t(h.width) * uint64_t(h.height);
  const uint64_t data = run_length(t) ? (pixels + 127) / 128 * uint64_t(1 + bpp) : pixels * uint64_t(bpp);
  // Plain pixels must all be in the file, whatever the frame's size.
  const uint64_t needed = 18 + uint64_t(h.id_length) + map_bytes + data;
  if (run_length(t) ? !frameBacked(pixels, needed, uint64_t(size)) : needed > uint64_t(size)) {
    std::fprintf(stderr, "Sorry, TGA image size %d x %d is more than '%s' holds.\n", h.width, h.height, path);
    return nullptr;
  }
  if (std::fseek(f.get(), 18 + h.id_length, SEEK_SET) != 0) {
    std::fprintf(stderr, "Problem reading file '%s'.\n", path);
    return nullptr;
  }
  std::vector<uint8_t> raw(size_t(map_bytes), 0);
  if (map_bytes && std::fread(raw.data(), 1, raw.size(), f.get()) != raw.size()) {
    std::fprintf(stderr, "Couldn't read the colour map of '%s'.\n", path);
    return nullptr;
  }
  if (mapped(t)) {
    const int e = h.colormap_entry_bits;
    const bool entry_alpha = e == 32 || (e <= 16 && alpha_bits >= 1);
    h.map.assign(size_t(h.colormap_length) * 4, 0);
    for (size_t i = 0; i < size_t(h.colormap_length); ++i)
      true_colour(&raw[i * size_t(entry_bytes)], e, entry_alpha, &h.map[4 * i]);
    h.alpha = entry_alpha;
  } else if (grey(t)) {
    h.alpha = h.depth == 16;
  } else {
    h.alpha = h.depth == 32 || (h.depth <= 16 && alpha_bits >= 1);
  }
  return f.release();
}

namespace {

// Pixel values in file order, from plain data or run-length packets; a
// packet may run on into the next row.
class PixelStream {
 public:
  PixelStream(FILE* f, int bpp, bool runs) : f_(f), bpp_(bpp), runs_(runs) {}
  // The next n values (n * bpp bytes) into out: false when the file ends.
  bool read(uint8_t* out, int n) {
    if (!runs_) return std::fread(out, 1, size_t(n) * size_t(bpp_), f_) == size_t(n) * size_t(bpp_);
    while (n > 0) {
      if (left_ == 0) {
        int c = std::fgetc(f_);
        if (c == EOF) return false;
        repeat_ = (c & 0x80) != 0;
        left_ = (c & 0x7f) + 1;
        if (repeat_ && std::fread(value_, 1, size_t(bpp_), f_) != size_t(bpp_)) return false;
      }
      const int k = std::min(n, left_);
      if (repeat_) {
        for (int i = 0; i < k; ++i) std::memcpy(out + size_t(i) * size_t(bpp_), value_, size_t(bpp_));
      } else if (std::fread(out, 1, size_t(k) * size_t(bpp_), f_) != size_t(k) * size_t(bpp_)) {
        return false;
      }
      out += size_t(k) * size_t(bpp_);
      n -= k;
      left_ -= k;
    }
    return true;
  }

 private:
  FILE* f_;
  int bpp_;
  bool runs_;
  bool repeat_ = false;
  int left_ = 0;
  uint8_t value_[4] = {};
};

}  // namespace

int tga_read_rows(FILE* f, const TgaHeader& h, const char* path, RowSink& sink) {
  const int bpp = (h.depth + 7) / 8;
  const int t = h.image_type;
  std::vector<uint8_t> buffer;
  try {
    buffer.assign(size_t(h.width) * size_t(bpp), 0);
  } catch (...) {
    std::fprintf(stderr, "Couldn't read '%s', out of memory.\n", path);
    return 0;
  }
  PixelStream stream(f, bpp, run_length(t));
  const size_t entries = h.map.size() / 4;
  for (int k = 0; k < h.height; ++k) {
    int y = (h.descriptor & 0x20) ? h.height - 1 - k : k;
    uint8_t* row = sink.row(y);
    if (!row) {
      std::fprintf(stderr, "ERROR: Unable to get pixel data.\n");
      return 0;
    }
    // A file that ends early is refused: its missing rows would be made up.
    if (!stream.read(buffer.data(), h.width)) {
      std::fprintf(stderr, "ERROR: Unable to read line:%d in file:%s\n", k, path);
      return 0;
    }
    for (int i = 0; i < h.width; ++i) {
      int x = (h.descriptor & 0x10) ? h.width - 1 - i : i;
      const uint8_t* in = buffer.data() + size_t(i) * size_t(bpp);
      uint8_t* p = row + 4 * x;
      if (mapped(t)) {
        size_t index = bpp == 1 ? in[0] : size_t(in[0] | in[1] << 8);
        if (index < size_t(h.colormap_first) || index - size_t(h.colormap_first) >= entries) {
          std::fprintf(stderr, "ERROR: Colour index %zu outside the map of '%s'.\n", index, path);
          return 0;
        }
        std::memcpy(p, &h.map[4 * (index - size_t(h.colormap_first))], 4);
      } else if (grey(t)) {
        p[kR] = p[kG] = p[kB] = in[0];
        p[kA] = bpp == 2 ? in[1] : 0;
      } else {
        true_colour(in, h.depth, h.alpha, p);
      }
    }
    if (!sink.put(y, row)) {
      std::fprintf(stderr, "ERROR: Unable to get pixel data.\n");
      return 0;
    }
  }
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
    // Readers that honour the attributes type composite the frame as it is.
    // (A frame past 2 GiB goes without: the footer's offsets are 32 bits.)
    long extension_at = std::ftell(out);
    if (extension_at > 0 && extension_at <= 0x7fffffffL) {
      uint8_t extension[kExtensionSize] = {};
      extension[0] = uint8_t(kExtensionSize & 0xff);
      extension[1] = uint8_t(kExtensionSize >> 8);
      extension[kExtensionSize - 1] = kAttributesPremultiplied;
      std::fwrite(extension, 1, sizeof extension, out);
    } else {
      extension_at = 0;
    }
    outint(int(extension_at), out, 'I');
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
  return kTrue;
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
