// A fuzzed ".kfnt" loaded into a font object, every character written into
// the letter geometry stream (loops, faces, splines) at a render tolerance,
// and the stream read back by the OBJ converter, which must accept it all.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "converters/obj_converter.h"
#include "geometry/flatten.h"
#include "geometry/font.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "letters/letter_stream.h"
#include "text_style/text_attribute.h"
#include "text_readers_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  if (size > fuzztxt::kMaxInput) return 0;
  const std::string path = fuzztxt::write_input(data, size, "stream.kfnt");
  const std::string base_name = path.substr(0, path.size() - 5);
  qel_font* loaded = load_vorn_font(base_name.c_str(), nullptr);
  if (!loaded) return 0;
  font* f = create_font_object(nullptr, nullptr, loaded);
  destroy_qel_font(loaded);
  if (!f) return 0;
  surface s = {};
  text_attribute* a = create_text_attribute(nullptr, nullptr, 50.0f, f, &s);
  char* text = nullptr;
  size_t length = 0;
  std::FILE* out = open_memstream(&text, &length);
  int base = 0;
  const vector at = {0, 0, 0};
  for (int code = f->outline_font->first_code; code <= f->outline_font->last_code && code < 256; ++code) {
    if (code < 0) continue;
    letter* l = create_letter(nullptr, static_cast<uint8_t>(code), nullptr, &at, a);
    if (!l) continue;
    letter_print(out, l, 1, 1, 1, 2.5, &base);
    send_message(&l->base.header, kMsgDestroy);
  }
  std::fclose(out);
  std::istringstream in(std::string(text, length));
  std::free(text);
  std::ostringstream obj, messages;
  obj_converter c;
  c.messages = &messages;
  if (convert_geometry_to_obj(c, in, obj) != 0) {
    std::fprintf(stderr, "stream refused: %s\n", messages.str().c_str());
    std::abort();
  }
  send_message(&a->header, kMsgDestroy);
  send_message(&f->base.header, kMsgDestroy);
  return 0;
}
