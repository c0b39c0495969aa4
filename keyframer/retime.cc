// Master keyframes following one kind's keys: retiming the lights', the
// background's or the selected blocks' style keys, the decision before a
// lights, background or warp key goes, the clean-up after blocks went, and
// the animation's duration.
#include <cstdint>
#include <cstdlib>

#include "core/object.h"
#include "keyframer/helpers.h"
#include "keyframer/go_to_time.h"
#include "keyframer/keyframe_edit.h"
#include "keyframer/keyframe_ops.h"
#include "keyframer/warp_keys.h"
#include "scene/camera.h"
#include "text/motion_keyframe.h"
#include "text/style_keyframe.h"
#include "text/text_block.h"
#include "titler/tools/background.h"
#include "titler/tools/light_keys.h"

namespace orvane::keyframing {

namespace {

// The largest 32-bit cell, which also takes the place of a stretched cell that would not fit.
constexpr int32_t kLastCell = 2147483647;

// Covers both kinds of key a block can have, its object keys and its style keys, for the blocks
// the filter lets through.
bool any_block_keyed(int cell, block_filter which) {
  return block_keyed(kMsgGetOnKeyframe, cell, which) || block_keyed(kMsgBlockGetOnStyleKeyframe, cell, which);
}

bool lights_keyed(int cell) { return at_lights_keyframe(cell) != 0; }
bool background_keyed(int cell) { return at_background_keyframe(cell) != 0; }
bool warp_keyed(int cell) { return at_warp_keyframe(cell) != 0; }

// One retiming variant: what must be keyed at the old cell, what else is
// keyed there, what the moved keys would overwrite at the new cell, what
// must survive there, and the move itself.
struct retime_variant {
  const char* required_message;
  bool (*required)(int cell);
  bool (*others)(int cell);
  bool (*occupied)(int cell);
  bool (*shared)(int cell);
  void (*move)(const int cells[2]);
  // When set, every live block is asked whether the new cell is valid for its path before any key
  // is touched.
  bool refuses_closed_paths;
};

// Checks that the variant's key is at the current cell, asks for the new time, makes room there,
// then moves the master keyframe and after it the variant's own keys. Returns 1 only after a move;
// a refusal, a cancelled dialog or an unchanged sole key gives 0.
int retime(const retime_variant& v) {
  animation_info& a = anim();
  if (!a.first || !a.current) {
    message("No keyframe to set time");
    return 0;
  }
  if (a.current_cell != a.current->cell) {
    message("Need to be at keyframe to set its time.");
    return 0;
  }
  const int old_cell = a.current_cell;
  // A camera key counts whether or not the camera is animated: the master
  // keyframe that marks it must stay.
  const bool others = v.others(old_cell) || camera_keyed(old_cell);
  if (!v.required(old_cell)) {
    message(v.required_message);
    return 0;
  }
  // The dialog leaves its answer in current_cell, which is why the old cell was saved first.
  if (!ask_new_time("New Keyframe Time", 0)) return 0;
  const int new_cell = a.current_cell;
  const bool occupied = v.occupied(new_cell);
  bool shared = v.shared(new_cell);
  if (v.refuses_closed_paths) {
    set* s = blocks();
    for (object* o = s ? s->live : nullptr; o; o = o->next)
      if (text_block_invalid_new_key_time(reinterpret_cast<text_block*>(o), new_cell)) {
        message("Must open one of the selected paths or choose\ntime on closed path's interval.");
        return 0;
      }
  }

  // If anything else is keyed at the old cell, its master keyframe stays there and a copy travels;
  // otherwise the master keyframe itself moves. The copy is not in the list until it is linked
  // below.
  master_keyframe* moved = others ? copy_master_keyframe(a.current, new_cell) : a.current;
  if (master_keyframe* existing = master_keyframe_at(new_cell)) {
    // Met when the key itself was to move and the chosen cell is the one it already has.
    if (existing == moved) return 0;
    if (camera_keyed(new_cell)) shared = true;
    if (occupied && !ask_question("Overwrite existing keyframe? ")) {
      // Declining undoes the attempt: the unlinked copy is simply freed, and the current cell and
      // image time go back to the old cell.
      if (moved != a.current) std::free(moved);
      a.current_cell = old_cell;
      keyframer_set_image_time(old_cell, 0);
      return 0;
    }
    // The existing key is about to be freed, so current must not go on pointing at it; it is set
    // to the moved key further down.
    if (a.current == existing) a.current = nullptr;
    if (shared) {
      // The other objects' keys at the new cell stay under the moved key.
      unlink_master_keyframe(existing);
      std::free(existing);
    } else {
      delete_master_keyframe(existing);
    }
  }
  // A key leaves the list before its cell changes and is linked again afterwards, so the list
  // stays in cell order. A copy was never in the list and skips this step.
  if (!others) unlink_master_keyframe(moved);
  moved->cell = new_cell;
  link_master_keyframe(moved);

  const int cells[2] = {old_cell, new_cell};
  v.move(cells);
  a.current_cell = new_cell;
  a.current = moved;
  keyframer_set_image_time(new_cell, 0);
  if (widgets().show_time_slider) widgets().show_time_slider(time_slider_value(new_cell));
  if (widgets().show_key_time) widgets().show_key_time(new_cell);
  renumber_keyframes();
  keyframer_update_key_label();
  keyframer_update_time_widgets(0);
  keyframer_show_time(a.current, a.current_cell, 0, 0);
  return 1;
}

// Only selected blocks get the message. The answer starts at 0, so a block that does not reply
// counts as unselected. The cells are copied because the message takes a pointer to data that is
// not const.
void change_selected_style_time(const int cells[2]) {
  int pair[2] = {cells[0], cells[1]};
  set* s = blocks();
  for (object* o = s ? s->live : nullptr; o; o = o->next) {
    int32_t on = 0;
    send_message(o, kMsgGetSelected, nullptr, &on);
    if (on) send_message(o, kMsgBlockChangeTimeStyleKeyframe, nullptr, pair);
  }
}

void change_background_time(const int cells[2]) {
  int pair[2] = {cells[0], cells[1]};
  if (text_block* b = titler_background_text_block(state().t))
    send_message(&b->base.base.header, kMsgBlockChangeTimeStyleKeyframe, nullptr, pair);
}

// Only the selected lights move. Unselected lights keyed at the old cell count among the others,
// so their master keyframe stays and a copy goes with the selected ones.
const retime_variant kLightVariant = {
    "Current cell must be at keyframe of selected light\nin order to change time.",
    [](int c) { return at_selected_lights_keyframe(c) != 0; },
    [](int c) {
      return any_block_keyed(c, kAnyBlock) || at_unselected_lights_keyframe(c) || background_keyed(c) ||
             warp_keyed(c);
    },
    [](int c) { return at_selected_lights_keyframe(c) != 0; },
    [](int c) { return any_block_keyed(c, kAnyBlock); },
    change_lights_time,
    false,
};

// There is a single background, so one test tells both whether it can be moved and whether a key
// of its own would be overwritten.
const retime_variant kBackgroundVariant = {
    "Current cell must be at keyframe of background\nin order to change time.",
    background_keyed,
    [](int c) { return any_block_keyed(c, kAnyBlock) || lights_keyed(c) || warp_keyed(c); },
    background_keyed,
    [](int c) { return any_block_keyed(c, kAnyBlock); },
    change_background_time,
    false,
};

// Moves style keys only, so an object key at the old cell counts among the others even when it
// belongs to a selected block. What must stay at the old cell and what must survive at the new one
// are therefore the same test.
const retime_variant kStyleVariant = {
    "Current cell must be at style keyframe of selected text block\nin order to change time.",
    [](int c) { return block_keyed(kMsgBlockGetOnStyleKeyframe, c, kSelectedBlocks); },
    [](int c) {
      return block_keyed(kMsgBlockGetOnStyleKeyframe, c, kUnselectedBlocks) ||
             block_keyed(kMsgGetOnKeyframe, c, kAnyBlock) || lights_keyed(c) || warp_keyed(c) || background_keyed(c);
    },
    [](int c) { return block_keyed(kMsgBlockGetOnStyleKeyframe, c, kSelectedBlocks); },
    [](int c) {
      return block_keyed(kMsgBlockGetOnStyleKeyframe, c, kUnselectedBlocks) ||
             block_keyed(kMsgGetOnKeyframe, c, kAnyBlock) || lights_keyed(c) || warp_keyed(c) || background_keyed(c);
    },
    change_selected_style_time,
    true,
};

// A master keyframe is worth keeping as long as one of these kinds has a key at its cell.
bool keyed_anywhere(int cell) {
  return camera_keyed(cell) || lights_keyed(cell) || warp_keyed(cell) || background_keyed(cell) ||
         any_block_keyed(cell, kAnyBlock);
}

// The cell about start stretched by f, in the single precision the light
// and warp keys use, so that every kind lands on the same cell. Negative
// when it would not fit a cell.
int64_t rescaled(int cell, float f, int start) {
  // With start 10, a factor of 2 takes cell 20 to 30, and a factor of 0.5 takes cell 15 to 12.5,
  // cut to 12.
  const float v = static_cast<float>(cell - start) * f + static_cast<float>(start);
  // Written as a negated comparison so that a value that is not a number is turned away too.
  // Results below zero are raised to cell 0, which leaves -1 free to mean that the cell does not
  // fit.
  if (!(v < 2147483648.0f)) return -1;
  return v < 0 ? 0 : static_cast<int64_t>(v);
}

// set_animation_duration tests only the master keyframes for fit beforehand, so other cells are
// held at the last cell here.
int32_t rescaled_cell(int cell, float f, int start) {
  const int64_t v = rescaled(cell, f, start);
  return v < 0 ? kLastCell : static_cast<int32_t>(v);
}

void rescale_style_keys(text_block* b, float f, int start) {
  for (style_keyframe* k = b ? b->style_keys : nullptr; k; k = k->next) k->time = rescaled_cell(k->time, f, start);
}

// Stretches every kind of key with the same factor and start, so that keys sharing a cell with a
// master keyframe still share it afterwards. Blocks and camera have their interpolants set again
// after their key times change, and only if they have keys.
void rescale_everything(float f, int start) {
  if (set* s = blocks())
    for (object* o = s->live; o; o = o->next) {
      text_block* b = reinterpret_cast<text_block*>(o);
      auto* first = static_cast<object_keyframe*>(b->base.base.keyframes);
      for (object_keyframe* k = first; k; k = k->next) k->time = rescaled_cell(k->time, f, start);
      if (first) text_block_set_interpolants(b);
      rescale_style_keys(b, f, start);
    }
  if (camera* c = state().cam) {
    auto* first = static_cast<camera_keyframe*>(c->base.keyframes);
    for (camera_keyframe* k = first; k; k = k->next) k->frame = rescaled_cell(k->frame, f, start);
    if (first) camera_set_interpolants(c);
  }
  for (master_keyframe* k = anim().first; k; k = k->next) k->cell = rescaled_cell(k->cell, f, start);
  change_duration_light_keyframes(&f, &start);
  change_duration_warp_keyframes(&f, &start);
  rescale_style_keys(titler_background_text_block(state().t), f, start);
}

}  // namespace

int keyframer_light_change_time() { return retime(kLightVariant); }
int keyframer_background_change_time() { return retime(kBackgroundVariant); }
void change_time_style_action() { retime(kStyleVariant); }

// Returns 1 when the caller may go on to delete its key, and 0 when there is no current key or the
// current cell is not on it. The master keyframe goes too, unless keep is set or something else is
// keyed at the cell.
int keyframer_get_delete(int keep, int kind) {
  animation_info& a = anim();
  if (!a.current) return 0;
  if (a.current_cell != a.current->cell) {
    message("Current cell must be at style keyframe to delete.");
    return 0;
  }
  const int cell = a.current_cell;
  if (!keep) {
    // Camera and block keys hold the master keyframe for each kind; the lines below add the
    // remaining kinds but leave out the one being deleted, whose key is still present.
    bool kept = camera_keyed(cell) || any_block_keyed(cell, kAnyBlock);
    if (kind == kKindLights) kept = kept || background_keyed(cell) || warp_keyed(cell);
    if (kind == kKindBackground) kept = kept || warp_keyed(cell) || lights_keyed(cell);
    if (kind == kKindWarp) kept = kept || background_keyed(cell) || lights_keyed(cell);
    keep = kept ? 1 : 0;
  }
  if (keep) return 1;
  master_keyframe* gone = a.current;
  // Moves to a neighbour, the next one first, before the key is deleted, so that current does not
  // point at freed memory. A sole key leaves an empty list and the time field at 0.
  if (gone->next) {
    goto_next_master_keyframe();
  } else if (gone->prev) {
    goto_previous_master_keyframe();
  } else {
    set_key_time_field(0);
    a.first = a.current = nullptr;
  }
  delete_master_keyframe(gone);
  return 1;
}

int keyframer_reset_keyframes() {
  animation_info& a = anim();
  if (!a.first) return 0;
  for (master_keyframe* k = a.first; k;) {
    // Read before the key may be freed.
    master_keyframe* next = k->next;
    if (!keyed_anywhere(k->cell)) {
      // A previous key has already passed the test and stays. If the next key is taken instead and
      // then goes as well, this line moves current on again.
      if (a.current == k) a.current = k->prev ? k->prev : k->next;
      unlink_master_keyframe(k);
      std::free(k);
      renumber_keyframes();
    }
    k = next;
  }
  // Brings the current cell back within the remaining keys: with keys from 10 to 40, cell 55
  // becomes 40. With no keys left it is not changed.
  if (master_keyframe* first = a.first) {
    master_keyframe* last = first;
    while (last->next) last = last->next;
    if (a.current_cell < first->cell) a.current_cell = first->cell;
    if (a.current_cell > last->cell) a.current_cell = last->cell;
  }
  return 0;
}

void set_animation_duration() {
  animation_info& a = anim();
  const int start = anim_get_start_time();
  const int end = anim_get_end_time();
  // Fewer than two keys, or a ROLL or CRAWL span of nothing, has no length
  // to stretch.
  if (!a.first || !a.first->next || end <= start) {
    message("Need to set at least two keyframes in order to set duration.");
    return;
  }
  const int c = a.current_cell;
  int duration = 0;
  for (;;) {
    // The duration counts both end cells, so 10 to 40 is 31. The sum is made in 64 bits because
    // the full range of cells would overflow an int.
    const int64_t present = static_cast<int64_t>(end) - start + 1;
    a.current_cell = present > kLastCell ? kLastCell : static_cast<int32_t>(present);
    if (!ask_new_time("Duration", 1)) {
      a.current_cell = c;
      return;
    }
    duration = a.current_cell;
    if (duration > 0) break;
    message("Duration must be greater than zero.");
  }
  // One less than the duration is the distance between the end cells. Going from 31 to 61 cells
  // gives 60 / 30 = 2, which takes end cell 40 with start 10 to 70. The earlier test for end <=
  // start keeps the divisor above zero.
  const float f = static_cast<float>(static_cast<double>(duration - 1) / (static_cast<double>(end) - start));
  // The last cell must still be a cell.
  bool fits = static_cast<int64_t>(start) + duration - 1 <= kLastCell;
  for (master_keyframe* k = a.first; k && fits; k = k->next) fits = rescaled(k->cell, f, start) >= 0;
  if (!fits) {
    message("Duration must end at or before cell 2147483647.");
    a.current_cell = c;
    return;
  }
  // Cutting to whole cells can bring two keys together, so this is tested before any key changes.
  // Keys at 10, 11 and 40 cut to a duration of 11 have a factor of one third, which puts 11 on
  // cell 10 as well, and the duration is refused.
  for (master_keyframe* k = a.first; k; k = k->next)
    if (k->prev && rescaled(k->cell, f, start) <= rescaled(k->prev->cell, f, start)) {
      message("Must delete keyframes in order to set this duration.");
      a.current_cell = c;
      return;
    }
  a.current_cell = rescaled_cell(c, f, start);
  rescale_everything(f, start);
  keyframer_show_time(a.current, a.current_cell, 0, 0);
  keyframer_update_key_label();
  keyframer_update_time_widgets(0);
}

}  // namespace orvane::keyframing
