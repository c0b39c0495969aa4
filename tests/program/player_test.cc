// The movie player: a reel of frames and a numbered set of image files read
// back frame for frame, and the orvane_player program playing them headless.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/dispatch.h"
#include "formats/reel.h"
#include "image/channel.h"
#include "image/image.h"
#include "support/golden_files.h"
#include "support/outside_run.h"
#include "program/player/frames.h"
#include "support/temp_folder.h"

namespace {

using namespace orvane;
using colour = std::array<std::uint8_t, 3>;  // R, G, B

// Colours IR1's 5 bits a channel keep exactly.
const std::vector<colour> kColours = {{248, 0, 0}, {0, 248, 0}, {0, 0, 248}, {120, 64, 200}};

struct scratch {
  std::string dir;
  scratch() {
    dir = orvane::support::make_temp_folder("orvane-player");
  }
  ~scratch() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

std::vector<std::uint8_t> solid(int w, int h, const colour& c) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) px[i] = 255, px[i + 1] = c[2], px[i + 2] = c[1], px[i + 3] = c[0];
  return px;
}

// Frames of the colours in order; the frames of `missing` are not recorded.
void write_reel(const std::string& path, int w, int h, const std::vector<colour>& colours,
                const std::vector<int>& missing = {}) {
  VFstream* s = VFnewstream(static_cast<int>(colours.size()), w, h);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(VFopenWrite(s, path.c_str()), 0);
  ReelChunk chunk{};
  std::vector<std::uint8_t> out(4 + 18 * static_cast<std::size_t>(w / 4) * (h / 4));
  for (int f = 0; f < static_cast<int>(colours.size()); ++f) {
    if (std::find(missing.begin(), missing.end(), f) != missing.end()) continue;
    const std::vector<std::uint8_t> px = solid(w, h, colours[static_cast<std::size_t>(f)]);
    chunk.length = static_cast<std::uint32_t>(IR1_compress(px.data(), w, h, out.data(), s->threshold));
    chunk.data = out.data();
    ASSERT_EQ(VFwritechunk(s, &chunk, f), 0);
    chunk.previous_length = chunk.length;
    advance_reel_timecode(s, &chunk, 1);
  }
  ASSERT_EQ(write_reel_header(s), 0);
  VFclose(s);
}

void write_targa(const std::string& path, int w, int h, const colour& c) {
  ImageBounds b{0, static_cast<std::int16_t>(w), 0, static_cast<std::int16_t>(h)};
  ImageObject* image = CreateImageObject("frame", &b);
  ChannelObject* rgba = CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr);
  image->methods->AddChannel(image, rgba);
  const std::vector<std::uint8_t> px = solid(w, h, c);
  for (int y = 0; y < h; ++y)
    rgba->methods->PutLine(rgba, y, px.data() + static_cast<std::size_t>(y) * w * 4, ImageBounds{0, b.width, 0, 1});
  EXPECT_NE(writeAlienImage(path.c_str(), kImageTga, image), 0) << path;
  destroyImageObject(image);
}

colour pixel_of(const player::frame& f, int x, int y) {
  const std::uint8_t* p = &f.pixels[(static_cast<std::size_t>(y) * f.width + x) * 4];
  return {p[3], p[2], p[1]};
}

TEST(Player, AReelOfFramesReadsBackFrameForFrame) {
  scratch s;
  const std::string reel = s.dir + "/title.reel";
  write_reel(reel, 16, 12, kColours, {2});
  std::string error;
  auto frames = player::open_frames(reel, &error);
  ASSERT_TRUE(frames) << error;
  EXPECT_EQ(frames->count(), 4);
  EXPECT_EQ(frames->width(), 16);
  EXPECT_EQ(frames->height(), 12);
  EXPECT_EQ(frames->rate(), 30);
  player::frame f;
  for (int n : {3, 0, 1}) {  // out of order: each frame is found by the table
    ASSERT_TRUE(frames->read(n, &f)) << n;
    EXPECT_EQ(pixel_of(f, 0, 0), kColours[static_cast<std::size_t>(n)]) << n;
    EXPECT_EQ(pixel_of(f, 15, 11), kColours[static_cast<std::size_t>(n)]) << n;
  }
  EXPECT_FALSE(frames->read(2, &f)) << "a frame the reel never recorded";
  EXPECT_FALSE(frames->read(4, &f));
  EXPECT_FALSE(frames->read(-1, &f));
}

TEST(Player, ANumberedSetCountsUpFromTheGivenFileUntilOneIsMissing) {
  scratch s;
  for (int n : {7, 8, 9, 11}) {
    char name[64];
    std::snprintf(name, sizeof name, "/shot.%04d.tga", n);
    write_targa(s.dir + name, 6, 4, kColours[static_cast<std::size_t>(n % 4)]);
  }
  EXPECT_EQ(player::numbered_files(s.dir + "/shot.0007.tga"),
            (std::vector<std::string>{s.dir + "/shot.0007.tga", s.dir + "/shot.0008.tga", s.dir + "/shot.0009.tga"}));
  EXPECT_EQ(player::numbered_files(s.dir + "/shot.0011.tga").size(), 1u);
  // Digits in the folder's name are not the frame number.
  EXPECT_EQ(player::numbered_files("/tmp/take2/still.tga"), std::vector<std::string>{"/tmp/take2/still.tga"});

  std::string error;
  auto frames = player::open_frames(s.dir + "/shot.0008.tga", &error);
  ASSERT_TRUE(frames) << error;
  EXPECT_EQ(frames->count(), 2);
  EXPECT_EQ(frames->rate(), 0);
  player::frame f;
  ASSERT_TRUE(frames->read(1, &f));
  EXPECT_EQ(f.width, 6);
  EXPECT_EQ(pixel_of(f, 5, 3), kColours[1]);

  // Neither a reel nor an image, and no file at all.
  golden::spit(s.dir + "/notes.txt", "not a picture\n");
  EXPECT_FALSE(player::open_frames(s.dir + "/notes.txt", &error));
  EXPECT_NE(error.find("Neither a reel nor an image file"), std::string::npos);
  EXPECT_FALSE(player::open_frames(s.dir + "/gone.reel", &error));
  // A reel cut inside its offset table is refused whole.
  write_reel(s.dir + "/cut.reel", 8, 8, kColours);
  std::filesystem::resize_file(s.dir + "/cut.reel", 30);
  EXPECT_FALSE(player::open_frames(s.dir + "/cut.reel", &error));
}

// A frame whose file was cut short is not shown, is said once, and is not
// read again on every pass of the loop.
TEST(Player, AFrameThatCannotBeReadIsSaidOnceAndSkipped) {
  scratch s;
  for (int n : {1, 2, 3}) write_targa(s.dir + "/cut." + std::to_string(n) + ".tga", 24, 16, kColours[std::size_t(n)]);
  const std::string broken = s.dir + "/cut.2.tga";
  std::filesystem::resize_file(broken, std::filesystem::file_size(broken) / 2);
  std::string error;
  auto frames = player::open_frames(s.dir + "/cut.1.tga", &error);
  ASSERT_TRUE(frames) << error;
  ASSERT_EQ(frames->count(), 3);
  player::frame f;
  testing::internal::CaptureStderr();
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_FALSE(frames->read(1, &f));
    ASSERT_TRUE(frames->read(2, &f));
    EXPECT_EQ(pixel_of(f, 0, 0), kColours[3]);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(broken), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// The program, headless: how many frames it showed and the last screen.
struct played {
  int status = -1;
  std::string printed;
  std::vector<std::uint8_t> shot;
  int w = 0, h = 0;
  double seconds = 0;
};

played play(const scratch& s, std::vector<std::string> args) {
  played p;
  const std::string out = s.dir + "/printed.txt", png = s.dir + "/shot.png";
  std::remove(png.c_str());
  args.insert(args.begin(), {ORVANE_BIN_DIR "/orvane_player", "-snapshot", png});
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = outside::spawn(args, out.c_str());
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) p.status = WEXITSTATUS(status);
  p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  p.printed = golden::slurp(out);
  outside::read_rgb(png, &p.w, &p.h, &p.shot);
  return p;
}

TEST(Player, TheProgramPlaysReelsAndSetsAtTheGivenRate) {
  setenv("ORVANE_DISPLAY", "headless", 1);
  scratch s;
  write_reel(s.dir + "/title.reel", 16, 12, {kColours[0], kColours[1], kColours[2]});
  // Frames go round: the sixth shown is frame 2 again.
  played p = play(s, {"-frames", "6", "-rate", "20", s.dir + "/title.reel"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.printed, "played 6 frames\n");
  ASSERT_EQ(p.w, 16);
  ASSERT_EQ(p.h, 12);
  // Every pixel is the frame's: the pointer is no part of the snapshot.
  std::size_t others = 0;
  for (std::size_t i = 0; i + 2 < p.shot.size(); i += 3)
    others += colour{p.shot[i], p.shot[i + 1], p.shot[i + 2]} != kColours[2];
  EXPECT_EQ(others, 0u) << "pixels of the snapshot that are not the last frame's";
  EXPECT_GE(p.seconds, 0.25) << "six frames at 20 a second";

  // Without a count a headless run plays the set once through.
  for (int n = 1; n <= 3; ++n) write_targa(s.dir + "/f" + std::to_string(n) + ".tga", 8, 8, kColours[n]);
  p = play(s, {s.dir + "/f1.tga"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.printed, "played 3 frames\n");
  ASSERT_EQ(p.w, 8);
  EXPECT_EQ((colour{p.shot[0], p.shot[1], p.shot[2]}), kColours[3]);

  // Nothing to play, or words it does not know: a failure status.
  EXPECT_EQ(play(s, {s.dir + "/none.reel"}).status, 1);
  EXPECT_EQ(play(s, {"-rate", "0", s.dir + "/f1.tga"}).status, 2);
  EXPECT_EQ(play(s, {"-loud", s.dir + "/f1.tga"}).status, 2);
}

}  // namespace
