// Font names as title files give them: the font directory and the name are
// outside bytes. The first byte gives the directory's length (up to all 256
// bytes of Font_dir, then without a terminator); the rest is the name.
#include <cstdint>
#include <cstring>
#include <string>

#include "geometry/font.h"
#include "letters/font_object.h"
#include "text_readers_fuzz_support.h"

namespace {

// One small font in the fuzz folder, so that some names find a font.
void write_font_once() {
  static bool written = false;
  if (written) return;
  written = true;
  orvane::vorn_font_character chars[2] = {};
  orvane::font_point points[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  int16_t ops[] = {orvane::op_move_to, orvane::op_line_to, orvane::op_line_to, orvane::op_line_to,
                   orvane::op_close_path, orvane::op_close_character};
  chars[1].points = points;
  chars[1].point_count = 4;
  chars[1].ops = ops;
  chars[1].op_count = 6;
  chars[1].extent[3] = chars[1].extent[4] = 100;
  chars[1].advance[0] = 120;
  orvane::vorn_font font = {};
  std::snprintf(font.name, sizeof(font.name), "%s/f", fuzztxt::folder().c_str());
  font.extent[4] = 100;
  font.first_code = 64;
  font.last_code = 65;
  font.char_count = 2;
  font.chars = chars;
  orvane::write_vorn_font(&font);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  write_font_once();
  const size_t wanted = data[0] == 255 ? orvane::kFontDirSize : data[0];
  const size_t dir_length = std::min<size_t>(wanted, size - 1);
  std::memset(orvane::Font_dir, 0, sizeof(orvane::Font_dir));
  std::memcpy(orvane::Font_dir, data + 1, dir_length);
  // Half the runs point the directory at the font first.
  if (data[0] & 1) std::snprintf(orvane::Font_dir, sizeof(orvane::Font_dir), "%s", fuzztxt::folder().c_str());
  const std::string name(reinterpret_cast<const char*>(data + 1 + dir_length), size - 1 - dir_length);
  orvane::font* f = orvane::create_font_object(nullptr, name.c_str(), nullptr);
  if (f) {
    orvane::font_char_request request = {};
    for (int code : {63, 64, 65, 66, 13}) {
      request.code = static_cast<uint8_t>(code);
      orvane::send_message(&f->base.header, orvane::kMsgFontGetChar, nullptr, &request);
    }
    int code = 0;
    orvane::send_message(&f->base.header, orvane::kMsgFontGetCharCode, const_cast<char*>(name.c_str()), &code);
    char buffer[256];
    orvane::send_message(&f->base.header, orvane::kMsgGetName, nullptr, buffer);
    orvane::send_message(&f->base.header, orvane::kMsgDestroy);
  }
  return 0;
}
