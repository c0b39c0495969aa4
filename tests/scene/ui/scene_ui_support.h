#pragma once
// Helpers for the scene UI tests: a headless toolkit with one window, test
// objects whose extent and drawing are given, and a recording device.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/demon.h"
#include "core/event_loop.h"
#include "core/gl.h"
#include "core/system.h"
#include "core/window_demon.h"
#include "platform/gfx/gfx.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"

namespace sceneui {

using namespace orvane;

inline std::vector<std::string>& journal() {
  static std::vector<std::string> lines;
  return lines;
}

// A generic object with a fixed world extent that logs its drawing.
struct boxed {
  std::string name;
  extent box;
};

inline int boxed_extent(object* o, void*, void* argument, void*) {
  auto* g = reinterpret_cast<generic_object3d*>(o);
  *static_cast<extent*>(argument) = static_cast<boxed*>(g->user_data)->box;
  return 0;
}

template <char Kind>
int boxed_log(object* o, void* sender, void*, void*) {
  auto* g = reinterpret_cast<generic_object3d*>(o);
  journal().push_back(static_cast<boxed*>(g->user_data)->name + " " + Kind + (sender ? " cam" : ""));
  return 0;
}

inline generic_object3d* make_boxed(boxed* b) {
  generic_object3d* g = create_generic_object3d(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  g->user_data = b;
  g->procedures[kObjGetExtent] = boxed_extent;
  g->procedures[kObjDraw] = boxed_log<'d'>;
  g->procedures[kObjHilite] = boxed_log<'h'>;
  g->procedures[kObjDehilite] = boxed_log<'u'>;
  return g;
}

// A camera whose screen coordinates are its world x and y.
inline void identity_camera(camera* c) {
  identity_matrix(c->world_to_view);
  identity_matrix(c->view_to_screen);
}

// A virtual device whose colour calls are recorded.
inline std::vector<int>& colours() {
  static std::vector<int> values;
  return values;
}
inline virtual_device recording_device() {
  virtual_device d{};
  gl_init_virtual_device(&d);
  d.set_draw_value = [](int v) { colours().push_back(v); };
  d.set_viewport = [](const camera_view*) { journal().push_back("viewport"); };
  d.unset_viewport = [] { journal().push_back("unset"); };
  d.set_projection = [](const float*, const float*, int16_t) { journal().push_back("projection"); };
  d.clear_viewport = [] { journal().push_back("clear"); };
  return d;
}

// A headless toolkit with a root demon and one window demon.
class ToolkitTest : public testing::Test {
 protected:
  void SetUp() override {
    journal().clear();
    colours().clear();
    gfx::reset();
    system_forget();
    system_init();
    window = create_iris_window_demon_pushed(nullptr, 100, 100, 500, 400, "view", nullptr, nullptr);
    send_message(window, kMsgPop, inq_demon_god());
  }
  void TearDown() override {
    clear_event_filter();
    gfx::reset();
  }
  iris_window_demon* window = nullptr;
};

}  // namespace sceneui
