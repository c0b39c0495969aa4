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

// One sample in host order to 8 bits: floats of 16, 32 or 64 bits clamped
// to 0..1, or unsigned 16-bit integers.
uint8_t sample8(const uint8_t* p, int bits, bool floating) {
  if (!floating) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return uint8_t((uint32_t(v) * 255 + 32767) / 65535);
  }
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

// Layouts read here rather than by libtiff's RGBA reading: floats, which it
// does not take, and 16-bit grey with alpha, whose alpha it drops.
bool own_layout(const TiffLayout& l) {
  const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
  return l.sample_format == SAMPLEFORMAT_IEEEFP ||
         (l.sample_format != SAMPLEFORMAT_INT && grey && l.bits == 16 && l.alpha && l.samples >= 2);
}

// Image row of raster row j of a band of n rows read from stored row r, the
// band turned top row first.
int image_row(const TiffLayout& l, int r, int n, int j) {
  const bool bottom_origin = l.orientation == ORIENTATION_BOTRIGHT || l.orientation == ORIENTATION_BOTLEFT;
  const int from_top = bottom_origin ? l.height - 1 - (r + n - 1 - j) : r + j;
  return l.height - 1 - from_top;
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

// Everything but floats: libtiff's RGBA reading, a band at a time.
int read_rgba(TiffReadFile& file, RowSink& sink) {
  const TiffLayout& l = file.layout;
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
      const int y = image_row(l, r, n, j);
      uint8_t* line = sink.row(y);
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
      ok = sink.put(y, line) ? 1 : 0;
      if (!ok) std::fprintf(stderr, "Unable to get scan line.\n");
    }
  }
  TIFFRGBAImageEnd(&img);
  return ok;
}

// Grey or RGB samples, with or without alpha, of the layouts own_layout
// names: strips or tiles decoded here.
int read_samples(TiffReadFile& file, RowSink& sink) {
  const TiffLayout& l = file.layout;
  TIFF* tif = file.tif;
  const int colours = l.photometric == PHOTOMETRIC_RGB ? 3 : 1;
  const int used = colours + (l.alpha ? 1 : 0);
  const bool contig = l.planar != PLANARCONFIG_SEPARATE;
  const int bytes = l.bits / 8;
  // Samples of one row of one plane (contig: all samples interleaved).
  const int per_pixel = contig ? l.samples : 1;
  uint32_t tw = uint32_t(l.width), th = uint32_t(row_unit(tif, l));
  if (l.tiled) TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
  if (tw == 0 || th == 0) {
    file.refuse("its tiles have no size");
    return 0;
  }
  const uint64_t chunk_row = uint64_t(tw) * uint64_t(per_pixel) * uint64_t(bytes);
  const uint64_t chunk = chunk_row * th;
  const uint64_t band = uint64_t(l.width) * th * uint64_t(used);
  if (chunk > (256u << 20) || band > (256u << 20)) {
    std::fprintf(stderr, "Unable to read image.  Out of core.\n");
    return 0;
  }
  std::vector<uint8_t> buffer(size_t(chunk), 0), samples(size_t(band), 0);  // 8-bit samples of the band
  for (uint32_t r = 0; r < uint32_t(l.height); r += th) {
    const uint32_t n = std::min<uint32_t>(th, uint32_t(l.height) - r);
    for (int s = 0; s < (contig ? 1 : used); ++s) {
      for (uint32_t x0 = 0; x0 < uint32_t(l.width); x0 += tw) {
        tmsize_t got;
        if (l.tiled) got = TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x0, r, 0, uint16_t(s)), buffer.data(), tmsize_t(chunk));
        else got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, r, uint16_t(s)), buffer.data(), tmsize_t(chunk));
        if (got < tmsize_t(chunk_row * (l.tiled ? th : n)) || !file.error.empty()) {
          file.refuse(std::string(l.tiled ? "the tile" : "the strip") + " at row " + std::to_string(r) +
                      " cannot be decoded");
          return 0;
        }
        const uint32_t w = std::min<uint32_t>(tw, uint32_t(l.width) - x0);
        for (uint32_t j = 0; j < n; ++j)
          for (uint32_t i = 0; i < w; ++i)
            for (int c = 0; c < (contig ? used : 1); ++c) {
              const uint8_t* in = buffer.data() + j * chunk_row + (uint64_t(i) * uint64_t(per_pixel) + uint64_t(c)) * uint64_t(bytes);
              samples[(size_t(j) * size_t(l.width) + x0 + i) * size_t(used) + size_t(contig ? c : s)] = sample8(in, l.bits, l.sample_format == SAMPLEFORMAT_IEEEFP);
            }
      }
    }
    for (uint32_t j = 0; j < n; ++j) {
      const int y = image_row(l, int(r), int(n), int(j));
      uint8_t* line = sink.row(y);
      if (!line) {
        std::fprintf(stderr, "Unable to get scan line.\n");
        return 0;
      }
      for (int x = 0; x < l.width; ++x) {
        const uint8_t* in = &samples[(size_t(j) * size_t(l.width) + size_t(x)) * size_t(used)];
        uint8_t* p = line + 4 * x;
        uint8_t grey = l.photometric == PHOTOMETRIC_MINISWHITE ? uint8_t(255 - in[0]) : in[0];
        p[kR] = colours == 3 ? in[0] : grey;
        p[kG] = colours == 3 ? in[1] : grey;
        p[kB] = colours == 3 ? in[2] : grey;
        p[kA] = l.alpha ? in[colours] : 255;
      }
      if (l.orientation == ORIENTATION_TOPRIGHT || l.orientation == ORIENTATION_BOTRIGHT)
        for (int x = 0; x < l.width / 2; ++x)
          for (int k = 0; k < 4; ++k) std::swap(line[4 * x + k], line[4 * (l.width - 1 - x) + k]);
      if (!sink.put(y, line)) {
        std::fprintf(stderr, "Unable to get scan line.\n");
        return 0;
      }
    }
  }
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
  if (orientation > ORIENTATION_BOTLEFT) {
    std::fprintf(stderr, "Sorry, can't read TIFF file '%s': orientation %d turns the picture a quarter.\n", path,
                 orientation);
    return nullptr;
  }
  if (format == SAMPLEFORMAT_IEEEFP) {
    const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
    const int colours = l.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    if (!(grey || l.photometric == PHOTOMETRIC_RGB) || samples < colours || !(bits == 16 || bits == 32 || bits == 64)) {
      std::fprintf(stderr, "Sorry, can't read TIFF file '%s': %s.\n", path, tiff_describe(l).c_str());
      return nullptr;
    }
    if (samples == colours) file->layout.alpha = l.alpha = false;
    else if (!l.alpha && samples > colours) file->layout.alpha = false;
    return file;
  }
  if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID) {
    std::fprintf(stderr, "Sorry, can't read TIFF file '%s': %s.\n", path, tiff_describe(l).c_str());
    return nullptr;
  }
  char message[1024] = {};
  if (!TIFFRGBAImageOK(tif, message)) {
    std::fprintf(stderr, "Sorry, can't read TIFF file '%s': %s (%s).\n", path, TiffReadFile::reason(message).c_str(),
                 tiff_describe(l).c_str());
    return nullptr;
  }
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
  ImageBounds bounds{0, int16_t(layout.width), 0, int16_t(layout.height)};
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
