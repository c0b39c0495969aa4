// Writes the composed screen as an 8-bit RGB PNG, top row first.

#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/screen/screen.h"

namespace screen {

int write_png(const char* path, bool with_cursor) {
  if (!path || !is_open()) return 0;
  compose(with_cursor);
  const std::uint8_t* px = pixels();
  int w = width(), h = height();
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return 0;
  }
  std::vector<png_byte> row(static_cast<std::size_t>(w) * 3);
  // libpng reports errors by longjmp back into this frame; `row` was made
  // before setjmp here, so no destructor is skipped.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return 0;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = h - 1; y >= 0; --y) {
    const std::uint8_t* src = px + static_cast<std::size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      row[x * 3 + 0] = src[x * 4 + 3];
      row[x * 3 + 1] = src[x * 4 + 2];
      row[x * 3 + 2] = src[x * 4 + 1];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 ? 255 : 0;
}

}  // namespace screen
