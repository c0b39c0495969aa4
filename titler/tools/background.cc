#include "titler/tools/background.h"

#include "core/demon.h"
#include "core/gl.h"
#include "titler/editor/snap.h"
#include "titler/editor/titler.h"

namespace orvane {

// Stand-in until the background painter is built: the clear clears the
// viewport and its overlay, then lays the grid marks over it.
void titler_clear_background() {
  gl_clear_viewport();
  if (background_win) titler_draw_grids(static_cast<titler*>(background_win->user_data));
}

// Stand-ins until the background image is built: there is no image.
void titler_background_resize(int, int) {}
void destroy_resized_background_image() {}

}  // namespace orvane
