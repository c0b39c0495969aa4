// A title taller than the edit window, changed in every way the editor
// changes letters, each change followed by a full redraw with the lines'
// kept heights and the walk's record of the agents in use, and by one
// measuring everything afresh and walking every agent: the two must leave
// the same pixels and the same agents.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scene/generic_agent.h"
#include "titler/editor/copy_paste.h"
#include "titler/editor/edit_draw.h"
#include "titler/editor/edit_mouse.h"
#include "titler/layout_fixture.h"

namespace orvane {
namespace {

using namespace layout;

class LongTitleRedraw : public testing_fixtures::LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    if (IsSkipped()) return;
    // Sixteen lines at 60 a line: the window shows about eight.
    for (int i = 0; i < 16; ++i) type(std::string("Line ") + static_cast<char>('a' + i) + " of the title\r");
    type("the end");
  }
  void TearDown() override {
    if (ORVANE_TEST_HAVE_FONTS) paste_buffer_forget();
    LayoutTest::TearDown();
  }

  // What a full redraw leaves: the window's pixels and each letter agent's
  // visibility and, when shown, its box.
  struct seen {
    std::vector<uint8_t> screen;
    std::vector<int> agents;
    int shown = 0;
  };
  seen redraw() {
    titler_draw_edit_window_raw(&t());
    seen out;
    out.screen.resize(static_cast<size_t>(kW) * kH * 4);
    gl_set_win(window_);
    gfx::lrectread(0, 0, kW - 1, kH - 1, out.screen.data());
    for (demon* k = t().event_demon->first_kid; k; k = k->next_sibling) {
      if (inq_agent_type(k) != 1) continue;
      const bool visible = k->flags & kFlagVisible;
      out.shown += visible;
      out.agents.push_back(visible);
      if (visible) out.agents.insert(out.agents.end(), k->box, k->box + 4);
    }
    return out;
  }

  // The redraw as the editor makes it against one measuring afresh; says
  // whether the first visited the agents by lines.
  bool compare_redraws() {
    const long stale = text_line_stale_heights(), differed = titler_agent_visits_differed();
    const long by_lines = titler_agent_visits_by_lines();
    const seen kept = redraw();
    const bool visited = titler_agent_visits_by_lines() > by_lines;
    text_line_set_keeping_heights(false);
    const seen fresh = redraw();
    text_line_set_keeping_heights(true);
    EXPECT_TRUE(kept.screen == fresh.screen);
    EXPECT_EQ(kept.agents, fresh.agents);
    EXPECT_GT(kept.shown, 0);
    EXPECT_EQ(text_line_stale_heights(), stale) << "a kept line height went stale";
    EXPECT_EQ(titler_agent_visits_differed(), differed) << "the visit by lines missed an agent";
    // Walks every agent once more, so that the next change starts from the
    // record of a walk.
    redraw();
    return visited;
  }

  letter* nth(size_t i) { return letters()[i]; }
  void scroll_to(float y) {
    vector at = position(&t().edit_camera->base.header);
    at.y = y;
    set_position(&t().edit_camera->base.header, at);
  }
};

TEST_F(LongTitleRedraw, EveryKindOfChangeRedrawsAsMeasuredAfresh) {
  ASSERT_GT(block_first(block()) ? letters().size() : 0, 200u);
  const float top = position(obj(first_line(block()))).y;
  text_attribute* big = create_text_attribute(t().attribute_set, nullptr, 90, t().current_font, nullptr);
  const struct {
    const char* name;
    std::function<void()> apply;
    bool by_lines;  // the redraw after it can visit by lines
  } edits[] = {
      {"typed at the end", [&] { type("more"); }, true},
      {"typed on a line out of view",
       [&] {
         place_cursor(40);
         type("xy");
       },
       true},
      {"a carriage return typed", [&] { type("\r"); }, true},
      {"backspace", [&] { type("\b"); }, false},
      {"scrolled to the top", [&] { scroll_to(top); }, true},
      {"a letter of a line out of view moved into it",
       [&] {
         letter* l = letters().back();
         vector p = position(obj(l));
         p.y = top - 30;
         set_position(obj(l), p);
       },
       true},
      {"a line out of view moved into it",
       [&] {
         text_line* line = line_of(nth(letters().size() - 40));
         vector p = position(obj(line));
         p.y = top - 100;
         set_position(obj(line), p);
       },
       true},
      {"a letter's attribute swapped", [&] { send_message(obj(nth(3)), kMsgSetAttributes, nullptr, big); }, true},
      {"that attribute edited in place", [&] { big->point_size = 400; }, true},
      {"the block reflowed between narrower margins",
       [&] {
         set_margins(50, 400);
         titler_reformat_block(&t());
       },
       true},
      {"copied and pasted",
       [&] {
         t().mark_first = nth(5);
         t().mark_last = nth(60);
         ASSERT_EQ(titler_copy(&t()), 1);
         t().mark_first = t().mark_last = nullptr;
         place_cursor(2);
         titler_paste(&t());
       },
       false},
      {"scrolled to the bottom", [&] { scroll_to(position(obj(line_of(letters().back()))).y); }, true},
  };
  int visited = 0;
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    e.apply();
    check_invariants();
    const bool by_lines = compare_redraws();
    if (e.by_lines) {
      EXPECT_TRUE(by_lines) << "the redraw walked every agent";
    }
    visited += by_lines;
  }
  EXPECT_GT(visited, 0);
}

// Typing on: each redraw the typing makes (the view follows the cursor
// sideways and down) leaves what a walk over every agent leaves, while the
// walk runs only after changes the record cannot follow.
TEST_F(LongTitleRedraw, TypingOnRedrawsByLinesAsAWalkWould) {
  const long differed = titler_agent_visits_differed(), by_lines = titler_agent_visits_by_lines();
  const long stale = text_line_stale_heights();
  for (int i = 0; i < 6; ++i) type("A long line typed on and on past the right edge of the window\r");
  EXPECT_GT(titler_agent_visits_by_lines(), by_lines);
  EXPECT_EQ(titler_agent_visits_differed(), differed);
  EXPECT_EQ(text_line_stale_heights(), stale);
  compare_redraws();
}

}  // namespace
}  // namespace orvane
