/*
 * Computes the band around a letter's outline, two offset points per vertex, and colours flat
 * geometry from corner colours or an image. The point getters choose the character, check its loop
 * array, size the letter's point array, then either copy points kept from an earlier call or
 * offset each vertex afresh. Results stay on the letter, where outline_points and outline_scale
 * are refreshed together. A global flag selects the warped character, so it must be set before
 * points are requested. The colour functions turn positions into u and v across a box and blend
 * there.
 */
#include "letters/outline.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "geometry/flatten.h"
#include "image/image.h"
#include "letters/font_object.h"
#include "letters/kept_offsets.h"
#include "letters/letter.h"
#include "letters/warp_uv.h"
#include "scene/camera.h"
#include "scene/render_bag.h"
#include "text_style/text_attribute.h"

namespace orvane {

// Both point getters read this, so the flag, not the function called, decides which character is
// used. It applies to all letters and keeps its value between calls.
int warped_outline_points = 0;

namespace {

struct loop_run {
  int start;
  int count;
};

// The runs of a well-formed loop array, -1 n -3 per loop and -4 at the end,
// over the vertex array; false for anything else.
bool loop_runs(const character& c, loop_run* runs, int capacity, int* run_count) {
  // With runs null this only validates and counts, so callers run it once for the size and again
  // to fill. The loops -1 4 -3 -1 3 -3 -4 give the runs {0, 4} and {4, 3}. run_count is written
  // only on success.
  if (!c.loops || !c.vertices) return false;
  int index = 0, n_runs = 0;
  for (int i = 0;;) {
    if (i >= c.loop_length) return false;
    const int16_t e = c.loops[i];
    if (e == loops_done) break;
    if (e != loop_begin || i + 2 >= c.loop_length || c.loops[i + 2] != loop_end) return false;
    const int n = c.loops[i + 1];
    // Empty loops are refused, which also keeps the modulo by n in the neighbour search defined.
    if (n < 1 || index + n > c.vertex_count) return false;
    if (runs) {
      if (n_runs >= capacity) return false;
      runs[n_runs] = {index, n};
    }
    ++n_runs;
    index += n;
    i += 3;
  }
  *run_count = n_runs;
  return true;
}

int point_total(const character& c) {
  int n_runs = 0;
  if (!loop_runs(c, nullptr, 0, &n_runs)) return 0;
  loop_run* runs = static_cast<loop_run*>(std::malloc(sizeof(loop_run) * (n_runs ? n_runs : 1)));
  if (!runs) return 0;
  int total = 0;
  if (loop_runs(c, runs, n_runs, &n_runs))
    for (int k = 0; k < n_runs; ++k) total += runs[k].count;
  std::free(runs);
  return total;
}

bool same_xy(const vector& a, const vector& b) { return a.x == b.x && a.y == b.y; }

vector unit_2d(const vector& from, const vector& to) {
  vector d = {to.x - from.x, to.y - from.y, 0.0f};
  vector_normalize(&d);
  return d;
}

text_attribute* attribute_of(letter* l) {
  void* a = nullptr;
  send_message(&l->base.header, kMsgGetAttributes, nullptr, &a);
  return static_cast<text_attribute*>(a);
}

// The letter's frame length of a world vector along x.
float length_in_letter_frame(letter* l, float length) {
  // The vector's end and the origin both go through the inverse; subtracting them cancels the
  // translation. If the letter is scaled by 2, a length of 3 comes back as 1.5.
  matrix local, inverse;
  send_message(&l->base.header, kMsgGetTransform, nullptr, local);
  matrix_inv(local, inverse);
  const vector v = {length, 0.0f, 0.0f};
  vector a, b;
  matrix_multiply_vector(inverse, &v, &a);
  matrix_multiply_vector(inverse, &origin, &b);
  vector d;
  vector_subtract(&a, &b, &d);
  return vector_length(&d);
}

// At u = 0.5, v = 1 the result is the mean of c0 and c1. Neither u nor v is clamped, so values
// outside 0 to 1 extrapolate.
void bilinear(const float* c, float u, float v, vector* out) {
  float colour[3];
  for (int k = 0; k < 3; ++k) {
    const float left = c[6 + k] + (c[0 + k] - c[6 + k]) * v;
    const float right = c[9 + k] + (c[3 + k] - c[9 + k]) * v;
    colour[k] = left + (right - left) * u;
  }
  *out = {colour[0], colour[1], colour[2]};
}

struct range2d {
  float min_x, min_y, max_x, max_y;
};

// False also for points without width or height, because point_uv divides by both; callers must
// stop on false.
bool points_range(const vector* points, int count, range2d* r) {
  if (!points || count <= 0) return false;
  *r = {points[0].x, points[0].y, points[0].x, points[0].y};
  for (int i = 1; i < count; ++i) {
    r->min_x = std::fmin(r->min_x, points[i].x);
    r->min_y = std::fmin(r->min_y, points[i].y);
    r->max_x = std::fmax(r->max_x, points[i].x);
    r->max_y = std::fmax(r->max_y, points[i].y);
  }
  return r->max_x - r->min_x != 0.0f && r->max_y - r->min_y != 0.0f;
}

// rect entries 0 and 1 are the low corner, 3 and 4 the high one. Halfway across the range, with
// rect running from 0.2 to 0.6 in x, u is 0.4.
void point_uv(const vector& p, const range2d& r, const float* rect, float* u, float* v) {
  *u = (p.x - r.min_x) / (r.max_x - r.min_x);
  *v = (p.y - r.min_y) / (r.max_y - r.min_y);
  if (rect) {
    *u = rect[0] + *u * (rect[3] - rect[0]);
    *v = rect[1] + *v * (rect[4] - rect[1]);
  }
}

// The letter owns the returned array: later calls overwrite it, or free it when the vertex count
// changes, so callers must not free it. Vertex i has entries 2i and 2i + 1.
vector* build_outline_points(letter* l, int warped) {
  text_attribute* a = attribute_of(l);
  if (!a || !a->font) return nullptr;
  qel_font f = {};
  if (!send_message(&a->font->base.header, kMsgFontGetFont, nullptr, &f)) return nullptr;
  // This test comes before the choice of character, so a warped or external one also needs a code
  // within the font's range.
  const int16_t code = l->character_code;
  if (code < f.first_code || code > f.last_code) return nullptr;
  character c = {};
  if (warped)
    c = l->warped_character;
  else if (l->external_character)
    c = *l->external_character;
  else {
    font_char_request request = {};
    request.code = l->character_code;
    if (!send_message(&a->font->base.header, kMsgFontGetChar, nullptr, &request)) return nullptr;
    c = request.record;
  }
  int n_runs = 0;
  if (!loop_runs(c, nullptr, 0, &n_runs)) return nullptr;
  loop_run* runs = static_cast<loop_run*>(std::malloc(sizeof(loop_run) * (n_runs ? n_runs : 1)));
  if (!runs) return nullptr;
  loop_runs(c, runs, n_runs, &n_runs);
  int total = 0;
  for (int k = 0; k < n_runs; ++k) total += runs[k].count;

  text_attribute* surface_attribute = nullptr;
  letter_get_surface_attribute(l, &surface_attribute);
  if (!surface_attribute) surface_attribute = a;

  // An array sized for another vertex count would be overrun or half used.
  if (l->outline_points && l->outline_point_count != total) {
    std::free(l->outline_points);
    l->outline_points = nullptr;
  }
  if (!l->outline_points) {
    l->outline_points = static_cast<vector*>(std::calloc(2 * static_cast<size_t>(total ? total : 1), sizeof(vector)));
    if (!l->outline_points) {
      std::free(runs);
      return nullptr;
    }
    l->outline_point_count = total;
  }

  const float thickness = surface_attribute->surface.outline.thickness;
  double d = length_in_letter_frame(l, thickness);
  // The measured length has no sign, but the sign of d picks the side of the edge, so it is put
  // back here.
  if (thickness < 0) d = -d;

  // The shadow pass and the fill pass, and the passes of frames in which
  // the letter keeps its flattening and size, make the same points.
  // Scratch of the letter walk, on the program thread.
  static std::vector<uint32_t> key;
  // The key covers what the points depend on: the exact bits of d, the vertices and the loops. Any
  // new input to the offsetting must join it, or stale points would be copied.
  uint32_t words[2];
  std::memcpy(words, &d, sizeof d);
  kept_offsets_key(key, words, 2, c.vertices, total, c.loops, c.loop_length);
  // Kept data is six floats per vertex, then the two scales. The size test below keeps the copy
  // within outline_points.
  const size_t floats = 6 * static_cast<size_t>(total);
  if (const std::vector<float>* kept = find_kept_offsets(l, kept_band_points, key);
      kept && kept->size() == floats + 2) {
    std::memcpy(l->outline_points, kept->data(), floats * sizeof(float));
    l->outline_scale[0] = (*kept)[floats];
    l->outline_scale[1] = (*kept)[floats + 1];
    std::free(runs);
    return l->outline_points;
  }

  // The limits start inverted so the first vertex replaces them. Without vertices the extents stay
  // negative and both scales become 1.
  range2d vertices = {1.7e38f, 1.7e38f, -2.9e37f, -2.9e37f};
  range2d band = vertices;
  auto grow = [](range2d& r, const vector& p) {
    r.min_x = std::fmin(r.min_x, p.x);
    r.min_y = std::fmin(r.min_y, p.y);
    r.max_x = std::fmax(r.max_x, p.x);
    r.max_y = std::fmax(r.max_y, p.y);
  };
  for (int k = 0; k < n_runs; ++k) {
    const vector* loop = c.vertices + runs[k].start;
    const int n = runs[k].count;
    for (int i = 0; i < n; ++i) {
      const vector& cur = loop[i];
      // The nearest neighbours that differ from the vertex: a repeated point
      // (a closing point equal to the first) has no direction of its own.
      int back = (i + n - 1) % n, ahead = (i + 1) % n;
      // In a five-point square whose last point repeats the first, vertex 0 starts with back = 4,
      // finds it equal and moves to 3. The step limit ends the search when all points coincide.
      for (int step = 1; step < n && same_xy(loop[back], cur); ++step) back = (i + n - 1 - step) % n;
      for (int step = 1; step < n && same_xy(loop[ahead], cur); ++step) ahead = (i + 1 + step) % n;
      vector* out = l->outline_points + 2 * (runs[k].start + i);
      outline_offset_points(&loop[back], &cur, &loop[ahead], d, &out[0], &out[1]);
      grow(vertices, cur);
      grow(band, out[0]);
      grow(band, out[1]);
    }
  }
  std::free(runs);
  // An axis without extent cannot be enlarged by a factor.
  const float vw = vertices.max_x - vertices.min_x, vh = vertices.max_y - vertices.min_y;
  // For a clockwise square of side 10 and d = 1, the band is 12 wide, so the factor is 1.2.
  l->outline_scale[0] = vw > 0.0f ? (band.max_x - band.min_x) / vw : 1.0f;
  l->outline_scale[1] = vh > 0.0f ? (band.max_y - band.min_y) / vh : 1.0f;
  // Scratch of the letter walk, on the program thread.
  static std::vector<float> made;
  made.assign(&l->outline_points->x, &l->outline_points->x + floats);
  made.push_back(l->outline_scale[0]);
  made.push_back(l->outline_scale[1]);
  keep_offsets(l, kept_band_points, key, made.data(), made.size());
  return l->outline_points;
}

}  // namespace

void set_warped_outline_points(int flag) { warped_outline_points = flag; }

// p1 and p2 are equal where one mitred point serves; otherwise p1 follows the incoming edge and p2
// the outgoing one. With edges (1, 0) then (0, 1), cur (10, 0) and d = 1, the cosine is 0.707, k
// is 1.414 and both points are (9, 1), one unit from each edge.
double outline_offset_points(const vector* prev, const vector* cur, const vector* next, double d, vector* p1,
                             vector* p2) {
  vector a = unit_2d(*prev, *cur);
  vector b = unit_2d(*cur, *next);
  const bool a_zero = a.x == 0.0f && a.y == 0.0f;
  const bool b_zero = b.x == 0.0f && b.y == 0.0f;
  if (a_zero && b_zero) {
    *p1 = *p2 = *cur;
    return 1.0;
  }
  if (a_zero) a = b;
  if (b_zero) b = a;
  vector c;
  vector_cross(&a, &b, &c);
  // After this flip, c.z > 0 means the band lies on the outside of the turn, for either sign of d.
  // The outside is mitred even at sharp corners; the inside only for turns up to 90 degrees, where
  // ab >= 0.
  if (d > 0) c.z = -c.z;
  const float ab = vector_dot(&a, &b);
  if (c.z > 0 || ab >= 0) {
    vector h;
    vector_add(&a, &b, &h);
    vector_normalize(&h);
    const float ah = vector_dot(&a, &h);
    // Near a full reversal the edges almost cancel and ah approaches zero, so dividing by it would
    // blow up; the two-point case takes over.
    if (ah > 1e-12f) {
      const double k = d / ah;
      *p1 = {static_cast<float>(cur->x - h.y * k), static_cast<float>(cur->y + h.x * k), cur->z};
      *p2 = *p1;
      return ah;
    }
  }
  *p1 = {static_cast<float>(cur->x - a.y * d), static_cast<float>(cur->y + a.x * d), cur->z};
  *p2 = {static_cast<float>(cur->x - b.y * d), static_cast<float>(cur->y + b.x * d), cur->z};
  return ab;
}

vector* letter_get_outline_points(letter* l) { return l ? build_outline_points(l, warped_outline_points) : nullptr; }

vector* letter_get_warped_outline_points(letter* l) {
  return l ? build_outline_points(l, warped_outline_points) : nullptr;
}

// The flag goes on whatever the result, so points requested afterwards come from the warped
// character until it is cleared.
int adapt_outline_unloaded_letter(character* c, float tolerance, const float* to_clip, const float* back,
                                  const extent* rect) {
  const int result = adapt_outline_unloaded_character(c, tolerance, to_clip, back, rect);
  warped_outline_points = 1;
  return result;
}

int letter_num_points(letter* l) {
  if (!l) return 0;
  character c = {};
  if (!letter_get_character(l, &c)) return 0;
  return point_total(c);
}

void letter_get_normals(const vector* prev, const vector* cur, const vector* next, double angle, double threshold,
                        vector out[2]) {
  const vector a = unit_2d(*prev, *cur);
  const vector b = unit_2d(*cur, *next);
  // threshold is compared with the cosine of the turn. Gentler turns share one normal; sharper
  // ones keep two, out[0] for the outgoing edge and out[1] for the incoming.
  if (vector_dot(&a, &b) > threshold) {
    vector_add(&a, &b, &out[0]);
    out[1] = out[0];
  } else {
    out[0] = b;
    out[1] = a;
  }
  const float s = static_cast<float>(std::sin(angle)), co = static_cast<float>(std::cos(angle));
  for (int k = 0; k < 2; ++k) {
    // The summed edges are not of unit length, so the normal is normalised before the tilt is
    // applied. Angle 0 gives (0, 0, 1); edge (1, 0) at a quarter turn gives about (0, -1, 0).
    vector n = {out[k].y, -out[k].x, 0.0f};
    vector_normalize(&n);
    n = {n.x * s, n.y * s, co};
    vector_normalize(&n);
    out[k] = n;
  }
}

void letter_interpolate_colors(vector* points, int count, const float* corners, const float* rect) {
  range2d r;
  // The range is measured before the loop because each position is then overwritten by its colour.
  if (!corners || !points_range(points, count, &r)) return;
  for (int i = 0; i < count; ++i) {
    float u, v;
    point_uv(points[i], r, rect, &u, &v);
    bilinear(corners, u, v, &points[i]);
  }
}

void letter_interpolate_texture_colors(vector* points, int count, ImageObject* image, const float* rect) {
  ChannelObject* channel = getImageChannel(image, kSubtypeRGBA);
  range2d r;
  if (!channel || !points_range(points, count, &r)) return;
  for (int i = 0; i < count; ++i) {
    float u, v;
    point_uv(points[i], r, rect, &u, &v);
    double abgr[4] = {};
    if (!channel->methods->GetNormalized(channel, u, v, abgr)) continue;
    // Samples arrive as alpha, blue, green, red; reversing them puts red in x, and alpha is
    // dropped.
    points[i] = {static_cast<float>(abgr[3]), static_cast<float>(abgr[2]), static_cast<float>(abgr[1])};
  }
}

void r_letter_interpolate_colors(r_object* object, const float* corners, const float* ext, const float* rect,
                                 const float* uv, const float* m, int whole, warp_uv_record* warp,
                                 camera* cam) {
  if (!object || !object->vertices || !corners) return;
  const int stride = object->floats_per_vertex;
  const int count = object->vertex_count;
  // Whole mode compares untransformed positions with rect and ignores ext, uv, m and warp.
  if (whole) {
    if (!rect) return;
    const float w = rect[3] - rect[0], h = rect[4] - rect[1];
    if (w == 0.0f || h == 0.0f) return;
    for (int i = 0; i < count; ++i) {
      const float* vtx = object->vertices + i * stride;
      vector colour;
      bilinear(corners, (vtx[0] - rect[0]) / w, (vtx[1] - rect[1]) / h, &colour);
      r_vertex_set_rgb(object, i * stride, colour.x, colour.y, colour.z);
    }
    return;
  }
  const float umin = uv ? uv[0] : 0.0f, vmin = uv ? uv[1] : 0.0f;
  const float umax = uv ? uv[3] : 1.0f, vmax = uv ? uv[4] : 1.0f;
  if (!ext) return;
  const float w = ext[3] - ext[0], h = ext[4] - ext[1];
  if (w == 0.0f || h == 0.0f) return;
  if (!warp && !m) return;
  if (warp) begin_warp_uv_record(warp, m, umin, vmin, umax, vmax, cam);
  for (int i = 0; i < count; ++i) {
    const float* vtx = object->vertices + i * stride;
    vector p = {vtx[0], vtx[1], 0.0f};
    if (m) matrix_multiply_vector(m, &p, &p);
    // A point a quarter of the way across ext, with u running from 0.2 to 0.6, gets 0.2 + 0.25 *
    // 0.4 = 0.3.
    const float u = umin + (p.x - ext[0]) / w * (umax - umin);
    const float v = vmin + (p.y - ext[1]) / h * (vmax - vmin);
    // With a warp record the vertices receive coordinates instead of colours; corners is not
    // sampled, though it must still be non-null.
    if (warp) {
      r_vertex_set_uv(object, i * stride, u, v);
    } else {
      vector colour;
      bilinear(corners, u, v, &colour);
      r_vertex_set_rgb(object, i * stride, colour.x, colour.y, colour.z);
    }
  }
  if (warp) {
    warp->scr_ext[0] = ext[0];
    warp->scr_ext[1] = ext[1];
    warp->scr_ext[2] = ext[3];
    warp->scr_ext[3] = ext[4];
  }
}

}  // namespace orvane
