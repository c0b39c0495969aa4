/*
 * Cuts the bytes of a preferences file into numbered lines, hands them out one at a time and
 * collects those a loader refuses. read() moves next past the line it gives, so next is then that
 * line's number counted from 1, and both reject() forms rely on it. leading_int() parses the
 * numbers in such lines.
 */
#include "database/prefs_lines.h"

#include <cctype>
#include <cstdint>

namespace orvane::preferences {

bool prefs_lines::read(std::string& line) {
  if (next >= lines.size()) return false;
  line = lines[next++];
  return true;
}

void prefs_lines::reject() {
  if (next == 0) return;
  const int number = static_cast<int>(next);
  // A line rejected twice in a row is listed once.
  if (invalid.empty() || invalid.back() != number) invalid.push_back(number);
}

void prefs_lines::reject(const std::string& why) {
  reject();
  if (next) notes.push_back("Line " + std::to_string(next) + ": " + why);
}

prefs_lines split_prefs_lines(const std::string& bytes) {
  prefs_lines in;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t newline = bytes.find('\n', start);
    const size_t end = newline == std::string::npos ? bytes.size() : newline + 1;
    in.lines.emplace_back(bytes, start, end - start);
    start = end;
  }
  return in;
}

bool leading_int(const std::string& line, size_t from, long* out, size_t* end) {
  size_t i = from;
  while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
  if (i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  int64_t value = 0;
  bool fits = true;
  for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
    value = value * 10 + (line[i] - '0');
    if (value > int64_t{INT32_MAX} + 1) {
      fits = false;
      // Held at 2147483648 so that more digits cannot overflow; the loop still consumes them for
      // *end.
      value = int64_t{INT32_MAX} + 1;
    }
  }
  if (negative) value = -value;
  // -2147483648 passes here, +2147483648 does not.
  if (value > INT32_MAX || value < INT32_MIN) fits = false;
  if (end) *end = i;
  if (!fits) return false;
  if (out) *out = static_cast<long>(value);
  return true;
}

}  // namespace orvane::preferences
