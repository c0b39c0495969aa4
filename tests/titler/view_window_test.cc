/*
 * Changes the output resolution of a started titler and compares the view window, the edit camera
 * and the home frame with sizes worked out by hand. The fixture puts note_resize into the
 * keyframer services, so a test can count resizes and read the scale passed on. Each later size
 * starts from the camera window the earlier one left, so the order of the steps within a test
 * matters.
 */
#include "titler/editor/view_window.h"

#include <gtest/gtest.h>

#include <optional>

#include "output_format/output_resolution.h"
#include "scene/camera.h"
#include "scene/view_demon.h"
#include "support/output_resolution_kept.h"
#include "titler/editor/titler_services.h"
#include "titler/startup_fixture.h"

namespace orvane {
namespace {

using startup_test::start_titler;

struct shown {
  int window_w, window_h, view_w, view_h;
  float cam_w, cam_h;
};

// Copies the sizes out, so one result can be held against another taken after a resize.
shown now() {
  titler* t = the_titler;
  demon* win = titler_view_window();
  camera* c = t->edit_camera;
  return {win->box[2], win->box[3], c->view.box[2], c->view.box[3], c->window[kWindowWidth], c->window[kWindowHeight]};
}

int resizes = 0;
float last_scale = 0, last_aspect = 0;
void note_resize(float scale, float aspect) {
  ++resizes;
  last_scale = scale;
  last_aspect = aspect;
}

struct ViewWindow : ::testing::Test {
  keyframer_services before{};
  std::optional<support::output_resolution_kept> resolution;
  // The titler must be running before its service table is copied. Only the resize slot of that
  // copy changes, and the rest keep working as start-up left them.
  void SetUp() override {
    ASSERT_EQ(start_titler(), 0);
    resolution.emplace();
    keyframer_services mine = current_keyframer_services();
    mine.keyframer_resize = note_resize;
    before = install_keyframer_services(mine);
    resizes = 0;
  }
  void TearDown() override {
    // The resolution is let go while note_resize is still installed, so whatever that sets off
    // does not reach the services put back next.
    resolution.reset();
    install_keyframer_services(before);
  }
};

TEST_F(ViewWindow, StartsAtTheOutputSizeLookingAtItsCentre) {
  titler* t = the_titler;
  const shown s = now();
  // The window is 51 larger than the view both ways: 771 = 720 + 51 and 537 = 486 + 51. The wide
  // case below keeps this margin.
  EXPECT_EQ(s.window_w, 771);
  EXPECT_EQ(s.window_h, 537);
  EXPECT_EQ(s.view_w, 720);
  EXPECT_EQ(s.view_h, 486);
  EXPECT_FLOAT_EQ(t->edit_camera->focal_length, 360);
  EXPECT_FLOAT_EQ(t->edit_camera->base.position.x, 360);
  EXPECT_FLOAT_EQ(t->edit_camera->base.position.y, 243);
  EXPECT_EQ(t->event_demon, t->edit_view_demon->drawing_area);
  float home[6] = {};
  titler_get_camera_home_window(home, nullptr, nullptr, nullptr);
  EXPECT_FLOAT_EQ(home[kWindowWidth], 720);
  EXPECT_FLOAT_EQ(home[kWindowHeight], 486);
}

TEST_F(ViewWindow, FollowsOutputResolutionChanges) {
  // The view is 750 wide here, and 750 * 1080 / 1920 = 421.875 is cut to 421. The camera's aspect
  // comes from these whole numbers, so its width is about 865.8 and not the 864 of an exact 16:9.
  upref_set_output_res(1920, 1080);
  shown s = now();
  EXPECT_EQ(s.view_w, 750);
  EXPECT_EQ(s.view_h, 421);
  EXPECT_EQ(s.window_w, 801);
  EXPECT_EQ(s.window_h, 472);
  EXPECT_EQ(the_titler->edit_view_demon->box[2], 781);
  // A wide output keeps the window height and widens it by the aspect.
  EXPECT_FLOAT_EQ(s.cam_h, 486);
  EXPECT_FLOAT_EQ(s.cam_w, 486.0f * (750.0f / 421.0f));
  EXPECT_EQ(resizes, 1);
  // The scale follows the window height, which stayed at 486.
  EXPECT_FLOAT_EQ(last_scale, 1);
  float home[6] = {};
  titler_get_camera_home_window(home, nullptr, nullptr, nullptr);
  EXPECT_FLOAT_EQ(home[kWindowWidth], s.cam_w);

  // The same size again changes nothing.
  upref_set_output_res(1920, 1080);
  EXPECT_EQ(resizes, 1);
  const shown again = now();
  EXPECT_EQ(again.window_w, s.window_w);
  EXPECT_FLOAT_EQ(again.cam_w, s.cam_w);

  // A portrait output keeps the window width and sets the height from it.
  upref_set_output_res(486, 720);
  s = now();
  EXPECT_EQ(s.view_w, 486);
  EXPECT_EQ(s.view_h, 720);
  EXPECT_FLOAT_EQ(s.cam_w, again.cam_w);
  EXPECT_FLOAT_EQ(s.cam_h, again.cam_w / (486.0f / 720.0f));
  EXPECT_EQ(resizes, 2);
  // New height over old: 865.8 / 0.675 gives about 1282.7, and 1282.7 / 486 is about 2.64.
  EXPECT_FLOAT_EQ(last_scale, again.cam_w / (again.cam_h * (486.0f / 720.0f)));
}

// The home frame (where the dashed home box is drawn) is what the camera
// frames until the camera moves: a new output size widens both about the
// camera, and the home button moves both to (w / 2, h / 2).
TEST_F(ViewWindow, TheHomeFrameIsTheCamerasFrameThroughResizesAndTheHomeButton) {
  titler* t = the_titler;
  auto expect_framed = [t](const char* when) {
    SCOPED_TRACE(when);
    float frame[4] = {};
    titler_get_camera_home_frame(frame);
    const camera* c = t->edit_camera;
    EXPECT_FLOAT_EQ(frame[2], c->window[kWindowWidth]);
    EXPECT_FLOAT_EQ(frame[3], c->window[kWindowHeight]);
    // The frame is given by its corner and size, so half the size is added to reach the centre
    // where the camera stands.
    EXPECT_FLOAT_EQ(frame[0] + frame[2] / 2, c->base.position.x);
    EXPECT_FLOAT_EQ(frame[1] + frame[3] / 2, c->base.position.y);
  };
  expect_framed("at start");
  upref_set_output_res(1920, 1080);
  expect_framed("wide");
  view_demon_home_camera(t->edit_view_demon, nullptr, nullptr);
  expect_framed("wide, home");
  float frame[4] = {};
  titler_get_camera_home_frame(frame);
  EXPECT_FLOAT_EQ(frame[0], 0);
  EXPECT_FLOAT_EQ(frame[1], 0);
  upref_set_output_res(486, 720);
  expect_framed("portrait after home");
}

}  // namespace
}  // namespace orvane
