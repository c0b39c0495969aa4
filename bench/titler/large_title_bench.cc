// A title of many thousands of letters through the started program,
// headless, at 5,000, 10,000 and 20,000 letters (lines of 500): typed, one
// frame rendered to the (headless) window, saved, cleared, loaded, and all
// deleted. Each stage beside a plain reference doing the same work:
// - typing: the same letters made and put at the ends of their lines with
//   their agents, without the editor;
// - saving and loading: the title file's bytes copied through stdio;
// - deleting: the old way, one letter after the other, each looking for its
//   agent from the start of the view;
// - rendering has none: only its growth is printed.
// Prints each stage's seconds, its ratio to the reference and its growth
// per doubling of the letters (linear is 2): the best of three runs of
// each size, for the stage and its reference alike, since a busy machine
// only ever adds time. A small title goes through every stage first,
// untimed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/widget_services.h"
#include "core/event.h"
#include "core/system.h"
#include "database/title_file.h"
#include "keyframer/panel.h"
#include "letters/letter.h"
#include "platform/gfx/gfx.h"
#include "render_output/install.h"
#include "render_output/render_loop.h"
#include "render_output/render_setup.h"
#include "text/line.h"
#include "text/text_block.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/lifecycle.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/startup.h"
#include "titler/editor/title_commands.h"
#include "titler/editor/titler.h"
#include "tests/support/headless_program.h"
#include "widgets/api/widget_api.h"

namespace orvane {
namespace {

using namespace rendering;
namespace fs = std::filesystem;

constexpr int kSizes[3] = {5000, 10000, 20000};
constexpr int kPerLine = 500;
constexpr int kRuns = 3;

enum stage { kType, kRender, kSave, kLoad, kDelete, kStages };
const char* const kStageNames[kStages] = {"type", "render one frame", "save", "clear and load", "delete all"};
const bool kHasReference[kStages] = {true, false, true, true, true};

struct figures {
  double seconds[kStages] = {};
  double reference[kStages] = {};
  bool made = false;
};
figures results[3];

std::string temp_dir;

titler* started() {
  static titler* t = nullptr;
  static bool tried = false;
  if (tried) return t;
  tried = true;
  support::headless_start how;
  how.font_dir = ORVANE_BENCH_FONT_DIR;
  how.folder_name = "orvane-large-title";
  if (!support::start_headless_program(how, &temp_dir)) return nullptr;
  setQuibBatchMode();
  setQuibBatchOverwriteMode();  // the clear's question answered yes
  widget_services w = current_widget_services();
  w.message = [](const char* text) {
    std::fprintf(stderr, "large_title_bench: the render said: %s\n", text);
    return 1;
  };
  w.ask_yes_no = [](const char*) { return 1; };
  w.inform = [](const char*, int, int, int) -> void* { return nullptr; };
  install_widget_services(w);
  target_state& tg = patchbay.target;
  tg.kind = kTargetWindow;
  tg.field_rendering = 0;
  tg.window_width = 720;
  tg.window_height = 486;
  patchbay.time.start = patchbay.time.end = 0;
  patchbay.time.step = 1;
  t = the_titler;
  return t;
}

void type_key(titler* t, int key) {
  event e = {};
  e.code = kMsgKeystroke;
  e.keystroke = static_cast<int16_t>(key);
  titler_process_keystroke(t, &e);
}

char letter_at(int i) { return "Titles typed in the edit window "[i % 32]; }

int count_letters(titler* t) {
  int n = 0;
  for (object* o = t->letter_set ? t->letter_set->live : nullptr; o; o = o->next)
    if (reinterpret_cast<letter*>(o)->character_code != 13) ++n;
  return n;
}

template <typename F>
double seconds_of(F work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The reference of typing: the letters made and put at the ends of new
// lines of the current block, each with its agent.
void build_plainly(titler* t, int count) {
  text_block* b = t->current_block;
  text_line* line = layout::first_line(b);
  vector pos = t->insertion_point;
  letter* previous = nullptr;
  for (int i = 0; i < count; ++i) {
    if (i && i % kPerLine == 0) {
      text_line* fresh = create_text_line(t->line_set, nullptr, &b->base.base, &pos, t->current_attribute);
      send_message(&b->base.base.header, kMsgInsert, line, fresh);
      line = fresh;
      previous = nullptr;
    }
    letter* l = create_letter(t->letter_set, static_cast<uint8_t>(letter_at(i)), &line->base.base, &pos,
                              t->current_attribute);
    send_message(&line->base.base.header, kMsgInsert, previous, l);
    send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &pos);
    titler_letter_agent(t, l);
    previous = l;
  }
}

// The old deletion: letter after letter, each agent looked for from the
// start of the view.
void delete_one_by_one(titler* t) {
  std::vector<letter*> all;
  for (letter* l = layout::block_first(t->current_block); l; l = layout::block_next(t->current_block, l))
    all.push_back(l);
  for (letter* l : all) titler_destroy_letter(t, l);
}

void delete_all(titler* t) {
  t->mark_first = layout::block_first(t->current_block);
  t->mark_last = layout::block_last(t->current_block);
  titler_delete_marked_letters(t, 0);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every stage of one title of `count` letters and its references; answers
// what went wrong, or null.
const char* run_stages(titler* t, int count, figures& f) {
  const std::string name = temp_dir + "/title" + std::to_string(count);
  titler_clear(t);
  f.seconds[kType] = seconds_of([&] {
    for (int i = 0; i < count; ++i) {
      if (i && i % kPerLine == 0) type_key(t, 13);
      type_key(t, letter_at(i));
    }
  });
  if (count_letters(t) != count) return "typing did not make every letter";
  f.seconds[kRender] = seconds_of([&] { start_render(&patchbay); });
  f.seconds[kSave] = seconds_of([&] { title_files::titler_save_dbase(t, name.c_str()); });
  const std::string bytes = slurp(name + ".tle");
  f.seconds[kLoad] = seconds_of([&] {
    titler_clear(t);
    title_files::titler_load_dbase(t, name.c_str());
  });
  if (count_letters(t) != count) return "the loaded title lacks letters";
  f.seconds[kDelete] = seconds_of([&] { delete_all(t); });
  if (count_letters(t) != 0) return "letters were left after deleting all";
  // The references.
  const std::string copy = name + ".copy";
  f.reference[kSave] = seconds_of([&] {
    std::FILE* out = std::fopen(copy.c_str(), "wb");
    if (out) {
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    }
  });
  f.reference[kLoad] = seconds_of([&] { benchmark::DoNotOptimize(slurp(copy)); });
  titler_clear(t);
  f.reference[kType] = seconds_of([&] { build_plainly(t, count); });
  titler_clear(t);
  title_files::titler_load_dbase(t, name.c_str());
  f.reference[kDelete] = seconds_of([&] { delete_one_by_one(t); });
  titler_clear(t);
  f.made = true;
  return nullptr;
}

void BM_LargeTitle(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  const int count = kSizes[index];
  titler* t = started();
  if (!t) {
    state.SkipWithError("the program could not be started");
    return;
  }
  // A first small title pays what only the first of anything pays (the
  // glyphs' meshes, the render's set-up), which would flatter the growth
  // from the smallest size.
  static bool warmed = false;
  if (!warmed) {
    figures ignored;
    warmed = true;
    if (const char* wrong = run_stages(t, kPerLine * 2, ignored)) {
      state.SkipWithError(wrong);
      return;
    }
  }
  figures& f = results[index];
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      figures once;
      if (const char* wrong = run_stages(t, count, once)) {
        state.SkipWithError(wrong);
        return;
      }
      for (int s = 0; s < kStages; ++s) {
        f.seconds[s] = run ? std::min(f.seconds[s], once.seconds[s]) : once.seconds[s];
        f.reference[s] = run ? std::min(f.reference[s], once.reference[s]) : once.reference[s];
      }
      f.made = true;
    }
  }
  state.counters["letters"] = count;
  for (int s = 0; s < kStages; ++s) state.counters[kStageNames[s]] = f.seconds[s];
}

BENCHMARK(BM_LargeTitle)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);

void print_summary() {
  std::printf("\nA title of lines of %d letters: seconds, ratio to the reference, growth per doubling\n", kPerLine);
  std::printf("%-18s", "stage");
  for (int n : kSizes) std::printf(" %9d %9s", n, "ratio");
  std::printf(" %8s %8s\n", "5k>10k", "10k>20k");
  for (int s = 0; s < kStages; ++s) {
    std::printf("%-18s", kStageNames[s]);
    for (const figures& f : results) {
      if (kHasReference[s] && f.reference[s] > 0)
        std::printf(" %9.4f %9.2f", f.seconds[s], f.seconds[s] / f.reference[s]);
      else
        std::printf(" %9.4f %9s", f.seconds[s], "-");
    }
    for (int i = 0; i < 2; ++i) {
      const double a = results[i].seconds[s], b = results[i + 1].seconds[s];
      std::printf(" %8.2f", a > 0 ? b / a : 0.0);
    }
    std::printf("\n");
  }
  std::printf("%-18s", "references");
  for (int s = 0; s < kStages; ++s) {
    if (!kHasReference[s]) continue;
    std::printf("  %s:", kStageNames[s]);
    for (int i = 0; i < 2; ++i) {
      const double a = results[i].reference[s], b = results[i + 1].reference[s];
      std::printf(" %.2f", a > 0 ? b / a : 0.0);
    }
  }
  std::printf("  (growth per doubling)\n");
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
