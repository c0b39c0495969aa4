// The keyframe edit window's set, delete, copy, paste and set time over
// the six kinds; every case ends with the time line marking exactly the
// keyed cells.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "keyframer/go_to_time.h"
#include "keyframer/keyframe_edit_fixture.h"
#include "text/motion_keyframe.h"

namespace orvane::keyframing {
namespace {

using strings = std::vector<std::string>;
using ints = std::vector<int>;

// Holds two blocks with agents, a_ at x 0 and b_ at x 300. Most cases edit a_ and leave b_
// unselected, so that b_ shows an edit reaching too far, or keeps a master keyframe alive by a key
// of its own.
class KeyframeEdit : public KeyframeEditTest {
 protected:
  void SetUp() override {
    KeyframeEditTest::SetUp();
    a_ = add_block(0);
    b_ = add_block(300);
  }
  // Changes x alone and records nothing. The overwrite case depends on that: its key must still
  // hold x 5 after the camera has gone to 40.
  void move_camera(float x) {
    vector p = cam_->base.position;
    p.x = x;
    send_message(&cam_->base.header, kMsgSetPosition, nullptr, &p);
  }
  // The agent is updated after the position message, so that the update runs with the block
  // already at its new x.
  void move_block(const keyed_block& b, float x) {
    vector p = b.block->base.base.position;
    p.x = x;
    send_message(&b.block->base.base.header, kMsgSetPosition, nullptr, &p);
    update_text_block_agent(b.agent);
  }
  // Walks the block's motion keys and gives the x held by the first one at the cell. A missing key
  // gives -1, so a case should not use -1 as a real position.
  static float key_x(const text_block* b, int cell) {
    for (auto* k = static_cast<const object_keyframe*>(b->base.base.keyframes); k; k = k->next)
      if (k->time == cell) return k->state.position.x;
    return -1;
  }
  keyed_block a_ = {}, b_ = {};
};

// ---- set ----

TEST_F(KeyframeEdit, SetRefusesWithoutDataAndRecordsOnlyTheKindsThatHaveIt) {
  struct row {
    const char* name;
    std::initializer_list<int> toggled;
    bool block_selected;
    strings messages;
    ints cameras, motions;
  };
  // The three refusals each expect two messages, first what the toggled kind lacks, then the
  // general one. In the fourth row motion is toggled with no block selected, yet nothing is said:
  // the camera has data, so a camera key at 10 is expected and no motion key.
  const row rows[] = {
      {"no toggle",
       {},
       true,
       {"Must have edit button on to create keyframe.", "Need data selected to set keyframe."},
       {},
       {}},
      {"motion without a block",
       {kKindMotion},
       false,
       {"Must have a selected text block to create motion keyframe.", "Need data selected to set keyframe."},
       {},
       {}},
      {"lights without a selection",
       {kKindLights},
       true,
       {"Must select a light or select shadows to create keyframe.", "Need data selected to set keyframe."},
       {},
       {}},
      {"the camera supplies the data", {kKindCamera, kKindMotion}, false, {}, {10}, {}},
      {"camera and a selected block", {kKindCamera, kKindMotion}, true, {}, {10}, {10}},
  };
  select_lights({});
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // The rows share one scene, and the overwrite question would come up if the key at 10 from an
    // earlier row were still there.
    erase_all_keyframes();
    toggles(r.toggled);
    select(a_.block, r.block_selected);
    shown_.dialog_cell = 10;
    EXPECT_EQ(messages_of(keyframe_edit_set), r.messages);
    EXPECT_EQ(camera_key_cells(cam_), r.cameras);
    EXPECT_EQ(motion_key_cells(a_.block), r.motions);
    // No row keys motion without the camera, so the camera cells are also the full list of master
    // keyframes expected.
    EXPECT_EQ(cells(), r.cameras);
    EXPECT_TRUE(master_rule_holds());
    // The cell number itself travels in the pointer argument; it is not an address.
    send_message(&a_.block->base.base.header, kMsgDeleteKeyframe, nullptr, reinterpret_cast<void*>(10));
  }
}

TEST_F(KeyframeEdit, SetRecordsEveryToggledKindAtOneMasterKeyframeAndReleasesItsHolds) {
  toggles({kKindCamera, kKindMotion, kKindStyle, kKindLights, kKindBackground, kKindWarp});
  select(a_.block, 1);
  // Light 1 and the shadow are selected, so light 0 can show below that an unselected light gets
  // no key.
  select_lights({1, 5});
  shown_.dialog_cell = 12;
  EXPECT_EQ(messages_of(keyframe_edit_set), strings{});
  // Six kinds are recorded at cell 12 but they share one master keyframe, which is why the label
  // further down reads 1/1.
  EXPECT_EQ(cells(), ints{12});
  EXPECT_EQ(anim().current, anim().first);
  EXPECT_EQ(anim().current_cell, 12);
  EXPECT_EQ(camera_key_cells(cam_), ints{12});
  EXPECT_EQ(motion_key_cells(a_.block), ints{12});
  EXPECT_EQ(motion_key_cells(b_.block), ints{});
  EXPECT_EQ(style_cells(a_.block), ints{12});
  EXPECT_EQ(style_cells(b_.block), ints{});
  EXPECT_EQ(light_cells(1), ints{12});
  EXPECT_EQ(light_cells(0), ints{});
  EXPECT_EQ(background_cells(), ints{12});
  EXPECT_EQ(warp_cells(), ints{12});
  // Recording style holds parts of it for the length of the action; a count other than 0 here
  // would mean that a hold outlived the set.
  EXPECT_EQ(state().style_parts_held, 0);
  EXPECT_STREQ(state().key_label, "At key 1/1");
  EXPECT_TRUE(master_rule_holds());
}

TEST_F(KeyframeEdit, SetAsksBeforeOverwritingAndYesReplacesTheMasterKeyframe) {
  select(a_.block, 1);
  toggles({kKindCamera, kKindMotion});
  shown_.dialog_cell = 10;
  // The first key is recorded with the camera at x 5 and the block at x 0, the values that a
  // refused overwrite has to leave in place.
  move_camera(5);
  keyframe_edit_set();
  ASSERT_EQ(cells(), ints{10});
  // The answer no comes first, while the old key is intact: camera 5 and block 0 must survive. The
  // yes round then replaces that same key with 40 and 250. In the other order the no round would
  // find 40 and 250 already recorded and prove nothing.
  for (const int yes : {0, 1}) {
    SCOPED_TRACE(yes);
    // Questions pile up over calls, so each round clears them to compare only its own two.
    shown_.questions.clear();
    shown_.yes = yes;
    move_camera(40);
    move_block(a_, 250);
    keyframe_edit_set();
    EXPECT_EQ(shown_.questions, (strings{"time: New Keyframe Time", "Overwrite camera/motion keyframe?"}));
    ASSERT_EQ(cells(), ints{10});
    EXPECT_EQ(anim().first->position.x, yes ? 40 : 5);
    EXPECT_EQ(key_x(a_.block, 10), yes ? 250 : 0);
    EXPECT_EQ(camera_key_cells(cam_), ints{10});
    EXPECT_TRUE(master_rule_holds());
  }
}

// ---- delete ----

TEST_F(KeyframeEdit, DeleteDropsTheMasterKeyframeOnlyWhenNothingElseIsKeyedThere) {
  struct row {
    const char* name;
    std::function<void()> scene;
    std::initializer_list<int> toggled;
    ints masters;
    int cell_after;
    std::function<void()> check;
  };
  // Each row gives the master cells left after the delete and the cell the keyframer then stands
  // at. Deleting the last key leaves the cell at 10 with no current key, while deleting 10 with
  // another key at 30 moves the cell to 30.
  const row rows[] = {
      {"the only key empties the list and keeps the cell",
       [this] { camera_key(10); },
       {kKindCamera},
       {},
       10,
       [this] {
         EXPECT_EQ(anim().current, nullptr);
         EXPECT_EQ(shown_.key_times.back(), 10);
         EXPECT_STREQ(state().key_label, "-- no keyframes --");
       }},
      {"a style key beside another block's motion key",
       [this] {
         // Motion is toggled as well as style, but b_ is not selected, so its motion key at 20
         // must survive and keep the master keyframe there.
         select(a_.block, 1);
         style_key(a_.block, 20);
         motion_key(b_, 20);
       },
       {kKindStyle, kKindMotion},
       {20},
       20,
       [this] {
         EXPECT_EQ(style_cells(a_.block), ints{});
         EXPECT_EQ(motion_key_cells(b_.block), ints{20});
       }},
      {"the cell goes to the next key",
       [this] {
         // The later key is recorded at the earlier cell, so that 10 is the current one when the
         // delete runs and 30 is the key left to go to.
         camera_key(30);
         camera_key(10);
       },
       {kKindCamera},
       {30},
       30,
       [] { EXPECT_STREQ(state().key_label, "At key 1/1"); }},
      {"a light key of one light beside another's",
       [this] {
         // Both lights are keyed at 10 before the selection narrows to light 0. The delete may
         // then take only light 0's key, and light 1's keeps the master keyframe.
         select_lights({0, 1});
         light_key(10);
         select_lights({0});
       },
       {kKindLights},
       {10},
       10,
       [] {
         EXPECT_EQ(light_cells(0), ints{});
         EXPECT_EQ(light_cells(1), ints{10});
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    r.scene();
    toggles(r.toggled);
    shown_.questions.clear();
    EXPECT_EQ(messages_of(keyframe_edit_delete), strings{});
    EXPECT_EQ(shown_.questions, strings{"Confirm to delete keyframe."});
    EXPECT_EQ(cells(), r.masters);
    EXPECT_EQ(anim().current_cell, r.cell_after);
    r.check();
    EXPECT_TRUE(master_rule_holds());
    // The next row relies on this taking motion keys too: the second row leaves b_ keyed at 20,
    // which would otherwise be a keyed cell without a master keyframe in the third.
    erase_all_keyframes();
  }
}

TEST_F(KeyframeEdit, DeleteRefusesAwayFromAnEditedKeyAndOnNo) {
  camera_key(10);
  select(a_.block, 1);
  struct row {
    std::initializer_list<int> toggled;
    int yes;
    strings messages;
  };
  // Only the camera is keyed at 10. The first two rows toggle kinds with no key there, and motion
  // alone gets the message about the selected text block. The third row could delete but is
  // answered no, which must pass without a message. As no row may change the scene, none has to
  // restore it.
  const row rows[] = {
      {{kKindMotion}, 1, {"Must be at style or motion keyframe of selected text block to delete."}},
      {{kKindLights, kKindWarp}, 1, {"Must be at keyframe of selected keyframe type to delete."}},
      {{kKindCamera}, 0, {}},
  };
  for (const row& r : rows) {
    toggles(r.toggled);
    shown_.yes = r.yes;
    EXPECT_EQ(messages_of(keyframe_edit_delete), r.messages);
    EXPECT_EQ(cells(), ints{10});
    EXPECT_EQ(camera_key_cells(cam_), ints{10});
  }
}

// ---- set time ----

TEST_F(KeyframeEdit, SetTimeMovesTheEditedKeysAndTheMasterKeyframesFollow) {
  struct row {
    const char* name;
    std::function<void()> scene;
    std::initializer_list<int> toggled;
    int to;
    int yes;
    strings questions;
    ints masters;
    std::function<void()> check;
  };
  const row rows[] = {
      {"from a shared cell a new master keyframe stands at the new one",
       [this] {
         // Both blocks are keyed at 10 and only a_ is selected. Its key goes to 20 and gets a new
         // master keyframe, while b_'s key keeps the one at 10.
         motion_key(a_, 10);
         motion_key(b_, 10);
         select(a_.block, 1);
       },
       {kKindMotion},
       20,
       1,
       {"time: New Keyframe Time"},
       {10, 20},
       [this] {
         EXPECT_EQ(motion_key_cells(a_.block), ints{20});
         EXPECT_EQ(motion_key_cells(b_.block), ints{10});
         EXPECT_EQ(anim().current->cell, 20);
       }},
      {"onto a cell where another block stays keyed",
       [this] {
         // The key at 20 belongs to the unselected b_, so moving a_ there overwrites nothing and
         // no second question is expected. Cell 10 is left with no key and loses its master
         // keyframe.
         motion_key(b_, 20);
         motion_key(a_, 10);
         select(a_.block, 1);
       },
       {kKindMotion, kKindCamera},
       20,
       1,
       {"time: New Keyframe Time"},
       {20},
       [this] {
         EXPECT_EQ(motion_key_cells(a_.block), ints{20});
         EXPECT_EQ(motion_key_cells(b_.block), ints{20});
       }},
      {"over an edited key, yes",
       [this] {
         camera_key(20);
         camera_key(10);
       },
       {kKindCamera},
       20,
       1,
       {"time: New Keyframe Time", "Overwrite camera keyframe?"},
       {20},
       [this] { EXPECT_EQ(camera_key_cells(cam_), ints{20}); }},
      {"over an edited key, no",
       [this] {
         camera_key(20);
         camera_key(10);
       },
       {kKindCamera},
       20,
       0,
       {"time: New Keyframe Time", "Overwrite camera keyframe?"},
       {10, 20},
       [this] {
         EXPECT_EQ(camera_key_cells(cam_), (ints{10, 20}));
         EXPECT_EQ(anim().current_cell, 20);  // where the dialog left it
       }},
      {"its own cell changes nothing and releases the holds",
       [this] {
         // The camera key at 10 is found at the target cell even though it is the one being moved,
         // so the overwrite question is still expected.
         camera_key(10);
         select(a_.block, 1);
       },
       {kKindCamera, kKindStyle},
       10,
       1,
       {"time: New Keyframe Time", "Overwrite camera keyframe?"},
       {10},
       [this] {
         EXPECT_EQ(camera_key_cells(cam_), ints{10});
         EXPECT_EQ(state().style_parts_held, 0);
       }},
      {"every kind of the edit selection moves",
       [this] {
         select(a_.block, 1);
         select_lights({2});
         // The scene sets the toggles itself because the loop applies the row's own only after the
         // scene has run, and the set below needs them to key all six kinds at 10.
         toggles({kKindCamera, kKindMotion, kKindStyle, kKindLights, kKindBackground, kKindWarp});
         shown_.dialog_cell = 10;
         keyframe_edit_set();
       },
       {kKindCamera, kKindMotion, kKindStyle, kKindLights, kKindBackground, kKindWarp},
       30,
       1,
       {"time: New Keyframe Time"},
       {30},
       [this] {
         EXPECT_EQ(camera_key_cells(cam_), ints{30});
         EXPECT_EQ(motion_key_cells(a_.block), ints{30});
         EXPECT_EQ(style_cells(a_.block), ints{30});
         EXPECT_EQ(light_cells(2), ints{30});
         EXPECT_EQ(background_cells(), ints{30});
         EXPECT_EQ(warp_cells(), ints{30});
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    r.scene();
    toggles(r.toggled);
    ASSERT_NE(anim().current, nullptr);
    // Set time works on the current cell, and every scene puts the key to be moved at 10.
    go_to(10);
    // Cleared after the scene, since the last row's scene records through the set action, which
    // asks for a time of its own.
    shown_.questions.clear();
    shown_.dialog_cell = r.to;
    shown_.yes = r.yes;
    EXPECT_EQ(messages_of(keyframe_edit_set_time), strings{});
    EXPECT_EQ(shown_.questions, r.questions);
    EXPECT_EQ(cells(), r.masters);
    r.check();
    EXPECT_TRUE(master_rule_holds());
    erase_all_keyframes();
    // Keys left here would be keyed cells without a master keyframe in a later row, and a block
    // left selected would join that row's edit.
    for (const keyed_block& b : {a_, b_}) {
      text_block_free_motion_keyframes(b.block);
      text_block_free_style_keyframes(b.block);
      select(b.block, 0);
    }
    text_block_free_style_keyframes(titler_->background_block);
    lights_forget();
    set_warp_keyframe_list(nullptr);
  }
}

TEST_F(KeyframeEdit, SetTimeRefusesAwayFromAKeyOfTheEditSelection) {
  toggles({kKindCamera});
  EXPECT_EQ(messages_of(keyframe_edit_set_time), strings{"No keyframe to set time"});
  camera_key(10);
  motion_key(a_, 20);
  // Cell 15 lies between the keys at 10 and 20, so there is no master keyframe to retime. At 20
  // there is one, but it marks a motion key while only the camera is toggled, hence the different
  // message.
  go_to(15);
  EXPECT_EQ(messages_of(keyframe_edit_set_time), strings{"Need to be at keyframe to set its time."});
  go_to(20);
  EXPECT_EQ(messages_of(keyframe_edit_set_time),
            strings{"Need to be at keyframe of selected type or selected text block to set its time."});
  EXPECT_EQ(cells(), (ints{10, 20}));
  EXPECT_TRUE(master_rule_holds());
}

// ---- copy and paste ----

TEST_F(KeyframeEdit, PasteGivesTheCopiedBlocksTheirCopiedPlaceAndOnlyThemTheSelection) {
  select(a_.block, 1);
  toggles({kKindMotion});
  keyframe_edit_copy();
  // The block moves after the copy, so the paste has to bring back x 0 from the copy; a key taken
  // from the block as it stands would hold 250.
  move_block(a_, 250);
  // b_ joins the selection only after the copy. The paste must neither key it nor leave it
  // selected.
  select(b_.block, 1);
  shown_.dialog_cell = 20;
  EXPECT_EQ(messages_of(keyframe_edit_paste), strings{});
  EXPECT_EQ(a_.block->base.base.position.x, 0);
  EXPECT_EQ(motion_key_cells(a_.block), ints{20});
  EXPECT_EQ(key_x(a_.block, 20), 0);
  EXPECT_EQ(motion_key_cells(b_.block), ints{});
  EXPECT_EQ(is_selected(a_.block), 1);
  EXPECT_EQ(is_selected(b_.block), 0);
  EXPECT_EQ(cells(), ints{20});
  EXPECT_TRUE(master_rule_holds());
}

TEST_F(KeyframeEdit, CopyAndPasteTellWhenThereIsNothingToTake) {
  // The message contains a line break. It still arrives as one string, because messages_of splits
  // at the warning lead and not at line ends.
  constexpr const char* kNothingToPaste = "No data to paste for selected keyframe types,\nor no text block selected.";
  struct row {
    const char* name;
    std::function<void()> between;  // after the copy
    std::initializer_list<int> toggled;
    int16_t camera_animation;
    strings copy_messages, paste_messages;
  };
  const row rows[] = {
      {"only the camera, not animated", [] {}, {kKindCamera}, 0, {"No keyframe data copied."},
       {kNothingToPaste}},
      {"the copied block was deleted", [this] { destroy_block(a_.block); }, {kKindMotion}, 255,
       {}, {kNothingToPaste}},
      // A block and agent made after the copied ones went may take their
      // pool slots; the copy must not take them for the copied ones.
      {"a new block in the deleted one's slot",
       [this] {
         // Kept only to compare addresses; the agent it points to is gone after the next line.
         const void* old_agent = a_.agent;
         destroy_block(a_.block);
         a_ = add_block(100);
         EXPECT_EQ(static_cast<const void*>(a_.agent), old_agent) << "the pool gave another slot";
         // The new block is selected so that a lack of selection cannot be the reason why the
         // paste refuses.
         select(a_.block, 1);
       },
       {kKindMotion}, 255, {}, {kNothingToPaste}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    toggles(r.toggled);
    state().camera_animation = r.camera_animation;
    // Goes through blocks_, from which destroy_block takes the blocks it destroys, so a block
    // deleted by the previous row gets no message.
    for (text_block* b : blocks_) select(b, 0);
    a_ = add_block(0);
    select(a_.block, 1);
    EXPECT_EQ(messages_of(keyframe_edit_copy), r.copy_messages);
    r.between();
    EXPECT_EQ(messages_of(keyframe_edit_paste), r.paste_messages);
    EXPECT_EQ(cells(), ints{});
    EXPECT_EQ(motion_key_cells(a_.block), ints{});
    EXPECT_TRUE(master_rule_holds());
  }
}

}  // namespace
}  // namespace orvane::keyframing
