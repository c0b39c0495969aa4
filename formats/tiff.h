#pragma once
// TIFF files (type 11): the first image of uncompressed chunky files with
// grey, bilevel or 8-bit RGB pixels is read; 8-bit RGB files are written
// most significant byte first.
#include <cstdint>
#include <cstdio>

#include "formats/rows.h"

namespace orvane {

struct ImageObject;

inline constexpr int kTiffMaxStrips = 1024;

struct TiffInfo {
  int16_t colormap = 0;
  char name[1024] = {};
  int16_t orientation = 1;
  int16_t planar = 1;
  int16_t photometric = 1;
  int32_t samples = 1;
  int32_t compression = 1;
  int32_t rows_per_strip = 0;  // 0: all rows in one strip
  int32_t bits[8] = {};
  int32_t offsets[kTiffMaxStrips] = {};
  int32_t counts[kTiffMaxStrips] = {};
  int32_t width = 0;
  int32_t height = 0;
  int order = 'M';
};

void tiff_init_info(TiffInfo* info);

// 1 valid header, -1 not, 0 cannot be opened.
int queryIsTIFFImage(const char* path);
ImageObject* readTIFFImage(const char* path, int load);
// 255 on success, 0 on failure.
int writeTIFFImage(ImageObject* image, const char* path);

// Pixel level. Opens the file and reads its first directory, refusing what
// the reader cannot read: the open file positioned anywhere, or null after a
// message.
FILE* tiff_open(const char* path, TiffInfo& info);
// Reads the strips into the sink: 1, or 0 after a message.
int tiff_read_strips(FILE* file, const TiffInfo& info, const char* path, RowSink& sink);
// Writes an RGB file of the source's rows: 255, or 0 after a message.
int tiff_write(const char* path, int width, int height, RowSource& source);

}  // namespace orvane
