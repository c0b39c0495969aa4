#pragma once
// A headless graphics layer with a simulated clock for each test, and pixel
// read-back helpers.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gfx/gfx.h"

namespace gfx_test {

inline std::int64_t& fake_time() {
  static std::int64_t t = 0;
  return t;
}

class GfxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ORVANE_DISPLAY", "headless", 1);
    gfx::reset();
    gfx::settings() = gfx::config{};
    fake_time() = 1000000;
    gfx::settings().clock_us = [] { return fake_time(); };
    gfx::settings().sleep_us = [](std::int64_t us) { fake_time() += us; };
    gfx::init();
  }
  void TearDown() override { gfx::reset(); }

  // A borderless window at an exact place, one unit per pixel, RGB.
  int open(int x, int y, int w, int h, bool dbl = false, bool ovl = false) {
    gfx::prefposition(x, x + w - 1, y, y + h - 1);
    gfx::noborder();
    int id = gfx::winopen("test");
    gfx::RGBmode();
    if (dbl) gfx::doublebuffer();
    if (ovl) gfx::overlay(2);
    gfx::gconfig();
    gfx::cpack(0);
    gfx::clear();
    gfx::qreset();
    return id;
  }

  // Pixel (x, y) of the current window as 0xAABBGGRR.
  static std::uint32_t word(int x, int y) {
    std::uint8_t b[4];
    gfx::lrectread(x, y, x, y, b);
    return gfx::abgr_word(b);
  }
  static int red(int x, int y) { return static_cast<int>(word(x, y) & 0xff); }

  static std::vector<std::uint32_t> all_pixels(int w, int h) {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(w) * h * 4);
    gfx::lrectread(0, 0, w - 1, h - 1, b.data());
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = gfx::abgr_word(&b[i * 4]);
    return out;
  }

  static std::vector<std::uint16_t> overlay_pixels(int w, int h) {
    int saved = gfx::SRC_AUTO;
    gfx::readsource(gfx::SRC_OVER);
    std::vector<std::uint16_t> o(static_cast<std::size_t>(w) * h);
    gfx::rectread(0, 0, w - 1, h - 1, o.data());
    gfx::readsource(saved);
    return o;
  }
};

}  // namespace gfx_test
