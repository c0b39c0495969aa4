#pragma once
// Two render passes that are not frames of an animation: the warp uv image
// (per output pixel the texture coordinate of the warped surface, read by
// warped letters) and the snapshot of the current title into a "Snapshot"
// window.
#include <cstdint>

#include "image/bounds.h"

namespace orvane {
struct titler;
struct ImageObject;
struct camera;
struct demon;
}

namespace orvane::rendering {

void make_warp_image(ImageBounds* size, titler* t);
void warp_uv_image(ImageObject* back, ImageObject* target, ImageBounds* size, titler* t, camera* cam);
ImageObject* get_warp_image();
void test_render_preproc(titler* t, int a, int b);
void toggle_snapshot_bevelling();
int16_t inq_snapshot_bevelling();
// The snapshot window and image (null when there is none).
demon* snapshot_window();
ImageObject* snapshot_image();

// Back to program start (tests): warp images and the snapshot destroyed.
void warp_image_forget();

}  // namespace orvane::rendering
