// Letters in the GL edit window. The inner shadow draw changes the
// attribute's surface and the letter's rectangles and buffers in place and
// puts them back before returning: nothing else reads them meanwhile.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/gl.h"
#include "letters/display.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "letters/letter_internal.h"
#include "letters/outline.h"
#include "letters/passes.h"
#include "letters/services.h"
#include "platform/gfx/gfx.h"
#include "scene/camera.h"
#include "text_style/surface.h"
#include "text_style/text_attribute.h"
#include "letters/text_block_record.h"
#include "warp/warp.h"

namespace orvane {

// Opacity factors the style-keyed draw passes to draw_fill and draw_band; the plain draw passes
// letter_alpha instead. shadow_pass puts the block's shadow alpha in both for its inner draw and
// reloads them afterwards.
float display_fill_alpha = 1.0f;
float display_outline_alpha = 1.0f;
// Which part's keys colour the fill; shadow_pass points both parts at kPartDropshadow while its
// inner draw runs.
int style_fill_part = kPartFill;
int style_outline_part = kPartOutline;

namespace {

constexpr int kHighlightValue = 135;

// Set while the inner draw of a shadow runs.
bool drawing_shadow = false;

virtual_device* device_of(camera* c) { return c ? c->view.device : nullptr; }

// A null setup makes this and end_setup do nothing. The inner shadow draw relies on that: it
// passes null and so stays in the viewport and projection the outer draw has set.
void begin_setup(camera* setup) {
  virtual_device* d = device_of(setup);
  if (!d) return;
  d->set_viewport(&setup->view);
  const float centre[3] = {setup->base.position.x, setup->base.position.y, setup->base.position.z};
  const float size[2] = {setup->window[kWindowWidth], setup->window[kWindowHeight]};
  d->set_projection(centre, size, setup->type);
}

void end_setup(camera* setup) {
  if (virtual_device* d = device_of(setup)) d->unset_viewport();
}

int colour_byte(float c) {
  // Clamped before the conversion: a colour far out of 0 .. 1 (or no number)
  // has no int.
  const double v = c * 255.0;
  // Negated so that a NaN, for which every comparison is false, also gives 0. In range the
  // fraction is dropped: 0.5 gives 127.5 and so 127.
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : static_cast<int>(v);
}

void set_rgb(virtual_device* d, const float* rgb) {
  if (d) {
    d->set_rgb_value(static_cast<uint16_t>(colour_byte(rgb[0])), static_cast<uint16_t>(colour_byte(rgb[1])),
                     static_cast<uint16_t>(colour_byte(rgb[2])));
  }
}

void set_transparency(float t, float alpha) { gl_set_transparency_value(1.0 - (1.0 - t) * alpha); }

// Both ends of the font's code range count as inside. A missing attribute or font, or a message
// that fails, gives false, and the callers then draw nothing.
bool in_font_range(text_attribute* a, uint8_t code) {
  if (!a || !a->font) return false;
  qel_font record = {};
  if (!send_message(&a->font->base.header, kMsgFontGetFont, nullptr, &record)) return false;
  return code >= record.first_code && code <= record.last_code;
}

void world_transform(letter* l, matrix m) { send_message(&l->base.header, kMsgGetWorldTransform, nullptr, m); }

void set_display_alphas(text_block* b) {
  display_fill_alpha = text_blocks().text_block_fill_alpha(b);
  display_outline_alpha = text_blocks().text_block_outline_alpha(b);
}

// The shadow's texture rectangles, from its own or the unit square: the
// band takes the whole, the face the part inside it, or the other way
// round for a band that lies inside the face.
void shadow_rects(const letter* l, float fill[6], float outline[6]) {
  float r[6] = {0, 0, 0, 1, 1, 0};
  if (l->dropshadow_uv_rect) std::memcpy(r, l->dropshadow_uv_rect, sizeof r);
  const float sx = l->outline_scale[0], sy = l->outline_scale[1];
  // Entries 0 and 1 hold one corner of the rectangle, 3 and 4 the opposite one; 2 and 5 are left
  // as they are.
  const float du = r[3] - r[0], dv = r[4] - r[1];
  // Pulled in by the whole amount, half from each side.
  auto pulled = [&](float* out, float pu, float pv) {
    std::memcpy(out, r, sizeof r);
    out[0] += pu / 2;
    out[3] -= pu / 2;
    out[1] += pv / 2;
    out[4] -= pv / 2;
  };
  // The x scale alone picks the case. With the unit square and a scale of 1.25 the face loses 1 -
  // 1 / 1.25 = 0.2 and runs from 0.1 to 0.9; with a scale of 0.8 the band loses 0.2 and gets those
  // same bounds.
  if (sx > 1.0f) {
    std::memcpy(outline, r, sizeof r);
    pulled(fill, du * (1 - 1 / sx), dv * (1 - 1 / sy));
  } else {
    std::memcpy(fill, r, sizeof r);
    pulled(outline, du * (1 - sx), dv * (1 - sy));
  }
}

void draw_fill(letter* l, const character& c, const surface& s, virtual_device* d, int16_t highlight, bool style,
               float alpha) {
  const fill_surface& f = s.fill;
  set_transparency(f.transparency[0], alpha);
  if (c.tmesh && c.draw_fn && l->character_code != kCarriageReturn && c.vertex_count > 0) {
    const int mode = f.color.mode;
    // A highlighted plain letter sends no colour of its own, so the draw value display_with set
    // stays in force, whatever the fill mode.
    if (!style && (highlight || mode == kSurfaceConstant)) {
      if (!highlight) set_rgb(d, f.color.constant);
      c.draw_fn(c.tmesh, c.tmesh_length, c.vertices, nullptr);
    } else if (style || mode == kSurfaceGradient || mode == kSurfaceImage) {
      float* buffer = letter_work_buffer(&l->display_buffers[0], &l->display_buffer_counts[0], c.vertex_count, 3);
      if (buffer) {
        vector* points = reinterpret_cast<vector*>(buffer);
        // The vertex positions go in and the interpolators work on them in place, giving the
        // colours draw_fn takes as its last argument. The copy keeps c.vertices intact for the
        // same call. Without a buffer the fill is skipped.
        std::memcpy(points, c.vertices, sizeof(vector) * c.vertex_count);
        if (style)
          text_blocks().letter_interpolate_style_keyframe_colors(points, c.vertex_count, letter_block(l),
                                                                 style_fill_part, l->fill_uv_rect);
        else if (mode == kSurfaceGradient)
          letter_interpolate_colors(points, c.vertex_count, f.color.corners, l->fill_uv_rect);
        else
          letter_interpolate_texture_colors(points, c.vertex_count, f.color.image_source.image, l->fill_uv_rect);
        c.draw_fn(c.tmesh, c.tmesh_length, c.vertices, buffer);
      }
    }
  }
  // Transparency is device state that outlasts this draw, so it goes back to 0 even when no face
  // was drawn.
  gl_set_transparency_value(0);
}

void draw_band(letter* l, const character& c, const surface& s, virtual_device* d, int16_t highlight, bool style,
               float alpha) {
  const outline_surface& o = s.outline;
  if (!style && o.color.mode == kSurfaceConstant && !o.bevel && !highlight) set_rgb(d, o.color.constant);
  set_transparency(o.transparency[0], alpha);
  const std::vector<loop_run> runs = character_loop_runs(c);
  int total = 0;
  for (const loop_run& r : runs) total += r.count;
  // The counts are in contour points, but each point has two entries in outline_points and four in
  // outline_colors: the indices below reach 2 * total - 1 and 4 * total - 1. Too few colours still
  // leave a band in the current colour; too few points leave none.
  if (d && total > 0 && l->outline_points && l->outline_point_count >= total) {
    const bool coloured = !highlight && (style || o.bevel || o.color.mode != kSurfaceConstant) &&
                          l->outline_colors && l->outline_color_count >= total;
    const vector* colours = reinterpret_cast<const vector*>(l->outline_colors);
    for (const loop_run& r : runs) {
      for (int k = 0; k < r.count; ++k) {
        // The modulo closes the loop: with start 4 and count 3 the last edge runs from vertex 6
        // back to 4.
        const int i = r.start + k, j = r.start + (k + 1) % r.count;
        // Goes round the quad: the edge from i to j on the face, then back along the band's other
        // side. Entry 2 * j belongs to the edge arriving at j and 2 * i + 1 to the edge leaving i,
        // so a corner can have a different band point for each of its edges.
        vector q[4] = {c.vertices[i], c.vertices[j], l->outline_points[2 * j], l->outline_points[2 * i + 1]};
        if (coloured && o.bevel) {
          // The bevel tilts the quad by moving its far side in z: a face at z 0 with thickness
          // -0.1 puts that side at 0.1.
          q[2].z = q[1].z - o.thickness;
          q[3].z = q[0].z - o.thickness;
        }
        if (coloured) {
          // Listed in the corner order of q. Of a point's four colours, 0 and 2 serve the edge
          // leaving it, 1 and 3 the edge arriving, with the face side first in each pair.
          const vector rgb[4] = {colours[4 * i], colours[4 * j + 1], colours[4 * j + 3], colours[4 * i + 2]};
          d->fill_polygon(&q[0].x, &rgb[0].x, 4);
        } else {
          d->fill_polygon(&q[0].x, nullptr, 4);
        }
      }
    }
  }
  gl_set_transparency_value(0);
}

// What the inner shadow draw changes in the surface and the letter.
struct shadow_state {
  // A field changed by shadow_pass needs a copy here and a line in its restoring part. The
  // rectangles are kept as pointers because the letter is pointed at other arrays, not written
  // through.
  surface_color fill_color, outline_color;
  float fill_transparency[3], outline_transparency[3];
  int16_t bevel;
  int32_t dropshadow_mode;
  float *fill_rect, *outline_rect;
};

// Swapping twice restores the start, so shadow_pass calls this before and after its inner draw.
// Each count moves with its buffer, because letter_work_buffer compares it to decide whether the
// buffer still fits.
void swap_buffers(letter* l) {
  std::swap(l->display_buffers[0], l->display_buffers[1]);
  std::swap(l->display_buffer_counts[0], l->display_buffer_counts[1]);
  std::swap(l->outline_colors, l->style_outline_colors);
  std::swap(l->outline_color_count, l->style_outline_color_count);
}

// Draws the shadow by dressing the face and band up as the shadow and running the normal display
// once more. The new values go in first, then the offset matrix, then the inner draw, and at the
// end all of it is undone.
void shadow_pass(letter* l, surface& s, camera* cam, bool style) {
  virtual_device* d = device_of(cam);
  shadow_state saved = {s.fill.color, s.outline.color, {}, {}, s.outline.bevel, s.dropshadow.color.mode,
                        l->fill_uv_rect, l->outline_uv_rect};
  std::memcpy(saved.fill_transparency, s.fill.transparency, sizeof saved.fill_transparency);
  std::memcpy(saved.outline_transparency, s.outline.transparency, sizeof saved.outline_transparency);

  float fill_rect[6], outline_rect[6];
  if (s.outline.color.mode == kSurfaceOff) {
    l->fill_uv_rect = l->dropshadow_uv_rect;
  } else {
    shadow_rects(l, fill_rect, outline_rect);
    // These point at arrays local to this function, so the old pointers must be back before it
    // returns.
    l->fill_uv_rect = fill_rect;
    l->outline_uv_rect = outline_rect;
  }

  std::memcpy(s.fill.transparency, s.dropshadow.transparency, sizeof s.fill.transparency);
  std::memcpy(s.outline.transparency, s.dropshadow.transparency, sizeof s.outline.transparency);
  // The shadow draws into its own buffers; the letter's wait behind them.
  swap_buffers(l);
  s.fill.color = s.dropshadow.color;
  s.outline.bevel = 0;
  if (s.outline.color.mode != kSurfaceOff) s.outline.color = s.dropshadow.color;
  // Must follow the copies above, or the face and band would take over the mode Off and vanish. It
  // also ends the recursion: the inner display_with finds no shadow to draw.
  s.dropshadow.color.mode = kSurfaceOff;

  if (d) {
    // The inner draw multiplies the letter's world transform inside this one, so the offset is
    // along world axes and does not turn or scale with the letter.
    d->push_matrix();
    matrix m;
    translate_matrix(m, s.dropshadow.offset[0], s.dropshadow.offset[1], s.dropshadow.offset[2]);
    d->mult_matrix(m);
  }
  drawing_shadow = true;
  if (style) {
    text_block* b = letter_block(l);
    display_fill_alpha = display_outline_alpha = text_blocks().text_block_dropshadow_alpha(b);
    style_fill_part = style_outline_part = kPartDropshadow;
    // Called directly rather than through display, which would reload the fill and outline alphas
    // over the shadow's.
    letter_style_keyframe_display(l, nullptr, cam, 0);
    style_fill_part = kPartFill;
    style_outline_part = kPartOutline;
    set_display_alphas(b);
  } else {
    letter_display(l, nullptr, cam, 0);
  }
  drawing_shadow = false;
  if (d) d->pop_matrix();

  s.fill.color = saved.fill_color;
  s.outline.color = saved.outline_color;
  std::memcpy(s.fill.transparency, saved.fill_transparency, sizeof s.fill.transparency);
  std::memcpy(s.outline.transparency, saved.outline_transparency, sizeof s.outline.transparency);
  s.outline.bevel = saved.bevel;
  s.dropshadow.color.mode = saved.dropshadow_mode;
  l->fill_uv_rect = saved.fill_rect;
  l->outline_uv_rect = saved.outline_rect;
  swap_buffers(l);
}

// Steps shared by the plain and the style-keyed display once the attribute
// is known. Returns after the shadow when only shadows are drawn.
void display_with(letter* l, text_attribute* a, camera* setup, camera* cam, int16_t highlight, bool style,
                  bool shadow_only) {
  surface& s = a->surface;
  virtual_device* d = device_of(cam);
  begin_setup(setup);
  // Without a setup camera no highlight value is set, and the caller's current colour is used.
  if (highlight && setup && d) d->set_draw_value(kHighlightValue);

  if (s.outline.color.mode != kSurfaceOff) {
    // Points and colours must be ready before the shadow pass and draw_band read them. The inner
    // shadow draw comes through here too and then fills the swapped colour buffers from the
    // shadow's surface.
    letter_get_outline_points(l);
    if (style)
      letter_get_style_keyframe_outline_colors(l, cam, 255);
    else if (s.outline.bevel || s.outline.color.mode != kSurfaceConstant)
      letter_get_outline_colors(l, cam, 255);
  }

  const int pass = text_blocks().inq_text_block_display_dropshadows();
  // Reads cam without a test: both callers return earlier when it is null. Highlighting never
  // draws a shadow, so the inner draw can always pass a highlight of 0.
  if (s.dropshadow.color.mode != kSurfaceOff && pass != -1 && !highlight && cam->type != 1)
    shadow_pass(l, s, cam, style);
  // The block's shadow sweep records shadows only, also of letters without
  // one: their fill and band come with the letter sweep.
  if (pass == 1 && !drawing_shadow) shadow_only = true;
  // In the block's shadow sweep the outer draw stops here, while the inner one goes on to draw the
  // face and band that make up the shadow.
  if (shadow_only) {
    end_setup(setup);
    return;
  }

  if (d) {
    d->push_matrix();
    matrix m;
    world_transform(l, m);
    d->mult_matrix(m);
  }
  character c = {};
  if (letter_get_character(l, &c)) {
    // The face goes before the band. A style-keyed draw uses the block's part alphas, which
    // shadow_pass may have replaced, and a plain one uses letter_alpha.
    if (s.fill.color.mode != kSurfaceOff)
      draw_fill(l, c, s, d, highlight, style, style ? display_fill_alpha : letter_alpha);
    if (s.outline.color.mode != kSurfaceOff && c.vertices && c.loops)
      draw_band(l, c, s, d, highlight, style, style ? display_outline_alpha : letter_alpha);
  }
  if (d) d->pop_matrix();
  end_setup(setup);
}

// Only a switch of exactly 1 lets the keys in. letter_draw uses this, setting 2 for the parts that
// must come from the block's attribute.
bool style_keyed(text_block* b) {
  return b && block_surface_switch(b) == 1 && text_blocks().text_block_has_style_keyframe_list(b);
}

// The attribute to draw with, or null when nothing is to be drawn.
text_attribute* display_attribute(letter* l, camera* cam) {
  text_attribute* a = letter_own_attribute(l);
  // The range test uses the letter's own font even when the block's attribute is returned below,
  // since the block replaces the surface and not the characters.
  if (!in_font_range(a, l->character_code) || !cam) return nullptr;
  text_block* b = letter_block(l);
  if (block_surface_switch(b) > 0 && block_attribute(b)) a = block_attribute(b);
  return a;
}

void display(letter* l, camera* setup, camera* cam, int16_t highlight, bool shadow_only) {
  if (!l) return;
  text_block* b = letter_block(l);
  if (style_keyed(b)) {
    // Must come before the style draw, which reads these alphas but does not load them.
    set_display_alphas(b);
    letter_style_keyframe_display(l, setup, cam, highlight);
    return;
  }
  if (text_attribute* a = display_attribute(l, cam)) display_with(l, a, setup, cam, highlight, false, shadow_only);
}

struct window_box {
  float x0, y0, x1, y1;
};

// One point of a warped wire outline, when it falls inside the mesh.
void warped_vertex(const vector& p, const matrix world, const window_box& box) {
  vector w;
  matrix_multiply_vector(world, &p, &w);
  // A window without width or height gives -1, which the range test below rejects. With x from -2
  // to 2, a point at x 1 gives 3 / 4 = 0.75.
  const float u = box.x1 != box.x0 ? (w.x - box.x0) / (box.x1 - box.x0) : -1.0f;
  const float v = box.y1 != box.y0 ? (w.y - box.y0) / (box.y1 - box.y0) : -1.0f;
  // Written as a negated test so that a NaN is rejected as well.
  if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1)) return;
  vector at = {0, 0, 0};
  warp_mesh_get_point2d(u, v, &at);
  // The mesh supplies x and y only; the depth stays that of the unwarped world point.
  const float xyz[3] = {at.x, at.y, w.z};
  gfx::v3f(xyz);
}

}  // namespace

void letter_display(letter* l, camera* setup, camera* cam, int16_t highlight) {
  display(l, setup, cam, highlight, false);
}

void letter_dropshadow_display(letter* l, camera* setup, camera* cam, int16_t highlight) {
  if (text_blocks().inq_text_block_display_dropshadows() == -1) return;
  display(l, setup, cam, highlight, true);
}

// Takes the surface from the block's attribute and only the font range from the letter's own.
// Callers set display_fill_alpha and display_outline_alpha beforehand.
void letter_style_keyframe_display(letter* l, camera* setup, camera* cam, int16_t highlight) {
  if (!l) return;
  text_block* b = letter_block(l);
  if (!in_font_range(letter_own_attribute(l), l->character_code) || !cam) return;
  text_attribute* a = block_attribute(b);
  if (!a) return;
  display_with(l, a, setup, cam, highlight, true, false);
}

void letter_outline_draw(letter* l, camera* setup, camera* cam, int16_t highlight) {
  if (!l) return;
  text_attribute* own = static_cast<text_attribute*>(l->base.attributes);
  if (!in_font_range(own, l->character_code)) return;
  character c = {};
  // A letter with its own outline uses it instead of asking the font; its code must still lie in
  // the font's range.
  if (l->external_character) {
    c = *l->external_character;
  } else {
    font_char_request request = {};
    request.code = l->character_code;
    if (!send_message(&own->font->base.header, kMsgFontGetChar, nullptr, &request)) return;
    c = request.record;
  }
  if (!c.vertices || !c.loops) return;
  const std::vector<loop_run> runs = character_loop_runs(c);

  virtual_device* d = device_of(cam);
  static const float white[3] = {1, 1, 1};
  if (!setup) {
    if (!highlight) set_rgb(d, white);
  } else {
    begin_setup(setup);
    if (d) {
      if (highlight)
        d->set_draw_value(kHighlightValue);
      else
        set_rgb(d, white);
    }
  }

  matrix world;
  world_transform(l, world);
  // Without a warp the matrix stack places the points. With one, warped_vertex applies the world
  // transform itself, so no matrix is pushed, or it would act twice.
  if (!inq_warp_mesh_on()) {
    if (d) {
      d->push_matrix();
      d->mult_matrix(world);
    }
    for (const loop_run& r : runs) {
      gfx::bgnclosedline();
      for (int k = 0; k < r.count; ++k) gfx::v3f(&c.vertices[r.start + k].x);
      gfx::endclosedline();
    }
    if (d) d->pop_matrix();
  } else if (cam) {
    float window[6] = {};
    vector position = {};
    send_message(&cam->base.header, kMsgCameraGetWindow, nullptr, window);
    send_message(&cam->base.header, kMsgGetPosition, nullptr, &position);
    const window_box box = {position.x - window[kWindowWidth] / 2, position.y - window[kWindowHeight] / 2,
                            position.x + window[kWindowWidth] / 2, position.y + window[kWindowHeight] / 2};
    for (const loop_run& r : runs) {
      gfx::bgnclosedline();
      const vector* v = c.vertices + r.start;
      warped_vertex(v[0], world, box);
      for (int k = 1; k < r.count; ++k) {
        // A midpoint goes into the edge so that a straight side can bend with the mesh: a loop of
        // 4 points sends up to 4 + 3 = 7 vertices.
        const vector mid = {(v[k - 1].x + v[k].x) / 2, (v[k - 1].y + v[k].y) / 2, (v[k - 1].z + v[k].z) / 2};
        warped_vertex(mid, world, box);
        warped_vertex(v[k], world, box);
      }
      gfx::endclosedline();
    }
  }
  end_setup(setup);
}

void letter_draw(letter* l, camera* setup, camera* cam) {
  if (!l) return;
  if (fast_letters) {
    letter_outline_draw(l, setup, cam, 0);
    return;
  }
  text_block* b = letter_block(l);
  const int sw = block_surface_switch(b);
  // letter_alpha keeps its last value between letters, so it is reset here for letters the block's
  // surface does not govern.
  if (sw < 1) letter_alpha = 1.0f;
  const int32_t assign = text_block_get_assign_vector();
  text_attribute* a = block_attribute(b);
  // Past this test the block is not null, because block_surface_switch gives 0 for a null one;
  // set_switch depends on that.
  if (!assign || sw != 2 || !a) {
    letter_display(l, setup, cam, 0);
    return;
  }
  // A surface being applied to whole blocks: each part alone, the assigned
  // ones from the block's attribute, the others from its keys if it has any.
  surface& s = a->surface;
  const int32_t fill = s.fill.color.mode, outline = s.outline.color.mode, shadow = s.dropshadow.color.mode;
  auto set_switch = [&](int32_t bit) {
    // If only the fill is assigned, the fill is drawn with switch 2, and the shadow and outline
    // with 1, where style_keyed can choose the keys.
    int32_t value = (assign & bit) ? 2 : 1;
    send_message(&b->base.base.header, kMsgBlockSetGlobalSurface, nullptr, &value);
  };
  set_switch(kAssignDropshadow);
  letter_dropshadow_display(l, setup, cam, 0);
  set_switch(kAssignFill);
  // The shadow has been drawn by now; turning it and the outline off leaves the face alone in this
  // draw. The next one swaps face for band.
  s.outline.color.mode = s.dropshadow.color.mode = kSurfaceOff;
  letter_display(l, setup, cam, 0);
  set_switch(kAssignOutline);
  s.fill.color.mode = kSurfaceOff;
  s.outline.color.mode = outline;
  letter_display(l, setup, cam, 0);
  // The attribute belongs to the block and outlives this draw, so all three modes and then the
  // switch return to what they were.
  s.fill.color.mode = fill;
  s.outline.color.mode = outline;
  s.dropshadow.color.mode = shadow;
  int32_t value = sw;
  send_message(&b->base.base.header, kMsgBlockSetGlobalSurface, nullptr, &value);
}

void letter_hilite(letter* l, camera* setup, camera* cam) {
  // The wire outline stands in for the filled letter here. The tests in this file only ask whether
  // the highlight is non-zero.
  if (gl_get_draw_mode() || fast_letters) {
    letter_outline_draw(l, setup, cam, 255);
  } else {
    letter_display(l, setup, cam, 255);
    gl_z_clear();
  }
}

// The message's sender carries the setup camera and its argument the viewing camera;
// letter_hilite_message reads them the same way.
int letter_draw_message(object* self, void* sender, void* argument, void*) {
  letter_draw(reinterpret_cast<letter*>(self), static_cast<camera*>(sender), static_cast<camera*>(argument));
  return 0;
}

int letter_hilite_message(object* self, void* sender, void* argument, void*) {
  letter_hilite(reinterpret_cast<letter*>(self), static_cast<camera*>(sender), static_cast<camera*>(argument));
  return 0;
}

}  // namespace orvane
