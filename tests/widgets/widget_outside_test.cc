// The widget demo checked from outside: under a virtual X server xdotool
// clicks a switch, drags a slider and types into a field of the SDL window;
// after each step an X screen grab equals the demo's own snapshot, and the
// values the demo prints are the expected ones.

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
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string find_program(const char* name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= p.size();) {
    std::size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string candidate = p.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

pid_t spawn(const std::vector<std::string>& args, const char* out) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out ? out : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

int run(const std::vector<std::string>& args) {
  pid_t pid = spawn(args, nullptr);
  if (pid <= 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool read_rgb(const std::string& path, int* w, int* h, std::vector<std::uint8_t>* rgb) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_RGB;
  rgb->assign(PNG_IMAGE_SIZE(img), 0);
  *w = static_cast<int>(img.width);
  *h = static_cast<int>(img.height);
  const bool ok = png_image_finish_read(&img, nullptr, rgb->data(), 0, nullptr) != 0;
  png_image_free(&img);
  return ok;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct child {
  pid_t pid = -1;
  ~child() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

class WidgetOutside : public testing::Test {
 protected:
  std::string xdotool = find_program("xdotool"), import = find_program("import");
  std::string display, folder, printed;
  int shots = 0;

  // Screen y runs up, X's down.
  std::string x_y(int y) const { return std::to_string(1023 - y); }
  void xdo(const std::vector<std::string>& args) {
    std::vector<std::string> full = {xdotool};
    full.insert(full.end(), args.begin(), args.end());
    ASSERT_EQ(run(full), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  bool wait_printed(const std::string& line, int ms = 8000) {
    for (int waited = 0; waited < ms; waited += 50) {
      if (slurp(printed).find(line + "\n") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The demo's own snapshot and an X grab agree pixel for pixel.
  void check_screen() {
    ++shots;
    xdo({"key", "s"});
    ASSERT_TRUE(wait_printed("shot " + std::to_string(shots))) << slurp(printed);
    const std::string ours = folder + "/shot" + std::to_string(shots) + ".png", theirs = folder + "/grab.png";
    int w1, h1, w2, h2;
    std::vector<std::uint8_t> a, b;
    ASSERT_TRUE(read_rgb(ours, &w1, &h1, &a));
    std::size_t differ = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
      ASSERT_EQ(run({import, "-display", display, "-window", "root", theirs}), 0);
      ASSERT_TRUE(read_rgb(theirs, &w2, &h2, &b));
      ASSERT_EQ(w1, w2);
      ASSERT_EQ(h1, h2);
      differ = 0;
      for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
      if (differ == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(differ, 0u) << "shot " << shots;
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
  }
};

TEST_F(WidgetOutside, ClicksDragsAndTypingReachTheWidgets) {
  const std::string xvfb_path = find_program("Xvfb");
  ASSERT_FALSE(xvfb_path.empty() || import.empty() || xdotool.empty()) << "needs Xvfb, ImageMagick and xdotool";
  const int number = 500 + static_cast<int>(getpid() % 400);
  display = ":" + std::to_string(number);
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
  child server;
  server.pid = spawn({xvfb_path, display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, nullptr);
  ASSERT_GT(server.pid, 0);
  struct stat st;
  for (int i = 0; i < 200 && stat(socket.c_str(), &st) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_EQ(stat(socket.c_str(), &st), 0) << "Xvfb did not start";

  char dir[] = "/tmp/orvane_outside_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  folder = dir;
  printed = folder + "/printed.txt";
  setenv("DISPLAY", display.c_str(), 1);
  setenv("ORVANE_DISPLAY", "window", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("ICON_DIR", ORVANE_TEST_ICON_DIR, 1);
  child demo;
  demo.pid = spawn({ORVANE_BIN_DIR "/widget_demo", "-shots", folder}, printed.c_str());
  ASSERT_GT(demo.pid, 0);
  // Input sent before the windows are up is lost: wait for them.
  ASSERT_TRUE(wait_printed("ready", 20000)) << "the demo did not start";
  std::this_thread::sleep_for(std::chrono::seconds(2));
  bool up = false;
  for (int i = 0; i < 20 && !up; ++i) {
    run({xdotool, "mousemove", "600", x_y(500), "key", "h"});
    up = wait_printed("alias h", 500);
  }
  ASSERT_TRUE(up) << "the demo takes no keys";
  check_screen();

  xdo({"mousemove", "278", x_y(560)});
  xdo({"mousemove", "280", x_y(560), "click", "1"});
  EXPECT_TRUE(wait_printed("switch on"));
  check_screen();

  xdo({"mousemove", "198", x_y(455)});
  xdo({"mousemove", "200", x_y(455), "mousedown", "1"});
  xdo({"mousemove", "300", x_y(455)});
  xdo({"mouseup", "1"});
  EXPECT_TRUE(wait_printed("slider 3.54"));
  EXPECT_TRUE(wait_printed("slider 7.71"));
  check_screen();

  xdo({"mousemove", "448", x_y(318)});
  xdo({"mousemove", "450", x_y(318), "click", "1"});
  xdo({"key", "x"});
  xdo({"key", "y"});
  xdo({"key", "Return"});
  EXPECT_TRUE(wait_printed("edit string Helloxy"));
  check_screen();

  xdo({"key", "q"});
  int status = 0;
  for (int i = 0; i < 100 && waitpid(demo.pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  demo.pid = -1;
  EXPECT_TRUE(wait_printed("quit"));
  std::remove(printed.c_str());
  rmdir(dir);
}

}  // namespace
