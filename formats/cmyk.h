#pragma once
// Scitex CT2T continuous-tone files (type 16) and headerless raw CMYK files
// (type 17), and the conversions between RGB pixels and CMYK separations.
#include <cstdint>
#include <cstdio>

#include "formats/rows.h"

namespace orvane {

struct ImageObject;

struct CT_Header {
  uint8_t units = 0;
  uint8_t separations = 0;
  uint16_t mask = 0;  // 1 cyan, 2 magenta, 4 yellow, 8 black
  double height_units = 0, width_units = 0;
  int lines = 0, pixels = 0;
  uint8_t scan_direction = 0;  // bit 0 set: bottom line first
};

inline constexpr int kCtBlockSize = 1024;

// 1 CT2T, -1 not, 0 cannot be opened.
int queryIsCT2TImage(const char* path);
ImageObject* readCT2TImage(const char* path, int load);
// flag 0 writes the text block first. 255 on success, 0 on failure.
int writeCT2TImage(ImageObject* image, const char* path, int flag);
// The reference bounds give the size; the flags say which planes the file holds.
ImageObject* readRawCMYK(const char* path, const ImageBounds* reference, int cyan, int magenta, int yellow,
                         int black);
int writeRawCMYK(ImageObject* image, const char* path, ImageObject* unused = nullptr);

// 255 when the block at the position is valid, else 0; the stream is left
// 1024 bytes past where the block began.
int ct_read_header(std::FILE* stream, CT_Header* header);
int ct_write_header(std::FILE* stream, const CT_Header* header);
int ct_write_text_block(std::FILE* stream, const char* name);
// The 14-character size text: 3.0 gives "+.30000000E+01".
void ct_format_size(double value, char out[15]);

void cmyk_to_rgb(int c, int m, int y, int k, int* r, int* g, int* b, const uint8_t* table);
void rgb_to_cmyk(int r, int g, int b, int* c, int* m, int* y, int* k, const uint8_t* table);
void cmyk_line_to_rgba(const uint8_t* c, const uint8_t* m, const uint8_t* y, const uint8_t* k, uint8_t* pixels,
                       int width, const uint8_t* table);
void rgba_line_to_cmyk(const uint8_t* pixels, uint8_t* c, uint8_t* m, uint8_t* y, uint8_t* k, int width,
                       const uint8_t* table);
void cmyk_tone_table(double g, uint8_t table[256]);

// Pixel level. Finds the parameter block at 0 or 1024 and checks that the
// file holds the frame, leaving the stream at the data: 1, or 0 after a message.
int ct_open_data(std::FILE* file, const char* path, CT_Header* header);
int ct_read_rows(std::FILE* file, const char* path, const CT_Header& header, RowSink& sink);
int ct_write(const char* path, int width, int height, int flag, RowSource& source);
// Raw CMYK: the four flags select the planes present.
int raw_cmyk_read_rows(std::FILE* file, const char* path, int width, int height, const int planes[4],
                       RowSink& sink);
int raw_cmyk_write(const char* path, int width, int height, RowSource& source);

}  // namespace orvane
