#pragma once
// An edit view with block agents over a headless toolkit, for the agent and
// handle tests.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/dynamic_array.h"
#include "letters/letter_fixtures.h"
#include "letters/services.h"
#include "scene/ui/scene_ui_support.h"
#include "scene/view_demon.h"
#include "text/block_agent.h"
#include "text/line.h"
#include "text/text_block.h"

namespace orvane {

using namespace testing_fixtures;

// Screen pixels are world units: the camera maps x and y straight through.
class BlockAgentTest : public sceneui::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    const float w[2] = {720, 486};
    camera_view view = {{0, 0, 720, 486}, nullptr};
    cam_ = create_camera(nullptr, 0, w, 500, &view);
    vd_ = create_view_demon(nullptr, cam_, 720, 486);
    add_demon(vd_, window);
    font_ = make_font_object(13, 126, 1000);
    attribute_ = make_attribute(100.0f, font_);
    // The titler's agent set: the generic agents' own.
    send_message(create_generic_agent(nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), kMsgDestroy);
    agents_ = Generic_Agent_Set;
  }
  void TearDown() override {
    gfx::inject_key(143, false);
    hold(5, false);
    clear_event_filter();
    destroy_pending_moves_mode_data();
    send_message(vd_, kMsgDestroy);
    for (text_block* b : blocks_) send_message(&b->base.base.header, kMsgDestroy);
    send_message(&attribute_->header, kMsgDestroy);
    send_message(&font_->base.header, kMsgDestroy);
    ToolkitTest::TearDown();
  }
  // A block of one line at the anchor; 50 units per letter, 100 tall.
  text_block* block(const char* text, vector anchor) {
    text_block* b = create_text_block(nullptr, nullptr, font_, nullptr, &anchor, anchor.x, anchor.x + 600, 0,
                                      attribute_);
    blocks_.push_back(b);
    if (!*text) return b;
    text_line* line = create_text_line(nullptr, nullptr, nullptr, &anchor, nullptr);
    send_message(&b->base.base.header, kMsgInsert, nullptr, line);
    vector at = anchor;
    letter* previous = nullptr;
    for (const char* c = text; *c; ++c) {
      letter* l = create_letter(nullptr, static_cast<uint8_t>(*c), &line->base.base, &at, nullptr);
      send_message(&line->base.base.header, kMsgInsert, previous, l);
      send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &at);
      previous = l;
    }
    return b;
  }
  generic_agent* agent_for(text_block* b) {
    add_block_agent(agents_, b, vd_, &slot_);
    for (demon* d = vd_->drawing_area->first_kid; d; d = d->next_sibling)
      if (block_agent_data_of(d) && block_agent_data_of(d)->block == b) return static_cast<generic_agent*>(d);
    return nullptr;
  }
  static block_agent_data* data(generic_agent* a) { return block_agent_data_of(a); }
  // A message record with the cursor on the world point (x, y).
  event at(float x, float y, int code = 38) {
    const vector w = {x, y, 0};
    vector s;
    camera_world_to_screen(&w, cam_, &s);
    event e = {};
    e.code = code;
    e.x = static_cast<int16_t>(std::lround(s.x));
    e.y = static_cast<int16_t>(std::lround(s.y));
    return e;
  }
  event at_screen(int x, int y, int code) {
    event e = {};
    e.code = code;
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    return e;
  }
  // Where the cursor of a record lands in the world.
  vector world_of(const event& e) {
    const vector s = {static_cast<float>(e.x), static_cast<float>(e.y), 0};
    vector w;
    camera_screen_to_world(&s, cam_, &w);
    return w;
  }
  // Modifier keys as event playback reports them.
  void hold(int key, bool down) {
    set_play_on(255);
    (key == 5 ? gl_input.rec_shift : gl_input.rec_alt) = down ? 1 : 0;
  }
  // The agent the view's pick finds, as the kid list is walked.
  demon* pick(float x, float y) {
    event e = at(x, y, 21);
    send_message(vd_->drawing_area->first_kid, kMsgPick, nullptr, &e);
    return e.picked;
  }
  void press(generic_agent* a, float x, float y) {
    event e = at(x, y);
    send_message(a, kMsgButton1Down, nullptr, &e);
  }
  void move(generic_agent* a, float x, float y) {
    event e = at(x, y, 45);
    ASSERT_NE(a->procedures[kGenLocMove], nullptr);
    a->procedures[kGenLocMove](a, nullptr, &e, a);
  }
  void release(generic_agent* a, float x, float y) {
    event e = at(x, y, 37);
    ASSERT_NE(a->procedures[kGenB1Up], nullptr);
    a->procedures[kGenB1Up](a, nullptr, &e, a);
  }
  int selected(text_block* b) { return b->base.base.selected; }
  vector handle_position(generic_agent* a, int i) {
    generic_agent* h = static_cast<generic_agent*>(read_dynamic_array(data(a)->handles, i));
    return reinterpret_cast<object3d*>(h->target)->position;
  }

  camera* cam_ = nullptr;
  view_demon* vd_ = nullptr;
  font* font_ = nullptr;
  text_attribute* attribute_ = nullptr;
  set* agents_ = nullptr;
  object* slot_ = nullptr;
  std::vector<text_block*> blocks_;
};

}  // namespace orvane
