#include <gtest/gtest.h>

#include "titler/draw_fixture.h"
#include "titler/editor/assign.h"

namespace orvane::drawtest {
namespace {

using Marker = DrawFixture;

TEST_F(Marker, ExtentIsTheBarAtTheInsertionPointOnePointSizeHigh) {
  t.insertion_point = {100, 50, 7};
  extent e;
  send_message(&t.marker->base.header, kMsgGetExtent, nullptr, &e);
  EXPECT_FLOAT_EQ(e.min_x, 100);
  EXPECT_FLOAT_EQ(e.min_y, 50);
  EXPECT_FLOAT_EQ(e.min_z, 0);
  EXPECT_FLOAT_EQ(e.max_x, 102);
  EXPECT_FLOAT_EQ(e.max_y, 90);
  EXPECT_FLOAT_EQ(e.max_z, 0);
}

TEST_F(Marker, DrawsHilitesAndErasesInTheOverlayOnlyInTextMode) {
  t.insertion_point = {100, 50, 0};
  int x, y, tick_x, tick_y;
  window_pixel(100, 60, &x, &y);
  window_pixel(101, 80, &tick_x, &tick_y);  // the tick at 0.75 P
  camera* c = cam;
  struct row {
    int message;
    int16_t mode;
    int expected;
  };
  const row rows[] = {{19, 1, 2}, {20, 1, 3}, {46, 1, 2}, {22, 1, 0}, {19, 0, 0}};
  for (const row& r : rows) {
    gl_set_win(window->window);
    gl_clear_over();
    if (r.message == 22) send_message(&t.marker->base.header, 19, c, c);
    t.keyboard_mode = r.mode;
    send_message(&t.marker->base.header, r.message, c, c);
    EXPECT_EQ(overlay_at(x, y), r.expected) << "message " << r.message << " mode " << r.mode;
    EXPECT_EQ(overlay_at(tick_x, tick_y), r.expected) << "tick, message " << r.message;
  }
  EXPECT_EQ(overlay_at(x, y + 30), 0) << "one point size high, no more";
}

TEST_F(Marker, DrawBringsItsAgentToTheFrontWithAFreshBox) {
  agent* other = create_agent(nullptr, &t.baseline->base.header, nullptr, vd, 0, 255, nullptr);
  send_message(vd, kMsgViewAddAgent, nullptr, other);
  ASSERT_EQ(ed->first_kid, other);
  t.insertion_point = {200, 100, 0};
  send_message(&t.marker->base.header, 19, cam, cam);
  EXPECT_EQ(ed->first_kid, t.marker_agent);
  int x, y;
  window_pixel(200, 100, &x, &y);
  EXPECT_NEAR(t.marker_agent->box[0], x + window->box[0], 1);
  EXPECT_NEAR(t.marker_agent->box[1], y + window->box[1], 1);
}

std::vector<bool> flags_of(const std::vector<letter*>& letters) {
  std::vector<bool> out;
  for (letter* l : letters) out.push_back(l->base.header.flags & kFlagMarked);
  return out;
}

TEST_F(Marker, FlaggingFollowsTheMarksOrTheSelectedBlocks) {
  struct row {
    const char* what;
    int level;
    int first, last;  // -1: none
    bool selected;
    std::vector<bool> flagged;
  };
  const row rows[] = {
      {"a run, either order", 0, 3, 1, false, {false, true, true, true, false}},
      {"a run to the end", 0, 2, 4, false, {false, false, true, true, true}},
      {"both ends the same letter", 0, 2, 2, false, {false, false, true, false, false}},
      {"only the first end", 0, 1, -1, false, {false, true, false, false, false}},
      {"only the last end", 0, -1, 3, false, {false, false, false, false, false}},
      {"block level, selected", 1, -1, -1, true, {true, true, true, true, true}},
      {"block level, not selected", 1, 1, 3, false, {false, false, false, false, false}},
  };
  for (const row& r : rows) {
    letters[0]->base.header.flags |= kFlagMarked;  // stale flags are cleared first
    t.select_level = r.level;
    t.mark_first = r.first < 0 ? nullptr : letters[r.first];
    t.mark_last = r.last < 0 ? nullptr : letters[r.last];
    block->base.base.selected = r.selected ? 1 : 0;
    titler_flag_objects(&t);
    EXPECT_EQ(flags_of(letters), r.flagged) << r.what;
  }
  titler_clear_assign_flags(&t);
  EXPECT_EQ(flags_of(letters), std::vector<bool>(5, false));
}

TEST_F(Marker, FlaggedRunsAreUnderlinedFivePixelsBelowTheBaseline) {
  // Letters 1-3 flagged: one underline from letter 1's left edge to letter
  // 3's right edge, none under the others.
  t.mark_first = letters[1];
  t.mark_last = letters[3];
  gl_set_win(window->window);
  gl_clear_over();
  send_message(&t.marker->base.header, 19, cam, cam);
  extent e[5];
  for (int i = 0; i < 5; ++i) send_message(&letters[i]->base.header, kMsgGetExtent, nullptr, &e[i]);
  const float under = letters[0]->base.position.y - 5;
  auto at = [&](float wx) {
    int x, y;
    window_pixel(wx, under, &x, &y);
    return overlay_at(x, y);
  };
  EXPECT_EQ(at((e[1].min_x + e[1].max_x) / 2), 2);
  EXPECT_EQ(at((e[1].max_x + e[2].min_x) / 2), 2) << "the gap to a flagged follower is bridged";
  EXPECT_EQ(at((e[3].min_x + e[3].max_x) / 2), 2);
  EXPECT_EQ(at((e[3].max_x + e[4].min_x) / 2), 0) << "the last flagged letter ends at its own edge";
  EXPECT_EQ(at((e[0].min_x + e[0].max_x) / 2), 0);
  EXPECT_EQ(at((e[4].min_x + e[4].max_x) / 2), 0);

  // Erasing takes the underline away with the bar.
  send_message(&t.marker->base.header, 22, cam, cam);
  EXPECT_EQ(at((e[1].min_x + e[1].max_x) / 2), 0);
}

TEST_F(Marker, ACarriageReturnIsNeverUnderlined) {
  tear_down();
  build(24, "AB\r");
  auto underlined = [&](letter* only) {
    t.mark_first = only;
    gl_set_win(window->window);
    gl_clear_over();
    send_message(&t.marker->base.header, 19, cam, cam);
    int x, y;
    window_pixel(0, letters[0]->base.position.y - 5, &x, &y);
    int n = 0;
    for (uint16_t v : overlay_of(0, y, window->box[2], 1)) n += v == 2;
    return n;
  };
  EXPECT_GT(underlined(letters[1]), 0);
  EXPECT_EQ(underlined(letters[2]), 0);
}

TEST_F(Marker, AtDragableLetterNeedsTheMarkerLetterInTheCurrentLine) {
  t.next_letter = letters[2];
  t.marker_object = &letters[2]->base.header;
  EXPECT_EQ(titler_at_dragable_letter(&t), 255);
  t.current_line = nullptr;
  EXPECT_EQ(titler_at_dragable_letter(&t), 0);
}

}  // namespace
}  // namespace orvane::drawtest
