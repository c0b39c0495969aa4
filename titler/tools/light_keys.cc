#include "titler/tools/light_keys.h"

namespace orvane {

// Stand-ins until the light keyframes are built: there are no keys.
void titler_interpolate_lights(int) {}
void clear_light_keyframes() {}

}  // namespace orvane
