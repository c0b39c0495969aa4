/*
 * Checks the IR1 cell coder, its expander and the reel files that carry coded frames, against
 * second implementations written here and bytes laid out by hand. Pseudo-random frames pass
 * through code, which wraps IR1_compress, and the result is compared with reference_code; expanded
 * pixels are compared with decode. The stream tests store coded frames as chunks, inspect the
 * file's bytes directly, then read the chunks back through the library. Damaged input is judged by
 * return value and, for files, by the text on stderr. Coded words and file fields are big-endian,
 * while images keep their bottom row first.
 */
#include "formats/reel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "formats/outside_tools.h"

namespace orvane {
namespace {

using testtools::ReadBytes;
using testtools::ScratchDir;
using testtools::WriteBytes;

// Pixels A, B, G, R, row 0 at the bottom.
std::vector<uint8_t> frame(int w, int h, unsigned seed) {
  // The C++ standard fixes the output of mt19937 for a given seed, so a failing frame can be
  // rebuilt from its size and seed alone.
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (auto& b : px) b = uint8_t(rng());
  return px;
}

// The shift binds tighter than the or, so bytes 0x01 0x02 give 0x0102.
unsigned word(const std::vector<uint8_t>& d, size_t at) { return unsigned(d[at] << 8 | d[at + 1]); }

// The coded layout read independently: cells top row first, pixel i of a
// cell at row i / 4 from its top.
std::vector<uint8_t> decode(const std::vector<uint8_t>& d) {
  const int w = int(word(d, 0)), h = int(word(d, 2));
  std::vector<uint8_t> px(size_t(w) * h * 4);
  size_t at = 4;
  // Cells come top row first but pixel rows are stored bottom up, so the cell rows are walked
  // downwards from h / 4 - 1.
  for (int cy = h / 4 - 1; cy >= 0; --cy)
    for (int cx = 0; cx < w / 4; ++cx) {
      const unsigned mask = word(d, at);
      // Colours need 15 bits, which leaves the top bit of the first one free to mark a cell with a
      // colour pair per quadrant. It has to be read before the length of the cell is known.
      const bool quad = word(d, at + 2) & 0x8000;
      unsigned colours[8];
      for (int k = 0; k < (quad ? 8 : 2); ++k) colours[k] = word(d, at + 2 + 2 * k) & 0x7fff;
      // A mask and two colours take 6 bytes; a mask and eight colours take 18.
      at += quad ? 18 : 6;
      for (int i = 0; i < 16; ++i) {
        const int row = i / 4, col = i % 4;
        // Quadrants are numbered 0 and 1 across the top, 2 and 3 below. Pixel 6 is row 1, column
        // 2, so it falls in quadrant 1.
        const int q = quad ? (row / 2) * 2 + col / 2 : 0;
        // Each pair stores the high colour first, so a set mask bit picks the even entry and a
        // clear bit the odd one.
        const unsigned c = colours[2 * q + (((mask >> i) & 1) ? 0 : 1)];
        uint8_t* p = &px[(size_t(cy * 4 + 3 - row) * w + cx * 4 + col) * 4];
        // Red sits in bits 10 to 14, green in 5 to 9, blue in 0 to 4. Multiplying by 8 puts five
        // bits back at the top of a byte, so 31 becomes 248, and alpha is not coded, so it reads
        // 0.
        p[0] = 0, p[1] = uint8_t((c & 31) * 8), p[2] = uint8_t(((c >> 5) & 31) * 8), p[3] = uint8_t(((c >> 10) & 31) * 8);
      }
    }
  return px;
}

std::vector<uint8_t> code(const std::vector<uint8_t>& px, int w, int h, int threshold) {
  // Room for the largest result: a 4-byte header and 18 bytes for each whole cell. The returned
  // length then trims it, so callers can compare sizes and contents directly.
  std::vector<uint8_t> out(4 + 18 * size_t(w / 4) * (h / 4));
  out.resize(size_t(IR1_compress(px.data(), w, h, out.data(), threshold)));
  return out;
}

TEST(Ir1, CellKindsAndSizes) {
  // One flat colour: one-level, every pixel high, low colour 0.
  std::vector<uint8_t> flat(16 * 4);
  // The bytes are blue 40, green 130 and red 250. With equal pixels each one reaches the mean, so
  // the mask is full and the low side has no pixels to average.
  for (size_t i = 0; i < flat.size(); i += 4) flat[i + 1] = 40, flat[i + 2] = 130, flat[i + 3] = 250;
  std::vector<uint8_t> d = code(flat, 4, 4, 200);
  ASSERT_EQ(d.size(), 10u);
  EXPECT_EQ(word(d, 0), 4u);
  EXPECT_EQ(word(d, 4), 0xFFFFu);
  EXPECT_EQ(word(d, 6), unsigned((250 >> 3) << 10 | (130 >> 3) << 5 | (40 >> 3)));
  EXPECT_EQ(word(d, 8), 0u);

  const std::vector<uint8_t> noisy = frame(16, 16, 1);
  // Luma spans at most 0 to 255, so a difference can't exceed a threshold of 255 and no cell is
  // split. That makes the cells a constant 6 bytes apart, which the loop's step relies on.
  for (size_t i = 4; i < code(noisy, 16, 16, 255).size(); i += 6) EXPECT_FALSE(word(code(noisy, 16, 16, 255), i + 2) & 0x8000);
  EXPECT_EQ(code(noisy, 16, 16, 255).size(), 4u + 16 * 6);
  // At threshold 0 any difference in luma splits a cell, so the 16 noisy cells take 18 bytes each.
  EXPECT_EQ(code(noisy, 16, 16, 0).size(), 4u + 16 * 18);
  std::vector<uint8_t> two = frame(4, 4, 2);
  EXPECT_EQ(code(two, 4, 4, 0).size(), 22u);

  // 10 x 6 is coded as 8 x 4 from its bottom four rows.
  const std::vector<uint8_t> odd = frame(10, 6, 3);
  const std::vector<uint8_t> coded = code(odd, 10, 6, 255);
  EXPECT_EQ(word(coded, 0), 8u);
  EXPECT_EQ(word(coded, 2), 4u);
  EXPECT_EQ(coded.size(), 4u + 2 * 6);
  std::vector<uint8_t> bottom(size_t(8) * 4 * 4);
  // A source row is 10 pixels long but 8 are copied, which drops the two rightmost columns; rows 4
  // and 5 are left out too.
  for (int y = 0; y < 4; ++y) std::copy_n(&odd[size_t(y) * 10 * 4], 8 * 4, &bottom[size_t(y) * 8 * 4]);
  EXPECT_EQ(coded, code(bottom, 8, 4, 255));
}

// The coder written plainly from the cell rules, for comparison.
std::vector<uint8_t> reference_code(const std::vector<uint8_t>& px, int w, int h, int threshold) {
  std::vector<uint8_t> out;
  auto put = [&](unsigned v) { out.push_back(uint8_t(v >> 8)), out.push_back(uint8_t(v)); };
  put(unsigned(w / 4 * 4));
  put(unsigned(h / 4 * 4));
  for (int cy = h / 4 - 1; cy >= 0; --cy)
    for (int cx = 0; cx < w / 4; ++cx) {
      int r[16], g[16], b[16], y[16];
      for (int i = 0; i < 16; ++i) {
        const uint8_t* p = &px[(size_t(cy * 4 + 3 - i / 4) * w + cx * 4 + i % 4) * 4];
        r[i] = p[3], g[i] = p[2], b[i] = p[1];
        // The weights add up to 256, so the shift by 8 keeps luma within 0 to 255: white gives 256
        // * 255 >> 8 = 255.
        y[i] = (79 * r[i] + 156 * g[i] + 21 * b[i]) >> 8;
      }
      const int lo = *std::min_element(y, y + 16), hi = *std::max_element(y, y + 16);
      const bool quad = hi - lo > threshold;
      // i / 8 is the upper or lower half of the cell and (i % 4) / 2 the left or right half, the
      // same numbering decode uses.
      auto group_of = [&](int i) { return quad ? (i / 8) * 2 + (i % 4) / 2 : 0; };
      unsigned mask = 0;
      for (int i = 0; i < 16; ++i) {
        int sum = 0, n = 0;
        for (int k = 0; k < 16; ++k)
          if (group_of(k) == group_of(i)) sum += y[k], ++n;
        // A group has 4 or 16 pixels, so a shift gives its mean rounded down. The brightest pixel
        // always reaches that mean, so the high side is never empty, while the low side is empty
        // when no pixel falls below it.
        if (y[i] >= (n == 4 ? sum >> 2 : sum >> 4)) mask |= 1u << i;
      }
      put(mask);
      for (int q = 0; q < (quad ? 4 : 1); ++q)
        for (int side : {1, 0}) {
          int sr = 0, sg = 0, sb = 0, n = 0;
          for (int i = 0; i < 16; ++i)
            if (group_of(i) == q && int((mask >> i) & 1) == side) sr += r[i], sg += g[i], sb += b[i], ++n;
          // Channels are averaged at eight bits and cut to five afterwards; cutting first could
          // give another result. An empty side is coded as 0, which also avoids dividing by zero.
          unsigned word = n ? unsigned((sr / n) >> 3 << 10 | (sg / n) >> 3 << 5 | (sb / n) >> 3) : 0;
          if (quad && q == 0 && side == 1) word |= 0x8000;
          put(word);
        }
    }
  return out;
}

TEST(Ir1, CodingAgreesWithAPlainReferenceCoder) {
  // The thresholds run from splitting on any difference to never splitting, with mixed cells
  // possible between them.
  for (int threshold : {0, 40, 120, 200, 255}) {
    const std::vector<uint8_t> px = frame(36, 20, unsigned(100 + threshold));
    EXPECT_EQ(code(px, 36, 20, threshold), reference_code(px, 36, 20, threshold)) << threshold;
  }
}

TEST(Ir1, ExpandingAgreesWithAnIndependentDecoderAndKeepsFiveBits) {
  uint8_t* table = IR1_init_tables();
  for (int threshold : {0, 60, 200, 255}) {
    const int w = 24, h = 16;
    const std::vector<uint8_t> px = frame(w, h, unsigned(threshold));
    const std::vector<uint8_t> d = code(px, w, h, threshold);
    // The 0xAA filling makes a pixel the expander failed to write show up in the comparison, as
    // its alpha would not be 0.
    std::vector<uint8_t> out(px.size(), 0xAA);
    ASSERT_EQ(IR1_decompress(table, d.data(), d.size(), out.data(), w, h), 1);
    EXPECT_EQ(out, decode(d)) << threshold;
    for (size_t i = 0; i < out.size(); i += 4) {
      ASSERT_EQ(out[i], 0);
      ASSERT_EQ(out[i + 1] & 7, 0);
    }
  }
  // Flat colours come back reduced to five bits.
  std::vector<uint8_t> flat(16 * 4);
  // Each channel loses its low three bits: 17 becomes 16, 99 becomes 96 and 201 becomes 200. The
  // alpha of 255 comes back as 0.
  for (size_t i = 0; i < flat.size(); i += 4) flat[i] = 255, flat[i + 1] = 17, flat[i + 2] = 99, flat[i + 3] = 201;
  std::vector<uint8_t> d = code(flat, 4, 4, 200), out(flat.size());
  IR1_decompress(table, d.data(), d.size(), out.data(), 4, 4);
  EXPECT_EQ((std::vector<uint8_t>(out.begin(), out.begin() + 4)), (std::vector<uint8_t>{0, 16, 96, 200}));

  // A quadrant cell whose top row has only its rightmost pixel set: that
  // pixel takes the top-right quadrant's high colour.
  const std::vector<uint8_t> quad = {0, 4, 0, 4, 0x00, 0x08, 0x80 | 0x7c, 0x00, 0x00, 0x1f, 0x03, 0xe0, 0x00, 0x01,
                                     0, 0, 0, 0, 0, 0, 0, 0};
  // Mask 0x0008 sets bit 3, the top right pixel. The colours are 0xFC00 and 0x001F for quadrant 0,
  // where 0x8000 is the split flag, then 0x03E0 and 0x0001 for quadrant 1.
  ASSERT_EQ(IR1_decompress(table, quad.data(), quad.size(), out.data(), 4, 4), 1);
  const uint8_t* top_right = &out[(size_t(3) * 4 + 3) * 4];
  EXPECT_EQ(top_right[2], 31 * 8) << "green: Q1's high colour";
  const uint8_t* its_left = &out[(size_t(3) * 4 + 2) * 4];
  EXPECT_EQ(its_left[1], 8) << "blue: Q1's low colour";

  // Data of another size, or ending inside a cell, writes nothing.
  std::vector<uint8_t> small(16 * 4, 0x55);
  const std::vector<uint8_t> big = code(frame(8, 8, 9), 8, 8, 200);
  EXPECT_EQ(IR1_decompress(table, big.data(), big.size(), small.data(), 4, 4), 0);
  EXPECT_EQ(IR1_decompress(table, d.data(), d.size() - 1, small.data(), 4, 4), 0);
  // Ten bytes would hold a whole undivided cell, but the flag in the first colour asks for 22, so
  // the length has to be checked after the flag is read.
  EXPECT_EQ(IR1_decompress(table, quad.data(), 10, small.data(), 4, 4), 0);
  std::free(table);
}

TEST(Reel, RecordsRendersAndReadsBack) {
  ScratchDir dir;
  const std::string path = dir / "test.reel";
  const int w = 40, h = 24;
  VFstream* s = VFnewstream(10, w, h);
  ASSERT_EQ(VFopenWrite(s, path.c_str()), 0);
  ReelChunk chunk{};
  std::vector<std::vector<uint8_t>> coded;
  // Frames 10, 12, 14, 16 and 18 go to slots 0, 2, 4, 6 and 8, so the odd slots stay empty.
  for (int f = 10; f < 20; f += 2) {
    const std::vector<uint8_t> d = code(frame(w, h, unsigned(f)), w, h, s->threshold);
    coded.push_back(d);
    chunk.length = uint32_t(d.size());
    // The chunk borrows the bytes of d, which last until the end of this pass; coded keeps its own
    // copy for the later comparisons.
    chunk.data = const_cast<uint8_t*>(d.data());
    ASSERT_EQ(VFwritechunk(s, &chunk, f - 10), 0);
    // Each chunk header carries the length of the chunk before it. It is set after the write, so
    // the first chunk stores 0.
    chunk.previous_length = chunk.length;
    advance_reel_timecode(s, &chunk, 1);
  }
  ASSERT_EQ(write_reel_header(s), 0);
  VFclose(s);

  // The layout read by hand.
  const std::vector<uint8_t> file = ReadBytes(path);
  auto be32 = [&](size_t at) { return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3]; };
  EXPECT_EQ(be32(0), kReelMagic);
  EXPECT_EQ(be32(8), 10u);
  EXPECT_EQ(be32(12), uint32_t(w));
  EXPECT_EQ(be32(20), 30u);
  EXPECT_EQ(be32(24), 200u);
  for (int n = 0; n < 10; ++n) {
    // Seven 32-bit fields fill the first 28 bytes, and the table of chunk offsets, one per slot,
    // follows.
    const uint32_t offset = be32(28 + 4 * size_t(n));
    if (n % 2) {
      EXPECT_EQ(offset, 0u) << n;
      continue;
    }
    // The timecode advances once per recorded chunk, not per slot, so the chunk in slot 4 carries
    // frame 2.
    EXPECT_EQ(file[offset + 9], n / 2) << "frames of the timecode";
    EXPECT_EQ(be32(offset + 14), coded[size_t(n / 2)].size());
    EXPECT_EQ(be32(offset + 10), n ? coded[size_t(n / 2 - 1)].size() : 0u);
  }

  VFstream* r = VFopen(path.c_str(), "rb");
  ASSERT_NE(r, nullptr);
  ReelChunk in{};
  std::vector<uint8_t> pixels(size_t(w) * h * 4);
  uint8_t* table = IR1_init_tables();
  // Consecutive reads must pass over the empty slots: five reads return the five chunks, and the
  // sixth fails.
  for (size_t k = 0; k < coded.size(); ++k) {
    ASSERT_EQ(VFreadchunk(r, &in), 0);
    ASSERT_EQ(VFdecompress(r, &in, pixels.data()), 1);
    EXPECT_EQ(pixels, decode(coded[k]));
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(VFreadchunk(r, &in), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "VFreadchunk: read error. 1\n");
  // The chunk's buffer belongs to the caller and is kept across reads, so it is freed once at the
  // end.
  std::free(in.data);
  std::free(table);
  VFclose(r);
}

TEST(Reel, FortyFramesOfTimecode) {
  VFstream* s = VFnewstream(40, 4, 4);
  ReelChunk c{};
  // At 30 frames a second, 39 steps are 1 second and 9 frames. The further 108000 frames make
  // exactly one hour, so the seconds must not move.
  for (int i = 0; i < 39; ++i) advance_reel_timecode(s, &c, 1);
  EXPECT_EQ(c.seconds, 1);
  EXPECT_EQ(c.frames, 9);
  advance_reel_timecode(s, &c, 30 * 3600);
  EXPECT_EQ(c.hours, 1);
  EXPECT_EQ(c.seconds, 1);
  VFclose(s);
}

TEST(Reel, HostileFilesFailWithTheirMessages) {
  ScratchDir dir;
  auto header = [](uint32_t magic, uint32_t compression, uint32_t count, uint32_t w, uint32_t h) {
    // Fields are pushed most significant byte first, giving the 28-byte header without its offset
    // table.
    std::vector<uint8_t> b;
    for (uint32_t v : {magic, compression, count, w, h, 30u, 200u})
      for (int k = 3; k >= 0; --k) b.push_back(uint8_t(v >> (8 * k)));
    return b;
  };
  struct row {
    std::vector<uint8_t> bytes;
    std::string message;
  } table[] = {
      {header(kReelMagic, 1, 1, 4, 4), "VFopen:  Unsupported compression algorithm.\n"},
      {header(0x12345678, 0, 1, 4, 4), "VFopen: bad magic number in file.\n"},
      {std::vector<uint8_t>(10, 0), "VFopen:  Unable to read header in \"" + dir / "f.reel" + "\"\n"},
      {header(kReelMagic, 0, 0x7fffffff, 4, 4), "VFopen:  Unable to read header in \"" + dir / "f.reel" + "\"\n"},
      {header(kReelMagic, 0, 1, 0, 4), "VFopen:  Unable to read header in \"" + dir / "f.reel" + "\"\n"},
  };
  for (const row& r : table) {
    WriteBytes(dir / "f.reel", r.bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(VFopen((dir / "f.reel").c_str(), "rb"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), r.message);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(VFopen((dir / "none.reel").c_str(), "rb"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "VFopen:  Unable to open file \"" + dir / "none.reel" + "\"\n");

  // A chunk longer than any frame of the stream, or than the file.
  for (uint32_t length : {uint32_t(4 + 18 + 1), uint32_t(20)}) {
    std::vector<uint8_t> b = header(kReelMagic, 0, 1, 4, 4);
    // The single table entry is 32, the position right after the 28-byte header and the 4-byte
    // table.
    for (int k = 0; k < 4; ++k) b.push_back(k == 3 ? 32 : 0);
    b.insert(b.end(), 10, 0);
    for (uint32_t v : {0u, length})
      for (int k = 3; k >= 0; --k) b.push_back(uint8_t(v >> (8 * k)));
    b.insert(b.end(), 8, 0);
    WriteBytes(dir / "f.reel", b);
    VFstream* s = VFopen((dir / "f.reel").c_str(), "rb");
    ASSERT_NE(s, nullptr);
    ReelChunk c{};
    testing::internal::CaptureStderr();
    EXPECT_EQ(VFreadchunk(s, &c), -1) << length;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "VFreadchuck: read error. 4\n");
    std::free(c.data);
    VFclose(s);
  }
  // A cut table.
  std::vector<uint8_t> cut = header(kReelMagic, 0, 3, 4, 4);
  // Three slots need 12 bytes of table and 9 are present.
  cut.insert(cut.end(), 9, 0);
  WriteBytes(dir / "f.reel", cut);
  testing::internal::CaptureStderr();
  EXPECT_EQ(VFopen((dir / "f.reel").c_str(), "rb"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace orvane
