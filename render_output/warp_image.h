#pragma once
// Two render passes that are not frames of an animation: the warp uv image
// (per output pixel the texture coordinate of the warped surface, read by
// warped letters) and the snapshot of the current title into a "Snapshot"
// window.
//
// A pixel of the warp uv image holds u' (column, 0 ... width - 1) in its
// high 16 bits and v' (line) in its low 16 bits, each more significant byte
// first: bytes 0, 1 are u', bytes 2, 3 are v'.
#include <cstdint>

#include "image/bounds.h"

namespace orvane {
struct titler;
struct ImageObject;
struct camera;
struct demon;
struct object;
}

namespace orvane::rendering {

// Nothing while the warp mesh is off or no letter surface is a gradient or
// an image (nor a block follows style keys); otherwise the three warp images
// are (re)made at the size and the warp pass is run.
void make_warp_image(ImageBounds* size, titler* t);
// The warp pass proper: the current warp mesh grid (text/warp.h, as the
// last compute_warp_mesh left it) rendered from back into target, every
// sample writing its texel position into the warp uv image.
void warp_uv_image(ImageObject* back, ImageObject* target, ImageBounds* size, titler* t, camera* cam);
ImageObject* get_warp_image();
// The snapshot: the title rendered once at the view-window size into the
// "Snapshot" window. a and b are the letter bitmap arguments of the
// original interface; the bitmap cache frees every letter's bitmaps.
void test_render_preproc(titler* t, int a, int b);
void toggle_snapshot_bevelling();
int16_t inq_snapshot_bevelling();
// Bevelling as a program starts it (255), also for one started again in
// the same process.
void snapshot_bevelling_forget();
// The snapshot window's draw procedure (word kGenDraw) and close callback.
int draw_iris_image_demon(object* window, void* sender, void* record, void* extra);
void destroy_iris_image_demon(void* unused = nullptr);
// The snapshot window and image (null when there is none).
demon* snapshot_window();
ImageObject* snapshot_image();

// Back to program start (tests): warp images and the snapshot destroyed
// (call it while the window's program is still up), bevelling 255.
void warp_image_forget();

}  // namespace orvane::rendering
