// The demo program's headless screenshot shows its two windows.

#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_folder.h"

extern char** environ;

namespace {

// Runs the built demo as a separate process, which writes a PNG to the path it is given, then
// samples single pixels of that picture.
TEST(GfxDemo, HeadlessScreenshotShowsBothWindows) {
  // Programs are built into bin/ beside the tests' folder.
  const char* bin = std::getenv("ORVANE_BIN_DIR");
  std::string dir;
  if (bin && *bin) {
    dir = bin;
  } else {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
      // readlink adds no terminating zero, so the string is built from the returned length.
      std::string exe(self, static_cast<std::size_t>(n));
      dir = exe.substr(0, exe.rfind('/')) + "/../bin";
    }
  }
  std::string demo = dir + "/gfx_demo";
  // A missing program skips the test, so the tests can be built without the demo.
  if (access(demo.c_str(), X_OK) != 0) GTEST_SKIP() << "gfx_demo is not built";
  const std::string folder = orvane::support::make_temp_folder("gfx-demo");
  ASSERT_FALSE(folder.empty());
  const std::string out = folder + "/demo.png";
  // The child gets this setting through environ, so it must be set before the spawn.
  setenv("ORVANE_DISPLAY", "headless", 1);
  // The list must end in null, and the pointers borrow from demo and out, which outlive the spawn.
  std::vector<char*> argv = {const_cast<char*>(demo.c_str()), const_cast<char*>(out.c_str()), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, demo.c_str(), &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  waitpid(pid, &status, 0);
  // The exit code means something only if the process ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&img, out.c_str()));
  // The format is chosen before the buffer is sized, because PNG_IMAGE_SIZE depends on it: three
  // bytes per pixel here.
  img.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(img));
  ASSERT_TRUE(png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr));
  ASSERT_EQ(img.width, 1280u);
  ASSERT_EQ(img.height, 1024u);
  // Screen y runs upwards; PNG rows run downwards.
  auto at = [&](int x, int y) {
    // For example, (50, 50) is in PNG row 973, so its red byte is at (973 * 1280 + 50) * 3 =
    // 3736470.
    const unsigned char* p = &rgb[(static_cast<std::size_t>(1023 - y) * 1280 + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(at(50, 50), (std::vector<int>{58, 64, 72}));      // desktop
  EXPECT_EQ(at(104, 600), (std::vector<int>{255, 255, 255}));  // frame drawn into both buffers
  EXPECT_EQ(at(300, 650), (std::vector<int>{0, 255, 255}));    // overlay disc over the strip
  EXPECT_EQ(at(565, 305), (std::vector<int>{0x30, 0x30, 0x40}));  // second window's clear colour
  EXPECT_NE(at(300, 810), at(50, 50));                         // first window's title bar
  png_image_free(&img);
  // rmdir takes only an empty folder, so the picture goes first.
  std::remove(out.c_str());
  rmdir(folder.c_str());
}

}  // namespace
