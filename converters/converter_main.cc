/*
 * Drives one conversion: it picks the input stream, opens the output, passes both to the given
 * converter and commits the result last. Each failure returns -1 without a committed target, and 0
 * follows only a successful commit.
 */
#include "converters/converter_main.h"

#include <cstdio>
#include <fstream>
#include <iostream>

#include "core/output_file.h"

namespace orvane {

int run_converter(const char* input_name, const char* output_name, stream_converter convert) {
  // Has to come before the first read from std::cin to take effect reliably.
  std::ios::sync_with_stdio(false);
  std::ifstream file;
  if (input_name) {
    file.open(input_name, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
      std::fprintf(stderr, "ERROR: Unable to open %s for reading.\n", input_name);
      return -1;
    }
  }
  std::istream& in = input_name ? static_cast<std::istream&>(file) : std::cin;

  output_file out;
  if (!open_output_file(out, output_name)) {
    std::fprintf(stderr, "ERROR: Unable to open %s for writing.\n", output_name);
    return -1;
  }
  // On bad input the partial output is dropped and the target left as it was.
  if (!convert(in, out.stream)) return -1;
  if (!out.stream || !commit_output_file(out)) {
    std::fprintf(stderr, "ERROR: Unable to write %s.\n", output_name);
    return -1;
  }
  return 0;
}

}  // namespace orvane
