// A block's extents, its letters in reading order, the tests that tell
// whether it changes over the animation, and its drawing in the edit window.
#include <cmath>
#include <cstring>

#include "image/image.h"
#include "letters/display_lists.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "scene/camera.h"
#include "text/line.h"
#include "text/motion_keyframe.h"
#include "text/style_keyframe.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "warp/warp.h"

namespace orvane {

namespace {

// Seeds of an inverted box: the minimum starts huge and the maximum very low, so the first box
// folded in with fmin and fmax replaces both. A box into which nothing was folded keeps its
// minimum above its maximum.
constexpr float kEmptyMin = 1.7e38f;
constexpr float kEmptyMax = -2.9e37f;

// 0 outside a display list build, 1 while text_block_draw sends the letters their first draw and
// -1 during their second. It is readable through inq_text_block_display_dropshadows, so it has to
// be back at 0 when the build ends.
int block_draw_pass = 0;

// These casts hold only while the object header is the first member all the way down from
// text_block. A member placed before it would shift the pointers of the message methods below.
text_block* self_of(object* o) { return reinterpret_cast<text_block*>(o); }
object* header_of(text_block* b) { return &b->base.base.header; }

text_attribute* attribute_of(object* o) {
  void* a = nullptr;
  send_message(o, kMsgGetAttributes, nullptr, &a);
  return static_cast<text_attribute*>(a);
}

// The font box with y scaled to the point size; a box without height runs
// from 0 to the point size.
bool font_box(const text_attribute* a, extent* out) {
  // On failure the caller's box is left untouched, so the result must be tested before the box is
  // read.
  if (!a || !a->font) return false;
  extent f = {};
  send_message(&a->font->base.header, kMsgGetExtent, nullptr, &f);
  const float h = f.max_y - f.min_y;
  if (h == 0) {
    f.min_y = 0;
    f.max_y = a->point_size;
  } else {
    // A font box from -2 to 8 is 10 high; at a point size of 20 the factor is 2 and the box
    // becomes -4 to 16. The x and z ranges stay as the font gave them.
    f.min_y *= a->point_size / h;
    f.max_y *= a->point_size / h;
  }
  *out = f;
  return true;
}

void grow(extent* e, const extent& b) {
  e->min_x = std::fmin(e->min_x, b.min_x);
  e->min_y = std::fmin(e->min_y, b.min_y);
  e->min_z = std::fmin(e->min_z, b.min_z);
  e->max_x = std::fmax(e->max_x, b.max_x);
  e->max_y = std::fmax(e->max_y, b.max_y);
  e->max_z = std::fmax(e->max_z, b.max_z);
}

extent empty_box() { return {kEmptyMin, kEmptyMin, kEmptyMin, kEmptyMax, kEmptyMax, kEmptyMax}; }

object* first_line(text_block* b) {
  object* line = nullptr;
  send_message(header_of(b), kMsgGetFirst, nullptr, &line);
  return line;
}

object* next_line(text_block* b, object* line) {
  send_message(header_of(b), kMsgGetNext, nullptr, &line);
  return line;
}

int letter_count(text_block* b) {
  int n = 0;
  object* l = nullptr;
  send_message(header_of(b), kMsgBlockFirstLetter, nullptr, &l);
  while (l) {
    ++n;
    send_message(header_of(b), kMsgBlockNextLetter, nullptr, &l);
  }
  return n;
}

// The next letter is asked for after f returns and is found from the current one, so f must not
// destroy the letter or take it out of its line.
template <typename F>
void for_each_letter(text_block* b, F f) {
  object* l = nullptr;
  send_message(header_of(b), kMsgBlockFirstLetter, nullptr, &l);
  while (l) {
    f(reinterpret_cast<letter*>(l));
    send_message(header_of(b), kMsgBlockNextLetter, nullptr, &l);
  }
}

void begin_camera(camera* setup, bool clear) { begin_camera_view(setup, clear); }
void end_camera(camera* setup) { end_camera_view(setup); }

virtual_device* device_of(camera* c) { return c ? c->view.device : nullptr; }

// For a marked block this changes the draw mode, even without a device, and leaves it changed. The
// caller has to set mode 0 again once the letters are sent, as text_block_draw does.
void choose_drawing_value(text_block* b, virtual_device* d) {
  if (header_of(b)->flags & kFlagMarked) {
    gl_set_draw_mode(0, 1);
    if (d) d->set_draw_value(1);
  } else if (d) {
    d->set_draw_value(135);
  }
}

void send_letters(text_block* b, int code, camera* drawing) {
  for_each_letter(b, [&](letter* l) { send_message(&l->base.header, code, nullptr, drawing); });
}

// The first key in time order that holds the part, else the first key.
style_keyframe* reference_key(style_keyframe* first, int p) {
  for (style_keyframe* k = first; k; k = k->next)
    if (!k->unset[p]) return k;
  // When no key holds the part, the first key is returned with its part unset. part_animated then
  // finds no later key to compare either and answers false.
  return first;
}

bool same_bytes(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// Compares just the data that the shared mode uses, so an image path left over in two constant
// colours does not count as a change. The key alphas matter for images alone.
bool colours_differ(const surface_color& a, const surface_color& b, int16_t key_alpha_a, int16_t key_alpha_b) {
  if (a.mode != b.mode) return true;
  switch (a.mode) {
    case kSurfaceConstant: return !same_bytes(a.constant, b.constant, 3 * sizeof(float));
    case kSurfaceGradient: return !same_bytes(a.corners, b.corners, sizeof a.corners) || a.map_extent != b.map_extent;
    case kSurfaceImage: {
      const image_state &s = a.image_source, &t = b.image_source;
      // A different kind of source, or an image on one side only, settles the answer here. After
      // this line a test of s.image speaks for t.image as well.
      if (s.machine != t.machine || (s.image != nullptr) != (t.image != nullptr)) return true;
      if (s.machine == 0 && s.image) {
        if (std::strncmp(s.path, t.path, sizeof s.path) || std::strncmp(s.pattern, t.pattern, sizeof s.pattern) ||
            std::strncmp(s.scripts[0], t.scripts[0], sizeof s.scripts[0]))
          return true;
        // Both bounds start zeroed, so a field that getImageBounds leaves alone compares equal in
        // the byte comparison.
        ImageBounds x = {}, y = {};
        getImageBounds(s.image, &x);
        getImageBounds(t.image, &y);
        if (!same_bytes(&x, &y, sizeof x)) return true;
      } else if (s.machine == 1) {
        if (s.start != t.start || s.length != t.length || std::strncmp(s.host, t.host, sizeof s.host) ||
            s.recorder_kind != t.recorder_kind)
          return true;
      }
      return a.map_extent != b.map_extent || key_alpha_a != key_alpha_b;
    }
    default: return false;
  }
}

bool part_differs(const surface& a, const surface& b, int p) {
  switch (p) {
    case kPartFill:
      return a.fill.transparency[0] != b.fill.transparency[0] ||
             colours_differ(a.fill.color, b.fill.color, a.fill.key_alpha, b.fill.key_alpha);
    case kPartOutline: {
      const outline_surface &x = a.outline, &y = b.outline;
      return x.transparency[0] != y.transparency[0] || x.thickness != y.thickness || x.bevel != y.bevel ||
             x.bevel_angle1 != y.bevel_angle1 || x.bevel_angle2 != y.bevel_angle2 ||
             colours_differ(x.color, y.color, x.key_alpha, y.key_alpha);
    }
    // A part that is neither fill nor outline is compared as a drop shadow.
    default: {
      const dropshadow_surface &x = a.dropshadow, &y = b.dropshadow;
      return x.transparency[0] != y.transparency[0] || x.offset[0] != y.offset[0] || x.offset[1] != y.offset[1] ||
             x.soft_shadow_on != y.soft_shadow_on || colours_differ(x.color, y.color, x.key_alpha, y.key_alpha);
    }
  }
}

// Later keys that hold the part are compared with the reference key, not with their neighbours.
// Values A, A, B are found at the third key, and A, B, A already at the second; keys with the part
// unset are passed over.
bool part_animated(text_block* b, int p) {
  style_keyframe* ref = reference_key(b->style_keys, p);
  for (style_keyframe* k = ref ? ref->next : nullptr; k; k = k->next)
    if (!k->unset[p] && part_differs(ref->surface, k->surface, p)) return true;
  return false;
}

object_keyframe* motion_keys(text_block* b) { return static_cast<object_keyframe*>(b->base.base.keyframes); }

}  // namespace

// ---- extents ----

void get_largest_font_extent_line(object* line, extent* out) {
  // Builds the box from font boxes, not from letter shapes, so letters with the same attribute and
  // the same y give the same heights whatever their outlines look like.
  if (!line || !out) return;
  extent e = empty_box();
  bool any = false;
  object* l = nullptr;
  send_message(line, kMsgGetFirst, nullptr, &l);
  // Neighbours mostly share their attribute: its font box is asked for once
  // a run, not once a letter (a redraw of a long title asks every line).
  const text_attribute* boxed = nullptr;
  bool has_box = false;
  extent box = {};
  while (l) {
    const text_attribute* a = attribute_of(l);
    if (!any || a != boxed) {
      has_box = font_box(a, &box);
      boxed = a;
    }
    any = true;
    if (has_box) {
      extent f = box;
      // The letter's position moves the heights alone. The x range remains that of the font box
      // and says nothing about the width of the line.
      const float y = reinterpret_cast<object3d*>(l)->position.y;
      f.min_y += y;
      f.max_y += y;
      grow(&e, f);
    }
    send_message(line, kMsgGetNext, nullptr, &l);
  }
  // A line without letters uses its own font box at its own position, or a single point when it
  // has no font. Letters that all lack a font box leave e inverted instead, and fold_line_fresh
  // then folds it in without effect.
  if (!any) {
    vector at = {};
    send_message(line, kMsgGetPosition, nullptr, &at);
    extent f;
    if (font_box(attribute_of(line), &f)) {
      f.min_y += at.y;
      f.max_y += at.y;
      e = f;
    } else {
      e = {at.x, at.y, at.z, at.x, at.y, at.z};
    }
  }
  *out = e;
}

namespace {

void fold_line_fresh(object* line, float* low, float* high) {
  extent l;
  get_largest_font_extent_line(line, &l);
  *low = std::fmin(*low, l.min_y);
  *high = std::fmax(*high, l.max_y);
}

// A line's font boxes folded into the block's heights from the origins the
// line keeps per attribute: the box is asked once a run, and the lowest
// origin plus the box's bottom is the lowest of each origin plus it, as
// rounding keeps order. Lines that keep no runs are walked letter by letter.
void line_font_heights(object* line, float* low, float* high) {
  text_line_run runs[kKeptRuns];
  const int n = line->cls == Text_Line_Class && text_line_keeping_heights()
                    ? text_line_origin_runs(reinterpret_cast<text_line*>(line), runs, kKeptRuns)
                    : -1;
  // A count of 0 also goes this way: an empty line needs the letter walk for its fallback to the
  // line's own font box.
  if (n <= 0) {
    fold_line_fresh(line, low, high);
    return;
  }
  float lo = *low, hi = *high;
  for (int r = 0; r < n; ++r) {
    const void* a = runs[r].attribute;
    // A run without an attribute takes the first one found from the line upwards through its
    // parents. If none has one, font_box fails and the run adds nothing.
    for (object3d* o = reinterpret_cast<object3d*>(line); o && !a; o = o->parent) a = o->attributes;
    extent box;
    if (!font_box(static_cast<const text_attribute*>(a), &box)) continue;
    // With a box bottom of -4 and origins at 10 and 3, the run's low is 3 and gives -1, the same
    // as the smaller of 6 and -1.
    lo = std::fmin(lo, box.min_y + runs[r].low);
    hi = std::fmax(hi, box.max_y + runs[r].high);
  }
#ifndef NDEBUG
  // Debug builds walk the letters again from the same starting heights and compare exactly. On a
  // mismatch the fresh values win; with NDEBUG the kept runs are used as they stand, so whatever
  // moves letters must keep the runs current.
  float check_lo = *low, check_hi = *high;
  fold_line_fresh(line, &check_lo, &check_hi);
  if (check_lo != lo || check_hi != hi) {
    text_line_note_stale_heights("a line's font heights");
    lo = check_lo;
    hi = check_hi;
  }
#endif
  *low = lo;
  *high = hi;
}

}  // namespace

// Takes the width from the margins, the heights from the lines' font boxes and a depth of zero.
// The result therefore does not follow the letters' outlines or shadows;
// text_block_detailed_extent does.
int text_block_get_extent(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  text_block* b = self_of(self);
  extent e = {};
  send_message(self, kMsgBlockGetLeftMargin, nullptr, &e.min_x);
  send_message(self, kMsgBlockGetRightMargin, nullptr, &e.max_x);
  e.min_z = e.max_z = 0;
  if (object* line = first_line(b)) {
    e.min_y = kEmptyMin;
    e.max_y = kEmptyMax;
    for (; line; line = next_line(b, line)) line_font_heights(line, &e.min_y, &e.max_y);
  } else if (text_attribute* a = attribute_of(self)) {
    // A block without lines has only its anchor, bounds.min_y, so both ends of the font box are
    // shifted by that one value: -4 to 16 at an anchor of 100 becomes 96 to 116. Without a font
    // box the heights stay 0.
    extent f = {};
    if (font_box(a, &f)) {
      e.min_y = f.min_y + b->base.base.bounds.min_y;
      e.max_y = f.max_y + b->base.base.bounds.min_y;
    }
  } else {
    e.min_y = kEmptyMax;
    e.max_y = kEmptyMin;
  }
  *static_cast<extent*>(argument) = e;
  return 0;
}

void text_block_get_local_extent(text_block* b, void*, extent* out) {
  if (!b || !out) return;
  object* first = nullptr;
  send_message(header_of(b), kMsgBlockFirstLetter, nullptr, &first);
  if (first) {
    container_get_local_extent(&b->base, nullptr, out);
    return;
  }
  // A block without letters gets its font box placed at the lower corner of its bounds, so it
  // still has a height of one point size. Without a font the container's own extent has to do.
  text_attribute* a = attribute_of(header_of(b));
  extent f = {};
  if (!a || !a->font) {
    container_get_local_extent(&b->base, nullptr, out);
    return;
  }
  send_message(&a->font->base.header, kMsgGetExtent, nullptr, &f);
  const float h = f.max_y - f.min_y;
  if (h == 0) {
    // A font box without height spans 0 to the point size, as elsewhere.
    f.min_y = 0;
    f.max_y = a->point_size;
  } else {
    // All three axes are scaled here, while font_box scales y alone. A font box 10 high at a point
    // size of 20 has its x, y and z doubled before the anchor is added.
    const float k = a->point_size / h;
    f = {f.min_x * k, f.min_y * k, f.min_z * k, f.max_x * k, f.max_y * k, f.max_z * k};
  }
  const extent& anchor = b->base.base.bounds;
  *out = {f.min_x + anchor.min_x, f.min_y + anchor.min_y, f.min_z + anchor.min_z,
          f.max_x + anchor.min_x, f.max_y + anchor.min_y, f.max_z + anchor.min_z};
}

// Covers each letter's own extent, its outline and its drop shadow, carried through the block's
// local matrix and flattened to z 0. Without letters the x and y ranges come back inverted.
void text_block_detailed_extent(text_block* b, extent* out) {
  if (!b || !out) return;
  extent e = {kEmptyMin, kEmptyMin, 0, kEmptyMax, kEmptyMax, 0};
  matrix saved;
  std::memcpy(saved, b->base.base.local, sizeof(matrix));
  // The block's matrix is set aside while the boxes are asked for and applied to their corners
  // below, so that it counts once. It has to be put back before returning.
  identity_matrix(b->base.base.local);
  for_each_letter(b, [&](letter* l) {
    extent boxes[3];
    send_message(&l->base.header, kMsgGetExtent, nullptr, &boxes[0]);
    letter_get_outline_extent(l, &boxes[1]);
    letter_get_dropshadow_extent(l, &boxes[2]);
    for (const extent& x : boxes) {
      // All four corners are needed because rotation changes which of them is extreme. A unit
      // square turned by 45 degrees would have no width at all if just its minimum and maximum
      // corners were carried, though it is about 1.41 wide.
      const vector corners[4] = {{x.min_x, x.min_y, 0}, {x.max_x, x.min_y, 0}, {x.max_x, x.max_y, 0},
                                 {x.min_x, x.max_y, 0}};
      for (const vector& c : corners) {
        vector p;
        matrix_multiply_vector(saved, &c, &p);
        e.min_x = std::fmin(e.min_x, p.x);
        e.min_y = std::fmin(e.min_y, p.y);
        e.max_x = std::fmax(e.max_x, p.x);
        e.max_y = std::fmax(e.max_y, p.y);
      }
    }
  });
  std::memcpy(b->base.base.local, saved, sizeof(matrix));
  *out = e;
}

// ---- letters in reading order ----

int text_block_first_letter(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  text_block* b = self_of(self);
  object* found = nullptr;
  // Lines without letters are passed over. The answer is null when the block has no lines or when
  // they are all empty.
  for (object* line = first_line(b); line && !found; line = next_line(b, line))
    send_message(line, kMsgGetFirst, nullptr, &found);
  *static_cast<object**>(argument) = found;
  return 0;
}

int text_block_last_letter(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  object* found = nullptr;
  object* line = nullptr;
  send_message(self, kMsgGetLast, nullptr, &line);
  while (line && !found) {
    send_message(line, kMsgGetLast, nullptr, &found);
    if (!found) send_message(self, kMsgGetPrev, nullptr, &line);
  }
  *static_cast<object**>(argument) = found;
  return 0;
}

int text_block_next_letter(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  object** io = static_cast<object**>(argument);
  object* l = *io;
  // Null stays null, so asking again after the last letter does not start over.
  if (!l) return 0;
  // The letter's parent is taken to be its line, which spares a search through the block. With the
  // lines "ab", "" and "c", the letter after b is found by leaving the first line, getting null
  // from the second and c from the third.
  object* line = &reinterpret_cast<object3d*>(l)->parent->header;
  object* next = l;
  send_message(line, kMsgGetNext, nullptr, &next);
  while (!next) {
    send_message(self, kMsgGetNext, nullptr, &line);
    if (!line) break;
    send_message(line, kMsgGetFirst, nullptr, &next);
  }
  *io = next;
  return 0;
}

int text_block_prev_letter(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  object** io = static_cast<object**>(argument);
  object* l = *io;
  if (!l) return 0;
  object* line = &reinterpret_cast<object3d*>(l)->parent->header;
  object* prev = l;
  send_message(line, kMsgGetPrev, nullptr, &prev);
  // Going backwards, each earlier line is entered at its last letter, and empty lines are crossed
  // in the same way.
  while (!prev) {
    send_message(self, kMsgGetPrev, nullptr, &line);
    if (!line) break;
    send_message(line, kMsgGetLast, nullptr, &prev);
  }
  *io = prev;
  return 0;
}

namespace {

// The block's selected word and its letters' mark flag together.
int mark_block(object* self, bool on) {
  reinterpret_cast<object3d*>(self)->selected = on ? 1 : 0;
  object* l = nullptr;
  send_message(self, kMsgBlockFirstLetter, nullptr, &l);
  while (l) {
    if (on) mark_object(l);
    else l->flags &= static_cast<uint16_t>(~kFlagMarked);
    send_message(self, kMsgBlockNextLetter, nullptr, &l);
  }
  return 0;
}

}  // namespace

int text_block_select(object* self, void*, void*, void*) { return mark_block(self, true); }
int text_block_deselect(object* self, void*, void*, void*) { return mark_block(self, false); }

// ---- animation tests ----

int text_block_rotating_or_scaling(text_block* b) {
  object_keyframe* keys = motion_keys(b);
  // Fewer than two keys cannot rotate or scale the block over time.
  if (!keys || !keys->next) return 0;
  // With the path on, an orientation mode other than 0 and 1 counts as rotation without evaluating
  // a key.
  if (b->path_on && b->path_orientation_mode != 0 && b->path_orientation_mode != 1) return 1;
  // Interpolation writes the geometry of each key's time into the block itself, so the whole
  // struct is copied and put back. The copy is shallow: interpolation must not free or replace
  // anything the block's pointers own.
  const text_block saved = *b;
  int answer = 0;
  for (object_keyframe* k = keys; k && !answer; k = k->next) {
    text_block_interpolate_geometry_keyframe(b, static_cast<float>(k->time));
    const object3d &now = b->base.base, &was = saved.base.base;
    // The comparison is with the block as it stood on entry, not with the first key, and it is bit
    // for bit, so the smallest difference counts.
    if (!same_bytes(&now.scale, &was.scale, sizeof(vector)) || now.angle != was.angle ||
        !same_bytes(&now.forward, &was.forward, sizeof(vector)) || !same_bytes(&now.up, &was.up, sizeof(vector)))
      answer = 1;
  }
  *b = saved;
  return answer;
}

int text_block_moving(text_block* b) {
  object_keyframe* keys = motion_keys(b);
  // One key is enough here: the answer is 1 when its position differs from where the block stands
  // now.
  if (!keys) return 0;
  const text_block saved = *b;
  int answer = 0;
  for (object_keyframe* k = keys; k && !answer; k = k->next) {
    text_block_interpolate_geometry_keyframe(b, static_cast<float>(k->time));
    if (!same_bytes(&b->base.base.position, &saved.base.base.position, sizeof(vector))) answer = 1;
  }
  *b = saved;
  return answer;
}

int text_block_fill_outline_animated(text_block* b) {
  if (!b->style_keys) return 0;
  return part_animated(b, kPartFill) || part_animated(b, kPartOutline) ? 1 : 0;
}

int text_block_dropshadow_animated(text_block* b) {
  if (!b->style_keys) return 0;
  return part_animated(b, kPartDropshadow) ? 1 : 0;
}

int text_block_invalid_new_key_time(text_block* b, int time) {
  object_keyframe* k = motion_keys(b);
  // The limit holds for a path that is on with path_open 0. If the last key is at 90, a new key at
  // 91 is refused and one at 90 is accepted.
  if (!b->path_on || b->path_open != 0 || !k) return 0;
  while (k->next) k = k->next;
  return time > k->time ? 1 : 0;
}

int inq_text_block_outline(text_block* b) { return (header_of(b)->flags & kFlagBlockOutline) ? 1 : 0; }
void text_block_outline_on(text_block* b) { header_of(b)->flags |= kFlagBlockOutline; }
void text_block_outline_off(text_block* b) { header_of(b)->flags &= static_cast<uint16_t>(~kFlagBlockOutline); }

// ---- drawing ----

int inq_text_block_display_dropshadows() { return block_draw_pass; }

void text_block_destroy_display_list(text_block* b) {
  // While rendering, the list and its number are both kept. Otherwise the -1 makes text_block_draw
  // record a new list, so this belongs after a change to anything recorded in it; the block's
  // matrix is not.
  if (!b || inq_rendering()) return;
  if (b->display_list != -1) gl_delete_obj(b->display_list);
  b->display_list = -1;
}

void text_block_set_reveal(set* blocks, void*, double fraction, camera* drawing) {
  if (!blocks) return;
  // Written as a negated test so that a NaN fraction becomes 0 as well.
  if (!(fraction > 0)) fraction = 0;
  for (object* o = get_first_object(blocks); o; o = get_next_object(blocks)) {
    text_block* b = self_of(o);
    const int n = letter_count(b);
    // The extra half letter lets the last letter appear shortly before the end: with 10 letters,
    // 0.5 gives 5.25 and draws 5, and 0.96 gives 10.08 and draws all 10. Each block counts its own
    // letters, so long and short blocks finish together.
    int draw = static_cast<int>((static_cast<double>(n) + 0.5) * fraction);
    if (draw > n) draw = n;
    int i = 0;
    for_each_letter(b, [&](letter* l) {
      if (i++ < draw) send_message(&l->base.header, kMsgDraw, nullptr, drawing);
    });
  }
}

int text_block_draw(object* self, void* sender, void* argument, void*) {
  text_block* b = self_of(self);
  camera* setup = static_cast<camera*>(sender);
  camera* drawing = static_cast<camera*>(argument);
  virtual_device* d = device_of(drawing);
  const bool marked = (self->flags & kFlagMarked) != 0;
  if (!(self->flags & kFlagMarginsHidden)) {
    if (b->left_margin) send_message(&b->left_margin->header, kMsgDraw, setup, drawing);
    if (b->right_margin) send_message(&b->right_margin->header, kMsgDraw, setup, drawing);
  }
  // With the warp mesh and fast letters on, the letters are drawn directly each time and the old
  // list is dropped, so that it cannot reappear when the mode ends. Otherwise a list is recorded
  // once and replayed.
  if (inq_warp_mesh_on() && titler_inq_fast_letters()) {
    text_block_destroy_display_list(b);
    begin_camera(setup, true);
    choose_drawing_value(b, d);
    send_letters(b, kMsgDraw, drawing);
    if (marked) gl_set_draw_mode(0, 0);
    end_camera(setup);
  } else if (b->display_list == -1) {
    // The list is recorded with an identity local matrix and replayed under the real one, so
    // moving, turning or scaling the block needs no new list.
    matrix saved;
    std::memcpy(saved, b->base.base.local, sizeof(matrix));
    identity_matrix(b->base.base.local);
    b->display_list = gl_make_obj();
    begin_camera(setup, true);
    choose_drawing_value(b, d);
    // The whole block is sent through pass 1 before pass -1 begins, so what a letter draws in the
    // second pass lies over what its neighbours drew in the first.
    block_draw_pass = 1;
    send_letters(b, kMsgDraw, drawing);
    block_draw_pass = -1;
    send_letters(b, kMsgDraw, drawing);
    block_draw_pass = 0;
    if (marked) gl_set_draw_mode(0, 0);
    end_camera(setup);
    gl_close_obj();
    // The real matrix must be back before mult_matrix reads it for the replay.
    std::memcpy(b->base.base.local, saved, sizeof(matrix));
    if (d) {
      d->push_matrix();
      d->mult_matrix(b->base.base.local);
    }
    gl_call_obj(b->display_list);
    if (d) d->pop_matrix();
  } else {
    begin_camera(setup, true);
    if (d) {
      d->push_matrix();
      d->mult_matrix(b->base.base.local);
    }
    gl_call_obj(b->display_list);
    if (d) d->pop_matrix();
    end_camera(setup);
  }
  if (self->flags & kFlagBlockOutline) text_block_draw_extent(self, sender, argument, nullptr);
  return 0;
}

// Shows the extent highlighted whatever the selection says, while text_block_draw_extent follows
// the block's selected word.
int text_block_hilite_extent(object* self, void* sender, void* argument, void*) {
  text_block_extent_display(self_of(self), static_cast<camera*>(sender), static_cast<camera*>(argument), 1);
  return 0;
}

int text_block_draw_extent(object* self, void* sender, void* argument, void*) {
  text_block* b = self_of(self);
  text_block_extent_display(b, static_cast<camera*>(sender), static_cast<camera*>(argument),
                            b->base.base.selected ? 1 : 0);
  return 0;
}

void begin_camera_view(camera* setup, bool clear) {
  if (!setup || !setup->view.device) return;
  virtual_device* d = setup->view.device;
  d->set_viewport(&setup->view);
  const float centre[3] = {setup->base.position.x, setup->base.position.y, setup->base.position.z};
  const float size[2] = {setup->window[kWindowWidth], setup->window[kWindowHeight]};
  d->set_projection(centre, size, setup->type);
  if (clear) d->clear_viewport();
}

void end_camera_view(camera* setup) {
  if (setup && setup->view.device) setup->view.device->unset_viewport();
}

// Works on each axis separately: if half the extent spans less than 16 pixels on screen, that half
// is stretched to 16 pixels and mirrored about the centre. This keeps the frame of a tiny block
// visible.
void widen_extent_on_screen(const float* m, camera* c, extent* e) {
  if (!m || !c || !e) return;
  matrix inverse;
  matrix_inv(m, inverse);
  const vector centre = {(e->min_x + e->max_x) / 2, (e->min_y + e->max_y) / 2, 0};
  const vector ends[2] = {{e->max_x, centre.y, 0}, {centre.x, e->max_y, 0}};
  vector wc, sc;
  matrix_multiply_vector(m, &centre, &wc);
  camera_world_to_screen(&wc, c, &sc);
  for (int axis = 0; axis < 2; ++axis) {
    vector w, s;
    matrix_multiply_vector(m, &ends[axis], &w);
    camera_world_to_screen(&w, c, &s);
    const float dx = s.x - sc.x, dy = s.y - sc.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A length of 0 gives no direction to stretch along, so that axis is left as it is.
    if (!(length > 0 && length < 16)) continue;
    // A half width of 4 pixels is multiplied by 16 / 4, which puts the end 16 pixels from the
    // centre. The inverse matrix then brings that point back into block coordinates.
    const vector screen = {sc.x + dx * 16 / length, sc.y + dy * 16 / length, 0};
    vector world, local;
    camera_screen_to_world(&screen, c, &world);
    matrix_multiply_vector(inverse, &world, &local);
    if (axis == 0) {
      e->max_x = local.x;
      e->min_x = centre.x - (local.x - centre.x);
    } else {
      e->max_y = local.y;
      e->min_y = centre.y - (local.y - centre.y);
    }
  }
}

void text_block_extent_display(text_block* b, camera* setup, camera* drawing, int highlight) {
  if (!b || !drawing || letter_count(b) == 0) return;
  extent e = {};
  container_get_local_extent(&b->base, nullptr, &e);
  matrix m, inverse;
  send_message(header_of(b), kMsgGetWorldTransform, nullptr, m);
  matrix_inv(m, inverse);
  // Widening works in block coordinates, so it has to happen before the corners are drawn under
  // the world transform m.
  widen_extent_on_screen(m, drawing, &e);
  virtual_device* d = device_of(drawing);
  begin_camera(setup, false);
  gl_set_draw_mode(0, 1);
  if (d) {
    d->set_draw_value(highlight ? 3 : 2);
    d->push_matrix();
    d->mult_matrix(m);
    const float p0[3] = {e.min_x, e.min_y, e.min_z}, p1[3] = {e.max_x, e.min_y, e.min_z};
    const float p2[3] = {e.max_x, e.max_y, e.max_z}, p3[3] = {e.min_x, e.max_y, e.min_z};
    d->move_3d(p0);
    d->draw_3d(p1);
    d->draw_3d(p2);
    d->draw_3d(p3);
    d->draw_3d(p0);
    d->pop_matrix();
  }
  gl_set_draw_mode(0, 0);
  end_camera(setup);
}

}  // namespace orvane
