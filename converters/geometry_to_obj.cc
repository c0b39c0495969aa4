// geometry_to_obj [infile] outfile: letter geometry stream to Wavefront OBJ.
// Without infile the stream comes from standard input, so the program can sit
// at the end of the titler's export pipe.

#include "converters/obj_converter.h"
#include "converters/output_file.h"

#include <cstdio>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s [infile] outfile\n", argv[0]);
    return 0;
  }
  std::ios::sync_with_stdio(false);
  const char* input_name = argc == 3 ? argv[1] : nullptr;
  const char* output_name = argv[argc - 1];

  std::ifstream file;
  if (input_name) {
    file.open(input_name, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
      std::fprintf(stderr, "ERROR: Unable to open %s for reading.\n", input_name);
      return -1;
    }
  }
  std::istream& in = input_name ? static_cast<std::istream&>(file) : std::cin;

  orvane::output_file out;
  if (!orvane::open_output_file(out, output_name)) {
    std::fprintf(stderr, "ERROR: Unable to open %s for writing.\n", output_name);
    return -1;
  }
  orvane::obj_converter c;
  int status = orvane::convert_geometry_to_obj(c, in, out.stream);
  if (!out.stream) {
    std::fprintf(stderr, "ERROR: Unable to write %s.\n", output_name);
    return -1;
  }
  // On bad input the partial output is dropped and the target left as it was.
  if (status != 0) return -1;
  if (!orvane::commit_output_file(out)) {
    std::fprintf(stderr, "ERROR: Unable to write %s.\n", output_name);
    return -1;
  }
  return 0;
}
