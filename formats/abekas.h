#pragma once
// Abekas A60 frame dumps (types 9 and 10): 720-pixel rows of R, G, B bytes or
// of 4:2:2 Cb, Y0, Cr, Y1 pairs, top row first, no header. 486 (NTSC) or 576
// (PAL) rows; the file size alone tells the kind.
#include <cstdint>
#include <cstdio>

#include "formats/rows.h"

namespace orvane {

struct ImageObject;

enum A60Kind : int { kA60Yuv = 1, kA60Rgb = 2 };
inline constexpr int kA60Width = 720;

// 1 when the size is a dump's, -1 for any other, 0 when it cannot be told.
int queryIsA60RGBImage(const char* path);
int queryIsA60YUVImage(const char* path);
ImageObject* readA60RGBImage(const char* path, int load);
ImageObject* readA60YUVImage(const char* path, int load);
// 255 on success, 0 on failure.
int writeA60RGBImage(ImageObject* image, const char* path);
int writeA60YUVImage(ImageObject* image, const char* path);

ImageObject* read_a60_dump(const char* path, int kind, int load);
int write_a60_dump(ImageObject* image, const char* path, int kind);

// The rows of a dump: 486 or 576 for a size of the kind, else 0.
int a60_rows_for_size(long size, int kind);
// Pixel level over 720-pixel rows. Reads rows rows of the open file into the
// sink: 1, or 0 after a message. Writes the source's rows: 255, or 0.
int a60_read_rows(std::FILE* file, const char* path, int kind, int rows, RowSink& sink);
int a60_write_rows(const char* path, int kind, int width, int height, RowSource& source);

// Row converters over one row of 720 pixels.
void a60_rgb_to_rgba(const uint8_t* rgb, uint8_t* pixels);
void a60_yuv_to_rgba(const uint8_t* yuv, uint8_t* pixels);
void rgba_to_a60_rgb(const uint8_t* pixels, uint8_t* rgb);
void rgba_to_a60_yuv(const uint8_t* pixels, uint8_t* yuv);

}  // namespace orvane
