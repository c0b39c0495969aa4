// Whole renders of the letter benchmarks' title (three lines of 22 letters
// of NimbusSans-Regular at 48 points: constant fill, outward band of 3, a
// drop shadow made soft at 3 pixels), bevelled, 10 frames at 720 x 486,
// through the started program headless, four ways:
// - to disk as SGI RLE files, fields off and on;
// - to the render window, which keeps nothing headless, fields off and on.
// Each way twice: with the letters' meshes made again in every pass (as
// before they were kept) and with kept meshes. Prints each run's frames a
// second, its ratio to real time (30 frames a second), each stage's share
// of the render's wall time, and the ratio kept / made again.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/letters/bench_title.h"
#include "core/event.h"
#include "core/object.h"
#include "core/system.h"
#include "formats/dispatch.h"
#include "geometry/kept_mesh.h"
#include "image/image.h"
#include "keyframer/panel.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "platform/gfx/gfx.h"
#include "render_output/install.h"
#include "render_output/render_loop.h"
#include "render_output/render_preproc.h"
#include "render_output/render_setup.h"
#include "text/text_attribute.h"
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
constexpr int kWidth = 720, kHeight = 486;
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
  e.code = 48;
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
  setenv("ORVANE_DISPLAY", "headless", 1);
  setenv("ORVANE_FONT_DIR", ORVANE_BENCH_FONT_DIR, 1);
  setenv("ORVANE_DEFAULT_FONT", kFont, 1);
  char name[] = "/tmp/orvane-render-bench-XXXXXX";
  if (!mkdtemp(name)) return nullptr;
  p.dir = temp_dir = name;
  // The render's error log goes to the working directory.
  if (chdir(name) != 0) return nullptr;
  gfx::reset();
  gfx::settings().screen_width = 1280;
  gfx::settings().screen_height = 1024;
  install_widget_library();
  keyframing::install_keyframer();
  install_render_pipeline();
  if (system_init() == -1) return nullptr;
  char* argv[] = {nullptr};
  if (init_application(0, argv) != 0 || !the_titler) return nullptr;
  installAlienImageFormats();
  titler* t = the_titler;

  // The style as the surface editors hand it over, then a point size, which
  // makes the attribute new text takes from both.
  surface s = bench_fixtures::title_surface();
  s.dropshadow.soft_shadow_on = 255;
  update_titler_surface_data(t, &s);
  if (t->editors_menu) send_message(t->editors_menu, 8, nullptr, &t->current_surface);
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
  render_dialogs d = {};
  d.message = [](const char* text) {
    std::fprintf(stderr, "render_bench: the render said: %s\n", text);
    return 1;
  };
  d.ask_yes_no = [](const char*) { return 1; };
  d.inform = [](const char*, int, int, int) -> void* { return nullptr; };
  d.close_inform = [](void*) {};
  install_render_dialogs(d);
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
};

const render_case kCases[] = {
    {"disk, fields off", kTargetDisk, false},
    {"disk, fields on", kTargetDisk, true},
    {"window, fields off", kTargetWindow, false},
    {"window, fields on", kTargetWindow, true},
};

std::string out_dir(const program& p, int index) { return p.dir + "/case" + std::to_string(index); }

void configure(const program& p, int index) {
  const render_case& c = kCases[index];
  target_state& tg = patchbay.target;
  tg.kind = c.kind;
  tg.field_rendering = c.fields ? 255 : 0;
  tg.matte_file = tg.make_reel = tg.full_size = 0;
  tg.feedback = 0;
  tg.window_script[0] = 0;
  tg.window_width = kWidth;
  tg.window_height = kHeight;
  render_editor_value& d = tg.disk;
  std::snprintf(d.directory, sizeof d.directory, "%s", out_dir(p, index).c_str());
  std::snprintf(d.pattern, sizeof d.pattern, "%s", "test.%0.3d.rgb");
  d.format_index = tg.format_index = 0;
  d.same_as_input = 0;
  d.width = kWidth;
  d.height = kHeight;
  d.start_number = 1;
  patchbay.time.start = 0;
  patchbay.time.end = kFrames - 1;
  patchbay.time.step = 1;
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

// Pixels of the first frame file that are not black.
long lit_pixels(const std::string& path) {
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
  const bool right_size = b.width == kWidth && b.height == kHeight;
  destroyImageObject(image);
  return right_size ? lit : -1;
}

// The first render of a case, untimed: it must finish every frame and, to
// disk, leave one file a frame with the title in it.
std::string check_first_render(const program& p, int index) {
  if (render_once() < 0)
    return "the render stopped after " + std::to_string(frames_done) + " frames (" + last_label + ")";
  if (kCases[index].kind != kTargetDisk) return {};
  int files = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(out_dir(p, index))) {
    const std::string n = e.path().filename().string();
    if (n.rfind("test.", 0) == 0 && n.size() > 4 && n.compare(n.size() - 4, 4, ".rgb") == 0) ++files;
  }
  if (files != kFrames) return "the render wrote " + std::to_string(files) + " files";
  const long lit = lit_pixels(out_dir(p, index) + "/test.001.rgb");
  std::fprintf(stderr, "render_bench: %s: %d files, %ld of %d pixels of the first frame lit\n", kCases[index].name,
               files, lit, kWidth * kHeight);
  if (lit < kWidth * kHeight / 100) return "the first frame is nearly black";
  return {};
}

struct result {
  bool made = false;
  double seconds = 0;
  int frames = 0;
  render_stage_times times = {};
};
result results[4][2];

double share(double stage, double total) { return total > 0 ? 100 * stage / total : 0; }

void BM_Render(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  const int kept = static_cast<int>(state.range(1));
  set_kept_meshes_on(kept != 0);
  program* p = started();
  if (!p) {
    state.SkipWithError("the program could not be started with the title");
    return;
  }
  fs::create_directories(out_dir(*p, index));
  configure(*p, index);
  const std::string problem = check_first_render(*p, index);
  if (!problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  result& r = results[index][kept];
  r = {};
  for (auto _ : state) {
    set_render_stage_times(&r.times);
    const double seconds = render_once();
    set_render_stage_times(nullptr);
    if (seconds < 0) {
      state.SkipWithError("a timed render stopped early");
      return;
    }
    state.SetIterationTime(seconds);
    r.seconds += seconds;
    r.frames += kFrames;
  }
  r.made = r.seconds > 0;
  const double fps = r.made ? r.frames / r.seconds : 0;
  const render_stage_times& s = r.times;
  state.counters["fps"] = fps;
  state.counters["x_real_time"] = fps / kRealTimeFps;
  state.counters["blur%"] = share(s.blur, r.seconds);
  state.counters["scanline%"] = share(s.shadows_and_scanline - s.blur, r.seconds);
  state.counters["preproc%"] = share(s.preprocessing, r.seconds);
  state.counters["writing%"] = share(s.writing, r.seconds);
  state.counters["finishing%"] = share(s.finishing, r.seconds);
  state.SetLabel(std::string(kCases[index].name) + (kept ? ", kept meshes" : ", meshes made again"));
}

BENCHMARK(BM_Render)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void print_summary() {
  std::printf("\n%d frames of the 66-letter title at %d x %d, soft shadow %d, bevelled\n", kFrames, kWidth, kHeight,
              kSoftShadowSize);
  std::printf("%-34s %8s %8s  %6s %6s %6s %6s %6s %6s %6s %6s\n", "run", "fps", "fps/30", "driver", "warp", "preproc",
              "scan", "blur", "finish", "write", "other");
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 2; ++k) {
      const result& r = results[i][k];
      if (!r.made) continue;
      const render_stage_times& s = r.times;
      const double fps = r.frames / r.seconds;
      const double other = r.seconds - (s.driver + s.warp + s.preprocessing + s.shadows_and_scanline + s.finishing +
                                        s.writing);
      const std::string name = std::string(kCases[i].name) + (k ? ", kept" : ", made again");
      std::printf("%-34s %8.2f %8.3f  %5.1f%% %5.1f%% %5.1f%% %5.1f%% %5.1f%% %5.1f%% %5.1f%% %5.1f%%\n", name.c_str(),
                  fps, fps / kRealTimeFps, share(s.driver, r.seconds), share(s.warp, r.seconds),
                  share(s.preprocessing, r.seconds), share(s.shadows_and_scanline - s.blur, r.seconds),
                  share(s.blur, r.seconds), share(s.finishing, r.seconds), share(s.writing, r.seconds),
                  share(other, r.seconds));
    }
    const result& again = results[i][0];
    const result& kept = results[i][1];
    if (again.made && kept.made)
      std::printf("%-34s %8.2f\n", (std::string(kCases[i].name) + ": kept / made again").c_str(),
                  (kept.frames / kept.seconds) / (again.frames / again.seconds));
  }
  const kept_mesh_stats k = get_kept_mesh_stats();
  std::printf("kept meshes: %lld hits, %lld misses, %d kept, %.1f MB\n", static_cast<long long>(k.hits),
              static_cast<long long>(k.misses), k.entries, k.bytes / 1048576.0);
}

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  orvane::print_summary();
  if (!orvane::temp_dir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(orvane::temp_dir, ignored);
  }
  return 0;
}
