// Field rendering of a block moving right at constant speed: each field's
// rows show it at its own instant (the frame, or half a step later), the
// dominance chooses which rows, and ffmpeg's interlace detector agrees.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <regex>

#include "output_format/video_state.h"
#include "keyframer/keyframe_ops.h"
#include "keyframer/keyframer.h"
#include "keyframer/panel.h"
#include "render_output/render_program_fixture.h"
#include "scene/object3d.h"
#include "support/outside_run.h"
#include "titler/editor/keystrokes.h"
#include "titler/tools/setters.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"

namespace render_program {
namespace {

constexpr int kWidth = 360, kHeight = 240;
constexpr int kCells = 20;      // the block's two keys
constexpr float kTravel = 400;  // world units from key to key

class FieldRender : public RenderProgram {
 protected:
  // A block "HI" at 200 points keyed where it stands at 0 and kTravel further right at
  // kCells.
  static void SetUpTestSuite() {
    installAlienImageFormats();
    ASSERT_EQ(playback_check::start_fresh(), 0);
    // Large letters: the interlace detector needs more than hairlines.
    float points = 200;
    setValueWidgetValue(the_titler->point_size_value, &points);
    titler_set_point_size(the_titler);
    for (char c : std::string("HI")) {
      event e = {};
      e.code = kMsgKeystroke;
      e.keystroke = c;
      titler_process_keystroke(the_titler, &e);
    }
    int16_t on = 255;
    send_message(keyframing::panel().moves, kMsgSetValue, nullptr, &on);
    object* b = the_titler->block_set->live;
    ASSERT_NE(b, nullptr);
    send_message(b, kMsgSetSelected, nullptr, reinterpret_cast<void*>(1));
    keyframing::update_object_keyframe_data(b, 0);
    keyframing::widgets().show_key_time(0);
    keyframing::keyframer_set_keyframe();
    auto* x = static_cast<edit_value_demon*>(keyframing::panel().numeric_fields[0]);
    ASSERT_NE(x, nullptr);
    float moved = x->value + kTravel;
    setValueWidgetValue(x, &moved);
    keyframing::set_x_position_keyframe_object();
    keyframing::widgets().show_key_time(kCells);
    keyframing::keyframer_set_keyframe();
    ASSERT_EQ(keyframing::anim().count, 2);
    played_ = 1;
  }
  void TearDown() override {
    get_video_state()->field_dominance = 1;
    RenderProgram::TearDown();
  }
};

// The leftmost column whose red passes half (white letters on black), in
// image row y (row 0 at the bottom), or -1.
int left_edge(ImageObject* image, int y) {
  std::vector<uint8_t> row(kWidth * 4);
  if (!getRgbaLine(image, y, row.data(), {0, kWidth, 0, kHeight})) return -1;
  for (int x = 0; x < kWidth; ++x)
    if (row[x * 4 + 3] > 127) return x;
  return -1;
}

// The mean left edge of the letters over the rows of one parity.
double mean_edge(const std::string& path, int parity) {
  ImageObject* image = readAlienImage(path.c_str(), 0, nullptr, 1, nullptr);
  if (!image) return -1;
  double sum = 0;
  int n = 0;
  for (int y = 0; y < kHeight; ++y) {
    if (y % 2 != parity) continue;
    const int e = left_edge(image, y);
    if (e >= 0) sum += e, ++n;
  }
  destroyImageObject(image);
  return n ? sum / n : -1;
}

TEST_F(FieldRender, EachFieldsRowsShowTheBlockAtTheFieldsInstant) {
  // Frame 6, step 2: the field half a step later is one cell on.
  const double per_cell = kTravel * kWidth / 720.0 / kCells;  // pixels the block moves in a cell
  struct run {
    int16_t fields;
    int dominance;
    double odd_minus_even;
  } runs[] = {{0, 1, 0}, {255, 1, per_cell}, {255, 0, -per_cell}};
  for (const run& r : runs) {
    SCOPED_TRACE(std::to_string(r.fields) + " dominance " + std::to_string(r.dominance));
    const std::string out = out_ + "/" + std::to_string(r.fields) + "_" + std::to_string(r.dominance);
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    get_video_state()->field_dominance = r.dominance;
    disk_target(kSgi, kWidth, kHeight, out);
    patchbay.target.field_rendering = r.fields;
    range(6, 6, 2);
    render();
    ASSERT_EQ(last_label(), "Done");
    const double odd = mean_edge(out + "/test.001.rgb", 1), even = mean_edge(out + "/test.001.rgb", 0);
    ASSERT_GT(odd, 0);
    ASSERT_GT(even, 0);
    EXPECT_NEAR(odd - even, r.odd_minus_even, 1.0);
  }
}

// ffmpeg's idet filter over twelve frames: "TFF: a BFF: b Progressive: c".
std::vector<int> detected(const std::string& dir) {
  const std::string report = dir + "/idet.txt";
  const std::string ffmpeg = outside::find_program("ffmpeg");
  if (ffmpeg.empty()) return {};
  std::vector<std::string> args = {ffmpeg, "-hide_banner", "-nostats", "-start_number", "1", "-i",
                                   dir + "/%03d_test.tif", "-vf", "idet", "-f", "null", "-"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&fa);
  if (!started) return {};
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string text = slurp(report);
  std::smatch m;
  const std::regex multi(R"(Multi frame detection: TFF:\s*(\d+) BFF:\s*(\d+) Progressive:\s*(\d+))");
  if (!std::regex_search(text, m, multi)) return {};
  return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
}

TEST_F(FieldRender, FfmpegFindsTheFieldsAndTheirOrder) {
  struct run {
    int16_t fields;
    int dominance;
  } runs[] = {{0, 1}, {255, 1}, {255, 0}};
  std::vector<std::vector<int>> found;
  for (const run& r : runs) {
    const std::string out = out_ + "/" + std::to_string(r.fields) + "_" + std::to_string(r.dominance);
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    get_video_state()->field_dominance = r.dominance;
    disk_target(kTiff, kWidth, kHeight, out);
    patchbay.target.field_rendering = r.fields;
    range(0, 11, 1);
    render();
    ASSERT_EQ(last_label(), "Done");
    found.push_back(detected(out));
    ASSERT_EQ(found.back().size(), 3u) << "no idet report in " << out;
  }
  // Progressive without fields; interlaced with them, one order each way.
  EXPECT_GT(found[0][2], found[0][0] + found[0][1]) << "fields off";
  const int tff1 = found[1][0], bff1 = found[1][1], tff0 = found[2][0], bff0 = found[2][1];
  EXPECT_GT(tff1 + bff1, found[1][2]) << "fields on, dominance 1";
  EXPECT_GT(tff0 + bff0, found[2][2]) << "fields on, dominance 0";
  EXPECT_EQ(tff1 > bff1, bff0 > tff0) << tff1 << " " << bff1 << " / " << tff0 << " " << bff0;
}

}  // namespace
}  // namespace render_program
