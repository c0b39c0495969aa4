#pragma once
// A preferences file as read: whole lines with their numbers, and the
// numbers of the lines that gave no valid value, reported once per load.
#include <string>
#include <vector>

namespace orvane::preferences {

struct prefs_lines {
  std::vector<std::string> lines;  // each with its "\n" when the file had one
  size_t next = 0;
  std::vector<int> invalid;  // line numbers from 1, in reading order
  std::vector<std::string> notes;  // what a rejected line gave, where the reader said

  // The next whole line into `line`; false at the end of the file.
  bool read(std::string& line);
  // The line read last gives no valid value.
  void reject();
  // The same, with what was wrong with it for the report.
  void reject(const std::string& why);
};

// Splits a file's bytes into whole lines; a last line without a newline
// is kept without one.
prefs_lines split_prefs_lines(const std::string& bytes);

// The line's leading integer (after blanks, with an optional sign) into
// *out: false when it has none or it does not fit 32 bits. *end, when
// given, receives the position after the digits.
bool leading_int(const std::string& line, size_t from, long* out, size_t* end = nullptr);

}  // namespace orvane::preferences
