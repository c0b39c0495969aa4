// A tmesh list drawn through the graphics layer fills the character's area.

#include <gtest/gtest.h>

#include <cstdlib>

#include "geometry/tmesh.h"
#include "geometry_test_util.h"
#include "platform/gfx/gfx.h"

namespace orvane {
namespace {

// Both corners are the same point, so lrectread returns one pixel and the four bytes of b hold all
// of it.
std::uint32_t pixel(int x, int y) {
  std::uint8_t b[4];
  gfx::lrectread(x, y, x, y, b);
  return gfx::abgr_word(b);
}

TEST(TmeshGfx, SquareWithHoleIsFilledAroundTheHole) {
  setenv("ORVANE_DISPLAY", "headless", 1);
  gfx::reset();
  gfx::init();
  gfx::prefposition(0, 39, 0, 39);
  gfx::noborder();
  gfx::winopen("tmesh");
  gfx::RGBmode();
  gfx::gconfig();
  gfx::cpack(0);
  gfx::clear();

  // The hole winds clockwise, against the outer loop, and spans 14 to 26 on both axes.
  character c = make_loop_character({{{4, 4}, {36, 4}, {36, 36}, {4, 36}}, {{14, 14}, {14, 26}, {26, 26}, {26, 14}}});
  set_tmesh_function(append_tmesh_command);
  set_triangulate_function(nullptr);
  ASSERT_EQ(triangulate_character(&c), 0);
  ASSERT_EQ(c.draw_fn, draw_tmesh);
  std::vector<float> colours(size_t(3) * c.vertex_count, 0.0f);
  for (int i = 0; i < c.vertex_count; ++i) colours[3 * i] = 1.0f;  // red
  // Null selects the real graphics layer, whose pixels are read back below.
  set_tmesh_graphics(nullptr);
  c.draw_fn(c.tmesh, c.tmesh_length, c.vertices, colours.data());

  // The mask drops the top byte; red is the low one, so full red reads as 0x0000ff.
  EXPECT_EQ(pixel(8, 8) & 0xffffffu, 0x0000ffu);
  EXPECT_EQ(pixel(30, 20) & 0xffffffu, 0x0000ffu);
  EXPECT_EQ(pixel(20, 20) & 0xffffffu, 0u);  // the hole
  EXPECT_EQ(pixel(1, 1) & 0xffffffu, 0u);
  EXPECT_EQ(pixel(38, 38) & 0xffffffu, 0u);
  free_character_arrays(&c);
  gfx::reset();
}

}  // namespace
}  // namespace orvane
