// oxu: converts one image file between the formats of the format dispatch.
//
//   oxu -i <input type> [-o <output type>] <input file> <output file>
//
// Types are the image type codes (12 the native image file, the default
// output). Large native inputs are read line by line, large foreign inputs
// are buffered in a temporary file, so frames of any size pass through.
// Exit status 0 on success, 1 on failure (the reason on standard error).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/dispatch.h"
#include "image/disk_machine.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: oxu -i <input type> [-o <output type>] <input file> <output file>\n");
  return 1;
}

bool parseType(const char* text, int* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < 0 || v > 1000) return false;
  *out = int(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int in_type = 0, out_type = orvane::kImageNative;
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    if (std::strcmp(argv[i], "-i") == 0) {
      if (!parseType(argv[i + 1], &in_type)) return usage();
    } else if (std::strcmp(argv[i], "-o") == 0) {
      if (!parseType(argv[i + 1], &out_type)) return usage();
    } else {
      return usage();
    }
  }
  if (argc - i != 2) return usage();
  const char* in = argv[i];
  const char* out = argv[i + 1];

  orvane::installAlienImageFormats();
  int frame = 0;
  orvane::ImageObject* image = orvane::readAlienImage(in, in_type, nullptr, 1, &frame);
  if (!image) {
    std::fprintf(stderr, "oxu: unable to read '%s'\n", in);
    return 1;
  }
  int ok = orvane::writeAlienImage(out, out_type, image);
  orvane::destroyImageObject(image);
  // An OMF file stays open between frames; it is complete only once closed.
  orvane::close_OMF();
  if (!ok) {
    std::fprintf(stderr, "oxu: unable to write '%s'\n", out);
    return 1;
  }
  return 0;
}
