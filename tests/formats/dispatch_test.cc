/*
 * Tests how image files are matched to numeric format codes and then read or written by code. A
 * picture goes into an image through MakeImage, a writer stores it in a scratch directory, and the
 * file is probed, read back and flattened by PictureOf so its pixels can be compared with the
 * start. Files from other tools join the probing test when those tools are found. Messages are
 * part of the contract, so failing calls run inside stderrOf and their text is compared. Writers
 * report success as 1 or as 255 depending on the format, and 0 means failure. Images are owned by
 * the test that made or read them and are released with destroyImageObject.
 */
#include "formats/dispatch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>

#include "formats/sgi.h"
#include "formats/targa.h"
#include "formats/tiff.h"
#include "image/disk_machine.h"
#include "outside_tools.h"

namespace orvane {
namespace {

using testtools::FindTool;
using testtools::Picture;
using testtools::RunTool;
using testtools::ScratchDir;

// Runs f and returns what it wrote to stderr. GoogleTest allows one stderr capture at a time, so f
// must not capture stderr itself, and calls to this helper can't be nested.
std::string stderrOf(const std::function<void()>& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// An image holding the test picture.
ImageObject* MakeImage(const Picture& p, int x0 = 0) {
  // The bounds hold an origin and a size on each axis, not two corners: a picture 6 wide at x0 =
  // 100 is {100, 6, 0, height}. The casts limit sizes and origins to 16 bits.
  ImageBounds b{int16_t(x0), int16_t(p.width), 0, int16_t(p.height)};
  ImageObject* image = createStoredImageObject("picture", &b);
  ChannelObject* c = getImageChannel(image, kSubtypeRGBA);
  auto rows = testtools::ToProgramRows(p);
  // Rows lie end to end at 4 bytes a pixel, so in a picture 6 wide row 2 starts at byte 48.
  for (int y = 0; y < p.height; ++y)
    c->methods->PutLine(c, y, rows.data() + size_t(y) * p.width * 4, lineSpan(p.width));
  return image;
}

// Copies the lines one after another into a single block, because FromProgramRows takes the whole
// picture from one pointer. The image stays with the caller, who still has to destroy it.
Picture PictureOf(ImageObject* image) {
  ChannelObject* c = getImageChannel(image, kSubtypeRGBA);
  std::vector<uint8_t> rows;
  for (int y = 0; y < c->bounds.height; ++y) {
    uint8_t* p = c->methods->AccessLine(c, y, lineSpan(c->bounds.width), 1);
    rows.insert(rows.end(), p, p + c->bounds.width * 4);
  }
  return testtools::FromProgramRows(c->bounds.width, c->bounds.height, rows.data());
}

TEST(ImageTypes, SuffixesAndCodes) {
  struct Case {
    const char* suffix;
    int code;
  };
  // Matching is by exact spelling: .tif and .TIF are known, but .Tiff and .SGI give 0, as does a
  // suffix without its dot.
  const Case cases[] = {{".im2", 12},  {".image", 13},  {".xstrm", 18}, {".img", 1},    {".sgi", 2},   {".tga", 5},
                        {".pix", 6},   {".omf", 7},     {".rla", 3},    {".rlb", 4},    {".rgb", 9},   {".yuv", 10},
                        {".tif", 11},  {".TIF", 11},    {".tiff", 11},  {".TIFF", 11},  {".alias", 14}, {".ct", 16},
                        {".cmyk", 17}, {".pic", 15},    {".vfrfoo", 200}, {".Tiff", 0}, {".SGI", 0},   {"tga", 0},
                        {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(fileSuffix2ImageType(c.suffix), c.code) << c.suffix;
  EXPECT_EQ(fileSuffix2ImageType(nullptr), 0);

  // Eight bytes is just enough for the longest suffix asked for here: .vfrfoo has 7 characters and
  // a terminating null.
  char buffer[8];
  EXPECT_EQ(imageType2FileSuffix(8, buffer), 255);
  EXPECT_STREQ(buffer, ".omf");
  EXPECT_EQ(imageType2FileSuffix(11, buffer), 255);
  EXPECT_STREQ(buffer, ".tif");
  EXPECT_EQ(imageType2FileSuffix(200, buffer), 255);
  EXPECT_STREQ(buffer, ".vfrfoo");
  EXPECT_EQ(imageType2FileSuffix(0, buffer), 255);
  EXPECT_STREQ(buffer, "");
  // Code 0 succeeds with an empty suffix while 19 fails, so a caller has to look at the return
  // value and not at the text to tell them apart.
  EXPECT_EQ(imageType2FileSuffix(19, buffer), 0);
  EXPECT_STREQ(buffer, "");
  // Every produced suffix maps back to a code reading the same format.
  for (int code = 1; code <= 18; ++code) {
    ASSERT_EQ(imageType2FileSuffix(code, buffer), 255);
    int back = fileSuffix2ImageType(buffer);
    // Two codes may share one suffix, in which case the odd code of the pair comes back: 8
    // produces .omf, which maps to 7. The leeway ends at 8, and from 9 on a code must return to
    // itself.
    EXPECT_TRUE(back == code || (code % 2 == 0 && back == code - 1 && code <= 8)) << code;
  }

  // The table is 11 pairs of strings with fixed widths, 9 characters at even places and 55 at odd
  // ones, so a changed entry must keep its length and a new format adds two strings.
  EXPECT_EQ(alien_image_support_string_count, 22);
  for (int i = 0; i < 22; ++i)
    EXPECT_EQ(std::strlen(alien_image_support_strings[i]), i % 2 ? 55u : 9u) << i;
}

TEST(ImageTypes, SharedRoutines) {
  EXPECT_STREQ(StripPath("a/b/c.tga"), "c.tga");
  EXPECT_STREQ(StripPath("c.tga"), "c.tga");
  EXPECT_STREQ(StripPath("dir/"), "");
  ScratchDir dir;
  std::string path = dir / "bytes";
  // The three reads below consume these bytes in turn, so their order matters. FF 7F is 0x7FFF =
  // 32767 with the low byte first and 0xFF7F = -129 with the high byte first; the last four, low
  // byte first, make the negative 0x84030201.
  testtools::WriteBytes(path, {0xFF, 0x7F, 0xFF, 0x7F, 0x01, 0x02, 0x03, 0x84});
  FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_EQ(inshort(f, 'I'), 32767);
  EXPECT_EQ(inshort(f, 'M'), -129);
  EXPECT_EQ(inint(f, 'I'), int(0x84030201));
  std::fclose(f);
  f = std::fopen(path.c_str(), "wb");
  // Just the low 16 bits are stored: 0x12345 becomes 0x2345, written as 45 23. In the same way -2
  // becomes FF FE with the high byte first.
  outshort(0x12345, f, 'I');
  outshort(-2, f, 'M');
  outint(0x01020304, f, 'I');
  outint(0x01020304, f, 'M');
  std::fclose(f);
  EXPECT_EQ(testtools::ReadBytes(path), (std::vector<uint8_t>{0x45, 0x23, 0xFF, 0xFE, 4, 3, 2, 1, 1, 2, 3, 4}));
}

// The expected codes show that content decides and not the name: sgi.sgi probes as 1 although its
// suffix means 2, targa.pix as 5 although .pix means 6, and text.tga as nothing.
TEST(ImageTypes, ProbeOrderOnACorpus) {
  ScratchDir dir;
  Picture p = testtools::TestPicture(6, 5);
  ImageObject* image = MakeImage(p);
  struct Case {
    std::string name;
    std::function<bool(const std::string&)> make;
    int code;
  };
  // A maker creates its file and returns whether that worked, which hides the differing success
  // values of the writers. Makers run later, in the loop below, so whatever they capture by
  // reference must live until then.
  std::vector<Case> cases = {
      {"native.im2", [&](const std::string& f) { return writeImageObject(image, f.c_str()) == 1; }, 12},
      {"sgi.sgi", [&](const std::string& f) { return writeSgiImage(image, f.c_str()) == 1; }, 1},
      {"tiff.tif", [&](const std::string& f) { return writeTIFFImage(image, f.c_str()) == 255; }, 11},
      {"targa.pix", [&](const std::string& f) { return writeTGAImage(image, f.c_str()) == 255; }, 5},
      // A native file that also ends like a Targa 2.0 file is native: it is probed first.
      {"native-footer.tga",
       [&](const std::string& f) {
         if (writeImageObject(image, f.c_str()) != 1) return false;
         auto b = testtools::ReadBytes(f);
         // The array's size counts the null that ends the literal, so 8 zero bytes, 17 characters
         // and that null add up to the 26 bytes of a Targa 2.0 footer. A string built from the
         // pointer alone would stop at the first zero.
         const char mark[] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
         b.insert(b.end(), mark, mark + sizeof mark);
         testtools::WriteBytes(f, b);
         // The maker succeeds only if the Targa query accepts the file as well; otherwise an
         // answer of 12 would say nothing about the order of probing.
         return queryIsTGAImage(f.c_str()) == 1;
       },
       12},
      {"text.tga", [](const std::string& f) { testtools::WriteBytes(f, std::vector<uint8_t>(300, 'x')); return true; }, 0},
      {"rla.rla", [&](const std::string& f) { return writeAlienImage(f.c_str(), 3, image) == 255; }, 3},
      {"rlb.rlb", [&](const std::string& f) { return writeAlienImage(f.c_str(), 4, image) == 255; }, 3},
      {"soft.pic", [&](const std::string& f) { return writeAlienImage(f.c_str(), 15, image) == 1; }, 15},
      {"alias.alias", [&](const std::string& f) { return writeAlienImage(f.c_str(), 14, image) == 255; }, 14},
      {"scitex.ct", [&](const std::string& f) { return writeAlienImage(f.c_str(), 16, image) == 255; }, 16},
      {"raw.cmyk", [&](const std::string& f) { return writeAlienImage(f.c_str(), 17, image) == 255; }, 0},
      {"dump.yuv", [](const std::string& f) { testtools::WriteBytes(f, std::vector<uint8_t>(699840, 0x80)); return true; }, 10},
      {"dump.rgb", [](const std::string& f) { testtools::WriteBytes(f, std::vector<uint8_t>(1244160, 0x80)); return true; }, 9},
      {"tessik.image",
       [](const std::string& f) {
         // Header numbers are stored high byte first, so setting the last byte of a zeroed field
         // gives it a small value: bytes 0 to 3 read as 3, and so do bytes 4 to 7.
         std::vector<uint8_t> b(156, 0);
         b[3] = 3;
         b[7] = 3;
         b[79] = 1;  // columns 0..1, row 0
         for (int plane = 0; plane < 3; ++plane) b.insert(b.end(), {0x41, uint8_t(plane)});
         testtools::WriteBytes(f, b);
         return true;
       },
       13},
      {"transfer.vfrfoo",
       [](const std::string& f) {
         // The first line is free text and the line naming the format comes second, so a check of
         // the opening bytes can't recognise this file. After it come the two sizes, 1 and 1, and
         // four bytes for the one pixel.
         std::string t = "from the recorder\nVFR xfer format version 1.0\n1\n1\nABGR";
         testtools::WriteBytes(f, std::vector<uint8_t>(t.begin(), t.end()));
         return true;
       },
       200},
  };
  // Outside tools are optional here: an empty path means the tool was not found, and its cases are
  // left out while the rest still run.
  std::string convert = FindTool("convert"), pnmtosgi = FindTool("pnmtosgi"), tiffcp = FindTool("tiffcp");
  if (!convert.empty()) {
    testtools::WritePam(dir / "in.pam", p);
    auto tool = [&](std::vector<std::string> extra) {
      // The options are copied into the maker because the parameter is gone by the time the maker
      // runs. The paths and the scratch directory can stay references, as they outlive the loop.
      return [&, extra](const std::string& f) {
        std::vector<std::string> args = {convert, dir / "in.pam"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(f);
        return RunTool(args) == 0;
      };
    };
    cases.push_back({"magick.sgi", tool({"-compress", "RLE"}), 1});
    cases.push_back({"magick.tif", tool({"-compress", "none", "-endian", "LSB"}), 11});
    cases.push_back({"magick.tga", tool({"-compress", "None"}), 5});
    cases.push_back({"magick-rle.tga", tool({"-compress", "RLE"}), 5});  // probed as Targa, read refused
    cases.push_back({"magick.png", tool({}), 0});
  }
  if (std::string oiio = FindTool("oiiotool"); !oiio.empty() && !convert.empty()) {
    // oiio is copied because its scope ends with this if statement, before the loop calls the
    // maker. The picture passes through a PNG made by convert, which is why both tools are needed.
    cases.push_back({"oiio.rla", [&, oiio](const std::string& f) {
                       return RunTool({convert, dir / "in.pam", dir / "in.png"}) == 0 &&
                              RunTool({oiio, dir / "in.png", "-d", "uint8", "-o", f}) == 0;
                     },
                     3});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string f = dir / c.name;
    ASSERT_TRUE(c.make(f));
    EXPECT_EQ(queryImageType(f.c_str()), c.code);
  }
  destroyImageObject(image);
  std::string missing = dir / "missing.sgi";
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(queryImageType(missing.c_str()), 0); }),
            "ERROR: Unable to access file '" + missing + "'\n");
}

TEST(ImageTypes, ReadingFallsBackToTheSuffixAndReportsUnsupportedFormats) {
  ScratchDir dir;
  std::string junk = dir / "junk.pix";
  // Nothing recognises the content, so the .pix suffix picks the Targa reader. With all bytes 1,
  // its one-byte fields read as 1 and the two-byte map length as 0x0101 = 257, which are the
  // numbers in the message.
  testtools::WriteBytes(junk, std::vector<uint8_t>(100, 1));
  std::string err = stderrOf([&] { EXPECT_EQ(readAlienImage(junk.c_str(), 0, nullptr, 1, nullptr), nullptr); });
  // The Targa reader was asked.
  EXPECT_EQ(err, "Sorry, can't read TGA type 1 images of 1 bits with a map of 257 entries of 1 bits.\n");
  ImageBounds b;
  // Asking for bounds does not fall back to the suffix: the same file that reached the Targa
  // reader above is of undetermined format here.
  err = stderrOf([&] { EXPECT_EQ(getAlienImageBounds(junk.c_str(), 0, &b, nullptr), 0); });
  EXPECT_EQ(err, "ERROR: Unable to determine format of image file '" + junk + "'\n");

  // The only dot is in the directory name, so the file itself has no suffix to fall back on.
  std::string dotted = dir / "a.d";
  std::filesystem::create_directory(dotted);
  std::string plain = dotted + "/frame";
  testtools::WriteBytes(plain, std::vector<uint8_t>(100, 1));
  err = stderrOf([&] { EXPECT_EQ(readAlienImage(plain.c_str(), 0, nullptr, 1, nullptr), nullptr); });
  EXPECT_EQ(err, "ERROR: Unable to determine format of image file '" + plain + "'\n");

  // 18 has a suffix of its own yet can't be read, and it gets the same message as 42, which is not
  // a known code.
  for (int code : {18, 42}) {
    err = stderrOf([&] { EXPECT_EQ(readAlienImage(junk.c_str(), code, nullptr, 1, nullptr), nullptr); });
    EXPECT_EQ(err, "ERROR: '" + junk + "' in unsupported format.\n") << code;
  }
  for (int code : {7, 8}) {
    err = stderrOf([&] { EXPECT_EQ(readAlienImage(junk.c_str(), code, nullptr, 1, nullptr), nullptr); });
    EXPECT_EQ(err, "Unable to open file '" + junk + "'.\n") << code;
  }
  // Raw CMYK without reference bounds: null and nothing said.
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(readAlienImage(junk.c_str(), 17, nullptr, 1, nullptr), nullptr); }), "");
  std::string missing = dir / "missing.tga";
  // Naming the format skips the probing but not the check that the file can be reached.
  err = stderrOf([&] { EXPECT_EQ(readAlienImage(missing.c_str(), 5, nullptr, 1, nullptr), nullptr); });
  EXPECT_EQ(err, "ERROR: Unable to access file '" + missing + "'\n");
}

TEST(ImageTypes, WritingByCode) {
  ScratchDir dir;
  Picture p = testtools::TestPicture(4, 3);
  ImageObject* image = MakeImage(p);
  std::string out = dir / "out";
  EXPECT_EQ(writeAlienImage(out.c_str(), 5, nullptr), 0);
  // 13 and 18 are known codes that can't be written, and they fail without a message. The codes in
  // the next loop fail with one, among them 200, which can be probed.
  for (int code : {13, 18}) EXPECT_EQ(stderrOf([&] { EXPECT_EQ(writeAlienImage(out.c_str(), code, image), 0); }), "");
  for (int code : {0, 19, 200}) {
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(writeAlienImage(out.c_str(), code, image), 0); }),
              "ERROR: Unknown format specified while trying to write '" + out + "'\n")
        << code;
  }
  struct Case {
    int code;
    int result;
  };
  for (Case c : {Case{1, 1}, Case{2, 1}, Case{3, 255}, Case{4, 255}, Case{5, 255}, Case{6, 255}, Case{11, 255},
                 Case{12, 255}, Case{14, 255}, Case{15, 1}, Case{16, 255}, Case{17, 255}}) {
    SCOPED_TRACE(c.code);
    std::string path = dir / ("out" + std::to_string(c.code));
    if (c.code == 15) path += ".pic";  // the picture routines add the suffix otherwise
    EXPECT_EQ(writeAlienImage(path.c_str(), c.code, image), c.result);
    int probed = queryImageType(path.c_str());
    // Raw CMYK is never probed: its size comes from the caller.
    ImageBounds reference{0, 4, 0, 3};
    // Code 0 makes the read depend on the probe, so this also checks that what was written is
    // recognised. Code 17 has to be named and given the reference bounds.
    ImageObject* back = readAlienImage(path.c_str(), c.code == 17 ? 17 : 0, &reference, 1, nullptr);
    ASSERT_NE(back, nullptr);
    Picture expect = p;
    if (c.code == 11 || c.code == 14)
      for (size_t i = 3; i < expect.rgba.size(); i += 4) expect.rgba[i] = 255;  // no alpha kept
    if (c.code == 16 || c.code == 17) {
      // Colours go through CMYK; only the picture's size and opacity are kept exactly.
      Picture got = PictureOf(back);
      for (size_t i = 3; i < got.rgba.size(); i += 4) EXPECT_EQ(got.rgba[i], 255);
      // The image is released here because continue skips the release at the end of the loop,
      // along with the exact pixel comparison and the bounds query that raw CMYK could not answer.
      destroyImageObject(back);
      EXPECT_EQ(probed, c.code == 16 ? 16 : 0);
      continue;
    }
    EXPECT_EQ(PictureOf(back).rgba, expect.rgba);
    // The exact code is not compared because paired formats probe alike: a file written with code
    // 4 is found as 3.
    EXPECT_NE(probed, 0);
    ImageBounds b;
    EXPECT_EQ(getAlienImageBounds(path.c_str(), 0, &b, nullptr), 255);
    EXPECT_EQ(b.width, 4);
    EXPECT_EQ(b.height, 3);
    destroyImageObject(back);
  }
  destroyImageObject(image);
}

TEST(ImageTypes, WritesToAFullDiskFail) {
  // /dev/full opens normally and fails writes for lack of space. Small output can sit in a stdio
  // buffer until it is flushed or closed, so a writer has to check those steps too in order to
  // return 0.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  Picture p = testtools::TestPicture(40, 30);
  ImageObject* image = MakeImage(p);
  testing::internal::CaptureStderr();
  for (int code : {1, 3, 5, 11, 12, 14, 16, 17}) EXPECT_EQ(writeAlienImage("/dev/full", code, image), 0) << code;
  testing::internal::GetCapturedStderr();
  destroyImageObject(image);
}

TEST(ImageTypes, ReadersWithoutLoadGiveBoundsAndNames) {
  ScratchDir dir;
  Picture p = testtools::TestPicture(5, 4);
  ImageObject* image = MakeImage(p);
  std::string sgi = dir / "a.sgi", tif = dir / "b.tif", tga = dir / "c.tga";
  ASSERT_EQ(writeSgiImage(image, sgi.c_str()), 1);
  ASSERT_EQ(writeTIFFImage(image, tif.c_str()), 255);
  ASSERT_EQ(writeTGAImage(image, tga.c_str()), 255);
  // The source goes before the reads, so sizes and names below can come from nothing but the
  // files.
  destroyImageObject(image);
  ImageObject* a = readSgiImage(sgi.c_str(), 0);
  ImageObject* b = readTIFFImage(tif.c_str(), 0);
  ImageObject* c = readTGAImage(tga.c_str(), 0);
  ASSERT_TRUE(a && b && c);
  for (ImageObject* i : {a, b, c}) {
    EXPECT_EQ(i->bounds.width, 5);
    EXPECT_EQ(i->bounds.height, 4);
    // Without loading, the image has its full size but zeroed pixels, alpha included: 5 x 4 x 4 =
    // 80 zero bytes.
    EXPECT_EQ(PictureOf(i).rgba, std::vector<uint8_t>(5 * 4 * 4, 0));  // nothing read
  }
  EXPECT_STREQ(b->name, "b.tif");
  EXPECT_STREQ(c->name, "c.tga");
  for (ImageObject* i : {a, b, c}) destroyImageObject(i);
}

TEST(ImageTypes, TargaOriginBecomesBoundsWithoutMovingRows) {
  ScratchDir dir;
  Picture p = testtools::TestPicture(6, 5);
  // The left edge is at 100. The reader must bring it back as x0 with the pixels unchanged,
  // neither shifted nor padded by 100 columns.
  ImageObject* image = MakeImage(p, 100);
  std::string tga = dir / "origin.tga";
  ASSERT_EQ(writeTGAImage(image, tga.c_str()), 255);
  destroyImageObject(image);
  ImageObject* back = readTGAImage(tga.c_str(), 1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->bounds.x0, 100);
  EXPECT_EQ(PictureOf(back).rgba, p.rgba);
  destroyImageObject(back);
}

// Cut and scrambled copies of good files: every reader fails or reads, never
// crashes or runs past its buffers (the sanitizers watch).
TEST(ImageTypes, DamagedFilesNeverCrashTheReaders) {
  ScratchDir dir;
  Picture p = testtools::TestPicture(13, 9);
  ImageObject* image = MakeImage(p);
  std::vector<std::pair<std::string, int>> files = {{"a.sgi", 1},   {"a.tif", 11},   {"a.tga", 5},
                                                    {"a.im2", 12},  {"a.rla", 3},    {"a.alias", 14},
                                                    {"a.pic", 15},  {"a.ct", 16}};
  for (auto& [name, code] : files) ASSERT_NE(writeAlienImage((dir / name).c_str(), code, image), 0);
  destroyImageObject(image);
  uint32_t seed = 12345;
  // A fixed seed and wrapping 32-bit arithmetic give the same damage on each run, so a failing
  // round can be repeated.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  testing::internal::CaptureStderr();
  for (auto& [name, code] : files) {
    auto good = testtools::ReadBytes(dir / name);
    std::string bad = dir / ("bad-" + name);
    for (int round = 0; round < 60; ++round) {
      auto b = good;
      if (round < 30) {
        // The remainder lies between 0 and the size less one, so the copy is shorter than the
        // original and may be empty.
        b.resize(size_t(next() % b.size()));
      } else {
        // The value comes from the upper bits because the low bits of such a generator repeat
        // after short cycles. C++17 evaluates the right side first, so the value is drawn before
        // the index whatever the compiler.
        for (int k = 0; k < 6; ++k) b[next() % b.size()] = uint8_t(next() >> 16);
      }
      testtools::WriteBytes(bad, b);
      // Type 0 tests the probes and the suffix fallback, while the explicit code reaches the
      // reader even when the signature is damaged. Together that is 8 files x 60 rounds x 2 = 960
      // reads.
      for (int type : {0, code}) {
        ImageObject* back = readAlienImage(bad.c_str(), type, nullptr, 1, nullptr);
        if (back) {
          EXPECT_GT(back->bounds.width, 0);
          // The result is dropped; the call is there to touch every line, so that a bad buffer
          // shows up under the sanitizers.
          PictureOf(back);
          destroyImageObject(back);
        }
      }
    }
  }
  testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace orvane
