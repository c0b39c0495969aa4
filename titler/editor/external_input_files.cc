/*
 * Reads and writes the binary pieces of the external character format: names in fixed fields,
 * 32-bit counts and ids, and outlines made of 16-bit values. Larger readers are built from smaller
 * ones and stop at the first failure, leaving a reason for the caller to report; the output may
 * then be partly filled and must not be used. Counts come from outside, so they are checked for
 * sign, and the 32-bit ones against the bytes left, before memory is sized by them. The last
 * function turns a body that was read into a character's own arrays.
 */
#include "titler/editor/external_input_files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "formats/file_io.h"

namespace orvane {

namespace {

// Bytes left after the file's position, or the largest count when that
// cannot be known (a stream): reads then find a short file themselves.
int64_t bytes_left(std::FILE* f) {
  // A 100-byte file read up to byte 40 gives 60, and a position at or past the end gives 0.
  struct stat st {};
  const int fd = fileno(f);
  const long at = std::ftell(f);
  if (fd < 0 || at < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::numeric_limits<int64_t>::max();
  return st.st_size > at ? st.st_size - at : 0;
}

// The output is assigned even when the read fails, so callers must look at the result before using
// it.
int read_int16(std::FILE* f, int16_t* out) {
  BigReader r{f};
  *out = static_cast<int16_t>(r.s16());
  return r.ok ? 0 : -1;
}

int write_int16(std::FILE* f, int16_t v) {
  BigWriter w{f};
  w.u16(static_cast<uint16_t>(v));
  return w.ok ? 0 : -1;
}

// Truncated toward zero, kept inside the field.
int16_t to_int16(float v) {
  // A NaN is the one value unequal to itself; it and values beyond the range must be caught first,
  // as converting them is undefined. 12.9 gives 12, -12.9 gives -12 and 40000 gives 32767.
  if (!(v == v)) return 0;
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return static_cast<int16_t>(v);
}

int refuse(std::string* why, const char* what) {
  if (why) *why = what;
  return -1;
}

// Each operation finds the points it takes, as the flattener requires.
bool ops_fit(const external_character_body& b) {
  // A temporary view that borrows the body's vectors for the check, so nothing is freed. The sizes
  // fit 16 bits because both were read from 16-bit counts.
  character c = {};
  c.points = const_cast<font_point*>(b.points.data());
  c.point_count = static_cast<int16_t>(b.points.size());
  c.ops = const_cast<int16_t*>(b.ops.data());
  c.op_count = static_cast<int16_t>(b.ops.size());
  return b.ops.empty() || character_ops_valid(&c);
}

int read_ids(std::FILE* f, int32_t n, std::vector<int32_t>* out, std::string* why) {
  if (n < 0) return refuse(why, "a negative count");
  // Multiplied in 64 bits: a count of 1073741824 makes 4294967296 bytes, which would overflow an
  // int32_t.
  if (static_cast<int64_t>(n) * 4 > bytes_left(f)) return refuse(why, "a count the file cannot hold");
  out->clear();
  for (int32_t i = 0; i < n; ++i) {
    int32_t v = 0;
    if (read_external_int32(f, &v)) return refuse(why, "a file shorter than its counts");
    out->push_back(v);
  }
  return 0;
}

}  // namespace

int read_external_int32(std::FILE* f, int32_t* out) {
  BigReader r{f};
  *out = static_cast<int32_t>(r.u32());
  return r.ok ? 0 : -1;
}

int read_external_name(std::FILE* f, char raw[kExternalNameSize], char name[kExternalNameSize]) {
  if (std::fread(raw, 1, kExternalNameSize, f) != kExternalNameSize) return -1;
  // raw keeps every byte as read, including those after a terminator, so it can be sent back
  // exactly. In name the last byte is forced to zero, which makes it a valid string even if the
  // field was full.
  std::memcpy(name, raw, kExternalNameSize);
  name[kExternalNameSize - 1] = '\0';
  return 0;
}

int read_external_body(std::FILE* f, external_character_body* out, std::string* why) {
  int16_t p = 0, q = 0;
  if (read_int16(f, &p)) return refuse(why, "a file shorter than its counts");
  if (p < 0) return refuse(why, "a negative point count");
  // No comparison with the file size is needed here, since a 16-bit count asks for at most 32767
  // points.
  out->points.resize(static_cast<size_t>(p));
  for (font_point& pt : out->points)
    if (read_int16(f, &pt.x) || read_int16(f, &pt.y)) return refuse(why, "a file shorter than its counts");
  if (read_int16(f, &q)) return refuse(why, "a file shorter than its counts");
  if (q < 0) return refuse(why, "a negative operation count");
  out->ops.resize(static_cast<size_t>(q));
  for (int16_t& op : out->ops)
    if (read_int16(f, &op)) return refuse(why, "a file shorter than its counts");
  if (read_int16(f, &out->advance_x) || read_int16(f, &out->advance_y))
    return refuse(why, "a file shorter than its counts");
  if (!ops_fit(*out)) return refuse(why, "operations that use points the character lacks");
  return 0;
}

int read_external_block_rest(std::FILE* f, int32_t n, external_character_block* out, std::string* why) {
  // All ids come before the first body. This call also refuses a negative n, which must happen
  // before the cast to size_t below would turn it into a huge size.
  if (read_ids(f, n, &out->ids, why)) return -1;
  out->bodies.assign(static_cast<size_t>(n), {});
  for (external_character_body& b : out->bodies)
    if (read_external_body(f, &b, why)) return -1;
  return 0;
}

int read_external_block(std::FILE* f, external_character_block* out, std::string* why) {
  char raw[kExternalNameSize];
  int32_t n = 0;
  if (read_external_name(f, raw, out->font_name) || read_external_int32(f, &n))
    return refuse(why, "a file shorter than its counts");
  return read_external_block_rest(f, n, out, why);
}

int read_external_section(std::FILE* f, external_section* out, std::string* why) {
  *out = {};
  int32_t n = 0, fonts = 0;
  if (read_external_int32(f, &n)) return refuse(why, "a section shorter than its counts");
  if (n < 0) return refuse(why, "a negative count");
  // Nothing follows a zero count, nor a zero font count further down; both leave an empty section
  // and count as success.
  if (n == 0) return 0;
  if (read_external_int32(f, &fonts)) return refuse(why, "a section shorter than its counts");
  if (fonts < 0) return refuse(why, "a negative font count");
  if (fonts == 0) return 0;
  if (static_cast<int64_t>(fonts) * kExternalNameSize > bytes_left(f))
    return refuse(why, "a font count the file cannot hold");
  for (int32_t i = 0; i < fonts; ++i) {
    char raw[kExternalNameSize], name[kExternalNameSize];
    if (read_external_name(f, raw, name)) return refuse(why, "a section shorter than its counts");
    out->fonts.emplace_back(name);
  }
  // Each character has a 4-byte id and a 4-byte font index ahead of the bodies, so three
  // characters need at least 24 bytes.
  if (static_cast<int64_t>(n) * 8 > bytes_left(f)) return refuse(why, "a count the file cannot hold");
  if (read_ids(f, n, &out->ids, why) || read_ids(f, n, &out->font_indices, why)) return -1;
  // The loader uses these to index its font mapping without a test of its own.
  for (int32_t index : out->font_indices)
    if (index < 0 || index >= fonts) return refuse(why, "a font index outside the section's fonts");
  out->bodies.assign(static_cast<size_t>(n), {});
  for (external_character_body& b : out->bodies)
    if (read_external_body(f, &b, why)) return -1;
  return 0;
}

int write_external_int32(std::FILE* f, int32_t v) {
  BigWriter w{f};
  w.u32(static_cast<uint32_t>(v));
  return w.ok ? 0 : -1;
}

int write_external_name(std::FILE* f, const char* name) {
  // The zeroed field pads a short name and ends a long one, which is cut to one byte less than the
  // field.
  char field[kExternalNameSize] = {};
  std::strncpy(field, name, kExternalNameSize - 1);
  return std::fwrite(field, 1, kExternalNameSize, f) == kExternalNameSize ? 0 : -1;
}

int write_external_answer(std::FILE* f, const char raw_name[kExternalNameSize], const std::vector<int32_t>& ids) {
  int r = write_external_int32(f, kExternalAnswer);
  r |= std::fwrite(raw_name, 1, kExternalNameSize, f) == kExternalNameSize ? 0 : -1;
  r |= write_external_int32(f, static_cast<int32_t>(ids.size()));
  for (int32_t id : ids) r |= write_external_int32(f, id);
  return r;
}

int write_external_body(std::FILE* f, const character& c) {
  // A missing array is written as a count of zero whatever its count says, so the counts match
  // what follows.
  const int16_t p = c.points ? c.point_count : 0, q = c.ops ? c.op_count : 0;
  int r = write_int16(f, p);
  for (int i = 0; i < p; ++i) r |= write_int16(f, c.points[i].x) | write_int16(f, c.points[i].y);
  r |= write_int16(f, q);
  for (int i = 0; i < q; ++i) r |= write_int16(f, c.ops[i]);
  r |= write_int16(f, to_int16(c.advance.x));
  r |= write_int16(f, to_int16(c.advance.y));
  return r;
}

void external_body_to_character(const external_character_body& b, character* c) {
  // The record must own its arrays from the malloc family, or have null there. Pointers and counts
  // are cleared next, so an empty body leaves null with zero and no stale pointer.
  std::free(c->points);
  std::free(c->ops);
  c->points = nullptr;
  c->ops = nullptr;
  c->point_count = c->op_count = 0;
  if (!b.points.empty()) {
    c->points = static_cast<font_point*>(std::calloc(b.points.size(), sizeof(font_point)));
    std::memcpy(c->points, b.points.data(), b.points.size() * sizeof(font_point));
    c->point_count = static_cast<int16_t>(b.points.size());
  }
  if (!b.ops.empty()) {
    c->ops = static_cast<int16_t*>(std::calloc(b.ops.size(), sizeof(int16_t)));
    std::memcpy(c->ops, b.ops.data(), b.ops.size() * sizeof(int16_t));
    c->op_count = static_cast<int16_t>(b.ops.size());
  }
  // The extent and the forms derived from the outline are not updated here; the caller has to
  // rebuild them.
  c->advance = {static_cast<float>(b.advance_x), static_cast<float>(b.advance_y), 0.0f};
}

}  // namespace orvane
