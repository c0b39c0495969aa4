// Typing against re-flowing: a 2,000-letter word-wrapped block of the built
// default font (margins 50 and 670, point size 50):
// - a key typed at its end: the incremental layout of one letter (the letter
//   is taken away again outside the timing);
// - titler_reformat_block of the whole block.
// Prints both times and their ratio at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/demon.h"
#include "core/event.h"
#include "core/gl.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "letters/services.h"
#include "platform/gfx/gfx.h"
#include "scene/camera.h"
#include "scene/view_demon.h"
#include "text/line.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/lifecycle.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/titler.h"
#include "titler/tools/margins.h"

namespace orvane {
namespace {

constexpr int kW = 720, kH = 486, kLetters = 2000;

// Hands the key straight to the keystroke handler, without the event queue, so the timing covers
// the editor's own work.
void key(titler* t, int code) {
  event e = {};
  e.keystroke = static_cast<int16_t>(code);
  titler_process_keystroke(t, &e);
}

// Built on the first call and shared by both benchmarks. The text is typed through the same key
// path that is timed, so the block's lines are those that incremental layout produces.
titler* bench_titler() {
  static std::unique_ptr<titler> t;
  static std::unique_ptr<iris_window_demon> window_demon;
  if (t) return t.get();
  // The final 0 keeps an ORVANE_DISPLAY value already set in the environment.
  setenv("ORVANE_DISPLAY", "headless", 0);
  gfx::reset();
  gfx::settings().screen_width = kW;
  gfx::settings().screen_height = kH;
  gl_initialize();
  window_demon = std::make_unique<iris_window_demon>();
  window_demon->cls = create_object_class();
  window_demon->box[2] = kW;
  window_demon->box[3] = kH;
  // Opening the window needs the demon, and the demon needs the window's number, so it holds -1
  // until gl_win_open answers.
  window_demon->window = -1;
  const int window = gl_win_open(nullptr, window_demon.get(), nullptr);
  window_demon->window = window;
  // Starts from the installed services and replaces the margin hooks alone, so the other hooks
  // keep their values.
  titler_services hooks = current_titler_services();
  hooks.titler_margin_hooks = titler_fill_margin_hooks;
  install_titler_services(hooks);

  t = std::make_unique<titler>();
  t->current_font =
      create_font_object(nullptr, (std::string(ORVANE_BENCH_FONT_DIR) + "/NimbusRoman-Regular").c_str(), nullptr);
  if (!t->current_font) {
    std::fprintf(stderr, "no built font in %s\n", ORVANE_BENCH_FONT_DIR);
    std::exit(1);
  }
  t->keyboard_mode = 1;
  t->point_size = 50;
  t->tab_size = 150;
  t->leading = 10;
  t->word_wrap = 255;
  t->assign_on_change = 255;
  t->left_margin = 50;
  t->right_margin = 670;
  const float size[2] = {kW, kH};
  camera_view view = {{0, 0, kW, kH}, gl_virtual_device(window)};
  t->edit_camera = create_camera(nullptr, 0, size, 1000, &view);
  vector at = {kW / 2.0f, kH / 2.0f, 1000};
  send_message(&t->edit_camera->base.header, kMsgSetPosition, nullptr, &at);
  t->edit_view_demon = create_view_demon(nullptr, t->edit_camera, kW, kH);
  t->event_demon = t->edit_view_demon->drawing_area;
  // The first letter goes at the left margin, 50, and at y 486 - 70 = 416.
  t->insertion_point = {50, kH - 70.0f, 0};
  // The default sets: the bench owns the process.
  t->current_block = titler_new_text_block(t.get());
  t->letter_set = Letter_Set;
  t->line_set = Text_Line_Set;
  t->attribute_set = Text_Attribute_Set;
  t->block_set = Text_Block_Set;
  const std::string words = "the quick brown fox jumps over a lazy dog ";
  // The phrase has 42 characters, so 2,000 keys are 47 whole rounds and 26 more, ending with the
  // space after "jumps". The timed 'x' therefore begins a new word.
  for (int i = 0; i < kLetters; ++i) key(t.get(), words[i % words.size()]);
  return t.get();
}

// Averages in microseconds, kept outside the benchmarks so that main can form the ratio after both
// have run.
double key_us = 0, reformat_us = 0;

void BM_KeyAtTheEnd(benchmark::State& state) {
  titler* t = bench_titler();
  double total = 0;
  for (auto _ : state) {
    // The last of the 2,000 letters, to which the cursor is put back after each key.
    letter* before = t->prev_letter;
    const auto t0 = std::chrono::steady_clock::now();
    key(t, 'x');
    // The sum takes in the key alone, so neither the clean-up nor the cost of pausing the
    // library's timer reaches key_us.
    total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    // Back to 2,000 letters without a re-flow.
    state.PauseTiming();
    letter* typed = t->prev_letter;
    // The line has to be found while the letter still exists.
    text_line* line = layout::line_of(typed);
    titler_destroy_letter(t, typed);
    // If the 'x' wrapped onto a line of its own, that line is now empty and goes too; otherwise
    // empty lines would be left behind as the loop repeats. The first test protects the line that
    // holds the earlier text.
    if (line != layout::line_of(before) && line->letter_count == 0) send_message(layout::obj(line), kMsgDestroy);
    // Puts the cursor back after the last kept letter with nothing following it, so each timed key
    // starts from the same state. The insertion point is worked out from that letter, since typing
    // moved it.
    t->prev_letter = before;
    t->next_letter = nullptr;
    t->current_line = layout::line_of(before);
    t->insertion_point = layout::next_position(before);
    state.ResumeTiming();
  }
  key_us = total / static_cast<double>(state.iterations());
}

// Nothing is typed or deleted between passes, so each one lays out the same 2,000 letters and no
// clean-up is needed.
void BM_ReformatBlock(benchmark::State& state) {
  titler* t = bench_titler();
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    titler_reformat_block(t);
    total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  }
  reformat_us = total / static_cast<double>(state.iterations());
}

BENCHMARK(BM_KeyAtTheEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReformatBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using namespace orvane;
  // Both averages must exist, as key_us is the divisor and a benchmark that was filtered out
  // leaves its figure at 0.
  if (key_us > 0 && reformat_us > 0)
    std::printf("%d-letter block: key at the end %.1f us, reformat %.1f us; reformat / key %.1f\n", kLetters, key_us,
                reformat_us, reformat_us / key_us);
  return 0;
}
