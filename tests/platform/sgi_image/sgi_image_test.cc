/*
 * Checks the run-length coder on plain buffers first, then whole image files, then byte swapping
 * of headers. The coder is held against round trips, hand-written bytes and a simple second coder.
 * The file tests write rows with putrow, finish with iclose and open the same temporary file again
 * to read. Images are put together by hand, so before getrow can find a run-length row the test
 * itself must load the row tables from the file.
 */
#include "platform/sgi_image/sgi_image.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using sgi_image::Image;

// Decodes in normal byte order into a row of n samples and passes on the decoder's result through
// `got`: the number of samples decoded, or -1 when the data is refused.
std::vector<uint16_t> Decode(const std::vector<uint8_t>& coded, int bpc, size_t n, long* got) {
  std::vector<uint16_t> out(n, 0xdead);
  *got = sgi_image::rle_decode(coded.data(), coded.size(), bpc, false, out.data(), n);
  return out;
}

TEST(SgiRle, RoundTripsRowsOfEveryShape) {
  std::vector<std::vector<uint16_t>> rows = {
      {7},
      {1, 2},
      {5, 5},
      {5, 5, 5},
      {1, 2, 3, 3, 3, 3, 4, 5, 5, 6},
      std::vector<uint16_t>(300, 9),  // runs longer than one packet
  };
  std::vector<uint16_t> ramp(300);
  // Neighbours differ everywhere, also where 250 wraps to 0, so no repeat packet can arise.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint16_t(i % 251);
  rows.push_back(ramp);  // literals longer than one packet
  for (int bpc : {1, 2}) {
    for (const auto& row : rows) {
      std::vector<uint8_t> coded(sgi_image::rle_max_bytes(row.size(), bpc));
      for (bool reversed : {false, true}) {
        size_t bytes = sgi_image::rle_encode(row.data(), row.size(), bpc, reversed, coded.data());
        ASSERT_LE(bytes, coded.size());
        std::vector<uint16_t> out(row.size());
        long got = sgi_image::rle_decode(coded.data(), bytes, bpc, reversed, out.data(), out.size());
        EXPECT_EQ(got, long(row.size()));
        EXPECT_EQ(out, row);
      }
    }
  }
}

TEST(SgiRle, RunsAreCodedAsRepeatsAndEndWithZero) {
  std::vector<uint16_t> row = {4, 4, 4, 4, 1};
  std::vector<uint8_t> coded(sgi_image::rle_max_bytes(row.size(), 1));
  size_t bytes = sgi_image::rle_encode(row.data(), row.size(), 1, false, coded.data());
  coded.resize(bytes);
  // A count of 4 with the value 4 is the repeat; 0x81 is the literal flag 0x80 with a count of 1,
  // followed by the sample 1; the last 0 ends the row.
  EXPECT_EQ(coded, (std::vector<uint8_t>{4, 4, 0x81, 1, 0}));
}

// The coder scans four samples a compare; a plain coder taking one sample
// at a time gives the same bytes: runs of one to five equal samples at every
// offset of a row, values that differ only in one byte, long runs and
// literal stretches, both sample widths and byte orders.
std::vector<uint8_t> PlainCode(const std::vector<uint16_t>& in, int bpc, bool reversed) {
  std::vector<uint8_t> out;
  // Packet counts go through here as well as samples, so with two bytes a sample the count 0x83 is
  // written as 00 83, or as 83 00 when reversed.
  auto put = [&](uint16_t v) {
    if (bpc == 1) {
      out.push_back(uint8_t(v));
    } else if (reversed) {
      out.push_back(uint8_t(v));
      out.push_back(uint8_t(v >> 8));
    } else {
      out.push_back(uint8_t(v >> 8));
      out.push_back(uint8_t(v));
    }
  };
  const size_t n = in.size();
  size_t i = 0;
  while (i < n) {
    // j runs ahead to the first place where three equal samples begin. A pair is left inside the
    // literal: 1 2 2 3 3 3 gives a literal of 1 2 2 and then a repeat of 3.
    size_t j = i;
    while (j + 2 < n && !(in[j] == in[j + 1] && in[j + 1] == in[j + 2])) ++j;
    // No three equal samples are left, so the rest of the row is literal, including its last two
    // samples, which the scan does not reach.
    if (j + 2 >= n) j = n;
    for (; i < j;) {
      // A packet holds at most 126 samples, so a stretch of 300 is split into 126, 126 and 48.
      const size_t todo = std::min<size_t>(126, j - i);
      put(uint16_t(0x80 | todo));
      for (size_t k = 0; k < todo; ++k) put(in[i + k]);
      i += todo;
    }
    if (i >= n) break;
    // i now stands on the first sample of a run of three or more; k finds the end of the run.
    size_t k = i;
    while (k < n && in[k] == in[i]) ++k;
    for (; i < k;) {
      const size_t todo = std::min<size_t>(126, k - i);
      put(uint16_t(todo));
      put(in[i]);
      i += todo;
    }
  }
  put(0);
  return out;
}

TEST(SgiRle, CodesAsAPlainCoderDoes) {
  std::vector<std::vector<uint16_t>> rows;
  for (size_t length = 1; length <= 5; ++length)
    for (size_t at = 0; at < 12; ++at) {
      std::vector<uint16_t> row(17);
      // The background climbs from 1 to 49 without equal neighbours, and neither 0x0100 nor its
      // low byte 0 occurs in it, so the only run is the one placed here.
      for (size_t x = 0; x < row.size(); ++x) row[x] = uint16_t(x * 3 + 1);
      for (size_t x = at; x < std::min(row.size(), at + length); ++x) row[x] = 0x0100;
      rows.push_back(row);
    }
  // Neighbours equal in one byte only, and in the other.
  rows.push_back({0x0101, 0x0102, 0x0202, 0x0101, 0x0101, 0x0201, 0x0101, 0x0101, 0x0101, 0x0102});
  // A fixed seed, so that a failing row comes up again on the next run.
  std::srand(3);
  for (int r = 0; r < 40; ++r) {
    std::vector<uint16_t> row(std::rand() % 700 + 1);
    for (size_t x = 0; x < row.size();) {
      // A long run may be drawn with length 0; x then stays where it is and the loop draws again.
      const size_t run = std::rand() % 4 == 0 ? std::rand() % 300 : std::rand() % 3 + 1;
      // Mostly 0, 1 or 2, so that runs drawn one after the other often join into a longer one.
      const uint16_t v = uint16_t(std::rand() % 4 == 0 ? std::rand() : std::rand() % 3);
      for (size_t k = 0; k < run && x < row.size(); ++k) row[x++] = v;
    }
    rows.push_back(row);
  }
  for (int bpc : {1, 2})
    for (bool reversed : {false, true})
      for (const auto& row : rows) {
        std::vector<uint16_t> samples = row;
        if (bpc == 1)
          for (uint16_t& v : samples) v &= 0xff;
        std::vector<uint8_t> coded(sgi_image::rle_max_bytes(samples.size(), bpc));
        coded.resize(sgi_image::rle_encode(samples.data(), samples.size(), bpc, reversed, coded.data()));
        ASSERT_EQ(coded, PlainCode(samples, bpc, reversed)) << "bpc " << bpc << " row of " << samples.size();
      }
}

TEST(SgiRle, MalformedDataIsRefused) {
  long got;
  Decode({0x85, 1, 2}, 1, 5, &got);  // literal runs past the input
  EXPECT_EQ(got, -1);
  Decode({10, 1, 0}, 1, 5, &got);  // repeat overruns the row
  EXPECT_EQ(got, -1);
  Decode({2, 1}, 1, 5, &got);  // no end marker and row not full
  EXPECT_EQ(got, -1);
  Decode({2, 1, 0}, 1, 5, &got);  // ends early: caller sees the short count
  EXPECT_EQ(got, 2);
}

class SgiFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = orvane::support::make_temp_file("sgi_image_test");
    ASSERT_FALSE(path_.empty());
  }
  void TearDown() override { unlink(path_.c_str()); }

  // Fills an Image by hand for the fixture's file. The file must exist already and is not
  // truncated, so bytes from an earlier image in the same test stay until they are overwritten.
  Image Open(uint16_t type, uint16_t x, uint16_t y, uint16_t z, int flags) {
    Image image;
    image.imagic = sgi_image::kMagic;
    image.type = type;
    image.dim = 3;
    image.xsize = x;
    image.ysize = y;
    image.zsize = z;
    // Starting values for the range: min begins above any 16-bit sample and max at 0, so the rows
    // written can narrow both to what they hold.
    image.min = 10000000;
    image.max = 0;
    image.flags = int16_t(flags);
    image.file = open(path_.c_str(), flags == sgi_image::kWrite ? O_RDWR : O_RDONLY);
    if (sgi_image::is_rle(type)) {
      image.rowstart.assign(size_t(y) * z, 0);
      // A size of -1 stands for a row that has not been written; getrow fails on it.
      image.rowsize.assign(size_t(y) * z, -1);
      // Row data begins after the 512 byte header and two tables of four bytes a row: for 3 rows
      // in 2 channels that is 512 + 48 = 560.
      image.rleend = 512 + 2 * 4 * y * z;
    }
    sgi_image::ibufalloc(image);
    return image;
  }
  std::string path_;
};

TEST_F(SgiFile, WrittenRowsReadBackAndCloseKeepsMinMaxAndTables) {
  // Run-length with one byte a sample, verbatim with one byte, and run-length with two bytes.
  for (uint16_t type : {uint16_t(0x0101), uint16_t(0x0001), uint16_t(0x0102)}) {
    Image w = Open(type, 5, 3, 2, sgi_image::kWrite);
    sgi_image::isetname(w, "rows");
    for (unsigned z = 0; z < 2; ++z)
      for (unsigned y = 0; y < 3; ++y) {
        // The three nines make a repeat packet after a literal of two. Over all rows the smallest
        // sample is 0 and the largest 9, which the header must show after iclose.
        std::vector<uint16_t> row = {uint16_t(y), uint16_t(z + 3), 9, 9, 9};
        ASSERT_EQ(sgi_image::putrow(w, row.data(), y, z), 5);
      }
    ASSERT_EQ(sgi_image::iclose(w), 0);

    Image r = Open(type, 5, 3, 2, sgi_image::kRead);
    uint8_t head[108];
    // Read from the file itself, since the fields of r were filled in by Open and say nothing of
    // what iclose saved.
    ASSERT_EQ(pread(r.file, head, sizeof head, 0), ssize_t(sizeof head));
    Image h;
    sgi_image::header_from_bytes(head, h);
    EXPECT_EQ(h.min, 0u);
    EXPECT_EQ(h.max, 9u);
    EXPECT_STREQ(h.name, "rows");
    if (sgi_image::is_rle(type)) {
      std::vector<uint8_t> tables(2 * 4 * 6);
      ASSERT_EQ(pread(r.file, tables.data(), tables.size(), 512), ssize_t(tables.size()));
      for (size_t i = 0; i < 6; ++i) {
        // Table entries are stored high byte first. The six starts take 24 bytes and the six sizes
        // follow, so row 2 has its start at byte 8 and its size at byte 32.
        r.rowstart[i] = uint32_t(tables[4 * i] << 24 | tables[4 * i + 1] << 16 |
                                 tables[4 * i + 2] << 8 | tables[4 * i + 3]);
        size_t s = 24 + 4 * i;
        r.rowsize[i] = int32_t(tables[s] << 24 | tables[s + 1] << 16 | tables[s + 2] << 8 | tables[s + 3]);
        EXPECT_GT(r.rowsize[i], 0);
      }
    }
    for (unsigned z = 0; z < 2; ++z)
      for (unsigned y = 0; y < 3; ++y) {
        std::vector<uint16_t> row(5);
        ASSERT_EQ(sgi_image::getrow(r, row.data(), y, z), 5);
        EXPECT_EQ(row, (std::vector<uint16_t>{uint16_t(y), uint16_t(z + 3), 9, 9, 9}));
      }
    std::vector<uint16_t> row(5);
    EXPECT_EQ(sgi_image::getrow(r, row.data(), 3, 0), -1);  // outside the image
    EXPECT_EQ(sgi_image::iclose(r), 0);
  }
}

// Run-length rows go out in batches of about a megabyte: rows of a file
// several batches long land where its tables say, coded as one row alone
// codes, and a write that fails after putrow returned still fails the file.
TEST_F(SgiFile, RunLengthRowsWrittenInBatchesLandWhereTheTablesSay) {
  constexpr uint16_t kX = 3001, kY = 500, kZ = 2;
  // Every 97 samples open with 20 copies of y, then 77 of noise. In row 300 the copies are 300,
  // which one byte a sample stores as 44.
  auto sample = [](unsigned x, unsigned y, unsigned z) {
    // Noise with runs in it (literal and repeat packets both); rows from 256
    // on carry samples past 8 bits, which are coded masked.
    return uint16_t(x % 97 < 20 ? y : (x * 2654435761u + y * 40503u + z * 977u) >> 7 & 0xff);
  };
  Image w = Open(0x0101, kX, kY, kZ, sgi_image::kWrite);
  std::vector<uint16_t> row(kX);
  for (unsigned z = 0; z < kZ; ++z)
    for (unsigned y = 0; y < kY; ++y) {
      for (unsigned x = 0; x < kX; ++x) row[x] = sample(x, y, z);
      ASSERT_EQ(sgi_image::putrow(w, row.data(), y, z), kX);
    }
  // The tables are copied while the image is still open; after iclose they tell where to look in
  // the file.
  const std::vector<uint32_t> starts = w.rowstart;
  const std::vector<int32_t> sizes = w.rowsize;
  ASSERT_GT(w.rleend - starts[0], 2u << 20) << "the file is not several batches long";
  ASSERT_EQ(sgi_image::iclose(w), 0);

  Image r = Open(0x0101, kX, kY, kZ, sgi_image::kRead);
  std::vector<uint8_t> coded(sgi_image::rle_max_bytes(kX, 1)), in_file;
  for (unsigned z = 0; z < kZ; ++z)
    for (unsigned y = 0; y < kY; ++y) {
      // Rows are numbered through the first channel and then the second: row 3 of z 1 is entry
      // 503.
      const size_t i = y + size_t(z) * kY;
      for (unsigned x = 0; x < kX; ++x) row[x] = sample(x, y, z) & 0xff;
      const size_t bytes = sgi_image::rle_encode(row.data(), kX, 1, false, coded.data());
      ASSERT_EQ(size_t(sizes[i]), bytes) << y << " " << z;
      in_file.resize(bytes);
      ASSERT_EQ(pread(r.file, in_file.data(), bytes, starts[i]), ssize_t(bytes));
      ASSERT_TRUE(std::equal(in_file.begin(), in_file.end(), coded.begin())) << y << " " << z;
    }
  sgi_image::iclose(r);

  Image full = Open(0x0101, kX, 2, 1, sgi_image::kWrite);
  close(full.file);
  // On Linux every write to /dev/full fails for lack of space. Two short rows are still waiting in
  // the batch, so putrow succeeds and the error comes out in iclose.
  full.file = open("/dev/full", O_WRONLY);
  ASSERT_GE(full.file, 0);
  for (unsigned y = 0; y < 2; ++y) EXPECT_EQ(sgi_image::putrow(full, row.data(), y, 0), kX);
  EXPECT_EQ(sgi_image::iclose(full), -1);
}

TEST_F(SgiFile, TruncatedAndBadRowsFail) {
  Image w = Open(0x0001, 4, 2, 1, sgi_image::kWrite);
  std::vector<uint16_t> row = {1, 2, 3, 4};
  // Only row 0 is written, so the file ends before the place of row 1.
  ASSERT_EQ(sgi_image::putrow(w, row.data(), 0, 0), 4);
  ASSERT_EQ(sgi_image::iclose(w), 0);
  Image r = Open(0x0001, 4, 2, 1, sgi_image::kRead);
  EXPECT_EQ(sgi_image::getrow(r, row.data(), 1, 0), -1);  // never written: past the end
  sgi_image::iclose(r);

  Image rle = Open(0x0101, 4, 2, 1, sgi_image::kRead);
  // These tables replace the ones Open made: row 0 starts a gigabyte into a tiny file, and row 1
  // has no size.
  rle.rowstart = {1u << 30, 600};
  rle.rowsize = {8, -1};
  EXPECT_EQ(sgi_image::getrow(rle, row.data(), 0, 0), -1);  // start past the end
  EXPECT_EQ(sgi_image::getrow(rle, row.data(), 1, 0), -1);  // no size
  sgi_image::iclose(rle);
}

TEST(SgiHeader, SwapsToReadByteReversedFiles) {
  Image image;
  // 474 is 0x01DA, which swaps to 0xDA01. Each field is turned round within its own width, two
  // bytes for xsize and four for min.
  image.imagic = 474;
  image.xsize = 0x0102;
  image.min = 0x01020304;
  sgi_image::cvtimage(image);
  EXPECT_EQ(image.imagic, 0xDA01);
  EXPECT_EQ(image.xsize, 0x0201);
  EXPECT_EQ(image.min, 0x04030201u);
  uint32_t words[2] = {0x11223344, 0xAABBCCDD};
  // The length is given in bytes, so 8 covers both words.
  sgi_image::cvtlongs(words, 8);
  EXPECT_EQ(words[0], 0x44332211u);
  EXPECT_EQ(words[1], 0xDDCCBBAAu);
}

}  // namespace
