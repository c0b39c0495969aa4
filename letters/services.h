#pragma once
// What letters (and the text layer above them) ask of subsystems that sit
// higher up: the titler's light tools and the render pipeline. Each provider
// installs its table once at start-up; until then every slot is a stand-in
// that does the least the callers need. Null slots keep the stand-ins.
namespace orvane {

struct ImageObject;
struct vector;

struct titler_tools_services {
  // Four light colours (RGB 0..1), four light angles (radians) and the
  // ambient colour. Stand-in: the titler's default lights.
  void (*titler_get_lights)(vector colours[4], float angles[4], vector* ambient);
};

struct render_services {
  // The warp uv image, or null while the warp mesh is off. Stand-in: none.
  ImageObject* (*get_warp_image)();
};

// Each returns the previous table.
titler_tools_services install_titler_tools_services(const titler_tools_services& services);
render_services install_render_services(const render_services& services);

void titler_get_lights(vector colours[4], float angles[4], vector* ambient);
ImageObject* get_warp_image();

}  // namespace orvane
