#pragma once
// A headless graphics layer for the tests: a fresh platform and layer per
// test, window demons of a small recording class, and pixel reads.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/demon.h"
#include "core/gl.h"
#include "core/gl_internal.h"
#include "core/widget_services.h"
#include "platform/fm/fm.h"
#include "platform/gfx/gfx.h"

namespace gltest {

using namespace orvane;

// Messages that reached the fake demons: (demon, code, value).
struct received {
  demon* who;
  int code;
  int value;
};
inline std::vector<received>& inbox() {
  static std::vector<received> log;
  return log;
}

inline int record_message(object* self, int code, void* argument) {
  const auto* e = static_cast<const event*>(argument);
  inbox().push_back({static_cast<demon*>(self), code, e ? e->value : 0});
  return 0;
}

template <int Code>
int remember(object* self, void*, void* argument, void*) {
  return record_message(self, Code, argument);
}

struct rgb {
  int r, g, b;
  bool operator==(const rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class GlTest : public testing::Test {
 protected:
  void SetUp() override {
    kept_settings = gfx::settings();
    gfx::reset();
    gfx::settings().screen_width = screen_w;
    gfx::settings().screen_height = screen_h;
    gl_detail::gdesc = real_gdesc;
    inbox().clear();
    gl_terminate(255);
    gfx::reset();
    gl_initialize();
    cls = create_object_class();
    cls->slots[kMsgDestroy] = remember<1>;
    cls->slots[kMsgDemonDraw] = remember<19>;
    cls->slots[kMsgSetVisibility] = remember<27>;
    cls->slots[kMsgBoxOut] = remember<44>;
    cls->slots[kMsgSetInputEnable] = remember<51>;
  }
  void TearDown() override {
    gl_terminate(0);
    demon_god = nullptr;
    delete_class(cls);
    gl_detail::gdesc = real_gdesc;
    gl_detail::forget_font_names();
    set_quit_function(nullptr, nullptr);
    install_widget_services(widget_services{});
    gfx::reset();
    // Later cases start on the settings this one found.
    gfx::settings() = kept_settings;
  }
  gfx::config kept_settings;

  // A window demon of the recording class with its box; not yet opened.
  iris_window_demon* make_demon(int x, int y, int w, int h) {
    auto d = std::make_unique<iris_window_demon>();
    d->cls = cls;
    d->box[0] = static_cast<int16_t>(x);
    d->box[1] = static_cast<int16_t>(y);
    d->box[2] = static_cast<int16_t>(w);
    d->box[3] = static_cast<int16_t>(h);
    d->window = -1;
    demons.push_back(std::move(d));
    return demons.back().get();
  }

  // Opens a window for a new demon and makes it current in screen space.
  int open(int x, int y, int w, int h, const char* title = nullptr, iris_window_demon** out = nullptr) {
    iris_window_demon* d = make_demon(x, y, w, h);
    const int index = gl_win_open(title, d, nullptr);
    d->window = index;
    if (out) *out = d;
    return index;
  }

  // The colour of a window pixel (window coordinates) of the current window.
  static rgb pixel(int x, int y) {
    uint8_t abgr[4] = {0, 0, 0, 0};
    gfx::lrectread(x, y, x, y, abgr);
    return {abgr[3], abgr[2], abgr[1]};
  }

  static uint16_t overlay_pixel(int x, int y) {
    uint16_t v = 0;
    const int mode = gfx::getdrawmode();
    gfx::drawmode(gl_overlay_draw_mode());
    gfx::readsource(gfx::SRC_OVER);
    gfx::rectread(x, y, x, y, &v);
    gfx::readsource(gfx::SRC_AUTO);
    gfx::drawmode(mode);
    return v;
  }

  // The colour stored for a number of the default map.
  static rgb number(int n) {
    int16_t r, g, b;
    gl_unpack_color(gl_get_color_map_entry(nullptr, n, nullptr), &r, &g, &b);
    return {r, g, b};
  }

  static int real_gdesc(int inquiry) { return gfx::getgdesc(inquiry); }

  int screen_w = 1280, screen_h = 1024;
  object_class* cls = nullptr;
  std::vector<std::unique_ptr<iris_window_demon>> demons;
};

}  // namespace gltest
