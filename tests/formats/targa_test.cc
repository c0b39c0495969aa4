#include "formats/targa.h"

#include <gtest/gtest.h>

#include "outside_tools.h"

namespace orvane {
namespace {

using testtools::FindTool;
using testtools::Picture;
using testtools::RunTool;
using testtools::ScratchDir;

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

int WriteTga(const std::string& path, const Picture& p, int x0 = 0, int y0 = 0) {
  PixelFrame frame(p.width, p.height);
  frame.pixels() = testtools::ToProgramRows(p);
  ImageBounds b{int16_t(x0), int16_t(p.width), int16_t(y0), int16_t(p.height)};
  return tga_write(path.c_str(), b, frame);
}

std::vector<uint8_t> Footer() {
  std::vector<uint8_t> f(8, 0);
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
  EXPECT_EQ(bytes.size(), 18u + 64 + 4 * 6 * 5 + 26);
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 26, bytes.end()), Footer());
  EXPECT_EQ(queryIsTGAImage(path.c_str()), 1);
  Picture back;
  ASSERT_TRUE(ReadTga(path, &back));
  EXPECT_EQ(back.rgba, p.rgba);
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
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 5; ++i)
      std::copy_n(&px[size_t(((2 - k) * 5 + (4 - i)) * 4)], 4, &b[size_t(82 + (k * 5 + i) * 4)]);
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
  std::vector<Case> cases = {
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 10), "Couldn't read TGA file header.\n"},
      {"run-length type", with(2, {10}), "Sorry, can only read type 2 TGA images.\n"},
      {"16-bit pixels", with(16, {16}), "Sorry, can only read 24 and 32 bit TGA images.\n"},
      {"zero height", with(14, {0, 0}), "Sorry, bad TGA image size 4 x 0.\n"},
      {"height over 32767", with(14, {0x00, 0x80}), "Sorry, bad TGA image size 4 x -32768.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testtools::WriteBytes(path, c.bytes);
    testing::internal::CaptureStderr();
    Picture back;
    EXPECT_FALSE(ReadTga(path, &back));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
  }
  // Rows past the end (after the footer's bytes) are warned about, then given
  // up on; what was read stays.
  auto tall = with(14, {20, 0});
  testtools::WriteBytes(path, tall);
  testing::internal::CaptureStderr();
  Picture back;
  EXPECT_TRUE(ReadTga(path, &back));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("WARNING: Unable to read line:5 in file:" + path + "\n"), std::string::npos);
  EXPECT_NE(err.find("WARNING: Gave up on file " + path + " after 10 errors\n"), std::string::npos);
  EXPECT_EQ(std::vector<uint8_t>(back.rgba.end() - 16, back.rgba.end()),
            std::vector<uint8_t>(p.rgba.end() - 16, p.rgba.end()));  // bottom row as written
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
  b.insert(b.begin() + 18 + 64, 6, 0xEE);
  testtools::WriteBytes(path, b);
  Picture back;
  ASSERT_TRUE(ReadTga(path, &back));
  EXPECT_EQ(back.rgba, p.rgba);
}

}  // namespace
}  // namespace orvane
