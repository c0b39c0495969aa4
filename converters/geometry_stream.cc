/*
 * Turns lines of the text stream into numbers, range-checks them and formats text for the
 * converters. The record parsers move a cursor along the line through parse_integer and
 * parse_float, which advance it only on success, so each field starts where the last one ended.
 * They work on the line they are given and hold no state between calls; the range checks and the
 * foreign-line report write their messages to the stream the caller passes.
 */
#include "converters/geometry_stream.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>
#include <vector>

namespace orvane {

namespace {

// One "%d" field. strtoll skips blanks and takes a sign as scanf does, and
// reports overflow where scanf would not.
bool parse_integer(const char** cursor, long long* value) {
  char* end = nullptr;
  // strtoll leaves errno alone on success, so an old ERANGE would otherwise make a good number
  // fail.
  errno = 0;
  long long v = std::strtoll(*cursor, &end, 10);
  if (end == *cursor || errno == ERANGE) return false;
  *cursor = end;
  *value = v;
  return true;
}

// One "%f" field.
bool parse_float(const char** cursor, float* value) {
  char* end = nullptr;
  float v = std::strtof(*cursor, &end);
  // Overflow such as 1e99 comes back as infinity, so this one test refuses it along with a written
  // inf or nan.
  if (end == *cursor || !std::isfinite(v)) return false;
  *cursor = end;
  *value = v;
  return true;
}

// The fields start after the record letter; callers have checked that there is one.
const char* fields_of(const std::string& line) { return line.c_str() + 1; }

}  // namespace

bool read_stream_line(std::istream& in, std::string& line) {
  return static_cast<bool>(std::getline(in, line));
}

bool parse_vertex_record(const std::string& line, stream_vertex_record* vertex) {
  if (line.empty()) return false;
  const char* p = fields_of(line);
  // Filled locally first, so a record that fails halfway leaves the caller's vertex untouched.
  stream_vertex_record v{};
  if (!parse_integer(&p, &v.index) || !parse_float(&p, &v.x) || !parse_float(&p, &v.y) ||
      !parse_float(&p, &v.z))
    return false;
  *vertex = v;
  return true;
}

bool parse_count_record(const std::string& line, long long* count) {
  if (line.empty()) return false;
  const char* p = fields_of(line);
  return parse_integer(&p, count);
}

bool parse_face_record(const std::string& line, long long indices[3]) {
  if (line.empty()) return false;
  const char* p = fields_of(line);
  long long v[3];
  for (long long& i : v)
    if (!parse_integer(&p, &i)) return false;
  for (int k = 0; k < 3; ++k) indices[k] = v[k];
  return true;
}

bool parse_index_line(const std::string& line, long long* index) {
  const char* p = line.c_str();
  return parse_integer(&p, index);
}

bool check_vertex_index(long long index, long long vertex_count, std::ostream& messages) {
  if (index >= 0 && index < vertex_count) return true;
  stream_printf(messages, "ERROR: Vertex index %lld out of range (%lld vertices read).\n", index,
                vertex_count);
  return false;
}

bool check_outline_count(long long count, long long max_count, std::ostream& messages) {
  if (count >= 1 && count <= max_count) return true;
  stream_printf(messages, "ERROR: Bad outline vertex count %lld.\n", count);
  return false;
}

void stream_printf(std::ostream& out, const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up args, so the retry with a larger buffer needs its own copy.
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    out.setstate(std::ios::badbit);
    return;
  }
  // n leaves out the terminator: 255 characters still fit in small, while 256 take the heap path
  // with 257 bytes.
  if (static_cast<size_t>(n) < sizeof small) {
    out.write(small, n);
  } else {
    try {
      std::vector<char> big(static_cast<size_t>(n) + 1);
      std::vsnprintf(big.data(), big.size(), format, again);
      out.write(big.data(), n);
    } catch (const std::bad_alloc&) {
      out.setstate(std::ios::badbit);
    }
  }
  va_end(again);
}

bool foreign_stream_line(const std::string& line) {
  // strchr also matches the terminating zero, so a line starting with a zero byte doesn't count as
  // foreign.
  return !line.empty() && !std::strchr("NBVPFSE \t\r+-.0123456789", line[0]);
}

void report_foreign_stream(const std::string& line, std::ostream& messages) {
  std::string shown = line.substr(0, 60);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) >= 127) c = '?';
  messages << "ERROR: Not a letter geometry stream: \"" << shown << (line.size() > 60 ? "...\"" : "\"") << ".\n";
}

}  // namespace orvane
