// Placeholder until the warp pass and the snapshot land.
#include "render_output/warp_image.h"

namespace orvane::rendering {

void make_warp_image(ImageBounds*, titler*) {}
ImageObject* get_warp_image() { return nullptr; }
void test_render_preproc(titler*, int, int) {}
void toggle_snapshot_bevelling() {}

}  // namespace orvane::rendering
