// How far a letter reaches: with its outline band, and with its drop shadow.
#include "letters/letter.h"
#include "letters/outline.h"
#include "text_style/text_attribute.h"

namespace orvane {

namespace {

// Text block message that reads its surface switch.
constexpr int kMsgGetGlobalSurface = 101;

// Each side moves by the same amount: 0 to 10 with a factor of 1.2 has centre 5 and half width 6,
// so it becomes -1 to 11. The depth is untouched.
void scale_about_centre(extent* e, float fx, float fy) {
  const float cx = (e->min_x + e->max_x) / 2, hx = (e->max_x - e->min_x) / 2 * fx;
  const float cy = (e->min_y + e->max_y) / 2, hy = (e->max_y - e->min_y) / 2 * fy;
  e->min_x = cx - hx;
  e->max_x = cx + hx;
  e->min_y = cy - hy;
  e->max_y = cy + hy;
}

// Enlarges by the outward band, when there is one.
void widen_by_outline(letter* l, const text_attribute* a, extent* e) {
  const outline_surface& o = a->surface.outline;
  // A positive thickness puts the band inside the face, so the extent stays as it is.
  if (o.color.mode == kSurfaceOff || o.thickness > 0) return;
  // The points are made first if missing, as outline_scale below is read only once they exist.
  if (!l->outline_points && !letter_get_outline_points(l)) return;
  if (l->outline_scale[0] > 1.0f) scale_about_centre(e, l->outline_scale[0], l->outline_scale[1]);
}

}  // namespace

void letter_get_surface_attribute(letter* l, text_attribute** out) {
  if (!out) return;
  *out = nullptr;
  if (!l) return;
  object3d* line = l->base.parent;
  object3d* block = line ? line->parent : nullptr;
  int32_t surface_switch = 0;
  if (block) send_message(&block->header, kMsgGetGlobalSurface, nullptr, &surface_switch);
  void* a = nullptr;
  // Without a line or block the switch stays 0, and the letter itself is asked.
  object* from = surface_switch > 0 ? &block->header : &l->base.header;
  send_message(from, kMsgGetAttributes, nullptr, &a);
  *out = static_cast<text_attribute*>(a);
}

void letter_get_outline_extent(letter* l, extent* out) {
  if (!l || !out) return;
  send_message(&l->base.header, kMsgGetExtent, nullptr, out);
  text_attribute* a = nullptr;
  letter_get_surface_attribute(l, &a);
  if (a) widen_by_outline(l, a, out);
}

void letter_get_dropshadow_extent(letter* l, extent* out) {
  if (!l || !out) return;
  send_message(&l->base.header, kMsgGetExtent, nullptr, out);
  text_attribute* a = nullptr;
  letter_get_surface_attribute(l, &a);
  // Without a shadow the letter's plain extent, already in out, is the answer.
  if (!a || a->surface.dropshadow.color.mode == kSurfaceOff) return;
  matrix world, inverse;
  send_message(&l->base.header, kMsgGetWorldTransform, nullptr, world);
  matrix_inv(world, inverse);
  const float* o = a->surface.dropshadow.offset;
  const vector offset = {o[0], o[1], o[2]};
  vector p, q, local_offset;
  matrix_multiply_vector(inverse, &offset, &p);
  matrix_multiply_vector(inverse, &origin, &q);
  // Taking the transformed origin away cancels the translation and leaves a pure direction. For a
  // letter scaled by 2 and moved by 10, an offset of 4 gives (4 - 10) / 2 = -3, the origin gives
  // -5, and the difference is 2.
  vector_subtract(&p, &q, &local_offset);
  const extent& b = l->base.bounds;
  extent e = {b.min_x + local_offset.x, b.min_y + local_offset.y, b.min_z + local_offset.z,
              b.max_x + local_offset.x, b.max_y + local_offset.y, b.max_z + local_offset.z};
  // Widened while still in letter space, before the corners go to world space.
  widen_by_outline(l, a, &e);
  const vector lo = {e.min_x, e.min_y, e.min_z}, hi = {e.max_x, e.max_y, e.max_z};
  vector wlo, whi;
  matrix_multiply_vector(world, &lo, &wlo);
  matrix_multiply_vector(world, &hi, &whi);
  *out = {wlo.x, wlo.y, wlo.z, whi.x, whi.y, whi.z};
}

}  // namespace orvane
