// The image type table and the dispatch by type code.
#include "formats/dispatch.h"
#include "formats/omf.h"

#include <unistd.h>

#include <cstring>

#include "core/truth.h"
#include "formats/abekas.h"
#include "formats/alias.h"
#include "formats/cmyk.h"
#include "formats/rla.h"
#include "formats/sgi.h"
#include "formats/softimage.h"
#include "formats/targa.h"
#include "formats/tessik.h"
#include "formats/tiff.h"
#include "formats/vfr.h"
#include "image/disk_machine.h"
#include "image/native_file.h"

namespace orvane {
namespace {

// Ties the numeric image type codes to file suffixes, content probes, readers and writers, so that
// callers handle the formats through one set of functions. A read with type 0 lets queryImageType
// probe the content and falls back to the suffix; a write needs an explicit code.
// getAlienImageBounds goes through the reader with load 0 and throws the image away. Codes 1 and
// 2, 3 and 4, 5 and 6, and 7 and 8 share their handlers, with 7 and 8 differing only in an
// argument to the OMF writer. The tables are constant, and installAlienImageFormats passes the set
// on through kService.
struct SuffixCode {
  const char* suffix;
  int code;
};

// Suffix lookup order.
constexpr SuffixCode kSuffixes[] = {
    {".im2", 12},  {".image", 13}, {".xstrm", 18}, {".img", 1},    {".sgi", 2},   {".tga", 5},
    {".pix", 6},   {".omf", 7},    {".rla", 3},    {".rlb", 4},    {".rgb", 9},   {".yuv", 10},
    {".tif", 11},  {".TIF", 11},   {".tiff", 11},  {".TIFF", 11},  {".alias", 14}, {".ct", 16},
    {".cmyk", 17}, {".pic", 15},   {".vfrfoo", 200},
};

// Suffix produced for codes 1..18 and 200.
const char* producedSuffix(int code) {
  // The position is the code, so an entry put in the middle would shift those after it. Codes 7
  // and 8 both give ".omf", which fileSuffix2ImageType turns back into 7 only.
  static const char* const kProduced[] = {"",     ".img", ".sgi",   ".rla", ".rlb",  ".tga", ".pix",
                                          ".omf", ".omf", ".rgb",   ".yuv", ".tif",  ".im2", ".image",
                                          ".alias", ".pic", ".ct", ".cmyk", ".xstrm"};
  if (code >= 0 && code <= 18) return kProduced[code];
  if (code == 200) return ".vfrfoo";
  return nullptr;
}

bool readable(const char* path) { return path && access(path, R_OK) == 0; }

using Probe = int (*)(const char*);

// Probe order; OMF last.
struct ProbeEntry {
  int code;
  Probe probe;
};
// The first probe to answer 1 wins, so order matters when a file could satisfy two. Codes 2, 4, 6
// and 8 never come from here, only their partners. Raw CMYK (17) has no header to recognise and
// can be reached only by suffix or explicit code.
const ProbeEntry kProbes[] = {
    {12, queryIsVORNImage},   {13, queryIsTessikImage}, {1, queryIsSGIImage},     {15, queryIsSoftImage},
    {3, queryIsRLBImage},     {11, queryIsTIFFImage},   {5, queryIsTGAImage},     {14, queryIsAliasImage},
    {16, queryIsCT2TImage},   {10, queryIsA60YUVImage}, {9, queryIsA60RGBImage},  {200, queryIsVFRTROMImage},
    {7, queryIsOMFImage},
};

// The initialisers are matched by position, so their order must follow the members of
// AlienImageFormats.
const AlienImageFormats kService = {queryImageType, getAlienImageBounds, readAlienImage, writeAlienImage,
                                    close_OMF};

}  // namespace

// Entries alternate between suffixes and a description, so a format takes two of them and the
// count must grow by two with it. Each text must fit in 63 characters plus the NUL.
const char alien_image_support_strings[alien_image_support_string_count][64] = {
    ".sgi .img", "Silicon Graphics Format                                ",
    ".tga .pix", "Targa (type 2 : uncompressed true color)               ",
    ".omf     ", "Open Media Framework interchange file                  ",
    ".rla .rlb", "Wavefront RLA                                          ",
    ".rgb     ", "Abekas A60 RGB ethernet dumps     (720x486 only)       ",
    ".yuv     ", "Abekas A60 YUV ethernet dumps     (720x486 only)       ",
    ".alias   ", "Alias format                                           ",
    ".pic     ", "Softimage format                                       ",
    ".tif .TIF", "Uncompressed TIFF                                      ",
    ".im2     ", "VORN format                                            ",
    ".image   ", "VORN Tessik format                (Read only...)       ",
};

int fileSuffix2ImageType(const char* suffix) {
  if (!suffix) return 0;
  // The match is exact, dot and case included: ".TIF" is listed and gives 11, while ".SGI" gives
  // 0.
  for (const auto& s : kSuffixes)
    if (std::strcmp(suffix, s.suffix) == 0) return s.code;
  return 0;
}

int imageType2FileSuffix(int code, char* buffer) {
  if (!buffer) return 0;
  const char* suffix = producedSuffix(code);
  if (!suffix) {
    buffer[0] = 0;
    return 0;
  }
  // The caller's buffer must hold 8 bytes, which the longest suffix, ".vfrfoo", fills with its
  // NUL. Code 0 succeeds with an empty text.
  std::snprintf(buffer, 8, "%s", suffix);
  return kTrue;
}

int queryImageType(const char* path) {
  if (!readable(path)) {
    std::fprintf(stderr, "ERROR: Unable to access file '%s'\n", path ? path : "");
    return 0;
  }
  // Only 1 counts as a match; a probe's -1 and its 0 for a file it could not judge both lead on to
  // the next.
  for (const auto& p : kProbes)
    if (p.probe(path) == 1) return p.code;
  return 0;
}

ImageObject* readAlienImage(const char* path, int type, const ImageBounds* reference, int load, int* frame) {
  if (!readable(path)) {
    std::fprintf(stderr, "ERROR: Unable to access file '%s'\n", path ? path : "");
    return nullptr;
  }
  if (type == 0) {
    type = queryImageType(path);
    if (type == 0) {
      // Finds the last dot of the whole path, so "/a.b/file" yields ".b/file", which matches no
      // suffix. Without a dot the pointer is null, and the lookup answers 0 for that.
      const char* dot = std::strrchr(path, '.');
      type = fileSuffix2ImageType(dot);
    }
    if (type == 0) {
      std::fprintf(stderr, "ERROR: Unable to determine format of image file '%s'\n", path);
      return nullptr;
    }
  }
  switch (type) {
    case 1:
    case 2: return readSgiImage(path, load);
    case 3:
    case 4: return readRLBImage(path, load);
    case 5:
    case 6: return readTGAImage(path, load);
    case 9: return readA60RGBImage(path, load);
    case 10: return readA60YUVImage(path, load);
    case 11: return readTIFFImage(path, load);
    case 12: return readImageObject(path, load);
    case 13: return readTessikImage(path, load);
    case 14: return readAliasImage(path, load);
    case 15: return readSoftImage(path, load);
    case 16: return readCT2TImage(path, load);
    case 17:
      // Raw CMYK files carry no size: without reference bounds there is nothing to read.
      if (!reference) return nullptr;
      return readRawCMYK(path, reference, 1, 1, 1, 1);
    case 200: return readVFRTROMImage(path, load);
    case 7:
    case 8: {
      // Stands in when the caller gives no frame, so the OMF reader gets a pointer either way and
      // starts from frame value 0.
      int first = 0;
      return readOMFImage(path, load, frame ? frame : &first);
    }
    default:
      std::fprintf(stderr, "ERROR: '%s' in unsupported format.\n", path);
      return nullptr;
  }
}

int writeAlienImage(const char* path, int type, ImageObject* image) {
  if (!image) return 0;
  // Type 0 is refused here, as writing does not guess from the suffix. Code 200 is refused too,
  // although it can be read.
  if (type < 1 || type > 18) {
    std::fprintf(stderr, "ERROR: Unknown format specified while trying to write '%s'\n", path ? path : "");
    return 0;
  }
  int result;
  switch (type) {
    case 1:
    case 2: result = writeSgiImage(image, path); break;
    case 3:
    case 4: result = writeRLBImage(image, path); break;
    case 5:
    case 6: result = writeTGAImage(image, path); break;
    case 9: result = writeA60RGBImage(image, path); break;
    case 10: result = writeA60YUVImage(image, path); break;
    case 11: result = writeTIFFImage(image, path); break;
    // The result is turned into the 255 or 0 that the other writers use.
    case 12: result = writeImageObject(image, path) ? 255 : 0; break;
    case 14: result = writeAliasImage(image, path); break;
    case 15: result = writeSoftImage(image, path); break;
    case 16: result = writeCT2TImage(image, path, 0); break;
    case 17: result = writeRawCMYK(image, path); break;
    case 7: result = writeOMFImage(image, path, 0); break;
    case 8: result = writeOMFImage(image, path, 1); break;
    // These two codes have no writer and fail without a message.
    case 13:
    case 18: return 0;
    default:
      std::fprintf(stderr, "ERROR: Unknown format specified while trying to write '%s'\n", path ? path : "");
      return 0;
  }
  return int16_t(result);
}

int getAlienImageBounds(const char* path, int type, ImageBounds* bounds, int* frame_count) {
  if (!path || !bounds) return 0;
  // There is no suffix fallback here, unlike in readAlienImage: content that no probe recognises
  // fails even when its suffix is known.
  if (type == 0) {
    type = queryImageType(path);
    if (type == 0) {
      std::fprintf(stderr, "ERROR: Unable to determine format of image file '%s'\n", path);
      return 0;
    }
  }
  // OMF files give their number of frames; other formats leave the count.
  int frames = -1;
  const bool omf = type == 7 || type == 8;
  // No reference bounds are passed, so raw CMYK yields no image and the call returns 0. For OMF,
  // frames goes in as -1 and its value afterwards is taken as the count.
  ImageObject* image = readAlienImage(path, type, nullptr, 0, omf ? &frames : nullptr);
  if (!image) return 0;
  // Written only once the read has succeeded; on failure the caller's count is left alone.
  if (omf && frame_count) *frame_count = frames;
  getImageBounds(image, bounds);
  destroyImageObject(image);
  return kTrue;
}

// kService lives as long as the program, so the pointer handed over does not go stale.
void installAlienImageFormats() { setAlienImageFormats(&kService); }

}  // namespace orvane
