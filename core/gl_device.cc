// Virtual devices (the per-window drawing tables of the scene objects) and
// the viewport operations that select a window and a box of it.

#include <cstdlib>

#include "core/gl.h"
#include "core/truth.h"
#include "platform/gfx/gfx.h"

namespace orvane {

// Fills a virtual_device with this layer's drawing functions, so that callers draw through its
// pointers, and picks the window and box they draw into. gl_set_viewport changes window before it
// sets the viewport, because a viewport belongs to the current window. Boxes are x, y, width,
// height, turned into inclusive edges: {10, 20, 100, 50} gives left 10, right 109, bottom 20, top
// 69.
void gl_viewport(const int16_t box[4]) {
  gfx::viewport(box[0], box[0] + box[2] - 1, box[1], box[1] + box[3] - 1);
}

void gl_set_viewport(const camera_view* view) {
  if (!view) return;
  // Without a device the current window is kept, so the caller must have selected it already.
  if (view->device) gl_set_win(view->device->window);
  gl_viewport(view->box);
}

void gl_unset_viewport() { gl_screenspace(); }

void gl_clear_viewport() {
  gl_clear_over();
  gl_clear_viewport_no_overlay();
}

void gl_clear_viewport_no_overlay() {
  gl_set_draw_value_map(nullptr, 130);
  gfx::clear();
}

int gl_inq_screenspace() {
  if (gl_get_win() == -1) return kTrue;
  int ox = 0, oy = 0;
  gfx::getorigin(&ox, &oy);
  const app_display_mode* m = gl_inq_app_display_mode();
  int l, r, b, t;
  gfx::getviewport(&l, &r, &b, &t);
  // Must match the edges gl_do_screenspace sets, including the right and top without a -1, or this
  // would never report screen space.
  return (l == -ox && r == m->width - ox && b == -oy && t == m->height - oy) ? 255 : 0;
}

virtual_device* gl_virtual_device(int window) {
  // Zeroed memory keeps the members that gl_init_virtual_device doesn't assign at zero.
  auto* device = static_cast<virtual_device*>(std::calloc(1, sizeof(virtual_device)));
  if (!device) return nullptr;
  device->window = window;
  gl_init_virtual_device(device);
  return device;
}

void gl_init_virtual_device(virtual_device* device) {
  if (!device) return;
  device->move_3d = gl_move_3d;
  device->draw_3d = gl_draw_3d;
  device->draw_point_2d = gl_draw_point_2d;
  device->draw_bezier = gl_draw_bezier;
  device->draw_rect = gl_draw_rect;
  device->fill_polygon = gl_fill_polygon;
  device->fill_circle = gl_fill_circle;
  device->draw_circle = gl_draw_circle;
  device->set_clip_box = gl_set_clip_box;
  device->set_viewport = gl_set_viewport;
  device->unset_viewport = gl_unset_viewport;
  device->set_projection = gl_set_projection;
  device->load_matrix = gl_load_matrix;
  device->push_matrix = gl_push_matrix;
  device->pop_matrix = gl_pop_matrix;
  device->mult_matrix = gl_mult_matrix;
  device->fill_box_curr = gl_fill_box_curr;
  device->clear_viewport = gl_clear_viewport;
  device->set_draw_value = gl_set_draw_value;
  device->set_rgb_value = gl_set_rgb_value;
  device->set_linestyle = gl_set_linestyle;
  device->set_linewidth = gl_set_linewidth;
}

}  // namespace orvane
