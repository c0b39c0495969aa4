#include "letters/font_object.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "geometry/flatten.h"

namespace orvane {

char Font_dir[kFontDirSize] = "";
object_class* Font_Class = nullptr;
set* Font_Set = nullptr;

namespace {

constexpr size_t kKeptFonts = 4;
constexpr size_t kKeptFontBytes = size_t(8) << 20;

font* self_of(object* o) { return reinterpret_cast<font*>(o); }

// Font_dir may lack its terminator if a writer filled all 256 bytes.
std::string font_directory() { return std::string(Font_dir, strnlen(Font_dir, kFontDirSize)); }

std::string file_bytes(const std::string& path, bool* read) {
  std::string bytes;
  *read = false;
  std::FILE* f = std::fopen((path + ".kfnt").c_str(), "rb");
  if (!f) return bytes;
  char block[1 << 14];
  for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) {
    bytes.append(block, n);
    if (bytes.size() > kKeptFontBytes) break;
  }
  *read = !std::ferror(f) && bytes.size() <= kKeptFontBytes;
  std::fclose(f);
  return bytes;
}

// A clear loads the default font again and a title's load the fonts it names,
// and flattening and meshing every character is most of that. The last few
// readings are kept with the bytes they were made from; a file that still
// holds those bytes is copied from its reading instead. Each caller gets a
// copy of its own, so refinements of one never reach another.
struct kept_font {
  std::string path, bytes;
  qel_font* font;
};
// Never destroyed: what it keeps stays reachable to the end of the process.
std::deque<kept_font>& kept_fonts() {
  static auto* kept = new std::deque<kept_font>;
  return *kept;
}

qel_font* load_font_file(const std::string& path) {
  bool read = false;
  const std::string bytes = file_bytes(path, &read);
  std::deque<kept_font>& kept = kept_fonts();
  if (read)
    for (const kept_font& k : kept)
      if (k.path == path && k.bytes == bytes) return copy_qel_font(k.font);
  qel_font* loaded = load_vorn_font(path.c_str(), nullptr);
  if (!loaded || !read) return loaded;
  // Kept only when the file did not change while it was read.
  bool again = false;
  if (file_bytes(path, &again) != bytes || !again) return loaded;
  for (auto k = kept.begin(); k != kept.end(); ++k)
    if (k->path == path) {
      destroy_qel_font(k->font);
      kept.erase(k);
      break;
    }
  if (kept.size() >= kKeptFonts) {
    destroy_qel_font(kept.back().font);
    kept.pop_back();
  }
  kept.push_front({path, bytes, copy_qel_font(loaded)});
  return loaded;
}

}  // namespace

void forget_kept_fonts() {
  for (kept_font& k : kept_fonts()) destroy_qel_font(k.font);
  kept_fonts().clear();
}

object_class* create_font_class() {
  object_class* cls = create_object3d_class();
  if (cls) init_font_class(cls);
  return cls;
}

void init_font_class(object_class* cls) {
  cls->superclass = Object3d_Class;
  cls->slots[kMsgDestroy] = fontobj_destroy;
  cls->slots[kMsgGetName] = fontobj_get_name;
  cls->slots[kMsgGetExtent] = fontobj_get_extent;
  cls->slots[kMsgFontGetChar] = fontobj_get_char;
  cls->slots[kMsgFontGetFont] = fontobj_get_font;
  cls->slots[kMsgFontGetCharCode] = fontobj_get_char_code;
  set_class_name(cls, "Font ");
}

font* create_font_object(set* s, const char* name, const qel_font* outline_font) {
  if (!Font_Class) {
    Font_Class = create_font_class();
    register_class_globals(&Font_Class, &Font_Set);
  }
  if (!Font_Set && Font_Class) Font_Set = create_set(sizeof(font), 10, 10, Font_Class);
  if (!s) s = Font_Set;
  if (!s) return nullptr;

  qel_font* loaded = nullptr;
  if (outline_font) {
    loaded = copy_qel_font(outline_font);
  } else if (name) {
    // Paths are built without a fixed buffer: the directory alone may hold
    // 255 characters and title files name fonts of any length.
    const bool has_slash = std::strchr(name, '/') != nullptr;
    const std::string path = has_slash ? std::string(name) : font_directory() + "/" + name;
    loaded = load_font_file(path);
    if (!loaded && has_slash) loaded = load_font_file(font_directory() + "/" + std::strrchr(name, '/'));
  }
  if (!loaded) return nullptr;

  object3d* o = create_object3d(s, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!o) {
    destroy_qel_font(loaded);
    return nullptr;
  }
  extent e = loaded->extent;
  send_message(&o->header, kMsgSetExtent, nullptr, &e);
  font* f = reinterpret_cast<font*>(o);
  f->outline_font = loaded;
  return f;
}

int fontobj_destroy(object* self, void*, void*, void*) {
  font* f = self_of(self);
  if (f->outline_font) destroy_qel_font(f->outline_font);
  f->outline_font = nullptr;
  return delete_object(self);
}

int fontobj_get_name(object* self, void*, void* argument, void*) {
  font* f = self_of(self);
  if (!argument || !f->outline_font) return 0;
  char* out = static_cast<char*>(argument);
  const size_t n = strnlen(f->outline_font->name, sizeof(f->outline_font->name) - 1);
  std::memcpy(out, f->outline_font->name, n);
  out[n] = '\0';
  return 0;
}

int fontobj_get_extent(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  extent* out = static_cast<extent*>(argument);
  *out = self_of(self)->base.bounds;
  out->min_z = 0.0f;
  out->max_z = 0.0f;
  return 0;
}

int fontobj_get_char(object* self, void*, void* argument, void*) {
  font* f = self_of(self);
  auto* request = static_cast<font_char_request*>(argument);
  if (!request || !f->outline_font) return 0;
  const qel_font* q = f->outline_font;
  const int16_t code = request->code;
  if (code < q->first_code || code > q->last_code) return 0;
  const int index = code - q->first_code;
  // The range may claim more codes than the file held records.
  if (index >= q->char_count || !q->chars) return 0;
  request->record = q->chars[index];
  return 1;
}

int fontobj_get_font(object* self, void*, void* argument, void*) {
  font* f = self_of(self);
  if (!argument || !f->outline_font) return 0;
  *static_cast<qel_font*>(argument) = *f->outline_font;
  return 1;
}

int fontobj_get_char_code(object* self, void* sender, void* argument, void*) {
  font* f = self_of(self);
  int* code = static_cast<int*>(argument);
  if (!code) return 0;
  *code = -1;
  const char* name = static_cast<const char*>(sender);
  if (!name || !f->outline_font || !f->outline_font->names) return 0;
  for (int i = 0; i < 256; ++i)
    if (std::strncmp(f->outline_font->names->entries[i], name, 64) == 0) {
      *code = i + f->outline_font->first_code;
      break;
    }
  return 0;
}

}  // namespace orvane
