// Title files in the started program with the demo title: what a save
// writes is checked by the outside codec (tests/database/outside), a save,
// clear, load and save again gives the same title, and a fresh program that
// loads the saved file renders the render pipeline's goldens byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/output_file.h"
#include "output_format/output_resolution.h"
#include "database/title_file.h"
#include "database/title_parse.h"
#include "support/temp_folder.h"
#include "warp/warp.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/line_layout.h"
#include "keyframer/keyframe_ops.h"
#include "keyframer/keyframer.h"
#include "keyframer/warp_keys.h"
#include "render_output/loaded_images.h"
#include "render_output/render_program_fixture.h"
#include "scene/camera.h"
#include "support/outside_run.h"
#include "titler/editor/mode_switch.h"
#include "titler/editor/startup.h"
#include "titler/editor/title_commands.h"
#include "titler/editor/titler_services.h"
#include "titler/tools/background.h"
#include "titler/tools/light_keys.h"
#include "widgets/api/widget_api.h"

namespace render_program {
namespace {

const std::string kOutside = ORVANE_SOURCE_DIR "/tests/database/outside/";

std::string temp_dir() { return orvane::support::make_temp_folder("orvane-tle"); }

// The outside codec's answer and what it printed.
int outside_codec(const std::vector<std::string>& args, std::string* printed) {
  std::vector<std::string> argv = {ORVANE_PYTHON};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string name = orvane::support::make_temp_file("orvane-tle-out");
  if (name.empty()) return -1;
  const pid_t pid = outside::spawn(argv, name.c_str());
  int status = -1;
  if (pid > 0) waitpid(pid, &status, 0);
  *printed = slurp(name);
  std::remove(name.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void set_text_mode(bool on) {
  if ((the_titler->keyboard_mode != 0) != on) toggle_keyboard_mode(the_titler);
}

// The demo is played once for the suite and saved; every case starts on a
// fresh program with that file loaded, in the mode the demo ends in, so no
// case sees what another left.
class TitleFiles : public RenderProgram {
 protected:
  static inline std::string temp, played;  // played: the demo as played, saved
  static inline int played_end = 0;
  static inline bool played_in_text_mode = false;
  static inline std::string temp_setting;  // ORVANE_TEMP_DIR before the suite
  static inline bool had_temp_setting = false;
  static inline titler_file_services file_services_before{};
  static void SetUpTestSuite() {
    if (temp.empty()) temp = temp_dir();
    const char* before = std::getenv("ORVANE_TEMP_DIR");
    had_temp_setting = before != nullptr;
    temp_setting = before ? before : "";
    setenv("ORVANE_TEMP_DIR", temp.c_str(), 1);
    file_services_before = install_titler_file_services({});
    install_titler_file_services(file_services_before);
    title_files::install_title_files();
    RenderProgram::SetUpTestSuite();
    ASSERT_NE(the_titler, nullptr);
    played_end = keyframing::anim_get_end_time();
    played_in_text_mode = the_titler->keyboard_mode != 0;
    // Saved as a case saves: in text mode.
    set_text_mode(true);
    setQuibBatchMode();
    setQuibBatchOverwriteMode();
    ASSERT_EQ(title_files::titler_save_dbase(the_titler, (temp + "/played").c_str()), 1);
    played = temp + "/played.tle";
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(temp, ignored);
    temp.clear();
    played.clear();
    // Later suites start programs of their own, without a clear database
    // unless they install the title files.
    if (had_temp_setting) setenv("ORVANE_TEMP_DIR", temp_setting.c_str(), 1);
    else unsetenv("ORVANE_TEMP_DIR");
    install_titler_file_services(file_services_before);
  }
  void SetUp() override {
    ASSERT_FALSE(played.empty());
    ASSERT_EQ(startup_test::start_titler({}, {played}), 0);
    ASSERT_EQ(titler_input_tle(the_titler), 1);
    set_text_mode(played_in_text_mode);
    RenderProgram::SetUp();
    setQuibBatchMode();
    setQuibBatchOverwriteMode();  // questions answered yes
    // The title files' messages are read where batch mode shows them, on
    // standard error, not from the render's record.
    widget_services w = current_widget_services();
    w.message = widgets_kept_.message;
    install_widget_services(w);
  }
  std::string save(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    EXPECT_EQ(title_files::titler_save_dbase(the_titler, path.c_str()), 1);
    return path + ".tle";
  }
};

// Every section holds something of its own.
void fill_every_section(titler* t) {
  using namespace keyframing;
  light_keyframe light = {};
  light.red = 0.25f;
  light.green = 0.5f;
  light.blue = 0.75f;
  light.angle = 0.5f;
  light.cell = 12;
  load_in_light_keyframe(1, &light);
  light.cell = 30;
  load_in_light_keyframe(-1, &light);
  shadow_keyframe shadow = {};
  shadow.cell = 7;
  shadow.size = 3;
  shadow.intensity = 0.5f;
  load_in_shadow_keyframe(&shadow);
  titler_interpolate_lights(anim().current_cell);
  warp_mesh_state mesh = *keyframing::keyframer_get_warp_mesh_state();
  mesh.points[5].x += 0.125f;
  insert_warp_keyframe(keyframer_warp_keyframe_head(), &mesh, 20);
  mesh.points[9].y -= 0.25f;
  insert_warp_keyframe(keyframer_warp_keyframe_head(), &mesh, 40);
  keyframer_set_roll_crawl(255, 0, 255, 0, 255, 0, 255, 255, 90, 45);
  keyframer_motion_path_on();
  t->grid_snap = 255;
  t->grid_draw = 255;
  t->grid_size = 12.5f;
  t->rotation_step = 15;
  target_state& target = patchbay.target;
  target.kind = kTargetDisk;
  target.feedback = 0.25f;
  std::snprintf(target.disk.directory, sizeof target.disk.directory, "/somewhere/frames");
  std::snprintf(target.disk.pattern, sizeof target.disk.pattern, "title.%%0.3d.rgb");
  std::snprintf(target.host, sizeof target.host, "recorder.example");
  target.recorder_offset = 10;
}

// What the readers do not restore: the master keys' orientation and the
// current one's index (the current key follows the current cell), the
// camera's object record beyond its position, and the block agents' drag
// anchors (set afresh by every drag).
int same_title(const std::string& a, const std::string& b, std::string* printed) {
  return outside_codec({kOutside + "tle_compare.py", a, b, "--allow", R"(timeline.*orientation)", "--allow",
                        R"(^timeline\.animation\.current$)", "--allow", R"(^camera\.object\.(scale|forward|up|matrix))",
                        "--allow", R"(^moves\.blocks\[\d+\]\.pivot\[[345]\])"},
                       printed);
}

TEST_F(TitleFiles, SavedTitleReadsBackWholeThroughTheOutsideCodec) {
  titler* t = the_titler;
  std::string printed;
  // The demo as played and as its file loads: one title (the block agents'
  // positions wait for moves mode).
  set_text_mode(false);
  set_text_mode(true);
  EXPECT_EQ(same_title(played, save("loaded"), &printed), 0) << printed;
  fill_every_section(t);
  const std::string first = save("first"), again = save("again");
  // One title saved twice: the same bytes.
  EXPECT_TRUE(slurp(first) == slurp(again));
  EXPECT_EQ(outside_codec({kOutside + "tle_format.py", first, "--strict"}, &printed), 0) << printed;
  EXPECT_EQ(printed.find("note"), std::string::npos) << printed;
  // The clear database start-up wrote.
  EXPECT_EQ(outside_codec({kOutside + "tle_format.py", title_files::titler_clear_dbase_path(), "--strict", "--clear"},
                          &printed),
            0)
      << printed;
  EXPECT_EQ(printed.find("note"), std::string::npos) << printed;

  titler_clear(t);
  ASSERT_EQ(title_files::titler_load_dbase(t, (dir_ + "/first").c_str()), 1);
  // The block agents' positions wait for moves mode.
  set_text_mode(false);
  set_text_mode(true);
  const std::string second = save("second");
  EXPECT_EQ(same_title(first, second, &printed), 0) << printed;
}

}  // namespace
}  // namespace render_program

namespace render_program {
namespace {

constexpr int kWidth = 180, kHeight = 122;

// The case starts on the fresh program given the file of the demo as played.
TEST_F(TitleFiles, AFreshProgramGivenTheSavedDemoRendersItsGoldens) {
  const int end = played_end;
  ASSERT_GT(end, 0);
  EXPECT_EQ(keyframing::anim_get_end_time(), end);
  // The goldens were made in moves mode, where the demo ends.
  set_text_mode(false);
  const std::string goldens = ORVANE_SOURCE_DIR "/tests/render_output/data/render/0";
  auto render_into = [&](const std::string& out) {
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    open_panel();
    auto_range(false);
    range(0, end, std::max(1, end / 2));
    disk_target(kSgi, kWidth, kHeight, out);
    render();
    const std::vector<std::string> made = files_in(out);
    EXPECT_EQ(made, files_in(goldens));
    // A difference names a field the file loses.
    for (const std::string& f : made) EXPECT_TRUE(slurp(out + "/" + f) == slurp(goldens + "/" + f)) << f;
  };
  render_into(out_ + "/loaded");
  set_text_mode(true);
  titler_clear(the_titler);
  ASSERT_EQ(title_files::titler_load_dbase(the_titler, played.substr(0, played.size() - 4).c_str()), 1);
  set_text_mode(false);
  render_into(out_ + "/again");
}

}  // namespace
}  // namespace render_program

namespace render_program {
namespace {

int32_t i32_at(const std::string& s, size_t at) {
  return static_cast<int32_t>(uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
                              uint32_t(uint8_t(s[at + 2])) << 8 | uint8_t(s[at + 3]));
}
void put_i32(std::string& s, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(static_cast<uint32_t>(v) >> (24 - 8 * i));
}
void put_f64(std::string& s, size_t at, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) s[at + i] = static_cast<char>(u >> (56 - 8 * i));
}
void spit_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The title as a file says it: what a refused load must leave unchanged.
std::string title_now() { return title_files::titler_dbase_bytes(the_titler, false); }

// A load of the bytes and what it said.
int load_bytes(const std::string& dir, const std::string& bytes, std::string* said) {
  spit_file(dir + "/spoilt.tle", bytes);
  testing::internal::CaptureStderr();
  const int r = title_files::titler_load_dbase(the_titler, (dir + "/spoilt").c_str());
  *said = testing::internal::GetCapturedStderr();
  return r;
}

TEST_F(TitleFiles, DamagedFilesAreRefusedWholeAndTheTitleStaysAsItWas) {
  set_text_mode(true);
  const std::string good = slurp(save("good"));
  const int32_t attributes = i32_at(good, 256);
  ASSERT_GT(attributes, 0);
  const size_t attribute = 260, blocks = 260 + static_cast<size_t>(attributes) * 7768;
  const size_t first_tag = blocks + 4 + 224;
  ASSERT_GT(i32_at(good, blocks), 0);
  struct spoiling {
    const char* what;
    void (*spoil)(std::string& s, size_t attribute, size_t blocks, size_t first_tag);
    const char* section;
  };
  const spoiling cases[] = {
      {"cut inside an attribute", [](std::string& s, size_t, size_t, size_t) { s.resize(3000); }, "attributes"},
      {"cut inside the blocks", [](std::string& s, size_t, size_t b, size_t) { s.resize(b + 300); }, "text blocks"},
      {"cut inside the warp mesh", [](std::string& s, size_t, size_t, size_t) { s.resize(s.size() - 10); },
       "warp mesh"},
      {"a count past the file",
       [](std::string& s, size_t, size_t, size_t) { put_i32(s, 256, 0x7fffffff); }, "attributes"},
      {"a negative count", [](std::string& s, size_t, size_t b, size_t) { put_i32(s, b, -3); }, "text blocks"},
      {"a tag past the attributes",
       [](std::string& s, size_t, size_t, size_t tag) { put_i32(s, tag, i32_at(s, 256) + 5); }, "text blocks"},
      {"a tag below -1", [](std::string& s, size_t, size_t, size_t tag) { put_i32(s, tag, -2); }, "text blocks"},
      {"a font name without its end",
       [](std::string& s, size_t a, size_t, size_t) { std::memset(&s[a + 8], 'A', 256); }, "attributes"},
      {"a NaN point size", [](std::string& s, size_t a, size_t, size_t) { put_f64(s, a, std::nan("")); },
       "attributes"},
      {"a point size no float holds", [](std::string& s, size_t a, size_t, size_t) { put_f64(s, a, 1e300); },
       "attributes"},
  };
  for (const spoiling& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    c.spoil(bad, attribute, blocks, first_tag);
    const std::string before = title_now();
    std::string said;
    EXPECT_EQ(load_bytes(dir_, bad, &said), 0);
    EXPECT_NE(said.find("Damaged title file " + dir_ + "/spoilt.tle: the " + std::string(c.section)),
              std::string::npos)
        << said;
    EXPECT_TRUE(title_now() == before);
  }
}

TEST_F(TitleFiles, EveryCutOfASavedTitleIsRefusedButAtTheClearDatabasesEnd) {
  fill_every_section(the_titler);
  const std::string good = slurp(save("whole"));
  const std::string clear = title_files::titler_dbase_bytes(the_titler, true);
  ASSERT_EQ(good.compare(0, clear.size(), clear), 0) << "the clear database is no head of the title";
  int accepted = 0;
  for (size_t n = kTleHeaderSize; n < good.size(); ++n) {
    // Each cut in a buffer of its own size, for the sanitizer to see.
    std::vector<uint8_t> cut(good.begin() + kTleHeaderSize, good.begin() + static_cast<std::ptrdiff_t>(n));
    tle_title title;
    std::string why;
    if (tle_parse(cut.data(), cut.size(), kTle23, &title, &why) == 0) {
      ++accepted;
      EXPECT_EQ(n, clear.size()) << "a cut at " << n << " loads";
    }
  }
  EXPECT_EQ(accepted, 1);
}

// Which call fails, and at which count.
struct failing {
  static inline int kind = 0, at = 0, seen = 0;
  static bool now(int k) { return k == kind && ++seen == at; }
};
ssize_t failing_write(int fd, const void* data, size_t size) {
  if (failing::now(0)) {
    errno = ENOSPC;
    return -1;
  }
  return write(fd, data, size);
}
int failing_fsync(int fd) {
  if (failing::now(1)) {
    errno = EIO;
    return -1;
  }
  return fsync(fd);
}
int failing_rename(const char* from, const char* to) {
  if (failing::now(2)) {
    errno = EXDEV;
    return -1;
  }
  return rename(from, to);
}

TEST_F(TitleFiles, AFailedSaveKeepsTheOldFileLeavesNothingAndSaysSo) {
  const std::string path = save("kept");
  const std::string old = slurp(path);
  the_titler->grid_size += 3;  // the next save differs
  const std::string name = dir_ + "/kept";
  for (int kind = 0; kind < 3; ++kind) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE("call kind " + std::to_string(kind) + ", count " + std::to_string(n));
      ASSERT_LT(n, 100);
      failing::kind = kind;
      failing::at = n;
      failing::seen = 0;
      const output_file_calls kept = set_output_file_calls({failing_write, failing_fsync, nullptr, failing_rename});
      testing::internal::CaptureStderr();
      const int saved = title_files::titler_save_dbase(the_titler, name.c_str());
      const std::string said = testing::internal::GetCapturedStderr();
      set_output_file_calls(kept);
      EXPECT_EQ(files_in(dir_), (std::vector<std::string>{"kept.tle", "out"}));
      EXPECT_EQ(saved == 0, said.find("Could not write " + path) != std::string::npos) << said;
      // The folder's sync comes after the rename: the new file is in place,
      // though the save says it may not last.
      const bool renamed = kind == 1 && n == 2;
      if (saved || renamed) {
        EXPECT_TRUE(slurp(path) == title_now());
        spit_file(path, old);
        break;
      }
      EXPECT_TRUE(slurp(path) == old);
    }
  }
  // A new file gets the mode a plain create gives.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat st = {};
  ASSERT_EQ(stat(save("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

int camera_keys() {
  int n = 0;
  for (auto* k = static_cast<camera_keyframe*>(the_titler->edit_camera->base.keyframes); k; k = k->next) ++n;
  return n;
}

void add_camera_key_at(int frame) {
  camera_keyframe* k = alloc_camera_keyframe();
  ASSERT_NE(k, nullptr);
  *k = camera_keyframe{};
  k->frame = frame;
  k->position = the_titler->edit_camera->base.position;
  send_message(&the_titler->edit_camera->base.header, kMsgAddKeyframe, nullptr, k);
}

// A title brings its whole camera animation: keys the last title had at
// other frames are gone after a clear and after a load.
TEST_F(TitleFiles, NoCameraKeyOfTheLastTitleOutlivesAClearOrALoad) {
  set_text_mode(true);
  titler_clear(the_titler);
  const int cleared = camera_keys();
  add_camera_key_at(10);
  add_camera_key_at(40);
  ASSERT_EQ(camera_keys(), cleared + 2);
  const std::string saved = save("camera_keys");
  titler_clear(the_titler);
  EXPECT_EQ(camera_keys(), cleared);
  add_camera_key_at(77);
  ASSERT_EQ(title_files::titler_load_dbase(the_titler, saved.substr(0, saved.size() - 4).c_str()), 1);
  EXPECT_EQ(camera_keys(), cleared + 2);
}

TEST_F(TitleFiles, ClearingGivesTheEmptyTitleAndStartUpKeepsTheClearDatabase) {
  fill_every_section(the_titler);
  keyframing::set_warp_mesh_on(1);
  set_text_mode(true);
  titler_clear(the_titler);
  int blocks = 0;
  for (object* o = the_titler->block_set->live; o; o = o->next) ++blocks;
  EXPECT_EQ(blocks, 1);
  EXPECT_EQ(layout::block_first(the_titler->current_block), nullptr);
  EXPECT_EQ(keyframing::inq_warp_mesh_on(), 0);
  EXPECT_EQ(keyframing::keyframer_get_warp_mesh_keyframe_list(), nullptr);
  warp_mesh_state identity;
  init_warp_mesh_state(&identity);
  EXPECT_EQ(std::memcmp(&identity, keyframing::keyframer_get_warp_mesh_state(), sizeof identity), 0);
  int w = 0, h = 0;
  upref_get_output_res(&w, &h);
  EXPECT_EQ(w, 720);
  EXPECT_EQ(h, 486);
  // What is typed next goes into that one block.
  for (char c : std::string("ab")) {
    event e = {};
    e.keystroke = c;
    titler_process_keystroke(the_titler, &e);
  }
  blocks = 0;
  for (object* o = the_titler->block_set->live; o; o = o->next) ++blocks;
  EXPECT_EQ(blocks, 1);
  ASSERT_NE(the_titler->current_line, nullptr);
  EXPECT_EQ(the_titler->current_line->letter_count, 2);
  EXPECT_EQ(layout::first_line(the_titler->current_block), the_titler->current_line);
  EXPECT_EQ(layout::last_line(the_titler->current_block), the_titler->current_line);

  // A second start-up finds the file and leaves it as it is.
  const std::string clear = title_files::titler_clear_dbase_path();
  ASSERT_FALSE(clear.empty());
  struct stat first = {}, second = {};
  ASSERT_EQ(lstat(clear.c_str(), &first), 0);
  const std::string bytes = slurp(clear);
  ASSERT_EQ(startup_test::start_titler(), 0);
  ASSERT_EQ(lstat(clear.c_str(), &second), 0);
  EXPECT_EQ(first.st_ino, second.st_ino);
  EXPECT_TRUE(slurp(clear) == bytes);
  EXPECT_EQ(title_files::titler_clear_dbase_path(), clear);

  // Without the temporary directory there is no clear database: start-up
  // ends with a failure.
  const std::string temp = std::getenv("ORVANE_TEMP_DIR");
  unsetenv("ORVANE_TEMP_DIR");
  testing::internal::CaptureStderr();
  EXPECT_NE(startup_test::start_titler(), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("environment variable ORVANE_TEMP_DIR not set, exit."),
            std::string::npos);
  setenv("ORVANE_TEMP_DIR", temp.c_str(), 1);
}

}  // namespace
}  // namespace render_program

namespace render_program {
namespace {

struct asked {
  static inline std::vector<std::string> questions;
  static inline int programs = 0;  // the answer about a file's programs
  static int answer(const char* q) {
    questions.emplace_back(q);
    return std::strstr(q, "programs") ? programs : 255;
  }
};

TEST_F(TitleFiles, ProgramsAFileNamesRunOnlyWhenTheOperatorSaysSo) {
  set_text_mode(true);
  const std::string script = dir_ + "/pre_read";
  spit_file(script, "#!/bin/sh\necho \"$1\" > \"$1.ran\"\n");
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  const std::string recording = dir_ + "/recording_script";
  widget_services kept = current_widget_services();
  widget_services w = kept;
  w.ask_yes_no = asked::answer;
  install_widget_services(w);
  for (int yes : {0, 255}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    const std::string picture = dir_ + (yes ? "/yes.rgb" : "/no.rgb");
    ASSERT_EQ(outside::run({outside::find_program("convert"), "-size", "8x6", "xc:red", "sgi:" + picture}), 0);
    surface_color c = rendering::get_background_state()->color;
    c.mode = kSurfaceImage;
    image_state& s = c.image_source;
    init_image_state(&s);
    s.length = 1;
    std::snprintf(s.scripts[0], sizeof s.scripts[0], "%s", script.c_str());
    std::snprintf(s.path, sizeof s.path, "%s", picture.c_str());
    std::snprintf(s.pattern, sizeof s.pattern, "%s", yes ? "yes.rgb" : "no.rgb");
    rendering::set_background_surface(&c);
    std::snprintf(patchbay.target.disk.control_script, sizeof patchbay.target.disk.control_script, "%s",
                  recording.c_str());
    save("scripted");
    titler_clear(the_titler);
    std::remove((picture + ".ran").c_str());
    asked::questions.clear();
    asked::programs = yes;
    testing::internal::CaptureStderr();
    ASSERT_EQ(title_files::titler_load_dbase(the_titler, (dir_ + "/scripted").c_str()), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    // Asked once, before the image loads, naming both.
    ASSERT_EQ(asked::questions.size(), 1u);
    EXPECT_NE(asked::questions[0].find(script), std::string::npos);
    EXPECT_NE(asked::questions[0].find(recording), std::string::npos);
    EXPECT_EQ(access((picture + ".ran").c_str(), F_OK) == 0, yes != 0);
    EXPECT_EQ(std::string(patchbay.target.disk.control_script), yes ? recording : "");
    EXPECT_EQ(said.find("The title's programs were left out.") != std::string::npos, yes == 0) << said;
    // The picture loads either way.
    ImageObject* shown = rendering::get_background_state()->color.image_source.image;
    ASSERT_NE(shown, nullptr);
    ImageBounds b{};
    getImageBounds(shown, &b);
    EXPECT_EQ(b.width, 8);
    EXPECT_EQ(b.height, 6);
  }
  install_widget_services(kept);
}

}  // namespace
}  // namespace render_program

namespace render_program {
namespace {

tle_title parsed(const std::string& bytes) {
  tle_title title;
  std::string why;
  EXPECT_EQ(tle_parse(reinterpret_cast<const uint8_t*>(bytes.data()) + kTleHeaderSize, bytes.size() - kTleHeaderSize,
                      kTle23, &title, &why),
            0)
      << why;
  return title;
}

int block_count() {
  int n = 0;
  for (object* o = the_titler->block_set->live; o; o = o->next) ++n;
  return n;
}

TEST_F(TitleFiles, AFreshTitleLoadsWithoutItsEmptyBlockAndLoadsAddUp) {
  const std::string demo = save("demo");
  const tle_title file = parsed(slurp(demo));
  ASSERT_EQ(startup_test::start_titler(), 0);
  setQuibBatchMode();
  setQuibBatchOverwriteMode();
  // Only the current attribute, no external characters, one empty block.
  const tle_title fresh = parsed(slurp(save("fresh")));
  EXPECT_EQ(fresh.attributes.size(), 1u);
  EXPECT_EQ(fresh.external.size, 4u);
  ASSERT_EQ(fresh.blocks.size(), 1u);
  EXPECT_TRUE(fresh.blocks[0].lines.empty() && fresh.blocks[0].motion.empty() && fresh.blocks[0].styles.empty());
  // Loading drops that block; a second load adds the blocks again and
  // replaces the time line.
  const std::string name = demo.substr(0, demo.size() - 4);
  ASSERT_EQ(title_files::titler_load_dbase(the_titler, name.c_str()), 1);
  EXPECT_EQ(block_count(), static_cast<int>(file.blocks.size()));
  ASSERT_EQ(title_files::titler_load_dbase(the_titler, name.c_str()), 1);
  EXPECT_EQ(block_count(), 2 * static_cast<int>(file.blocks.size()));
  EXPECT_EQ(keyframing::anim().count, static_cast<int>(file.masters.size()));
}

TEST_F(TitleFiles, MissingFontsAndImagesAreSaidOnceAndStandIn) {
  set_text_mode(true);
  // Every attribute on one font that is not there.
  std::string bytes = slurp(save("fonts"));
  const int32_t attributes = i32_at(bytes, 256);
  ASSERT_GT(attributes, 1);
  for (int32_t i = 0; i < attributes; ++i) {
    char* name = &bytes[260 + static_cast<size_t>(i) * 7768 + 8];
    std::memset(name, 0, 256);
    std::strcpy(name, "/nowhere/Missing.kfnt");
  }
  std::string said;
  ASSERT_EQ(load_bytes(dir_, bytes, &said), 1);
  const std::string line = "Couldn't find font Missing.kfnt, using ";
  const size_t first = said.find(line);
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find(line, first + 1), std::string::npos) << said;

  // Two surfaces on one missing image: asked once, the error texture twice.
  surface_color missing = rendering::get_background_state()->color;
  missing.mode = kSurfaceImage;
  init_image_state(&missing.image_source);
  std::snprintf(missing.image_source.path, sizeof missing.image_source.path, "/nowhere/gone.rgb");
  std::snprintf(missing.image_source.pattern, sizeof missing.image_source.pattern, "gone.rgb");
  missing.image_source.length = 1;
  rendering::set_background_surface(&missing);
  the_titler->current_attribute->surface.outline.color = missing;
  // A background with the style-key surface mode but no keys.
  int32_t mode = 1;
  text_block* bg = titler_background_text_block(the_titler);
  ASSERT_NE(bg, nullptr);
  send_message(layout::obj(bg), kMsgBlockSetGlobalSurface, nullptr, &mode);
  save("images");
  titler_clear(the_titler);
  widget_services kept = current_widget_services();
  widget_services w = kept;
  asked::questions.clear();
  asked::programs = 0;
  w.ask_yes_no = [](const char* q) { return std::strstr(q, "Could not find") ? (asked::answer(q), 0) : 255; };
  install_widget_services(w);
  testing::internal::CaptureStderr();
  EXPECT_EQ(title_files::titler_load_dbase(the_titler, (dir_ + "/images").c_str()), 1);
  testing::internal::GetCapturedStderr();
  install_widget_services(kept);
  EXPECT_EQ(asked::questions.size(), 1u);
  ImageObject* shown = rendering::get_background_state()->color.image_source.image;
  ASSERT_NE(shown, nullptr);
  ImageBounds b{};
  getImageBounds(shown, &b);
  EXPECT_EQ(b.width, 1);
  EXPECT_EQ(b.height, 1);
  // The stand-in is freed with the title's images, once nothing uses it.
  EXPECT_TRUE(rendering::is_loaded_image(shown));
  int32_t now = -5;
  send_message(layout::obj(bg), kMsgBlockGetGlobalSurface, nullptr, &now);
  EXPECT_EQ(now, 0);
}

}  // namespace
}  // namespace render_program

namespace render_program {
namespace {

// What the question lists: only programs this program would start. The
// program's own saved title (its target record carries the retired video
// framer's default script name) asks nothing, nor does another framer
// script; a window target's script is asked.
TEST_F(TitleFiles, TheProgramsQuestionNamesOnlyProgramsThatWouldRun) {
  set_text_mode(true);
  widget_services kept = current_widget_services();
  widget_services w = kept;
  w.ask_yes_no = asked::answer;
  install_widget_services(w);
  struct row {
    const char* name;
    const char* window_script;
    const char* video_framer_script;
    const char* asked;  // null: no question
  } rows[] = {
      {"plain", "", "vlan_control_script", nullptr},
      {"framer", "", "/bin/framer_of_old", nullptr},
      {"window", "/bin/window_control", "vlan_control_script", "/bin/window_control"},
  };
  const render_setup before = patchbay;
  surface_color plain = rendering::get_background_state()->color;
  plain.mode = kSurfaceConstant;
  init_image_state(&plain.image_source);
  rendering::set_background_surface(&plain);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::snprintf(patchbay.target.window_script, sizeof patchbay.target.window_script, "%s", r.window_script);
    std::snprintf(patchbay.target.video_framer_script, sizeof patchbay.target.video_framer_script, "%s",
                  r.video_framer_script);
    patchbay.target.disk.control_script[0] = 0;
    save(r.name);
    titler_clear(the_titler);
    asked::questions.clear();
    asked::programs = 0;
    testing::internal::CaptureStderr();
    title_files::titler_load_dbase(the_titler, (dir_ + "/" + r.name).c_str());
    testing::internal::GetCapturedStderr();
    std::size_t about_programs = 0;
    for (const std::string& q : asked::questions) {
      if (q.find("names programs") == std::string::npos) continue;
      ++about_programs;
      if (r.asked) {
        EXPECT_NE(q.find(r.asked), std::string::npos) << q;
      }
      EXPECT_EQ(q.find("vlan_control_script"), std::string::npos) << q;
      EXPECT_EQ(q.find("framer_of_old"), std::string::npos) << q;
    }
    EXPECT_EQ(about_programs, r.asked ? 1u : 0u);
  }
  patchbay.target = before.target;
  install_widget_services(kept);
}

}  // namespace
}  // namespace render_program
