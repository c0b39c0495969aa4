// Weak stand-ins until the lights and background land (and the render
// pipeline and preferences for the last four).
#include "keyframer/titler_calls.h"

#include "text/text_block.h"
#include "titler/editor/titler.h"
#include "titler/tools/light_keys.h"

namespace orvane {

// Supplies weak defaults for light, background and rendering calls. Both light interpolation calls
// end in titler_interpolate_lights, which takes a whole cell, so a field time of 12.5 gives the
// lights of 12. set_image_time passes on to the background call, while most others do nothing or
// return a constant.
__attribute__((weak)) void renderer_interpolate_lights(float* time) {
  if (time) titler_interpolate_lights(static_cast<int>(*time));
}
__attribute__((weak)) void titler_interpolate_unselected_lights(int cell) { titler_interpolate_lights(cell); }
__attribute__((weak)) void update_lights_data() {}
__attribute__((weak)) int at_lights_keyframe(int) { return 0; }
__attribute__((weak)) void titler_update_background_image_time(int, int) {}
// Each pointer is tested before the next is followed, so a missing titler or background block
// gives 0.
__attribute__((weak)) int titler_interpolating_background() {
  return the_titler && the_titler->background_block && the_titler->background_block->style_keys ? 1 : 0;
}
__attribute__((weak)) text_block* titler_background_text_block(titler* t) { return t ? t->background_block : nullptr; }
__attribute__((weak)) int at_background_keyframe(int) { return 0; }

__attribute__((weak)) void set_image_time(int cell, int time) { titler_update_background_image_time(cell, time); }
__attribute__((weak)) void public_configure_renderer() {}
__attribute__((weak)) void render_preproc_reveal(double) {}
__attribute__((weak)) int upref_check_warp_mesh() { return 1; }

}  // namespace orvane
