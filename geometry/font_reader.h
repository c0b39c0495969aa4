#pragma once
// The outline font file reader shared by the font and its flat form.
#include "geometry/font.h"

namespace orvane {

// As read_vorn_font; with flat, code 10 without an outline stays empty too,
// code 13 also loses its first metric, and no note on wide code ranges is
// printed.
qel_font* read_font_file(const char* path, qel_font* font, bool flat);

}  // namespace orvane
