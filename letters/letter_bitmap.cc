// Gross extents of letters, their pre-rendered bitmaps with the cache that
// letters of equal look share, and the pasting of bitmaps into a frame.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/dynamic_array.h"
#include "image/channel.h"
#include "image/image.h"
#include "letters/font_object.h"
#include "letters/kept_offsets.h"
#include "letters/letter.h"
#include "letters/letter_internal.h"
#include "letters/outline.h"
#include "letters/passes.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "scene/camera.h"
#include "text_style/text_attribute.h"
#include "letters/text_block_record.h"

namespace orvane {

// The program thread's: written and read only by the letter walk, which
// fills a frame's bag there.
float letter_alpha = 1.0f;
void letter_set_alpha(double alpha) { letter_alpha = static_cast<float>(alpha); }

namespace {

// Tab, carriage return and space leave no marks, so looking up, making and pasting a bitmap all
// turn back on these codes.
bool no_bitmap_code(uint8_t code) { return code == 9 || code == 13 || code == 32; }

vector transformed(const matrix m, const vector& p) {
  vector out;
  matrix_multiply_vector(m, &p, &out);
  return out;
}

// An offset vector brought through m without its translation.
vector turned(const matrix m, const float* v) {
  // The image of the origin is the translation alone, so subtracting it leaves rotation and scale.
  // If m doubles and then moves by 10 along x, (3, 0, 0) lands on 16, the origin on 10, and the
  // result is 6.
  const vector p = {v[0], v[1], v[2]};
  vector a = transformed(m, p), b = transformed(m, origin), d;
  vector_subtract(&a, &b, &d);
  return d;
}

}  // namespace

// Finds the letter's flat box in world space in one of three ways: from the offset points of an
// outward outline, from the character's vertices under a warp mesh, or from the corners of the
// stored bounds. A nonzero shift moves that box by the dropshadow offset. The margin of a soft
// shadow is not included; callers that need it add it themselves.
void letter_get_gross_extent_no_soft(letter* l, extent* out, text_attribute* a, camera*, int shift) {
  if (!l || !out) return;
  matrix world;
  send_message(&l->base.header, kMsgGetWorldTransform, nullptr, world);
  character c = {};
  if (!letter_get_character(l, &c) || !c.vertices || !c.loops) {
    // A letter without a shape still gets a valid box, a single point at its world origin, and the
    // shadow offset is not applied to it.
    const vector p = transformed(world, origin);
    *out = {p.x, p.y, 0, p.x, p.y, 0};
    return;
  }
  extent e = empty_growth_box();
  const bool outward = a && a->surface.outline.color.mode != kSurfaceOff && a->surface.outline.thickness < 0;
  if (outward) {
    matrix local_inverse;
    matrix_inv(l->base.local, local_inverse);
    // The thickness is brought into the letter's own frame, because the offset points are computed
    // from untransformed vertices. With a local matrix that scales by 2, a thickness of -4 turns
    // into (-2, 0, 0), whose length 2 gives d = -2.
    const float t[3] = {a ? a->surface.outline.thickness : 0.0f, 0, 0};
    const vector in = turned(local_inverse, t);
    const double d = -vector_length(&in);
    // The box under this world matrix, else the offset points in the
    // letter's frame, kept for the passes that follow.
    // Scratch of the letter walk, on the program thread.
    static std::vector<uint32_t> key;
    // Two words hold the double d and sixteen hold the world matrix, so a box is found again only
    // while thickness, placement and shape are all unchanged.
    uint32_t words[18];
    std::memcpy(words, &d, sizeof d);
    std::memcpy(words + 2, world, sizeof(matrix));
    kept_offsets_key(key, words, 18, c.vertices, c.vertex_count, c.loops, c.loop_length);
    const std::vector<float>* box = find_kept_offsets(l, kept_extent_box, key);
    if (box && box->size() == 6) {
      e = {(*box)[0], (*box)[1], (*box)[2], (*box)[3], (*box)[4], (*box)[5]};
    } else {
      // The shared key is about to be rebuilt, yet the box must be stored under the old one at the
      // end, hence the copy. The new key takes only the two words of d: the points lie in the
      // letter's frame and stay usable when the letter merely moves.
      const std::vector<uint32_t> box_key = key;
      kept_offsets_key(key, words, 2, c.vertices, c.vertex_count, c.loops, c.loop_length);
      const std::vector<float>* kept = find_kept_offsets(l, kept_extent_points, key);
      // Scratch of the letter walk, on the program thread.
      static std::vector<vector> points;
      points.clear();
      const std::vector<loop_run> runs = character_loop_runs(c);
      size_t total = 0;
      for (const loop_run& r : runs) total += size_t(r.count);
      // Each vertex yields two points of three floats, so a kept list of any other length does not
      // belong to this shape and the points are computed anew.
      if (kept && kept->size() == 6 * total) {
        points.resize(2 * total);
        std::memcpy(points.data(), kept->data(), kept->size() * sizeof(float));
      } else {
        for (const loop_run& r : runs)
          for (int k = 0; k < r.count; ++k) {
            const vector& cur = c.vertices[r.start + k];
            // Neighbours wrap around within their own loop. In a loop of 4, k = 0 takes vertex 3
            // as its predecessor and k = 3 takes vertex 0 as its successor.
            const vector& prev = c.vertices[r.start + (k + r.count - 1) % r.count];
            const vector& next = c.vertices[r.start + (k + 1) % r.count];
            vector p1, p2;
            outline_offset_points(&prev, &cur, &next, d, &p1, &p2);
            points.push_back(p1);
            points.push_back(p2);
          }
        keep_offsets(l, kept_extent_points, key, reinterpret_cast<const float*>(points.data()), 3 * points.size());
      }
      for (const vector& p : points) {
        const vector w = transformed(world, p);
        grow_box(&e, w.x, w.y);
      }
      // The box is kept before the shadow offset is added below, so one kept box serves calls with
      // and without shift.
      const float six[6] = {e.min_x, e.min_y, e.min_z, e.max_x, e.max_y, e.max_z};
      keep_offsets(l, kept_extent_box, box_key, six, 6);
    }
  } else if (inq_warp_mesh_on()) {
    for (const loop_run& r : character_loop_runs(c))
      for (int k = 0; k < r.count; ++k) {
        const vector w = transformed(world, c.vertices[r.start + k]);
        grow_box(&e, w.x, w.y);
      }
  } else {
    const extent& b = l->base.bounds;
    // The corners are transformed before they are boxed, so a rotated letter gets a box that
    // encloses it: bounds of 2 by 1 turned by 90 degrees give 1 by 2. The left corners carry min_z
    // and the right ones max_z.
    const vector corners[4] = {
        {b.min_x, b.min_y, b.min_z}, {b.min_x, b.max_y, b.min_z}, {b.max_x, b.max_y, b.max_z}, {b.max_x, b.min_y, b.max_z}};
    for (const vector& p : corners) {
      const vector w = transformed(world, p);
      grow_box(&e, w.x, w.y);
    }
  }
  // The dropshadow offset is given in the frame of the letter's parent, so it follows the parent's
  // rotation and scale, but not its translation, which the box already contains.
  if (shift && a && l->base.parent) {
    matrix line_world;
    send_message(&l->base.parent->header, kMsgGetWorldTransform, nullptr, line_world);
    const vector o = turned(line_world, a->surface.dropshadow.offset);
    e.min_x += o.x, e.max_x += o.x;
    e.min_y += o.y, e.max_y += o.y;
  }
  e.min_z = e.max_z = 0;
  *out = e;
}

// Adds the reach of a soft shadow to the plain box. Without shift, a soft shadow, a camera or a
// usable view, the margins stay zero and the result equals that of
// letter_get_gross_extent_no_soft.
void letter_get_gross_extent(letter* l, extent* out, text_attribute* a, camera* cam, int shift) {
  if (!l || !out) return;
  float mx = 0, my = 0;
  if (shift && a && a->surface.dropshadow.soft_shadow_on && cam && cam->view.box[2] > 0 && cam->view.box[3] > 0) {
    const float s = static_cast<float>(titler_get_soft_shadow_size());
    // The shadow size is in pixels and the box in world units. A size of 6 in a view 720 pixels
    // wide over a window 1440 units wide gives a margin of 12 on each side.
    mx = s / cam->view.box[2] * cam->window[kWindowWidth];
    my = s / cam->view.box[3] * cam->window[kWindowHeight];
  }
  letter_get_gross_extent_no_soft(l, out, a, cam, shift);
  out->min_x -= mx, out->min_y -= my;
  out->max_x += mx, out->max_y += my;
}

// ---- the cache ----

namespace {

// One cached bitmap with all that decided its look. The entry owns the bitmap, while letters only
// borrow it. The surface is copied by value, but fonts, images and external characters are
// recognised by address alone.
struct letter_bitmap_entry {
  surface look;
  float point_size;
  const font* font_object;
  float shape_key[3];
  float angle;
  // In the order fill, outline, dropshadow, each as min x, min y, 0, max x, max y, 0.
  float rects[3][6];
  int pass;
  uint8_t code;
  const character* external;
  letter_bitmap* bitmap;
};

// Created by the first letter_put_bitmap and dropped again by letter_free_all_bitmaps. Slots from
// 0 up to cache_count are the ones in use.
void** cache = nullptr;
int cache_count = 0;

constexpr float kUnitRect[6] = {0, 0, 0, 1, 1, 0};

// A letter without a rectangle counts as having the unit one. Entries need no such test, since
// letter_put_bitmap has already stored the unit rectangle for them.
bool rects_equal(const float* letter_rect, const float* entry_rect) {
  const float* a = letter_rect ? letter_rect : kUnitRect;
  for (int k : {0, 1, 3, 4})
    if (a[k] != entry_rect[k]) return false;
  return true;
}

// Compares only the fields that the mode makes use of, so values left over from another mode do
// not keep two equal-looking letters from sharing.
bool colours_equal(const surface_color& a, const surface_color& b) {
  if (a.mode != b.mode) return false;
  switch (a.mode) {
    case kSurfaceConstant:
      return a.constant[0] == b.constant[0] && a.constant[1] == b.constant[1] && a.constant[2] == b.constant[2];
    case kSurfaceGradient:
      for (int k = 0; k < 12; ++k)
        if (a.corners[k] != b.corners[k]) return false;
      return a.map_extent == b.map_extent;
    case kSurfaceImage:
      return a.image_source.image == b.image_source.image && a.map_extent == b.map_extent;
    default:
      return true;
  }
}

// Gradients and images vary across a letter according to its texture rectangle, so only for these
// must the rectangles agree. Letters of one constant colour share a bitmap wherever they stand.
bool textured(const surface_color& c) { return c.mode == kSurfaceGradient || c.mode == kSurfaceImage; }

bool entry_matches(const letter_bitmap_entry& e, const surface& s, float point_size, const font* f, const float* key,
                   float angle, const float* rects[3], int pass, uint8_t code, const character* external) {
  // The comparison is exact, without tolerance: the slightest difference in size, scale or angle
  // leads to a bitmap of its own.
  if (e.point_size != point_size || std::memcmp(e.shape_key, key, sizeof e.shape_key) != 0 || e.angle != angle ||
      e.pass != pass)
    return false;
  // An external character is identified by its address, and code and font are then ignored. An
  // ordinary letter must agree in both and cannot match an entry made from an external character.
  if (external ? e.external != external : (e.external || e.code != code || e.font_object != f)) return false;
  if (pass == 1) {
    const dropshadow_surface &a = s.dropshadow, &b = e.look.dropshadow;
    if (a.transparency[0] != b.transparency[0] || !colours_equal(a.color, b.color)) return false;
    if (a.color.mode == kSurfaceImage && a.key_alpha != b.key_alpha) return false;
    if (a.soft_shadow_on != b.soft_shadow_on || a.offset[0] != b.offset[0] || a.offset[1] != b.offset[1])
      return false;
    return !textured(a.color) || rects_equal(rects[2], e.rects[2]);
  }
  const fill_surface &fa = s.fill, &fb = e.look.fill;
  if (fa.transparency[0] != fb.transparency[0] || !colours_equal(fa.color, fb.color)) return false;
  if (fa.color.mode == kSurfaceImage && fa.key_alpha != fb.key_alpha) return false;
  if (textured(fa.color) && !rects_equal(rects[0], e.rects[0])) return false;
  const outline_surface &oa = s.outline, &ob = e.look.outline;
  // Transparency, bevel and thickness of an outline that is off have no effect on the picture, so
  // they are compared only when it is on.
  if (oa.color.mode != ob.color.mode) return false;
  if (oa.color.mode != kSurfaceOff &&
      (oa.transparency[0] != ob.transparency[0] || oa.bevel_angle1 != ob.bevel_angle1 ||
       oa.bevel_angle2 != ob.bevel_angle2 || oa.thickness != ob.thickness))
    return false;
  if (!colours_equal(oa.color, ob.color)) return false;
  if (oa.color.mode == kSurfaceImage && oa.key_alpha != ob.key_alpha) return false;
  return !textured(oa.color) || rects_equal(rects[1], e.rects[1]);
}

}  // namespace

// Searches the entries in order and returns the first match, or null when there is none. The
// bitmap still belongs to the cache, so the caller must not free it, and the pointer dies with
// letter_free_all_bitmaps.
letter_bitmap* letter_get_bitmap(const surface* s, float point_size, const font* f, const float* key, float angle,
                                 const float* fill_rect, const float* outline_rect, const float* dropshadow_rect,
                                 int pass, uint8_t code, const character* external) {
  if (no_bitmap_code(code) || !cache || cache_count == 0 || !s || !key) return nullptr;
  const float* rects[3] = {fill_rect, outline_rect, dropshadow_rect};
  for (int i = 0; i < cache_count; ++i) {
    const letter_bitmap_entry* e = static_cast<const letter_bitmap_entry*>(read_dynamic_array(cache, i));
    if (e && entry_matches(*e, *s, point_size, f, key, angle, rects, pass, code, external)) return e->bitmap;
  }
  return nullptr;
}

// Appends without looking for an equal entry, so callers should try letter_get_bitmap first, as
// letter_make_bitmaps does. Once the entry is stored, the cache frees the bitmap.
void letter_put_bitmap(letter_bitmap* bitmap, const surface* s, float point_size, const font* f, const float* key,
                       float angle, const float* fill_rect, const float* outline_rect, const float* dropshadow_rect,
                       int pass, uint8_t code, const character* external) {
  if (!s || !key) return;
  if (!cache && !(cache = create_dynamic_array(100))) return;
  letter_bitmap_entry* e = static_cast<letter_bitmap_entry*>(std::calloc(1, sizeof(letter_bitmap_entry)));
  if (!e) return;
  // The address of cache is passed because writing past the current size may move the array. The
  // count rises only after a successful write, so searches do not reach an unfilled slot.
  if (write_dynamic_array(&cache, cache_count, e) != 0) {
    std::free(e);
    return;
  }
  ++cache_count;
  e->look = *s;
  e->point_size = point_size;
  e->font_object = f;
  std::memcpy(e->shape_key, key, sizeof e->shape_key);
  e->angle = angle;
  const float* rects[3] = {fill_rect, outline_rect, dropshadow_rect};
  for (int k = 0; k < 3; ++k) std::memcpy(e->rects[k], rects[k] ? rects[k] : kUnitRect, sizeof e->rects[k]);
  e->pass = pass;
  e->code = code;
  e->external = external;
  e->bitmap = bitmap;
}

// Frees the pixels, the bitmap and then the entry, in that order, since each is reached through
// the next. The set passed in should hold the letters that borrowed bitmaps, because their
// pointers are cleared only there.
void letter_free_all_bitmaps(set* letters) {
  for (int i = 0; cache && i < cache_count; ++i) {
    letter_bitmap_entry* e = static_cast<letter_bitmap_entry*>(read_dynamic_array(cache, i));
    if (!e) continue;
    if (e->bitmap) std::free(e->bitmap->pixels);
    std::free(e->bitmap);
    std::free(e);
  }
  if (letters) {
    for (object* o = get_first_object(letters); o; o = get_next_object(letters)) {
      letter* l = reinterpret_cast<letter*>(o);
      l->fill_letter_bitmap = l->dropshadow_letter_bitmap = nullptr;
    }
  }
  cache_count = 0;
  if (cache) free_dynamic_array(cache);
  cache = nullptr;
}

int letter_bitmap_count() { return cache_count; }

// ---- making bitmaps ----

namespace {

// Colours that are not images, and image colours with no image set, count as still, so they do not
// stand in the way of a bitmap.
bool still_image(const surface_color& c) {
  return c.mode != kSurfaceImage || !c.image_source.image || gImageMethods.IsStill(c.image_source.image);
}

bool wipes_image(const surface_color& c) {
  return c.mode == kSurfaceImage && c.image_source.image && c.map_extent == kMapWipeLetters;
}

// Mean of the samples of each f x f block that carry coverage.
void shrink(const uint8_t* in, int width, int height, int f, uint8_t* out) {
  // Here width and height are those of the small result; the input is f times as large both ways.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double sum[4] = {};
      int n = 0;
      for (int j = 0; j < f; ++j)
        for (int i = 0; i < f; ++i) {
          const uint8_t* p = in + 4 * ((static_cast<size_t>(y) * f + j) * static_cast<size_t>(width) * f + x * f + i);
          // Uncovered samples are left out of the sum and of the count, so they do not darken
          // edges. With f = 2 and coverages 255, 255, 0, 0 the mean is 510 / 2 = 255, not 128.
          if (p[0] == 0) continue;
          for (int k = 0; k < 4; ++k) sum[k] += p[k];
          ++n;
        }
      uint8_t* q = out + 4 * (static_cast<size_t>(y) * width + x);
      for (int k = 0; k < 4; ++k) q[k] = n ? static_cast<uint8_t>(sum[k] / n + 0.5) : 0;
    }
}

}  // namespace

// Renders one letter into a bitmap by aiming the given camera at the letter's box, sending the
// render message and drawing into a pixel buffer. Pass 0 gives fill and outline, pass 1 the
// dropshadow. The caller owns the result; null means that no bitmap could be made.
letter_bitmap* letter_make_bitmap(void* titler, camera* cam, letter* l, int pass) {
  if (!l || !cam || no_bitmap_code(l->character_code)) return nullptr;
  // The whole camera is copied, since window, position and view are all changed for the render. It
  // is put back before any memory is requested, so a failed allocation leaves it as it was.
  const camera saved = *cam;
  text_attribute* a = nullptr;
  letter_get_surface_attribute(l, &a);
  if (!a) return nullptr;
  const bool soft = pass == 1 && a->surface.dropshadow.soft_shadow_on;
  extent e;
  // The pass number doubles as the shift flag: pass 1 measures the box where the shadow falls.
  letter_get_gross_extent_no_soft(l, &e, a, cam, pass);
  int out_w = 0, out_h = 0;
  upref_get_output_res(&out_w, &out_h);
  const float win_w = cam->window[kWindowWidth], win_h = cam->window[kWindowHeight];
  if (out_w < 1 || out_h < 1 || !(win_w > 0) || !(win_h > 0)) return nullptr;
  // World units per output pixel.
  const float px = win_w / out_w, py = win_h / out_h;
  const int s = soft ? titler_get_soft_shadow_size() : 0;
  // The box is rounded up to whole units and given one pixel plus the shadow size on each side. A
  // width of 10.4 with px = 2 and s = 3 becomes 11 + 2 * 2 * 4 = 27 units, which is 13.5 pixels,
  // cut to 13.
  const float size_x = std::ceil(e.max_x - e.min_x) + 2 * px * (1 + s);
  const float size_y = std::ceil(e.max_y - e.min_y) + 2 * py * (1 + s);
  const double w0 = std::trunc(static_cast<double>(size_x) * out_w / win_w);
  const double h0 = std::trunc(static_cast<double>(size_y) * out_h / win_h);
  // A degenerate size would never end the doubling below.
  if (!(w0 >= 1) || !(h0 >= 1)) return nullptr;
  // Small letters are rendered enlarged and averaged down afterwards. A size of 10 by 40 doubles
  // to 20 by 80 and then to 40 by 160, where both sides reach 30, so f = 4.
  int f = 1;
  double w = w0, h = h0;
  while (w < 30 || h < 30) {
    f *= 2;
    w = w0 * f;
    h = h0 * f;
  }
  if (w > kLetterBitmapMaxSide || h > kLetterBitmapMaxSide) return nullptr;
  const int width = static_cast<int>(w), height = static_cast<int>(h);
  const int saved_soft = titler_get_soft_shadow_size();
  // The shadow size is a global setting in pixels and must grow with the enlargement: 3 at f = 4
  // becomes 12, which shrinking brings back to 3. The exits after this point restore the saved
  // value.
  if (soft && f > 1) titler_set_soft_shadow_size(static_cast<int>(std::trunc(static_cast<double>(f) * s)));

  float window[6] = {0, 0, 0, size_x, size_y, 0};
  send_message(&cam->base.header, kMsgCameraSetWindow, nullptr, window);
  vector centre = {e.min_x - px + size_x / 2, e.min_y - py + size_y / 2, cam->base.position.z};
  send_message(&cam->base.header, kMsgSetPosition, nullptr, &centre);
  camera_view view = cam->view;
  view.box[2] = static_cast<int16_t>(width);
  view.box[3] = static_cast<int16_t>(height);
  send_message(&cam->base.header, kMsgCameraSetView, nullptr, &view);
  // The flag belongs to all text blocks, so its former value is put back right after the render
  // message.
  const int was_only = text_blocks().inq_text_block_dropshadows_only();
  text_blocks().set_text_block_dropshadows_only(pass == 1 ? 1 : 0);
  send_message(&l->base.header, kMsgRender, nullptr, cam);
  text_blocks().set_text_block_dropshadows_only(was_only);
  *cam = saved;

  letter_bitmap* bitmap = static_cast<letter_bitmap*>(std::calloc(1, sizeof(letter_bitmap)));
  uint8_t* pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width) * height, 4));
  if (!bitmap || !pixels) {
    std::fprintf(stderr, "ERROR: no memory for a %d x %d letter bitmap\n", width, height);
    std::free(bitmap);
    std::free(pixels);
    titler_terminate_render_preproc(titler);
    titler_set_soft_shadow_size(saved_soft);
    return nullptr;
  }
  const extent rect = {e.min_x - px * (s + 1), e.min_y - py * (s + 1), 0,
                       e.min_x - px * (s + 1) + size_x, e.min_y - py * (s + 1) + size_y, 0};
  do_render_bitmap(&rect, width, height, pixels, soft ? 1 : 0);
  titler_terminate_render_preproc(titler);
  titler_set_soft_shadow_size(saved_soft);
  if (f > 1) {
    // The enlarged sides are exact multiples of f, so these divisions leave no remainder and
    // restore the size from before the doubling.
    const int sw = width / f, sh = height / f;
    uint8_t* small = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(sw) * sh, 4));
    if (!small) {
      std::free(pixels);
      std::free(bitmap);
      return nullptr;
    }
    shrink(pixels, sw, sh, f, small);
    std::free(pixels);
    pixels = small;
    bitmap->width = static_cast<int16_t>(sw);
    bitmap->height = static_cast<int16_t>(sh);
  } else {
    bitmap->width = static_cast<int16_t>(width);
    bitmap->height = static_cast<int16_t>(height);
  }
  bitmap->pixels = pixels;
  return bitmap;
}

// Gives a letter its fill and shadow bitmaps when its look holds still enough for them to be
// reused. Each pass is first looked up in the cache and rendered only if no equal letter came
// before. Letters without a shape, or under a warp mesh, get none.
void letter_make_bitmaps(void* titler, camera* cam, letter* l, int lights_animated, int softness_animated) {
  if (!l) return;
  character c = {};
  if (!letter_get_character(l, &c) || !c.vertices || !c.loops || inq_warp_mesh_on()) return;
  text_block* b = letter_block(l);
  const text_block_services& blocks = text_blocks();
  // Scale and angle are part of the cache key, so a block that is changing them would need new
  // bitmaps from frame to frame.
  if (b && blocks.text_block_rotating_or_scaling(b)) return;
  const bool moving = (b && blocks.text_block_moving(b)) || keyframer_camera_moving();
  text_attribute* sa = nullptr;
  letter_get_surface_attribute(l, &sa);
  text_attribute* own = letter_own_attribute(l);
  if (!sa || !own) return;
  const surface& s = sa->surface;
  // Fill and outline share one bitmap, so an animation in either of them rules it out for both.
  // The shadow is judged separately and may be cached even when the fill is not.
  const bool fill_wanted = (s.fill.color.mode != kSurfaceOff || s.outline.color.mode != kSurfaceOff) &&
                           !(b && blocks.text_block_fill_outline_animated(b)) && still_image(s.fill.color) &&
                           still_image(s.outline.color) && !(s.outline.bevel && lights_animated) &&
                           !(moving && wipes_image(s.fill.color)) && !(!moving && wipes_image(s.outline.color));
  const bool shadow_wanted = s.dropshadow.color.mode != kSurfaceOff && !(b && blocks.text_block_dropshadow_animated(b)) &&
                             still_image(s.dropshadow.color) && !(s.dropshadow.soft_shadow_on && softness_animated) &&
                             !(!moving && wipes_image(s.dropshadow.color));
  if (!fill_wanted && !shadow_wanted) return;
  // The first two diagonal elements of the block's matrix stand for its size. A letter without a
  // block uses 1, 1, 1 and angle 0.
  const float key[3] = {b ? b->base.base.local[0] : 1.0f, b ? b->base.base.local[5] : 1.0f, 1.0f};
  float angle = 0;
  if (b) send_message(&b->base.base.header, kMsgGetAngle, nullptr, &angle);
  for (int pass = 0; pass < 2; ++pass) {
    if (!(pass == 0 ? fill_wanted : shadow_wanted)) continue;
    // A reference to the letter's own pointer, so a failed lookup followed by a failed render
    // leaves null there, which composite_letter takes as nothing to paste.
    letter_bitmap*& slot = pass == 0 ? l->fill_letter_bitmap : l->dropshadow_letter_bitmap;
    slot = letter_get_bitmap(&s, own->point_size, own->font, key, angle, l->fill_uv_rect, l->outline_uv_rect,
                             l->dropshadow_uv_rect, pass, l->character_code, l->external_character);
    if (slot) continue;
    slot = letter_make_bitmap(titler, cam, l, pass);
    if (slot)
      letter_put_bitmap(slot, &s, own->point_size, own->font, key, angle, l->fill_uv_rect, l->outline_uv_rect,
                        l->dropshadow_uv_rect, pass, l->character_code, l->external_character);
  }
}

// ---- pasting ----

void composite_letter(letter* l, int dropshadow, ImageObject* target, const ImageBounds* size, int field_mask,
                      int blend, camera* cam) {
  // Pastes the letter's ready bitmap at its present place, which may fall between pixels. Four
  // neighbouring bitmap samples are weighted for each target pixel, and the result is merged with
  // the line already in the frame.
  if (!l || !target || !size || !cam || no_bitmap_code(l->character_code)) return;
  const letter_bitmap* bm = dropshadow ? l->dropshadow_letter_bitmap : l->fill_letter_bitmap;
  if (!bm || !bm->pixels || bm->width < 1 || bm->height < 1) return;
  text_attribute* a = nullptr;
  letter_get_surface_attribute(l, &a);
  extent e;
  letter_get_gross_extent_no_soft(l, &e, a, cam, dropshadow);
  const int width = size->width, height = size->height;
  const float w = cam->window[kWindowWidth], h = cam->window[kWindowHeight];
  if (width < 1 || height < 1 || !(w > 0) || !(h > 0)) return;
  // The corner of the camera window, from which world positions turn into pixels. In a window 720
  // wide centred on 0, x0 is -360, so x = -180 in a frame 1440 wide falls on pixel 180 / 720 *
  // 1440 = 360.
  const float x0 = cam->base.position.x - w / 2, y0 = cam->base.position.y - h / 2;
  double min_x = (e.min_x - x0) / w * width, max_x = (e.max_x - x0) / w * width;
  double min_y = (e.min_y - y0) / h * height, max_y = (e.max_y - y0) / h * height;
  if (dropshadow && a && a->surface.dropshadow.soft_shadow_on) {
    const int s = titler_get_soft_shadow_size();
    min_x -= s, min_y -= s, max_x += s, max_y += s;
  }
  // Letters wholly outside the frame are left out. Put as a negated condition, the test also turns
  // back on a position that is not a number.
  if (!(min_x <= width - 1 && min_y <= height - 1 && max_x >= 0 && max_y >= 0)) return;
  const double ix_f = std::floor(min_x), iy_f = std::floor(min_y);
  if (ix_f < -32768 || iy_f < -32768) return;
  const int ix = static_cast<int>(ix_f), iy = static_cast<int>(iy_f);
  const double fx = min_x - ix, fy = min_y - iy, gx = 1 - fx, gy = 1 - fy;
  // Weights for the four samples, tabulated for each byte value. The bitmap begins one pixel
  // before the box, so target pixel ix + bx lies at bitmap position bx + 1 - fx and sample bx gets
  // the weight fx. With fx = 0.25 and fy = 0.5 the value 200 splits into 25, 75, 25 and 75.
  int A[256], B[256], C[256], D[256];
  for (int v = 0; v < 256; ++v) {
    A[v] = static_cast<int>(fx * fy * v);
    B[v] = static_cast<int>(gx * fy * v);
    C[v] = static_cast<int>(fx * gy * v);
    D[v] = static_cast<int>((1 - fx * fy - fx * gy - gx * fy) * v);
  }
  ChannelObject* channel = getImageChannel(target, 1);
  if (!channel) return;
  // Each target pixel also reads the next column and row, so the range stops one short of the
  // bitmap. A bitmap 10 wide at ix = -3 covers x from 0 to 5, and the last one reads columns 8 and
  // 9.
  const int x_begin = std::max(ix, 0), x_end = std::min(ix + bm->width - 1, width);
  const int y_begin = std::max(iy, 0), y_end = std::min(iy + bm->height - 1, height);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4), saved(row.size());
  const ImageBounds span = lineSpan(width);
  const int* tables[4] = {A, B, C, D};
  for (int y = y_begin; y < y_end; ++y) {
    // Bit 2 selects the even lines and bit 1 the odd ones; a mask of 3 takes both.
    if (field_mask != 3 && !((y % 2 == 0) ? (field_mask & 2) : (field_mask & 1))) continue;
    if (!channel->methods->GetLine(channel, y, row.data(), span)) continue;
    // The old line is kept for mixing. In row, the coverage byte is cleared so that it holds the
    // letter's share alone until the old coverage is added back at the end; untouched pixels thus
    // come out unchanged.
    saved = row;
    for (int x = 0; x < width; ++x) row[4 * x] = 0;
    for (int x = x_begin; x < x_end; ++x) {
      const int bx = x - ix, by = y - iy;
      const uint8_t* k[4] = {bm->pixels + 4 * (static_cast<size_t>(by) * bm->width + bx),
                             bm->pixels + 4 * (static_cast<size_t>(by) * bm->width + bx + 1),
                             bm->pixels + 4 * (static_cast<size_t>(by + 1) * bm->width + bx),
                             bm->pixels + 4 * (static_cast<size_t>(by + 1) * bm->width + bx + 1)};
      int cover = 0;
      for (int s = 0; s < 4; ++s) cover += tables[s][k[s][0]];
      if (cover > 255) cover = 255;
      if (cover == 0) continue;
      uint8_t* p = &row[4 * x];
      const uint8_t* old = &saved[4 * x];
      p[0] = static_cast<uint8_t>(cover);
      for (int c = 1; c < 4; ++c) {
        int value = 0;
        // On an empty pixel, without blend, the letter's colour is taken over undiluted, as the
        // old colour there means nothing.
        if (!blend && old[0] == 0) {
          for (int s = 0; s < 4; ++s) value += tables[s][k[s][c]];
        } else {
          for (int s = 0; s < 4; ++s)
            value += k[s][0] * tables[s][k[s][c]] + (255 - k[s][0]) * tables[s][old[c]];
          value /= 255;
        }
        p[c] = static_cast<uint8_t>(std::min(value, 255));
      }
    }
    // Coverages add up and stop at 255, so 200 in the frame plus 100 from the letter gives 255.
    for (int x = 0; x < width; ++x) row[4 * x] = static_cast<uint8_t>(std::min(255, saved[4 * x] + row[4 * x]));
    channel->methods->PutLine(channel, y, row.data(), span);
    // Asked after the line is written, so a cancelled paste leaves whole lines behind and the rest
    // of the frame untouched.
    if (user_cancel_action()) break;
  }
}

}  // namespace orvane
