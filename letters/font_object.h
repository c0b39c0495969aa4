#pragma once
// Font objects: one in-memory outline font as a 3D object of the object
// system, so that text attributes hold fonts by object and letters ask them
// for character records by message. The object owns its font.
#include <cstdint>

#include "geometry/font.h"
#include "scene/object3d.h"

namespace orvane {

enum font_message : int {
  kMsgFontGetChar = 61,      // argument: font_char_request
  kMsgFontGetFont = 62,      // argument: qel_font receiving a shallow copy
  kMsgFontGetCharCode = 63,  // sender: the glyph name; argument: int code
};

struct font {
  object3d base;  // the extent holds the font's extent
  qel_font* outline_font;  // owned
};

// kMsgFontGetChar: the code is read, the record written behind it.
struct font_char_request {
  uint8_t code;
  character record;
};

inline constexpr int kFontDirSize = 256;
// Bare font names are completed with this directory; the titler fills it.
extern char Font_dir[kFontDirSize];

extern object_class* Font_Class;
extern set* Font_Set;

object_class* create_font_class();
void init_font_class(object_class* cls);
// A null set means Font_Set. A given font is copied (the caller keeps its
// own); otherwise the font is loaded by name: a name with a '/' as given,
// then its last component in Font_dir; a bare name in Font_dir. Null when
// no font could be had, or for a null name without a font.
font* create_font_object(set* s, const char* name, const qel_font* outline_font);
// Loading by name keeps the last few fonts read, each with the file's bytes,
// and copies one while its file holds the same bytes; this frees them.
void forget_kept_fonts();

// Handlers. 61 and 62 answer 1 when they wrote the record and 0 when they
// wrote nothing (no font, or a code outside it); callers test the answer.
int fontobj_destroy(object* self, void* sender, void* argument, void* extra);
// 12: the argument is a buffer of at least 256 bytes.
int fontobj_get_name(object* self, void* sender, void* argument, void* extra);
int fontobj_get_extent(object* self, void* sender, void* argument, void* extra);
int fontobj_get_char(object* self, void* sender, void* argument, void* extra);
int fontobj_get_font(object* self, void* sender, void* argument, void* extra);
int fontobj_get_char_code(object* self, void* sender, void* argument, void* extra);

}  // namespace orvane
