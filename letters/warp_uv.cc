/*
 * Gives the vertices of letter objects their texture coordinates and, for warped letters, finds
 * the coordinate again from an output pixel. While objects are built, a uv is written per vertex
 * and a record may keep the matrix, box and uv rectangle behind it. While sampling, the warp image
 * turns the pixel into its unwarped position, the camera window turns that into a view plane
 * point, and the record repeats the box-to-uv mapping. The records share one camera window, so the
 * last camera assigned applies to them all.
 */
#include "letters/warp_uv.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/dynamic_array.h"
#include "geometry/font.h"
#include "image/channel_views.h"
#include "image/image.h"
#include "letters/letter.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "scene/camera.h"
#include "scene/render_bag.h"

namespace orvane {

// Holds pointers to separately allocated records; num_warp_uvs is the number of slots in use and
// the next index to write.
void** warp_uv_list = nullptr;
int num_warp_uvs = 0;
float warp_camera_extent[6] = {};

namespace {

constexpr int kDumpCapacity = 20;
// Copies by value, so they outlast destroy_warp_uvs. Nothing resets the count, so the limit of 20
// holds for the whole run.
warp_uv_record dumped[kDumpCapacity];
int dumped_count = 0;

// The window is centred on the camera: position (10, 5) with width 8 and height 6 gives x 6 to 14
// and y 2 to 8. A null camera keeps the window of the previous call.
void set_camera_extent(camera* cam) {
  if (!cam) return;
  vector p = {};
  send_message(&cam->base.header, kMsgGetPosition, nullptr, &p);
  float window[6] = {};
  send_message(&cam->base.header, kMsgCameraGetWindow, nullptr, window);
  warp_camera_extent[0] = p.x - window[kWindowWidth] / 2;
  warp_camera_extent[1] = p.y - window[kWindowHeight] / 2;
  warp_camera_extent[3] = p.x + window[kWindowWidth] / 2;
  warp_camera_extent[4] = p.y + window[kWindowHeight] / 2;
}

// The unwarped screen position of the pixel, normalised to the image; false
// without a usable warp image.
bool warp_screen_position(double x, double y, double* sx, double* sy) {
  ImageObject* image = get_warp_image();
  ChannelObject* channel = getImageChannel(image, kSubtypeRGBA);
  if (!channel) return false;
  ImageBounds b = {};
  getImageBounds(image, &b);
  if (b.width <= 0 || b.height <= 0 || channel->depth != 4) return false;
  // The upper limit is tested before the cast, since converting a double too large for int is
  // undefined. With size 100, 42.9 gives 42 and 99.7 gives 99.
  const auto clamp = [](double value, int size) {
    if (!(value >= 0)) return 0;  // NaN too
    if (value >= size - 1) return size - 1;
    return static_cast<int>(value);
  };
  const int ix = clamp(x, b.width);
  const int iy = clamp(y, b.height);
  const uint8_t* row = shared_channel_line(channel, iy);
  if (!row) return false;
  const uint8_t* p = row + static_cast<size_t>(ix) * 4;
  // A pixel holds two signed 16-bit numbers, high byte first: x, then y. Bytes 0x01 0x40 give 320,
  // which is 0.5 in an image 640 wide; 0xFF 0xFF gives -1, so a position may lie outside the
  // image.
  const int16_t ux = static_cast<int16_t>((p[0] << 8) | p[1]);
  const int16_t uy = static_cast<int16_t>((p[2] << 8) | p[3]);
  *sx = static_cast<float>(ux) / static_cast<float>(b.width);
  *sy = static_cast<float>(uy) / static_cast<float>(b.height);
  return true;
}

// Fresh copies of the outline description; the flattened arrays stay empty
// for the adaptation that follows.
void reset_work_character(character* work, const character* source) {
  // The old arrays must go before the memset, which wipes the pointers to them.
  free_character_arrays(work);
  std::memset(work, 0, sizeof(*work));
  if (!source) return;
  work->font = source->font;
  work->extent = source->extent;
  work->advance = source->advance;
  std::memcpy(work->metrics, source->metrics, sizeof(work->metrics));
  // The count is set only once its array exists, so a failed allocation leaves a null pointer with
  // a count of 0.
  if (source->points && source->point_count > 0) {
    work->points = static_cast<font_point*>(std::malloc(sizeof(font_point) * source->point_count));
    if (work->points) {
      std::memcpy(work->points, source->points, sizeof(font_point) * source->point_count);
      work->point_count = source->point_count;
    }
  }
  if (source->ops && source->op_count > 0) {
    work->ops = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * source->op_count));
    if (work->ops) {
      std::memcpy(work->ops, source->ops, sizeof(int16_t) * source->op_count);
      work->op_count = source->op_count;
    }
  }
}

}  // namespace

void r_letter_assign_object_coords(r_object* object, const float* ext, const float* clip, const float* uv,
                                   const float* m, int16_t screen, warp_uv_record* warp, camera* cam) {
  if (!object || !object->vertices) return;
  const int stride = object->floats_per_vertex;
  const int count = object->vertex_count;
  if (screen) {
    if (!clip) return;
    const float w = clip[3] - clip[0];
    const float h = clip[4] - clip[1];
    // An empty clip rectangle would divide by zero; the vertices then keep the coordinates they
    // had.
    if (w == 0.0f || h == 0.0f) return;
    for (int i = 0; i < count; ++i) {
      const float* vtx = object->vertices + i * stride;
      r_vertex_set_uv(object, i * stride, (vtx[0] - clip[0]) / w, (vtx[1] - clip[1]) / h);
    }
    return;
  }
  // Six-float extents keep their maxima at indices 3 and 4; indices 2 and 5 are z and are skipped.
  const float umin = uv ? uv[0] : 0.0f, vmin = uv ? uv[1] : 0.0f;
  const float umax = uv ? uv[3] : 1.0f, vmax = uv ? uv[4] : 1.0f;
  float box[4];
  if (ext) {
    box[0] = ext[0];
    box[1] = ext[1];
    box[2] = ext[3];
    box[3] = ext[4];
  } else {
    // The box starts inside out so that ordinary vertex coordinates replace both ends.
    box[0] = box[1] = 1.7e38f;
    box[2] = box[3] = -2.9e37f;
    for (int i = 0; i < count; ++i) {
      const float* vtx = object->vertices + i * stride;
      box[0] = std::fmin(box[0], vtx[0]);
      box[1] = std::fmin(box[1], vtx[1]);
      box[2] = std::fmax(box[2], vtx[0]);
      box[3] = std::fmax(box[3], vtx[1]);
    }
  }
  const float w = box[2] - box[0];
  const float h = box[3] - box[1];
  // Returning before the record is begun leaves a fresh one all zero, and warp_uv then answers 0,
  // 0 for it.
  if (w == 0.0f || h == 0.0f || !std::isfinite(w) || !std::isfinite(h)) return;
  if (warp) begin_warp_uv_record(warp, m, umin, vmin, umax, vmax, cam);
  for (int i = 0; i < count; ++i) {
    const float* vtx = object->vertices + i * stride;
    vector p = {vtx[0], vtx[1], 0.0f};
    if (m) matrix_multiply_vector(m, &p, &p);
    // With a box from x = 2 to 6 and u from 0 to 1, a point at 3 gets 0.25. Points outside the box
    // run past the uv range; nothing is clamped.
    const float u = umin + (umax - umin) * (p.x - box[0]) / w;
    const float v = vmin + (vmax - vmin) * (p.y - box[1]) / h;
    r_vertex_set_uv(object, i * stride, u, v);
  }
  // warp_uv divides by this same box, so it has to be the one the vertices were mapped with.
  if (warp) {
    warp->scr_ext[0] = box[0];
    warp->scr_ext[1] = box[1];
    warp->scr_ext[2] = box[2];
    warp->scr_ext[3] = box[3];
  }
}

// Leaves scr_ext alone: whoever calls this directly has to fill the box, or a zeroed record keeps
// answering its low corner.
void begin_warp_uv_record(warp_uv_record* warp, const float* m, float umin, float vmin, float umax, float vmax,
                          camera* cam) {
  set_camera_extent(cam);
  if (m)
    copy_matrix(m, warp->matrix);
  else
    identity_matrix(warp->matrix);
  warp->uv_ext[0] = umin;
  warp->uv_ext[1] = vmin;
  warp->uv_ext[2] = umax;
  warp->uv_ext[3] = vmax;
}

// The list owns the record; callers may keep the pointer until destroy_warp_uvs but must not free
// it. Null means that an allocation or the list write failed.
warp_uv_record* new_warp_uv() {
  if (!warp_uv_list) warp_uv_list = create_dynamic_array(100);
  if (!warp_uv_list) return nullptr;
  auto* r = static_cast<warp_uv_record*>(std::calloc(1, sizeof(warp_uv_record)));
  if (!r) return nullptr;
  // The count goes up only after a successful write, so destroy_warp_uvs never reads a slot that
  // was not filled.
  if (write_dynamic_array(&warp_uv_list, num_warp_uvs, r) != 0) {
    std::free(r);
    return nullptr;
  }
  ++num_warp_uvs;
  return r;
}

// Ends the life of every pointer new_warp_uv handed out. The null list makes the next new_warp_uv
// create another, and a second call does nothing.
void destroy_warp_uvs() {
  if (!warp_uv_list) return;
  for (int i = 0; i < num_warp_uvs; ++i) std::free(read_dynamic_array(warp_uv_list, i));
  num_warp_uvs = 0;
  free_dynamic_array(warp_uv_list);
  warp_uv_list = nullptr;
}

// The low corner is stored first so that the early return below already has its answer.
void warp_uv(const warp_uv_record* record, double x, double y, double* u, double* v) {
  if (!u || !v) return;
  *u = record ? record->uv_ext[0] : 0.0;
  *v = record ? record->uv_ext[1] : 0.0;
  double sx = 0, sy = 0;
  if (!record || !warp_screen_position(x, y, &sx, &sy)) return;
  const float* e = warp_camera_extent;
  // For a window from x = 6 to 14, sx = 0.5 gives x = 10. With an identity matrix and a box from 8
  // to 12 that is halfway, so u lands in the middle of the uv range.
  vector p = {static_cast<float>(e[0] + (e[3] - e[0]) * sx), static_cast<float>(e[1] + (e[4] - e[1]) * sy), 0};
  vector q;
  matrix_multiply_vector(record->matrix, &p, &q);
  const float w = record->scr_ext[2] - record->scr_ext[0];
  const float h = record->scr_ext[3] - record->scr_ext[1];
  // An unfilled record has no box: its coordinates stay at the low corner.
  double fu = w != 0.0f ? (q.x - record->scr_ext[0]) / w : 0.0;
  double fv = h != 0.0f ? (q.y - record->scr_ext[1]) / h : 0.0;
  if (!std::isfinite(fu)) fu = 0.0;
  if (!std::isfinite(fv)) fv = 0.0;
  *u = record->uv_ext[0] + (record->uv_ext[2] - record->uv_ext[0]) * fu;
  *v = record->uv_ext[1] + (record->uv_ext[3] - record->uv_ext[1]) * fv;
}

// Needs no record: the unwarped position as a fraction of the image is itself the coordinate, and
// 0, 0 stands in when there is no usable image.
void warp_scr_uv(const warp_uv_record*, double x, double y, double* u, double* v) {
  if (!u || !v) return;
  double sx = 0, sy = 0;
  if (!warp_screen_position(x, y, &sx, &sy)) sx = sy = 0.0;
  *u = sx;
  *v = sy;
}

void copy_warp_chd(letter* l, text_attribute*, qel_font* font) {
  if (!l) return;
  const character* source = nullptr;
  if (font) {
    // A carriage return is a letter of any font, held or not.
    const int index = l->character_code - font->first_code;
    // With first_code 32, code 65 reads entry 33. Both the array size and last_code must admit the
    // code; otherwise source stays null and the work characters end up empty.
    if (font->chars && index >= 0 && index < font->char_count && l->character_code <= font->last_code)
      source = &font->chars[index];
  } else {
    source = l->external_character;
  }
  // Each work character gets arrays of its own, so one can be changed or freed without touching
  // the other or the font.
  reset_work_character(&l->adapted_character, source);
  reset_work_character(&l->warped_character, source);
}

// Records are compared byte by byte, so a difference in a single bit counts as distinct. A null,
// repeated or surplus record returns 0 and prints nothing.
int add_wuv(const warp_uv_record* record) {
  if (!record || dumped_count >= kDumpCapacity) return 0;
  for (int i = 0; i < dumped_count; ++i)
    if (std::memcmp(&dumped[i], record, sizeof(*record)) == 0) return 0;
  dumped[dumped_count++] = *record;
  std::printf("added wuv:\n");
  print_matrix(record->matrix);
  std::printf("scr_ext %f %f -> %f %f\n", record->scr_ext[0], record->scr_ext[1], record->scr_ext[2],
              record->scr_ext[3]);
  std::printf("uv_ext %f %f -> %f %f\n", record->uv_ext[0], record->uv_ext[1], record->uv_ext[2],
              record->uv_ext[3]);
  std::printf("warp_image %lx\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(get_warp_image())));
  std::printf("warp camera extent %f %f %f %f\n", warp_camera_extent[0], warp_camera_extent[1],
              warp_camera_extent[3], warp_camera_extent[4]);
  return 1;
}

}  // namespace orvane
