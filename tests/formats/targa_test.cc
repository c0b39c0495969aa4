/*
 * Checks the TGA reader, writer and probe by putting small pictures through scratch files and
 * comparing the RGBA bytes exactly. ReadTga and WriteTga carry a Picture through a PixelFrame, and
 * Footer builds the closing bytes that written files must end with. Several tests patch header
 * bytes of a file the writer made; others use files built byte by byte or made by ImageMagick and
 * Netpbm. Checks that need an outside tool are left out where it is not installed.
 */
#include "formats/targa.h"

#include <gtest/gtest.h>

#include "image/image.h"
#include "outside_tools.h"

namespace orvane {
namespace {

using testtools::FindTool;
using testtools::Picture;
using testtools::RunTool;
using testtools::ScratchDir;

// The header has to be read first, because the frame takes its size from it. The file is closed
// before the result is looked at, so a failed read leaks no handle, and out and header_out are set
// only on success.
bool ReadTga(const std::string& path, Picture* out, TgaHeader* header_out = nullptr) {
  TgaHeader h;
  FILE* f = tga_open(path.c_str(), h);
  if (!f) return false;
  PixelFrame frame(h.width, h.height);
  int ok = tga_read_rows(f, h, path.c_str(), frame);
  std::fclose(f);
  if (!ok) return false;
  *out = testtools::FromProgramRows(frame.width(), frame.height(), frame.pixels().data());
  if (header_out) *header_out = h;
  return true;
}

// ImageBounds is filled in the order x origin, width, y origin, height. The result is passed on
// from tga_write; the tests take 255 as success.
int WriteTga(const std::string& path, const Picture& p, int x0 = 0, int y0 = 0) {
  PixelFrame frame(p.width, p.height);
  frame.pixels() = testtools::ToProgramRows(p);
  ImageBounds b{int16_t(x0), int16_t(p.width), int16_t(y0), int16_t(p.height)};
  return tga_write(path.c_str(), b, frame);
}

// The 2.0 footer, naming the extension area at extension_at (0: none).
std::vector<uint8_t> Footer(uint32_t extension_at = 0) {
  // The offset goes in low byte first: 202 becomes 202, 0, 0, 0, and four more bytes stay zero.
  // With the 17 characters and the closing zero byte the footer is 26 bytes long.
  std::vector<uint8_t> f(8, 0);
  for (int i = 0; i < 4; ++i) f[size_t(i)] = uint8_t(extension_at >> (8 * i));
  for (char c : std::string("TRUEVISION-XFILE.")) f.push_back(uint8_t(c));
  f.push_back(0);
  return f;
}

TEST(TargaFiles, WrittenFilesReadBackAndByOutsideTools) {
  ScratchDir dir;
  Picture p = testtools::TestPicture();
  std::string path = dir / "out.tga";
  ASSERT_EQ(WriteTga(path, p), 255);
  auto bytes = testtools::ReadBytes(path);
  // 18 bytes of header, a 64-byte ID field and 6 x 5 pixels of 4 bytes make 202. The 495-byte
  // extension area starts there and the footer ends the file, 723 bytes in all.
  const size_t pixels_end = 18u + 64 + 4 * 6 * 5;
  EXPECT_EQ(bytes.size(), pixels_end + 495 + 26);
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 26, bytes.end()), Footer(uint32_t(pixels_end)));
  EXPECT_EQ(queryIsTGAImage(path.c_str()), 1);
  Picture back;
  ASSERT_TRUE(ReadTga(path, &back));
  EXPECT_EQ(back.rgba, p.rgba);
  // GTEST_SKIP leaves the test at once, so the checks below run just where ImageMagick is
  // installed.
  if (FindTool("convert").empty()) GTEST_SKIP() << "ImageMagick not installed";
  EXPECT_EQ(testtools::MagickRgba(path, dir, true), p.rgba);
  if (!FindTool("oiiotool").empty()) {
    EXPECT_EQ(testtools::OiioRgba(path, dir), p.rgba);
  }
  if (!FindTool("iinfo").empty()) {
    EXPECT_EQ(testtools::IinfoSummary(path, dir), "6x5,4");
  }
  std::string tgatoppm = FindTool("tgatoppm");
  if (!tgatoppm.empty()) {
    ASSERT_EQ(RunTool({tgatoppm, path}, dir / "out.ppm"), 0);
    EXPECT_EQ(testtools::PpmRgb(testtools::ReadBytes(dir / "out.ppm")), testtools::RgbOf(p));
  }
}

// The frames hold colour premultiplied by alpha, and the extension area
// says so (attributes type 4): a reader that honours it, OpenImageIO,
// takes the pixels as they are, where it multiplies a file without it by
// alpha once more.
TEST(TargaFiles, TheExtensionAreaDeclaresThePremultipliedAlpha) {
  ScratchDir dir;
  Picture p{4, 2, {}};
  for (int i = 0; i < 8; ++i) {
    // Alpha falls from 255 to 45 so that a second multiplication would show. Pixel 1 is 225, 112,
    // 56, 225; multiplied again, its red would come out near 198.
    const uint8_t a = uint8_t(255 - 30 * i);
    p.rgba.insert(p.rgba.end(), {a, uint8_t(a / 2), uint8_t(a / 4), a});  // colour never above alpha
  }
  const std::string path = dir / "pre.tga";
  ASSERT_EQ(WriteTga(path, p), 255);
  const auto bytes = testtools::ReadBytes(path);
  const size_t at = 18u + 64 + 4 * 8;
  ASSERT_EQ(bytes.size(), at + 495 + 26);
  // The shift binds tighter than the or, so this joins two bytes, low one first: 239 + 1 * 256 =
  // 495.
  EXPECT_EQ(bytes[at] | bytes[at + 1] << 8, 495) << "the extension area's size";
  EXPECT_EQ(bytes[at + 494], 4) << "attributes type: premultiplied alpha";
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 26, bytes.end()), Footer(uint32_t(at)));
  if (FindTool("oiiotool").empty()) GTEST_SKIP() << "OpenImageIO not installed";
  const std::string oiio = FindTool("oiiotool");
  ASSERT_EQ(RunTool({oiio, "--dumpdata", path}, dir / "dump.txt"), 0);
  std::vector<uint8_t> seen;
  {
    std::ifstream in(dir / "dump.txt");
    for (std::string line; std::getline(in, line);) {
      // A pixel line has the form "Pixel (1, 0): 225 112 56 225 (...)". The numbers between the
      // colon and the next parenthesis are collected, and the rest is cut off so that it cannot
      // pass for more values.
      const size_t colon = line.find("):");
      if (line.find("Pixel (") == std::string::npos || colon == std::string::npos) continue;
      std::istringstream values(line.substr(colon + 2, line.find('(', colon + 2) - colon - 2));
      for (int v; values >> v;) seen.push_back(uint8_t(v));
    }
  }
  EXPECT_EQ(seen, p.rgba) << "OpenImageIO took the colours as not premultiplied";
}

TEST(TargaFiles, FixturesFromOutsideToolsReadPixelExactly) {
  ScratchDir dir;
  std::string convert = FindTool("convert"), ppmtotga = FindTool("ppmtotga");
  if (convert.empty()) GTEST_SKIP() << "ImageMagick not installed";
  Picture p = testtools::TestPicture(7, 4);
  Picture opaque = testtools::TestPicture(7, 4, false);
  testtools::WritePam(dir / "in.pam", p);
  testtools::WritePam(dir / "opaque.pam", opaque, false);
  ASSERT_EQ(RunTool({convert, dir / "opaque.pam", dir / "opaque.ppm"}), 0);
  // 24-bit files carry no alpha: it reads as 0.
  Picture no_alpha = opaque;
  for (size_t i = 3; i < no_alpha.rgba.size(); i += 4) no_alpha.rgba[i] = 0;
  struct Case {
    std::string name;
    std::vector<std::string> args;
    const Picture* expect;
    // Has a footer without extension area appended to the tool's file, to check that it changes
    // neither the probe's answer nor the pixels.
    bool footer;
    bool to_stdout;
  };
  // ImageMagick writes rows top first and says so only with an explicit
  // orientation, so its fixtures carry one.
  std::vector<Case> cases = {
      {"magick-top.tga", {convert, dir / "in.pam", "-orient", "TopLeft", "-compress", "None", dir / "magick-top.tga"}, &p, false, false},
      {"magick-top-footer.tga",
       {convert, dir / "in.pam", "-orient", "TopLeft", "-compress", "None", dir / "magick-top-footer.tga"}, &p, true, false},
      {"magick-24.tga",
       {convert, dir / "opaque.pam", "-orient", "TopLeft", "-compress", "None", "-type", "TrueColor", dir / "magick-24.tga"},
       &no_alpha, false, false},
  };
  // These files are uncompressed true colour and go to standard output, hence to_stdout; the
  // result is saved under the case's path.
  if (!ppmtotga.empty()) {
    cases.push_back({"netpbm.tga", {ppmtotga, "-rgb", "-norle", dir / "opaque.ppm"}, &no_alpha, false, true});
    cases.push_back({"netpbm-footer.tga", {ppmtotga, "-rgb", "-norle", dir / "opaque.ppm"}, &no_alpha, true, true});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / c.name;
    ASSERT_EQ(RunTool(c.args, c.to_stdout ? path : ""), 0);
    if (c.footer) {
      auto b = testtools::ReadBytes(path);
      auto f = Footer();
      b.insert(b.end(), f.begin(), f.end());
      testtools::WriteBytes(path, b);
    }
    EXPECT_EQ(queryIsTGAImage(path.c_str()), 1);
    Picture back;
    ASSERT_TRUE(ReadTga(path, &back));
    EXPECT_EQ(back.rgba, c.expect->rgba);
  }
}

TEST(TargaFiles, RightToLeftAndTopToBottomFilesAreTurned) {
  ScratchDir dir;
  Picture p = testtools::TestPicture(5, 3);
  std::string path = dir / "turned.tga";
  ASSERT_EQ(WriteTga(path, p), 255);
  auto b = testtools::ReadBytes(path);
  // Rewrite the pixels top row first and each row right to left.
  std::vector<uint8_t> px(b.begin() + 82, b.begin() + 82 + 5 * 3 * 4);
  // Offset 82 is header plus ID field. px is a copy because b is overwritten in place. The writer
  // stores the bottom row first, so place (k, i) takes row 2 - k, pixel 4 - i: the first place
  // gets pixel 14, the last one stored.
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 5; ++i)
      std::copy_n(&px[size_t(((2 - k) * 5 + (4 - i)) * 4)], 4, &b[size_t(82 + (k * 5 + i) * 4)]);
  // The low four bits declare 8 alpha bits, 0x10 means right to left and 0x20 top row first.
  b[17] = 8 | 0x30;
  testtools::WriteBytes(path, b);
  Picture back;
  ASSERT_TRUE(ReadTga(path, &back));
  EXPECT_EQ(back.rgba, p.rgba);
}

TEST(TargaFiles, OriginGoesToTheBoundsAndRowsStayInside) {
  ScratchDir dir;
  Picture p = testtools::TestPicture(3, 2);
  std::string path = dir / "origin.tga";
  ASSERT_EQ(WriteTga(path, p, 100, 7), 255);
  TgaHeader h;
  Picture back;
  // The origin comes back in the header and is not added to pixel positions: the frame is just 3
  // pixels wide, so a shift by 100 would leave it.
  ASSERT_TRUE(ReadTga(path, &back, &h));
  EXPECT_EQ(h.x_origin, 100);
  EXPECT_EQ(h.y_origin, 7);
  EXPECT_EQ(back.rgba, p.rgba);
  if (!FindTool("convert").empty()) {
    EXPECT_EQ(testtools::MagickRgba(path, dir, true), p.rgba);
  }
}

TEST(TargaFiles, OriginOfAToolWrittenFileIsKept) {
  ScratchDir dir;
  std::string convert = FindTool("convert");
  if (convert.empty()) GTEST_SKIP() << "ImageMagick not installed";
  Picture p = testtools::TestPicture(4, 3);
  testtools::WritePam(dir / "in.pam", p);
  std::string path = dir / "origin.tga";
  ASSERT_EQ(RunTool({convert, dir / "in.pam", "-orient", "TopLeft", "-compress", "None", path}), 0);
  auto b = testtools::ReadBytes(path);
  b[8] = 100;  // x origin 100, y origin 300
  // 300 is 1 * 256 + 44 and needs both bytes of the field, so a reader that took the low byte
  // alone would report 44.
  b[10] = 300 & 0xff;
  b[11] = 300 >> 8;
  testtools::WriteBytes(path, b);
  TgaHeader h;
  Picture back;
  ASSERT_TRUE(ReadTga(path, &back, &h));
  EXPECT_EQ(h.x_origin, 100);
  EXPECT_EQ(h.y_origin, 300);
  EXPECT_EQ(back.rgba, p.rgba);
}

TEST(TargaFiles, ProbeRules) {
  ScratchDir dir;
  std::string path = dir / "probe.tga";
  // Width and height get one byte each, so they must stay below 256. The two mapped cases below
  // differ in the map type byte alone, so that byte decides the answer.
  auto header = [](int type, int depth, int w, int h, int map_type = 0, int entry = 0) {
    std::vector<uint8_t> b(18, 0);
    b[1] = uint8_t(map_type);
    b[2] = uint8_t(type);
    b[7] = uint8_t(entry);
    b[12] = uint8_t(w);
    b[14] = uint8_t(h);
    b[16] = uint8_t(depth);
    b.resize(64, 0);
    return b;
  };
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    int expect;
  };
  // The footer case has type 99, depth 1 and no size, yet is accepted: the closing 26 bytes are
  // enough. The 17-byte case is one byte short of a header.
  std::vector<Case> cases = {
      {"type 2 32-bit", header(2, 32, 4, 4), 1},
      {"type 10 24-bit", header(10, 24, 4, 4), 1},
      {"type 2 depth 12", header(2, 12, 4, 4), 0},
      {"type 5", header(5, 24, 4, 4), 0},
      {"zero width", header(2, 24, 0, 4), 0},
      {"mapped without map", header(1, 8, 4, 4, 0, 24), 0},
      {"mapped with 24-bit map", header(1, 8, 4, 4, 1, 24), 1},
      {"17 bytes", [&] { auto b = header(2, 24, 4, 4); b.resize(17); return b; }(), 0},
      {"footer on anything", [&] { auto b = header(99, 1, 0, 0); auto f = Footer(); b.insert(b.end(), f.begin(), f.end()); return b; }(), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testtools::WriteBytes(path, c.bytes);
    EXPECT_EQ(queryIsTGAImage(path.c_str()), c.expect);
  }
  EXPECT_EQ(queryIsTGAImage((dir / "missing.tga").c_str()), 0);
}

TEST(TargaFiles, RefusedAndHostileFilesFailOrGiveUp) {
  ScratchDir dir;
  std::string path = dir / "bad.tga";
  Picture p = testtools::TestPicture(4, 3);
  ASSERT_EQ(WriteTga(path, p), 255);
  auto good = testtools::ReadBytes(path);
  // Patches a copy, so each case differs from a valid file just in the bytes named. The new bytes
  // must lie inside the file, as copy does not make it longer.
  auto with = [&](size_t off, std::vector<uint8_t> v) {
    auto b = good;
    std::copy(v.begin(), v.end(), b.begin() + long(off));
    return b;
  };
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // A height of 0x8000 is reported as a signed 16-bit number, hence -32768. The cut map claims
  // 65535 entries of 24 bits, 196605 bytes, while the whole file has 651.
  std::vector<Case> cases = {
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 10), "Couldn't read TGA file header.\n"},
      {"compressed type", with(2, {32}), "Sorry, can't read TGA images of type 32.\n"},
      {"12-bit pixels", with(16, {12}), "Sorry, can't read TGA type 2 images of 12 bits.\n"},
      {"grey of 32 bits", with(2, {3}), "Sorry, can't read TGA type 3 images of 32 bits.\n"},
      {"mapped without a map", with(2, {1}),
       "Sorry, can't read TGA type 1 images of 32 bits with a map of 0 entries of 0 bits.\n"},
      {"zero height", with(14, {0, 0}), "Sorry, bad TGA image size 4 x 0.\n"},
      {"height over 32767", with(14, {0x00, 0x80}), "Sorry, bad TGA image size 4 x -32768.\n"},
      // Run-length: a plain file this short is refused by its size first.
      {"map cut", [&] { auto b = with(1, {1, 9, 0, 0, 0xff, 0xff, 24}); b[16] = 8; return b; }(),
       "Couldn't read the colour map of '" + path + "'.\n"},
  };
  // The whole captured text is compared, so an extra message fails the test as a wrong one does.
  // Each capture has to be fetched before the next one starts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testtools::WriteBytes(path, c.bytes);
    testing::internal::CaptureStderr();
    Picture back;
    EXPECT_FALSE(ReadTga(path, &back));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
  }
  // A file that ends before its last row is refused, not filled with zeros,
  // and before any row is read: the extension area and the footer (521
  // bytes) would pass for rows, 35 whole rows of 16 bytes with the 48 bytes
  // of rows.
  auto tall = with(14, {40, 0});
  testtools::WriteBytes(path, tall);
  testing::internal::CaptureStderr();
  ImageObject* image = readTGAImage(path.c_str(), 1);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sorry, TGA image size 4 x 40 is more than '" + path + "' holds.\n");
  destroyImageObject(image);
  // An index past the map.
  std::vector<uint8_t> mapped = {0, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0};
  // Two map entries of 3 bytes come first, then the pixel indices 1 and 2. Index 1 is the last
  // entry, so 2 is the smallest index out of range.
  mapped.insert(mapped.end(), {1, 2, 3, 4, 5, 6, 1, 2});
  testtools::WriteBytes(path, mapped);
  testing::internal::CaptureStderr();
  EXPECT_EQ(readTGAImage(path.c_str(), 1), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Colour index 2 outside the map of '" + path + "'.\n");
}

// Hand-made files of the layouts the writers of other programs use, each a
// 3 x 2 picture read top row first.
TEST(TargaFiles, MappedGreyRunLengthAndSixteenBitLayouts) {
  ScratchDir dir;
  // The map type byte follows from map_length, so a case gets a map by giving it entries. In the
  // descriptor, 0x20 is top row first, 0x10 right to left, and the low four bits are the number of
  // alpha bits.
  auto header = [](int type, int depth, int descriptor, int map_first = 0, int map_length = 0, int entry_bits = 0) {
    std::vector<uint8_t> b = {3, uint8_t(map_length ? 1 : 0), uint8_t(type), uint8_t(map_first), 0, uint8_t(map_length),
                              0, uint8_t(entry_bits), 0, 0, 0, 0, 3, 0, 2, 0, uint8_t(depth), uint8_t(descriptor)};
    b.insert(b.end(), {'I', 'D', '!'});  // the ID field is skipped
    return b;
  };
  auto cat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    std::string name;
    std::vector<uint8_t> file;
    std::vector<uint32_t> rgba;  // 0xRRGGBBAA, top row first
  };
  // 16-bit 5-5-5: red 31, green 1, blue 16 (8 bits: 255, 8, 131), the alpha bit set: 0xFC30.
  std::vector<Case> cases = {
      {"grey 8, top first", cat(header(3, 8, 0x20), {0, 10, 255, 1, 2, 3}),
       {0x00000000, 0x0a0a0a00, 0xffffff00, 0x01010100, 0x02020200, 0x03030300}},
      {"grey 16 carries alpha, bottom first", cat(header(3, 16, 8), {1, 9, 2, 8, 3, 7, 4, 6, 5, 5, 6, 4}),
       {0x04040406, 0x05050505, 0x06060604, 0x01010109, 0x02020208, 0x03030307}},
      {"mapped 24-bit entries from index 5",
       cat(header(1, 8, 0x20, 5, 2, 24), {1, 2, 3, 4, 5, 6, 5, 6, 6, 5, 5, 6}),
       {0x03020100, 0x06050400, 0x06050400, 0x03020100, 0x03020100, 0x06050400}},
      {"mapped 16-bit entries with an alpha bit", cat(header(1, 8, 0x21, 0, 1, 16), {0x30, 0xfc, 0, 0, 0, 0, 0, 0}),
       {0xff0883ff, 0xff0883ff, 0xff0883ff, 0xff0883ff, 0xff0883ff, 0xff0883ff}},
      {"16-bit true colour without alpha bits", cat(header(2, 16, 0x20), {0x30, 0xfc, 0, 0, 0x1f, 0, 0xe0, 3, 0, 0x7c, 0, 0}),
       {0xff088300, 0x00000000, 0x0000ff00, 0x00ff0000, 0xff000000, 0x00000000}},
      {"run-length packets run on into the next row, right to left",
       cat(header(10, 24, 0x30), {0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}),
       {0x03020100, 0x03020100, 0x03020100, 0x09080700, 0x06050400, 0x03020100}},
      {"run-length grey", cat(header(11, 8, 0), {0x85, 77}),
       {0x4d4d4d00, 0x4d4d4d00, 0x4d4d4d00, 0x4d4d4d00, 0x4d4d4d00, 0x4d4d4d00}},
      {"run-length mapped with 32-bit entries", cat(header(9, 8, 0x28, 0, 1, 32), {1, 2, 3, 4, 0x85, 0}),
       {0x03020104, 0x03020104, 0x03020104, 0x03020104, 0x03020104, 0x03020104}},
  };
  std::string path = dir / "layout.tga";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testtools::WriteBytes(path, c.file);
    EXPECT_EQ(queryIsTGAImage(path.c_str()), 1);
    Picture back;
    ASSERT_TRUE(ReadTga(path, &back));
    // An ASSERT, because the loop below indexes 24 bytes and must not run on a shorter store.
    ASSERT_EQ(back.rgba.size(), 24u);
    for (size_t i = 0; i < 6; ++i) {
      // Each byte is widened to unsigned first: left as an int, a value of 128 or more shifted by
      // 24 would run into the sign bit.
      uint32_t got = uint32_t(back.rgba[4 * i]) << 24 | uint32_t(back.rgba[4 * i + 1]) << 16 |
                     uint32_t(back.rgba[4 * i + 2]) << 8 | back.rgba[4 * i + 3];
      EXPECT_EQ(got, c.rgba[i]) << i;
    }
  }
}

// Headers claiming frames their files cannot hold are refused before any
// pixel store is made, and the converter exits with failure and no output.
TEST(TargaFiles, FramesTheFileCannotHoldAreRefused) {
  ScratchDir dir;
  struct Case {
    std::string name;
    int type, width, height;
    size_t size;
  };
  // The plain file would need 8192 * 8192 * 4 = 268435456 bytes and has none after its header. The
  // run-length one has 2244 left: at best 5 bytes stand for 128 pixels, about 57000 in all against
  // 134898225.
  for (const Case& c : {Case{"18-byte header of 8192 x 8192", 2, 8192, 8192, 18},
                        Case{"2262-byte run-length file of 8225 x 16401", 10, 8225, 16401, 2262}}) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> b(c.size, 0);
    b[2] = uint8_t(c.type);
    b[12] = uint8_t(c.width), b[13] = uint8_t(c.width >> 8);
    b[14] = uint8_t(c.height), b[15] = uint8_t(c.height >> 8);
    b[16] = 32;
    b[17] = 8;
    std::string path = dir / "huge.tga";
    testtools::WriteBytes(path, b);
    // The probe accepts both, as it does not weigh the claimed size against the file; the refusal
    // comes from the reader.
    EXPECT_EQ(queryIsTGAImage(path.c_str()), 1);
    testing::internal::CaptureStderr();
    ImageObject* image = readTGAImage(path.c_str(), 0);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sorry, TGA image size " + std::to_string(c.width) + " x " +
                                                          std::to_string(c.height) + " is more than '" + path +
                                                          "' holds.\n");
    destroyImageObject(image);
    std::string oxu = std::string(ORVANE_BIN_DIR) + "/oxu";
    if (access(oxu.c_str(), X_OK) == 0) {
      EXPECT_EQ(RunTool({oxu, "-i", "5", "-o", "5", path, dir / "out.tga"}), 1);
      EXPECT_FALSE(std::filesystem::exists(dir / "out.tga"));
    }
  }
}

TEST(TargaFiles, ColourMapsAreSkipped) {
  ScratchDir dir;
  Picture p = testtools::TestPicture(2, 2);
  std::string path = dir / "map.tga";
  ASSERT_EQ(WriteTga(path, p), 255);
  auto b = testtools::ReadBytes(path);
  // Insert a 3-entry map of 16-bit entries after the ID field.
  b[1] = 1;
  b[5] = 3;
  b[7] = 16;
  // 3 entries of 2 bytes make the 6 bytes inserted at offset 82. The image type stays true colour,
  // so the map is not used, but it must be stepped over: otherwise the rows would begin 6 bytes
  // early and 0xEE would appear as colour.
  b.insert(b.begin() + 18 + 64, 6, 0xEE);
  testtools::WriteBytes(path, b);
  Picture back;
  ASSERT_TRUE(ReadTga(path, &back));
  EXPECT_EQ(back.rgba, p.rgba);
}

}  // namespace
}  // namespace orvane
