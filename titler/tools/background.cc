#include "titler/tools/background.h"

#include "core/gl.h"

namespace orvane {

// Stand-in until the background painter is built: the clear clears the
// viewport and its overlay.
void titler_clear_background() { gl_clear_viewport(); }

// Stand-ins until the background image is built: there is no image.
void titler_background_resize(int, int) {}
void destroy_resized_background_image() {}

}  // namespace orvane
