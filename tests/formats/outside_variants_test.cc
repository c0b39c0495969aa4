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
  // libtiff's RGBA reading of the rows as stored (it only flips a quarter
  // turn), turned by ImageMagick from an uncompressed copy.
  kLibtiffTurned,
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
    // The normalised values come last, after the integers (8-bit ones
    // printed as characters).
    if (auto open = values.rfind('('); open != std::string::npos) values = values.substr(open + 1);
    std::istringstream vals(values);
    double v;
    std::vector<uint8_t> pixel;
    while (vals >> v) pixel.push_back(uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)));
    // Grey, with or without alpha, as RGBA.
    if (pixel.size() <= 2) pixel.insert(pixel.begin(), 2, pixel.empty() ? 0 : pixel[0]);
    if (pixel.size() < 4) pixel.push_back(255);
    bytes.insert(bytes.end(), pixel.begin(), pixel.end());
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
    case Reference::kLibtiffTurned: {
      const std::string dump = dir / "dump.txt", stored = dir / "stored.tif", rgba = dir / "libtiff-rgba.tif";
      if (RunTool({FindTool("tiffdump"), file}, dump) != 0) return {};
      std::ifstream in(dump);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::string tag = "Orientation (274) SHORT (3) 1<";
      const auto at = text.find(tag);
      if (at == std::string::npos) return {};
      const std::string orientation = text.substr(at + tag.size(), 1);
      std::filesystem::copy_file(file, stored, std::filesystem::copy_options::overwrite_existing);
      if (RunTool({FindTool("tiffset"), "-s", "274", "1", stored}) != 0 ||
          RunTool({FindTool("tiff2rgba"), "-c", "none", stored, rgba}) != 0 ||
          RunTool({FindTool("tiffset"), "-s", "274", orientation, rgba}) != 0)
        return {};
      return testtools::MagickRgba(rgba, dir, true);
    }
  }
  return {};
}

struct Variant {
  std::string name;  // also the file's name; its suffix picks the reader
  std::vector<std::string> make;  // tool name first; "@in", "@opaque", "@grey" and "@out" are replaced
  Reference reference;
  bool alpha;     // the file keeps an alpha channel to compare
  int tolerance;  // 0 for lossless files
  bool turned = false;  // orientations 5 to 8: the picture is as high as the file is wide
};

TEST(OutsideVariants, EachDecodesAsTheToolThatWroteItReadsIt) {
  for (const char* tool : {"convert", "tiffcp", "tiffset", "tiffdump", "tiff2rgba", "oiiotool"})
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
  ASSERT_EQ(RunTool({FindTool("convert"), dir / "in.pam", "-depth", "12", "-compress", "none", dir / "rgba12.tif"}), 0);
  ASSERT_EQ(RunTool({FindTool("convert"), dir / "opaque.pam", "-colorspace", "Gray", "-depth", "12", "-compress",
                     "none", dir / "grey12.tif"}),
            0);
  // Floats for libtiff's LogL and LogLuv coders.
  ASSERT_EQ(RunTool({FindTool("oiiotool"), dir / "opaque.png", "-d", "float", "-o", dir / "float-rgb.tif"}), 0);
  ASSERT_EQ(RunTool({FindTool("oiiotool"), dir / "opaque.png", "--ch", "G", "-d", "float", "-o", dir / "float-grey.tif"}),
            0);
  // libtiff's JPEG (YCbCr), then turned a quarter by its tag alone.
  ASSERT_EQ(RunTool({FindTool("tiffcp"), "-c", "jpeg", dir / "rgb.tif", dir / "ycbcr-turned.tif"}), 0);
  ASSERT_EQ(RunTool({FindTool("tiffset"), "-s", "274", "6", dir / "ycbcr-turned.tif"}), 0);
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
      // Integer depths past libtiff's RGBA reading: packed bit streams
      // (2 to 14 bits), host-order words (24, 32), either byte order,
      // contiguous and planar, with alpha. ImageMagick takes depths other
      // than 8 and 16 to 8 bits rounding down, this reader rounds; its
      // reading of 24-bit files shifts the samples, so OpenImageIO reads
      // those.
      {"rgb2.tif", {M, "@opaque", "-type", "TrueColor", "-depth", "2", "@out"}, Reference::kMagick, false, 0},
      {"rgb4.tif", {M, "@opaque", "-type", "TrueColor", "-depth", "4", "@out"}, Reference::kMagick, false, 0},
      {"rgba6.tif", {M, "@in", "-depth", "6", "@out"}, Reference::kMagick, true, 1},
      {"rgb10.tif", {M, "@opaque", "-type", "TrueColor", "-depth", "10", "@out"}, Reference::kMagick, false, 1},
      {"rgba12-msb.tif", {M, "@in", "-depth", "12", "-endian", "MSB", "@out"}, Reference::kMagick, true, 1},
      {"rgb14.tif", {M, "@opaque", "-type", "TrueColor", "-depth", "14", "@out"}, Reference::kMagick, false, 1},
      {"rgba24.tif", {M, "@in", "-depth", "24", "@out"}, Reference::kOiio, true, 0},
      {"rgb24-msb.tif", {M, "@opaque", "-type", "TrueColor", "-depth", "24", "-endian", "MSB", "@out"},
       Reference::kOiio, false, 0},
      {"rgba32.tif", {M, "@in", "-depth", "32", "@out"}, Reference::kMagick, true, 1},
      {"rgb32-msb-zip.tif", {M, "@opaque", "-type", "TrueColor", "-depth", "32", "-endian", "MSB", "-compress", "Zip",
                             "@out"},
       Reference::kMagick, false, 1},
      {"rgba4-planar.tif", {M, "@in", "-depth", "4", "-interlace", "Plane", "@out"}, Reference::kMagick, true, 0},
      {"rgba10-planar.tif", {M, "@in", "-depth", "10", "-interlace", "Plane", "@out"}, Reference::kMagick, true, 1},
      {"rgb24-planar-msb.tif", {M, "@opaque", "-type", "TrueColor", "-depth", "24", "-interlace", "Plane", "-endian",
                                "MSB", "@out"},
       Reference::kOiio, false, 0},
      {"grey6.tif", {M, "@opaque", "-colorspace", "Gray", "-depth", "6", "@out"}, Reference::kMagick, false, 1},
      {"grey10-lzw.tif", {M, "@opaque", "-colorspace", "Gray", "-depth", "10", "-compress", "LZW", "@out"},
       Reference::kMagick, false, 1},
      {"grey14.tif", {M, "@opaque", "-colorspace", "Gray", "-depth", "14", "@out"}, Reference::kMagick, false, 1},
      {"grey24-msb.tif", {M, "@opaque", "-colorspace", "Gray", "-depth", "24", "-endian", "MSB", "@out"},
       Reference::kOiio, false, 1},
      {"grey32.tif", {M, "@opaque", "-colorspace", "Gray", "-depth", "32", "@out"}, Reference::kMagick, false, 1},
      {"grey-alpha4.tif", {M, "@in", "-colorspace", "Gray", "-depth", "4", "@out"}, Reference::kMagick, true, 1},
      {"cmyk16.tif", {M, "@opaque", "-colorspace", "CMYK", "-depth", "16", "@out"}, Reference::kMagick, false, 1},
      {"cmyk16-planar.tif", {M, "@opaque", "-colorspace", "CMYK", "-depth", "16", "-interlace", "Plane", "@out"},
       Reference::kMagick, false, 1},
      // libtiff's copier over 12-bit files: strips of two rows (the last
      // one cut short), tiles wider than the picture, planes, its codecs.
      {"rgba12-strips.tif", {C, "-r", "2", "@rgba12-tif", "@out"}, Reference::kMagick, true, 1},
      {"rgba12-tiles.tif", {C, "-t", "-w", "16", "-l", "16", "@rgba12-tif", "@out"}, Reference::kMagick, true, 1},
      {"rgba12-lzw.tif", {C, "-c", "lzw", "@rgba12-tif", "@out"}, Reference::kMagick, true, 1},
      {"grey12-zip-tiles.tif", {C, "-c", "zip", "-t", "-w", "16", "-l", "16", "@grey12-tif", "@out"},
       Reference::kMagick, false, 1},
      // Signed 16-bit logarithms libtiff itself turns to 8 bits.
      {"logl.tif", {C, "-c", "sgilog", "@float-grey-tif", "@out"}, Reference::kOiio, false, 0},
      {"logluv.tif", {C, "-c", "sgilog", "@float-rgb-tif", "@out"}, Reference::kOiio, false, 0},
      // OpenImageIO's writer: packed depths and signed samples (as it reads
      // them, normalised: negative values are black).
      {"oiio-uint2.tif", {O, "@opaque-png", "-d", "uint2", "-o", "@out"}, Reference::kOiio, false, 0},
      // A tie at 6 bits OpenImageIO rounds down.
      {"oiio-uint6.tif", {O, "@png", "-d", "uint6", "-o", "@out"}, Reference::kOiio, true, 1},
      {"oiio-uint10.tif", {O, "@png", "-d", "uint10", "-o", "@out"}, Reference::kOiio, true, 0},
      {"oiio-uint12.tif", {O, "@opaque-png", "-d", "uint12", "-o", "@out"}, Reference::kOiio, false, 0},
      {"oiio-grey-int16.tif", {O, "@opaque-png", "--ch", "G", "-d", "int16", "-o", "@out"}, Reference::kOiio, false, 0},
      {"oiio-int16.tif", {O, "@png", "-d", "int16", "-o", "@out"}, Reference::kOiio, true, 0},
      {"oiio-int32.tif", {O, "@opaque-png", "-d", "int32", "-o", "@out"}, Reference::kOiio, false, 0},
      // Quarter turns: a transpose, then flips.
      {"left-top.tif", {M, "@in", "-orient", "LeftTop", "@out"}, Reference::kMagickOriented, true, 0, true},
      {"right-top.tif", {M, "@in", "-orient", "RightTop", "@out"}, Reference::kMagickOriented, true, 0, true},
      {"right-bottom.tif", {M, "@in", "-orient", "RightBottom", "@out"}, Reference::kMagickOriented, true, 0, true},
      {"left-bottom.tif", {M, "@in", "-orient", "LeftBottom", "@out"}, Reference::kMagickOriented, true, 0, true},
      {"right-top-deep.tif", {M, "@in", "-depth", "16", "-orient", "RightTop", "@out"}, Reference::kMagickOriented,
       true, 0, true},
      {"left-bottom-palette.tif", {M, "@opaque", "-type", "Palette", "-orient", "LeftBottom", "@out"},
       Reference::kMagickOriented, false, 0, true},
      {"right-top-ycbcr.tif", {C, "@ycbcr-turned-tif", "@out"}, Reference::kLibtiffTurned, false, 0, true},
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
                     : a == "@rgba12-tif" ? dir / "rgba12.tif"
                     : a == "@grey12-tif" ? dir / "grey12.tif"
                     : a == "@ycbcr-turned-tif" ? dir / "ycbcr-turned.tif"
                     : a == "@float-rgb-tif" ? dir / "float-rgb.tif"
                     : a == "@float-grey-tif" ? dir / "float-grey.tif"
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
    // Whole single-page files: nothing left out to tell.
    if (v.name.ends_with(".tif")) {
      EXPECT_EQ(err, "");
    }
    Picture ours = testimages::PictureOf(image);
    destroyImageObject(image);
    ASSERT_EQ(ours.width, v.turned ? p.height : p.width);
    ASSERT_EQ(ours.height, v.turned ? p.width : p.height);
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
