/*
 * Checks the device record that carries a window number and a set of drawing functions, and the
 * viewport calls reached through it. A view points to its device, so setting a viewport first
 * makes that device's window current and then applies the view's box. gl_inq_screenspace gives 0
 * while a viewport is set and 255 otherwise, also with no window open. The caller releases a
 * device with free.
 */
#include <cstdlib>

#include "gl_test_support.h"

using namespace orvane;
using gltest::GlTest;
using gltest::rgb;

TEST_F(GlTest, NewVirtualDeviceHoldsItsWindowAndTheOperationsInOrder) {
  // No window is open here: the device just records the number it is given.
  virtual_device* v = gl_virtual_device(3);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->window, 3);
  EXPECT_EQ(v->box[2], 0);
  // The functions differ in signature, so both lists hold them as void pointers. The lists must
  // stay in the same order, since entry i of one is compared with entry i of the other and a
  // failure prints that i as the slot.
  const void* want[22] = {
      reinterpret_cast<void*>(gl_move_3d),        reinterpret_cast<void*>(gl_draw_3d),
      reinterpret_cast<void*>(gl_draw_point_2d),  reinterpret_cast<void*>(gl_draw_bezier),
      reinterpret_cast<void*>(gl_draw_rect),      reinterpret_cast<void*>(gl_fill_polygon),
      reinterpret_cast<void*>(gl_fill_circle),    reinterpret_cast<void*>(gl_draw_circle),
      reinterpret_cast<void*>(gl_set_clip_box),   reinterpret_cast<void*>(gl_set_viewport),
      reinterpret_cast<void*>(gl_unset_viewport), reinterpret_cast<void*>(gl_set_projection),
      reinterpret_cast<void*>(gl_load_matrix),    reinterpret_cast<void*>(gl_push_matrix),
      reinterpret_cast<void*>(gl_pop_matrix),     reinterpret_cast<void*>(gl_mult_matrix),
      reinterpret_cast<void*>(gl_fill_box_curr),  reinterpret_cast<void*>(gl_clear_viewport),
      reinterpret_cast<void*>(gl_set_draw_value), reinterpret_cast<void*>(gl_set_rgb_value),
      reinterpret_cast<void*>(gl_set_linestyle),  reinterpret_cast<void*>(gl_set_linewidth)};
  const void* got[22] = {
      reinterpret_cast<void*>(v->move_3d),        reinterpret_cast<void*>(v->draw_3d),
      reinterpret_cast<void*>(v->draw_point_2d),  reinterpret_cast<void*>(v->draw_bezier),
      reinterpret_cast<void*>(v->draw_rect),      reinterpret_cast<void*>(v->fill_polygon),
      reinterpret_cast<void*>(v->fill_circle),    reinterpret_cast<void*>(v->draw_circle),
      reinterpret_cast<void*>(v->set_clip_box),   reinterpret_cast<void*>(v->set_viewport),
      reinterpret_cast<void*>(v->unset_viewport), reinterpret_cast<void*>(v->set_projection),
      reinterpret_cast<void*>(v->load_matrix),    reinterpret_cast<void*>(v->push_matrix),
      reinterpret_cast<void*>(v->pop_matrix),     reinterpret_cast<void*>(v->mult_matrix),
      reinterpret_cast<void*>(v->fill_box_curr),  reinterpret_cast<void*>(v->clear_viewport),
      reinterpret_cast<void*>(v->set_draw_value), reinterpret_cast<void*>(v->set_rgb_value),
      reinterpret_cast<void*>(v->set_linestyle),  reinterpret_cast<void*>(v->set_linewidth)};
  for (int i = 0; i < 22; ++i) EXPECT_EQ(got[i], want[i]) << "slot " << i;
  std::free(v);
}

TEST_F(GlTest, SetViewportSelectsTheDevicesWindowFirst) {
  open(0, 0, 100, 100);
  // The second window is current after this, so the viewport call has to switch back to window 0.
  open(200, 0, 100, 100);
  virtual_device* v = gl_virtual_device(0);
  const camera_view view = {{10, 20, 30, 40}, v};
  v->set_viewport(&view);
  EXPECT_EQ(curr_wid, 0);
  EXPECT_EQ(gfx::winget(), gl_gl_to_iris_wid(0));
  int l, r, b, t;
  // The box is x, y, width and height, and the edges read back are the last pixels inside: 10 + 30
  // - 1 = 39 and 20 + 40 - 1 = 59.
  gl_get_viewport(&l, &r, &b, &t);
  EXPECT_EQ(l, 10);
  EXPECT_EQ(r, 39);
  EXPECT_EQ(b, 20);
  EXPECT_EQ(t, 59);
  EXPECT_EQ(gl_inq_screenspace(), 0);
  v->unset_viewport();
  EXPECT_EQ(gl_inq_screenspace(), 255);
  std::free(v);
}

TEST_F(GlTest, ScreenSpaceInquiry) {
  EXPECT_EQ(gl_inq_screenspace(), 255);  // no window
  open(40, 50, 100, 100);
  EXPECT_EQ(gl_inq_screenspace(), 255);
  const int16_t box[4] = {0, 0, 50, 50};
  // A viewport smaller than the window turns the answer to 0 until gl_screenspace drops it.
  gl_viewport(box);
  EXPECT_EQ(gl_inq_screenspace(), 0);
  gl_screenspace();
  EXPECT_EQ(gl_inq_screenspace(), 255);
}

TEST_F(GlTest, ClearingAViewportFillsItWithTheBackground) {
  open(0, 0, 100, 100);
  // The normal planes are filled with red and the overlay with index 1, so it shows which of them
  // a clear has reached.
  gl_set_draw_value(157);
  gfx::clear();
  gl_set_draw_mode(0, 1);
  gl_set_draw_value(1);
  gfx::clear();
  gl_set_draw_mode(0, 0);
  const int16_t box[4] = {10, 10, 20, 20};
  gl_viewport(box);
  // Blackens the box, 10 to 29 both ways, in the normal planes and leaves the overlay at 1. The
  // plain gl_clear_viewport further down sets the overlay to 0 as well.
  gl_clear_viewport_no_overlay();
  EXPECT_EQ(pixel(15, 15), (rgb{0, 0, 0}));
  EXPECT_EQ(pixel(5, 5), (rgb{255, 0, 0}));
  EXPECT_EQ(overlay_pixel(15, 15), 1);
  gl_clear_viewport();
  EXPECT_EQ(overlay_pixel(15, 15), 0);
  gl_screenspace();
}
