#include "letters/services.h"

#include <cmath>

#include "core/vector.h"

namespace orvane {

namespace {

// The titler's lights before any light tool or title file changed them.
void default_lights(vector colours[4], float angles[4], vector* ambient) {
  const float pi = static_cast<float>(M_PI);
  const vector c[4] = {{0, 0, 0}, {0.35f, 0.35f, 0.35f}, {0, 0, 0}, {1, 1, 1}};
  const float a[4] = {7 * pi / 4, 5 * pi / 4, 3 * pi / 4, pi / 4};
  for (int i = 0; i < 4; ++i) {
    if (colours) colours[i] = c[i];
    if (angles) angles[i] = a[i];
  }
  if (ambient) *ambient = {0.1f, 0.1f, 0.1f};
}

ImageObject* no_warp_image() { return nullptr; }

constexpr titler_tools_services kToolStandIns = {default_lights};
constexpr render_services kRenderStandIns = {no_warp_image};

titler_tools_services& tools() {
  static titler_tools_services t = kToolStandIns;
  return t;
}

render_services& render() {
  static render_services r = kRenderStandIns;
  return r;
}

}  // namespace

titler_tools_services install_titler_tools_services(const titler_tools_services& s) {
  titler_tools_services previous = tools();
  tools().titler_get_lights = s.titler_get_lights ? s.titler_get_lights : kToolStandIns.titler_get_lights;
  return previous;
}

render_services install_render_services(const render_services& s) {
  render_services previous = render();
  render().get_warp_image = s.get_warp_image ? s.get_warp_image : kRenderStandIns.get_warp_image;
  return previous;
}

void titler_get_lights(vector colours[4], float angles[4], vector* ambient) {
  tools().titler_get_lights(colours, angles, ambient);
}

ImageObject* get_warp_image() { return render().get_warp_image(); }

}  // namespace orvane
