/*
 * Checks the writer, reader and probe for Alias pix files, which are a 10-byte header and
 * run-length coded lines from the top, each run a count byte followed by blue, green and red.
 * Pixel lines go straight to write_alias_runs to pin down how runs split; whole pictures then pass
 * through writeAlienImage and readAlienImage, and hand-made bytes go to readAliasImage.
 * ImageMagick acts as a second reader where it is installed. Damaged files must give a set message
 * on stderr and no image.
 */
#include "formats/alias.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "formats/dispatch.h"
#include "outside_tools.h"
#include "test_images.h"

namespace orvane {
namespace {

using testimages::StderrOf;
using testtools::FindTool;
using testtools::Picture;
using testtools::RunTool;
using testtools::ScratchDir;

// Five 16-bit numbers, high byte first: width, height, x offset, y offset and bits per pixel. A
// width of 300 becomes the bytes 1, 44.
std::vector<uint8_t> Header(int w, int h, int x, int y, int bits) {
  return {uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 8), uint8_t(h), uint8_t(x >> 8),
          uint8_t(x),      uint8_t(y >> 8), uint8_t(y), uint8_t(bits >> 8), uint8_t(bits)};
}

// ImageMagick's RGB view of a pix file (first image only: without "[0]" it
// drops a file holding one image).
std::vector<uint8_t> MagickRgb(const std::string& path, const ScratchDir& dir) {
  std::string convert = FindTool("convert");
  // A failed conversion gives an empty vector, which equals no picture's bytes, so the caller's
  // comparison fails.
  if (RunTool({convert, "pix:" + path + "[0]", "-depth", "8", "rgb:" + dir / "out.rgb"}) != 0) return {};
  return testtools::ReadBytes(dir / "out.rgb");
}

TEST(AliasFiles, RunSplits) {
  struct Case {
    std::vector<int> line;  // pixel values
    std::vector<int> runs;  // counts written
  };
  // The count is a single byte, so 300 equal pixels take runs of 255 and 45. A line of exactly 255
  // must end there, without an empty run after it.
  const Case cases[] = {
      {std::vector<int>(300, 5), {255, 45}},
      {std::vector<int>(255, 5), {255}},
      {std::vector<int>(256, 5), {255, 1}},
      {{1, 2, 2, 3}, {1, 2, 1}},
      {{7}, {1}},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    std::vector<uint32_t> values(c.line.begin(), c.line.end());
    std::string path = dir / "runs";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(write_alias_runs(f, values.data(), int(values.size())));
    std::fclose(f);
    auto bytes = testtools::ReadBytes(path);
    std::vector<int> runs;
    // A run takes four bytes, count first, so steps of four visit just the counts.
    for (size_t i = 0; i < bytes.size(); i += 4) runs.push_back(bytes[i]);
    EXPECT_EQ(runs, c.runs) << c.line.size();
  }
}

// Runs are scanned two pixels a compare; a plain walk of one pixel a step
// writes the same bytes: runs of one to six at every offset, runs across
// the 255 limit (odd and even lengths), random lines.
TEST(AliasFiles, RunsAsAPlainWalkWritesThem) {
  // The reference encoder: j moves on to the end of the run, of the line or of the 255 limit,
  // whichever comes first. It starts at i + 1, so each round uses up at least one pixel and a
  // count of 0 can't occur.
  auto plain = [](const std::vector<uint32_t>& v) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < v.size();) {
      size_t j = i + 1;
      while (j < v.size() && j - i < 255 && v[j] == v[i]) ++j;
      // A pixel value has blue in bits 16 to 23, green in 8 to 15 and red in 0 to 7; the byte
      // above them is not written.
      out.insert(out.end(), {uint8_t(j - i), uint8_t(v[i] >> 16), uint8_t(v[i] >> 8), uint8_t(v[i])});
      i = j;
    }
    return out;
  };
  std::vector<std::vector<uint32_t>> lines;
  for (int length = 1; length <= 6; ++length)
    for (int at = 0; at < 9; ++at) {
      std::vector<uint32_t> line(13);
      // Neighbours differ and the largest value is 0x0c1824, so the planted 0x00abcdef run can't
      // merge with the pixels around it.
      for (size_t x = 0; x < line.size(); ++x) line[x] = uint32_t(x * 0x010203);
      // The line end cuts some runs short: six pixels from offset 8 become pixels 8 to 12, a run
      // that ends with the line.
      for (int x = at; x < std::min(13, at + length); ++x) line[size_t(x)] = 0x00abcdef;
      lines.push_back(line);
    }
  // The last three lengths surround the second limit: 509 is 255 + 254, 510 is two full runs, and
  // 511 needs a third run of one.
  for (int length : {253, 254, 255, 256, 257, 509, 510, 511}) lines.push_back(std::vector<uint32_t>(size_t(length), 9));
  std::srand(5);
  for (int r = 0; r < 40; ++r) {
    std::vector<uint32_t> line(size_t(std::rand() % 900 + 1));
    for (size_t x = 0; x < line.size();) {
      // One draw in four can reach 599 pixels, past the limit twice over. A draw of 0 adds nothing
      // and the loop simply draws again.
      const int run = std::rand() % 4 == 0 ? std::rand() % 600 : std::rand() % 3 + 1;
      // Two draws in three pick 0 or 1, so adjacent draws often share a value and join into one
      // longer run. The mask keeps the unwritten top byte clear, since a difference there could
      // split a run.
      const uint32_t v = std::rand() % 3 == 0 ? uint32_t(std::rand()) & 0xffffff : uint32_t(std::rand() % 2);
      for (int k = 0; k < run && x < line.size(); ++k) line[x++] = v;
    }
    lines.push_back(line);
  }
  ScratchDir dir;
  for (const auto& line : lines) {
    const std::string path = dir / "runs";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(write_alias_runs(f, line.data(), int(line.size())));
    std::fclose(f);
    ASSERT_EQ(testtools::ReadBytes(path), plain(line)) << "a line of " << line.size();
  }
}

TEST(AliasFiles, WrittenFilesReadBackAndByImageMagick) {
  ScratchDir dir;
  // The format has no room for alpha, so the 17 set here must be gone on reading; the comparison
  // below expects 255.
  Picture p = testimages::WithAlpha(testtools::TestPicture(300, 5), 17);
  for (int x = 0; x < 300; ++x) p.rgba[size_t(x * 4)] = 9;  // a top line of one colour
  ImageObject* image = testimages::MakeImage(p, 40);
  std::string path = dir / "f.alias";
  ASSERT_EQ(writeAlienImage(path.c_str(), 14, image), 255);
  destroyImageObject(image);
  auto bytes = testtools::ReadBytes(path);
  // The y field holds 4, one less than the height of 5.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10), Header(300, 5, 0, 4, 24));
  EXPECT_EQ(queryImageType(path.c_str()), 14);
  ImageObject* back = readAlienImage(path.c_str(), 0, nullptr, 1, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(testimages::PictureOf(back).rgba, testimages::WithAlpha(p, 255).rgba);
  EXPECT_STREQ(back->name, "f.alias");
  destroyImageObject(back);
  if (FindTool("convert").empty()) GTEST_SKIP() << "ImageMagick not installed";
  EXPECT_EQ(MagickRgb(path, dir), testtools::RgbOf(p));
}

TEST(AliasFiles, FixturesConfirmedByImageMagick) {
  ScratchDir dir;
  auto run = [](int n, int b, int g, int r) { return std::vector<uint8_t>{uint8_t(n), uint8_t(b), uint8_t(g), uint8_t(r)}; };
  auto file = [&](const std::vector<std::vector<uint8_t>>& runs) {
    auto bytes = Header(4, 2, 7, 1, 24);
    for (const auto& r : runs) bytes.insert(bytes.end(), r.begin(), r.end());
    return bytes;
  };
  // The file's colours turned round: run(3, 1, 2, 3) is three pixels of red 3, green 2, blue 1.
  const std::vector<uint8_t> rgb = {3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 9, 8, 7, 12, 11, 10, 12, 11, 10};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool magick;  // ImageMagick reads runs past the line differently
  };
  // In the first file 3 + 1 and 2 + 2 fill two lines of four. In the second, the run of 9 begins
  // where one pixel is left, so eight are dropped and the next run opens the second line. Both
  // must give the same picture.
  const Case cases[] = {
      {"runs fitting the lines", file({run(3, 1, 2, 3), run(1, 4, 5, 6), run(2, 7, 8, 9), run(2, 10, 11, 12)}), true},
      {"a run past its line fills the rest", file({run(3, 1, 2, 3), run(9, 4, 5, 6), run(2, 7, 8, 9), run(2, 10, 11, 12)}),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / "fixture.alias";
    testtools::WriteBytes(path, c.bytes);
    ImageObject* image = readAliasImage(path.c_str(), 1);
    ASSERT_NE(image, nullptr);
    // An x offset becomes x0; y0 is always 0.
    EXPECT_EQ(image->bounds.x0, 7);
    EXPECT_EQ(image->bounds.y0, 0);
    EXPECT_EQ(testtools::RgbOf(testimages::PictureOf(image)), rgb);
    destroyImageObject(image);
    if (c.magick && !FindTool("convert").empty()) {
      EXPECT_EQ(MagickRgb(path, dir), rgb);
    }
  }
}

TEST(AliasFiles, ProbeAndRefusals) {
  ScratchDir dir;
  std::string path = dir / "x.alias";
  // probe is 1 for an accepted file, -1 for a refused one and 0 when the file is too short to hold
  // a header.
  struct Case {
    std::vector<uint8_t> bytes;
    int probe;
    std::string read_error;  // "" reads
  };
  auto with = [](std::vector<uint8_t> h, std::vector<uint8_t> rest) {
    h.insert(h.end(), rest.begin(), rest.end());
    return h;
  };
  // Probe and reader may disagree. An 8-bit file of count and value pairs probes as 1, yet the
  // reader takes colour only; an oversized frame and a missing second line also probe as 1 and are
  // left for the reader to report. A zero count, a zero width and 16 bits are refused by both.
  const Case cases[] = {
      {with(Header(1, 1, 0, 0, 24), {1, 1, 2, 3}), 1, ""},
      {with(Header(1, 1, 0, 0, 8), {1, 1}), 1, "'" + path + "' is not an image file.  It's probably a matte file.\n"},
      {with(Header(1, 1, 0, 0, 24), {0, 1, 2, 3}), -1, "Unable to read image data of line 0 in '" + path + "'.\n"},
      {with(Header(0, 1, 0, 0, 24), {1, 1, 2, 3}), -1, "Bad image size 0 x 1 in '" + path + "'.\n"},
      {with(Header(1, 1, 0, 0, 16), {1, 1, 2, 3}), -1, "'" + path + "' is not an image file.  It's probably a matte file.\n"},
      {with(Header(32767, 32767, 0, 0, 24), {255, 1, 2, 3}), 1, "Bad image size 32767 x 32767 in '" + path + "'.\n"},
      {with(Header(3, 2, 0, 0, 24), {3, 1, 2, 3}), 1, "Unable to read image data of line 1 in '" + path + "'.\n"},
      {{0, 1, 0}, 0, "Unable to read Alias header in file '" + path + "'.\n"},
  };
  for (const auto& c : cases) {
    testtools::WriteBytes(path, c.bytes);
    EXPECT_EQ(queryIsAliasImage(path.c_str()), c.probe);
    ImageObject* image = nullptr;
    EXPECT_EQ(StderrOf([&] { image = readAliasImage(path.c_str(), 1); }), c.read_error);
    EXPECT_EQ(image != nullptr, c.read_error.empty());
    // For refused files image is still null here, so destroyImageObject has to accept null.
    destroyImageObject(image);
  }
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ImageObject* image = testimages::MakeImage(testtools::TestPicture(600, 40));
  EXPECT_EQ(StderrOf([&] { EXPECT_EQ(writeAliasImage(image, "/dev/full"), 0); }),
            "Unable to write to file '/dev/full'.\n");
  destroyImageObject(image);
}

}  // namespace
}  // namespace orvane
