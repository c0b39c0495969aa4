// Motion paths on an edit view with block agents: orientation modes, the
// handles of the current block's path, closing and opening a path, copy
// and paste, the look-at point; after every change the time line keeps a
// master keyframe exactly where something is keyed. Then the started
// program's edit window with a path and its handles, Alt played down and up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/gl.h"
#include "core/smpte.h"
#include "keyframer/helpers.h"
#include "keyframer/keyframe_ops.h"
#include "keyframer/keyframer.h"
#include "keyframer/keyframer_fixture.h"
#include "keyframer/panel.h"
#include "keyframer/program_support.h"
#include "letters/services.h"
#include "support/golden_files.h"
#include "support/temp_folder.h"
#include "text/motion_path.h"
#include "text/path_handles.h"
#include "text/path_keyframer_stand_in.h"
#include "text/style_keyframe.h"
#include "titler/editor/keystrokes.h"
#include "titler/playback_check.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"

namespace orvane::keyframing {
namespace {

// The functions put into the service records capture nothing, so what they record and what they
// answer from lives at namespace scope. SetUp empties it for each test, and tests with several
// rows reset what they need again.
std::vector<std::string> messages;
// What the key time dialog answers, one cell a time; -1 or none cancels.
std::vector<int> dialog_answers;
// Counts cancelled dialogs too, so a test can tell that no further question was asked.
int dialogs_opened = 0;

// Adds to the keyframer fixture the parts that motion paths use: the handle services, a scripted
// time dialog and recorded messages. Its helpers build blocks with keyed paths and check that the
// master keyframes match the keys of the camera and blocks.
class MotionPaths : public KeyframerTest {
 protected:
  void SetUp() override {
    KeyframerTest::SetUp();
    saved_panel_ = panel();
    panel() = {};
    // Starts from the record the base fixture installed, so its style part and warp entries stay
    // and just these five are replaced.
    keyframer_services k = current_keyframer_services();
    k.keyframer_get_look_at = keyframing::keyframer_get_look_at;
    // The service passes nothing but the origin, so the two remaining arguments are fixed here.
    k.update_keyframer_tangent_agents = [](demon* origin) { update_keyframer_tangent_agents(origin, 0, 1); };
    k.destroy_keyframer_tangent_agents_time = destroy_keyframer_tangent_agents_time;
    k.keyframer_forget_object = keyframer_forget_object;
    k.anim_get_curr_time = anim_get_curr_time;
    saved_services_ = install_keyframer_services(k);
    // The fixture's toolkit goes back at its tear-down.
    widget_services toolkit = current_widget_services();
    toolkit.message = [](const char* text) {
      messages.push_back(text);
      return 0;
    };
    install_widget_services(toolkit);
    keyframer_widgets w = widgets();
    // Takes the answers from the front, one for each opening. An empty script cancels, which ends
    // a caller that keeps asking until it gets a good time. On cancel the cell is left as it was.
    w.ask_keyframe_time = [](const char*, int* cell, int) {
      ++dialogs_opened;
      if (dialog_answers.empty()) return 0;
      const int answer = dialog_answers.front();
      dialog_answers.erase(dialog_answers.begin());
      if (answer < 0) return 0;
      *cell = answer;
      return 1;
    };
    // The returned record needs no keeping: the base fixture saved the one before its own and puts
    // that back.
    install_keyframer_widgets(w);
    messages.clear();
    dialog_answers.clear();
    dialogs_opened = 0;
    // The display format outlives a test, so it is read before being changed. With cells shown,
    // times in messages are plain numbers, as in "must be greater than 20".
    smpte_was_ = inq_smpte_display();
    set_smpte_display_cells();
    state().motion_paths_shown = 255;
    keyframer_tangent_display_on();
    forget_tangent_placement();
  }
  void TearDown() override {
    gl_input.modifiers = 0;
    // The handles go while the block, the camera and the replaced services still stand; the base
    // tear-down comes last.
    destroy_keyframer_tangent_agents(1);
    forget_tangent_placement();
    panel() = saved_panel_;
    if (smpte_was_)
      set_smpte_display_smpte();
    else
      set_smpte_display_cells();
    // Before the fixture puts back the record it found.
    install_keyframer_services(saved_services_);
    KeyframerTest::TearDown();
  }

  // A block whose path runs through the offsets (from where the block was
  // made) at the cells, each with its master keyframe, motion path on.
  generic_agent* path_block(vector anchor, const std::vector<std::pair<int, vector>>& keys) {
    text_block* b = block("AB", anchor);
    generic_agent* a = agent_for(b);
    float g[16];
    send_message(a, kMsgAgentGetGeometry, nullptr, g);
    // The starting position is kept apart so that offsets do not add up. With offsets of 200 and
    // then 400, the last key stands at base + 400, not base + 600. Only x and y are applied; z
    // stays as the agent reported it.
    const vector base = {g[0], g[1], g[2]};
    for (const auto& [cell, offset] : keys) {
      g[0] = base.x + offset.x;
      g[1] = base.y + offset.y;
      send_message(a, kMsgAgentSetGeometry, nullptr, g);
      // Two separate things are made at each cell: the block's motion key and the time line's
      // master keyframe. Without the second, expect_master_rule would fail.
      agent_key(a, cell);
      key_at(cell);
    }
    event on = {};
    on.code = kMsgAgentMotionPathOnOff;
    on.value = 255;
    send_message(a, kMsgAgentMotionPathOnOff, nullptr, &on);
    return a;
  }
  static text_block* block_of(generic_agent* a) { return data(a)->block; }
  static object* object_of(text_block* b) { return &b->base.base.header; }
  // As the titler deletes a block: its agent first.
  void destroy_block(text_block* b) {
    // Taken out of the list first, so keyed_cells does not walk a block that is gone.
    blocks_.erase(std::remove(blocks_.begin(), blocks_.end(), b), blocks_.end());
    for (demon* d = vd_->drawing_area->first_kid; d; d = d->next_sibling)
      if (block_agent_data_of(d) && block_agent_data_of(d)->block == b) {
        // The loop has to end right after this, since going on would read the next sibling from a
        // destroyed demon.
        send_message(d, kMsgDestroy);
        break;
      }
    send_message(object_of(b), kMsgDestroy);
  }
  master_keyframe* master_at(int cell) {
    for (master_keyframe* k = anim().first; k; k = k->next)
      if (k->cell == cell) return k;
    return nullptr;
  }
  // As the titler tidies the time line after a block went.
  void drop_unkeyed_masters() {
    // Taken once before anything is deleted. Deleting a master keyframe here is based on the keys
    // of the camera and the remaining blocks, so a destroyed block must already be off the list.
    const std::set<int> keyed = keyed_cells();
    for (master_keyframe* k = anim().first; k;) {
      // Read before the key may be deleted, as the link goes with it.
      master_keyframe* next = k->next;
      if (!keyed.count(k->cell)) {
        // Cleared before the delete, or current would point at a freed key.
        if (anim().current == k) anim().current = nullptr;
        delete_master_keyframe(k);
      }
      k = next;
    }
  }
  // The union of camera, motion and style keys. Being a set, it counts a cell once even when
  // several objects are keyed there.
  std::set<int> keyed_cells() const {
    std::set<int> out;
    for (int c : camera_key_cells(cam_)) out.insert(c);
    for (text_block* b : blocks_) {
      for (int c : motion_key_cells(b)) out.insert(c);
      for (style_keyframe* s = b->style_keys; s; s = s->next) out.insert(s->time);
    }
    return out;
  }
  // The time line's rule: ordered, numbered, and a master keyframe exactly
  // where something is keyed; current, when set, in the list.
  void expect_master_rule() {
    // This check comes first for a reason: it demands strictly rising cells, so turning the list
    // into a set below cannot hide a duplicate.
    expect_consistent();
    const std::vector<int> c = cells();
    EXPECT_EQ(std::set<int>(c.begin(), c.end()), keyed_cells());
    // No current key passes this search, but the check after it allows that only when the time
    // line is empty.
    bool found = anim().current == nullptr;
    for (master_keyframe* k = anim().first; k; k = k->next) found = found || k == anim().current;
    EXPECT_TRUE(found) << "the current key is not in the list";
    if (anim().first) {
      EXPECT_NE(anim().current, nullptr);
    }
  }
  // Makes a real switch in the state the test asks for and hands it to the panel, so a test can
  // start it out of step with the path and see whether it is put right.
  toggleswitch* close_button(int on) {
    auto* t = static_cast<toggleswitch*>(widget_add_button(window, 10, 10, 100, 24, "close path", 1, on, nullptr,
                                                           nullptr, nullptr, nullptr));
    panel().close_path = t;
    return t;
  }
  // Kind 4 picks the handles at the keys themselves. Kinds 1 and 2 are the leaving and arriving
  // tangents, and 3 gives both. The cells are sorted because the order of the handles is not under
  // test.
  static std::vector<int> origin_cells() {
    std::vector<int> out;
    for (generic_agent* h : handles(4)) out.push_back(path_handle_data_of(h)->key_time);
    std::sort(out.begin(), out.end());
    return out;
  }
  static generic_agent* origin_at(int cell) {
    for (generic_agent* h : handles(4))
      if (path_handle_data_of(h)->key_time == cell) return h;
    return nullptr;
  }

  keyframer_panel saved_panel_ = {};
  keyframer_services saved_services_ = {};
  int smpte_was_ = 0;
};

const std::vector<std::pair<int, vector>> kThreeKeys = {{0, {0, 0, 0}}, {10, {200, 60, 0}}, {20, {400, 0, 0}}};

TEST_F(MotionPaths, AnOrientationModeNeedsABlockWithPathsShownAndIsRememberedEitherWay) {
  text_block* b = block_of(path_block({100, 100, 0}, kThreeKeys));
  demon* angle = widget_add_button(window, 10, 40, 100, 24, "angle", 0, 0, nullptr, nullptr, nullptr, nullptr);
  panel().numeric_fields[2] = angle;
  const char* const refusal = "Must pick text block with motion path on\nin order to set orientation mode.";
  struct row {
    const char* name;
    object* current;
    int shown, mode;
    bool refused;
  };
  const row rows[] = {
      {"the camera", reinterpret_cast<object*>(cam_), 255, 4, true},
      {"paths hidden", object_of(b), 0, 4, true},
      {"no current object", nullptr, 255, 7, true},
      {"a lead mode", object_of(b), 255, 2, false},
      {"interpolate angles", object_of(b), 255, 1, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Reset for each row, so a refused row has to leave 0 and an accepted one has to write its
    // mode.
    b->path_orientation_mode = 0;
    messages.clear();
    panel().current_object = r.current;
    state().motion_paths_shown = static_cast<int16_t>(r.shown);
    orientation_mode_functions[r.mode]();
    // The chosen mode is kept in the state even when it is refused: with the camera current, mode
    // 4 is remembered while the block stays at 0.
    EXPECT_EQ(state().orientation_mode, r.mode);
    EXPECT_EQ(messages, r.refused ? std::vector<std::string>{refusal} : std::vector<std::string>{});
    EXPECT_EQ(b->path_orientation_mode, r.refused ? 0 : r.mode);
    if (!r.refused) {
      // The angle field is usable below mode 2. Mode 1 leaves it enabled, mode 2 disables it.
      EXPECT_EQ(getEnabledWidget(angle) != 0, r.mode < 2);
    }
  }
  EXPECT_STREQ(orientation_mode_labels[12], "Right look at");
}

TEST_F(MotionPaths, ShowingPathsReachesEveryAgentAndSetsTheSwitchAndTangentFlag) {
  generic_agent* a = path_block({100, 100, 0}, kThreeKeys);
  toggleswitch* sw = static_cast<toggleswitch*>(
      widget_add_button(window, 10, 70, 100, 24, "motion path on", 1, 0, nullptr, nullptr, nullptr, nullptr));
  panel().motion_path_switch = sw;
  panel().current_object = object_of(block_of(a));
  // The path was switched on while the block was built, so the first 0 is already a change. The
  // last one shows that paths can be hidden again after being shown through this call.
  for (int on : {0, 255, 0}) {
    SCOPED_TRACE(on);
    if (on)
      keyframer_motion_path_on();
    else
      keyframer_motion_path_off();
    // Starts at a value that neither state uses, so a call that writes nothing fails.
    int shown = -1;
    get_keyframer_motion_path_on_off(&shown);
    EXPECT_EQ(shown, on);
    EXPECT_EQ(state().tangent_display, on);
    EXPECT_EQ(sw->state, on);
    EXPECT_EQ(data(a)->path_visible, on);
    EXPECT_EQ(block_of(a)->path_on != 0, on != 0);
    EXPECT_EQ(panel().current_object, object_of(block_of(a)));
  }
}

TEST_F(MotionPaths, HandlesStandAtTheCurrentKeyAndAtEveryKeyButAClosingOne) {
  struct row {
    const char* name;
    bool closed, alt;
    int cell;
    bool leaving, arriving;
  };
  // On an open path the first key has nothing arriving. Closed, the path runs round to it, so the
  // same key has both tangents.
  const row rows[] = {
      {"open, middle key", false, false, 10, true, true},
      {"open, first key, Alt held", false, true, 0, true, false},
      {"closed, first key wraps", true, false, 0, true, true},
      {"closed, Alt held", true, true, 20, true, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    text_block* b = block_of(path_block({100, 100, 0}, kThreeKeys));
    panel().current_object = object_of(b);
    if (r.closed) {
      // The path ends at 20, so 30 is accepted and becomes a fourth motion key. That closing key
      // gets no origin handle, which is why the cells below stop at 20.
      dialog_answers = {30};
      keyframer_motion_path_close();
      ASSERT_EQ(motion_key_cells(b), (std::vector<int>{0, 10, 20, 30}));
      ASSERT_EQ(b->path_open, 0);
    }
    gl_input.modifiers = r.alt ? 1 : 0;
    anim().current_cell = r.cell;
    destroy_keyframer_tangent_agents(1);
    // No point handles: they are made even without a rebuild asked for.
    update_keyframer_tangent_agents(nullptr, 0, 0);
    EXPECT_EQ(origin_cells(), (std::vector<int>{0, 10, 20}));
    const std::vector<generic_agent*> leaving = handles(1), arriving = handles(2);
    ASSERT_EQ(leaving.size(), r.leaving ? 1u : 0u);
    ASSERT_EQ(arriving.size(), r.arriving ? 1u : 0u);
    for (generic_agent* t : handles(3)) {
      // Alt held while the handles are made is what couples them; the flag is the same on both
      // tangents.
      EXPECT_EQ(path_handle_data_of(t)->coupled, r.alt ? 1 : 0);
      EXPECT_EQ(path_handle_data_of(t)->key_time, r.cell);
    }
    // The origin at the current key is paired with the arriving tangent, or with the leaving one
    // where nothing arrives. Origins at other keys have no partner and are not selected.
    generic_agent* newest = r.arriving ? arriving[0] : leaving[0];
    if (r.leaving && r.arriving) {
      EXPECT_EQ(get_other_tangent_agent(leaving[0]), arriving[0]);
      EXPECT_EQ(get_other_tangent_agent(arriving[0]), leaving[0]);
    }
    for (generic_agent* o : handles(4)) {
      const bool here = path_handle_data_of(o)->key_time == r.cell;
      EXPECT_EQ(get_other_tangent_agent(o), here ? newest : nullptr);
      EXPECT_EQ(reinterpret_cast<object3d*>(o->target)->selected, here ? 1 : 0);
    }
    expect_master_rule();
    gl_input.modifiers = 0;
    // Each row builds its own block in the same fixture, so the handles, the master keyframes and
    // the block are all removed before the next. The handles go first, while the block they stand
    // on still exists.
    destroy_keyframer_tangent_agents(1);
    erase_all_keyframes();
    destroy_block(b);
  }
}

TEST_F(MotionPaths, PressingAnOriginRebuildsOnlyThatKeysTangents) {
  text_block* b = block_of(path_block({100, 100, 0}, kThreeKeys));
  panel().current_object = object_of(b);
  anim().current_cell = 0;
  update_keyframer_tangent_agents(nullptr, 1, 0);
  // The pointers are kept, not just their number, so the later comparisons prove that these very
  // origins survived and were not made again.
  const std::vector<generic_agent*> before = handles(4);
  generic_agent* first = origin_at(0);
  generic_agent* middle = origin_at(10);
  ASSERT_NE(middle, nullptr);
  // The press must land where the handle stands, so the position is read from the handle's own
  // target.
  const vector p = reinterpret_cast<object3d*>(middle->target)->position;
  press(middle, p.x, p.y);
  release(middle, p.x, p.y);
  EXPECT_EQ(handles(4), before);
  ASSERT_EQ(handles(3).size(), 2u);
  for (generic_agent* t : handles(3)) EXPECT_EQ(path_handle_data_of(t)->key_time, 10);
  // The pairing moves with the press: the middle origin gains the arriving tangent and the first
  // one loses its partner.
  EXPECT_EQ(get_other_tangent_agent(middle), handles(2)[0]);
  EXPECT_EQ(get_other_tangent_agent(first), nullptr);
  auto selected = [] {
    std::vector<int> out;
    for (generic_agent* o : handles(4))
      if (reinterpret_cast<object3d*>(o->target)->selected) out.push_back(path_handle_data_of(o)->key_time);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(selected(), (std::vector<int>{10}));
  // Only the current cell's tangents go on request.
  destroy_keyframer_tangent_agents_time(10);
  // The tangents belong to key 10, but the current cell is still 0, so the request for 10 removes
  // nothing. Once the current cell is 10, the same request takes both, and the three origins stay.
  EXPECT_EQ(handles(3).size(), 2u);
  anim().current_cell = 10;
  destroy_keyframer_tangent_agents_time(10);
  EXPECT_EQ(handles(3).size(), 0u);
  EXPECT_EQ(handles(4).size(), 3u);

  // A Shift press adds an origin; a refresh at the same key keeps the
  // choice, one at another key marks that key alone.
  generic_agent* last = origin_at(20);
  const vector q = reinterpret_cast<object3d*>(last->target)->position;
  // Key 5 stands for Shift here. It is let go again right after the press, before the refreshes
  // below.
  hold(5, true);
  press(last, q.x, q.y);
  release(last, q.x, q.y);
  hold(5, false);
  EXPECT_EQ(selected(), (std::vector<int>{10, 20}));
  // Cell 20 is already among the selected 10 and 20, so both stay. Cell 0 is not, so the refresh
  // there leaves 0 as the sole selection.
  anim().current_cell = 20;
  update_keyframer_tangent_agents(nullptr, 0, 0);
  EXPECT_EQ(selected(), (std::vector<int>{10, 20}));
  anim().current_cell = 0;
  update_keyframer_tangent_agents(nullptr, 0, 0);
  EXPECT_EQ(selected(), (std::vector<int>{0}));
  EXPECT_EQ(handles(4), before);
}

TEST_F(MotionPaths, ClosingAsksForALaterCellUntilGivenOrCancelled) {
  const std::string too_early = "Time at end of path must be greater than 20.";
  const std::string too_few = "There are not enough keyframes to close the path.";
  struct row {
    const char* name;
    bool one_key;
    std::vector<int> answers;
    std::vector<std::string> messages;
    int closed_at;  // -1: stays open
  };
  // The path ends at 20 and the new time must be greater, so 20 itself is refused, then 5, and 35
  // is taken: three dialogs and two messages. With one key the dialog is still opened once, and
  // the refusal comes after its answer.
  const row rows[] = {
      {"asks again until later", false, {20, 5, 35}, {too_early, too_early}, 35},
      {"a cancel after a refusal", false, {10, -1}, {too_early}, -1},
      {"a cancel at once", false, {-1}, {}, -1},
      {"a one-key path", true, {30}, {too_few}, -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    text_block* b = block_of(path_block({100, 100, 0}, r.one_key ? std::vector<std::pair<int, vector>>{kThreeKeys[0]}
                                                                 : kThreeKeys));
    panel().current_object = object_of(b);
    toggleswitch* button = close_button(0);  // the operator switched it off
    // There is no key at 3, so a closing that moved the current cell to one of the keys would
    // show.
    anim().current_cell = 3;
    messages.clear();
    dialogs_opened = 0;
    dialog_answers = r.answers;
    keyframer_motion_path_close();
    EXPECT_EQ(dialogs_opened, static_cast<int>(r.answers.size()));
    EXPECT_EQ(messages, r.messages);
    EXPECT_EQ(anim().current_cell, 3);
    EXPECT_EQ(b->path_open, r.closed_at < 0 ? 1 : 0);
    // The button's state means open: 255 while the path is open, 0 once closed. After a cancel it
    // must go back to 255, although it was switched to 0 beforehand.
    EXPECT_EQ(button->state, r.closed_at < 0 ? 255 : 0);
    if (r.closed_at >= 0) {
      EXPECT_EQ(motion_key_cells(b).back(), r.closed_at);
      master_keyframe* m = master_at(r.closed_at);
      ASSERT_NE(m, nullptr);
      // The master keyframe made for the closing key takes its window size from the camera as it
      // stands.
      EXPECT_EQ(m->window[kWindowWidth], cam_->window[kWindowWidth]);
      EXPECT_EQ(m->window[kWindowHeight], cam_->window[kWindowHeight]);
    }
    expect_master_rule();
    erase_all_keyframes();
    destroy_block(b);
    send_message(button, kMsgDestroy);
  }
}

TEST_F(MotionPaths, OpeningRemovesTheClosingMasterKeyframeWhenNothingElseIsKeyedThere) {
  struct row {
    const char* name;
    int camera_animation;
    bool key_after;     // a camera key with its master at 40
    bool only_closing;  // a title whose only master keyframe is the closing one
    int cell;           // the current cell, the current key being the closing one
    std::vector<int> masters;
    int current;  // -1: none
    int current_cell;
  };
  // Opening drops the motion key at 30, and the master there goes too unless something else is
  // keyed at that cell. Current then goes to the next key, such as 40, or back to 20 when none
  // follows. With camera animation on, the camera is keyed at 30 as well, so that master stays.
  const row rows[] = {
      {"current moves to the next key", 0, true, false, 30, {0, 10, 20, 40}, 40, 40},
      {"else to the previous key", 0, false, false, 30, {0, 10, 20}, 20, 20},
      {"from a cell after it, not back onto it", 0, false, false, 35, {0, 10, 20}, 20, 20},
      {"a camera key keeps it", 255, false, false, 30, {0, 10, 20, 30}, 30, 30},
      {"else the time line empties", 0, false, true, 30, {}, -1, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    state().camera_animation = static_cast<int16_t>(r.camera_animation);
    text_block* b = nullptr;
    if (r.only_closing) {
      text_block* t = block("AB", {100, 100, 0});
      generic_agent* a = agent_for(t);
      agent_key(a, 0);
      agent_key(a, 10);
      // Closes the path by message at cell 30 instead of through the dialog. The motion keys at 0
      // and 10 get no master keyframes, so the one made next is the whole time line.
      send_message(object_of(t), kMsgBlockSetMotionPathOpen, reinterpret_cast<void*>(intptr_t{30}), nullptr);
      key_at(30);
      b = t;
    } else {
      b = block_of(path_block({100, 100, 0}, kThreeKeys));
      panel().current_object = object_of(b);
      dialog_answers = {30};
      keyframer_motion_path_close();
    }
    ASSERT_EQ(b->path_open, 0);
    if (r.key_after) {
      add_camera_key(cam_, 40);
      key_at(40);
    }
    panel().current_object = object_of(b);
    anim().current = master_at(30);
    // In one row this is 35, past the closing key at 30. Stepping back from there would meet the
    // key being removed, yet current has to end on 20.
    anim().current_cell = r.cell;
    // Emptied just before the opening, so the first time recorded is one that the opening itself
    // showed.
    shown_.key_times.clear();
    toggleswitch* button = close_button(255);  // the operator switched it on
    keyframer_motion_path_open();
    EXPECT_EQ(b->path_open, 1);
    EXPECT_EQ(button->state, 255);
    EXPECT_EQ(cells(), r.masters);
    EXPECT_EQ(anim().current ? anim().current->cell : -1, r.current);
    EXPECT_EQ(anim().current_cell, r.current_cell);
    if (r.only_closing) {
      EXPECT_EQ(anim().first, nullptr);
      EXPECT_EQ(shown_.key_times.front(), 0);
    } else {
      expect_master_rule();  // a title without the rule keeps without it
    }
    erase_all_keyframes();
    // A separate list of cells, so that deleting keys does not disturb the walk over them.
    std::vector<int> left = camera_key_cells(cam_);
    for (int c : left) send_message(&cam_->base.header, kMsgDeleteKeyframe, nullptr, reinterpret_cast<void*>(intptr_t{c}));
    destroy_block(b);
    send_message(button, kMsgDestroy);
  }
}

TEST_F(MotionPaths, TheLookAtPointIsTheCurrentObjectUnlessItIsTheAskingBlock) {
  text_block* asking = block("AB", {100, 100, 0});
  text_block* other = block("CD", {300, -50, 0});
  const vector at = {12, 34, 500};
  send_message(&cam_->base.header, kMsgSetPosition, nullptr, const_cast<vector*>(&at));
  state().camera_animation = 0;
  struct row {
    const char* name;
    object* current;
    int answer;
    vector point;
  };
  // The camera answers with its own position, including the 500 in z, and another block with its
  // centre at z 0. The asking block cannot look at itself, so it gets no point, just as when
  // nothing is current.
  const row rows[] = {
      {"no current object", nullptr, 0, {}},
      {"the asking block itself", object_of(asking), 0, {}},
      {"the camera", reinterpret_cast<object*>(cam_), 1, at},
      {"another block", object_of(other), 1, {block_centre(other).x, block_centre(other).y, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    panel().current_object = r.current;
    vector p = {-1, -1, -1};
    EXPECT_EQ(keyframing::keyframer_get_look_at(&asking->base.base, &p), r.answer);
    if (!r.answer) continue;
    EXPECT_FLOAT_EQ(p.x, r.point.x);
    EXPECT_FLOAT_EQ(p.y, r.point.y);
    EXPECT_FLOAT_EQ(p.z, r.point.z);
  }
}


TEST_F(MotionPaths, APasteShiftsOntoTheBlockOnlyWhileItsSourceLives) {
  // The order of these values is used: everything from kSourceDeleted on destroys the source, and
  // everything from kSlotReused on also makes a new block. A new case has to be put in with that
  // in mind.
  enum paste_case { kAlive, kOntoSource, kSourceDeleted, kSlotReused, kOntoReusedSlot };
  struct row {
    const char* name;
    paste_case what;
  };
  const row rows[] = {
      {"the source lives: shifted, its settings taken", kAlive},
      {"onto the source itself: nothing", kOntoSource},
      {"the source deleted: unshifted, own settings kept", kSourceDeleted},
      {"its slot reused by a new block", kSlotReused},
      {"onto the new block in its slot", kOntoReusedSlot},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    generic_agent* source_agent = path_block({100, 100, 0}, kThreeKeys);
    text_block* source = block_of(source_agent);
    panel().current_object = object_of(source);
    dialog_answers = {30};
    keyframer_motion_path_close();
    // The source is given mode 2 and a closed path, the target mode 3 and an open one, so the
    // result shows whose settings were used.
    send_message(object_of(source), kMsgBlockSetMotionPathOriMode, nullptr, reinterpret_cast<void*>(intptr_t{2}));
    text_block* target = block_of(path_block({100, 300, 0}, {{5, {0, 0, 0}}, {50, {100, 0, 0}}}));
    target->path_orientation_mode = 3;
    // Copied out now, because some rows destroy the source before the pasted keys are compared.
    std::vector<vector> copied;
    for (auto* k = static_cast<object_keyframe*>(source->base.base.keyframes); k; k = k->next)
      copied.push_back(k->path_state.position);
    // Where the source stands at the current cell, then back at its first key.
    event at_cell = {};
    at_cell.code = kMsgAgentInterpolateKeyframe;
    // The shift is measured from where the source stands at the current cell of the paste, 10. The
    // source is then returned to its first key, so the paste cannot simply use the position it
    // finds.
    at_cell.value = 10;
    send_message(source_agent, kMsgAgentInterpolateKeyframe, nullptr, &at_cell);
    const vector source_centre = block_centre(source);
    at_cell.value = 0;
    send_message(source_agent, kMsgAgentInterpolateKeyframe, nullptr, &at_cell);
    // Kept to show that the paste leaves the source's matrix unchanged byte for byte, even though
    // the shift depends on another cell's position.
    matrix source_matrix;
    std::memcpy(source_matrix, source->base.base.local, sizeof source_matrix);
    keyframer_motion_path_copy();

    text_block* onto = target;
    if (r.what == kOntoSource) onto = source;
    if (r.what >= kSourceDeleted) {
      // Kept for its address alone and compared with the new block's. The last two rows mean
      // something only if the pool gives the same slot out again, so the copied path must not take
      // the new block for its source.
      text_block* gone = source;
      destroy_block(source);
      source = nullptr;
      drop_unkeyed_masters();
      if (r.what >= kSlotReused) {
        text_block* reused = block("EF", {-200, -100, 0});
        ASSERT_EQ(reused, gone) << "the pool did not hand the slot out again";
        agent_for(reused);
        if (r.what == kOntoReusedSlot) onto = reused;
      }
    }
    const std::vector<int> masters_before = cells();
    const std::vector<int> onto_before = motion_key_cells(onto);
    // Measured before the paste, as the pasted keys may move the block.
    const vector onto_centre = block_centre(onto);
    const int onto_mode = onto->path_orientation_mode, onto_open = onto->path_open;
    anim().current_cell = 10;
    anim().current = master_at(10);
    panel().current_object = object_of(onto);
    keyframer_motion_path_paste();

    if (r.what == kOntoSource) {
      EXPECT_EQ(motion_key_cells(onto), onto_before);
      EXPECT_EQ(cells(), masters_before);
    } else {
      // The target's own keys at 5 and 50 are replaced by the source's four. When the source is
      // gone, the key at 30 still arrives, but the path keeps the target's open state.
      ASSERT_EQ(motion_key_cells(onto), (std::vector<int>{0, 10, 20, 30}));
      const vector d = r.what == kAlive ? vector{onto_centre.x - source_centre.x, onto_centre.y - source_centre.y, 0}
                                        : vector{0, 0, 0};
      size_t i = 0;
      for (auto* k = static_cast<object_keyframe*>(onto->base.base.keyframes); k; k = k->next, ++i) {
        EXPECT_NEAR(k->path_state.position.x, copied[i].x + d.x, 1e-3) << i;
        EXPECT_NEAR(k->path_state.position.y, copied[i].y + d.y, 1e-3) << i;
      }
      EXPECT_EQ(onto->path_orientation_mode, r.what == kAlive ? 2 : onto_mode);
      EXPECT_EQ(onto->path_open, r.what == kAlive ? 0 : onto_open);
    }
    if (source) {
      EXPECT_EQ(std::memcmp(source_matrix, source->base.base.local, sizeof source_matrix), 0);
    }
    // Master keyframes the paste made carry the camera as it stands.
    for (int c : {0, 10, 20})
      if (master_keyframe* m = master_at(c); m && r.what >= kSourceDeleted) {
        EXPECT_EQ(m->window[kWindowWidth], cam_->window[kWindowWidth]) << c;
      }
    expect_master_rule();
    erase_all_keyframes();
    for (int c : camera_key_cells(cam_))
      send_message(&cam_->base.header, kMsgDeleteKeyframe, nullptr, reinterpret_cast<void*>(intptr_t{c}));
    // Goes through a copy of the list, because destroy_block removes entries from the original.
    for (text_block* b : std::vector<text_block*>(blocks_)) destroy_block(b);
  }
}

// ---- screens ----
// The edit window of the started program with a block's path and its
// handles at the middle key, the Alt key played down and then up. Goldens
// are remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/keyframer_tests --gtest_filter='MotionPathScreens*'.

TEST(MotionPathScreens, ABlocksPathWithItsHandlesAltHeldAndNot) {
  // This test has no fixture around it, so it sets the time display itself and clears its own
  // state at the end.
  set_smpte_display_smpte();
  ASSERT_EQ(start_typed_in_moves("Path"), 0);
  generic_agent* a = nullptr;
  for (demon* d = keyframer_agent_group()->first_kid; d && !a; d = d->next_sibling)
    if (block_agent_data_of(d)) a = static_cast<generic_agent*>(d);
  ASSERT_NE(a, nullptr);
  text_block* b = block_agent_data_of(a)->block;
  float g[16];
  send_message(a, kMsgAgentGetGeometry, nullptr, g);
  // As in the fixture's helper, each key is placed from this starting point, not from the key
  // before it.
  const float x0 = g[0], y0 = g[1];
  struct key {
    int cell;
    float dx, dy;
  };
  for (const key k : {key{0, 0, 0}, key{15, 250, -180}, key{30, 500, -40}}) {
    g[0] = x0 + k.dx;
    g[1] = y0 + k.dy;
    send_message(a, kMsgAgentSetGeometry, nullptr, g);
    event e = {};
    e.code = kMsgAgentAddKeyframe;
    e.value = k.cell;
    send_message(a, kMsgAgentAddKeyframe, nullptr, &e);
    // Puts the cell into the key time field, so the new master keyframe lands on the same cell as
    // the motion key just added.
    widgets().show_key_time(k.cell);
    keyframer_new_keyframe();
  }
  keyframer_motion_path_on();
  keyframing::update_object_keyframe_data(&b->base.base.header, 0);
  // Moves to the middle of the three keys, where there is both an arriving and a leaving tangent.
  keyframer_update_time(15);

  const std::string dir = orvane::support::make_temp_folder("orvane-paths"), events = dir + "/alt.play";
  ASSERT_FALSE(dir.empty());
  // The pointer stays off every window, so the keys reach no handle.
  golden::spit(events, "266 1270 500 0\t\t//MOUSE\t\t ## \n143 1270 500 1\t\t//KEY\t\t ## alt down\n"
                       "143 1270 500 0\t\t//KEY\t\t ## alt up\n");
  std::vector<std::string> shots;
  playback_check::play_checking(events, [&](int) {
    const bool held = (inq_special_key() & 1) != 0;
    const char* name = held ? "motion_path_handles_alt.png" : "motion_path_handles.png";
    // The callback can run many times, so each picture is taken once. Frames before Alt goes down
    // are skipped as well: they look the same as those after it comes up, and would put the
    // pictures in the wrong order.
    if (std::find(shots.begin(), shots.end(), name) != shots.end() || (!held && shots.empty())) return;
    // The handles are brought up to date for the present state of Alt, so that both middle
    // tangents count as coupled, 2 in all, or neither does.
    update_keyframer_tangent_agents(nullptr, 1, 1);
    int coupled = 0;
    for (generic_agent* h : handles(3)) coupled += path_handle_data_of(h)->coupled;
    EXPECT_EQ(coupled, held ? 2 : 0) << name;
    expect_keyframer_screen(name);
    shots.push_back(name);
  });
  EXPECT_EQ(shots, (std::vector<std::string>{"motion_path_handles_alt.png", "motion_path_handles.png"}));
  // The file goes first, since rmdir removes only an empty folder.
  std::remove(events.c_str());
  rmdir(dir.c_str());

  // The handles are destroyed and the current object is cleared before the block's motion keys are
  // freed, so neither is left referring to them.
  destroy_keyframer_tangent_agents(1);
  keyframer_motion_path_off();
  panel().current_object = nullptr;
  forget_tangent_placement();
  text_block_free_motion_keyframes(b);
  erase_all_keyframes();
}

}  // namespace
}  // namespace orvane::keyframing
