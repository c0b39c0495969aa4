// Display lists replay exactly what immediate drawing does; raster fonts.

#include "gfx_fixture.h"

namespace {

using gfx_test::GfxTest;

const std::uint16_t led_rows[16] = {0x1fe0, 0x1fe0, 0x0000, 0x0180, 0x0180, 0x0180, 0x0000, 0x0ff0,
                                    0x0ff0, 0x0000, 0x0180, 0x0180, 0x0180, 0x0000, 0x07f8, 0x07f8};

void define_font() {
  gfx::Fontchar chars[128] = {};
  chars['8'] = {0, 16, 16, 0, 0, 16};
  chars['-'] = {0, 16, 2, 1, 7, 10};
  gfx::defrasterfont(3, 16, 128, chars, 16, led_rows);
}

// A scene touching every kind of state a display list carries.
void scene() {
  gfx::pushmatrix();
  gfx::translate(3, 2, 0);
  gfx::cpack(0xff2040ffu);
  gfx::rectfi(0, 0, 10, 6);
  gfx::setpattern(7);
  gfx::RGBcolor(10, 200, 30);
  gfx::circfi(20, 12, 5);
  gfx::setpattern(0);
  gfx::popmatrix();
  gfx::bgntmesh();
  const float c1[3] = {1, 0, 0}, c2[3] = {0, 1, 0}, c3[3] = {0, 0, 1};
  const float p[5][2] = {{30, 2}, {44, 3}, {31, 18}, {45, 20}, {38, 28}};
  gfx::c3f(c1);
  gfx::v2f(p[0]);
  gfx::c3f(c2);
  gfx::v2f(p[1]);
  gfx::c3f(c3);
  gfx::v2f(p[2]);
  gfx::swaptmesh();
  gfx::v2f(p[3]);
  gfx::c3f(c1);
  gfx::v2f(p[4]);
  gfx::endtmesh();
  gfx::drawmode(gfx::OVERDRAW);
  gfx::color(2);
  gfx::move2(1, 28);
  gfx::draw2(25, 20);
  gfx::drawmode(gfx::NORMALDRAW);
  gfx::deflinestyle(2, 0xF0F0);
  gfx::setlinestyle(2);
  gfx::linewidth(2);
  gfx::cpack(0xffffffffu);
  gfx::bgnclosedline();
  const int q[3][2] = {{2, 15}, {12, 25}, {2, 29}};
  for (auto& v : q) gfx::v2i(v);
  gfx::endclosedline();
  gfx::setlinestyle(0);
  gfx::linewidth(1);
  gfx::font(3);
  gfx::cmov2i(14, 14);
  gfx::charstr("8-8");
}

TEST_F(GfxTest, DisplayListReplaysImmediateDrawingPixelForPixel) {
  std::uint16_t pat[16];
  for (int i = 0; i < 16; ++i) pat[i] = static_cast<std::uint16_t>(0xAAAA >> (i & 1));
  gfx::defpattern(7, 16, pat);
  define_font();
  open(0, 0, 50, 32, false, true);
  scene();
  auto colour = all_pixels(50, 32);
  auto ovl = overlay_pixels(50, 32);

  gfx::Object obj = gfx::genobj();
  gfx::makeobj(obj);
  EXPECT_EQ(gfx::getopenobj(), obj);
  open(100, 0, 50, 32, false, true);  // opened while recording: drawing is kept, not done
  scene();
  gfx::closeobj();
  EXPECT_EQ(all_pixels(50, 32), std::vector<std::uint32_t>(50 * 32, 0u));
  gfx::callobj(obj);
  EXPECT_EQ(all_pixels(50, 32), colour);
  EXPECT_EQ(overlay_pixels(50, 32), ovl);
  EXPECT_EQ(gfx::getdrawmode(), gfx::NORMALDRAW);
  // The scene really drew in both planes.
  int lit = 0, marked = 0;
  for (auto v : colour) lit += v != 0;
  for (auto v : ovl) marked += v == 2;
  EXPECT_GT(lit, 300);
  EXPECT_GT(marked, 15);
}

TEST_F(GfxTest, ObjectsCallOthersAndCanBeReplacedAndDeleted) {
  open(0, 0, 8, 8);
  gfx::Object inner = gfx::genobj();
  gfx::Object outer = gfx::genobj();
  EXPECT_NE(inner, outer);
  gfx::makeobj(inner);
  gfx::rectfi(0, 0, 1, 1);
  gfx::closeobj();
  gfx::makeobj(outer);
  gfx::cpack(0xff0000ffu);
  gfx::callobj(inner);  // resolved when replayed
  gfx::closeobj();
  gfx::makeobj(inner);  // replaces what it held
  gfx::rectfi(5, 5, 6, 6);
  gfx::closeobj();
  gfx::callobj(outer);
  EXPECT_EQ(word(0, 0), 0u);
  EXPECT_EQ(word(5, 5), 0xff0000ffu);
  EXPECT_TRUE(gfx::isobj(inner));
  gfx::delobj(inner);
  EXPECT_FALSE(gfx::isobj(inner));
  gfx::callobj(outer);  // the missing object draws nothing
  gfx::callobj(12345);
  // An object calling itself ends.
  gfx::Object self = gfx::genobj();
  gfx::makeobj(self);
  gfx::callobj(self);
  gfx::closeobj();
  testing::internal::CaptureStderr();
  gfx::callobj(self);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("nested"), std::string::npos);
  EXPECT_EQ(gfx::getopenobj(), -1);
}

TEST_F(GfxTest, RasterFontDrawsItsBitsAtTheCharacterPosition) {
  define_font();
  open(0, 0, 40, 20, false, true);
  gfx::font(3);
  EXPECT_EQ(gfx::getfont(), 3);
  EXPECT_EQ(gfx::strwidth("8-8"), 42);
  EXPECT_EQ(gfx::getheight(), 16);
  gfx::cpack(0xff00ff00u);
  gfx::cmov2i(2, 1);
  gfx::charstr("8");
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      bool bit = (led_rows[r] >> (15 - c)) & 1;
      EXPECT_EQ(word(2 + c, 1 + r), bit ? 0xff00ff00u : 0u) << c << "," << r;
    }
  std::int16_t x, y;
  gfx::getcpos(&x, &y);
  EXPECT_EQ(x, 18);
  EXPECT_EQ(y, 1);
  // Characters without a glyph draw nothing and do not move on.
  gfx::charstr("x");
  gfx::getcpos(&x, &y);
  EXPECT_EQ(x, 18);
  // In the overlay the glyph writes the colour index.
  gfx::drawmode(gfx::OVERDRAW);
  gfx::color(1);
  gfx::cmov2i(20, 1);
  gfx::charstr("8");
  gfx::drawmode(gfx::NORMALDRAW);
  auto o = overlay_pixels(40, 20);
  EXPECT_EQ(o[1 * 40 + 20 + 3], 1);  // bottom segment starts at column 3
  EXPECT_EQ(o[1 * 40 + 20 + 0], 0);
  // A position outside the viewport draws nothing.
  gfx::cmov2i(-50, 1);
  gfx::charstr("8");
  EXPECT_EQ(word(0, 1), 0u);
}

}  // namespace
