/*
 * Checks how the edit window is redrawn, either by a full draw message to the edit area or by the
 * quick path, titler_draw_edit_window_raw. Draws are compared by what they leave behind: letters
 * drawn, pixels, overlay indices, and the visibility and boxes of the letter agents that take
 * picks. A second group covers when a draw goes double-buffered and, on a display without full
 * colour, how an idle procedure later brings single buffering back. The last group scrolls a title
 * of many lines and compares a redraw that works by lines with one that sets every letter's box.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "letters/services.h"
#include "text/block_agent.h"
#include "titler/draw_fixture.h"
#include "titler/tools/margins.h"
#include "widgets/classes/widgets.h"

namespace orvane::drawtest {
namespace {

// Counts the draws of letters (kMsgDraw) while it lives.
class letter_draw_counter {
 public:
  // The slot belongs to the class, so the draws of all letters go through counting while this
  // object lives. Two counters must not overlap: the second would save counting as the original
  // method, and counting would then call itself without end.
  letter_draw_counter() : original_(Letter_Class->slots[kMsgDraw]) {
    count() = 0;
    saved() = original_;
    Letter_Class->slots[kMsgDraw] = counting;
  }
  ~letter_draw_counter() { Letter_Class->slots[kMsgDraw] = original_; }
  // Reads and zeroes in one step, so each expectation covers just the draws since the previous
  // call.
  int taken() {
    const int n = count();
    count() = 0;
    return n;
  }

 private:
  // A class slot holds a plain function pointer with no room for an object, so the count and the
  // method that counting forwards to are function statics.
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
  // Playback stays on after hold(false), which therefore means no recorded button rather than a
  // return to real input. build puts gl_input back to its fresh state for the next case.
  gl_input.play_on = 255;
  gl_input.rec_left = button1 ? 1 : 0;
  gl_input.rec_right = button3 ? 1 : 0;
}

// The pointer held over one demon: the kid-under-pointer links from the root.
void point_at(demon* target) {
  // Each demon becomes its parent's kid under the pointer, up to the root, which has no parent and
  // ends the walk. Links off this path keep their old values, but a walk down from the root does
  // not reach them.
  for (demon* d = target; d && d->parent; d = d->parent) d->parent->kid_under_cursor = d;
}

using EditDraw = DrawFixture;

// A display_list of -1 means the block has no list. The counts tell the two paths apart: replaying
// a list sends no kMsgDraw to the letters, while the quick path sends one to each of the five
// letters of HELLO, whether a list exists or not. Moving a letter and then the camera shows that
// the quick path leaves out what falls outside the view.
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
  // The camera looks at the middle of its 360-unit view, so x = 5000 + 180 - 100 = 5080 shows 4900
  // to 5260. The moved letter stands 100 pixels in from the left edge, and the other four, which
  // start at x 40, are far outside.
  there.x = 5000 + kW / 2 - 100;
  send_message(&cam->base.header, kMsgSetPosition, nullptr, &there);
  titler_draw_edit_window_raw(&t);
  EXPECT_EQ(counter.taken(), 1);
  EXPECT_TRUE(far_agent->flags & kFlagVisible);
  extent e;
  send_message(&letters[4]->base.header, kMsgGetExtent, nullptr, &e);
  int x, y;
  window_pixel(e.min_x, e.min_y, &x, &y);
  // Agent boxes are in screen pixels while window_pixel answers in window pixels, so the window's
  // corner is added back. One pixel of slack covers the rounding.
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
  // Both corners of the rectangle are inclusive, hence the - 1, and the buffers hold four bytes a
  // pixel.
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
  // The insertion point is on the baseline after the last letter. Half a point size above it, 20
  // units, is a spot the marker covers.
  window_pixel(t.insertion_point.x, t.insertion_point.y + kPointSize / 2, &x, &y);
  EXPECT_EQ(overlay_at(x, y), 2) << "the marker";
}

TEST_F(EditDraw, TheQuickRedrawDrawsEachBlocksMarginsAtThatBlocksHeight) {
  // A second block, lower and narrower than the fixture's.
  const vector low = {100, 30, 0};
  // Margins 90 and 270 lie inside the first block's 30 and 330, so x 180 crosses both blocks.
  // Baselines 120 and 30 leave a gap between them, where a margin line drawn at the wrong height
  // can be noticed.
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
    // Packs the first three bytes of the pixel; the fourth takes no part in the comparison.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
  };
  // Whether a row near world height wy, at world x wx, shows a line.
  auto lit_near = [&](float wx, float wy) {
    int x, y;
    window_pixel(wx, wy, &x, &y);
    int ex, ey;
    window_pixel(kW / 2.0f, 230, &ex, &ey);  // above both blocks: empty
    // The view spans world heights 0 to 240, so 230 is still inside it and gives the background
    // value to compare with.
    const uint32_t empty = pixel(ex, ey);
    // Rounding to whole pixels can put the line one row off, so the rows just above and below
    // count as well.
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
  // tear_down destroys the fixture's own block and does not know this one.
  send_message(&other->base.base.header, kMsgDestroy);
}

TEST_F(EditDraw, AnEmptyTitleMovesTheInsertionPointToTheCurrentLine) {
  // SetUp has already built HELLO, so that title is taken down before an empty one is built. build
  // starts the system and tear_down ends it, so the two calls have to stay paired.
  tear_down();
  build(24, "");
  // The unary plus turns each lambda into a plain function pointer, which gives the list a single
  // element type. The insertion point is moved off to (200, 10) before each redraw, so both paths
  // must bring it back to the line's anchor at (40, 120) by themselves.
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

// inq_previewing is a plain function pointer, so its answer is kept in a function static that each
// row of the table sets.
struct fake_preview {
  static int& on() {
    static int v = 0;
    return v;
  }
  static int answer() { return on(); }
};

TEST_F(EditDraw, DoubleBufferingRule) {
  // Starts from a copy of the services in force, so that just the previewing answer changes. The
  // install call hands back the previous set, which goes in again at the end.
  keyframer_services mine = current_keyframer_services();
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
  // The result shows which rule decided. Previewing gives 255 and comes before the rest; a
  // moves-mode block being selected gives 0 even with button 1 held; after that, button 1 or 3
  // over the edit area gives 1, while button 1 over a toggle switch or a one-of gives 0.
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
    // The clock is set before build, so the window is created on simulated time. The lambda reads
    // now_us through this, so TearDown has to remove it before the fixture goes away.
    gfx::settings().clock_us = [this] { return now_us; };
    // 12 colour bits are below the 24 of full colour, so gl_full_color() is false and build does
    // not ask for a double buffer.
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
  // A pending return to single buffering is an idle procedure on the event demon, present while
  // the return is due and gone once it is done.
  bool queued() const { return ed->procedures[kGenIdle] == titler_single_buffer_refresh; }
  // An idle tick as the event loop hands it on, ms after the last one.
  void idle_after(int ms) {
    // The clock counts microseconds, so 199 ms adds 199000.
    now_us += ms * 1000;
    event record{};
    const int16_t at[2] = {0, 0};
    translate_event(8, 0, at, &record);
  }
  int64_t now_us = 1000000000;
};

// The return is due 200 ms after the draw: at 199 ms the window is still double-buffered, and at
// 200 ms it is single. The button is released straight after the draw and nothing else is drawn,
// so the idle procedure alone does the switch. One request for null events is held during the wait
// and given back afterwards.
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

// Ticks are sixtieths of a second, so 60 ticks are 1000 ms and 12 are 200 ms. The window is made
// double-buffered first because a call on a single-buffered window queues nothing.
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
  // The first call alone would end at 1000 ms. This one, made at 500 ms, moves the end to 700, so
  // the window is still double-buffered at 699.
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
  // The slider holds back the return when its dragging flag is set and a button is held. The flag
  // alone is not enough: it is still 1 at the last call, which queues once the button is up.
  static_cast<interval_slider*>(vd->x_slider)->dragging = 1;
  hold(true);
  titler_queue_single_buffer_draw(&t, 12);
  EXPECT_FALSE(queued());
  hold(false);
  titler_queue_single_buffer_draw(&t, 12);
  EXPECT_TRUE(queued()) << "released, the slider no longer holds the double buffer";
  static_cast<interval_slider*>(vd->x_slider)->dragging = 0;
}

// With full colour the window is double-buffered from the start and has no single-buffered state
// to return to. Neither a direct queue call nor a draw with the button held sets an idle
// procedure, and the single-buffer draw returns 0 and leaves the mode alone.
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


// A title of many lines, taller than the window, with one letter on the
// fourth line whose deep descender reaches two lines down.
class EditDrawLines : public DrawFixture {
 protected:
  // Line i has its baseline at 120 - 50 * i, which puts the last one, i = 11, at -430. The window
  // shows 240 units, about five baselines at a time.
  static constexpr int kLines = 12;
  static constexpr float kLeading = 50, kTop = 120;
  static constexpr int kDeepLine = 3, kDeepIndex = 2;

  void SetUp() override {
    build(24);
    deep_font_ = testing_fixtures::make_font_object(32, 126, 1000,
                                                    {{{0, -3000, 0}, {400, -3000, 0}, {400, 600, 0}, {0, 600, 0}}});
    const surface look = testing_fixtures::default_surface();
    deep_ = create_text_attribute(nullptr, nullptr, kPointSize, deep_font_, &look);
    // The fixture's HELLO becomes lines[0], so an index into lines is the same i as in the loop
    // below.
    lines.push_back({line, letters});
    text_line* previous = line;
    for (int i = 1; i < kLines; ++i) {
      const vector anchor = {40, kTop - kLeading * i, 0};
      text_line* fresh = create_text_line(nullptr, nullptr, &block->base.base, &anchor, nullptr);
      send_message(&block->base.base.header, kMsgInsert, previous, fresh);
      previous = fresh;
      vector at = anchor;
      letter* before = nullptr;
      std::vector<letter*> made;
      const std::string text = "HELLO WORLD";
      for (size_t j = 0; j < text.size(); ++j) {
        // A single letter gets the deep attribute. If its line counts as visible when the rest of
        // the line is out of view, that letter is the cause.
        text_attribute* a = i == kDeepLine && j == kDeepIndex ? deep_ : nullptr;
        letter* l = create_letter(nullptr, static_cast<uint8_t>(text[j]), &fresh->base.base, &at, a);
        send_message(&fresh->base.base.header, kMsgInsert, before, l);
        send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &at);
        agent* k = create_agent(nullptr, &l->base.header, reinterpret_cast<object**>(&t.next_letter), vd, 1, 255,
                                nullptr);
        send_message(vd, kMsgViewAddAgent, nullptr, k);
        made.push_back(l);
        before = l;
      }
      lines.push_back({fresh, made});
    }
  }
  void TearDown() override {
    // The block goes first, because one of its letters uses the attribute and font destroyed
    // below.
    tear_down();
    send_message(&deep_->header, kMsgDestroy);
    send_message(&deep_font_->base.header, kMsgDestroy);
  }

  // The view then spans y - 120 to y + 120, with x unchanged.
  void look_at(float y) {
    vector at = cam->base.position;
    at.y = y;
    send_message(&cam->base.header, kMsgSetPosition, nullptr, &at);
  }

  // The edit area's kids also include the marker's agent, which is of type 0, so the type is
  // checked before the target is compared. Null means that no letter agent there has this letter
  // as its target.
  agent* agent_of(letter* l) const {
    for (demon* k = ed->first_kid; k; k = k->next_sibling)
      if (inq_agent_type(k) == 1 && static_cast<agent*>(k)->target == &l->base.header) return static_cast<agent*>(k);
    return nullptr;
  }

  // What a full redraw leaves: the window's pixels, and each letter agent's
  // visibility and, when shown, its box.
  struct seen {
    std::vector<uint8_t> screen;
    std::vector<int> boxes;
    int shown = 0, hidden = 0;
  };
  seen redraw(bool by_lines) {
    // Culling is switched back on after the draw, so redraws outside this helper work by lines.
    titler_set_line_culling(by_lines);
    titler_draw_edit_window_raw(&t);
    titler_set_line_culling(true);
    seen out;
    out.screen.resize(static_cast<size_t>(kW) * kH * 4);
    gl_set_win(window->window);
    const int x0 = cam->view.box[0], y0 = cam->view.box[1];
    gfx::lrectread(x0, y0, x0 + kW - 1, y0 + kH - 1, out.screen.data());
    for (demon* k = ed->first_kid; k; k = k->next_sibling) {
      if (inq_agent_type(k) != 1) continue;
      const bool shown = k->flags & kFlagVisible;
      ++(shown ? out.shown : out.hidden);
      // A hidden agent adds a single 0, a shown one adds 1 and its four box values. A hidden agent
      // may still hold a box from an earlier view, and that must not make two redraws differ.
      out.boxes.push_back(shown);
      if (shown) out.boxes.insert(out.boxes.end(), k->box, k->box + 4);
    }
    return out;
  }

  // The agent picked at the middle of a letter as it would show, or at
  // height `wy` across its middle.
  demon* pick_at(letter* l, float wy = NAN) {
    extent e;
    send_message(&l->base.header, kMsgGetExtent, nullptr, &e);
    int x, y;
    window_pixel((e.min_x + e.max_x) / 2, std::isnan(wy) ? (e.min_y + e.max_y) / 2 : wy, &x, &y);
    event record{};
    record.code = kMsgPick;
    // The pick event carries screen pixels, so the window's corner is added to the window pixels.
    record.x = static_cast<int16_t>(x + window->box[0]);
    record.y = static_cast<int16_t>(y + window->box[1]);
    send_message(ed->first_kid, kMsgPick, nullptr, &record);
    return record.picked;
  }

  struct typed_line {
    text_line* line;
    std::vector<letter*> letters;
  };
  std::vector<typed_line> lines;
  text_attribute* deep_ = nullptr;

 private:
  font* deep_font_ = nullptr;
};

TEST_F(EditDrawLines, ScrolledLineByLineEachRedrawMatchesSettingEveryLettersBox) {
  const float top = kTop + kH / 2.0f, bottom = kTop - kLeading * kLines;
  int steps = 0, with_hidden = 0;
  // The camera goes from 240, where the first baseline lies on the window's bottom edge, to -460
  // in 29 views half a line apart, so the edges also cut through lines. In each view the redraw by
  // lines runs first; after the other one, which sets every box, a missed agent would already have
  // been put right.
  for (float y = top; y >= bottom; y -= kLeading / 2) {
    look_at(y);
    const seen walked = redraw(true);
    const seen each = redraw(false);
    EXPECT_EQ(walked.boxes, each.boxes) << "camera at " << y;
    EXPECT_TRUE(walked.screen == each.screen) << "camera at " << y;
    EXPECT_GT(walked.shown, 0) << "camera at " << y;
    with_hidden += walked.hidden > 0;
    ++steps;
  }
  EXPECT_GT(with_hidden, steps / 2) << "most views leave lines out";
  // Scrolled back up, the lines that were hidden show again at their boxes.
  look_at(kTop);
  // This is one jump from the bottom of the title to its top, with no views in between, and again
  // the redraw by lines runs before the one that sets every box.
  const seen walked = redraw(true);
  EXPECT_EQ(walked.boxes, redraw(false).boxes);
}

TEST_F(EditDrawLines, ALetterOnALineJustScrolledInPicksWhereItShows) {
  const typed_line& below = lines[7];
  letter* target = below.letters[4];
  // From the top of the title to the line just under the window's bottom
  // edge, then one line further.
  look_at(kTop);
  redraw(true);
  letter* gone = lines[0].letters[0];
  ASSERT_TRUE(agent_of(gone)->flags & kFlagVisible);
  const float baseline = kTop - kLeading * 7;
  look_at(baseline + kH / 2.0f + kLeading);
  redraw(true);
  agent* a = agent_of(target);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->flags & kFlagVisible);
  EXPECT_NE(pick_at(target), a);
  look_at(baseline + kH / 2.0f - kLeading);
  redraw(true);
  EXPECT_TRUE(a->flags & kFlagVisible);
  EXPECT_EQ(pick_at(target), a);
  // The letters of the line scrolled out no longer pick.
  EXPECT_FALSE(agent_of(gone)->flags & kFlagVisible);
  EXPECT_NE(pick_at(gone), agent_of(gone));
}

TEST_F(EditDrawLines, ATallLetterOnALineAboveTheViewStaysShownWhereItReachesIn) {
  const typed_line& deep_line = lines[kDeepLine];
  letter* deep = deep_line.letters[kDeepIndex];
  extent e;
  send_message(&deep->base.header, kMsgGetExtent, nullptr, &e);
  const float baseline = kTop - kLeading * kDeepLine;
  ASSERT_LT(e.min_y, baseline - 2 * kLeading) << "the descender reaches two lines down";
  // The window's top edge below the rest of the line, above the descender's end.
  look_at(e.min_y + 10 - kH / 2.0f);
  const seen walked = redraw(true);
  EXPECT_EQ(walked.boxes, redraw(false).boxes);
  // The comparison above ended with a redraw that sets every box, so the redraw by lines runs
  // again and the checks below see its result.
  redraw(true);
  EXPECT_TRUE(agent_of(deep)->flags & kFlagVisible);
  for (letter* l : deep_line.letters) {
    if (l == deep) continue;
    EXPECT_FALSE(agent_of(l)->flags & kFlagVisible);
  }
  // Its box reaches the window's top edge.
  int x, y;
  window_pixel(e.min_x, e.min_y, &x, &y);
  EXPECT_NEAR(agent_of(deep)->box[1], y + window->box[1], 1);
  // Ten units of the descender show, so a pick 5 above its lower end falls on the visible part.
  EXPECT_EQ(pick_at(deep, e.min_y + 5), agent_of(deep));
  // A little lower the whole line is out.
  look_at(e.min_y - 20 - kH / 2.0f);
  redraw(true);
  EXPECT_FALSE(agent_of(deep)->flags & kFlagVisible);
}

}  // namespace
}  // namespace orvane::drawtest
