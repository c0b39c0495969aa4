// Display objects and demons: defaults, tree editing, routing of pointer and
// button messages, broadcasts, pop and push, locks and placement.

#include <vector>

#include "core/demon_draw.h"
#include "demon_test_support.h"

namespace demontest {
namespace {

using DisplayObjectTest = ToolkitTest;
using DemonTest = ToolkitTest;

// A fresh object has no window yet, marked by -1. Drawing it while it is invisible must return
// before the window is looked up, so the field is still -1 afterwards. Creating from a null set
// yields null.
TEST_F(DisplayObjectTest, NewObjectHasTheDefaultsAndInvisibleDrawingResolvesNothing) {
  set* s = create_set(sizeof(display_object), 4, 4, create_display_object_class());
  display_object* o = create_display_object(s);
  EXPECT_EQ(o->box[0], 0);
  EXPECT_EQ(o->box[1], 0);
  EXPECT_EQ(o->box[2], 10);
  EXPECT_EQ(o->box[3], 10);
  EXPECT_EQ(o->window, -1);
  EXPECT_EQ(o->color_block, gl_inquire_bevel_button_block());
  EXPECT_EQ(o->draw, draw_do);
  draw_me(o);
  EXPECT_EQ(o->window, -1);
  EXPECT_EQ(create_display_object(nullptr), nullptr);
}

TEST_F(DisplayObjectTest, HiliteTwiceMarksOnceAndDehiliteClears) {
  window(100, 100, 200, 100);
  set* s = create_set(sizeof(display_object), 4, 4, create_display_object_class());
  display_object* o = create_display_object(s);
  o->box[0] = 110;
  o->box[1] = 110;
  o->flags |= kFlagVisible;
  int calls = 0;
  // The hilite field takes a plain function pointer, so the lambda cannot capture. It reaches the
  // local count through this static pointer, which is set anew on each run.
  static int* counter;
  counter = &calls;
  o->hilite = [](display_object* self) {
    ++*counter;
    return hilite_do(self);
  };
  hilite_me(o);
  hilite_me(o);
  EXPECT_EQ(o->hilited, 255);
  // The hilite procedure runs on both calls. Only the mark stays the same, at 255, so a single
  // dehilite_me is enough to clear it.
  EXPECT_EQ(calls, 2);
  dehilite_me(o);
  EXPECT_EQ(o->hilited, 0);
  EXPECT_NE(o->window, -1);  // resolved by the first visible call
}

// Objects start out sharing the bevel button block, so recolouring it in place would change the
// others too. map_color_d_o must move the object to a block of its own first; the shared block's
// first map entry is compared before and after to prove it.
TEST_F(DisplayObjectTest, PrivateColoursLeaveTheSharedBlockAlone) {
  window(100, 100, 200, 100);
  set* s = create_set(sizeof(display_object), 4, 4, create_display_object_class());
  display_object* o = create_display_object(s);
  const int shared = gl_inquire_bevel_button_block();
  const int base = gl_get_color_map_index(nullptr, shared);
  const uint32_t before = gl_get_color_map_entry(nullptr, base, nullptr);
  map_color_d_o(o, 0, 1, 2, 3);
  ASSERT_NE(o->color_block, shared);
  EXPECT_EQ(gl_get_color_map_entry(nullptr, base, nullptr), before);
  uint32_t want = 0;
  gl_pack_color(&want, 1, 2, 3);
  EXPECT_EQ(gl_get_color_map_entry(nullptr, gl_get_color_map_index(nullptr, o->color_block), nullptr), want);
}

TEST_F(DisplayObjectTest, VisibilityTouchesOnlyItsFlag) {
  set* s = create_set(sizeof(display_object), 4, 4, create_display_object_class());
  display_object* o = create_display_object(s);
  o->flags = kFlagVisible | kFlagInputEnabled | kFlagMarked;
  // The value travels in the pointer argument itself and is not an address to read from: null
  // means 0 and hides the object. The other two flags must survive.
  set_my_visibility(o, nullptr, nullptr);
  EXPECT_EQ(o->flags, kFlagInputEnabled | kFlagMarked);
  set_my_visibility(o, nullptr, reinterpret_cast<void*>(0x10000));  // zero as 16 bits
  EXPECT_EQ(o->flags & kFlagVisible, 0);
  set_my_visibility(o, nullptr, reinterpret_cast<void*>(1));
  int16_t out = 0;
  get_my_visibility(o, nullptr, &out);
  // Visibility was set with 1 but reads back as 255, the toolkit's value for true. Unlike the
  // setter, the getter writes through its pointer, into a 16-bit integer.
  EXPECT_EQ(out, 255);
  int16_t delta[2] = {5, -3};
  move_me(o, nullptr, delta);
  EXPECT_EQ(o->box[0], 5);
  EXPECT_EQ(o->box[1], -3);
}

TEST_F(DemonTest, KidsFollowTheParentsVisibilityAndJoinOnce) {
  demon* parent = kid(god, 0, 0, 400, 400);
  demon* a = kid(parent, 10, 10, 20, 20);
  EXPECT_TRUE(a->flags & kFlagVisible);
  EXPECT_TRUE(a->flags & kFlagInputEnabled);
  // Adding a kid that is already listed must not link it again. A second insertion at the head
  // would make the demon its own next sibling, and any walk of the list would never end.
  add_demon(a, parent);
  EXPECT_EQ(parent->first_kid, a);
  EXPECT_EQ(a->next_sibling, nullptr);

  // record() zeroes the event, so its value is 0 and the message hides. Showing needs value set to
  // 255, as below.
  event hide = record(27);
  send_message(parent, kMsgSetVisibility, nullptr, &hide);
  EXPECT_FALSE(a->flags & kFlagVisible);
  demon* b = kid(parent, 50, 50, 20, 20);
  // A kid takes the parent's state at the moment it is added, so b starts hidden. The later show
  // message reaches it along with a. Input enabling is inherited the same way by c.
  EXPECT_FALSE(b->flags & kFlagVisible);
  event show = record(27);
  show.value = 255;
  send_message(parent, kMsgSetVisibility, nullptr, &show);
  EXPECT_TRUE(a->flags & kFlagVisible);
  EXPECT_TRUE(b->flags & kFlagVisible);
  event off = record(51);
  send_message(parent, kMsgSetInputEnable, nullptr, &off);
  demon* c = kid(parent, 90, 90, 5, 5);
  EXPECT_FALSE(c->flags & kFlagInputEnabled);
  EXPECT_EQ(add_demon(nullptr, parent), 0);
}

// A kid unlinked by delete_demon and added back without the search of the
// kid list ends as add_demon leaves it: at the head, with the parent's
// visibility and input, the other kids in their order.
TEST_F(DemonTest, AnUnlinkedKidAddedBackUnsearchedEndsAsAnAddLeavesIt) {
  // Each pass builds its own parent, so the two ways of adding are compared from the same start.
  // Removing b leaves c, a; putting it back at the head gives b, c, a.
  for (bool unsearched : {false, true}) {
    demon* parent = kid(god, 0, 0, 400, 400);
    demon* a = kid(parent, 10, 10, 20, 20);
    demon* b = kid(parent, 40, 10, 20, 20);
    demon* c = kid(parent, 70, 10, 20, 20);  // kids now c, b, a
    delete_demon(b);
    EXPECT_FALSE(b->flags & kFlagVisible);
    EXPECT_FALSE(b->flags & kFlagInputEnabled);
    // delete_demon clears the visible and input flags but leaves the parent pointer set, so that
    // pointer alone does not prove a demon is in its parent's list.
    EXPECT_EQ(b->parent, parent);
    if (unsearched) add_unlisted_demon(b, parent);
    else add_demon(b, parent);
    std::vector<demon*> order;
    for (demon* k = parent->first_kid; k; k = k->next_sibling) order.push_back(k);
    EXPECT_EQ(order, (std::vector<demon*>{b, c, a})) << (unsearched ? "unsearched" : "searched");
    EXPECT_TRUE(b->flags & kFlagVisible);
    EXPECT_TRUE(b->flags & kFlagInputEnabled);
    EXPECT_EQ(b->window, parent->window);
    EXPECT_EQ(add_unlisted_demon(nullptr, parent), 0);
    EXPECT_EQ(add_unlisted_demon(b, nullptr), 0);
  }
}

// Code 45 is a move, 43 entering a kid's box and 44 leaving it. The root is not a spy, so only the
// kids show up in the log.
TEST_F(DemonTest, PointerMovesGiveBoxInBoxOutAndMoveToTheRightKids) {
  demon* a = kid(god, 10, 10, 100, 100);
  demon* b = kid(god, 200, 10, 100, 100);
  struct step {
    int x, y;
    std::vector<heard> expected;
  };
  const std::vector<step> script = {
      {50, 50, {{a, 43}, {a, 45}}},
      {60, 60, {{a, 45}}},
      // Straight from one kid into another: the new kid hears the move too,
      // so its own kids are picked before the first press.
      {250, 50, {{a, 44}, {b, 43}, {b, 45}}},
      {260, 50, {{b, 45}}},
      {600, 600, {{b, 44}}},
      {601, 600, {}},
  };
  for (const step& s : script) {
    event e = record(45, s.x, s.y);
    send_message(god, kMsgLocatorMoved, nullptr, &e);
    // take_log empties the log as it reads it, so each step is compared with its own messages
    // alone.
    EXPECT_EQ(take_log(), s.expected) << "at " << s.x << ", " << s.y;
  }
  EXPECT_EQ(god->kid_under_cursor, nullptr);
  // The root records the position even when the pointer is over no kid: the last step sends
  // nothing to the kids but still updates cursor_pos.
  EXPECT_EQ(god->cursor_pos[0], 601);
}

TEST_F(DemonTest, ButtonsGoDownTheChainOrToEverySiblingWhenPropagating) {
  demon* panel = kid(god, 0, 0, 500, 500);
  demon* a = kid(panel, 10, 10, 50, 50);
  demon* b = kid(panel, 100, 10, 50, 50);
  // The press below follows the chain of kids under the cursor, and this move is what sets that
  // chain. Its own messages are then dropped from the log.
  event move = record(45, 20, 20);
  send_message(god, kMsgLocatorMoved, nullptr, &move);
  take_log();
  event down = record(38, 20, 20);
  send_message(god, kMsgButton1Down, nullptr, &down);
  EXPECT_EQ(take_log(), (std::vector<heard>{{panel, 38}, {a, 38}}));
  event all = record(38, 20, 20, 255);
  send_message(god, kMsgButton1Down, nullptr, &all);
  // The routine itself runs on each first kid; the class method is sent only
  // along sibling lists (b is the panel's first kid, a its sibling).
  EXPECT_EQ(take_log(), (std::vector<heard>{{a, 38}}));
  (void)b;
  event off = record(51);
  send_message(a, kMsgSetInputEnable, nullptr, &off);
  send_message(god, kMsgButton1Down, nullptr, &down);
  // Disabling input on a does not take it out of the chain chosen by the earlier move, so the same
  // press still reaches both the panel and a.
  EXPECT_EQ(take_log(), (std::vector<heard>{{panel, 38}, {a, 38}}));
}

TEST_F(DemonTest, ALockedDemonIsPickedAnywhereUntilUnlocked) {
  demon* panel = kid(god, 0, 0, 500, 500);
  demon* a = kid(panel, 10, 10, 50, 50);
  demon* b = kid(panel, 100, 10, 50, 50);
  lock_me(a);
  // Locking a marks every ancestor up to the root as well, and unlocking clears them all again.
  EXPECT_EQ(panel->lock, 255);
  EXPECT_EQ(god->lock, 255);
  event e = record(21, 300, 300);
  // The first kid is b, the last one added, and the pick passes along the siblings from there. The
  // point (300, 300) lies outside both kids, yet a is picked because it holds the lock.
  send_message(panel->first_kid, kMsgPick, panel, &e);
  EXPECT_EQ(e.picked, a);
  e.x = 120;
  e.y = 20;
  unlock_me(a);
  EXPECT_EQ(a->lock, 0);
  EXPECT_EQ(panel->lock, 0);
  EXPECT_EQ(god->lock, 0);
  send_message(panel->first_kid, kMsgPick, panel, &e);
  // With the lock gone the box decides again: (120, 20) falls within b, which spans 100 to 150
  // across. The event still held a from the first pick, so finding b shows that the field was
  // rewritten.
  EXPECT_EQ(e.picked, b);
}

// The list outlives a single test, so each user clears it before the drawing it wants to examine.
std::vector<display_object*>& drawn() {
  static std::vector<display_object*> order;
  return order;
}

int note_draw(display_object* o) {
  drawn().push_back(o);
  return 0;
}

TEST_F(DemonTest, APoppedDemonDrawsAfterItsLaterSiblings) {
  demon* panel = kid(god, 0, 0, 500, 500);
  demon* first = kid(panel, 10, 10, 50, 50);
  demon* second = kid(panel, 100, 10, 50, 50);  // list: second, first
  demon* third = kid(panel, 200, 10, 50, 50);   // list: third, second, first
  for (demon* d : {panel, first, second, third}) d->draw = note_draw;
  drawn().clear();
  event draw = record(19);
  send_message(panel, kMsgDemonDraw, nullptr, &draw);
  EXPECT_EQ(drawn(), (std::vector<display_object*>{panel, third, second, first}));
  // Only the mark is set here; the kid list stays third, second, first. The draw broadcast passes
  // over the popped demon at first and draws it last, so it ends up on top of its siblings.
  second->popped = 255;
  drawn().clear();
  send_message(panel, kMsgDemonDraw, nullptr, &draw);
  EXPECT_EQ(drawn(), (std::vector<display_object*>{panel, third, first, second}));
}

TEST_F(DemonTest, DehiliteReachesEveryHilitedKid) {
  demon* panel = kid(god, 0, 0, 500, 500);
  demon* a = kid(panel, 10, 10, 50, 50);
  demon* b = kid(panel, 100, 10, 50, 50);
  // This demon is a grandchild of the panel, so the check fails if either broadcast stops at the
  // direct kids.
  demon* c = kid(b, 110, 20, 10, 10);
  event h = record(22);
  send_message(panel, kMsgDemonHilite, nullptr, &h);
  for (demon* d : {panel, a, b, c}) EXPECT_EQ(d->hilited, 255);
  event u = record(23);
  send_message(panel, kMsgDemonDehilite, nullptr, &u);
  for (demon* d : {panel, a, b, c}) EXPECT_EQ(d->hilited, 0);
}

TEST_F(DemonTest, SizeToKidsAndPlacementInDesignUnits) {
  demon* d = kid(god, 0, 0, 1, 1);
  kid(d, 10, 10, 20, 20);
  kid(d, 40, 5, 10, 10);
  // The kids together cover x from 10 to 50 and y from 5 to 30. A margin of 2 on each side gives a
  // corner at (8, 3) and a size of 44 by 29.
  size_demon_kids(d, 2);
  EXPECT_EQ(d->box[0], 8);
  EXPECT_EQ(d->box[1], 3);
  EXPECT_EQ(d->box[2], 44);
  EXPECT_EQ(d->box[3], 29);

  demon* lonely = kid(god, 7, 7, 9, 9);
  size_demon_kids(lonely, 2);
  // With no kids there is nothing to measure, so the box is left as it was, margin included.
  EXPECT_EQ(lonely->box[0], 7);
  EXPECT_EQ(lonely->box[2], 9);

  demon* ref = kid(god, 300, 200, 10, 10);
  demon* k = d->first_kid;
  const int kx = k->box[0], ky = k->box[1];
  // The demon goes to the reference's corner plus the offset: 300 + 100 = 400 and 200 + 50 = 250.
  // Its kids shift by the same distance, here 392 across and 247 down.
  ASSERT_EQ(set_demon(d, ref, 100, 50), 1);
  EXPECT_EQ(d->box[0], 400);
  EXPECT_EQ(d->box[1], 250);
  EXPECT_EQ(k->box[0], kx + 400 - 8);
  EXPECT_EQ(k->box[1], ky + 250 - 3);
  EXPECT_EQ(set_demon(nullptr, ref, 0, 0), 0);
  EXPECT_EQ(design_x(2559), 2559);
  EXPECT_EQ(design_y(1023), 1023);
}

TEST_F(DemonTest, PopAndPushMoveBetweenTheLists) {
  demon* panel = kid(god, 0, 0, 500, 500);
  demon* menu = kid(nullptr, 10, 10, 50, 50);
  // A demon added this way waits, hidden, in the pushed list. Popping moves it to the kid list and
  // shows it, and pushing moves it back; it must be in just one of the two lists at a time.
  add_pop_demon(menu, panel);
  EXPECT_EQ(panel->first_pushed, menu);
  EXPECT_FALSE(menu->flags & kFlagVisible);
  send_message(menu, kMsgPop, panel);
  EXPECT_EQ(panel->first_kid, menu);
  EXPECT_EQ(panel->first_pushed, nullptr);
  EXPECT_EQ(menu->popped, 255);
  EXPECT_TRUE(menu->flags & kFlagVisible);
  send_message(menu, kMsgPop, panel);  // already popped: nothing
  // Had the second pop linked the menu at the head again, its next sibling would be itself.
  EXPECT_EQ(menu->next_sibling, nullptr);
  menu->push_when_left = 255;
  event e = record(47);
  send_message(menu, kMsgPush, menu, &e);
  EXPECT_EQ(panel->first_kid, nullptr);
  EXPECT_EQ(panel->first_pushed, menu);
  EXPECT_EQ(menu->popped, 0);
}

TEST_F(DemonTest, APushWhenLeftDemonPushesItselfWhenThePointerLeaves) {
  demon* panel = kid(god, 0, 0, 500, 500);
  demon* menu = kid(nullptr, 10, 10, 50, 50);
  menu->push_when_left = 255;
  add_pop_demon(menu, panel);
  send_message(menu, kMsgPop, panel);
  // The pointer has to enter the menu first, because leaving is only noticed for a kid that was
  // under the cursor. The second move is outside the menu but still inside the panel, and no push
  // message is sent by hand.
  event in = record(45, 20, 20);
  send_message(god, kMsgLocatorMoved, nullptr, &in);
  event out = record(45, 300, 300);
  send_message(god, kMsgLocatorMoved, nullptr, &out);
  EXPECT_EQ(panel->first_pushed, menu);
  EXPECT_EQ(panel->first_kid, nullptr);
}

TEST_F(DemonTest, MovingATreeMovesKidsAndPushedKids) {
  demon* panel = kid(god, 0, 0, 500, 500);
  demon* a = kid(panel, 10, 10, 50, 50);
  demon* hidden = kid(nullptr, 20, 20, 5, 5);
  add_pop_demon(hidden, panel);
  // The event's x and y serve as the distance to move, not as a position. Pushed kids have to move
  // too, or a hidden menu would later pop up at its old place.
  event m = record(24, 7, -2);
  send_message(panel, kMsgMoveBy, nullptr, &m);
  EXPECT_EQ(panel->box[0], 7);
  EXPECT_EQ(a->box[0], 17);
  EXPECT_EQ(a->box[1], 8);
  EXPECT_EQ(hidden->box[0], 27);
}

TEST_F(DemonTest, DestroyReleasesTheWholeTree) {
  demon* panel = kid(god, 0, 0, 500, 500);
  kid(panel, 10, 10, 50, 50);
  demon* b = kid(panel, 100, 10, 50, 50);
  kid(b, 110, 20, 10, 10);
  demon* hidden = kid(nullptr, 20, 20, 5, 5);
  add_pop_demon(hidden, panel);
  const int before = num_objects_set(demon_set);
  send_message(panel, kMsgDestroy);
  // The five are the panel, its two kids, the kid of b and the pushed demon, which is not in the
  // kid list and is easy to miss.
  EXPECT_EQ(num_objects_set(demon_set), before - 5);
  EXPECT_EQ(god->first_kid, nullptr);
}

TEST_F(DemonTest, DrawWindowRedrawsOnlyThatWindowsTopDemons) {
  iris_window_demon* w1 = window(100, 100, 200, 100);
  iris_window_demon* w2 = window(400, 100, 200, 100);
  demon* in1 = kid(w1, 110, 110, 20, 20);
  // Narrows the log to draw messages once the tree is built. The next SetUp puts the input codes
  // back.
  watch({19});
  draw_ui_window(w2->window);
  EXPECT_EQ(take_log(), (std::vector<heard>{{w2, 19}}));
  draw_ui_window(w1->window);
  EXPECT_EQ(take_log(), (std::vector<heard>{{w1, 19}, {in1, 19}}));
}

// Held drawing runs no draw procedure by any road (a refresh, a draw
// broadcast, one object's draw) until the last hold goes, and its release
// draws nothing; a display drawing no pixels is not refreshed, though a
// demon asked to draw still draws.
TEST_F(DemonTest, HeldDrawingDrawsNothingUntilEveryHoldIsReleased) {
  iris_window_demon* w = window(100, 100, 200, 100);
  demon* plain = kid(w, 110, 110, 20, 20);
  generic_demon* generic = generic_kid(w, 140, 110, 20, 20);
  // The window keeps its own draw procedure, so it does not appear in the lists below.
  for (demon* d : {static_cast<demon*>(plain), static_cast<demon*>(generic)}) d->draw = note_draw;
  const std::vector<display_object*> both = {generic, plain};
  const auto every_road = [&] {
    drawn().clear();
    gl_refresh(-1);
    event draw = record(19);
    send_message(w, kMsgDemonDraw, nullptr, &draw);
    send_message(generic, kMsgDemonDraw, nullptr, &draw);
    draw_me(plain);
    erase_me(plain);
    std::vector<display_object*> out = drawn();
    drawn().clear();
    return out;
  };
  const std::vector<display_object*> free_run = every_road();
  // The refresh and the window's broadcast each draw generic then plain, the third message draws
  // generic alone, and draw_me draws plain. The erase adds nothing, because erasing does not go
  // through the draw procedure.
  EXPECT_EQ(free_run, (std::vector<display_object*>{generic, plain, generic, plain, generic, plain}));
  // Holds are counted, so two of them need two releases before drawing resumes.
  gl_hold_drawing(true);
  gl_hold_drawing(true);
  EXPECT_TRUE(gl_drawing_held());
  EXPECT_TRUE(every_road().empty());
  gl_hold_drawing(false);
  EXPECT_TRUE(every_road().empty()) << "one hold is left";
  gl_hold_drawing(false);
  EXPECT_FALSE(gl_drawing_held());
  EXPECT_TRUE(drawn().empty()) << "a release draws nothing";
  EXPECT_EQ(every_road(), free_run);
  // More releases than holds leave no credit for the next hold.
  gl_hold_drawing(false);
  gl_hold_drawing(true);
  // If the surplus release had taken the count below zero, this single hold would only bring it
  // back to zero and drawing would go ahead.
  EXPECT_TRUE(every_road().empty());
  gl_hold_drawing(false);

  gfx::settings().draw_pixels = false;
  drawn().clear();
  gl_refresh(-1);
  EXPECT_TRUE(drawn().empty());
  event draw = record(19);
  send_message(w, kMsgDemonDraw, nullptr, &draw);
  EXPECT_EQ(drawn(), both);
  gfx::settings().draw_pixels = true;
}

TEST_F(DemonTest, IdleTicksBlinkTheDrawnCursorEveryPeriodPlusOne) {
  demon* d = kid(god, 0, 0, 100, 100);
  d->cursor_draw = big_x_cursor;
  d->cursor_erase = big_x_cursor;
  d->blink[0] = 1;
  d->blink[1] = 2;
  d->blink[2] = 2;
  std::vector<int> shown;
  for (int i = 0; i < 6; ++i) {
    event tick = record(36);
    send_message(d, kMsgIdle, nullptr, &tick);
    shown.push_back(d->cursor_shown);
  }
  // With 2 as the period the cursor changes on every third tick: it appears on the third and goes
  // again on the sixth.
  EXPECT_EQ(shown, (std::vector<int>{0, 0, 255, 255, 255, 0}));
}

TEST_F(DemonTest, KeyboardClientRequestsClimbToTheRoot) {
  demon* a = kid(god, 0, 0, 100, 100);
  // Starts as a non-null value that is never dereferenced, so finding null afterwards proves that
  // the request was answered and did not just leave the variable alone.
  demon* client = reinterpret_cast<demon*>(1);
  send_message(a, kMsgGetKeyboardClient, nullptr, &client);
  EXPECT_EQ(client, nullptr);
  EXPECT_EQ(send_message(a, kMsgSetKeyboardClient, a, a), 0);
}

// Filling swaps in matching draw and erase procedures as well as a colour block. Map entries hold
// packed colours, so the expected value is packed before comparing.
TEST_F(DemonTest, FillColourGetsItsOwnBlock) {
  window(100, 100, 200, 100);
  demon* d = kid(god, 110, 110, 20, 20);
  set_demon_fill_color(d, 10, 20, 30);
  EXPECT_EQ(d->draw, draw_demon_fill_color);
  EXPECT_EQ(d->erase, erase_demon_fill_color);
  uint32_t want = 0;
  gl_pack_color(&want, 10, 20, 30);
  EXPECT_EQ(gl_get_color_map_entry(nullptr, gl_get_color_map_index(nullptr, d->color_block), nullptr), want);
}

// Demons filled and destroyed over and over, as views and windows come and
// go, never run the map out of blocks; a refill keeps the demon's block.
TEST_F(DemonTest, FillColourBlocksAreGivenBackWhenTheDemonGoes) {
  window(100, 100, 200, 100);
  demon* keeper = kid(god, 150, 150, 20, 20);
  set_demon_fill_color(keeper, 1, 2, 3);
  const int kept = keeper->color_block;
  set_demon_fill_color(keeper, 4, 5, 6);
  EXPECT_EQ(keeper->color_block, kept);
  // Taken after keeper has its block, so the count at the end may be at most one higher: each
  // round's block is given back on destroy and serves the next round.
  const int count = default_color_map->block_count;
  // Captures whatever is printed during the loop; the check below expects no output at all over
  // the 2000 rounds.
  testing::internal::CaptureStdout();
  for (int i = 0; i < 2000; ++i) {
    demon* d = kid(god, 110, 110, 20, 20);
    set_demon_fill_color(d, 10, 20, 30);
    ASSERT_NE(d->color_block, -1) << "fill " << i;
    // A block handed out while keeper is alive must not start at the same map entry, or filling
    // this demon would recolour keeper.
    ASSERT_NE(gl_get_color_map_index(nullptr, d->color_block), gl_get_color_map_index(nullptr, kept));
    send_message(d, kMsgDestroy);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_LE(default_color_map->block_count, count + 1);
  uint32_t want = 0;
  gl_pack_color(&want, 4, 5, 6);
  EXPECT_EQ(gl_get_color_map_entry(nullptr, gl_get_color_map_index(nullptr, kept), nullptr), want);
}

}  // namespace
}  // namespace demontest
