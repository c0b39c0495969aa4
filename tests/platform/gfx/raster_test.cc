// Pixel-exact behaviour of the primitives.

#include <cmath>

#include "gfx_fixture.h"

namespace {

using gfx_test::GfxTest;

TEST_F(GfxTest, PixelsAreBytesABGRAndCpackTakesTheNumericForm) {
  std::uint8_t b[4];
  gfx::abgr_bytes(0x80402010u, b);
  EXPECT_EQ(b[0], 0x80);  // alpha
  EXPECT_EQ(b[1], 0x40);  // blue
  EXPECT_EQ(b[2], 0x20);  // green
  EXPECT_EQ(b[3], 0x10);  // red
  EXPECT_EQ(gfx::abgr_word(b), 0x80402010u);

  open(0, 0, 6, 5);
  gfx::cpack(0x80402010u);
  gfx::clear();
  std::uint8_t px[4];
  gfx::lrectread(2, 3, 2, 3, px);
  EXPECT_EQ(px[0], 0x80);
  EXPECT_EQ(px[1], 0x40);
  EXPECT_EQ(px[2], 0x20);
  EXPECT_EQ(px[3], 0x10);
  gfx::RGBcolor(255, 0, 0);
  gfx::rectfi(0, 0, 0, 0);
  EXPECT_EQ(word(0, 0), 0xff0000ffu);
}

TEST_F(GfxTest, RectanglesCoverBothCorners) {
  struct {
    int x1, y1, x2, y2;
  } cases[] = {{1, 1, 3, 2}, {4, 3, 2, 0}, {0, 0, 0, 0}, {-3, 2, 1, 9}, {5, 4, 8, 8}};
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
    open(0, 0, 6, 5);
    gfx::cpack(0xff00ff00u);
    gfx::rectfi(c.x1, c.y1, c.x2, c.y2);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        bool in = x >= std::min(c.x1, c.x2) && x <= std::max(c.x1, c.x2) && y >= std::min(c.y1, c.y2) &&
                  y <= std::max(c.y1, c.y2);
        EXPECT_EQ(word(x, y), in ? 0xff00ff00u : 0u) << x << "," << y;
      }
  }
}

TEST_F(GfxTest, RectOutlineIsTheBorderOfTheFilledRectangle) {
  open(0, 0, 9, 7);
  gfx::cpack(0xffffffffu);
  gfx::recti(1, 1, 6, 4);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      bool inside = x >= 1 && x <= 6 && y >= 1 && y <= 4;
      bool border = inside && (x == 1 || x == 6 || y == 1 || y == 4);
      EXPECT_EQ(word(x, y) != 0, border) << x << "," << y;
    }
}

// XOR drawing counts how often each pixel was covered.
TEST_F(GfxTest, SharedEdgesNeitherGapNorDoubleCover) {
  struct poly {
    std::vector<std::array<float, 2>> v;
  };
  const poly cases[] = {
      {{{0.3f, 0.2f}, {12.7f, 1.1f}, {9.9f, 10.6f}, {1.2f, 8.5f}}},
      {{{-2.0f, -1.0f}, {14.0f, 3.5f}, {6.5f, 13.0f}}},
      {{{2.0f, 2.0f}, {10.0f, 2.0f}, {10.0f, 9.0f}, {2.0f, 9.0f}}},  // edges on pixel centres
      {{{6.0f, 0.5f}, {11.5f, 5.0f}, {6.0f, 10.5f}, {0.5f, 5.0f}}},
  };
  for (const poly& p : cases) {
    SCOPED_TRACE(p.v.size());
    // Whole polygon.
    open(0, 0, 13, 11);
    gfx::logicop(gfx::LO_XOR);
    gfx::cpack(0x01);
    gfx::bgnpolygon();
    for (auto& v : p.v) gfx::v2f(v.data());
    gfx::endpolygon();
    auto whole = all_pixels(13, 11);
    // A fan of triangles around an inner point covering the same polygon.
    open(20, 0, 13, 11);
    gfx::logicop(gfx::LO_XOR);
    gfx::cpack(0x01);
    float cx = 0, cy = 0;
    for (auto& v : p.v) cx += v[0] / p.v.size(), cy += v[1] / p.v.size();
    const float c[2] = {cx, cy};
    for (std::size_t i = 0; i < p.v.size(); ++i) {
      gfx::bgnpolygon();
      gfx::v2f(c);
      gfx::v2f(p.v[i].data());
      gfx::v2f(p.v[(i + 1) % p.v.size()].data());
      gfx::endpolygon();
    }
    auto fan = all_pixels(13, 11);
    int covered = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
      EXPECT_EQ(fan[i] & 0xff, whole[i] & 0xff) << "pixel " << i % 13 << "," << i / 13;
      covered += whole[i] & 1;
    }
    EXPECT_GT(covered, 20);
  }
}

TEST_F(GfxTest, PixelCentresOnAnEdgeBelongToThePolygonRightOrAbove) {
  open(0, 0, 6, 6);
  gfx::cpack(0xffffffffu);
  // The square 1..4 in both directions: centres 1, 2, 3 are inside.
  const float v[4][2] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
  gfx::polf2(4, v);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(word(x, y) != 0, x >= 1 && x <= 3 && y >= 1 && y <= 3) << x << "," << y;
}

TEST_F(GfxTest, ConcavePolygonsFillTheirInsideEvenWhenClipped) {
  open(0, 0, 12, 10);
  gfx::concave(true);
  gfx::cpack(0xffffffffu);
  // A comb with three teeth whose base reaches past the left edge.
  const float comb[][2] = {{-5, 0.5f}, {10.5f, 0.5f}, {10.5f, 8.5f}, {8.5f, 8.5f}, {8.5f, 3.5f}, {6.5f, 3.5f},
                           {6.5f, 8.5f}, {4.5f, 8.5f}, {4.5f, 3.5f}, {2.5f, 3.5f}, {2.5f, 8.5f}, {-5, 8.5f}};
  gfx::polf2(12, comb);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      bool base = y >= 1 && y <= 3 && x <= 10;
      bool tooth = y >= 4 && y <= 8 && (x <= 2 || (x >= 5 && x <= 6) || (x >= 9 && x <= 10));
      EXPECT_EQ(word(x, y) != 0, base || tooth) << x << "," << y;
    }
}

TEST_F(GfxTest, GouraudColourIsInterpolatedAcrossSpans) {
  open(0, 0, 11, 3);
  // Red runs from 0 at x = 0 to 200 at x = 10: 20 a pixel.
  const float left[3] = {0, 0, 1}, right[3] = {200.0f / 255, 0, 1};
  gfx::bgnpolygon();
  gfx::c3f(left);
  const float a[2] = {0, -0.5f}, b[2] = {10, -0.5f}, c[2] = {10, 2.5f}, d[2] = {0, 2.5f};
  gfx::v2f(a);
  gfx::c3f(right);
  gfx::v2f(b);
  gfx::v2f(c);
  gfx::c3f(left);
  gfx::v2f(d);
  gfx::endpolygon();
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(red(x, 1), 20 * x) << x;
    EXPECT_EQ((word(x, 1) >> 16) & 0xff, 255u);
  }
  EXPECT_EQ(word(10, 1), 0u);  // the right edge is outside

  // Flat shading takes the last vertex's colour.
  open(20, 0, 11, 3);
  gfx::shademodel(gfx::FLAT);
  gfx::bgnpolygon();
  gfx::c3f(right);
  gfx::v2f(a);
  gfx::v2f(b);
  gfx::v2f(c);
  gfx::c3f(left);
  gfx::v2f(d);
  gfx::endpolygon();
  EXPECT_EQ(red(8, 1), 0);
}

TEST_F(GfxTest, DepthTestKeepsTheNearerSurfaceAndInterpolatesDepth) {
  open(0, 0, 12, 4);
  gfx::ortho(-0.5f, 11.5f, -0.5f, 3.5f, -10.0f, 10.0f);
  gfx::zbuffer(true);
  gfx::czclear(0, gfx::getgdesc(gfx::GD_ZMAX));
  // A flat quad at depth 0 and a sloped one from z = -5 (far) to z = 5 (near):
  // the sloped one wins where it is in front, right of the crossing at x = 5.5.
  gfx::cpack(0xff0000ffu);
  gfx::bgnpolygon();
  const float f[4][3] = {{-0.5f, -0.5f, 0}, {11.5f, -0.5f, 0}, {11.5f, 3.5f, 0}, {-0.5f, 3.5f, 0}};
  for (auto& v : f) gfx::v3f(v);
  gfx::endpolygon();
  gfx::cpack(0xff00ff00u);
  gfx::bgnpolygon();
  const float s[4][3] = {{-0.5f, -0.5f, -6}, {11.5f, -0.5f, 6}, {11.5f, 3.5f, 6}, {-0.5f, 3.5f, -6}};
  for (auto& v : s) gfx::v3f(v);
  gfx::endpolygon();
  for (int x = 0; x < 12; ++x) EXPECT_EQ(word(x, 2), x >= 6 ? 0xff00ff00u : 0xff0000ffu) << x;
  // Without the test the last drawn wins everywhere.
  gfx::zbuffer(false);
  gfx::cpack(0xffff0000u);
  gfx::rectfi(0, 0, 11, 0);
  EXPECT_EQ(word(0, 0), 0xffff0000u);
  gfx::zbuffer(true);
  gfx::zclear();
  gfx::cpack(0xffffffffu);
  gfx::rectfi(0, 3, 11, 3);  // z = 0 after a clear passes everywhere
  EXPECT_EQ(word(0, 3), 0xffffffffu);
}

TEST_F(GfxTest, ScreenDoorPatternsAreAnchoredToTheWindow) {
  std::uint16_t rows[16];
  for (int i = 0; i < 16; ++i) rows[i] = static_cast<std::uint16_t>(0x8001u | (1u << (i % 15)) | (i == 3 ? 0x7000 : 0));
  gfx::defpattern(5, 16, rows);
  open(0, 0, 40, 20);
  gfx::setpattern(5);
  EXPECT_EQ(gfx::getpattern(), 5);
  // A viewport that starts at x = 7 does not shift the pattern.
  gfx::viewport(7, 39, 2, 19);
  gfx::ortho2(6.5f, 39.5f, 1.5f, 19.5f);
  gfx::cpack(0xffffffffu);
  gfx::rectfi(7, 2, 39, 19);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      bool bit = (rows[y & 15] >> (15 - (x & 15))) & 1;
      bool in = x >= 7 && y >= 2;
      EXPECT_EQ(word(x, y) != 0, in && bit) << x << "," << y;
    }
  gfx::setpattern(0);
  gfx::rectfi(7, 2, 39, 19);
  EXPECT_NE(word(8, 5), 0u);
}

TEST_F(GfxTest, LineStylesAndWidths) {
  struct {
    std::uint16_t style;
    int width;
  } cases[] = {{0xF0F0, 1}, {0xFF00, 1}, {0x1235, 1}, {0xFFFF, 3}, {0x00FF, 2}};
  for (auto c : cases) {
    SCOPED_TRACE(c.style);
    open(0, 0, 40, 9);
    gfx::deflinestyle(3, c.style);
    gfx::setlinestyle(3);
    gfx::linewidth(c.width);
    gfx::cpack(0xffffffffu);
    gfx::move2i(2, 4);
    gfx::draw2i(37, 4);
    int lo = 4 - (c.width - 1) / 2, hi = 4 + c.width / 2;
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 40; ++x) {
        bool on = x >= 2 && x <= 37 && y >= lo && y <= hi && ((c.style >> ((x - 2) & 15)) & 1);
        EXPECT_EQ(word(x, y) != 0, on) << x << "," << y;
      }
  }
}

TEST_F(GfxTest, LinesReachBothEndsAndJoinedVerticesAreDrawnOnce) {
  open(0, 0, 8, 8);
  gfx::logicop(gfx::LO_XOR);
  gfx::cpack(0xffffffffu);
  gfx::bgnclosedline();
  const int v[3][2] = {{1, 1}, {6, 1}, {6, 6}};
  for (auto& p : v) gfx::v2i(p);
  gfx::endclosedline();
  // Every pixel of the triangle's outline is set once (XOR would clear twice).
  for (int x = 1; x <= 6; ++x) EXPECT_NE(word(x, 1), 0u) << x;
  for (int y = 1; y <= 6; ++y) EXPECT_NE(word(6, y), 0u) << y;
  for (int k = 1; k <= 6; ++k) EXPECT_NE(word(k, k), 0u) << k;
  // A 3D line goes through the full matrix.
  open(20, 0, 8, 8);
  gfx::translate(2, 3, 0);
  gfx::cpack(0xffffffffu);
  gfx::move(0, 0, 0);
  gfx::draw(4, 0, 0);
  EXPECT_NE(word(2, 3), 0u);
  EXPECT_NE(word(6, 3), 0u);
  EXPECT_EQ(word(7, 3), 0u);
  EXPECT_EQ(word(1, 3), 0u);
}

TEST_F(GfxTest, PointsAndPolygonsAreClippedToTheViewport) {
  open(0, 0, 10, 10);
  gfx::viewport(2, 6, 3, 7);
  gfx::ortho2(1.5f, 6.5f, 2.5f, 7.5f);  // still one unit per window pixel
  gfx::cpack(0xffffffffu);
  gfx::rectfi(-100, -100, 100, 100);
  gfx::pnt2i(0, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(word(x, y) != 0, x >= 2 && x <= 6 && y >= 3 && y <= 7) << x << "," << y;
  // A triangle crossing the near plane of a perspective view is cut, not lost.
  open(20, 0, 10, 10);
  gfx::perspective(900, 1.0f, 1.0f, 100.0f);
  gfx::cpack(0xffffffffu);
  gfx::bgnpolygon();
  const float t[3][3] = {{-2, -2, -4}, {2, -2, -4}, {0, 0, 4}};
  for (auto& v : t) gfx::v3f(v);
  gfx::endpolygon();
  // Its visible part runs from the far edge (window y 2) down towards the eye.
  EXPECT_NE(word(5, 1), 0u);
  EXPECT_NE(word(5, 0), 0u);
  EXPECT_EQ(word(5, 3), 0u);
}

TEST_F(GfxTest, VerticesThatAreNotNumbersDrawNothing) {
  // Overflowed transforms reach here from damaged titles.
  const float bad[] = {NAN, INFINITY, -INFINITY, 1e30f};
  for (float b : bad) {
    open(0, 0, 8, 8);
    gfx::scale(b, 1, 1);
    gfx::cpack(0xffffffffu);
    gfx::move(1, 1, 0);
    gfx::draw(6, 6, 0);
    gfx::pnt2i(3, 3);
    gfx::bgnpolygon();
    const float t[3][3] = {{1, 1, 0}, {6, 1, 0}, {1, 6, 0}};
    for (auto& v : t) gfx::v3f(v);
    gfx::endpolygon();
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) EXPECT_EQ(word(x, y), 0u) << b << " at " << x << "," << y;
  }
}

TEST_F(GfxTest, TriangleStripsFollowTheReplaceRuleAndSwap) {
  // Expected triangles as index triples for strips over the points below.
  const float pts[6][2] = {{1, 1}, {11, 1}, {1, 9}, {11, 9}, {6, 14}, {13, 12}};
  struct strip {
    std::vector<int> cmds;  // -5 swap
    std::vector<std::array<int, 3>> tris;
  };
  const strip cases[] = {
      // P Q R S T: (P Q R), (S R Q), (T R S).
      {{0, 1, 2, 3, 4}, {{0, 1, 2}, {3, 2, 1}, {4, 2, 3}}},
      // The square: 0 1 3 swap 2 gives (0 1 3) and (2 3 1).
      {{0, 1, 3, -5, 2}, {{0, 1, 3}, {2, 3, 1}}},
      // A swap before 4 makes 4 replace the other kept vertex, so 5 fans around 2.
      {{0, 1, 2, 3, -5, 4, 5}, {{0, 1, 2}, {3, 2, 1}, {4, 2, 3}, {5, 2, 4}}},
      {{0, 1, 2, 3, 4, 5}, {{0, 1, 2}, {3, 2, 1}, {4, 2, 3}, {5, 4, 3}}},
  };
  for (const strip& s : cases) {
    SCOPED_TRACE(s.tris.size());
    open(0, 0, 15, 16);
    gfx::logicop(gfx::LO_XOR);
    gfx::cpack(0x01);
    gfx::bgntmesh();
    for (int c : s.cmds) {
      if (c == -5) gfx::swaptmesh();
      else gfx::v2f(pts[c]);
    }
    gfx::endtmesh();
    auto mesh = all_pixels(15, 16);
    open(20, 0, 15, 16);
    gfx::logicop(gfx::LO_XOR);
    gfx::cpack(0x01);
    for (auto& t : s.tris) {
      gfx::bgnpolygon();
      for (int i : t) gfx::v2f(pts[i]);
      gfx::endpolygon();
    }
    EXPECT_EQ(mesh, all_pixels(15, 16));
  }
}

TEST_F(GfxTest, LogicOpsAndWriteMasks) {
  open(0, 0, 4, 4);
  gfx::cpack(0xff0f0f0fu);
  gfx::clear();
  gfx::logicop(gfx::LO_XOR);
  gfx::cpack(0xff030303u);
  gfx::rectfi(0, 0, 0, 0);
  EXPECT_EQ(word(0, 0) & 0xffffff, 0x0c0c0cu);
  gfx::logicop(gfx::LO_SRC);
  gfx::RGBwritemask(0xff, 0, 0xf0);
  gfx::cpack(0xffffffffu);
  gfx::rectfi(1, 1, 1, 1);
  EXPECT_EQ(word(1, 1) & 0xffffff, 0xff0fffu);  // blue high nibble, green kept, red all
}

// Clears and filled rectangles write whole rows of one value: every case
// starts from a window whose pixels all differ, so that a row written at the
// wrong place, past the viewport's or the window's edge, into a buffer not
// drawn to or through a write mask shows.
TEST_F(GfxTest, ClearsAndRectanglesWriteOnlyTheirRowsBuffersAndBits) {
  constexpr int W = 9, H = 7;
  auto start_colours = [] {
    std::vector<std::uint8_t> px(W * H * 4);
    for (int i = 0; i < W * H; ++i) px[i * 4] = 255, px[i * 4 + 1] = 7 * i, px[i * 4 + 2] = 3 * i, px[i * 4 + 3] = i;
    return px;
  };
  auto colour_at = [](const std::vector<std::uint8_t>& px, int x, int y) { return gfx::abgr_word(&px[(y * W + x) * 4]); };
  struct area {
    const char* what;
    bool rect;       // rectfi over the whole viewport; else clear in a viewport
    int x0, y0, x1, y1;  // the pixels that change
  };
  const area areas[] = {{"clear in a viewport", false, 2, 1, 6, 4},
                        {"rectangle past the left edge", true, 0, 1, 2, 3},
                        {"rectangle past the right and top edges", true, 5, 4, 8, 6}};
  auto draw = [](const area& a) {
    if (a.rect) {
      if (a.x0 == 0) gfx::rectfi(-3, a.y0, a.x1, a.y1);
      else gfx::rectfi(a.x0, a.y0, a.x1 + 4, a.y1 + 9);
    } else {
      gfx::viewport(a.x0, a.x1, a.y0, a.y1);
      gfx::clear();
      gfx::viewport(0, W - 1, 0, H - 1);
    }
  };
  auto inside = [](const area& a, int x, int y) { return x >= a.x0 && x <= a.x1 && y >= a.y0 && y <= a.y1; };
  for (const area& a : areas) {
    SCOPED_TRACE(a.what);
    // Colour, into both buffers of a double-buffered window.
    open(0, 0, W, H, true);
    const auto before = start_colours();
    gfx::frontbuffer(true);
    gfx::lrectwrite(0, 0, W - 1, H - 1, before.data());
    gfx::cpack(0xff3050c0u);
    draw(a);
    for (int source : {gfx::SRC_BACK, gfx::SRC_FRONT}) {
      gfx::readsource(source);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          ASSERT_EQ(word(x, y), inside(a, x, y) ? 0xff3050c0u : colour_at(before, x, y)) << source << ": " << x << "," << y;
    }
    gfx::reset();
    gfx::init();
    // Overlay indices under each bit mask.
    for (int mask : {3, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "overlay mask " << mask);
      open(0, 0, W, H, false, true);
      gfx::drawmode(gfx::OVERDRAW);
      std::vector<std::uint16_t> old(W * H);
      for (int i = 0; i < W * H; ++i) old[i] = static_cast<std::uint16_t>((i * 5 + i / W) & 3);
      gfx::rectwrite(0, 0, W - 1, H - 1, old.data());
      gfx::writemask(mask);
      gfx::color(2);
      draw(a);
      gfx::writemask(3);
      gfx::drawmode(gfx::NORMALDRAW);
      const auto now = overlay_pixels(W, H);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const int was = old[y * W + x];
          ASSERT_EQ(now[y * W + x], inside(a, x, y) ? (was & ~mask) | (2 & mask) : was) << x << "," << y;
        }
      gfx::reset();
      gfx::init();
    }
  }
}

// With pixels off every primitive and clear leaves the buffers as they were,
// while the window, its state and read-back go on; on again, drawing resumes.
TEST_F(GfxTest, WithoutPixelsNothingIsDrawnButStateGoesOn) {
  open(0, 0, 8, 6, false, true);
  gfx::cpack(0xff102030u);
  gfx::clear();
  const auto before = all_pixels(8, 6);
  gfx::settings().draw_pixels = false;
  gfx::cpack(0xffffffffu);
  gfx::clear();
  gfx::rectfi(1, 1, 5, 4);
  gfx::move2i(0, 0);
  gfx::draw2i(7, 5);
  const std::int16_t tri[3][2] = {{0, 0}, {7, 0}, {3, 5}};
  gfx::polf2s(3, tri);
  gfx::pnt2i(2, 2);
  gfx::drawmode(gfx::OVERDRAW);
  gfx::color(3);
  gfx::clear();
  gfx::drawmode(gfx::NORMALDRAW);
  gfx::viewport(1, 6, 1, 4);
  int l, r, b, t;
  gfx::getviewport(&l, &r, &b, &t);
  EXPECT_EQ(l + r + b + t, 1 + 6 + 1 + 4);
  gfx::viewport(0, 7, 0, 5);
  EXPECT_EQ(all_pixels(8, 6), before);
  EXPECT_EQ(overlay_pixels(8, 6), std::vector<std::uint16_t>(8 * 6, 0));
  gfx::settings().draw_pixels = true;
  gfx::rectfi(1, 1, 1, 1);
  EXPECT_EQ(word(1, 1), 0xffffffffu);
}

TEST_F(GfxTest, LightingGivesPerVertexDiffuseColour) {
  const float material[] = {gfx::DIFFUSE, 1.0f, 0.5f, 1.0f, gfx::AMBIENT, 0, 0, 0, gfx::LMNULL};
  const float light[] = {gfx::LCOLOR, 1.0f, 1.0f, 0.0f, gfx::POSITION, 0, 0, 1, 0, gfx::LMNULL};
  gfx::lmdef(gfx::DEFMATERIAL, 1, 0, material);
  gfx::lmdef(gfx::DEFLIGHT, 1, 0, light);
  gfx::lmdef(gfx::DEFLMODEL, 1, 0, nullptr);
  open(0, 0, 4, 4);
  gfx::lmbind(gfx::LIGHT0, 1);
  gfx::lmbind(gfx::LMODEL, 1);
  gfx::lmbind(gfx::MATERIAL, 1);
  const float facing[3] = {0, 0, 1}, away[3] = {0, 0, -1};
  gfx::n3f(facing);
  gfx::pnt2i(1, 1);
  EXPECT_EQ(word(1, 1), 0xff0080ffu);  // red 255, green 128 (0.5), no blue light
  gfx::n3f(away);
  gfx::pnt2i(2, 2);
  EXPECT_EQ(word(2, 2), 0xff000000u);
  gfx::lmbind(gfx::MATERIAL, 0);  // lighting off: the current colour again
  gfx::cpack(0xff00ff00u);
  gfx::pnt2i(3, 3);
  EXPECT_EQ(word(3, 3), 0xff00ff00u);
}

TEST_F(GfxTest, CirclesAreSymmetricDiscs) {
  open(0, 0, 21, 21);
  gfx::cpack(0xffffffffu);
  gfx::circfi(10, 10, 6);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x) EXPECT_EQ(word(x, y) != 0, (x - 10) * (x - 10) + (y - 10) * (y - 10) <= 36) << x << "," << y;
}

}  // namespace
