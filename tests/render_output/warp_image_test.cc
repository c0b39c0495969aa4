#include "render_output/warp_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "image/image.h"
#include "keyframer/warp_keys.h"
#include "letters/letter.h"
#include "render_output/snapshot_fixture.h"
#include "scene/object3d.h"
#include "text_style/surface.h"
#include "text_style/text_attribute.h"
#include "warp/warp.h"
#include "titler/editor/titler.h"

namespace orvane::rendering {
namespace {

using snapshot_test::ProgramTest;

struct uv {
  int u, v;
};

// u' in the high 16 bits (bytes 0, 1), v' in the low (bytes 2, 3).
uv uv_at(ImageObject* image, int x, int y) {
  ChannelObject* c = getImageChannel(image, kSubtypeRGBA);
  ImageBounds b{};
  getImageBounds(image, &b);
  const uint8_t* row = getChannelLine(c, y, lineSpan(b.width));
  const uint8_t* p = row + x * 4;
  return {(p[0] << 8) | p[1], (p[2] << 8) | p[3]};
}

class WarpImage : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    keyframing::set_warp_mesh_on(1);
    ASSERT_EQ(keyframing::inq_warp_mesh_on(), 1);
    // The identity mesh on the edit camera's window, as the edit window's
    // drawing rebuilds it in moves mode.
    ASSERT_EQ(compute_warp_mesh(t_->edit_camera), 1);
  }
  // Every letter's fill a gradient (its own attribute: the blocks show
  // their own attributes).
  void gradient_fill() {
    for (object* o = t_->letter_set->live; o; o = o->next) {
      text_attribute* a = nullptr;
      send_message(o, kMsgGetAttributes, nullptr, &a);
      ASSERT_NE(a, nullptr);
      a->surface.fill.color.mode = kSurfaceGradient;
    }
  }
};

TEST_F(WarpImage, OnlyConstantSurfacesMakeNoImage) {
  ImageBounds size{0, 64, 0, 48};
  make_warp_image(&size, t_);
  EXPECT_EQ(get_warp_image(), nullptr);
}

TEST_F(WarpImage, AGradientFillMakesTheUvImageOfTheIdentityMesh) {
  gradient_fill();
  ImageBounds size{0, 64, 0, 48};
  make_warp_image(&size, t_);
  ImageObject* image = get_warp_image();
  ASSERT_NE(image, nullptr);
  EXPECT_STREQ(image->name, "warp uv image");
  ImageBounds b{};
  getImageBounds(image, &b);
  EXPECT_EQ(b.width, 64);
  EXPECT_EQ(b.height, 48);
  // The identity mesh spans the camera window, which the pass maps onto
  // the pixels 0 ... 63 and 0 ... 47: pixel (x, y) has u near x / 63 and
  // so u' = trunc(u x 64) near x (v' likewise); within a pixel the sample
  // positions are jittered, hence the tolerance.
  const int points[][2] = {{0, 0}, {8, 40}, {20, 10}, {31, 24}, {50, 30}, {63, 47}};
  for (const auto& p : points) {
    const uv at = uv_at(image, p[0], p[1]);
    EXPECT_NEAR(at.u, p[0], 1) << p[0] << ", " << p[1];
    EXPECT_NEAR(at.v, p[1], 1) << p[0] << ", " << p[1];
  }
  // u grows with x along a line, v with y along a column.
  int last_u = -1, last_v = -1;
  for (int x = 0; x < 64; x += 7) {
    const int u = uv_at(image, x, 20).u;
    EXPECT_GT(u, last_u) << x;
    last_u = u;
  }
  for (int y = 0; y < 48; y += 7) {
    const int v = uv_at(image, 30, y).v;
    EXPECT_GT(v, last_v) << y;
    last_v = v;
  }
}

TEST_F(WarpImage, ImagesOfAnotherSizeAreReplaced) {
  gradient_fill();
  ImageBounds first{0, 64, 0, 48};
  make_warp_image(&first, t_);
  ASSERT_NE(get_warp_image(), nullptr);
  ImageBounds second{0, 32, 0, 24};
  make_warp_image(&second, t_);
  ImageObject* image = get_warp_image();
  ASSERT_NE(image, nullptr);
  ImageBounds b{};
  getImageBounds(image, &b);
  EXPECT_EQ(b.width, 32);
  EXPECT_EQ(b.height, 24);
  const uv corner = uv_at(image, 31, 23);
  EXPECT_NEAR(corner.u, 31, 1);
  EXPECT_NEAR(corner.v, 23, 1);
}

TEST_F(WarpImage, MeshOffLeavesTheLastImage) {
  gradient_fill();
  ImageBounds size{0, 64, 0, 48};
  make_warp_image(&size, t_);
  ImageObject* image = get_warp_image();
  ASSERT_NE(image, nullptr);
  const uv before = uv_at(image, 20, 10);
  keyframing::set_warp_mesh_on(0);
  ImageBounds other{0, 32, 0, 24};
  make_warp_image(&other, t_);
  EXPECT_EQ(get_warp_image(), image);
  ImageBounds b{};
  getImageBounds(image, &b);
  EXPECT_EQ(b.width, 64);
  EXPECT_EQ(b.height, 48);
  const uv after = uv_at(image, 20, 10);
  EXPECT_EQ(after.u, before.u);
  EXPECT_EQ(after.v, before.v);
}

TEST(SnapshotBevelling, TogglingTwiceFrom255Gives1) {
  warp_image_forget();
  EXPECT_EQ(inq_snapshot_bevelling(), 255);
  toggle_snapshot_bevelling();
  EXPECT_EQ(inq_snapshot_bevelling(), 0);
  toggle_snapshot_bevelling();
  EXPECT_EQ(inq_snapshot_bevelling(), 1);
  warp_image_forget();
}

}  // namespace
}  // namespace orvane::rendering
