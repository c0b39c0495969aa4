/*
 * Prepares the colours of a block's fill, outline and dropshadow for a frame and then renders its
 * letters. The parts are measured over all letters in block space and, for gradients, projected to
 * the screen to size an image for each style key. Images belong to the keys' surfaces: they start
 * out null, are created or taken over from keys not in use when channels are made, and are
 * destroyed at termination. Two globals steer the work, one choosing where gradient sizes come
 * from and one telling letters which render pass is running.
 */
#include "text/render_channels.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "image/image.h"
#include "image/synthetic_channels.h"
#include "letters/letter.h"
#include "letters/passes.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "scene/camera.h"
#include "text/motion_keyframe.h"
#include "text/style_keyframe.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"

namespace orvane {

// The program thread's: set and read by the letter walk, which fills a
// frame's bag there.
int32_t gradient_bounds_from_frame = 1;
int32_t dropshadows_only = 0;

namespace {

// Indexed by part number, in the same order of fill, outline and dropshadow that colour_of uses.
constexpr int32_t kAssignBits[3] = {kAssignFill, kAssignOutline, kAssignDropshadow};
constexpr int16_t kLargestGradient = 32767;

surface_color& colour_of(surface& s, int part) {
  if (part == kPartFill) return s.fill.color;
  if (part == kPartOutline) return s.outline.color;
  return s.dropshadow.color;
}

text_attribute* attribute_of(text_block* b) { return static_cast<text_attribute*>(b->base.base.attributes); }

// Walks the letters by messages that write the next letter into l, and stops when l comes back
// null or f returns false. Starting from null means that a block which writes nothing gives an
// empty walk.
template <typename F>
void each_letter(text_block* b, F f) {
  object* l = nullptr;
  send_message(&b->base.base.header, kMsgBlockFirstLetter, nullptr, &l);
  while (l) {
    if (!f(reinterpret_cast<letter*>(l))) return;
    send_message(&b->base.base.header, kMsgBlockNextLetter, nullptr, &l);
  }
}

// An inside-out box: the first point grown into it replaces all four sides, so growing by (3, 4)
// gives a box from (3, 4) to (3, 4). A box still having min above max has had nothing added, and
// later code relies on that to recognise it as empty.
extent growth_box() { return {1.7e38f, 1.7e38f, 0, -2.9e37f, -2.9e37f, 0}; }

void grow(extent* e, float x, float y) {
  e->min_x = std::fmin(e->min_x, x);
  e->min_y = std::fmin(e->min_y, y);
  e->max_x = std::fmax(e->max_x, x);
  e->max_y = std::fmax(e->max_y, y);
}

void part_extent(letter* l, int kind, extent* e) {
  if (kind == 0) send_message(&l->base.header, kMsgGetExtent, nullptr, e);
  if (kind == 1) letter_get_outline_extent(l, e);
  if (kind == 2) letter_get_dropshadow_extent(l, e);
}

// Letters' part boxes in block space.
extent block_space_box(text_block* b, int kind) {
  // The block's own matrix is replaced by the identity while letters are measured, so its current
  // motion does not enter the box. It must be put back before returning, or the block would lose
  // its placement.
  matrix saved;
  copy_matrix(b->base.base.local, saved);
  identity_matrix(b->base.base.local);
  extent box = growth_box();
  each_letter(b, [&](letter* l) {
    extent e = {};
    part_extent(l, kind, &e);
    grow(&box, e.min_x, e.min_y);
    grow(&box, e.max_x, e.max_y);
    return true;
  });
  copy_matrix(saved, b->base.base.local);
  return box;
}

// A measured side in pixels: one for an empty box, at most what the bounds
// record holds.
int16_t measured_side(double lo, double hi) {
  // The negated test catches an empty box and a NaN alike.
  if (!(hi >= lo)) return 1;
  // Counts both end pixels: from 10.2 to 19.7 the sum is 10.5, which is cut to 10.
  const double side = std::trunc(hi - lo + 1);
  if (!(side >= 1)) return 1;
  // The limit is applied before the cast, as a larger value would not fit in 16 bits.
  return side > kLargestGradient ? kLargestGradient : static_cast<int16_t>(side);
}

bool part_assigned(const text_block* b, int part) {
  return b->surface_switch == 2 && (text_block_get_assign_vector() & kAssignBits[part]);
}

// Fully opaque unless a current style key controls the part; an assigned part ignores the key's
// alpha.
float part_alpha(text_block* b, int part) {
  if (!b) return 1.0f;
  if (part_assigned(b, part) || !b->current_style_key) return 1.0f;
  return b->part_alpha[part];
}

// Hands a gradient image over from a key that is no longer current.
ImageObject* free_gradient_image(text_block* b, int part) {
  // Looks for a key that is neither end of this part's current interpolation. Its pointer is
  // cleared before the image is returned, so an image has one owner and is destroyed once.
  for (style_keyframe* k = b->style_keys; k; k = k->next) {
    if (k == b->from_key[part] || k == b->to_key[part]) continue;
    surface_color& c = colour_of(k->surface, part);
    if (c.mode == kSurfaceGradient && c.image_source.image) {
      ImageObject* image = c.image_source.image;
      c.image_source.image = nullptr;
      return image;
    }
  }
  return nullptr;
}

void make_part_channel(text_block* b, style_keyframe* k, int part, const extent& box, int out_w, int out_h,
                       int view_w, int view_h) {
  surface_color& c = colour_of(k->surface, part);
  if (c.mode == kSurfaceGradient) {
    const float* q = c.corners;
    // The twelve stored floats are four colours in another order than the one the channel methods
    // take: the second corner comes from q[6] to q[8] and the fourth from q[3] to q[5]. Alpha is
    // always 1. Creating, reading and setting corners must all use this order.
    double wanted[4][4] = {{q[0], q[1], q[2], 1.0}, {q[6], q[7], q[8], 1.0}, {q[9], q[10], q[11], 1.0},
                           {q[3], q[4], q[5], 1.0}};
    ImageBounds size;
    if (gradient_bounds_from_frame) {
      size = {0, measured_side(box.min_x, box.max_x), 0, measured_side(box.min_y, box.max_y)};
    } else {
      size = k->gradient_bounds[part];
      if (size.width < 1) size.width = 1;
      if (size.height < 1) size.height = 1;
    }
    // No image is larger than the output: a width of 3000 with an output of 1920 becomes 1920. An
    // output size of zero sets no limit.
    if (out_w > 0 && size.width > out_w) size.width = static_cast<int16_t>(out_w);
    if (out_h > 0 && size.height > out_h) size.height = static_cast<int16_t>(out_h);
    ImageObject* image = c.image_source.image;
    // The key's own image is preferred, then one taken over from an idle key, and a new one is
    // created only as a last resort.
    if (!image) image = free_gradient_image(b, part);
    if (!image) image = CreateGradientImageObject(nullptr, &size, 1, wanted[0], wanted[1], wanted[2], wanted[3], nullptr,
                                                  nullptr, nullptr, nullptr);
    c.image_source.image = image;
    ChannelObject* channel = getImageChannel(image, 1);
    if (channel) {
      const GradientChannelMethods* m = static_cast<const GradientChannelMethods*>(channel->methods);
      double have[4][4] = {};
      m->GetCorners(channel, have[0], have[1], have[2], have[3], nullptr, nullptr, nullptr, nullptr);
      // A reused image may still carry another key's colours. Comparing first means SetCorners is
      // called only on a real change.
      if (!gradient_corners_equal(have[0], wanted[0], have[1], wanted[1], have[2], wanted[2], have[3], wanted[3]))
        m->SetCorners(channel, wanted[0], wanted[1], wanted[2], wanted[3], nullptr, nullptr, nullptr, nullptr);
      ImageBounds current;
      channel->methods->GetBounds(channel, &current);
      // The channel and its image each hold a size, so both are updated together.
      if (current.width != size.width || current.height != size.height) {
        channel->methods->SetBounds(channel, &size);
        setImageBounds(image, &size);
      }
      // The cache is requested here only for a gradient that fits the view window.
      if (size.width <= view_w && size.height <= view_h && image) image->methods->GetCache(image, 255);
    }
  }
  // Outside the gradient case on purpose, so a surface of another mode that has an image gets its
  // channel too. Without an image the key's channel stays as it was.
  if (c.image_source.image)
    k->render_channel[part] = surface_is_background(&c) ? get_bg_channel() : getImageChannel(c.image_source.image, 1);
}

}  // namespace

// Compares exactly, without tolerance, four values for each corner. The arguments alternate
// between the two sets, one corner after another.
int gradient_corners_equal(const double* a1, const double* a2, const double* b1, const double* b2, const double* c1,
                           const double* c2, const double* d1, const double* d2) {
  const double* pairs[4][2] = {{a1, a2}, {b1, b2}, {c1, c2}, {d1, d2}};
  for (auto& pair : pairs)
    for (int k = 0; k < 4; ++k)
      if (pair[0][k] != pair[1][k]) return 0;
  return 1;
}

// Clears the pointers without destroying anything, so it belongs before channels are made. Images
// still held at that moment would no longer be reachable through the keys.
void text_block_initialize_render_style_keyframe_channels(text_block* b) {
  if (!b) return;
  for (style_keyframe* k = b->style_keys; k; k = k->next)
    for (int p = 0; p < 3; ++p)
      if (colour_of(k->surface, p).mode == kSurfaceGradient) colour_of(k->surface, p).image_source.image = nullptr;
}

// Projects the four corners of the part's block-space box and boxes the results, so a rotated
// block gets an upright box around it. For a block with nothing to measure, out receives the
// inside-out box that measured_side turns into a side of 1.
void compute_text_block_part_extent(text_block* b, extent* out, int32_t kind, camera* cam) {
  if (!b || !out || !cam) return;
  const extent box = block_space_box(b, kind);
  extent screen = growth_box();
  if (box.min_x <= box.max_x && box.min_y <= box.max_y) {
    const vector corners[4] = {{box.min_x, box.min_y, 0}, {box.max_x, box.min_y, 0}, {box.max_x, box.max_y, 0},
                               {box.min_x, box.max_y, 0}};
    for (const vector& c : corners) {
      vector w, s;
      matrix_multiply_vector(b->base.base.local, &c, &w);
      camera_world_to_screen(&w, cam, &s);
      grow(&screen, s.x, s.y);
    }
  }
  *out = screen;
}

// Finds for each gradient key the largest size its part reaches on screen while the key is in
// effect, by posing block and camera at every cell. Neither is put back afterwards, so they are
// left at the last cell visited.
void text_block_initialize_gradient_bounds(text_block* b, camera* cam) {
  if (!b || !cam) return;
  const int end = anim_get_end_time();
  for (style_keyframe* k = b->style_keys; k; k = k->next) {
    for (int p = 0; p < 3; ++p) {
      if (colour_of(k->surface, p).mode != kSurfaceGradient) continue;
      int last = k->next ? k->next->time : end;
      // A last key at or beyond the end is measured at its own time only. In the usual case the
      // next key's time is included: keys at 10 and 14 give the five cells from 10 to 14.
      if (!k->next && k->time >= end) last = k->time;
      int16_t width = 1, height = 1;
      for (int cell = k->time; cell <= last; ++cell) {
        double t = cell;
        send_message(&b->base.base.header, kMsgInterpolateKeyframe, nullptr, &t);
        send_message(&cam->base.header, kMsgInterpolateKeyframe, nullptr, &t);
        extent e;
        compute_text_block_part_extent(b, &e, p, cam);
        width = std::max(width, measured_side(e.min_x, e.max_x));
        height = std::max(height, measured_side(e.min_y, e.max_y));
      }
      ImageBounds& g = k->gradient_bounds[p];
      if (k->next || k->time < end) g.x0 = g.y0 = 0;
      g.width = width;
      g.height = height;
    }
  }
}

// Only stores the choice: nonzero sizes gradients from the current frame, zero uses the bounds
// gathered by text_block_initialize_gradient_bounds.
void text_block_compute_gradient_bounds(int32_t value) { gradient_bounds_from_frame = value; }

void text_block_make_render_style_keyframe_channels(text_block* b, camera* cam) {
  if (!b || (b->surface_switch != 1 && b->surface_switch != 2) || !b->style_keys) return;
  int out_w = 0, out_h = 0, view_w = 0, view_h = 0;
  upref_get_output_res(&out_w, &out_h);
  upref_get_view_window_res(&view_w, &view_h);
  // Boxes that are not measured below stay empty, so with frame sizing on but no camera each
  // gradient becomes 1 by 1.
  extent boxes[3] = {growth_box(), growth_box(), growth_box()};
  if (gradient_bounds_from_frame && cam)
    for (int p = 0; p < 3; ++p) compute_text_block_part_extent(b, &boxes[p], p, cam);
  for (int p = 0; p < 3; ++p) {
    if (part_assigned(b, p)) continue;
    // When a part's two keys are the same, the second is dropped so the work is not done twice.
    style_keyframe* keys[2] = {b->from_key[p], b->to_key[p] != b->from_key[p] ? b->to_key[p] : nullptr};
    for (style_keyframe* k : keys)
      if (k) make_part_channel(b, k, p, boxes[p], out_w, out_h, view_w, view_h);
  }
}

void text_block_terminate_render_style_keyframe_channels(text_block* b) {
  if (!b) return;
  for (style_keyframe* k = b->style_keys; k; k = k->next)
    for (int p = 0; p < 3; ++p) {
      surface_color& c = colour_of(k->surface, p);
      if (c.mode != kSurfaceGradient) continue;
      // Only gradient images are destroyed here; images of other modes are left in place. Clearing
      // the pointer makes a second call harmless.
      if (c.image_source.image) destroyImageObject(c.image_source.image);
      c.image_source.image = nullptr;
    }
}

float text_block_fill_alpha(text_block* b) { return part_alpha(b, kPartFill); }
float text_block_outline_alpha(text_block* b) { return part_alpha(b, kPartOutline); }
float text_block_dropshadow_alpha(text_block* b) { return part_alpha(b, kPartDropshadow); }

void text_block_assign_uv_coords(text_block* b) {
  if (!b) return;
  if (!(b->surface_switch == 2 || (b->surface_switch == 1 && b->style_keys))) return;
  const bool keyed = b->surface_switch == 1;
  // The boxes span the whole block, so they must be complete before the walk hands them to each
  // letter.
  const extent boxes[3] = {block_space_box(b, 0), block_space_box(b, 1), block_space_box(b, 2)};
  text_attribute* a = attribute_of(b);
  const surface* base = a ? &a->surface : nullptr;
  const surface* from[3];
  const surface* to[3];
  float fraction[3];
  for (int p = 0; p < 3; ++p) {
    style_keyframe* f = keyed ? b->from_key[p] : nullptr;
    style_keyframe* t = keyed ? b->to_key[p] : nullptr;
    // Without a key the block's own surface stands in as the starting one, and it is null if the
    // block has no attribute. Unkeyed blocks also get no target surface and a fraction of 0.
    from[p] = f ? &f->surface : base;
    to[p] = t ? &t->surface : nullptr;
    fraction[p] = keyed ? b->part_fraction[p] : 0.0f;
  }
  camera* cam = get_keyframer_camera();
  each_letter(b, [&](letter* l) {
    letter_get_uv_extents(l, cam, &boxes[0], &boxes[1], &boxes[2], from[0], to[0], fraction[0], from[1], to[1],
                          fraction[1], from[2], to[2], fraction[2], base);
    return true;
  });
}

int text_block_render(object* self, void* sender, void* argument, void*) {
  text_block* b = reinterpret_cast<text_block*>(self);
  // Dropshadows of all letters go first and everything else second, so a letter's shadow does not
  // cover a neighbour drawn before it. Letters learn the pass from dropshadows_only, which is back
  // at 0 after a full render.
  for (int32_t pass : {1, 0}) {
    dropshadows_only = pass;
    int escaped = 0;
    each_letter(b, [&](letter* l) {
      send_message(&l->base.header, kMsgRender, sender, argument);
      // Asked after every letter, so an escape ends the walk at once, skips the remaining pass and
      // is returned to the caller.
      escaped = inq_render_escape();
      return escaped == 0;
    });
    if (escaped) return escaped;
  }
  return 0;
}

int inq_text_block_dropshadows_only() { return dropshadows_only; }
void set_text_block_dropshadows_only(int32_t value) { dropshadows_only = value; }

namespace {
int has_style_keys(const text_block* b) { return text_block_has_style_keyframe_list(b); }
int read_dropshadows_only() { return dropshadows_only; }
void write_dropshadows_only(int value) { dropshadows_only = value; }
}  // namespace

// Hands over the table of functions through which letters query their block. It includes the
// reader of the pass flag that text_block_render sets.
void install_text_block_services_for_letters() {
  install_text_block_services({
      .text_block_has_style_keyframe_list = has_style_keys,
      .text_block_fill_alpha = text_block_fill_alpha,
      .text_block_outline_alpha = text_block_outline_alpha,
      .text_block_dropshadow_alpha = text_block_dropshadow_alpha,
      .inq_text_block_dropshadows_only = read_dropshadows_only,
      .set_text_block_dropshadows_only = write_dropshadows_only,
      .text_block_moving = text_block_moving,
      .text_block_rotating_or_scaling = text_block_rotating_or_scaling,
      .text_block_fill_outline_animated = text_block_fill_outline_animated,
      .text_block_dropshadow_animated = text_block_dropshadow_animated,
      .letter_interpolate_style_keyframe_colors = letter_interpolate_style_keyframe_colors,
      .inq_text_block_display_dropshadows = inq_text_block_display_dropshadows,
  });
}

}  // namespace orvane
