// geometry_to_obj [infile] outfile: letter geometry stream to Wavefront OBJ.
// Without infile the stream comes from standard input, so the program can sit
// at the end of the titler's export pipe.

#include <cstdio>
#include <cstring>

#include "converters/converter_main.h"
#include "converters/obj_converter.h"

namespace {

bool to_obj(std::istream& in, std::ostream& out) {
  orvane::obj_converter c;
  return orvane::convert_geometry_to_obj(c, in, out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: %s [infile] outfile\n"
                "Converts the letter geometry stream the titler exports (from infile, else standard input)\n"
                "into a Wavefront OBJ file.\n",
                argv[0]);
    return 0;
  }
  if (argc != 2 && argc != 3) {
    // A wrong command line is a failure, so that an export script notices it.
    std::fprintf(stderr, "usage: %s [infile] outfile\n", argv[0]);
    return -1;
  }
  return orvane::run_converter(argc == 3 ? argv[1] : nullptr, argv[argc - 1], to_obj);
}
