/*
 * Checks two ways of resizing pixels, plus point sampling and box helpers. The buffer functions
 * work on lines or frames already in memory, first along rows and then along columns. The
 * streaming resampler pulls source lines through a get callback, writes into memory handed out by
 * a put callback and reports finished lines to an optional commit callback. Channel copies between
 * different sizes are then tested for the same line-by-line behaviour, using machines that count
 * their calls.
 */
#include "image/resample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "capture_stderr.h"
#include "image/channel.h"
#include "store_machine.h"

namespace orvane {
namespace {

using Bytes = std::vector<uint8_t>;
using test::stderrOf;

TEST(Resample, MixTableWeights) {
  // Going from 3 to 2, an output covers 1.5 source pixels. The entry -1 marks a pixel wholly
  // inside one output, 0.5 the share of a split pixel that goes to the first output, and 0 a pixel
  // ending exactly on a border.
  const float* w = init_mixarray(3, 2, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w[0], -1.0f);
  EXPECT_EQ(w[1], 0.5f);
  EXPECT_EQ(w[2], 0.0f);
  w = init_mixarray(2, 4, 1);  // growing: the same table, in units of the larger grid
  // Going from 2 to 4, the first output of a pair lies inside its source pixel (-1) and the second
  // ends on the border (0).
  EXPECT_EQ(w[0], -1.0f);
  EXPECT_EQ(w[1], 0.0f);
  EXPECT_EQ(w[2], -1.0f);
  EXPECT_EQ(w[3], 0.0f);
}

TEST(Resample, HalvingALineAveragesPairs) {
  std::mt19937 random(3);
  Bytes source(720), out(360);
  for (auto& b : source) b = static_cast<uint8_t>(random());
  resample_down1(source.data(), out.data(), 720, 360);
  // Adding 0.5 before truncating rounds halves up: 10 and 11 average 10.5 and give 11.
  for (int i = 0; i < 360; ++i)
    ASSERT_EQ(out[i], static_cast<int>((source[2 * i] + source[2 * i + 1]) / 2.0f + 0.5f)) << i;

  // Four-byte pixels resample every byte the same way.
  Bytes rgba(720 * 4), rgba_out(360 * 4);
  for (auto& b : rgba) b = static_cast<uint8_t>(random());
  resample_down4(rgba.data(), rgba_out.data(), 720, 360);
  for (int k = 0; k < 4; ++k) {
    Bytes plane(720), plane_out(360);
    // Picks byte k of every pixel into its own line, so the one-byte resampler serves as the
    // reference for the four-byte one.
    for (int i = 0; i < 720; ++i) plane[i] = rgba[i * 4 + k];
    resample_down1(plane.data(), plane_out.data(), 720, 360);
    for (int i = 0; i < 360; ++i) ASSERT_EQ(rgba_out[i * 4 + k], plane_out[i]);
  }
}

TEST(Resample, ShrinkByThirdsWeighsTheSplitPixel) {
  Bytes source = {30, 60, 90}, out(2);
  resample_down1(source.data(), out.data(), 3, 2);
  // (30 + 60 x 0.5) / 1.5 = 40 and (60 x 0.5 + 90) / 1.5 = 80.
  EXPECT_EQ(out, (Bytes{40, 80}));
}

TEST(Resample, GrowingRepeatsAndBlendsAtBorders) {
  Bytes source = {0, 100, 200, 40}, out(10);
  resample_up1(source.data(), out.data(), 4, 10);
  // A source pixel covers 2.5 outputs, so every second border falls inside an output and is mixed
  // evenly: (0 + 100) / 2 = 50 and (200 + 40) / 2 = 120.
  EXPECT_EQ(out, (Bytes{0, 0, 50, 100, 100, 200, 200, 120, 40, 40}));
  Bytes rgba(16), rgba_out(40);
  // Only byte 2 of each pixel is filled, and reading it back at the same offset shows that bytes
  // keep their place.
  for (int i = 0; i < 4; ++i) rgba[i * 4 + 2] = source[i];
  resample_up4(rgba.data(), rgba_out.data(), 4, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(rgba_out[i * 4 + 2], out[i]);
}

TEST(Resample, BufferResamplesRowsThenColumns) {
  // 4 x 2 of one byte to 2 x 1: the mean of each 2 x 2 block.
  Bytes source = {10, 30, 100, 200, 50, 70, 0, 100}, out(2, 0xEE);
  resample_buffer(source.data(), 4, 2, out.data(), 2, 1, 1);
  EXPECT_EQ(out, (Bytes{40, 100}));

  // The 0xEE fill makes any write visible. A caller with equal sizes has to copy the pixels
  // itself.
  Bytes same(8, 0xEE);
  resample_buffer(source.data(), 4, 2, same.data(), 4, 2, 1);
  EXPECT_EQ(same, Bytes(8, 0xEE));  // equal sizes write nothing

  // Doubling the height repeats each row, so the first and last output rows equal the two source
  // rows.
  Bytes tall(4 * 4);
  resample_buffer(source.data(), 4, 2, tall.data(), 4, 4, 1);
  EXPECT_EQ(Bytes(tall.begin(), tall.begin() + 4), (Bytes{10, 30, 100, 200}));
  EXPECT_EQ(Bytes(tall.end() - 4, tall.end()), (Bytes{50, 70, 0, 100}));
}

TEST(Resample, PointSampling) {
  Bytes source = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, out(4, 0);  // 4 x 3
  // The column step is 4 / 2 = 2, picking columns 0 and 2; the row step is 3 / 2 = 1.5.
  decimate_buffer(source.data(), 4, 3, out.data(), 2, 2, 1);
  EXPECT_EQ(out, (Bytes{1, 3, 5, 7}));  // rows 0 and 1 (1.5 truncated)
  Bytes untouched(4, 0xEE);
  // A depth of 3 is not supported and leaves the output as it was.
  decimate_buffer(source.data(), 4, 3, untouched.data(), 2, 2, 3);
  EXPECT_EQ(untouched, Bytes(4, 0xEE));
  Bytes rgba(16), rgba_out(8);
  for (int i = 0; i < 16; ++i) rgba[i] = static_cast<uint8_t>(i);
  decimate_buffer(rgba.data(), 4, 1, rgba_out.data(), 2, 1, 4);
  EXPECT_EQ(rgba_out, (Bytes{0, 1, 2, 3, 8, 9, 10, 11}));
}

TEST(Resample, Boxes) {
  // Boxes are x, y, width, height. Box a covers columns 0 to 9 and b starts at 9; a and c share 5
  // to 9 both ways, giving a 5 x 5 overlap at 5, 5.
  Box a{0, 0, 10, 10}, b{9, 0, 10, 10}, c{5, 5, 10, 10}, out{};
  EXPECT_EQ(box_intersect(&a, &b, &out), 0);  // one shared column is no overlap
  EXPECT_EQ(box_intersect2(&a, &b), 0);
  EXPECT_EQ(box_intersect(&a, &c, &out), 1);
  EXPECT_EQ(out.x, 5);
  EXPECT_EQ(out.y, 5);
  EXPECT_EQ(out.w, 5);
  EXPECT_EQ(out.h, 5);
  Box copy{};
  box_copy(&c, &copy);
  EXPECT_EQ(copy.w, 10);
  testing::internal::CaptureStdout();
  boxprint("c", &c);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "box c : 5 5 10 10 \n");
}

// A frame in memory behind the streaming resampler's callbacks, counting them.
struct Frame {
  int width = 0, height = 0, depth = 4;
  Bytes pixels;
  std::vector<int> gets, puts, commits;
  int fail_commit_at = -1;
  bool null_get = false, null_put = false;
  // The pointer leads straight into the pixel vector, so it is valid only while that vector is not
  // resized.
  uint8_t* line(int y) { return pixels.data() + static_cast<size_t>(y) * width * depth; }
};

uint8_t* frameGet(int line, void* arg) {
  auto* f = static_cast<Frame*>(arg);
  // Logged before the failure check, so a refused request is recorded as well.
  f->gets.push_back(line);
  return f->null_get ? nullptr : f->line(line);
}
uint8_t* framePut(int line, void* arg) {
  auto* f = static_cast<Frame*>(arg);
  f->puts.push_back(line);
  // The resampler writes through this pointer directly into the frame, which is why the commit
  // callback can ignore its pixel argument.
  return f->null_put ? nullptr : f->line(line);
}
int frameCommit(uint8_t*, int line, void* arg) {
  auto* f = static_cast<Frame*>(arg);
  f->commits.push_back(line);
  // Any nonzero result tells the resampler that storing the line failed.
  return line == f->fail_commit_at ? 1 : 0;
}

Frame frame(int w, int h, int depth, unsigned seed) {
  Frame f;
  f.width = w;
  f.height = h;
  f.depth = depth;
  f.pixels.resize(static_cast<size_t>(w) * h * depth);
  std::mt19937 random(seed);
  for (auto& b : f.pixels) b = static_cast<uint8_t>(random());
  return f;
}

std::vector<int> upTo(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

TEST(StreamingResampler, HalvingHeightAveragesLinePairs) {
  // Source and destination start from different seeds, so output that was never written would not
  // pass as correct.
  Frame src = frame(720, 486, 4, 1), dst = frame(720, 243, 4, 2);
  // Arguments are the source x, y, width and height, the same four for the destination, the byte
  // depth, the callbacks, their two user pointers and an optional stop function.
  ASSERT_EQ(new_resample(0, 0, 720, 486, 0, 0, 720, 243, 4, frameGet, framePut, frameCommit, &src,
                         &dst, nullptr),
            0);
  EXPECT_EQ(src.gets, upTo(486));  // every source line once, in order
  EXPECT_EQ(dst.commits, upTo(243));
  for (int y = 0; y < 243; ++y) {
    const uint8_t* a = src.line(2 * y);
    const uint8_t* b = src.line(2 * y + 1);
    const uint8_t* o = dst.line(y);
    for (int i = 0; i < 720 * 4; ++i)
      ASSERT_EQ(o[i], static_cast<int>((a[i] + b[i]) / 2.0f + 0.5f)) << y << " " << i;
  }
}

TEST(StreamingResampler, GrowingHeightBlendsAtBorders) {
  Frame src = frame(2, 3, 1, 5), dst = frame(2, 5, 1, 6);
  // The commit callback may be null; finished lines then simply stay in the memory that put
  // returned.
  ASSERT_EQ(new_resample(0, 0, 2, 3, 0, 0, 2, 5, 1, frameGet, framePut, nullptr, &src, &dst, nullptr),
            0);
  EXPECT_EQ(src.gets, upTo(3));
  EXPECT_EQ(dst.puts, upTo(5));
  for (int x = 0; x < 2; ++x) {
    int l0 = src.line(0)[x], l1 = src.line(1)[x], l2 = src.line(2)[x];
    EXPECT_EQ(dst.line(0)[x], l0);
    EXPECT_NEAR(dst.line(1)[x], l0 + (l1 - l0) / 3.0, 1.0);
    EXPECT_EQ(dst.line(2)[x], l1);
    EXPECT_NEAR(dst.line(3)[x], l1 + (l2 - l1) * 2 / 3.0, 1.0);
    EXPECT_EQ(dst.line(4)[x], l2);
  }
}

TEST(StreamingResampler, EqualSizesCopyAndLineOriginsCount) {
  Frame src = frame(5, 4, 4, 7), dst = frame(5, 8, 4, 8);
  ASSERT_EQ(new_resample(0, 1, 5, 3, 0, 4, 5, 3, 4, frameGet, framePut, frameCommit, &src, &dst,
                         nullptr),
            0);
  EXPECT_EQ(src.gets, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(dst.commits, (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(std::memcmp(dst.line(4), src.line(1), 5 * 4 * 3), 0);
}

int stopAlways() { return 1; }

TEST(StreamingResampler, ResultCodes) {
  Frame src = frame(720, 486, 4, 1), dst = frame(720, 243, 4, 2);
  // Being stopped is not an error: the result is still 0, after one fetched line and at most one
  // commit.
  EXPECT_EQ(new_resample(0, 0, 720, 486, 0, 0, 720, 243, 4, frameGet, framePut, frameCommit, &src,
                         &dst, stopAlways),
            0);
  EXPECT_LE(dst.commits.size(), 1u);
  EXPECT_EQ(src.gets.size(), 1u);

  std::string err = stderrOf([&] {
    EXPECT_EQ(new_resample(0, 0, 4, 4, 0, 0, 2, 2, 3, frameGet, framePut, nullptr, &src, &dst, nullptr), 1);
  });
  EXPECT_EQ(err, "new_resample: bytedepth must be 1 or 4\n");
  err = stderrOf([&] {
    EXPECT_EQ(new_resample(0, 0, 4, 4, 0, 0, 2, 2, 4, frameGet, nullptr, nullptr, &src, &dst, nullptr), 2);
  });
  EXPECT_EQ(err, "new_resample: you must provide a put and get function\n");

  // The remaining codes separate the callbacks: 3 for a null source line, 4 for a null destination
  // line and 5 for a failed commit. Each switch is reset before the next so that only one fault is
  // active.
  Frame s2 = frame(4, 4, 4, 3), d2 = frame(2, 2, 4, 4);
  s2.null_get = true;
  EXPECT_EQ(new_resample(0, 0, 4, 4, 0, 0, 2, 2, 4, frameGet, framePut, nullptr, &s2, &d2, nullptr), 3);
  s2.null_get = false;
  d2.null_put = true;
  EXPECT_EQ(new_resample(0, 0, 4, 4, 0, 0, 2, 2, 4, frameGet, framePut, nullptr, &s2, &d2, nullptr), 4);
  d2.null_put = false;
  d2.fail_commit_at = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(new_resample(0, 0, 4, 4, 0, 0, 2, 2, 4, frameGet, framePut, frameCommit, &s2, &d2, nullptr), 5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "put error\n");
  EXPECT_EQ(d2.commits, (std::vector<int>{0, 1}));  // line 0 stays committed
}

// Channels on line machines keep one line each through a resampling copy:
// no whole frame anywhere, every source line fetched once, every
// destination line written back once.
TEST(StreamingResampler, ChannelCopyHoldsLinesNotFrames) {
  test::Store source_store, destination_store;
  const int sw = 64, sh = 48, dw = 32, dh = 20;
  source_store.width = sw;
  source_store.height = sh;
  destination_store.width = dw;
  destination_store.height = dh;
  auto& f = source_store.frame(0);
  // A source line is 64 x 4 = 256 bytes, so a period of 251 shifts the pattern by 5 from line to
  // line and a mixed-up line would show.
  for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i % 251);

  ImageBounds sb{0, sw, 0, sh}, db{0, dw, 0, dh};
  ChannelObject* source = CreateGenericChannelObject(kSubtypeRGBA, &sb, nullptr);
  ChannelObject* destination = CreateGenericChannelObject(kSubtypeRGBA, &db, nullptr);
  source->methods->SetMachine(source, test::createStoreMachine(&source_store));
  destination->methods->SetMachine(destination, test::createStoreMachine(&destination_store));

  EXPECT_EQ(destination->methods->Copy(destination, source, 0), 1);
  EXPECT_EQ(source->channel_cache, nullptr);
  EXPECT_EQ(destination->channel_cache, nullptr);
  EXPECT_EQ(source_store.counts.get_line, sh);
  EXPECT_EQ(source_store.counts.get_franca, 0);
  // Destination lines are overwritten completely, so none is read from the store first.
  EXPECT_EQ(destination_store.counts.get_line, 0);
  // The writes are counted only after destruction, because a channel may hold its last line until
  // then.
  destroyChannelObject(destination);
  EXPECT_EQ(destination_store.counts.put_line, dh);
  EXPECT_EQ(destination_store.counts.put_franca, 0);

  // The same copy between in-memory frames gives the same pixels.
  ChannelObject* memory_source = CreateGenericChannelObject(kSubtypeRGBA, &sb, nullptr);
  for (int y = 0; y < sh; ++y)
    memory_source->methods->PutLine(memory_source, y, source_store.line(0, y), ImageBounds{0, sw, 0, 1});
  // This copy runs without any machine, giving a reference for the pixels that went through the
  // line stores.
  ChannelObject* memory_destination = CreateGenericChannelObject(kSubtypeRGBA, &db, nullptr);
  EXPECT_EQ(memory_destination->methods->Copy(memory_destination, memory_source, 0), 1);
  for (int y = 0; y < dh; ++y)
    ASSERT_EQ(std::memcmp(getChannelLine(memory_destination, y, ImageBounds{0, dw, 0, 1}),
                          destination_store.line(0, y), dw * 4),
              0)
        << y;
  destroyChannelObject(memory_destination);
  destroyChannelObject(memory_source);
  destroyChannelObject(source);
}

TEST(StreamingResampler, GlueRefusesDifferentDepths) {
  ImageBounds b{0, 4, 0, 4}, small{0, 2, 0, 2};
  ChannelObject* rgba = CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr);
  ChannelObject* alpha = CreateGenericChannelObject(kSubtypeAlpha, &small, nullptr);
  // RGBA and alpha pixels differ in byte depth, so the copy is refused with 0 before the
  // destination gets a cache.
  EXPECT_EQ(new_resample_glue(rgba, alpha), 0);
  EXPECT_EQ(alpha->channel_cache, nullptr);  // no work done
  destroyChannelObject(rgba);
  destroyChannelObject(alpha);
}

}  // namespace
}  // namespace orvane
