#pragma once
// A titler filled as start-up leaves it, enough to type into without the
// control window: its five sets, the built default font, the headless edit
// window of the letter tests (720 x 486, world units are pixels) with its
// orthographic camera as the edit camera and a view on it, and a current
// block with the default margins 50 and 670.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/demon.h"
#include "core/event.h"
#include "core/gl.h"
#include "letters/edit_window_fixture.h"
#include "letters/letter_fixtures.h"
#include "letters/services.h"
#include "platform/gfx/gfx.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/view_demon.h"
#include "text/line.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/edit_mouse.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/lifecycle.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/titler.h"
#include "titler/tools/margins.h"

namespace orvane::testing_fixtures {

class LayoutTest : public EditWindowTest {
 protected:
  void SetUp() override {
    EditWindowTest::SetUp();
    if (IsSkipped()) return;
    stale_heights_ = text_line_stale_heights();
    agent_visits_differed_ = titler_agent_visits_differed();
    gl_input.modifiers = 0;
    titler_services hooks = current_titler_services();
    hooks.titler_margin_hooks = titler_fill_margin_hooks;
    saved_tools_ = install_titler_services(hooks);

    font_ = built_font("NimbusRoman-Regular");
    t_ = std::make_unique<titler>();
    titler& t = *t_;
    make_sets(t);
    t.keyboard_mode = 1;
    t.point_size = 50;
    t.tab_size = 150;
    t.leading = 10;
    t.show_margins = 255;
    t.word_wrap = 255;
    t.assign_on_change = 255;
    t.left_margin = 50;
    t.right_margin = 670;
    t.current_font = font_;
    t.current_surface = default_surface();
    t.edit_camera = ortho_;
    t.edit_view_demon = create_view_demon(nullptr, t.edit_camera, kW, kH);
    t.event_demon = t.edit_view_demon->drawing_area;
    t.insertion_point = {t.left_margin, kH - t.point_size - 2 * t.leading, 0};
    t.current_block = titler_new_text_block(&t);
    send_message(&t.current_block->base.base.header, kMsgSetSelected, nullptr, reinterpret_cast<void*>(1));
  }

  void TearDown() override {
    if (!ORVANE_TEST_HAVE_FONTS) return;
    // Builds with assertions check every kept line height and every visit
    // of the agents by lines against a fresh measure and a full walk.
    EXPECT_EQ(text_line_stale_heights(), stale_heights_) << "a kept line height went stale";
    EXPECT_EQ(titler_agent_visits_differed(), agent_visits_differed_) << "a visit by lines missed an agent";
    titler& t = *t_;
    // The view took the camera's device, which is the window's to free.
    if (t.edit_view_demon->device == device_) t.edit_view_demon->device = nullptr;
    send_message(t.edit_view_demon, kMsgDestroy);
    for (set* s : {t.block_set, t.line_set, t.letter_set, t.attribute_set}) delete_set(s);
    install_titler_services(saved_tools_);
    EditWindowTest::TearDown();
  }

  // The classes come into being with their first objects; start-up makes
  // its own sets of them.
  static void make_sets(titler& t) {
    font* f = built_font("NimbusRoman-Regular");
    text_attribute* a = create_text_attribute(nullptr, nullptr, 50, f, nullptr);
    const vector at = {0, 0, 0};
    text_block* b = create_text_block(nullptr, nullptr, f, nullptr, &at, 0, 100, 0, a);
    text_line* line = create_text_line(nullptr, nullptr, nullptr, &at, a);
    letter* l = create_letter(nullptr, 'a', nullptr, &at, a);
    t.letter_set = create_set(sizeof(letter), 100, 1, Letter_Class);
    t.line_set = create_set(sizeof(text_line), 100, 1, Text_Line_Class);
    t.block_set = create_set(sizeof(text_block), 10, 1, Text_Block_Class);
    t.attribute_set = create_set(sizeof(text_attribute), 10, 1, Text_Attribute_Class);
    send_message(&l->base.header, kMsgDestroy);
    send_message(&line->base.base.header, kMsgDestroy);
    send_message(&b->base.base.header, kMsgDestroy);
    send_message(&a->header, kMsgDestroy);
  }

  titler& t() { return *t_; }
  text_block* block() { return t_->current_block; }
  text_line* current_line() { return t_->current_line; }

  void set_margins(float left, float right) {
    t_->left_margin = left;
    t_->right_margin = right;
    double l = left, r = right;
    send_message(&block()->base.base.header, kMsgBlockSetLeftMargin, nullptr, &l);
    send_message(&block()->base.base.header, kMsgBlockSetRightMargin, nullptr, &r);
  }

  // '\r' a carriage return, '\b' backspace, '\t' tab; the invariants are
  // checked after every key.
  void type(const std::string& keys) {
    for (char c : keys) {
      key(static_cast<unsigned char>(c));
      check_invariants();
    }
  }
  void key(int code) {
    event e = {};
    e.keystroke = static_cast<int16_t>(code);
    titler_process_keystroke(t_.get(), &e);
  }

  // The block's lines, '|' between them, '^' for a carriage return.
  std::string text() {
    std::string out;
    text_block* b = block();
    for (text_line* line = layout::first_line(b); line; line = layout::next_line(b, line)) {
      if (line != layout::first_line(b)) out += '|';
      for (letter* l = layout::first(line); l; l = layout::next_in_line(line, l))
        out += layout::is_cr(l) ? '^' : static_cast<char>(l->character_code);
    }
    return out;
  }

  std::vector<letter*> letters() {
    std::vector<letter*> all;
    for (letter* l = layout::block_first(block()); l; l = layout::block_next(block(), l)) all.push_back(l);
    return all;
  }

  // Puts the cursor in front of the letter with this block index (the end
  // for the letter count).
  void place_cursor(size_t index) {
    std::vector<letter*> all = letters();
    titler& t = *t_;
    t.prev_letter = index > 0 ? all[index - 1] : nullptr;
    t.next_letter = index < all.size() ? all[index] : nullptr;
    if (t.next_letter) {
      t.insertion_point = layout::position(layout::obj(t.next_letter));
      t.current_line = layout::line_of(t.next_letter);
    } else {
      t.insertion_point = layout::next_position(t.prev_letter);
      t.current_line = layout::line_of(t.prev_letter);
    }
  }

  // Between any two events: a carriage return ends its line, and the
  // cursor letters and the insertion point agree.
  void check_invariants() {
    titler& t = *t_;
    text_block* b = block();
    for (text_line* line = layout::first_line(b); line; line = layout::next_line(b, line))
      for (letter* l = layout::first(line); l; l = layout::next_in_line(line, l))
        if (layout::is_cr(l)) {
          EXPECT_EQ(layout::last(line), l) << "a carriage return inside \"" << text() << "\"";
        }
    if (t.prev_letter) EXPECT_EQ(layout::block_next(b, t.prev_letter), t.next_letter) << text();
    else EXPECT_EQ(layout::block_first(b), t.next_letter) << text();
    // A carriage return sits against the letter before it, not after its
    // advance.
    if (t.next_letter && !layout::is_cr(t.next_letter) && layout::line_of(t.next_letter) == t.current_line) {
      expect_at(t.insertion_point, layout::position(layout::obj(t.next_letter)));
    } else if (t.prev_letter && !layout::is_cr(t.prev_letter)) {
      expect_at(t.insertion_point, layout::next_position(t.prev_letter));
      EXPECT_EQ(layout::line_of(t.prev_letter), t.current_line) << text();
    }
  }
  void expect_at(const vector& a, const vector& b) {
    EXPECT_NEAR(a.x, b.x, 0.01) << text();
    EXPECT_NEAR(a.y, b.y, 0.01) << text();
  }

  // The width the letters of s take on one line: first left edge to last
  // right edge.
  float span(const std::string& s) {
    text_attribute* a = t_->current_attribute;
    vector at = {0, 0, 0};
    float left = 0, right = 0;
    std::vector<letter*> made;
    for (size_t i = 0; i < s.size(); ++i) {
      letter* l = create_letter(t_->letter_set, static_cast<uint8_t>(s[i]), nullptr, &at, a);
      const extent e = layout::bounds(layout::obj(l));
      if (i == 0) left = e.min_x;
      right = e.max_x;
      at = layout::next_position(l);
      made.push_back(l);
    }
    for (letter* l : made) send_message(layout::obj(l), kMsgDestroy);
    return right - left;
  }

  float line_y(int index) {
    text_line* line = layout::first_line(block());
    for (int i = 0; i < index && line; ++i) line = layout::next_line(block(), line);
    return line ? layout::position(layout::obj(line)).y : NAN;
  }

 private:
  font* font_ = nullptr;
  std::unique_ptr<titler> t_;
  titler_services saved_tools_ = {};
  long stale_heights_ = 0, agent_visits_differed_ = 0;
};

}  // namespace orvane::testing_fixtures
