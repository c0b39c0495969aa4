// TIFF files. Reading goes through libtiff; writing is this file's own.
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
#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

#include "core/truth.h"
#include "formats/dispatch.h"
#include "formats/file_io.h"
#include "formats/image_rows.h"
#include "image/disk_machine.h"

namespace orvane {

struct TiffReadFile {
  TIFF* tif = nullptr;
  std::string path;
  TiffLayout layout;
  std::vector<std::string> said;  // messages already on standard error
  std::string error;               // libtiff's first error, the reason of a refusal
  int warnings = 0;                // libtiff's warnings: the first is told

  // libtiff's text, once per file.
  void say(const char* kind, const std::string& text) {
    if (std::find(said.begin(), said.end(), text) != said.end()) return;
    said.push_back(text);
    std::fprintf(stderr, "TIFF %s in '%s': %s\n", kind, path.c_str(), text.c_str());
  }
  // The refusal: libtiff's reason when it gave one, else the fallback.
  void refuse(const std::string& fallback) {
    std::fprintf(stderr, "Sorry, can't read TIFF file '%s': %s (%s).\n", path.c_str(),
                 error.empty() ? fallback.c_str() : reason(error).c_str(), tiff_describe(layout).c_str());
    said.push_back(error);
  }
  // libtiff's refusals begin with its own "Sorry, ".
  static std::string reason(const std::string& text) {
    return text.rfind("Sorry, ", 0) == 0 ? text.substr(7) : text;
  }
};

void TiffReadCloser::operator()(TiffReadFile* file) const {
  if (!file) return;
  if (file->tif) TIFFClose(file->tif);
  // Errors that did not become a refusal are still told.
  if (!file->error.empty()) file->say("error", file->error);
  delete file;
}

namespace {

int TiffWarning(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  // Once a file, however many lines give one.
  auto* file = static_cast<TiffReadFile*>(user);
  if (file->warnings++ == 0) file->say("warning", std::string(module ? module : "") + ": " + text);
  return 1;
}

int TiffError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  auto* file = static_cast<TiffReadFile*>(user);
  if (file->error.empty()) file->error = text;
  else file->say("error", text);
  return 1;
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


// At best, how many pixel bytes one byte of coded data holds: the size test
// below believes a frame only as far as the file could hold it at that rate.
uint64_t best_ratio(int compression) {
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_LZW: return 4096;
    default: return 1024;
  }
}

// One float sample in host order to 8 bits: 16, 32 or 64 bits clamped to 0..1.
uint8_t float8(const uint8_t* p, int bits) {
  double v;
  if (bits == 64) {
    std::memcpy(&v, p, 8);
  } else if (bits == 32) {
    float f;
    std::memcpy(&f, p, 4);
    v = f;
  } else {
    uint16_t h;
    std::memcpy(&h, p, 2);
    const int e = (h >> 10) & 31, m = h & 1023;
    v = e == 0 ? std::ldexp(m, -24) : e == 31 ? (m ? NAN : INFINITY) : std::ldexp(m + 1024, e - 25);
    if (h & 0x8000) v = -v;
  }
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 1) return 255;
  return uint8_t(std::lround(v * 255));
}

// Integer sample i of a decoded row. libtiff leaves samples of 8, 16, 24 and
// 32 bits in host order; other depths stay a stream of bits, most
// significant first, whatever the file's byte order.
uint32_t raw_sample(const uint8_t* row, uint64_t i, int bits) {
  switch (bits) {
    case 8: return row[i];
    case 16: {
      uint16_t v;
      std::memcpy(&v, row + 2 * i, 2);
      return v;
    }
    case 32: {
      uint32_t v;
      std::memcpy(&v, row + 4 * i, 4);
      return v;
    }
    case 24: {
      const uint8_t* p = row + 3 * i;
      return std::endian::native == std::endian::little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                                                        : uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
    }
    default: {
      // At most 5 bytes hold a sample of up to 32 bits at any bit offset.
      const uint64_t bit = i * uint64_t(bits);
      const int shift = int(bit & 7), n = (shift + bits + 7) / 8;
      uint64_t word = 0;
      for (int k = 0; k < n; ++k) word = word << 8 | row[(bit >> 3) + uint64_t(k)];
      return uint32_t((word >> (8 * n - shift - bits)) & ((uint64_t(1) << bits) - 1));
    }
  }
}

// An unsigned value of the given depth to 8 bits, rounded.
uint8_t scale8(uint32_t v, int bits) {
  const uint64_t max = (uint64_t(1) << bits) - 1;
  return uint8_t((uint64_t(v) * 255 + max / 2) / max);
}

// Signed samples as normalised values: the greatest is 1 (255), zero and
// every negative value black.
uint8_t signed8(uint32_t v, int bits) {
  const uint32_t max = (uint32_t(1) << (bits - 1)) - 1;
  if (max == 0 || (v >> (bits - 1)) & 1) return 0;
  return uint8_t((uint64_t(v) * 255 + max / 2) / max);
}

bool is_grey(const TiffLayout& l) {
  return l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
}

// Colour samples a pixel carries before its alpha.
int colours_of(const TiffLayout& l) {
  switch (l.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_PALETTE:
    case PHOTOMETRIC_MASK:
    case PHOTOMETRIC_LOGL: return 1;
    case -1: return l.samples >= 3 ? 3 : 1;
    case PHOTOMETRIC_SEPARATED: return 4;
    default: return 3;
  }
}

// Layouts read here rather than by libtiff's RGBA reading: floats, signed
// samples, the depths it does not take (grey other than 1, 2, 4, 8 and 16
// bits, RGB other than 8 and 16, palettes past 8 bits, CMYK other than 8),
// grey with alpha of other than 8 bits (it drops that alpha), and any of
// these turned a quarter. Strips are read a row at a time, tiles whole.
bool own_layout(const TiffLayout& l) {
  const int b = l.bits;
  const bool plain = l.sample_format == SAMPLEFORMAT_UINT || l.sample_format == SAMPLEFORMAT_VOID;
  const bool turned = l.orientation > ORIENTATION_BOTLEFT;
  // ThunderScan pictures often end early: read here, their rows come one
  // at a time and the ones that decode are kept.
  if (is_grey(l))
    return !plain || !(b == 1 || b == 2 || b == 4 || b == 8 || b == 16) || (l.alpha && b != 8) || turned ||
           l.compression == COMPRESSION_THUNDERSCAN;
  switch (l.photometric) {
    case PHOTOMETRIC_RGB: return !plain || !(b == 8 || b == 16) || turned;
    case PHOTOMETRIC_PALETTE: return plain && (b > 8 || turned);
    case PHOTOMETRIC_SEPARATED: return l.sample_format != SAMPLEFORMAT_IEEEFP && (b != 8 || turned);
    default: return false;
  }
}

// Where rows read as stored (top row first, columns as stored) go: the
// image row the file's orientation names, mirrored where it says. The
// quarter turns (5 to 8) are a transpose, so their picture is kept whole
// until its last row has come.
class Orienter {
 public:
  Orienter(int width, int height, int orientation, RowSink& sink)
      : w_(width), h_(height), o_(orientation), sink_(sink) {}
  bool turned() const { return o_ > ORIENTATION_BOTLEFT; }
  bool begin() {
    if (!turned()) return true;
    const uint64_t bytes = uint64_t(w_) * uint64_t(h_) * 4;
    if (bytes > (uint64_t(256) << 20)) {
      std::fprintf(stderr, "Unable to read image.  Out of core.\n");
      return false;
    }
    whole_.assign(size_t(bytes), 0);
    return true;
  }
  uint8_t* row(int r) {
    if (turned()) return whole_.data() + size_t(r) * size_t(w_) * 4;
    return sink_.row(image_y(r));
  }
  bool put(int r, uint8_t* line) {
    if (turned()) return true;
    if (o_ == ORIENTATION_TOPRIGHT || o_ == ORIENTATION_BOTRIGHT)
      for (int x = 0; x < w_ / 2; ++x)
        for (int k = 0; k < 4; ++k) std::swap(line[4 * x + k], line[4 * (w_ - 1 - x) + k]);
    return sink_.put(image_y(r), line);
  }
  // The turned picture is h_ wide and w_ high: stored row r is its column
  // r (from the left for 5 and 8, the right for 6 and 7), stored column c
  // its row c (from the top for 5 and 6, the bottom for 7 and 8).
  bool finish() {
    if (!turned()) return true;
    for (int top = 0; top < w_; ++top) {
      const int y = w_ - 1 - top;
      uint8_t* line = sink_.row(y);
      if (!line) return false;
      const int c = o_ == ORIENTATION_LEFTTOP || o_ == ORIENTATION_RIGHTTOP ? top : w_ - 1 - top;
      const bool from_left = o_ == ORIENTATION_LEFTTOP || o_ == ORIENTATION_LEFTBOT;
      for (int x = 0; x < h_; ++x) {
        const int r = from_left ? x : h_ - 1 - x;
        std::memcpy(line + 4 * x, whole_.data() + (size_t(r) * size_t(w_) + size_t(c)) * 4, 4);
      }
      if (!sink_.put(y, line)) return false;
    }
    return true;
  }

 private:
  int image_y(int r) const {
    const bool bottom = o_ == ORIENTATION_BOTRIGHT || o_ == ORIENTATION_BOTLEFT;
    return bottom ? r : h_ - 1 - r;
  }
  int w_, h_, o_;
  RowSink& sink_;
  std::vector<uint8_t> whole_;
};

// Row from the top of raster row j of a band of n rows read from stored row
// r, as libtiff's RGBA reading turns the band top row first.
int rgba_from_top(const TiffLayout& l, int orientation, int r, int n, int j) {
  const bool bottom_origin = orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT;
  return bottom_origin ? l.height - 1 - (r + n - 1 - j) : r + j;
}

// Rows per strip or tile height: the unit libtiff decodes.
int row_unit(TIFF* tif, const TiffLayout& l) {
  uint32_t unit = 0;
  if (l.tiled) TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit);
  else TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
  return int(std::clamp<uint32_t>(unit, 1, uint32_t(l.height)));
}

// Bands of about this many pixels, whole units each.
constexpr uint64_t kBandPixels = 1u << 20;

int band_rows(TIFF* tif, const TiffLayout& l) {
  const int unit = row_unit(tif, l);
  const uint64_t units = std::max<uint64_t>(1, kBandPixels / uint64_t(l.width) / uint64_t(unit));
  return int(std::min<uint64_t>(uint64_t(unit) * units, uint64_t(l.height)));
}

// Everything else: libtiff's RGBA reading, a band at a time.
int read_rgba(TiffReadFile& file, RowSink& sink) {
  const TiffLayout& l = file.layout;
  // A quarter turn is read as stored and turned here: libtiff's RGBA
  // reading would only flip it.
  const bool turned = l.orientation > ORIENTATION_BOTLEFT;
  if (turned) TIFFSetField(file.tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  const int read_as = turned ? ORIENTATION_TOPLEFT : l.orientation;
  Orienter out(l.width, l.height, turned ? l.orientation : ORIENTATION_TOPLEFT, sink);
  if (!out.begin()) return 0;
  TIFFRGBAImage img;
  char message[1024] = {};
  if (!TIFFRGBAImageBegin(&img, file.tif, 1, message)) {
    if (file.error.empty()) file.error = message;
    file.refuse("libtiff cannot convert it");
    return 0;
  }
  img.req_orientation = ORIENTATION_TOPLEFT;
  const int rows = band_rows(file.tif, l);
  std::vector<uint32_t> raster;
  try {
    raster.assign(size_t(l.width) * size_t(rows), 0);
  } catch (...) {
    TIFFRGBAImageEnd(&img);
    std::fprintf(stderr, "Unable to read image.  Out of core.\n");
    return 0;
  }
  int ok = 1;
  for (int r = 0; r < l.height && ok; r += rows) {
    const int n = std::min(rows, l.height - r);
    img.row_offset = r;
    img.col_offset = 0;
    // libtiff goes on past a damaged line after telling its error: that
    // error fails the read, whatever the call answers.
    if (!TIFFRGBAImageGet(&img, raster.data(), uint32_t(l.width), uint32_t(n)) || !file.error.empty()) {
      file.refuse("rows " + std::to_string(r) + " to " + std::to_string(r + n - 1) + " cannot be decoded");
      ok = 0;
      break;
    }
    // Asked for top-left, the raster holds the band top row first.
    for (int j = 0; j < n && ok; ++j) {
      const int top = rgba_from_top(l, read_as, r, n, j);
      uint8_t* line = out.row(top);
      if (!line) {
        std::fprintf(stderr, "Unable to get scan line.\n");
        ok = 0;
        break;
      }
      const uint32_t* in = raster.data() + size_t(j) * size_t(l.width);
      for (int x = 0; x < l.width; ++x) {
        uint8_t* p = line + 4 * x;
        p[kR] = uint8_t(TIFFGetR(in[x]));
        p[kG] = uint8_t(TIFFGetG(in[x]));
        p[kB] = uint8_t(TIFFGetB(in[x]));
        p[kA] = uint8_t(TIFFGetA(in[x]));
      }
      ok = out.put(top, line) ? 1 : 0;
      if (!ok) std::fprintf(stderr, "Unable to get scan line.\n");
    }
  }
  TIFFRGBAImageEnd(&img);
  if (ok && !out.finish()) {
    std::fprintf(stderr, "Unable to get scan line.\n");
    ok = 0;
  }
  return ok;
}

// A palette's 16-bit entries to 8 bits. Old writers stored 8-bit entries
// as they are; a map with no entry past 255 is taken as one of those.
std::vector<uint8_t> palette8(TIFF* tif, int bits) {
  uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  std::vector<uint8_t> map;
  if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return map;
  const size_t n = size_t(1) << bits;
  bool eight = true;
  for (size_t i = 0; i < n && eight; ++i) eight = r[i] < 256 && g[i] < 256 && b[i] < 256;
  map.resize(3 * n);
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) {
      const uint16_t v = (k == 0 ? r : k == 1 ? g : b)[i];
      map[3 * i + size_t(k)] = eight ? uint8_t(v) : scale8(v, 16);
    }
  return map;
}

// The layouts own_layout names: strips or tiles decoded here, each sample
// taken to 8 bits (a palette's to its index), then made RGBA.
int read_samples(TiffReadFile& file, RowSink& sink) {
  const TiffLayout& l = file.layout;
  TIFF* tif = file.tif;
  const int colours = colours_of(l);
  const int used = colours + (l.alpha ? 1 : 0);
  const bool contig = l.planar != PLANARCONFIG_SEPARATE;
  const bool floating = l.sample_format == SAMPLEFORMAT_IEEEFP, sign = l.sample_format == SAMPLEFORMAT_INT;
  const bool palette = l.photometric == PHOTOMETRIC_PALETTE;
  // Samples of one row of one plane (contig: all samples interleaved).
  const int per_pixel = contig ? l.samples : 1;
  uint32_t tw = uint32_t(l.width), th = uint32_t(row_unit(tif, l));
  if (l.tiled) TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
  if (tw == 0 || th == 0) {
    file.refuse("its tiles have no size");
    return 0;
  }
  std::vector<uint8_t> map;
  if (palette && (map = palette8(tif, l.bits)).empty()) {
    file.refuse("it has no colour map");
    return 0;
  }
  const uint64_t chunk_row = (uint64_t(tw) * uint64_t(per_pixel) * uint64_t(l.bits) + 7) / 8;
  const uint64_t chunk = chunk_row * th;
  const uint64_t band = uint64_t(l.width) * th * uint64_t(used) * 2;
  if (chunk > (256u << 20) || band > (256u << 20)) {
    std::fprintf(stderr, "Unable to read image.  Out of core.\n");
    return 0;
  }
  Orienter out(l.width, l.height, l.orientation, sink);
  if (!out.begin()) return 0;
  std::vector<uint8_t> buffer(size_t(chunk), 0);
  std::vector<uint16_t> samples(size_t(band / 2), 0);  // the band's samples, 8 bits or a palette index
  if (!l.tiled && uint64_t(TIFFScanlineSize64(tif)) > chunk_row) {
    file.refuse("its rows are longer than its samples");
    return 0;
  }
  int short_from = -1;  // the first row a short last strip leaves out
  std::string short_reason;
  auto sample = [&](const uint8_t* row, uint64_t i) -> uint16_t {
    if (floating) return float8(row + i * uint64_t(l.bits / 8), l.bits);
    const uint32_t v = raw_sample(row, i, l.bits);
    return palette ? uint16_t(v) : sign ? signed8(v, l.bits) : scale8(v, l.bits);
  };
  for (uint32_t r = 0; r < uint32_t(l.height); r += th) {
    const uint32_t n = std::min<uint32_t>(th, uint32_t(l.height) - r);
    for (int s = 0; s < (contig ? 1 : used); ++s) {
      for (uint32_t x0 = 0; x0 < uint32_t(l.width); x0 += tw) {
        if (l.tiled) {
          const tmsize_t got = TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x0, r, 0, uint16_t(s)), buffer.data(),
                                                   tmsize_t(chunk));
          if (got < tmsize_t(chunk_row * th) || !file.error.empty()) {
            file.refuse("the tile at row " + std::to_string(r) + " cannot be decoded");
            return 0;
          }
        } else {
          for (uint32_t j = 0; j < n; ++j) {
            if (TIFFReadScanline(tif, buffer.data() + j * chunk_row, r + j, uint16_t(s)) >= 0 && file.error.empty())
              continue;
            // A ThunderScan picture whose last strip ends early (libtiff's
            // tools read what it holds) has its remaining rows black; any
            // other decoding error fails the read.
            if (l.compression != COMPRESSION_THUNDERSCAN || r + n < uint32_t(l.height) ||
                file.error.rfind("Not enough data", 0) != 0) {
              file.refuse("row " + std::to_string(r + j) + " cannot be decoded");
              return 0;
            }
            std::fill(buffer.begin() + long(j * chunk_row), buffer.begin() + long(n * chunk_row), 0);
            if (short_from < 0 || int(r + j) < short_from) short_from = int(r + j);
            short_reason = file.error;
            file.said.push_back(file.error);
            file.error.clear();
            break;
          }
        }
        const uint32_t w = std::min<uint32_t>(tw, uint32_t(l.width) - x0);
        for (uint32_t j = 0; j < n; ++j)
          for (uint32_t i = 0; i < w; ++i)
            for (int c = 0; c < (contig ? used : 1); ++c)
              samples[(size_t(j) * size_t(l.width) + x0 + i) * size_t(used) + size_t(contig ? c : s)] =
                  sample(buffer.data() + j * chunk_row, uint64_t(i) * uint64_t(per_pixel) + uint64_t(c));
      }
    }
    for (uint32_t j = 0; j < n; ++j) {
      const int top = int(r + j);
      uint8_t* line = out.row(top);
      if (!line) {
        std::fprintf(stderr, "Unable to get scan line.\n");
        return 0;
      }
      for (int x = 0; x < l.width; ++x) {
        const uint16_t* in = &samples[(size_t(j) * size_t(l.width) + size_t(x)) * size_t(used)];
        uint8_t* p = line + 4 * x;
        if (palette) {
          const uint8_t* entry = &map[3 * size_t(in[0])];
          p[kR] = entry[0];
          p[kG] = entry[1];
          p[kB] = entry[2];
        } else if (colours == 4) {
          // Inks: each colour is what its ink and the black leave of white.
          const int k = 255 - in[3];
          p[kR] = uint8_t(((255 - in[0]) * k + 127) / 255);
          p[kG] = uint8_t(((255 - in[1]) * k + 127) / 255);
          p[kB] = uint8_t(((255 - in[2]) * k + 127) / 255);
        } else if (colours == 3) {
          p[kR] = uint8_t(in[0]);
          p[kG] = uint8_t(in[1]);
          p[kB] = uint8_t(in[2]);
        } else {
          const uint8_t grey = l.photometric == PHOTOMETRIC_MINISWHITE ? uint8_t(255 - in[0]) : uint8_t(in[0]);
          p[kR] = p[kG] = p[kB] = grey;
        }
        p[kA] = l.alpha ? uint8_t(in[colours]) : 255;
      }
      if (!out.put(top, line)) {
        std::fprintf(stderr, "Unable to get scan line.\n");
        return 0;
      }
    }
  }
  if (!out.finish()) {
    std::fprintf(stderr, "Unable to get scan line.\n");
    return 0;
  }
  if (short_from >= 0)
    std::fprintf(stderr, "TIFF file '%s' is short: rows %d to %d are missing and left black (%s).\n",
                 file.path.c_str(), short_from, l.height - 1, short_reason.c_str());
  return 1;
}

// The first directory's entries that the reader looks at, defaulted where
// the file leaves them out.
struct tiff_directory {
  uint32_t width = 0, height = 0;
  uint16_t samples = 1, bits = 1, format = 1, photometric = 0, compression = 1, planar = 1, orientation = 1;
  bool has_photometric = false;
};

tiff_directory tiff_read_directory(TIFF* tif) {
  tiff_directory d;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &d.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &d.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &d.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &d.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &d.format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &d.compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &d.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &d.orientation);
  d.has_photometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &d.photometric) != 0;
  return d;
}

}  // namespace

std::string tiff_describe(const TiffLayout& l) {
  auto photometric = [](int p) -> std::string {
    switch (p) {
      case PHOTOMETRIC_MINISWHITE: return "grey (white is zero)";
      case PHOTOMETRIC_MINISBLACK: return "grey";
      case PHOTOMETRIC_RGB: return "RGB";
      case PHOTOMETRIC_PALETTE: return "palette";
      case PHOTOMETRIC_MASK: return "mask";
      case PHOTOMETRIC_SEPARATED: return "CMYK";
      case PHOTOMETRIC_YCBCR: return "YCbCr";
      case PHOTOMETRIC_CIELAB: return "CIE L*a*b*";
      case PHOTOMETRIC_LOGL: return "LogL";
      case PHOTOMETRIC_LOGLUV: return "LogLuv";
      case -1: return "no photometric interpretation";
      default: return "photometric " + std::to_string(p);
    }
  };
  std::string text = photometric(l.photometric) + ", " + std::to_string(l.samples) + " sample" +
                     (l.samples == 1 ? "" : "s") + " of " + std::to_string(l.bits) + " bits";
  if (l.sample_format == SAMPLEFORMAT_IEEEFP) text += " floating point";
  if (l.sample_format == SAMPLEFORMAT_INT) text += " signed";
  if (l.alpha) text += " with alpha";
  const TIFFCodec* codec = TIFFFindCODEC(uint16_t(l.compression));
  text += ", ";
  text += l.compression == COMPRESSION_NONE ? "uncompressed"
          : codec                           ? codec->name
                                            : "compression " + std::to_string(l.compression);
  if (l.planar == PLANARCONFIG_SEPARATE) text += ", planar";
  if (l.tiled) text += ", tiles";
  if (l.orientation != ORIENTATION_TOPLEFT) text += ", orientation " + std::to_string(l.orientation);
  return text;
}

int queryIsTIFFImage(const char* path) {
  if (!path) return 0;
  StdioFile f(std::fopen(path, "rb"));
  if (!f) return 0;
  int order;
  uint32_t directory;
  return tiff_read_header(f.get(), &order, &directory) ? 1 : -1;
}

TiffReadHandle tiff_open(const char* path, TiffLayout& l) {
  struct stat st;
  {
    StdioFile f(std::fopen(path, "rb"));
    if (!f || fstat(fileno(f.get()), &st) != 0) {
      std::fprintf(stderr, "Unable to open file '%s'.\n", path);
      return nullptr;
    }
    // BigTIFF (version 43) is read too, though the probe does not know it.
    uint8_t head[4] = {};
    const bool got = std::fread(head, 1, 4, f.get()) == 4;
    const bool big = got && (head[0] == 'M' || head[0] == 'I') && head[1] == head[0] &&
                     (head[0] == 'M' ? head[2] << 8 | head[3] : head[3] << 8 | head[2]) == 43;
    std::rewind(f.get());
    int order;
    uint32_t directory;
    if (!big && !tiff_read_header(f.get(), &order, &directory)) {
      std::fprintf(stderr, "'%s' is not a valid TIFF file.\n", path);
      return nullptr;
    }
  }
  TiffReadHandle file(new TiffReadFile);
  file->path = path;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, TiffError, file.get());
  TIFFOpenOptionsSetWarningHandlerExtR(options, TiffWarning, file.get());
  // No single buffer libtiff makes for a file may pass this.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(256) << 20);
  file->tif = TIFFOpenExt(path, "r", options);
  TIFFOpenOptionsFree(options);
  if (!file->tif) {
    std::fprintf(stderr, "Error parsing TIFF file '%s': %s.\n", path,
                 file->error.empty() ? "libtiff cannot open it" : file->error.c_str());
    file->said.push_back(file->error);
    file->error.clear();
    return nullptr;
  }
  TIFF* tif = file->tif;
  const tiff_directory d = tiff_read_directory(tif);
  const uint32_t width = d.width, height = d.height;
  const uint16_t samples = d.samples, bits = d.bits, format = d.format, compression = d.compression;
  const uint16_t planar = d.planar, orientation = d.orientation;
  l = TiffLayout{};
  l.width = int(std::min<uint32_t>(width, INT32_MAX));
  l.height = int(std::min<uint32_t>(height, INT32_MAX));
  l.samples = samples;
  l.bits = bits;
  l.sample_format = format;
  l.photometric = d.has_photometric ? d.photometric : -1;
  l.compression = compression;
  l.planar = planar;
  l.orientation = orientation;
  l.tiled = TIFFIsTiled(tif) != 0;
  uint16_t extra = 0;
  uint16_t* kinds = nullptr;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &kinds) && extra > 0 && kinds) {
    l.alpha = kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA ||
              (kinds[0] == EXTRASAMPLE_UNSPECIFIED && samples > 3);
    // Alpha as stored: libtiff's RGBA reading would multiply unassociated
    // alpha into the colours, so the file is read as if it were associated.
    if (kinds[0] == EXTRASAMPLE_UNASSALPHA) {
      std::vector<uint16_t> as(kinds, kinds + extra);
      as[0] = EXTRASAMPLE_ASSOCALPHA;
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, extra, as.data());
    }
  }
  file->layout = l;
  // Image bounds are signed 16-bit.
  if (width < 1 || height < 1 || width > 32767 || height > 32767) {
    std::fprintf(stderr, "Error: Bad image size (x,y) == (%d,%d).\n", int(int32_t(width)), int(int32_t(height)));
    return nullptr;
  }
  const uint64_t pixels = uint64_t(width) * height;
  const uint64_t raw = (uint64_t(width) * samples * bits + 7) / 8 * height;
  if (!frameBacked(pixels, raw / best_ratio(compression), uint64_t(st.st_size))) {
    std::fprintf(stderr, "Error: Image size (%d,%d) is more than '%s' holds.\n", int(width), int(height), path);
    return nullptr;
  }
  if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT) {
    std::fprintf(stderr, "Sorry, can't read TIFF file '%s': orientation %d is none TIFF names.\n", path, orientation);
    return nullptr;
  }
  auto refuse = [&](const std::string& why) {
    std::fprintf(stderr, "Sorry, can't read TIFF file '%s': %s.\n", path, why.c_str());
    return nullptr;
  };
  if (own_layout(l)) {
    const int colours = colours_of(l);
    uint16_t inks = INKSET_CMYK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
    const bool floating = format == SAMPLEFORMAT_IEEEFP;
    if (floating ? !(bits == 16 || bits == 32 || bits == 64) : bits < 1 || bits > 32)
      return refuse(tiff_describe(l));
    if (l.photometric == PHOTOMETRIC_PALETTE && bits > 16)
      return refuse("a palette of " + std::to_string(bits) + " bits is larger than any picture needs (" +
                    tiff_describe(l) + ")");
    if (l.photometric == PHOTOMETRIC_SEPARATED && inks != INKSET_CMYK)
      return refuse("its inks are not cyan, magenta, yellow and black (" + tiff_describe(l) + ")");
    if (samples < colours)
      return refuse(std::to_string(colours) + " colour samples are needed (" + tiff_describe(l) + ")");
    if (samples == colours) file->layout.alpha = l.alpha = false;
  } else if (format == SAMPLEFORMAT_IEEEFP) {
    return refuse(tiff_describe(l));
  } else {
    // libtiff converts LogL and LogLuv itself, whose samples are signed.
    const bool log = l.photometric == PHOTOMETRIC_LOGL || l.photometric == PHOTOMETRIC_LOGLUV;
    if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID && !log) return refuse(tiff_describe(l));
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message))
      return refuse(TiffReadFile::reason(message) + " (" + tiff_describe(l) + ")");
  }
  // What is left out is said.
  const int kept = colours_of(l) + (l.alpha ? 1 : 0);
  if (samples > kept)
    std::fprintf(stderr, "TIFF file '%s' has %d samples a pixel: %s read.\n", path, int(samples),
                 kept == 1 ? "only the first is" : ("the first " + std::to_string(kept) + " are").c_str());
  if (!TIFFLastDirectory(tif))
    std::fprintf(stderr, "TIFF file '%s' holds more than one page: the first is read.\n", path);
  return file;
}

int tiff_read_rows(TiffReadFile* file, RowSink& sink) {
  if (!file || !file->tif) return 0;
  return own_layout(file->layout) ? read_samples(*file, sink) : read_rgba(*file, sink);
}

namespace {

void tiff_write_entry(FILE* f, int tag, int type, int count, int value) {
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

int tiff_write(const char* path, int w, int h, RowSource& source) {
  if (w < 1 || h < 1) return 0;
  StdioFile f(std::fopen(path, "wb"));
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
  tiff_write_entry(out, 254, 4, 1, 0);
  tiff_write_entry(out, 256, 4, 1, w);
  tiff_write_entry(out, 257, 4, 1, h);
  tiff_write_entry(out, 258, 3, 3, int(bits_at));
  tiff_write_entry(out, 259, 3, 1, 1);
  tiff_write_entry(out, 262, 3, 1, 2);
  tiff_write_entry(out, 273, 4, strips, strips == 1 ? offsets[0] : int(offsets_at));
  tiff_write_entry(out, 274, 3, 1, 1);
  tiff_write_entry(out, 277, 3, 1, 3);
  tiff_write_entry(out, 278, 4, 1, rows);
  tiff_write_entry(out, 279, 4, strips, strips == 1 ? counts[0] : int(counts_at));
  tiff_write_entry(out, 282, 5, 1, int(xres_at));
  tiff_write_entry(out, 283, 5, 1, int(yres_at));
  tiff_write_entry(out, 284, 3, 1, 1);
  tiff_write_entry(out, 296, 3, 1, 1);
  bool ok = !std::ferror(out);
  ok = std::fclose(f.release()) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "Couldn't write TIFF file '%s'.\n", path);
    return 0;
  }
  return kTrue;
}

// --- image objects ---------------------------------------------------------

ImageObject* readTIFFImage(const char* path, int load) {
  if (!path) return nullptr;
  TiffLayout layout;
  TiffReadHandle file = tiff_open(path, layout);
  if (!file) return nullptr;
  ImageBounds bounds{0, int16_t(layout.frame_width()), 0, int16_t(layout.frame_height())};
  return readStoredImage(path, bounds, load, "Couldn't create image -- Out of Core.\n", "Unable to get image channel.\n",
                         [&](RowSink& sink) { return tiff_read_rows(file.get(), sink); });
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
