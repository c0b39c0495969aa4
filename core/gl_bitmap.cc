// The bitmap table of named UI pictures, their ".icn" files, and the
// frame-buffer switches of a window.
//
// ".icn" layout, every integer big-endian, no magic, no gaps:
//   OFFSET  SIZE            CONTENT
//   0       4               width in pixels, signed 32-bit, 1-32767
//   4       4               height in pixels, signed 32-bit, 1-32767
//   8       4 x w x h       pixels 0xAABBGGRR, bottom row first, left to right

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/gl.h"
#include "core/program_files.h"
#include "core/truth.h"
#include "platform/gfx/gfx.h"

namespace orvane {

// A slot is free while its name holds the marker, named once gl_ind_bitmap claims it, and loaded
// once gl_load_bitmap sets bits. gl_init_bitmap_table must run before names are looked up, because
// it writes the markers.
bitmap_entry bitmap_table[kBitmapCount];

namespace {

constexpr const char* kFreeName = "xxx";
constexpr long kHeaderSize = 8;

// Both blocks come from calloc, so they go back through std::free. A picture whose pixels were
// never read has a null pixel pointer, which free accepts.
void free_bitmap(bitmap* b) {
  if (!b) return;
  std::free(b->pixels);
  std::free(b);
}

bool valid_number(int number) { return number >= 0 && number < kBitmapCount; }

// Shifting single bytes gives the same result on any host byte order: 00 00 01 00 reads as 256. A
// short read returns false and leaves *out alone.
bool read_be32(std::FILE* f, uint32_t* out) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, f) != 4) return false;
  *out = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
  return true;
}

bool write_be32(std::FILE* f, uint32_t v) {
  const unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
  return std::fwrite(b, 1, 4, f) == 4;
}

std::string icon_path(const char* name) {
  std::string path = setting_or_program_directory("ICON_DIR", "icons", "/usr/IRIS/qel/icon");
  path += '/';
  path += name;
  path += ".icn";
  return path;
}

}  // namespace

void gl_init_bitmap_table() {
  // A toolkit started again frees the pictures the last start loaded.
  for (int i = 0; i < kBitmapCount; ++i) {
    std::snprintf(bitmap_table[i].name, kBitmapNameSize, "%s", kFreeName);
    free_bitmap(bitmap_table[i].bits);
    bitmap_table[i].bits = nullptr;
    bitmap_table[i].number = static_cast<int16_t>(i);
  }
}

// Names and numbers stay, so a later gl_load_bitmap with the same number reads the file again.
// Pointers it handed out earlier are dead after this call.
void gl_free_bitmap_table() {
  for (bitmap_entry& e : bitmap_table) {
    free_bitmap(e.bits);
    e.bits = nullptr;
  }
}

// Returns the slot of a known name or claims a free one, and gives -1 for a null name or a full
// table. No file is read here; gl_load_bitmap does that.
int gl_ind_bitmap(const char* name) {
  if (!name) return -1;
  // Names are kept to 31 characters, so compare what the table can hold.
  char key[kBitmapNameSize];
  std::snprintf(key, sizeof key, "%s", name);
  for (int i = 0; i < kBitmapCount; ++i)
    if (std::strcmp(bitmap_table[i].name, key) == 0) return i;
  // Free slots are tried after the whole table has been searched, so one name cannot take two
  // slots.
  for (int i = 0; i < kBitmapCount; ++i)
    if (std::strcmp(bitmap_table[i].name, kFreeName) == 0) {
      std::snprintf(bitmap_table[i].name, kBitmapNameSize, "%s", key);
      return i;
    }
  return -1;
}

// The header was trusted before: sizes are now checked against 1-32767 and
// against the file's length before anything is allocated.
int gl_read_icon_from_file(int number) {
  // The entry needs its bitmap struct beforehand, which gl_load_bitmap allocates. For a picture
  // already loaded, this reads the file again and replaces the pixels.
  if (!valid_number(number) || !bitmap_table[number].bits) return 0;
  bitmap* b = bitmap_table[number].bits;
  const std::string path = icon_path(bitmap_table[number].name);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  uint32_t w = 0, h = 0;
  bool ok = read_be32(f, &w) && read_be32(f, &h);
  // The signed view turns a header word such as 0xFFFFFFFF into -1, which the range check then
  // refuses.
  const int32_t width = static_cast<int32_t>(w), height = static_cast<int32_t>(h);
  ok = ok && width >= 1 && width <= 32767 && height >= 1 && height <= 32767;
  long size = -1;
  // If the seek fails, size stays -1 and the length check below rejects the file.
  if (ok && std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  // Only sizes already in range: far negative ones overflow the product.
  const long long need = ok ? kHeaderSize + 4LL * width * height : 0;
  // A 16 x 16 picture needs 8 + 4 x 256 = 1032 bytes. A longer file passes and its extra bytes are
  // ignored. The seek returns to the first pixel after the jump to the end.
  ok = ok && size >= 0 && static_cast<long long>(size) >= need &&
       std::fseek(f, kHeaderSize, SEEK_SET) == 0;
  uint32_t* pixels = nullptr;
  if (ok) {
    pixels = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(width) * height, sizeof(uint32_t)));
    ok = pixels != nullptr;
  }
  for (long long i = 0; ok && i < static_cast<long long>(width) * height; ++i)
    ok = read_be32(f, &pixels[i]);
  std::fclose(f);
  if (!ok) {
    std::free(pixels);
    return 0;
  }
  // The old pixels go only after the new ones are complete, so a failed read leaves the entry as
  // it was.
  std::free(b->pixels);
  b->width = static_cast<int16_t>(width);
  b->height = static_cast<int16_t>(height);
  b->pixels = pixels;
  return kTrue;
}

// The table owns the returned picture, so callers must not free it. Later calls return the same
// pointer without touching the file.
bitmap* gl_load_bitmap(int number) {
  if (!valid_number(number)) return nullptr;
  bitmap_entry& e = bitmap_table[number];
  if (e.bits) return e.bits;
  e.bits = static_cast<bitmap*>(std::calloc(1, sizeof(bitmap)));
  if (!e.bits) return nullptr;
  // On failure bits goes back to null, so the next call tries the file again instead of returning
  // an empty picture.
  if (!gl_read_icon_from_file(number)) {
    free_bitmap(e.bits);
    e.bits = nullptr;
  }
  return e.bits;
}

// Draws a picture that is already loaded and does nothing otherwise; it does not load one itself.
void gl_draw_bitmap(int number, int x, int y) {
  if (!valid_number(number) || !bitmap_table[number].bits) return;
  const bitmap* b = bitmap_table[number].bits;
  const size_t n = static_cast<size_t>(b->width) * b->height;
  std::string bytes(n * 4, '\0');
  for (size_t i = 0; i < n; ++i)
    gfx::abgr_bytes(b->pixels[i], reinterpret_cast<uint8_t*>(&bytes[4 * i]));
  // The corners are inclusive, hence the -1: a picture 16 wide drawn at x = 10 ends at 25.
  gfx::lrectwrite(x, y, x + b->width - 1, y + b->height - 1,
                  reinterpret_cast<const uint8_t*>(bytes.data()));
}

int gl_save_icon_to_file(const bitmap* b, const char* path) {
  // Bad input is refused before fopen, because mode "wb" would empty a file already at that path.
  if (!b || !path || b->width < 1 || b->height < 1 || !b->pixels) return 0;
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  bool ok = write_be32(f, static_cast<uint32_t>(b->width)) && write_be32(f, static_cast<uint32_t>(b->height));
  const long long n = static_cast<long long>(b->width) * b->height;
  for (long long i = 0; ok && i < n; ++i) ok = write_be32(f, b->pixels[i]);
  // The file is closed even after a failed write, to release the handle. Buffered data may reach
  // the disk only now, so the result of fclose counts too.
  const int closed = std::fclose(f);
  // A short write is reported, not passed off as a clean close.
  return ok ? closed : EOF;
}

// The name is used as a path as it stands; the icon directory that loading uses is not put in
// front.
int gl_save_bitmap(const bitmap* b, const char* name) {
  if (!b || !name) return 0;
  return gl_save_icon_to_file(b, (std::string(name) + ".icn").c_str());
}

void make_bg1() {}
void make_bg2() {}
void make_bg3() {}

int gl_inq_buffer_mode() {
  const int mode = gfx::getdisplaymode();
  return (mode == gfx::DMDOUBLE || mode == gfx::DMRGBDOUBLE) ? 1 : 0;
}

// Same test as gl_inq_buffer_mode, but true is 255 here and 1 there.
int gl_inq_double_buffer() {
  const int mode = gfx::getdisplaymode();
  return (mode == gfx::DMDOUBLE || mode == gfx::DMRGBDOUBLE) ? 255 : 0;
}

void gl_double_buffer(int window, int on) {
  const int mode = gfx::getdisplaymode();
  gl_set_win(window);
  const bool single = mode == gfx::DMSINGLE || mode == gfx::DMRGB;
  const bool dbl = mode == gfx::DMDOUBLE || mode == gfx::DMRGBDOUBLE;
  // Only the low 16 bits of on count, so 0x10000 means off. A window already in the wanted mode is
  // left alone.
  if ((on & 0xFFFF) && single) {
    gfx::doublebuffer();
    gfx::gconfig();
    // Both buffers are opened for writing, so drawing lands in the visible one as well as the
    // hidden one.
    gfx::frontbuffer(true);
    gfx::backbuffer(true);
  } else if (!(on & 0xFFFF) && dbl) {
    gfx::singlebuffer();
    gfx::gconfig();
  }
}

void gl_flip_buffers() { gfx::swapbuffers(); }

// Bits 1 and 2 turn the back buffer on and off, bits 4 and 8 the front one. On wins if both are
// set, and a pair with neither bit leaves its buffer unchanged. Mask 6 is 2 + 4: back off, front
// on.
void gl_set_the_planes(int mask) {
  if (mask & 1)
    gfx::backbuffer(true);
  else if (mask & 2)
    gfx::backbuffer(false);
  if (mask & 4)
    gfx::frontbuffer(true);
  else if (mask & 8)
    gfx::frontbuffer(false);
}

int gl_get_buffer_planes() { return gfx::getbuffer(); }

}  // namespace orvane
