/*
 * Keeps a block's time-sorted style keys and turns them into its look at one cell. The handlers
 * add, remove or move keys; adding interpolates at once, while deleting or moving leaves that to a
 * later call. Interpolation finds the keys around the cell for each flagged part, writes the
 * result into the block's text attribute and stores keys, fraction, alpha and transition numbers
 * in the block. The colour look-ups at the end work from that stored state, so an interpolation
 * has to come before them.
 */
#include "text/style_keyframe.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/vector.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "text/transitions.h"

namespace orvane {

namespace {

text_block* self_of(object* o) { return reinterpret_cast<text_block*>(o); }

text_attribute* attribute_of(text_block* b) { return static_cast<text_attribute*>(b->base.base.attributes); }

surface_color* color_of(surface& s, int part) {
  switch (part) {
    case kPartFill: return &s.fill.color;
    case kPartOutline: return &s.outline.color;
    default: return &s.dropshadow.color;
  }
}

float* transparency_of(surface& s, int part) {
  switch (part) {
    case kPartFill: return s.fill.transparency;
    case kPartOutline: return s.outline.transparency;
    default: return s.dropshadow.transparency;
  }
}

void copy_part(surface& to, const surface& from, int part) {
  switch (part) {
    case kPartFill: to.fill = from.fill; break;
    case kPartOutline: to.outline = from.outline; break;
    default: to.dropshadow = from.dropshadow;
  }
}

float lerp(float a, float b, float t) { return a + t * (b - a); }

// A freed key must leave no pointer behind in the interpolation state.
void forget_key(text_block* b, const style_keyframe* k) {
  if (b->current_style_key == k) b->current_style_key = nullptr;
  for (int p = 0; p < 3; ++p) {
    if (b->from_key[p] == k) b->from_key[p] = nullptr;
    if (b->to_key[p] == k) b->to_key[p] = nullptr;
  }
}

void free_key(text_block* b, style_keyframe* k) {
  forget_key(b, k);
  std::free(k);
}

// What delete leaves: no interpolated style until the next interpolation.
void clear_interpolation_state(text_block* b) {
  b->current_style_key = nullptr;
  for (int p = 0; p < 3; ++p) {
    b->part_fraction[p] = 0;
    b->to_key[p] = b->from_key[p] = nullptr;
  }
}

// Entries that read the to side need a to key.
bool needs_to_side(int32_t index) { return index >= 16 ? index != 21 : index % 4 != 0; }

// The head moves on only when k is the head, so a key that was never linked leaves the list alone.
// Clearing both links lets the caller insert k again, as the time change does.
void unlink(text_block* b, style_keyframe* k) {
  if (k->prev) k->prev->next = k->next;
  else if (b->style_keys == k) b->style_keys = k->next;
  if (k->next) k->next->prev = k->prev;
  k->prev = k->next = nullptr;
}

void interpolate_part(text_block* b, surface& target, float c, int p) {
  style_keyframe* f = b->from_key[p];
  style_keyframe* t = b->to_key[p];
  // Ahead of the first key that holds the part, f is just the current key and lacks it, so the
  // later key stands in alone. With keys at 0 without a fill and at 20 with one, cell 5 already
  // shows the fill of 20.
  if (f && f->unset[p] && t && !t->unset[p]) {
    f = b->from_key[p] = t;
    t = b->to_key[p] = nullptr;
  }
  // One usable key means a plain copy, and the caller's fraction of 0 and alpha of 1 stand. If no
  // key holds the part, f is the current key and its surface is copied all the same.
  if (!t || !f || f == t) {
    if (!f) return;
    copy_part(target, f->surface, p);
    const transition_choice ch = choose_transition_one_key(color_of(f->surface, p));
    b->display_transition[p] = ch.display;
    b->render_transition[p] = ch.render;
    return;
  }
  const float ft = static_cast<float>(f->time), tt = static_cast<float>(t->time);
  // Keys at 10 and 20 with c at 15 give 0.5. The from key lies at or before c and the to key after
  // it, which keeps the divisor above zero.
  const float x = (c - ft) / (tt - ft);
  b->part_fraction[p] = x;
  const surface_color* fc = color_of(f->surface, p);
  const surface_color* tc = color_of(t->surface, p);
  const bool from_off = fc->mode == kSurfaceOff, to_off = tc->mode == kSurfaceOff;
  // A part that is off at the from key takes the to key's look once c has passed that key. Exactly
  // on the from key its own surface is used, off or not.
  copy_part(target, (ft == c || !from_off) ? f->surface : t->surface, p);
  // Geometry is blended only while both sides are on; otherwise the copied values stand. A
  // thickness going from 2 to 6 at fraction 0.25 becomes 3.
  if (ft != c && !from_off && !to_off) {
    if (p == kPartOutline) {
      const outline_surface &a = f->surface.outline, &z = t->surface.outline;
      target.outline.bevel_angle1 = lerp(a.bevel_angle1, z.bevel_angle1, x);
      target.outline.bevel_angle2 = lerp(a.bevel_angle2, z.bevel_angle2, x);
      target.outline.thickness = lerp(a.thickness, z.thickness, x);
    } else if (p == kPartDropshadow) {
      for (int i = 0; i < 2; ++i)
        target.dropshadow.offset[i] = lerp(f->surface.dropshadow.offset[i], t->surface.dropshadow.offset[i], x);
    }
  }
  const transition_choice ch = choose_transition_two_keys(fc, tc, x);
  b->display_transition[p] = ch.display;
  b->render_transition[p] = ch.render;
  // With the from side off, both ends of the mix are the to key's transparency, so it does not
  // vary with x.
  const float* from_tr = transparency_of(from_off ? t->surface : f->surface, p);
  const float* to_tr = transparency_of(t->surface, p);
  float* out = transparency_of(target, p);
  float mixed[3];
  for (int i = 0; i < 3; ++i) mixed[i] = lerp(from_tr[i], to_tr[i], x);
  std::memcpy(out, mixed, sizeof mixed);
  b->part_alpha[p] = ch.alpha;
}

// Sequences get images of their own so that each key plays its own frames.
void reload_sequences(style_keyframe* k) {
  // Reuse is off for these loads and must be switched on again at the end, so nothing may return
  // in between.
  set_vorn_segment_reuse(0);
  for (int p = 0; p < 3; ++p) {
    if (k->unset[p]) continue;
    surface_color* c = color_of(k->surface, p);
    if (c->mode == kSurfaceImage && c->image_source.length > 1)
      c->image_source.image = load_vorn_image(&c->image_source, -1, -1, 0, nullptr);
  }
  set_vorn_segment_reuse(1);
}

}  // namespace

style_keyframe* alloc_style_keyframe() { return static_cast<style_keyframe*>(std::calloc(1, sizeof(style_keyframe))); }

int text_block_add_style_keyframe(object* self, void*, void* argument, void*) {
  text_block* b = self_of(self);
  style_keyframe* k = static_cast<style_keyframe*>(argument);
  if (!k) return 0;
  k->unset[kPartFill] = inq_keyframer_set_fill_part() ? 0 : 1;
  k->unset[kPartOutline] = inq_keyframer_set_outline_part() ? 0 : 1;
  k->unset[kPartDropshadow] = inq_keyframer_set_dropshadow_part() ? 0 : 1;
  k->prev = k->next = nullptr;
  // Has to follow the unset flags, because parts the key does not hold are skipped.
  reload_sequences(k);
  b->surface_switch = 1;
  if (!b->style_keys) {
    b->style_keys = k;
  } else {
    style_keyframe* at = b->style_keys;
    style_keyframe* last = nullptr;
    for (; at; last = at, at = at->next) {
      // A key at the same time is replaced, which keeps times unique. The new key takes over both
      // links before the old one is freed, and the interpolation then refills the pointers that
      // free_key cleared.
      if (at->time == k->time) {
        k->prev = at->prev;
        k->next = at->next;
        if (at->prev) at->prev->next = k;
        else b->style_keys = k;
        if (at->next) at->next->prev = k;
        free_key(b, at);
        text_block_interpolate_surface_keyframe(b, nullptr, k->time);
        return 0;
      }
      // Stops at the first later key: with keys at 10 and 30, a new one at 20 stops at 30 and goes
      // in before it. With no later key, last ends up as the tail.
      if (at->time > k->time) break;
    }
    if (at) {
      k->next = at;
      k->prev = at->prev;
      if (at->prev) at->prev->next = k;
      else b->style_keys = k;
      at->prev = k;
    } else {
      last->next = k;
      k->prev = last;
    }
  }
  text_block_interpolate_surface_keyframe(b, nullptr, k->time);
  return 0;
}

int text_block_del_style_keyframe(object* self, void*, void* argument, void*) {
  text_block* b = self_of(self);
  if (!b->style_keys) return 0;
  const int32_t cell = static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
  for (style_keyframe* k = b->style_keys; k; k = k->next)
    if (k->time == cell) {
      unlink(b, k);
      free_key(b, k);
      break;
    }
  // Cleared even when no key had that cell, so the colour look-ups return early until the next
  // interpolation.
  clear_interpolation_state(b);
  if (!b->style_keys) {
    b->surface_switch = 0;
    text_block_destroy_display_list(b);
  }
  return 0;
}

int text_block_change_time_style_keyframe(object* self, void*, void* argument, void*) {
  text_block* b = self_of(self);
  if (!argument) return 0;
  const int32_t old_cell = static_cast<const int32_t*>(argument)[0];
  const int32_t new_cell = static_cast<const int32_t*>(argument)[1];
  if (old_cell == new_cell) return 0;
  style_keyframe* moving = nullptr;
  for (style_keyframe* k = b->style_keys; k; k = k->next)
    if (k->time == old_cell) moving = k;
  if (!moving) return 0;
  // The neighbours are found as if the moving key were already out: with keys at 0, 10 and 20,
  // moving 0 to 15 gives 10 before and 20 after. The victim is neither, so both pointers outlive
  // it.
  style_keyframe *victim = nullptr, *before = nullptr, *after = nullptr;
  for (style_keyframe* k = b->style_keys; k; k = k->next) {
    if (k == moving) continue;
    if (k->time == new_cell) victim = k;
    else if (k->time < new_cell) before = k;
    else if (!after) after = k;
  }
  if (victim) {
    // No interpolation follows, so nothing may keep naming the freed key.
    unlink(b, victim);
    free_key(b, victim);
    clear_interpolation_state(b);
  }
  // Must come before the new links are set, since unlink patches the neighbours through the old
  // ones and then clears them.
  unlink(b, moving);
  moving->prev = before;
  moving->next = after;
  if (before) before->next = moving;
  else b->style_keys = moving;
  if (after) after->prev = moving;
  moving->time = new_cell;
  return 0;
}

// The copy stays in the block itself, so a paste acts on the same block. Copying while unselected
// or without an attribute cancels an earlier copy.
int text_block_copy_style(object* self, void*, void*, void*) {
  text_block* b = self_of(self);
  text_attribute* a = attribute_of(b);
  if (b->base.base.selected && a) {
    b->style_copy = a->surface;
    b->style_copied = 1;
  } else {
    b->style_copied = 0;
  }
  return 0;
}

// This changes the attribute and no key, so on a block with keys the next interpolation writes
// over the pasted parts.
int text_block_paste_style(object* self, void*, void*, void*) {
  text_block* b = self_of(self);
  text_attribute* a = attribute_of(b);
  if (b->style_copied == 1 && a) a->surface = b->style_copy;
  return 0;
}

// Settles the current key, then searches outwards from it for each flagged part. Parts not flagged
// keep their keys, fraction and transitions from before.
void text_block_interpolate_parts_surface_keyframe(text_block* b, void*, double cell, int32_t fill,
                                                   int32_t outline, int32_t dropshadow) {
  if (!b || !b->style_keys) return;
  const int32_t flags[3] = {fill, outline, dropshadow};
  for (int p = 0; p < 3; ++p)
    if (flags[p]) b->to_key[p] = b->from_key[p] = nullptr;
  if (inq_keyframer_color_update()) text_block_destroy_display_list(b);
  b->surface_switch = 1;
  b->current_style_key = nullptr;
  float c = static_cast<float>(cell);
  style_keyframe* current = b->style_keys;
  // A cell at or before the first key is moved onto it: with the first key at 10, cell 3 counts as
  // 10. Otherwise the last key at or before the cell becomes current.
  if (!(static_cast<float>(current->time) < c)) {
    c = static_cast<float>(current->time);
  } else {
    for (style_keyframe* k = b->style_keys; k && static_cast<float>(k->time) <= c; k = k->next) current = k;
  }
  b->current_style_key = current;
  for (int p = 0; p < 3; ++p) {
    if (!flags[p]) continue;
    // Walks back to the nearest key that holds the part. If there is none, the current key is
    // stored anyway, and interpolate_part sorts that case out.
    style_keyframe* f = current;
    while (f && f->unset[p]) f = f->prev;
    b->from_key[p] = f ? f : current;
    style_keyframe* t = current->next;
    while (t && t->unset[p]) t = t->next;
    b->to_key[p] = t;
    b->part_fraction[p] = 0;
    b->part_alpha[p] = 1.0f;
  }
  text_attribute* a = attribute_of(b);
  if (!a) return;
  for (int p = 0; p < 3; ++p)
    if (flags[p]) interpolate_part(b, a->surface, c, p);
  // The letters' texture extents follow once the render style channels exist.
}

void text_block_interpolate_surface_keyframe(text_block* b, void* sender, double cell) {
  text_block_interpolate_parts_surface_keyframe(b, sender, static_cast<float>(cell), 1, 1, 1);
}

int text_block_has_style_keyframe_list(const text_block* b) { return b && b->style_keys ? 1 : 0; }

void text_block_free_style_keyframes(text_block* b) {
  while (style_keyframe* k = b->style_keys) {
    b->style_keys = k->next;
    std::free(k);
  }
  b->current_style_key = nullptr;
  for (int p = 0; p < 3; ++p) b->from_key[p] = b->to_key[p] = nullptr;
}

void text_block_get_normal_uv_color(text_block* b, float u, float v, float* out, int32_t part) {
  if (!b || !out || part < 0 || part > 2 || !b->from_key[kPartFill]) return;
  const int32_t index = b->display_transition[part];
  if (index < 0 || index >= kDisplayTransitions || !display_transition_table[index]) return;
  style_keyframe* f = b->from_key[part];
  style_keyframe* t = b->to_key[part];
  if (!f || (!t && needs_to_side(index))) return;
  // By needs_to_side, index 5 needs a to key (5 % 4 is 1) and index 8 does not, so a null to
  // colour can be passed for 8 but not for 5.
  display_transition_table[index](color_of(f->surface, part), t ? color_of(t->surface, part) : nullptr,
                                  b->part_fraction[part], u, v, out);
}

void text_block_get_pixel_color(void* block, double x, double y, double u, double v, int part, double* r,
                                double* g, double* bl, double* a) {
  text_block* b = static_cast<text_block*>(block);
  if (!b || part < 0 || part > 2 || !b->from_key[kPartFill]) return;
  const int32_t index = b->render_transition[part];
  if (index < 0 || index >= kRenderTransitions || !render_transition_table[index]) return;
  style_keyframe* f = b->from_key[part];
  style_keyframe* t = b->to_key[part];
  if (!f || (!t && needs_to_side(index))) return;
  // Starting from zero gives a defined value to any component the transition does not write.
  float rgba[4] = {0, 0, 0, 0};
  render_transition_table[index](color_of(f->surface, part), t ? color_of(t->surface, part) : nullptr,
                                 f->render_channel[part], t ? t->render_channel[part] : nullptr,
                                 b->part_fraction[part], static_cast<float>(x), static_cast<float>(y),
                                 static_cast<float>(u), static_cast<float>(v), rgba);
  if (r) *r = rgba[0];
  if (g) *g = rgba[1];
  if (bl) *bl = rgba[2];
  if (a) *a = rgba[3];
}

// The array serves both ways: it arrives holding positions and leaves holding colours. The box
// must therefore be measured in full before the first point is overwritten.
void letter_interpolate_style_keyframe_colors(vector* points, int count, text_block* block, int part,
                                              const float* rect) {
  if (!points || count <= 0) return;
  float min_x = points[0].x, min_y = points[0].y, max_x = min_x, max_y = min_y;
  for (int i = 1; i < count; ++i) {
    min_x = std::fmin(min_x, points[i].x);
    min_y = std::fmin(min_y, points[i].y);
    max_x = std::fmax(max_x, points[i].x);
    max_y = std::fmax(max_y, points[i].y);
  }
  // A box without width or height would divide by zero, so the points go back still holding
  // positions.
  if (max_x - min_x == 0.0f || max_y - min_y == 0.0f) return;
  for (int i = 0; i < count; ++i) {
    float u = (points[i].x - min_x) / (max_x - min_x);
    float v = (points[i].y - min_y) / (max_y - min_y);
    // Elements 0 and 1 are one corner, 3 and 4 the other; 2 and 5 are not read. A u of 0.5 between
    // 0.2 and 0.6 becomes 0.4.
    if (rect) {
      u = rect[0] + u * (rect[3] - rect[0]);
      v = rect[1] + v * (rect[4] - rect[1]);
    }
    float rgb[3] = {points[i].x, points[i].y, points[i].z};
    text_block_get_normal_uv_color(block, u, v, rgb, part);
    points[i] = {rgb[0], rgb[1], rgb[2]};
  }
}

}  // namespace orvane
