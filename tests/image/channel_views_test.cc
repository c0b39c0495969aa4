// Channels read and written by many threads inside a shared frame: every
// kind of channel gives the bytes its own methods give on one thread, one
// view is made per channel whatever the threads, and pixels written go back
// to the channel when the frame closes, as written one by one.
#include "image/channel_views.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "image/channel.h"
#include "image/synthetic_channels.h"
#include "store_machine.h"

namespace orvane {
namespace {

constexpr int kWidth = 13, kHeight = 9, kThreads = 8;

struct channel_deleter {
  void operator()(ChannelObject* c) const { destroyChannelObject(c); }
};
using channel_ptr = std::unique_ptr<ChannelObject, channel_deleter>;

ImageBounds box() { return ImageBounds{0, kWidth, 0, kHeight}; }

// A frame cache with a pattern in it.
channel_ptr stored() {
  const ImageBounds b = box();
  channel_ptr c(CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr));
  std::vector<uint8_t> row(static_cast<size_t>(kWidth) * 4);
  for (int y = 0; y < kHeight; y++) {
    for (size_t i = 0; i < row.size(); i++) row[i] = static_cast<uint8_t>(y * 31 + i * 5);
    c->methods->PutLine(c.get(), y, row.data(), lineSpan(kWidth));
  }
  return c;
}

// One line buffer, each line fetched from the machine when asked for.
channel_ptr line_mode(test::Store& s) {
  s.width = kWidth;
  s.height = kHeight;
  s.line_access = true;
  std::vector<uint8_t>& f = s.frame(0);
  for (size_t i = 0; i < f.size(); i++) f[i] = static_cast<uint8_t>(i * 7 + 3);
  const ImageBounds b = box();
  channel_ptr c(CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr));
  c->methods->SetMachine(c.get(), test::createStoreMachine(&s));
  return c;
}

// Computes each line into its one buffer.
channel_ptr gradient() {
  const ImageBounds b = box();
  const double a[4] = {1, 0, 0, 1}, bl[4] = {0, 1, 0, 0.5}, br[4] = {0, 0, 1, 1}, d[4] = {1, 1, 1, 0.2};
  return channel_ptr(CreateGradientChannelObject(kSubtypeRGBA, &b, a, bl, br, d, nullptr, nullptr, nullptr, nullptr));
}

// What a channel gives: every line, and the normalised values at a grid of
// points (inside, on the edges and outside).
struct readings {
  std::vector<std::vector<uint8_t>> lines;
  std::vector<double> values;
  bool operator==(const readings&) const = default;
};

readings read_all(ChannelObject* c, bool shared) {
  readings r;
  ImageBounds b{};
  if (shared) shared_channel_bounds(c, &b); else c->methods->GetBounds(c, &b);
  EXPECT_EQ(b.width, kWidth);
  for (int y = -1; y <= kHeight; y++) {
    const uint8_t* p = shared ? shared_channel_line(c, y) : c->methods->AccessLine(c, y, lineSpan(kWidth), 1);
    r.lines.push_back(p ? std::vector<uint8_t>(p, p + kWidth * 4) : std::vector<uint8_t>{});
  }
  for (double u = -0.25; u <= 1.25; u += 0.0625)
    for (double v = -0.25; v <= 1.25; v += 0.125) {
      double values[4] = {-1, -1, -1, -1};
      const int ok = shared ? shared_channel_normalized(c, u, v, values) : c->methods->GetNormalized(c, u, v, values);
      r.values.push_back(ok);
      r.values.insert(r.values.end(), values, values + 4);
    }
  return r;
}

TEST(ChannelViews, ManyThreadsReadWhatOneThreadReadsFromEveryKindOfChannel) {
  test::Store s;
  struct kind {
    const char* name;
    channel_ptr channel;
  };
  kind kinds[] = {{"frame cache", stored()}, {"line mode", line_mode(s)}, {"gradient", gradient()}};
  for (kind& k : kinds) {
    SCOPED_TRACE(k.name);
    ChannelObject* c = k.channel.get();
    const readings alone = read_all(c, false);
    ASSERT_EQ(alone.lines[1].size(), static_cast<size_t>(kWidth) * 4);
    const long made = shared_channel_views_made();
    open_shared_channel_frame();
    ASSERT_TRUE(shared_channel_frame_open());
    std::vector<readings> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) threads.emplace_back([&, t] { got[t] = read_all(c, true); });
    for (std::thread& t : threads) t.join();
    close_shared_channel_frame();
    EXPECT_FALSE(shared_channel_frame_open());
    EXPECT_EQ(shared_channel_views_made() - made, 1) << "one view for all the threads";
    for (int t = 0; t < kThreads; t++) EXPECT_TRUE(got[t] == alone) << "thread " << t;
    // Closed, the calls are the channel's own again.
    EXPECT_TRUE(read_all(c, false) == read_all(c, true));
  }
}

// Each thread writes the pixels of its own lines, as the warp's uv image is
// written by the bands of a frame.
TEST(ChannelViews, PixelsWrittenByManyThreadsReachTheChannelAsWrittenOneByOne) {
  channel_ptr alone = stored(), shared = stored();
  auto pixel = [](int x, int y) {
    return std::vector<uint8_t>{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x * y),
                                0xA5};
  };
  auto wanted = [](int x, int y) { return (x + 2 * y) % 3 == 0; };
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++)
      if (wanted(x, y)) {
        ASSERT_TRUE(shared_channel_put_pixel(alone.get(), y, x, pixel(x, y).data(), 4));
      }
  ASSERT_TRUE(shared_channel_writes_in_place(shared.get()));
  open_shared_channel_frame();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++)
    threads.emplace_back([&, t] {
      for (int y = t; y < kHeight; y += kThreads)
        for (int x = 0; x < kWidth; x++)
          if (wanted(x, y)) {
            EXPECT_TRUE(shared_channel_put_pixel(shared.get(), y, x, pixel(x, y).data(), 4));
          }
      EXPECT_FALSE(shared_channel_put_pixel(shared.get(), kHeight, 0, pixel(0, 0).data(), 4));
    });
  for (std::thread& t : threads) t.join();
  close_shared_channel_frame();
  EXPECT_EQ(shared->flags, alone->flags);
  for (int y = 0; y < kHeight; y++) {
    const uint8_t* a = getChannelLine(alone.get(), y, lineSpan(kWidth));
    const uint8_t* b = getChannelLine(shared.get(), y, lineSpan(kWidth));
    EXPECT_EQ(std::vector<uint8_t>(a, a + kWidth * 4), std::vector<uint8_t>(b, b + kWidth * 4)) << "line " << y;
  }
  // A channel that writes single lines back through its machine cannot
  // take writes from several threads.
  test::Store s;
  EXPECT_FALSE(shared_channel_writes_in_place(line_mode(s).get()));
}

}  // namespace
}  // namespace orvane
