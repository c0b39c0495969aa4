#include "text/margin.h"

namespace orvane {

generic_object3d* create_margin(set* s, object3d* block, double x, int) {
  const vector position = {static_cast<float>(x), 0.0f, 0.0f};
  return create_generic_object3d(s, block, &position, nullptr, nullptr, nullptr);
}

}  // namespace orvane
