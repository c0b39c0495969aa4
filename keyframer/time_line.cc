// The time line of master keyframes, the keyframer state and its queries.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/demon.h"
#include "core/event.h"
#include "core/gl.h"
#include "core/object.h"
#include "keyframer/helpers.h"
#include "keyframer/go_to_time.h"
#include "keyframer/keyframe_ops.h"
#include "keyframer/keyframer.h"
#include "titler/editor/render_panel_services.h"
#include "scene/camera.h"
#include "scene/view_demon.h"
#include "text/block_agent.h"
#include "text/style_keyframe.h"
#include "text/text_block.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_services.h"
#include "titler/tools/background.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::keyframing {

namespace {

// Keeps the sorted, doubly linked list of master keyframes and the current cell, and answers
// questions about time, mode, camera and window visibility. The shared data sits in two
// singletons, anim() and state(); init_keyframer_state resets both and supplies the camera, view
// and titler. Inserting, deleting or erasing keys calls renumber_keyframes, so indices, count and
// slider range follow the list. Moves through time set the current key and cell, then bring the
// images there through keyframer_set_image_time. Widget callbacks are optional and are tested
// before use.
keyframer_widgets installed_widgets = {};
demon* part_buttons[3] = {};

// Frees the list without telling the camera or the agents; erase_all_keyframes is the variant that
// also sends their delete messages.
void free_time_line() {
  for (master_keyframe* k = anim().first; k;) {
    // The link is read before the free, since k cannot be read afterwards.
    master_keyframe* next = k->next;
    std::free(k);
    k = next;
  }
  anim().first = anim().current = nullptr;
  anim().count = 0;
}

// Takes the pointer's address so it can be cleared: keyframer_camera_to_buffer allocates only when
// it finds null.
void drop_buffer(camera** buffer) {
  std::free(*buffer);
  *buffer = nullptr;
}

// Sends one event to the first agent with propagate set. Without a view or agents nothing is sent.
// The event is a local, so a receiver must not keep its address.
void send_agent_keyframe_message(int code, int cell) {
  demon* first = keyframer_first_agent();
  if (!first) return;
  event e = {};
  e.code = code;
  e.value = cell;
  e.propagate = 255;
  send_message(first, code, nullptr, &e);
}

// Height is scaled first and width is then derived from the new height, so the old width is
// discarded. Height 2 with scale 1.5 and aspect 1.6 gives height 3 and width 4.8; the other order
// would give width 3.2.
void resize_window(float* window, float scale, float aspect) {
  window[kWindowHeight] = window[kWindowHeight] * scale;
  window[kWindowWidth] = window[kWindowHeight] * aspect;
}

// Null without a camera, which makes the loops over camera keys below run zero times.
camera_keyframe* camera_keys() {
  camera* c = state().cam;
  return c ? static_cast<camera_keyframe*>(c->base.keyframes) : nullptr;
}

}  // namespace

// Hands back the previous set so that a caller can reinstall it later.
keyframer_widgets install_keyframer_widgets(const keyframer_widgets& w) {
  keyframer_widgets previous = installed_widgets;
  installed_widgets = w;
  return previous;
}
const keyframer_widgets& widgets() { return installed_widgets; }

// A function-local static is built on the first call, so it is ready even for code that runs
// during static initialisation.
animation_info& anim() {
  static animation_info info = {};
  return info;
}
keyframer_state& state() {
  static keyframer_state s = {};
  return s;
}

// Can be called again to start over. Installed widgets and part buttons are kept, and the camera,
// block set, view and titler are stored as plain pointers that this code does not free.
void init_keyframer_state(camera* edit_camera, set** block_set, view_demon* view, titler* t) {
  // The list and both buffers go first: the assignments below zero the only pointers to them.
  free_time_line();
  drop_buffer(&state().moves_camera);
  drop_buffer(&state().copy_camera);
  anim() = {};
  keyframer_state& s = state();
  s = {};
  s.mode = kModeKeyframe;
  s.cam = edit_camera;
  s.block_set = block_set;
  s.view = view;
  s.t = t;
  s.camera_animation = 255;
  s.real_time = 255;
  s.playback = kPlaybackNormal;
  s.update_images = 255;
  for (int16_t& on : s.off_screen) on = 1;
  s.fade_time = 15;
  s.edit_toggles[kKindCamera] = 1;
  s.edit_toggles[kKindMotion] = 1;
  // No keys exist yet, so the slider has nowhere to go; renumber_keyframes unlocks it once there
  // are two.
  s.keyframe_slider_locked = 1;
}

// ---- time queries ----

int anim_get_start_time() {
  // Roll and crawl start at 0 and last for their set duration; only keyframe mode starts at the
  // first key's cell.
  if (state().mode != kModeKeyframe || !anim().first) return 0;
  return anim().first->cell;
}

int anim_get_curr_time() { return anim().current_cell; }

// No tail pointer is kept, so in keyframe mode the last key is found by walking the list. An empty
// list ends at 0.
int anim_get_end_time() {
  if (state().mode == kModeRoll) return state().roll_duration;
  if (state().mode == kModeCrawl) return state().crawl_duration;
  master_keyframe* k = anim().first;
  if (!k) return 0;
  while (k->next) k = k->next;
  return k->cell;
}

// ---- time line editing ----

master_keyframe* alloc_master_keyframe() {
  return static_cast<master_keyframe*>(std::calloc(1, sizeof(master_keyframe)));
}

// Fills in only the cell; the rest of the key stays zero and no camera key is made. If a key
// already stands at that cell, the insert replaces and frees it. The return value is 0 in either
// case.
int keyframer_new_keyframe() {
  master_keyframe* key = alloc_master_keyframe();
  key->cell = widgets().get_key_time ? widgets().get_key_time() : anim().current_cell;
  insert_master_keyframe(key);
  anim().current = key;
  anim().current_cell = key->cell;
  return 0;
}

// Takes ownership of the key and keeps cells ascending and unique. With keys at 0 and 30, a key
// for 15 goes between them, while a key for 30 takes the old one's place. The key must not already
// be on the list, because its links are cleared first.
void insert_master_keyframe(master_keyframe* key) {
  animation_info& a = anim();
  key->next = key->prev = nullptr;
  if (!a.first) {
    a.first = key;
    renumber_keyframes();
    return;
  }
  for (master_keyframe* k = a.first; k; k = k->next) {
    if (k->cell == key->cell) {
      key->next = k->next;
      key->prev = k->prev;
      if (k->prev) k->prev->next = key;
      if (k->next) k->next->prev = key;
      if (a.first == k) a.first = key;
      // The replaced key may be the current one (closing a path at the
      // current cell does this): current follows to its replacement.
      if (a.current == k) a.current = key;
      // Freed only after its neighbours, first and current have moved to the new key. The loop
      // must end here, since its step would read k->next.
      std::free(k);
      break;
    }
    // The first larger cell marks the place. Equal cells were handled above, so the new key
    // belongs directly before k.
    if (key->cell < k->cell) {
      key->next = k;
      key->prev = k->prev;
      // Uses k->prev while it still names the old neighbour; the next line overwrites it.
      if (k->prev) k->prev->next = key;
      k->prev = key;
      if (a.first == k) a.first = key;
      break;
    }
    // Reached at the last key when the new cell is larger than all the others, so the key is
    // appended.
    if (!k->next) {
      k->next = key;
      key->prev = k;
      break;
    }
  }
  renumber_keyframes();
}

// Mirrors the master key into the camera's own keys with the same cell, position and window. With
// camera animation off or no camera, only the master key is inserted.
void insert_master_keyframe_with_camera_key(master_keyframe* key) {
  if (state().camera_animation && state().cam) {
    camera_keyframe* ck = alloc_camera_keyframe();
    ck->frame = key->cell;
    ck->auto_speed = 1;
    ck->position = key->position;
    std::memcpy(ck->window, key->window, sizeof ck->window);
    send_message(&state().cam->base.header, kMsgAddKeyframe, nullptr, ck);
  }
  insert_master_keyframe(key);
}

// Agents and camera are told the cell rather than the key, so each can drop its own key for that
// time. A null key is ignored.
void delete_master_keyframe(master_keyframe* key) {
  if (!key) return;
  send_agent_keyframe_message(87, key->cell);
  if (key->prev) key->prev->next = key->next;
  if (key->next) key->next->prev = key->prev;
  if (anim().first == key) anim().first = key->next;
  if (state().cam) send_message(&state().cam->base.header, kMsgDeleteKeyframe, nullptr, cell_argument(key->cell));
  renumber_keyframes();
  // Freed last because key->cell is still needed for the camera message.
  std::free(key);
}

// Indices start at 1 and the slider runs from 1 to the count. Three keys give indices 1, 2, 3 and
// an unlocked range of 1 to 3; with fewer than two keys the slider is locked. Call it after every
// change to the list.
void renumber_keyframes() {
  int n = 0;
  for (master_keyframe* k = anim().first; k; k = k->next) k->index = ++n;
  anim().count = n;
  keyframer_state& s = state();
  s.keyframe_slider_low = 1.0f;
  s.keyframe_slider_high = static_cast<float>(n);
  s.keyframe_slider_locked = (!anim().first || !anim().first->next) ? 1 : 0;
  if (widgets().set_keyframe_slider_range)
    widgets().set_keyframe_slider_range(s.keyframe_slider_low, s.keyframe_slider_high, s.keyframe_slider_locked);
}

// Finds the last key at or before the cell, or the first key when the cell lies before it. With
// keys at 10, 30 and 50, cell 40 gives 30 and cell 5 gives 10. An empty list gives null.
master_keyframe* master_keyframe_for_cell(int cell) {
  master_keyframe* k = anim().first;
  while (k && k->next && !(k->next->cell > cell)) k = k->next;
  return k;
}

// ---- moving through time ----

int keyframer_update_time(int cell) {
  // Only an exact match moves the time. For a cell without a master key, nothing changes and the
  // result is 0.
  for (master_keyframe* k = anim().first; k; k = k->next) {
    if (k->cell != cell) continue;
    anim().current = k;
    anim().current_cell = cell;
    return keyframer_update_draw();
  }
  return 0;
}

// Lets the user pick the time for a new key and moves there, returning 1, or 0 on cancel. Without
// a dialog installed, the current cell is accepted. The current key becomes the one
// master_keyframe_for_cell finds, which may lie before the chosen cell.
int keyframer_get_record() {
  animation_info& a = anim();
  const int before = a.current_cell;
  int cell = a.current_cell;
  const int ok = widgets().ask_keyframe_time ? widgets().ask_keyframe_time("New Keyframe Time", &cell, 0) : 1;
  if (!ok) {
    // Puts back the cell noted before the dialog, whatever the callback did to it meanwhile.
    a.current_cell = before;
    return 0;
  }
  a.current_cell = cell;
  a.current = master_keyframe_for_cell(cell);
  keyframer_set_image_time(a.current_cell, 0);
  keyframer_update_time_widgets(0);
  return 1;
}

// With keys at 10, 30 and 50, cells 10 and 20 both go to 30, and 50 stays at 50. Past the last key
// nothing is taken and the time does not move.
void goto_next_master_keyframe() {
  animation_info& a = anim();
  master_keyframe* taken = nullptr;
  for (master_keyframe* k = a.first; k; k = k->next) {
    if (k->cell == a.current_cell) {
      taken = k->next ? k->next : k;
      break;
    }
    if (k->cell > a.current_cell) {
      taken = k;
      break;
    }
  }
  if (!taken) return;
  a.current = taken;
  a.current_cell = taken->cell;
  keyframer_set_image_time(taken->cell, 0);
}

// With keys at 10, 30 and 50, cell 30 goes to 10, cell 40 to 30 and cell 60 to 50. The first key
// stays put, and a cell before it takes nothing.
void goto_previous_master_keyframe() {
  animation_info& a = anim();
  master_keyframe* taken = nullptr;
  for (master_keyframe* k = a.first; k; k = k->next) {
    if (k->cell == a.current_cell) {
      taken = k->prev ? k->prev : k;
      break;
    }
    if (k->cell > a.current_cell) break;
    // Remembers the latest key before the current cell, the answer when the current cell lies
    // between two keys or past the last.
    taken = k;
  }
  if (!taken) return;
  a.current = taken;
  a.current_cell = taken->cell;
  keyframer_set_image_time(taken->cell, 0);
}

int keyframer_update_draw() {
  // The flag is saved, cleared during the update and then put back, so a window that was hidden
  // before stays hidden.
  const int visible = keyframer_get_window_visibility();
  keyframer_set_window_visibility(0);
  keyframer_set_image_time(anim().current_cell, 0);
  keyframer_show_time(anim().current, anim().current_cell, 0, 0);
  keyframer_update_key_label();
  keyframer_set_window_visibility(visible);
  return keyframer_update_time_widgets(0);
}

// Lighter than keyframer_update_draw: it leaves the window's visibility alone and does not call
// keyframer_show_time.
void keyframer_update() {
  keyframer_set_image_time(anim().current_cell, 0);
  keyframer_update_key_label();
  keyframer_update_time_widgets(0);
}

void keyframer_update_geometry_object(text_block* block) {
  demon* group = keyframer_agent_group();
  if (!group) return;
  // The search goes on after a match, so every agent that shows this block is updated. Children
  // without block data are skipped, which must happen before the cast.
  for (demon* d = group->first_kid; d; d = d->next_sibling) {
    block_agent_data* data = block_agent_data_of(d);
    if (data && data->block == block) update_text_block_agent(static_cast<generic_agent*>(d));
  }
}

// With image updates on, the whole job goes to set_image_time. With them off, only a keyframed
// background gets its fill colour, and the time argument is unused.
void keyframer_set_image_time(int cell, int time) {
  if (state().update_images) {
    set_image_time(cell, time);
    return;
  }
  if (!titler_interpolating_background()) return;
  text_block* background = titler_background_text_block(state().t);
  if (!background || !background->style_keys) return;
  style_keyframe* key = background->style_keys;
  // Takes the last style key at or before the cell without blending. With keys at 10 and 20, cell
  // 15 uses key 10, and cell 5 also falls back to it as the first.
  for (style_keyframe* k = key; k && k->time <= cell; k = k->next) key = k;
  set_background_surface(&key->surface.fill.color);
}

// ---- roll and crawl settings ----

int32_t clamp_cells(double value) {
  // NaN needs its own test because it fails both comparisons and would reach the cast, which is
  // undefined for NaN and for values beyond int32_t. In range, the fraction is dropped: 12.9
  // becomes 12.
  if (std::isnan(value) || value <= 0) return 0;
  if (value >= 2147483647.0) return 2147483647;
  return static_cast<int32_t>(value);
}

// Roll wins when both roll and crawl are requested, and neither means keyframe mode. Each setting
// is stored first and then shown through its callback, if installed.
void keyframer_set_roll_crawl(int16_t roll_on, int16_t crawl_on, int16_t roll_up, int16_t crawl_right,
                              int16_t roll_start_off, int16_t roll_end_off, int16_t crawl_start_off,
                              int16_t crawl_end_off, float roll_duration, float crawl_duration) {
  keyframer_state& s = state();
  const int mode = roll_on ? kModeRoll : crawl_on ? kModeCrawl : kModeKeyframe;
  // With a mode button installed, the change is left to that callback and s.mode is not written
  // here. An unchanged mode does not trigger it.
  if (mode != s.mode) {
    if (widgets().turn_on_mode_button)
      widgets().turn_on_mode_button(mode);
    else
      s.mode = static_cast<keyframer_mode>(mode);
  }
  // The two directions are coded in opposite senses: up is 0 for roll, but right is 1 for crawl.
  // keyframer_get_roll_crawl decodes them the same way.
  s.roll_direction = roll_up ? 0 : 1;
  if (widgets().show_roll_direction) widgets().show_roll_direction(s.roll_direction);
  s.crawl_direction = crawl_right ? 1 : 0;
  if (widgets().show_crawl_direction) widgets().show_crawl_direction(s.crawl_direction);
  // This order, roll start, roll end, crawl start, crawl end, is the index order of off_screen
  // wherever it is read.
  const int16_t toggles[4] = {roll_start_off, roll_end_off, crawl_start_off, crawl_end_off};
  for (int i = 0; i < 4; ++i) {
    s.off_screen[i] = toggles[i] ? 1 : 0;
    if (widgets().show_off_screen_toggle) widgets().show_off_screen_toggle(i, s.off_screen[i]);
  }
  s.roll_duration = clamp_cells(roll_duration);
  s.crawl_duration = clamp_cells(crawl_duration);
  if (widgets().show_roll_duration) widgets().show_roll_duration(s.roll_duration);
  if (widgets().show_crawl_duration) widgets().show_crawl_duration(s.crawl_duration);
}

// The reverse of keyframer_set_roll_crawl, with flags given as 0 or 255. All ten pointers must be
// valid. Durations come back as whole cells, so one set as 12.9 reads as 12.
void keyframer_get_roll_crawl(int16_t* roll_on, int16_t* crawl_on, int16_t* roll_up, int16_t* crawl_right,
                              int16_t* roll_start_off, int16_t* roll_end_off, int16_t* crawl_start_off,
                              int16_t* crawl_end_off, float* roll_duration, float* crawl_duration) {
  const keyframer_state& s = state();
  auto flag = [](bool on) { return static_cast<int16_t>(on ? 255 : 0); };
  *roll_on = flag(s.mode == kModeRoll);
  *crawl_on = flag(s.mode == kModeCrawl);
  *roll_up = flag(s.roll_direction == 0);
  *crawl_right = flag(s.crawl_direction == 1);
  *roll_start_off = flag(s.off_screen[0]);
  *roll_end_off = flag(s.off_screen[1]);
  *crawl_start_off = flag(s.off_screen[2]);
  *crawl_end_off = flag(s.off_screen[3]);
  *roll_duration = static_cast<float>(s.roll_duration);
  *crawl_duration = static_cast<float>(s.crawl_duration);
}

int keyframer_is_page_mode() { return state().page_mode == 1; }
int keyframer_get_fade_time() { return state().fade_time; }

// ---- state queries ----

int inq_previewing() {
  if (state().previewing) return 1;
  demon* slider = widgets().time_slider;
  if (!slider || !gl_inq_b1_down()) return 0;
  // Follows the chain of children under the cursor from the root; meeting the slider on it means
  // the held button is over the slider or something inside it.
  for (demon* d = inq_demon_god(); d; d = d->kid_under_cursor)
    if (d == slider) return 1;
  return 0;
}

camera* get_keyframer_camera() { return state().cam; }

// Roll and crawl always count as moving. In keyframe mode each key is compared with the first,
// which is enough to find any difference in x or y; z is not looked at. With fewer than two keys
// the answer is 0.
int keyframer_camera_moving() {
  if (state().mode != kModeKeyframe) return 1;
  const camera_keyframe* first = camera_keys();
  for (const camera_keyframe* k = first; k; k = k->next)
    if (k->position.x != first->position.x || k->position.y != first->position.y) return 1;
  return 0;
}

// Here roll and crawl answer 0, the opposite of keyframer_camera_moving, because only keyframe
// mode is checked for a changing window.
int keyframer_camera_window_animated() {
  if (state().mode != kModeKeyframe) return 0;
  const camera_keyframe* first = camera_keys();
  for (const camera_keyframe* k = first; k; k = k->next)
    if (k->window[kWindowWidth] != first->window[kWindowWidth] ||
        k->window[kWindowHeight] != first->window[kWindowHeight])
      return 1;
  return 0;
}

demon* keyframer_agent_group() { return state().view ? state().view->drawing_area : nullptr; }

demon* keyframer_first_agent() {
  demon* group = keyframer_agent_group();
  return group ? group->first_kid : nullptr;
}

// A missing view or drawing area reads as hidden.
int keyframer_get_window_visibility() {
  demon* group = keyframer_agent_group();
  return group && (group->flags & kFlagVisible) ? 1 : 0;
}

void keyframer_set_window_visibility(int visible) {
  demon* group = keyframer_agent_group();
  if (!group) return;
  if (visible)
    group->flags |= kFlagVisible;
  else
    group->flags &= static_cast<uint16_t>(~kFlagVisible);
}

void set_keyframer_part_button(demon* toggle, int part) {
  if (part >= 0 && part < 3) part_buttons[part] = toggle;
}
demon* keyframer_part_button(int part) { return part >= 0 && part < 3 ? part_buttons[part] : nullptr; }

// ---- camera buffers ----

void keyframer_camera_to_buffer(camera** buffer) {
  if (!buffer || !state().cam) return;
  if (!*buffer) *buffer = static_cast<camera*>(std::calloc(1, sizeof(camera)));
  copy_camera_placement(state().cam, *buffer);
}

// The transforms are rebuilt after the copy so that they match the new placement, and the view's
// sliders are reset if there is a view. Returns 0 when the buffer or the camera is missing.
int keyframer_buffer_to_camera(camera* buffer) {
  if (!buffer || !state().cam) return 0;
  copy_camera_placement(buffer, state().cam);
  set_camera_transforms(state().cam);
  if (state().view) send_message(state().view, kMsgViewResetSliders);
  return 1;
}

// A zero store_camera skips a single store: that call only sets the flag again, and the next one
// copies the camera.
void keyframer_get_camera() {
  if (!state().store_camera) {
    state().store_camera = 255;
    return;
  }
  keyframer_camera_to_buffer(&state().moves_camera);
}

int keyframer_put_camera() { return keyframer_buffer_to_camera(state().moves_camera); }

int keyframer_save_camera(camera* out) {
  if (!state().moves_camera || !out) return 0;
  std::memcpy(static_cast<void*>(out), state().moves_camera, sizeof(camera));
  return 1;
}

// Fills moves_camera from an outside camera by passing it through the editing camera, which is
// restored afterwards. The buffer itself is not changed.
int keyframer_load_camera(const camera* buffer) {
  camera* c = state().cam;
  if (!c || !buffer) return 0;
  camera saved;
  std::memcpy(static_cast<void*>(&saved), c, sizeof(camera));
  view_demon* view = state().view;
  // Hiding the view keeps keyframer_buffer_to_camera from resetting the sliders for a placement
  // that is only temporary.
  state().view = nullptr;
  camera copy;
  std::memcpy(static_cast<void*>(&copy), buffer, sizeof(camera));
  const int result = keyframer_buffer_to_camera(&copy);
  keyframer_camera_to_buffer(&state().moves_camera);
  std::memcpy(static_cast<void*>(c), &saved, sizeof(camera));
  // The transforms were last built for the temporary placement, so they are set again from the
  // restored camera.
  set_camera_transforms(c);
  state().view = view;
  return result;
}

void copy_camera_buffer() { keyframer_camera_to_buffer(&state().copy_camera); }
void paste_camera_buffer() { keyframer_buffer_to_camera(state().copy_camera); }

// ---- resize and toggles ----

void keyframer_resize(double scale, double aspect) {
  const float s = static_cast<float>(scale);
  const float a = static_cast<float>(aspect);
  if (state().moves_camera) resize_window(state().moves_camera->window, s, a);
  if (state().copy_camera) resize_window(state().copy_camera->window, s, a);
  for (master_keyframe* k = anim().first; k; k = k->next) {
    resize_window(k->window, s, a);
    resize_window(k->second_window, s, a);
  }
  for (camera_keyframe* k = camera_keys(); k; k = k->next) resize_window(k->window, s, a);
}

// Any nonzero value counts as on, so the initial 255 turns to 0 and the next toggle gives 1.
void toggle_camera_animation() { state().camera_animation = state().camera_animation ? 0 : 1; }

// ---- erase ----

void erase_all_keyframes() {
  for (master_keyframe* k = anim().first; k;) {
    master_keyframe* next = k->next;
    if (state().cam) send_message(&state().cam->base.header, kMsgDeleteKeyframe, nullptr, cell_argument(k->cell));
    send_agent_keyframe_message(87, k->cell);
    std::free(k);
    k = next;
  }
  drop_buffer(&state().moves_camera);
  drop_buffer(&state().copy_camera);
  // Must come before renumber_keyframes, which walks the list from first and would otherwise read
  // freed keys.
  anim().first = anim().current = nullptr;
  renumber_keyframes();
  keyframer_show_time(nullptr, anim().current_cell, 0, 1);
  keyframer_update_key_label();
  keyframing::destroy_keyframer_tangent_agents(1);
  keyframer_update_time_widgets(0);
}

}  // namespace orvane::keyframing
