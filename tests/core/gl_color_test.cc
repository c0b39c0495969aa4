/*
 * Checks how colour numbers turn into colours. The default map is filled by the first window or
 * the first block request, blocks are handed out from the lowest range that fits, and local,
 * overlay and window maps keep colours of their own. Results are read back as map entries, as the
 * current colour or from the library's own map. The drawing mode decides which planes a call
 * reaches, so a test that enters the overlay goes back to the normal planes before it ends.
 */
#include <cstdio>

#include "gl_test_support.h"

using namespace orvane;
using gltest::GlTest;
using gltest::rgb;

TEST(GlPack, PacksRedGreenBlueFromTheTopByte) {
  uint32_t w = 0;
  // 255, 128 and 1 become the bytes FF, 80 and 01 from the top down; the low byte is 0.
  EXPECT_EQ(gl_pack_color(&w, 255, 128, 1), &w);
  EXPECT_EQ(w, 0xFF800100u);
  int16_t r, g, b;
  gl_unpack_color(w, &r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 128);
  EXPECT_EQ(b, 1);
}

TEST_F(GlTest, FirstWindowFillsTheDefaultMap) {
  EXPECT_EQ(default_color_map, nullptr);
  open(0, 0, 32, 32);
  ASSERT_NE(default_color_map, nullptr);
  struct {
    int n;
    rgb c;
  } cases[] = {{127, {189, 186, 65}}, {128, {63, 63, 63}},    {130, {0, 0, 0}},
               {132, {255, 255, 255}}, {136, {112, 112, 112}}, {137, {0, 0, 2}},
               {147, {31, 38, 51}},   {151, {0, 255, 0}},     {154, {81, 81, 81}},
               {155, {61, 255, 225}}, {163, {0, 0, 153}},     {167, {255, 0, 255}}};
  for (const auto& c : cases) EXPECT_EQ(number(c.n), c.c) << c.n;
  // The block number is an index into the map's blocks, not a colour number. Block 27 starts at
  // 136 and has 12 entries, so it covers 136 to 147. A null map stands for the default one.
  EXPECT_EQ(gl_inquire_bevel_button_block(), 27);
  EXPECT_EQ(gl_get_color_map_index(nullptr, 27), 136);
  EXPECT_EQ(default_color_map->block_count, 42);
  EXPECT_EQ(default_color_map->blocks[27].size, 12);
  // The window is filled with number 130.
  EXPECT_EQ(pixel(5, 5), (rgb{0, 0, 0}));
  // Overlay colours 1-3 are loaded.
  gl_set_draw_mode(0, 1);
  int16_t r, g, b;
  // getmcolor reads the map of the planes being drawn in, so the overlay mode must be on before
  // this call.
  gfx::getmcolor(3, &r, &g, &b);
  EXPECT_EQ(r, 240);
  gfx::getmcolor(1, &r, &g, &b);
  EXPECT_EQ(g, 120);
  gl_set_draw_mode(0, 0);
}

TEST_F(GlTest, NewBlocksFirstFitFromOneSixtyEight) {
  open(0, 0, 32, 32);
  // The first block takes 168 to 171, so the second starts at 172.
  const int a = gl_create_color_block(nullptr, 4);
  const int b = gl_create_color_block(nullptr, 4);
  EXPECT_EQ(gl_get_color_map_index(nullptr, a), 168);
  EXPECT_EQ(gl_get_color_map_index(nullptr, b), 172);
  EXPECT_EQ(default_color_map->blocks[a].base, 168);
  // Below 127 the range from 128 is free in a fresh map.
  local_color_map* m = gl_create_local_color_map(4, 1);
  EXPECT_EQ(gl_get_color_map_index(m, gl_create_color_block(m, 10)), 128);
  EXPECT_EQ(gl_get_color_map_index(m, gl_create_color_block(m, 10)), 138);
  EXPECT_EQ(m->block_count, 2);  // grew past the first capacity of one
  // The last block may end at 1021; 895 numbers never fit.
  EXPECT_EQ(gl_get_color_map_index(m, gl_create_color_block(m, 1021 - 148 + 1)), 148);
  // The last block took 874 numbers, 148 to 1021, which leaves no room for one more. A block of
  // 895 from 128 would end at 1022, one past the limit. A failed request gives -1 and prints one
  // line.
  testing::internal::CaptureStdout();
  EXPECT_EQ(gl_create_color_block(m, 1), -1);
  EXPECT_EQ(gl_create_color_block(m, 895), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ran out of unused color blocks of size 1 between 128 and 1024\n"
            "ran out of unused color blocks of size 895 between 128 and 1024\n");
  // The pointer is passed by address so that it can be set to null.
  gl_destroy_local_color_map(&m);
  EXPECT_EQ(m, nullptr);
}

// After the layer ended (or before its first window) a block asked for
// makes the default map as a window would, instead of running out: tests and
// tools fill demons that have no window yet.
TEST_F(GlTest, ABlockAskedForBeforeAnyWindowMakesTheDefaultMap) {
  ASSERT_EQ(default_color_map, nullptr);
  testing::internal::CaptureStdout();
  const int block = gl_create_color_block(nullptr, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_GE(block, 0);
  EXPECT_EQ(gl_get_color_map_index(nullptr, block), 168);
  // The bevel block is already at its usual place, so the map was filled before the new block was
  // fitted in behind it at 168. Its colours can be read with no window open.
  EXPECT_EQ(default_color_map->blocks[gl_inquire_bevel_button_block()].first, 136);
  EXPECT_EQ(number(136), (rgb{112, 112, 112}));
  open(0, 0, 32, 32);  // a window keeps the map it finds
  EXPECT_EQ(gl_get_color_map_index(nullptr, block), 168);
}

TEST_F(GlTest, CopiedBevelBlockHasTheSameColours) {
  open(0, 0, 32, 32);
  // The copy is a new block of the same size, so it takes the first free range, 168 to 179, and
  // its entries match the source one by one.
  const int copy = gl_copy_color_block(nullptr, gl_inquire_bevel_button_block());
  ASSERT_GE(copy, 0);
  const int first = gl_get_color_map_index(nullptr, copy);
  EXPECT_EQ(first, 168);
  EXPECT_EQ(default_color_map->blocks[copy].size, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(number(first + i), number(136 + i)) << i;
  // 999 is past the map's blocks: 42 from the start and the one copied here.
  EXPECT_EQ(gl_copy_color_block(nullptr, 999), -1);
}

TEST_F(GlTest, ColoursWrittenPastTheCapacityGrowTheMap) {
  // Room for two colours at first, so writing number 700 has to enlarge the map. An entry is
  // packed as gl_pack_color does it: 1, 2, 3 gives 0x01020300.
  local_color_map* m = gl_create_local_color_map(2, 2);
  gl_map_color(m, 700, 1, 2, 3);
  uint32_t w;
  gl_get_color_map_entry(m, 700, &w);
  EXPECT_EQ(w, 0x01020300u);
  // The out pointer may be null, and the entry is then taken from the return value. Numbers past
  // the map or below zero give 0.
  EXPECT_EQ(gl_get_color_map_entry(m, 5000, nullptr), 0u);  // never written
  EXPECT_EQ(gl_get_color_map_entry(m, -1, nullptr), 0u);
  gl_destroy_local_color_map(&m);
}

TEST_F(GlTest, DrawValueIsRgbInTheNormalPlanesAndAnIndexInTheOverlay) {
  open(0, 0, 32, 32);
  gl_set_draw_value(155);
  int r, g, b;
  gfx::gRGBcolor(&r, &g, &b);
  EXPECT_EQ((rgb{r, g, b}), (rgb{61, 255, 225}));
  gl_set_draw_mode(0, 1);
  EXPECT_EQ(gl_get_draw_mode(), 1);
  // In the overlay 130 is passed on as the index itself, not as the black that the map holds for
  // it.
  gl_set_draw_value(130);
  EXPECT_EQ(gfx::getcolor(), 130);
  gl_set_overlay_draw_value(2);
  EXPECT_EQ(gfx::getcolor(), 2);
  gl_set_draw_mode(0, 0);
  EXPECT_EQ(gl_get_draw_mode(), 0);
  gl_set_overlay_draw_value(3);  // ignored outside the overlay
  EXPECT_EQ(gfx::getcolor(), 2);
}

TEST_F(GlTest, WithoutAKnownCurrentWindowDrawValuesAreIndices) {
  const int a = open(0, 0, 32, 32);
  open(100, 0, 32, 32);
  // Closing this window leaves the layer with no current window, although the second one is still
  // open.
  gl_win_close(a);
  EXPECT_EQ(curr_wid, -1);
  // Selects the second window in the library directly, so curr_wid stays -1 and 155 is taken as an
  // index.
  gfx::winset(gl_gl_to_iris_wid(1));
  gl_set_draw_value(155);
  EXPECT_EQ(gfx::getcolor(), 155);
  gl_set_win(1);  // already the library's window: still unknown to the layer
  EXPECT_EQ(curr_wid, -1);
  // Asks the library which window is current and stores its number. From here on 155 is looked up
  // as a colour again.
  gl_get_win();
  EXPECT_EQ(curr_wid, 1);
  gl_set_draw_value(155);
  int r, g, b;
  gfx::gRGBcolor(&r, &g, &b);
  EXPECT_EQ(g, 255);
}

namespace {
// Answers 2 for the pop-up planes and passes other inquiries on to the library.
int with_popup(int inquiry) {
  if (inquiry == gfx::GD_BITS_PUP_SNG_CMODE) return 2;
  return gfx::getgdesc(inquiry);
}
}  // namespace

TEST_F(GlTest, PopupPlaneColoursAreRememberedAndReloaded) {
  open(0, 0, 32, 32);
  // Has to be in place before the mode is switched, since the switch to PUPDRAW depends on this
  // answer.
  gl_detail::gdesc = with_popup;
  gl_set_draw_mode(0, 1);
  EXPECT_EQ(gfx::getdrawmode(), gfx::PUPDRAW);
  gl_overlay_map_color(2, 10, 20, 30);
  EXPECT_EQ(overlay_colors[2][1], 20);
  gfx::mapcolor(2, 0, 0, 0);  // someone else reloads the planes' map
  // overlay_colors still holds 10, 20, 30 for colour 2. Leaving the overlay mode and entering it
  // again loads them over the zeros.
  gl_set_draw_mode(0, 0);
  gl_set_draw_mode(0, 1);
  int16_t r, g, b;
  gfx::getmcolor(2, &r, &g, &b);
  EXPECT_EQ(r, 10);
  EXPECT_EQ(b, 30);
  gl_set_draw_mode(0, 0);
}

TEST_F(GlTest, OverlayColourStackRestoresThePushedColours) {
  open(0, 0, 32, 32);
  pop_overlay_colors();  // empty: nothing happens
  EXPECT_EQ(gl_get_draw_mode(), 0);
  push_overlay_colors();
  gl_set_draw_mode(0, 1);
  // Colour 1 had red 120 when it was pushed. The 1 written here must be gone after the pop.
  gl_overlay_map_color(1, 1, 2, 3);
  gl_set_draw_mode(0, 0);
  pop_overlay_colors();
  EXPECT_EQ(gl_get_draw_mode(), 0);  // back to the mode that was on
  gl_set_draw_mode(0, 1);
  int16_t r, g, b;
  gfx::getmcolor(1, &r, &g, &b);
  EXPECT_EQ(r, 120);
  gl_set_draw_mode(0, 0);
}

TEST_F(GlTest, LaterWindowsShowTheSameOverlayColours) {
  open(0, 0, 32, 32);
  open(100, 0, 32, 32);
  // The second window is current now, so 240 shows that its overlay colours were loaded too.
  gl_set_draw_mode(0, 1);
  int16_t r, g, b;
  gfx::getmcolor(3, &r, &g, &b);
  EXPECT_EQ(r, 240);
  gl_set_draw_mode(0, 0);
}

namespace {
int batch_on() { return 1; }
}  // namespace

TEST_F(GlTest, BatchModeLeavesDrawingModeAndOverlayMapAlone) {
  open(0, 0, 32, 32);
  // The empty braces set the other services to null, leaving batch mode as the one service given.
  widget_services s{};
  s.get_batch_mode = batch_on;
  install_widget_services(s);
  gl_set_draw_mode(0, 1);
  EXPECT_EQ(gl_get_draw_mode(), 0);
  // Batch mode makes gl_set_draw_mode do nothing, so the library is put into the overlay directly.
  // Without this the map call below would be tried in the normal planes. The way back at the end
  // is direct for the same reason.
  gfx::drawmode(gl_overlay_draw_mode());
  gl_overlay_map_color(1, 9, 9, 9);
  int16_t r, g, b;
  gfx::getmcolor(1, &r, &g, &b);
  EXPECT_EQ(r, 120);
  gfx::drawmode(gfx::NORMALDRAW);
}

TEST_F(GlTest, UseDrawValueTakesThePixelUpAndRight) {
  open(0, 0, 32, 32);
  const int16_t box[4] = {4, 4, 1, 1};
  gl_fill_box(box, 157);
  // The red box is the single pixel (4, 4), while the point given is (3, 3). The draw value is set
  // to black in between, so the red found at the end was read from the screen.
  const int16_t point[2] = {3, 3};
  gl_set_draw_value(130);
  gl_use_draw_value(point);
  int r, g, b;
  gfx::gRGBcolor(&r, &g, &b);
  EXPECT_EQ((rgb{r, g, b}), (rgb{255, 0, 0}));
}

TEST_F(GlTest, WindowColourMapsGrowAndReload) {
  const int w = open(0, 0, 32, 32);
  // Colours are red, green and blue from 0 to 1, three floats an entry. The second entry, green,
  // goes to index 21 and reads back as 255.
  const float colours[6] = {1, 0, 0, 0, 1, 0};
  const uint16_t indices[2] = {20, 21};
  gl_set_window_color_map(w, colours, indices, 2);
  window_entry* e = gl_window_entry(w);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->cmap, 255);
  EXPECT_EQ(e->count, 2);
  int16_t r, g, b;
  gfx::getmcolor(21, &r, &g, &b);
  EXPECT_EQ(g, 255);
  // A later, larger map grows the tables instead of writing past them.
  const float more[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0.5f, 0.5f, 0.5f};
  // With no index list the entries go to indices 0 to 3, so entry and index are the same number
  // from here on.
  gl_set_window_color_map(w, more, nullptr, 4);
  EXPECT_EQ(e->count, 4);
  float out[3] = {};
  gl_get_window_color_map_entry(w, 3, out);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  gfx::getmcolor(3, &r, &g, &b);
  // 0.5 times 255 is 127.5, and the fraction is cut off.
  EXPECT_EQ(r, 127);
  const float yellow[3] = {1, 1, 0};
  gl_set_window_color_map_entry(w, 1, yellow);
  gl_set_window_color_map_entry(w, 9, yellow);  // out of range: ignored
  gfx::getmcolor(1, &r, &g, &b);
  EXPECT_EQ((rgb{r, g, b}), (rgb{255, 255, 0}));
  gl_window_map_color(w, 2);
  EXPECT_EQ(gfx::getcolor(), 2);
  // Switching back reloads every local colour.
  open(100, 0, 32, 32);
  // Index 1 is set to black while the other window is current. Going back to w loads its stored
  // yellow again, so green is 255.
  gfx::mapcolor(1, 0, 0, 0);
  gl_win_set(w);
  gfx::getmcolor(1, &r, &g, &b);
  EXPECT_EQ(g, 255);
  gl_set_window_color_map(w, nullptr, nullptr, 0);  // count < 1: nothing
  gl_set_window_color_map(w, nullptr, nullptr, 257);  // more than 8 planes hold
  EXPECT_EQ(e->count, 4);
}
