/*
 * Builds small transfer files in memory, writes them to a scratch folder and runs them through the
 * probe, the dispatch reader and the row functions. Transfer turns a Picture into file bytes, so a
 * successful read must give back exactly the pixels it started from. Failing reads are checked by
 * their result, and short or missing files also by the exact text on stderr.
 */
#include "formats/vfr.h"

#include <gtest/gtest.h>

#include "formats/dispatch.h"
#include "outside_tools.h"
#include "test_images.h"

namespace orvane {
namespace {

using testimages::StderrOf;
using testtools::Picture;
using testtools::ScratchDir;

// A transfer file of the picture: text lines, the marker, the sizes, then
// A, B, G, R pixels top row first.
std::vector<uint8_t> Transfer(const Picture& p, const std::string& before, const std::string& sizes) {
  // sizes goes in as given, newlines included, so a case can supply a malformed or oversized
  // number while the pixels stay valid.
  std::string text = before + kVfrMarker + "\n" + sizes;
  std::vector<uint8_t> b(text.begin(), text.end());
  for (size_t i = 0; i < p.rgba.size(); i += 4)
    for (int k : {3, 2, 1, 0}) b.push_back(p.rgba[i + size_t(k)]);
  return b;
}

std::string Lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

TEST(VfrFiles, ProbeAndReader) {
  ScratchDir dir;
  Picture p = testtools::TestPicture(5, 4);
  struct Case {
    const char* name;
    std::string before, sizes;
    int probe;
    bool reads;
  };
  const Case cases[] = {
      {"plain", "", "5\n4\n", 1, true},
      {"trailing text after the numbers", Lines(29), "5 pixels\n4\trows\n", 1, true},
      {"marker on line 31", Lines(30), "5\n4\n", -1, true},
      {"a line longer than 254 read in pieces", std::string(600, 'x') + "\n", "5\n4\n", 1, true},
      {"zero width", "", "0\n4\n", -1, false},
      {"no number", "", "five\n4\n", -1, false},
      {"beyond int", "", "99999999999999999999\n4\n", -1, false},
      {"beyond the bounds", "", "40000\n4\n", 1, false},
  };
  std::string path = dir / "in.vfrfoo";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testtools::WriteBytes(path, Transfer(p, c.before, c.sizes));
    EXPECT_EQ(queryIsVFRTROMImage(path.c_str()), c.probe);
    ImageObject* image = nullptr;
    StderrOf([&] { image = readAlienImage(path.c_str(), 200, nullptr, 1, nullptr); });
    ASSERT_EQ(image != nullptr, c.reads);
    if (!image) continue;
    EXPECT_EQ(testimages::PictureOf(image).rgba, p.rgba);
    EXPECT_STREQ(image->name, path.substr(0, 31).c_str());
    destroyImageObject(image);
  }
  // Bytes 0xFF 0 0 0xFF: opaque pure red.
  Picture red{1, 1, {255, 0, 0, 255}};
  testtools::WriteBytes(path, Transfer(red, "", "1\n1\n"));
  EXPECT_EQ(queryImageType(path.c_str()), 200);
  // Type 0 leaves the dispatch to find the format itself, where the cases above name type 200.
  ImageObject* image = readAlienImage(path.c_str(), 0, nullptr, 1, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(testimages::PictureOf(image).rgba, red.rgba);
  destroyImageObject(image);
}

TEST(VfrFiles, AShortFileFailsWithoutOverrunningTheRow) {
  ScratchDir dir;
  Picture p = testtools::TestPicture(6, 5);
  auto bytes = Transfer(p, "", "6\n5\n");
  std::string path = dir / "short.vfrfoo";
  // A row is 4 * 6 = 24 bytes: cutting 1 byte damages only the last row, while cutting 27 removes
  // it and 3 bytes of the row before.
  for (size_t cut : {size_t(1), size_t(4 * 6 + 3)}) {
    testtools::WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end() - long(cut)));
    EXPECT_EQ(StderrOf([&] { EXPECT_EQ(readVFRTROMImage(path.c_str(), 1), nullptr); }),
              "Unable to read image data in '" + path + "'.\n");
    // The size of a short file is not believed either.
    ImageBounds b;
    StderrOf([&] { EXPECT_EQ(getAlienImageBounds(path.c_str(), 200, &b, nullptr), 0); });
  }
  // A header claiming more than it holds, with a pixel reader over a row sink:
  // the rows hold exactly width pixels and a short read is an error.
  testtools::WriteBytes(path, bytes);
  FILE* f = std::fopen(path.c_str(), "rb");
  int w = 0, h = 0;
  ASSERT_EQ(vfr_read_header(f, &w, &h), 1);
  // The header read leaves the file at the first pixel. The frame has room for the sixth row asked
  // for, but the file holds only five.
  PixelFrame frame(w, h + 1);
  EXPECT_EQ(StderrOf([&] { EXPECT_EQ(vfr_read_rows(f, path.c_str(), w, h + 1, frame), 0); }),
            "Unable to read image data in '" + path + "'.\n");
  std::fclose(f);
  std::string missing = dir / "missing";
  EXPECT_EQ(StderrOf([&] { EXPECT_EQ(readVFRTROMImage(missing.c_str(), 1), nullptr); }),
            "Unable to open file '" + missing + "'.\n");
  EXPECT_EQ(queryIsVFRTROMImage(missing.c_str()), 0);
}

}  // namespace
}  // namespace orvane
