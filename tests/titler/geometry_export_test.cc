/*
 * Exports typed titles through the titler's export window and checks what the conversion script
 * received, what landed on disk, what was said on stderr and whether the window closed. The
 * fixture puts a fresh scripts folder first on PATH, so a test can swap a converter for a small
 * shell script that records, fails or dies. The window, export settings and format table are
 * program globals, so SetUp starts the titler before it looks up the window. The two plain tests
 * at the end cover suffix cutting and script lookup without the fixture.
 */
#include "titler/editor/geometry_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/generic_demon.h"
#include "titler/editor/keystrokes.h"
#include "titler/startup_fixture.h"
#include "titler/tools/surface_editors.h"
#include "support/golden_files.h"
#include "support/outside_run.h"
#include "support/temp_folder.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/tools/tools.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using startup_test::start_titler;

std::string slurp(const fs::path& p) { return golden::slurp(p.string()); }

// These values index export_formats, so their order has to match the rows of that table.
enum format_row { kWavefront, kAlias, kSoftImage, kVertigo, kAscii };

class GeometryExport : public testing::Test {
 protected:
  fs::path dir;
  fs::path scripts;  // fake converters, first on the search path
  // TearDown takes an empty value as the sign that SetUp stopped before it changed PATH, and then
  // leaves everything alone.
  std::string saved_path;
  demon* window = nullptr;

  void SetUp() override {
    // A skip or a failed assertion returns from SetUp at once. The test body is then left out, but
    // TearDown still runs.
    if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "no built fonts";
    ASSERT_EQ(start_titler(), 0);
    setQuibBatchMode();
    window = export_browser ? export_browser->parent : nullptr;
    ASSERT_NE(window, nullptr);
    dir = orvane::support::make_temp_folder("orvane-export");
    ASSERT_FALSE(dir.empty());
    scripts = dir / "scripts";
    fs::create_directory(scripts);
    const char* path = std::getenv("PATH");
    saved_path = path ? path : "/usr/bin:/bin";
    // The old path stays at the end so that the scripts still find cat and other tools.
    // ORVANE_BIN_DIR is joined to its neighbours as a string literal, so it has to be defined as
    // one.
    setenv("PATH", (scripts.string() + ":" ORVANE_BIN_DIR ":" + saved_path).c_str(), 1);
  }
  void TearDown() override {
    if (saved_path.empty()) return;
    setenv("PATH", saved_path.c_str(), 1);
    // With an error code, remove_all reports a failure there instead of throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // Keys go straight to titler_process_keystroke. The step through unsigned char keeps bytes above
  // 127 positive: 0xE9 arrives as 233, not as -23 where char is signed.
  void type(const std::string& keys) {
    for (char c : keys) {
      event e{};
      e.keystroke = static_cast<int16_t>(static_cast<unsigned char>(c));
      titler_process_keystroke(the_titler, &e);
    }
  }
  // The temporary stream closes at the end of its statement, so the text is on disk and no longer
  // open for writing when the script is run. Without the execute permission it could not be
  // started by name.
  void fake_script(const std::string& name, const std::string& body) {
    const fs::path p = scripts / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  bool window_open() const { return window->popped != 0; }

  // Opens the window, picks the format, names the file in the browser and
  // accepts; answers what the program said.
  std::string export_as(format_row row, const fs::path& where, const std::string& file) {
    // The order matters: opening the window empties the file name and choosing a format changes
    // the browser's suffix, so the folder and name go in last.
    send_message(window, kMsgPop, inq_demon_god());
    send_message(export_formats[row].button, kMsgToggleOn);
    fs::create_directories(where);
    set_directory_demon(export_browser, where.c_str(), file.c_str(), nullptr);
    // Only the export itself is captured. The capture redirects the file descriptor, so whatever a
    // script writes to an inherited stderr counts too, and an expected "" means both stayed quiet.
    testing::internal::CaptureStderr();
    titler_export(nullptr);
    return testing::internal::GetCapturedStderr();
  }
  void set_slider(float v) {
    // The message takes an array of three floats. All are alike, so the slider gets v whichever
    // one it reads.
    float rgb[3] = {v, v, v};
    send_message(the_export_settings.tolerance_slider, kMsgSetValue, nullptr, rgb);
  }
};

// The "V n" numbers of a stream, in order.
std::vector<long> vertex_numbers(const std::string& stream) {
  // stol stops at the first character that is not part of the number, so the rest of the line is
  // ignored. A "V " line without a number would throw and fail the test.
  std::vector<long> out;
  std::istringstream in(stream);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("V ", 0) == 0) out.push_back(std::stol(line.substr(2)));
  return out;
}
// Callers pass the blank as part of start, so "V " does not also count longer keywords that begin
// with V.
long count_lines(const std::string& stream, const std::string& start) {
  long n = 0;
  std::istringstream in(stream);
  for (std::string line; std::getline(in, line);) n += line.rfind(start, 0) == 0;
  return n;
}

TEST_F(GeometryExport, WavefrontThroughOurScriptIsAnObjAssimpReads) {
  const std::string assimp = outside::find_program("assimp");
  if (assimp.empty()) GTEST_SKIP() << "assimp is not installed (Debian assimp-utils)";
  type("Ob\rk");
  // The F lines counted below, and the triangles they are compared with, depend on meshes being
  // part of the export.
  toggle_export_meshes(&the_export_settings);
  // The same letters through the Ascii script give the counts to expect.
  toggle_export_splines(&the_export_settings);
  ASSERT_EQ(export_as(kAscii, dir, "title"), "");
  const std::string stream = slurp(dir / "title.ascii");
  ASSERT_EQ(export_as(kWavefront, dir, "title"), "");
  EXPECT_FALSE(window_open());
  ASSERT_TRUE(fs::exists(dir / "title.obj"));

  const std::string info = dir / "info.txt";
  const pid_t pid = outside::spawn({assimp, "info", (dir / "title.obj").string()}, info.c_str());
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string text = slurp(info);
  // Mesh lines: "    0 (Faces): [8 / 0 / 8 | triangle]".
  std::regex mesh(R"(\d+ \(\w+\): \[(\d+) / \d+ / (\d+) \| (\w+)\])");
  // Group 1 is the vertex count, group 2 the face count and group 3 the kind. The sample line
  // above adds 8 to triangle_vertices and 8 to triangles; a "line" mesh adds its face count to
  // segments, and other kinds are passed over.
  long triangles = 0, segments = 0, triangle_vertices = 0;
  for (std::sregex_iterator m(text.begin(), text.end(), mesh), end; m != end; ++m) {
    if ((*m)[3] == "triangle") {
      triangles += std::stol((*m)[2]);
      triangle_vertices += std::stol((*m)[1]);
    }
    if ((*m)[3] == "line") segments += std::stol((*m)[2]);
  }
  // A P line carries the number of vertices in its loop, so "P 12" adds 12 and should come back as
  // 12 line segments.
  long loop_vertices = 0;
  std::istringstream in(stream);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("P ", 0) == 0) loop_vertices += std::stol(line.substr(2));
  // Without this, a stream with no faces and an empty mesh list would agree at zero.
  ASSERT_GT(count_lines(stream, "F "), 0);
  EXPECT_EQ(triangles, count_lines(stream, "F ")) << text;
  EXPECT_EQ(segments, loop_vertices) << text;  // closed loops: a segment per vertex
  EXPECT_EQ(triangle_vertices, count_lines(stream, "V ")) << text;  // each lies on a face
}

TEST_F(GeometryExport, AsciiVertexNumbersStartAtZeroAndNeverRepeat) {
  type("ab c\rde");
  ASSERT_EQ(export_as(kAscii, dir, "title"), "");
  const std::string stream = slurp(dir / "title.ascii");
  const std::vector<long> numbers = vertex_numbers(stream);
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers.front(), 0);
  // Five letters: the blank and the carriage return write nothing.
  EXPECT_EQ(count_lines(stream, "N "), 5);
  EXPECT_EQ(std::set<long>(numbers.begin(), numbers.end()).size(), numbers.size());
  // Steps of exactly one across the whole stream show that numbering runs on from letter to
  // letter; a restart at a new letter would fail here.
  for (size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1) << i;
  EXPECT_EQ(count_lines(stream, "S "), count_lines(stream, "P "));  // Ascii sends splines too
}

TEST_F(GeometryExport, ATitleWithoutLettersStillRunsTheScriptAndCloses) {
  ASSERT_EQ(export_as(kAscii, dir, "empty"), "");
  EXPECT_EQ(slurp(dir / "empty.ascii"), "");
  EXPECT_FALSE(window_open());
}

TEST_F(GeometryExport, TheScriptGetsThePathAsItsOneArgumentAndNothingElseRuns) {
  const fs::path record = dir / "arguments";
  type("a");
  const fs::path where = dir / "my.dir";
  // Pasted unquoted into a shell command, this name would split at its blanks and run touch,
  // leaving files named x and y.
  const std::string name = "it's a \"title\"; $(touch x) `touch y`.v2";
  // Wavefront's browser adds ".obj" and only that goes; Alias adds none, so
  // the typed suffix goes. A "." in a directory name stays.
  const struct {
    format_row row;
    std::string received;
  } cases[] = {{kWavefront, "it's a \"title\"; $(touch x) `touch y`.v2"},
               {kAlias, "it's a \"title\"; $(touch x) `touch y`"}};
  for (const auto& c : cases) {
    // The fake writes its argument count and then each argument on its own line, so a single
    // intact path reads as 1 followed by that path. The cat drains the stream, so the program can
    // finish writing before the script exits.
    fake_script(export_formats[c.row].script,
                "printf '%s\\n' \"$#\" \"$@\" > '" + record.string() + "'\ncat > /dev/null");
    ASSERT_EQ(export_as(c.row, where, name), "");
    EXPECT_EQ(slurp(record), "1\n" + (where / c.received).string() + "\n");
  }
  // touch would create its file in the working directory of the shell that ran it, so each likely
  // folder is searched.
  for (const fs::path& p : {fs::current_path(), dir, where, scripts}) {
    EXPECT_FALSE(fs::exists(p / "x")) << p;
    EXPECT_FALSE(fs::exists(p / "y")) << p;
  }
}

TEST_F(GeometryExport, AFailedScriptIsReportedAndAMissingOneKeepsTheWindowOpen) {
  type("ab");
  // The three fakes end differently: after draining the stream, without reading it, and by a
  // signal. Each must give the same warning and close the window, even when the reader is gone
  // early. The last two rows need a PATH without those scripts; fakes from other tests cannot leak
  // in, as each test has its own folder.
  struct failure {
    const char* body;  // null: no script of that name anywhere
    format_row row;
    const char* said;
    bool stays_open;
  } cases[] = {
      {"cat > /dev/null; exit 1", kWavefront, "Warning: Error in conversion script convert_to_wavefront \n", false},
      {"exit 1", kWavefront, "Warning: Error in conversion script convert_to_wavefront \n", false},
      {"kill -9 $$", kWavefront, "Warning: Error in conversion script convert_to_wavefront \n", false},
      {nullptr, kAlias, "Warning: Cannot find conversion script convert_to_alias. \n", true},
      {nullptr, kVertigo, "Warning: Cannot find conversion script convert_to_vertigo. \n", true},
  };
  for (const failure& c : cases) {
    SCOPED_TRACE(c.body ? c.body : export_formats[c.row].script);
    if (c.body) fake_script(export_formats[c.row].script, c.body);
    EXPECT_EQ(export_as(c.row, dir, "title"), c.said);
    EXPECT_EQ(window_open(), c.stays_open);
  }
}

TEST_F(GeometryExport, TheToleranceRunsFromATenthToTen) {
  fake_script("convert_to_ascii", "cat > /dev/null");
  // The rows fit a straight line, tolerance = 0.1 + 9.9 * slider: 0.19191919 gives 0.1 + 1.9 =
  // 2.0. The percentage is the slider's position, 19.19 shown as 19%, and not the tolerance.
  const struct {
    float slider;
    float tolerance;
    const char* percentage;
  } cases[] = {{0.0f, 0.1f, "0%"}, {0.19191919f, 2.0f, "19%"}, {1.0f, 10.0f, "100%"}};
  auto* control = static_cast<transparency_control*>(the_export_settings.tolerance_slider->user_data);
  // The slider starts where it gives 2.0.
  EXPECT_STREQ(control->percentage->text, "19%");
  for (const auto& c : cases) {
    set_slider(c.slider);
    ASSERT_EQ(export_as(kAscii, dir, "t"), "");
    EXPECT_FLOAT_EQ(the_export_settings.tolerance, c.tolerance) << c.slider;
    EXPECT_STREQ(control->percentage->text, c.percentage);
  }
}

// The options area's kids, left to right: the toggles' labels at their
// x offsets, and "slider" for the tolerance slider.
std::string options_shown() {
  // Kids are sorted by x because their order in the sibling list need not be the order on screen.
  // The slider gets -1 to come first wherever it lies. A toggle reads as label@x/width, and any
  // kid other than the slider must be a toggleswitch for the cast to hold.
  std::vector<std::pair<int, std::string>> kids;
  for (demon* k = export_options->first_kid; k; k = k->next_sibling) {
    const int x = k->box[0] - export_options->box[0];
    if (k == the_export_settings.tolerance_slider)
      kids.push_back({-1, "slider"});
    else
      kids.push_back({x, std::string(static_cast<toggleswitch*>(k)->label) + "@" + std::to_string(x) + "/" +
                             std::to_string(k->box[2])});
  }
  std::sort(kids.begin(), kids.end());
  std::string out;
  for (const auto& k : kids) out += (out.empty() ? "" : ", ") + k.second;
  return out;
}

TEST_F(GeometryExport, EachFormatShowsItsOptionsAndSuffix) {
  send_message(window, kMsgPop, inq_demon_god());
  EXPECT_EQ(current_export_format, &export_formats[kWavefront]);
  EXPECT_EQ(export_formats[kWavefront].button->state, 255);
  // Two toggles take 250 each; three take 166 each, which is 500 / 3 rounded down, and so start at
  // 0, 166 and 332. Alias comes first because Wavefront is already current, which makes the
  // Wavefront row a real change.
  const struct {
    format_row row;
    const char* shown;
    const char* suffix;
  } cases[] = {
      {kAlias, "", ""},
      {kWavefront, "slider, export meshes@0/250, export vectors@250/250", "obj"},
      {kSoftImage, "", "hrc"},
      {kVertigo, "slider", "cntr"},
      {kAscii, "slider, export meshes@0/166, export vectors@166/166, export splines@332/166", "ascii"},
  };
  for (const auto& c : cases) {
    send_message(export_formats[c.row].button, kMsgToggleOn);
    EXPECT_EQ(current_export_format, &export_formats[c.row]);
    EXPECT_EQ(options_shown(), c.shown) << export_formats[c.row].label;
    EXPECT_STREQ(directory_demon_of(export_browser)->suffix, c.suffix);
    // The buttons act as a radio group: the chosen one reads 255 and the others 0.
    for (const export_format& other : export_formats)
      EXPECT_EQ(other.button->state, &other == &export_formats[c.row] ? 255 : 0) << other.label;
  }
}

TEST_F(GeometryExport, ReopeningKeepsTheFormatAndItsOptions) {
  send_message(window, kMsgPop, inq_demon_god());
  send_message(export_formats[kAscii].button, kMsgToggleOn);
  send_message(export_spline_toggle, kMsgToggleOff);  // the operator turns splines off
  send_message(export_mesh_toggle, kMsgToggleOn);
  // Taken after both toggles were changed, so the comparison after reopening covers the layout the
  // operator left.
  const std::string shown = options_shown();
  send_message(window, kMsgPush);
  EXPECT_FALSE(window_open());
  send_message(window, kMsgPop, inq_demon_god());
  EXPECT_TRUE(window_open());
  EXPECT_EQ(current_export_format, &export_formats[kAscii]);
  EXPECT_EQ(options_shown(), shown);
  EXPECT_STREQ(directory_demon_of(export_browser)->suffix, "ascii");
  // The settings and the toggle's own state are checked apart, since a reset of either alone would
  // leave the window showing something other than what is exported.
  EXPECT_EQ(the_export_settings.splines, 0);
  EXPECT_NE(the_export_settings.meshes, 0);
  EXPECT_EQ(export_spline_toggle->state, 0);
  // Destroying the window only hides it.
  send_message(window, kMsgDestroy);
  EXPECT_FALSE(window_open());
  send_message(window, kMsgPop, inq_demon_god());
  EXPECT_TRUE(window_open());
}

// What a browser field shows.
std::string field_text(demon* field) {
  // The message carries no buffer size, so the array has to hold the field's whole text. It starts
  // empty, so a field that writes nothing reads as "".
  char text[1100] = "";
  send_message(field, kMsgGetValue, nullptr, text);
  return text;
}

TEST_F(GeometryExport, AnotherOpeningStartsOnAnEmptyNameInTheSameFolder) {
  type("ab");
  // The script receives the path without a suffix and adds .ascii itself, so the file's name shows
  // exactly which name was passed.
  fake_script("convert_to_ascii", "cat > /dev/null; : > \"$1.ascii\"");
  // The record is fetched once and read again after the window has closed and reopened, so it has
  // to outlive both.
  directory_demon_record* r = directory_demon_of(export_browser);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->file_field, nullptr);
  export_as(kAscii, dir, "title1");
  EXPECT_TRUE(fs::exists(dir / "title1.ascii"));
  EXPECT_FALSE(window_open()) << "the export closes its window";

  // A name typed now is the whole name, not one appended to "title1".
  send_message(window, kMsgPop, inq_demon_god());
  // The name is held in the record and shown by the field; clearing just one would leave them
  // disagreeing.
  EXPECT_STREQ(r->file_name, "");
  EXPECT_EQ(field_text(r->file_field), "");
  EXPECT_STREQ(r->directory, dir.c_str()) << "the folder is kept";
  export_as(kAscii, dir, "title2");
  EXPECT_TRUE(fs::exists(dir / "title2.ascii"));
  EXPECT_FALSE(fs::exists(dir / "title1title2.ascii"));
}

TEST(ExportSuffix, OnlyTheLastComponentLosesItsSuffix) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/a/my.dir/title", "/a/my.dir/title"},
      {"/a/my.dir/title.obj", "/a/my.dir/title"},
      {"/a/b/t.x.obj", "/a/b/t.x"},
      {"title.obj", "title"},
      {"title", "title"},
      {"/a.b/", "/a.b/"},
  };
  for (const auto& c : cases) {
    // cut_export_suffix edits its argument in place, so each literal is first copied into a
    // writable buffer.
    char path[64];
    std::snprintf(path, sizeof path, "%s", c.in);
    cut_export_suffix(path);
    EXPECT_STREQ(path, c.out) << c.in;
  }
}

// A script beside the program is run from there; anything else there that
// is not an executable file leaves the name to the search path.
TEST(ConversionScript, BesideTheProgramFirstThenTheSearchPath) {
  const fs::path folder = orvane::support::make_temp_folder("orvane-scripts");
  ASSERT_FALSE(folder.empty());
  const auto make = [&](const char* name, fs::perms perms) {
    std::ofstream(folder / name) << "#!/bin/sh\n";
    fs::permissions(folder / name, perms);
  };
  make("convert_to_wavefront", fs::perms::owner_all);
  make("convert_to_ascii", fs::perms::owner_read | fs::perms::owner_write);
  // A folder usually carries execute permission too, so a test of that permission alone would take
  // this one for a script.
  fs::create_directory(folder / "convert_to_alias");
  // Where the folder offers no usable script, the bare name comes back, which leaves finding it to
  // the search path.
  const struct {
    const char* script;
    std::string folder;
    std::string expected;
  } cases[] = {
      {"convert_to_wavefront", folder.string(), (folder / "convert_to_wavefront").string()},
      {"convert_to_ascii", folder.string(), "convert_to_ascii"},  // not executable
      {"convert_to_alias", folder.string(), "convert_to_alias"},  // a folder
      {"convert_to_vertigo", folder.string(), "convert_to_vertigo"},  // absent
      {"convert_to_wavefront", "", "convert_to_wavefront"},  // no folder known
  };
  for (const auto& c : cases) EXPECT_EQ(conversion_script(c.script, c.folder), c.expected) << c.script;
  // On Linux /proc/self/exe links to the running binary, here the test program, so its parent is
  // the folder to expect.
  EXPECT_EQ(fs::path(program_folder()), fs::canonical("/proc/self/exe").parent_path());
  fs::remove_all(folder);
}

}  // namespace
}  // namespace orvane
