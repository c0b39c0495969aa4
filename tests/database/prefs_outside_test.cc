// The preferences file against a reader and writer written apart from the
// program, from the line formats alone: it parses what we save, and what it
// bends or breaks loads here without a crash and with its report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gl.h"
#include "database/prefs_fixture.h"
#include "database/video_setup.h"
#include "render_output/warp_image.h"
#include "support/outside_run.h"
#include "widgets/classes/widgets.h"

namespace prefs_test {
namespace {

const std::string kScript = ORVANE_SOURCE_DIR "/tests/database/outside/prefs_outside.py";

uint32_t packed(int r, int g, int b) {
  uint32_t word = 0;
  return *gl_pack_color(&word, r, g, b);
}

class PrefsOutside : public PrefsFixture {
 protected:
  // The script's exit status; its output in *out.
  int script(const std::vector<std::string>& words, std::string* out) {
    std::vector<std::string> args = {ORVANE_PYTHON, kScript};
    args.insert(args.end(), words.begin(), words.end());
    const std::string where = path("script.out");
    const pid_t pid = outside::spawn(args, where.c_str());
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    if (out) *out = read("script.out");
    return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(PrefsOutside, TheOutsideReaderParsesEverythingWeWrite) {
  upref_color_entry* t = upref_color_table();
  std::string expected;
  for (int i = 0; i < kUprefColors; ++i) {
    t[i].red = static_cast<float>(i / 255.0);
    t[i].green = static_cast<float>((100 + i) / 255.0);
    t[i].blue = static_cast<float>((255 - 3 * i) / 255.0);
    expected += "color " + std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(100 + i) + " " +
                std::to_string(255 - 3 * i) + " " + t[i].name + "\n";
  }
  video_state pal = {25, 1, 1, 0};
  video_menu_set(&pal);
  put_video_state(255, get_video_state());
  expected += "video Video_Frame_Rate 25\nvideo Enumerated_Video_Frame_Rate 1\nvideo Abekas_Mode 1\n"
              "video Field_Dominance 0\n";
  // The choices as a loaded file sets them: quick snapshots, warp check off.
  write("opts.prefs", "end colors\nx\n1\t\t// snapshot bevelling\n0\t\t// renderer bevelling\n"
                      "0\t\t// fast final rendering\n0\t\t// display home view\n0\t\t// check warp mesh\n");
  load_prefs_file(path("opts").c_str());
  expected += "option snapshot_bevelling 1\noption renderer_bevelling 0\noption fast_final_rendering 0\n"
              "option display_home_view 0\noption check_warp_mesh 0\n";
  add_path_to_path_lists("/outside/one");
  for (int i = 0; i < num_quib_paths(); ++i) expected += std::string("path ") + inq_quib_path(i) + "\n";
  for (int i = 0; i < kUprefColors; ++i) {  // the load above took the map's colours
    t[i].red = static_cast<float>(i / 255.0);
    t[i].green = static_cast<float>((100 + i) / 255.0);
    t[i].blue = static_cast<float>((255 - 3 * i) / 255.0);
  }
  ASSERT_EQ(write_prefs_file(path("ours").c_str()), 1);
  std::string out;
  EXPECT_EQ(script({"read", path("ours.prefs")}, &out), 0) << out;
  EXPECT_EQ(out, expected);
}

TEST_F(PrefsOutside, BentAndBrokenFilesLoadWithTheirReports) {
  ASSERT_EQ(script({"variants", home}, nullptr), 0);
  const auto load = [&](const char* name) {
    return said([&] { EXPECT_EQ(load_prefs_file(path(name).c_str()), 1) << name; });
  };
  const auto listed = [](const char* p) {
    for (int i = 0; i < num_quib_paths(); ++i)
      if (std::string(inq_quib_path(i)) == p) return true;
    return false;
  };
  const video_state before = *get_video_state();

  // CRLF: the colours are read, nothing after them, every later line named.
  std::string report = load("crlf");
  EXPECT_EQ(gl_get_color_map_entry(nullptr, upref_color_table()[5].index, nullptr), packed(5, 5, 5));
  EXPECT_EQ(get_video_state()->frame_rate, before.frame_rate);
  EXPECT_FALSE(listed("/crlf"));
  EXPECT_NE(report.find("lines 25-37."), std::string::npos) << report;

  // No video section: the options meet the line before theirs and stay.
  const int16_t snapshot_bevelling = rendering::inq_snapshot_bevelling();
  report = load("novideo");
  EXPECT_EQ(rendering::inq_snapshot_bevelling(), snapshot_bevelling);
  EXPECT_FALSE(listed("/old"));
  EXPECT_EQ(report, "");

  report = load("hugecount");
  EXPECT_TRUE(listed("/huge"));
  EXPECT_NE(report.find("line 36."), std::string::npos) << report;
  report = load("negcount");
  EXPECT_FALSE(listed("/neg"));
  EXPECT_NE(report.find("line 36."), std::string::npos) << report;
  report = load("longline");
  EXPECT_TRUE(listed("/fine"));
  EXPECT_NE(report.find("line 37."), std::string::npos) << report;
  report = load("garbage");
  EXPECT_NE(report.find("Skipped in "), std::string::npos) << report;
}

}  // namespace
}  // namespace prefs_test
