// The device queue: input entries in arrival order, timers, valuators and
// button states, and the headless rule that ends a run without input.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "platform/gfx/gfx_internal.h"
#include "platform/gfx/termination.h"
#include "platform/screen/keys.h"

namespace gfx {
namespace detail {
namespace {

// Length of a timer tick in microseconds, a sixtieth of a second. Integer division makes it 16666,
// so 60 ticks come to 999960.
constexpr std::int64_t tick_us = 1000000 / 60;

// Guards the arrays that are indexed by device. Device 0 is refused too, because the read
// functions return NULLDEV to mean nothing.
bool valid(Device dev) { return dev > 0 && dev < MAXDEVICE; }
bool is_timer(Device dev) { return dev >= TIMER0 && dev <= TIMER3; }

// Appends one entry. A position of -1 marks an entry that carries none, which is what
// qtake_position tests. activity says whether the entry puts off the idle end of a headless run.
void push(Device dev, int value, bool activity, int x = -1, int y = -1) {
  context& c = C();
  int cap = std::max(cfg().queue_capacity, 2);
  // With a capacity of 4, three entries fit; the fourth is lost and QFULL takes its place, and
  // later ones are lost without another report while QFULL is last.
  if (static_cast<int>(c.queue.size()) >= cap - 1) {
    // One place stays for the report that entries were lost.
    if (c.queue.empty() || c.queue.back().dev != QFULL) c.queue.push_back({QFULL, 0});
    return;
  }
  c.queue.push_back({dev, static_cast<std::int16_t>(value), x, y});
  if (activity) c.last_activity_us = now_us();
}

// Queues the timer entries that are due: one per timer while its last one is
// still unread, so that a busy program is not flooded.
void run_timers() {
  context& c = C();
  if (c.timers.empty()) return;
  std::int64_t now = now_us();
  for (auto& [dev, t] : c.timers) {
    if (now < t.next_us) continue;
    std::int64_t period = tick_us * t.ticks;
    // The init-capture is there because a structured binding could not be captured directly by a
    // lambda before C++20.
    bool pending = std::any_of(c.queue.begin(), c.queue.end(), [d = dev](const queue_entry& e) { return e.dev == d; });
    // Timer entries do not count as activity. Otherwise a program that does nothing but read its
    // timers would keep a headless run going for ever.
    if (!pending) push(dev, 0, false);
    // Moves past all missed periods at once and keeps the timer's phase. With a period of 16666
    // and 40000 microseconds of delay, 40000 / 16666 + 1 = 3 periods are added, 49998 in all,
    // which lies 9998 ahead of now.
    t.next_us += ((now - t.next_us) / period + 1) * period;
  }
}

void pump() {
  if (screen::live_input()) screen::poll(0);
  run_timers();
}

// Gives the earliest due time, or -1 when no timer runs; qread tests for the negative value.
std::int64_t next_timer_us() {
  std::int64_t next = -1;
  for (auto& [dev, t] : C().timers)
    if (next < 0 || t.next_us < next) next = t.next_us;
  return next;
}

std::atomic<bool> termination{false};

// Just sets the atomic flag, as little else is permitted inside a signal handler. qread looks at
// the flag on each turn of its loop.
void on_termination_signal(int) { termination.store(true); }

void close_input() {
  context& c = C();
  // Set before the handler runs, so that the handler sees the input as closed and can undo this
  // with reopen_input. In that case the loop in qread carries on.
  c.closed = true;
  std::fprintf(stderr, "gfx: input closed: no more input in this headless run\n");
  if (c.closed_handler) c.closed_handler();
}

}  // namespace

// Does not ask whether the device was queued: on_screen_event checks that itself, and qenter may
// post an entry for any valid device.
void enqueue(Device dev, int value) {
  if (valid(dev)) push(dev, value, !is_timer(dev));
}

void on_screen_event(const screen::event& e) {
  context& c = C();
  switch (e.kind) {
    case screen::event_kind::pointer:
      if (c.queued[MOUSEX] && e.x != c.last_mx) enqueue(MOUSEX, e.x);
      if (c.queued[MOUSEY] && e.y != c.last_my) enqueue(MOUSEY, e.y);
      // Kept up to date even when the valuators are not queued, and after both comparisons, which
      // need the old position.
      c.last_mx = e.x;
      c.last_my = e.y;
      break;
    case screen::event_kind::button:
    case screen::event_kind::key:
      if (!valid(e.device)) break;
      // The state is stored whether or not the device is queued, so getbutton works without
      // qdevice. It also has to precede the character lookup below, which reads the shift keys
      // from it.
      c.state[e.device] = e.value;
      if (e.device == CAPSLOCKKEY && e.value) c.caps_on = !c.caps_on;
      if (c.queued[e.device]) {
        const bool mouse = e.device == LEFTMOUSE || e.device == MIDDLEMOUSE || e.device == RIGHTMOUSE;
        // Mouse buttons carry the pointer position of the event itself, since the pointer may have
        // moved on by the time the entry is read.
        if (mouse)
          push(e.device, e.value, true, e.x, e.y);
        else
          enqueue(e.device, e.value);
      }
      // A key press can yield two entries, first the key and then its character. Releases give no
      // character, nor do keys for which key_char returns 0.
      if (e.kind == screen::event_kind::key && e.value && c.queued[KEYBD]) {
        bool shift = c.state[LEFTSHIFTKEY] || c.state[RIGHTSHIFTKEY];
        if (int ch = screen::key_char(e.device, shift, c.caps_on)) enqueue(KEYBD, ch);
      }
      break;
    case screen::event_kind::redraw:
      if (c.queued[REDRAW]) enqueue(REDRAW, e.window);
      break;
    case screen::event_kind::focus:
      if (c.queued[INPUTCHANGE]) enqueue(INPUTCHANGE, e.window);
      break;
    case screen::event_kind::freeze:
      if (c.queued[WINFREEZE]) enqueue(WINFREEZE, e.window);
      break;
    case screen::event_kind::thaw:
      if (c.queued[WINTHAW]) enqueue(WINTHAW, e.window);
      break;
    case screen::event_kind::quit:
      if (c.queued[WINQUIT]) enqueue(WINQUIT, e.window);
      break;
    case screen::event_kind::shut:
      if (c.queued[WINSHUT]) enqueue(WINSHUT, e.window);
      break;
  }
}

}  // namespace detail

using namespace detail;

void set_input_closed_handler(std::function<void()> handler) { C().closed_handler = std::move(handler); }

void catch_termination_signals() {
  // Zeroed flags mean no SA_RESTART, so a blocking system call that the signal interrupts is
  // generally not resumed by the kernel.
  struct sigaction action = {};
  action.sa_handler = on_termination_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void request_termination() { termination.store(true); }
bool termination_requested() { return termination.load(); }
bool input_closed() { return C().closed; }
void reopen_input() {
  C().closed = false;
  // Without this the idle time would be measured from the old activity, and qread could close the
  // input again at once. The termination flag is left alone and still ends reads.
  C().last_activity_us = now_us();
}

void inject_pointer(int x, int y) {
  ensure_init();
  screen::pointer_moved(x, y);
}

void inject_button(Device button, bool down) {
  ensure_init();
  screen::button(button, down);
}

void inject_key(Device key, bool down) {
  ensure_init();
  screen::key(key, down);
}

void qdevice(Device dev) {
  ensure_init();
  if (!valid(dev)) return;
  context& c = C();
  c.queued[dev] = true;
  // A new timer starts with one tick; queueing a device again leaves its running timer as it is.
  if (is_timer(dev) && !c.timers.count(dev)) c.timers[dev] = {1, now_us() + tick_us};
  // Starts from the present position, so the first entry needs a real change.
  if (dev == MOUSEX) c.last_mx = screen::pointer_x();
  if (dev == MOUSEY) c.last_my = screen::pointer_y();
}

void unqdevice(Device dev) {
  ensure_init();
  if (!valid(dev)) return;
  C().queued[dev] = false;
  // Stops the timer as well, but entries already in the queue stay there.
  C().timers.erase(dev);
}

bool isqueued(Device dev) { return valid(dev) && C().queued[dev]; }

void noise(Device dev, int ticks) {
  ensure_init();
  if (!is_timer(dev)) return;  // valuator noise: every change is reported
  context& c = C();
  auto it = c.timers.find(dev);
  if (it == c.timers.end()) return;
  // At least one tick, because run_timers divides by the period. 30 ticks make 499980
  // microseconds, about half a second, counted from now.
  it->second.ticks = std::max(ticks, 1);
  it->second.next_us = now_us() + tick_us * it->second.ticks;
}

// Waits for the next entry and removes it. Once the input is closed or termination is requested it
// returns NULLDEV with value 0, even if entries remain.
Device qread(std::int16_t* value) {
  ensure_init();
  context& c = C();
  std::int16_t dummy;
  if (!value) value = &dummy;
  for (;;) {
    if (c.closed || termination.load()) {
      *value = 0;
      return NULLDEV;
    }
    pump();
    if (!c.queue.empty()) {
      queue_entry e = c.queue.front();
      c.queue.pop_front();
      if (!is_timer(e.dev)) {
        c.last_activity_us = now_us();
        // Notes that the program is now working on an event. The next headless wait then restarts
        // the idle clock, so that the time spent on the work is not counted as idleness.
        c.activity_unwaited = true;
      }
      *value = e.value;
      return e.dev;
    }
    std::int64_t now = now_us();
    std::int64_t next = next_timer_us();
    if (screen::live_input()) {
      // What was drawn is shown before waiting, as on a real frame buffer.
      if (c.present_pending || c.changes != c.presented_changes) present_now();
      // Rounds up to whole milliseconds, so 2500 microseconds wait 3 and the loop does not spin
      // just before a timer is due. The cap of 100 makes the termination flag be looked at again
      // regularly.
      int ms = next < 0 ? 100 : static_cast<int>(std::clamp<std::int64_t>((next - now + 999) / 1000, 1, 100));
      if (screen::poll(ms)) ++c.changes;  // the window manager may have moved things
      continue;
    }
    // Headless: nothing but timers can still arrive. However long the last
    // event took, the timers it set get the whole idle time to come due.
    if (c.activity_unwaited) {
      c.last_activity_us = now;
      c.activity_unwaited = false;
    }
    std::int64_t idle = static_cast<std::int64_t>(std::max(cfg().idle_timeout_ms, 0)) * 1000;
    std::int64_t left = idle - (now - c.last_activity_us);
    // With no timer running, nothing can arrive any more and the input closes at once, without
    // using up the idle time.
    if (next < 0 || left <= 0) {
      close_input();
      continue;
    }
    // Sleeps until the nearest timer or the end of the idle time, whichever comes first. With 2
    // seconds left and a timer 5 seconds away it sleeps 2 and then closes.
    std::int64_t wait = std::min(std::max<std::int64_t>(next - now, 0), left);
    if (wait > 0) {
      if (cfg().sleep_us) cfg().sleep_us(wait);
      else std::this_thread::sleep_for(std::chrono::microseconds(wait));
    }
  }
}

// Gives the position stored with the front entry, which stays in the queue; it must therefore be
// called before the qread that removes the entry. The position is handed out once, and a second
// call returns false.
bool qtake_position(int* x, int* y) {
  ensure_init();
  pump();
  context& c = C();
  if (c.closed || c.queue.empty() || c.queue.front().x < 0) return false;
  queue_entry& e = c.queue.front();
  *x = e.x;
  *y = e.y;
  e.x = e.y = -1;
  return true;
}

// Looks at the front entry without removing it and without waiting.
Device qtest() {
  ensure_init();
  pump();
  // Closed input reads as nothing, as qread then gives: a loop that reads
  // while qtest answers would otherwise never end.
  if (C().closed) return NULLDEV;
  return C().queue.empty() ? NULLDEV : C().queue.front().dev;
}

void qenter(Device dev, std::int16_t value) {
  ensure_init();
  enqueue(dev, value);
}

void qreset() { C().queue.clear(); }

int getbutton(Device dev) {
  if (!valid(dev)) return 0;
  if (screen::live_input()) screen::poll(0);
  return C().state[dev] ? 1 : 0;
}

int getvaluator(Device dev) {
  ensure_init();
  if (screen::live_input()) screen::poll(0);
  if (dev == MOUSEX) return screen::pointer_x();
  if (dev == MOUSEY) return screen::pointer_y();
  return 0;
}

void setvaluator(Device dev, int init, int min, int max) {
  ensure_init();
  if (dev != MOUSEX && dev != MOUSEY) return;
  // std::clamp requires ordered bounds.
  if (min > max) std::swap(min, max);
  int v = std::clamp(init, min, max);
  int x = dev == MOUSEX ? v : screen::pointer_x();
  int y = dev == MOUSEY ? v : screen::pointer_y();
  // Moving the pointer on request is not input: no valuator entries follow.
  C().last_mx = std::clamp(x, 0, screen::width() - 1);
  C().last_my = std::clamp(y, 0, screen::height() - 1);
  screen::warp_pointer(x, y);
}

void getdev(int n, const Device devices[], std::int16_t values[]) {
  for (int i = 0; i < n; ++i) {
    Device d = devices[i];
    values[i] = static_cast<std::int16_t>((d == MOUSEX || d == MOUSEY) ? getvaluator(d) : getbutton(d));
  }
}

}  // namespace gfx
