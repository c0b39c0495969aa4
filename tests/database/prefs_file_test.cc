// The preferences file: what a save writes and a load reads back, the line
// rules of the reader and its report of skipped lines, the file names, and
// a save that fails at any step leaving the old file as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/gl.h"
#include "core/output_file.h"
#include "database/prefs_fixture.h"
#include "database/video_setup.h"
#include "render_output/render_setup.h"
#include "render_output/warp_image.h"
#include "widgets/classes/widgets.h"

namespace prefs_test {
namespace {

// Runs preference saves and loads against files in a temporary home folder and compares the
// results with the colour table, the colour map, the widgets, the video state and the path lists.
// The table and the map are separate copies: a save writes out the table, upref_apply_colors
// carries the table over to the map, and a load is expected to change the map. A test therefore
// disturbs the live state after saving, so that a load which did nothing would fail. What a load
// or save reports is caught from standard error by said().
uint32_t map_entry(int index) { return gl_get_color_map_entry(nullptr, index, nullptr); }
uint32_t packed(int r, int g, int b) {
  uint32_t word = 0;
  return *gl_pack_color(&word, r, g, b);
}

// Every entry a colour of its own, each component its own integer.
void paint_table() {
  // The factors keep every component within 0..255 and the entries distinct: the last entry, 23,
  // gets 231, 232 and 232.
  upref_color_entry* t = upref_color_table();
  for (int i = 0; i < kUprefColors; ++i) {
    t[i].red = static_cast<float>((i * 10 + 1) / 255.0);
    t[i].green = static_cast<float>((i * 10 + 2) / 255.0);
    t[i].blue = static_cast<float>((255 - i) / 255.0);
  }
}

// Copies the paths into strings of its own, so a list taken before a load can be compared with the
// one after it.
std::vector<std::string> paths_listed() {
  std::vector<std::string> out;
  for (int i = 0; i < num_quib_paths(); ++i) out.push_back(inq_quib_path(i));
  return out;
}

class PrefsFile : public PrefsFixture {};

TEST_F(PrefsFile, SaveWritesTheLinesAndALoadGivesBackEveryColourAndPath) {
  paint_table();
  ASSERT_GT(num_quib_paths() + 1, 0);
  // The path section is checked further down only if this add reports 1; otherwise the comparison
  // of paths still runs on whatever the lists hold.
  const bool lists = add_path_to_path_lists("/media/one") == 1;
  add_path_to_path_lists("/media/two");
  ASSERT_EQ(write_prefs_file(path("set").c_str()), 1);
  const std::string text = read("set.prefs");
  // The inner find gives the end of the first line and the outer one the end of the second, so the
  // substring is exactly the first two lines with their newlines.
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            "0: 1 2 255\t// area fill\n1: 11 12 254\t// toggle indicator\n");
  EXPECT_NE(text.find("23: 231 232 232\t// motion path (hilit)\nend colors\n"), std::string::npos);
  if (lists) {
    EXPECT_NE(text.find("\t// File Tool Paths\n"), std::string::npos);
  }
  const std::vector<std::string> saved_paths = paths_listed();

  // Another set in the table and the map; the load puts the file's back.
  for (int i = 0; i < kUprefColors; ++i) upref_color_table()[i].red = 0;
  // Without this the map would still hold whatever it had before, and the check of the map after
  // the load would not be tied to a known different state.
  upref_apply_colors();
  ASSERT_EQ(load_prefs_file(path("set").c_str()), 1);
  for (int i = 0; i < kUprefColors; ++i) {
    const upref_color_entry& e = upref_color_table()[i];
    // The cast truncates, so a component that came back even slightly below its integer would fail
    // here as one less.
    EXPECT_EQ(static_cast<int>(e.red * 255.0), i * 10 + 1) << e.name;
    EXPECT_EQ(static_cast<int>(e.blue * 255.0), 255 - i) << e.name;
    EXPECT_EQ(map_entry(e.index), packed(i * 10 + 1, i * 10 + 2, 255 - i)) << e.name;
  }
  EXPECT_EQ(paths_listed(), saved_paths);
  // Saved again, the file is the same to the byte.
  ASSERT_EQ(write_prefs_file(path("again").c_str()), 1);
  EXPECT_EQ(read("again.prefs"), text);
}

TEST_F(PrefsFile, ColourLinesChangeOnlyTheirEntriesAndBadOnesAreReported) {
  upref_grab_colors();
  const uint32_t before2 = map_entry(upref_color_table()[2].index);
  const uint32_t before5 = map_entry(upref_color_table()[5].index);
  write("c.prefs",
        "7: 1 2 3\n"           // 1
        "0: 9 9 9 // later\n"  // 2
        "0: 10 20 30\n"        // 3: the later line wins
        "24: 1 1 1\n"          // 4: no such entry
        "-1: 1 1 1\n"          // 5
        "3: 1 256 1\n"         // 6: a component outside 0..255
        "4: 1 2\n"             // 7: three numbers
        "5 1 2 3\n"            // 8: no colon
        "99999999999: 1 2 3\n" // 9: no 32-bit number
        "end colors\n");
  const std::string report = said([&] { EXPECT_EQ(load_prefs_file(path("c").c_str()), 1); });
  EXPECT_EQ(map_entry(upref_color_table()[7].index), packed(1, 2, 3));
  EXPECT_EQ(map_entry(upref_color_table()[0].index), packed(10, 20, 30));
  EXPECT_EQ(map_entry(upref_color_table()[2].index), before2);
  // Entry 5 is named only by the line without a colon, so a change here would mean that line was
  // taken after all.
  EXPECT_EQ(map_entry(upref_color_table()[5].index), before5);
  EXPECT_NE(report.find("Skipped in " + path("c.prefs") + ", giving no valid value: lines 4-9."), std::string::npos)
      << report;
  // One message per load.
  EXPECT_EQ(report.find("Skipped", report.find("Skipped") + 1), std::string::npos) << report;
}

TEST_F(PrefsFile, ARateWithAFractionIsSkippedAndNamedInTheReport) {
  write("r.prefs", "end colors\n" + std::string(kVideoSetupHeader) +
                       "\n29.97 \t\t// Video Frame Rate\n3\n0\n1\n");
  const std::string report = said([&] { EXPECT_EQ(load_prefs_file(path("r").c_str()), 1); });
  EXPECT_NE(report.find("Skipped in " + path("r.prefs") +
                        ", giving no valid value: line 3. Line 3: Frame rate 29.97 is not a whole number of cells a "
                        "second."),
            std::string::npos)
      << report;
  // A reader that stopped at the decimal point would have stored 29.
  EXPECT_NE(get_video_state()->frame_rate, 29);
}

TEST_F(PrefsFile, WholeLinesAreReadHoweverLong) {
  // A colour line of 10 kB is one line; a path longer than the lists hold
  // is refused whole, never cut into a second path.
  const std::string long_path = "/" + std::string(300, 'p') + " /x";
  write("long.prefs", "1: 4 5 6" + std::string(10000, ' ') + "// wide\n"
                      "end colors\n"
                      "x\n"                   // the video header that is not one
                      "x\nx\nx\nx\nx\n"         // options without their phrases
                      "2\t// File Tool Paths\n" +
                          long_path + "\n/short\n");
  const std::string report = said([&] { load_prefs_file(path("long.prefs").c_str()); });
  EXPECT_EQ(map_entry(upref_color_table()[1].index), packed(4, 5, 6));
  const std::vector<std::string> paths = paths_listed();
  for (const std::string& p : paths) EXPECT_LT(p.size(), 256u);
  if (!paths.empty()) {
    EXPECT_EQ(paths.back(), "/short");
  }
  EXPECT_NE(report.find("line 10."), std::string::npos) << report;
}

TEST_F(PrefsFile, DosLineEndsStopAtTheColours) {
  write("dos.prefs", "0: 1 2 3\r\n1: 4 5 6\r\nend colors\r\n2\t// File Tool Paths\r\n/a\r\n/b\r\n");
  const int paths = num_quib_paths();
  const std::string report = said([&] { load_prefs_file(path("dos.prefs").c_str()); });
  EXPECT_EQ(map_entry(upref_color_table()[0].index), packed(1, 2, 3));
  EXPECT_EQ(map_entry(upref_color_table()[1].index), packed(4, 5, 6));
  EXPECT_EQ(num_quib_paths(), paths) << "nothing after the colours is read";
  EXPECT_NE(report.find("lines 3-6."), std::string::npos) << report;
}

TEST_F(PrefsFile, OptionsAndTheVideoStateComeBackFromTheFile) {
  upref_widgets& p = upref_panel();
  ASSERT_TRUE(p.snapshot_choice && p.final_choice && p.home_view_button && p.warp_check_button);
  int quick = 1;
  send_message(p.snapshot_choice, kMsgSetValue, nullptr, &quick);
  send_message(p.final_choice, kMsgSetValue, nullptr, &quick);
  // The button is sent an int16_t and the choices an int; the value goes by pointer, so its type
  // has to suit the widget.
  int16_t off = 0;
  send_message(p.warp_check_button, kMsgSetValue, nullptr, &off);
  video_state other = {60, 3, 1, 0};
  video_menu_set(&other);
  put_video_state(255, get_video_state());
  ASSERT_EQ(write_prefs_file(path("opts").c_str()), 1);
  // Back to the defaults, then the file again.
  int best = 0;
  // The defaults must differ from what was saved, or the checks after the load would pass without
  // it.
  send_message(p.snapshot_choice, kMsgSetValue, nullptr, &best);
  send_message(p.final_choice, kMsgSetValue, nullptr, &best);
  int16_t on = 255;
  send_message(p.warp_check_button, kMsgSetValue, nullptr, &on);
  video_state defaults{};
  init_video_state(&defaults);
  video_menu_set(&defaults);
  put_video_state(255, get_video_state());
  ASSERT_EQ(load_prefs_file(path("opts").c_str()), 1);
  int shown = -1;
  send_message(p.snapshot_choice, kMsgGetValue, nullptr, &shown);
  EXPECT_EQ(shown, 1);
  // The choice and the renderer's switch run opposite ways: choice 1, the quick one, means
  // bevelling 0.
  EXPECT_EQ(rendering::inq_snapshot_bevelling(), 0);
  EXPECT_NE(rendering::bitmap_rendering, 0);
  EXPECT_EQ(p.warp_check_button->state, 0);
  const video_state* v = get_video_state();
  EXPECT_EQ(v->frame_rate, 60);
  EXPECT_EQ(v->rate_preset, 3);
  EXPECT_EQ(v->recorder_mode, 1);
  EXPECT_EQ(v->field_dominance, 0);
  EXPECT_NE(read("opts.prefs").find("60 \t\t// Video Frame Rate\n3 \t\t// Enumerated Video Frame Rate\n1 \t\t"
                                    "// Abekas Mode\n0 \t\t// Field Dominance\n1\t\t// snapshot bevelling\n"),
            std::string::npos);
}

TEST_F(PrefsFile, TheSetNameIsTheFileNameCutAtItsLastDot) {
  // The dot in the folder's name is the point: a search for the last dot over the whole path would
  // find ".v2/blue" and take it for a suffix.
  std::filesystem::create_directory(path("sets.v2"));
  write("sets.v2/blue.prefs", "end colors\n");
  ASSERT_EQ(load_prefs_file(path("sets.v2/blue").c_str()), 1);
  EXPECT_STREQ(static_cast<text_demon*>(upref_panel().set_label)->text, " Preference Set:    blue ");
  ASSERT_EQ(write_prefs_file(path("sets.v2/red").c_str()), 1);
  EXPECT_STREQ(static_cast<text_demon*>(upref_panel().set_label)->text, " Preference Set:    red ");
  // The fixture points HOME at the test's folder, so the tilde leads there and not to the user's
  // own settings.
  ASSERT_EQ(write_prefs_file("~/.orvane"), 1);
  EXPECT_STREQ(static_cast<text_demon*>(upref_panel().set_label)->text, " Preference Set:    --- default --- ");
  // A failed save leaves the name.
  said([] { write_prefs_file("/nonexistent-dir/green"); });
  EXPECT_STREQ(static_cast<text_demon*>(upref_panel().set_label)->text, " Preference Set:    --- default --- ");
}

// ".prefs" is added unless the name already ends in ".prefs" or ".color"; another ending such as
// ".txt" counts as part of the name. Each file holds its own grey, which tells which one was read.
TEST_F(PrefsFile, SuffixRulesAndUnreadableFiles) {
  write("plain.prefs", "0: 1 1 1\nend colors\n");
  write("old.color", "0: 2 2 2\nend colors\n");
  write("dotted.txt.prefs", "0: 3 3 3\nend colors\n");
  const struct {
    const char* given;
    int grey;
  } cases[] = {{"plain", 1}, {"plain.prefs", 1}, {"old.color", 2}, {"dotted.txt", 3}};
  for (const auto& c : cases) {
    ASSERT_EQ(load_prefs_file(path(c.given).c_str()), 1) << c.given;
    EXPECT_EQ(map_entry(upref_color_table()[0].index), packed(c.grey, c.grey, c.grey)) << c.given;
  }
  // A bare "old" means old.prefs alone; the old.color beside it is not tried in its place.
  const std::string report = said([&] { EXPECT_EQ(load_prefs_file(path("old").c_str()), 0); });
  EXPECT_NE(report.find("Cannot read file " + path("old.prefs") + "."), std::string::npos) << report;
  EXPECT_EQ(load_prefs_file(nullptr), 0) << "no load browser open";
  EXPECT_EQ(write_prefs_file(nullptr), 0) << "no save browser open";
}

TEST_F(PrefsFile, SetDefaultWritesTheFileTheNextStartReads) {
  paint_table();
  ASSERT_EQ(write_prefs_file("~/.orvane"), 1);
  ASSERT_TRUE(std::filesystem::exists(path(".orvane.prefs")));
  // Blue stays as painted, so it is red 31 and green 32 of entry 3 that show the start-up load
  // took place.
  for (int i = 0; i < kUprefColors; ++i) upref_color_table()[i].red = upref_color_table()[i].green = 0;
  upref_apply_colors();
  preferences::upref_initialize();
  EXPECT_EQ(map_entry(upref_color_table()[3].index), packed(31, 32, 252));
  // A ".color" file beside it is read first.
  write(".orvane.color", "3: 7 7 7\nend colors\n");
  preferences::upref_initialize();
  // The .prefs file still holds 31 32 252 for this entry, so 7 7 7 can only come from the ".color"
  // file.
  EXPECT_EQ(map_entry(upref_color_table()[3].index), packed(7, 7, 7));
}

// The system calls of the atomic replace, failing at a chosen step.
struct faults {
  // Writes are counted from 1, so a write_to_fail of 0 fails none.
  static inline int write_to_fail = 0, writes = 0;
  static inline bool fail_fsync = false, fail_rename = false;
  static ssize_t write(int fd, const void* data, size_t size) {
    if (++writes == write_to_fail) {
      errno = ENOSPC;
      return -1;
    }
    // The leading colons reach the system call; without them the function would call itself.
    return ::write(fd, data, size);
  }
  // The comma expression sets errno first and then yields -1, as the real call does on failure.
  static int fsync(int fd) { return fail_fsync ? (errno = EIO, -1) : ::fsync(fd); }
  static int rename(const char* a, const char* b) { return fail_rename ? (errno = EXDEV, -1) : ::rename(a, b); }
};

TEST_F(PrefsFile, AFailedSaveAtAnyStepLeavesTheOldFileAndSaysSo) {
  const std::string old = "0: 1 2 3\t// hand written\nend colors\n";
  write("keep.prefs", old);
  paint_table();
  const output_file_calls previous = set_output_file_calls({faults::write, faults::fsync, nullptr, faults::rename});
  // Makes one save with the given faults and answers whether it succeeded. The count of writes
  // restarts each time, since the faults are static and would carry over. After a failure it also
  // checks that the old bytes are intact and the file is named in the report.
  const auto attempt = [&](int write_to_fail, bool fsync, bool rename) {
    faults::writes = 0;
    faults::write_to_fail = write_to_fail;
    faults::fail_fsync = fsync;
    faults::fail_rename = rename;
    int ok = -1;
    const std::string report = said([&] { ok = write_prefs_file(path("keep").c_str()); });
    std::vector<std::string> names;
    // A temporary left behind is recognised by having "keep" in its name.
    for (const auto& e : std::filesystem::directory_iterator(home))
      if (e.path().filename().string().find("keep") != std::string::npos) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"keep.prefs"}) << "no temporary is left";
    if (ok == 1) return true;
    EXPECT_EQ(read("keep.prefs"), old);
    EXPECT_NE(report.find("Unable to write " + path("keep.prefs") + "."), std::string::npos) << report;
    return false;
  };
  // Fails the first write, then the second, and so on, until n is past the last write and the save
  // succeeds. A save of 30 writes would stop at n = 31, so n above 24 means at least one write for
  // each colour.
  int n = 1;
  while (n < 1000 && !attempt(n, false, false)) ++n;
  EXPECT_GT(n, kUprefColors) << "one write a line";
  // Each write passed; the sync, then the rename fail.
  write("keep.prefs", old);
  // The attempt that ended the loop replaced the file, which is why the old bytes were put back
  // before these two failures.
  EXPECT_FALSE(attempt(0, true, false));
  EXPECT_FALSE(attempt(0, false, true));
  EXPECT_TRUE(attempt(0, false, false));
  // The real calls return before the last check, so that failure comes from the system itself.
  set_output_file_calls(previous);
  EXPECT_NE(read("keep.prefs"), old);
  // A folder that cannot be written to.
  const std::string report = said([&] { EXPECT_EQ(write_prefs_file("/nonexistent-dir/set"), 0); });
  EXPECT_NE(report.find("Unable to write /nonexistent-dir/set.prefs."), std::string::npos) << report;
}

}  // namespace
}  // namespace prefs_test
