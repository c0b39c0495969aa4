#include "text/handles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scene/generic_object3d.h"
#include "text/block_agent_fixture.h"

namespace orvane {
namespace {

class PushpinTest : public BlockAgentTest {
 protected:
  void SetUp() override {
    BlockAgentTest::SetUp();
    block_ = block("AB", {100, 100, 0});
    owner_ = agent_for(block_);
    press(owner_, 150, 130);
    pin_ = data(owner_)->pushpin;
    ASSERT_NE(pin_, nullptr);
    // On a whole pixel, so that distances on screen are exact.
    event e = at_screen(300, 280, 21);
    place_ = world_of(e);
    send_message(pin_->target, kMsgSetPosition, nullptr, &place_);
  }
  vector pin_world() {
    vector p;
    send_message(pin_->target, kMsgGetPosition, nullptr, &p);
    return p;
  }
  text_block* block_ = nullptr;
  generic_agent* owner_ = nullptr;
  generic_agent* pin_ = nullptr;
  vector place_ = {};
};

TEST_F(PushpinTest, PickWithinSevenPixelsElsePassOn) {
  const vector p = pin_world();
  EXPECT_NEAR(p.x, place_.x, 1e-3);
  struct row {
    int dx, dy;
    bool hit;
  } rows[] = {{7, 0, true}, {0, -7, true}, {5, 5, false}, {7, 1, false}};
  for (const row& r : rows) {
    event e = at_screen(300 + r.dx, 280 + r.dy, 21);
    send_message(pin_, 21, pin_, &e);  // from itself: no passing on
    EXPECT_EQ(e.picked == pin_, r.hit) << r.dx << " " << r.dy;
  }
}

TEST_F(PushpinTest, AltSwitchesThePressedLookOnce) {
  generic_object3d* h = reinterpret_cast<generic_object3d*>(pin_->target);
  const method up = h->procedures[kObjDraw];
  int draws = 0;
  static int* counter = nullptr;
  counter = &draws;
  // Count the redraws the switch makes.
  const method before = h->procedures[kObjHilite];
  event alt = at_screen(0, 0, 48);
  alt.keystroke = 1000;
  send_message(pin_, 48, nullptr, &alt);
  const method down = h->procedures[kObjDraw];
  EXPECT_NE(down, up);
  EXPECT_NE(h->procedures[kObjHilite], before);
  h->procedures[kObjDraw] = [](object*, void*, void*, void*) {
    ++*counter;
    return 0;
  };
  send_message(pin_->target, 61, reinterpret_cast<void*>(intptr_t{1}), cam_);  // pressed again
  EXPECT_EQ(draws, 0);
  h->procedures[kObjDraw] = down;
  alt.keystroke = 1001;
  send_message(pin_, 48, nullptr, &alt);
  EXPECT_EQ(h->procedures[kObjDraw], up);
}

TEST_F(PushpinTest, DragFollowsTheCursorOrTheGrid) {
  for (bool snap : {false, true}) {
    titler_editor_services s = {};
    if (snap) {
      s.titler_grid_snap_on = [] { return 1; };
      s.titler_grid_snap_world = [](vector* p) {
        p->x = std::round(p->x / 10) * 10;
        p->y = std::round(p->y / 10) * 10;
        return 1;
      };
    }
    const titler_editor_services saved = install_titler_editor_services(s);
    event e = at_screen(300, 280, 38);
    send_message(pin_, 38, nullptr, &e);
    ASSERT_NE(pin_->procedures[kGenLocMove], nullptr);
    e = at_screen(333, 261, 37);
    pin_->procedures[kGenB1Up](pin_, nullptr, &e, pin_);
    EXPECT_EQ(pin_->procedures[kGenB1Up], nullptr);
    vector want = world_of(e);
    if (snap) want = {std::round(want.x / 10) * 10, std::round(want.y / 10) * 10, want.z};
    const vector p = pin_world();
    EXPECT_NEAR(p.x, want.x, 1e-3) << snap;
    EXPECT_NEAR(p.y, want.y, 1e-3) << snap;
    install_titler_editor_services(saved);
  }
}

}  // namespace
}  // namespace orvane
