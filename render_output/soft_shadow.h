#pragma once
// Rendering the bag with soft shadows: soft-shadow objects are rendered
// alone, their alpha blurred with a cone kernel of the soft-shadow size and
// composited in bag order with the rest. During a render, pre-rendered
// letter bitmaps are pasted instead of scan-converted again.
//
// Pixels are A, B, G, R. A field mask has bit 0 for the odd rows and bit 1
// for the even rows.
//
// Inputs outside the usual range: a size of non-positive width or height
// does nothing; a blur radius below 1 blurs nothing (rows are copied, the
// compositing still runs); a radius beyond the image is clamped to the
// image's larger side; a region of interest is clipped to the image; a
// negative or NaN soft-shadow intensity counts as 0.
// render_with_soft_shadows and do_render_bitmap restart the renderer's jitter
// sequence, so a frame's bytes depend only on the scene.
#include <cstdint>

#include "image/bounds.h"

namespace orvane {
struct ImageObject;
struct r_object;
struct camera;
struct extent;
}

namespace orvane::rendering {

// field: 1 first field, 2 second field, 3 whole frame.
void render_with_soft_shadows(ImageObject* source, ImageObject* target, ImageBounds* size, int field,
                              int16_t blend, camera* cam);
void render_triangle_bag_composite_bitmaps(r_object* objects, int count, ImageObject* source, ImageObject* target,
                                           ImageBounds* size, int field_mask, int16_t resolve, camera* cam);
void blur_image(ImageObject* under, ImageObject* shadow, ImageObject* out, ImageBounds* size,
                const ImageBounds* roi, int radius, int field_mask, int no_composite);
// rows rect.y0 .. rect.y0 + rect.height - 1 of buffers rect.width pixels wide
// (row y at pixel y * rect.width; the buffers hold rect.y0 + rect.height
// rows), columns rect.x0 .. rect.width - 1; no field mask, no compositing.
void blur_image_buffer(const uint32_t* source, uint32_t* target, const ImageBounds* rect, int radius);
void get_roi_bag(r_object* objects, int count, ImageBounds* out, const ImageBounds* size, int margin);
void zero_alpha_image(ImageObject* image, ImageBounds* size);
void copy_alpha_image(ImageObject* from, ImageObject* to, ImageBounds* size);
void multiply_zero_alpha(ImageObject* from, ImageObject* to, ImageBounds* size);
void add_saved_alpha(ImageObject* saved, ImageObject* image, ImageBounds* size);
void blend_saved_alpha(ImageObject* saved, ImageObject* under, ImageObject* image, ImageBounds* size);
void copy_first_field_lines(ImageObject* first_field, ImageObject* image, ImageBounds* size);
void destroy_static_images();
void do_render_bitmap(const extent* rect, int width, int height, unsigned char* pixels, int blur);
void resize_render_preproc_bitmap_2d(const extent* rect, int width, int height);

// The field mask of a field selector under the video field dominance: the
// selector itself when it is 3 or the dominance is not 0, else 3 minus it.
int soft_shadow_field_mask(int field);

// The working image slots (kept between calls, reused by size).
enum soft_shadow_slot : int {
  kSoftShadowTemp = 0,             // T "Drop shadow temp image"
  kSoftShadowObject = 1,           // O "Drop shadow object image"
  kSoftShadowSaveAlpha = 2,        // S "Save alpha image"
  kSoftShadowPreTarget = 3,        // P "pre target image"
  kSoftShadowBitmapTemp = 4,       // B "bitmap temp"
  kSoftShadowBitmapSaveAlpha = 5,  // Sb "Save alpha bitmap image"
  kSoftShadowSlotCount = 6,
};

// The working images kept between calls and the first field's handles,
// kept between the two field passes of one frame: a frame in flight has its
// own (in its render context), bound on the thread that renders it by a
// soft_shadow_scope; other renders use the program thread's.
struct soft_shadow_state {
  ImageObject* slots[kSoftShadowSlotCount] = {};
  ImageObject* first_field_source = nullptr;
  ImageObject* first_field_result = nullptr;
  soft_shadow_state() = default;
  ~soft_shadow_state();
  soft_shadow_state(const soft_shadow_state&) = delete;
  soft_shadow_state& operator=(const soft_shadow_state&) = delete;
};

class soft_shadow_scope {
 public:
  explicit soft_shadow_scope(soft_shadow_state* state);
  ~soft_shadow_scope();
  soft_shadow_scope(const soft_shadow_scope&) = delete;
  soft_shadow_scope& operator=(const soft_shadow_scope&) = delete;

 private:
  void* saved_;
};

// Inspection for tests (of the calling thread's state): a slot's image (null when empty), how many working
// images have been created since start, the first-field handles, and back
// to the start state (slots destroyed, handles and count cleared).
ImageObject* soft_shadow_working_image(int slot);
int soft_shadow_images_created();
ImageObject* soft_shadow_first_field_source();
ImageObject* soft_shadow_first_field_result();
void soft_shadow_forget();

}  // namespace orvane::rendering
