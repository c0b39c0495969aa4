#pragma once
// The anti-aliased scanline renderer: turns a render bag (render_bag.h),
// whose vertices are already in image pixels, into pixels.
//
// Rendering a frame:
//   1. fill the bag, map and clamp it (r_xform_object_bag, r_clip_object_bag);
//   2. optionally set_render_escape_function(cancel_test);
//   3. render_triangle_bag(objects, count, background, target, &bounds,
//      field_mask, composite), or render_triangle_bag_buffer for a plain
//      buffer; lines go out bottom line (line 0) first;
//   4. r_destroy_object_bag: rendering has turned the triangles' tags and
//      offsets into references, so a rendered bag can only be rendered again
//      as it is or destroyed.
//
// field_mask: bit 1 renders even lines, bit 0 odd lines (3 = both); lines
// switched off come out as the background. composite bit 0: 1 composites the
// objects over the background, 0 writes their own colour with the coverage in
// alpha. Pixels are 4 bytes A, B, G, R.
//
// Input range: objects need 3 ... 102 attributes (x, y, a depth attribute
// first, at most 100 evaluated records) and as many floats per vertex as
// per-vertex entries; vertex coordinates must be finite and within +-32000.
// Objects or triangles outside that range are skipped with a message; the
// rest of the frame is rendered.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "image/bounds.h"
#include "scene/render_bag.h"

namespace orvane {

struct ImageObject;
struct outline_builder;

// Results of the render calls.
inline constexpr int kRenderDone = 1;      // every line written
inline constexpr int kRenderStopped = -1;  // the context's stop or escape test stopped it
inline constexpr int kRenderFailed = 0;    // out of memory: frame abandoned, error printed

// What the rendering of one frame writes besides its pixels; a frame in
// flight has its own, inside its render context. A thread renders with the
// context bound to it by a scanline_context_scope, else with one of its own.
struct scanline_context {
  // Non-zero stops the frame before its next line (any thread may set it).
  std::atomic<int32_t> stop{0};
  // Polled once after every line (on several workers: before the bands and
  // after each band the calling thread renders); a non-zero answer stops the
  // frame.
  int (*escape)(void) = nullptr;
  // The staging rows of the frame's bands, kept for the next frame.
  unsigned char* stage_rows = nullptr;
  size_t stage_bytes = 0;
  // The flat objects' outlines of the frame, kept for the next one.
  outline_builder* outlines = nullptr;
  scanline_context() = default;
  ~scanline_context();
  scanline_context(const scanline_context&) = delete;
  scanline_context& operator=(const scanline_context&) = delete;
};

// The calling thread's context: the bound one, else the thread's own.
scanline_context& current_scanline_context();

class scanline_context_scope {
 public:
  explicit scanline_context_scope(scanline_context* context);
  ~scanline_context_scope();
  scanline_context_scope(const scanline_context_scope&) = delete;
  scanline_context_scope& operator=(const scanline_context_scope&) = delete;

 private:
  scanline_context* saved_;
};

// The calling thread's context's escape test; null removes it.
void set_render_escape_function(int (*fn)(void));

// Renders over the background image into the target image, both through
// their red.green.blue.alpha channel; bounds give width and height and are the
// span of the line calls. Every form keeps the calling thread's pools of
// spans, edges and fragments (as many as a line of a frame held at most) for
// the next render; they are given back when the thread ends.
int render_triangle_bag(r_object* objects, int count, ImageObject* background, ImageObject* target,
                        ImageBounds* bounds, int field_mask, short composite);

// The same into width x height pixels, line y at byte y * width * 4; each line
// is resolved over the buffer's own content.
int render_triangle_bag_buffer(r_object* objects, int count, unsigned char* pixels,
                               ImageBounds* bounds, int field_mask, short composite);

struct line_source {
  int16_t width;
  unsigned char* pixels;
};
// x, y, width, height (not the ImageBounds order).
struct rect {
  int16_t x, y, width, height;
};
// Two-buffer form: line y is resolved over background line y (a zeroed line
// when background or its pixels are null) and copied to target pixels +
// target width * y * 4.
int render_triangle_bag_buffers(r_object* objects, int count, line_source* background,
                                line_source* target, rect* r, int field_mask, short composite);

// Prints "OUT! x = %f\n" / "OUT! y = %f\n" for a vertex outside the bounds.
void kwp_check_out(float* vertex, ImageBounds* bounds);

}  // namespace orvane
