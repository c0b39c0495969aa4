/*
 * Drives the handles that appear when a text block is pressed: a pushpin and nine beads. Both
 * fixtures build the block "AB", press it through its agent and then take the handles from the
 * agent's data, so the press has to come first. A drag is a button-down message to the handle,
 * which installs a release procedure in the handle's own table; the test calls that procedure
 * directly with the release event. Results are read back from the handle's target, the block's
 * local matrix or the agent's geometry. Expected values come from the event's own world point, not
 * from the point asked for.
 */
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
  // Asks the target, the object that is drawn and moved, since the agent only handles the events.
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
  // The limit is a circle that includes its edge: (7, 0) is exactly 7 away and hits, while (5, 5)
  // and (7, 1) are both about 7.07 away and miss.
  struct row {
    int dx, dy;
    bool hit;
  } rows[] = {{7, 0, true}, {0, -7, true}, {5, 5, false}, {7, 1, false}};
  for (const row& r : rows) {
    event e = at_screen(300 + r.dx, 280 + r.dy, 21);
    send_message(pin_, kMsgPick, pin_, &e);  // from itself: no passing on
    EXPECT_EQ(e.picked == pin_, r.hit) << r.dx << " " << r.dy;
  }
}

TEST_F(PushpinTest, AltSwitchesThePressedLookOnce) {
  generic_object3d* h = reinterpret_cast<generic_object3d*>(pin_->target);
  const method up = h->procedures[kObjDraw];
  int draws = 0;
  // The draw slot takes a plain function pointer, so the lambda below can't capture draws. It
  // reaches the count through this static pointer.
  static int* counter = nullptr;
  counter = &draws;
  // Count the redraws the switch makes.
  const method before = h->procedures[kObjHilite];
  event alt = at_screen(0, 0, 48);
  alt.keystroke = 1000;
  send_message(pin_, kMsgKeystroke, nullptr, &alt);
  const method down = h->procedures[kObjDraw];
  EXPECT_NE(down, up);
  EXPECT_NE(h->procedures[kObjHilite], before);
  // The counter goes in after the switch, so it sees only the repeated message below. Asking for
  // the state already in force must not draw again.
  h->procedures[kObjDraw] = [](object*, void*, void*, void*) {
    ++*counter;
    return 0;
  };
  send_message(pin_->target, kMsgObjectSpecial, reinterpret_cast<void*>(intptr_t{1}), cam_);  // pressed again
  EXPECT_EQ(draws, 0);
  // The real pressed procedure goes back before Alt is released, so that the switch back starts
  // from the state the handle itself set.
  h->procedures[kObjDraw] = down;
  alt.keystroke = 1001;
  send_message(pin_, kMsgKeystroke, nullptr, &alt);
  EXPECT_EQ(h->procedures[kObjDraw], up);
}

TEST_F(PushpinTest, DragFollowsTheCursorOrTheGrid) {
  // The second pass also presses at (300, 280), although the pin now lies where the first pass
  // left it. The pin must still end at the cursor's own point, so no offset from the press may be
  // carried along.
  for (bool snap : {false, true}) {
    titler_services s = current_titler_services();
    if (snap) {
      s.titler_grid_snap_on = [] { return 1; };
      s.titler_grid_snap_world = [](vector* p) {
        p->x = std::round(p->x / 10) * 10;
        p->y = std::round(p->y / 10) * 10;
        return 1;
      };
    }
    // Installing returns the services in force before, which are put back at the end of each pass
    // so that the snapping grid doesn't reach other tests.
    const titler_services saved = install_titler_services(s);
    event e = at_screen(300, 280, 38);
    send_message(pin_, kMsgButton1Down, nullptr, &e);
    ASSERT_NE(pin_->procedures[kGenLocMove], nullptr);
    e = at_screen(333, 261, 37);
    // No move event is sent in between: the release alone has to place the pin, and must then
    // clear its own slot.
    pin_->procedures[kGenB1Up](pin_, nullptr, &e, pin_);
    EXPECT_EQ(pin_->procedures[kGenB1Up], nullptr);
    vector want = world_of(e);
    if (snap) want = {std::round(want.x / 10) * 10, std::round(want.y / 10) * 10, want.z};
    const vector p = pin_world();
    EXPECT_NEAR(p.x, want.x, 1e-3) << snap;
    EXPECT_NEAR(p.y, want.y, 1e-3) << snap;
    install_titler_services(saved);
  }
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

class BeadTest : public BlockAgentTest {
 protected:
  void SetUp() override {
    BlockAgentTest::SetUp();
    block_ = block("AB", {100, 100, 0});  // extent 100..190 x 100..160
    owner_ = agent_for(block_);
    press(owner_, 150, 130);
    // Keeps the indices 0 to 8 valid for handle().
    ASSERT_EQ(data(owner_)->handle_count, 9);
  }
  generic_agent* handle(int i) { return static_cast<generic_agent*>(read_dynamic_array(data(owner_)->handles, i)); }
  // Presses the handle at its place, releases at the world point; the
  // world point the release really lands on is given back.
  vector drag(generic_agent* h, float x, float y) {
    vector p;
    send_message(h->target, kMsgGetPosition, nullptr, &p);
    event e = at(p.x, p.y, 38);
    send_message(h, kMsgButton1Down, nullptr, &e);
    // A fatal assertion can't be used in a function that returns a value, so the check is repeated
    // as an if before the call.
    EXPECT_NE(h->procedures[kGenB1Up], nullptr);
    event r = at(x, y, 37);
    if (h->procedures[kGenB1Up]) h->procedures[kGenB1Up](h, nullptr, &r, h);
    EXPECT_EQ(h->procedures[kGenB1Up], nullptr);
    return world_of(r);
  }
  void alt_mode(generic_agent* h, bool on) {
    event k = at(0, 0, 48);
    k.keystroke = on ? 1000 : 1001;
    send_message(h, kMsgKeystroke, nullptr, &k);
  }
  text_block* block_ = nullptr;
  generic_agent* owner_ = nullptr;
};

// Both drags go 30 across and 20 up, but each bead may change only one translation entry: 12 for
// x, 13 for y. The other must stay exactly equal, not just close.
TEST_F(BeadTest, MoveDragKeepsToTheBeadsAxis) {
  const float x0 = block_->base.base.local[12], y0 = block_->base.base.local[13];
  vector start;
  send_message(handle(1)->target, kMsgGetPosition, nullptr, &start);
  // Sent through the same event conversion as the release, so that both ends of the drag are
  // measured alike.
  const vector start_at = world_of(at(start.x, start.y));
  const vector end = drag(handle(1), start.x + 30, start.y + 20);  // the right bead
  EXPECT_NEAR(block_->base.base.local[12], x0 + (end.x - start_at.x), 1e-3);
  EXPECT_EQ(block_->base.base.local[13], y0);
  send_message(handle(2)->target, kMsgGetPosition, nullptr, &start);
  const vector top_at = world_of(at(start.x, start.y));
  const float x1 = block_->base.base.local[12];
  const vector top_end = drag(handle(2), start.x + 30, start.y + 20);  // the top bead
  EXPECT_EQ(block_->base.base.local[12], x1);
  EXPECT_NEAR(block_->base.base.local[13], y0 + (top_end.y - top_at.y), 1e-3);
}

TEST_F(BeadTest, AltScaleAboutTheOppositeEdgeNeverReachesZero) {
  generic_agent* right = handle(1);
  alt_mode(right, true);
  float original[16];
  send_message(owner_, kMsgAgentGetGeometry, nullptr, original);
  // The left edge at 100 stays put. With the bead at 190, a release at 55 gives (55 - 100) / (190
  // - 100) = -0.5, a mirrored block; a release at 100 gives a factor near 0.
  struct row {
    float x;
    bool mirrored;
  } rows[] = {{100, false}, {55, true}};
  for (const row& r : rows) {
    float g[16];
    std::copy(original, original + 16, g);
    // Each row starts from the original geometry, or the second drag would build on the scale left
    // by the first.
    send_message(owner_, kMsgAgentSetGeometry, nullptr, g);
    vector p;
    send_message(right->target, kMsgGetPosition, nullptr, &p);
    const vector start = world_of(at(p.x, p.y));
    const vector end = drag(right, r.x, p.y);
    send_message(owner_, kMsgAgentGetGeometry, nullptr, g);
    const float want = (end.x - 100) / (start.x - 100);
    // Factors too close to zero are held at a magnitude of 1.5e-4. Which branch runs depends on
    // how near to 100 the release really lands.
    if (std::fabs(want) < 1.5e-4f) {
      EXPECT_EQ(std::fabs(g[10]), 1.5e-4f);
    } else {
      EXPECT_NEAR(g[10], want, 1e-3) << r.x;
    }
    EXPECT_EQ(g[10] < 0, r.mirrored) << r.x;
    EXPECT_EQ(g[11], 1.0f);
    EXPECT_NEAR(block_->base.base.local[0], g[10], 1e-5);
  }
}

TEST_F(BeadTest, CornersScaleUncoupledOrCoupled) {
  generic_agent* top_right = handle(7);
  vector p;
  send_message(top_right->target, kMsgGetPosition, nullptr, &p);
  EXPECT_NEAR(p.x, 190, 1e-4);
  EXPECT_NEAR(p.y, 160, 1e-4);
  // Uncoupled: each axis follows the cursor about the bottom-left corner.
  const vector start = world_of(at(p.x, p.y));
  const vector end = drag(top_right, 280, 220);
  float g[16];
  send_message(owner_, kMsgAgentGetGeometry, nullptr, g);
  // About the corner (100, 100), a release at (280, 220) gives roughly 180 / 90 = 2 across and 120
  // / 60 = 2 up.
  EXPECT_NEAR(g[10], (end.x - 100) / (start.x - 100), 1e-3);
  EXPECT_NEAR(g[11], (end.y - 100) / (start.y - 100), 1e-3);
  // Coupled: one factor from x; a vertical drag leaves the scale alone.
  g[10] = g[11] = 1;
  send_message(owner_, kMsgAgentSetGeometry, nullptr, g);
  press(owner_, 150, 130);  // redraws nothing, keeps the handles
  alt_mode(top_right, true);
  send_message(top_right->target, kMsgGetPosition, nullptr, &p);
  // Uncoupled, this drag would stretch the height by about 100 / 60 = 1.67, so a factor near 1
  // shows that y is ignored.
  drag(top_right, p.x, p.y + 40);
  send_message(owner_, kMsgAgentGetGeometry, nullptr, g);
  EXPECT_NEAR(g[10], 1, 1e-2);
  EXPECT_NEAR(g[11], 1, 1e-2);
}

}  // namespace
}  // namespace orvane
