#pragma once
// Tessik image files (type 13, read only): a 156-byte header, then lines of
// 3 or 4 interleaved byte planes coded with the native line codec's runs.
#include <cstdint>
#include <cstdio>

#include "formats/rows.h"

namespace orvane {

struct ImageObject;

struct TessikHeader {
  int32_t kind = 0;     // 3 and 11 carry lines
  int32_t channels = 0; // 5: red, green, blue, alpha; else red, green, blue
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

inline constexpr int kTessikHeaderSize = 156;

// 1 plausible header, -1 not, 0 cannot be opened or shorter than the header.
int queryIsTessikImage(const char* path);
// Always reads the pixels, whatever the load flag.
ImageObject* readTessikImage(const char* path, int load);
// Tessik files are never written: 0.
int writeTessikImage();

// One line of 3 (or 4) planes, line_bytes = width x planes: 1, or 0.
int uncompress_line(uint8_t* buffer, int line_bytes, std::FILE* stream);
int uncompress_line_alpha(uint8_t* buffer, int line_bytes, std::FILE* stream);

// Pixel level. Reads the header at the file position: 1, or 0 when short.
int tessik_read_header(std::FILE* file, TessikHeader& header);
// The header's frame, believed: 1, or 0 after a message (sides outside
// 1..32767, or more than the file could hold).
int tessik_check_frame(const TessikHeader& header, long file_size, const char* path);
// Decodes the lines after the header into the sink: 1, or 0 after a message.
int tessik_read_rows(std::FILE* file, const char* path, const TessikHeader& header, RowSink& sink);

}  // namespace orvane
