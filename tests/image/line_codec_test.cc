/*
 * Pins the byte format of the line codec and checks that decoding gives back what was encoded. A
 * line of n pixels with step bytes each is coded one byte plane after another, each plane as a
 * chain of literal, repeat and delta runs. The helpers pass the data through temporary files,
 * since the codec works on a FILE, and the tests compare exact bytes, run limits, round trips and
 * the messages for broken input.
 */
#include "image/line_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "capture_stderr.h"

namespace orvane {
namespace {

using Bytes = std::vector<uint8_t>;
using test::stderrOf;

Bytes encode(const Bytes& line, int n, int step) {
  std::FILE* f = std::tmpfile();
  EXPECT_EQ(compressBuffer(f, line.data(), n, step), 1);
  // The position after writing is the coded size, so it must be taken before the rewind.
  long size = std::ftell(f);
  Bytes out(static_cast<size_t>(size));
  std::rewind(f);
  EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
  std::fclose(f);
  return out;
}

// Decodes `coded` into n x step bytes; the result and how many bytes it used.
struct Decoded {
  int result;
  Bytes line;
  long used;
};
Decoded decode(const Bytes& coded, int n, int step) {
  std::FILE* f = std::tmpfile();
  if (!coded.empty()) std::fwrite(coded.data(), 1, coded.size(), f);
  std::rewind(f);
  // The 0xCD filling makes bytes that the decoder leaves out show up in a comparison.
  Decoded d{0, Bytes(static_cast<size_t>(n) * step, 0xCD), 0};
  d.result = uncompressBuffer(f, d.line.data(), n, step);
  d.used = std::ftell(f);
  std::fclose(f);
  return d;
}

Bytes plane(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) b.push_back(static_cast<uint8_t>(v));
  return b;
}

TEST(LineCodec, WorkedExampleRgba) {
  // 8 pixels A, B, G, R: A = 255, B = 0, G = 0, 2, ..., 14, R = 100 x 4, 7, 50, 200, 9.
  const int r[8] = {100, 100, 100, 100, 7, 50, 200, 9};
  Bytes line;
  for (int i = 0; i < 8; ++i) {
    line.push_back(255);
    line.push_back(0);
    line.push_back(static_cast<uint8_t>(2 * i));
    line.push_back(static_cast<uint8_t>(r[i]));
  }
  // Plane by plane: 0x47 repeats the next byte 8 times, for A and B. 0x87 starts a delta run of 8
  // samples at 0; each step is a half byte holding the step plus 7, so +2 is 9, and seven of them
  // end with an unused 0. In R, 0x43 0x64 is four times 100, and 0x03 leads four literal bytes.
  Bytes expected = plane({0x47, 0xFF, 0x47, 0x00, 0x87, 0x00, 0x99, 0x99, 0x99, 0x90, 0x43, 0x64,
                          0x03, 0x07, 0x32, 0xC8, 0x09});
  EXPECT_EQ(encode(line, 8, 4), expected);
  Decoded d = decode(expected, 8, 4);
  EXPECT_EQ(d.result, 1);
  EXPECT_EQ(d.line, line);
  EXPECT_EQ(d.used, static_cast<long>(expected.size()));
}

TEST(LineCodec, WorkedExampleOneBytePixels) {
  Bytes line = plane({10, 11, 12, 13, 20, 20, 20, 20, 20, 90});
  // With step 1 even a single sample is a repeat run: 0x40 0x0A is one 10, 0x44 0x14 is five times
  // 20.
  EXPECT_EQ(encode(line, 10, 1),
            plane({0x40, 0x0A, 0x40, 0x0B, 0x40, 0x0C, 0x40, 0x0D, 0x44, 0x14, 0x40, 0x5A}));
}

TEST(LineCodec, RunLimits) {
  // 200 equal samples: repeats of 64, 64, 64 and 8.
  EXPECT_EQ(encode(Bytes(200, 7), 200, 1), plane({0x7F, 7, 0x7F, 7, 0x7F, 7, 0x47, 7}));

  // 130 samples rising by one in one plane of a step-4 line (the other
  // planes zero): one delta run of 128, then a literal of the last two.
  Bytes line(130 * 4, 0);
  for (int i = 0; i < 130; ++i) line[i * 4 + 3] = static_cast<uint8_t>(i);
  Bytes coded = encode(line, 130, 4);
  // R is the last plane, so its bytes are counted from the end: control byte and first value, 64
  // bytes for 127 half-byte steps, then 3 for the literal.
  Bytes red_plane(coded.end() - (2 + 64 + 3), coded.end());
  EXPECT_EQ(red_plane[0], 0xFF);  // delta of 128
  EXPECT_EQ(red_plane[1], 0);
  for (int i = 2; i < 65; ++i) EXPECT_EQ(red_plane[i], 0x88) << i;
  EXPECT_EQ(red_plane[65], 0x80);  // 127 steps: the last byte carries one
  EXPECT_EQ(Bytes(red_plane.end() - 3, red_plane.end()), plane({0x01, 128, 129}));

}

TEST(LineCodec, LiteralRunsStopAtSixtyFour) {
  // With step 2, alternating values give no delta or repeat runs of 2.
  const int n = 70;
  Bytes line(n * 2, 0);
  for (int i = 0; i < n; ++i) line[i * 2] = static_cast<uint8_t>(i % 2 ? 200 : 10);
  Bytes coded = encode(line, n, 2);
  // 70 samples split into 64 and 6. The first control byte is followed by 64 values, so the next
  // one is at index 65.
  ASSERT_GE(coded.size(), 66u);
  EXPECT_EQ(coded[0], 0x3F);
  EXPECT_EQ(coded[65], 0x05);  // the remaining six samples
  EXPECT_EQ(decode(coded, n, 2).line, line);
}

TEST(LineCodec, DeltaStepLimits) {
  // Steps of +8 continue a delta run (step 2: runs need two samples).
  auto planeZero = [](std::initializer_list<int> values) {
    Bytes line;
    for (int v : values) {
      line.push_back(static_cast<uint8_t>(v));
      line.push_back(0);
    }
    return line;
  };
  // +8 is stored as 15, the largest half byte, so three steps give 0xFF 0xF0. +9 would need 16 and
  // ends up as a literal.
  Bytes plus8 = encode(planeZero({0, 8, 16, 24}), 4, 2);
  EXPECT_EQ(Bytes(plus8.begin(), plus8.begin() + 4), plane({0x83, 0, 0xFF, 0xF0}));
  Bytes plus9 = encode(planeZero({0, 9, 18, 27}), 4, 2);
  EXPECT_EQ(plus9[0], 0x03);  // no delta run: one literal
  // -8 would be stored as -1, which has no half byte; -7 is stored as 0 and still fits. The range
  // is thus -7 to +8.
  Bytes minus8 = encode(planeZero({50, 42, 34, 26}), 4, 2);
  EXPECT_EQ(minus8[0], 0x03);
  Bytes minus7 = encode(planeZero({50, 43, 36, 29}), 4, 2);
  EXPECT_EQ(Bytes(minus7.begin(), minus7.begin() + 4), plane({0x83, 50, 0x00, 0x00}));
}

TEST(LineCodec, OneBytePixelsCodeAsRepeatsOnlyWithinTwiceTheSize) {
  std::mt19937 random(7);
  Bytes line(333);
  for (auto& b : line) b = static_cast<uint8_t>(random() % 4);
  Bytes coded = encode(line, 333, 1);
  // The worst case is a run for every sample, at two bytes each.
  EXPECT_LE(coded.size(), 2 * line.size());
  // Control bytes sit at the even offsets; their top bits 01 mark a repeat run.
  for (size_t i = 0; i < coded.size(); i += 2) ASSERT_EQ(coded[i] & 0xC0, 0x40) << i;
}

TEST(LineCodec, RoundTripsEveryStep) {
  std::mt19937 random(1234);
  // The widths lie on both sides of 64 and 128, the longest literal or repeat run and the longest
  // delta run.
  const int widths[] = {1, 2, 63, 64, 65, 127, 128, 129, 200, 720};
  for (int step = 1; step <= 4; ++step) {
    for (int n : widths) {
      for (int kind = 0; kind < 4; ++kind) {
        Bytes line(static_cast<size_t>(n) * step);
        int value = static_cast<int>(random() % 256);
        for (auto& b : line) {
          switch (kind) {
            case 0: b = static_cast<uint8_t>(random()); break;                     // noise
            // Steps run from -8 to +8, so the one value that doesn't fit, -8, breaks delta runs
            // now and then. The cast wraps the value to a byte.
            case 1: value += static_cast<int>(random() % 17) - 8; b = static_cast<uint8_t>(value); break;  // small steps
            case 2: b = static_cast<uint8_t>(random() % 3 == 0 ? random() : value); break;  // runs
            default: b = static_cast<uint8_t>(value); break;                      // flat
          }
        }
        Bytes coded = encode(line, n, step);
        EXPECT_LE(coded.size(), 2 * line.size());
        Decoded d = decode(coded, n, step);
        ASSERT_EQ(d.result, 1) << step << " " << n << " " << kind;
        ASSERT_EQ(d.line, line) << step << " " << n << " " << kind;
        // The decoder must stop exactly at the end of its line, without reading a byte beyond it.
        ASSERT_EQ(d.used, static_cast<long>(coded.size()));
      }
    }
  }
}

TEST(LineCodec, RunLongerThanThePlaneIsAnError) {
  // 0x3F announces 64 literals for a plane of 10. All 64 are present, so only the length can be
  // the cause.
  Bytes coded = plane({0x3F});
  coded.resize(65, 1);
  std::string err = stderrOf([&] { EXPECT_EQ(decode(coded, 10, 1).result, 0); });
  EXPECT_EQ(err, "uncompress : error in compressed file\n");
  // 0x89 announces ten samples for a plane of 4. The steps are missing too, but the message shows
  // that the length is checked first.
  err = stderrOf([&] { EXPECT_EQ(decode(plane({0x89, 0}), 4, 1).result, 0); });
  EXPECT_EQ(err, "uncompress : error in compressed file\n");
}

TEST(LineCodec, ShortInputIsAnErrorNotAFilledLine) {
  Bytes line(16, 0x42);
  line[3] = 1;
  Bytes coded = encode(line, 4, 4);
  // Tries every shorter length, from empty input on. A cut between two planes fails as well,
  // because the planes still to come are missing.
  for (size_t cut = 0; cut < coded.size(); ++cut) {
    Bytes shorter(coded.begin(), coded.begin() + static_cast<long>(cut));
    std::string err = stderrOf([&] { EXPECT_EQ(decode(shorter, 4, 4).result, 0) << cut; });
    EXPECT_EQ(err, "uncompress_buffer: unexpected EOF in compressed file.\n") << cut;
  }
}

TEST(LineCodec, WriteErrorIsAFailure) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // Without buffering the write fails inside compressBuffer; a buffered one could succeed there
  // and fail only at fclose.
  std::setvbuf(full, nullptr, _IONBF, 0);
  Bytes line(64, 9);
  std::string err = stderrOf([&] { EXPECT_EQ(compressBuffer(full, line.data(), 16, 4), 0); });
  EXPECT_NE(err.find("ERROR: "), std::string::npos);
  std::fclose(full);
}

}  // namespace
}  // namespace orvane
