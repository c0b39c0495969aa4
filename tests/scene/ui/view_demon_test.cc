/*
 * Exercises a view demon, a panel of two range sliders, a home button and a drawing area that
 * together steer one camera. Each test gets a fresh headless window, camera and view demon from
 * the fixture, then drives the demon with messages sent straight to it or its children, as the
 * event loop would. Results are read back from the camera, the slider intervals, the shared
 * journal of draws and a counter of view-change callbacks. The counter and the installed callbacks
 * outlive a single test, so the fixture resets them.
 */
#include "scene/view_demon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ic.h"
#include "core/widget_services.h"
#include "scene/agent.h"
#include "scene/container.h"
#include "scene/ui/scene_ui_support.h"

namespace orvane {
namespace {

using sceneui::journal;

int changed_views = 0;
void count_view_change(void*) { ++changed_views; }

// Stands in for the drawing area's own draw procedure, so a test can count redraws in the journal.
int log_area_draw(object*, void*, void*, void*) {
  journal().push_back("area");
  return 0;
}

// Fills six window values; the fourth and fifth are the width and height, from which the home
// position is expected as their halves, 360 and 243.
void fill_home(float* window, void*, void*, camera*) {
  const float home[6] = {-1, -2, -3, 720, 486, 9};
  for (int i = 0; i < 6; ++i) window[i] = home[i];
}

class ViewDemon : public sceneui::ToolkitTest {
 protected:
  // The base set-up must come first because it makes the window that the view demon is attached
  // to. The view-change callback goes in last, so nothing done while building the demon is
  // counted.
  void SetUp() override {
    ToolkitTest::SetUp();
    changed_views = 0;
    const float w[2] = {100, 80};
    camera_view view = {{0, 0, 100, 80}, nullptr};
    cam = create_camera(nullptr, 0, w, 500, &view);
    vd = create_view_demon(nullptr, cam, 400, 300);
    ASSERT_NE(vd, nullptr);
    set_demon(vd, window, 20, 30);
    add_demon(vd, window);
    set_view_change_callback(count_view_change, nullptr);
  }
  // Both callbacks are cleared because they are not tied to one demon; HomeAndResetSliders relies
  // on starting without an initialiser. The view demon goes before the camera it refers to, and is
  // skipped if a test has already destroyed it and nulled vd.
  void TearDown() override {
    set_view_change_callback(nullptr, nullptr);
    view_demon_set_camera_window_init_function(nullptr);
    if (vd) send_message(vd, kMsgDestroy);
    delete_object(&cam->base.header);
    ToolkitTest::TearDown();
  }
  // Position relative to the view demon, then width and height; the last two box values are sizes,
  // not far edges.
  std::vector<int> place(demon* d) {
    return {d->box[0] - vd->box[0], d->box[1] - vd->box[1], d->box[2], d->box[3]};
  }
  // The slider writes its low and high ends into the pair passed as the message argument.
  std::vector<float> interval(demon* slider) {
    float pair[2];
    send_message(slider, kMsgGetValue, nullptr, pair);
    return {pair[0], pair[1]};
  }
  camera* cam = nullptr;
  view_demon* vd = nullptr;
};

TEST_F(ViewDemon, Layout) {
  EXPECT_STREQ(View_Demon_Class->name, "View Demon ");
  EXPECT_EQ(vd->box[2], 400);
  // The drawing area is 29 smaller than the demon each way, and the camera's view another 2
  // smaller for a one pixel edge: 400 gives 371 and then 369, 300 gives 271 and then 269.
  EXPECT_EQ(cam->view.box[2], 369);
  EXPECT_EQ(cam->view.box[3], 269);
  EXPECT_EQ(place(vd->x_slider), (std::vector<int>{1, 1, 398, 25}));
  // The y slider starts where the home button ends, 27 + 25 = 52, and ends level with the drawing
  // area: 52 + 246 = 27 + 271 = 298.
  EXPECT_EQ(place(vd->y_slider), (std::vector<int>{1, 52, 25, 246}));
  EXPECT_EQ(place(vd->home_button), (std::vector<int>{1, 27, 25, 25}));
  EXPECT_EQ(place(vd->drawing_area), (std::vector<int>{27, 27, 371, 271}));
  EXPECT_EQ(vd->tracking, 255);
  // The ranges come from a camera at x 0 with a window 100 wide.
  float domain[2];
  EXPECT_EQ(interval(vd->x_slider), (std::vector<float>{-50, 50}));
  EXPECT_EQ(interval(vd->y_slider), (std::vector<float>{-40, 40}));
  (void)domain;
}

TEST_F(ViewDemon, ZoomRescalesTheOtherAxisWithoutAnswerBack) {
  vd->drawing_area->procedures[kGenDraw] = log_area_draw;
  float narrower[2] = {-25, 25};
  send_message(vd->x_slider, kMsgSetValue, nullptr, narrower);
  EXPECT_FLOAT_EQ(cam->window[kWindowWidth], 50);
  // Halving the width from 100 to 50 halves the height from 80 to 40, which keeps the window's
  // proportions; the y slider then shows 20 either side of 0.
  EXPECT_FLOAT_EQ(cam->window[kWindowHeight], 40);
  EXPECT_FLOAT_EQ(cam->base.position.x, 0);
  EXPECT_EQ(interval(vd->y_slider), (std::vector<float>{-20, 20}));
  EXPECT_EQ(changed_views, 1) << "the y slider did not answer with a 72";
  EXPECT_EQ(journal(), std::vector<std::string>{"area"});

  // A pan along y through its slider.
  float up[2] = {0, 40};
  send_message(vd->y_slider, kMsgSetValue, nullptr, up);
  EXPECT_FLOAT_EQ(cam->base.position.y, 20);
  EXPECT_FLOAT_EQ(cam->window[kWindowHeight], 40);
  EXPECT_EQ(changed_views, 2);

  // Too narrow an interval is ignored.
  float thin[2] = {1, 1.001f};
  send_message(vd->x_slider, kMsgSetValue, nullptr, thin);
  EXPECT_EQ(changed_views, 2);
}

TEST_F(ViewDemon, TrackingOffLeavesTheCamera) {
  vd->drawing_area->procedures[kGenDraw] = log_area_draw;
  vd->tracking = 0;
  float narrower[2] = {-25, 25};
  send_message(vd->x_slider, kMsgSetValue, nullptr, narrower);
  EXPECT_FLOAT_EQ(cam->window[kWindowWidth], 100);
  // With tracking off the callback and the redraw still happen; only the camera's window is left
  // alone.
  EXPECT_EQ(changed_views, 1);
  EXPECT_EQ(journal(), std::vector<std::string>{"area"});
}

TEST_F(ViewDemon, HomeAndResetSliders) {
  view_demon_home_camera(vd, nullptr, nullptr);  // no initialiser: nothing
  EXPECT_FLOAT_EQ(cam->window[kWindowWidth], 100);
  view_demon_set_camera_window_init_function(fill_home);
  const float z = cam->base.position.z;
  view_demon_home_camera(vd, nullptr, nullptr);
  // The camera is centred at half the home width and height, so the sliders run from 0 to 720 and
  // 0 to 486, while z keeps its earlier value.
  EXPECT_FLOAT_EQ(cam->base.position.x, 360);
  EXPECT_FLOAT_EQ(cam->base.position.y, 243);
  EXPECT_FLOAT_EQ(cam->base.position.z, z);
  EXPECT_FLOAT_EQ(cam->window[0], -1);
  EXPECT_FLOAT_EQ(cam->window[kWindowDepth], 9);
  EXPECT_EQ(interval(vd->x_slider), (std::vector<float>{0, 720}));
  EXPECT_EQ(interval(vd->y_slider), (std::vector<float>{0, 486}));
  EXPECT_EQ(changed_views, 0) << "resetting the sliders reports nothing";
}

TEST_F(ViewDemon, PanMovesTheCameraOnlyAtRelease) {
  send_message(vd, kMsgDemonDraw);
  const vector start = cam->base.position;
  demon* area = vd->drawing_area;
  // The press goes directly to the view demon, so the child under the pointer, which decides
  // whether a pan starts, is set by hand.
  vd->kid_under_cursor = area;
  event press{};
  press.code = kMsgButton3Down;
  press.x = static_cast<int16_t>(area->box[0] + 100);
  press.y = static_cast<int16_t>(area->box[1] + 100);
  send_message(vd, kMsgButton3Down, nullptr, &press);
  // The move procedure exists on the drawing area only while a pan is under way, which makes it
  // the sign of one here and below.
  ASSERT_NE(vd->drawing_area->procedures[kGenLocMove], nullptr);
  event move = press;
  move.code = kMsgLocatorMoved;
  move.x = static_cast<int16_t>(press.x + 37);
  send_message(area, kMsgLocatorMoved, nullptr, &move);
  EXPECT_EQ(cam->base.position.x, start.x) << "moves only show the pan";
  event release = move;
  release.code = kMsgButton3Up;
  send_message(area, kMsgButton3Up, nullptr, &release);
  EXPECT_EQ(vd->drawing_area->procedures[kGenLocMove], nullptr);
  // The world under the pointer follows it: 37 pixels of 369.5 over a 100
  // unit window.
  EXPECT_NEAR(cam->base.position.x, start.x - 37 * 100 / 369.5, 1e-3);
  EXPECT_EQ(changed_views, 0);
  EXPECT_EQ(interval(vd->x_slider)[0], cam->base.position.x - 50);

  // A press outside the drawing area starts nothing; a pan back to its
  // start leaves the camera.
  vd->kid_under_cursor = vd->x_slider;
  send_message(vd, kMsgButton3Down, nullptr, &press);
  EXPECT_EQ(vd->drawing_area->procedures[kGenLocMove], nullptr);
  vd->kid_under_cursor = area;
  const vector before = cam->base.position;
  send_message(vd, kMsgButton3Down, nullptr, &press);
  send_message(area, kMsgButton3Up, nullptr, &press);
  EXPECT_EQ(cam->base.position.x, before.x);
}

TEST_F(ViewDemon, AgentsOfTypeZeroStayAhead) {
  sceneui::boxed b{"b", {}};
  generic_object3d* g = sceneui::make_boxed(&b);
  agent* a0 = create_agent(nullptr, &g->base.header, nullptr, vd, 0, 255, nullptr);
  agent* a1 = create_agent(nullptr, &g->base.header, nullptr, vd, 0, 255, nullptr);
  agent* t1 = create_agent(nullptr, &g->base.header, nullptr, vd, 1, 255, nullptr);
  agent* late = create_agent(nullptr, &g->base.header, nullptr, vd, 1, 255, nullptr);
  // Added in reverse, yet type 0 agents end up in front: t1, then a1 t1, then a0 a1 t1.
  for (agent* a : {t1, a1, a0}) send_message(vd, kMsgViewAddAgent, nullptr, a);
  std::vector<demon*> order;
  for (demon* k = vd->drawing_area->first_kid; k; k = k->next_sibling) order.push_back(k);
  EXPECT_EQ(order, (std::vector<demon*>{a0, a1, t1}));
  // A later agent of type 1 goes behind the type 0 agents but ahead of the older type 1, and its
  // parent becomes the drawing area, not the view demon it was created with.
  send_message(vd, kMsgViewAddAgent, nullptr, late);
  order.clear();
  for (demon* k = vd->drawing_area->first_kid; k; k = k->next_sibling) order.push_back(k);
  EXPECT_EQ(order, (std::vector<demon*>{a0, a1, late, t1}));
  EXPECT_EQ(late->parent, vd->drawing_area);
}

TEST_F(ViewDemon, DrawBindsTheViewAndDestroyReleasesIt) {
  send_message(vd, kMsgDemonDraw);
  ASSERT_NE(vd->device, nullptr);
  EXPECT_EQ(cam->view.device, vd->device);
  // One pixel inside the drawing area, in window coordinates.
  EXPECT_EQ(cam->view.box[0], vd->drawing_area->box[0] - vd->device->box[0] + 1);
  vector world;
  const vector centre = {static_cast<float>(vd->drawing_area->box[0] + 1 + 369.5 / 2),
                         static_cast<float>(vd->drawing_area->box[1] + 1 + 269.5 / 2), 0};
  camera_screen_to_world(&centre, cam, &world);
  EXPECT_NEAR(world.x, 0, 1e-3);
  EXPECT_NEAR(world.y, 0, 1e-3);
  vd->cursor_pos[0] = static_cast<int16_t>(centre.x);
  vector under;
  send_message(vd, kMsgViewGetCursorPosition, nullptr, &under);
  // The cursor position is cut to whole pixels, and one pixel is about 0.27 units here, so a
  // tolerance of 1 is ample. Only x is set and compared.
  EXPECT_NEAR(under.x, world.x, 1);

  send_message(vd, kMsgDestroy);
  // Keeps TearDown from destroying the demon a second time; the camera lives on and must no longer
  // point at the device.
  vd = nullptr;
  EXPECT_EQ(cam->view.device, nullptr);
  // The camera draws through no freed device afterwards (ASan).
  container* c = create_container(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  sceneui::boxed b{"b", {}};
  send_message(&c->base.header, kMsgInsert, nullptr, &sceneui::make_boxed(&b)->base.header);
  send_message(&c->base.header, kMsgDraw, cam, cam);
  send_message(&c->base.header, kMsgDestroy);
}

TEST_F(ViewDemon, ResizeRebuildsTheControls) {
  // The new size is written into the box first; the resize call takes its layout from there.
  vd->box[2] = 600;
  vd->box[3] = 500;
  view_demon_resize(vd);
  EXPECT_EQ(cam->view.box[2], 569);
  EXPECT_EQ(cam->view.box[3], 469);
  EXPECT_EQ(place(vd->x_slider), (std::vector<int>{1, 1, 598, 25}));
  EXPECT_EQ(place(vd->y_slider), (std::vector<int>{1, 52, 25, 446}));
  EXPECT_EQ(place(vd->drawing_area), (std::vector<int>{27, 27, 571, 471}));
  int kids = 0;
  for (demon* k = vd->first_kid; k; k = k->next_sibling) ++kids;
  // Two sliders, the home button and the drawing area: the rebuilt controls replace the old ones
  // instead of joining them.
  EXPECT_EQ(kids, 4);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST_F(ViewDemon, SavedScreenComesBackAndBorderBufferingSwitches) {
  send_message(vd, kMsgDemonDraw);
  demon* area = vd->drawing_area;
  set_win_do(area);
  // Pixel reads count from the window's corner, while demon boxes share the window's own
  // coordinate space, hence the subtraction; the point lies 10 pixels inside the drawing area.
  const int x = area->box[0] - window->box[0] + 10, y = area->box[1] - window->box[1] + 10;
  uint8_t before[4], after[4], back[4];
  gl_rect_read(x, y, x, y, before);
  view_demon_get_screen(vd);
  gl_set_rgb_value(255, 0, 255);
  gl_fill_box_curr(area->box);
  set_win_do(area);
  gl_rect_read(x, y, x, y, after);
  // Proves the fill really changed the pixel; otherwise the comparison after restoring would pass
  // even if nothing were put back.
  EXPECT_NE(std::vector<uint8_t>(after, after + 4), std::vector<uint8_t>(before, before + 4));
  view_demon_put_screen(vd);
  gl_rect_read(x, y, x, y, back);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 4), std::vector<uint8_t>(before, before + 4));

  view_demon_border_single_buffer(vd);
  // The result is the mode now in force, not the previous one: 255 straight after a switch from
  // single, 255 again when repeated, and 0 on going back.
  EXPECT_EQ(view_demon_border_double_buffer(vd), 255);
  EXPECT_EQ(view_demon_border_double_buffer(vd), 255);
  EXPECT_EQ(view_demon_border_single_buffer(vd), 0);
}

}  // namespace
}  // namespace orvane
