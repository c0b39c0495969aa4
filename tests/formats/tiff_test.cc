/*
 * Checks TIFF reading and writing by sending pixels through real files in a scratch directory that
 * each test makes for itself. Pictures go out through WriteTiff and come back through ReadTiff,
 * and are also compared with what ImageMagick, libtiff's tools and others make of the same file,
 * where those are installed. Layouts that such tools seldom write are built byte by byte by the
 * small TIFF builders, then written to disk and read like any other file. Tests of refused or
 * partly read files also capture standard error and compare its ending, since the messages are
 * part of the expected behaviour.
 */
#include "formats/tiff.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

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

// Returns false if opening or reading the rows fails, and then leaves both outputs untouched. The
// frame takes its size from the layout that tiff_open fills in, so the open has to come first.
bool ReadTiff(const std::string& path, Picture* out, TiffLayout* layout_out = nullptr) {
  TiffLayout layout;
  TiffReadHandle file = tiff_open(path.c_str(), layout);
  if (!file) return false;
  PixelFrame frame(layout.frame_width(), layout.frame_height());
  if (!tiff_read_rows(file.get(), frame)) return false;
  *out = testtools::FromProgramRows(frame.width(), frame.height(), frame.pixels().data());
  if (layout_out) *layout_out = layout;
  return true;
}

// Passes on the result of tiff_write, which the tests expect to be 255 for a file that was
// written.
int WriteTiff(const std::string& path, const Picture& p) {
  PixelFrame frame(p.width, p.height);
  frame.pixels() = testtools::ToProgramRows(p);
  return tiff_write(path.c_str(), p.width, p.height, frame);
}

// The writer stores three samples a pixel and no alpha, so a picture read back has alpha 255
// throughout. Expected pictures go through here before they are compared.
Picture Opaque(Picture p) {
  for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
  return p;
}

// Does no bounds check: the caller must know that off + 3 lies inside the file.
uint32_t Be32(const std::vector<uint8_t>& b, size_t off) {
  return uint32_t(b[off] << 24 | b[off + 1] << 16 | b[off + 2] << 8 | b[off + 3]);
}

// The value field of the directory entry with this tag in a written file.
uint32_t EntryValue(const std::vector<uint8_t>& b, int tag, uint32_t* count = nullptr) {
  // Relies on the writer's layout: a big-endian file, its directory at offset 8 and 15 entries of
  // 12 bytes after the two-byte count, so entry i starts at 10 + 12 i. The value field is read as
  // one LONG; a single SHORT would sit in its upper half and come back shifted by 16 bits.
  for (size_t i = 0; i < 15; ++i) {
    size_t e = 10 + 12 * i;
    if (((b[e] << 8) | b[e + 1]) == tag) {
      if (count) *count = Be32(b, e + 4);
      return Be32(b, e + 8);
    }
  }
  // Means that the tag was not found; count is then left as the caller had it.
  return 0xffffffff;
}

// The project's own reader could share a mistake with the writer, so each written file is also
// given to every outside decoder that is installed. A tool that is missing only drops its own
// comparison.
TEST(TiffFiles, WrittenFilesReadBackAndByOutsideTools) {
  ScratchDir dir;
  // 40 x 40 fits one strip; 720 x 20 needs several.
  for (auto [w, h] : {std::pair{6, 5}, std::pair{40, 40}, std::pair{720, 20}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Picture p = Opaque(testtools::TestPicture(w, h));
    std::string path = dir / "out.tif";
    ASSERT_EQ(WriteTiff(path, p), 255);
    EXPECT_EQ(queryIsTIFFImage(path.c_str()), 1);
    Picture back;
    ASSERT_TRUE(ReadTiff(path, &back));
    EXPECT_EQ(back.rgba, p.rgba);
    if (!FindTool("convert").empty()) {
      EXPECT_EQ(testtools::MagickRgba(path, dir), p.rgba);
    }
    if (!FindTool("oiiotool").empty()) {
      EXPECT_EQ(testtools::OiioRgba(path, dir), p.rgba);
    }
    if (!FindTool("iinfo").empty()) {
      // The trailing 3 is the channel count: the file carries no alpha.
      EXPECT_EQ(testtools::IinfoSummary(path, dir), std::to_string(w) + "x" + std::to_string(h) + ",3");
    }
    std::string tifftopnm = FindTool("tifftopnm");
    if (!tifftopnm.empty()) {
      ASSERT_EQ(RunTool({tifftopnm, path}, dir / "out.ppm"), 0);
      EXPECT_EQ(testtools::PpmRgb(testtools::ReadBytes(dir / "out.ppm")), testtools::RgbOf(p));
    }
    std::string tiffinfo = FindTool("tiffinfo"), tiff2rgba = FindTool("tiff2rgba");
    if (!tiffinfo.empty()) {
      EXPECT_EQ(RunTool({tiffinfo, "-D", path}), 0);
    }
    // Needs both tools, as the output of tiff2rgba is itself a TIFF file that ImageMagick has to
    // turn into pixels.
    if (!tiff2rgba.empty() && !FindTool("convert").empty()) {
      // libtiff's own decoder: its RGBA output must carry the same pixels.
      ASSERT_EQ(RunTool({tiff2rgba, "-c", "none", path, dir / "rgba.tif"}), 0);
      EXPECT_EQ(testtools::MagickRgba(dir / "rgba.tif", dir), p.rgba);
    }
  }
  // Skipping comes last so that the round trip and the other tools are still checked on a machine
  // without ImageMagick, while the report shows that a comparison did not run.
  if (FindTool("convert").empty()) GTEST_SKIP() << "ImageMagick not installed";
}

// 64-bit FNV-1a of a file's bytes.
uint64_t Fnv(const std::vector<uint8_t>& bytes) {
  // The byte is mixed in before the multiplication, which is what tells FNV-1a from FNV-1. The
  // product is meant to wrap at 64 bits, which unsigned arithmetic guarantees.
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// The writer's bytes are fixed (hashes taken from the writer as it was):
// one strip, many strips, the 1024-strip cap.
TEST(TiffFiles, WrittenBytesStayAsTheyWere) {
  ScratchDir dir;
  struct Case {
    int width, height;
    size_t size;
    uint64_t hash;
  };
  // The sizes can be worked out by hand: 216 bytes before the pixels, three bytes a pixel, and 8
  // bytes for each strip's offset and count. 6 x 5 gives 216 + 90 + 8 = 314; 720 x 20 in 7 strips
  // gives 216 + 43200 + 56 = 43472; 3000 x 2000 in 1024 strips gives 216 + 18000000 + 8192 =
  // 18008408.
  for (const Case& c : {Case{6, 5, 314, 0xbd96bd80f61f8793ull}, Case{720, 20, 43472, 0x3d0f071cf6850741ull},
                        Case{3000, 2000, 18008408, 0xe771bb567b69b5cbull}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::string path = dir / "fixed.tif";
    ASSERT_EQ(WriteTiff(path, testtools::TestPicture(c.width, c.height)), 255);
    auto b = testtools::ReadBytes(path);
    EXPECT_EQ(b.size(), c.size);
    // On a mismatch the new hash is printed in hex, the form used in the table above.
    EXPECT_EQ(Fnv(b), c.hash) << std::hex << Fnv(b);
  }
}

// Looks at the directory itself, because a reader would accept many other ways of cutting the same
// rows into strips.
TEST(TiffFiles, WrittenLayoutMatchesTheStripPlan) {
  ScratchDir dir;
  std::string path = dir / "plan.tif";
  ASSERT_EQ(WriteTiff(path, testtools::TestPicture(40, 40)), 255);
  auto b = testtools::ReadBytes(path);
  ASSERT_EQ(b.size(), 216u + 40 * 40 * 3 + 8);
  EXPECT_EQ(b[0], 'M');
  // With a single strip the entries hold the offset and the byte count themselves. With more
  // strips they hold the position of an array, as the 3000 x 2000 picture below shows.
  EXPECT_EQ(EntryValue(b, 273), 216u);
  EXPECT_EQ(EntryValue(b, 279), 40u * 40 * 3);

  ASSERT_EQ(WriteTiff(path, testtools::TestPicture(720, 486)), 255);
  b = testtools::ReadBytes(path);
  uint32_t strips = 0;
  EntryValue(b, 273, &strips);
  // Three rows of 720 pixels make a strip of 6480 bytes, and 486 / 3 = 162 strips.
  EXPECT_EQ(strips, 162u);
  EXPECT_EQ(EntryValue(b, 278), 3u);

  ASSERT_EQ(WriteTiff(path, testtools::TestPicture(3000, 2000)), 255);
  b = testtools::ReadBytes(path);
  EntryValue(b, 273, &strips);
  // At two rows a strip the 2000 rows fill only 1000 strips, yet the directory lists 1024.
  EXPECT_EQ(strips, 1024u);
  EXPECT_EQ(EntryValue(b, 278), 2u);
  uint32_t counts = EntryValue(b, 279);
  // Strip 999 is the last one with pixels: two rows of 3000 pixels at 3 bytes, 18000 bytes in all.
  EXPECT_EQ(Be32(b, counts + 4 * 999), 3000u * 3 * 2);
  EXPECT_EQ(Be32(b, counts + 4 * 1000), 0u);  // the last 24 strips are empty
  Picture back;
  // The empty strips at the end must not stop the reader or cost it any rows.
  ASSERT_TRUE(ReadTiff(path, &back));
  EXPECT_EQ(back.rgba, Opaque(testtools::TestPicture(3000, 2000)).rgba);
}

// Reads files made by other programs, so that the reader is not tested only on the layout our own
// writer chooses. They differ in byte order and in rows per strip, but all hold the same
// uncompressed pixels.
TEST(TiffFiles, FixturesFromOutsideToolsReadPixelExactly) {
  ScratchDir dir;
  std::string convert = FindTool("convert"), tiffcp = FindTool("tiffcp");
  if (convert.empty()) GTEST_SKIP() << "ImageMagick not installed";
  Picture p = Opaque(testtools::TestPicture(9, 7));
  testtools::WritePam(dir / "in.pam", p, false);
  // The source for the tiffcp cases below, which rewrite this file with another byte order or
  // strip height.
  ASSERT_EQ(RunTool({convert, dir / "in.pam", "-compress", "none", "-depth", "8", dir / "base.tif"}), 0);
  struct Case {
    std::string name;
    std::vector<std::string> args;
  };
  std::vector<Case> cases = {
      {"magick-msb.tif", {convert, dir / "in.pam", "-compress", "none", "-endian", "MSB", dir / "magick-msb.tif"}},
      {"magick-lsb.tif", {convert, dir / "in.pam", "-compress", "none", "-endian", "LSB", dir / "magick-lsb.tif"}},
      {"magick-strips.tif",
       {convert, dir / "in.pam", "-compress", "none", "-define", "tiff:rows-per-strip=2", dir / "magick-strips.tif"}},
  };
  if (!tiffcp.empty()) {
    cases.push_back({"tiffcp-big.tif", {tiffcp, "-B", "-c", "none", "-p", "contig", dir / "base.tif", dir / "tiffcp-big.tif"}});
    cases.push_back({"tiffcp-little.tif", {tiffcp, "-L", "-c", "none", "-p", "contig", dir / "base.tif", dir / "tiffcp-little.tif"}});
    cases.push_back({"tiffcp-rows1.tif", {tiffcp, "-L", "-c", "none", "-r", "1", dir / "base.tif", dir / "tiffcp-rows1.tif"}});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(RunTool(c.args), 0);
    EXPECT_EQ(queryIsTIFFImage((dir / c.name).c_str()), 1);
    Picture back;
    ASSERT_TRUE(ReadTiff(dir / c.name, &back));
    EXPECT_EQ(back.rgba, p.rgba);
  }
}

// Each fixture is checked twice: against ImageMagick's reading of the same file, and, where the
// conversion is simple enough to predict, against the grey values of the source picture.
TEST(TiffFiles, GreyAndBilevelFixturesRead) {
  ScratchDir dir;
  std::string convert = FindTool("convert");
  if (convert.empty()) GTEST_SKIP() << "ImageMagick not installed";
  Picture p = Opaque(testtools::TestPicture(11, 6));
  testtools::WritePam(dir / "in.pam", p, false);
  // Writes bare grey bytes without a header, one a pixel, so index i in this file is pixel i of
  // the picture.
  ASSERT_EQ(RunTool({convert, dir / "in.pam", "-colorspace", "Gray", "-depth", "8", "gray:" + (dir / "grey.raw")}), 0);
  auto grey = testtools::ReadBytes(dir / "grey.raw");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    // Left null for grey4, where the result depends on how ImageMagick rounds to 16 levels; that
    // case rests on the reference reading alone.
    std::function<uint8_t(uint8_t)> expect;  // from the 8-bit grey value
  };
  std::vector<Case> cases = {
      {"grey8.tif", {"-colorspace", "Gray", "-depth", "8"}, [](uint8_t v) { return v; }},
      {"grey8-miniswhite.tif", {"-colorspace", "Gray", "-depth", "8", "-define", "tiff:photometric=min-is-white"},
       [](uint8_t v) { return v; }},
      {"grey4.tif", {"-colorspace", "Gray", "-depth", "4"}, nullptr},
      {"bilevel.tif", {"-colorspace", "Gray", "-threshold", "50%", "-type", "Bilevel"},
       [](uint8_t v) { return uint8_t(v > 127 ? 255 : 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {convert, dir / "in.pam"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-compress", "none", dir / c.name});
    ASSERT_EQ(RunTool(args), 0);
    // ImageMagick's own reading of the fixture is the reference.
    ASSERT_EQ(RunTool({convert, dir / c.name, "-depth", "8", "gray:" + (dir / "ref.raw")}), 0);
    auto ref = testtools::ReadBytes(dir / "ref.raw");
    Picture back;
    ASSERT_TRUE(ReadTiff(dir / c.name, &back));
    ASSERT_EQ(back.rgba.size(), ref.size() * 4);
    for (size_t i = 0; i < ref.size(); ++i) {
      ASSERT_EQ(back.rgba[4 * i], ref[i]) << i;
      ASSERT_EQ(back.rgba[4 * i + 1], ref[i]);
      ASSERT_EQ(back.rgba[4 * i + 3], 255);
      if (c.expect) {
        ASSERT_EQ(ref[i], c.expect(grey[i])) << i;
      }
    }
  }
}

// A little hand-made big-endian file: one strip, 8-bit grey or bilevel.
std::vector<uint8_t> SmallTiff(int width, int height, int photometric, int bits, int orientation,
                               const std::vector<uint8_t>& pixels, int order = 'M') {
  // Bytes are appended in file order, so each call below must stay in its place. Rows per strip,
  // samples per pixel and compression are left out; TIFF's defaults then give one strip, one
  // sample and no compression. The pixel bytes are copied as given, so for order 'I' the caller
  // must pass samples deeper than 8 bits already swapped.
  std::vector<uint8_t> b;
  auto u16 = [&](int v) {
    if (order == 'I') b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    else b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
  };
  auto u32 = [&](uint32_t v) {
    if (order == 'I') b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    else b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  };
  b.push_back(uint8_t(order));
  b.push_back(uint8_t(order));
  u16(42);
  u32(8);
  const int entries = 7;
  // Header, entry count, seven entries and the offset of the next directory: 8 + 2 + 84 + 4 = 98,
  // where the pixels start. Adding an entry means raising the count above, or this offset and the
  // directory are both wrong.
  const uint32_t data = 8 + 2 + 12 * entries + 4;
  u16(entries);
  auto entry = [&](int tag, int type, uint32_t value) {
    u16(tag);
    u16(type);
    u32(1);
    // A SHORT fills the first two bytes of the four-byte value field in either byte order, so the
    // padding comes after it.
    if (type == 3) {
      u16(int(value));
      u16(0);
    } else {
      u32(value);
    }
  };
  // TIFF wants the entries in rising order of tag. Tests also patch them by index: 0 is the width,
  // 3 the photometric value, 4 the strip offset and 6 the byte count.
  entry(256, 3, uint32_t(width));
  entry(257, 3, uint32_t(height));
  entry(258, 3, uint32_t(bits));
  entry(262, 3, uint32_t(photometric));
  entry(273, 4, data);
  entry(274, 3, uint32_t(orientation));
  entry(279, 4, uint32_t(pixels.size()));
  u32(0);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// A big-endian grey file of 2 x 1 pixels of two samples of the given depth
// (at most 24 bits).
std::vector<uint8_t> TwoSampleTiff(int bits) {
  // The big-endian header with the directory at offset 8, followed by its count of seven entries.
  std::vector<uint8_t> b = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 7};
  auto entry = [&](int tag, int type, uint32_t count, uint32_t value) {
    b.insert(b.end(), {uint8_t(tag >> 8), uint8_t(tag), 0, uint8_t(type), uint8_t(count >> 24), uint8_t(count >> 16),
                       uint8_t(count >> 8), uint8_t(count)});
    b.insert(b.end(), {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
  };
  const uint32_t data = 10 + 7 * 12 + 4;
  // A single SHORT belongs in the upper half of the big-endian value field, hence the shift by 16.
  entry(256, 3, 1, 2u << 16);
  entry(257, 3, 1, 1u << 16);
  entry(258, 3, 2, uint32_t(bits) << 16 | uint32_t(bits));  // two SHORTs in the value field
  entry(262, 3, 1, 1u << 16);
  entry(273, 4, 1, data);
  entry(277, 3, 1, 2u << 16);
  entry(279, 4, 1, uint32_t(4 * bits / 8));
  b.insert(b.end(), 4, 0);
  // The pixels are the bytes 1, 2, 3 and so on. At 12 bits there are six of them, 01 02 03 04 05
  // 06, which split into the samples 0x010, 0x203, 0x040 and 0x506. The first sample of each pixel
  // is then 0x010 and 0x040, which read as 1 and 4 in 8 bits.
  for (int i = 0; i < 4 * bits / 8; ++i) b.push_back(uint8_t(i + 1));
  return b;
}

// Only the red of each pixel is compared, which is enough to show sample values and the order of
// pixels in these grey files.
TEST(TiffFiles, BilevelGreyAndOrientationRules) {
  ScratchDir dir;
  std::string path = dir / "small.tif";
  struct Case {
    std::string name;
    std::vector<uint8_t> file;
    std::vector<uint8_t> red;  // expected red of each pixel, top row first
    int width = 0;              // the picture's, when turned
  };
  // With orientation 6 the stored rows 1 2 3 and 4 5 6 turn clockwise into a picture 2 wide and 3
  // high: 4 1, then 5 2, then 6 3. Orientation 4 puts the first stored row at the bottom.
  const std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6};  // 3 x 2, as stored
  // Bilevel 0xA5 0x80 is the bits 1010 0101 1, one for each of nine pixels. Shallow samples are
  // stretched to 0..255: the 4-bit values 1 and 2 become 17 and 34, and the bytes FC 05 6A hold
  // the 6-bit values 63, 0, 21, 42, which become 255, 0, 85, 170. The 16-bit value 0x00FF is
  // expected as 0, its high byte, where rounding to the nearest would give 1.
  std::vector<Case> cases = {
      {"bilevel black is zero", SmallTiff(9, 1, 1, 1, 1, {0xA5, 0x80}), {255, 0, 255, 0, 0, 255, 0, 255, 255}},
      {"bilevel white is zero", SmallTiff(9, 1, 0, 1, 1, {0xA5, 0x80}), {0, 255, 0, 255, 255, 0, 255, 0, 0}},
      {"grey4", SmallTiff(3, 1, 1, 4, 1, {0xF1, 0x20}), {255, 17, 34}},
      {"grey4 white is zero", SmallTiff(3, 1, 0, 4, 1, {0xF1, 0x20}), {0, 238, 221}},
      {"orientation 1 puts the first row on top", SmallTiff(1, 2, 1, 8, 1, {10, 20}), {10, 20}},
      {"orientation 4 is not flipped", SmallTiff(1, 2, 1, 8, 4, {10, 20}), {20, 10}},
      {"little endian", SmallTiff(2, 1, 1, 8, 1, {7, 9}, 'I'), {7, 9}},
      // Depths libtiff leaves packed: a stream of bits, most significant first.
      {"grey6", SmallTiff(4, 1, 1, 6, 1, {0xFC, 0x05, 0x6A}), {255, 0, 85, 170}},
      {"grey12 across bytes", SmallTiff(3, 1, 1, 12, 1, {0xFF, 0xF0, 0x00, 0x80, 0x00}), {255, 0, 128}},
      {"grey12 little endian is packed the same", SmallTiff(3, 1, 1, 12, 1, {0xFF, 0xF0, 0x00, 0x80, 0x00}, 'I'),
       {255, 0, 128}},
      // Depths libtiff turns to host order.
      {"grey24", SmallTiff(3, 1, 1, 24, 1, {0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0xFF}), {255, 128, 0}},
      {"grey24 little endian", SmallTiff(3, 1, 1, 24, 1, {0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0xFF, 0, 0}, 'I'),
       {255, 128, 0}},
      {"grey32", SmallTiff(2, 1, 1, 32, 1, {0x80, 0, 0, 0, 0, 0, 0, 0xFF}), {128, 0}},
      {"grey16 little endian", SmallTiff(2, 1, 1, 16, 1, {0x00, 0x80, 0xFF, 0x00}, 'I'), {128, 0}},
      // The extra sample is neither colour nor alpha.
      {"two samples of 12 bits", TwoSampleTiff(12), {1, 4}},
      // Every orientation of the same stored rows.
      {"orientation 2 mirrors", SmallTiff(3, 2, 1, 8, 2, rows), {3, 2, 1, 6, 5, 4}},
      {"orientation 3 turns half", SmallTiff(3, 2, 1, 8, 3, rows), {6, 5, 4, 3, 2, 1}},
      {"orientation 5 transposes", SmallTiff(3, 2, 1, 8, 5, rows), {1, 4, 2, 5, 3, 6}, 2},
      {"orientation 6 turns clockwise", SmallTiff(3, 2, 1, 8, 6, rows), {4, 1, 5, 2, 6, 3}, 2},
      {"orientation 7", SmallTiff(3, 2, 1, 8, 7, rows), {6, 3, 5, 2, 4, 1}, 2},
      {"orientation 8 turns anticlockwise", SmallTiff(3, 2, 1, 8, 8, rows), {3, 6, 2, 5, 1, 4}, 2},
      {"orientation 6 of 12 bits", SmallTiff(3, 1, 1, 12, 6, {0xFF, 0xF0, 0x00, 0x80, 0x00}), {255, 0, 128}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testtools::WriteBytes(path, c.file);
    Picture back;
    ASSERT_TRUE(ReadTiff(path, &back));
    ASSERT_EQ(back.rgba.size(), c.red.size() * 4);
    // The number of pixels cannot tell 2 x 3 from 3 x 2, so turned pictures have their width
    // checked as well.
    if (c.width) {
      EXPECT_EQ(back.width, c.width);
    }
    for (size_t i = 0; i < c.red.size(); ++i) EXPECT_EQ(back.rgba[4 * i], c.red[i]) << i;
  }
}

// A big-endian file of one strip made of any directory entries (type 3
// SHORT or 4 LONG); the strip's offset and size are added, values that do
// not fit an entry follow the directories, then the pixels. With pages 2
// a second directory names the same strip.
struct Entry {
  int tag, type;
  std::vector<uint32_t> values;
};

// The file is laid out as header, directories, values too long for an entry, pixels. All offsets
// are worked out first and the bytes written in that same order afterwards. An entry must have at
// least one value.
std::vector<uint8_t> TaggedTiff(std::vector<Entry> entries, const std::vector<uint8_t>& pixels, int pages = 1) {
  // The 0 only holds the place: the real strip offset depends on the size of everything before the
  // pixels and is put in when the directory is written.
  entries.push_back({273, 4, {0}});
  entries.push_back({279, 4, {uint32_t(pixels.size())}});
  // TIFF wants rising tags, and sorting here lets callers list entries in any order.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  // For the five-sample RGB file below, six entries and the two added ones make 2 + 96 + 4 = 102
  // bytes, so long values start at 110. Its five SHORT depths take 10 bytes there, and the pixels
  // follow at 120.
  const uint32_t directory = 2 + 12 * uint32_t(entries.size()) + 4;
  uint32_t extra = 8 + directory * uint32_t(pages);
  std::vector<uint8_t> outside;  // values past the directories
  std::vector<uint32_t> where(entries.size(), 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t size = entries[i].values.size() * (entries[i].type == 3 ? 2 : 4);
    // Up to four bytes fit in the entry itself. Its place in where stays 0, which can stand for
    // "inside the entry" because no outside value starts before the end of the directories.
    if (size <= 4) continue;
    where[i] = extra + uint32_t(outside.size());
    for (uint32_t v : entries[i].values) {
      // A LONG gets its upper two bytes here and its lower two from the next line, which a SHORT
      // uses alone.
      if (entries[i].type == 4) outside.insert(outside.end(), {uint8_t(v >> 24), uint8_t(v >> 16)});
      outside.insert(outside.end(), {uint8_t(v >> 8), uint8_t(v)});
    }
  }
  const uint32_t data = extra + uint32_t(outside.size());
  std::vector<uint8_t> b = {'M', 'M', 0, 42, 0, 0, 0, 8};
  auto u16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); };
  auto u32 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); };
  for (int page = 0; page < pages; ++page) {
    u16(uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      u16(uint32_t(e.tag));
      u16(uint32_t(e.type));
      u32(uint32_t(e.values.size()));
      if (e.tag == 273) {
        u32(data);
      } else if (where[i]) {
        u32(where[i]);
      } else if (e.type == 4) {
        u32(e.values[0]);
      } else {
        u16(e.values[0]);
        // Two SHORTs share the value field; a single one is padded with zero.
        u16(e.values.size() > 1 ? e.values[1] : 0);
      }
    }
    // Links each directory to the next, and 0 ends the chain. With two pages of six entries the
    // directories are 78 bytes long and the second starts at 8 + 78 = 86.
    u32(page + 1 < pages ? 8 + directory * uint32_t(page + 1) : 0);
  }
  b.insert(b.end(), outside.begin(), outside.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// Layouts past libtiff's RGBA reading, and what is left out of a file,
// said on standard error.
TEST(TiffFiles, DeepPalettesSignedSamplesAndWhatIsLeftOut) {
  ScratchDir dir;
  const std::string path = dir / "tagged.tif";
  auto grey = [](int width, int bits) {
    return std::vector<Entry>{{256, 3, {uint32_t(width)}}, {257, 3, {1}}, {258, 3, {uint32_t(bits)}}, {262, 3, {1}}};
  };
  // A colour map holds all reds, then all greens, then all blues, 65536 of each for 16-bit
  // indices. Index 0x0102 is set to (65535, 0, 0x8080), read as 255, 0, 128, and index 0xFFFF to
  // pure green.
  std::vector<uint32_t> map(3 * 65536, 0);
  map[0x0102] = 65535, map[65536 + 0x0102] = 0, map[2 * 65536 + 0x0102] = 0x8080;
  map[65536 + 0xFFFF] = 65535;
  auto signed8 = grey(5, 8);
  // Sample format 2 marks signed integers. The range 0 to 127 is stretched to 0 to 255, so 0x40
  // becomes 64 * 255 / 127, rounded to 129, while 0x80 and 0xFF are negative and come out black.
  signed8.push_back({339, 3, {2}});
  // The extra samples are declared as 2, unassociated alpha, and 0, unspecified. The fourth sample
  // is therefore kept as alpha 40 without changing the colours, and the fifth is dropped with a
  // message.
  const std::vector<Entry> rgb5 = {{256, 3, {1}}, {257, 3, {1}},         {258, 3, {8, 8, 8, 8, 8}},
                                   {262, 3, {2}}, {277, 3, {5}},         {338, 3, {2, 0}}};
  struct Case {
    std::string name;
    std::vector<uint8_t> file;
    std::vector<uint8_t> rgba;  // top row first
    std::string said;           // on standard error, after libtiff's own words
  };
  const std::vector<Case> cases = {
      {"palette of 16 bits",
       TaggedTiff({{256, 3, {2}}, {257, 3, {1}}, {258, 3, {16}}, {262, 3, {3}}, {320, 3, map}}, {0x01, 0x02, 0xFF, 0xFF}),
       {255, 0, 128, 255, 0, 255, 0, 255},
       ""},
      // The greatest value is white; zero and below are black.
      {"signed 8 bits", TaggedTiff(signed8, {0x7F, 0x40, 0x00, 0x80, 0xFF}),
       {255, 255, 255, 255, 129, 129, 129, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255},
       ""},
      {"RGB, alpha and one more sample", TaggedTiff(rgb5, {10, 20, 30, 40, 50}), {10, 20, 30, 40},
       "TIFF file '" + path + "' has 5 samples a pixel: the first 4 are read.\n"},
      {"grey and a sample that is no alpha", TwoSampleTiff(12), {1, 1, 1, 255, 4, 4, 4, 255},
       "TIFF file '" + path + "' has 2 samples a pixel: only the first is read.\n"},
      {"two pages", TaggedTiff(grey(2, 8), {7, 9}, 2), {7, 7, 7, 255, 9, 9, 9, 255},
       "TIFF file '" + path + "' holds more than one page: the first is read.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testtools::WriteBytes(path, c.file);
    Picture back;
    bool read = false;
    const std::string err = testimages::StderrOf([&] { read = ReadTiff(path, &back); });
    ASSERT_TRUE(read) << err;
    EXPECT_EQ(back.rgba, c.rgba);
    // An empty string is the ending of any text, so silence has to be tested by equality.
    if (c.said.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_THAT(err, testing::EndsWith(c.said));
    }
  }
}

// ThunderScan rows of 4 pixels, each coded raw (one byte a pixel); the
// strips of rows (two per strip unless told) of 4-bit grey.
TEST(TiffFiles, ThunderScanPicturesThatEndEarly) {
  ScratchDir dir;
  const std::string path = dir / "thunder.tif";
  // The two top bits mark a raw pixel and the low four bits are its value. Widened to 8 bits, each
  // value is multiplied by 17, as in 8 * 17 = 136.
  const std::vector<uint8_t> row = {0xC0 | 15, 0xC0 | 8, 0xC0 | 0, 0xC0 | 4};  // 255, 136, 0, 68
  // The height and the rows of data are given separately, so that a file can promise more rows
  // than it holds.
  auto thunder = [&](int height, int rows_per_strip, std::vector<uint8_t> data) {
    return TaggedTiff({{256, 3, {4}}, {257, 3, {uint32_t(height)}}, {258, 3, {4}}, {259, 3, {32809}}, {262, 3, {1}},
                       {278, 3, {uint32_t(rows_per_strip)}}},
                      data);
  };
  auto rows = [&](int n) {
    std::vector<uint8_t> d;
    for (int i = 0; i < n; ++i) d.insert(d.end(), row.begin(), row.end());
    return d;
  };
  struct Case {
    std::string name;
    std::vector<uint8_t> file;
    std::vector<uint8_t> red;  // of each pixel, top row first
    std::string said;          // the end of standard error
  };
  // A short ThunderScan picture is still read successfully: the rows that are there are kept, the
  // others are black, and the message names them counting from 0. In "(0 != 4)" the decoder found
  // none of the row's four pixels.
  const std::vector<Case> cases = {
      {"whole", thunder(2, 2, rows(2)), {255, 136, 0, 68, 255, 136, 0, 68}, ""},
      {"its last strip short", thunder(2, 2, rows(1)), {255, 136, 0, 68, 0, 0, 0, 0},
       "TIFF file '" + path + "' is short: rows 1 to 1 are missing and left black (Not enough data at scanline 1 (0 != 4)).\n"},
      // One strip of three rows: only its first is there.
      {"three rows, one there", thunder(3, 3, rows(1)), {255, 136, 0, 68, 0, 0, 0, 0, 0, 0, 0, 0},
       "is short: rows 1 to 2 are missing and left black (Not enough data at scanline 1 (0 != 4)).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testtools::WriteBytes(path, c.file);
    Picture back;
    bool read = false;
    const std::string err = testimages::StderrOf([&] { read = ReadTiff(path, &back); });
    ASSERT_TRUE(read) << err;
    ASSERT_EQ(back.rgba.size(), c.red.size() * 4);
    for (size_t i = 0; i < c.red.size(); ++i) EXPECT_EQ(back.rgba[4 * i], c.red[i]) << i;
    if (c.said.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_THAT(err, testing::EndsWith(c.said));
    }
  }
}

TEST(TiffFiles, RefusedAndHostileFilesFailWithMessages) {
  ScratchDir dir;
  std::string path = dir / "bad.tif";
  auto good = SmallTiff(4, 2, 1, 8, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  // Offsets of the value fields of the entries in SmallTiff: 10 + 12 i + 8.
  auto with = [&](size_t entry, uint32_t value, bool is_short) {
    auto b = good;
    size_t off = 10 + 12 * entry + 8;
    if (is_short) {
      b[off] = uint8_t(value >> 8);
      b[off + 1] = uint8_t(value);
    } else {
      for (int i = 0; i < 4; ++i) b[off + size_t(i)] = uint8_t(value >> (24 - 8 * i));
    }
    return b;
  };
  struct Case {
    std::string name;
    std::vector<uint8_t> file;
    std::string message;  // the last line of standard error
  };
  const std::string parsing = "Error parsing TIFF file '" + path + "': ", sorry = "Sorry, can't read TIFF file '" + path + "': ";
  // The good file is 106 bytes long. For a strip at 2^30 the count of bytes got is 106 - 2^30
  // wrapped to 64 bits, which gives the huge number in the message. Three 12-bit samples take 36
  // bits, so 5 bytes are expected. The PackBits data opens with 0x04, a literal run of five bytes,
  // but only two follow.
  std::vector<Case> cases = {
      {"not tiff", {'P', '6', 0, 0, 0, 0, 0, 0}, "'" + path + "' is not a valid TIFF file.\n"},
      {"directory past the end", [&] { auto b = good; b[7] = 0xf0; b[6] = 0xff; return b; }(),
       parsing + "Can not read TIFF directory count.\n"},
      {"directory cut", std::vector<uint8_t>(good.begin(), good.begin() + 40), parsing + "Can not read TIFF directory.\n"},
      {"zero width", with(0, 0, true), parsing + "Computed scanline size is zero.\n"},
      {"width over 32767", with(0, 40000, true), "Error: Bad image size (x,y) == (40000,2).\n"},
      {"strip past the end", with(4, 1u << 30, false), sorry + "Read error on strip 0; got 18446744072635809898 bytes, expected 8 (grey, 1 sample of 8 bits, uncompressed).\n"},
      {"pixels cut", std::vector<uint8_t>(good.begin(), good.end() - 3), sorry + "Read error on strip 0; got 5 bytes, expected 8 (grey, 1 sample of 8 bits, uncompressed).\n"},
      {"samples past 32 bits", TwoSampleTiff(40), sorry + "grey, 2 samples of 40 bits, uncompressed.\n"},
      // Only ThunderScan pictures are read short.
      {"12-bit pixels cut", SmallTiff(3, 1, 1, 12, 1, {0xFF, 0xF0, 0x00}),
       sorry + "Read error on strip 0; got 3 bytes, expected 5 (grey, 1 sample of 12 bits, uncompressed).\n"},
      {"12-bit PackBits cut",
       TaggedTiff({{256, 3, {3}}, {257, 3, {1}}, {258, 3, {12}}, {259, 3, {32773}}, {262, 3, {1}}}, {0x04, 0xFF, 0xF0}),
       sorry + "Not enough data for scanline 0 (grey, 1 sample of 12 bits, PackBits).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testtools::WriteBytes(path, c.file);
    testing::internal::CaptureStderr();
    ImageObject* image = readTIFFImage(path.c_str(), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(image, nullptr);
    destroyImageObject(image);
    // Has to stop the test here: with a shorter text the subtraction in the next check would wrap
    // and substr would throw.
    ASSERT_GE(err.size(), c.message.size()) << err;
    EXPECT_EQ(err.substr(err.size() - c.message.size()), c.message) << err;
    // libtiff's texts come once each.
    for (size_t at = 0; (at = err.find('\n', at)) != std::string::npos; ++at) {
      // Takes the line together with its newline. For the first line rfind returns npos; npos + 1
      // wraps to 0 and at - npos to at + 1, so that line comes out whole too.
      std::string line = err.substr(err.rfind('\n', at - 1) + 1, at - err.rfind('\n', at - 1));
      // The first and the last place of the line are the same only if it occurs once.
      EXPECT_EQ(err.find(line), err.rfind(line)) << line;
    }
  }
  // A palette file without its colour map libtiff takes for grey.
  testtools::WriteBytes(path, with(3, 3, true));
  Picture back;
  ASSERT_TRUE(ReadTiff(path, &back));
  // The red of the second pixel, whose stored value 2 comes through as plain grey.
  EXPECT_EQ(back.rgba[4], 2);
  testtools::WriteBytes(path, {'P', '6', 0, 0, 0, 0, 0, 0});
  // The query tells a file that is there but is no TIFF (-1) from one that is missing (0).
  EXPECT_EQ(queryIsTIFFImage(path.c_str()), -1);
  EXPECT_EQ(queryIsTIFFImage((dir / "missing.tif").c_str()), 0);
}

// A tiny file claiming a huge frame is refused before anything is
// allocated, and the converter exits with failure and no output.
TEST(TiffFiles, FramesTheFileCannotHoldAreRefused) {
  ScratchDir dir;
  std::string path = dir / "huge.tif";
  auto b = SmallTiff(32000, 32000, 1, 8, 1, {1, 2, 3, 4});
  // A thousand million pixels, uncompressed, in a file of a hundred bytes.
  testtools::WriteBytes(path, b);
  testing::internal::CaptureStderr();
  EXPECT_EQ(readTIFFImage(path.c_str(), 0), nullptr);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::EndsWith("Error: Image size (32000,32000) is more than '" + path + "' holds.\n"));
  std::string oxu = std::string(ORVANE_BIN_DIR) + "/oxu";
  // The converter is tried only if it has been built; the reader's refusal above is checked either
  // way.
  if (access(oxu.c_str(), X_OK) == 0) {
    EXPECT_EQ(RunTool({oxu, "-i", "11", "-o", "11", path, dir / "out.tif"}), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.tif"));
  }
}

TEST(TiffFiles, ShortOffsetsOfLittleEndianFilesAreUnsigned) {
  ScratchDir dir;
  std::string path = dir / "far.tif";
  auto b = SmallTiff(2, 1, 1, 8, 1, {7, 9}, 'I');
  // StripOffsets as one SHORT pointing at 40000, past the signed range.
  size_t e = 10 + 12 * 4;
  // Turns the strip offset entry from LONG to SHORT. In a little-endian file the low byte of the
  // type comes first, so changing this one byte from 4 to 3 is enough.
  b[e + 2] = 3;
  // 40000 is 0x9C40, stored as 40 9C. Taken as a signed 16-bit number it would be -25536.
  b[e + 8] = 40000 & 0xff;
  b[e + 9] = 40000 >> 8;
  b[e + 10] = b[e + 11] = 0;
  // Pads the file so that the two pixels added next lie exactly at offset 40000.
  b.resize(40000, 0);
  b.push_back(7);
  b.push_back(9);
  testtools::WriteBytes(path, b);
  Picture back;
  ASSERT_TRUE(ReadTiff(path, &back));
  EXPECT_EQ(back.rgba[0], 7);
  EXPECT_EQ(back.rgba[4], 9);
}

TEST(TiffFiles, StripByteCountsBoundTheRead) {
  ScratchDir dir;
  std::string path = dir / "counts.tif";
  // A byte count far past the end of the file: only the strip's rows are read.
  auto big = SmallTiff(4, 2, 1, 8, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  // Entry 6 is the strip byte count. Setting its top byte turns 8 into 0x40000008, over a thousand
  // million bytes, in a file of 106.
  big[10 + 12 * 6 + 8] = 0x40;
  testtools::WriteBytes(path, big);
  Picture back;
  ASSERT_TRUE(ReadTiff(path, &back));
  EXPECT_EQ(back.rgba[0], 1);
  EXPECT_EQ(back.rgba[4 * 7], 8);
}

// A grey little-endian file whose strips all point at the same bytes.
std::vector<uint8_t> SharedStripTiff(uint32_t width, uint32_t height, uint32_t rows_per_strip,
                                     uint32_t strips) {
  std::vector<uint8_t> b = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) { put16(v & 0xffff); put16(v >> 16); };
  const uint32_t entries = 9, arrays = 8 + 2 + 12 * entries + 4;
  // The offsets and the byte counts take 4 bytes a strip each, and the pixels follow them. With
  // two strips the arrays start at 122 and the single stored strip at 138.
  const uint32_t data = arrays + 8 * strips, strip = rows_per_strip * width;
  put16(entries);
  auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
    put16(tag), put16(type), put32(count);
    if (type == 3 && count == 1) put16(value), put16(0);
    else put32(value);
  };
  entry(256, 4, 1, width);
  entry(257, 4, 1, height);
  entry(258, 3, 1, 8);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, 1);
  // One value fits in its entry; more are in the arrays.
  entry(273, 4, strips, strips == 1 ? data : arrays);
  entry(277, 3, 1, 1);
  entry(278, 4, 1, rows_per_strip);
  entry(279, 4, strips, strips == 1 ? strip : arrays + 4 * strips);
  put32(0);
  // Each strip gets the same offset, so the pixels named by the directory can far outnumber the
  // bytes stored.
  for (uint32_t i = 0; i < strips; ++i) put32(data);
  for (uint32_t i = 0; i < strips; ++i) put32(strip);
  b.insert(b.end(), strip, 128);
  return b;
}

// A 1 MB file of 1024 strips sharing one strip's bytes names a 32767 x 30720
// image that takes minutes to expand: it is refused by its size. Two strips
// of a small file that share their bytes read as the file says.
TEST(TiffFiles, StripsSharingBytesCannotNameAHugeFrame) {
  ScratchDir dir;
  std::string path = dir / "shared.tif";
  // The one stored strip is 30 * 32767 = 983010 bytes, while the frame asks for 32767 x 32767,
  // over a thousand million pixels. 1024 strips of 30 rows would cover only 30720 of its rows.
  testtools::WriteBytes(path, SharedStripTiff(32767, 32767, 30, 1024));
  testing::internal::CaptureStderr();
  ImageObject* image = readTIFFImage(path.c_str(), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(image, nullptr);
  EXPECT_THAT(err, testing::EndsWith("Error: Image size (32767,32767) is more than '" + path + "' holds.\n"));
  destroyImageObject(image);
  // This file is 1138 bytes long and names 2000 pixels, yet it must be read: having more pixels
  // than bytes is not in itself a reason to refuse.
  testtools::WriteBytes(path, SharedStripTiff(1000, 2, 1, 2));
  Picture back;
  ASSERT_TRUE(ReadTiff(path, &back));
  // The last pixel of each row, to show that both strips were read to their end.
  EXPECT_EQ(back.rgba[4 * 999], 128);
  EXPECT_EQ(back.rgba[4 * 1999], 128);
}

}  // namespace
}  // namespace orvane
