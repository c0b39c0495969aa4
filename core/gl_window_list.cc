// The window list: window-list indices, GL ids and window demons; the current
// window; the windows under a point or over a box; full-screen drawing, the
// overlay clear, cursors and the counted wait cursor.

#include "core/dynamic_array.h"
#include "core/gl.h"
#include "core/plane_geometry.h"
#include "core/truth.h"
#include "platform/gfx/gfx.h"

namespace orvane {

void** wid_list = nullptr;
int32_t num_wids = 0;
int32_t curr_wid = -1;
int32_t god_wid = 0;

namespace {

int32_t wait_count = 0;
int32_t saved_wait_count = 0;
int32_t fullscreen_lock = 0;

// Leaves the last window visited selected, so callers remember winget beforehand and reselect it.
void show_cursor_everywhere(int n) {
  for (int i = 0; i < num_wids; ++i) {
    window_entry* e = gl_window_entry(i);
    if (e && e->owner && e->id != -1) {
      gfx::winset(e->id);
      gfx::setcursor(n, 0, 0);
    }
  }
}

void reselect(int window) {
  if (window != 0) gfx::winset(window);
}

// The smallest windepth counts as topmost, and a tie keeps the lower index: depths 3, 1, 1 answer
// index 1. Windows that are frozen or have no owner do not take part; -1 means none qualified.
int topmost(bool (*qualifies)(const demon* d, const int16_t* what), const int16_t* what) {
  int best = -1;
  int depth = 0x7FFF;
  for (int i = 0; i < num_wids; ++i) {
    window_entry* e = gl_window_entry(i);
    if (!e || !e->owner || e->frozen || !qualifies(e->owner, what)) continue;
    const int d = gfx::windepth(e->id);
    if (d < depth) {
      depth = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

// Lookups by index go through here, so a bad index or a missing list gives null and callers must
// test for it.
window_entry* gl_window_entry(int index) {
  if (!wid_list || index < 0 || index >= num_wids) return nullptr;
  return static_cast<window_entry*>(read_dynamic_array(wid_list, index));
}

demon* gl_get_wid_demon(int index) {
  window_entry* e = gl_window_entry(index);
  return e ? e->owner : nullptr;
}

void gl_set_wid_demon(int index, demon* d) {
  if (window_entry* e = gl_window_entry(index)) e->owner = d;
}

int gl_gl_to_iris_wid(int index) {
  window_entry* e = gl_window_entry(index);
  return e ? e->id : -1;
}

int gl_iris_to_gl_wid(int id) {
  for (int i = 0; i < num_wids; ++i) {
    window_entry* e = gl_window_entry(i);
    if (e && e->id == id) return i;
  }
  return -1;
}

int gl_get_iris_wid_demon(demon* d) { return d ? gl_gl_to_iris_wid(d->window) : -1; }

int gl_window_demon_iconized(demon* d) {
  for (int i = 0; i < num_wids; ++i) {
    window_entry* e = gl_window_entry(i);
    if (e && e->owner == d) return e->frozen;
  }
  return 0;
}

// A window that is merely closed counts as existing as long as its entry keeps the demon as owner.
int gl_window_demon_destroyed(demon* d) {
  for (int i = 0; i < num_wids; ++i) {
    window_entry* e = gl_window_entry(i);
    if (e && e->owner == d) return 0;
  }
  return kTrue;
}

void gl_set_god_demon(demon* d) { gl_set_wid_demon(god_wid, d); }

int inq_god_wid() { return god_wid; }

int gl_get_win() {
  const int current = gfx::winget();
  if (current == 0) return -1;
  const int index = gl_iris_to_gl_wid(current);
  // A GL window that is not in the list sets curr_wid to num_wids, one past the end, for which
  // gl_window_entry answers null.
  curr_wid = index >= 0 ? index : num_wids;
  return index;
}

void gl_win_orig_wid(int index, int16_t* x, int16_t* y) {
  demon* d = gl_get_wid_demon(index);
  if (!d) return;
  *x = d->box[0];
  *y = d->box[1];
}

void gl_get_box_wid(int index, virtual_device* device) {
  if (index == -1 || !device) return;
  demon* d = gl_get_wid_demon(index);
  if (!d) return;
  for (int k = 0; k < 4; ++k) device->box[k] = d->box[k];
}

void gl_win_orig(int* x, int* y) { gfx::getorigin(x, y); }

void gl_get_device_extent(int* x0, int* y0, int* x1, int* y1) {
  const app_display_mode* m = gl_inq_app_display_mode();
  *x0 = 0;
  *y0 = 0;
  *x1 = m->width;
  *y1 = m->height;
}

int gl_get_top_win_box(const int16_t box[4]) {
  return topmost([](const demon* d, const int16_t* b) { return overlap_box(d->box, b) != 0; }, box);
}

int gl_get_win_pos(const int16_t point[2]) {
  return topmost([](const demon* d, const int16_t* p) { return in_box(d->box, p) != 0; }, point);
}

namespace {

int make_current(int index, bool screenspace) {
  window_entry* e = gl_window_entry(index);
  if (!e) return 0;
  const bool is_current = gfx::winget() == e->id && e->id != -1;
  // A window that is already current keeps the colour map it has; only a switch loads the table.
  if (!is_current && e->owner) {
    curr_wid = index;
    gfx::winset(e->id);
    // Each index goes with three floats, scaled from 0..1 to 0..255 and cut down to whole numbers:
    // 0.5 gives 127.
    if (e->cmap && e->colors && e->indices && e->count > 0)
      for (int i = 0; i < e->count; ++i)
        gfx::mapcolor(e->indices[i], static_cast<int>(e->colors[3 * i] * 255.0f),
                      static_cast<int>(e->colors[3 * i + 1] * 255.0f),
                      static_cast<int>(e->colors[3 * i + 2] * 255.0f));
  }
  if (screenspace && (e->owner || is_current)) gl_screenspace();
  return 1;
}

}  // namespace

int gl_win_set(int index) { return make_current(index, false); }
int gl_set_win(int index) { return make_current(index, true); }

// The lock is a switch, not a count, and stops both gl_fullscrn and gl_endfullscrn. Taken after
// gl_fullscrn, it holds back the matching gl_endfullscrn too until it is released.
void gl_lock_fullscrn() { fullscreen_lock = 1; }
void gl_unlock_fullscrn() { fullscreen_lock = 0; }
void gl_fullscrn() {
  if (!fullscreen_lock) gfx::fullscrn();
}
void gl_endfullscrn() {
  if (!fullscreen_lock) gfx::endfullscrn();
}

void gl_clear_over() {
  gfx::drawmode(gl_overlay_draw_mode());
  gfx::color(0);
  gfx::clear();
  // Drawing goes back to the normal planes, or whatever is drawn next would land in the overlay.
  gfx::drawmode(gfx::NORMALDRAW);
}

void gl_set_cursor(int n) { gfx::setcursor(wait_count != 0 ? 3 : n, 0, 0); }

void gl_wait_cursor_on() {
  // Counted even when no window is current, so that gl_set_cursor gives windows opened later the
  // wait cursor.
  ++wait_count;
  const int remembered = gfx::winget();
  if (remembered == 0) return;
  show_cursor_everywhere(3);
  reselect(remembered);
}

// Must match an earlier gl_wait_cursor_on, because any count other than zero, a negative one too,
// means waiting to gl_set_cursor. Only the call that reaches zero changes the windows, and it
// gives them cursor 2 whatever they had before.
void gl_wait_cursor_off() {
  --wait_count;
  const int remembered = gfx::winget();
  if (wait_count != 0 || remembered == 0) return;
  show_cursor_everywhere(2);
  reselect(remembered);
}

void gl_suspend_wait_cursor() {
  // There is one saved count, so a second suspend before the resume would store 0 and lose the
  // first.
  saved_wait_count = wait_count;
  wait_count = 0;
  const int remembered = gfx::winget();
  show_cursor_everywhere(2);
  reselect(remembered);
}

void gl_resume_wait_cursor() {
  // Overwrites the count, so calls of on and off made since the suspend have no lasting effect.
  wait_count = saved_wait_count;
  if (wait_count == 0) return;
  const int remembered = gfx::winget();
  show_cursor_everywhere(3);
  reselect(remembered);
}

int gl_inq_wait_count() { return wait_count; }

}  // namespace orvane
