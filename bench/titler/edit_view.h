#pragma once
// The headless edit window the titler benchmarks draw into: a 720 x 486
// view window (user word the titler) with the edit view demon, whose
// drawing area is the event demon with the full redraw; the orthographic
// edit camera (a world unit a pixel); the marker with its agent and the
// baseline. Also the white letters and the frame timer they share.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/system.h"
#include "core/window_demon.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "platform/gfx/gfx.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "scene/view_demon.h"
#include "text/line.h"
#include "text_style/surface.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/edit_draw.h"
#include "titler/editor/titler.h"
#include "titler/tools/baseline.h"
#include "titler/tools/marker.h"
#include "widgets/api/widget_api.h"

namespace orvane::bench {

inline constexpr int kW = 720, kH = 486;

inline void make_edit_view(titler& t) {
  setenv("ORVANE_DISPLAY", "headless", 0);
  gfx::reset();
  system_init();
  install_widget_library();
  iris_window_demon* window =
      create_iris_window_demon_pushed(nullptr, 460, 30, kW + 51, kH + 51, "View Tool", nullptr, nullptr);
  window->user_data = &t;
  send_message(window, kMsgPop, inq_demon_god());
  gl_double_buffer(window->window, 255);
  const float size[2] = {kW, kH};
  camera_view cv = {{0, 0, kW, kH}, nullptr};
  camera* cam = create_camera(nullptr, 0, size, kW / 2, &cv);
  vector at = cam->base.position;
  at.x = kW / 2;
  at.y = kH / 2;
  send_message(&cam->base.header, kMsgSetPosition, nullptr, &at);
  view_demon* vd = create_view_demon(nullptr, cam, kW + 31, kH + 31);
  set_demon(vd, window, 10, 10);
  add_demon(vd, window);
  vd->drawing_area->procedures[kGenDraw] = titler_draw_edit_window;
  t.edit_camera = cam;
  t.edit_view_demon = vd;
  t.event_demon = vd->drawing_area;
  t.marker = create_titler_marker(&t);
  t.marker_agent = create_agent(nullptr, &t.marker->base.header, nullptr, vd, 0, 255, nullptr);
  send_message(vd, kMsgViewAddAgent, nullptr, t.marker_agent);
  t.baseline = create_titler_baseline(&t);
  send_message(vd, kMsgDemonDraw);
}

// White fill, no outline, no drop shadow.
inline surface white_fill() {
  surface look = {};
  for (surface_color* c : {&look.fill.color, &look.outline.color, &look.dropshadow.color})
    init_image_state(&c->image_source);
  look.fill.color.mode = kSurfaceConstant;
  look.fill.color.constant[0] = look.fill.color.constant[1] = look.fill.color.constant[2] = 1;
  look.outline.color.mode = kSurfaceOff;
  look.dropshadow.color.mode = kSurfaceOff;
  return look;
}

// A benchmark's titler and its block, made once.
struct bench_view {
  titler t{};
  text_block* block = nullptr;
  bool made = false;
};

// The event demon's draw, as a redraw of the edit window sends it.
inline void event_draw(bench_view& v) {
  event e{};
  e.code = kMsgDemonDraw;
  send_message(v.t.event_demon, kMsgDemonDraw, nullptr, &e);
}

// Milliseconds a frame, on average.
template <typename F>
double timed(benchmark::State& state, F frame) {
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    frame();
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  return total / static_cast<double>(state.iterations());
}

// A block of rows x per_row letters of NimbusSans at the point size, rows
// step apart from (20, 440), margins 20 and 700; with agents, each letter
// gets its letter agent in the edit view. Fills the titler's sets, current
// block and insertion point (after the last letter).
inline text_block* make_block(titler& t, float point_size, int rows, int per_row, float row_step, bool agents) {
  font* face = create_font_object(nullptr, ORVANE_BENCH_FONT_DIR "/NimbusSans-Regular", nullptr);
  const surface look = white_fill();
  text_attribute* attribute = create_text_attribute(nullptr, nullptr, point_size, face, &look);
  const vector anchor = {20, 440, 0};
  text_block* block = create_text_block(nullptr, nullptr, face, nullptr, &anchor, 20, 700, 0, attribute);
  const char* words = "Titles typed in the edit window ";
  text_line* previous_line = nullptr;
  for (int row = 0; row < rows; ++row) {
    vector pos = {20, 440.0f - row_step * static_cast<float>(row), 0};
    text_line* line = create_text_line(nullptr, nullptr, &block->base.base, &pos, nullptr);
    send_message(&block->base.base.header, kMsgInsert, previous_line, line);
    previous_line = line;
    letter* previous = nullptr;
    for (int i = 0; i < per_row; ++i) {
      const char c = words[(row * per_row + i) % 32];
      letter* l = create_letter(nullptr, static_cast<uint8_t>(c), &line->base.base, &pos, nullptr);
      send_message(&line->base.base.header, kMsgInsert, previous, l);
      send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &pos);
      if (agents) {
        agent* a = create_agent(nullptr, &l->base.header, reinterpret_cast<object**>(&t.next_letter),
                                t.edit_view_demon, 1, 255, nullptr);
        send_message(t.edit_view_demon, kMsgViewAddAgent, nullptr, a);
      }
      previous = l;
      t.insertion_point = pos;
    }
  }
  t.current_block = block;
  t.letter_set = Letter_Set;
  t.line_set = Text_Line_Set;
  t.block_set = Text_Block_Set;
  t.attribute_set = Text_Attribute_Set;
  return block;
}

}  // namespace orvane::bench
