#pragma once
// VFR transfer files (type 200, read only): text lines up to a marker line,
// the width and the height as decimal lines, then raw A, B, G, R pixels, top
// row first.
#include <cstdio>

#include "formats/rows.h"

namespace orvane {

struct ImageObject;

inline constexpr char kVfrMarker[] = "VFR xfer format version 1.0";

// 1 marker within 30 lines followed by two positive integers, -1 not, 0
// cannot be opened.
int queryIsVFRTROMImage(const char* path);
ImageObject* readVFRTROMImage(const char* path, int load);

// Pixel level. Finds the marker (no line limit) and reads the two sizes,
// leaving the file at the first pixel: 1, or 0 (silently) when absent.
int vfr_read_header(std::FILE* file, int* width, int* height);
// Reads height rows of width pixels into the sink: 1, or 0 after a message.
int vfr_read_rows(std::FILE* file, const char* path, int width, int height, RowSink& sink);

// "%d" of a text line, with its range checked: 1 and the value, or 0.
int vfr_parse_int(const char* line, int* value);

}  // namespace orvane
