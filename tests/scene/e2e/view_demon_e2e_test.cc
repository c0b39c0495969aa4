// End to end: an edit window holding a view demon whose camera shows a
// container of three squares, each with an agent, driven headless by an
// event file through the whole loop.
//
// The fixture view_demon.events moves over B (hilite) and takes shot 1,
// moves over C (B dehilite, C hilite) and clicks it, drags with the right
// button (pan) and takes shot 2, types z (the x slider zooms in by two) and
// takes shot 3, clicks the home button and types q (shot 4, end).
//
// Goldens: the four shots are compared with data/shot<N>.png. To make them
// anew, run
//   ORVANE_UPDATE_GOLDENS=1 build-asan/tests/scene_e2e_tests
// and look at each picture before committing it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/demon_names.h"
#include "core/event_loop.h"
#include "core/gl.h"
#include "core/ic.h"
#include "core/system.h"
#include "core/widget_services.h"
#include "core/window_demon.h"
#include "platform/gfx/gfx.h"
#include "scene/agent.h"
#include "scene/container.h"
#include "scene/generic_object3d.h"
#include "scene/view_demon.h"
#include "support/golden_files.h"
#include "support/temp_folder.h"

namespace {

using namespace orvane;

std::vector<std::string> heard;
std::string folder;
int shots = 0;
camera* cam = nullptr;
view_demon* vd = nullptr;
container* scene = nullptr;
object* selected = nullptr;

struct square {
  std::string name;
  float x;               // centre on the world x axis
  float r, g, b;         // plain colour
};
square squares[3] = {{"A", -120, 0.8f, 0.2f, 0.2f}, {"B", 0, 0.2f, 0.8f, 0.2f}, {"C", 120, 0.2f, 0.3f, 0.9f}};

square* of(object* o) { return static_cast<square*>(reinterpret_cast<generic_object3d*>(o)->user_data); }

int square_extent(object* o, void*, void* argument, void*) {
  const square* s = of(o);
  *static_cast<extent*>(argument) = {s->x - 30, -30, 0, s->x + 30, 30, 0};
  return 0;
}

void paint(const square* s, camera* c, bool lit) {
  virtual_device* d = c ? c->view.device : nullptr;
  if (!d) return;
  const float points[12] = {s->x - 30, -30, 0, s->x + 30, -30, 0, s->x + 30, 30, 0, s->x - 30, 30, 0};
  const float k = lit ? 255 : 200;
  d->set_rgb_value(static_cast<uint16_t>(lit ? 255 : s->r * k), static_cast<uint16_t>(lit ? 230 : s->g * k),
                   static_cast<uint16_t>(lit ? 60 : s->b * k));
  d->fill_polygon(points, nullptr, 4);
}

// Scene drawing with the camera's view set up around it, as the view's
// owner does.
void in_view(camera* c, void (*draw)(camera*, void*), void* what) {
  virtual_device* d = c ? c->view.device : nullptr;
  if (!d) return;
  d->set_viewport(&c->view);
  const float centre[3] = {c->base.position.x, c->base.position.y, c->base.position.z};
  const float size[2] = {c->window[kWindowWidth], c->window[kWindowHeight]};
  d->set_projection(centre, size, c->type);
  draw(c, what);
  d->unset_viewport();
}

int square_draw(object* o, void* sender, void* argument, void*) {
  // The container sets up the view; a lone call brings its own camera.
  if (sender)
    in_view(static_cast<camera*>(sender), [](camera* c, void* s) { paint(static_cast<square*>(s), c, false); }, of(o));
  else
    paint(of(o), static_cast<camera*>(argument), false);
  return 0;
}

int square_hilite(object* o, void* sender, void*, void*) {
  heard.push_back(of(o)->name + " hilite");
  in_view(static_cast<camera*>(sender), [](camera* c, void* s) { paint(static_cast<square*>(s), c, true); }, of(o));
  return 0;
}

int square_dehilite(object* o, void* sender, void*, void*) {
  heard.push_back(of(o)->name + " dehilite");
  in_view(static_cast<camera*>(sender), [](camera* c, void* s) { paint(static_cast<square*>(s), c, false); }, of(o));
  return 0;
}

int area_draw(object* o, void* sender, void* argument, void* extra) {
  demon_draw(o, sender, argument, extra);
  send_message(&scene->base.header, kMsgDraw, cam, cam);
  return 0;
}

int picked(object*, void*, void*, void*) {
  heard.push_back("selected " + (selected ? of(selected)->name : std::string("none")));
  return 0;
}

void home_window(float* window, void*, void*, camera*) {
  const float home[6] = {0, 0, -500, 429.5f, 329.5f, 0};
  for (int i = 0; i < 6; ++i) window[i] = home[i];
}

void shot() {
  ++shots;
  const std::string path = folder + "/shot" + std::to_string(shots) + ".png";
  gfx::screen_snapshot(path.c_str());
  char line[96];
  std::snprintf(line, sizeof line, "shot %d camera %.2f %.2f window %.2f", shots, cam->base.position.x,
                cam->base.position.y, cam->window[kWindowWidth]);
  heard.push_back(line);
}

int key(object*, void*, void* record, void*) {
  const int k = static_cast<event*>(record)->keystroke;
  if (k == 's') shot();
  if (k == 'z') {
    float interval[2];
    send_message(vd->x_slider, kMsgGetValue, nullptr, interval);
    const float mid = (interval[0] + interval[1]) / 2, quarter = (interval[1] - interval[0]) / 4;
    float narrower[2] = {mid - quarter, mid + quarter};
    send_message(vd->x_slider, kMsgSetValue, nullptr, narrower);
  }
  if (k == 'q') {
    shot();
    bump();
  }
  return 0;
}

generic_demon* listener = nullptr;

void build() {
  for (int i = 0; i < 3; ++i) gl_input.clicks[i] = 0;
  gl_input.double_click_running = 1;
  gl_input.double_click_ticks = 0;
  gl_input.modifiers = 0;
  gl_input.mouse_queued = 1;
  system_forget();
  system_init();
  iris_window_demon* edit = create_iris_window_demon_pushed(nullptr, 100, 100, 500, 400, "edit", nullptr, nullptr);
  name_object("edit", edit);
  edit->procedures[kGenKeystroke] = key;
  send_message(edit, kMsgPop, inq_demon_god());

  const float window[2] = {429.5f, 329.5f};
  camera_view view{};
  cam = create_camera(nullptr, 0, window, 500, &view);
  vd = create_view_demon(nullptr, cam, 460, 360);
  set_demon(vd, edit, 20, 20);
  add_demon(vd, edit);
  vd->drawing_area->procedures[kGenDraw] = area_draw;
  view_demon_set_camera_window_init_function(home_window);

  listener = create_generic_demon(nullptr, 1, 1);
  listener->procedures[kGenSpecial] = picked;
  scene = create_container(nullptr, nullptr, &origin, nullptr, nullptr, nullptr);
  // Draw once so that the camera's view is bound before the agents measure.
  send_message(vd, kMsgDemonDraw);
  for (square& s : squares) {
    generic_object3d* g = create_generic_object3d(nullptr, nullptr, &origin, nullptr, nullptr, nullptr);
    g->user_data = &s;
    g->procedures[kObjGetExtent] = square_extent;
    g->procedures[kObjDraw] = square_draw;
    g->procedures[kObjHilite] = square_hilite;
    g->procedures[kObjDehilite] = square_dehilite;
    send_message(&scene->base.header, kMsgInsert, nullptr, &g->base.header);
    ic* list = nullptr;
    add_ic(&list, nullptr, listener, kMsgSpecial, nullptr);
    agent* a = create_agent(nullptr, &g->base.header, &selected, vd, 0, 255, list);
    send_message(vd, kMsgViewAddAgent, nullptr, a);
  }
  draw_ui();
}

TEST(ViewDemonEndToEnd, PointerClickPanHomeAndZoom) {
  folder = orvane::support::make_temp_folder("orvane_view_e2e");
  ASSERT_FALSE(folder.empty());
  gfx::reset();
  gfx::settings().idle_timeout_ms = 3000;
  heard.clear();
  shots = 0;
  selected = nullptr;
  build();
  const std::string fixture = std::string(ORVANE_SOURCE_DIR) + "/tests/scene/e2e/data/view_demon.events";
  testing::internal::CaptureStdout();
  dispatch_loop(1, 0, 0, fixture.c_str(), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(gfx::input_closed()) << "the run did not end through q";

  // The pan drags 40 pixels right (one unit a pixel), so the camera goes
  // 40 left; the zoom halves the window about the camera; home puts the
  // window's corner at the world origin.
  const std::vector<std::string> expected = {
      "B hilite",
      "shot 1 camera 0.00 0.00 window 429.50",
      "B dehilite",
      "C hilite",
      "selected C",
      "C dehilite",
      "shot 2 camera -40.00 0.00 window 429.50",
      "shot 3 camera -40.00 0.00 window 214.75",
      "shot 4 camera 214.75 164.75 window 429.50",
  };
  EXPECT_EQ(heard, expected);
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(of(selected)->name, "C");

  for (int i = 1; i <= 4; ++i) {
    const std::string name = "shot" + std::to_string(i) + ".png";
    EXPECT_TRUE(golden::file_matches(folder + "/" + name, std::string(ORVANE_SOURCE_DIR) + "/tests/scene/e2e/data/" + name));
    std::remove((folder + "/" + name).c_str());
  }
  rmdir(folder.c_str());

  send_message(&scene->base.header, kMsgDestroy);
  send_message(listener, kMsgDestroy);
  view_demon_set_camera_window_init_function(nullptr);
  gfx::reset();
}

}  // namespace
