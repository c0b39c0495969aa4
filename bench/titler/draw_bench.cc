// The edit window of a 200-letter view (eight lines of 25 letters of
// NimbusSans-Regular at 36 points, one block, each letter with its agent),
// drawn two ways in one run:
// - raw: the quick path after a key, every visible letter through its agent;
// - event demon: the full redraw, the block's display list replayed;
// and, for the record, the full redraw right after a key dropped the list.
// Prints the frame times and the ratio raw / event demon at the end.
#include <cstdio>

#include "letters/font_object.h"
#include "letters/letter.h"
#include "text/line.h"
#include "text/text_attribute.h"
#include "text/text_block.h"
#include "edit_view.h"

namespace orvane {
namespace {

struct bench_view {
  titler t{};
  text_block* block = nullptr;
  bool made = false;
};

bench_view& view() {
  static bench_view v;
  if (v.made) return v;
  v.made = true;
  titler& t = v.t;
  t.keyboard_mode = 1;
  t.point_size = 36;
  t.assign_on_change = 255;
  bench::make_edit_view(t);

  font* face = create_font_object(nullptr, ORVANE_BENCH_FONT_DIR "/NimbusSans-Regular", nullptr);
  const surface look = bench::white_fill();
  text_attribute* attribute = create_text_attribute(nullptr, nullptr, 36, face, &look);
  const vector anchor = {20, 440, 0};
  v.block = create_text_block(nullptr, nullptr, face, nullptr, &anchor, 20, 700, 0, attribute);
  const char* words = "Titles typed in the edit window ";
  text_line* previous_line = nullptr;
  for (int row = 0; row < 8; ++row) {
    vector pos = {20, 440.0f - 55.0f * row, 0};
    text_line* line = create_text_line(nullptr, nullptr, &v.block->base.base, &pos, nullptr);
    send_message(&v.block->base.base.header, kMsgInsert, previous_line, line);
    previous_line = line;
    letter* previous = nullptr;
    for (int i = 0; i < 25; ++i) {
      const char c = words[(row * 25 + i) % 32];
      letter* l = create_letter(nullptr, static_cast<uint8_t>(c), &line->base.base, &pos, nullptr);
      send_message(&line->base.base.header, kMsgInsert, previous, l);
      send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &pos);
      agent* a = create_agent(nullptr, &l->base.header, reinterpret_cast<object**>(&t.next_letter),
                              t.edit_view_demon, 1, 255, nullptr);
      send_message(t.edit_view_demon, kMsgViewAddAgent, nullptr, a);
      previous = l;
      t.insertion_point = pos;
    }
  }
  t.current_block = v.block;
  t.letter_set = Letter_Set;
  t.line_set = Text_Line_Set;
  t.block_set = Text_Block_Set;
  return v;
}

void event_draw(bench_view& v) {
  event e{};
  e.code = 19;
  send_message(v.t.event_demon, 19, nullptr, &e);
}

double raw_ms = 0, event_ms = 0, rebuild_ms = 0;

using bench::timed;

void BM_RawRedraw(benchmark::State& state) {
  bench_view& v = view();
  raw_ms = timed(state, [&] { titler_draw_edit_window_raw(&v.t); });
}

void BM_EventDemonDraw(benchmark::State& state) {
  bench_view& v = view();
  event_draw(v);
  event_ms = timed(state, [&] { event_draw(v); });
}

void BM_EventDemonDrawAfterAKey(benchmark::State& state) {
  bench_view& v = view();
  rebuild_ms = timed(state, [&] {
    text_block_destroy_display_list(v.block);
    event_draw(v);
  });
}

BENCHMARK(BM_RawRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventDemonDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventDemonDrawAfterAKey)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using namespace orvane;
  if (raw_ms > 0 && event_ms > 0)
    std::printf(
        "200-letter view: raw redraw %.3f ms, event-demon draw %.3f ms (list replayed), %.3f ms (list rebuilt); "
        "raw / event demon %.2f\n",
        raw_ms, event_ms, rebuild_ms, raw_ms / event_ms);
  return 0;
}
