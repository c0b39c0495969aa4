#pragma once
// Alias pix files (type 14): a 10-byte header and 24-bit run-length lines.
#include <cstdint>
#include <cstdio>

#include "formats/rows.h"

namespace orvane {

struct ImageObject;

struct AliasHeader {
  int width = 0, height = 0, x_offset = 0, y_offset = 0, bits = 0;
};

// 1 looks like a pix file, -1 not, 0 cannot be opened or shorter than the header.
int queryIsAliasImage(const char* path);
ImageObject* readAliasImage(const char* path, int load);
// 255 on success, 0 on failure.
int writeAliasImage(ImageObject* image, const char* path, ImageObject* unused = nullptr);

// Writes one line of packed pixels (blue << 16 | green << 8 | red) as runs of
// 1 to 255: true when every byte was written.
bool write_alias_runs(std::FILE* stream, const uint32_t* values, int count);

// Pixel level. Reads and checks the header (sides, and a frame the file can
// back): 1, or 0 after a message.
int alias_read_header(std::FILE* file, const char* path, AliasHeader& header);
// Reads the lines into the sink: 1, or 0 after a message.
int alias_read_rows(std::FILE* file, const char* path, const AliasHeader& header, RowSink& sink);
// Writes the source's rows: 255, or 0 after a message.
int alias_write(const char* path, int width, int height, RowSource& source);

}  // namespace orvane
