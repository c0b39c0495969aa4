// Seeded random runs of every keyframe edit, retiming and clean-up over a
// few blocks, the lights, the background and the warp mesh, with random
// edit selections and dialog answers: after every step the time line must
// mark exactly the keyed cells.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "keyframer/keyframe_edit_fixture.h"
#include "text/motion_keyframe.h"

namespace orvane::keyframing {
namespace {

// Drives the keyframer with random steps over three blocks. live_ must hold only existing blocks,
// as the selection helpers send messages to each of them.
class KeyframeSequence : public KeyframeEditTest {
 protected:
  void SetUp() override {
    KeyframeEditTest::SetUp();
    for (float x : {0.0f, 200.0f, 400.0f}) live_.push_back(add_block(x));
  }

  // Gives 0 to n - 1, so n must be at least 1. The standard leaves the distribution's method to
  // the library, so a seed may give another run with a different standard library.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return pick(100) < percent; }
  // Mostly a cell that holds a master keyframe, so that the edits there
  // meet each other.
  int some_cell() {
    // An empty time line skips the 60 percent draw and falls through to a cell from 0 to 30, which
    // may by luck be a keyed one too.
    std::vector<int> keyed = cells();
    if (!keyed.empty() && chance(60)) return keyed[pick(static_cast<int>(keyed.size()))];
    return pick(31);
  }
  void shuffle_selection() {
    for (int16_t& t : state().edit_toggles) t = chance(30) ? 1 : 0;
    for (const keyed_block& b : live_) select(b.block, chance(50));
    light_state& s = the_lights.state;
    for (int32_t& f : s.light_selected) f = chance(40);
    s.ambient_selected = chance(30);
    s.shadow_selected = chance(30);
  }
  // Leans the selection toward what is keyed at the cell, so that the
  // edits there find their keys more often than chance would.
  void aim_selection(int cell) {
    shuffle_selection();
    // In 30 of 100 calls the plain random selection stays, so that edits which find no key of
    // theirs are run as well.
    if (!chance(70)) return;
    // Only turns things on. A toggle is on by chance in 30 percent of cases, and leaning catches
    // 80 percent of the rest, so a kind keyed at the cell ends up on in 86 percent of the aimed
    // calls.
    auto lean = [this](bool keyed, auto&& set_on) {
      if (keyed && chance(80)) set_on();
    };
    void* const at = reinterpret_cast<void*>(static_cast<intptr_t>(cell));
    bool motion = false, style = false;
    for (const keyed_block& b : live_) {
      int32_t m = 0, st = 0;
      send_message(&b.block->base.base.header, kMsgGetOnKeyframe, at, &m);
      send_message(&b.block->base.base.header, kMsgBlockGetOnStyleKeyframe, at, &st);
      // Gathered over all blocks, selected or not, so motion may be toggled while the block that
      // holds the key stays unselected.
      motion = motion || m;
      style = style || st;
      lean(m || st, [&] { select(b.block, 1); });
    }
    light_state& s = the_lights.state;
    // Generic because the light and ambient lists differ in type from the shadow list; it needs
    // only next and cell.
    auto has = [cell](const auto* k) {
      for (; k; k = k->next)
        if (k->cell == cell) return true;
      return false;
    };
    for (int i = 0; i < 4; ++i) lean(has(s.light_keys[i]), [&] { s.light_selected[i] = 1; });
    lean(has(s.ambient_keys), [&] { s.ambient_selected = 1; });
    lean(has(s.shadow_keys), [&] { s.shadow_selected = 1; });
    int16_t* t = state().edit_toggles;
    int32_t on_camera = 0;
    send_message(&cam_->base.header, kMsgGetOnKeyframe, at, &on_camera);
    lean(on_camera, [&] { t[kKindCamera] = 1; });
    lean(motion, [&] { t[kKindMotion] = 1; });
    lean(style, [&] { t[kKindStyle] = 1; });
    lean(at_lights_keyframe(cell), [&] { t[kKindLights] = 1; });
    lean(at_background_keyframe(cell), [&] { t[kKindBackground] = 1; });
    lean(at_warp_keyframe(cell), [&] { t[kKindWarp] = 1; });
  }
  // The next dialogs: a cell, sometimes cancelled; questions answered at
  // random.
  void script_dialogs() {
    shown_.dialog_cell = some_cell();
    // No cells are scripted in these runs, so this answer and dialog_cell hold for each time
    // dialog of the step. One in ten is cancelled.
    shown_.dialog_answer = chance(90);
    shown_.yes = chance(70);
  }
  void step_to_key() {
    const std::vector<int> keyed = cells();
    go_to(!keyed.empty() && chance(90) ? keyed[pick(static_cast<int>(keyed.size()))] : pick(31));
  }

  const char* random_step() {
    // Set takes three of the twenty numbers and set time two, so that keys build up and get moved
    // often. Only 16 reaches the default. The returned name goes into the failure message.
    switch (pick(20)) {
      case 0:
      case 17:
      case 18:
        shuffle_selection();
        script_dialogs();
        keyframe_edit_set();
        return "set";
      case 1:
        step_to_key();
        aim_selection(anim().current_cell);
        shown_.yes = chance(85);
        keyframe_edit_delete();
        return "delete";
      case 2:
        shuffle_selection();
        keyframe_edit_copy();
        return "copy";
      case 3:
        shuffle_selection();
        script_dialogs();
        keyframe_edit_paste();
        return "paste";
      case 4:
      case 19:
        step_to_key();
        aim_selection(anim().current_cell);
        script_dialogs();
        keyframe_edit_set_time();
        return "set time";
      case 5:
        step_to_key();
        aim_selection(anim().current_cell);
        script_dialogs();
        keyframer_light_change_time();
        return "light retime";
      case 6:
        step_to_key();
        aim_selection(anim().current_cell);
        script_dialogs();
        keyframer_background_change_time();
        return "background retime";
      case 7:
        step_to_key();
        aim_selection(anim().current_cell);
        script_dialogs();
        change_time_style_action();
        return "style retime";
      case 8: {
        // The lights panel's record and delete.
        shuffle_selection();
        // light_key makes the master keyframe before it adds the light keys, so with no light
        // selected it would leave a master keyframe that marks nothing.
        if (!any_lights_selected()) return "no light to record";
        light_key(some_cell());
        return "light record";
      }
      case 9: {
        step_to_key();
        aim_selection(anim().current_cell);
        const int cell = anim().current_cell;
        if (!at_selected_lights_keyframe(cell)) return "no light to delete";
        // The first argument tells whether unselected lights are keyed at the cell too. The keys
        // go only when the answer is nonzero.
        if (keyframer_get_delete(at_unselected_lights_keyframe(cell), kKindLights)) delete_lights_keyframes(cell);
        return "light delete";
      }
      case 10:
        background_key(some_cell());
        return "background record";
      case 11: {
        step_to_key();
        const int cell = anim().current_cell;
        if (!at_background_keyframe(cell)) return "no background to delete";
        if (keyframer_get_delete(0, kKindBackground)) delete_background_keyframe(cell);
        return "background delete";
      }
      case 12: {
        const size_t i = static_cast<size_t>(pick(static_cast<int>(live_.size())));
        destroy_block(live_[i].block);
        // The deleted block may have held the only key at some cells, so the time line is reset
        // after the deletion and before the step is checked.
        keyframer_reset_keyframes();
        // The slot is refilled at once, because the next selection would otherwise send messages
        // to the destroyed block.
        live_[i] = add_block(static_cast<float>(pick(500)));
        return "block deletion";
      }
      case 13:
        // One step in twenty comes here and 15 percent of those clear, about two in a run of 300,
        // which leaves time for keys to gather.
        if (!chance(15)) return "no clear";
        // As the title is cleared: the time line, then what it leaves.
        erase_all_keyframes();
        clear_light_keyframes();
        text_block_free_style_keyframes(titler_->background_block);
        for (const keyed_block& b : live_) text_block_free_style_keyframes(b.block);
        set_warp_keyframe_list(nullptr);
        return "clear";
      case 14:
        // Gives 1 to 80, so a duration may end before keys that already exist.
        shown_.dialog_cell = 1 + pick(80);
        shown_.dialog_answer = chance(90);
        set_animation_duration();
        return "duration";
      case 15:
        if (chance(30)) state().camera_animation = state().camera_animation ? 0 : 255;
        return "camera animation";
      default:
        go_to(some_cell());
        return "go to";
    }
  }

  std::mt19937 rng_;
  std::vector<keyed_block> live_;
};

TEST_F(KeyframeSequence, EveryStepLeavesAMasterKeyframeAtExactlyTheKeyedCells) {
  // A new seed restarts the numbers but not the scene: blocks, keys and copied data carry over
  // from the seed before, so a failure under 42 may not show when 42 runs alone.
  for (const unsigned seed : {1u, 7u, 42u, 2026u}) {
    rng_.seed(seed);
    std::vector<std::string> done;
    for (int step = 0; step < 300; ++step) {
      // Used here only to keep the warnings of refused edits out of the output; the texts are
      // dropped.
      messages_of([&] { done.push_back(random_step()); });
      const testing::AssertionResult holds = master_rule_holds();
      // Stops at the first broken step, since the steps after it would start from a time line that
      // is already wrong.
      ASSERT_TRUE(holds) << "seed " << seed << " step " << step << " (" << done.back() << ")";
    }
  }
}

}  // namespace
}  // namespace orvane::keyframing
