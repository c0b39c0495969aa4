#pragma once
// The pointer fixture with a second line to drag between, and the drag
// procedure the tools installed run as the edit window runs it.
#include "titler/editor/line_layout.h"
#include "titler/pointer_fixture.h"

namespace orvane::drawtest {

class DragFixture : public PointerFixture {
 protected:
  // A second line under the fixture's, baseline 60 lower.
  text_line* second = nullptr;
  std::vector<letter*> lower;

  void add_line(const std::string& s) {
    vector at = {40, 60, 0};
    second = create_text_line(nullptr, nullptr, &block->base.base, &at, nullptr);
    send_message(layout::obj(block), kMsgInsert, line, second);
    letter* previous = nullptr;
    for (char c : s) {
      letter* k = create_letter(nullptr, static_cast<uint8_t>(c), &second->base.base, &at, attribute);
      send_message(layout::obj(second), kMsgInsert, previous, k);
      at = layout::next_position(k);
      lower.push_back(k);
      previous = k;
    }
  }
  generic_demon* g() { return static_cast<generic_demon*>(ed); }
  // One cursor motion whose target is the world point: the pointer lands
  // on whole pixels, drag_origin takes up the rest.
  void move_to(float x, float y) {
    point_at(x, y);
    vector p;
    send_message(vd, kMsgViewGetCursorPosition, nullptr, &p);
    t.drag_origin = {p.x - x, p.y - y, 0};
    event e = here();
    ASSERT_NE(g()->procedures[kGenLocMove], nullptr);
    g()->procedures[kGenLocMove](ed, nullptr, &e, nullptr);
  }
  void release() {
    event e = here();
    g()->procedures[kGenB1Up](ed, nullptr, &e, nullptr);
  }
  void mark(letter* a, letter* b) {
    t.mark_first = a;
    t.mark_last = b;
    titler_flag_objects(&t);
  }
  // The cursor at the letter, as a click leaves it.
  void cursor_at(letter* l) {
    t.next_letter = l;
    t.prev_letter = layout::prev_in_line(layout::line_of(l), l);
    t.current_line = layout::line_of(l);
    t.insertion_point = layout::position(layout::obj(l));
    t.marker_object = layout::obj(l);
    t.drag_origin = {0, 0, 0};
  }
  static float min_x(letter* l) { return layout::bounds(layout::obj(l)).min_x; }
  static float max_x(letter* l) { return layout::bounds(layout::obj(l)).max_x; }
  static float x_of(letter* l) { return layout::position(layout::obj(l)).x; }
  static float y_of(letter* l) { return layout::position(layout::obj(l)).y; }
  static bool flagged(letter* l) { return l->base.header.flags & kFlagMarked; }
  // Every letter's next position lies on its follower.
  static void expect_chained(text_line* l) {
    for (letter* a = layout::first(l); a; a = layout::next_in_line(l, a))
      if (letter* b = layout::next_in_line(l, a); b && !layout::is_cr(a)) {
        EXPECT_NEAR(layout::next_position(a).x, x_of(b), 0.01);
        EXPECT_NEAR(layout::next_position(a).y, y_of(b), 0.01);
      }
  }
  std::vector<vector> positions() {
    std::vector<vector> out;
    for (letter* l = layout::block_first(block); l; l = layout::block_next(block, l))
      out.push_back(layout::position(layout::obj(l)));
    return out;
  }
  static void expect_same(const std::vector<vector>& a, const std::vector<vector>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_NEAR(a[i].x, b[i].x, 0.01) << what << ", letter " << i;
      EXPECT_NEAR(a[i].y, b[i].y, 0.01) << what << ", letter " << i;
    }
  }
};

}  // namespace orvane::drawtest
