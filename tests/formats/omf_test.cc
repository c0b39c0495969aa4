/*
 * Tests the OMF reader and writer against an independent view of the container format. Files
 * written by writeOMFImage are taken apart by parse, and files put together by container are given
 * to readOMFImage, so a mistake shared by reader and writer would still show. The writer keeps its
 * file open between calls and fills in the directory offset on closing, so close_OMF has to come
 * before a file is parsed. Pixels are compared as RGB rows, top row first, and JPEG streams are
 * also checked with outside decoders. The field and rate settings outlive a single call, so the
 * fixture resets them around each test.
 */
#include "formats/omf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "formats/outside_tools.h"
#include "image/channel.h"
#include "image/disk_machine.h"
#include "platform/omf/omf.h"

namespace orvane {
namespace {

using testtools::FindTool;
using testtools::ReadBytes;
using testtools::RunTool;
using testtools::ScratchDir;
using testtools::WriteBytes;

// Reads n bytes as a number, high byte first: 01 F4 gives 500. The checked access throws when a
// wrong offset leads past the end, which fails the test instead of reading stray memory.
uint64_t be(const std::vector<uint8_t>& b, size_t at, int n) {
  uint64_t v = 0;
  for (int k = 0; k < n; ++k) v = v << 8 | b.at(at + size_t(k));
  return v;
}

// The container read from its documented layout alone.
struct parsed {
  int layout = 0, width = 0, height = 0, rate_num = 0, rate_den = 0, compression = 0, table_id = 0;
  std::string name, file_name;
  std::vector<std::vector<std::vector<uint8_t>>> samples;  // parts of each sample
};

parsed parse(const std::vector<uint8_t>& f) {
  parsed p;
  // The directory's offset sits in bytes 8 to 15. In an unfinished file it is 0, so the count
  // below is read from the signature, is not 1, and the result comes back empty.
  const size_t dir = size_t(be(f, 8, 8));
  size_t at = dir;
  // Only a container with a single object is understood. Anything else returns no samples, which
  // the callers' checks on the sample count then catch.
  if (be(f, at, 4) != 1) return p;
  at += 4;
  EXPECT_EQ(be(f, at, 4), 2u);
  EXPECT_EQ(be(f, at + 4, 4), 1u);  // pixel format
  p.layout = int(be(f, at + 8, 4));
  p.width = int(be(f, at + 12, 2));
  p.height = int(be(f, at + 14, 2));
  p.rate_num = int(be(f, at + 16, 4));
  p.rate_den = int(be(f, at + 20, 4));
  EXPECT_EQ(be(f, at + 24, 2), 24u);
  p.compression = int(be(f, at + 26, 4));
  p.table_id = int(be(f, at + 30, 4));
  // The fixed part of an object is 42 bytes. The table id ends at 34, and the two 4-byte fields
  // after it are skipped unread.
  at += 42;
  for (std::string* s : {&p.name, &p.file_name}) {
    // A name is a 2-byte length and its characters, with no terminator: "take" occupies 6 bytes.
    const size_t n = size_t(be(f, at, 2));
    s->assign(f.begin() + long(at + 2), f.begin() + long(at + 2 + n));
    at += 2 + n;
  }
  const size_t count = size_t(be(f, at, 4));
  at += 4;
  for (size_t i = 0; i < count; ++i) {
    // The index holds one 8-byte offset per sample, counted from the start of the file. At that
    // place stand the number of parts and then, for each part, a 4-byte length and its bytes.
    size_t s = size_t(be(f, at + 8 * i, 8));
    const size_t parts = size_t(be(f, s, 4));
    s += 4;
    std::vector<std::vector<uint8_t>> sample;
    for (size_t k = 0; k < parts; ++k) {
      const size_t n = size_t(be(f, s, 4));
      sample.emplace_back(f.begin() + long(s + 4), f.begin() + long(s + 4 + n));
      s += 4 + n;
    }
    p.samples.push_back(sample);
  }
  return p;
}

// A container written from the layout: one video object of raw or JPEG parts.
std::vector<uint8_t> container(int layout, int w, int h, int compression,
                               const std::vector<std::vector<std::vector<uint8_t>>>& samples) {
  // The last eight bytes are room for the directory offset, which is known only after the samples
  // have been written.
  std::vector<uint8_t> f = {'O', 'R', 'V', 'O', 'M', 'F', '1', '\n', 0, 0, 0, 0, 0, 0, 0, 0};
  // Appends the low n bytes of v, high byte first: put(2997, 4) adds 00 00 0B B5.
  auto put = [&](uint64_t v, int n) {
    for (int k = n - 1; k >= 0; --k) f.push_back(uint8_t(v >> (8 * k)));
  };
  std::vector<uint64_t> offsets;
  for (const auto& s : samples) {
    // The offset is noted before the part count, because a sample begins with that count.
    offsets.push_back(f.size());
    put(s.size(), 4);
    for (const auto& part : s) {
      put(part.size(), 4);
      f.insert(f.end(), part.begin(), part.end());
    }
  }
  const uint64_t dir = f.size();
  // Overwrites the space kept in the header. The directory itself starts at this offset with the
  // object count.
  for (int k = 0; k < 8; ++k) f[size_t(8 + k)] = uint8_t(dir >> (8 * (7 - k)));
  put(1, 4);
  put(2, 4);
  put(1, 4);
  put(uint64_t(layout), 4);
  put(uint64_t(w), 2);
  put(uint64_t(h), 2);
  put(2997, 4);
  put(100, 4);
  put(24, 2);
  put(uint64_t(compression), 4);
  put(0, 4);
  put(0, 4);
  put(0, 4);
  put(0, 2);
  put(0, 2);
  put(offsets.size(), 4);
  for (uint64_t o : offsets) put(o, 8);
  return f;
}

// An image of w x h whose pixel colours tell row and column apart.
ImageObject* picture(int w, int h, unsigned seed = 0) {
  const ImageBounds b{0, int16_t(w), 0, int16_t(h)};
  ImageObject* image = createStoredImageObject("src", &b);
  std::vector<uint8_t> line(size_t(w) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Pixels are stored as alpha, blue, green, red. Blue follows the column, green the row, and
      // red switches between 100 and 200 in squares of 8 x 8. The seed shifts blue alone, which is
      // enough to tell numbered frames apart.
      line[4 * x] = 255;
      line[4 * x + 1] = uint8_t(x * 3 + seed);
      line[4 * x + 2] = uint8_t(y * 5);
      line[4 * x + 3] = uint8_t(100 + ((x / 8 + y / 8) % 2) * 100);
    }
    putRgbaLine(image, y, line.data(), lineSpan(w));
  }
  return image;
}

std::vector<uint8_t> rgb_rows_top_first(ImageObject* image) {
  ImageBounds b;
  image->methods->GetBounds(image, &b);
  std::vector<uint8_t> out, line(size_t(b.width) * 4);
  // Images count rows from the bottom, so the loop runs downwards to put the top row first. Alpha
  // is dropped and the remaining bytes are turned round into red, green, blue.
  for (int y = b.height - 1; y >= 0; --y) {
    getRgbaLine(image, y, line.data(), lineSpan(b.width));
    for (int x = 0; x < b.width; ++x) out.insert(out.end(), {line[4 * x + 3], line[4 * x + 2], line[4 * x + 1]});
  }
  return out;
}

class Omf : public testing::Test {
 protected:
  // The settings are shared by the whole process, so a test must not depend on what an earlier one
  // left behind.
  void SetUp() override {
    setOMFFields(0);
    setOMFntsc();
  }
  void TearDown() override {
    // Closing comes first so that a file still open is finished while its directory exists; dir is
    // a member and is destroyed after TearDown.
    close_OMF();
    setOMFFields(0);
    setOMFntsc();
  }
  ScratchDir dir;
};

TEST_F(Omf, ToolkitOperations) {
  omfiBeginSession();
  EXPECT_EQ(omfiOpenFile((dir / "none.omf").c_str()), nullptr);
  EXPECT_EQ(omfiGetErrorCode(), OMF_CANT_OPEN);
  EXPECT_STRNE(omfiGetErrorString(OMF_CANT_OPEN), omfiGetErrorString(OMF_OK));
  omfHdl_t w = omfiCreateFile((dir / "t.omf").c_str());
  ASSERT_NE(w, nullptr);
  OmfVideoDesc d{};
  // One raw frame of this description is 2 x 2 pixels of 3 bytes, hence the 12 bytes that are
  // accepted below and the 11 that are refused.
  d.pixel_format = 1;
  d.layout = 1;
  d.width = 2;
  d.height = 2;
  int32_t record[3];
  // No media description has been set yet and there is no data either, so the write must be
  // refused.
  EXPECT_EQ(omfmWriteSamples(w, 1, nullptr, 0), OMF_BAD_ARGUMENT);
  EXPECT_EQ(omfmSetMediaDesc(w, OMF_MEDIA_VIDEO, &d, nullptr, record), OMF_OK);
  const uint8_t frame[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(omfmWriteSamples(w, 1, frame, 11), OMF_BAD_ARGUMENT) << "a sample is one whole frame";
  EXPECT_EQ(omfmWriteSamples(w, 1, frame, 12), OMF_OK);
  EXPECT_EQ(omfmCleanup(w), OMF_OK);
  EXPECT_EQ(omfiCloseFile(w), OMF_OK);
  omfHdl_t r = omfiOpenFile((dir / "t.omf").c_str());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(omfmGetNumMediaObjects(r), 1);
  EXPECT_EQ(omfmGetNumSamples(r), 1);
  int kind = 0;
  // Media objects count from 1, so in a file with one object number 2 does not exist.
  EXPECT_EQ(omfmGetNthMediaDesc(r, 2, &kind, &d, record), OMF_NO_MEDIA);
  EXPECT_EQ(omfmGetNthMediaDesc(r, 1, &kind, &d, record), OMF_OK);
  EXPECT_EQ(kind, OMF_MEDIA_VIDEO);
  EXPECT_EQ(omfmSetFrameNumber(r, 0), OMF_BAD_FRAME) << "frames count from 1";
  EXPECT_EQ(omfmSetFrameNumber(r, 2), OMF_BAD_FRAME);
  EXPECT_EQ(omfmSetFrameNumber(r, 1), OMF_OK);
  uint8_t back[12] = {};
  size_t got = 0;
  EXPECT_EQ(omfmReadSamples(r, 1, back, sizeof back, &got), OMF_OK);
  EXPECT_EQ(got, 12u);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 12), std::vector<uint8_t>(frame, frame + 12));
  omfiCloseFile(r);
}

TEST_F(Omf, RawFramesFieldsAndCounts) {
  const std::string path = dir / "take.omf";
  // Ten frames to one path make one file; frame -1 with load 0 counts them.
  for (int i = 0; i < 10; ++i) {
    // The frame number is the seed, so the frames differ and one stored in the wrong place would
    // be noticed.
    ImageObject* image = picture(6, 5, unsigned(i));
    ASSERT_EQ(writeOMFImage(image, path.c_str(), 0), 255);
    destroyImageObject(image);
  }
  // The directory is written on closing; parsing before this would find no samples.
  close_OMF();
  const parsed p = parse(ReadBytes(path));
  EXPECT_EQ(p.samples.size(), 10u);
  EXPECT_EQ(p.layout, 1);
  EXPECT_EQ(p.rate_num, 2997);
  EXPECT_EQ(p.rate_den, 100);
  EXPECT_EQ(p.name, "take");
  EXPECT_EQ(p.file_name, "take.omf");
  // Seed 3 rebuilds the picture of the fourth write, which is samples[3] when counting from 0.
  ImageObject* src = picture(6, 5, 3);
  EXPECT_EQ(p.samples[3][0], rgb_rows_top_first(src)) << "raw samples are the source RGB, top row first";
  int frame = -1;
  ImageObject* sized = readOMFImage(path.c_str(), 0, &frame);
  ASSERT_NE(sized, nullptr);
  EXPECT_EQ(frame, 10);
  destroyImageObject(sized);
  // Frames count from 0 at this level, so 3 means the fourth picture, whereas omfmSetFrameNumber
  // in the toolkit counts from 1.
  frame = 3;
  ImageObject* back = readOMFImage(path.c_str(), 1, &frame);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(rgb_rows_top_first(back), rgb_rows_top_first(src));
  destroyImageObject(back);
  EXPECT_EQ(queryIsOMFImage(path.c_str()), 1);
  EXPECT_EQ(queryIsOMFImage(path.c_str()), 1);
  // A frame for another path finishes the open file first.
  const std::string first = dir / "first.omf", second = dir / "second.omf";
  ASSERT_EQ(writeOMFImage(src, first.c_str(), 0), 255);
  EXPECT_EQ(be(ReadBytes(first), 8, 8), 0u) << "still being written";
  // The new path makes the writer finish first.omf, so that file can be parsed on the next line
  // without a call to close_OMF.
  ASSERT_EQ(writeOMFImage(src, second.c_str(), 0), 255);
  EXPECT_EQ(parse(ReadBytes(first)).samples.size(), 1u);

  // Fields, PAL: the stored picture is one field high and the fields come
  // back exchanged.
  setOMFFields(1);
  setOMFpal();
  const std::string fields = dir / "fields.omf";
  ASSERT_EQ(writeOMFImage(src, fields.c_str(), 0), 255);
  close_OMF();
  const parsed f = parse(ReadBytes(fields));
  EXPECT_EQ(f.layout, 3);
  // Five rows round up to 3 in each field, so the picture read back is 6 rows high and not 5.
  EXPECT_EQ(f.height, 3);
  EXPECT_EQ(f.rate_num, 25);
  EXPECT_EQ(f.rate_den, 1);
  frame = 0;
  ImageObject* swapped = readOMFImage(fields.c_str(), 1, &frame);
  ASSERT_NE(swapped, nullptr);
  ImageBounds b;
  swapped->methods->GetBounds(swapped, &b);
  EXPECT_EQ(b.height, 6);
  const std::vector<uint8_t> rows = rgb_rows_top_first(swapped), source = rgb_rows_top_first(src);
  // A row is 6 pixels of 3 bytes, or 18 bytes. The check compares the top row read back with the
  // second source row from the top, bytes 18 to 35.
  const size_t row = 6 * 3;
  // Source rows 3 and 1 (the first field) land on image rows 5 and 3.
  EXPECT_TRUE(std::equal(rows.begin(), rows.begin() + long(row), source.begin() + long(row)));
  destroyImageObject(swapped);
  destroyImageObject(src);
}

TEST_F(Omf, JpegFramesAgainstOutsideTools) {
  const std::string djpeg = FindTool("djpeg"), cjpeg = FindTool("cjpeg"), ffmpeg = FindTool("ffmpeg");
  ASSERT_FALSE(djpeg.empty() || cjpeg.empty() || ffmpeg.empty()) << "libjpeg-turbo-progs and ffmpeg are set up";
  struct size_case {
    bool pal;
    int w, h;
    // A factor of 0 marks a size without a table id of its own, for which the quantisation values
    // are not compared.
    int table_id, factor;
  } cases[] = {{false, 640, 480, 26, 15}, {true, 768, 576, 18, 18}, {false, 64, 48, 0, 0}};
  const uint8_t* k1 = omfStandardLuminanceQuant();
  const uint8_t* k2 = omfStandardChrominanceQuant();
  EXPECT_EQ(k1[0], 16);
  // In the usual row order the third luminance entry is 10. A 12 there means that the table
  // follows the zig-zag, as the tables inside a JPEG stream do.
  EXPECT_EQ(k1[2], 12) << "zig-zag order";
  for (const size_case& c : cases) {
    setOMFFields(1);
    c.pal ? setOMFpal() : setOMFntsc();
    const std::string path = dir / "jpeg.omf";
    ImageObject* src = picture(c.w, c.h);
    ASSERT_EQ(writeOMFImage(src, path.c_str(), 1), 255);
    // Besides writing the directory, this lets the next size start afresh: the path is the same in
    // each round, and a file still open would get the frame appended.
    close_OMF();
    const parsed p = parse(ReadBytes(path));
    EXPECT_EQ(p.table_id, c.table_id);
    ASSERT_EQ(p.samples.size(), 1u);
    ASSERT_EQ(p.samples[0].size(), 2u) << "one stream per field";
    const std::vector<uint8_t>& jpeg = p.samples[0][0];
    // The quantisation tables as stored (zig-zag order).
    std::vector<std::vector<int>> tables;
    // FF DB marks a table segment. Inside compressed data an FF byte is followed by 00, so the
    // pair can't turn up there by chance.
    for (size_t i = 0; i + 4 < jpeg.size(); ++i)
      if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB) {
        // The length counts its own two bytes but not the marker, so the segment ends at i + 2 +
        // n. A table takes 65 bytes, one for its id and 64 values; with n = 67 exactly one fits.
        const size_t n = size_t(jpeg[i + 2] << 8 | jpeg[i + 3]);
        for (size_t at = i + 4; at + 65 <= i + 2 + n; at += 65) tables.emplace_back(jpeg.begin() + long(at + 1), jpeg.begin() + long(at + 65));
      }
    ASSERT_EQ(tables.size(), 2u);
    if (c.factor) {
      for (int k = 0; k < 64; ++k) {
        // The values are the standard ones times factor / 50, rounded to nearest with an exact
        // half going down. For the first entry, 15 x 16 = 240 gives 4 remainder 40, so 5; for PAL,
        // 18 x 16 = 288 gives 5 remainder 38, so 6.
        const int a = c.factor * k1[k], b = c.factor * k2[k];
        EXPECT_EQ(tables[0][size_t(k)], a / 50 + (a % 50 > 25)) << k;
        EXPECT_EQ(tables[1][size_t(k)], b / 50 + (b % 50 > 25)) << k;
      }
      EXPECT_EQ(tables[0][0], c.pal ? 6 : 5);
    }
    // djpeg decodes the stream to exactly our reader's pixels; ffmpeg, a
    // decoder of its own, to nearly the source.
    WriteBytes(dir / "field.jpg", jpeg);
    ASSERT_EQ(RunTool({djpeg, "-ppm", dir / "field.jpg"}, dir / "field.ppm"), 0);
    const std::vector<uint8_t> ppm = ReadBytes(dir / "field.ppm");
    const size_t field_bytes = size_t(c.w) * (c.h / 2) * 3;
    // A PPM starts with a text header of varying length, so the pixels are taken from the end. For
    // 640 x 480 one field is 640 x 240 x 3 = 460800 bytes.
    const std::vector<uint8_t> djpeg_rgb(ppm.end() - long(field_bytes), ppm.end());
    int frame = 0;
    ImageObject* back = readOMFImage(path.c_str(), 1, &frame);
    ASSERT_NE(back, nullptr);
    const std::vector<uint8_t> ours = rgb_rows_top_first(back);
    // The first stored field holds the rows the reader puts on odd rows from the top.
    std::vector<uint8_t> first_field;
    // The first field comes back on rows 0, 2, 4 and so on from the top, while in the source it
    // was rows 1, 3, 5. That is the exchange of fields, and the reason the ffmpeg comparison below
    // uses 2j + 1.
    for (int j = 0; j < c.h / 2; ++j) first_field.insert(first_field.end(), ours.begin() + long(size_t(2 * j) * c.w * 3), ours.begin() + long(size_t(2 * j + 1) * c.w * 3));
    EXPECT_TRUE(first_field == djpeg_rgb);
    ASSERT_EQ(RunTool({ffmpeg, "-v", "error", "-i", dir / "field.jpg", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, dir / "ff.rgb"), 0);
    const std::vector<uint8_t> ff = ReadBytes(dir / "ff.rgb");
    // Raw video has no header, so the output must be exactly one field long.
    ASSERT_EQ(ff.size(), field_bytes);
    const std::vector<uint8_t> source = rgb_rows_top_first(src);
    double error = 0;
    for (int j = 0; j < c.h / 2; ++j)
      for (size_t i = 0; i < size_t(c.w) * 3; ++i)
        error += std::abs(int(ff[size_t(j) * c.w * 3 + i]) - int(source[size_t(2 * j + 1) * c.w * 3 + i]));
    // JPEG loses detail, so the mean difference per colour byte is limited instead of asking for
    // equality.
    EXPECT_LT(error / double(field_bytes), 12.0);
    destroyImageObject(back);
    destroyImageObject(src);
  }
  // cjpeg's baseline streams in our container read as djpeg decodes them.
  testtools::Picture pic = testtools::TestPicture(16, 8, false);
  testtools::WritePam(dir / "in.pam", pic, false);
  ASSERT_EQ(RunTool({FindTool("pamtopnm"), dir / "in.pam"}, dir / "in.ppm"), 0);
  ASSERT_EQ(RunTool({cjpeg, "-baseline", "-outfile", dir / "in.jpg", dir / "in.ppm"}), 0);
  ASSERT_EQ(RunTool({djpeg, "-ppm", dir / "in.jpg"}, dir / "out.ppm"), 0);
  const std::vector<uint8_t> expected_ppm = ReadBytes(dir / "out.ppm");
  const std::vector<uint8_t> expected(expected_ppm.end() - 16 * 8 * 3, expected_ppm.end());
  // One sample with a single part: the stream is a whole frame and not a field, so its rows can be
  // compared directly with djpeg's.
  WriteBytes(dir / "wrapped.omf", container(1, 16, 8, 1, {{ReadBytes(dir / "in.jpg")}}));
  int frame = 0;
  ImageObject* wrapped = readOMFImage((dir / "wrapped.omf").c_str(), 1, &frame);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_TRUE(rgb_rows_top_first(wrapped) == expected);
  destroyImageObject(wrapped);
}

TEST_F(Omf, HostileFilesFailWithTheirMessages) {
  // These 24 bytes are one raw frame of 4 x 2 pixels. The wrong-size case declares 4 x 3, which
  // would need 36.
  std::vector<uint8_t> raw(4 * 2 * 3, 7);
  struct row {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string message;
  } table[] = {
      {"cut jpeg", container(1, 16, 8, 1, {{{0xFF, 0xD8, 0xFF}}}), "Bad sample read from OMF File:"},
      {"raw of the wrong size", container(1, 4, 3, 0, {{raw}}), "Bad sample read from OMF File:"},
      {"oversized", container(2, 32767, 32767, 0, {{raw}}), "Couldn't create image -- Out of Core.\n"},
      // Found by fuzzing: a small file claiming a huge JPEG frame made the
      // reader expand gigabytes.
      {"huge jpeg frame in a small file", container(1, 30000, 20000, 1, {{raw}}),
       "Couldn't create image -- Out of Core.\n"},
      {"not a container", std::vector<uint8_t>(64, 'x'), "Unable to open file '"},
  };
  // An index past the end of the file.
  std::vector<uint8_t> past = container(1, 4, 2, 0, {{raw}});
  // The last eight bytes are the offset of the only sample. Changing its low byte from 16 to 0xF0
  // moves it to 240, beyond the end of this 110-byte file.
  past[past.size() - 1] = 0xF0;
  std::vector<uint8_t> no_video = container(1, 4, 2, 0, {{raw}});
  // The object's kind follows the 4-byte count at the start of the directory. Its low byte is the
  // fourth, so the next line turns kind 2, video, into 5.
  const size_t kind_at = size_t(be(no_video, 8, 8)) + 4;
  no_video[kind_at + 3] = 5;
  for (const row& r : table) {
    WriteBytes(dir / (r.name + ".omf"), r.bytes);
    // Set afresh for each row, since the reader may write to the frame number as well as read it.
    int frame = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(readOMFImage((dir / (r.name + ".omf")).c_str(), 1, &frame), nullptr) << r.name;
    // Just the start of the output is compared, because some messages go on with the path of the
    // file.
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind(r.message, 0), 0u) << r.name;
  }
  WriteBytes(dir / "past.omf", past);
  int frame = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(readOMFImage((dir / "past.omf").c_str(), 1, &frame), nullptr);
  testing::internal::GetCapturedStderr();
  WriteBytes(dir / "novideo.omf", no_video);
  testing::internal::CaptureStderr();
  EXPECT_EQ(readOMFImage((dir / "novideo.omf").c_str(), 1, &frame), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sorry, can't find any media objects in OMF file\n");
  // A file rewritten at the kept path is read anew.
  WriteBytes(dir / "same.omf", container(1, 4, 2, 0, {{raw}}));
  EXPECT_EQ(queryIsOMFImage((dir / "same.omf").c_str()), 1);
  WriteBytes(dir / "same.omf", std::vector<uint8_t>(40, 'x'));
  EXPECT_EQ(queryIsOMFImage((dir / "same.omf").c_str()), 0);
}

}  // namespace
}  // namespace orvane
