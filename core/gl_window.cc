// Opening, reopening, closing, raising, iconifying, moving and refreshing the
// windows of the window list, and ending the graphics layer.

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/demon.h"
#include "core/dynamic_array.h"
#include "core/gl.h"
#include "core/gl_internal.h"
#include "core/widget_services.h"
#include "platform/gfx/gfx.h"

namespace orvane {

namespace {

overlay_restore_function overlay_restore = nullptr;
void* overlay_restore_argument = nullptr;
int16_t doing_refresh = 0;
int drawing_holds = 0;
quit_function quit_hook = nullptr;
void* quit_argument = nullptr;
bool cursors_defined = false;
bool input_initialised = false;

const uint16_t kBlankCursor[16] = {0};
const uint16_t kCrossCursor[16] = {0x0000, 0x0000, 0x0080, 0x0080, 0x0080, 0x0080, 0x0080, 0x0080,
                                   0x3FFE, 0x0080, 0x0080, 0x0080, 0x0080, 0x0080, 0x0000, 0x0000};
const uint16_t kWaitCursor[16] = {0x1FF0, 0x1FF0, 0x0820, 0x0820, 0x0820, 0x0C60, 0x06C0, 0x0100,
                                  0x0100, 0x06C0, 0x0C60, 0x0820, 0x0820, 0x0820, 0x1FF0, 0x1FF0};

// The tables are released with delete[] while the entry itself comes from calloc, so the two must
// not be freed the same way. Clearing the pointers makes a second call harmless.
void free_tables(window_entry* e) {
  delete[] e->colors;
  delete[] e->indices;
  e->colors = nullptr;
  e->indices = nullptr;
  e->count = 0;
  e->allocated = 0;
}

// Steps shared by opening and reopening: place, open, and answer the GL id.
int open_placed(const char* title, demon* d) {
  // This may shift the box, so it comes before the box is read.
  gl_check_demon_extent(d);
  const int x = d->box[0], y = d->box[1], w = d->box[2], h = d->box[3];
  // Corners are inclusive: x 100 and width 200 give 100 to 299. The position and noborder apply to
  // the next winopen and must come before it.
  gfx::prefposition(x, x + w - 1, y, y + h - 1);
  if (!title) gfx::noborder();
  return gfx::winopen(title ? title : "");
}

// The caller picks RGB or colour-map mode first, because gconfig is what puts that choice and the
// overlay request into effect.
void configure_and_clear() {
  gfx::overlay(2);
  gfx::gconfig();
  gl_detail::load_shared_overlay_colors();
  gl_clear_over();
  gl_set_draw_value(130);
  gfx::clear();
  gl_screenspace();
}

event quiet(int code, int32_t value) {
  event e{};
  e.code = code;
  e.value = value;
  return e;
}

}  // namespace

namespace gl_detail {
void forget_window_setup() {
  cursors_defined = false;
  input_initialised = false;
}
}  // namespace gl_detail

int gl_win_open(const char* title, demon* d, event*) {
  if (debug_quib) gfx::foreground();
  // -2 tells batch mode, where no window is opened, from a failure, which gives -1.
  if (getQuibBatchMode()) return -2;
  if (!d) return -1;
  const int id = open_placed(title, d);
  if (id < 1) return -1;
  if (!wid_list) wid_list = create_dynamic_array(10);
  int index = -1;
  for (int i = 0; i < num_wids; ++i) {
    window_entry* e = gl_window_entry(i);
    // A slot without an owner is free, as after gl_win_close, and is used again in place, so
    // indices held for other windows stay valid.
    if (e && !e->owner) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    auto* fresh = static_cast<window_entry*>(std::calloc(1, sizeof(window_entry)));
    if (!fresh || write_dynamic_array(&wid_list, num_wids, fresh) != 0) {
      std::free(fresh);
      // The GL window is already open by now and has to be closed, or no entry would refer to it.
      gfx::winclose(id);
      return -1;
    }
    index = num_wids;
    curr_wid = index;
    ++num_wids;
  }
  window_entry* e = gl_window_entry(index);
  free_tables(e);
  e->owner = d;
  e->id = id;
  e->frozen = 0;
  e->cmap = 0;
  gfx::RGBmode();
  gl_init_colors();
  if (!cursors_defined) {
    gfx::defcursor(1, kBlankCursor);
    gfx::defcursor(2, kCrossCursor);
    gfx::defcursor(3, kWaitCursor);
    gfx::curorigin(2, 8, 8);
    cursors_defined = true;
  }
  configure_and_clear();
  gl_set_cursor(2);
  if (!input_initialised) {
    input_initialised = true;
    gl_input_init();
  }
  // A window-list index, unlike gl_new_win, which answers the GL id, or 0 on failure.
  return index;
}

int gl_new_win(const char* title, demon* d, event*) {
  int index = -1;
  for (int i = 0; i < num_wids && index < 0; ++i) {
    window_entry* e = gl_window_entry(i);
    // Without the test of d a null demon would match the first free slot, whose owner is null too.
    if (e && e->owner == d && d) index = i;
  }
  if (index < 0) return 0;
  window_entry* e = gl_window_entry(index);
  if (curr_wid == index) curr_wid = -1;
  if (e->id != -1) gfx::winclose(e->id);
  e->id = open_placed(title, d);
  if (e->id < 1) {
    // The owner stays in place, so a later call can find the entry and try again; -1 marks it as
    // having no GL window.
    e->id = -1;
    return 0;
  }
  if (e->cmap)
    gfx::cmode();
  else
    gfx::RGBmode();
  configure_and_clear();
  return e->id;
}

// kFlagNeverClose wins over kFlagAskClose. The entry of a closed window stays in the list with id
// -1, so the indices of the others do not move.
void gl_win_close(int index) {
  window_entry* e = gl_window_entry(index);
  if (!e || e->id == -1) return;
  demon* d = e->owner;
  if (d) {
    if (d->flags & kFlagNeverClose) return;
    if (d->flags & kFlagAskClose) {
      // Puts the pointer on a corner of the window before asking: a box at y 100 with height 300
      // gives y 399.
      gl_set_valuator(d->box[0], d->box[1] + d->box[3] - 1);
      if (quit_hook) {
        // A hook replaces the dialog, and only an answer of 2 keeps the window open.
        if (quit_hook(quit_argument) == 2) return;
      } else if (!ask_yes_no("Do you want to exit? ")) {
        return;
      }
    }
  }
  // The hook or the dialog may have closed the window meanwhile.
  if (e->id == -1) return;
  gfx::winset(e->id);
  curr_wid = -1;
  gl_clear_over();
  gfx::winclose(e->id);
  e->id = -1;
  // The owner is read again since the hook or the dialog may have changed it. It is cleared before
  // kMsgDestroy goes out, so a handler already finds the slot free.
  if (d && e->owner == d) {
    e->owner = nullptr;
    free_tables(e);
    send_message(d, kMsgDestroy);
  }
}

void gl_close_iris_wid(int id) {
  const int index = gl_iris_to_gl_wid(id);
  if (index >= 0) gl_win_close(index);
}

void set_quit_function(quit_function fn, void* argument) {
  quit_hook = fn;
  quit_argument = argument;
}

// Overlays are cleared while the windows still exist, then the library ends, then the list goes.
// Demons get no kMsgDestroy from here.
void gl_terminate(int) {
  if (god_wid != -1) {
    for (int i = 0; i < num_wids; ++i) {
      window_entry* e = gl_window_entry(i);
      if (e && e->owner && e->id != -1) {
        gfx::winset(e->id);
        gl_clear_over();
      }
    }
    gfx::gexit();
    // The library forgets cursors and queued devices when it ends.
    gl_detail::forget_window_setup();
  }
  if (wid_list) {
    for (int i = 0; i < num_wids; ++i) {
      window_entry* e = gl_window_entry(i);
      if (!e) continue;
      free_tables(e);
      std::free(e);
    }
    free_dynamic_array(wid_list);
    wid_list = nullptr;
  }
  num_wids = 0;
  curr_wid = -1;
  gl_destroy_local_color_map(&default_color_map);
  gl_detail::free_overlay_stack();
}

int iris_demon_new_window(object* o, void*, void* record, void*) {
  auto* d = static_cast<iris_window_demon*>(o);
  if (!d) return 0;
  // The title field may fill all 64 characters without a terminator.
  const std::string title(d->title, strnlen(d->title, kWindowTitleSize));
  // An empty title turns into null, which makes open_placed ask for a window without a border.
  return gl_new_win(title.empty() ? nullptr : title.c_str(), d, static_cast<event*>(record));
}

// Does two jobs: a normal window is raised, while a frozen one is opened again, put back under its
// parent and redrawn.
void gl_win_pop(int index) {
  window_entry* e = gl_window_entry(index);
  if (!e) return;
  if (!e->frozen) {
    curr_wid = index;
    if (e->id != -1) {
      gfx::winset(e->id);
      gfx::winpop();
    }
    return;
  }
  e->frozen = 0;
  demon* d = e->owner;
  if (!d) return;
  iris_demon_new_window(d, nullptr, nullptr);
  demon* parent = d->parent;
  // d is used after this, so delete_demon has to unlink it without freeing it. The parent is
  // fetched beforehand so that it is at hand whatever the unlinking does to d.
  delete_demon(d);
  if (parent) add_demon(d, parent);
  event visible = quiet(27, 1);
  send_message(d, kMsgSetVisibility, nullptr, &visible);
  event input = quiet(51, 1);
  send_message(d, kMsgSetInputEnable, nullptr, &input);
  event draw = quiet(19, 0);
  send_message(d, kMsgDemonDraw, nullptr, &draw);
}

void gl_win_push(int index) {
  window_entry* e = gl_window_entry(index);
  if (!e) return;
  curr_wid = index;
  if (e->id != -1) {
    gfx::winset(e->id);
    gfx::winpush();
  }
}

// Takes a GL id, where gl_win_pop and gl_win_push take a list index. The frozen mark makes topmost
// and gl_refresh pass the window over.
void gl_win_freeze(int id) {
  window_entry* e = gl_window_entry(gl_iris_to_gl_wid(id));
  if (!e) return;
  e->frozen = 255;
  if (e->owner) delete_demon(e->owner);
}

void gl_win_thaw(int id) {
  window_entry* e = gl_window_entry(gl_iris_to_gl_wid(id));
  if (!e) return;
  // Cleared before gl_refresh, which skips frozen windows.
  e->frozen = 0;
  if (demon* d = e->owner) {
    demon* parent = d->parent;
    delete_demon(d);
    if (parent) add_demon(d, parent);
  }
  gl_refresh(id);
}

void gl_check_demon_extent(demon* d) {
  if (!d) return;
  const app_display_mode* m = gl_inq_app_display_mode();
  const int W = m->width, H = m->height;
  const int x = d->box[0], y = d->box[1], w = d->box[2], h = d->box[3];
  int nx = x, ny = y;
  // With a screen width of 1280, a box at x 1200 and 200 wide would end at 1399, so it moves to
  // 1280 - 200 - 1 = 1079. The y test works the same way but measures against the height less 30.
  if (x < 0)
    nx = 0;
  else if (x + w - 1 > W)
    nx = W - w - 1;
  if (y < 0)
    ny = 0;
  else if (y + h - 1 > H - 30)
    ny = H - 30 - h - 1;
  if (nx == x && ny == y) return;
  d->box[0] = static_cast<int16_t>(nx);
  d->box[1] = static_cast<int16_t>(ny);
  recursive_move_demon(d->first_kid, static_cast<int16_t>(nx - x), static_cast<int16_t>(ny - y));
}

namespace {

window_entry* own_entry(demon* d) {
  if (!d || d->window == -1) return nullptr;
  window_entry* e = gl_window_entry(d->window);
  // A slot can pass to another demon after a close, so d->window alone proves nothing and the
  // owner is checked too.
  return (e && e->owner == d && e->id != -1) ? e : nullptr;
}

}  // namespace

void gl_win_position(demon* d, int x1, int x2, int y1, int y2) {
  window_entry* e = own_entry(d);
  if (!e) return;
  gfx::winset(e->id);
  d->box[0] = static_cast<int16_t>(x1);
  d->box[1] = static_cast<int16_t>(y1);
  d->box[2] = static_cast<int16_t>(x2 - x1 + 1);
  d->box[3] = static_cast<int16_t>(y2 - y1 + 1);
  gl_check_demon_extent(d);
  const int x = d->box[0], y = d->box[1], w = d->box[2], h = d->box[3];
  gfx::winposition(x, x + w - 1, y, y + h - 1);
}

void gl_win_rename(demon* d, const char* title) {
  window_entry* e = own_entry(d);
  if (!e) return;
  gfx::winset(e->id);
  gfx::wintitle("");
  gfx::wintitle(title ? title : "");
}

void gl_hold_drawing(bool hold) {
  if (hold) ++drawing_holds;
  else if (drawing_holds > 0) --drawing_holds;
}

bool gl_drawing_held() { return drawing_holds > 0; }

void gl_refresh(int id) {
  // A refresh only repaints what is there: on a display drawing no pixels
  // it was most of what a colour change cost.
  if (drawing_holds > 0 || !gfx::settings().draw_pixels) return;
  // Stands at 255 while the draw calls run, for inq_doing_refresh to report.
  doing_refresh = 255;
  if (god_wid != -1 && gfx::winget() != 0) {
    gl_fullscrn();
    gl_clear_over();
    gl_screenspace();
    gl_endfullscrn();
  }
  if (id == -1) {
    draw_ui();
  } else {
    for (int i = 0; i < num_wids; ++i) {
      window_entry* e = gl_window_entry(i);
      if (e && e->id == id && e->owner && !e->frozen) {
        draw_ui_window(i);
        break;
      }
    }
  }
  // Comes last, since the overlay may have been cleared above and the windows have been repainted
  // by now.
  gl_invoke_overlay_restore();
  doing_refresh = 0;
}

int16_t inq_doing_refresh() { return doing_refresh; }

void gl_set_overlay_restore(overlay_restore_function fn, void* argument) {
  overlay_restore = fn;
  overlay_restore_argument = argument;
}

void gl_invoke_overlay_restore() {
  if (overlay_restore) overlay_restore(overlay_restore_argument);
}

}  // namespace orvane
