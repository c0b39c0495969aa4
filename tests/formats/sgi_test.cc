/*
 * Checks the SGI image code by writing files, reading them back and comparing pixels, and by
 * trading files with ImageMagick, OpenImageIO and netpbm where these are installed. Test files
 * come from sgi_write_rows, from single rows given to putrow, or from raw bytes edited by offset.
 * ReadSgi then opens the record, decodes the rows into a PixelFrame and converts them to a Picture
 * with the top row first. Messages are part of what is tested: standard error is captured before
 * the call that prints, and must be collected again before another capture starts.
 */
#include "formats/sgi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "image/image.h"
#include "outside_tools.h"

namespace orvane {
namespace {

using testtools::FindTool;
using testtools::Picture;
using testtools::RunTool;
using testtools::ScratchDir;

// Reads a file through the open routine and the row reader.
bool ReadSgi(const std::string& path, Picture* out) {
  // For reading, the type, dimension and size arguments are plain zeros; the sizes used below come
  // from the opened record.
  SgiRecord file(vorn_iopen(path.c_str(), "r", 0, 0, 0, 0, 0));
  if (!file) return false;
  PixelFrame frame(file->xsize, file->ysize);
  // The path goes along with the open record because the reader also looks for a colour map file,
  // named by the image path plus ".M". On failure *out keeps what it held before.
  if (!sgi_read_rows(*file, path.c_str(), frame)) return false;
  *out = testtools::FromProgramRows(frame.width(), frame.height(), frame.pixels().data());
  return true;
}

// Converts p to the program's row layout and hands back the writer's own result, where 1 means
// success. The output is run-length coded, so tests can edit its row tables.
int WriteSgi(const std::string& path, const Picture& p) {
  PixelFrame frame(p.width, p.height);
  frame.pixels() = testtools::ToProgramRows(p);
  return sgi_write_rows(path.c_str(), p.width, p.height, frame);
}

// A verbatim file written straight through the row layer.
void WriteVerbatimSgi(const std::string& path, const Picture& p) {
  // Type 0x0001 is verbatim storage with one byte a sample; 0x0101, used further down, is
  // run-length storage with one byte a sample.
  SgiRecord file(vorn_iopen(path.c_str(), "w", 0x0001, 3, unsigned(p.width), unsigned(p.height), 4));
  // A fatal assertion returns from this helper only. The calling test goes on and stops at its own
  // ReadSgi check.
  ASSERT_TRUE(file);
  std::vector<uint16_t> row(size_t(p.width));
  for (int y = 0; y < p.height; ++y)
    for (int z = 0; z < 4; ++z) {
      // File row 0 is the bottom of the picture while p.rgba starts at the top, hence height - 1 -
      // y. In a 6 x 5 picture, y = 0, x = 2, z = 1 takes byte (4 * 6 + 2) * 4 + 1 = 105.
      for (int x = 0; x < p.width; ++x)
        row[size_t(x)] = p.rgba[size_t(((p.height - 1 - y) * p.width + x) * 4 + z)];
      // putrow returns the number of samples written, so anything but the width is a failed row.
      ASSERT_EQ(sgi_image::putrow(*file, row.data(), unsigned(y), unsigned(z)), p.width);
    }
}

// Drops the alpha byte of each pixel: {1, 2, 3, 9} gives {1, 2, 3}. The input must hold whole
// pixels, or the last step would index past the end.
std::vector<uint8_t> Rgb(const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i + 3]);
  return rgb;
}

// P6 pixels, or empty.
std::vector<uint8_t> PpmPixels(const std::vector<uint8_t>& ppm, int* maxval) {
  std::string text(ppm.begin(), ppm.end());
  std::istringstream in(text);
  std::string magic;
  int w, h;
  in >> magic >> w >> h >> *maxval;
  if (magic != "P6") return {};
  // Exactly one white space byte separates maxval from the pixels. They are cut out by offset
  // because >> would swallow pixel bytes that look like white space.
  size_t start = size_t(in.tellg()) + 1;
  return std::vector<uint8_t>(ppm.begin() + long(start), ppm.end());
}

// Puts one picture through both storage kinds, then compares this reader and each installed
// outside reader with the source pixels. A tool that is not found comes back as an empty name and
// its check is left out.
TEST(SgiFiles, WrittenFilesReadBackAndByOutsideTools) {
  ScratchDir dir;
  Picture p = testtools::TestPicture();
  std::string rle = dir / "rle.sgi", verbatim = dir / "verbatim.sgi";
  ASSERT_EQ(WriteSgi(rle, p), 1);
  WriteVerbatimSgi(verbatim, p);
  for (const auto& file : {rle, verbatim}) {
    SCOPED_TRACE(file);
    Picture back;
    ASSERT_TRUE(ReadSgi(file, &back));
    EXPECT_EQ(back.rgba, p.rgba);
    EXPECT_EQ(queryIsSGIImage(file.c_str()), 1);
    if (!FindTool("convert").empty()) {
      EXPECT_EQ(testtools::MagickRgba(file, dir), p.rgba);
    }
    if (!FindTool("oiiotool").empty()) {
      EXPECT_EQ(testtools::OiioRgba(file, dir), p.rgba);
    }
    if (!FindTool("iinfo").empty()) {
      EXPECT_EQ(testtools::IinfoSummary(file, dir), "6x5,4");
    }
    std::string sgitopnm = FindTool("sgitopnm");
    if (!sgitopnm.empty()) {
      // netpbm maps the header's min..max to 0..maxval, so both must be real.
      ASSERT_EQ(RunTool({sgitopnm, file}, dir / "out.ppm"), 0);
      int maxval = 0;
      auto pixels = PpmPixels(testtools::ReadBytes(dir / "out.ppm"), &maxval);
      int lo = 255, hi = 0;
      // The range takes in alpha too, since the header has one minimum and one maximum for the
      // whole file. With a range of 16..240, maxval would be 224 and a stored 16 would come out as
      // 0, so lo is added back before comparing.
      for (uint8_t v : p.rgba) lo = std::min<int>(lo, v), hi = std::max<int>(hi, v);
      EXPECT_EQ(maxval, hi - lo);
      for (auto& v : pixels) v = uint8_t(v + lo);
      EXPECT_EQ(pixels, Rgb(p.rgba));
    }
  }
  // Placed last so that the checks that do without ImageMagick have already run; a failure among
  // them still counts.
  if (FindTool("convert").empty()) GTEST_SKIP() << "ImageMagick not installed";
}

// Reads files made by other programs, which catches a mistake that this program's writer and
// reader share and so would cancel out in a round trip.
TEST(SgiFiles, FixturesFromOutsideToolsReadPixelExactly) {
  ScratchDir dir;
  Picture p = testtools::TestPicture(7, 4);
  // PPM carries no alpha, so files made from it are compared with an opaque picture.
  Picture opaque = testtools::TestPicture(7, 4, false);
  std::string convert = FindTool("convert"), pnmtosgi = FindTool("pnmtosgi");
  if (convert.empty() && pnmtosgi.empty()) GTEST_SKIP() << "no SGI writing tool installed";
  struct Case {
    std::string name;
    std::vector<std::string> args;  // {} when the tool is missing
    // Points at p or opaque above, which must outlive the list of cases.
    const Picture* expect;
  };
  std::vector<Case> cases;
  testtools::WritePam(dir / "in.pam", p);
  testtools::WritePam(dir / "opaque.pam", opaque, false);
  if (!convert.empty()) {
    cases.push_back({"magick-rle.sgi", {convert, dir / "in.pam", "-compress", "RLE", dir / "magick-rle.sgi"}, &p});
    cases.push_back({"magick-none.sgi", {convert, dir / "in.pam", "-compress", "None", dir / "magick-none.sgi"}, &p});
    ASSERT_EQ(RunTool({convert, dir / "opaque.pam", dir / "opaque.ppm"}), 0);
  }
  // pnmtosgi is fed the PPM that convert made just above, so these cases need both tools.
  if (!pnmtosgi.empty() && !convert.empty()) {
    cases.push_back({"netpbm-rle.sgi", {pnmtosgi, "-rle", dir / "opaque.ppm"}, &opaque});
    cases.push_back({"netpbm-verbatim.sgi", {pnmtosgi, "-verbatim", dir / "opaque.ppm"}, &opaque});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // pnmtosgi sends the image to standard output, which RunTool has to catch in a file; convert
    // has the output path among its arguments.
    bool to_stdout = c.args[0] == pnmtosgi;
    ASSERT_EQ(RunTool(c.args, to_stdout ? dir / c.name : ""), 0);
    EXPECT_EQ(queryIsSGIImage((dir / c.name).c_str()), 1);
    Picture back;
    ASSERT_TRUE(ReadSgi(dir / c.name, &back));
    EXPECT_EQ(back.width, c.expect->width);
    EXPECT_EQ(back.rgba, c.expect->rgba);
  }
}

TEST(SgiFiles, GreyFilesWithoutMapReadLinearWithOpaqueAlpha) {
  ScratchDir dir;
  std::string convert = FindTool("convert");
  if (convert.empty()) GTEST_SKIP() << "ImageMagick not installed";
  ASSERT_EQ(RunTool({convert, "-size", "5x3", "gradient:white-black", "-colorspace", "Gray", "-depth", "8",
                 "-type", "Grayscale", dir / "grey.sgi"}),
            0);
  // ImageMagick's own decoding is the reference: headerless, one byte a pixel, so 15 bytes for 5 x
  // 3 against 60 bytes of RGBA.
  ASSERT_EQ(RunTool({convert, dir / "grey.sgi", "-depth", "8", "gray:" + (dir / "grey.raw")}), 0);
  auto grey = testtools::ReadBytes(dir / "grey.raw");
  Picture back;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(ReadSgi(dir / "grey.sgi", &back));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("WARNING: Cant read color map file '" + (dir / "grey.sgi") + ".M'!\n"), std::string::npos);
  ASSERT_EQ(back.rgba.size(), grey.size() * 4);
  for (size_t i = 0; i < grey.size(); ++i) {
    EXPECT_EQ(back.rgba[4 * i], grey[i]);
    EXPECT_EQ(back.rgba[4 * i + 2], grey[i]);
    EXPECT_EQ(back.rgba[4 * i + 3], 255);
  }
}

TEST(SgiFiles, ChannelCountsDecideColourAndAlpha) {
  ScratchDir dir;
  struct Case {
    unsigned zsize;
    std::vector<uint8_t> expect;  // RGBA of the one pixel
  };
  // Channel z holds the sample 10 + z; one- and two-channel files use the
  // linear map on channel 0 (and warn that the map file is missing).
  const Case cases[] = {{1, {10, 10, 10, 255}}, {2, {10, 10, 10, 255}}, {3, {10, 11, 12, 255}}, {4, {10, 11, 12, 13}},
                        {5, {10, 11, 12, 13}}};
  // In the two-channel case the second sample, 11, is not taken for alpha, which stays 255. Alpha
  // comes from the file only from four channels on, and a fifth channel is ignored.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zsize);
    std::string path = dir / ("z" + std::to_string(c.zsize) + ".sgi");
    {
      // The inner block ends the record's life before ReadSgi opens the same path; otherwise rows
      // could still be waiting to be written.
      SgiRecord f(vorn_iopen(path.c_str(), "w", 0x0101, 3, 1, 1, c.zsize));
      ASSERT_TRUE(f);
      for (unsigned z = 0; z < c.zsize; ++z) {
        uint16_t v = uint16_t(10 + z);
        ASSERT_EQ(sgi_image::putrow(*f, &v, 0, z), 1);
      }
    }
    Picture back;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(ReadSgi(path, &back));
    // The text is not compared, but the capture has to be ended: gtest allows one capture of
    // standard error at a time.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(back.rgba, c.expect);
  }
}

TEST(SgiFiles, ColourMapFileIsApplied) {
  ScratchDir dir;
  std::string path = dir / "mapped.sgi";
  {
    // The samples are indices here, not grey levels: pixels 0, 1 and 2 look up entries 0, 1 and 2
    // of the map.
    SgiRecord f(vorn_iopen(path.c_str(), "w", 0x0001, 2, 3, 1, 1));
    ASSERT_TRUE(f);
    uint16_t row[3] = {0, 1, 2};
    sgi_image::putrow(*f, row, 0, 0);
  }
  {
    // The map is itself an SGI file, with a row of four samples for each entry: index, red, green,
    // blue. It needs two-byte samples (type 0x0002) because 4096 does not fit in one.
    SgiRecord m(vorn_iopen((path + ".M").c_str(), "w", 0x0002, 2, 4, 3, 1));
    ASSERT_TRUE(m);
    uint16_t e0[4] = {0, 10, 20, 30}, e1[4] = {1, 40, 50, 60}, bad[4] = {4096, 1, 1, 1};
    sgi_image::putrow(*m, e0, 0, 0);
    sgi_image::putrow(*m, e1, 1, 0);
    sgi_image::putrow(*m, bad, 2, 0);
  }
  Picture back;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(ReadSgi(path, &back));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "readmap: index 4096 way out there!\n");
  // Pixel 2 has no entry, as the row meant as the third was refused for its index, so it reads as
  // black. The exact match on the message also shows that no missing-map warning was printed.
  EXPECT_EQ(back.rgba, (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255, 0, 0, 0, 255}));
}

TEST(SgiFiles, ByteReversedFilesReadButDoNotProbe) {
  ScratchDir dir;
  std::string path = dir / "rev.sgi";
  // Little-endian header and 16-bit samples: 2 x 1, three channels.
  std::vector<uint8_t> bytes(512, 0);
  // Stores the low byte first, the reverse of normal SGI order: 474, which is 0x01DA, is stored as
  // DA 01.
  auto le16 = [&](size_t off, int v) {
    bytes[off] = uint8_t(v);
    bytes[off + 1] = uint8_t(v >> 8);
  };
  le16(0, 474);
  le16(2, 0x0002);
  le16(4, 3);
  le16(6, 2);
  le16(8, 1);
  le16(10, 3);
  // Samples are stored channel by channel, so the pairs are red, green and blue of the two pixels,
  // and pixel 0 gets 0x10, 0x30, 0x50. Both bytes of a sample are alike, so dropping the low byte
  // and dividing by 257 give the same 8-bit value.
  for (int v : {0x1010, 0x2020, 0x3030, 0x4040, 0x5050, 0x6060}) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  }
  testtools::WriteBytes(path, bytes);
  // The probe answers -1 for this file although the open routine accepts it and swaps the bytes.
  EXPECT_EQ(queryIsSGIImage(path.c_str()), -1);
  Picture back;
  ASSERT_TRUE(ReadSgi(path, &back));
  // Two-byte samples are scaled to 8 bits.
  EXPECT_EQ(back.rgba, (std::vector<uint8_t>{0x10, 0x30, 0x50, 255, 0x20, 0x40, 0x60, 255}));
}

TEST(SgiFiles, HostileFilesFailWithMessages) {
  ScratchDir dir;
  Picture p = testtools::TestPicture(40, 30);
  std::string good = dir / "good.sgi";
  ASSERT_EQ(WriteSgi(good, p), 1);
  auto bytes = testtools::ReadBytes(good);
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string message;  // expected on standard error, as a prefix of some line
  };
  // Edits a copy, so each case has just its own damage and the good bytes stay intact for the
  // next.
  auto with = [&](std::function<void(std::vector<uint8_t>&)> edit) {
    auto b = bytes;
    edit(b);
    return b;
  };
  // Offsets follow from 40 x 30 with 4 channels: the header takes 512 bytes, the row starts 4 * 30
  // * 4 = 480, and the row sizes begin at 992. Bytes 8 and 10 are the high bytes of the height and
  // channel count, so 0x7f turns 30 into 32542 and 4 into 32516.
  std::vector<Case> cases = {
      {"short header", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100), "iopen: error on read of image header"},
      {"bad magic", with([](auto& b) { b[0] = 0x12; }), "iopen: bad magic in image file 12da"},
      {"tables cut", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 600), "iopen: error on read of rowstart"},
      {"huge tables", with([](auto& b) { b[8] = 0x7f; b[10] = 0x7f; }), "iopen: error on read of rowstart"},
      // Rows the tables place outside the file fail before any row is read.
      {"rows cut", std::vector<uint8_t>(bytes.begin(), bytes.end() - 200), "ERROR: Row 28 of channel 0 of '"},
      {"row start past end", with([](auto& b) { b[512] = 0x7f; }), "ERROR: Row 0 of channel 0 of '"},
      {"row size zero", with([](auto& b) { size_t s = 512 + 4 * 30 * 4; b[s] = b[s + 1] = b[s + 2] = b[s + 3] = 0; }),
       "ERROR: Row 0 of channel 0 of '"},
      {"bad run", with([](auto& b) {
         // The first entry of the start table is a big-endian offset from the start of the file,
         // and leads to the first packet of row 0, channel 0.
         uint32_t start = uint32_t(b[512] << 24 | b[513] << 16 | b[514] << 8 | b[515]);
         b[start] = 0x7f;  // a repeat of 127 overruns a 40-pixel row
       }), "ERROR: Unable to read row 0"},
      {"dithered pixels", with([](auto& b) { b[107] = 1; }), "colour map kind 1 (only 0, normal pixels, is read)"},
      // Verbatim rows must all be there, however small the frame.
      {"verbatim rows cut", with([](auto& b) {
         // Clearing the storage byte makes the file verbatim, which needs 512 + 40 * 30 * 4 = 5312
         // bytes; 1500 are left.
         b[2] = 0;
         b.resize(1500);
       }),
       "ERROR: Image size (40,30,4) is more than '"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / "hostile.sgi";
    testtools::WriteBytes(path, c.bytes);
    testing::internal::CaptureStderr();
    Picture back;
    EXPECT_FALSE(ReadSgi(path, &back));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

// A run-length file whose rows all point at one row of solid samples.
std::vector<uint8_t> SharedRowSgi(unsigned width, unsigned height) {
  std::vector<uint8_t> f(512, 0);
  auto put16 = [&](size_t at, unsigned v) { f[at] = uint8_t(v >> 8); f[at + 1] = uint8_t(v); };
  put16(0, 474);
  put16(2, 0x0101);
  put16(4, 2);
  put16(6, width);
  put16(8, height);
  put16(10, 1);
  f[19] = 255;  // max
  std::vector<uint8_t> row;
  // A run holds at most 127 samples, so width 300 becomes 127, 200, 127, 200, 46, 200, and with
  // the closing 0 the row takes 7 bytes.
  for (unsigned left = width; left > 0;) {
    unsigned n = std::min(left, 127u);
    row.push_back(uint8_t(n));
    row.push_back(200);
    left -= n;
  }
  row.push_back(0);
  // The row data follow the two tables, which take four bytes each for a row. For height 200 that
  // is 512 + 1600 = 2112.
  const uint32_t data = 512 + 8 * height;
  // Writes the whole table of starts, then the whole table of sizes, high byte first; each row
  // gets the same two values.
  for (uint32_t word : {data, uint32_t(row.size())})
    for (unsigned y = 0; y < height; ++y)
      for (int shift = 24; shift >= 0; shift -= 8) f.push_back(uint8_t(word >> shift));
  f.insert(f.end(), row.begin(), row.end());
  return f;
}

// Rows sharing their data let a 260 KB file ask for a 32767 x 32767 image,
// which took minutes and gigabytes to expand.
TEST(SgiFiles, SharedRowsCannotNameAnImageTheFileCannotHold) {
  ScratchDir dir;
  std::string path = dir / "shared.sgi";
  testtools::WriteBytes(path, SharedRowSgi(32767, 32767));
  testing::internal::CaptureStderr();
  ImageObject* image = readSgiImage(path.c_str(), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(image, nullptr);
  EXPECT_NE(err.find("ERROR: Image size (32767,32767,1) is more than"), std::string::npos) << err;
  // On the passing path image is null here, so the call must accept null. It frees the image if
  // the expectation above failed.
  destroyImageObject(image);

  // Shared rows within what a file of that size could hold still read.
  testtools::WriteBytes(path, SharedRowSgi(300, 200));
  testing::internal::CaptureStderr();
  Picture back;
  EXPECT_TRUE(ReadSgi(path, &back));
  testing::internal::GetCapturedStderr();
  // Two bytes give at most 127 samples, so this file of 2119 bytes could hold about 134,000, well
  // over the 60,000 asked for. By the same measure the file above could hold some 16.7 million of
  // over a billion.
  ASSERT_EQ(back.rgba.size(), size_t(300 * 200 * 4));
  EXPECT_EQ(back.rgba[4 * (300 * 200 - 1)], 200);
}

TEST(SgiFiles, OpenRefusesUpdateModeAndMissingFiles) {
  ScratchDir dir;
  testing::internal::CaptureStderr();
  EXPECT_EQ(vorn_iopen((dir / "x.sgi").c_str(), "r+", 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(vorn_iopen((dir / "missing.sgi").c_str(), "r", 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(vorn_iopen((dir / "no/such/dir.sgi").c_str(), "w", 0x0101, 3, 2, 2, 4), nullptr);
  // The exact text also shows that opening a missing file for reading prints nothing: only the
  // refused mode and the output that can't be opened leave a line.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "iopen: read/write mode not supported\niopen: can't open output file " + (dir / "no/such/dir.sgi") + "\n");
  // 0 stands for a file that could not be read, unlike the -1 given for the byte-reversed file.
  EXPECT_EQ(queryIsSGIImage((dir / "missing.sgi").c_str()), 0);
}

}  // namespace
}  // namespace orvane
