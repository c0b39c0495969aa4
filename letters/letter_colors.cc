// Outline colours and bevel normals of a letter's band, and the texture
// rectangles of its three parts.
#include <cstdlib>
#include <cstring>

#include "letters/display.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "letters/letter_internal.h"
#include "letters/outline.h"
#include "letters/passes.h"
#include "scene/camera.h"
#include "letters/services.h"
#include "text_style/text_attribute.h"
#include "letters/text_block_record.h"
#include "warp/warp.h"

namespace orvane {

namespace {

constexpr double kBevelSmoothing = 0.8;
// Lighting uses this fixed, distant point on the z axis as the eye, whatever the camera's
// position.
const vector kEyePoint = {0, 0, 100000};

struct window_box {
  float x0, y0, x1, y1;
};

// The camera's position is the centre of its window, so the box reaches half the width and height
// to either side, in world units.
window_box camera_box(const camera* cam) {
  const float px = cam->base.position.x, py = cam->base.position.y;
  const float w = cam->window[kWindowWidth], h = cam->window[kWindowHeight];
  return {px - w / 2, py - h / 2, px + w / 2, py + h / 2};
}

// Through the warp mesh and back into the letter's frame.
vector warp_point(const vector& p, const matrix world, const matrix inverse, const window_box& b) {
  vector w;
  matrix_multiply_vector(world, &p, &w);
  // Position within the window as a fraction, the form in which the mesh is asked. A window
  // without extent gives 0 instead of a division by zero.
  const float u = b.x1 != b.x0 ? (w.x - b.x0) / (b.x1 - b.x0) : 0.0f;
  const float v = b.y1 != b.y0 ? (w.y - b.y0) / (b.y1 - b.y0) : 0.0f;
  vector bent = {0, 0, 0};
  warp_mesh_get_point2d(u, v, &bent);
  bent.z = 0;
  vector out;
  matrix_multiply_vector(inverse, &bent, &out);
  return out;
}

// Steps shared by both colour routines; null when the letter cannot have an
// outline band.
struct colour_job {
  character c;
  text_attribute* attribute;
  int n;
};

// Checks font and character, picks the attribute whose outline applies and makes sure the band
// points exist. The job is filled in only on success, so callers must not read it after false.
bool prepare(letter* l, int warp, bool block_always, colour_job* job) {
  text_attribute* own = letter_own_attribute(l);
  if (!own || !own->font) return false;
  qel_font record = {};
  if (!send_message(&own->font->base.header, kMsgFontGetFont, nullptr, &record)) return false;
  if (l->character_code < record.first_code || l->character_code > record.last_code) return false;
  character c = {};
  if (warp) {
    c = l->warped_character;
  } else if (!letter_get_character(l, &c)) {
    return false;
  }
  if (!c.vertices || !c.loops) return false;
  text_block* b = letter_block(l);
  text_attribute* a = own;
  // The letter's own attribute applies unless the block has one and its surface switch is on. The
  // style keyframe routine passes block_always, so there the block's attribute wins regardless of
  // the switch.
  if (b && (block_always || block_surface_switch(b) > 0) && block_attribute(b)) a = block_attribute(b);
  const int n = character_point_total(c);
  if (n <= 0) return false;
  // The count is in vertices, with two band points for each. Too short a list is freed and its
  // pointer cleared before a new one is requested, and the new one is checked as well.
  if (!l->outline_points || l->outline_point_count < n) {
    std::free(l->outline_points);
    l->outline_points = nullptr;
    if (!letter_get_outline_points(l) || l->outline_point_count < n) return false;
  }
  *job = {c, a, n};
  return true;
}

// Record i: vertex i twice, then its two band points.
void positions(letter* l, const colour_job& j, vector* out) {
  // Vertex 3, for example, fills slots 12 and 13, and its band points 6 and 7 go to slots 14 and
  // 15.
  for (int i = 0; i < j.n; ++i) {
    out[4 * i] = out[4 * i + 1] = j.c.vertices[i];
    out[4 * i + 2] = l->outline_points[2 * i];
    out[4 * i + 3] = l->outline_points[2 * i + 1];
  }
}

// Stores four normals per vertex in the letter's display buffer and, if light is set, shades the
// outline colours in place. The colours must therefore be filled in before this runs, and a second
// run would shade them twice.
void bevel_normals(letter* l, const colour_job& j, camera* cam, int light, int warp) {
  const outline_surface& o = j.attribute->surface.outline;
  if (!o.bevel) return;
  float* normals = letter_work_buffer(&l->display_buffers[2], &l->display_buffer_counts[2], j.n, 12);
  vector* colours = reinterpret_cast<vector*>(l->outline_colors);
  if (!normals) return;
  matrix world, inverse;
  window_box box = {0, 0, 1, 1};
  if (warp) {
    send_message(&l->base.header, kMsgGetWorldTransform, nullptr, world);
    matrix_inv(world, inverse);
    if (cam) box = camera_box(cam);
  }
  for (const loop_run& r : character_loop_runs(j.c)) {
    for (int k = 0; k < r.count; ++k) {
      const int i = r.start + k;
      // Predecessor and successor wrap around within the loop, so its first and last vertices are
      // neighbours.
      vector prev = j.c.vertices[r.start + (k + r.count - 1) % r.count];
      vector cur = j.c.vertices[i];
      vector next = j.c.vertices[r.start + (k + 1) % r.count];
      if (warp) {
        prev = warp_point(prev, world, inverse, box);
        cur = warp_point(cur, world, inverse, box);
        next = warp_point(next, world, inverse, box);
      }
      vector* n = reinterpret_cast<vector*>(normals) + 4 * i;
      // The first bevel angle serves the pair of records at the vertex, the second the pair at the
      // band points, matching the order laid down by positions.
      letter_get_normals(&prev, &cur, &next, static_cast<double>(o.bevel_angle1), kBevelSmoothing, &n[0]);
      letter_get_normals(&prev, &cur, &next, static_cast<double>(o.bevel_angle2), kBevelSmoothing, &n[2]);
      if (!light || !colours) continue;
      const vector* at[4] = {&j.c.vertices[i], &j.c.vertices[i], &l->outline_points[2 * i],
                             &l->outline_points[2 * i + 1]};
      for (int c = 0; c < 4; ++c) {
        vector lit;
        get_color_surface_light(letter_lights, kLetterLightCount, at[c], &n[c], &kEyePoint, &colours[4 * i + c],
                                &lit);
        colours[4 * i + c] = lit;
      }
    }
  }
}

}  // namespace

// Fills four colours per vertex for the outline band and applies the bevel. The returned buffer
// belongs to the letter and is reused by later calls, so it must not be freed by the caller.
float* l_letter_get_outline_colors(letter* l, camera* cam, int light, int warp) {
  colour_job j;
  if (!l || !prepare(l, warp, false, &j)) return nullptr;
  float* colours = letter_work_buffer(reinterpret_cast<void**>(&l->outline_colors), &l->outline_color_count, j.n, 12);
  if (!colours) return nullptr;
  const surface_color& sc = j.attribute->surface.outline.color;
  vector* points = reinterpret_cast<vector*>(colours);
  switch (sc.mode) {
    case kSurfaceConstant:
      for (int i = 0; i < 4 * j.n; ++i) points[i] = {sc.constant[0], sc.constant[1], sc.constant[2]};
      break;
    case kSurfaceGradient:
      // The buffer first holds positions, which the interpolation then replaces in place by the
      // colours at those points. The image case works the same way.
      positions(l, j, points);
      letter_interpolate_colors(points, 4 * j.n, sc.corners, l->outline_uv_rect);
      break;
    case kSurfaceImage:
      positions(l, j, points);
      letter_interpolate_texture_colors(points, 4 * j.n, sc.image_source.image, l->outline_uv_rect);
      break;
    default:
      break;
  }
  bevel_normals(l, j, cam, light, warp);
  return l->outline_colors;
}

// Works like l_letter_get_outline_colors, but the colours come from the block's style keyframes
// instead of the outline's colour mode. Both write to the same buffer, so the later call replaces
// the earlier colours.
float* l_letter_get_style_keyframe_outline_colors(letter* l, camera* cam, int light, int warp) {
  colour_job j;
  if (!l || !prepare(l, warp, true, &j)) return nullptr;
  float* colours = letter_work_buffer(reinterpret_cast<void**>(&l->outline_colors), &l->outline_color_count, j.n, 12);
  if (!colours) return nullptr;
  vector* points = reinterpret_cast<vector*>(colours);
  positions(l, j, points);
  text_blocks().letter_interpolate_style_keyframe_colors(points, 4 * j.n, letter_block(l), style_outline_part,
                                                         l->outline_uv_rect);
  bevel_normals(l, j, cam, light, warp);
  return l->outline_colors;
}

float* letter_get_outline_colors(letter* l, camera* cam, int light) {
  return l_letter_get_outline_colors(l, cam, light, warped_outline_points);
}

float* letter_get_style_keyframe_outline_colors(letter* l, camera* cam, int light) {
  return l_letter_get_style_keyframe_outline_colors(l, cam, light, warped_outline_points);
}

namespace {

// The letter's box for a part, in block space (the block's matrix set to
// the identity meanwhile) or in world space.
extent part_box(letter* l, int part, text_block* b, bool block_space) {
  matrix saved;
  if (block_space && b) {
    // The block's matrix is really altered while the box is measured. There must be no return
    // between here and the copy back, or the block would lose its placement.
    copy_matrix(b->base.base.local, saved);
    identity_matrix(b->base.base.local);
  }
  extent e = {};
  if (part == kPartFill) send_message(&l->base.header, kMsgGetExtent, nullptr, &e);
  if (part == kPartOutline) letter_get_outline_extent(l, &e);
  if (part == kPartDropshadow) letter_get_dropshadow_extent(l, &e);
  if (block_space && b) copy_matrix(saved, b->base.base.local);
  return e;
}

const surface_color& part_colour(const surface& s, int part) {
  if (part == kPartFill) return s.fill.color;
  if (part == kPartOutline) return s.outline.color;
  return s.dropshadow.color;
}

// The result is not limited to 0 to 1, so a letter reaching past the box gives values outside;
// letter_get_uv_extents clamps them later. A range without extent gives 0.
float norm(float value, float lo, float hi) { return hi != lo ? (value - lo) / (hi - lo) : 0.0f; }

void rect_of(letter* l, int part, const surface& s, const extent& block_box, const window_box& cam_box,
             text_block* b, float out[4]) {
  const int32_t map = part_colour(s, part).map_extent;
  // With any other mapping each letter shows the whole gradient or image by itself, so its
  // rectangle is the full unit square.
  if (map != kMapSelectedLetters && map != kMapWipeLetters) {
    out[0] = out[1] = 0.0f;
    out[2] = out[3] = 1.0f;
    return;
  }
  // Selected letters: within the block's box in block space; wiping: within
  // the camera window in world space.
  const bool selected = map == kMapSelectedLetters;
  const extent e = part_box(l, part, b, selected);
  const window_box within = selected ? window_box{block_box.min_x, block_box.min_y, block_box.max_x, block_box.max_y}
                                     : cam_box;
  // In a block box from 0 to 200, a letter from 50 to 100 gets 0.25 to 0.5 and so shows the second
  // quarter of the picture.
  out[0] = norm(e.min_x, within.x0, within.x1);
  out[1] = norm(e.min_y, within.y0, within.y1);
  out[2] = norm(e.max_x, within.x0, within.x1);
  out[3] = norm(e.max_y, within.y0, within.y1);
}

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

// Works out which part of a gradient or image falls on the letter's fill, outline and dropshadow.
// The block's surface switch decides whose surface counts; only with switch 1 are the from and to
// surfaces given by the caller used and blended.
void letter_get_uv_extents(letter* l, camera* cam, const extent* fill_box, const extent* outline_box,
                           const extent* dropshadow_box, const surface* fill_from, const surface* fill_to,
                           float fill_fraction, const surface* outline_from, const surface* outline_to,
                           float outline_fraction, const surface* dropshadow_from, const surface* dropshadow_to,
                           float dropshadow_fraction, const surface* default_surface) {
  if (!l || !cam || !fill_box || !outline_box || !dropshadow_box) return;
  text_block* b = letter_block(l);
  const int sw = b ? block_surface_switch(b) : 0;
  const surface* from[3] = {fill_from, outline_from, dropshadow_from};
  const surface* to[3] = {fill_to, outline_to, dropshadow_to};
  const float fraction[3] = {fill_fraction, outline_fraction, dropshadow_fraction};
  if (sw == 1) {
    // Only from is given the default. A missing to stays null, which means no blending for that
    // part.
    for (const surface*& f : from)
      if (!f) f = default_surface;
  } else {
    text_attribute* a = sw == 2 && b ? block_attribute(b) : letter_own_attribute(l);
    const surface* s = a ? &a->surface : default_surface;
    // With from and to the same, the blending step below is skipped.
    for (int p = 0; p < 3; ++p) from[p] = to[p] = s;
  }
  const window_box cam_box = camera_box(cam);
  const extent* boxes[3] = {fill_box, outline_box, dropshadow_box};
  float** slots[3] = {&l->fill_uv_rect, &l->outline_uv_rect, &l->dropshadow_uv_rect};
  // The index p is also handed on as the part number, so these arrays must keep the order of the
  // kPart constants.
  for (int p = 0; p < 3; ++p) {
    if (!from[p]) continue;
    float r[4];
    rect_of(l, p, *from[p], *boxes[p], cam_box, b, r);
    // Moves the rectangle towards the target by the given fraction: 0.2 towards 0.6 at a fraction
    // of 0.25 becomes 0.3.
    if (to[p] && to[p] != from[p]) {
      float t[4];
      rect_of(l, p, *to[p], *boxes[p], cam_box, b, t);
      for (int k = 0; k < 4; ++k) r[k] += (t[k] - r[k]) * fraction[p];
    }
    // The rectangle is allocated once and then overwritten, so the letter keeps the same memory
    // from call to call. If there is no memory, the part stays without a rectangle.
    if (!*slots[p]) *slots[p] = static_cast<float*>(std::calloc(6, sizeof(float)));
    if (!*slots[p]) continue;
    float* out = *slots[p];
    // Clamped only after blending, so the blend works on the true positions. The four values are
    // spread over six floats, with a zero after each corner as its z.
    out[0] = clamp01(r[0]);
    out[1] = clamp01(r[1]);
    out[2] = 0.0f;
    out[3] = clamp01(r[2]);
    out[4] = clamp01(r[3]);
    out[5] = 0.0f;
  }
}

}  // namespace orvane
