// The render passes of a letter: its drop shadow, fill and outline become
// objects of the render bag, with a precedence that grows in building order
// (later objects in front), or one-attribute placeholders when a
// pre-rendered bitmap stands in for them.
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "geometry/flatten.h"
#include "geometry/kept_mesh.h"
#include "geometry/mesher.h"
#include "image/image.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "letters/letter_internal.h"
#include "letters/outline.h"
#include "letters/passes.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "letters/warp_uv.h"
#include "scene/attributes.h"
#include "scene/camera.h"
#include "scene/maps.h"
#include "scene/render_bag.h"
#include "text_style/text_attribute.h"
#include "letters/text_block_record.h"

namespace orvane {

namespace {

// Tab, carriage return and space: letter_render returns early for these codes, so no pass has to
// handle them.
bool white_space(uint8_t code) { return code == 9 || code == 13 || code == 32; }

// One attribute entry, collected first so that the count and the floats
// per vertex always agree with what is added.
struct entry {
  attribute_function function;
  void* argument;
  double value;
  int per_vertex;
};

// Collects an object's attributes in order before the object is opened, because r_open_object
// needs the totals up front. The builders append to it, open_object replays it, and warp keeps the
// record that the coordinate calls need after the mesh is in.
struct layout {
  std::vector<entry> entries;
  warp_uv_record* warp = nullptr;
  void add(attribute_function f, void* arg = nullptr, double value = 0, int per_vertex = 0) {
    entries.push_back({f, arg, value, per_vertex});
  }
  // per_vertex works as a flag here: a nonzero entry counts as one float however large it is. A
  // constant-coloured fill has x, y, Z and three colour entries, so 6 entries but 2 floats; an
  // unwarped gradient has the same 6 entries and 5 floats.
  int floats() const {
    int n = 0;
    for (const entry& e : entries) n += e.per_vertex ? 1 : 0;
    return n;
  }
};

// Returns null when the bag gives no object, and the callers then skip the mesh and the close.
// Entries are set in the order they were collected, so the order of the add calls is the attribute
// order of the object.
r_object* open_object(int precedence, const layout& lay) {
  r_object* o = r_open_object(precedence, static_cast<int>(lay.entries.size()), lay.floats());
  if (!o) return nullptr;
  for (const entry& e : lay.entries) r_object_set_attrib(o, e.function, e.argument, e.value, e.per_vertex);
  return o;
}

// Only x and y vary by vertex. Z is the object's precedence as a constant, which is how the
// building order becomes depth, so the value must be the one the object is opened with.
void add_xyz(layout& lay, int precedence) {
  lay.add(null_attribute, nullptr, 0, 1);
  lay.add(null_attribute, nullptr, 0, 1);
  lay.add(const_Z, nullptr, precedence, 0);
}

// One function spans three entries: it sits on the first, and the two null attributes after it
// only carry the second and third values. Nothing may be added between them. Null values give
// zeros, as for normals that arrive with the mesh.
void add_three(layout& lay, attribute_function f, const float* values, int per_vertex) {
  lay.add(f, nullptr, values ? values[0] : 0, per_vertex);
  lay.add(null_attribute, nullptr, values ? values[1] : 0, per_vertex);
  lay.add(null_attribute, nullptr, values ? values[2] : 0, per_vertex);
}

// Letter-wipe surfaces take the screen variant of the warp map, all others the plain one.
// letter_render installs a matching interpolater for each of the two.
attribute_function warp_map_for(const surface_color& c) {
  return c.map_extent == kMapWipeLetters ? warp_scr_uv_map : warp_uv_map;
}

// uv, plain or through a new warp uv record.
void add_uv(layout& lay, const surface_color& c, bool warp) {
  if (warp) {
    lay.warp = new_warp_uv();
    lay.add(warp_map_for(c), lay.warp, 0, 1);
  } else {
    lay.add(linear_UV, nullptr, 0, 1);
  }
  lay.add(null_attribute, nullptr, 0, 1);
}

// The surface's own image is used unless its bounds equal the background's and it is itself the
// background; then the background channel is sampled. A nonzero key_alpha selects the keyed
// version of whichever map applies.
void add_image_colour(layout& lay, const surface_color& c, int16_t key_alpha) {
  ChannelObject* own = getImageChannel(c.image_source.image, 1);
  if (!surface_bounds_equal_background(&c)) {
    lay.add(key_alpha ? color_map_key : color_map, own);
    return;
  }
  lay.add(key_alpha ? background_color_map_key : background_color_map,
          surface_is_background(&c) ? static_cast<void*>(get_bg_channel()) : static_cast<void*>(own));
}

// Adds the entries for the surface's mode; a mode outside the three cases, such as off, adds
// nothing. The caller still has to run the matching coordinate or colour call once the mesh is in
// the object, since gradient and image entries vary by vertex.
void add_colour(layout& lay, const surface_color& c, int16_t key_alpha, bool warp) {
  switch (c.mode) {
    case kSurfaceConstant:
      add_three(lay, const_RGB, c.constant, 0);
      break;
    case kSurfaceGradient:
      // Under a warp a gradient is looked up through uv, two per-vertex floats plus a map given
      // the four-corner table by pointer. Without a warp it is three per-vertex colour floats,
      // which r_letter_interpolate_colors works out from the same corners later.
      if (warp) {
        lay.warp = new_warp_uv();
        lay.add(warp_map_for(c), lay.warp, 0, 1);
        lay.add(null_attribute, nullptr, 0, 1);
        lay.add(gradient_warp_map, const_cast<float*>(c.corners), 0, 0);
      } else {
        add_three(lay, linear_RGB, c.constant, 1);
      }
      break;
    case kSurfaceImage:
      add_uv(lay, c, warp);
      add_image_colour(lay, c, key_alpha);
      break;
    default:
      break;
  }
}

bool any_transparency(const float* t) { return t[0] != 0 || t[1] != 0 || t[2] != 0; }

void add_transparency(layout& lay, const float* t, bool matte) {
  add_three(lay, matte ? titler_trans_matte_RGB : titler_trans_RGB, t, 0);
}

void add_alpha(layout& lay, int16_t key_alpha, const float* t, float alpha) {
  if (key_alpha)
    lay.add(mult_alpha, nullptr, (1.0 - t[0]) * alpha);
  else
    lay.add(const_alpha, nullptr, alpha);
}

// Each pointer is nulled after its free, so calling this again, or calling it for a letter that
// never built an outline, does nothing.
void free_outline_caches(letter* l) {
  for (void*& b : l->display_buffers) {
    std::free(b);
    b = nullptr;
  }
  std::free(l->outline_points);
  l->outline_points = nullptr;
  std::free(l->outline_colors);
  l->outline_colors = nullptr;
  std::free(l->style_outline_colors);
  l->style_outline_colors = nullptr;
}

// What the preparation hands the builders.
struct prepared {
  text_attribute* own;
  text_attribute* attribute;
  text_block* block;
  bool matte;
  extent clip;
  matrix world;
  matrix inverse;
  character geometry;
  character outline_geometry;
  bool warp;
};

// The output size the passes flatten for; the program thread's, set by the
// render around its passes.
int render_width = 0, render_height = 0;
float last_tolerance = 0;  // the program thread's, like the two above

// Applies only the upper 3x3 part of a row-vector matrix; the translation in elements 12 to 14 is
// left out.
vector turned(const matrix m, const vector& d) {
  return {d.x * m[0] + d.y * m[4] + d.z * m[8], d.x * m[1] + d.y * m[5] + d.z * m[9],
          d.x * m[2] + d.y * m[6] + d.z * m[10]};
}

// The size of a pixel of the frame being rendered (the render's output
// size over the camera's window, at most the preference's pixel), in the
// letter's own units, clamped.
// Directions only: a letter's place does not enter its size.
float pixel_size(camera* cam, const matrix inverse) {
  int h = 0;
  // While bitmaps are made with no render size set, the height comes from the camera's view box.
  // Otherwise it is the larger of the preference's and the render's: a preference of 486 with a
  // render of 1080 gives 1080, and with a render of 243 stays 486.
  if (inq_make_bitmaps() && render_height <= 0) {
    h = cam->view.box[3];
  } else {
    int w = 0;
    upref_get_output_res(&w, &h);
    // A render finer than the preference flattens finer; one coarser keeps
    // the preference's, as frames rendered small keep their closeness to
    // what they were.
    if (render_height > h) h = render_height;
  }
  // As the camera's screen-to-view scale reads a box of that height.
  const float hp = static_cast<float>(static_cast<double>(h) + 0.5);
  // One pixel's height as a vertical direction in view space, then turned into world space and
  // into the letter's space. With a window 480 units high, 480 lines and no scaling, the length is
  // 480 / 480.5, just under 1.
  vector d = {0.0f, cam->window[kWindowHeight] / hp, 0.0f};
  d = turned(cam->view_to_world, d);
  d = turned(inverse, d);
  float size = vector_length(&d);
  // Written as a negated comparison so that a NaN length, from a degenerate matrix, also ends up
  // at 80 instead of passing through.
  if (!(size <= 80.0f)) size = 80.0f;
  if (size < 0.004f) size = 0.004f;
  return size;
}


// The tolerance a pass flattens at, from the exact one: a block scaled by
// its motion keys changes its letters' size on screen every frame, so the
// scale the letter's ancestors put on it (its world transform's over its
// own) is taken up to a step of a ladder of half octaves (1 is a step) and
// the letters keep their flattening and meshes between steps; and the
// tolerance loses its last bits, which a turn or a move changes by
// rounding alone. Never coarser than the exact one; a letter no ancestor
// scales flattens within 0.03% of it.
double area_scale(const float* m) { return std::sqrt(std::fabs(double(m[0]) * m[5] - double(m[1]) * m[4])); }

float stepped_tolerance(float exact, const letter* l, const matrix world) {
  float t = exact;
  const double own = area_scale(l->base.local);
  const double k = own > 0 ? area_scale(world) / own : 0;
  // Values of k within rounding of 1 must skip the ladder: the ceiling would lift 1.0000001 a
  // whole step, to 1.414, and make the tolerance about 29% finer for nothing. A zero or non-finite
  // k has no logarithm to use.
  if (std::isfinite(k) && k > 0 && std::fabs(k - 1) > 1e-6) {
    // For k = 1.2, 2 * log2(k) is about 0.53, the ceiling is 1 and the step is 2^0.5 = 1.414, so
    // an exact 0.1 becomes 0.1 * 1.2 / 1.414 = 0.085. As the exact tolerance shrinks in proportion
    // to k, exact * k stays put and the result changes only when the step does.
    const double step = std::exp2(std::ceil(2 * std::log2(k)) / 2);
    t = float(double(exact) * k / step);
  }
  if (!(t > 0) || !std::isfinite(t)) return exact;
  uint32_t w;
  std::memcpy(&w, &t, sizeof w);
  // Clears the low 11 of the float's 23 mantissa bits. This rounds a positive value down by less
  // than one part in 4096, so the result never becomes coarser.
  w &= ~uint32_t((1u << 11) - 1);
  std::memcpy(&t, &w, sizeof t);
  return t;
}

// P3 to P12; false when the letter yields nothing.
bool prepare(letter* l, camera* cam, int shift, bool drop_shadow_pass, prepared* p) {
  p->matte = inq_matte_alpha_target() || inq_make_bitmaps();
  p->own = letter_own_attribute(l);
  letter_get_surface_attribute(l, &p->attribute);
  p->block = letter_block(l);
  if (!p->own || !p->own->font || !p->attribute || !cam) return false;
  const surface& s = p->attribute->surface;
  if (drop_shadow_pass && s.dropshadow.color.mode == kSurfaceOff) return false;
  const float px = cam->base.position.x, py = cam->base.position.y;
  const float w = cam->window[kWindowWidth], h = cam->window[kWindowHeight];
  // The window is centred on the camera's position; a camera at x = 100 with a window 640 wide
  // clips from -220 to 420.
  p->clip = {px - w / 2, py - h / 2, 0, px + w / 2, py + h / 2, 0};
  // Bitmaps are made of letters wherever they stand, so the visibility test is skipped for them.
  // In the test itself, boxes that merely touch the window's edge still count as visible.
  if (!inq_make_bitmaps()) {
    extent g;
    letter_get_gross_extent(l, &g, p->attribute, cam, shift);
    if (p->clip.max_x < g.min_x || g.max_x < p->clip.min_x || p->clip.max_y < g.min_y || g.max_y < p->clip.min_y)
      return false;
  }
  send_message(&l->base.header, kMsgGetWorldTransform, nullptr, p->world);
  matrix_inv(p->world, p->inverse);
  qel_font record = {};
  if (!send_message(&p->own->font->base.header, kMsgFontGetFont, nullptr, &record)) return false;
  // Both ends of the font's range are included. The test comes before the flattening, which is
  // asked for by character code.
  if (l->character_code < record.first_code || l->character_code > record.last_code) return false;
  const bool outline_on = s.outline.color.mode != kSurfaceOff;
  p->warp = inq_warp_mesh_on() != 0;
  // The shadow counts as well, since its face and band use the same flattened outlines as the
  // letter. With all three surfaces off, nothing is flattened and the geometry is taken as it
  // stands.
  if (s.fill.color.mode != kSurfaceOff || outline_on || s.dropshadow.color.mode != kSurfaceOff) {
    const float size = pixel_size(cam, p->inverse);
    // A bevelled outline with some thickness flattens at a quarter of a pixel and everything else
    // at an eighth: for a pixel of 0.8 units that is 0.2 against 0.1. The result goes through the
    // ladder either way.
    const float t = stepped_tolerance(
        (outline_on && s.outline.bevel && s.outline.thickness > 0.0f) ? size / 4 : size / 8, l, p->world);
    last_tolerance = t;
    if (!p->warp) {
      if (l->external_character)
        adapt_unloaded_character(l->external_character, t, p->world, p->inverse, &p->clip);
      else
        adapt_character(p->own->font->outline_font, l->character_code, t);
    } else {
      // The warp works on the letter's own copies, so they are made first and adapted afterwards.
      // The outline's copy is adapted separately, always from a quarter of a pixel, and only if an
      // outline will be drawn.
      copy_warp_chd(l, p->own, l->external_character ? nullptr : p->own->font->outline_font);
      adapt_unloaded_character(&l->adapted_character, t, p->world, p->inverse, &p->clip);
      if (outline_on)
        adapt_outline_unloaded_letter(&l->warped_character, stepped_tolerance(size / 4, l, p->world), p->world,
                                      p->inverse, &p->clip);
    }
  }
  if (!p->warp) {
    p->geometry = {};
    if (!letter_get_character(l, &p->geometry)) return false;
    if (!p->geometry.vertices && !p->geometry.loops) return false;
    p->outline_geometry = p->geometry;
  } else {
    // With a warp and an outline, geometry is the outline's character; the builders therefore take
    // the face from adapted_character themselves whenever warp is set. Both vertices and loops are
    // required here, while the unwarped branch is content with either.
    p->geometry = outline_on ? l->warped_character : l->adapted_character;
    if (!p->geometry.vertices || !p->geometry.loops) return false;
    p->outline_geometry = l->warped_character;
  }
  // The arrays belong to the outline as it was last flattened, so they are dropped and built again
  // from the current one. Points come before colours. Buffer 2 is the one the builders hand to the
  // band as its normals.
  if (outline_on && p->outline_geometry.triangles) {
    std::free(l->display_buffers[2]);
    l->display_buffers[2] = nullptr;
    std::free(l->outline_points);
    l->outline_points = nullptr;
    letter_get_outline_points(l);
    std::free(l->outline_colors);
    l->outline_colors = nullptr;
    // A flat outline of constant colour takes its colour from constant attributes, so no
    // per-vertex colours are built for it.
    if (s.outline.bevel || s.outline.color.mode != kSurfaceConstant) letter_get_outline_colors(l, cam, 0);
  }
  if (s.dropshadow.color.mode != kSurfaceOff && s.dropshadow.soft_shadow_on && !outline_on) {
    std::free(l->outline_points);
    l->outline_points = nullptr;
    std::free(l->outline_colors);
    l->outline_colors = nullptr;
  }
  return true;
}

const vector* block_up(const prepared& p) { return p.block ? &p.block->base.base.up : &y_axis; }

// Covers the character's vertices and, when outline points exist, the two points per vertex of the
// band, so that colours and image coordinates span the full thickness of the outline.
extent band_box(const letter* l, const character& c) {
  extent box = empty_growth_box();
  for (int i = 0; i < c.vertex_count; ++i) grow_box(&box, c.vertices[i].x, c.vertices[i].y);
  if (l->outline_points && l->outline_point_count >= c.vertex_count)
    for (int i = 0; i < 2 * c.vertex_count; ++i) grow_box(&box, l->outline_points[i].x, l->outline_points[i].y);
  return box;
}

// shape_only: the band as the plain mesh adds it without colours and
// normals, found under the key of the letter's own band (a shadow's).
void add_band(letter* l, const prepared& p, int slot, const matrix m, const float* colours, const float* normals,
              int precedence, bool shape_only = false) {
  const character& c = p.outline_geometry;
  (shape_only ? kept_clipped_outline_shape_mesh : kept_clipped_outline_triangle_mesh)(
      l, slot, c.vertices, c.vertex_count, c.loops, c.loop_length, l->outline_points, colours, normals, m, &p.clip,
      p.attribute->surface.outline.thickness, precedence, block_up(p));
}

// True means the pass is finished, even if the bag refused the object. The marker object carries
// the letter as its argument and takes a fresh precedence, so the bitmap keeps the letter's place
// in the order. While bitmaps are being made this is bypassed, since real geometry is needed then.
bool placeholder(letter* l, letter_bitmap* bitmap, attribute_function marker) {
  if (!bitmap || inq_make_bitmaps()) return false;
  r_object* o = r_open_object(r_new_fore_precedence(), 1, 0);
  if (o) {
    r_object_set_attrib(o, marker, l, 0, 0);
    r_close_object(o);
  }
  return true;
}

// Needs both a surface switch of 1 and a list of style keyframes. letter_render relies on this
// when it sets the switch to 1 for parts that are not assigned.
bool delegated_to_style_keys(letter* l) {
  text_block* b = letter_block(l);
  return b && block_surface_switch(b) == 1 && text_blocks().text_block_has_style_keyframe_list(b);
}

}  // namespace

// Both sizes must be positive, otherwise both become 0 and pixel_size falls back to the
// preference, or to the camera's box while bitmaps are made.
void set_letter_render_size(int width, int height) {
  render_width = width > 0 && height > 0 ? width : 0;
  render_height = width > 0 && height > 0 ? height : 0;
}

// A pass that ends before flattening leaves the previous value standing. The separate tolerance of
// a warped outline is not reported.
float last_letter_pass_tolerance() { return last_tolerance; }

// Builds the fill and then the outline, each as its own object, so the outline gets the later
// precedence and lies in front. It reads letter_alpha but does not set it; the caller must have
// done so.
void do_letter_render(letter* l, void*, camera* cam) {
  if (!l) return;
  if (placeholder(l, l->fill_letter_bitmap, fill_outline_bitmap)) return;
  if (delegated_to_style_keys(l)) {
    letter_style_keyframe_render(l, nullptr, cam);
    return;
  }
  prepared p;
  if (!prepare(l, cam, 0, false, &p)) return;
  const surface& s = p.attribute->surface;
  const float clip6[6] = {p.clip.min_x, p.clip.min_y, 0, p.clip.max_x, p.clip.max_y, 0};
  // The extent is passed on as six consecutive floats, minimum x, y, z and then maximum x, y, z,
  // the same order as clip6.
  const float* local = &l->base.bounds.min_x;

  const fill_surface& fill = s.fill;
  if (fill.color.mode != kSurfaceOff) {
    const int precedence = r_new_fore_precedence();
    layout lay;
    add_xyz(lay, precedence);
    add_colour(lay, fill.color, fill.key_alpha, p.warp);
    if (any_transparency(fill.transparency) && !fill.key_alpha) add_transparency(lay, fill.transparency, p.matte);
    if (fill.color.mode == kSurfaceImage) add_alpha(lay, fill.key_alpha, fill.transparency, letter_alpha);
    if (r_object* o = open_object(precedence, lay)) {
      const character& face = p.warp ? l->adapted_character : p.geometry;
      if (face.triangles) kept_clipped_triangle_mesh(l, kept_fill_face, face.triangles, p.world, &p.clip);
      const int wipe = fill.color.map_extent == kMapWipeLetters;
      // This runs on the current object after its mesh has been added, because it fills in the
      // colours of the vertices already there. The image case below depends on the same order.
      if (fill.color.mode == kSurfaceGradient)
        r_letter_interpolate_colors(r_get_curr_object(), fill.color.corners, local, clip6, l->fill_uv_rect, p.inverse,
                                    wipe, lay.warp, cam);
      if (fill.color.mode == kSurfaceImage)
        r_letter_assign_object_coords(r_get_curr_object(), local, clip6, l->fill_uv_rect, p.inverse,
                                      static_cast<int16_t>(wipe), lay.warp, cam);
      (void)o;
      r_close_object(r_get_curr_object());
    }
  }

  const outline_surface& out = s.outline;
  const character& band = p.outline_geometry;
  if (out.color.mode == kSurfaceOff || !band.vertices || !band.loops) return;
  const int precedence = r_new_fore_precedence();
  layout lay;
  add_xyz(lay, precedence);
  add_colour(lay, out.color, out.key_alpha, p.warp);
  // The three normals are per-vertex entries filled from the band's normals, and the phong entry
  // that uses them with the letter lights is added further down, after any transparency.
  if (out.bevel) add_three(lay, linear_nxyz, nullptr, 1);
  if (any_transparency(out.transparency) && !out.key_alpha) add_transparency(lay, out.transparency, p.matte);
  if (out.bevel) lay.add(phong, letter_light_list);
  if (out.color.mode == kSurfaceImage) add_alpha(lay, out.key_alpha, out.transparency, letter_alpha);
  if (open_object(precedence, lay)) {
    const float* colours = out.color.mode == kSurfaceGradient ? l->outline_colors : nullptr;
    // Colours are passed for a gradient only. shadow_mesh repeats this same choice so that both
    // passes name the same kept band.
    add_band(l, p, kept_band, p.world, colours, static_cast<const float*>(l->display_buffers[2]), precedence);
    if (out.color.mode == kSurfaceGradient || out.color.mode == kSurfaceImage) {
      const extent box = band_box(l, band);
      const int wipe = out.color.map_extent == kMapWipeLetters;
      if (out.color.mode == kSurfaceGradient)
        r_letter_interpolate_colors(r_get_curr_object(), out.color.corners, &box.min_x, clip6, l->outline_uv_rect,
                                    p.inverse, wipe, lay.warp, cam);
      else
        r_letter_assign_object_coords(r_get_curr_object(), &box.min_x, clip6, l->outline_uv_rect, p.inverse,
                                      static_cast<int16_t>(wipe), lay.warp, cam);
    }
    r_close_object(r_get_curr_object());
    free_outline_caches(l);
  }
}

namespace {

// The shadow's placement: the world matrix, then the offset turned by the
// line's rotation and scale.
void shadow_matrix(letter* l, const prepared& p, matrix m) {
  matrix line_world;
  identity_matrix(line_world);
  if (l->base.parent) send_message(&l->base.parent->header, kMsgGetWorldTransform, nullptr, line_world);
  const float* off = p.attribute->surface.dropshadow.offset;
  const vector o3 = {off[0], off[1], off[2]};
  vector a, b, o;
  matrix_multiply_vector(line_world, &o3, &a);
  matrix_multiply_vector(line_world, &origin, &b);
  // Subtracting the carried origin removes the parent's translation and leaves its turn and scale.
  // With a parent scaled by 2 and moved to x = 100, an offset of (3, -3, 0) goes to (106, -6, 0),
  // the origin to (100, 0, 0), and the shadow moves by (6, -6, 0). Without a parent the offset is
  // used as it is.
  vector_subtract(&a, &b, &o);
  matrix t;
  translate_matrix(t, o.x, o.y, o.z);
  matrix_mult(p.world, t, m);
}

// The shadow's face and band under m: its letter's kept meshes, placed by
// the shadow's transform (the band under the arrays the letter's own pass
// passes, style_keyed for a block its style keys render); the box of the
// geometry last used.
extent shadow_mesh(letter* l, const prepared& p, const matrix m, int precedence, bool style_keyed) {
  const character& face = p.warp ? l->adapted_character : p.geometry;
  if (face.triangles) kept_clipped_triangle_mesh(l, kept_fill_face, face.triangles, m, &p.clip);
  const outline_surface& out = p.attribute->surface.outline;
  const bool outline_on = out.color.mode != kSurfaceOff;
  if (outline_on) {
    const float* colours = !style_keyed && out.color.mode == kSurfaceGradient ? l->outline_colors : nullptr;
    add_band(l, p, kept_band, m, colours, static_cast<const float*>(l->display_buffers[2]), precedence, true);
  }
  // The outline's character comes last when there is one, so the returned box belongs to it. The
  // box is in the letter's own units, before m is applied.
  const character& last = p.warp ? (outline_on ? l->warped_character : l->adapted_character) : p.geometry;
  extent box = empty_growth_box();
  for (int i = 0; i < last.vertex_count; ++i) grow_box(&box, last.vertices[i].x, last.vertices[i].y);
  if (outline_on && l->outline_points && l->outline_point_count >= last.vertex_count)
    for (int i = 0; i < 2 * last.vertex_count; ++i) grow_box(&box, l->outline_points[i].x, l->outline_points[i].y);
  return box;
}

}  // namespace

void do_letter_dropshadow_render(letter* l, void*, camera* cam) {
  if (!l) return;
  if (placeholder(l, l->dropshadow_letter_bitmap, dropshadow_bitmap)) return;
  if (delegated_to_style_keys(l)) {
    letter_style_keyframe_dropshadow_render(l, nullptr, cam);
    return;
  }
  prepared p;
  if (!prepare(l, cam, 1, true, &p)) {
    free_outline_caches(l);
    return;
  }
  const dropshadow_surface& ds = p.attribute->surface.dropshadow;
  matrix m;
  shadow_matrix(l, p, m);
  // A plain shadow is drawn at full alpha. letter_alpha is shared by all the passes, so the 1
  // stays in force until something sets it again.
  letter_alpha = 1.0f;
  const int precedence = r_new_fore_precedence();
  layout lay;
  add_xyz(lay, precedence);
  add_colour(lay, ds.color, ds.key_alpha, p.warp);
  if (any_transparency(ds.transparency) && !ds.key_alpha) add_transparency(lay, ds.transparency, p.matte);
  if (ds.color.mode == kSurfaceImage) add_alpha(lay, ds.key_alpha, ds.transparency, 1.0f);
  if (ds.soft_shadow_on) lay.add(soft_shadow);
  if (open_object(precedence, lay)) {
    const extent box = shadow_mesh(l, p, m, precedence, false);
    const float clip6[6] = {p.clip.min_x, p.clip.min_y, 0, p.clip.max_x, p.clip.max_y, 0};
    const int wipe = ds.color.map_extent == kMapWipeLetters;
    if (ds.color.mode == kSurfaceGradient) {
      // The offset is carried into the letter's units, again as the difference of two points so
      // that only turn and scale count, and the letter's bounds are moved by it. The gradient then
      // spans the shadow and not the letter.
      const float* off = ds.offset;
      const vector o3 = {off[0], off[1], off[2]};
      vector a, b, o;
      matrix_multiply_vector(p.inverse, &o3, &a);
      matrix_multiply_vector(p.inverse, &origin, &b);
      vector_subtract(&a, &b, &o);
      const extent& e = l->base.bounds;
      const float shifted[6] = {e.min_x + o.x, e.min_y + o.y, e.min_z + o.z, e.max_x + o.x, e.max_y + o.y, e.max_z + o.z};
      r_letter_interpolate_colors(r_get_curr_object(), ds.color.corners, shifted, clip6, l->dropshadow_uv_rect,
                                  p.inverse, wipe, lay.warp, cam);
    }
    if (ds.color.mode == kSurfaceImage) {
      matrix minv;
      // The box is in the letter's units but the vertices were placed by m, so the way back is the
      // inverse of m and not of the letter's world matrix.
      matrix_inv(m, minv);
      r_letter_assign_object_coords(r_get_curr_object(), &box.min_x, clip6, l->dropshadow_uv_rect, minv,
                                    static_cast<int16_t>(wipe), lay.warp, cam);
    }
    r_close_object(r_get_curr_object());
  }
  free_outline_caches(l);
}

// ---- style-keyframed blocks ----

namespace {

// The rows must stay in the order of the part constants, fill, outline, dropshadow, since part
// indexes the table directly.
attribute_function style_map(int part, bool keyed) {
  static const attribute_function maps[3][2] = {{fill_interp_map, fill_interp_map_key},
                                                 {outline_interp_map, outline_interp_map_key},
                                                 {dropshadow_interp_map, dropshadow_interp_map_key}};
  return maps[part][keyed ? 1 : 0];
}

// uv, the style map, [transparency], alpha: the part's common tail.
void add_style_part(layout& lay, const prepared& p, int part, const surface_color& c, int16_t key_alpha,
                    const float* t, bool bevel, bool soft) {
  // Keying counts only for an image surface here; a constant or gradient surface with key_alpha
  // set is treated as unkeyed.
  const bool keyed = key_alpha && c.mode == kSurfaceImage;
  add_uv(lay, c, p.warp);
  lay.add(style_map(part, keyed), p.block);
  if (bevel) add_three(lay, linear_nxyz, nullptr, 1);
  float values[3] = {t[0], t[1], t[2]};
  // A soft shadow carries its fade in the transparency as well: v = 0.2 at alpha 0.5 becomes 1 -
  // 0.8 * 0.5 = 0.6. The entry is then needed even when the style's transparency is all zero,
  // hence the second test below.
  const bool faded_soft = soft && letter_alpha != 1.0f;
  if (faded_soft)
    for (float& v : values) v = 1 - (1 - v) * letter_alpha;
  if ((any_transparency(t) || faded_soft) && !keyed) add_transparency(lay, values, p.matte);
  if (bevel) lay.add(phong, letter_light_list);
  add_alpha(lay, keyed, t, letter_alpha);
}

}  // namespace

void letter_style_keyframe_render(letter* l, void*, camera* cam) {
  prepared p;
  if (!l || !prepare(l, cam, 0, false, &p) || !p.block) return;
  // The block's own attribute, whatever its switch.
  if (text_attribute* a = block_attribute(p.block)) p.attribute = a;
  const surface& s = p.attribute->surface;
  const float clip6[6] = {p.clip.min_x, p.clip.min_y, 0, p.clip.max_x, p.clip.max_y, 0};
  const text_block_services& blocks = text_blocks();
  // prepare may have built colours from the surface attribute; they are replaced with the ones
  // that follow the style keys.
  if (s.outline.color.mode != kSurfaceOff && p.outline_geometry.triangles) {
    std::free(l->outline_colors);
    l->outline_colors = nullptr;
    letter_get_style_keyframe_outline_colors(l, cam, 0);
  }
  if (s.fill.color.mode != kSurfaceOff) {
    // Must be set before add_style_part, which reads letter_alpha while it collects the entries.
    // The outline sets its own value in the same way further down.
    letter_alpha = blocks.text_block_fill_alpha(p.block);
    const int precedence = r_new_fore_precedence();
    layout lay;
    add_xyz(lay, precedence);
    add_style_part(lay, p, kPartFill, s.fill.color, s.fill.key_alpha, s.fill.transparency, false, false);
    if (open_object(precedence, lay)) {
      const character& face = p.warp ? l->adapted_character : p.geometry;
      if (face.triangles) kept_clipped_triangle_mesh(l, kept_fill_face, face.triangles, p.world, &p.clip);
      r_letter_assign_object_coords(r_get_curr_object(), &l->base.bounds.min_x, clip6, l->fill_uv_rect, p.inverse, 0,
                                    lay.warp, cam);
      r_close_object(r_get_curr_object());
    }
  }
  const outline_surface& out = s.outline;
  const character& band = p.outline_geometry;
  if (out.color.mode == kSurfaceOff || !band.vertices || !band.loops) return;
  letter_alpha = blocks.text_block_outline_alpha(p.block);
  const int precedence = r_new_fore_precedence();
  layout lay;
  add_xyz(lay, precedence);
  add_style_part(lay, p, kPartOutline, out.color, out.key_alpha, out.transparency, out.bevel != 0, false);
  if (open_object(precedence, lay)) {
    add_band(l, p, kept_band, p.world, nullptr, static_cast<const float*>(l->display_buffers[2]), precedence);
    const extent box = band_box(l, band);
    r_letter_assign_object_coords(r_get_curr_object(), &box.min_x, clip6, l->outline_uv_rect, p.inverse, 0,
                                  lay.warp, cam);
    r_close_object(r_get_curr_object());
    free_outline_caches(l);
  }
}

void letter_style_keyframe_dropshadow_render(letter* l, void*, camera* cam) {
  if (!l) return;
  text_block* b = letter_block(l);
  text_attribute* ba = b ? block_attribute(b) : nullptr;
  if (!ba || ba->surface.dropshadow.color.mode == kSurfaceOff) return;
  prepared p;
  if (!prepare(l, cam, 1, true, &p)) {
    free_outline_caches(l);
    return;
  }
  // Has to come after prepare, which writes attribute itself, and before shadow_matrix, which
  // reads the offset from it.
  p.attribute = ba;
  const dropshadow_surface& ds = ba->surface.dropshadow;
  matrix m;
  shadow_matrix(l, p, m);
  letter_alpha = text_blocks().text_block_dropshadow_alpha(b);
  const int precedence = r_new_fore_precedence();
  layout lay;
  add_xyz(lay, precedence);
  add_style_part(lay, p, kPartDropshadow, ds.color, ds.key_alpha, ds.transparency, false, ds.soft_shadow_on != 0);
  if (ds.soft_shadow_on) lay.add(soft_shadow);
  if (open_object(precedence, lay)) {
    const extent box = shadow_mesh(l, p, m, precedence, true);
    const float clip6[6] = {p.clip.min_x, p.clip.min_y, 0, p.clip.max_x, p.clip.max_y, 0};
    matrix minv;
    matrix_inv(m, minv);
    r_letter_assign_object_coords(r_get_curr_object(), &box.min_x, clip6, l->dropshadow_uv_rect, minv, 0, lay.warp,
                                  cam);
    r_close_object(r_get_curr_object());
  }
  free_outline_caches(l);
}

// ---- kMsgRender ----

namespace {

// Adapts warp_uv to the untyped record pointer that the interpolater hook passes; the function
// below does the same for the screen variant.
void warp_uv_sample(void* record, double x, double y, double* u, double* v) {
  warp_uv(static_cast<const warp_uv_record*>(record), x, y, u, v);
}
void warp_scr_uv_sample(void* record, double x, double y, double* u, double* v) {
  warp_scr_uv(static_cast<const warp_uv_record*>(record), x, y, u, v);
}

}  // namespace

// Handles the render message for one letter: installs the warp hooks, chooses the shadow or the
// fill and outline pass, and resets the warped outline state at the end. The result is 0 on every
// path.
int letter_render(object* self, void* sender, void* argument, void*) {
  letter* l = reinterpret_cast<letter*>(self);
  camera* cam = static_cast<camera*>(argument);
  if (!l || white_space(l->character_code)) return 0;
  if (inq_warp_mesh_on()) {
    r_set_uv_interpolater(warp_uv_sample);
    r_set_scr_uv_interpolater(warp_scr_uv_sample);
  }
  text_block* b = letter_block(l);
  const int sw = block_surface_switch(b);
  if (sw <= 0) letter_alpha = 1.0f;
  const bool shadows = text_blocks().inq_text_block_dropshadows_only() != 0;
  const int32_t assign = text_block_get_assign_vector();
  text_attribute* ba = b ? block_attribute(b) : nullptr;
  // With switch 2 each part chooses its own source: the switch is set to 2 for a part whose bit is
  // in the vector and to 1 otherwise. If only the fill is assigned, the fill renders under 2 and
  // the outline under 1, where the style keys can take over.
  if (assign && sw == 2 && ba) {
    auto set_switch = [&](int32_t value) { send_message(&b->base.base.header, kMsgBlockSetGlobalSurface, nullptr, &value); };
    surface& s = ba->surface;
    if (shadows) {
      set_switch((assign & kAssignDropshadow) ? 2 : 1);
      do_letter_dropshadow_render(l, sender, cam);
    } else {
      // Fill and outline need different switch values, so do_letter_render runs twice with the
      // other parts turned off in the block's attribute. The saved modes must go back afterwards,
      // because that attribute belongs to the block and not to this letter.
      const int32_t modes[3] = {s.fill.color.mode, s.outline.color.mode, s.dropshadow.color.mode};
      s.outline.color.mode = kSurfaceOff;
      s.dropshadow.color.mode = kSurfaceOff;
      set_switch((assign & kAssignFill) ? 2 : 1);
      do_letter_render(l, sender, cam);
      s.fill.color.mode = kSurfaceOff;
      s.outline.color.mode = modes[1];
      set_switch((assign & kAssignOutline) ? 2 : 1);
      do_letter_render(l, sender, cam);
      s.fill.color.mode = modes[0];
      s.outline.color.mode = modes[1];
      s.dropshadow.color.mode = modes[2];
    }
    // The sends above changed the block's global switch, so its original value is put back before
    // anything else reads it.
    set_switch(sw);
  } else if (shadows) {
    do_letter_dropshadow_render(l, sender, cam);
  } else {
    do_letter_render(l, sender, cam);
  }
  set_warped_outline_points(0);
  return 0;
}

}  // namespace orvane
