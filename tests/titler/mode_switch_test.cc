/*
 * Exercises the editor's switch between typing and moves mode in-process, by sending messages to
 * the mode toggles and to the edit window's demon. The fixture starts the titler, types two lines
 * into one block and adds a second block without letters; tests flip the mode and read agents,
 * flags, matrices and procedure words straight from the structures. Block draws are caught by
 * swapping a slot in the block class, and keyframer calls by installing replacement services. Both
 * kinds of record live in file-level variables, so they are emptied before a test, and the swapped
 * slot and services are put back after it.
 */
#include "titler/editor/mode_switch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "keyframer/keyframer.h"
#include "keyframer/panel.h"
#include <iterator>
#include <string>
#include <vector>

#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "letters/letter.h"
#include "letters/services.h"
#include "scene/camera.h"
#include "scene/generic_agent.h"
#include "text/block_agent.h"
#include "text/line.h"
#include "text/motion_keyframe.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/edit_draw.h"
#include "titler/editor/edit_mouse.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/lifecycle.h"
#include "titler/editor/snap.h"
#include "titler/editor/titler_services.h"
#include "titler/startup_fixture.h"
#include "widgets/classes/widgets.h"

namespace orvane {
namespace {

using startup_test::start_titler;

// The innermost header is what send_message takes. recording_block_draw casts the other way, from
// object to block, which relies on this header lying at the very start of a text_block.
object* obj(text_block* b) { return &b->base.base.header; }
uint16_t flags_of(text_block* b) { return b->base.base.header.flags; }
int selected(text_block* b) { return b->base.base.selected; }
// The cast is unchecked, so the demon must really be a generic_demon; w is one of the kGen indices
// into its procedure table.
method word(demon* d, int w) { return static_cast<generic_demon*>(d)->procedures[w]; }
event_filter* top_filter() { return static_cast<event_filter*>(inq_demon_god()->user_data); }

// The answer comes back through the fourth message argument. p starts zeroed, so an object that
// writes nothing reads as the origin.
vector position_of(object* o) {
  vector p = {};
  send_message(o, kMsgGetPosition, nullptr, &p);
  return p;
}

// Where the text of a block lies: its lines, its margins and its extent.
struct layout_place {
  // One position per child of the block, in list order; expect_moved pairs them by index.
  std::vector<vector> lines;
  vector left, right;
  extent bounds;
};

// Copies values, not pointers, so a place taken before a mode switch stays valid as the reference
// after it.
layout_place place_of(text_block* b) {
  layout_place p;
  for (link* l = b->base.children; l; l = l->next) p.lines.push_back(position_of(l->object));
  p.left = position_of(&b->left_margin->header);
  p.right = position_of(&b->right_margin->header);
  p.bounds = b->base.base.bounds;
  return p;
}

// Every point of the place moved by (dx, dy), and the extent's z by dz.
void expect_moved(const layout_place& now, const layout_place& was, float dx, float dy, float dz) {
  // Keeps the indexing below in range. A failed ASSERT returns from this helper only, and the
  // calling test runs on.
  ASSERT_EQ(now.lines.size(), was.lines.size());
  for (size_t i = 0; i < now.lines.size(); ++i) {
    EXPECT_FLOAT_EQ(now.lines[i].x, was.lines[i].x + dx);
    EXPECT_FLOAT_EQ(now.lines[i].y, was.lines[i].y + dy);
  }
  // One coordinate per margin and per corner is compared: x on the left margin and min_x, y on the
  // right margin and max_y, so both axes are covered twice.
  EXPECT_FLOAT_EQ(now.left.x, was.left.x + dx);
  EXPECT_FLOAT_EQ(now.right.y, was.right.y + dy);
  EXPECT_FLOAT_EQ(now.bounds.min_x, was.bounds.min_x + dx);
  EXPECT_FLOAT_EQ(now.bounds.max_y, was.bounds.max_y + dy);
  EXPECT_FLOAT_EQ(now.bounds.max_z, was.bounds.max_z + dz);
}

// Each block draw as it happened: the transform and flags it was drawn with.
struct drawn {
  text_block* block;
  matrix local;
  uint16_t flags;
};
// At file level because the recorder sits in a class slot as a plain function and has no fixture
// to reach.
std::vector<drawn> draws;
// Null means the class slot is untouched; TearDown uses this to decide whether there is anything
// to restore.
method plain_block_draw = nullptr;
int recording_block_draw(object* self, void* sender, void* argument, void* extra) {
  auto* b = reinterpret_cast<text_block*>(self);
  drawn d = {b, {}, self->flags};
  // The matrix has to be copied during the call: a drag draws the block with a temporary placement
  // and its own is back afterwards, so a kept pointer would show the wrong one.
  std::memcpy(d.local, b->base.base.local, sizeof(matrix));
  draws.push_back(d);
  // Passes the call on, so drawing still happens and the caller gets the real result.
  return plain_block_draw(self, sender, argument, extra);
}

// What the editor told the keyframer.
struct keyframer_calls {
  // Object and flag of each update, in call order; the click test relies on the order.
  std::vector<std::pair<object*, int>> objects;
  int menus_pushed = 0;
  // Starts at -1 so that no call can be told from a call with 0.
  int tangents_destroyed = -1;
};
keyframer_calls calls;

class MovesMode : public testing::Test {
 protected:
  titler* t = nullptr;
  toggleswitch *text = nullptr, *moves = nullptr;
  text_block *typed = nullptr, *empty = nullptr;
  keyframer_services previous_keyframer = {};

  void SetUp() override {
    ASSERT_EQ(start_titler(), 0);
    // Saved before a test can install its fakes; TearDown installs this copy again.
    previous_keyframer = current_keyframer_services();
    t = the_titler;
    // The carriage return splits the text, giving a block with two lines for place_of to follow.
    type("AB\rCD");
    typed = t->current_block;
    // A second block, without letters, lower down.
    t->insertion_point.y -= 150;
    empty = titler_new_text_block(t);
    text = static_cast<toggleswitch*>(t->text_toggle);
    // Reads each sibling of the TEXT toggle as a toggleswitch to compare its label, so the panel's
    // kids must share that layout. If the label is not found, the ASSERT below ends the setup.
    for (demon* k = t->text_toggle->parent->first_kid; k; k = k->next_sibling)
      if (!std::strcmp(static_cast<toggleswitch*>(k)->label, "MOVES")) moves = static_cast<toggleswitch*>(k);
    ASSERT_NE(moves, nullptr);
    calls = {};
    draws.clear();
    gl_input.modifiers = 0;
  }
  void TearDown() override {
    clear_event_filter();
    // Guarded because most tests never swap the slot; without the check a null pointer would
    // replace the class's draw procedure for the tests that follow.
    if (plain_block_draw) Text_Block_Class->slots[kMsgDraw] = plain_block_draw;
    plain_block_draw = nullptr;
    install_keyframer_services(previous_keyframer);
    gl_input.modifiers = 0;
    gl_input.rec_alt = 0;
    // The box-in test turns playback on; left on, it would carry over into the next test.
    set_play_on(0);
  }

  // Sends one keystroke event per character straight to the titler, bypassing the edit window's
  // demon and its procedures.
  void type(const std::string& keys) {
    for (char c : keys) {
      event e = {};
      e.keystroke = static_cast<int16_t>(c);
      titler_process_keystroke(t, &e);
    }
  }
  // Both switches go through the toggle's message instead of calling the mode code, so the wiring
  // of the buttons is covered too.
  void to_moves() { send_message(moves, kMsgToggleOn); }
  void to_text() { send_message(text, kMsgToggleOn); }
  demon* ed() { return t->event_demon; }
  // A copy of the pointers, so the list from before a switch can be compared with the one after
  // it.
  std::vector<demon*> kids() {
    std::vector<demon*> all;
    for (demon* k = ed()->first_kid; k; k = k->next_sibling) all.push_back(k);
    return all;
  }
  // Kids that are not block agents yield null data and are passed over, so this works in either
  // mode; null means the block has no agent among the current kids.
  block_agent_data* agent_of(text_block* b) {
    for (demon* k : kids())
      if (block_agent_data* d = block_agent_data_of(k); d && d->block == b) return d;
    return nullptr;
  }
  // The same search, but it returns the demon itself, which is needed to send it messages or put
  // it under the cursor.
  demon* agent_demon(text_block* b) {
    for (demon* k : kids())
      if (block_agent_data* d = block_agent_data_of(k); d && d->block == b) return k;
    return nullptr;
  }
  // Call it at most once per test: a second call would save the recorder as the plain draw, and
  // the recorder would then call itself without end.
  void record_block_draws() {
    plain_block_draw = Text_Block_Class->slots[kMsgDraw];
    Text_Block_Class->slots[kMsgDraw] = recording_block_draw;
    draws.clear();
  }
  // Finds the first draw of the block since the last clear. The pointer leads into the vector, so
  // it is good only until the next draw or clear.
  const drawn* draw_of(text_block* b) {
    for (const drawn& d : draws)
      if (d.block == b) return &d;
    return nullptr;
  }
  void fake_keyframer() {
    // Starts from the installed table and replaces five entries, so the other services still work.
    // The lambdas capture nothing and write to the file-level record.
    keyframer_services s = current_keyframer_services();
    s.update_object_keyframe_data = [](object* o, int flag) { calls.objects.push_back({o, flag}); };
    s.push_motion_control_menu = [] { ++calls.menus_pushed; };
    s.push_numeric_control_menu = [] { ++calls.menus_pushed; };
    s.push_keyframe_edit_menu = [] { ++calls.menus_pushed; };
    s.destroy_keyframer_tangent_agents = [](int all) { calls.tangents_destroyed = all; };
    // The rest is the keyframer's own.
    install_keyframer_services(s);
  }
};

TEST_F(MovesMode, TheMovesButtonMakesEveryBlockAnAgentAndTextBringsTheTypingAgentsBack) {
  const std::vector<demon*> typing = kids();
  ASSERT_FALSE(typing.empty());
  const vector margin = position_of(&typed->left_margin->header);
  const extent bounds = typed->base.base.bounds;
  text_block* cursor_block = t->current_block;
  // Selected beforehand so that the later check for 0 shows the switch clearing a selection, not
  // just finding none.
  send_message(obj(typed), kMsgSetSelected, nullptr, reinterpret_cast<void*>(1));
  demon* font_window = t->font_tool->parent;
  send_message(font_window, kMsgPop, inq_demon_god());
  ASSERT_NE(font_window->popped, 0);

  to_moves();
  EXPECT_EQ(t->keyboard_mode, 0);
  EXPECT_EQ(font_window->popped, 0) << "the file tools close";
  EXPECT_EQ(t->saved_event_kids, typing.front());
  ASSERT_EQ(kids().size(), 2u) << "one agent per block";
  EXPECT_NE(agent_of(typed), nullptr);
  EXPECT_NE(agent_of(empty), nullptr);
  for (demon* k : kids()) EXPECT_EQ(static_cast<generic_agent*>(k)->enabled, 255);
  EXPECT_EQ(word(ed(), kGenKeystroke), titler_pushpin_keystroke);
  EXPECT_EQ(word(ed(), kGenBoxIn), titler_check_alt_key_boxin);
  EXPECT_EQ(word(ed(), kGenDraw), titler_moves_draw_edit_window);
  EXPECT_EQ(word(ed(), kGenB1Down), titler_select_keyframe_agent) << "the MOVES panel enables the blocks";
  EXPECT_EQ(ed()->user_data, t);
  for (text_block* b : {typed, empty}) {
    EXPECT_EQ(flags_of(b) & (kFlagMarginsHidden | kFlagOriented | kFlagBlockOutline),
              kFlagMarginsHidden | kFlagOriented | kFlagBlockOutline);
    EXPECT_EQ(selected(b), 0);
  }
  EXPECT_NE(typed->base.base.attributes, nullptr);
  // Walks the live letters to make sure none still points to the typed block's attribute; a shared
  // one would let a change to the block reach the letter as well.
  for (object* o = t->letter_set->live; o; o = o->next)
    EXPECT_NE(reinterpret_cast<letter*>(o)->base.attributes, typed->base.base.attributes)
        << "a block whose attribute a letter shares gets one of its own";

  // A move in moves mode is undone by the way back.
  typed->base.base.local[12] = 40;
  typed->base.base.header.flags |= kFlagOriented;
  // Points away from the cursor's block, so the way back has to find that block by itself.
  t->current_block = empty;
  to_text();
  EXPECT_EQ(t->keyboard_mode, 1);
  std::vector<demon*> back = kids(), before = typing;
  // Sorted because the check is that the same agents return, whatever their order among the
  // siblings.
  std::sort(back.begin(), back.end());
  std::sort(before.begin(), before.end());
  EXPECT_EQ(back, before);
  EXPECT_EQ(t->saved_event_kids, nullptr);
  EXPECT_EQ(word(ed(), kGenKeystroke), nullptr);
  EXPECT_EQ(word(ed(), kGenBoxIn), titler_set_agents_boxin);
  EXPECT_EQ(word(ed(), kGenDraw), titler_draw_edit_window);
  EXPECT_EQ(ed()->user_data, nullptr);
  EXPECT_EQ(t->current_block, cursor_block) << "the block of the cursor's letters";
  for (text_block* b : {typed, empty}) {
    EXPECT_EQ(flags_of(b) & (kFlagMarginsHidden | kFlagOriented | kFlagBlockOutline), 0);
    EXPECT_EQ(b->base.base.local[12], 0);
  }
  EXPECT_FLOAT_EQ(position_of(&typed->left_margin->header).x, margin.x);
  // Compared byte for byte: the extent must come back as it was, not recomputed with a rounding
  // difference.
  EXPECT_EQ(std::memcmp(&typed->base.base.bounds, &bounds, sizeof bounds), 0) << "the extent is kept";

  // The agents wait in the set for the next entry.
  to_moves();
  EXPECT_EQ(kids().size(), 2u);
  EXPECT_EQ(t->moves_positions->live != nullptr, true);
}

TEST_F(MovesMode, TheEditCameraComesBackAndTheKeyframerKeepsTheMovesCamera) {
  camera* c = t->edit_camera;
  const vector p = {123, 45, 0};
  // Projects one fixed world point. The result depends on both the camera's position and its
  // window, so it reveals a restore that brings back only one of them.
  auto screen_of = [&] {
    vector s = {};
    camera_world_to_screen(&p, c, &s);
    return s;
  };
  const vector edit_at = c->base.position;
  const vector on_edit = screen_of();

  to_moves();
  EXPECT_FLOAT_EQ(screen_of().x, on_edit.x) << "no moves camera was kept yet";
  const vector moved = {edit_at.x + 100, edit_at.y - 30, edit_at.z};
  send_message(&c->base.header, kMsgSetPosition, nullptr, const_cast<vector*>(&moved));
  float window[6];
  std::memcpy(window, c->window, sizeof window);
  window[kWindowWidth] *= 2;
  window[kWindowHeight] *= 2;
  send_message(&c->base.header, kMsgCameraSetWindow, nullptr, window);
  const vector on_moves = screen_of();
  // Without a visible difference between the two cameras, the steps below would pass even if
  // nothing were switched.
  ASSERT_NE(on_moves.x, on_edit.x);

  const struct {
    bool text_mode;
    vector at;
    vector screen;
  } steps[] = {{true, edit_at, on_edit}, {false, moved, on_moves}, {true, edit_at, on_edit}};
  // The first step leaves moves mode with the changed camera, the second must find that camera
  // again, and the third must find the edit camera unharmed.
  for (const auto& s : steps) {
    if (s.text_mode) to_text();
    else to_moves();
    SCOPED_TRACE(t->keyboard_mode ? "TEXT" : "moves");
    EXPECT_FLOAT_EQ(c->base.position.x, s.at.x);
    EXPECT_FLOAT_EQ(c->base.position.y, s.at.y);
    EXPECT_NEAR(screen_of().x, s.screen.x, 1e-3);
    EXPECT_NEAR(screen_of().y, s.screen.y, 1e-3);
  }

  // An erased time line drops the moves camera.
  erase_all_keyframes();
  // The loop ended in text mode, so this is a fresh entry; with the keyframes gone it starts from
  // the edit camera, as the very first entry did.
  to_moves();
  EXPECT_NEAR(screen_of().x, on_edit.x, 1e-3);
}

TEST_F(MovesMode, TheFirstExitZeroesTheDragHistoryAndLaterOnesApplyAndRemoveIt) {
  const layout_place at_start = place_of(typed);
  // Written straight into the field, so the layout does not move with it; what happens to the
  // layout later is the switch's doing.
  typed->drag_offset = {5, 7, 0};
  empty->drag_offset = {3, 3, 0};
  object_keyframe* key = alloc_object_keyframe();
  key->time = 0;
  send_message(obj(empty), kMsgAddKeyframe, nullptr, key);
  ASSERT_NE(empty->base.base.keyframes, nullptr);
  // Taken after the key is added, so the comparison covers the mode switch alone.
  const layout_place empty_start = place_of(empty);

  to_moves();
  const struct {
    text_block* block;
    vector offset;
    const layout_place* was;
  } first_exit[] = {
      {typed, {0, 0, 0}, &at_start},        // no motion keys: zeroed, layout untouched
      {empty, {3, 3, 0}, &empty_start},      // motion keys: kept and taken off
  };
  for (const auto& c : first_exit) {
    SCOPED_TRACE(c.block == typed ? "typed" : "keyed");
    EXPECT_EQ(c.block->drag_offset.x, c.offset.x);
    EXPECT_EQ(c.block->drag_offset.y, c.offset.y);
    // The keyed block's offset of (3, 3) is taken off, so its lines, margins and extent shift by
    // (-3, -3); the typed block's offset is now 0, so it must not shift.
    expect_moved(place_of(c.block), *c.was, -c.offset.x, -c.offset.y, 0);
  }

  // The position dialog moves the typed block in moves mode.
  const layout_place in_moves = place_of(typed);
  typed->drag_offset = {10, -4, 2};
  to_text();
  // Going back to text adds the offset to the layout: 10 in x, -4 in y, and 2 on the extent's z.
  expect_moved(place_of(typed), in_moves, 10, -4, 2);
  // The (3, 3) taken off on entry is added again: -3 + 3 = 0 against the place before the first
  // switch.
  expect_moved(place_of(empty), empty_start, 0, 0, 0);
  to_moves();
  expect_moved(place_of(typed), in_moves, 0, 0, 0);
  EXPECT_EQ(typed->drag_offset.x, 10) << "only the first exit zeroes";
}

TEST_F(MovesMode, AltHeldInMovesModeSendsEveryKeyToTheEditAreaAndReachesTheAgents) {
  to_moves();
  event_filter* before = top_filter();
  // Two press and release pairs, run in order: 1000 and 1002 turn rotate mode on and push a
  // filter, 1001 and 1003 undo both. The order matters because a release needs its press.
  const struct {
    int key;
    int rotate_mode;
    bool filtered;
  } keys[] = {{1000, 1, true}, {1001, 0, false}, {1002, 1, true}, {1003, 0, false}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    event e = {};
    e.code = kMsgKeystroke;
    e.keystroke = static_cast<int16_t>(k.key);
    send_message(ed(), kMsgKeystroke, nullptr, &e);
    for (text_block* b : {typed, empty}) EXPECT_EQ(agent_of(b)->rotate_mode, k.rotate_mode);
    if (k.filtered) {
      ASSERT_NE(top_filter(), nullptr);
      EXPECT_EQ(top_filter()->d, ed());
      EXPECT_EQ(top_filter()->kinds, 2);
    } else {
      EXPECT_EQ(top_filter(), before);
    }
  }
  event plain = {};
  plain.code = kMsgKeystroke;
  plain.keystroke = 'x';
  send_message(ed(), kMsgKeystroke, nullptr, &plain);
  EXPECT_EQ(top_filter(), before);
  EXPECT_EQ(agent_of(typed)->rotate_mode, 0);
}

// Alt pressed where another window's dialog holds the input and released
// over the edit area: the release pops nothing it did not push.
TEST_F(MovesMode, AnAltReleaseTakesOutOnlyTheFilterItsPressPushed) {
  to_moves();
  auto alt = [this](int key) {
    event e = {};
    e.code = kMsgKeystroke;
    e.keystroke = static_cast<int16_t>(key);
    send_message(ed(), kMsgKeystroke, nullptr, &e);
  };
  demon* dialog = create_demon(nullptr, 10, 10, nullptr);
  // A filter owned by another demon, which the edit window's releases must leave in place.
  event_filter* outer = push_event_filter(dialog, 7);
  alt(1001);
  EXPECT_EQ(top_filter(), outer) << "the release popped the dialog's filter";
  alt(1000);
  ASSERT_NE(top_filter(), outer);
  EXPECT_EQ(top_filter()->d, ed());
  // A release takes out what the press pushed; the next has nothing left.
  alt(1003);
  EXPECT_EQ(top_filter(), outer);
  alt(1001);
  EXPECT_EQ(top_filter(), outer);
  // Taken out before the dialog is destroyed, so that no filter is left for a demon that is gone.
  remove_event_filter(outer);
  send_message(dialog, kMsgDestroy);
}

TEST_F(MovesMode, AnAltKeyChangedOutsideTheWindowReachesTheAgentsAtTheNextBoxIn) {
  to_moves();
  event in = {};
  in.code = kMsgBoxIn;
  // Pressed while the pointer was away: the key is down (as playback
  // reports it), the pump saw no press.
  set_play_on(255);
  gl_input.rec_alt = 1;
  send_message(ed(), kMsgBoxIn, nullptr, &in);
  EXPECT_EQ(agent_of(typed)->rotate_mode, 1);
  EXPECT_EQ(agent_of(empty)->rotate_mode, 1);
  // The pump saw it now: both agree, nothing is sent.
  gl_input.modifiers |= 1;
  // Reset by hand so that an unwanted message would show up as a 1.
  agent_of(typed)->rotate_mode = 0;
  send_message(ed(), kMsgBoxIn, nullptr, &in);
  EXPECT_EQ(agent_of(typed)->rotate_mode, 0);
  // Released away from the window.
  agent_of(typed)->rotate_mode = 1;
  // The modifier bit is still set while the key now reads as up, so the two disagree again and the
  // box-in sends a release. The empty block's agent still has its 1 from the first box-in and must
  // drop it too.
  gl_input.rec_alt = 0;
  send_message(ed(), kMsgBoxIn, nullptr, &in);
  EXPECT_EQ(agent_of(typed)->rotate_mode, 0);
  EXPECT_EQ(agent_of(empty)->rotate_mode, 0);
}

TEST_F(MovesMode, AMoveAndAScaleDrawTheSelectedBlocksCarriedAndChangeNoBlock) {
  to_moves();
  send_message(obj(typed), kMsgSetSelected, nullptr, reinterpret_cast<void*>(1));
  typed->base.base.local[13] = 10;  // a placement of its own
  matrix typed_before;
  std::memcpy(typed_before, typed->base.base.local, sizeof typed_before);
  const uint16_t typed_flags = flags_of(typed);
  extent e = {};
  // The block's extent in its own coordinates, from which the anchors in the scale table are
  // worked out.
  container_get_local_extent(&typed->base, nullptr, &e);
  record_block_draws();

  titler_choose_edit_window_draw(kEditDrawTransform);
  matrix move;
  translate_matrix(move, 30, -20, 0);
  send_message(ed(), kMsgDraw, nullptr, move);
  ASSERT_NE(draw_of(typed), nullptr);
  ASSERT_NE(draw_of(empty), nullptr);
  EXPECT_FLOAT_EQ(draw_of(typed)->local[12], 30);
  // The block's own 10 plus the move's -20: the drag is added to the placement and does not
  // replace it.
  EXPECT_FLOAT_EQ(draw_of(typed)->local[13], -10);
  EXPECT_FLOAT_EQ(draw_of(empty)->local[12], 0) << "an unselected block is drawn where it is";
  for (text_block* b : {typed, empty}) EXPECT_EQ(draw_of(b)->flags & kFlagBlockOutline, 0);
  // The carried placement lasts for the draw only; afterwards the block must have its own matrix
  // and flags back.
  EXPECT_EQ(std::memcmp(typed->base.base.local, typed_before, sizeof typed_before), 0);
  EXPECT_EQ(flags_of(typed), typed_flags);

  // The anchor is the side opposite the handle; the size never reaches 0.
  const struct {
    // The handle's side. An axis with 0 here has no anchor: its scale still applies, but the
    // translation keeps the block's own value.
    float direction[2];
    float sx, sy;
    // Expected matrix entries. Sizes nearer to 0 than 1.5e-4 are raised to it with their sign
    // kept, so -1e-6 becomes -1.5e-4. The translation is anchor * (1 - scale) plus the block's
    // own, using the scale as given: with sy = -3 the anchor max_y gives max_y * 4, plus 10.
    float m0, m5, m12, m13;
  } scales[] = {
      {{1, 0}, 0, 2, 1.5e-4f, 2, e.min_x, 10},
      {{-1, 0}, -1e-6f, 1, -1.5e-4f, 1, e.max_x * (1 + 1e-6f), 10},
      {{0, 1}, 0.5f, 1e-5f, 0.5f, 1.5e-4f, 0, 10 + e.min_y * (1 - 1e-5f)},
      {{0, -1}, 1, -3, 1, -3, 0, 10 + e.max_y * 4},
  };
  titler_choose_edit_window_draw(kEditDrawScale);
  for (const auto& s : scales) {
    SCOPED_TRACE(::testing::Message() << s.direction[0] << "," << s.direction[1]);
    draws.clear();
    matrix m;
    scale_matrix(m, s.sx, s.sy, 1);
    send_message(ed(), kMsgDraw, const_cast<float*>(s.direction), m);
    ASSERT_NE(draw_of(typed), nullptr);
    const float* got = draw_of(typed)->local;
    EXPECT_FLOAT_EQ(got[0], s.m0);
    EXPECT_FLOAT_EQ(got[5], s.m5);
    EXPECT_NEAR(got[12], s.m12, 1e-3);
    EXPECT_NEAR(got[13], s.m13, 1e-3);
    EXPECT_NE(draw_of(typed)->flags & kFlagOriented, 0);
    // Checked for each row, because a scale left on the block would multiply into the next one.
    EXPECT_EQ(std::memcmp(typed->base.base.local, typed_before, sizeof typed_before), 0);
  }

  // Moves mode without a drag draws the extent boxes.
  titler_choose_edit_window_draw(kEditDrawMoves);
  EXPECT_EQ(word(ed(), kGenDraw), titler_moves_draw_edit_window);
  draws.clear();
  send_message(ed(), kMsgDraw);
  ASSERT_NE(draw_of(typed), nullptr);
  EXPECT_NE(draw_of(typed)->flags & kFlagBlockOutline, 0);
  titler_choose_edit_window_draw(99);
  EXPECT_EQ(word(ed(), kGenDraw), titler_moves_draw_edit_window) << "an unknown choice keeps the word";
}

// Builds a turn about z with the translation left at 0. The layout matches the other matrices
// here: at 90 degrees m[1] is 1 and m[4] is -1, so the x axis turns onto y.
void rotation(double degrees, matrix m) {
  const double a = degrees * 3.14159265358979323846 / 180;
  identity_matrix(m);
  m[0] = m[5] = static_cast<float>(std::cos(a));
  m[1] = static_cast<float>(std::sin(a));
  m[4] = -m[1];
}

TEST_F(MovesMode, WithRotationSnapATurnThatReachesNoNewAngleRedrawsNothing) {
  t->rotation_snap = 255;
  t->rotation_step = 45;
  if (!titler_rotate_snap_on(t)) GTEST_SKIP() << "rotation snap is not built yet";
  to_moves();
  send_message(obj(typed), kMsgSetSelected, nullptr, reinterpret_cast<void*>(1));
  record_block_draws();
  titler_choose_edit_window_draw(kEditDrawRotate);
  matrix pivot;
  identity_matrix(pivot);
  // Angles are totals, not steps from the turn before, and snap to the nearest multiple of 45. 100
  // and 80 both give 90, so the second draws nothing; 120 / 45 = 2.67 rounds to 3, giving 135,
  // where 130 stays; 10 falls back to 0.
  const struct {
    double degrees;
    bool redrawn;
    double snapped;
  } turns[] = {{100, true, 90}, {80, false, 90}, {120, true, 135}, {130, false, 135}, {10, true, 0}};
  for (size_t i = 0; i < std::size(turns); ++i) {
    const auto& r = turns[i];
    SCOPED_TRACE(r.degrees);
    // Emptied before each turn, so an empty list afterwards means that this turn drew nothing.
    draws.clear();
    matrix turn;
    rotation(r.degrees, turn);
    send_message(ed(), kMsgDraw, pivot, turn);
    if (i == 0) continue;  // the snap's last angle is its own
    EXPECT_EQ(!draws.empty(), r.redrawn);
    if (r.redrawn) {
      ASSERT_NE(draw_of(typed), nullptr);
      EXPECT_NEAR(draw_of(typed)->local[0], std::cos(r.snapped * 3.14159265358979323846 / 180), 1e-4);
    }
  }
}

TEST_F(MovesMode, AClickOnEmptySpaceDeselectsEveryBlockAndShowsTheCamera) {
  to_moves();
  fake_keyframer();
  for (text_block* b : {typed, empty}) send_message(obj(b), kMsgSetSelected, nullptr, reinterpret_cast<void*>(1));
  // Gives the agent its handles, so that their count going to 0 proves the click reached the agent
  // as well as the block.
  send_message(agent_demon(typed), kMsgAgentSelect);
  ASSERT_NE(agent_of(typed)->handle_count, 0);
  // No kid under the cursor is how the press procedure sees empty space.
  ed()->kid_under_cursor = nullptr;
  event press = {};
  press.code = kMsgButton1Down;
  send_message(ed(), kMsgButton1Down, nullptr, &press);
  for (text_block* b : {typed, empty}) EXPECT_EQ(selected(b), 0);
  EXPECT_EQ(agent_of(typed)->handle_count, 0) << "its agent is deselected";
  ASSERT_EQ(calls.objects.size(), 1u);
  EXPECT_EQ(calls.objects[0].first, &t->edit_camera->base.header);
  EXPECT_EQ(calls.objects[0].second, 0);
  EXPECT_EQ(titler_selecting_moves_block(), 0);

  // On a block agent the press goes to it and its block becomes the
  // keyframer's object.
  ed()->kid_under_cursor = agent_demon(empty);
  // The same press event as before; only the kid under the cursor differs, and that decides
  // between the camera and a block.
  send_message(ed(), kMsgButton1Down, nullptr, &press);
  EXPECT_EQ(selected(empty), 1);
  EXPECT_EQ(t->current_block, empty);
  ASSERT_EQ(calls.objects.size(), 2u);
  EXPECT_EQ(calls.objects[1].first, obj(empty));
  EXPECT_EQ(calls.objects[1].second, 1);
}

TEST_F(MovesMode, DisablingLeavesTheCurrentBlockSelectedAndTheAgentsDeaf) {
  to_moves();
  fake_keyframer();
  // The current block is set to one and the selection to the other, so disabling has to move the
  // selection as well as clear it.
  t->current_block = typed;
  send_message(obj(empty), kMsgSetSelected, nullptr, reinterpret_cast<void*>(1));
  titler_disable_blocks(t);
  EXPECT_EQ(word(ed(), kGenB1Down), nullptr);
  for (demon* k : kids()) EXPECT_EQ(static_cast<generic_agent*>(k)->enabled, 0);
  EXPECT_EQ(selected(typed), 1);
  EXPECT_EQ(selected(empty), 0);
  for (text_block* b : {typed, empty}) EXPECT_EQ(flags_of(b) & kFlagBlockOutline, 0);
  // The three menu fakes share one counter, so 3 is the sum of their calls.
  EXPECT_EQ(calls.menus_pushed, 3);
  EXPECT_EQ(calls.tangents_destroyed, 1);

  // Enabling works without a mode switch: the same agents listen again and the outlines return.
  titler_enable_blocks(t);
  for (demon* k : kids()) EXPECT_EQ(static_cast<generic_agent*>(k)->enabled, 255);
  for (text_block* b : {typed, empty}) EXPECT_NE(flags_of(b) & kFlagBlockOutline, 0);
}

}  // namespace
}  // namespace orvane
