#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "image/disk_machine.h"
#include "image/image.h"
#include "letters/passes.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "letters/title_fixture.h"
#include "scene/render_bag.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

bool bag_is_empty() {
  int count = 0;
  r_get_object_bag(&count);
  return count == 0;
}

int camera_moving = 0, lights_animated = 0;
int moving_answer() { return camera_moving; }
int making_answer() { return 1; }

// The renders the bitmap maker asked for, filled with a fixed pattern.
struct render_call {
  int width, height, soft_size;
  extent rect;
};
std::vector<render_call> calls;
void fake_render(const extent* rect, int width, int height, unsigned char* pixels, int) {
  calls.push_back({width, height, titler_get_soft_shadow_size(), *rect});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char* p = pixels + 4 * (static_cast<size_t>(y) * width + x);
      // Column 0 of every 4 has no coverage; the others carry 10, 20, 30.
      p[0] = x % 4 == 0 ? 0 : 200;
      p[1] = static_cast<unsigned char>((x % 4) * 10);
      p[2] = static_cast<unsigned char>(y % 2 ? 7 : 8);
      p[3] = 0;
    }
}

class BitmapTest : public testing::Test {
 protected:
  void SetUp() override {
    camera_moving = lights_animated = 0;
    calls.clear();
    keyframer_services k = current_keyframer_services();
    k.keyframer_camera_moving = moving_answer;
    saved_keyframer_ = install_keyframer_services(k);
    letter_pass_services r = {};
    r.inq_make_bitmaps = making_answer;
    saved_render_ = install_letter_pass_services(r);
    cam_ = make_render_camera();
  }
  void TearDown() override {
    letter_free_all_bitmaps(Letter_Set);
    for (title& t : titles_) t.destroy();
    for (font* f : fonts_) send_message(&f->base.header, kMsgDestroy);
    send_message(&cam_->base.header, kMsgDestroy);
    install_keyframer_services(saved_keyframer_);
    install_letter_pass_services(saved_render_);
  }
  void fake_renders() {
    letter_pass_services r = {};
    r.do_render_bitmap = fake_render;
    install_letter_pass_services(r);
  }
  // A one-rectangle font whose letters are w x h pixels at point size 1000.
  title& box_letter(float w, float h, const surface& look = default_surface(), vector at = {100, 100, 0}) {
    fonts_.push_back(make_font_object(13, 126, 1000, {{{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}}}));
    titles_.push_back(make_title(fonts_.back(), "A", 1000, at, look));
    return titles_.back();
  }
  title& word(const char* text, float size, const surface& look = default_surface(), vector at = {100, 200, 0}) {
    titles_.push_back(make_title(built_font("NimbusSans-Regular"), text, size, at, look));
    return titles_.back();
  }
  keyframer_services saved_keyframer_;
  letter_pass_services saved_render_;
  camera* cam_ = nullptr;
  std::deque<title> titles_;
  std::vector<font*> fonts_;
};

TEST_F(BitmapTest, SmallLettersRenderSupersampledAndShrink) {
  fake_renders();
  struct row {
    float w, h;
    int rendered_w, rendered_h, out_w, out_h;
  };
  for (const row& r : {row{9.5f, 37.5f, 48, 160, 12, 40}, row{37.5f, 9.5f, 160, 48, 40, 12},
                       row{40, 40, 42, 42, 42, 42}}) {
    SCOPED_TRACE(r.w);
    calls.clear();
    title& t = box_letter(r.w, r.h);
    letter_bitmap* b = letter_make_bitmap(nullptr, cam_, t.letters[0], 0);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].width, r.rendered_w);
    EXPECT_EQ(calls[0].height, r.rendered_h);
    EXPECT_EQ(b->width, r.out_w);
    EXPECT_EQ(b->height, r.out_h);
    // The rendered rectangle starts one pixel outside the letter.
    EXPECT_FLOAT_EQ(calls[0].rect.min_x, 99);
    EXPECT_FLOAT_EQ(calls[0].rect.max_x - calls[0].rect.min_x, r.out_w);
    const int f = r.rendered_w / r.out_w;
    if (f == 4) {
      // Covered samples 10, 20, 30 average to 20; alpha 200; green 7 and 8
      // average to 7.5, rounded up.
      const uint8_t* p = b->pixels;
      EXPECT_EQ(p[0], 200);
      EXPECT_EQ(p[1], 20);
      EXPECT_EQ(p[2], 8);
    }
    std::free(b->pixels);
    std::free(b);
    EXPECT_TRUE(bag_is_empty());
  }
}

TEST_F(BitmapTest, SoftShadowsRenderWithTheSupersampledBlur) {
  fake_renders();
  surface s = default_surface();
  s.dropshadow.color.mode = kSurfaceConstant;
  s.dropshadow.soft_shadow_on = 1;
  title& t = box_letter(9.5f, 37.5f, s);
  titler_set_soft_shadow_size(3);
  letter_bitmap* b = letter_make_bitmap(nullptr, cam_, t.letters[0], 1);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].soft_size, 6);  // 3, rendered at twice the size
  EXPECT_EQ(titler_get_soft_shadow_size(), 3);
  EXPECT_EQ(b->width, 10 + 2 * 4);  // margins of 1 + 3 pixels
  std::free(b->pixels);
  std::free(b);
}

// A size that is not a number or past the cap renders normally each frame.
TEST_F(BitmapTest, UnusableSizesGiveNoBitmap) {
  fake_renders();
  title& big = box_letter(5000, 10);
  EXPECT_EQ(letter_make_bitmap(nullptr, cam_, big.letters[0], 0), nullptr);
  title& odd = box_letter(10, 10);
  vector at = {std::nanf(""), 0, 0};
  send_message(&odd.letters[0]->base.header, kMsgSetPosition, nullptr, &at);
  EXPECT_EQ(letter_make_bitmap(nullptr, cam_, odd.letters[0], 0), nullptr);
  EXPECT_TRUE(calls.empty());
  const camera before = *cam_;
  EXPECT_EQ(std::memcmp(&before, cam_, sizeof(camera)), 0);
}

TEST_F(BitmapTest, EqualLettersShareOneBitmap) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  title& a = word("AA", 60);
  title& b = word("A", 60, default_surface(), {100, 350, 0});
  for (title* t : {&a, &b})
    for (letter* l : t->letters) letter_make_bitmaps(nullptr, cam_, l, 0, 0);
  EXPECT_EQ(letter_bitmap_count(), 1);
  ASSERT_NE(a.letters[0]->fill_letter_bitmap, nullptr);
  EXPECT_EQ(a.letters[1]->fill_letter_bitmap, a.letters[0]->fill_letter_bitmap);
  EXPECT_EQ(b.letters[0]->fill_letter_bitmap, a.letters[0]->fill_letter_bitmap);
  EXPECT_EQ(a.letters[0]->dropshadow_letter_bitmap, nullptr);  // shadow off
  // Something was drawn: the letter's middle is covered.
  const letter_bitmap* bm = a.letters[0]->fill_letter_bitmap;
  int covered = 0;
  for (int i = 0; i < bm->width * bm->height; ++i) covered += bm->pixels[4 * i] == 255;
  EXPECT_GT(covered, bm->width * bm->height / 8);
  // Another size or colour misses.
  title& c = word("A", 61);
  surface red = default_surface();
  red.fill.color.constant[1] = 0;
  title& d = word("A", 60, red, {100, 100, 0});
  letter_make_bitmaps(nullptr, cam_, c.letters[0], 0, 0);
  letter_make_bitmaps(nullptr, cam_, d.letters[0], 0, 0);
  EXPECT_EQ(letter_bitmap_count(), 3);
  EXPECT_NE(c.letters[0]->fill_letter_bitmap, a.letters[0]->fill_letter_bitmap);
  // A space never gets one, even under a stored key of its own code.
  const float key[3] = {1, 1, 1};
  letter_put_bitmap(nullptr, &a.look(), 60, a.attribute->font, key, 0, nullptr, nullptr, nullptr, 0, ' ', nullptr);
  EXPECT_EQ(letter_get_bitmap(&a.look(), 60, a.attribute->font, key, 0, nullptr, nullptr, nullptr, 0, ' ', nullptr),
            nullptr);
  letter_free_all_bitmaps(Letter_Set);
  EXPECT_EQ(letter_bitmap_count(), 0);
  EXPECT_EQ(a.letters[0]->fill_letter_bitmap, nullptr);
}

TEST_F(BitmapTest, WhichPassesGetBitmaps) {
  fake_renders();
  ImageBounds size = {0, 8, 0, 8};
  ImageObject* image = createStoredImageObject("still", &size);
  // One frame: a still picture.
  ChannelObject* channel = getImageChannel(image, 1);
  static ChannelMethods still_table;
  still_table = *channel->methods;
  still_table.IsStill = [](ChannelObject*) { return 1; };
  const ChannelMethods* own_table = channel->methods;
  channel->methods = &still_table;
  struct row {
    const char* name;
    void (*look)(surface&, ImageObject*);
    int moving, lights;
    bool fill, shadow;
  };
  const row rows[] = {
      {"wiping image fill, still", [](surface& s, ImageObject* im) {
         s.fill.color.mode = kSurfaceImage, s.fill.color.image_source.image = im, s.fill.color.map_extent = kMapWipeLetters;
       }, 0, 0, true, true},
      {"wiping image fill, moving", [](surface& s, ImageObject* im) {
         s.fill.color.mode = kSurfaceImage, s.fill.color.image_source.image = im, s.fill.color.map_extent = kMapWipeLetters;
       }, 1, 0, false, true},
      {"wiping image outline, still", [](surface& s, ImageObject* im) {
         s.outline.color.mode = kSurfaceImage, s.outline.color.image_source.image = im;
         s.outline.color.map_extent = kMapWipeLetters;
       }, 0, 0, false, true},
      {"wiping image outline, moving", [](surface& s, ImageObject* im) {
         s.outline.color.mode = kSurfaceImage, s.outline.color.image_source.image = im;
         s.outline.color.map_extent = kMapWipeLetters;
       }, 1, 0, true, true},
      {"wiping gradient, moving", [](surface& s, ImageObject*) {
         s.fill.color.mode = kSurfaceGradient, s.fill.color.map_extent = kMapWipeLetters;
       }, 1, 0, true, true},
      {"bevel under animated lights", [](surface& s, ImageObject*) {
         s.outline.color.mode = kSurfaceConstant, s.outline.bevel = 1;
       }, 0, 1, false, true},
      {"wiping image shadow, still", [](surface& s, ImageObject* im) {
         s.dropshadow.color.mode = kSurfaceImage, s.dropshadow.color.image_source.image = im;
         s.dropshadow.color.map_extent = kMapWipeLetters;
       }, 0, 0, true, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    surface s = default_surface();
    s.dropshadow.color.mode = kSurfaceConstant;
    r.look(s, image);
    title& t = box_letter(40, 40, s);
    camera_moving = r.moving;
    letter_make_bitmaps(nullptr, cam_, t.letters[0], r.lights, 0);
    EXPECT_EQ(t.letters[0]->fill_letter_bitmap != nullptr, r.fill);
    EXPECT_EQ(t.letters[0]->dropshadow_letter_bitmap != nullptr, r.shadow);
  }
  letter_free_all_bitmaps(Letter_Set);
  channel->methods = own_table;
  destroyImageObject(image);
}

}  // namespace
}  // namespace orvane
