// The process-wide input state: queued devices, the stored cursor position,
// modifier and button queries, cursor filters, the null-event and
// application timers, and the play, record and step switches.

#include <sys/time.h>

#include <csignal>
#include <cstdio>

#include "core/gl.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/termination.h"
#include "platform/screen/keys.h"

namespace orvane {

// Play is on from the start, so until set_play_on(0) the button and modifier queries answer from
// the rec_ fields and gl_set_valuator leaves the hardware pointer alone. The -1 values in
// mouse_box_pair make the first gl_set_mouse_box with an on-screen position count as a change, and
// a filter_window of -1 ties the filter to no window.
input_state gl_input = {.cursor = {0, 0},
                        .last_motion_time = 0,
                        .mouse_queued = 1,
                        .modifiers = 0,
                        .caps_lock = 0,
                        .clicks = {0, 0, 0},
                        .click_pos = {{0, 0}, {0, 0}, {0, 0}},
                        .double_click_running = 1,
                        .double_click_ticks = 0,
                        .null_events = 0,
                        .rec_alt = 0,
                        .rec_ctrl = 0,
                        .rec_shift = 0,
                        .rec_left = 0,
                        .rec_right = 0,
                        .play_on = 255,
                        .record_on = 255,
                        .step_mode = 0,
                        .cursor_speed = 1,
                        .mouse_box_pair = {-1, -1},
                        .filter_box = {0, 0, 0, 0},
                        .filter_window = -1};
cursor_filter_function cursor_filter = null_filter;
filter_node* filter_stack = nullptr;
timer_function timer2_function = nullptr;
timer_function timer3_function = nullptr;

namespace {

// SIGPROF ends a process that has no handler for it, so the day-long countdown needs one; running
// out simply starts it again.
void on_profiling_alarm(int) { restart_event_timer(); }

bool playing() { return gl_input.play_on != 0; }

int screen_width() { return gl_inq_app_display_mode()->width; }
int screen_height() { return gl_inq_app_display_mode()->height; }

void move_valuators(int x, int y, int max_x, int max_y) {
  gfx::setvaluator(gfx::MOUSEX, x, 0, max_x);
  gfx::setvaluator(gfx::MOUSEY, y, 0, max_y);
}

// Copies the top node into gl_input, where box_filter reads it, so this must run after every
// change of filter_stack. With the stack empty it goes back to null_filter and leaves the old box
// in place, which null_filter does not read.
void make_top_current() {
  if (filter_stack) {
    for (int k = 0; k < 4; ++k) gl_input.filter_box[k] = filter_stack->box[k];
    gl_input.filter_window = filter_stack->window;
  } else {
    cursor_filter = null_filter;
    gl_input.filter_window = -1;
  }
}

}  // namespace

// ---- set-up ----

void gl_input_init() {
  int16_t x, y;
  x = static_cast<int16_t>(gfx::getvaluator(gfx::MOUSEX));
  y = static_cast<int16_t>(gfx::getvaluator(gfx::MOUSEY));
  gl_input.cursor[0] = x;
  gl_input.cursor[1] = y;
  gl_input.last_motion_time = 0;
  restart_event_timer();
  static const gfx::Device first[] = {143, 144, 155, 156, 157, 266, 267, 101, 102, 103, 5, 6, 145, 3, 7};
  for (gfx::Device d : first) gfx::qdevice(d);
  // Letters, digits and punctuation of the key table.
  static const gfx::Device keys[] = {11, 36, 28, 18, 17, 19, 26, 27, 40, 34, 35, 42, 44, 37,
                                     41, 48, 10, 24, 12, 25, 33, 29, 16, 21, 32, 20, 8,  14,
                                     15, 22, 23, 30, 31, 38, 39, 46, 47, 54, 49, 56, 43, 50,
                                     55, 45, 52, 57, 53};
  for (gfx::Device d : keys) gfx::qdevice(d);
  static const gfx::Device fixed[] = {51, 83, 9, 60, 61, 62, 59, 58, 64, 65, 63, 69, 70, 67, 68,
                                      75, 66, 82, 167, 168, 169, 76};
  for (gfx::Device d : fixed) gfx::qdevice(d);
  gfx::qdevice(gfx::TIMER1);
  gfx::noise(gfx::TIMER1, 30);
  static const gfx::Device last[] = {4, 546, 542, 535, 73, 74, 80, 81, 539, 540, 534};
  for (gfx::Device d : last) gfx::qdevice(d);
  static const gfx::Device scroll[] = {screen::kHomeDevice,   screen::kEndDevice,     screen::kPageUpDevice,
                                       screen::kPageDownDevice, screen::kWheelUpDevice, screen::kWheelDownDevice};
  for (gfx::Device d : scroll) gfx::qdevice(d);
}

// ITIMER_PROF runs down with the processor time the process uses, not with the clock on the wall,
// and restarting it puts the reading back to its top.
void restart_event_timer() {
  struct sigaction action = {};
  action.sa_handler = on_profiling_alarm;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPROF, &action, nullptr);
  itimerval t = {};
  t.it_interval.tv_sec = 86400;
  t.it_value.tv_sec = 86400;
  setitimer(ITIMER_PROF, &t, nullptr);
}

// Answers the microseconds left, so between restarts the readings fall and the time spent is the
// earlier reading minus the later. After 1.5 s of processor time the 86400 s countdown reads
// 86398500000.
int64_t gl_read_event_timer() {
  itimerval t = {};
  getitimer(ITIMER_PROF, &t);
  return static_cast<int64_t>(t.it_value.tv_sec) * 1000000 + t.it_value.tv_usec;
}

// ---- timers ----

void enable_null_events(int rate) {
  gl_input.null_events = 1;
  gfx::qdevice(gfx::TIMER0);
  gfx::noise(gfx::TIMER0, rate);
}

// Changes the rate alone and leaves the null_events flag as it is.
void adjust_null_event_freq(int rate) { gfx::noise(gfx::TIMER0, rate); }

void disable_null_events() {
  gl_input.null_events = 0;
  gfx::unqdevice(gfx::TIMER0);
}

void enable_timer2_events(timer_function fn, int rate) {
  gfx::qdevice(gfx::TIMER2);
  timer2_function = fn;
  gfx::noise(gfx::TIMER2, rate);
}

void enable_timer3_events(timer_function fn, int rate) {
  gfx::qdevice(gfx::TIMER3);
  timer3_function = fn;
  gfx::noise(gfx::TIMER3, rate);
}

void post_null_event() { std::printf("tick...\n"); }

// ---- cursor position and filters ----

void gl_set_valuator(int x, int y) {
  // During play only the stored position changes and the hardware pointer stays put.
  if (!playing()) move_valuators(x, y, screen_width(), screen_height());
  gl_input.cursor[0] = static_cast<int16_t>(x);
  gl_input.cursor[1] = static_cast<int16_t>(y);
}

// Outside play the store is refreshed from the hardware first; during play the caller gets the
// stored position as it stands, for instance from gl_set_valuator.
void gl_get_valuator(int16_t* x, int16_t* y) {
  if (!playing()) {
    gl_input.cursor[0] = static_cast<int16_t>(gfx::getvaluator(gfx::MOUSEX));
    gl_input.cursor[1] = static_cast<int16_t>(gfx::getvaluator(gfx::MOUSEY));
  }
  *x = gl_input.cursor[0];
  *y = gl_input.cursor[1];
}

int gl_set_mouse_box(int x, int y, const int16_t*) {
  gl_input.cursor[0] = static_cast<int16_t>(x);
  gl_input.cursor[1] = static_cast<int16_t>(y);
  // Compared with the pair of the previous call before that pair is overwritten: after some other
  // position, (100, 200) twice in a row answers 1, then 0.
  const bool changed = x != gl_input.mouse_box_pair[0] || y != gl_input.mouse_box_pair[1];
  gl_input.mouse_box_pair[0] = static_cast<int16_t>(x);
  gl_input.mouse_box_pair[1] = static_cast<int16_t>(y);
  return changed ? 1 : 0;
}

void null_filter(const int16_t in[2], int16_t out[2]) {
  out[0] = in[0];
  out[1] = in[1];
}

// Clamps to the real screen: the original fixed 1280 x 1024 would let the
// cursor leave a smaller screen.
void box_filter(const int16_t in[2], int16_t out[2]) {
  const int over = gl_get_win_pos(in);
  // A filter tied to a window lets the pointer go free over another window, but still holds it
  // where there is no window (-1). The value compared is a window-list index, not a GL id.
  if (gl_input.filter_window != -1 && over != -1 && over != gl_input.filter_window) {
    null_filter(in, out);
    return;
  }
  const int16_t* b = gl_input.filter_box;
  // The box is x, y, width, height, so the last allowed position is lo + len - 1: with x 100 and
  // width 50, 30 becomes 100 and 200 becomes 149.
  auto clamp = [](int v, int lo, int len) { return v < lo ? lo : (v > lo + len - 1 ? lo + len - 1 : v); };
  out[0] = static_cast<int16_t>(clamp(in[0], b[0], b[2]));
  out[1] = static_cast<int16_t>(clamp(in[1], b[1], b[3]));
  // Moves the hardware pointer as well, or it would run on past the edge while the filtered
  // position stood still.
  move_valuators(out[0], out[1], screen_width(), screen_height());
}

// The stack owns the node and copies the box, so the caller may reuse its array. The returned
// pointer is good only until pop_filter deletes the node.
filter_node* push_filter(const int16_t box[4], int window) {
  auto* node = new filter_node{};
  for (int k = 0; k < 4; ++k) node->box[k] = box ? box[k] : 0;
  node->window = window;
  node->next = filter_stack;
  filter_stack = node;
  make_top_current();
  cursor_filter = box_filter;
  return node;
}

// Answers 0 on an empty stack, which is what ends the loop in set_filter.
int pop_filter() {
  if (!filter_stack) return 0;
  filter_node* top = filter_stack;
  filter_stack = top->next;
  delete top;
  make_top_current();
  return 1;
}

void set_filter(int mode, const int16_t box[4], int window) {
  if (mode == 0)
    while (pop_filter()) {
    }
  else if (mode == 1)
    push_filter(box, window);
}

void gl_toggle_cursor_speed() { gl_input.cursor_speed = gl_input.cursor_speed == 1 ? 10 : 1; }
void gl_constrain_mouse() {}
void gl_unconstrain_mouse() {}

// ---- queries ----

int gl_inq_b1_down() { return playing() ? gl_input.rec_left : gfx::getbutton(gfx::LEFTMOUSE); }
int gl_inq_b3_down() { return playing() ? gl_input.rec_right : gfx::getbutton(gfx::RIGHTMOUSE); }

namespace {
int either(gfx::Device a, gfx::Device b) { return (gfx::getbutton(a) || gfx::getbutton(b)) ? 255 : 0; }
}  // namespace

int is_alt_key_down() { return playing() ? gl_input.rec_alt : either(143, 144); }
int is_ctrl_key_down() { return playing() ? gl_input.rec_ctrl : either(3, 145); }
int is_shift_key_down() { return playing() ? gl_input.rec_shift : either(6, 5); }
// Reads the modifiers stored in gl_input, not the keyboard, so it tells the state as last stored,
// in play or not.
int inq_last_alt_key_state() { return (gl_input.modifiers & 1) ? 255 : 0; }
int inq_special_key() { return gl_input.modifiers; }

// Only the low byte counts, so a code with higher bits set still matches: 329 is 256 + 73 and
// answers 255.
int gl_arrow_key(int device) {
  const int low = device & 0xFF;
  return (low == 73 || low == 74 || low == 80 || low == 81) ? 255 : 0;
}

// ---- switches ----

int16_t get_play_on() { return gl_input.play_on; }
void set_play_on(int16_t v) { gl_input.play_on = v; }
int16_t get_record_on() { return gl_input.record_on; }
void set_record_on(int16_t v) { gl_input.record_on = v; }
void locator_step_on() { gl_input.step_mode = 255; }
void locator_step_off() { gl_input.step_mode = 0; }
int16_t inq_locator_step() { return gl_input.step_mode; }

// ---- queue ----

void gl_qreset() { gfx::qreset(); }

void gl_debug_wait_for_keystroke() {
  int16_t value;
  for (;;) {
    const gfx::Device d = gfx::qread(&value);
    // Other events are read and dropped. NULLDEV ends the wait only when input is closed or
    // termination was requested; without that test a closed input could keep the loop going for
    // good.
    if (d == gfx::KEYBD || (d == gfx::NULLDEV && (gfx::input_closed() || gfx::termination_requested()))) return;
  }
}

}  // namespace orvane
