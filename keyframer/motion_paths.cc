// Motion paths in the edit window: whether they are shown, the handles on
// the current block's path, the orientation modes, and the path buttons
// (reverse, copy, paste, open, close).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/dynamic_array.h"
#include "core/event.h"
#include "core/gl.h"
#include "core/object.h"
#include "core/smpte.h"
#include "keyframer/helpers.h"
#include "keyframer/go_to_time.h"
#include "keyframer/keyframe_ops.h"
#include "keyframer/panel.h"
#include "keyframer/warp_keys.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/container.h"
#include "scene/generic_agent.h"
#include "scene/view_demon.h"
#include "text/block_agent.h"
#include "text/motion_keyframe.h"
#include "text/motion_path.h"
#include "text/path_handles.h"
#include "text/text_block.h"
#include "titler/tools/background.h"
#include "titler/tools/light_keys.h"
#include "titler/tools/lights_panel.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::keyframing {

namespace {

// The handles now in the edit view and the placement they were last marked for. The tangent pair
// belongs to one key time, while points holds one origin handle per path key, and entries from
// point_count on carry no meaning. last_cell and last_object let update_keyframer_tangent_agents
// tell a move to another key or block from a refresh in place.
struct path_handles {
  generic_agent* in_tangent;   // kind 0, the first tangent of the key's record
  generic_agent* out_tangent;  // kind 1
  void** points;               // origin handles
  int32_t point_count;
  int32_t last_cell;
  object* last_object;
};
path_handles handles = {nullptr, nullptr, nullptr, 0, -1, nullptr};

// The copied path, in path order, and the block it came from (null once
// that block is gone).
object_keyframe* copied_keys = nullptr;
// Held for comparison by address: paste reads through it after finding it in the live block list
// and not before.
object* copy_source = nullptr;

// ---- small helpers ----

text_block* current_block() {
  // A camera gives null just as no current object does, so one null test in the callers covers
  // both.
  object* o = panel().current_object;
  return is_text_block(o) ? reinterpret_cast<text_block*>(o) : nullptr;
}

object* object_of(text_block* b) { return &b->base.base.header; }

void draw(demon* d) {
  if (d) send_message(d, kMsgDraw);
}

// The key time dialog on *cell: 1 accepted, 0 cancelled.
int ask_time(const char* prompt, int* cell) {
  // A hook works on *cell directly. The built-in dialog talks through the current cell instead, so
  // the value is put there first and read back afterwards, also on cancel. On that route the
  // current cell stays moved, which is why keyframer_motion_path_close restores it.
  if (widgets().ask_keyframe_time) return widgets().ask_keyframe_time(prompt, cell, 0);
  anim().current_cell = *cell;
  const int answer = ask_keyframe_time(prompt, 0);
  *cell = anim().current_cell;
  return answer;
}

// The switch reads 255 for an open path and 0 for a closed one; the open and close buttons use
// this to set it back when they refuse.
void show_close_button(int open) {
  if (toggleswitch* t = panel().close_path) {
    t->state = static_cast<int16_t>(open ? 255 : 0);
    draw(t);
  }
}

// Callers start with last = 0 and open = 1, so a path whose state is not filled in counts as open.
void path_open_state(text_block* b, int32_t* last, int32_t* open) {
  send_message(object_of(b), kMsgBlockGetMotionPathOpen, last, open);
}

// Climbs the class chain, so subclasses count too. A null demon starts with a null class and gives
// false.
bool is_generic_agent(const demon* d) {
  for (const object_class* c = d ? d->cls : nullptr; c; c = c->superclass)
    if (c == Generic_Agent_Class) return true;
  return false;
}

// Asks each agent that carries block data which object it stands for and compares that with the
// block. Null means the block has no agent, and then no handles can be made for it.
generic_agent* agent_of_block(text_block* b) {
  demon* group = keyframer_agent_group();
  for (demon* d = group ? group->first_kid : nullptr; d; d = d->next_sibling) {
    if (!block_agent_data_of(d)) continue;
    object* target = nullptr;
    send_message(d, kMsgAgentGetObject, nullptr, &target);
    if (target == object_of(b)) return static_cast<generic_agent*>(d);
  }
  return nullptr;
}

// Handles are agents of the edit view, which others may destroy too (the
// view with its kids): only a handle still live in its set is destroyed.
bool live_handle(const generic_agent* a) {
  // The address is compared before anything is read through it, since the handle may already have
  // been destroyed elsewhere.
  if (!a || !Tangent_Agent_Set) return false;
  for (object* o = Tangent_Agent_Set->live; o; o = o->next)
    if (o == a) return path_handle_data_of(a) != nullptr;
  return false;
}

// Takes the holder by reference so that it ends null whether or not the handle was still live. For
// a handle kept in the array the holder is a local copy, and the slot has to be cleared
// separately.
void destroy_handle(generic_agent*& a) {
  if (live_handle(a)) send_message(a, kMsgDestroy);
  a = nullptr;
}

generic_agent* point_handle(int i) { return static_cast<generic_agent*>(read_dynamic_array(handles.points, i)); }

// The tangent handle that the origin handle at the cell drags along.
void pair_point_handle(generic_agent* h, int cell, generic_agent* newest) {
  // A handle at another time gets null, which undoes a link left from the previous placement. With
  // handles at 0, 20 and 40 and cell 20, the one at 20 is paired and the other two are released.
  if (path_handle_data* d = path_handle_data_of(h)) set_other_tangent_agent(h, d->key_time == cell ? newest : nullptr);
}

// Selection is kept on the handle's target, not on the handle agent itself.
void set_selected(generic_agent* h, int on) {
  if (h && h->target) send_message(h->target, kMsgSetSelected, nullptr, int_word(on));
}

// ---- the time line ----

// Something of any kind is keyed at the cell.
bool keyed_at(int cell) {
  // A false result lets remove_unkeyed_master_keyframes delete the time line entry at this cell,
  // so a further kind of key has to be tested here as well.
  if (state().cam && answers(reinterpret_cast<object*>(state().cam), kMsgGetOnKeyframe, cell)) return true;
  if (set* s = blocks())
    for (object* o = s->live; o; o = o->next)
      if (answers(o, kMsgGetOnKeyframe, cell) || answers(o, kMsgBlockGetOnStyleKeyframe, cell)) return true;
  return at_lights_keyframe(cell) || at_background_keyframe(cell) || at_warp_keyframe(cell);
}

// The current key moves off a key that is about to go.
void leave_key(master_keyframe* key) {
  // Prefers the next key and falls back on the previous one. It has to run while the key is still
  // linked, because it reads both neighbours.
  animation_info& a = anim();
  if (key->next)
    goto_next_master_keyframe();
  else if (key->prev)
    goto_previous_master_keyframe();
  // Walking from a current cell away from the key can land on the key
  // itself, which must not stay current once it is freed.
  if (a.current == key && (key->next || key->prev)) {
    // The neighbour is made current by hand here, so the key, the cell and the image time have to
    // be set together.
    master_keyframe* to = key->next ? key->next : key->prev;
    a.current = to;
    a.current_cell = to->cell;
    keyframer_set_image_time(to->cell, 0);
  }
  // From here on the key is the sole one, and the time returns to 0, through the time field when
  // there is one.
  if (key->next || key->prev) return;
  int zero = 0;
  if (demon* field = widgets().key_time_field) {
    send_message(field, kMsgSetValue, nullptr, &zero);
  } else {
    a.current_cell = 0;
    if (widgets().show_key_time) widgets().show_key_time(0);
  }
  // The list is emptied here, but the caller still holds the key and deletes it next.
  a.first = a.current = nullptr;
}

void remove_unkeyed_master_keyframes() {
  for (master_keyframe* k = anim().first; k;) {
    // The successor is read first, because k is gone after the delete. leave_key likewise comes
    // before the delete, so the current key never points at a removed one.
    master_keyframe* next = k->next;
    if (!keyed_at(k->cell)) {
      if (k == anim().current) leave_key(k);
      delete_master_keyframe(k);
    }
    k = next;
  }
}

// A time line with keys always has a current key.
void settle_current_key() {
  // Pasting into an empty time line, for instance, can add keys without making one current. An
  // empty time line keeps its null.
  if (!anim().current && anim().first) anim().current = master_keyframe_for_cell(anim().current_cell);
}

// A master keyframe at the cell carrying the camera as it stands there. The
// camera is put back before the key goes in: restoring its record after the
// camera key went into its list would drop that key again.
master_keyframe* camera_snapshot_key(int cell) {
  // Null means the key itself could not be allocated. Without a camera, or without memory for the
  // saved copy, the key still comes back with its cell filled in but no camera values, and the
  // callers insert it all the same.
  master_keyframe* key = alloc_master_keyframe();
  if (!key) return nullptr;
  key->cell = cell;
  camera* c = state().cam;
  if (!c) return key;
  camera* saved = static_cast<camera*>(std::malloc(sizeof(camera)));
  if (!saved) return key;
  std::memcpy(static_cast<void*>(saved), c, sizeof(camera));
  // Only an animated camera is moved to the cell's time; otherwise the snapshot takes the view as
  // it is now. The interpolation writes into the live camera, hence the byte copy before it and
  // the restore after the three queries.
  if (state().camera_animation) {
    double t = cell;
    send_message(&c->base.header, kMsgInterpolateKeyframe, nullptr, &t);
  }
  send_message(&c->base.header, kMsgCameraGetWindow, nullptr, key->window);
  send_message(&c->base.header, kMsgGetOrientation, nullptr, key->orientation);
  send_message(&c->base.header, kMsgGetPosition, nullptr, &key->position);
  std::memcpy(static_cast<void*>(c), saved, sizeof(camera));
  std::free(saved);
  return key;
}

// Forces a rebuild, since keys have been added, removed or moved and the origin handles standing
// there may no longer match them.
void refresh_after_path_change() {
  update_keyframer_tangent_agents(nullptr, 1, 1);
  keyframer_update_key_label();
  update_object_geometry_data();
}

void free_copied_keys() {
  // The head moves on before the key is freed, and the loop ends with copied_keys null, which the
  // next copy needs when it links its first key.
  while (object_keyframe* k = copied_keys) {
    copied_keys = k->next;
    std::free(k);
  }
}

// One function without arguments per mode, because the entries of orientation_mode_functions take
// none.
void set_mode_0() { set_orientation_mode(0); }
void set_mode_1() { set_orientation_mode(1); }
void set_mode_2() { set_orientation_mode(2); }
void set_mode_3() { set_orientation_mode(3); }
void set_mode_4() { set_orientation_mode(4); }
void set_mode_5() { set_orientation_mode(5); }
void set_mode_6() { set_orientation_mode(6); }
void set_mode_7() { set_orientation_mode(7); }
void set_mode_8() { set_orientation_mode(8); }
void set_mode_9() { set_orientation_mode(9); }
void set_mode_10() { set_orientation_mode(10); }
void set_mode_11() { set_orientation_mode(11); }
void set_mode_12() { set_orientation_mode(12); }
void set_mode_13() { set_orientation_mode(13); }
void set_mode_14() { set_orientation_mode(14); }
void set_mode_15() { set_orientation_mode(15); }

}  // namespace

// Indexed by mode, in the same order as orientation_mode_functions: entry 5, "Bottom leads", goes
// with set_mode_5. show_orientation_label accepts 0 to 15 on the strength of these 16 entries.
const char* const orientation_mode_labels[16] = {
    "Interpolate",        "Interpolate Angles",   "Right leads",          "Top leads",
    "Left leads",         "Bottom leads",         "Right leads best up",  "Top leads best up",
    "Left leads best up", "Bottom leads best up", "Letters follow right", "Letters follow left",
    "Right look at",      "Top look at",          "Left look at",         "Bottom look at"};
void (*const orientation_mode_functions[16])() = {set_mode_0,  set_mode_1,  set_mode_2,  set_mode_3,
                                                  set_mode_4,  set_mode_5,  set_mode_6,  set_mode_7,
                                                  set_mode_8,  set_mode_9,  set_mode_10, set_mode_11,
                                                  set_mode_12, set_mode_13, set_mode_14, set_mode_15};

// ---- shown or hidden ----

void get_keyframer_motion_path_on_off(int* on) {
  if (on) *on = state().motion_paths_shown;
}

void keyframer_motion_path_on() {
  // Set before the call, because set_motion_paths_shown does not write this flag, yet the handle
  // update it sets off tests it.
  state().motion_paths_shown = 255;
  set_motion_paths_shown(255);
}

void keyframer_motion_path_off() {
  state().motion_paths_shown = 0;
  set_motion_paths_shown(0);
}

void set_motion_paths_shown(int on) {
  const int16_t flag = static_cast<int16_t>(on ? 255 : 0);
  if (toggleswitch* s = panel().motion_path_switch) {
    s->state = flag;
    draw(s);
  }
  // The tangent display follows the path display, so showing the paths also overrides an earlier
  // keyframer_tangent_display_off.
  state().tangent_display = flag;
  demon* group = keyframer_agent_group();
  // The whole group receives code 89 before any agent receives 90. Both events carry the same
  // flag.
  for (int code : {89, 90})
    for (demon* d = group ? group->first_kid : nullptr; d; d = d->next_sibling) {
      if (!is_generic_agent(d)) continue;
      event e = {};
      e.code = code;
      e.value = flag;
      send_message(d, code, nullptr, &e);
    }
  object* current = panel().current_object;
  // Cleared so that update_object_keyframe_data sees a different object, makes it current again
  // and rebuilds its handles. With the old value in place it would keep the origin handles. When
  // paths are being hidden, that rebuild is what removes them.
  panel().current_object = nullptr;
  update_object_keyframe_data(current, 0);
  update_lights_data();
  redraw_edit_window();
}

// Records the choice and nothing more; handles appear or go at the next update.
void keyframer_tangent_display_on() { state().tangent_display = 255; }
void keyframer_tangent_display_off() { state().tangent_display = 0; }

// ---- orientation modes ----

void set_orientation_mode(int mode) {
  object* o = panel().current_object;
  if (o && !is_camera(o) && state().motion_paths_shown) {
    // The angle can be typed in modes 0 and 1 alone. update_object_geometry_data applies the same
    // rule when it refreshes the fields.
    if (demon* angle = panel().numeric_fields[2]) {
      setEnabledWidget(angle, mode == 0 || mode == 1);
      draw(angle);
    }
    send_message(o, kMsgBlockSetMotionPathOriMode, nullptr, int_word(mode));
  } else {
    message("Must pick text block with motion path on\nin order to set orientation mode.");
  }
  state().orientation_mode = mode;
}

// Returns 1 with *point filled in, or 0 with it untouched. A block cannot look at itself, so the
// current object is refused when it is the asking block.
int keyframer_get_look_at(object3d* block, vector* point) {
  object* o = panel().current_object;
  if (!o || !point || (block && o == &block->header)) return 0;
  // With camera animation on, the object is first brought to the current cell, so the point
  // belongs to that time. It is not put back afterwards.
  if (state().camera_animation) {
    double t = anim().current_cell;
    send_message(o, kMsgInterpolateKeyframe, nullptr, &t);
  }
  if (is_camera(o)) {
    send_message(o, kMsgGetPosition, nullptr, point);
    return 1;
  }
  if (!is_text_block(o)) return 0;
  *point = block_centre(reinterpret_cast<text_block*>(o));
  return 1;
}

// ---- handles ----

void destroy_keyframer_tangent_agents(int all) {
  destroy_handle(handles.in_tangent);
  destroy_handle(handles.out_tangent);
  // Without all, the origin handles stay and just the tangent pair goes.
  if (!all || !handles.points) return;
  for (int i = 0; i < handles.point_count; ++i) {
    generic_agent* h = point_handle(i);
    destroy_handle(h);
    // h is a copy of the slot, so the slot itself is cleared here. The array is kept for reuse,
    // and the zero count makes the next update build origin handles again.
    write_dynamic_array(&handles.points, i, nullptr);
  }
  handles.point_count = 0;
}

void destroy_keyframer_tangent_agents_time(int cell) {
  // Other times leave the tangents alone. The origin handles stay in either case.
  if (cell != anim().current_cell) return;
  destroy_handle(handles.in_tangent);
  destroy_handle(handles.out_tangent);
}

// Tangent handles are remade on each call; origin handles are costlier to lose, as they carry the
// operator's selection. Given a handle, the tangents go to that handle's key and the origins stay.
// With rebuild, the origins are remade too. With neither, they stay and are paired with the new
// tangents.
void update_keyframer_tangent_agents(demon* handle, int rebuild, int redraw) {
  int t = anim().current_cell;
  destroy_handle(handles.in_tangent);
  destroy_handle(handles.out_tangent);
  if (handle) {
    if (path_handle_data* d = path_handle_data_of(handle)) t = d->key_time;
    // A rebuild would destroy the very handle the caller passed in.
    rebuild = 0;
  } else if (rebuild) {
    destroy_keyframer_tangent_agents(1);
  }
  // With no origin handles standing there is nothing to keep, so this overrides the 0 set for a
  // given handle as well.
  if (handles.point_count == 0) rebuild = 1;

  text_block* b = current_block();
  // The old tangents are already gone at this point, so a hidden path or a camera ends up without
  // them.
  if (!b || !state().motion_paths_shown || !state().tangent_display) {
    if (redraw) redraw_edit_window();
    return;
  }
  generic_agent* owner = agent_of_block(b);
  if (!owner) return;
  const int variant = inq_special_key() & 1;

  path_key_tangents r = {};
  r.time = t;
  send_message(object_of(b), kMsgBlockGetMotionPathTangents, nullptr, &r);
  // The names cross over: in_tangent holds the leaving handle, made from r.out_tangent, and
  // out_tangent holds the arriving one.
  if (r.has_out) handles.in_tangent = add_path_tangent_agent(owner, kLeavingTangent, variant, t, &r.point, &r.out_tangent);
  int32_t last = 0, open = 1;
  path_open_state(b, &last, &open);
  if (r.has_in) handles.out_tangent = add_path_tangent_agent(owner, kArrivingTangent, variant, t, &r.point, &r.in_tangent);
  // The arriving tangent when there is one, otherwise the leaving one. Null when the key has
  // neither, which unpairs the origin handles.
  generic_agent* newest = handles.out_tangent ? handles.out_tangent : handles.in_tangent;

  if (!handles.points) handles.points = create_dynamic_array(10);
  if (rebuild) {
    const vector none = {0, 0, 0};
    vector p;
    int cell = 0;
    // For a closed path with keys at 0, 20 and 40, last is 40 and handles are made for 0 and 20.
    // An open path gets one at 40 too.
    for (int more = get_first_key_block(b, &p, &cell); more; more = get_next_key_block(b, &p, &cell)) {
      // A closed path's last key repeats its first.
      if (!open && cell == last) break;
      generic_agent* h = add_path_tangent_agent(owner, kOriginHandle, variant, cell, &p, &none);
      if (!h) continue;
      // A handle that could not be stored is destroyed at once, since
      // destroy_keyframer_tangent_agents finds origin handles through the array alone.
      if (write_dynamic_array(&handles.points, handles.point_count, h) != 0) {
        send_message(h, kMsgDestroy);
        continue;
      }
      // Raised only after a successful store, so the slots below the count are filled without
      // gaps.
      ++handles.point_count;
      pair_point_handle(h, t, newest);
    }
  } else {
    for (int i = 0; i < handles.point_count; ++i) pair_point_handle(point_handle(i), t, newest);
  }

  // The operator's choice of origins stands while the placement does; new
  // origin handles have none, so they are marked too.
  const bool moved = t != handles.last_cell || object_of(b) != handles.last_object;
  if (moved) {
    handles.last_cell = t;
    handles.last_object = object_of(b);
  }
  // A plain refresh at cell 20 leaves the selection as it is; moving to cell 40 selects the origin
  // at 40 and clears the others. A call for a given handle does not touch the selection.
  if (!handle && (moved || rebuild))
    for (int i = 0; i < handles.point_count; ++i) {
      generic_agent* h = point_handle(i);
      path_handle_data* d = path_handle_data_of(h);
      set_selected(h, d && d->key_time == t ? 1 : 0);
    }
  // Linked in both directions, so either tangent can find its partner. A lone tangent gets no link
  // here.
  if (handles.in_tangent && handles.out_tangent) {
    set_other_tangent_agent(handles.in_tangent, handles.out_tangent);
    set_other_tangent_agent(handles.out_tangent, handles.in_tangent);
  }
  if (redraw) redraw_edit_window();
}

void forget_tangent_placement() {
  // These match no real placement, so the next update counts as a move and marks the origin
  // handles afresh.
  handles.last_cell = -1;
  handles.last_object = nullptr;
}

// The copied keys are kept when their source goes: paste still works, but without the offset and
// the source's path settings.
void forget_path_source(object* o) {
  if (!o) return;
  if (o == copy_source) copy_source = nullptr;
  if (o == handles.last_object) forget_tangent_placement();
}

// ---- the path buttons ----

void keyframer_motion_path_reverse() {
  if (text_block* b = current_block()) send_message(object_of(b), kMsgBlockReverseMotionPath);
  update_object_keyframe_data(panel().current_object, 1);
}

void keyframer_motion_path_copy() {
  // The camera's keys are not motion keys.
  text_block* b = current_block();
  // Leaving before the free keeps an earlier copy when the current object is not a text block.
  if (!b) return;
  free_copied_keys();
  copy_source = object_of(b);
  object_keyframe* tail = nullptr;
  for (auto* k = static_cast<object_keyframe*>(b->base.base.keyframes); k; k = k->next) {
    object_keyframe* c = alloc_object_keyframe();
    // Running out of memory leaves a shorter but properly ended list, because each key is linked
    // with a null next.
    if (!c) break;
    *c = *k;
    // The assignment above also copied the source's links, which must not lead back into the
    // block's own list.
    c->next = nullptr;
    c->prev = tail;
    (tail ? tail->next : copied_keys) = c;
    tail = c;
  }
}

void keyframer_motion_path_paste() {
  text_block* b = current_block();
  // Pasting a path onto the block it came from is refused, as is pasting with nothing copied.
  if (!b || object_of(b) == copy_source || !copied_keys) return;
  text_block* source = nullptr;
  if (set* s = blocks())
    for (object* o = s->live; o && copy_source; o = o->next)
      if (o == copy_source && is_text_block(o)) source = reinterpret_cast<text_block*>(o);

  vector d = {0, 0, 0};
  if (source) {
    text_block* saved = static_cast<text_block*>(std::malloc(sizeof(text_block)));
    // Nothing of the target has changed yet, so giving up here leaves its path whole.
    if (!saved) return;
    std::memcpy(static_cast<void*>(saved), source, sizeof(text_block));
    text_block_interpolate_geometry_keyframe(source, static_cast<float>(anim().current_cell));
    const vector from = block_centre(source), to = block_centre(b);
    // The offset between the two centres at the current cell. With the source at x = 10 and the
    // target at x = 30, the keys move by 20, so the pasted path passes through the target's
    // present place at this time.
    d = {to.x - from.x, to.y - from.y, to.z - from.z};
    const int32_t list = source->display_list;
    std::memcpy(static_cast<void*>(source), saved, sizeof(text_block));
    // Everything else in the source goes back to its saved value; the display list keeps the one
    // it had after the interpolation.
    source->display_list = list;
    std::free(saved);
  }

  text_block_free_motion_keyframes(b);
  // Without its source the path keeps the block's own three settings.
  if (source) {
    b->path_on = source->path_on;
    b->path_orientation_mode = source->path_orientation_mode;
    b->path_open = source->path_open;
  }
  object_keyframe* tail = nullptr;
  for (const object_keyframe* k = copied_keys; k; k = k->next) {
    object_keyframe* c = alloc_object_keyframe();
    if (!c) break;
    *c = *k;
    vector_add(&c->path_state.position, &d, &c->path_state.position);
    // Each key holds a path position and an object position, and both shift by the same offset to
    // stay in step.
    vector_add(&c->state.position, &d, &c->state.position);
    c->next = nullptr;
    c->prev = tail;
    (tail ? tail->next : reinterpret_cast<object_keyframe*&>(b->base.base.keyframes)) = c;
    tail = c;
  }
  // Runs once the list is complete and linked in its new place.
  text_block_set_interpolants(b);

  for (const object_keyframe* k = static_cast<object_keyframe*>(b->base.base.keyframes); k; k = k->next) {
    bool found = false;
    // Each motion key needs a master keyframe at its time, so cells without one get a camera
    // snapshot. A cell whose snapshot fails is passed over.
    for (master_keyframe* m = anim().first; m && !found; m = m->next) found = m->cell == k->time;
    if (found) continue;
    master_keyframe* m = camera_snapshot_key(k->time);
    if (!m) continue;
    insert_master_keyframe_with_camera_key(m);
    if (!anim().current && m->cell == anim().current_cell) anim().current = m;
  }
  // The block's former keys may have been all that stood at their cells.
  remove_unkeyed_master_keyframes();
  settle_current_key();
  refresh_after_path_change();
}

void keyframer_motion_path_open() {
  text_block* b = current_block();
  if (!b) {
    // Without a text block nothing can be opened, so the switch goes back to closed.
    show_close_button(0);
    return;
  }
  int32_t last = 0, open = 1;
  path_open_state(b, &last, &open);
  if (open) return;
  send_message(object_of(b), kMsgBlockSetMotionPathOpen, int_word(last), int_word(1));
  // The key at the end of the closed path may have been the last thing keyed at its cell.
  remove_unkeyed_master_keyframes();
  refresh_after_path_change();
}

void keyframer_motion_path_close() {
  text_block* b = current_block();
  if (!b) {
    show_close_button(255);
    return;
  }
  animation_info& a = anim();
  const int c0 = a.current_cell;
  int32_t last = 0, open = 1;
  path_open_state(b, &last, &open);
  if (!open) return;
  // Every way out before the key is made puts the cell back: the dialog
  // has moved it without the title following.
  auto give_up = [&] {
    a.current_cell = c0;
    show_close_button(255);
  };
  int n = a.current_cell;
  // Repeats until the time lies beyond the path's last key or the dialog is cancelled. With last =
  // 60, a typed 60 is refused and 61 is accepted. Each retry starts from the refused time.
  for (;;) {
    int cell = a.current_cell;
    if (!ask_time("New Keyframe Time", &cell)) {
      give_up();
      return;
    }
    a.current_cell = cell;
    if (cell > last) {
      n = cell;
      break;
    }
    char when[32], text[96];
    f_to_s(last, when, sizeof when);
    std::snprintf(text, sizeof text, "Time at end of path must be greater than %s.", when);
    message(text);
  }
  bool master_at_n = false;
  for (master_keyframe* m = a.first; m && !master_at_n; m = m->next) master_at_n = m->cell == n;
  // The question comes up only when the time line has a key there and this block is keyed on it.
  if (master_at_n && answers(object_of(b), kMsgGetOnKeyframe, n) && !ask_question("Overwrite existing keyframe? ")) {
    give_up();
    return;
  }
  send_message(object_of(b), kMsgBlockSetMotionPathOpen, int_word(n), int_word(0));
  // The block may decline to close, so its state is read again before any master keyframe is made.
  path_open_state(b, &last, &open);
  if (open) {
    give_up();
    message("There are not enough keyframes to close the path.");
    return;
  }
  master_keyframe* key = camera_snapshot_key(n);
  if (key) insert_master_keyframe_with_camera_key(key);
  // Restored before settle_current_key, which looks the key up by the current cell.
  a.current_cell = c0;
  settle_current_key();
  refresh_after_path_change();
  if (state().camera_animation && state().view) send_message(state().view, kMsgViewResetSliders);
}

}  // namespace orvane::keyframing
