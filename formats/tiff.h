#pragma once
// TIFF files (type 11): the first image of every file libtiff reads (all
// its compressions, strips and tiles, chunky and planar, integer samples of
// 1 to 32 bits, signed or not, and floats, bilevel, grey, palette, RGB,
// YCbCr, CMYK, LogL and LogLuv, with alpha, in all eight orientations)
// comes in as 8-bit RGBA; uncompressed 8-bit RGB files are written most
// significant byte first.
//
// Reading, in order:
//   1. tiff_open checks the header, opens the file through libtiff, reads the
//      first directory and refuses what cannot be converted or what the file
//      cannot hold;
//   2. tiff_read_rows converts every row into a sink;
//   3. the handle closes the file.
// libtiff's errors fail the read (it goes on past a damaged line after
// telling one); the first error is the refusal's reason. Only a ThunderScan
// picture whose last strip ends early is read as far as it goes, the rest
// black, with a word that it is short. Its first warning
// reaches standard error, once per file.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "formats/rows.h"

namespace orvane {

struct ImageObject;

inline constexpr int kTiffMaxStrips = 1024;

// What the first directory says.
struct TiffLayout {
  int width = 0, height = 0;
  int samples = 1, bits = 1;
  int sample_format = 1;  // 1 unsigned, 2 signed, 3 floating point
  int photometric = -1;   // -1 when the file does not say
  int compression = 1;
  int planar = 1;
  int orientation = 1;
  bool tiled = false;
  bool alpha = false;
  // The picture's size once turned: orientations 5 to 8 swap the sides.
  int frame_width() const { return orientation > 4 ? height : width; }
  int frame_height() const { return orientation > 4 ? width : height; }
};

struct TiffReadFile;
struct TiffReadCloser {
  void operator()(TiffReadFile* file) const;
};
using TiffReadHandle = std::unique_ptr<TiffReadFile, TiffReadCloser>;

// 1 valid header, -1 not, 0 cannot be opened.
int queryIsTIFFImage(const char* path);
ImageObject* readTIFFImage(const char* path, int load);
// 255 on success, 0 on failure.
int writeTIFFImage(ImageObject* image, const char* path);

// Pixel level. Step 1: the open file, or null after a message.
TiffReadHandle tiff_open(const char* path, TiffLayout& layout);
// Step 2: every row into the sink: 1, or 0 after a message.
int tiff_read_rows(TiffReadFile* file, RowSink& sink);
// "RGB, 3 samples of 8 bits, LZW, tiles" and the like.
std::string tiff_describe(const TiffLayout& layout);
// Writes an RGB file of the source's rows: 255, or 0 after a message.
int tiff_write(const char* path, int width, int height, RowSource& source);

}  // namespace orvane
