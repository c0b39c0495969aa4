/*
 * Checks the camera's mapping between world and screen, and the function that decides whether an
 * object is in view. Cameras are made with a window, a focal length and a view box, then changed
 * through messages, and points are sent to the screen and back. The mapping uses matrices stored
 * in the camera, so a setter must rebuild them before the next point is mapped. The last test
 * compares the results with the same mapping worked out separately in Eigen.
 */
#include "scene/camera.h"
#include "scene/generic_object3d.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <cstring>
#include <random>

namespace orvane {
namespace {

camera* make_camera(float w, float h, float focal, camera_view view = {{0, 0, 640, 486}, nullptr}) {
  const float window[2] = {w, h};
  return create_camera(nullptr, 0, window, focal, &view);
}

void expect_near(const vector& v, float x, float y, float z, float tol = 1e-3f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

TEST(Camera, WorkedMappingAndDeviceOffset) {
  camera* c = make_camera(640, 486, 500);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(Camera_Class->name, "Camera ");
  EXPECT_EQ(c->base.header.owner, Camera_Set);
  expect_near(c->base.position, 0, 0, 500);
  // The window is centred on the axis: minus half of each size, then minus the focal length, then
  // the sizes.
  const float made[6] = {-320, -243, -500, 640, 486, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c->window[i], made[i]);

  vector s, w;
  camera_world_to_screen(&origin, c, &s);
  // The scale is (640 + 0.5) / 640, so the centre, 320 units from the window's left edge, lands at
  // 320 * 640.5 / 640 = 320.25. The z is the view depth, 0 - 500.
  expect_near(s, 320.25f, 243.25f, -500);
  const vector corner = {0, 0, 123};  // z is ignored
  camera_screen_to_world(&corner, c, &w);
  expect_near(w, -320, -243, 0);

  // A device at (100, 50) shifts every screen result, and the way back takes
  // it off again.
  virtual_device device{};
  device.box[0] = 100;
  device.box[1] = 50;
  camera_view view = {{0, 0, 640, 486}, &device};
  send_message(&c->base.header, kMsgCameraSetView, nullptr, &view);
  camera_world_to_screen(&origin, c, &s);
  expect_near(s, 420.25f, 293.25f, -500);
  camera_screen_to_world(&s, c, &w);
  expect_near(w, 0, 0, 0);
  delete_object(&c->base.header);
}

TEST(Camera, EverySetterRebuildsTheMatrices) {
  struct setter {
    int code;
    void (*apply)(camera*);
  };
  const setter table[] = {
      {kMsgCameraSetType, [](camera* c) { int16_t t = 1; send_message(&c->base.header, kMsgCameraSetType, nullptr, &t); }},
      {kMsgCameraSetFocalLength, [](camera* c) { float f = 77; send_message(&c->base.header, kMsgCameraSetFocalLength, nullptr, &f); }},
      {kMsgCameraSetWindow, [](camera* c) { float w[6] = {0, 0, 0, 200, 100, 0}; send_message(&c->base.header, kMsgCameraSetWindow, nullptr, w); }},
      {kMsgSetPosition, [](camera* c) { vector p = {5, 6, 300}; send_message(&c->base.header, kMsgSetPosition, nullptr, &p); }},
      {kMsgSetOrientation, [](camera* c) { orientation r = {{0.3f, 0.1f, -1}, {0, 1, 0}}; send_message(&c->base.header, kMsgSetOrientation, nullptr, &r); }},
  };
  for (const setter& s : table) {
    camera* c = make_camera(640, 486, 500);
    s.apply(c);
    // Rebuilding the matrices of a copy gives what the camera's present fields imply, and the
    // bytes match only if the setter had rebuilt them already. The copy shares the camera's
    // pointers, so it is not deleted.
    camera fresh;
    std::memcpy(&fresh, c, sizeof fresh);
    set_camera_transforms(&fresh);
    EXPECT_EQ(std::memcmp(fresh.world_to_view, c->world_to_view, sizeof(matrix)), 0) << s.code;
    EXPECT_EQ(std::memcmp(fresh.view_to_screen, c->view_to_screen, sizeof(matrix)), 0) << s.code;
    EXPECT_EQ(std::memcmp(fresh.screen_to_view, c->screen_to_view, sizeof(matrix)), 0) << s.code;
    EXPECT_EQ(std::memcmp(fresh.view_to_world, c->view_to_world, sizeof(matrix)), 0) << s.code;
    delete_object(&c->base.header);
  }
  // The focal length moves the image plane the screen maps onto.
  camera* c = make_camera(640, 486, 500);
  float f = 77;
  send_message(&c->base.header, kMsgCameraSetFocalLength, nullptr, &f);
  vector w;
  const vector s = {320.25f, 243.25f, 0};
  camera_screen_to_world(&s, c, &w);
  // The image plane lies the focal length in front of the camera, here at 500 - 77 = 423.
  expect_near(w, 0, 0, 500 - 77);
  delete_object(&c->base.header);
}

TEST(Camera, VisibleTwoDObject) {
  camera* c = make_camera(100, 100, 500);
  object3d* box = &create_generic_object3d(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)->base;
  // Its extent is a point at its position; move it sideways out of the window.
  vector p = {200, 0, 0};
  object3d_set_position(&box->header, nullptr, &p, nullptr);
  // The window reaches 50 units to each side of the axis, so x = 200 is outside and x = 40 inside.
  EXPECT_EQ(visible_2d_object(&box->header, c), 0);
  p = {40, 0, 0};
  object3d_set_position(&box->header, nullptr, &p, nullptr);
  EXPECT_EQ(visible_2d_object(&box->header, c), 255);
  // A camera of another type reads nothing of the object.
  int16_t type = 1;
  send_message(&c->base.header, kMsgCameraSetType, nullptr, &type);
  EXPECT_EQ(visible_2d_object(nullptr, c), 255);
  delete_object(&box->header);
  delete_object(&c->base.header);
}

// World to screen built independently: the shortest turn of forward onto
// -z, the translation, and the viewport scale.
TEST(Camera, WorldToScreenAgreesWithAnIndependentBuild) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int trial = 0; trial < 200; ++trial) {
    Eigen::Vector3f forward(u(rng), u(rng), u(rng));
    // A very short vector has no reliable direction, and for one near +z the shortest turn onto -z
    // is close to a half turn, whose axis is not unique.
    if (forward.norm() < 0.2f || forward.normalized().z() > 0.9f) continue;
    const float w = 50 + 500 * (u(rng) + 1), h = 50 + 500 * (u(rng) + 1);
    camera_view view = {{static_cast<int16_t>(100 * (u(rng) + 1)), static_cast<int16_t>(100 * (u(rng) + 1)),
                         static_cast<int16_t>(300 + 200 * u(rng)), static_cast<int16_t>(200 + 100 * u(rng))},
                        nullptr};
    virtual_device device{};
    device.box[0] = static_cast<int16_t>(300 * (u(rng) + 1));
    device.box[1] = static_cast<int16_t>(300 * (u(rng) + 1));
    // Odd trials add a device offset. The device must outlive the camera whose view refers to it,
    // so the camera is deleted at the end of the same pass.
    if (trial % 2) view.device = &device;
    camera* c = make_camera(w, h, 400 + 100 * u(rng), view);
    vector p = {100 * u(rng), 100 * u(rng), 100 * u(rng)};
    orientation r = {{forward.x(), forward.y(), forward.z()}, {0, 1, 0}};
    send_message(&c->base.header, kMsgSetOrientation, nullptr, &r);
    send_message(&c->base.header, kMsgSetPosition, nullptr, &p);

    const Eigen::Quaternionf q = Eigen::Quaternionf::FromTwoVectors(forward.normalized(), Eigen::Vector3f(0, 0, -1));
    const float x0 = view.box[0] + (view.device ? device.box[0] : 0);
    const float y0 = view.box[1] + (view.device ? device.box[1] : 0);
    // For a window 200 wide and a box 400 wide, sx is 400.5 / 200 = 2.0025, so view x from -100 to
    // 100 covers x0 to x0 + 400.5.
    const float sx = (view.box[2] + 0.5f) / w, sy = (view.box[3] + 0.5f) / h;
    for (int k = 0; k < 5; ++k) {
      const Eigen::Vector3f world(200 * u(rng), 200 * u(rng), 200 * u(rng));
      const Eigen::Vector3f v = q * (world - Eigen::Vector3f(p.x, p.y, p.z));
      const Eigen::Vector3f expected(x0 + (v.x() + w / 2) * sx, y0 + (v.y() + h / 2) * sy, v.z());
      vector in = {world.x(), world.y(), world.z()}, out;
      camera_world_to_screen(&in, c, &out);
      // The tolerance grows with the coordinates, as float error does: a largest one of 499 allows
      // 2e-3 * 500 = 1.
      const float tol = 2e-3f * (1 + expected.cwiseAbs().maxCoeff());
      EXPECT_NEAR(out.x, expected.x(), tol);
      EXPECT_NEAR(out.y, expected.y(), tol);
      EXPECT_NEAR(out.z, expected.z(), tol);

      // Back from the screen: onto view z = -F, and onto the same screen point.
      vector back, again;
      // The way back ignores the screen depth, so it gives a point on the image plane, not the
      // starting one. The projection is parallel, with no division by z, so that point still maps
      // to the same screen x and y.
      camera_screen_to_world(&out, c, &back);
      const Eigen::Vector3f bv = q * (Eigen::Vector3f(back.x, back.y, back.z) - Eigen::Vector3f(p.x, p.y, p.z));
      EXPECT_NEAR(bv.z(), -c->focal_length, tol);
      camera_world_to_screen(&back, c, &again);
      EXPECT_NEAR(again.x, out.x, tol);
      EXPECT_NEAR(again.y, out.y, tol);
    }
    delete_object(&c->base.header);
  }
}

}  // namespace
}  // namespace orvane
