#include <gtest/gtest.h>

#include "titler/draw_fixture.h"

namespace orvane::drawtest {
namespace {

using EditMouse = DrawFixture;

TEST_F(EditMouse, InsideEditWindowTakesTheEventDemonsBoxWhenItIsUnderThePointer) {
  const int16_t* b = ed->box;
  const int x = b[0], y = b[1], r = b[0] + b[2] - 1, top = b[1] + b[3] - 1;
  struct row {
    int x, y, expected;
  };
  const row rows[] = {{x, y, 1},     {r, top, 1},   {x - 1, y, 0},   {r + 1, y, 0},
                      {x, y - 1, 0}, {x, top + 1, 0}, {(x + r) / 2, (y + top) / 2, 1}};
  vd->kid_under_cursor = ed;
  for (const row& w : rows) {
    const int16_t p[2] = {static_cast<int16_t>(w.x), static_cast<int16_t>(w.y)};
    EXPECT_EQ(inside_edit_window(&t, p), w.expected) << w.x << ", " << w.y;
  }
  vd->kid_under_cursor = vd->x_slider;
  const int16_t middle[2] = {static_cast<int16_t>((x + r) / 2), static_cast<int16_t>((y + top) / 2)};
  EXPECT_EQ(inside_edit_window(&t, middle), 0) << "another kid under the pointer";
  vd->kid_under_cursor = ed;
  gl_set_valuator(middle[0], middle[1]);
  EXPECT_EQ(titler_inside_edit_window(&t), 1);
}

TEST_F(EditMouse, SetAgentsRefreshesTheLetterAgentsAndTheMarkersButNoOthers) {
  demon* letter_agent = nullptr;
  for (demon* k = ed->first_kid; k; k = k->next_sibling)
    if (inq_agent_type(k) == 1) letter_agent = k;  // the first letter's
  ASSERT_NE(letter_agent, nullptr);
  agent* other = create_agent(nullptr, &t.baseline->base.header, nullptr, vd, 0, 255, nullptr);
  send_message(vd, kMsgViewAddAgent, nullptr, other);
  const int16_t other_box[4] = {1, 2, 3, 4};
  std::copy(other_box, other_box + 4, other->box);

  vector moved = letters[0]->base.position;
  moved.x += 50;
  send_message(&letters[0]->base.header, kMsgSetPosition, nullptr, &moved);
  t.insertion_point = {250, 60, 0};
  const int16_t before = letter_agent->box[0];
  titler_set_agents(&t);
  EXPECT_EQ(letter_agent->box[0], before + 50);
  int x, y;
  window_pixel(250, 60, &x, &y);
  EXPECT_NEAR(t.marker_agent->box[0], x + window->box[0], 1);
  EXPECT_EQ(other->box[0], 1) << "kind-0 agents keep their boxes";
}

TEST_F(EditMouse, LeavingTheEditAreaForgetsThePointedLetterUnlessADragRuns) {
  event e{};
  e.code = 44;
  t.marker_object = &letters[1]->base.header;
  ed->procedures[kGenLocMove] = titler_locmove;  // a drag
  titler_box_out(ed, nullptr, &e);
  EXPECT_EQ(t.marker_object, &letters[1]->base.header);
  ed->procedures[kGenLocMove] = nullptr;
  titler_box_out(ed, nullptr, &e);
  EXPECT_EQ(t.marker_object, nullptr);
}

}  // namespace
}  // namespace orvane::drawtest
