#pragma once
// Truevision Targa files (types 5 and 6): colour-mapped (1, 9), true colour
// (2, 10) and grey (3, 11) files, plain or run-length coded, are read; 32-bit
// type 2 files with a 2.0 footer are written.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "formats/rows.h"

namespace orvane {

struct ImageObject;

struct TgaHeader {
  int id_length = 0;
  int colormap_type = 0;
  int image_type = 0;
  int colormap_first = 0;
  int colormap_length = 0;
  int colormap_entry_bits = 0;
  int x_origin = 0;
  int y_origin = 0;
  int width = 0;
  int height = 0;
  int depth = 0;
  int descriptor = 0;
  // Filled by tga_open: the colour map as program pixels (A, B, G, R a
  // entry, from the map's first entry index on), and whether the pixels
  // carry alpha (without it alpha reads 0).
  std::vector<uint8_t> map;
  bool alpha = false;
};

// 1 when the file looks like a Targa file, 0 otherwise.
int queryIsTGAImage(const char* path);
ImageObject* readTGAImage(const char* path, int load);
// 255 on success, 0 on failure.
int writeTGAImage(ImageObject* image, const char* path);

int tga_probe_byte(FILE* stream, long offset, long file_size);
int tga_probe_string(FILE* stream, long offset_from_end, const char* string);

// Pixel level. Opens the file, reads its header, ID field and colour map and
// stops at the pixels, refusing what the reader cannot convert and frames the
// file cannot hold: the open file, or null after a message.
FILE* tga_open(const char* path, TgaHeader& header);
// Reads the rows into the sink: 1, or 0 after a message (a file that ends
// early, an index outside the colour map).
int tga_read_rows(FILE* file, const TgaHeader& header, const char* path, RowSink& sink);
// Writes a 32-bit file of the source's rows with that origin: 255, or 0.
int tga_write(const char* path, const ImageBounds& bounds, RowSource& source);

}  // namespace orvane
