// Title files in the started program with the demo title: what a save
// writes is checked by the outside codec (tests/database/outside), a save,
// clear, load and save again gives the same title, and a fresh program that
// loads the saved file renders the render pipeline's goldens byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "database/title_file.h"
#include "keyframer/keyframe_ops.h"
#include "keyframer/keyframer.h"
#include "keyframer/warp_keys.h"
#include "render_output/render_program_fixture.h"
#include "support/outside_run.h"
#include "titler/editor/mode_switch.h"
#include "titler/editor/startup.h"
#include "titler/editor/title_commands.h"
#include "titler/tools/light_keys.h"
#include "widgets/api/widget_api.h"

namespace render_program {
namespace {

const std::string kOutside = ORVANE_SOURCE_DIR "/tests/database/outside/";

std::string temp_dir() {
  char name[] = "/tmp/orvane-tle-XXXXXX";
  return mkdtemp(name) ? name : "";
}

// The outside codec's answer and what it printed.
int outside_codec(const std::vector<std::string>& args, std::string* printed) {
  std::vector<std::string> argv = {ORVANE_PYTHON};
  argv.insert(argv.end(), args.begin(), args.end());
  char name[] = "/tmp/orvane-tle-out-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return -1;
  close(fd);
  const pid_t pid = outside::spawn(argv, name);
  int status = -1;
  if (pid > 0) waitpid(pid, &status, 0);
  *printed = slurp(name);
  std::remove(name);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TitleFiles : public RenderProgram {
 protected:
  static void SetUpTestSuite() {
    static const std::string temp = temp_dir();
    setenv("ORVANE_TEMP_DIR", temp.c_str(), 1);
    title_files::install_title_files();
    RenderProgram::SetUpTestSuite();
  }
  void SetUp() override {
    RenderProgram::SetUp();
    setQuibBatchMode();
    setQuibBatchOverwriteMode();  // questions answered yes
  }
  std::string save(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    EXPECT_EQ(title_files::titler_save_dbase(the_titler, path.c_str()), 1);
    return path + ".tle";
  }
};

void set_text_mode(bool on) {
  if ((the_titler->keyboard_mode != 0) != on) toggle_keyboard_mode(the_titler);
}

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

TEST_F(TitleFiles, SavedTitleReadsBackWholeThroughTheOutsideCodec) {
  titler* t = the_titler;
  // The demo ends in moves mode; its block agents stay for the file.
  set_text_mode(true);
  fill_every_section(t);
  const std::string first = save("first"), again = save("again");
  // One title saved twice: the same bytes.
  EXPECT_TRUE(slurp(first) == slurp(again));
  std::string printed;
  EXPECT_EQ(outside_codec({kOutside + "tle_format.py", first, "--strict"}, &printed), 0) << printed;
  EXPECT_EQ(printed.find("note"), std::string::npos) << printed;

  titler_clear(t);
  ASSERT_EQ(title_files::titler_load_dbase(t, (dir_ + "/first").c_str()), 1);
  // The block agents' positions wait for moves mode.
  set_text_mode(false);
  set_text_mode(true);
  const std::string second = save("second");
  // What the readers do not restore: the master keys' orientation and the
  // current one's index (the current key follows the current cell), the
  // camera's object record beyond its position, and the block agents' drag
  // anchors (set afresh by every drag).
  EXPECT_EQ(outside_codec({kOutside + "tle_compare.py", first, second, "--allow", R"(timeline.*orientation)",
                           "--allow", R"(^timeline\.animation\.current$)",
                           "--allow",
                           R"(^camera\.object\.(scale|forward|up|matrix))", "--allow", R"(^moves\.blocks\[\d+\]\.pivot\[[345]\])"},
                          &printed),
            0)
      << printed;
}

}  // namespace
}  // namespace render_program

namespace render_program {
namespace {

constexpr int kWidth = 180, kHeight = 122;

TEST_F(TitleFiles, AFreshProgramGivenTheSavedDemoRendersItsGoldens) {
  const int end = keyframing::anim_get_end_time();
  ASSERT_GT(end, 0);
  const std::string file = save("demo");
  // A fresh program with the file on its command line.
  gl_input = playback_check::pristine_input;
  cursor_filter = null_filter;
  *gl_inq_event() = event{};
  ASSERT_EQ(startup_test::start_titler({}, {file}), 0);
  ASSERT_EQ(titler_input_tle(the_titler), 1);
  setQuibBatchMode();
  setQuibBatchOverwriteMode();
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
  ASSERT_EQ(title_files::titler_load_dbase(the_titler, (dir_ + "/demo").c_str()), 1);
  set_text_mode(false);
  render_into(out_ + "/again");
}

}  // namespace
}  // namespace render_program
