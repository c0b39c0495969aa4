// Files of every layout other programs commonly write, made by the common
// tools, each read by the format dispatch and by the tool that wrote it, and
// the pixels compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "formats/dispatch.h"
#include "image/image.h"
#include "outside_tools.h"
#include "test_images.h"

namespace orvane {
namespace {

using testtools::FindTool;
using testtools::Picture;
using testtools::RunTool;
using testtools::ScratchDir;

// How the writing tool reads its own file back.
enum class Reference {
  kMagick,          // ImageMagick, rows as stored
  kMagickOriented,  // ImageMagick, turned by the file's orientation
  kLibtiff,         // libtiff's RGBA reading (tiff2rgba), then ImageMagick
  kOiio,            // OpenImageIO's values, scaled to 8 bits
};

// OpenImageIO's view of a file, top row first RGBA, its normalised values
// scaled to 8 bits (integer files print them in parentheses, float files
// alone); 3-channel files get alpha 255.
std::vector<uint8_t> OiioScaled(const std::string& file, const ScratchDir& dir) {
  std::string out = dir / "oiio.txt";
  if (RunTool({FindTool("oiiotool"), "--iconfig", "oiio:UnassociatedAlpha", "1", "--dumpdata", file}, out) != 0)
    return {};
  std::ifstream in(out);
  std::string line;
  std::vector<uint8_t> bytes;
  while (std::getline(in, line)) {
    auto colon = line.find("):");
    if (line.find("Pixel (") == std::string::npos || colon == std::string::npos) continue;
    std::string values = line.substr(colon + 2);
    if (auto open = values.find('('); open != std::string::npos) values = values.substr(open + 1);
    std::istringstream vals(values);
    double v;
    int n = 0;
    while (vals >> v) {
      bytes.push_back(uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)));
      ++n;
    }
    for (; n < 4; ++n) bytes.push_back(255);
  }
  return bytes;
}

std::vector<uint8_t> ReferenceOf(Reference r, const std::string& file, const ScratchDir& dir) {
  switch (r) {
    case Reference::kMagick: return testtools::MagickRgba(file, dir);
    case Reference::kMagickOriented: return testtools::MagickRgba(file, dir, true);
    case Reference::kLibtiff: {
      std::string rgba = dir / "libtiff-rgba.tif";
      if (RunTool({FindTool("tiff2rgba"), "-c", "none", file, rgba}) != 0) return {};
      return testtools::MagickRgba(rgba, dir);
    }
    case Reference::kOiio: return OiioScaled(file, dir);
  }
  return {};
}

struct Variant {
  std::string name;  // also the file's name; its suffix picks the reader
  std::vector<std::string> make;  // tool name first; "@in", "@opaque", "@grey" and "@out" are replaced
  Reference reference;
  bool alpha;     // the file keeps an alpha channel to compare
  int tolerance;  // 0 for lossless files
};

TEST(OutsideVariants, EachDecodesAsTheToolThatWroteItReadsIt) {
  for (const char* tool : {"convert", "tiffcp", "tiff2rgba", "oiiotool"})
    if (FindTool(tool).empty()) GTEST_SKIP() << tool << " not installed";
  ScratchDir dir;
  // Small, odd-sized and asymmetric: flips, mirrors and channel swaps show.
  Picture p = testtools::TestPicture(7, 5);
  testtools::WritePam(dir / "in.pam", p);
  testtools::WritePam(dir / "opaque.pam", testtools::TestPicture(7, 5, false), false);
  ASSERT_EQ(RunTool({FindTool("convert"), dir / "in.pam", dir / "in.png"}), 0);
  ASSERT_EQ(RunTool({FindTool("convert"), dir / "opaque.pam", dir / "opaque.png"}), 0);
  ASSERT_EQ(RunTool({FindTool("convert"), dir / "opaque.pam", "-compress", "none", dir / "rgb.tif"}), 0);
  ASSERT_EQ(RunTool({FindTool("convert"), dir / "in.pam", "-compress", "none", dir / "rgba.tif"}), 0);
  const std::string M = "convert", C = "tiffcp", O = "oiiotool";
  const std::vector<Variant> variants = {
      // TIFF: libtiff's own copier over ImageMagick's plain files, read back
      // by libtiff's RGBA reading (which multiplies alpha into the colours,
      // so files with alpha are compared with ImageMagick's reading).
      {"lzw.tif", {C, "-c", "lzw", "@rgb-tif", "@out"}, Reference::kLibtiff, false, 0},
      {"lzw-alpha.tif", {C, "-c", "lzw", "@rgba-tif", "@out"}, Reference::kMagick, true, 0},
      {"zip.tif", {C, "-c", "zip", "@rgb-tif", "@out"}, Reference::kLibtiff, false, 0},
      {"packbits.tif", {C, "-c", "packbits", "@rgba-tif", "@out"}, Reference::kMagick, true, 0},
      {"jpeg-ycbcr.tif", {C, "-c", "jpeg", "@rgb-tif", "@out"}, Reference::kLibtiff, false, 0},
      {"jpeg-rgb.tif", {C, "-c", "jpeg:r", "@rgb-tif", "@out"}, Reference::kLibtiff, false, 0},
      {"tiles.tif", {C, "-t", "-w", "16", "-l", "16", "@rgba-tif", "@out"}, Reference::kMagick, true, 0},
      {"tiles-zip.tif", {C, "-t", "-w", "16", "-l", "16", "-c", "zip", "@rgb-tif", "@out"}, Reference::kLibtiff,
       false, 0},
      {"separate.tif", {C, "-p", "separate", "@rgba-tif", "@out"}, Reference::kMagick, true, 0},
      {"separate-lzw.tif", {C, "-p", "separate", "-c", "lzw", "@rgb-tif", "@out"}, Reference::kLibtiff, false, 0},
      // BigTIFF: the probe does not know it, the suffix brings it to the reader.
      {"bigtiff.tif", {C, "-8", "-c", "zip", "@rgba-tif", "@out"}, Reference::kMagick, true, 0},
      // TIFF from ImageMagick.
      {"deep.tif", {M, "@in", "-depth", "16", "@out"}, Reference::kMagick, true, 0},
      {"deep-zip.tif", {M, "@opaque", "-depth", "16", "-compress", "Zip", "@out"}, Reference::kMagick, false, 0},
      {"palette.tif", {M, "@opaque", "-type", "Palette", "@out"}, Reference::kMagick, false, 0},
      {"cmyk.tif", {M, "@opaque", "-colorspace", "CMYK", "@out"}, Reference::kMagick, false, 1},
      {"grey.tif", {M, "@opaque", "-colorspace", "Gray", "-compress", "LZW", "@out"}, Reference::kMagick, false, 0},
      {"grey-alpha.tif", {M, "@in", "-colorspace", "Gray", "@out"}, Reference::kMagick, true, 0},
      // ImageMagick takes 16-bit grey to 8 bits rounding down; libtiff rounds.
      {"grey-alpha-deep.tif", {M, "@in", "-colorspace", "Gray", "-depth", "16", "@out"}, Reference::kMagick, true, 1},
      {"deep-separate.tif", {M, "@in", "-depth", "16", "-interlace", "Plane", "@out"}, Reference::kMagick, true, 0},
      {"bilevel-g4.tif", {M, "@opaque", "-monochrome", "-compress", "Group4", "@out"}, Reference::kMagick, false, 0},
      {"float.tif", {M, "@in", "-define", "quantum:format=floating-point", "-depth", "32", "@out"},
       Reference::kMagick, true, 1},
      {"half.tif", {M, "@opaque", "-define", "quantum:format=floating-point", "-depth", "16", "@out"},
       Reference::kMagick, false, 1},
      {"bottom-left.tif", {M, "@in", "-orient", "BottomLeft", "@out"}, Reference::kMagickOriented, true, 0},
      {"top-right.tif", {M, "@in", "-orient", "TopRight", "@out"}, Reference::kMagickOriented, true, 0},
      {"magick-tiles.tif", {M, "@in", "-define", "tiff:tile-geometry=4x4", "-compress", "LZW", "@out"},
       Reference::kMagick, true, 0},
      // Targa, ImageMagick's writer.
      {"rle.tga", {M, "@in", "-compress", "RLE", "@out"}, Reference::kMagickOriented, true, 0},
      {"rle-opaque.tga", {M, "@opaque", "-compress", "RLE", "@out"}, Reference::kMagickOriented, false, 0},
      {"palette.tga", {M, "@opaque", "-type", "Palette", "@out"}, Reference::kMagickOriented, false, 0},
      {"palette-rle.tga", {M, "@opaque", "-type", "Palette", "-compress", "RLE", "@out"}, Reference::kMagickOriented,
       false, 0},
      {"grey.tga", {M, "@opaque", "-type", "Grayscale", "@out"}, Reference::kMagickOriented, false, 0},
      {"grey-rle.tga", {M, "@opaque", "-type", "Grayscale", "-compress", "RLE", "@out"}, Reference::kMagickOriented,
       false, 0},
      {"depth5.tga", {M, "@opaque", "-depth", "5", "@out"}, Reference::kMagickOriented, false, 0},
      {"top-left.tga", {M, "@in", "-orient", "TopLeft", "@out"}, Reference::kMagickOriented, true, 0},
      {"bottom-left.tga", {M, "@in", "-orient", "BottomLeft", "@out"}, Reference::kMagickOriented, true, 0},
      // SGI.
      {"deep.sgi", {M, "@in", "-depth", "16", "@out"}, Reference::kMagick, true, 0},
      {"deep-verbatim.sgi", {M, "@in", "-depth", "16", "-compress", "None", "@out"}, Reference::kMagick, true, 0},
      {"verbatim.sgi", {M, "@in", "-compress", "None", "@out"}, Reference::kMagick, true, 0},
      {"rgb.sgi", {M, "@opaque", "@out"}, Reference::kMagick, false, 0},
      {"grey-deep.sgi", {M, "@opaque", "-colorspace", "Gray", "-depth", "16", "@out"}, Reference::kMagick, false, 0},
      // RLA, OpenImageIO's writer.
      {"uint8.rla", {O, "@png", "-d", "uint8", "-o", "@out"}, Reference::kOiio, true, 0},
      {"uint8-rgb.rla", {O, "@opaque-png", "-d", "uint8", "-o", "@out"}, Reference::kOiio, false, 0},
      {"uint16.rla", {O, "@png", "-d", "uint16", "-o", "@out"}, Reference::kOiio, true, 0},
      {"uint16-rgb.rla", {O, "@opaque-png", "-d", "uint16", "-o", "@out"}, Reference::kOiio, false, 0},
      {"half.rla", {O, "@png", "-d", "half", "-o", "@out"}, Reference::kOiio, true, 0},
      {"half-rgb.rla", {O, "@opaque-png", "-d", "half", "-o", "@out"}, Reference::kOiio, false, 0},
      {"float.rla", {O, "@png", "-d", "float", "-o", "@out"}, Reference::kOiio, true, 0},
      {"float-rgb.rla", {O, "@opaque-png", "-d", "float", "-o", "@out"}, Reference::kOiio, false, 0},
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(v.name);
    const std::string out = dir / v.name;
    std::vector<std::string> args = {FindTool(v.make[0])};
    for (size_t i = 1; i < v.make.size(); ++i) {
      const std::string& a = v.make[i];
      args.push_back(a == "@in"           ? dir / "in.pam"
                     : a == "@opaque"     ? dir / "opaque.pam"
                     : a == "@png"        ? dir / "in.png"
                     : a == "@opaque-png" ? dir / "opaque.png"
                     : a == "@rgb-tif"    ? dir / "rgb.tif"
                     : a == "@rgba-tif"   ? dir / "rgba.tif"
                     : a == "@out"        ? out
                                          : a);
    }
    // ImageMagick 6 writes float TIFFs whole but fails on the predictor tag.
    const int status = RunTool(args);
    ASSERT_TRUE(status == 0 || (std::filesystem::exists(out) && std::filesystem::file_size(out) > 0)) << status;
    auto theirs = ReferenceOf(v.reference, out, dir);
    ASSERT_EQ(theirs.size(), p.rgba.size());
    const int type = fileSuffix2ImageType(out.substr(out.rfind('.')).c_str());
    ImageObject* image = nullptr;
    std::string err = testimages::StderrOf([&] { image = readAlienImage(out.c_str(), type, nullptr, 1, nullptr); });
    ASSERT_NE(image, nullptr) << err;
    Picture ours = testimages::PictureOf(image);
    destroyImageObject(image);
    ASSERT_EQ(ours.width, p.width);
    ASSERT_EQ(ours.height, p.height);
    int worst = 0;
    for (size_t i = 0; i < theirs.size(); ++i) {
      if (i % 4 == 3 && !v.alpha) continue;
      worst = std::max(worst, std::abs(int(ours.rgba[i]) - int(theirs[i])));
    }
    EXPECT_LE(worst, v.tolerance);
    if (worst > v.tolerance) {
      std::ostringstream o;
      for (size_t i = 0; i < 8; ++i) o << int(ours.rgba[i]) << "/" << int(theirs[i]) << " ";
      ADD_FAILURE() << "first pixels ours/theirs: " << o.str();
    }
  }
}

}  // namespace
}  // namespace orvane
