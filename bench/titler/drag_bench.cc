// One cursor motion of a letter drag (eleven marked letters, the overlay
// only) and of a block drag (the block's display list through one
// translation), each against the full event-demon redraw of the same
// 1,000-letter view (20 lines of 50 letters of NimbusSans-Regular at 12
// points). Prints the frame times and the ratios motion / redraw at the end.
#include <cmath>
#include <cstdio>

#include "core/event_loop.h"
#include "titler/editor/line_layout.h"
#include "titler/tools/letter_drag.h"
#include "edit_view.h"

namespace orvane {
namespace {

using bench::bench_view;
using bench::event_draw;

// The three benchmarks share this one view, so each drag has to take its handlers and marks away
// before the next benchmark runs. Rows are 16 apart from y 440, which puts the last of the 20 at
// 440 - 19 * 16 = 136, still inside the view.
bench_view& view() {
  static bench_view v;
  if (v.made) return v;
  v.made = true;
  titler& t = v.t;
  t.keyboard_mode = 1;
  t.point_size = 12;
  t.assign_on_change = 255;
  bench::make_edit_view(t);
  v.block = bench::make_block(t, 12, 20, 50, 16, false);
  v.block->base.base.selected = 1;
  return v;
}

// Turns a world point into rounded screen coordinates and stores them as the view demon's cursor.
// The motion calls pass no event, so the cursor has to be placed here before each of them.
void point_at(bench_view& v, float x, float y) {
  const vector p = {x, y, 0};
  vector s;
  camera_world_to_screen(&p, v.t.edit_camera, &s);
  v.t.edit_view_demon->cursor_pos[0] = static_cast<int16_t>(std::lround(s.x));
  v.t.edit_view_demon->cursor_pos[1] = static_cast<int16_t>(std::lround(s.y));
}

auto* procedures(bench_view& v) { return static_cast<generic_demon*>(v.t.event_demon)->procedures; }

double letter_ms = 0, block_ms = 0, event_ms = 0;

using bench::timed;

void BM_LetterDragMotion(benchmark::State& state) {
  bench_view& v = view();
  titler& t = v.t;
  t.select_level = 0;
  letter* l = layout::block_first(v.block);
  // With 50 letters a line, 520 steps lead to the 21st letter of the 11th line. Ten more steps
  // stay on that line and make eleven marked letters, both ends counted.
  for (int i = 0; i < 520; ++i) l = layout::block_next(v.block, l);
  t.mark_first = l;
  for (int i = 0; i < 10; ++i) l = layout::block_next(v.block, l);
  t.mark_last = l;
  titler_flag_objects(&t);
  t.next_letter = t.mark_first;
  t.current_line = layout::line_of(t.mark_first);
  t.insertion_point = layout::position(layout::obj(t.mark_first));
  t.drag_origin = {0, 0, 0};
  titler_marker_select_drag_letters(&t);
  // Copied before the loop, so the targets stay fixed whatever the drag does to the insertion
  // point.
  const float x = t.insertion_point.x, y = t.insertion_point.y;
  int k = 0;
  letter_ms = timed(state, [&] {
    // The cursor alternates between 2 units left and 2 right of the start, so successive motions
    // are 4 units apart and none repeats the last position.
    point_at(v, x + ((k++ & 1) ? 2.0f : -2.0f), y);
    procedures(v)[kGenLocMove](v.t.event_demon, nullptr, nullptr, nullptr);
  });
  // No button release is sent, so the drag is taken down by hand: the motion handler goes, then
  // the mark flags of the whole block, then the mark ends. Marks left behind would carry over into
  // the later benchmarks of the shared view.
  procedures(v)[kGenLocMove] = nullptr;
  for (letter* m = layout::block_first(v.block); m; m = layout::block_next(v.block, m))
    m->base.header.flags &= static_cast<uint16_t>(~kFlagMarked);
  t.mark_first = t.mark_last = nullptr;
}

void BM_BlockDragMotion(benchmark::State& state) {
  bench_view& v = view();
  titler& t = v.t;
  t.select_level = 1;
  t.insertion_point = {20, 440, 0};
  t.drag_origin = {0, 0, 0};
  titler_marker_select_drag_block(&t);
  int k = 0;
  block_ms = timed(state, [&] {
    // The cursor alternates between x 30 and x 50, to the right of the anchor at 20.
    point_at(v, 20 + ((k++ & 1) ? 30.0f : 10.0f), 440);
    procedures(v)[kGenLocMove](v.t.event_demon, nullptr, nullptr, nullptr);
  });
  // Both handlers are cleared and one event filter is popped, again in place of a button release.
  // The letter drag pops no filter.
  procedures(v)[kGenLocMove] = procedures(v)[kGenB1Up] = nullptr;
  pop_event_filter();
}

void BM_EventDemonDraw(benchmark::State& state) {
  bench_view& v = view();
  // An untimed draw first, so that the timed ones replay the display list and don't pay for
  // building it.
  event_draw(v);
  event_ms = timed(state, [&] { event_draw(v); });
}

BENCHMARK(BM_LetterDragMotion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockDragMotion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventDemonDraw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using namespace orvane;
  // Only the divisor is checked: a drag that was filtered out prints as 0.
  if (event_ms > 0)
    std::printf(
        "1,000-letter view: letter drag motion %.3f ms, block drag motion %.3f ms, event-demon redraw %.3f ms; "
        "letter / redraw %.3f, block / redraw %.3f\n",
        letter_ms, block_ms, event_ms, letter_ms / event_ms, block_ms / event_ms);
  return 0;
}
