// The window backend checked from outside: under a virtual X server the SDL2
// window shows the screen, an X screen grab by another program must equal the
// layer's own snapshot pixel for pixel.

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/screen/screen.h"

extern char** environ;

namespace {

bool executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

std::string find_program(const char* name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= p.size()) {
    std::size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string candidate = p.substr(start, end - start) + "/" + name;
    if (executable(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

pid_t spawn(const std::vector<std::string>& args, bool quiet) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (quiet) {
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

bool read_rgb(const std::string& path, int* w, int* h, std::vector<std::uint8_t>* rgb) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_RGB;
  rgb->assign(PNG_IMAGE_SIZE(img), 0);
  *w = static_cast<int>(img.width);
  *h = static_cast<int>(img.height);
  bool ok = png_image_finish_read(&img, nullptr, rgb->data(), 0, nullptr) != 0;
  png_image_free(&img);
  return ok;
}

struct xvfb {
  pid_t pid = -1;
  ~xvfb() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

void draw_picture() {
  gfx::prefposition(100, 339, 600, 799);
  int a = gfx::winopen("outside check");
  gfx::RGBmode();
  gfx::doublebuffer();
  gfx::overlay(2);
  gfx::gconfig();
  gfx::cpack(0xff2080f0u);
  gfx::clear();
  gfx::cpack(0xff00ff00u);
  gfx::rectfi(10, 10, 60, 40);
  const float c0[3] = {1, 0, 0}, c1[3] = {0, 0, 1};
  gfx::bgnpolygon();
  const float v[3][2] = {{80, 20}, {220, 40}, {150, 180}};
  gfx::c3f(c0);
  gfx::v2f(v[0]);
  gfx::c3f(c1);
  gfx::v2f(v[1]);
  gfx::v2f(v[2]);
  gfx::endpolygon();
  gfx::swapbuffers();
  gfx::drawmode(gfx::OVERDRAW);
  gfx::mapcolor(1, 255, 255, 255);
  gfx::color(1);
  gfx::recti(5, 5, 230, 190);
  gfx::drawmode(gfx::NORMALDRAW);
  gfx::prefposition(700, 899, 200, 299);
  gfx::noborder();
  gfx::winopen(nullptr);
  gfx::cpack(0xff3333ccu);
  gfx::clear();
  gfx::winset(a);
}

TEST(WindowBackend, XScreenGrabMatchesTheSnapshot) {
  std::string xvfb_path = find_program("Xvfb"), import_path = find_program("import");
  if (xvfb_path.empty() || import_path.empty()) GTEST_SKIP() << "needs Xvfb and ImageMagick's import";
  int display = 100 + static_cast<int>(getpid() % 400);
  // Appended rather than added: GCC 12 warns falsely about operator+ here.
  std::string name = ":";
  name += std::to_string(display);
  std::string socket = "/tmp/.X11-unix/X";
  socket += std::to_string(display);
  xvfb server;
  server.pid = spawn({xvfb_path, name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, true);
  ASSERT_GT(server.pid, 0);
  struct stat st;
  for (int i = 0; i < 200 && stat(socket.c_str(), &st) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_EQ(stat(socket.c_str(), &st), 0) << "Xvfb did not start";

  setenv("DISPLAY", name.c_str(), 1);
  setenv("ORVANE_DISPLAY", "window", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);  // no GL driver is loaded and unloaded
  setenv("SDL_VIDEO_ALLOW_SCREENSAVER", "1", 1);
  gfx::reset();
  gfx::settings() = gfx::config{};
  gfx::init();
  ASSERT_FALSE(gfx::headless()) << "the window backend did not start";
  draw_picture();
  // Let the window appear, then show the final picture.
  for (int i = 0; i < 20; ++i) {
    screen::poll(10);
    screen::present();
  }
  std::string dir = testing::TempDir();
  std::string ours = dir + "gfx_backend_snapshot.png", theirs = dir + "gfx_backend_grab.png";
  ASSERT_EQ(gfx::screen_snapshot(ours.c_str()), 255);
  int w1, h1, w2, h2;
  std::vector<std::uint8_t> a, b;
  ASSERT_TRUE(read_rgb(ours, &w1, &h1, &a));
  // The X server shows the window a little later on a loaded machine: grab
  // again for a while before calling a difference real.
  std::size_t differ = 0, first = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    screen::present();
    screen::poll(50);
    pid_t grab = spawn({import_path, "-display", name, "-window", "root", theirs}, true);
    ASSERT_GT(grab, 0);
    int status = 0;
    waitpid(grab, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "import failed";
    ASSERT_TRUE(read_rgb(theirs, &w2, &h2, &b));
    ASSERT_EQ(w1, w2);
    ASSERT_EQ(h1, h2);
    differ = 0;
    first = a.size();
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) {
        ++differ;
        if (first == a.size()) first = i;
      }
    if (differ == 0) break;
  }
  gfx::reset();
  EXPECT_EQ(differ, 0u) << "first difference at pixel " << (first / 3) % w1 << "," << (first / 3) / w1;
  std::remove(ours.c_str());
  std::remove(theirs.c_str());
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// SDL's session-bus connection leaves one block behind in libdbus.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
