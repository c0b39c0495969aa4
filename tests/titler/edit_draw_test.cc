#include <gtest/gtest.h>

#include <cstdint>

#include "letters/services.h"
#include "text/block_agent.h"
#include "titler/draw_fixture.h"
#include "titler/tools/margins.h"
#include "widgets/classes/widgets.h"

namespace orvane::drawtest {
namespace {

// Counts the draws of letters (letter message 19) while it lives.
class letter_draw_counter {
 public:
  letter_draw_counter() : original_(Letter_Class->slots[19]) {
    count() = 0;
    saved() = original_;
    Letter_Class->slots[19] = counting;
  }
  ~letter_draw_counter() { Letter_Class->slots[19] = original_; }
  int taken() {
    const int n = count();
    count() = 0;
    return n;
  }

 private:
  static int& count() {
    static int n = 0;
    return n;
  }
  static method& saved() {
    static method m = nullptr;
    return m;
  }
  static int counting(object* o, void* s, void* a, void* x) {
    ++count();
    return saved()(o, s, a, x);
  }
  method original_;
};

// Buttons held, as event playback records them.
void hold(bool button1, bool button3 = false) {
  gl_input.play_on = 255;
  gl_input.rec_left = button1 ? 1 : 0;
  gl_input.rec_right = button3 ? 1 : 0;
}

// The pointer held over one demon: the kid-under-pointer links from the root.
void point_at(demon* target) {
  for (demon* d = target; d && d->parent; d = d->parent) d->parent->kid_under_cursor = d;
}

using EditDraw = DrawFixture;

TEST_F(EditDraw, QuickPathDrawsEachVisibleLetterWhileTheFullRedrawReplaysTheBlockList) {
  letter_draw_counter counter;
  draw(ed);
  EXPECT_GT(counter.taken(), 0) << "the first full redraw builds the block's list from its letters";
  EXPECT_NE(block->display_list, -1);
  draw(ed);
  EXPECT_EQ(counter.taken(), 0) << "later full redraws replay the list";
  titler_draw_edit_window_raw(&t);
  EXPECT_EQ(counter.taken(), 5);
  titler_draw_edit_window_raw(&t);
  EXPECT_EQ(counter.taken(), 5) << "the quick path never uses the list";
  text_block_destroy_display_list(block);  // as a key does
  titler_draw_edit_window_raw(&t);
  EXPECT_EQ(block->display_list, -1) << "nor rebuilds it";
  EXPECT_EQ(counter.taken(), 5);

  // A letter outside the camera's window hides its agent.
  vector far = {5000, 120, 0};
  send_message(&letters[4]->base.header, kMsgSetPosition, nullptr, &far);
  titler_draw_edit_window_raw(&t);
  EXPECT_EQ(counter.taken(), 4);

  // The view scrolled to it: that letter alone is drawn, and its agent picks
  // where it now shows; scrolled back, the others are drawn again and it is
  // hidden.
  agent* far_agent = nullptr;
  for (demon* k = ed->first_kid; k; k = k->next_sibling)
    if (static_cast<agent*>(k)->target == &letters[4]->base.header) far_agent = static_cast<agent*>(k);
  ASSERT_NE(far_agent, nullptr);
  const vector home = cam->base.position;
  vector there = home;
  there.x = 5000 + kW / 2 - 100;
  send_message(&cam->base.header, kMsgSetPosition, nullptr, &there);
  titler_draw_edit_window_raw(&t);
  EXPECT_EQ(counter.taken(), 1);
  EXPECT_TRUE(far_agent->flags & kFlagVisible);
  extent e;
  send_message(&letters[4]->base.header, kMsgGetExtent, nullptr, &e);
  int x, y;
  window_pixel(e.min_x, e.min_y, &x, &y);
  EXPECT_NEAR(far_agent->box[0], x + window->box[0], 1);
  EXPECT_NEAR(far_agent->box[1], y + window->box[1], 1);
  vector back = home;
  send_message(&cam->base.header, kMsgSetPosition, nullptr, &back);
  titler_draw_edit_window_raw(&t);
  EXPECT_EQ(counter.taken(), 4);
  EXPECT_FALSE(far_agent->flags & kFlagVisible);
}

TEST_F(EditDraw, BothDrawsLeaveTheFullPictureAndTheToolsInTheOverlay) {
  draw(ed);
  std::vector<uint8_t> full(kW * kH * 4), quick(kW * kH * 4);
  gl_set_win(window->window);
  const int x0 = cam->view.box[0], y0 = cam->view.box[1];
  gfx::lrectread(x0, y0, x0 + kW - 1, y0 + kH - 1, full.data());
  const std::vector<uint16_t> full_overlay = overlay_of(x0, y0, kW, kH);
  titler_draw_edit_window_raw(&t);
  gl_set_win(window->window);
  gfx::lrectread(x0, y0, x0 + kW - 1, y0 + kH - 1, quick.data());
  // Both show the letters (the quick path in the tool colour, the full one
  // in their surfaces: here both white) and the same overlay.
  EXPECT_EQ(quick, full);
  EXPECT_EQ(overlay_of(x0, y0, kW, kH), full_overlay);
  int x, y;
  window_pixel(t.insertion_point.x, t.insertion_point.y + kPointSize / 2, &x, &y);
  EXPECT_EQ(overlay_at(x, y), 2) << "the marker";
}

TEST_F(EditDraw, TheQuickRedrawDrawsEachBlocksMarginsAtThatBlocksHeight) {
  // A second block, lower and narrower than the fixture's.
  const vector low = {100, 30, 0};
  text_block* other = create_text_block(nullptr, nullptr, attribute->font, nullptr, &low, 90, 270, 0, attribute);
  text_line* low_line = create_text_line(nullptr, nullptr, &other->base.base, &low, nullptr);
  send_message(&other->base.base.header, kMsgInsert, nullptr, low_line);
  letter* a = create_letter(nullptr, 'A', &low_line->base.base, &low, nullptr);
  send_message(&low_line->base.base.header, kMsgInsert, nullptr, a);
  for (text_block* b : {block, other}) {
    titler_fill_margin_hooks(reinterpret_cast<generic_object3d*>(b->left_margin));
    titler_fill_margin_hooks(reinterpret_cast<generic_object3d*>(b->right_margin));
  }
  titler_draw_edit_window_raw(&t);
  gl_set_win(window->window);
  auto pixel = [](int x, int y) {
    uint8_t p[4] = {};
    gfx::lrectread(x, y, x, y, p);
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
  };
  // Whether a row near world height wy, at world x wx, shows a line.
  auto lit_near = [&](float wx, float wy) {
    int x, y;
    window_pixel(wx, wy, &x, &y);
    int ex, ey;
    window_pixel(kW / 2.0f, 230, &ex, &ey);  // above both blocks: empty
    const uint32_t empty = pixel(ex, ey);
    for (int dy = -1; dy <= 1; ++dy)
      if (pixel(x, y + dy) != empty) return true;
    return false;
  };
  for (text_block* b : {block, other}) {
    extent e;
    send_message(&b->base.base.header, kMsgGetExtent, nullptr, &e);
    const float middle = (e.min_x + e.max_x) / 2;
    EXPECT_TRUE(lit_near(middle, e.max_y)) << "the top of the block at x " << middle;
    EXPECT_TRUE(lit_near(middle, e.min_y)) << "the bottom of the block at x " << middle;
  }
  extent high, lower;
  send_message(&block->base.base.header, kMsgGetExtent, nullptr, &high);
  send_message(&other->base.base.header, kMsgGetExtent, nullptr, &lower);
  EXPECT_FALSE(lit_near(180, (high.min_y + lower.max_y) / 2)) << "nothing between the blocks";
  send_message(&other->base.base.header, kMsgDestroy);
}

TEST_F(EditDraw, AnEmptyTitleMovesTheInsertionPointToTheCurrentLine) {
  tear_down();
  build(24, "");
  for (auto redraw : {+[](EditDraw* f) { draw(f->ed); }, +[](EditDraw* f) { titler_draw_edit_window_raw(&f->t); }}) {
    t.insertion_point = {200, 10, 0};
    redraw(this);
    EXPECT_FLOAT_EQ(t.insertion_point.x, 40);
    EXPECT_FLOAT_EQ(t.insertion_point.y, 120);
  }
  // With letters the insertion point stays.
  tear_down();
  build(24, "A");
  t.insertion_point = {200, 10, 0};
  draw(ed);
  EXPECT_FLOAT_EQ(t.insertion_point.x, 200);
}

struct fake_preview {
  static int& on() {
    static int v = 0;
    return v;
  }
  static int answer() { return on(); }
};

TEST_F(EditDraw, DoubleBufferingRule) {
  keyframer_services mine = {};
  mine.inq_previewing = fake_preview::answer;
  const keyframer_services before = install_keyframer_services(mine);
  demon* toggle = addButton(window, 5, 5, 20, 20, "T", 0, 1, nullptr, nullptr, nullptr, nullptr);
  demon* one_of = addOneOf(window, 30, 5, 60, 20, "O", nullptr);
  ASSERT_EQ(toggle->cls, Toggleswitch_Class);
  ASSERT_EQ(one_of->cls, One_Of_Class);

  struct row {
    const char* what;
    bool button1, button3, previewing, selecting_moves_block;
    demon* under;
    int expected;
  };
  const row rows[] = {
      {"no button", false, false, false, false, ed, 0},
      {"button 1 in the edit area", true, false, false, false, ed, 1},
      {"button 3 in the edit area", false, true, false, false, ed, 1},
      {"button 1 on a toggle switch", true, false, false, false, toggle, 0},
      {"button 1 on a one-of", true, false, false, false, one_of, 0},
      {"a moves-mode block being selected", true, false, false, true, ed, 0},
      {"previewing, no button", false, false, true, false, ed, 255},
      {"previewing wins over a moves-mode selection", true, false, true, true, ed, 255},
  };
  for (const row& r : rows) {
    hold(r.button1, r.button3);
    fake_preview::on() = r.previewing;
    set_titler_selecting_moves_block(r.selecting_moves_block ? 255 : 0);
    point_at(r.under);
    EXPECT_EQ(titler_double_buffer_conditions(&t), r.expected) << r.what;
  }
  hold(false);
  set_titler_selecting_moves_block(0);
  install_keyframer_services(before);
}

// The edit window on a display without full colour, on a simulated clock.
class SingleBufferReturn : public DrawFixture {
 protected:
  void SetUp() override {
    gfx::settings().clock_us = [this] { return now_us; };
    build(12);
  }
  void TearDown() override {
    tear_down();
    gfx::settings().clock_us = nullptr;
  }
  bool double_buffered() const {
    gl_set_win(window->window);
    return gl_inq_buffer_mode() == 1;
  }
  bool queued() const { return ed->procedures[kGenIdle] == titler_single_buffer_refresh; }
  // An idle tick as the event loop hands it on, ms after the last one.
  void idle_after(int ms) {
    now_us += ms * 1000;
    event record{};
    const int16_t at[2] = {0, 0};
    translate_event(8, 0, at, &record);
  }
  int64_t now_us = 1000000000;
};

TEST_F(SingleBufferReturn, ADrawWithButtonOneDownGoesDoubleAndComesBack200MsLater) {
  ASSERT_FALSE(gl_full_color());
  EXPECT_FALSE(double_buffered()) << "at rest the window is single-buffered";
  hold(true);
  point_at(ed);
  draw(ed);
  hold(false);
  EXPECT_TRUE(double_buffered());
  EXPECT_TRUE(queued());
  EXPECT_EQ(gl_input.null_events, 1);
  idle_after(199);
  EXPECT_TRUE(double_buffered());
  idle_after(1);
  EXPECT_FALSE(double_buffered());
  EXPECT_FALSE(queued());
  EXPECT_EQ(gl_input.null_events, 0);
  // At rest a draw stays single-buffered and queues nothing.
  draw(ed);
  EXPECT_FALSE(double_buffered());
  EXPECT_FALSE(queued());
}

TEST_F(SingleBufferReturn, SixtyTicksWaitASecondAndALaterCallCountsFromItsOwnTime) {
  view_demon_border_double_buffer(vd);
  titler_queue_single_buffer_draw(&t, 60);
  idle_after(999);
  EXPECT_TRUE(double_buffered());
  idle_after(1);
  EXPECT_FALSE(double_buffered());

  view_demon_border_double_buffer(vd);
  titler_queue_single_buffer_draw(&t, 60);
  idle_after(500);
  titler_queue_single_buffer_draw(&t, 12);
  idle_after(199);
  EXPECT_TRUE(double_buffered()) << "the 12-tick call re-armed the delay at its own time";
  idle_after(1);
  EXPECT_FALSE(double_buffered());
}

TEST_F(SingleBufferReturn, ADraggedScrollSliderOrASingleBufferedWindowQueuesNothing) {
  titler_queue_single_buffer_draw(&t, 12);
  EXPECT_FALSE(queued()) << "the window is single-buffered";
  view_demon_border_double_buffer(vd);
  ASSERT_EQ(vd->x_slider->cls, Interval_Slider_Class);
  static_cast<interval_slider*>(vd->x_slider)->dragging = 1;
  hold(true);
  titler_queue_single_buffer_draw(&t, 12);
  EXPECT_FALSE(queued());
  hold(false);
  titler_queue_single_buffer_draw(&t, 12);
  EXPECT_TRUE(queued()) << "released, the slider no longer holds the double buffer";
  static_cast<interval_slider*>(vd->x_slider)->dragging = 0;
}

TEST_F(EditDraw, AFullColourWindowNeverSwitches) {
  ASSERT_TRUE(gl_full_color());
  gl_set_win(window->window);
  ASSERT_EQ(gl_inq_buffer_mode(), 1);
  titler_queue_single_buffer_draw(&t, 12);
  EXPECT_EQ(ed->procedures[kGenIdle], nullptr);
  hold(true);
  point_at(ed);
  draw(ed);
  hold(false);
  EXPECT_EQ(ed->procedures[kGenIdle], nullptr);
  EXPECT_EQ(titler_draw_edit_window_sb(ed, nullptr, nullptr), 0);
  gl_set_win(window->window);
  EXPECT_EQ(gl_inq_buffer_mode(), 1);
}

}  // namespace
}  // namespace orvane::drawtest
