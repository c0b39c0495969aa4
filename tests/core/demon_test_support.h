#pragma once
// A headless toolkit with a root demon for the demon, loop and pump tests,
// and spy classes whose methods log (receiver, code) before running the
// class's own method.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/demon.h"
#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/playback.h"
#include "core/system.h"
#include "core/widget_services.h"
#include "core/window_demon.h"
#include "platform/gfx/gfx.h"

namespace demontest {

using namespace orvane;

struct heard {
  object* who;
  int code;
  bool operator==(const heard&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const heard& h) {
  return os << "(" << static_cast<const void*>(h.who) << ", " << h.code << ")";
}

inline std::vector<heard>& log() {
  static std::vector<heard> entries;
  return entries;
}

// The codes a spy reports; drawing and state broadcasts are left out unless
// asked for, so that routing tables stay short.
inline std::array<bool, kMethodSlots>& watched() {
  static std::array<bool, kMethodSlots> w{};
  return w;
}

// The original methods by class record.
struct spied_class {
  object_class* cls;
  method original[kMethodSlots];
};
inline std::vector<spied_class>& spied() {
  static std::vector<spied_class> classes;
  return classes;
}

inline method spied_original(object* o, int code) {
  for (auto& c : spied())
    if (c.cls == o->cls) return c.original[code];
  return null_method;
}

template <int Code>
int spy(object* o, void* sender, void* argument, void* extra) {
  if (watched()[Code]) log().push_back({o, Code});
  return spied_original(o, Code)(o, sender, argument, extra);
}

template <std::size_t... I>
void install_spies(object_class* cls, std::index_sequence<I...>) {
  ((cls->slots[I] = spy<static_cast<int>(I)>), ...);
}

// Turns a freshly made class record into a spy of itself.
inline object_class* make_spy(object_class* cls) {
  spied_class s{cls, {}};
  for (int i = 0; i < kMethodSlots; ++i) s.original[i] = cls->slots[i];
  spied().push_back(s);
  install_spies(cls, std::make_index_sequence<kMethodSlots>{});
  return cls;
}

inline void watch(std::initializer_list<int> codes) {
  watched().fill(false);
  for (int c : codes) watched()[c] = true;
}

// Routing codes: pick is left out (asked of every sibling).
inline void watch_input() { watch({36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 48, 56, 57, 58}); }

inline std::vector<heard> take_log() {
  std::vector<heard> out = log();
  log().clear();
  return out;
}

class ToolkitTest : public testing::Test {
 protected:
  void SetUp() override {
    kept_input = gl_input;
    gfx::reset();
    // Simulated real time: timers only tick while a blocking read sleeps.
    gfx_now = 0;
    gfx::settings().clock_us = [] { return gfx_now; };
    gfx::settings().sleep_us = [](int64_t us) { gfx_now += us; };
    gfx::settings().idle_timeout_ms = 200;
    log().clear();
    watch_input();
    system_forget();
    reset_input();
    system_init();
    god = inq_demon_god();
    ASSERT_NE(god, nullptr);
    if (!demon_set) {
      // Spies are subclasses: their chain reaches the demon class.
      if (!Demon_Class) create_demon(nullptr, 1, 1, nullptr);
      object_class* spied_demon = make_spy(create_demon_class());
      spied_demon->superclass = Demon_Class;
      demon_set = create_set(sizeof(demon), 10, 10, spied_demon);
      generic_set = create_set(sizeof(generic_demon), 10, 10, make_spy(create_generic_demon_class()));
      window_set = create_set(sizeof(iris_window_demon), 4, 4, make_spy(create_iris_window_demon_class()));
    }
    pump_clock = fake_clock;
    clock_now = 100000000;
  }

  void TearDown() override {
    clear_event_filter();
    gl_set_none_event_demon(nullptr);
    system_terminate();
    system_forget();
    install_widget_services(widget_services{});
    pump_clock = gl_read_event_timer;
    set_play_on(255);
    set_record_on(255);
    locator_step_off();
    gfx::reset();
    gfx::settings().clock_us = nullptr;
    gfx::settings().sleep_us = nullptr;
    // The input as the case found it: a played file's modifiers and
    // buttons (rec_ctrl and the like) would otherwise reach the next suite.
    gl_input = kept_input;
  }

  static void reset_input() {
    gl_input.mouse_queued = 1;
    gl_input.modifiers = 0;
    gl_input.caps_lock = 0;
    for (int i = 0; i < 3; ++i) gl_input.clicks[i] = 0;
    gl_input.double_click_running = 1;
    gl_input.double_click_ticks = 0;
    gl_input.null_events = 0;
    gl_input.rec_alt = gl_input.rec_ctrl = gl_input.rec_shift = gl_input.rec_left = gl_input.rec_right = 0;
    gl_input.play_on = 255;
    gl_input.record_on = 255;
    gl_input.step_mode = 0;
    gl_input.cursor[0] = gl_input.cursor[1] = 0;
    gl_inq_event()->x = gl_inq_event()->y = 0;
    gl_inq_event()->propagate = 0;
  }

  // A plain spied demon at (x, y) of size (w, h) under parent.
  demon* kid(demon* parent, int x, int y, int w, int h) {
    demon* d = create_demon(demon_set, w, h, nullptr);
    d->box[0] = static_cast<int16_t>(x);
    d->box[1] = static_cast<int16_t>(y);
    if (parent) add_demon(d, parent);
    return d;
  }

  generic_demon* generic_kid(demon* parent, int x, int y, int w, int h) {
    generic_demon* d = create_generic_demon(generic_set, w, h);
    d->box[0] = static_cast<int16_t>(x);
    d->box[1] = static_cast<int16_t>(y);
    if (parent) add_demon(d, parent);
    return d;
  }

  // A spied window demon, popped under the root.
  iris_window_demon* window(int x, int y, int w, int h, const char* title = nullptr) {
    iris_window_demon* d = create_iris_window_demon_pushed(window_set, x, y, w, h, title, nullptr, nullptr);
    send_message(d, kMsgPop, god);
    return d;
  }

  static event record(int code, int x = 0, int y = 0, int propagate = 0) {
    event e{};
    e.code = code;
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    e.propagate = static_cast<int16_t>(propagate);
    return e;
  }

  static int64_t fake_clock() { return clock_now; }

  demon* god = nullptr;
  input_state kept_input{};
  static inline set* demon_set = nullptr;
  static inline set* generic_set = nullptr;
  static inline set* window_set = nullptr;
  static inline int64_t clock_now = 0;
  static inline int64_t gfx_now = 0;
};

}  // namespace demontest
