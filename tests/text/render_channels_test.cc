/*
 * Checks which images and channels a text block's style keys receive for fill, outline and shadow
 * while frames are rendered. A test builds a title with gradient keys, may add scale keys, then
 * calls frame(), which interpolates the block at a cell and makes the channels for the keys then
 * in use. The results are read back from the image and render_channel of each key. The keyframer
 * and letter pass services are replaced by small fakes that answer from globals, and TearDown puts
 * back these services and the switches that tests change.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "image/disk_machine.h"
#include "image/image.h"
#include "image/synthetic_channels.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "letters/title_fixture.h"
#include "text/motion_keyframe.h"
#include "text/render_channels.h"
#include "text/style_keyframe.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

// The fakes are plain function pointers and cannot capture a fixture, so their answers live in
// globals. SetUp resets the two numbers but not the background pointer.
int end_cell = 0, background_answer = 0;
ChannelObject* background = nullptr;
int end_answer() { return end_cell; }
int is_background(const surface_color*) { return background_answer; }
ChannelObject* background_channel() { return background; }

class RenderChannelsTest : public testing::Test {
 protected:
  void SetUp() override {
    end_cell = 0;
    background_answer = 0;
    keyframer_services k = {};
    k.anim_get_end_time = end_answer;
    saved_keyframer_ = install_keyframer_services(k);
    letter_pass_services r = {};
    r.surface_is_background = is_background;
    r.get_bg_channel = background_channel;
    saved_render_ = install_letter_pass_services(r);
    cam_ = make_render_camera();
    font_ = make_font_object(13, 126, 1000, {{{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}}});
    text_block_compute_gradient_bounds(1);
  }
  void TearDown() override {
    for (title& t : titles_) {
      // Channels are ended while their block still exists, and the titles go before the font and
      // the camera they were made with.
      text_block_terminate_render_style_keyframe_channels(t.block);
      t.destroy();
    }
    send_message(&font_->base.header, kMsgDestroy);
    send_message(&cam_->base.header, kMsgDestroy);
    install_keyframer_services(saved_keyframer_);
    install_letter_pass_services(saved_render_);
    // These two settings are not held by the fixture, so a value changed in one test would
    // otherwise carry over into the next.
    text_block_set_assign_vector(0);
    text_block_compute_gradient_bounds(1);
  }
  // Gradient fill, outline and shadow in every key.
  static surface gradients(float red) {
    surface s = default_surface();
    for (surface_color* c : {&s.fill.color, &s.outline.color, &s.dropshadow.color}) {
      c->mode = kSurfaceGradient;
      c->corners[0] = red;
    }
    return s;
  }
  title& keyed(const char* text, const std::vector<int>& times) {
    // A deque keeps references to its elements valid when more are pushed at the end, so a test
    // may hold one title while it makes another.
    titles_.push_back(make_title(font_, text, 1000, {100, 100, 0}, gradients(0)));
    title& t = titles_.back();
    for (size_t i = 0; i < times.size(); ++i) {
      style_keyframe* k = alloc_style_keyframe();
      // Each key gets its own red, 0.1 for the first, 0.2 for the second and so on, which tells
      // whose colours a gradient carries.
      k->surface = gradients(0.1f * static_cast<float>(i + 1));
      k->time = times[i];
      send_message(t.block_object(), kMsgBlockAddStyleKeyframe, nullptr, k);
    }
    int32_t sw = 1;
    send_message(t.block_object(), kMsgBlockSetGlobalSurface, nullptr, &sw);
    return t;
  }
  void scale_keys(title& t, float from, float to, int end) {
    for (int i = 0; i < 2; ++i) {
      object_keyframe* k = alloc_object_keyframe();
      k->time = i * end;
      k->auto_start_tangent = k->auto_end_tangent = 1;
      const float s = i ? to : from;
      k->state = {{100, 100, 0}, {0, 0, 1}, {0, 1, 0}, 0, {s, s, 1}};
      k->path_state = k->state;
      send_message(t.block_object(), kMsgAddKeyframe, nullptr, k);
    }
  }
  // Interpolation sets the block's switch; a test may then override it.
  void frame(title& t, double cell, int surface_switch = -1) {
    // Interpolation has to come first: it picks the current keys and would overwrite a switch set
    // before it. A negative surface_switch keeps the interpolated one.
    send_message(t.block_object(), kMsgInterpolateKeyframe, nullptr, &cell);
    if (surface_switch >= 0) t.block->surface_switch = surface_switch;
    text_block_make_render_style_keyframe_channels(t.block, cam_);
  }
  static style_keyframe* key(title& t, int i) {
    style_keyframe* k = t.block->style_keys;
    while (i-- > 0) k = k->next;
    return k;
  }
  static ImageObject* image(style_keyframe* k, int part) {
    surface& s = k->surface;
    return part == 0 ? s.fill.color.image_source.image
                     : part == 1 ? s.outline.color.image_source.image : s.dropshadow.color.image_source.image;
  }
  keyframer_services saved_keyframer_;
  letter_pass_services saved_render_;
  camera* cam_ = nullptr;
  font* font_ = nullptr;
  std::deque<title> titles_;
};

TEST_F(RenderChannelsTest, OwnSurfacesGetNoChannels) {
  title& t = keyed("A", {0, 10});
  frame(t, 0, 0);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(image(key(t, 0), p), nullptr);
    EXPECT_EQ(key(t, 0)->render_channel[p], nullptr);
  }
}

TEST_F(RenderChannelsTest, GradientsTakeTheLargestSizeOfTheirStretch) {
  title& t = keyed("A", {0, 10});
  scale_keys(t, 1, 3, 10);
  // The end time service now answers 10, the cell of the last scale key, so the measured stretch
  // covers the whole growth.
  end_cell = 10;
  text_block_initialize_render_style_keyframe_channels(t.block);
  text_block_initialize_gradient_bounds(t.block, cam_);
  // The letter grows from 100 to 300 pixels wide and 50 to 150 high.
  EXPECT_EQ(key(t, 0)->gradient_bounds[kPartFill].width, 301);
  EXPECT_EQ(key(t, 0)->gradient_bounds[kPartFill].height, 151);
  // From here the frames must use the stored bounds: at cell 0 the letter is only 100 wide, yet
  // the image is still 301.
  text_block_compute_gradient_bounds(0);
  for (double cell : {0.0, 5.0, 10.0}) {
    frame(t, cell);
    ImageBounds b;
    getImageBounds(image(key(t, 0), kPartFill), &b);
    EXPECT_EQ(b.width, 301) << cell;
    EXPECT_EQ(key(t, 0)->render_channel[kPartFill], getImageChannel(image(key(t, 0), kPartFill), 1));
  }
  // Corner 1 of the key is the gradient's top-left colour.
  ChannelObject* c = getImageChannel(image(key(t, 0), kPartFill), 1);
  double a[4];
  static_cast<const GradientChannelMethods*>(c->methods)->GetCorners(c, a, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                    nullptr, nullptr);
  // 0.1f widened to double is not the double 0.1, so the expected value takes the same route
  // through float.
  EXPECT_DOUBLE_EQ(a[0], static_cast<double>(0.1f));
  EXPECT_DOUBLE_EQ(a[3], 1.0);
}

TEST_F(RenderChannelsTest, GradientSizesStayInsideTheOutputAndAboveNothing) {
  title& wide = keyed("A", {0, 10});
  // At scale 10 the letter would measure 1000 by 500, beyond the 720 by 486 expected below in both
  // directions.
  scale_keys(wide, 10, 10, 10);
  frame(wide, 0);
  ImageBounds b;
  getImageBounds(image(key(wide, 0), kPartFill), &b);
  EXPECT_EQ(b.width, 720);
  EXPECT_EQ(b.height, 486);
  // A block without letters: a one-pixel gradient, no failure.
  title& empty = keyed("", {0, 10});
  frame(empty, 0);
  ASSERT_NE(image(key(empty, 0), kPartFill), nullptr);
  getImageBounds(image(key(empty, 0), kPartFill), &b);
  EXPECT_EQ(b.width, 1);
  EXPECT_EQ(b.height, 1);
  text_block_initialize_gradient_bounds(empty.block, cam_);
  EXPECT_EQ(key(empty, 0)->gradient_bounds[kPartFill].width, 1);
}

TEST_F(RenderChannelsTest, ImagesPassFromKeysNoLongerCurrent) {
  title& t = keyed("A", {0, 10, 20});
  frame(t, 5);
  ImageObject* first = image(key(t, 0), kPartFill);
  ImageObject* second = image(key(t, 1), kPartFill);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Cell 5 lies between keys 0 and 1, cell 15 between keys 1 and 2. Key 1 stays in use and keeps
  // its image, while key 0 gives its image up to key 2 instead of a new one being made.
  frame(t, 15);
  EXPECT_EQ(image(key(t, 0), kPartFill), nullptr);
  EXPECT_EQ(image(key(t, 1), kPartFill), second);
  EXPECT_EQ(image(key(t, 2), kPartFill), first);
  text_block_terminate_render_style_keyframe_channels(t.block);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(image(key(t, i), kPartFill), nullptr);
}

TEST_F(RenderChannelsTest, AssignedPartsAreOpaqueAndGetNoGradient) {
  title& t = keyed("A", {0, 10});
  frame(t, 5);
  // Clears the images of the first frame, so the missing fill image below is the work of the
  // second one.
  text_block_terminate_render_style_keyframe_channels(t.block);
  text_block_set_assign_vector(kAssignFill);
  frame(t, 5, 2);
  // Set after frame(), since interpolation writes part_alpha itself. The assigned fill must report
  // 1 in spite of its 0.25, while the outline reports its own 0.5.
  t.block->part_alpha[kPartFill] = 0.25f;
  t.block->part_alpha[kPartOutline] = 0.5f;
  EXPECT_EQ(image(key(t, 0), kPartFill), nullptr);
  EXPECT_NE(image(key(t, 0), kPartOutline), nullptr);
  EXPECT_NE(image(key(t, 0), kPartDropshadow), nullptr);
  EXPECT_EQ(text_block_fill_alpha(t.block), 1.0f);
  EXPECT_EQ(text_block_outline_alpha(t.block), 0.5f);
}

TEST_F(RenderChannelsTest, BackgroundPartsSampleTheBackground) {
  ImageBounds size = {0, 4, 0, 4};
  ImageObject* bg = createStoredImageObject("background", &size);
  background = getImageChannel(bg, 1);
  background_answer = 1;
  title& t = keyed("A", {0, 10});
  frame(t, 5);
  // The key refers to the very channel the service returned, not to a copy.
  EXPECT_EQ(key(t, 0)->render_channel[kPartFill], background);
  // The order matters: render_channel points into the background image, so the channels are ended
  // before that image is destroyed.
  text_block_terminate_render_style_keyframe_channels(t.block);
  destroyImageObject(bg);
  // SetUp leaves this global alone, so a later test would otherwise be handed a channel of a
  // destroyed image.
  background = nullptr;
}

}  // namespace
}  // namespace orvane
