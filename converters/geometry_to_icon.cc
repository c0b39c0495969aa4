// geometry_to_icon [infile] outfile: letter geometry stream to an icon drawing.
// The operands are taken by position; with one, the stream comes from
// standard input. Operands after the second are ignored.

#include "converters/geometry_workspace.h"
#include "converters/output_file.h"

#include <cstdio>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [-f] [infile] outfile\n", argv[0]);
    return 0;
  }
  std::ios::sync_with_stdio(false);
  const char* input_name = argc >= 3 ? argv[1] : nullptr;
  const char* output_name = argc >= 3 ? argv[2] : argv[1];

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
  orvane::geometry_workspace w;
  if (!orvane::init_geometry_workspace(w)) {
    std::fprintf(stderr, "ERROR: Out of memory.\n");
    return -1;
  }
  // On bad input no drawing is written and the target is left as it was.
  if (orvane::read_geometry_workspace(w, in) != 0) return -1;
  if (!orvane::WriteWorkSpace(w, out.stream) || !orvane::commit_output_file(out)) {
    std::fprintf(stderr, "ERROR: Unable to write %s.\n", output_name);
    return -1;
  }
  return 0;
}
