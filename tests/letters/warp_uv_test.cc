/*
 * Checks how vertices of a render object get their (u, v), first by a plain map from a box and
 * then through a warp image. Given a record and a camera, r_letter_assign_object_coords fills in
 * the record, which warp_uv then maps with. The warp image comes through the installable letter
 * pass services, so the test swaps in a fake and later puts the old table back. Records live in a
 * shared list that destroy_warp_uvs empties.
 */
#include "letters/warp_uv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/dynamic_array.h"
#include "image/image.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "scene/attributes.h"
#include "scene/camera.h"
#include "scene/render_bag.h"

namespace orvane {
namespace {

// A render object whose vertices carry (u, v), with the given x, y.
r_object* uv_object(const std::vector<vector>& points) {
  r_object* o = r_open_object(1, 5, 4);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  // Z is held constant for the object and takes no room in the vertex, so u and v follow x and y
  // directly, as floats 2 and 3. uv_of relies on this order.
  r_object_set_attrib(o, const_Z, nullptr, 0, 0);
  r_object_set_attrib(o, linear_UV, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  for (const vector& p : points) {
    const int offset = r_create_vertex(o, &p);
    // The -1 marks a coordinate nobody has assigned; the vertical line case depends on it.
    r_vertex_set_uv(o, offset, -1, -1);
  }
  return o;
}

vector2d uv_of(r_object* o, int i) {
  const float* v = o->vertices + i * o->floats_per_vertex;
  return {v[2], v[3]};
}

struct WarpUvTest : testing::Test {
  // The tests leave their render objects and records behind; both stores are shared, so they are
  // emptied here for the next test.
  void TearDown() override {
    r_destroy_object_bag();
    destroy_warp_uvs();
  }
};

// Each row picks a different source box. The screen flag wins over both the extent and the
// rectangle and maps the clip box to 0..1. With the wide extent, x 10 gives 10 / 40 = 0.25 and y
// 60 gives 60 / 80 = 0.75. Boxes hold x, y, z twice, so the 9s sit in z places and must not show
// up in a result.
TEST_F(WarpUvTest, ObjectCoordinates) {
  const std::vector<vector> square = {{10, 20, 0}, {30, 20, 0}, {30, 60, 0}, {10, 60, 0}};
  const float clip[6] = {10, 20, 0, 30, 60, 0};
  const float uv[6] = {0.25f, 0.5f, 9, 0.75f, 1.0f, 9};
  const float wide[6] = {0, 0, 0, 40, 80, 0};
  struct row {
    const char* what;
    const float* extent;
    const float* uv;
    int16_t screen;
    vector2d low, high;  // at vertices 0 and 2
  } rows[] = {
      {"screen", wide, uv, 1, {0, 0}, {1, 1}},
      {"own box, no rectangle", nullptr, nullptr, 0, {0, 0}, {1, 1}},
      {"own box, rectangle", nullptr, uv, 0, {0.25f, 0.5f}, {0.75f, 1.0f}},
      {"given extent", wide, nullptr, 0, {0.25f, 0.25f}, {0.75f, 0.75f}},
  };
  for (const row& r : rows) {
    r_object* o = uv_object(square);
    r_letter_assign_object_coords(o, r.extent, clip, r.uv, nullptr, r.screen, nullptr, nullptr);
    EXPECT_NEAR(uv_of(o, 0).x, r.low.x, 1e-6) << r.what;
    EXPECT_NEAR(uv_of(o, 0).y, r.low.y, 1e-6) << r.what;
    EXPECT_NEAR(uv_of(o, 2).x, r.high.x, 1e-6) << r.what;
    EXPECT_NEAR(uv_of(o, 2).y, r.high.y, 1e-6) << r.what;
  }
  // All on one vertical line: nothing assigned.
  r_object* line = uv_object({{5, 0, 0}, {5, 10, 0}});
  // The box is 5..5 in x, so there is no width to divide by and the vertices keep their -1.
  r_letter_assign_object_coords(line, nullptr, clip, nullptr, nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(uv_of(line, 1).x, -1);
}

// A warp uv image whose every pixel holds the same unwarped position.
ImageObject* warp_image_holding(int width, int height, int16_t x, int16_t y) {
  const ImageBounds bounds = {0, static_cast<int16_t>(width), 0, static_cast<int16_t>(height)};
  ImageObject* image = CreateImageObject("warp", &bounds);
  image->methods->AddChannel(image, CreateGenericChannelObject(kSubtypeRGBA, &bounds, nullptr));
  std::vector<uint8_t> row(4 * width);
  for (int i = 0; i < width; ++i) {
    // Each position is two 16-bit numbers, high byte first: x in red and green, y in blue and
    // alpha. 360 is stored as 1, 104 and 243 as 0, 243.
    row[4 * i + 0] = static_cast<uint8_t>(static_cast<uint16_t>(x) >> 8);
    row[4 * i + 1] = static_cast<uint8_t>(x);
    row[4 * i + 2] = static_cast<uint8_t>(static_cast<uint16_t>(y) >> 8);
    row[4 * i + 3] = static_cast<uint8_t>(y);
  }
  for (int j = 0; j < height; ++j) putRgbaLine(image, j, row.data(), lineSpan(width));
  return image;
}

ImageObject* installed_image = nullptr;
ImageObject* fake_warp_image() { return installed_image; }

TEST_F(WarpUvTest, WarpLookUpsThroughTheSeam) {
  installed_image = warp_image_holding(720, 486, 360, 243);
  letter_pass_services fake{};
  fake.get_warp_image = fake_warp_image;
  letter_pass_services previous = install_letter_pass_services(fake);
  double u = -1, v = -1;
  // The stored position is divided by the image size: 360 / 720 and 243 / 486 both give 0.5.
  warp_scr_uv(nullptr, 10, 10, &u, &v);
  EXPECT_DOUBLE_EQ(u, 0.5);
  EXPECT_DOUBLE_EQ(v, 0.5);

  // The object: the camera window covers the image; the record maps the
  // view-plane box (100, 100)-(620, 386) onto the unit square.
  const float window[2] = {720, 486};
  camera* cam = create_camera(nullptr, 0, window, 100, nullptr);
  vector at = {360, 243, 100};
  send_message(&cam->base.header, kMsgSetPosition, nullptr, &at);
  // Three corners are enough to span the box. Its centre is the stored position, (360 - 100) / 520
  // = 0.5 and (243 - 100) / 286 = 0.5, so warp_uv gives the same answer as the screen look-up.
  r_object* o = uv_object({{100, 100, 0}, {620, 100, 0}, {620, 386, 0}});
  warp_uv_record* record = new_warp_uv();
  r_letter_assign_object_coords(o, nullptr, nullptr, nullptr, nullptr, 0, record, cam);
  EXPECT_EQ(warp_camera_extent[0], 0);
  EXPECT_EQ(warp_camera_extent[4], 486);
  EXPECT_EQ(record->scr_ext[2], 620);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Inside, beyond every edge (clamped to the nearest pixel), and NaN.
  const double places[][2] = {{5, 5}, {-40, 3}, {719.9, 485.9}, {1e9, -1e9}, {nan, nan}};
  // Since the pixels all hold one position, this shows that a look-up lands inside the image, not
  // which pixel it chose.
  for (const auto& p : places) {
    warp_uv(record, p[0], p[1], &u, &v);
    EXPECT_NEAR(u, 0.5, 1e-6) << p[0];
    EXPECT_NEAR(v, 0.5, 1e-6) << p[1];
  }
  // An unfilled record: no box to map into; the answer is finite.
  warp_uv_record blank = {};
  warp_uv(&blank, 5, 5, &u, &v);
  EXPECT_EQ(u, 0);
  EXPECT_EQ(v, 0);

  // The old table goes back before the image is destroyed, so the service no longer hands out a
  // pointer to it.
  install_letter_pass_services(previous);
  destroyImageObject(installed_image);
  installed_image = nullptr;
  // No warp image at all (the stand-in).
  warp_uv(record, 5, 5, &u, &v);
  EXPECT_EQ(u, 0);
  warp_scr_uv(record, 5, 5, &u, &v);
  EXPECT_EQ(v, 0);
  send_message(&cam->base.header, kMsgDestroy);
}

TEST_F(WarpUvTest, RecordsOfOneRender) {
  destroy_warp_uvs();  // nothing to do
  for (int i = 0; i < 150; ++i) ASSERT_NE(new_warp_uv(), nullptr);
  EXPECT_EQ(num_warp_uvs, 150);
  // Emptying drops the list itself, so the next record starts a new one at index 0 with a count of
  // 1.
  destroy_warp_uvs();
  EXPECT_EQ(warp_uv_list, nullptr);
  warp_uv_record* first = new_warp_uv();
  EXPECT_EQ(num_warp_uvs, 1);
  EXPECT_EQ(read_dynamic_array(warp_uv_list, 0), first);
  first->uv_ext[2] = 0.125f;
  testing::internal::CaptureStdout();
  // The first call reports 1 and a repeat with the same record reports 0. The capture spans both
  // calls.
  EXPECT_EQ(add_wuv(first), 1);
  EXPECT_EQ(add_wuv(first), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("added wuv:"), std::string::npos);
}

}  // namespace
}  // namespace orvane
