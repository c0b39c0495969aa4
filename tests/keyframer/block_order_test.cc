// Block draw order, the colour update switch and the style animation
// window's builder.
#include <string>
#include <vector>

#include "controls_fixture.h"
#include "letters/services.h"
#include "text/style_keyframe.h"

namespace orvane {
namespace {

using namespace keyframing;

// The tail of Text_Block_Set's live list is the front of the picture and the head is the back, so
// order() gives the blocks from back to front. Both operations are checked against that one list.
class BlockOrder : public ControlsTest {
 protected:
  std::vector<text_block*> order() const {
    std::vector<text_block*> out;
    for (object* o = Text_Block_Set->live; o; o = o->next) out.push_back(reinterpret_cast<text_block*>(o));
    return out;
  }
  static void arrange(const std::vector<text_block*>& blocks) {
    // Sending each block to the end in turn leaves the list in the vector's order, as long as
    // every live block is named; one left out would stay at the head.
    for (text_block* b : blocks) make_last_object(as_object(b));
  }
};

TEST_F(BlockOrder, SelectedBlocksMoveInOrderAndTheCurrentBlockEndsOutermost) {
  text_block* a = block("A", {0, 0, 0});
  text_block* b = block("B", {0, 150, 0});
  text_block* c = block("C", {0, 300, 0});
  select(b);
  select(c);
  p().current_object = as_object(c);
  struct order_case {
    const char* name;
    void (*operation)();
    std::vector<text_block*> expected;
  };
  // With b and c selected and c current, moving to the front puts b and then c at the tail,
  // leaving a first. Moving to the back puts b and then c at the head, giving c, b, a.
  const order_case cases[] = {
      {"to the front", bring_blocks_to_front, {a, b, c}},
      {"to the back", send_blocks_to_back, {c, b, a}},
  };
  for (const order_case& oc : cases) {
    SCOPED_TRACE(oc.name);
    arrange({a, b, c});
    EXPECT_EQ(messages_of(oc.operation), "");
    EXPECT_EQ(order(), oc.expected);
  }
  // The current block goes last even when it is not selected.
  arrange({c, a, b});
  // Only b stays selected. From c, a, b the call keeps b behind c, then puts the current block a
  // after it.
  select(c, 0);
  p().current_object = as_object(a);
  select(a, 0);
  bring_blocks_to_front();
  EXPECT_EQ(order(), (std::vector<text_block*>{c, b, a}));
}

TEST_F(BlockOrder, WithNothingSelectedBothButtonsSaySoAndChangeNothing) {
  text_block* a = block("A", {0, 0, 0});
  text_block* b = block("B", {0, 150, 0});
  arrange({a, b});
  // A current block alone is not enough: with no selection the operation reports and leaves the
  // list as it was.
  p().current_object = as_object(a);
  struct message_case {
    void (*operation)();
    const char* said;
  };
  for (const message_case c : {message_case{bring_blocks_to_front, "Must select object to bring to front."},
                                message_case{send_blocks_to_back, "Must select object to send to back."}}) {
    SCOPED_TRACE(c.said);
    const std::string said = messages_of(c.operation);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(order(), (std::vector<text_block*>{a, b}));
  }
}

TEST_F(BlockOrder, WithColourUpdateOffAStyleAnimationKeepsTheDisplayListWhilePositionsMove) {
  keyframer_services mine = current_keyframer_services();
  // The installed services answer the colour update query from the keyframer's own switch, so
  // toggling it reaches the code that asks through them.
  mine.inq_keyframer_color_update = keyframing::inq_keyframer_color_update;
  const keyframer_services previous = install_keyframer_services(mine);
  text_block* b = block("AB", {0, 0, 0});
  generic_agent* a = agent_for(b);
  // The keys at 0 and 10 differ in both fill colour and x (0 and 200), so a cell between them
  // changes the surface and the position together.
  for (int cell : {0, 10}) {
    style_keyframe* k = alloc_style_keyframe();
    k->time = cell;
    k->surface.fill.color.constant[0] = cell == 0 ? 0.0f : 1.0f;
    send_message(as_object(b), kMsgBlockAddStyleKeyframe, nullptr, k);
    data(a)->geometry[0] = 20.0f * static_cast<float>(cell);
    agent_key(a, cell);
  }
  struct colour_case {
    int16_t before;
    int16_t after_toggle;
    double cell;
  };
  // The switch is a truth value: 0 toggles to 1, while 255 and 1 both toggle to 0. The cells
  // differ so that the block has somewhere new to go in each round.
  for (const colour_case c : {colour_case{0, 1, 3}, colour_case{255, 0, 6}, colour_case{1, 0, 8}}) {
    SCOPED_TRACE(c.cell);
    p().color_update = c.before;
    toggle_color_update();
    EXPECT_EQ(keyframing::inq_keyframer_color_update(), c.after_toggle);
    // Drawing first makes sure there is a display list to keep or lose.
    send_message(as_object(b), kMsgDraw, cam_, cam_);
    const int32_t list = b->display_list;
    ASSERT_NE(list, -1);
    const float x = b->base.base.local[12];
    double t = c.cell;
    send_message(as_object(b), kMsgInterpolateKeyframe, nullptr, &t);
    // With the switch on, the old list must not survive the interpolation. With it off the same
    // list stays, though the matrix's x translation changes either way.
    EXPECT_EQ(b->display_list == list, c.after_toggle == 0);
    EXPECT_NE(b->base.base.local[12], x);
  }
  install_keyframer_services(previous);
}

TEST_F(BlockOrder, TheStyleAnimationWindowIsBuiltOnceAndOnlyWithAStyleMenu) {
  button_pop_style_animation_menu();
  EXPECT_EQ(p().style_animation, nullptr);
  keyframing::set_keyframer_style_menu(window);
  // The first call found no style menu and built nothing. Once the menu is set, a call builds the
  // window but leaves it unpopped, and a further call keeps the same pointer.
  button_pop_style_animation_menu();
  iris_window_demon* built = p().style_animation;
  ASSERT_NE(built, nullptr);
  EXPECT_STREQ(built->title, "Style Animation");
  EXPECT_FALSE(isPoppedWidget(built));
  button_pop_style_animation_menu();
  EXPECT_EQ(p().style_animation, built);
}

}  // namespace
}  // namespace orvane
