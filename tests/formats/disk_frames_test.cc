// Numbered frames in foreign formats through the disk machine, with the real
// format dispatch and the oxu converter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "formats/dispatch.h"
#include "formats/targa.h"
#include "image/disk_machine.h"
#include "outside_tools.h"

namespace orvane {
namespace {

using testtools::FindTool;
using testtools::Picture;
using testtools::RunTool;
using testtools::ScratchDir;

// The converter built beside the program.
std::string Oxu() { return std::string(ORVANE_BIN_DIR) + "/oxu"; }

// Fixture for the tests that go through the disk machine. SetUp installs the format dispatch,
// names oxu as the converter and makes a cache directory apart from the frames, so that a test can
// ask whether that directory is empty. A fatal failure in SetUp keeps the test body from running.
class DiskFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    installAlienImageFormats();
    ASSERT_TRUE(setDiskConverter(Oxu().c_str()));
    std::filesystem::create_directory(dir_ / "cache");
  }
  // The dispatch is set for the whole process, not for one image, so it is taken out again before
  // the next test.
  void TearDown() override { setAlienImageFormats(nullptr); }
  ScratchDir dir_;
};

// Puts the picture into the frame the image is currently set to, one line at a time, in program
// row order. An ASSERT that fails here returns from Fill only: the caller goes on, with the
// failure recorded.
void Fill(ImageObject* image, const Picture& p) {
  ChannelObject* c = getImageChannel(image, kSubtypeRGBA);
  auto rows = testtools::ToProgramRows(p);
  for (int y = 0; y < p.height; ++y)
    ASSERT_TRUE(c->methods->PutLine(c, y, rows.data() + size_t(y) * p.width * 4, lineSpan(p.width)));
}

// Collects the current frame line by line and turns it back into a Picture's row order. A line
// that cannot be had gives an empty Picture, whose rgba matches no expected frame, so the
// comparison in the caller fails instead of reading through null.
Picture Read(ImageObject* image) {
  ChannelObject* c = getImageChannel(image, kSubtypeRGBA);
  std::vector<uint8_t> rows;
  for (int y = 0; y < c->bounds.height; ++y) {
    uint8_t* p = c->methods->AccessLine(c, y, lineSpan(c->bounds.width), 1);
    if (!p) return {};
    rows.insert(rows.end(), p, p + c->bounds.width * 4);
  }
  return testtools::FromProgramRows(c->bounds.width, c->bounds.height, rows.data());
}

// The test picture with 40 * n added to every green byte, modulo 256: 230 becomes 14 in frame 1.
// The shifts for frames 0 to 9 all differ (frame 7 gives 280, so 24), which lets a test see that
// it got the wrong frame. Tests call this again for the expected value rather than keep what they
// wrote.
Picture Frame(int n, int w = 6, int h = 5) {
  Picture p = testtools::TestPicture(w, h);
  for (size_t i = 1; i < p.rgba.size(); i += 4) p.rgba[i] = uint8_t(p.rgba[i] + 40 * n);
  return p;
}

// What a format that stores no alpha gives back: colour bytes untouched, alpha 255. The picture is
// taken by value, so the caller's copy stays as it was.
Picture Opaque(Picture p) {
  for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
  return p;
}

// Each format is checked twice: by ImageMagick, which shares no code with the writer, and by a
// second disk machine. An error made alike by our writer and reader would show only in the first
// check.
TEST_F(DiskFrames, NumberedForeignFramesAreWrittenReadByToolsAndReadBack) {
  // alpha tells whether the format gives alpha back; where it does not, the frame is compared with
  // its Opaque form. auto_orient is handed on to MagickRgba and is set for Targa alone.
  struct Case {
    int type;
    const char* pattern;
    bool alpha;
    bool auto_orient;
  };
  for (Case c : {Case{1, "f.%03d.sgi", true, false}, Case{11, "f.%03d.tif", false, false},
                 Case{5, "f.%03d.tga", true, true}}) {
    SCOPED_TRACE(c.pattern);
    ImageBounds b{0, 6, 0, 5};
    // An interval of {0, 0} sets no end to the sequence here: frames 0 to 2 can all be set with
    // it.
    frame_interval all{0, 0};
    // The path supplies the directory, while the file names come from the pattern: the frames are
    // looked for below as f.000.sgi and so on, not as f.000.
    std::string first = dir_ / "f.000";
    ImageObject* out = CreateDiskImageObject(first.c_str(), &b, &all, c.type, c.pattern, nullptr, nullptr,
                                             (dir_ / "cache").c_str(), 0);
    ASSERT_NE(out, nullptr);
    for (int n = 0; n < 3; ++n) {
      ASSERT_TRUE(out->methods->SetTime(out, n));
      Fill(out, Frame(n));
    }
    // The writing machine goes before any file is looked at, so no frame is still in its hands
    // when the tools and the second machine read.
    destroyImageObject(out);
    char name[32];
    for (int n = 0; n < 3; ++n) {
      std::snprintf(name, sizeof name, c.pattern, n);
      Picture expect = c.alpha ? Frame(n) : Opaque(Frame(n));
      // Without ImageMagick only this outside check is left out; the read through the machine
      // below still runs.
      if (!FindTool("convert").empty()) {
        EXPECT_EQ(testtools::MagickRgba(dir_ / name, dir_, c.auto_orient), expect.rgba) << name;
      }
    }
    // Back through a machine that probes the format and takes the bounds from frame 0.
    std::snprintf(name, sizeof name, c.pattern, 0);
    ImageObject* in = CreateDiskImageObject((dir_ / name).c_str(), nullptr, &all, 0, c.pattern, nullptr, nullptr,
                                            (dir_ / "cache").c_str(), 0);
    ASSERT_NE(in, nullptr);
    // Out of order on purpose: a machine that merely handed out the next frame, or stayed on the
    // probed frame 0, would fail here.
    for (int n : {2, 0, 1}) {
      ASSERT_TRUE(in->methods->SetTime(in, n));
      EXPECT_EQ(Read(in).rgba, (c.alpha ? Frame(n) : Opaque(Frame(n))).rgba) << n;
    }
    destroyImageObject(in);
  }
}

// Every format written here: frames through the disk machine read back as
// the same frame written and read directly, and a machine that probes frame
// 0 finds the format and the bounds (raw CMYK is told both).
TEST_F(DiskFrames, EveryWritableFormatWritesAndProbesBackNumberedFrames) {
  struct Case {
    int type;
    const char* pattern;
    int width;
  };
  const Case cases[] = {{3, "f.%03d.rla", 6},   {4, "f.%03d.rlb", 6},   {9, "f.%03d.rgb", 720},
                        {10, "f.%03d.yuv", 720}, {14, "f.%03d.alias", 6}, {15, "f.%03d.pic", 6},
                        {16, "f.%03d.ct", 7},    {17, "f.%03d.cmyk", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    // The width picks the height: 720 goes with 486 lines for types 9 and 10, and every other type
    // gets 5.
    const int height = c.width == 720 ? 486 : 5;
    ImageBounds b{0, int16_t(c.width), 0, int16_t(height)};
    frame_interval all{0, 0};
    std::string first = dir_ / "f.000";
    ImageObject* out = CreateDiskImageObject(first.c_str(), &b, &all, c.type, c.pattern, nullptr, nullptr,
                                             (dir_ / "cache").c_str(), 0);
    ASSERT_NE(out, nullptr);
    for (int n = 0; n < 3; ++n) {
      ASSERT_TRUE(out->methods->SetTime(out, n));
      Fill(out, Frame(n, c.width, height));
    }
    destroyImageObject(out);
    // What the format keeps of each frame, written and read directly.
    std::vector<Picture> kept;
    // Some of these formats do not keep every byte of the picture, so the machine's frames are
    // held against this direct round trip and not against Frame(n). All three rounds use the same
    // file, so each one must be read into kept before the next overwrites it.
    for (int n = 0; n < 3; ++n) {
      ImageObject* direct = createStoredImageObject("direct", &b);
      Fill(direct, Frame(n, c.width, height));
      // The suffix is taken from the last dot on, so "f.%03d.rla" gives "direct.rla".
      std::string path = dir_ / ("direct" + std::string(std::strrchr(c.pattern, '.')));
      ASSERT_NE(writeAlienImage(path.c_str(), c.type, direct), 0);
      destroyImageObject(direct);
      // The bounds are passed for the sake of raw CMYK, which carries no size of its own.
      ImageObject* read = readAlienImage(path.c_str(), c.type, &b, 1, nullptr);
      ASSERT_NE(read, nullptr);
      kept.push_back(Read(read));
      destroyImageObject(read);
    }
    char name[32];
    std::snprintf(name, sizeof name, c.pattern, 0);
    const bool raw = c.type == 17;
    if (!raw) {
      // A file written as type 4 is recognised as type 3, so that is the answer expected for .rlb;
      // the others give back their own code.
      EXPECT_EQ(queryImageType((dir_ / name).c_str()), c.type == 4 ? 3 : c.type);
    }
    ImageObject* in = CreateDiskImageObject((dir_ / name).c_str(), raw ? &b : nullptr, &all, raw ? 17 : 0, c.pattern,
                                            nullptr, nullptr, (dir_ / "cache").c_str(), 0);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->bounds.width, c.width);
    EXPECT_EQ(in->bounds.height, height);
    for (int n : {2, 0, 1}) {
      ASSERT_TRUE(in->methods->SetTime(in, n));
      EXPECT_EQ(Read(in).rgba, kept[size_t(n)].rgba) << n;
    }
    destroyImageObject(in);
  }
}

// An RLA file written by OpenImageIO converted by oxu into every format
// written here and back: the round trip keeps what the format holds.
TEST(Oxu, ConvertsAnOpenImageIORlaIntoEveryFormatAndBack) {
  ScratchDir dir;
  std::string oxu = Oxu(), oiio = FindTool("oiiotool"), convert = FindTool("convert");
  if (access(oxu.c_str(), X_OK) != 0) GTEST_SKIP() << "oxu not built";
  if (oiio.empty() || convert.empty()) GTEST_SKIP() << "OpenImageIO or ImageMagick not installed";
  // This test does not use the fixture, so it installs the dispatch itself and removes it at the
  // end. That serves the reads made in this process; oxu runs as a process of its own.
  installAlienImageFormats();
  // One picture serves every type in the list, so it has the 720 x 486 size used for types 9 and
  // 10.
  Picture p = testtools::TestPicture(720, 486);
  testtools::WritePam(dir / "in.pam", p);
  ASSERT_EQ(RunTool({convert, dir / "in.pam", dir / "in.png"}), 0);
  std::string rla = dir / "oiio.rla";
  ASSERT_EQ(RunTool({oiio, dir / "in.png", "-d", "uint8", "-o", rla}), 0);
  for (int type : {3, 4, 9, 10, 14, 15, 16, 17}) {
    SCOPED_TRACE(type);
    char suffix[8];
    imageType2FileSuffix(type, suffix);
    std::string mid = dir / (std::string("mid") + suffix), back = dir / "back.rla";
    ASSERT_EQ(RunTool({oxu, "-i", "3", "-o", std::to_string(type), rla, mid}), 0);
    ImageBounds b{0, 720, 0, 486};
    // The expected picture is what the middle file holds, not the source. Whatever the first
    // conversion loses is therefore accepted, and only the way back into RLA has to be exact.
    ImageObject* held = readAlienImage(mid.c_str(), type, &b, 1, nullptr);
    ASSERT_NE(held, nullptr);
    Picture expect = Read(held);
    destroyImageObject(held);
    if (type == 17) continue;  // oxu cannot tell a raw file's size
    ASSERT_EQ(RunTool({oxu, "-i", std::to_string(type), "-o", "3", mid, back}), 0);
    // Type 0 and no bounds: the format and the size must both be found in the file.
    ImageObject* again = readAlienImage(back.c_str(), 0, nullptr, 1, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Read(again).rgba, expect.rgba);
    destroyImageObject(again);
  }
  setAlienImageFormats(nullptr);
}

TEST_F(DiskFrames, LargeFramesPassThroughOxu) {
  // 2048 x 2049 RGBA is over 16 MiB: lines go through a native cache that
  // oxu converts into the Targa frame and back.
  const int w = 2048, h = 2049;
  ImageBounds b{0, w, 0, h};
  frame_interval one{0, 1};
  std::string frame = dir_ / "big.tga";
  ImageObject* out = CreateDiskImageObject(frame.c_str(), &b, &one, 5, "big.tga", nullptr, nullptr,
                                           (dir_ / "cache").c_str(), 0);
  ASSERT_NE(out, nullptr);
  // Guards the premise of the test. The picture is 16,785,408 bytes, one 8192-byte row over 16
  // MiB; if it were held in memory, the checks below could pass without oxu ever being run.
  ASSERT_EQ(out->primary_channel->channel_cache, nullptr);
  ChannelObject* c = out->primary_channel;
  for (int y = 0; y < h; ++y) {
    // The last argument is 0 for a line about to be filled, where the reads pass 1. The filled
    // line counts only once CommitLine gets the same pointer back.
    uint8_t* p = c->methods->AccessLine(c, y, lineSpan(w), 0);
    ASSERT_NE(p, nullptr);
    for (int x = 0; x < w; ++x) {
      p[4 * x] = uint8_t(x * 7);
      // Green and blue together spell the row number, so a lost or swapped row shows: row 300
      // gives 44 and 1, and row 2048 gives 0 and 8, where row 0 gives 0 and 0.
      p[4 * x + 1] = uint8_t(y);
      p[4 * x + 2] = uint8_t(y >> 8);
      p[4 * x + 3] = uint8_t(x);
    }
    c->methods->CommitLine(c, y, lineSpan(w), p);
  }
  destroyImageObject(out);
  ASSERT_TRUE(std::filesystem::exists(frame));
  // An exact size holds only for uncompressed pixels. In Targa 2.0, 18 bytes are the header, 495
  // the extension area and 26 the footer. With 16,785,408 bytes of pixels the file comes to
  // 16,786,011.
  EXPECT_EQ(std::filesystem::file_size(frame), 18u + 64 + 4ull * w * h + 495 + 26);
  // No cache is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "cache"));

  // Check a few rows with the Targa reader itself.
  TgaHeader header;
  // The file stays open for tga_read_rows and is closed by the test.
  FILE* f = tga_open(frame.c_str(), header);
  ASSERT_NE(f, nullptr);
  PixelFrame pixels(w, h);
  ASSERT_TRUE(tga_read_rows(f, header, frame.c_str(), pixels));
  std::fclose(f);
  for (int y : {0, 1, 300, h - 1}) {
    const uint8_t* p = pixels.get(y);
    for (int x : {0, 5, w - 1}) {
      EXPECT_EQ(p[4 * x], uint8_t(x * 7));
      EXPECT_EQ(p[4 * x + 1], uint8_t(y));
      EXPECT_EQ(p[4 * x + 2], uint8_t(y >> 8));
      EXPECT_EQ(p[4 * x + 3], uint8_t(x));
    }
  }

  // Back through the read conversion.
  ImageObject* in = CreateDiskImageObject(frame.c_str(), nullptr, &one, 0, "big.tga", nullptr, nullptr,
                                          (dir_ / "cache").c_str(), 0);
  ASSERT_NE(in, nullptr);
  ChannelObject* r = in->primary_channel;
  for (int y : {0, 1, 1000, h - 1}) {
    uint8_t* p = r->methods->AccessLine(r, y, lineSpan(w), 1);
    ASSERT_NE(p, nullptr);
    // Column 9 was written as 9 * 7 = 63. Row 1000 must give green 232 and blue 3.
    EXPECT_EQ(p[4 * 9], uint8_t(63));
    EXPECT_EQ(p[4 * 9 + 1], uint8_t(y));
    EXPECT_EQ(p[4 * 9 + 2], uint8_t(y >> 8));
  }
  destroyImageObject(in);
  // Reading makes a cache as well, and destroying the image must remove it.
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "cache"));
}

// With -v the converter says what it read: format, layout and size.
TEST(Oxu, VerboseSaysWhatItRead) {
  ScratchDir dir;
  std::string oxu = Oxu();
  if (access(oxu.c_str(), X_OK) != 0) GTEST_SKIP() << "oxu not built";
  installAlienImageFormats();
  Picture p = testtools::TestPicture(5, 3);
  PixelFrame frame(p.width, p.height);
  frame.pixels() = testtools::ToProgramRows(p);
  ImageBounds b{0, 5, 0, 3};
  // Success is the value 255 here, so a plain test for non-zero would be weaker.
  ASSERT_EQ(tga_write((dir / "in.tga").c_str(), b, frame), 255);
  // says is the expected text after the path and colon, without the line end.
  struct Case {
    int type;
    std::string name, says;
  };
  for (const Case& c : {Case{5, "in.tga", "Targa type 2, 32 bits a pixel, 8 alpha bits, 5 x 3"},
                        Case{11, "in.tif", "TIFF, RGB, 3 samples of 8 bits, uncompressed, 5 x 3"},
                        Case{3, "in.rla",
                             "RLA, 3 colour channels of 8 bits (type 0), 1 matte of 8 bits (type 0), 0 auxiliary, "
                             "active window 5 x 3, 5 x 3"},
                        Case{1, "in.sgi", "SGI, 4 channels of 8 bits, run-length, 5 x 3"},
                        Case{14, "in.alias", "type 14 (.alias), read as 8-bit RGBA, 5 x 3"}}) {
    SCOPED_TRACE(c.name);
    // The Targa file already exists and is the source from which oxu makes the others.
    if (c.type != 5) {
      ASSERT_EQ(RunTool({oxu, "-i", "5", "-o", std::to_string(c.type), dir / "in.tga", dir / c.name}), 0);
    }
    // Input type 0 makes oxu find the format by itself, so the line it prints comes from the file
    // and not from the option.
    ASSERT_EQ(RunTool({oxu, "-v", "-i", "0", "-o", "12", dir / c.name, dir / "out.im2"}, dir / "said.txt"), 0);
    auto said = testtools::ReadBytes(dir / "said.txt");
    // The slash binds tighter than the plus, so this is the full path followed by the text. The
    // whole output is compared: one extra line would fail.
    EXPECT_EQ(std::string(said.begin(), said.end()), dir / c.name + ": " + c.says + "\n");
  }
  setAlienImageFormats(nullptr);
}

// Frames carry colour premultiplied by alpha; the README composites an SGI
// frame over a background with OpenImageIO and with ffmpeg as such:
// result = frame + background x (1 - alpha). ImageMagick's plain composite
// takes the colour as straight, which darkens the edges.
TEST_F(DiskFrames, TheReadmesWaysToCompositeAFrameTakeItsAlphaAsPremultiplied) {
  const std::string oiio = FindTool("oiiotool"), ffmpeg = FindTool("ffmpeg"), convert = FindTool("convert");
  if (oiio.empty() || ffmpeg.empty() || convert.empty()) GTEST_SKIP() << "needs OpenImageIO, ffmpeg and ImageMagick";
  Picture p{16, 4, {}};
  // 64 pixels with alpha from 3 to 255 in steps of 4. No colour byte exceeds its alpha, as
  // premultiplied colour requires: alpha 127 comes with 127, 95 and 42.
  for (int i = 0; i < 64; ++i) {
    const uint8_t a = uint8_t(i * 4 + 3);
    p.rgba.insert(p.rgba.end(), {a, uint8_t(a * 3 / 4), uint8_t(a / 3), a});
  }
  const ImageBounds b{0, 16, 0, 4};
  ImageObject* frame = createStoredImageObject("frame", &b);
  Fill(frame, p);
  const std::string sgi = dir_ / "test.001.rgb", bg = dir_ / "bg.png";
  ASSERT_NE(writeAlienImage(sgi.c_str(), kImageSgi, frame), 0);
  destroyImageObject(frame);
  ASSERT_EQ(RunTool({convert, "-size", "16x4", "xc:rgb(40,200,255)", bg}), 0);
  std::vector<uint8_t> want;
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    const int rest = 255 - p.rgba[i + 3];
    for (int c = 0; c < 3; ++c) {
      const int under = c == 0 ? 40 : c == 1 ? 200 : 255;
      // Adding 127 before dividing by 255 rounds to the nearest value. For alpha 127 the red is
      // 127 + (40 * 128 + 127) / 255 = 127 + 20 = 147.
      want.push_back(uint8_t(std::min(255, p.rgba[i + size_t(c)] + (under * rest + 127) / 255)));
    }
  }
  // The largest difference in any colour byte. The tool's pixels have four bytes and the wanted
  // ones three, hence the two indices. A picture of the wrong size gives 999, more than two bytes
  // can differ, so it fails the upper limits.
  auto worst = [&](const std::string& png) {
    const std::vector<uint8_t> got = testtools::MagickRgba(png, dir_);
    if (got.size() != want.size() / 3 * 4) return 999;
    int off = 0;
    for (size_t i = 0, j = 0; i < want.size(); i += 3, j += 4)
      for (int c = 0; c < 3; ++c) off = std::max(off, std::abs(int(got[j + size_t(c)]) - int(want[i + size_t(c)])));
    return off;
  };
  // The frame comes first because --over lays the first image over the second. The background has
  // no alpha of its own to rely on, so the first --ch gives it one of 1.0; the last drops alpha
  // again.
  ASSERT_EQ(RunTool({oiio, sgi, bg, "--ch", "R,G,B,A=1.0", "--over", "--ch", "R,G,B", "-o", dir_ / "oiio.png"}), 0);
  EXPECT_LE(worst(dir_ / "oiio.png"), 1) << "oiiotool";
  // The order is the reverse of oiiotool's: input 0 is the background and input 1 lies on top.
  // format=rgb keeps the blend in RGB.
  ASSERT_EQ(RunTool({ffmpeg, "-loglevel", "error", "-y", "-i", bg, "-i", sgi, "-filter_complex",
                     "[0][1]overlay=alpha=premultiplied:format=rgb", dir_ / "ffmpeg.png"}),
            0);
  EXPECT_LE(worst(dir_ / "ffmpeg.png"), 2) << "ffmpeg";
  ASSERT_EQ(RunTool({convert, bg, sgi, "-composite", dir_ / "straight.png"}), 0);
  // Proves that the picture can tell the two readings apart. Taken as straight, the red of 127 at
  // alpha 127 is multiplied again to about 63 and ends near 83 instead of 147.
  EXPECT_GT(worst(dir_ / "straight.png"), 20) << "a straight composite would do as well";
}

std::string Slurp(const std::string& path) {
  const std::vector<uint8_t> bytes = testtools::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(Oxu, ConvertsBetweenFormatsAndRefusesBadCommandLines) {
  ScratchDir dir;
  std::string oxu = Oxu();
  if (access(oxu.c_str(), X_OK) != 0) GTEST_SKIP() << "oxu not built";
  Picture p = testtools::TestPicture(5, 3);
  PixelFrame frame(p.width, p.height);
  frame.pixels() = testtools::ToProgramRows(p);
  ImageBounds b{0, 5, 0, 3};
  ASSERT_EQ(tga_write((dir / "in.tga").c_str(), b, frame), 255);
  // With no -o the result is a native file, as the next command shows by reading it as type 12.
  EXPECT_EQ(RunTool({oxu, "-i", "5", dir / "in.tga", dir / "mid.im2"}), 0);
  EXPECT_EQ(RunTool({oxu, "-i", "12", "-o", "1", dir / "mid.im2", dir / "out.sgi"}), 0);
  // The last step of the chain Targa, native, SGI, type 6. The Targa reader opens the result, and
  // its pixels must equal the first ones byte for byte.
  EXPECT_EQ(RunTool({oxu, "-i", "0", "-o", "6", dir / "out.sgi", dir / "out.pix"}), 0);
  TgaHeader h;
  FILE* f = tga_open((dir / "out.pix").c_str(), h);
  ASSERT_NE(f, nullptr);
  PixelFrame back(h.width, h.height);
  // The rows come from the open file; the name passed here has no directory and does not lead to
  // it.
  ASSERT_TRUE(tga_read_rows(f, h, "out.pix", back));
  std::fclose(f);
  EXPECT_EQ(back.pixels(), frame.pixels());

  // The usage lists every type code, and says which only read or write.
  EXPECT_EQ(RunTool({oxu}, "", "", dir / "usage.txt"), 1);
  // Asking for help succeeds with 0, while a bare call fails with 1, yet both must give the same
  // text.
  EXPECT_EQ(RunTool({oxu, "--help"}, dir / "help.txt"), 0);
  const std::string usage = Slurp(dir / "usage.txt");
  EXPECT_EQ(Slurp(dir / "help.txt"), usage);
  // The leading spaces are part of the match: codes are right-aligned in five columns.
  for (const char* row : {"    1  SGI image (.img)", "    5  Targa (.tga)", "   11  TIFF (.tif)",
                          "   12  native image file (.im2)", "   13  Tessik (.image), read only",
                          "   17  raw CMYK (.cmyk), written only", "  200  VFR transfer text (.vfrfoo), read only"})
    EXPECT_NE(usage.find(row), std::string::npos) << row << " in\n" << usage;
  // What it writes but cannot read back: the cause, whether the type is
  // given or the suffix names it.
  ASSERT_EQ(RunTool({oxu, "-i", "5", "-o", "17", dir / "in.tga", dir / "out.cmyk"}), 0);
  for (const char* type : {"17", "0"}) {
    EXPECT_EQ(RunTool({oxu, "-i", type, dir / "out.cmyk", dir / "back.im2"}, "", "", dir / "said.txt"), 1) << type;
    const std::string said = Slurp(dir / "said.txt");
    EXPECT_NE(said.find("oxu: unable to read '" + dir / "out.cmyk" +
                        "': a raw CMYK file (type 17) holds no size, so oxu cannot read it\n"),
              std::string::npos)
        << type << ": " << said;
    // A refused read must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "back.im2"));
  }
  // Each line breaks one thing: no output path, an unknown option, a type that is not a number, an
  // input that does not exist, and type 200, which can only be read.
  EXPECT_EQ(RunTool({oxu, "-i", "5", dir / "in.tga"}), 1);
  EXPECT_EQ(RunTool({oxu, "-x", "5", dir / "in.tga", dir / "o"}), 1);
  EXPECT_EQ(RunTool({oxu, "-i", "five", dir / "in.tga", dir / "o"}), 1);
  EXPECT_EQ(RunTool({oxu, "-i", "5", dir / "missing.tga", dir / "o"}), 1);
  EXPECT_EQ(RunTool({oxu, "-i", "5", "-o", "200", dir / "in.tga", dir / "o"}), 1);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Ten frames to one OMF path, raw and JPEG: destroying the machine finishes
// the file, a machine opened on it finds the ten frames, and oxu writes a
// finished file too.
TEST_F(DiskFrames, TenFramesToOneOmfFileAndBack) {
  for (int type : {7, 8}) {
    SCOPED_TRACE(type);
    const ImageBounds b{0, 16, 0, 8};
    frame_interval all{0, 0};
    const std::string path = dir_ / ("take" + std::to_string(type) + ".omf");
    // The pattern is empty because all frames go into the one file; SetTime chooses the frame
    // inside it.
    ImageObject* out = CreateDiskImageObject(path.c_str(), &b, &all, type, "", nullptr, nullptr,
                                             (dir_ / "cache").c_str(), 0);
    ASSERT_NE(out, nullptr);
    for (int n = 0; n < 10; ++n) {
      ASSERT_TRUE(out->methods->SetTime(out, n));
      Fill(out, Opaque(Frame(n, 16, 8)));
    }
    destroyImageObject(out);
    // Both kinds are recognised as type 7, also the file written as type 8.
    EXPECT_EQ(queryImageType(path.c_str()), 7);
    ImageObject* in = CreateDiskImageObject(path.c_str(), nullptr, &all, 0, "", nullptr, nullptr,
                                            (dir_ / "cache").c_str(), 0);
    ASSERT_NE(in, nullptr);
    ChannelObject* c = getImageChannel(in, kSubtypeRGBA);
    // The length has to come from the file, as the interval {0, 0} names no count.
    EXPECT_EQ(c->machine->length, 10);
    for (int n : {9, 0, 4}) {
      ASSERT_TRUE(in->methods->SetTime(in, n));
      const Picture got = Read(in), want = Opaque(Frame(n, 16, 8));
      ASSERT_EQ(got.rgba.size(), want.rgba.size());
      // Raw frames come back exactly; JPEG ones near (alpha is not stored).
      double error = 0;
      // The mean error over colour bytes only: 16 x 8 pixels are 512 bytes, of which 384 are
      // colour, and that is the divisor below.
      for (size_t i = 0; i < got.rgba.size(); ++i)
        if (i % 4 != 3) error += std::abs(int(got.rgba[i]) - int(want.rgba[i]));
      error /= double(got.rgba.size()) * 3 / 4;
      if (type == 7)
        EXPECT_EQ(error, 0) << n;
      else
        EXPECT_LT(error, 25) << n;
    }
    destroyImageObject(in);
  }
  const std::string oxu = Oxu();
  if (access(oxu.c_str(), X_OK) != 0) GTEST_SKIP() << "oxu not built";
  const std::string tga = dir_ / "in.tga", omf = dir_ / "oxu.omf";
  const ImageBounds b{0, 16, 0, 8};
  ImageObject* src = createStoredImageObject("p", &b);
  Fill(src, Opaque(Frame(1, 16, 8)));
  ASSERT_NE(writeAlienImage(tga.c_str(), 5, src), 0);
  destroyImageObject(src);
  ASSERT_EQ(RunTool({oxu, "-i", "5", "-o", "8", tga, omf}), 0);
  // Both results start at zero, so the 1 and the 16 can only come from the call. The file has to
  // be complete by the time oxu exits, as nothing in this process closes it.
  int frames = 0;
  ImageBounds got{};
  ASSERT_NE(getAlienImageBounds(omf.c_str(), 0, &got, &frames), 0);
  EXPECT_EQ(frames, 1) << "a finished file";
  EXPECT_EQ(got.width, 16);
}

}  // namespace
}  // namespace orvane
