#pragma once
// A small titler around a headless edit window: the view window (user word
// the titler) holding the edit view demon, whose drawing area is the event
// demon with the edit window's draw and pointer procedures; the edit camera
// (one world unit a pixel); the marker with its agent and the baseline; and
// one block of one line typed in a hand-made font, each letter with its
// agent. The letters live in the default sets, which the titler uses as its
// own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/system.h"
#include "core/window_demon.h"
#include "letters/letter.h"
#include "letters/letter_fixtures.h"
#include "platform/gfx/gfx.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/generic_agent.h"
#include "scene/generic_object3d.h"
#include "scene/view_demon.h"
#include "text/line.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/edit_draw.h"
#include "titler/editor/edit_mouse.h"
#include "titler/editor/titler.h"
#include "titler/tools/baseline.h"
#include "titler/tools/marker.h"
#include "widgets/api/dialog_manager.h"
#include "widgets/api/widget_api.h"

namespace orvane::drawtest {

// The input state as the process started, read before any case runs.
inline const input_state fresh_input = gl_input;

class DrawFixture : public testing::Test {
 public:
  static constexpr int kW = 360, kH = 240;      // edit size
  static constexpr int kWindowX = 20, kWindowY = 20;
  static constexpr float kPointSize = 40;

  void SetUp() override { build(24); }
  void TearDown() override { tear_down(); }

  // color_bits below 24: a display without full colour.
  void build(int color_bits, const std::string& text = "HELLO") {
    stale_heights_ = text_line_stale_heights();
    agent_visits_differed_ = titler_agent_visits_differed();
    gfx::reset();
    gfx::settings().color_bits = color_bits;
    gfx::settings().idle_timeout_ms = 200;
    system_forget();
    // The input of a fresh process: earlier cases leave theirs behind.
    gl_input = fresh_input;
    *gl_inq_event() = event{};
    gl_input.mouse_queued = 1;
    gl_input.modifiers = 0;
    for (int i = 0; i < 3; ++i) gl_input.clicks[i] = 0;
    // As a fresh process: an earlier case may have left batch mode on, in
    // which the toolkit starts with its root hidden and windows keep their
    // single buffer.
    widget_api_forget();
    system_init();
    previous_ = install_widget_library();

    t = titler{};
    t.keyboard_mode = 1;
    t.point_size = kPointSize;
    t.assign_on_change = 255;
    window = create_iris_window_demon_pushed(nullptr, kWindowX, kWindowY, kW + 51, kH + 51, "View Tool", nullptr,
                                             nullptr);
    window->user_data = &t;
    window->procedures[kGenB1Down] = titler_b1_dn;
    window->procedures[kGenLocMove] = titler_locmove;
    send_message(window, kMsgPop, inq_demon_god());
    gl_set_win(window->window);
    if (gl_full_color()) gl_double_buffer(window->window, 255);

    const float size[2] = {kW, kH};
    camera_view view = {{0, 0, kW, kH}, nullptr};
    cam = create_camera(nullptr, 0, size, kW / 2, &view);
    vector at = cam->base.position;
    at.x = kW / 2;
    at.y = kH / 2;
    send_message(&cam->base.header, kMsgSetPosition, nullptr, &at);
    vd = create_view_demon(nullptr, cam, kW + 31, kH + 31);
    set_demon(vd, window, 10, 10);
    add_demon(vd, window);
    ed = vd->drawing_area;
    ed->procedures[kGenDraw] = titler_draw_edit_window;
    ed->procedures[kGenBoxIn] = titler_set_agents_boxin;
    ed->procedures[kGenBoxOut] = titler_box_out;
    t.edit_camera = cam;
    t.edit_view_demon = vd;
    t.event_demon = ed;

    t.marker = create_titler_marker(&t);
    t.marker_agent = create_agent(nullptr, &t.marker->base.header, nullptr, vd, 0, 255, nullptr);
    send_message(vd, kMsgViewAddAgent, nullptr, t.marker_agent);
    t.baseline = create_titler_baseline(&t);
    // Binds the camera's view to the window.
    send_message(vd, kMsgDemonDraw);

    type(text);
    t.letter_set = Letter_Set;
    t.line_set = Text_Line_Set;
    t.block_set = Text_Block_Set;
    t.attribute_set = Text_Attribute_Set;
  }

  void type(const std::string& text) {
    f_ = testing_fixtures::make_font_object(32, 126, 1000);
    const surface look = testing_fixtures::default_surface();
    attribute = create_text_attribute(nullptr, nullptr, kPointSize, f_, &look);
    const vector anchor = {40, 120, 0};
    block = create_text_block(nullptr, nullptr, f_, nullptr, &anchor, 30, 330, 0, attribute);
    line = create_text_line(nullptr, nullptr, &block->base.base, &anchor, nullptr);
    send_message(&block->base.base.header, kMsgInsert, nullptr, line);
    vector at = anchor;
    letter* previous = nullptr;
    for (char c : text) {
      letter* l = create_letter(nullptr, static_cast<uint8_t>(c), &line->base.base, &at, nullptr);
      send_message(&line->base.base.header, kMsgInsert, previous, l);
      send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &at);
      agent* a = create_agent(nullptr, &l->base.header, reinterpret_cast<object**>(&t.next_letter), vd, 1, 255,
                              nullptr);
      send_message(vd, kMsgViewAddAgent, nullptr, a);
      letters.push_back(l);
      previous = l;
    }
    t.current_block = block;
    t.current_line = line;
    t.prev_letter = letters.empty() ? nullptr : letters.back();
    t.insertion_point = at;
  }

  void tear_down() {
    // Builds with assertions check every kept line height and every visit
    // of the agents by lines against a fresh measure and a full walk.
    EXPECT_EQ(text_line_stale_heights(), stale_heights_) << "a kept line height went stale";
    EXPECT_EQ(titler_agent_visits_differed(), agent_visits_differed_) << "a visit by lines missed an agent";
    clear_event_filter();
    gl_set_none_event_demon(nullptr);
    disable_null_events();
    forget_keystroke_aliases();
    widget_api_forget();
    system_terminate();
    system_forget();
    install_widget_services(previous_);
    send_message(&block->base.base.header, kMsgDestroy);
    send_message(&attribute->header, kMsgDestroy);
    send_message(&f_->base.header, kMsgDestroy);
    send_message(&t.marker->base.header, kMsgDestroy);
    send_message(&t.baseline->base.header, kMsgDestroy);
    send_message(&cam->base.header, kMsgDestroy);
    gfx::settings().color_bits = 24;
    gfx::reset();
  }

  static void draw(demon* d) {
    event e{};
    e.code = kMsgDemonDraw;
    send_message(d, kMsgDemonDraw, nullptr, &e);
  }

  // Overlay indices of the edit window in a box of window pixels.
  std::vector<uint16_t> overlay_of(int x, int y, int w, int h) const {
    gl_set_win(window->window);
    std::vector<uint16_t> out(static_cast<size_t>(w) * h);
    gl_overlay_read_source();
    gl_short_rect_read(x, y, x + w - 1, y + h - 1, out.data());
    gl_normal_read_source();
    return out;
  }
  int overlay_at(int x, int y) const { return overlay_of(x, y, 1, 1)[0]; }

  // Where a world point of the title plane falls in the window's pixels.
  void window_pixel(float wx, float wy, int* x, int* y) const {
    const vector p = {wx, wy, 0};
    vector s;
    camera_world_to_screen(&p, cam, &s);
    *x = static_cast<int>(std::lround(s.x)) - window->box[0];
    *y = static_cast<int>(std::lround(s.y)) - window->box[1];
  }

  titler t{};
  iris_window_demon* window = nullptr;
  camera* cam = nullptr;
  view_demon* vd = nullptr;
  generic_demon* ed = nullptr;
  text_attribute* attribute = nullptr;
  text_block* block = nullptr;
  text_line* line = nullptr;
  std::vector<letter*> letters;

 private:
  font* f_ = nullptr;
  long stale_heights_ = 0, agent_visits_differed_ = 0;
  widget_services previous_{};
};

}  // namespace orvane::drawtest
