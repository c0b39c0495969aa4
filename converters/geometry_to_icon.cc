// geometry_to_icon [infile] outfile: letter geometry stream to an icon drawing.
// The operands are taken by position; with one, the stream comes from
// standard input. Operands after the second are ignored.

#include <cstdio>
#include <cstring>

#include "converters/converter_main.h"
#include "converters/geometry_workspace.h"

namespace {

bool to_icon(std::istream& in, std::ostream& out) {
  orvane::geometry_workspace w;
  if (!orvane::init_geometry_workspace(w)) {
    std::fprintf(stderr, "ERROR: Out of memory.\n");
    return false;
  }
  return orvane::read_geometry_workspace(w, in) == 0 && orvane::WriteWorkSpace(w, out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: %s [-f] [infile] outfile\n"
                "Converts the letter geometry stream the titler exports (from infile, else standard input)\n"
                "into an icon drawing.\n",
                argv[0]);
    return 0;
  }
  if (argc < 2) {
    // A wrong command line is a failure, so that an export script notices it.
    std::fprintf(stderr, "usage: %s [-f] [infile] outfile\n", argv[0]);
    return -1;
  }
  return orvane::run_converter(argc >= 3 ? argv[1] : nullptr, argc >= 3 ? argv[2] : argv[1],
                               to_icon);
}
