// oxu: converts one image file between the formats of the format dispatch.
//
//   oxu [-v] -i <input type> [-o <output type>] <input file> <output file>
//
// Types are the image type codes (12 the native image file, the default
// output); input type 0 finds the format from the file. -v prints what was
// read: format, size, channels and bits. Large native inputs are read line by line, large foreign inputs
// are buffered in a temporary file, so frames of any size pass through.
// Exit status 0 on success, 1 on failure (the reason on standard error, and
// no output file). A raw CMYK file (17) holds no size: oxu writes one but
// cannot read it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/dispatch.h"
#include "formats/file_io.h"
#include "formats/rla.h"
#include "formats/sgi.h"
#include "formats/targa.h"
#include "formats/tiff.h"
#include "image/disk_machine.h"
#include "image/image.h"

namespace {

constexpr char kUsage[] =
    "usage: oxu [-v] -i <input type> [-o <output type>] <input file> <output file>\n"
    "The types (input 0: found from the file; output 12 unless given):\n"
    "    1  SGI image (.img)               2  SGI image (.sgi)\n"
    "    3  RLA (.rla)                     4  RLB (.rlb)\n"
    "    5  Targa (.tga)                   6  Targa (.pix)\n"
    "    7  OMF video (.omf)               8  OMF video, JPEG frames (.omf)\n"
    "    9  Abekas RGB dump (.rgb)        10  Abekas YUV dump (.yuv)\n"
    "   11  TIFF (.tif)                   12  native image file (.im2)\n"
    "   13  Tessik (.image), read only    14  Alias pix (.alias)\n"
    "   15  Softimage picture (.pic)      16  Scitex CT2T (.ct)\n"
    "   17  raw CMYK (.cmyk), written only: the file holds no size to read it by\n"
    "  200  VFR transfer text (.vfrfoo), read only\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 1;
}

// A raw CMYK file by its type or, found by no probe, by its suffix.
bool raw_cmyk(const char* path, int type) {
  const char* dot = std::strrchr(path, '.');
  return type == orvane::kImageRawCmyk || (type == 0 && dot && orvane::fileSuffix2ImageType(dot) == orvane::kImageRawCmyk);
}

// The file's own layout for the formats that have several; "" for the rest.
std::string layoutOf(const char* path, int type) {
  using namespace orvane;
  char text[256] = {};
  switch (type) {
    case kImageSgi:
    case kImageSgiAlt: {
      SgiRecord f(vorn_iopen(path, "r", 0, 0, 0, 0, 0));
      if (f)
        std::snprintf(text, sizeof text, "SGI, %d channels of %d bits, %s", f->zsize,
                      8 * sgi_image::bytes_per_sample(f->type), sgi_image::is_rle(f->type) ? "run-length" : "verbatim");
      break;
    }
    case kImageRla:
    case kImageRlb: {
      StdioFile f(std::fopen(path, "rb"));
      RLB_Header h;
      if (f && rlb_read_header(f.get(), path, h))
        std::snprintf(text, sizeof text,
                      "RLA, %d colour channels of %d bits (type %d), %d matte of %d bits (type %d), %d auxiliary, "
                      "active window %d x %d",
                      h.num_chan, h.chan_bits, h.storage_type, h.num_matte, h.matte_bits, h.matte_type, h.num_aux,
                      h.active_window[1] - h.active_window[0] + 1, h.active_window[3] - h.active_window[2] + 1);
      break;
    }
    case kImageTga:
    case kImageTgaPix: {
      TgaHeader h;
      StdioFile f(tga_open(path, h));
      if (f) {
        int n = std::snprintf(text, sizeof text, "Targa type %d, %d bits a pixel, %d alpha bits", h.image_type,
                              h.depth, h.descriptor & 15);
        if (!h.map.empty())
          std::snprintf(text + n, sizeof text - size_t(n), ", a map of %zu entries of %d bits", h.map.size() / 4,
                        h.colormap_entry_bits);
      }
      break;
    }
    case kImageTiff: {
      TiffLayout l;
      if (TiffReadHandle f = tiff_open(path, l)) return "TIFF, " + tiff_describe(l);
      break;
    }
    default: break;
  }
  return text;
}

// A name in the output's folder that ends as the output's name does.
std::string besideName(const char* out) {
  const std::string path = out;
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp;
  for (int n = 0;; ++n) {
    temp = dir + ".oxu-" + std::to_string(getpid()) + "-" + std::to_string(n) + "-" + name;
    struct stat st;
    if (lstat(temp.c_str(), &st) != 0) return temp;
  }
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
  bool verbose = false;
  int i = 1;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (i < argc && std::strcmp(argv[i], "-v") == 0) verbose = true, ++i;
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
  // The reader names the file and where it broke, once; a raw CMYK file
  // has no reader here, so oxu says why.
  orvane::ImageObject* image =
      in_type == orvane::kImageRawCmyk ? nullptr : orvane::readAlienImage(in, in_type, nullptr, 1, &frame);
  if (!image) {
    if (raw_cmyk(in, in_type))
      std::fprintf(stderr, "oxu: unable to read '%s': a raw CMYK file (type 17) holds no size, so oxu cannot read it\n",
                   in);
    return 1;
  }
  if (verbose) {
    int type = in_type ? in_type : orvane::queryImageType(in);
    if (type == 0) {
      const char* dot = std::strrchr(in, '.');
      type = dot ? orvane::fileSuffix2ImageType(dot) : 0;
    }
    char suffix[8] = {};
    orvane::imageType2FileSuffix(type, suffix);
    std::string layout = layoutOf(in, type);
    if (layout.empty()) layout = std::string("type ") + std::to_string(type) + " (" + suffix + "), read as 8-bit RGBA";
    std::printf("%s: %s, %d x %d\n", in, layout.c_str(), image->bounds.width, image->bounds.height);
  }
  // Written beside the output under a name of its own (keeping the suffix,
  // which some writers go by) and renamed once whole: a frame whose lines
  // fail on the way, read from disk as the writer asks for them, leaves no
  // output file, nor a half-written one in place of an older one.
  // The Softimage writer puts ".pic" on a name without it.
  std::string target = out;
  if (out_type == orvane::kImageSoft && (target.size() < 5 || target.compare(target.size() - 4, 4, ".pic") != 0))
    target += ".pic";
  out = target.c_str();
  const std::string temp = besideName(out);
  int ok = orvane::writeAlienImage(temp.c_str(), out_type, image);
  orvane::destroyImageObject(image);
  // An OMF file stays open between frames; it is complete only once closed.
  orvane::close_OMF();
  if (ok && std::rename(temp.c_str(), out) != 0) ok = 0;
  if (!ok) {
    std::remove(temp.c_str());
    std::fprintf(stderr, "oxu: unable to write '%s'\n", out);
    return 1;
  }
  return 0;
}
