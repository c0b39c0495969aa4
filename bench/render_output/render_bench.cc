// Whole renders of the letter benchmarks' title (three lines of 22 letters
// of NimbusSans-Regular at 48 points: constant fill, outward band of 3, a
// drop shadow made soft at 3 pixels), bevelled, through the started program
// headless, at 720 x 486 and 1920 x 1080:
// - to disk as SGI RLE files and to the render window (which keeps nothing
//   headless), fields off and on, on one worker and on all of them;
// - beside them, in the same run, two anchors drawing the same letters with
//   an outline and a blurred shadow on one thread: Cairo filling and
//   stroking the letters' outlines (the shadow blurred by a plain cone
//   filter of the same radius), and ffmpeg's drawtext filter (borderw
//   outline, the shadow blurred with gblur, 300 frames to the null muxer);
// - the same title with the bevel off beside Cairo (720 x 486 and 1920 x
//   1080, disk, fields off, one worker and all);
// - a letter-count sweep (66, 264 and 990 letters, one worker and all) for
//   the cost per letter;
// - at 720 x 486 to disk on one worker, fields off and on, the letters'
//   meshes made again in every pass (as before they were kept) against kept
//   meshes (what every other run uses);
// - moving titles beside the still one, to disk at both sizes, fields off
//   and on, one worker and all: the title crawling (the keyframer's crawl,
//   a few pixels a cell), a block flying in (the title's block turned and
//   scaled a little every frame, as motion keys move it), and, after the
//   sweep, a credit roll of the grown title (45 lines, 990 letters, rolling
//   up a few pixels a cell, most lines below the frame or entering it);
//   each with its kept-mesh hits and misses after its first frame (from an
//   empty store) and its preprocessing a frame.
// Prints each run's frames a second, its ratio to real time (30 frames a
// second), each stage's share of the render's wall time, and ours / anchor;
// and each run's timeline: what the render thread did alone, stage by stage,
// against its time in the pool's runs, and how well the runs used the
// workers (the serial share bounds what more workers can give).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/widget_services.h"
#include "bench/letters/bench_title.h"
#include "tests/support/cairo_outline.h"
#include "tests/support/headless_program.h"
#include "core/event.h"
#include "core/object.h"
#include "core/system.h"
#include "core/work_pool.h"
#include "scene/camera.h"
#include "scene/scanline_internal.h"
#include "formats/dispatch.h"
#include "geometry/kept_mesh.h"
#include "image/image.h"
#include "keyframer/keyframer.h"
#include "keyframer/panel.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "platform/gfx/gfx.h"
#include "render_output/install.h"
#include "render_output/render_loop.h"
#include "render_output/render_preproc.h"
#include "render_output/render_setup.h"
#include "text_style/text_attribute.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/startup.h"
#include "titler/editor/titler.h"
#include "titler/tools/setters.h"
#include "widgets/api/widget_api.h"

namespace orvane {
namespace {

using namespace rendering;
namespace fs = std::filesystem;

constexpr int kFrames = 10;
struct frame_size {
  int width, height;
};
constexpr frame_size kSizes[2] = {{720, 486}, {1920, 1080}};
constexpr int kSoftShadowSize = 3;
constexpr double kRealTimeFps = 30;
constexpr const char* kFont = "NimbusSans-Regular";

// What the render reported: its last Time label and the frames it finished.
std::string last_label;
label_setter panel_label = nullptr;
int frames_done = 0;

int keep_label(toggleswitch* label, const char* text) {
  last_label = text ? text : "";
  return panel_label ? panel_label(label, text) : 0;
}

void count_frame(int) { ++frames_done; }

void type_key(titler* t, int key) {
  event e = {};
  e.code = kMsgKeystroke;
  e.keystroke = static_cast<int16_t>(key);
  titler_process_keystroke(t, &e);
}

template <typename Each>
void each_letter(titler* t, Each each) {
  for (object* o = t->letter_set ? t->letter_set->live : nullptr; o; o = o->next) {
    letter* l = reinterpret_cast<letter*>(o);
    if (l->character_code != 13) each(l);
  }
}

// The style the title's letters must carry for the render to be the one
// meant; a silent fallback (another font, no soft shadow) would make the
// figures meaningless.
bool title_as_meant(titler* t) {
  int letters = 0, styled = 0;
  each_letter(t, [&](letter* l) {
    ++letters;
    text_attribute* a = nullptr;
    letter_get_surface_attribute(l, &a);
    if (!a || !a->font) return;
    qel_font record = {};
    send_message(&a->font->base.header, kMsgFontGetFont, nullptr, &record);
    const surface& s = a->surface;
    // The record names the font by its file's path.
    const char* slash = std::strrchr(record.name, '/');
    if (std::strcmp(slash ? slash + 1 : record.name, kFont) == 0 && s.fill.color.mode == kSurfaceConstant &&
        s.outline.color.mode == kSurfaceConstant && s.outline.thickness == -3 &&
        s.dropshadow.color.mode == kSurfaceConstant && s.dropshadow.soft_shadow_on)
      ++styled;
  });
  std::fprintf(stderr, "render_bench: %d letters, %d in the title's style\n", letters, styled);
  return letters == 66 && styled == letters;
}

// The program as main starts it, headless, with the title typed into it;
// null when it could not be made.
struct program {
  titler* t = nullptr;
  std::string dir;
};
std::string temp_dir;  // removed at the end, made or not

program* started() {
  static program p;
  static bool tried = false;
  if (tried) return p.t ? &p : nullptr;
  tried = true;
  support::headless_start how;
  how.font_dir = ORVANE_BENCH_FONT_DIR;
  how.default_font = kFont;
  // Room for a render window of the larger size.
  how.screen_width = 2048;
  how.screen_height = 1280;
  how.folder_name = "orvane-render-bench";
  titler* t = support::start_headless_program(how, &temp_dir);
  p.dir = temp_dir;
  if (!t) return nullptr;

  // The style as the surface editors hand it over, then a point size, which
  // makes the attribute new text takes from both.
  surface s = bench_fixtures::title_surface();
  s.dropshadow.soft_shadow_on = 255;
  update_titler_surface_data(t, &s);
  if (t->editors_menu) send_message(t->editors_menu, kMsgSetValue, nullptr, &t->current_surface);
  float points = 48;
  setValueWidgetValue(t->point_size_value, &points);
  titler_set_point_size(t);
  for (int i = 0; i < 3; ++i) {
    if (i) type_key(t, 13);
    for (const char* c = bench_fixtures::kTitleLines[i]; *c; ++c) type_key(t, static_cast<uint8_t>(*c));
  }
  if (!title_as_meant(t)) return nullptr;

  const float intensity = 1;
  titler_set_soft_shadow(kSoftShadowSize, &intensity);
  renderer_bevelling = 255;
  widget_services w = current_widget_services();
  w.message = [](const char* text) {
    std::fprintf(stderr, "render_bench: the render said: %s\n", text);
    return 1;
  };
  w.ask_yes_no = [](const char*) { return 1; };
  w.inform = [](const char*, int, int, int) -> void* { return nullptr; };
  install_widget_services(w);
  if (patchbay.time.set_label != keep_label) {
    panel_label = patchbay.time.set_label;
    patchbay.time.set_label = keep_label;
  }
  set_render_frame_hook(count_frame);
  p.t = t;
  return &p;
}

struct render_case {
  const char* name;
  int32_t kind;
  bool fields;
  int size;     // index into kSizes
  bool all;     // all workers, or one
  int letters;  // the title's letters when it runs
};

std::vector<render_case> cases() {
  std::vector<render_case> out;
  for (int size = 0; size < 2; ++size)
    for (bool all : {false, true})
      for (int32_t kind : {kTargetDisk, kTargetWindow})
        for (bool fields : {false, true})
          out.push_back({kind == kTargetDisk ? (fields ? "disk, fields on" : "disk, fields off")
                                             : (fields ? "window, fields on" : "window, fields off"),
                         kind, fields, size, all, 66});
  return out;
}
const std::vector<render_case> kCases = cases();
// The sweep: 720 x 486 to disk, fields off, the title grown.
constexpr int kSweepLetters[3] = {66, 264, 990};

std::string out_dir(const program& p, const std::string& name) { return p.dir + "/" + name; }

void configure(const render_case& c, const std::string& dir) {
  const frame_size& z = kSizes[c.size];
  target_state& tg = patchbay.target;
  tg.kind = c.kind;
  tg.field_rendering = c.fields ? 255 : 0;
  tg.matte_file = tg.make_reel = tg.full_size = 0;
  tg.feedback = 0;
  tg.window_script[0] = 0;
  tg.window_width = z.width;
  tg.window_height = z.height;
  render_editor_value& d = tg.disk;
  std::snprintf(d.directory, sizeof d.directory, "%s", dir.c_str());
  std::snprintf(d.pattern, sizeof d.pattern, "%s", "test.%0.3d.rgb");
  d.format_index = tg.format_index = 0;
  d.same_as_input = 0;
  d.width = z.width;
  d.height = z.height;
  d.start_number = 1;
  patchbay.time.start = 0;
  patchbay.time.end = kFrames - 1;
  patchbay.time.step = 1;
  set_work_pool_workers(c.all ? 0 : 1);
}

// One whole render; its wall seconds, or -1 when it did not render every frame.
double render_once() {
  frames_done = 0;
  last_label.clear();
  const auto t0 = std::chrono::steady_clock::now();
  start_render(&patchbay);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return frames_done == kFrames && last_label == "Done" ? seconds : -1;
}

// Pixels of the first frame file that are not black, or -1 when it is not
// of the size asked for.
long lit_pixels(const std::string& path, const frame_size& z) {
  ImageObject* image = readAlienImage(path.c_str(), 0, nullptr, 1, nullptr);
  if (!image) return -1;
  ImageBounds b = {};
  getImageBounds(image, &b);
  std::vector<uint8_t> row(static_cast<size_t>(b.width) * 4);
  long lit = 0;
  for (int y = 0; y < b.height; ++y) {
    if (!getRgbaLine(image, y, row.data(), {0, b.width, 0, b.height})) continue;
    for (int x = 0; x < b.width; ++x)
      if (row[4 * x + 1] || row[4 * x + 2] || row[4 * x + 3]) ++lit;
  }
  const bool right_size = b.width == z.width && b.height == z.height;
  destroyImageObject(image);
  return right_size ? lit : -1;
}

// The first render of a case, untimed: it must finish every frame and, to
// disk, leave one file a frame with the title in it.
std::string check_first_render(const render_case& c, const std::string& dir) {
  if (render_once() < 0)
    return "the render stopped after " + std::to_string(frames_done) + " frames (" + last_label + ")";
  if (c.kind != kTargetDisk) return {};
  int files = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.rfind("test.", 0) == 0 && n.size() > 4 && n.compare(n.size() - 4, 4, ".rgb") == 0) ++files;
  }
  if (files != kFrames) return "the render wrote " + std::to_string(files) + " files";
  const frame_size& z = kSizes[c.size];
  const long lit = lit_pixels(dir + "/test.001.rgb", z);
  std::fprintf(stderr, "render_bench: %s at %d x %d: %d files, %ld of %d pixels of the first frame lit\n", c.name,
               z.width, z.height, files, lit, z.width * z.height);
  if (lit < z.width * z.height / 200) return "the first frame is nearly black";
  return {};
}

// Seconds of processor time this process (every thread of it) has used. On
// one worker frames over it are what an idle machine gives by the wall
// clock, whatever the load of the shared machine.
double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

struct result {
  bool made = false;
  double seconds = 0, cpu_seconds = 0;
  int frames = 0;
  render_stage_times times = {};
  render_stage_times in_runs = {};  // of the stages, the render thread's time in the pool's runs
  work_pool_record pool;
  int workers = 1;
  double fps() const { return made ? frames / seconds : 0; }
  double cpu_fps() const { return made && cpu_seconds > 0 ? frames / cpu_seconds : 0; }
};
std::vector<result> results(kCases.size());
result sweep_results[2][3];  // one worker, all; by letter count
int sweep_in_view[3] = {0, 0, 0};
result bevel_off_results[2][2];  // size; one worker, all
double cairo_fps[2] = {0, 0}, ffmpeg_fps[2] = {0, 0};
double cairo_cpu_fps[2] = {0, 0}, ffmpeg_cpu_fps[2] = {0, 0};
std::string ffmpeg_problem;

double share(double stage, double total) { return total > 0 ? 100 * stage / total : 0; }

// Timed renders of the configured case into r.
bool time_renders(benchmark::State& state, result& r) {
  r = {};
  const long banded = render_frames_in_bands();
  const int64_t misses = get_kept_mesh_stats().misses;
  r.workers = work_pool_workers();
  for (auto _ : state) {
    set_work_pool_record(&r.pool);
    set_render_stage_times(&r.times, &r.in_runs, &r.pool);
    const double cpu0 = process_cpu_seconds();
    const double seconds = render_once();
    r.cpu_seconds += process_cpu_seconds() - cpu0;
    set_render_stage_times(nullptr);
    set_work_pool_record(nullptr);
    if (seconds < 0) {
      state.SkipWithError("a timed render stopped early");
      return false;
    }
    state.SetIterationTime(seconds);
    r.seconds += seconds;
    r.frames += kFrames;
  }
  r.made = r.seconds > 0;
  const render_stage_times& s = r.times;
  state.counters["fps"] = r.fps();
  state.counters["cpu_fps"] = r.cpu_fps();
  state.counters["x_real_time"] = r.fps() / kRealTimeFps;
  state.counters["blur%"] = share(s.blur, r.seconds);
  state.counters["scanline%"] = share(s.shadows_and_scanline - s.blur, r.seconds);
  state.counters["preproc%"] = share(s.preprocessing, r.seconds);
  state.counters["writing%"] = share(s.writing, r.seconds);
  // Scanline renders shared out in bands, over the renders of every pass.
  state.counters["banded"] = static_cast<double>(render_frames_in_bands() - banded);
  // Letters meshed again in the timed renders: none when every mesh is kept.
  state.counters["mesh_misses"] = static_cast<double>(get_kept_mesh_stats().misses - misses);
  return true;
}

// The started program, or null with the benchmark skipped.
program* started_or_skip(benchmark::State& state) {
  program* p = started();
  if (!p) state.SkipWithError("the program could not be started with the title");
  return p;
}

// The case configured to render into its own directory of the program's,
// and its first render checked; false with the benchmark skipped.
bool prepare_case(benchmark::State& state, const render_case& c, const std::string& name) {
  program* p = started_or_skip(state);
  if (!p) return false;
  const std::string dir = out_dir(*p, name);
  fs::create_directories(dir);
  configure(c, dir);
  const std::string problem = check_first_render(c, dir);
  if (!problem.empty()) state.SkipWithError(problem.c_str());
  return problem.empty();
}

// ---- moving titles ----

bool grow_title(titler* t, int letters);

enum motion { kStill, kCrawl, kFlyIn, kRoll };
const char* const kMotionNames[4] = {"still", "crawl", "fly-in", "roll"};
struct moving_result {
  result timed;
  int64_t hits = 0, misses = 0;  // after the first frame of a render from an empty store
  int64_t first_misses = 0;
  bool counted = false;
};
// By motion, size, fields, one worker or all.
moving_result moving_results[4][2][2][2];

// The frame hook of a moving render: counts the frame, notes the kept-mesh
// figures at the end of the first, and turns and scales the fly-in's block
// for the next.
motion moving_now = kStill;
int moving_frame = 0;
kept_mesh_stats after_first = {};
object* fly_block = nullptr;
orientation fly_start = {};
vector fly_scale = {1, 1, 1};

void fly_pose(int frame) {
  if (!fly_block) return;
  // From a quarter turn and a third of the size towards the title's pose.
  const float u = std::min(1.0f, 0.05f * static_cast<float>(frame));
  const float angle = 0.8f * (1 - u);
  orientation o = fly_start;
  o.up = {fly_start.up.x * std::cos(angle) - fly_start.up.y * std::sin(angle),
          fly_start.up.x * std::sin(angle) + fly_start.up.y * std::cos(angle), fly_start.up.z};
  send_message(fly_block, kMsgSetOrientation, nullptr, &o);
  const float k = 0.35f + 0.65f * u;
  vector scale = {fly_scale.x * k, fly_scale.y * k, fly_scale.z};
  send_message(fly_block, kMsgSetScale, nullptr, &scale);
}

void count_moving_frame(int frame) {
  count_frame(frame);
  if (++moving_frame == 1) after_first = get_kept_mesh_stats();
  // Every render of the case flies the same way in.
  if (moving_now == kFlyIn) fly_pose(moving_frame % kFrames);
}

// Sets the title moving (or still) for the cells of the case; the cells.
void start_motion(titler* t, motion m, int* first_cell) {
  keyframing::keyframer_set_roll_crawl(0, 0, 1, 0, 1, 1, 1, 1, 0, 0);
  keyframing::keyframer_update_time(0);
  *first_cell = 0;
  if (m == kCrawl) {
    // A long crawl from off screen to off screen: half way the title is in
    // view and moves a few pixels a cell.
    keyframing::keyframer_set_roll_crawl(0, 1, 1, 0, 1, 1, 1, 1, 0, 600);
    *first_cell = 300;
  }
  if (m == kRoll) {
    // Up from below the frame: early on most of the 45 lines are below it
    // or entering.
    keyframing::keyframer_set_roll_crawl(1, 0, 1, 0, 1, 1, 1, 1, 250, 0);
    *first_cell = 40;
  }
  fly_block = nullptr;
  if (m == kFlyIn && t->block_set && t->block_set->live) {
    fly_block = t->block_set->live;
    send_message(fly_block, kMsgGetOrientation, nullptr, &fly_start);
    send_message(fly_block, kMsgGetScale, nullptr, &fly_scale);
    fly_pose(0);
  }
}

void stop_motion() {
  keyframing::keyframer_set_roll_crawl(0, 0, 1, 0, 1, 1, 1, 1, 0, 0);
  keyframing::keyframer_update_time(0);
  if (fly_block) {
    send_message(fly_block, kMsgSetOrientation, nullptr, &fly_start);
    send_message(fly_block, kMsgSetScale, nullptr, &fly_scale);
    fly_block = nullptr;
  }
}

void BM_Moving(benchmark::State& state) {
  const motion m = static_cast<motion>(state.range(0));
  const int size = static_cast<int>(state.range(1)), fields = static_cast<int>(state.range(2)),
            all = static_cast<int>(state.range(3));
  state.SetLabel(std::string(kMotionNames[m]) + (fields ? ", fields on" : ", fields off") +
                 (all ? ", all workers" : ", one worker"));
  program* p = started_or_skip(state);
  if (!p) return;
  if (m == kRoll && !grow_title(p->t, kSweepLetters[2])) {
    state.SkipWithError("the title could not be grown");
    return;
  }
  const render_case c = {kMotionNames[m], kTargetDisk, fields != 0, size, all != 0, m == kRoll ? kSweepLetters[2] : 66};
  const std::string dir = out_dir(*p, std::string("moving_") + kMotionNames[m] + std::to_string(size) +
                                          std::to_string(fields) + std::to_string(all));
  fs::create_directories(dir);
  configure(c, dir);
  int first = 0;
  start_motion(p->t, m, &first);
  patchbay.time.start = static_cast<float>(first);
  patchbay.time.end = static_cast<float>(first + kFrames - 1);
  moving_now = m;
  moving_frame = 0;
  set_render_frame_hook(count_moving_frame);
  // The first render from an empty store: what a moving render keeps
  // making after its first frame.
  moving_result& r = moving_results[m][size][fields][all];
  forget_all_kept_meshes();
  const kept_mesh_stats start = get_kept_mesh_stats();
  const std::string problem = check_first_render(c, dir);
  const kept_mesh_stats end = get_kept_mesh_stats();
  r.first_misses = after_first.misses - start.misses;
  r.hits = end.hits - after_first.hits;
  r.misses = end.misses - after_first.misses;
  r.counted = true;
  state.counters["hits_after_first"] = static_cast<double>(r.hits);
  state.counters["misses_after_first"] = static_cast<double>(r.misses);
  if (!problem.empty()) {
    state.SkipWithError(problem.c_str());
  } else {
    // The timed renders start each from the same pose and cells.
    if (m == kFlyIn) fly_pose(0);
    moving_frame = 0;
    time_renders(state, r.timed);
  }
  set_render_frame_hook(count_frame);
  moving_now = kStill;
  stop_motion();
  set_work_pool_workers(0);
}

// Processor seconds of the children waited for (ffmpeg).
double children_cpu_seconds = 0;

// Times `run` (one iteration's work, `frames` frames; false stops with the
// error it set) in every iteration; the frames a second, also as a counter,
// and into *cpu_fps the frames over the processor time of this process and
// its children.
template <typename Run>
double timed_fps(benchmark::State& state, int frames, double* cpu_fps, Run run) {
  int done = 0;
  double seconds = 0, cpu = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = process_cpu_seconds() + children_cpu_seconds;
    if (!run()) return 0;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu += process_cpu_seconds() + children_cpu_seconds - cpu0;
    state.SetIterationTime(s);
    seconds += s;
    done += frames;
  }
  const double fps = seconds > 0 ? done / seconds : 0;
  *cpu_fps = cpu > 0 ? done / cpu : 0;
  state.counters["fps"] = fps;
  state.counters["cpu_fps"] = *cpu_fps;
  return fps;
}

void BM_Render(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  const render_case& c = kCases[static_cast<size_t>(index)];
  if (prepare_case(state, c, "case" + std::to_string(index))) time_renders(state, results[static_cast<size_t>(index)]);
  set_work_pool_workers(0);
  state.SetLabel(std::string(c.name) + (c.all ? ", all workers" : ", one worker"));
}

BENCHMARK(BM_Render)
    ->DenseRange(0, static_cast<int>(kCases.size()) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Kept meshes against meshes made again: case 0 and 1 of the table (720 x
// 486, disk, one worker, fields off and on).
result kept_results[2][2];  // fields, kept

void BM_KeptMeshes(benchmark::State& state) {
  const int fields = static_cast<int>(state.range(0)), kept = static_cast<int>(state.range(1));
  const render_case& c = kCases[static_cast<size_t>(fields)];
  set_kept_meshes_on(kept != 0);
  if (prepare_case(state, c, "kept" + std::to_string(fields) + std::to_string(kept)))
    time_renders(state, kept_results[fields][kept]);
  set_kept_meshes_on(true);
  set_work_pool_workers(0);
  state.SetLabel(std::string(c.name) + (kept ? ", kept meshes" : ", meshes made again"));
}

BENCHMARK(BM_KeptMeshes)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Flat surfaces by their outlines against triangle by triangle: case 0 and
// 1 of the table (720 x 486, disk, one worker, fields off and on).
result outline_results[2][2];  // fields, outlines

void BM_Outlines(benchmark::State& state) {
  const int fields = static_cast<int>(state.range(0)), on = static_cast<int>(state.range(1));
  const render_case& c = kCases[static_cast<size_t>(fields)];
  const bool was = render_outlines_setting();
  set_render_outlines(on != 0);
  if (prepare_case(state, c, "outlines" + std::to_string(fields) + std::to_string(on)))
    time_renders(state, outline_results[fields][on]);
  set_render_outlines(was);
  set_work_pool_workers(0);
  state.SetLabel(std::string(c.name) + (on ? ", flat surfaces by outlines" : ", triangle by triangle"));
}

BENCHMARK(BM_Outlines)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The title with the bevel off: disk, fields off, at both sizes, one worker
// and all.
void BM_BevelOff(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0)), all = static_cast<int>(state.range(1));
  const render_case c = {"disk, fields off, bevel off", kTargetDisk, false, size, all != 0, 66};
  renderer_bevelling = 0;
  if (prepare_case(state, c, "flat" + std::to_string(size) + std::to_string(all)))
    time_renders(state, bevel_off_results[size][all]);
  renderer_bevelling = 255;
  set_work_pool_workers(0);
  state.SetLabel(std::string(c.name) + (all ? ", all workers" : ", one worker"));
}

BENCHMARK(BM_BevelOff)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// ---- anchors ----

// Every letter of the title with its world transform, and the camera's view
// rectangle, read once from the started program.
struct drawn_letter {
  character c;
  matrix w;
};
std::vector<drawn_letter> title_letters(titler* t) {
  std::vector<drawn_letter> out;
  each_letter(t, [&](letter* l) {
    drawn_letter d = {};
    if (!letter_get_character(l, &d.c) || !d.c.ops) return;
    send_message(&l->base.header, kMsgGetWorldTransform, nullptr, d.w);
    out.push_back(d);
  });
  return out;
}

void view_rectangle(camera* cam, float rect[4]) {
  vector p{};
  send_message(&cam->base.header, kMsgGetPosition, nullptr, &p);
  float window[6] = {};
  send_message(&cam->base.header, kMsgCameraGetWindow, nullptr, window);
  rect[0] = p.x - window[kWindowWidth] / 2;
  rect[1] = p.y - window[kWindowHeight] / 2;
  rect[2] = p.x + window[kWindowWidth] / 2;
  rect[3] = p.y + window[kWindowHeight] / 2;
}

// A cone filter of radius r over an 8-bit mask, rows then columns.
void blur_mask(uint8_t* a, int width, int height, int stride, int r) {
  std::vector<int> w(static_cast<size_t>(r) + 1);
  int total = 0;
  for (int t = 0; t <= r; ++t) total += (w[t] = r + 1 - t) * (t ? 2 : 1);
  std::vector<uint8_t> line(static_cast<size_t>(std::max(width, height)));
  for (int y = 0; y < height; ++y) {
    uint8_t* row = a + static_cast<size_t>(y) * stride;
    std::memcpy(line.data(), row, static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
      int sum = 0;
      for (int t = -r; t <= r; ++t) sum += line[std::clamp(x + t, 0, width - 1)] * w[std::abs(t)];
      row[x] = static_cast<uint8_t>(sum / total);
    }
  }
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) line[y] = a[static_cast<size_t>(y) * stride + x];
    for (int y = 0; y < height; ++y) {
      int sum = 0;
      for (int t = -r; t <= r; ++t) sum += line[std::clamp(y + t, 0, height - 1)] * w[std::abs(t)];
      a[static_cast<size_t>(y) * stride + x] = static_cast<uint8_t>(sum / total);
    }
  }
}

void BM_Cairo(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  program* p = started_or_skip(state);
  if (!p) return;
  const frame_size& z = kSizes[size];
  const std::vector<drawn_letter> letters = title_letters(p->t);
  float view[4];
  view_rectangle(p->t->edit_camera, view);
  const double sx = z.width / (view[2] - view[0]), sy = z.height / (view[3] - view[1]);
  cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, z.width, z.height);
  cairo_surface_t* shadow = cairo_image_surface_create(CAIRO_FORMAT_A8, z.width, z.height);
  cairo_t* cr = cairo_create(frame);
  cairo_t* sc = cairo_create(shadow);
  auto path = [&](cairo_t* to, const drawn_letter& d, double dx, double dy) {
    auto device = [&](const font_point& q, double* x, double* y) {
      *x = (d.w[0] * q.x + d.w[4] * q.y + d.w[12] + dx - view[0]) * sx;
      *y = z.height - (d.w[1] * q.x + d.w[5] * q.y + d.w[13] + dy - view[1]) * sy;
    };
    testing_fixtures::cairo_character_path(to, d.c, device);
  };
  const double band = 2 * 3.0 * sx;  // an outward band of 3 drawn as a stroke of 6
  const int radius = kSoftShadowSize;
  for (cairo_t* c : {cr, sc}) {
    cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
    cairo_set_line_join(c, CAIRO_LINE_JOIN_MITER);
    cairo_set_line_width(c, band);
  }
  cairo_fps[size] = timed_fps(state, kFrames, &cairo_cpu_fps[size], [&] {
    for (int f = 0; f < kFrames; ++f) {
      cairo_set_operator(sc, CAIRO_OPERATOR_CLEAR);
      cairo_paint(sc);
      cairo_set_operator(sc, CAIRO_OPERATOR_OVER);
      for (const drawn_letter& d : letters) path(sc, d, 5, -5);
      cairo_fill_preserve(sc);
      cairo_stroke(sc);
      cairo_surface_flush(shadow);
      blur_mask(cairo_image_surface_get_data(shadow), z.width, z.height, cairo_image_surface_get_stride(shadow),
                radius);
      cairo_surface_mark_dirty(shadow);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_paint(cr);
      cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
      cairo_mask_surface(cr, shadow, 0, 0);
      for (const drawn_letter& d : letters) path(cr, d, 0, 0);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_stroke_preserve(cr);
      cairo_set_source_rgb(cr, 1, 0.85, 0.2);
      cairo_fill(cr);
      cairo_surface_flush(frame);
      benchmark::DoNotOptimize(cairo_image_surface_get_data(frame));
    }
    return true;
  });
  cairo_destroy(sc);
  cairo_destroy(cr);
  cairo_surface_destroy(shadow);
  cairo_surface_destroy(frame);
}

BENCHMARK(BM_Cairo)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// ffmpeg as a child with an argument vector, its standard error into
// `errors`; its exit status, -1 when it could not be started or was killed.
int run_child(const std::vector<std::string>& args, const std::string& errors) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (spawned != 0) return -1;
  int status = 0;
  rusage used{};
  // A signal to this process must not pass for the child's failure.
  pid_t waited;
  do waited = wait4(pid, &status, 0, &used);
  while (waited < 0 && errno == EINTR);
  if (waited != pid) return -1;
  children_cpu_seconds += used.ru_utime.tv_sec + used.ru_utime.tv_usec * 1e-6 + used.ru_stime.tv_sec +
                          used.ru_stime.tv_usec * 1e-6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The last line a child wrote to its error file, or "".
std::string last_line(const std::string& path) {
  std::string line, last;
  if (std::FILE* f = std::fopen(path.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, f)) {
      line = buffer;
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      if (!line.empty()) last = line;
    }
    std::fclose(f);
  }
  return last;
}

void BM_Ffmpeg(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  program* p = started_or_skip(state);
  if (!p) return;
  const frame_size& z = kSizes[size];
  const std::string font = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
  if (!fs::exists(font)) {
    ffmpeg_problem = "the font " + font + " is not installed (fonts-urw-base35)";
    state.SkipWithError(ffmpeg_problem.c_str());
    return;
  }
  const std::string text = p->dir + "/title.txt";
  if (std::FILE* f = std::fopen(text.c_str(), "w")) {
    for (const char* line : bench_fixtures::kTitleLines) std::fprintf(f, "%s\n", line);
    std::fclose(f);
  }
  // The same letters in pixels: 48 points in the camera's units at this size.
  float view[4];
  view_rectangle(p->t->edit_camera, view);
  const double scale = z.width / (view[2] - view[0]);
  const int points = static_cast<int>(48 * scale + 0.5), border = std::max(1, static_cast<int>(3 * scale + 0.5));
  const int offset = std::max(1, static_cast<int>(5 * scale + 0.5));
  const std::string common = "fontfile=" + font + ":textfile=" + text + ":fontsize=" + std::to_string(points) +
                             ":line_spacing=" + std::to_string(points) + ":borderw=" + std::to_string(border);
  const std::string where = ":x=" + std::to_string(z.width / 12) + ":y=" + std::to_string(z.height / 5);
  const std::string where_shadow = ":x=" + std::to_string(z.width / 12 + offset) +
                                   ":y=" + std::to_string(z.height / 5 + offset);
  const std::string source = "color=c=black:s=" + std::to_string(z.width) + "x" + std::to_string(z.height) +
                             ":r=30:d=10";
  const std::string graph = source + ",format=rgba[bg];" + source + ",format=rgba,colorchannelmixer=aa=0," +
                            "drawtext=" + common + ":fontcolor=0x1a1a1a:bordercolor=0x1a1a1a" + where_shadow +
                            ",gblur=sigma=" + std::to_string(kSoftShadowSize / 2.0) + "[shadow];" +
                            "[bg][shadow]overlay,drawtext=" + common +
                            ":fontcolor=0xffd933:bordercolor=white" + where + "[out]";
  const std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
                                         "-threads", "1", "-filter_threads", "1", "-filter_complex_threads", "1",
                                         "-filter_complex", graph, "-map", "[out]", "-frames:v", "300",
                                         "-f", "null", "-"};
  const std::string errors = p->dir + "/ffmpeg-errors.txt";
  ffmpeg_fps[size] = timed_fps(state, 300, &ffmpeg_cpu_fps[size], [&] {
    const int status = run_child(args, errors);
    if (status == 0) return true;
    ffmpeg_problem = "ffmpeg could not run the drawtext graph at " + std::to_string(z.width) + " x " +
                     std::to_string(z.height) + " (status " + std::to_string(status) + "): " + last_line(errors);
    state.SkipWithError(ffmpeg_problem.c_str());
    return false;
  });
}

BENCHMARK(BM_Ffmpeg)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Still, crawl and fly-in on the 66-letter title, before the sweep grows it.
BENCHMARK(BM_Moving)
    ->ArgsProduct({{kStill, kCrawl, kFlyIn}, {0, 1}, {0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// ---- the letter-count sweep ----

// Lines of the title's 22 letters, typed under it until the title has
// `letters` letters; at a size that keeps all 42 lines of the largest title
// in the camera's view, so that every letter is drawn.
constexpr float kSweepPoints = 4.5f;
bool grow_title(titler* t, int letters) {
  int have = 0;
  each_letter(t, [&](letter*) { ++have; });
  if (have == letters) return true;
  float points = kSweepPoints;
  setValueWidgetValue(t->point_size_value, &points);
  titler_set_point_size(t);
  for (int line = 0; have < letters; ++line) {
    type_key(t, 13);
    for (const char* c = bench_fixtures::kTitleLines[line % 3]; *c && have < letters; ++c, ++have)
      type_key(t, static_cast<uint8_t>(*c));
  }
  int now = 0;
  each_letter(t, [&](letter*) { ++now; });
  return now == letters;
}

// Letters whose origin lies inside the camera's view: the sweep's letters
// must be drawn, not clipped away, for their cost to mean anything.
int letters_in_view(titler* t) {
  float view[4];
  view_rectangle(t->edit_camera, view);
  int in = 0;
  for (const drawn_letter& d : title_letters(t))
    if (d.w[12] >= view[0] && d.w[12] <= view[2] && d.w[13] >= view[1] && d.w[13] <= view[3]) ++in;
  return in;
}

void BM_Sweep(benchmark::State& state) {
  const int all = static_cast<int>(state.range(0)), index = static_cast<int>(state.range(1));
  program* p = started_or_skip(state);
  if (!p) return;
  const int letters = kSweepLetters[index];
  if (!grow_title(p->t, letters)) {
    state.SkipWithError("the title could not be grown");
    return;
  }
  sweep_in_view[index] = letters_in_view(p->t);
  const render_case c = {"sweep", kTargetDisk, false, 0, all != 0, letters};
  if (!prepare_case(state, c, "sweep" + std::to_string(index) + std::to_string(all))) return;
  time_renders(state, sweep_results[all][index]);
  set_work_pool_workers(0);
  state.counters["letters"] = letters;
  state.SetLabel(all ? "all workers" : "one worker");
}

// Frames in flight: 720 x 486 and 1920 x 1080 to disk, fields off and on,
// on 1, 2, 4, 8 and all workers, over a range long enough to keep every
// worker's frame in flight.
constexpr int kFlightFrames = 60;
constexpr int kFlightWorkers[5] = {1, 2, 4, 8, 0};
struct flight_result {
  result r;
  long handed = 0;         // frames handed to workers
  uint64_t bytes = 0;      // the frames in flight's images
  int workers = 0;
};
flight_result flight_results[2][2][5];  // size; fields; workers

void BM_Flight(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0)), fields = static_cast<int>(state.range(1)),
            w = static_cast<int>(state.range(2));
  const render_case c = {"flight", kTargetDisk, fields != 0, size, false, 66};
  if (!prepare_case(state, c, "flight" + std::to_string(size) + std::to_string(fields) + std::to_string(w))) return;
  set_work_pool_workers(kFlightWorkers[w]);
  patchbay.time.end = kFlightFrames - 1;
  flight_result& f = flight_results[size][fields][w];
  f = {};
  f.workers = work_pool_workers();
  result& r = f.r;
  r.workers = f.workers;
  const long handed = render_frames_in_flight();
  for (auto _ : state) {
    set_render_stage_times(&r.times);
    frames_done = 0;
    last_label.clear();
    const double cpu0 = process_cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    start_render(&patchbay);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.cpu_seconds += process_cpu_seconds() - cpu0;
    set_render_stage_times(nullptr);
    if (frames_done != kFlightFrames || last_label != "Done") {
      state.SkipWithError("a timed render stopped early");
      break;
    }
    state.SetIterationTime(seconds);
    r.seconds += seconds;
    r.frames += kFlightFrames;
    f.bytes = std::max<uint64_t>(f.bytes, render_flight_image_bytes());
  }
  r.made = r.seconds > 0;
  f.handed = render_frames_in_flight() - handed;
  state.counters["fps"] = r.fps();
  state.counters["x_real_time"] = r.fps() / kRealTimeFps;
  state.counters["in_flight"] = static_cast<double>(f.handed);
  patchbay.time.end = kFrames - 1;
  set_work_pool_workers(0);
  state.SetLabel(std::to_string(f.workers) + " workers");
}

BENCHMARK(BM_Flight)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 2, 3, 4}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The last argument varies slowest: the title only grows.
BENCHMARK(BM_Sweep)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The roll on the title the sweep grew.
BENCHMARK(BM_Moving)
    ->ArgsProduct({{kRoll}, {0, 1}, {0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void print_moving() {
  std::printf("\nmoving titles (disk; crawl, fly-in on the 66-letter title, roll on 990 letters in 45 lines):"
              "\nfps, x real time, preprocessing ms a frame and / the still title's (same size, fields, workers),"
              "\nkept-mesh hits and misses after the first frame of a render from an empty store\n");
  std::printf("cpu fps: frames over the processor time of every thread (on one worker what an idle machine gives)\n");
  std::printf("%-7s %-10s %-6s %-4s %8s %8s %7s %8s %7s %9s %9s %7s %9s\n", "motion", "size", "fields", "wk", "fps",
              "cpu fps", "x real", "prep ms", "/still", "hits", "misses", "hit %", "1st miss");
  for (int m = 0; m < 4; ++m)
    for (int size = 0; size < 2; ++size)
      for (int fields = 0; fields < 2; ++fields)
        for (int all = 0; all < 2; ++all) {
          const moving_result& r = moving_results[m][size][fields][all];
          if (!r.counted) continue;
          const moving_result& still = moving_results[kStill][size][fields][all];
          const double prep = r.timed.frames ? 1000.0 * r.timed.times.preprocessing / r.timed.frames : 0;
          const double still_prep =
              still.timed.frames ? 1000.0 * still.timed.times.preprocessing / still.timed.frames : 0;
          const double looked = double(r.hits + r.misses);
          char size_text[32];
          std::snprintf(size_text, sizeof size_text, "%dx%d", kSizes[size].width, kSizes[size].height);
          std::printf("%-7s %-10s %-6s %-4s %8.2f %8.2f %7.3f %8.2f %7.2f %9lld %9lld %7.2f %9lld\n",
                      kMotionNames[m], size_text, fields ? "on" : "off", all ? "all" : "one", r.timed.fps(),
                      r.timed.cpu_fps(), r.timed.fps() / kRealTimeFps, prep, still_prep > 0 ? prep / still_prep : 0.0,
                      static_cast<long long>(r.hits), static_cast<long long>(r.misses),
                      looked > 0 ? 100.0 * double(r.hits) / looked : 0.0, static_cast<long long>(r.first_misses));
        }
  auto fps = [](int m, int size, int fields, int all) { return moving_results[m][size][fields][all].timed.fps(); };
  std::printf("goals: crawl and roll at 720 on one worker >= 30 fps: crawl %.2f, roll %.2f;"
              " at 1080 with fields on all workers >= 30 fps: crawl %.2f, roll %.2f\n",
              fps(kCrawl, 0, 0, 0), fps(kRoll, 0, 0, 0), fps(kCrawl, 1, 1, 1), fps(kRoll, 1, 1, 1));
}

void print_summary() {
  print_moving();
  std::printf("\n%d frames of the 66-letter title, soft shadow %d, bevelled; real time is %.0f frames a second;"
              " %d workers when all\n",
              kFrames, kSoftShadowSize, kRealTimeFps, work_pool_workers());
  std::printf("fps is by the wall clock; cpu fps is frames over the processor time of every thread, on one worker\n"
              "what an idle machine gives by the wall clock\n");
  std::printf("%-11s %-8s %-19s %8s %8s %8s  %6s %6s %6s %6s %6s %6s %6s %6s\n", "size", "workers", "run", "fps",
              "fps/30", "cpu fps", "driver", "warp", "preproc", "scan", "blur", "finish", "write", "other");
  for (size_t i = 0; i < kCases.size(); ++i) {
    const result& r = results[i];
    const render_case& c = kCases[i];
    if (!r.made) continue;
    const render_stage_times& s = r.times;
    const double other = r.seconds - (s.driver + s.warp + s.preprocessing + s.shadows_and_scanline + s.finishing +
                                      s.writing);
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", kSizes[c.size].width, kSizes[c.size].height);
    std::printf("%-11s %-8s %-19s %8.2f %8.3f %8.2f  %5.1f%% %5.1f%% %5.1f%% %5.1f%% %5.1f%% %5.1f%% %5.1f%% %5.1f%%\n",
                size, c.all ? "all" : "one", c.name, r.fps(), r.fps() / kRealTimeFps, r.cpu_fps(), share(s.driver, r.seconds),
                share(s.warp, r.seconds), share(s.preprocessing, r.seconds),
                share(s.shadows_and_scanline - s.blur, r.seconds), share(s.blur, r.seconds),
                share(s.finishing, r.seconds), share(s.writing, r.seconds), share(other, r.seconds));
  }
  // The render thread's timeline: what it did alone (serial) and how long
  // it spent in the pool's runs, where the work is shared out; of the runs,
  // how much of the workers' time went into pieces, the wake-up before the
  // first worker began and the tail after the last piece was taken.
  std::printf("\ntimeline, ms a frame: the render thread alone by stage, then in the pool's runs (scan, blur, other),"
              "\nthe runs' use of the workers (pieces' time / (workers x run time)), runs a frame, wake-up and tail"
              "\nper run, the writing job beside the render and the render thread's wait for it\n");
  std::printf("%-11s %-3s %-19s %6s %6s | %6s %6s %6s %6s %6s %6s | %6s %6s %6s %6s | %5s %5s %6s %6s | %6s %6s\n",
              "size", "wk", "run", "wall", "cpu", "alone", "prep", "scan", "blur", "write", "rest", "runs", "scan",
              "blur", "other", "use", "n", "wake", "tail", "job", "wait");
  for (size_t i = 0; i < kCases.size(); ++i) {
    const result& r = results[i];
    const render_case& c = kCases[i];
    if (!r.made || r.frames == 0) continue;
    const render_stage_times& s = r.times;
    const render_stage_times& in = r.in_runs;
    const work_pool_record& p = r.pool;
    const double f = 1000.0 / r.frames;
    const double alone = r.seconds - p.run_seconds;
    const double prep = s.preprocessing - in.preprocessing;
    const double scan = (s.shadows_and_scanline - s.blur) - (in.shadows_and_scanline - in.blur);
    const double blur = s.blur - in.blur;
    const double write = s.writing - in.writing;
    const double rest = alone - prep - scan - blur - write;
    const double run_scan = in.shadows_and_scanline - in.blur;
    const double use = p.run_seconds > 0 ? p.piece_seconds / (r.workers * p.run_seconds) : 0;
    const double per_run = p.runs > 0 ? 1000.0 / p.runs : 0;
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", kSizes[c.size].width, kSizes[c.size].height);
    std::printf("%-11s %-3d %-19s %6.2f %6.2f | %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f | %6.2f %6.2f %6.2f %6.2f | "
                "%5.2f %5.1f %6.3f %6.3f | %6.2f %6.2f\n",
                size, r.workers, c.name, r.seconds * f, r.cpu_seconds * f, alone * f, prep * f, scan * f, blur * f,
                write * f, rest * f, p.run_seconds * f, run_scan * f, in.blur * f,
                (p.run_seconds - run_scan - in.blur) * f, use, double(p.runs) / r.frames, p.wake_seconds * per_run,
                p.tail_seconds * per_run, p.job_seconds * f, p.job_wait_seconds * f);
  }
  // A figure this run did not measure (a filtered run, a skipped anchor)
  // reads "not run", never as 0 frames a second.
  auto figure = [](double fps) {
    char text[32];
    if (fps > 0)
      std::snprintf(text, sizeof text, "%.2f", fps);
    else
      std::snprintf(text, sizeof text, "not run");
    return std::string(text);
  };
  auto ratio = [](double ours, double anchor) {
    char text[32];
    if (ours > 0 && anchor > 0)
      std::snprintf(text, sizeof text, "%.3f", ours / anchor);
    else
      std::snprintf(text, sizeof text, "-");
    return std::string(text);
  };
  std::printf("\nanchors (one thread), frames a second, and ours (disk, fields off) / anchor as fps ratios\n");
  for (int size = 0; size < 2; ++size) {
    double one = 0, all = 0;
    for (size_t i = 0; i < kCases.size(); ++i)
      if (kCases[i].size == size && kCases[i].kind == kTargetDisk && !kCases[i].fields)
        (kCases[i].all ? all : one) = results[i].fps();
    const double cairo = cairo_fps[size], ffmpeg = ffmpeg_fps[size];
    std::printf("%dx%d: Cairo %s fps, ffmpeg drawtext %s fps; ours one worker %s (%s of Cairo, %s of ffmpeg), all "
                "workers %s (%s of Cairo, %s of ffmpeg)\n",
                kSizes[size].width, kSizes[size].height, figure(cairo).c_str(), figure(ffmpeg).c_str(),
                figure(one).c_str(), ratio(one, cairo).c_str(), ratio(one, ffmpeg).c_str(), figure(all).c_str(),
                ratio(all, cairo).c_str(), ratio(all, ffmpeg).c_str());
    const double flat_one = bevel_off_results[size][0].fps(), flat_all = bevel_off_results[size][1].fps();
    std::printf("%dx%d, bevel off: ours one worker %s (%s of Cairo), all workers %s (%s of Cairo)\n",
                kSizes[size].width, kSizes[size].height, figure(flat_one).c_str(), ratio(flat_one, cairo).c_str(),
                figure(flat_all).c_str(), ratio(flat_all, cairo).c_str());
    // One thread against one thread by processor time: what the load of the
    // shared machine does not move.
    double one_cpu = 0;
    for (size_t i = 0; i < kCases.size(); ++i)
      if (kCases[i].size == size && kCases[i].kind == kTargetDisk && !kCases[i].fields && !kCases[i].all)
        one_cpu = results[i].cpu_fps();
    const double flat_cpu = bevel_off_results[size][0].cpu_fps();
    std::printf("%dx%d by processor time: Cairo %s, ffmpeg drawtext %s; ours one worker %s (%s of Cairo, %s of "
                "ffmpeg), bevel off %s (%s of Cairo)\n",
                kSizes[size].width, kSizes[size].height, figure(cairo_cpu_fps[size]).c_str(),
                figure(ffmpeg_cpu_fps[size]).c_str(), figure(one_cpu).c_str(),
                ratio(one_cpu, cairo_cpu_fps[size]).c_str(), ratio(one_cpu, ffmpeg_cpu_fps[size]).c_str(),
                figure(flat_cpu).c_str(), ratio(flat_cpu, cairo_cpu_fps[size]).c_str());
  }
  std::printf("\nframes in flight (disk, %d frames a render): frames a second, x real time, scaling over one worker,"
              "\nframes handed to workers, the program thread's time a frame by stage (driver, warp, letter walk,"
              "\nwaiting for frames to come back or rendering one meanwhile, finishing), the frames in flight's images\n",
              kFlightFrames);
  std::printf("%-11s %-6s %-3s %8s %7s %7s %6s | %6s %6s %6s %6s %6s %6s | %8s\n", "size", "fields", "wk", "fps",
              "x real", "scale", "flown", "driver", "warp", "walk", "wait", "finish", "alone", "MB");
  for (int size = 0; size < 2; ++size)
    for (int fields = 0; fields < 2; ++fields) {
      const double one = flight_results[size][fields][0].r.fps();
      for (int w = 0; w < 5; ++w) {
        const flight_result& f = flight_results[size][fields][w];
        const result& r = f.r;
        if (!r.made || r.frames == 0) continue;
        const render_stage_times& t = r.times;
        const double ms = 1000.0 / r.frames;
        // On one worker everything is the program thread's; with frames in
        // flight the stages timed are its own and the rest is handing out
        // and taking back.
        const double alone = t.driver + t.warp + t.preprocessing + t.finishing;
        std::printf("%-11s %-6s %-3d %8.2f %7.3f %7.2f %6ld | %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f | %8.1f\n",
                    (std::to_string(kSizes[size].width) + "x" + std::to_string(kSizes[size].height)).c_str(),
                    fields ? "on" : "off", f.workers, r.fps(), r.fps() / kRealTimeFps, one > 0 ? r.fps() / one : 0,
                    f.handed, t.driver * ms, t.warp * ms, t.preprocessing * ms, t.writing * ms, t.finishing * ms,
                    alone * ms, f.bytes / 1048576.0);
      }
    }
  std::printf("\nletters' meshes (720x486, disk, one worker): frames a second made again, kept, kept / made again\n");
  for (int f = 0; f < 2; ++f) {
    const result& again = kept_results[f][0];
    const result& kept = kept_results[f][1];
    if (!again.made || !kept.made) continue;
    std::printf("fields %-4s made again %6.2f fps (preproc %4.1f%%), kept %6.2f fps (preproc %4.1f%%), ratio %.2f\n",
                f ? "on" : "off", again.fps(), share(again.times.preprocessing, again.seconds), kept.fps(),
                share(kept.times.preprocessing, kept.seconds), kept.fps() / again.fps());
  }
  std::printf("\nflat surfaces (720x486, disk, one worker): frames a second triangle by triangle, by outlines, "
              "by processor time, ratio\n");
  for (int f = 0; f < 2; ++f) {
    const result& tri = outline_results[f][0];
    const result& out = outline_results[f][1];
    if (!tri.made || !out.made) continue;
    std::printf("fields %-4s triangles %6.2f fps (%6.2f cpu, scanline %4.1f%%), outlines %6.2f fps (%6.2f cpu, "
                "scanline %4.1f%%), cpu ratio %.2f\n",
                f ? "on" : "off", tri.fps(), tri.cpu_fps(), share(tri.times.shadows_and_scanline - tri.times.blur, tri.seconds),
                out.fps(), out.cpu_fps(), share(out.times.shadows_and_scanline - out.times.blur, out.seconds),
                out.cpu_fps() / tri.cpu_fps());
  }
  const kept_mesh_stats k = get_kept_mesh_stats();
  std::printf("kept meshes at the end: %d, %.1f MB; %lld hits, %lld misses in the whole run\n", k.entries,
              k.bytes / 1048576.0, static_cast<long long>(k.hits), static_cast<long long>(k.misses));
  std::printf("\nletter-count sweep (720x486, disk, fields off; added lines at %.1f points)\n", kSweepPoints);
  for (int all = 0; all < 2; ++all) {
    const result& base = sweep_results[all][0];
    for (int i = 0; i < 3; ++i) {
      const result& r = sweep_results[all][i];
      if (!r.made) continue;
      const double ms = 1000.0 / r.fps();
      const double cpu_ms = 1000.0 / r.cpu_fps();
      std::printf("%s, %4d letters (%4d in view): %7.2f fps, %8.2f ms a frame (%8.2f ms of processor time), %.3f ms "
                  "a letter",
                  all ? "all workers" : "one worker ", kSweepLetters[i], sweep_in_view[i], r.fps(), ms, cpu_ms,
                  ms / kSweepLetters[i]);
      if (i > 0 && base.made)
        std::printf(", %.3f ms (%.3f of processor time) for each added letter",
                    (ms - 1000.0 / base.fps()) / (kSweepLetters[i] - 66),
                    (cpu_ms - 1000.0 / base.cpu_fps()) / (kSweepLetters[i] - 66));
      std::printf("\n");
    }
  }
}

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  orvane::print_summary();
  orvane::support::remove_headless_folder(orvane::temp_dir);
  return 0;
}
