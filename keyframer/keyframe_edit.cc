// The keyframe edit window's actions over the six kinds: set, delete, copy,
// paste and set time, with the copy buffer they share.
//
// Sections: dialogs and queries; per-kind routines; copy buffer; actions.
#include "keyframer/helpers.h"
#include "keyframer/keyframe_edit.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/demon.h"
#include "core/dynamic_array.h"
#include "core/event.h"
#include "core/object.h"
#include "keyframer/go_to_time.h"
#include "keyframer/keyframe_ops.h"
#include "keyframer/panel.h"
#include "keyframer/warp_keys.h"
#include "titler/editor/render_panel_services.h"
#include "scene/camera.h"
#include "scene/generic_agent.h"
#include "scene/view_demon.h"
#include "text/block_agent.h"
#include "text/motion_keyframe.h"
#include "text/style_keyframe.h"
#include "text_style/surface.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/titler_services.h"
#include "titler/tools/background.h"
#include "titler/tools/light_keys.h"
#include "widgets/api/widget_api.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::keyframing {

namespace {

// Carries out the edit window's actions on whichever kinds have their toggle on. An action checks
// for data, asks for a cell, tests closed paths and overwriting, and only then changes keys
// through the per-kind routines, finishing with the scene, label and widgets. A master keyframe
// marks each keyed cell on the time line, while the cameras, blocks, lights and warp hold their
// own keys, so both sides must be changed together. Copies live in one static buffer that names
// agents by pointer and is pruned before pasting. The recording flags raised on the way must be
// lowered at every return.
constexpr const char* kClosedPathMessage =
    "Must open one of the selected paths or choose\ntime on closed path's interval.";
constexpr const char* kNeedDataMessage = "Need data selected to set keyframe.";
// The trailing slashes join the words when several kinds are involved. Warp is the last kind and
// needs none; overwrite_keyframe_question cuts a slash left at the end.
constexpr const char* kOverwriteWords[kKindCount] = {"camera/", "motion/", "style/",
                                                     "light/",  "background/", "warp"};

// The copies that "copy" keeps for "paste". The motion list holds block
// agents and, when the camera was copied, the keyframer camera itself.
struct keyframe_copy_buffer {
  void** motion;
  int motion_count;
  void** style;
  int style_count;
  // Held by value, so later changes to the live mesh do not reach the copy.
  warp_mesh_state warp;
  int warp_copied;
  int copied;
};
keyframe_copy_buffer copies = {};

bool toggled(int type) { return state().edit_toggles[type] != 0; }

void select_block(text_block* b, int on) {
  send_message(&b->base.base.header, kMsgSetSelected, nullptr, cell_argument(on));
}

bool any_block_selected() {
  set* s = blocks();
  for (object* o = s ? s->live : nullptr; o; o = o->next)
    if (selected(o)) return true;
  return false;
}

text_block* block_of_agent(const demon* d) {
  block_agent_data* data = block_agent_data_of(d);
  return data ? data->block : nullptr;
}

// Null when the block has no agent in the group. Callers then either send to the block itself or
// skip it.
demon* agent_of_block(const text_block* b) {
  demon* group = keyframer_agent_group();
  for (demon* d = group ? group->first_kid : nullptr; d; d = d->next_sibling)
    if (block_of_agent(d) == b) return d;
  return nullptr;
}

// Compares addresses only and never reads through the argument, so it can be asked about an agent
// that may already be gone.
bool agent_in_view(const void* agent) {
  demon* group = keyframer_agent_group();
  for (demon* d = group ? group->first_kid : nullptr; d; d = d->next_sibling)
    if (d == agent) return true;
  return false;
}

void agent_message(demon* agent, int code, int cell) {
  event e = {};
  e.code = code;
  e.value = cell;
  send_message(agent, code, nullptr, &e);
}

// Reads and writes back the auto-speed flag at the cell, which makes the
// object recompute its speeds with the new key in place.
void refresh_auto_speed(object* o, int cell) {
  if (!o) return;
  int32_t flag = 0;
  send_message(o, kMsgGetAutoKeyframeSpeed, cell_argument(cell), &flag);
  send_message(o, kMsgSetAutoKeyframeSpeed, cell_argument(cell), &flag);
}

text_attribute* attribute_of(object* block) {
  text_attribute* a = nullptr;
  send_message(block, kMsgGetAttributes, nullptr, &a);
  return a;
}

// The master keyframe's cell from the key time field, its camera snapshot
// from the keyframer camera.
master_keyframe* snapshot_master_keyframe() {
  // The caller owns the key until it is inserted. Without a camera the window, orientation and
  // position stay as the allocation left them.
  master_keyframe* key = alloc_master_keyframe();
  key->cell = widgets().get_key_time ? widgets().get_key_time() : anim().current_cell;
  if (object* c = camera_object()) {
    send_message(c, kMsgCameraGetWindow, nullptr, key->window);
    send_message(c, kMsgGetOrientation, nullptr, key->orientation);
    send_message(c, kMsgGetPosition, nullptr, &key->position);
  }
  return key;
}

void interpolate_camera(int cell) {
  if (object* c = camera_object()) {
    double time = cell;
    send_message(c, kMsgInterpolateKeyframe, nullptr, &time);
  }
}

// A kind left out of the edit selection follows the cell instead.
void bring_type_to_cell(int type, int cell) {
  // Background has no case here and so does nothing. Blocks are moved whether selected or not,
  // because the kind as a whole is outside the edit.
  set* s = blocks();
  switch (type) {
    case kKindCamera:
      if (!state().camera_animation) break;
      interpolate_camera(cell);
      if (state().view) send_message(state().view, kMsgViewResetSliders);
      break;
    case kKindMotion:
      for (object* o = s ? s->live : nullptr; o; o = o->next) {
        text_block* b = reinterpret_cast<text_block*>(o);
        text_block_interpolate_geometry_keyframe(b, static_cast<float>(cell));
        keyframer_update_geometry_object(b);
      }
      break;
    case kKindStyle:
      for (object* o = s ? s->live : nullptr; o; o = o->next) {
        text_block* b = reinterpret_cast<text_block*>(o);
        // The display list holds the old look, so it goes before the surface is interpolated.
        text_block_destroy_display_list(b);
        text_block_interpolate_surface_keyframe(b, nullptr, cell);
      }
      break;
    case kKindLights:
      titler_interpolate_lights(cell);
      break;
    case kKindWarp:
      keyframer_interpolate_warp_mesh(cell);
      break;
    default:
      break;
  }
}

// "warp active" switched on through its widget, so that its on procedure
// runs as when the operator presses it.
void make_warp_active() {
  // Returning early keeps the on procedure from running a second time on a mesh that is already
  // active.
  if (inq_warp_mesh_on()) return;
  if (toggleswitch* t = panel().warp_active) {
    int16_t on = 255;
    setWidgetValue(reinterpret_cast<demon*>(t), &on);
  } else {
    warp_mesh_handles_on();
  }
}

// The flags "set", "paste" and "set time" hold while they record.
void hold_recording(bool background, bool style) {
  // Pass release_recording the same two values on every way out; a path that forgets leaves the
  // flags raised after the action has ended.
  if (background) titler_set_recording_bg_keyframe(1);
  if (style) state().style_parts_held = 1;
}
void release_recording(bool background, bool style) {
  if (background) titler_set_recording_bg_keyframe(0);
  if (style) state().style_parts_held = 0;
}

void append(void*** list, int* count, void* entry) {
  if (!*list) *list = create_dynamic_array(10);
  write_dynamic_array(list, (*count)++, entry);
}

bool listed(void** list, int count, const void* entry) {
  for (int i = 0; i < count; ++i)
    if (read_dynamic_array(list, i) == entry) return true;
  return false;
}

// Keeps the entries the predicate accepts, in order.
template <typename Keep>
void prune(void** list, int* count, Keep keep) {
  // Compacts in place. kept never passes i, so no unread entry is overwritten: A, B, C without B
  // becomes A, C, null with a count of 2. Writes stay below the old count, so the array need not
  // grow and the caller's pointer stays good although only a local copy is passed on.
  int kept = 0;
  for (int i = 0; i < *count; ++i) {
    void* e = read_dynamic_array(list, i);
    if (keep(e)) write_dynamic_array(&list, kept++, e);
  }
  for (int i = kept; i < *count; ++i) write_dynamic_array(&list, i, nullptr);
  *count = kept;
}

warp_keyframe* warp_key_at(int cell) {
  for (warp_keyframe* k = *keyframer_warp_keyframe_head(); k; k = k->next)
    if (k->cell == cell) return k;
  return nullptr;
}

void delete_warp_key(int cell) {
  warp_keyframe* k = warp_key_at(cell);
  if (!k) return;
  warp_keyframe** head = keyframer_warp_keyframe_head();
  if (k->prev) k->prev->next = k->next;
  if (k->next) k->next->prev = k->prev;
  // The head moves on when the first key goes; both neighbours are already joined by then, so the
  // key can be freed.
  if (*head == k) *head = k->next;
  std::free(k);
}

// Agents of blocks outside the list lose their selection; the current
// keyframe object goes with its block.
void deselect_agents_not_in(void** list, int count) {
  demon* group = keyframer_agent_group();
  for (demon* d = group ? group->first_kid : nullptr; d; d = d->next_sibling) {
    text_block* b = block_of_agent(d);
    if (!b || listed(list, count, d)) continue;
    if (get_curr_keyframe_object() == &b->base.base.header) {
      // The tangent agents belong to the current object, so they go before the panel forgets it
      // and before its agent is deselected.
      destroy_keyframer_tangent_agents(1);
      panel().current_object = nullptr;
    }
    event e = {};
    e.code = kMsgAgentDeselect;
    send_message(d, kMsgAgentDeselect, nullptr, &e);
    select_block(b, 0);
  }
}

void select_listed_blocks(void** list, int count) {
  for (int i = 0; i < count; ++i) {
    void* e = read_dynamic_array(list, i);
    // The motion list can hold the camera, which is not a demon, so it must be skipped before the
    // cast.
    if (e == state().cam) continue;
    if (text_block* b = block_of_agent(static_cast<demon*>(e))) select_block(b, 1);
  }
}

}  // namespace

// ---- dialogs and queries ----

int ask_new_time(const char* prompt, int keep_images) {
  int cell = anim().current_cell;
  // Only a refused dialog returns 0, and current_cell is then untouched. With no dialog procedure
  // the present cell is accepted as it stands. On success current_cell already holds the new cell,
  // before the caller has checked it.
  if (widgets().ask_keyframe_time && !widgets().ask_keyframe_time(prompt, &cell, keep_images)) return 0;
  anim().current_cell = cell;
  return 1;
}

void set_key_time_field(int cell) {
  if (demon* field = widgets().key_time_field) {
    send_message(field, kMsgSetValue, nullptr, &cell);
    return;
  }
  // Without the panel the field's procedure is not there to move the cell.
  if (widgets().show_key_time) widgets().show_key_time(cell);
  anim().current_cell = cell;
}

bool block_keyed(int code, int cell, block_filter which) {
  set* s = blocks();
  for (object* o = s ? s->live : nullptr; o; o = o->next) {
    // kSelectedBlocks passes blocks that are selected and kUnselectedBlocks those that are not;
    // kAnyBlock skips the selection question altogether.
    if (which != kAnyBlock && (selected(o) != 0) != (which == kSelectedBlocks)) continue;
    if (answers(o, code, cell)) return true;
  }
  return false;
}

bool camera_keyed(int cell) {
  object* c = camera_object();
  return c && answers(c, kMsgGetOnKeyframe, cell);
}

master_keyframe* master_keyframe_at(int cell) {
  for (master_keyframe* k = anim().first; k; k = k->next)
    if (k->cell == cell) return k;
  return nullptr;
}

// Only takes the key out of the list. It frees nothing, leaves anim().current and the count alone,
// and numbers no keys; the caller sees to those.
void unlink_master_keyframe(master_keyframe* key) {
  if (key->prev) key->prev->next = key->next;
  if (key->next) key->next->prev = key->prev;
  if (anim().first == key) anim().first = key->next;
  key->next = key->prev = nullptr;
}

void link_master_keyframe(master_keyframe* key) {
  master_keyframe* before = nullptr;
  master_keyframe* after = anim().first;
  // Stops at the first key whose cell is not smaller, so the list stays in ascending order: 20
  // goes between 10 and 30. A key at an equal cell would end up behind the new one, so callers
  // remove it first.
  while (after && after->cell < key->cell) {
    before = after;
    after = after->next;
  }
  key->prev = before;
  key->next = after;
  if (before)
    before->next = key;
  else
    anim().first = key;
  if (after) after->prev = key;
}

master_keyframe* copy_master_keyframe(const master_keyframe* key, int cell) {
  master_keyframe* copy = alloc_master_keyframe();
  *copy = *key;
  // The plain copy also brings the original's links, which would tie an unlisted key into the
  // list. The index is copied too and stays stale until the keys are renumbered.
  copy->next = copy->prev = nullptr;
  copy->cell = cell;
  return copy;
}

// ---- per-kind routines ----

int keyframe_data_selected() {
  // The null entries are never shown: Camera and Background always count as having data, so the
  // function returns 1 before their message could be picked.
  static const char* const missing[kKindCount] = {
      nullptr,
      "Must have a selected text block to create motion keyframe.",
      "Must have a selected text block to create style keyframe.",
      "Must select a light or select shadows to create keyframe.",
      nullptr,
      "Must have warp active to create keyframe.",
  };
  bool any_on = false;
  int first_without = -1;
  for (int type = 0; type < kKindCount; ++type) {
    if (!toggled(type)) continue;
    any_on = true;
    bool has_data = true;
    switch (type) {
      case kKindMotion:
      case kKindStyle:
        has_data = any_block_selected();
        break;
      case kKindLights:
        has_data = any_lights_selected() != 0;
        break;
      case kKindWarp:
        has_data = inq_warp_mesh_on_text_mode() != 0;
        break;
      default:
        break;
    }
    // One toggled kind with data is enough. With Motion and Lights on, no block selected and a
    // light selected, Motion fails, Lights succeeds and the answer is 1 without a message. If none
    // succeeds, the message is that of the first kind that failed.
    if (has_data) return 1;
    if (first_without < 0) first_without = type;
  }
  if (!any_on) {
    message("Must have edit button on to create keyframe.");
    return 0;
  }
  message(missing[first_without]);
  return 0;
}

int edited_keyframe_at_cell(int type, int cell) {
  // A kind whose toggle is off counts as not edited even when it has a key here.
  if (type < 0 || type >= kKindCount || !toggled(type)) return 0;
  switch (type) {
    case kKindCamera: return camera_keyed(cell);
    case kKindMotion: return block_keyed(kMsgGetOnKeyframe, cell, kSelectedBlocks);
    case kKindStyle: return block_keyed(kMsgBlockGetOnStyleKeyframe, cell, kSelectedBlocks);
    case kKindLights: return at_selected_lights_keyframe(cell) != 0;
    case kKindBackground: return at_background_keyframe(cell) != 0;
    case kKindWarp: return at_warp_keyframe(cell) != 0;
    default: return 0;
  }
}

int other_keyframe_at_cell(int type, int cell) {
  // The counterpart of edited_keyframe_at_cell: with the toggle on only unselected objects count,
  // with it off all of them do. A cell keyed by both a selected and an unselected block therefore
  // answers yes to both functions when Motion is on.
  const bool on = toggled(type);
  switch (type) {
    case kKindCamera: return !on && camera_keyed(cell);
    case kKindMotion: return block_keyed(kMsgGetOnKeyframe, cell, on ? kUnselectedBlocks : kAnyBlock);
    case kKindStyle: return block_keyed(kMsgBlockGetOnStyleKeyframe, cell, on ? kUnselectedBlocks : kAnyBlock);
    case kKindLights:
      // Unselected lights count whatever the toggle says; selected ones only while Lights is off.
      return at_unselected_lights_keyframe(cell) || (!on && at_selected_lights_keyframe(cell));
    case kKindBackground: return !on && at_background_keyframe(cell);
    case kKindWarp: return !on && at_warp_keyframe(cell);
    default: return 0;
  }
}

bool any_other_keyframe_at_cell(int cell) {
  for (int type = 0; type < kKindCount; ++type)
    if (other_keyframe_at_cell(type, cell)) return true;
  return false;
}

const char* keyframe_type_word_at_cell(int type, int cell) {
  return edited_keyframe_at_cell(type, cell) ? kOverwriteWords[type] : "";
}

std::string overwrite_keyframe_question(int cell) {
  std::string words;
  for (int type = 0; type < kKindCount; ++type) words += keyframe_type_word_at_cell(type, cell);
  // An empty result means that no edited key is at the cell. Callers use it as that test as well
  // as for the text.
  if (words.empty()) return words;
  // Camera and Motion give "camera/motion/" and so "Overwrite camera/motion keyframe?", while
  // Camera and Warp give "camera/warp" with nothing to cut.
  if (words.back() == '/') words.pop_back();
  return "Overwrite " + words + " keyframe?";
}

void delete_edited_keyframes(int type, int cell) {
  set* s = blocks();
  switch (type) {
    case kKindCamera:
      if (object* c = camera_object()) send_message(c, kMsgDeleteKeyframe, nullptr, cell_argument(cell));
      break;
    case kKindMotion:
      for (object* o = s ? s->live : nullptr; o; o = o->next) {
        if (!selected(o) || !answers(o, kMsgGetOnKeyframe, cell)) continue;
        // The agent gets the request where there is one, so that it takes part in the deletion; a
        // block without an agent is asked directly.
        if (demon* agent = agent_of_block(reinterpret_cast<text_block*>(o)))
          agent_message(agent, kMsgAgentDeleteKeyframe, cell);
        else
          send_message(o, kMsgDeleteKeyframe, nullptr, cell_argument(cell));
      }
      break;
    case kKindStyle:
      for (object* o = s ? s->live : nullptr; o; o = o->next)
        if (selected(o) && answers(o, kMsgBlockGetOnStyleKeyframe, cell))
          send_message(o, kMsgBlockDelStyleKeyframe, nullptr, cell_argument(cell));
      break;
    case kKindLights:
      delete_lights_keyframes(cell);
      break;
    case kKindBackground:
      delete_background_keyframe(cell);
      break;
    case kKindWarp:
      delete_warp_key(cell);
      break;
    default:
      break;
  }
}

int copy_keyframe_type(int type) {
  demon* group = keyframer_agent_group();
  int stored = 0;
  switch (type) {
    case kKindCamera:
      // Without camera animation the camera is not copied, and the kind reports nothing stored.
      if (!state().camera_animation || !state().cam) break;
      // The camera's pointer in the motion list is what pasting looks for later, beside
      // state().copy_camera.
      append(&copies.motion, &copies.motion_count, state().cam);
      copy_camera_buffer();
      stored = 1;
      break;
    case kKindMotion:
      for (demon* d = group ? group->first_kid : nullptr; d; d = d->next_sibling) {
        text_block* b = block_of_agent(d);
        if (!b || !selected(&b->base.base.header)) continue;
        append(&copies.motion, &copies.motion_count, d);
        event e = {};
        e.code = kMsgAgentCopyGeometry;
        send_message(d, kMsgAgentCopyGeometry, nullptr, &e);
        stored = 1;
      }
      break;
    case kKindStyle: {
      set* s = blocks();
      for (object* o = s ? s->live : nullptr; o; o = o->next) {
        if (!selected(o)) continue;
        demon* agent = agent_of_block(reinterpret_cast<text_block*>(o));
        // The style list names agents, not blocks, so a selected block without an agent cannot be
        // copied.
        if (!agent) continue;
        send_message(o, kMsgBlockCopyStyle);
        append(&copies.style, &copies.style_count, agent);
        stored = 1;
      }
      break;
    }
    case kKindLights:
      stored = copy_lights_keyframes() ? 1 : 0;
      break;
    case kKindBackground:
      copy_background_keyframe();
      stored = 1;
      break;
    case kKindWarp:
      if (!inq_warp_mesh_on()) break;
      copies.warp = *keyframer_get_warp_mesh_state();
      copies.warp_copied = 1;
      stored = 1;
      break;
    default:
      break;
  }
  return stored;
}

int paste_keyframe_type_ready(int type) {
  camera* c = state().cam;
  switch (type) {
    case kKindCamera:
      return state().copy_camera && c && listed(copies.motion, copies.motion_count, c);
    case kKindMotion: {
      // Pruning happens here, in the readiness check, so paste_keyframe_type relies on this having
      // been called first. Agents no longer in the group are dropped, while the camera's entry
      // stays although it is not an agent.
      prune(copies.motion, &copies.motion_count, [c](void* e) { return e == c || agent_in_view(e); });
      for (int i = 0; i < copies.motion_count; ++i) {
        void* e = read_dynamic_array(copies.motion, i);
        // The camera alone does not make Motion ready; at least one block agent has to be left.
        if (e && e != c) return 1;
      }
      return 0;
    }
    case kKindStyle:
      prune(copies.style, &copies.style_count, [](void* e) { return agent_in_view(e); });
      return copies.style_count > 0;
    case kKindLights: return lights_copy_data() != 0;
    case kKindBackground: return background_copy_data() != 0;
    case kKindWarp: return copies.warp_copied;
    default: return 0;
  }
}

void paste_keyframe_type(int type) {
  switch (type) {
    case kKindCamera:
      if (state().copy_camera && listed(copies.motion, copies.motion_count, state().cam)) paste_camera_buffer();
      break;
    case kKindMotion:
      for (int i = 0; i < copies.motion_count; ++i) {
        void* e = read_dynamic_array(copies.motion, i);
        // Only agents understand the geometry message; the camera has its own case.
        if (!e || e == state().cam) continue;
        event r = {};
        r.code = kMsgAgentPasteGeometry;
        send_message(static_cast<demon*>(e), kMsgAgentPasteGeometry, nullptr, &r);
      }
      break;
    case kKindStyle:
      for (int i = 0; i < copies.style_count; ++i)
        if (text_block* b = block_of_agent(static_cast<demon*>(read_dynamic_array(copies.style, i))))
          send_message(&b->base.base.header, kMsgBlockPasteStyle);
      break;
    case kKindLights:
      paste_lights_data();
      break;
    case kKindBackground: {
      background_state* bs = get_background_state();
      titler_paste_background_surface(bs ? bs->t : nullptr);
      break;
    }
    case kKindWarp:
      *keyframer_get_warp_mesh_state() = copies.warp;
      break;
    default:
      break;
  }
}

void record_keyframe_type(int type, master_keyframe* key) {
  const int cell = key->cell;
  switch (type) {
    case kKindCamera:
      add_camera_keyframe(key);
      break;
    case kKindMotion: {
      demon* group = keyframer_agent_group();
      for (demon* d = group ? group->first_kid : nullptr; d; d = d->next_sibling) {
        text_block* b = block_of_agent(d);
        if (!b || !selected(&b->base.base.header)) continue;
        // The key must not take the surface along.
        text_attribute* a = attribute_of(&b->base.base.header);
        // The surface is saved before the agent adds the key and put back after it, for each
        // selected block in turn.
        surface kept;
        if (a) kept = a->surface;
        agent_message(d, kMsgAgentAddKeyframe, cell);
        if (a) a->surface = kept;
      }
      object* current = get_curr_keyframe_object();
      // Only the current object's speeds are refreshed, and only if it is a text block; the camera
      // has its own refresh in add_camera_keyframe.
      if (is_text_block(current)) refresh_auto_speed(current, cell);
      break;
    }
    case kKindStyle: {
      set* s = blocks();
      for (object* o = s ? s->live : nullptr; o; o = o->next) {
        if (!selected(o)) continue;
        text_attribute* a = attribute_of(o);
        style_keyframe* k = alloc_style_keyframe();
        // The new key takes the surface the block shows now, so edits or pasted styles must be in
        // place before recording. The key is handed to the block and not freed here.
        if (a) k->surface = a->surface;
        k->time = cell;
        send_message(o, kMsgBlockAddStyleKeyframe, nullptr, k);
      }
      text_block_set_assign_vector(0);
      break;
    }
    case kKindLights:
      add_light_keyframes();
      break;
    case kKindBackground:
      record_bg_keyframe(cell);
      break;
    case kKindWarp:
      // A toggled Warp records nothing while the mesh is off, which is why the set actions switch
      // it on beforehand.
      if (inq_warp_mesh_on())
        insert_warp_keyframe(keyframer_warp_keyframe_head(), keyframer_get_warp_mesh_state(), cell);
      break;
    default:
      break;
  }
}

int closed_path_refuses_time(int cell) {
  // With Motion off no block's path is changed, so any cell is acceptable. Otherwise one selected
  // block that refuses the cell is enough to refuse it for all.
  if (!toggled(kKindMotion)) return 0;
  set* s = blocks();
  for (object* o = s ? s->live : nullptr; o; o = o->next)
    if (selected(o) && text_block_invalid_new_key_time(reinterpret_cast<text_block*>(o), cell)) return 1;
  return 0;
}

void add_camera_keyframe(master_keyframe* key) {
  object* c = camera_object();
  if (!key || !c) return;
  camera_keyframe* ck = alloc_camera_keyframe();
  ck->frame = key->cell;
  // New camera keys start with automatic speed. The position and window come from the master key's
  // snapshot, not from the camera as it stands now.
  ck->auto_speed = 1;
  ck->position = key->position;
  std::memcpy(ck->window, key->window, sizeof ck->window);
  send_message(c, kMsgAddKeyframe, nullptr, ck);
  if (get_curr_keyframe_object() == c) refresh_auto_speed(c, key->cell);
}

// Only the edited objects' keys move: a key of an unselected block stays
// where it is, as the master keyframes were planned around it.
void reset_keyframe_type(int type, const int cells[2]) {
  if (type < 0 || type >= kKindCount || !toggled(type) || !cells) return;
  // The pair is the old cell followed by the new one, copied because the messages take a pointer
  // to data that is not const.
  int pair[2] = {cells[0], cells[1]};
  set* s = blocks();
  switch (type) {
    case kKindCamera:
      if (object* c = camera_object()) send_message(c, kMsgResetKeyframe, nullptr, pair);
      break;
    case kKindMotion:
    case kKindStyle: {
      const int code = type == kKindMotion ? static_cast<int>(kMsgResetKeyframe)
                                            : static_cast<int>(kMsgBlockChangeTimeStyleKeyframe);
      for (object* o = s ? s->live : nullptr; o; o = o->next)
        if (selected(o)) send_message(o, code, nullptr, pair);
      break;
    }
    case kKindLights:
      change_lights_time(pair);
      break;
    case kKindBackground:
      // The background's keys are style keys on a text block of the titler's, so they move by the
      // same message as a block's style keys.
      if (text_block* b = titler_background_text_block(state().t))
        send_message(&b->base.base.header, kMsgBlockChangeTimeStyleKeyframe, nullptr, pair);
      break;
    case kKindWarp:
      reset_warp_keyframe_time(pair);
      break;
    default:
      break;
  }
}

// ---- copy buffer ----

void zero_keyframe_copy_lists() {
  // The arrays stay allocated for the next copy; only the counts say which entries are valid.
  copies.motion_count = 0;
  copies.style_count = 0;
}

void free_keyframe_copy_lists() {
  // Frees the arrays themselves, not the agents and camera they name, which belong elsewhere.
  free_dynamic_array(copies.motion);
  free_dynamic_array(copies.style);
  copies.motion = copies.style = nullptr;
  copies.motion_count = copies.style_count = 0;
}

// A pool slot freed here may hold the next block or agent: no entry may
// name it afterwards.
void forget_copied_object(object* o) {
  if (!o) return;
  camera* c = state().cam;
  auto names_other = [o, c](void* e) {
    // The order of the tests matters: the object itself goes first, which also covers a camera
    // being forgotten, and the camera is accepted before the cast, since it is not a demon.
    if (e == o) return false;
    if (e == c) return true;
    return block_of_agent(static_cast<demon*>(e)) != reinterpret_cast<text_block*>(o);
  };
  prune(copies.motion, &copies.motion_count, names_other);
  prune(copies.style, &copies.style_count, names_other);
}

// ---- actions ----

void keyframer_set_keyframe() {
  // The camera snapshot is taken before any kind is moved, so a Camera key records the view as the
  // operator left it.
  master_keyframe* key = snapshot_master_keyframe();
  insert_master_keyframe(key);
  anim().current = key;
  anim().current_cell = key->cell;
  for (int type = 0; type < kKindCount; ++type) {
    // Every toggled kind records and every other kind follows the cell, so afterwards the scene
    // matches the time line apart from what was just keyed.
    if (toggled(type))
      record_keyframe_type(type, key);
    else
      bring_type_to_cell(type, key->cell);
  }
  keyframer_update_key_label();
  destroy_keyframer_tangent_agents(1);
  keyframer_update_time_widgets(0);
}

void keyframer_set_motion_keyframe() {
  master_keyframe* key = snapshot_master_keyframe();
  const int cell = key->cell;
  // Unlike keyframer_set_keyframe, this ignores the edit toggles: the master key goes in together
  // with a camera key, and the selected blocks get motion keys.
  insert_master_keyframe_with_camera_key(key);
  demon* group = keyframer_agent_group();
  for (demon* d = group ? group->first_kid : nullptr; d; d = d->next_sibling) {
    text_block* b = block_of_agent(d);
    if (b && selected(&b->base.base.header)) agent_message(d, kMsgAgentAddKeyframe, cell);
  }
  refresh_auto_speed(get_curr_keyframe_object(), cell);
  anim().current = key;
  anim().current_cell = cell;
  keyframer_interpolate_warp_mesh(cell);
  titler_interpolate_lights(cell);
  keyframer_update_key_label();
  destroy_keyframer_tangent_agents(1);
  keyframer_update_time_widgets(0);
}

void keyframe_edit_set() {
  if (!keyframe_data_selected()) {
    message(kNeedDataMessage);
    return;
  }
  if (toggled(kKindWarp)) make_warp_active();
  const bool background = toggled(kKindBackground), style = toggled(kKindStyle);
  hold_recording(background, style);
  // From here the action has three ways to stop: a refused time, a closed path and a refused
  // overwrite. Each must release the flags, and those that come after hiding the agents must also
  // show them again. The cell chosen here stays current even if the overwrite is refused.
  if (!ask_new_time("New Keyframe Time", 0)) {
    release_recording(background, style);
    return;
  }
  animation_info& a = anim();
  const int cell = a.current_cell;
  a.current = master_keyframe_for_cell(cell);
  const int visible = keyframer_get_window_visibility();
  keyframer_set_window_visibility(0);
  keyframer_set_image_time(cell, 0);
  keyframer_update_time_widgets(0);
  if (closed_path_refuses_time(cell)) {
    message(kClosedPathMessage);
    release_recording(background, style);
    keyframer_set_window_visibility(visible);
    return;
  }
  const std::string question = overwrite_keyframe_question(cell);
  if (!question.empty()) {
    keyframer_set_window_visibility(visible);
    // Shows the operator the scene at the new cell with the edits still held, so that the question
    // can be judged by what is visible. Without a question this is skipped, as
    // keyframer_set_keyframe brings the other kinds to the cell itself.
    update_all_but_edited(cell);
    if (!ask_question(question.c_str())) {
      release_recording(background, style);
      return;
    }
  }
  keyframer_set_window_visibility(0);
  keyframer_set_keyframe();
  keyframer_set_window_visibility(visible);
  release_recording(background, style);
  keyframer_update_draw();
}

void keyframe_edit_delete() {
  animation_info& a = anim();
  const int cell = a.current_cell;
  const bool style_on = toggled(kKindStyle), motion_on = toggled(kKindMotion);
  bool any_edited = false;
  // Stops at the first edited kind with a key here; the deletion loop asks again for each kind.
  for (int type = 0; type < kKindCount && !any_edited; ++type) any_edited = edited_keyframe_at_cell(type, cell);
  if (!any_edited) {
    if ((style_on || motion_on) && !block_keyed(kMsgBlockGetOnStyleKeyframe, cell, kSelectedBlocks))
      message("Must be at style or motion keyframe of selected text block to delete.");
    else
      message("Must be at keyframe of selected keyframe type to delete.");
    return;
  }
  if (!ask_question("Confirm to delete keyframe.")) return;

  const int visible = keyframer_get_window_visibility();
  keyframer_set_window_visibility(0);
  object* current_object = get_curr_keyframe_object();
  // Asked before the deletion, because afterwards the block would no longer answer that it has a
  // key at the cell.
  const bool current_block_keyed = motion_on && state().motion_paths_shown && is_text_block(current_object) &&
                                   answers(current_object, kMsgGetOnKeyframe, cell);
  // Keys outside the edit selection keep the master key alive. If a selected block's motion key at
  // cell 30 is deleted while an unselected block is also keyed there, the master key at 30 stays.
  const bool others = any_other_keyframe_at_cell(cell);
  bool motion_deleted = false;
  for (int type = 0; type < kKindCount; ++type) {
    if (!edited_keyframe_at_cell(type, cell)) continue;
    delete_edited_keyframes(type, cell);
    if (type == kKindMotion) motion_deleted = true;
  }
  if (current_block_keyed) update_keyframer_tangent_agents(nullptr, 1, 0);
  // The master keyframe that goes is the one at the cell, whichever key the
  // time line calls current.
  if (master_keyframe* gone = others ? nullptr : master_keyframe_at(cell)) {
    // Made current so that the move to a neighbour starts from the key that is going. The next key
    // is preferred, then the previous one.
    a.current = gone;
    if (gone->next) {
      goto_next_master_keyframe();
    } else if (gone->prev) {
      goto_previous_master_keyframe();
    } else {
      set_key_time_field(a.current_cell);
      // The last key is going, so the time line is emptied before the key is deleted;
      // keyframer_show_time then gets a null key and only redraws.
      a.first = a.current = nullptr;
    }
    // Comes after the move, so that anim().current no longer points at the key when it is deleted.
    delete_master_keyframe(gone);
  }
  keyframer_show_time(a.current, a.current_cell, 0, 0);
  keyframer_update_key_label();
  if (motion_deleted) destroy_keyframer_tangent_agents(1);
  keyframer_set_window_visibility(visible);
  keyframer_update_time_widgets(0);
}

void keyframe_edit_copy() {
  if (!copies.motion) copies.motion = create_dynamic_array(10);
  if (!copies.style) copies.style = create_dynamic_array(10);
  // Both lists start again for every copy, so entries from an earlier selection do not mix with
  // the new ones, even for kinds that are off this time.
  zero_keyframe_copy_lists();
  copies.copied = 0;
  for (int type = 0; type < kKindCount; ++type)
    if (toggled(type) && copy_keyframe_type(type)) copies.copied = 1;
  if (!copies.copied) message("No keyframe data copied.");
}

void keyframe_edit_paste() {
  bool active[kKindCount];
  bool any = false;
  for (int type = 0; type < kKindCount; ++type) {
    // A kind takes part only if its toggle is on and it has something to paste. The check also
    // prunes the lists that the later steps walk.
    active[type] = toggled(type) && paste_keyframe_type_ready(type);
    any = any || active[type];
  }
  const bool background = active[kKindBackground], style = active[kKindStyle];
  hold_recording(background, style);
  if (!any) {
    message("No data to paste for selected keyframe types,\nor no text block selected.");
    release_recording(background, style);
    return;
  }
  if (!ask_new_time("New Keyframe Time", 0)) {
    release_recording(background, style);
    return;
  }
  animation_info& a = anim();
  const int cell = a.current_cell;
  if (active[kKindMotion] && closed_path_refuses_time(cell)) {
    message(kClosedPathMessage);
    release_recording(background, style);
    return;
  }
  a.current = master_keyframe_for_cell(cell);
  const int visible = keyframer_get_window_visibility();
  keyframer_set_window_visibility(0);
  keyframer_update_time_widgets(0);
  const std::string question = overwrite_keyframe_question(cell);
  if (!question.empty()) {
    keyframer_set_window_visibility(visible);
    update_all_but_edited(cell);
    if (background) titler_set_recording_bg_keyframe(0);
    if (!ask_question(question.c_str())) {
      release_recording(background, style);
      return;
    }
  }
  // The data goes onto the objects first; keyframer_set_keyframe then records it from them as
  // ordinary keys.
  for (int type = 0; type < kKindCount; ++type)
    if (active[type]) paste_keyframe_type(type);
  // Both lists deselect before either selects. With motion copied from A and style from B, the
  // first pass drops B and the second drops A; selecting afterwards brings back both. Selecting A
  // straight after the motion pass would lose it again in the style pass.
  if (active[kKindMotion]) deselect_agents_not_in(copies.motion, copies.motion_count);
  if (active[kKindStyle]) deselect_agents_not_in(copies.style, copies.style_count);
  if (active[kKindMotion]) select_listed_blocks(copies.motion, copies.motion_count);
  if (active[kKindStyle]) select_listed_blocks(copies.style, copies.style_count);

  // Needs the copied blocks selected, since motion and style keys are recorded for selected blocks
  // only. It records by toggle, so a toggled kind that had nothing to paste is keyed as well.
  keyframer_set_keyframe();
  if (background) titler_set_recording_bg_keyframe(0);
  if (active[kKindLights]) deselect_copied_lights();
  if (style) state().style_parts_held = 0;
  keyframer_set_image_time(a.current_cell, 0);
  keyframer_show_time(a.current, a.current_cell, 0, 0);
  keyframer_update_key_label();
  keyframer_set_window_visibility(visible);
  keyframer_update_time_widgets(0);
}

void keyframe_edit_set_time() {
  if (!keyframe_data_selected()) {
    message(kNeedDataMessage);
    return;
  }
  if (toggled(kKindWarp)) make_warp_active();
  animation_info& a = anim();
  if (!a.first || !a.current) {
    message("No keyframe to set time");
    return;
  }
  // The time line must stand exactly on the current key; being between two keys is refused.
  if (a.current_cell != a.current->cell) {
    message("Need to be at keyframe to set its time.");
    return;
  }
  const int old_cell = a.current_cell;
  // Worked out before the dialog, which overwrites current_cell with the new time.
  const bool shared = any_other_keyframe_at_cell(old_cell);
  if (overwrite_keyframe_question(old_cell).empty()) {
    message("Need to be at keyframe of selected type or selected text block to set its time.");
    return;
  }
  const bool background = toggled(kKindBackground), style = toggled(kKindStyle);
  hold_recording(background, style);
  if (!ask_new_time("New Keyframe Time", 0)) {
    release_recording(background, style);
    return;
  }
  if (closed_path_refuses_time(a.current_cell)) {
    message(kClosedPathMessage);
    release_recording(background, style);
    return;
  }
  const std::string question = overwrite_keyframe_question(a.current_cell);
  if (!question.empty()) {
    update_all_but_edited(a.current_cell);
    if (!ask_question(question.c_str())) {
      release_recording(background, style);
      return;
    }
  }
  const int new_cell = a.current_cell;
  const bool occupied = any_other_keyframe_at_cell(new_cell);
  // If other objects are keyed at the old cell, their master key must stay, so a copy makes the
  // move. With an edited camera key and an unedited style key at 10, moving to 25 leaves the
  // master key at 10 and puts a copy at 25.
  master_keyframe* moved = shared ? copy_master_keyframe(a.current, new_cell) : a.current;
  master_keyframe* existing = master_keyframe_at(new_cell);
  // Happens only when an unshared key is given the cell it already has; there is nothing to move.
  if (existing == moved) {
    release_recording(background, style);
    return;
  }
  if (existing) {
    if (!occupied)
      for (int type = 0; type < kKindCount; ++type)
        if (edited_keyframe_at_cell(type, new_cell)) delete_edited_keyframes(type, new_cell);
    // The key at the new cell gives its place to the moved one.
    unlink_master_keyframe(existing);
    // Cleared so that current does not point at freed memory; it is set to the moved key further
    // on.
    if (a.current == existing) a.current = nullptr;
    std::free(existing);
  }
  // The list is ordered by cell, so the key comes out before its cell changes and is linked again
  // at its new place. A copy was never in the list and has nothing to unlink.
  if (!shared) unlink_master_keyframe(moved);
  moved->cell = new_cell;
  link_master_keyframe(moved);

  const int cells[2] = {old_cell, new_cell};
  // The master key is in place; now the objects' own keys follow. reset_keyframe_type checks the
  // toggle itself, so kinds outside the edit are passed over.
  for (int type = 0; type < kKindCount; ++type) reset_keyframe_type(type, cells);
  a.current = moved;
  keyframer_set_image_time(new_cell, 0);
  if (widgets().show_time_slider) widgets().show_time_slider(time_slider_value(a.current_cell));
  if (widgets().show_key_time) widgets().show_key_time(a.current_cell);
  // Has to precede the label, which prints the index: the move may have changed the order, and a
  // copy still carries its original's number.
  renumber_keyframes();
  keyframer_update_key_label();
  destroy_keyframer_tangent_agents(1);
  keyframer_update_time_widgets(0);
  keyframer_show_time(moved, new_cell, 0, 0);
  release_recording(background, style);
}

}  // namespace orvane::keyframing
