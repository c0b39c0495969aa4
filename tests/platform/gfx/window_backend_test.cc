// The window backend checked from outside: under a virtual X server the SDL2
// window shows the screen, an X screen grab by another program must equal the
// layer's own snapshot pixel for pixel.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/screen/screen.h"
#include "support/outside_run.h"
#include "support/temp_folder.h"

namespace {

using outside::find_program;
using outside::read_rgb;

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
  outside::x_server server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  const std::string name = server.display;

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
  // A folder of this run's own: concurrent runs never share the pictures.
  const std::string dir = orvane::support::make_temp_folder("gfx_backend");
  ASSERT_FALSE(dir.empty());
  std::string ours = dir + "/snapshot.png", theirs = dir + "/grab.png";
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
    ASSERT_EQ(outside::run({import_path, "-display", name, "-window", "root", theirs}), 0) << "import failed";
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
  std::filesystem::remove_all(dir);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// SDL's session-bus connection leaves one block behind in libdbus.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
