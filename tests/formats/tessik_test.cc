/*
 * Checks the reading and probing of image files made of a big-endian header and run-coded lines.
 * Header lays out the fields and Fixture adds a picture's lines through compressBuffer, so the
 * round trip sets the reader against the codec's own writer, while Runs feeds it coded bytes
 * written by hand. Bad headers and damaged lines must give no image and a fixed message on stderr.
 */
#include "formats/tessik.h"

#include <gtest/gtest.h>

#include "formats/dispatch.h"
#include "image/byte_order.h"
#include "image/line_codec.h"
#include "outside_tools.h"
#include "test_images.h"

namespace orvane {
namespace {

using testimages::StderrOf;
using testtools::Picture;
using testtools::ScratchDir;

// The bounds are corner positions with both ends included, so a width is x1 - x0 + 1: 0 to 719
// gives 720. Fields not set here stay zero.
std::vector<uint8_t> Header(int kind, int channels, int x0, int x1, int y0, int y1) {
  std::vector<uint8_t> h(kTessikHeaderSize, 0);
  putBigInt32(h.data(), kind);
  putBigInt32(h.data() + 4, channels);
  putBig16(h.data() + 76, x0);
  putBig16(h.data() + 78, x1);
  putBig16(h.data() + 80, y0);
  putBig16(h.data() + 82, y1);
  return h;
}

// A file of the picture's lines coded by the native line codec: kind 3 top
// line first (with alpha for channel code 5), kind 11 bottom line first.
std::string Fixture(const ScratchDir& dir, const std::string& name, const Picture& p, int kind, int channels,
                    int x0 = 0, int y0 = 0) {
  std::string path = dir / name;
  testtools::WriteBytes(path, Header(kind, channels, x0, x0 + p.width - 1, y0, y0 + p.height - 1));
  FILE* f = std::fopen(path.c_str(), "ab");
  const int planes = kind == 3 && channels == 5 ? 4 : 3;
  std::vector<uint8_t> line(size_t(p.width) * planes);
  for (int k = 0; k < p.height; ++k) {
    int top = kind == 3 ? k : p.height - 1 - k;
    for (int x = 0; x < p.width; ++x)
      for (int c = 0; c < planes; ++c) line[size_t(x * planes + c)] = p.rgba[size_t((top * p.width + x) * 4 + c)];
    EXPECT_EQ(compressBuffer(f, line.data(), p.width, planes), 1);
  }
  std::fclose(f);
  return path;
}

TEST(TessikFiles, LinesOfEveryKindReadBack) {
  ScratchDir dir;
  Picture p = testtools::TestPicture(9, 7);
  struct Case {
    int kind, channels;
    Picture expect;
  };
  // Where a file stores no alpha, 0 is expected. Kind 11 has none even with channel code 5.
  const Case cases[] = {{3, 5, p}, {3, 1, testimages::WithAlpha(p, 0)}, {11, 5, testimages::WithAlpha(p, 0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind * 10 + c.channels);
    // x runs from -3 to 5, which checks that the 16-bit bounds are read as signed.
    std::string path = Fixture(dir, "pic.v1.image", p, c.kind, c.channels, -3, 12);
    EXPECT_EQ(queryIsTessikImage(path.c_str()), 1);
    EXPECT_EQ(queryImageType(path.c_str()), 13);
    // The load flag does not matter: the pixels are always read.
    ImageObject* image = readAlienImage(path.c_str(), 0, nullptr, 0, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(image->name, "pic.v1");
    EXPECT_EQ(image->bounds.x0, -3);
    EXPECT_EQ(image->bounds.y0, 12);
    EXPECT_EQ(testimages::PictureOf(image).rgba, c.expect.rgba);
    destroyImageObject(image);
  }
  // Kinds without lines read as zeros of the header's size.
  std::string zero = dir / "zero.image";
  testtools::WriteBytes(zero, Header(0, 3, 0, 719, 0, 485));
  ImageObject* image = readTessikImage(zero.c_str(), 1);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->bounds.width, 720);
  EXPECT_EQ(image->bounds.height, 486);
  EXPECT_EQ(testimages::PictureOf(image).rgba, std::vector<uint8_t>(720 * 486 * 4, 0));
  destroyImageObject(image);
  EXPECT_EQ(writeTessikImage(), 0);
}

TEST(TessikFiles, Runs) {
  ScratchDir dir;
  struct Case {
    const char* name;
    std::vector<uint8_t> line;  // the coded line of 3 pixels, 3 planes
    std::vector<uint8_t> rgb;   // pixel by pixel; empty: fails
    std::string message;
  };
  // A line holds one plane after another. A control byte's low bits are the count less one, its
  // top two bits the packet type: 0x02 brings 3 literals, 0x42 repeats the next byte 3 times, 0x82
  // starts from a value and adds differences. There 100 and 0x9A give 100, 102, 105, as each
  // nibble counts as itself less 7. A plane may be split over packets, as 0x40 and 0x01 show. Four
  // literals overrun a plane of 3 and must fail, as must a repeat without its byte.
  const Case cases[] = {
      {"literals", {0x02, 10, 20, 30, 0x02, 11, 21, 31, 0x02, 12, 22, 32}, {10, 11, 12, 20, 21, 22, 30, 31, 32}, ""},
      {"delta and repeats", {0x82, 100, 0x9A, 0x42, 7, 0x40, 1, 0x01, 2, 3}, {100, 7, 1, 102, 7, 2, 105, 7, 3}, ""},
      {"literal past the line", {0x03, 1, 2, 3, 4}, {}, ""},
      {"cut short", {0x02, 10, 20, 30, 0x42}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / "runs.image";
    auto bytes = Header(3, 3, 0, 2, 0, 0);
    bytes.insert(bytes.end(), c.line.begin(), c.line.end());
    testtools::WriteBytes(path, bytes);
    ImageObject* image = nullptr;
    std::string err = StderrOf([&] { image = readTessikImage(path.c_str(), 1); });
    if (c.rgb.empty()) {
      EXPECT_EQ(image, nullptr);
      EXPECT_EQ(err, c.message + "ERROR: Problem uncompressing line 0 of file " + path + ".\n");
      continue;
    }
    ASSERT_NE(image, nullptr);
    auto rgba = testimages::PictureOf(image).rgba;
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(rgba[size_t(4 * i + k)], c.rgb[size_t(3 * i + k)]) << i;
    destroyImageObject(image);
  }
}

TEST(TessikFiles, ProbeAndHostileHeaders) {
  ScratchDir dir;
  struct Probe {
    std::vector<uint8_t> bytes;
    int result;
  };
  std::vector<uint8_t> short_header(100, 0);
  // 1 means recognised, -1 a full header with fields out of range, 0 a file too short for a
  // header. Bounds 5 to 5 are one pixel and pass; 10 to 9 leave no width.
  const Probe probes[] = {{Header(3, 5, 0, 719, 0, 485), 1}, {Header(0, 1, 5, 5, 5, 5), 1},
                          {Header(11, 3, 0, 9, 0, 9), 1},   {Header(3, 3, 10, 9, 0, 9), -1},
                          {Header(3, 3, 0, 9, 10, 9), -1},  {Header(4, 3, 0, 9, 0, 9), -1},
                          {Header(5, 3, 0, 9, 0, 9), -1},   {Header(3, 6, 0, 9, 0, 9), -1},
                          {Header(3, 0, 0, 9, 0, 9), -1},   {short_header, 0}};
  std::string path = dir / "h.image";
  for (const auto& p : probes) {
    testtools::WriteBytes(path, p.bytes);
    EXPECT_EQ(queryIsTessikImage(path.c_str()), p.result);
  }
  // Sides outside 1..32767, and frames far beyond what the file could hold.
  const std::vector<uint8_t> refused[] = {Header(3, 3, -32768, 32767, 0, 0), Header(0, 3, 0, 32766, 0, 32766),
                                          Header(3, 5, 0, 32766, 0, 32766), Header(11, 3, 0, 9999, 0, 9999)};
  for (const auto& h : refused) {
    testtools::WriteBytes(path, h);
    std::string err = StderrOf([&] { EXPECT_EQ(readTessikImage(path.c_str(), 1), nullptr); });
    // With start 0, rfind can match at the beginning alone, so this compares just the start of the
    // message.
    EXPECT_EQ(err.rfind("ERROR: Bad image size ", 0), 0u) << err;
  }
  testtools::WriteBytes(path, short_header);
  EXPECT_EQ(StderrOf([&] { EXPECT_EQ(readTessikImage(path.c_str(), 1), nullptr); }),
            "ERROR: Couldn't read entire image header.\n");
  std::string missing = dir / "missing.image";
  EXPECT_EQ(StderrOf([&] { EXPECT_EQ(readTessikImage(missing.c_str(), 1), nullptr); }),
            "ERROR: Unable to open file " + missing + ".\n");
}

}  // namespace
}  // namespace orvane
