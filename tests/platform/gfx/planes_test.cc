// Overlay plane, front and back buffers, pixel rectangles and the composed
// screen.

#include <cstdio>
#include <fstream>

#include "gfx_fixture.h"
#include "platform/screen/screen.h"
#include "support/temp_folder.h"

namespace {

using gfx_test::GfxTest;

// Screen pixel as 0xAABBGGRR after composing.
std::uint32_t screen_word(int x, int y) {
  screen::compose();
  const std::uint8_t* p = screen::pixels() + (static_cast<std::size_t>(y) * screen::width() + x) * 4;
  return gfx::abgr_word(p);
}

TEST_F(GfxTest, OverlayIsComposedOverNormalPlanesAndReadBackAsIndices) {
  int id = open(100, 200, 6, 5, false, true);
  (void)id;
  gfx::cpack(0xff0000ffu);  // red normal planes
  gfx::clear();
  gfx::drawmode(gfx::OVERDRAW);
  gfx::mapcolor(1, 0, 255, 0);
  gfx::mapcolor(2, 0, 0, 255);
  gfx::color(0);
  gfx::clear();
  gfx::color(1);
  gfx::rectfi(0, 0, 1, 4);
  gfx::color(2);
  gfx::pnt2i(4, 3);
  gfx::drawmode(gfx::NORMALDRAW);
  // The normal planes are untouched.
  EXPECT_EQ(word(0, 0), 0xff0000ffu);
  auto o = overlay_pixels(6, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      int want = x <= 1 ? 1 : (x == 4 && y == 3) ? 2 : 0;
      EXPECT_EQ(o[y * 6 + x], want) << x << "," << y;
    }
  EXPECT_EQ(screen_word(100, 200), 0xff00ff00u);
  EXPECT_EQ(screen_word(104, 203), 0xffff0000u);
  EXPECT_EQ(screen_word(103, 203), 0xff0000ffu);  // index 0 is transparent
  // Changing the map recolours what is drawn.
  gfx::drawmode(gfx::OVERDRAW);
  gfx::mapcolor(1, 255, 255, 255);
  std::int16_t r, g, b;
  gfx::getmcolor(1, &r, &g, &b);
  EXPECT_EQ(r + g + b, 765);
  gfx::drawmode(gfx::NORMALDRAW);
  EXPECT_EQ(screen_word(100, 200), 0xffffffffu);
  // Writing indices back.
  gfx::drawmode(gfx::PUPDRAW);
  const std::uint16_t idx[2] = {3, 2};
  gfx::rectwrite(2, 0, 3, 0, idx);
  gfx::drawmode(gfx::NORMALDRAW);
  o = overlay_pixels(6, 5);
  EXPECT_EQ(o[2], 3);
  EXPECT_EQ(o[3], 2);
}

TEST_F(GfxTest, OverlayNeedsItsPlanes) {
  open(0, 0, 4, 4);  // no overlay(2)
  gfx::drawmode(gfx::OVERDRAW);
  gfx::color(1);
  gfx::rectfi(0, 0, 3, 3);
  gfx::drawmode(gfx::NORMALDRAW);
  auto o = overlay_pixels(4, 4);
  for (auto v : o) EXPECT_EQ(v, 0);
  EXPECT_EQ(gfx::getgdesc(gfx::GD_BITS_OVER_SNG_CMODE), 2);
  EXPECT_EQ(gfx::getgdesc(gfx::GD_BITS_PUP_SNG_CMODE), 0);
}

TEST_F(GfxTest, FrontBackAndBothBuffersThenSwap) {
  open(10, 10, 4, 3, true);
  EXPECT_EQ(gfx::getdisplaymode(), gfx::DMRGBDOUBLE);
  EXPECT_EQ(gfx::getbuffer(), gfx::BCKBUFFER);
  gfx::cpack(0xff0000ffu);
  gfx::clear();  // back only
  EXPECT_EQ(screen_word(10, 10) & 0xffffff, 0u);
  gfx::readsource(gfx::SRC_BACK);
  EXPECT_EQ(word(0, 0), 0xff0000ffu);
  gfx::swapbuffers();
  EXPECT_EQ(screen_word(10, 10), 0xff0000ffu);
  gfx::readsource(gfx::SRC_FRONT);
  EXPECT_EQ(word(0, 0), 0xff0000ffu);
  // Both at once.
  gfx::frontbuffer(true);
  EXPECT_EQ(gfx::getbuffer(), gfx::BCKBUFFER | gfx::FRTBUFFER);
  gfx::cpack(0xff00ff00u);
  gfx::rectfi(1, 1, 1, 1);
  EXPECT_EQ(word(1, 1), 0xff00ff00u);
  gfx::readsource(gfx::SRC_BACK);
  EXPECT_EQ(word(1, 1), 0xff00ff00u);
  // Front only.
  gfx::backbuffer(false);
  gfx::cpack(0xffff0000u);
  gfx::rectfi(2, 2, 2, 2);
  EXPECT_EQ(word(2, 2), 0u);
  gfx::readsource(gfx::SRC_FRONT);
  EXPECT_EQ(word(2, 2), 0xffff0000u);
  EXPECT_EQ(screen_word(12, 12), 0xffff0000u);
  // Back to single buffering keeps what is shown.
  gfx::singlebuffer();
  gfx::gconfig();
  EXPECT_EQ(gfx::getdisplaymode(), gfx::DMRGB);
  EXPECT_EQ(word(2, 2), 0xffff0000u);
}

TEST_F(GfxTest, PixelRectanglesRoundTripAndReadTheScreenOutsideTheWindow) {
  open(300, 300, 6, 5);
  // An asymmetric 3 x 2 picture: bottom row first.
  const std::uint32_t pic[6] = {0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0x80112233u, 0xff000000u, 0xffffffffu};
  std::uint8_t bytes[24];
  for (int i = 0; i < 6; ++i) gfx::abgr_bytes(pic[i], bytes + 4 * i);
  gfx::lrectwrite(1, 2, 3, 3, bytes);
  EXPECT_EQ(word(1, 2), pic[0]);
  EXPECT_EQ(word(3, 2), pic[2]);
  EXPECT_EQ(word(1, 3), pic[3]);
  EXPECT_EQ(word(3, 3), pic[5]);
  std::uint8_t back[24];
  EXPECT_EQ(gfx::lrectread(1, 2, 3, 3, back), 6);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(back[i], bytes[i]) << i;
  // Clipped to the window.
  gfx::lrectwrite(4, 4, 6, 5, bytes);
  EXPECT_EQ(word(4, 4), pic[0]);
  EXPECT_EQ(word(5, 4), pic[1]);
  // Another window left of this one: reading past our left edge sees it.
  int here = gfx::winget();
  open(290, 300, 10, 5);
  gfx::cpack(0xff00ffffu);
  gfx::clear();
  gfx::winset(here);
  EXPECT_EQ(word(-1, 0), 0xff00ffffu);
  EXPECT_EQ(word(-20, 0) >> 24, 0xffu);  // the desktop
}

TEST_F(GfxTest, ReadingTheScreenDoesNotSeeTheCursor) {
  open(630, 500, 5, 5);
  gfx::inject_pointer(640, 512);  // the arrow's tip is on this pixel, off the window
  std::uint32_t at_tip = word(10, 12), beside = word(20, 12);
  EXPECT_EQ(at_tip, beside);
  screen::compose();
  const std::uint8_t* p = screen::pixels() + (512u * screen::width() + 640u) * 4;
  EXPECT_NE(gfx::abgr_word(p), beside);  // shown, though
}

TEST_F(GfxTest, FullScreenOverlayClearReachesEveryWindow) {
  int a = open(50, 50, 8, 8, false, true);
  gfx::drawmode(gfx::OVERDRAW);
  gfx::color(3);
  gfx::clear();
  gfx::drawmode(gfx::NORMALDRAW);
  open(200, 50, 8, 8, false, true);
  gfx::fullscrn();
  gfx::drawmode(gfx::OVERDRAW);
  gfx::color(1);
  gfx::pnt2i(600, 600);  // screen coordinates while full screen
  gfx::drawmode(gfx::NORMALDRAW);
  gfx::endfullscrn();
  gfx::winset(a);
  EXPECT_EQ(overlay_pixels(8, 8)[0], 3);
  gfx::winset(a);
  gfx::fullscrn();
  gfx::drawmode(gfx::OVERDRAW);
  gfx::color(0);
  gfx::clear();
  gfx::drawmode(gfx::NORMALDRAW);
  gfx::endfullscrn();
  EXPECT_EQ(overlay_pixels(8, 8)[0], 0);
}

TEST_F(GfxTest, FullScreenColourLandsInTheWindowsItCovers) {
  int a = open(50, 50, 8, 8);
  int b = open(200, 50, 12, 8, true);
  gfx::winset(a);
  gfx::fullscrn();
  gfx::cpack(0xff0000ffu);
  gfx::rectfi(52, 52, 205, 53);  // screen coordinates, across the desktop
  EXPECT_EQ(screen_word(100, 52), 0xff0000ffu);  // shown over everything meanwhile
  gfx::endfullscrn();
  EXPECT_EQ(screen_word(100, 52), 0xff0000ffu);  // painted on the desktop
  gfx::winset(b);
  gfx::winmove(90, 50);  // and a window moved there covers it
  EXPECT_EQ(screen_word(100, 52) & 0xffffff, 0u);
  gfx::winmove(200, 50);
  gfx::winset(a);
  EXPECT_EQ(word(2, 2), 0xff0000ffu);
  EXPECT_EQ(word(7, 3), 0xff0000ffu);
  EXPECT_EQ(word(1, 2), 0u);
  EXPECT_EQ(word(2, 4), 0u);
  gfx::winset(b);
  gfx::readsource(gfx::SRC_FRONT);  // what b shows
  EXPECT_EQ(word(5, 2), 0xff0000ffu);
  EXPECT_EQ(word(6, 2), 0u);
  gfx::readsource(gfx::SRC_BACK);
  EXPECT_EQ(word(5, 2), 0u);
}

TEST_F(GfxTest, SnapshotWritesAPngOfTheScreen) {
  open(0, 0, 6, 5);
  gfx::cpack(0xff0000ffu);
  gfx::clear();
  const std::string folder = orvane::support::make_temp_folder("gfx-snapshot");
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/snapshot.png";
  EXPECT_EQ(gfx::screen_snapshot(path.c_str()), 255);
  std::ifstream f(path, std::ios::binary);
  char sig[8] = {};
  f.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  std::remove(path.c_str());
  rmdir(folder.c_str());
  EXPECT_EQ(gfx::screen_snapshot("/nonexistent-dir/x.png"), 0);
}

}  // namespace

namespace {

// The overlay clear against the per-pixel rule, for every logic operation
// and overlay write mask, inside a viewport of odd offset and width (runs
// of bytes that neither start nor end on a word): index planes outside the
// viewport keep their pattern, those inside become the rule's result.
TEST_F(GfxTest, OverlayClearFollowsTheLogicOperationAndWriteMaskPixelByPixel) {
  constexpr int kW = 21, kH = 5;
  open(100, 100, kW, kH, false, true);
  auto rule = [](int op, int mask, int index, int d) {
    int r = 0;
    if (op & 1) r |= ~index & ~d;
    if (op & 2) r |= ~index & d;
    if (op & 4) r |= index & ~d;
    if (op & 8) r |= index & d;
    return (d & ~mask) | (r & 3 & mask);
  };
  for (int op = 0; op < 16; ++op)
    for (int mask : {1, 2, 3}) {
      // A pattern of all four indices.
      gfx::drawmode(gfx::OVERDRAW);
      gfx::logicop(gfx::LO_SRC);
      gfx::writemask(3);
      gfx::viewport(0, kW - 1, 0, kH - 1);
      std::vector<std::uint16_t> before(kW * kH);
      for (int i = 0; i < kW * kH; ++i) before[i] = static_cast<std::uint16_t>((i * 7 + i / kW) & 3);
      gfx::drawmode(gfx::PUPDRAW);
      gfx::rectwrite(0, 0, kW - 1, kH - 1, before.data());
      gfx::drawmode(gfx::OVERDRAW);
      gfx::viewport(3, 17, 1, 3);
      gfx::logicop(op);
      gfx::writemask(mask);
      gfx::color(2);
      gfx::clear();
      gfx::logicop(gfx::LO_SRC);
      gfx::writemask(3);
      gfx::viewport(0, kW - 1, 0, kH - 1);
      gfx::drawmode(gfx::NORMALDRAW);
      const std::vector<std::uint16_t> after = overlay_pixels(kW, kH);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const int i = y * kW + x;
          const bool inside = x >= 3 && x <= 17 && y >= 1 && y <= 3;
          const int want = inside ? rule(op, mask, 2, before[i]) : before[i];
          ASSERT_EQ(after[i], want) << "op " << op << " mask " << mask << " at " << x << "," << y;
        }
    }
}

}  // namespace
