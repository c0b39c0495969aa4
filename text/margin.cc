/*
 * Builds a margin as a child of its block at the given x, then fills its hooks.
 */
#include "text/margin.h"

#include "letters/services.h"

namespace orvane {

generic_object3d* create_margin(set* s, object3d* block, double x, int) {
  const vector position = {static_cast<float>(x), 0.0f, 0.0f};
  generic_object3d* m = create_generic_object3d(s, block, &position, nullptr, nullptr, nullptr);
  if (m) titler_margin_hooks(m);
  return m;
}

}  // namespace orvane
