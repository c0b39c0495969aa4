// The outline font file ("<path>.kfnt"), read and written here.
// Big-endian throughout; reals are IEEE doubles (vertices: floats); the
// 32-bit words marked "presence" only say whether an array follows.
//
// Header, 344 bytes:
//   OFFSET SIZE CONTENT
//        0  256 font name (unused by the reader: the font takes its path)
//      256    2 reserved1 (s16)          258    2 reserved2 (s16)
//      260    4 reserved3 (32-bit)
//      264   48 font extent: xmin ymin zmin xmax ymax zmax (6 doubles)
//      312    2 first code (s16)         314    2 last code (s16)
//      316    2 character count (s16)    318    2 padding
//      320    4 character array word (ignored)
//      324    4 reserved4                328    4 reserved, ignored
//      332    4 name table presence (the reader tries a table in any case)
//      336    2 reserved5 (s16)          338    2 reserved6 (s16)
//      340    4 padding
//
// Then, per character in code order, a 152-byte record:
//   OFFSET SIZE CONTENT
//        0    4 ignored
//        4    4 vertex array presence     8    2 vertex count (s16)
//       12    4 loop array presence      16    2 loop array length (s16)
//       20    4 point array presence     24    2 point count (s16)
//       28    4 operation presence       32    2 operation count (s16)
//       36    4 ignored                  40    2 tmesh length (read, then 0)
//       48   48 character extent (6 doubles)
//       96   24 advance vector x y z (3 doubles)
//      120   24 the three further metrics (3 doubles)
//      144    8 ignored
//   (10, 18, 26, 34: 2 bytes padding each; 42: 6 bytes)
// followed by its present arrays, in this order:
//   loops       loop array length x s16
//   vertices    vertex count x 12 bytes (x y z floats)
//   operations  operation count x s16
//   points      point count x 4 bytes (x y, s16 each)
//
// After the last character: the name table, 256 entries of 64 bytes, when
// the font has one (accepted when at least one whole entry is there).
#include "geometry/font.h"
#include "geometry/font_reader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace orvane {

namespace {

// Big-endian field reading from a byte block already read whole.
uint16_t get_u16(const unsigned char* p) { return uint16_t((p[0] << 8) | p[1]); }
// Reinterprets the 16 bits as two's complement: the bytes FF FE give 0xFFFE, which becomes -2, the
// value of op_line_to.
int16_t get_s16(const unsigned char* p) { return int16_t(get_u16(p)); }
// Each byte is widened to uint32_t before it is shifted. Left as a promoted int, a first byte of
// 0x80 or more shifted by 24 would run into the sign bit.
uint32_t get_u32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
float get_f32(const unsigned char* p) {
  uint32_t bits = get_u32(p);
  float f;
  // Copies the bit pattern; a cast from bits to float would convert the number instead.
  std::memcpy(&f, &bits, 4);
  return f;
}
double get_f64(const unsigned char* p) {
  // The first four bytes are the high half, so the value comes out the same whatever the host's
  // byte order.
  uint64_t bits = (uint64_t(get_u32(p)) << 32) | get_u32(p + 4);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

// Big-endian field writing into a byte buffer.
struct out_buffer {
  std::vector<unsigned char> bytes;
  void u8(unsigned v) { bytes.push_back(static_cast<unsigned char>(v)); }
  // High byte first. The wider writers are all built on this one, so the file's byte order is
  // decided here.
  void u16(uint16_t v) {
    u8(v >> 8);
    u8(v & 0xff);
  }
  void s16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v >> 16));
    u16(static_cast<uint16_t>(v & 0xffff));
  }
  void f32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    u32(bits);
  }
  void f64(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    u32(static_cast<uint32_t>(bits >> 32));
    u32(static_cast<uint32_t>(bits & 0xffffffffu));
  }
  void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
  // n must be at least 1. With n = 256 and the name "ab", two bytes are copied and 254 zeros
  // follow; a longer name is cut to 255 bytes so that a NUL still fits.
  void text(const char* s, size_t n) {
    // A fixed field: NUL-padded, always terminated.
    size_t len = strnlen(s, n - 1);
    bytes.insert(bytes.end(), s, s + len);
    zeros(n - len);
  }
  // Hands the collected bytes to the file in one write and empties the buffer for the next record,
  // even after a failed write. An empty buffer counts as success.
  bool flush(std::FILE* f) {
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    bytes.clear();
    return ok;
  }
};

// Presence words: pointers are 64 bits here, so write a flag, never a
// truncated address (which could read as absent).
uint32_t presence(const void* p) { return p ? 1u : 0u; }

// A short read is a failure, whether it comes from the end of the file or an error. Zero bytes
// succeed without touching the file.
bool read_exact(std::FILE* f, unsigned char* buffer, size_t n) {
  return n == 0 || std::fread(buffer, 1, n, f) == n;
}

// Memory comes from calloc because the font's arrays are released with std::free. No constructor
// runs, so T must be a plain type for which all-zero bytes are a usable start. A count of zero
// gives null.
template <typename T>
T* zero_alloc(size_t n) {
  return n ? static_cast<T*>(std::calloc(n, sizeof(T))) : nullptr;
}

// A count of zero is a success with *out null, which the caller turns into a zero count. On a
// short read *out is null too, so a failed character holds no half-filled array. On success the
// caller owns the array.
bool read_s16_array(std::FILE* f, int16_t count, int16_t** out) {
  *out = nullptr;
  if (count <= 0) return true;
  std::vector<unsigned char> raw(size_t(count) * 2);
  if (!read_exact(f, raw.data(), raw.size())) return false;
  int16_t* a = zero_alloc<int16_t>(count);
  for (int i = 0; i < count; ++i) a[i] = get_s16(&raw[2 * i]);
  *out = a;
  return true;
}

bool read_vertex_array(std::FILE* f, int16_t count, vector** out) {
  *out = nullptr;
  if (count <= 0) return true;
  // The file's vertex is 12 bytes whatever the size or byte order of vector in memory, so the
  // block is read raw and converted field by field.
  std::vector<unsigned char> raw(size_t(count) * 12);
  if (!read_exact(f, raw.data(), raw.size())) return false;
  vector* a = zero_alloc<vector>(count);
  for (int i = 0; i < count; ++i) {
    a[i].x = get_f32(&raw[12 * i]);
    a[i].y = get_f32(&raw[12 * i + 4]);
    a[i].z = get_f32(&raw[12 * i + 8]);
  }
  *out = a;
  return true;
}

bool read_point_array(std::FILE* f, int16_t count, font_point** out) {
  *out = nullptr;
  if (count <= 0) return true;
  std::vector<unsigned char> raw(size_t(count) * 4);
  if (!read_exact(f, raw.data(), raw.size())) return false;
  font_point* a = zero_alloc<font_point>(count);
  for (int i = 0; i < count; ++i) {
    // Each point is two s16 values, x then y: point 3 starts at byte 12, with its y at byte 14.
    a[i].x = get_s16(&raw[4 * i]);
    a[i].y = get_s16(&raw[4 * i + 2]);
  }
  *out = a;
  return true;
}

}  // namespace

// Replays the operations and counts the points they use, without drawing. A move and a curve use 1
// + 3 = 4 points, so with a point_count of 3 the curve makes the result false. The caller must
// make sure ops is not null when op_count is above zero.
bool character_ops_valid(const character* c) {
  int cursor = 0;
  bool moved = false;
  for (int i = 0; i < c->op_count; ++i) {
    switch (c->ops[i]) {
      // A move is itself a point. Once seen, it stays in force for the whole character: a line
      // after a close path is accepted without a new move.
      case op_move_to:
        moved = true;
        cursor += 1;
        break;
      case op_line_to:
        if (!moved) return false;
        cursor += 1;
        break;
      case op_curve_to:
        if (!moved) return false;
        cursor += 3;
        break;
      // Either closing operation ends the character, so whatever follows it in the array is not
      // examined.
      case op_close_path_and_character:
      case op_close_character:
        return cursor <= c->point_count;
      // op_close_path and unknown codes use no points and are passed over.
      default:
        break;
    }
    if (cursor > c->point_count) return false;
  }
  return true;
}

namespace {

// Undoes a partly read font. It relies on the record and its characters having been zero-filled:
// characters not yet reached hold null pointers, which free accepts. A caller's own record is
// cleared rather than freed, so that it keeps no dangling pointers.
void fail_read(qel_font* font, bool allocated) {

  if (font->chars) {
    for (int i = 0; i < font->char_count; ++i) free_character_arrays(&font->chars[i]);
    std::free(font->chars);
  }
  std::free(font->names);
  if (allocated)
    std::free(font);
  else
    std::memset(font, 0, sizeof(*font));
}

}  // namespace

void free_character_arrays(character* c) { free_character_records(c); }

// Builds the outline in font units: a move to (0, 0), three lines, and a close path that supplies
// the fourth side. Only the x advance is set; the extent and the rest of the advance stay as they
// were.
font_point* add_square_char(character* c) {
  // The first corner is (0, 0) simply because calloc clears it.
  font_point* p = static_cast<font_point*>(std::calloc(4, sizeof(font_point)));
  p[1] = {500, 0};
  p[2] = {500, 500};
  p[3] = {0, 500};
  int16_t* ops = static_cast<int16_t*>(std::calloc(6, sizeof(int16_t)));
  const int16_t square_ops[6] = {op_move_to, op_line_to, op_line_to, op_line_to, op_close_path,
                                 op_close_character};
  std::memcpy(ops, square_ops, sizeof(square_ops));
  // The old pointers are overwritten, not freed, so the caller must release any points and ops
  // beforehand. The returned array still belongs to the character.
  c->points = p;
  c->point_count = 4;
  c->ops = ops;
  c->op_count = 6;
  c->advance.x = 500.0f;
  return p;
}

// Reads on from the current file position. With 130 bytes left, two entries are whole and the
// third gets only 2 bytes, so it is blanked and the loop ends; the other entries are already empty
// from the zeroed allocation.
void read_char_name_table(std::FILE* file, char_name_table** out) {
  *out = nullptr;
  char_name_table* t = zero_alloc<char_name_table>(1);
  int entries = 0;
  for (; entries < 256; ++entries) {
    if (std::fread(t->entries[entries], 1, 64, file) != 64) {
      std::memset(t->entries[entries], 0, 64);
      break;
    }
    // Overwrites the last byte even when the file filled it, so a name has at most 63 characters.
    t->entries[entries][63] = '\0';
  }
  if (entries == 0) {
    std::free(t);
    return;
  }
  *out = t;
}

// Each entry goes through a zeroed copy that takes 63 bytes, so the 64th written is a NUL whatever
// the table holds. A result below 256 means a write failed.
int write_char_name_table(std::FILE* file, const char_name_table* table) {
  int written = 0;
  for (int i = 0; i < 256; ++i) {
    char entry[64] = {};
    std::memcpy(entry, table->entries[i], 63);
    if (std::fwrite(entry, 1, 64, file) != 64) break;
    ++written;
  }
  return written;
}

qel_font* read_vorn_font(const char* path, qel_font* font) { return read_font_file(path, font, false); }

// Header first, then each character with its arrays, then the names: the file is read strictly
// forward, with no seeking. Once the record has been set up, every failure closes the file and
// goes through fail_read.
qel_font* read_font_file(const char* path, qel_font* font, bool flat) {
  if (!path) return nullptr;
  size_t path_length = std::strlen(path);
  // sizeof does not evaluate its operand, so this is valid with a null font. The longest path
  // accepted is 255 bytes, leaving room for the NUL.
  if (path_length >= sizeof(font->name)) return nullptr;  // the name field could not hold it
  std::string file_name = std::string(path) + ".kfnt";
  std::FILE* f = std::fopen(file_name.c_str(), "rb");
  if (!f) return nullptr;

  bool allocated = false;
  if (!font) {
    font = zero_alloc<qel_font>(1);
    allocated = true;
  } else {
    // Arrays the record already pointed to are not freed here; the caller must have released them.
    // The path must not point into this record, since it is copied into the name after this
    // clearing. The returns above leave the record untouched.
    std::memset(font, 0, sizeof(*font));
  }

  unsigned char h[vorn_header_size];
  if (!read_exact(f, h, sizeof(h))) {
    std::fclose(f);
    fail_read(font, allocated);
    return nullptr;
  }
  font->reserved1 = get_s16(h + 256);
  font->reserved2 = get_s16(h + 258);
  font->reserved3 = get_u32(h + 260);
  // Walks the extent as six consecutive floats, so its members must stay adjacent and in the
  // file's order, minimum before maximum. Each double is narrowed to float.
  float* e = &font->extent.min_x;
  for (int i = 0; i < 6; ++i) e[i] = float(get_f64(h + 264 + 8 * i));
  font->first_code = get_s16(h + 312);
  font->last_code = get_s16(h + 314);
  int count = get_s16(h + 316);
  font->reserved4 = get_u32(h + 324);
  font->reserved5 = get_s16(h + 336);
  font->reserved6 = get_s16(h + 338);
  std::memcpy(font->name, path, path_length + 1);

  // Consumers index chars by code - first_code over first_code..last_code.
  int span = int(font->last_code) - int(font->first_code) + 1;
  // Codes 32 to 126 give a span of 95, and the count must be exactly that. A last code one below
  // the first gives a span of 0, an empty font, which is accepted.
  if (count < 0 || span < 0 || count != span) {
    std::fclose(f);
    fail_read(font, allocated);
    return nullptr;
  }
  font->char_count = int16_t(count);
  // The zero fill matters: fail_read may walk all these records before they have been read. An
  // empty font gets a null array.
  font->chars = zero_alloc<character>(count);

  for (int i = 0; i < count; ++i) {
    character* c = &font->chars[i];
    unsigned char r[vorn_character_size];
    bool ok = read_exact(f, r, sizeof(r));
    if (ok) {
      c->font = font;
      // Counts are held in locals and reach the character only after their array has been read, so
      // a failed read never leaves a count without its array.
      int16_t vertex_count = get_s16(r + 8);
      int16_t loop_length = get_s16(r + 16);
      int16_t point_count = get_s16(r + 24);
      int16_t op_count = get_s16(r + 32);
      bool has_vertices = get_u32(r + 4) != 0, has_loops = get_u32(r + 12) != 0;
      bool has_points = get_u32(r + 20) != 0, has_ops = get_u32(r + 28) != 0;
      // A negative count rejects the whole file, even where the presence word says the array is
      // absent.
      if (vertex_count < 0 || loop_length < 0 || point_count < 0 || op_count < 0) ok = false;
      float* ce = &c->extent.min_x;
      for (int k = 0; k < 6; ++k) ce[k] = float(get_f64(r + 48 + 8 * k));
      c->advance = {float(get_f64(r + 96)), float(get_f64(r + 104)), float(get_f64(r + 112))};
      for (int k = 0; k < 3; ++k) c->metrics[k] = float(get_f64(r + 120 + 8 * k));
      // An array the file does not carry leaves its count at zero, so no
      // consumer walks a missing array.
      if (ok && has_loops) {
        // The arrays carry no markers, so they must be read in the order stored: loops, vertices,
        // operations, points. That differs from the order of their fields in the record, and
        // swapping two reads would shift everything after them.
        ok = read_s16_array(f, loop_length, &c->loops);
        c->loop_length = c->loops ? loop_length : 0;
      }
      if (ok && has_vertices) {
        ok = read_vertex_array(f, vertex_count, &c->vertices);
        c->vertex_count = c->vertices ? vertex_count : 0;
      }
      if (ok && has_ops) {
        ok = read_s16_array(f, op_count, &c->ops);
        c->op_count = c->ops ? op_count : 0;
      }
      if (ok && has_points) {
        ok = read_point_array(f, point_count, &c->points);
        c->point_count = c->points ? point_count : 0;
      }
    }
    if (!ok) {
      std::fclose(f);
      fail_read(font, allocated);
      return nullptr;
    }
    // Only the low byte decides the special cases, so in a wide font code 288 (256 + 32) is
    // treated like code 32. The message below prints the full code.
    int code = (font->first_code + i) & 0xff;
    // A bad outline does not fail the font. Both arrays are dropped, and the next test then puts
    // the square in their place, except for the codes allowed to be blank.
    if (c->ops && c->points && !character_ops_valid(c)) {
      std::fprintf(stderr, "font error [bad outline for code %d]\n", font->first_code + i);
      std::free(c->ops);
      std::free(c->points);
      c->ops = nullptr;
      c->points = nullptr;
      c->op_count = c->point_count = 0;
    }
    // An outline needs both arrays. Codes 32 and 13 may lack one, and so may code 10 when flat is
    // set; any other code gets the square so that it still shows something.
    if ((!c->ops || !c->points) && code != 32 && code != 13 && !(flat && code == 10)) {
      // The square replaces a lone op or point array, which would leak.
      std::free(c->ops);
      std::free(c->points);
      add_square_char(c);
    }
    // Code 13 takes up no room whatever the file says, though an outline it carries is kept.
    if (code == 13) {
      c->extent = {};
      c->advance = {};
      if (flat) c->metrics[0] = 0;
    }
    c->tmesh = nullptr;
    c->tmesh_length = 0;
  }

  // A missing table is no error: names stays null and the font is still returned.
  read_char_name_table(f, &font->names);
  if (span > 256 && !flat) std::printf("%d chars (More than 256 characters)\n", span);
  std::fclose(f);
  return font;
}

// The record is checked in full before the file is opened, because opening with "wb" empties an
// existing file. A write that fails later can leave a partial file behind.
int write_vorn_font(const vorn_font* record) {
  if (!record) return -1;
  // The same rule the reader applies, so a record that passes here is not refused on reading for
  // its code range.
  int span = int(record->last_code) - int(record->first_code) + 1;
  if (record->char_count < 0 || record->char_count != span ||
      (record->char_count > 0 && !record->chars))
    return -1;
  for (int i = 0; i < record->char_count; ++i) {
    // Only arrays that are present have their counts checked; for a null array the count field is
    // ignored and written as 0.
    const vorn_font_character& c = record->chars[i];
    if ((c.vertices && c.vertex_count < 0) || (c.loops && c.loop_length < 0) ||
        (c.points && c.point_count < 0) || (c.ops && c.op_count < 0))
      return -1;
  }
  // The name may fill all 256 bytes without a NUL, so the length is bounded by the field.
  std::string file_name = std::string(record->name, strnlen(record->name, sizeof(record->name))) + ".kfnt";
  std::FILE* f = std::fopen(file_name.c_str(), "wb");
  if (!f) return -1;

  out_buffer b;
  b.text(record->name, 256);
  b.s16(record->reserved1);
  b.s16(record->reserved2);
  b.u32(record->reserved3);
  for (double d : record->extent) b.f64(d);
  b.s16(record->first_code);
  b.s16(record->last_code);
  b.s16(record->char_count);
  b.zeros(2);
  b.u32(presence(record->chars));
  b.u32(record->reserved4);
  b.u32(record->reserved328);
  b.u32(presence(record->names));
  b.s16(record->reserved5);
  b.s16(record->reserved6);
  b.zeros(4);
  bool ok = b.flush(f);

  // One write per character: the buffer takes the 152-byte record and its arrays, then is flushed.
  // The first failed write ends the loop.
  for (int i = 0; ok && i < record->char_count; ++i) {
    const vorn_font_character& c = record->chars[i];
    b.u32(c.unused0);
    b.u32(presence(c.vertices));
    b.s16(c.vertices ? c.vertex_count : 0);
    b.zeros(2);
    b.u32(presence(c.loops));
    b.s16(c.loops ? c.loop_length : 0);
    b.zeros(2);
    b.u32(presence(c.points));
    b.s16(c.points ? c.point_count : 0);
    b.zeros(2);
    b.u32(presence(c.ops));
    b.s16(c.ops ? c.op_count : 0);
    b.zeros(2);
    b.u32(c.unused36);
    b.s16(c.tmesh_length);
    // Six bytes bring the offset from 42 to 48, where the reader expects the extent.
    b.zeros(6);
    for (double d : c.extent) b.f64(d);
    for (double d : c.advance) b.f64(d);
    for (double d : c.metrics) b.f64(d);
    b.zeros(8);
    // The order here must match the reader's: loops, vertices, operations, points.
    if (c.loops)
      for (int k = 0; k < c.loop_length; ++k) b.s16(c.loops[k]);
    if (c.vertices)
      for (int k = 0; k < c.vertex_count; ++k) {
        b.f32(c.vertices[k].x);
        b.f32(c.vertices[k].y);
        b.f32(c.vertices[k].z);
      }
    if (c.ops)
      for (int k = 0; k < c.op_count; ++k) b.s16(c.ops[k]);
    if (c.points)
      for (int k = 0; k < c.point_count; ++k) {
        b.s16(c.points[k].x);
        b.s16(c.points[k].y);
      }
    ok = b.flush(f);
  }
  if (ok && record->names) ok = write_char_name_table(f, record->names) == 256;
  // The file is closed on failure as well. The result of closing counts because buffered bytes may
  // only reach the disk then, and that can fail.
  int closed = std::fclose(f);
  return ok && closed == 0 ? 0 : -1;
}

// Has the shape of the outline font file, but extents, advances and metrics are floats instead of
// doubles: the header takes 316 bytes and each character record 104. Of the arrays, only loops and
// vertices follow a record; points, operations, tmesh and triangles appear just as flags and,
// where they have one, counts.
int write_qel_font(const qel_font* font) {
  if (!font) return -1;
  std::string file_name = std::string(font->name, strnlen(font->name, sizeof(font->name))) + ".qfnt";
  std::FILE* f = std::fopen(file_name.c_str(), "wb");
  if (!f) return -1;
  out_buffer b;
  b.text(font->name, 256);
  b.s16(font->reserved1);
  b.s16(font->reserved2);
  b.u32(font->reserved3);
  const float* e = &font->extent.min_x;
  for (int i = 0; i < 6; ++i) b.f32(e[i]);
  b.s16(font->first_code);
  b.s16(font->last_code);
  b.s16(font->char_count);
  b.zeros(2);
  b.u32(presence(font->chars));
  b.u32(font->reserved4);
  b.u32(font->spare);
  b.u32(presence(font->names));
  b.s16(font->reserved5);
  b.s16(font->reserved6);
  bool ok = b.flush(f);
  for (int i = 0; ok && font->chars && i < font->char_count; ++i) {
    const character& c = font->chars[i];
    b.u32(presence(c.font));
    b.u32(presence(c.vertices));
    b.s16(c.vertex_count);
    b.zeros(2);
    b.u32(presence(c.loops));
    b.s16(c.loop_length);
    b.zeros(2);
    b.u32(presence(c.points));
    b.s16(c.point_count);
    b.zeros(2);
    b.u32(presence(c.ops));
    b.s16(c.op_count);
    b.zeros(2);
    b.u32(presence(c.tmesh));
    b.s16(c.tmesh_length);
    b.zeros(2);
    const float* ce = &c.extent.min_x;
    for (int k = 0; k < 6; ++k) b.f32(ce[k]);
    b.f32(c.advance.x);
    b.f32(c.advance.y);
    b.f32(c.advance.z);
    for (float m : c.metrics) b.f32(m);
    b.u32(presence(c.triangles));
    // A function pointer does not convert implicitly to const void*, so the flag is written out
    // here instead of going through presence.
    b.u32(c.draw_fn ? 1u : 0u);
    b.s16(c.self_intersecting);
    b.zeros(2);
    if (c.loops)
      for (int k = 0; k < c.loop_length; ++k) b.s16(c.loops[k]);
    if (c.vertices)
      for (int k = 0; k < c.vertex_count; ++k) {
        b.f32(c.vertices[k].x);
        b.f32(c.vertices[k].y);
        b.f32(c.vertices[k].z);
      }
    ok = b.flush(f);
  }
  int closed = std::fclose(f);
  return ok && closed == 0 ? 0 : -1;
}

void print_qel_font(const qel_font* font) {
  if (!font) return;
  for (int i = 0; i < font->char_count; ++i) {
    const character& c = font->chars[i];
    // The table is indexed by position, not by code, and has 256 entries; characters beyond it
    // print an empty name.
    const char* name = (font->names && i < 256) ? font->names->entries[i] : "";
    std::printf("====================== %s (%d) =============\n", name, font->first_code + i);
    std::printf("extent %f %f  %f %f\n", c.extent.min_x, c.extent.min_y, c.extent.max_x, c.extent.max_y);
    if (!c.ops || !c.points) continue;
    int p = 0;
    // Tested before each group of points is read, so a list that asks for more than the array
    // holds ends the listing for that character. With 4 points and p at 2, a curve is refused
    // because 2 + 3 is 5.
    auto point_ok = [&](int n) { return p + n <= c.point_count; };
    for (int k = 0; k < c.op_count; ++k) {
      int16_t op = c.ops[k];
      if (op == op_move_to || op == op_line_to) {
        if (!point_ok(1)) break;
        std::printf(op == op_move_to ? "move to %d %d\n" : "line to %d %d\n", c.points[p].x, c.points[p].y);
        p += 1;
      } else if (op == op_curve_to) {
        if (!point_ok(3)) break;
        std::printf("curve to %d %d %d %d %d %d\n", c.points[p].x, c.points[p].y, c.points[p + 1].x,
                    c.points[p + 1].y, c.points[p + 2].x, c.points[p + 2].y);
        p += 3;
      } else if (op == op_close_path) {
        std::printf("close path\n");
      } else if (op == op_close_path_and_character) {
        std::printf("close path and character\n");
        // Leaves the loop over operations, since this is an if chain and not a switch; the next
        // character follows.
        break;
      } else if (op == op_close_character) {
        std::printf("close character\n");
        break;
      }
    }
  }
}

// Characters that pointed back to the source font point to the copy instead, and the triangles
// borrow the copied vertices.
qel_font* copy_qel_font(const qel_font* font) { return copy_font_records(font); }

// Frees the record itself along with its contents, so it must be given a heap font, such as one
// read with a null font argument, and not a record the caller holds by value. Null is accepted.
void destroy_qel_font(qel_font* font) { destroy_font_records(font); }

}  // namespace orvane
