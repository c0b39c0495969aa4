// Every reader on files cut short: a file cut at every tenth of its length is
// either refused or read as the very picture the whole file gives. A picture
// partly made of lines that could not be read is a failure reported as a
// success.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/dispatch.h"
#include "formats/omf.h"
#include "formats/vfr.h"
#include "image/disk_machine.h"
#include "image/image.h"
#include "outside_tools.h"
#include "test_images.h"

namespace orvane {
namespace {

using testimages::StderrOf;
using testtools::FindTool;
using testtools::Picture;
using testtools::RunTool;
using testtools::ScratchDir;

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rows;  // program rows, bottom first
};

// The image's pixels, or nothing when a line cannot be had: a disk-backed
// image reads its lines only when asked.
std::optional<Decoded> DecodedOf(ImageObject* image) {
  ChannelObject* c = getImageChannel(image, kSubtypeRGBA);
  if (!c) return std::nullopt;
  Decoded d{c->bounds.width, c->bounds.height, {}};
  for (int y = 0; y < d.height; ++y) {
    const uint8_t* p = c->methods->AccessLine(c, y, lineSpan(d.width), 1);
    if (!p) return std::nullopt;
    d.rows.insert(d.rows.end(), p, p + size_t(d.width) * 4);
  }
  return d;
}

// Reads the file as its type; nothing when refused. Also says whether the
// refusal came with exactly one message.
std::optional<Decoded> ReadAs(const std::string& path, int type, const ImageBounds* reference, std::string* err) {
  std::optional<Decoded> d;
  *err = StderrOf([&] {
    if (ImageObject* image = readAlienImage(path.c_str(), type, reference, 1, nullptr)) {
      d = DecodedOf(image);
      destroyImageObject(image);
    }
  });
  return d;
}

int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

struct Source {
  const char* name;
  const char* suffix;
  int type;
  // Writes the whole file at path: false when it cannot be made here (a
  // tool missing).
  std::function<bool(const std::string& path, const ScratchDir& dir)> make;
  ImageBounds reference{};  // raw CMYK files carry no size
};

bool OwnWriter(const std::string& path, int type, const Picture& p) {
  ImageObject* image = testimages::MakeImage(p);
  const int ok = writeAlienImage(path.c_str(), type, image);
  destroyImageObject(image);
  if (type == kImageOmf || type == kImageOmfJpeg) close_OMF();
  return ok != 0;
}

// ImageMagick from a PAM of the picture, with the options given.
bool Magick(const std::string& path, const ScratchDir& dir, const Picture& p, std::vector<std::string> options) {
  const std::string convert = FindTool("convert");
  if (convert.empty()) return false;
  testtools::WritePam(dir / "source.pam", p);
  std::vector<std::string> args = {convert, dir / "source.pam"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(path);
  return RunTool(args) == 0;
}

std::vector<uint8_t> TessikFile(int width, int height) {
  // Kind 3: four planes a line, coded by the native line codec's runs
  // (0x00..0x3F: that many + 1 literal samples).
  std::vector<uint8_t> b(156, 0);
  auto be32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
  };
  auto be16 = [&](size_t at, int v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
  };
  be32(0, 3);
  be32(4, uint32_t(height));
  be16(78, width - 1);
  be16(82, height - 1);
  for (int y = 0; y < height; ++y)
    for (int plane = 0; plane < 4; ++plane) {
      b.push_back(uint8_t(width - 1));
      for (int x = 0; x < width; ++x) b.push_back(uint8_t(x * 7 + y * 3 + plane * 50));
    }
  return b;
}

// A transfer file: the marker line, the sizes, then A, B, G, R pixels top
// row first.
std::vector<uint8_t> VfrFile(const Picture& p) {
  const std::string text = std::string(kVfrMarker) + "\n" + std::to_string(p.width) + "\n" + std::to_string(p.height) + "\n";
  std::vector<uint8_t> b(text.begin(), text.end());
  for (size_t i = 0; i < p.rgba.size(); i += 4)
    for (int k : {3, 2, 1, 0}) b.push_back(p.rgba[i + size_t(k)]);
  return b;
}

const Picture& Small() {
  static const Picture p = testtools::TestPicture(40, 30);
  return p;
}

const Picture& Abekas() {
  static const Picture p = testtools::TestPicture(720, 486, false);
  return p;
}

// Over 16 MiB of RGBA: held on disk and read a line at a time.
const Picture& Large() {
  static const Picture p = testtools::TestPicture(2100, 2050);
  return p;
}

std::vector<Source> Sources() {
  auto own = [](int type, const Picture& (*picture)()) {
    return [type, picture](const std::string& path, const ScratchDir&) { return OwnWriter(path, type, picture()); };
  };
  auto magick = [](std::vector<std::string> options) {
    return [options](const std::string& path, const ScratchDir& dir) { return Magick(path, dir, Small(), options); };
  };
  return {
      {"native, coded lines", ".im2", kImageNative, own(kImageNative, Small)},
      {"native, coded lines, held on disk", ".im2", kImageNative, own(kImageNative, Large)},
      {"SGI, run-length", ".sgi", kImageSgiAlt, own(kImageSgiAlt, Small)},
      {"SGI, verbatim", ".sgi", kImageSgiAlt, magick({"-compress", "None"})},
      {"TIFF, uncompressed", ".tif", kImageTiff, own(kImageTiff, Small)},
      {"TIFF, LZW", ".tif", kImageTiff, magick({"-compress", "LZW"})},
      {"TIFF, 16-bit palette", ".tif", kImageTiff,
       magick({"-alpha", "off", "-colors", "16", "-type", "Palette", "-depth", "16", "-compress", "None"})},
      {"TIFF, Group 4", ".tif", kImageTiff, magick({"-alpha", "off", "-monochrome", "-compress", "Group4"})},
      {"Targa, type 2", ".tga", kImageTga, own(kImageTga, Small)},
      {"Targa, type 9", ".tga", kImageTga,
       magick({"-alpha", "off", "-colors", "16", "-type", "Palette", "-compress", "RLE"})},
      {"Targa, type 10", ".tga", kImageTga, magick({"-compress", "RLE"})},
      {"Targa, type 11", ".tga", kImageTga, magick({"-alpha", "off", "-colorspace", "Gray", "-compress", "RLE"})},
      {"RLA", ".rla", kImageRla, own(kImageRla, Small)},
      {"Alias", ".alias", kImageAlias, own(kImageAlias, Small)},
      {"Softimage", ".pic", kImageSoft, own(kImageSoft, Small)},
      {"Scitex CT", ".ct", kImageCt2t, own(kImageCt2t, Small)},
      {"raw CMYK", ".cmyk", kImageRawCmyk, own(kImageRawCmyk, Small), ImageBounds{0, 40, 0, 30}},
      {"Abekas RGB", ".rgb", kImageA60Rgb, own(kImageA60Rgb, Abekas)},
      {"Abekas YUV", ".yuv", kImageA60Yuv, own(kImageA60Yuv, Abekas)},
      {"OMF", ".omf", kImageOmf, own(kImageOmf, Small)},
      {"OMF, JPEG", ".omf", kImageOmfJpeg, own(kImageOmfJpeg, Small)},
      {"Tessik", ".image", kImageTessik,
       [](const std::string& path, const ScratchDir&) {
         testtools::WriteBytes(path, TessikFile(23, 9));
         return true;
       }},
      {"VFR transfer", ".vfrfoo", kImageVfr,
       [](const std::string& path, const ScratchDir&) {
         testtools::WriteBytes(path, VfrFile(Small()));
         return true;
       }},
  };
}

TEST(CutFiles, EveryReaderRefusesOrGivesTheWholePicture) {
  for (const Source& s : Sources()) {
    SCOPED_TRACE(s.name);
    ScratchDir dir;
    const std::string whole = dir / (std::string("whole") + s.suffix);
    if (!s.make(whole, dir)) {
      std::printf("skipped %s: its fixture cannot be made here\n", s.name);
      continue;
    }
    const ImageBounds* reference = s.reference.width ? &s.reference : nullptr;
    std::string err;
    const std::optional<Decoded> full = ReadAs(whole, s.type, reference, &err);
    ASSERT_TRUE(full.has_value()) << err;
    const std::vector<uint8_t> bytes = testtools::ReadBytes(whole);
    for (int tenth = 0; tenth < 10; ++tenth) {
      SCOPED_TRACE("cut at " + std::to_string(tenth) + "/10");
      const std::string cut = dir / (std::string("cut") + s.suffix);
      testtools::WriteBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() * tenth / 10)));
      const std::optional<Decoded> got = ReadAs(cut, s.type, reference, &err);
      if (!got) {
        // Refused, and said so once rather than once a line.
        EXPECT_GE(Lines(err), 1);
        EXPECT_LE(Lines(err), 3) << err;
        continue;
      }
      EXPECT_EQ(got->width, full->width);
      EXPECT_EQ(got->height, full->height);
      EXPECT_TRUE(got->rows == full->rows) << "a picture made of lines the file does not hold";
    }
  }
}

}  // namespace
}  // namespace orvane
