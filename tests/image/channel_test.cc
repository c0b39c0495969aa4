/*
 * Checks how a channel reads and writes pixels through a frame cache or a one-line buffer, and
 * when that data moves to or from the machine behind it. Tests of that traffic attach a Store,
 * whose counters show the loads and write-backs and whose fail flags make the machine refuse. A
 * line is obtained, changed and committed, and goes back when the line or frame changes or when
 * the channel is flushed or destroyed. The Store must outlive its channel, so it is declared
 * first.
 */
#include "image/channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "store_machine.h"

namespace orvane {
namespace {

using test::Store;
using test::StoreCounts;

// The fields run x0, width, y0, height, so a third argument is a start and not a size.
ImageBounds box(int w, int h) { return ImageBounds{0, static_cast<int16_t>(w), 0, static_cast<int16_t>(h)}; }

struct ChannelDeleter {
  // Destroying a channel writes held data back, so a test can call reset() early and then look at
  // the Store.
  void operator()(ChannelObject* c) const { destroyChannelObject(c); }
};
using ChannelPtr = std::unique_ptr<ChannelObject, ChannelDeleter>;

ChannelPtr makeChannel(int w, int h, int subtype = kSubtypeRGBA) {
  ImageBounds b = box(w, h);
  return ChannelPtr(CreateGenericChannelObject(subtype, &b, nullptr));
}

// A channel on a store machine with `line_access`, its frame 0 filled with a
// pattern that differs per line, column and byte.
ChannelPtr storeChannel(Store& s, int w, int h, bool line_access, int subtype = kSubtypeRGBA) {
  s.width = w;
  s.height = h;
  s.depth = channelSubTypes[subtype].depth;
  // True makes the channel hold one line at a time; false makes it load and store whole frames,
  // counted by get_franca and put_franca.
  s.line_access = line_access;
  auto& f = s.frame(0);
  for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i * 7 + 3);
  ChannelPtr c = makeChannel(w, h, subtype);
  c->methods->SetMachine(c.get(), test::createStoreMachine(&s));
  return c;
}

TEST(Channel, CreationFillsTheRecord) {
  ImageBounds b{3, 10, 4, 6};
  ChannelObject* c = CreateGenericChannelObject(kSubtypeAlpha, &b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->type, 0);
  EXPECT_EQ(c->subtype, kSubtypeAlpha);
  EXPECT_EQ(c->field, 4);
  EXPECT_EQ(c->depth, 1);
  EXPECT_EQ(c->bounds.x0, 3);
  EXPECT_EQ(c->bounds.height, 6);
  EXPECT_EQ(c->jump_table_offset, -1);
  EXPECT_EQ(c->constant_word, 8);
  EXPECT_EQ(c->time, -1);
  EXPECT_EQ(c->flags, kChannelWritable);
  EXPECT_EQ(c->methods, &gGenericChannelMethods);
  EXPECT_NE(c->line, nullptr);  // the one-line buffer
  // Creation makes no frame cache; that waits until pixels are first asked for.
  EXPECT_EQ(c->channel_cache, nullptr);
  // "channel" and its NUL over the start of the subtype name; the tail stays.
  EXPECT_EQ(std::memcmp(c->name, "channel\0", 8), 0);
  // As a C string the name ends after "channel", so the tail of the subtype name can only be seen
  // from byte 8 on.
  ChannelObject* rgba = CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr);
  EXPECT_STREQ(rgba->name + 8, "n.blue.alpha");
  destroyChannelObject(rgba);
  destroyChannelObject(c);

  // Missing bounds and a subtype of 14 both give null instead of a partly filled object.
  EXPECT_EQ(CreateGenericChannelObject(1, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateGenericChannelObject(14, &b, nullptr), nullptr);
}

TEST(Channel, WithoutMachineFirstAccessMakesAZeroedCache) {
  ChannelPtr c = makeChannel(6, 5);
  uint8_t* p = getChannelLine(c.get(), 2, box(6, 1));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(c->channel_cache, nullptr);
  EXPECT_EQ(p, c->channel_cache + 2 * 6 * 4);
  for (size_t i = 0; i < channelFrameBytes(c.get()); ++i) ASSERT_EQ(c->channel_cache[i], 0);
  // Making the cache does not choose a frame, so the time keeps its starting value.
  EXPECT_EQ(c->time, -1);
  EXPECT_EQ(c->current_line, 2);
}

TEST(Channel, AccessLineOffsetsBySpanStartAndCommitOfThatPointerCopiesNothing) {
  ChannelPtr c = makeChannel(20, 3);
  ImageBounds span{10, 5, 0, 1};
  uint8_t* line = getChannelLine(c.get(), 1, box(20, 1));
  uint8_t* p = c->methods->AccessLine(c.get(), 1, span, 1);
  // The span starts at pixel 10, which is 10 * 4 = 40 bytes into the line.
  EXPECT_EQ(p, line + 40);
  std::memset(p, 0xAB, 5 * 4);
  EXPECT_EQ(c->methods->CommitLine(c.get(), 1, span, p), 1);
  // Bytes 39 and 60 sit just outside the five pixels, 40 to 59, and show that nothing spilled
  // over.
  EXPECT_EQ(line[39], 0);
  EXPECT_EQ(line[40], 0xAB);
  EXPECT_EQ(line[59], 0xAB);
  EXPECT_EQ(line[60], 0);
  // Although no bytes are copied, the commit has to mark the cache dirty, or a later flush could
  // not know about the change.
  EXPECT_TRUE(c->flags & kChannelCacheDirty);
}

TEST(Channel, CommitCopiesAtMostToTheEndOfTheLine) {
  ChannelPtr c = makeChannel(10, 2);
  std::vector<uint8_t> source(40 * 4, 0x5A);
  // Only pixels 7, 8 and 9 exist, so 12 of the 160 source bytes may be copied. All of them, from
  // byte 28, would run past the 80-byte cache.
  ImageBounds span{7, 40, 0, 1};
  EXPECT_EQ(c->methods->CommitLine(c.get(), 0, span, source.data()), 1);
  uint8_t* cache = c->methods->GetCache(c.get(), 1);
  EXPECT_EQ(cache[6 * 4], 0);
  EXPECT_EQ(cache[7 * 4], 0x5A);
  EXPECT_EQ(cache[10 * 4 - 1], 0x5A);
  EXPECT_EQ(cache[10 * 4], 0);  // line 1 untouched
}

TEST(Channel, LinesAndSpansOutsideTheChannelAreRefused) {
  ChannelPtr c = makeChannel(10, 4);
  uint8_t buffer[40] = {};
  // Valid lines are 0 to 3, so -1 and 4 are the nearest values on either side.
  for (int y : {-1, 4, 1000, kNoLine}) {
    EXPECT_EQ(c->methods->AccessLine(c.get(), y, box(10, 1), 1), nullptr) << y;
    EXPECT_EQ(c->methods->CommitLine(c.get(), y, box(10, 1), buffer), 0) << y;
    EXPECT_EQ(c->methods->GetLine(c.get(), y, buffer, box(10, 1)), 0) << y;
    EXPECT_EQ(c->methods->PutLine(c.get(), y, buffer, box(10, 1)), 0) << y;
  }
  // A span must start at 0 to 9. A start outside that is refused, whereas a width that runs too
  // far is cut short.
  EXPECT_EQ(c->methods->AccessLine(c.get(), 0, ImageBounds{-1, 2, 0, 1}, 1), nullptr);
  EXPECT_EQ(c->methods->AccessLine(c.get(), 0, ImageBounds{10, 2, 0, 1}, 1), nullptr);
}

TEST(Channel, GetLineClipsToTheLine) {
  ChannelPtr c = makeChannel(10, 1);
  std::vector<uint8_t> row(40);
  // Values from 1 to 40 differ from each other and from the zeroes of a new cache, so a wrong
  // offset cannot match by chance.
  for (int i = 0; i < 40; ++i) row[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(c->methods->PutLine(c.get(), 0, row.data(), box(10, 1)), 1);

  std::vector<uint8_t> out(40, 0xEE);
  EXPECT_EQ(c->methods->GetLine(c.get(), 0, out.data(), ImageBounds{10, 5, 0, 1}), 0);
  // Pixels 7 to 9 are copied to the start of out, not to their place in the line: row bytes 28 to
  // 39 land in out bytes 0 to 11.
  EXPECT_EQ(c->methods->GetLine(c.get(), 0, out.data(), ImageBounds{7, 5, 0, 1}), 1);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 12),
            std::vector<uint8_t>(row.begin() + 28, row.end()));
  EXPECT_EQ(out[12], 0xEE);  // only three pixels copied
  // A span with no width copies nothing and counts as a failure, as does a null destination.
  EXPECT_EQ(c->methods->GetLine(c.get(), 0, out.data(), ImageBounds{2, 0, 0, 1}), 0);
  EXPECT_EQ(c->methods->GetLine(c.get(), 0, nullptr, box(10, 1)), 0);
}

TEST(Channel, NotWritableMachineRefusesWritesAndChangesNothing) {
  Store s;
  ChannelPtr c = storeChannel(s, 4, 2, true);
  c->machine->flags &= static_cast<uint8_t>(~kMachineWritable);
  // Setting the machine again after its flag changes makes the check hold whether the channel
  // reads the flag now or at each call.
  c->methods->SetMachine(c.get(), c->machine);
  EXPECT_EQ(c->methods->IsWritable(c.get()), 0);
  uint32_t flags = c->flags;
  uint8_t pixels[16] = {1, 2, 3};
  EXPECT_EQ(c->methods->CommitLine(c.get(), 0, box(4, 1), pixels), 0);
  EXPECT_EQ(c->methods->PutLine(c.get(), 0, pixels, box(4, 1)), 0);
  double v[4] = {1, 1, 1, 1};
  EXPECT_EQ(c->methods->PutNormalized(c.get(), 0.5, 0.5, v), 0);
  EXPECT_EQ(c->flags, flags);
  // The refusal has to come before any loading: not even the line to be changed is fetched.
  EXPECT_EQ(s.counts.get_line + s.counts.put_line, 0);
}

TEST(Channel, NormalizedAccessClampsReadsAndWrapsWrites) {
  ChannelPtr c = makeChannel(4, 2);
  std::vector<uint8_t> row = {10, 20, 30, 40, 11, 21, 31, 41, 12, 22, 32, 42, 13, 23, 33, 255};
  c->methods->PutLine(c.get(), 1, row.data(), box(4, 1));
  double v[4];
  ASSERT_EQ(getNormalizedVal(c.get(), 1.0, 1.0, v), 1);  // last column, last line
  EXPECT_DOUBLE_EQ(v[0], 13 / 255.0);
  EXPECT_DOUBLE_EQ(v[3], 1.0);
  ASSERT_EQ(getNormalizedVal(c.get(), -0.5, 0.9, v), 1);  // column 0
  EXPECT_DOUBLE_EQ(v[1], 20 / 255.0);
  ASSERT_EQ(getNormalizedVal(c.get(), 0.0, 0.0, v), 1);  // line 0 is still zero
  EXPECT_EQ(v[0], 0.0);

  const double put[4] = {0.5, -0.2, 1.0, 2.0};  // rint(127.5) = 128, negative -> 0xFF
  // -0.25 wraps to 0.75: column 3.
  ASSERT_EQ(c->methods->PutNormalized(c.get(), -0.25, 0.0, put), 1);
  // Column 3 starts at byte 12, so the four converted values land in bytes 12 to 15.
  uint8_t* line0 = getChannelLine(c.get(), 0, box(4, 1));
  EXPECT_EQ(line0[12], 128);
  EXPECT_EQ(line0[13], 0xFF);
  EXPECT_EQ(line0[14], 255);
  EXPECT_EQ(line0[15], 254);  // 510 keeps its low eight bits
  EXPECT_EQ(line0[0], 0);     // the rest of the line survives
  // Unlike a read, a write at 1.0 is not pulled back to the last column but refused.
  EXPECT_EQ(c->methods->PutNormalized(c.get(), 1.0, 0.0, put), 0);  // column 4 is outside
  EXPECT_EQ(c->methods->PutNormalized(c.get(), -1.0, 0.0, put), 0);  // wraps to 1.0
}

TEST(Channel, SetTimeFlushesSeeksAndInvalidates) {
  Store s;
  ChannelPtr c = storeChannel(s, 4, 3, false);  // cache mode
  // Setting the current frame again returns success without a seek or a flush.
  EXPECT_EQ(c->methods->SetTime(c.get(), 0), 1);
  EXPECT_EQ(s.counts.seeks, 0);  // same frame: nothing happens

  uint8_t* p = getChannelLine(c.get(), 1, box(4, 1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(s.counts.get_franca, 1);
  EXPECT_EQ(p[0], s.line(0, 1)[0]);
  // p points into the cache, so the change is already in place; the commit that follows marks it
  // for writing back.
  p[0] = 0x99;
  c->methods->CommitLine(c.get(), 1, box(4, 1), p);

  EXPECT_EQ(c->methods->SetTime(c.get(), 5), 1);
  EXPECT_EQ(s.counts.put_franca, 1);  // the dirty frame went back to frame 0
  // The changed byte must reach frame 0, the frame it was read from, and not frame 5.
  EXPECT_EQ(s.line(0, 1)[0], 0x99);
  EXPECT_EQ(c->time, 5);
  EXPECT_FALSE(c->flags & kChannelCacheValid);
  getChannelLine(c.get(), 0, box(4, 1));
  EXPECT_EQ(s.counts.get_franca, 2);  // the new frame is loaded

  s.fail_seek = true;
  // The call reports the failed seek but does not go back to frame 5.
  EXPECT_EQ(c->methods->SetTime(c.get(), 9), 0);
  EXPECT_EQ(c->time, 9);  // still set
}

TEST(Channel, StillMachineKeepsItsFrameAcrossTimes) {
  Store s;
  ChannelPtr c = storeChannel(s, 4, 3, false);
  frame_interval one{0, 1};
  c->machine->methods->SetInterval(c->machine, &one);
  getChannelLine(c.get(), 0, box(4, 1));
  c->methods->SetTime(c.get(), 7);
  getChannelLine(c.get(), 0, box(4, 1));
  // With the interval {0, 1} the cached frame stays good at time 7, so the second read needs no
  // new load.
  EXPECT_EQ(s.counts.get_franca, 1);
}

TEST(Channel, LineModeKeepsOneLineAndWritesBackOnMove) {
  Store s;
  ChannelPtr c = storeChannel(s, 8, 6, true);
  for (int y = 0; y < 6; ++y) {
    uint8_t* p = getChannelLine(c.get(), y, box(8, 1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, s.line(0, y), 32), 0) << y;
    // Byte 5 gets a value of its own on each line, so a line written back to the wrong place would
    // be noticed at the end.
    p[5] = static_cast<uint8_t>(0xC0 + y);
    ASSERT_EQ(c->methods->CommitLine(c.get(), y, box(8, 1), p), 1);
    EXPECT_EQ(c->channel_cache, nullptr);
  }
  EXPECT_EQ(s.counts.get_line, 6);
  // Moving to a line writes the one before it: six lines visited make five moves.
  EXPECT_EQ(s.counts.put_line, 5);  // the last line is still held
  EXPECT_EQ(s.counts.get_franca + s.counts.put_franca, 0);
  c.reset();  // Destroy writes the held line back
  EXPECT_EQ(s.counts.put_line, 6);
  for (int y = 0; y < 6; ++y) EXPECT_EQ(s.line(0, y)[5], 0xC0 + y);
}

TEST(Channel, ForcedFlushNeverWritesDataThatWasNotLoaded) {
  Store s;
  ChannelPtr c = storeChannel(s, 4, 2, false);
  // With 0 the cache is handed out without loading, so its bytes are not the stored frame and
  // writing them would destroy it.
  c->methods->GetCache(c.get(), 0);  // a cache, not loaded
  std::vector<uint8_t> before = s.frame(0);
  EXPECT_EQ(c->methods->Flush(c.get(), 1), 1);
  EXPECT_EQ(s.counts.put_franca, 0);
  EXPECT_EQ(s.frame(0), before);
  // A later read still loads the stored frame.
  uint8_t* p = getChannelLine(c.get(), 1, box(4, 1));
  EXPECT_EQ(std::memcmp(p, s.line(0, 1), 16), 0);
  // Loaded data is written when forced.
  EXPECT_EQ(c->methods->Flush(c.get(), 1), 1);
  // Nothing was committed, so this write comes from the force argument alone.
  EXPECT_EQ(s.counts.put_franca, 1);
}

TEST(Channel, FailedWriteBackFailsTheMove) {
  Store s;
  ChannelPtr c = storeChannel(s, 4, 2, true);
  uint8_t* p = getChannelLine(c.get(), 0, box(4, 1));
  c->methods->CommitLine(c.get(), 0, box(4, 1), p);
  s.fail_put_line = true;
  EXPECT_EQ(c->methods->SetCurrentLine(c.get(), 1), 0);
  EXPECT_EQ(c->current_line, 0);
  // An unforced flush tries again and fails too, so the first failure did not discard the pending
  // change.
  EXPECT_EQ(c->methods->Flush(c.get(), 0), 0);
  // Writing works again before the channel goes, so that its destructor can save the held line.
  s.fail_put_line = false;
}

// A line or frame the machine cannot give is handed out as no line, not as
// the buffer's old bytes; the machine is not asked again line after line
// until the frame changes, and a copy over such a channel fails.
TEST(Channel, AReadTheMachineCannotGiveIsNoLineAndIsNotRetriedLineByLine) {
  for (bool line_access : {true, false}) {
    SCOPED_TRACE(line_access ? "line mode" : "cache mode");
    Store s;
    ChannelPtr c = storeChannel(s, 4, 3, line_access);
    // This good read leaves frame 0's bytes in the buffer, which is what a failed read of frame 1
    // could wrongly hand out.
    ASSERT_NE(getChannelLine(c.get(), 0, box(4, 1)), nullptr);
    ASSERT_EQ(c->methods->SetTime(c.get(), 1), 1);
    s.fail_get = true;
    const StoreCounts before = s.counts;
    for (int y = 0; y < 3; ++y) EXPECT_EQ(getChannelLine(c.get(), y, box(4, 1)), nullptr) << y;
    // Adding both counters suits either mode. Three lines are asked for, but the machine is tried
    // just once.
    EXPECT_EQ(s.counts.get_line + s.counts.get_franca, before.get_line + before.get_franca + 1);
    ChannelPtr copy = makeChannel(4, 3);
    // The copy has to fail as well, because its source has no line to give.
    EXPECT_EQ(copy->methods->Copy(copy.get(), c.get(), 0), 0);
    // Another frame is asked for afresh.
    s.fail_get = false;
    ASSERT_EQ(c->methods->SetTime(c.get(), 2), 1);
    EXPECT_NE(getChannelLine(c.get(), 2, box(4, 1)), nullptr);
  }
}

TEST(Channel, SetBoundsResamplesAValidCacheAndDropsTheJumpTable) {
  ChannelPtr c = makeChannel(4, 2, kSubtypeAlpha);
  uint8_t row[4] = {0, 100, 200, 40};
  c->methods->PutLine(c.get(), 0, row, box(4, 1));
  c->methods->PutLine(c.get(), 1, row, box(4, 1));
  // A table is put in by hand, so the checks can tell when it is kept and when it is dropped.
  c->jump_table = static_cast<int32_t*>(std::calloc(2, sizeof(int32_t)));
  c->jump_table_offset = 600;

  ImageBounds moved{5, 4, 6, 2};
  // The size is still 4 by 2, so the table, which goes when the size changes, may stay.
  c->methods->SetBounds(c.get(), &moved);  // same size: only the bounds change
  EXPECT_EQ(c->bounds.x0, 5);
  EXPECT_NE(c->jump_table, nullptr);

  ImageBounds half{0, 2, 0, 2};
  // Halving the width averages pairs of pixels: (0 + 100) / 2 = 50 and (200 + 40) / 2 = 120.
  c->methods->SetBounds(c.get(), &half);
  EXPECT_EQ(c->jump_table, nullptr);
  EXPECT_EQ(c->jump_table_offset, -1);
  uint8_t* p = getChannelLine(c.get(), 1, box(2, 1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 50);
  EXPECT_EQ(p[1], 120);
  EXPECT_FALSE(c->flags & kChannelCacheValid);  // resampled, not marked valid
}

TEST(Channel, SetBoundsOfADepthThreeCacheResamplesEveryByte) {
  ChannelPtr c = makeChannel(2, 1, kSubtypeRGB);
  uint8_t row[6] = {10, 20, 30, 50, 60, 70};
  c->methods->PutLine(c.get(), 0, row, box(2, 1));
  ImageBounds one{0, 1, 0, 1};
  // Two pixels merge into one, byte by byte: (10 + 50) / 2 = 30, (20 + 60) / 2 = 40 and (30 + 70)
  // / 2 = 50.
  c->methods->SetBounds(c.get(), &one);
  uint8_t* p = getChannelLine(c.get(), 0, box(1, 1));
  EXPECT_EQ(p[0], 30);
  EXPECT_EQ(p[1], 40);
  EXPECT_EQ(p[2], 50);
}

TEST(Channel, CopyChecksDepthAndCopiesFrames) {
  ChannelPtr rgba = makeChannel(3, 2);
  ChannelPtr alpha = makeChannel(3, 2, kSubtypeAlpha);
  // One byte per pixel cannot take four, so the copy is refused although the sizes match.
  EXPECT_EQ(alpha->methods->Copy(alpha.get(), rgba.get(), 0), 0);

  uint8_t row[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  rgba->methods->PutLine(rgba.get(), 1, row, box(3, 1));
  // A new channel has no cache yet, so its first copy takes the line path, and that copy sets up
  // the cached case for the second.
  ChannelPtr same = makeChannel(3, 2);
  EXPECT_EQ(same->methods->Copy(same.get(), rgba.get(), 0), 1);  // line by line
  EXPECT_EQ(std::memcmp(getChannelLine(same.get(), 1, box(3, 1)), row, 12), 0);
  EXPECT_EQ(same->methods->Copy(same.get(), rgba.get(), 0), 1);  // both cached: whole frame
  EXPECT_EQ(std::memcmp(getChannelLine(same.get(), 1, box(3, 1)), row, 12), 0);

  ChannelPtr rgb_small = makeChannel(2, 2, kSubtypeRGB);
  ChannelPtr rgb_big = makeChannel(3, 2, kSubtypeRGB);
  // Sizes differ and the resampler takes only depths 1 and 4: no copy.
  EXPECT_EQ(rgb_big->methods->Copy(rgb_big.get(), rgb_small.get(), 0), 0);
}

TEST(Channel, SetChannelLineAndCurrentLine) {
  ChannelPtr c = makeChannel(5, 5);
  uint8_t* p = setChannelLine(c.get(), 3);
  EXPECT_EQ(p, c->channel_cache + 3 * 5 * 4);
  EXPECT_EQ(c->methods->GetCurrentLine(c.get()), 3);
  // Called through the table itself, since a null channel has no methods to go through.
  EXPECT_EQ(gGenericChannelMethods.GetCurrentLine(nullptr), kNoLine);
}

TEST(Channel, CacheReadFailsWithoutAFrame) {
  Store s;
  ChannelPtr c = storeChannel(s, 2, 2, false);
  // The time is set directly, because no seek should take place here.
  c->time = kNoFrame;
  EXPECT_EQ(c->methods->GetCache(c.get(), 1), nullptr);
  // The missing frame is noticed before the machine is asked for anything.
  EXPECT_EQ(s.counts.get_franca, 0);
}

}  // namespace
}  // namespace orvane
