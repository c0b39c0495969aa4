// Soft-shadow rendering and blur: the blur against a slow
// reference written the plain way, the run walk of render_with_soft_shadows
// against the same steps done by hand, the field passes, the region of
// interest, the alpha helpers, and the mended inputs.
#include "render_output/soft_shadow.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/vector.h"
#include "core/work_pool.h"
#include "image/synthetic_channels.h"
#include "output_format/video_state.h"
#include "render_output/render_loop.h"
#include "render_output/render_preproc.h"
#include "render_output/render_setup.h"
#include "render_output/soft_shadow_fixture.h"
#include "scene/maps.h"
#include "scene/scanline_internal.h"
#include "scene/scanline_renderer.h"

namespace orvane::rendering {
namespace {

using namespace soft_shadow_test;

constexpr int kW = 13, kH = 9;

picture noise_picture(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  picture p(w, h);
  for (uint8_t& b : p.px) b = static_cast<uint8_t>(rng() % 256);
  return p;
}

bool is_soft(const r_object& o) {
  for (int a = 0; a < o.attribute_count; ++a)
    if (o.attributes[a].function == soft_shadow) return true;
  return false;
}

class SoftShadowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    r_destroy_object_bag();
    current_scanline_context().stop = 0;
    set_render_escape_function(nullptr);
    soft_shadow_forget();
    render_preproc_forget();
    clear_render_escape();
    set_block_user_cancel(1);
    render_running = 0;
    saved_dominance_ = get_video_state()->field_dominance;
  }
  void TearDown() override {
    for (ImageObject* i : images_) destroyImageObject(i);
    soft_shadow_forget();
    r_destroy_object_bag();
    render_preproc_forget();
    clear_render_escape();
    set_block_user_cancel(0);
    render_running = 0;
    get_video_state()->field_dominance = saved_dominance_;
  }
  ImageObject* image(const picture& p) {
    images_.push_back(image_of(p));
    return images_.back();
  }
  static void set_shadow(int size, float gain) { titler_set_soft_shadow(size, &gain); }
  static int dominance() { return get_video_state()->field_dominance; }

  // ---- the soft-shadow steps done by hand on pictures ----

  static picture render_run(r_object* objects, int k, const picture& base, int mask, short resolve) {
    ImageObject* b = image_of(base);
    ImageObject* o = image_of(picture(base.w, base.h));
    ImageBounds size = bounds_of(base);
    render_triangle_bag(objects, k, b, o, &size, mask, resolve);
    picture out = picture_of(o, base.w, base.h);
    destroyImageObject(b);
    destroyImageObject(o);
    return out;
  }
  // A run without bitmap objects through the composite-bitmap path.
  static picture composite_run(r_object* objects, int k, const picture& base, int mask, short flag) {
    if (flag) return render_run(objects, k, base, mask, flag);
    const picture zeroed = with_zero_alpha(base);
    picture out = render_run(objects, k, zeroed, mask, 0);
    for (int i = 0; i < out.w * out.h; ++i)
      if (out.px[4 * i] == 0) std::memcpy(&out.px[4 * i + 1], &zeroed.px[4 * i + 1], 3);
    blend_alpha(base, zeroed, out);
    return out;
  }
  static ImageBounds reference_roi(r_object* objects, int k, ImageBounds size, int margin) {
    bool any = false;
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    for (int i = 0; i < k; ++i)
      for (int v = 0; v < objects[i].vertex_count; ++v) {
        const float* p = objects[i].vertices + v * objects[i].floats_per_vertex;
        const int x = static_cast<int>(p[0]), y = static_cast<int>(p[1]);
        if (!any) min_x = max_x = x, min_y = max_y = y, any = true;
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
      }
    if (!any) return {0, 0, 0, 0};
    const long x0 = std::max(0L, long{min_x} - margin), y0 = std::max(0L, long{min_y} - margin);
    const long x1 = long{max_x} + margin < size.x0 + size.width ? long{max_x} + margin : size.x0 + size.width - 1;
    const long y1 = long{max_y} + margin < size.y0 + size.height ? long{max_y} + margin : size.y0 + size.height - 1;
    return {static_cast<int16_t>(x0), static_cast<int16_t>(x1 - x0 + 1), static_cast<int16_t>(y0),
            static_cast<int16_t>(y1 - y0 + 1)};
  }
  static picture copy_lines(const picture& from, picture to) {
    for (int y = dominance() == 1 ? 1 : 0; y < to.h; y += 2) std::memcpy(to.at(0, y), from.at(0, y), 4 * to.w);
    return to;
  }
  static int mask_of(int field) { return field == 3 || dominance() != 0 ? field : 3 - field; }

  // What render_with_soft_shadows leaves in its target for the whole bag.
  static picture expected_frame(const picture& source, const picture* first_source, const picture* first_result,
                                int field, int blend) {
    int count = 0;
    r_object* objects = r_get_object_bag(&count);
    const int m = mask_of(field), r = titler_get_soft_shadow_size();
    const double g = titler_get_soft_shadow_intensity();
    const bool rendering = render_running != 0;
    reset_kwprand();
    picture T, O, S, P;
    for (int i = 0; i < count;) {
      const bool soft = is_soft(objects[i]);
      int k = 1;
      while (i + k < count && is_soft(objects[i + k]) == soft) ++k;
      const bool last = i + k == count;
      picture base;
      if (i > 0) {
        S = T;
        if (field == 2 && first_result) T = copy_lines(*first_result, T);
        base = T;
      } else {
        base = field == 2 && first_source ? *first_source : source;
        if (soft) T = base;
      }
      if (soft) {
        T = with_zero_alpha(T);
        O = render_run(objects + i, k, T, 3, 0);
        const ImageBounds roi = reference_roi(objects + i, k, bounds_of(source), r);
        P = O;
        reference_blur(T, O, P, roi, r, m, g, blend != 0);
        if (i > 0) blend ? blend_alpha(S, T, P) : add_alpha(S, P);
        if (!last) T = P;
      } else {
        const short resolve = blend ? 0 : 1;
        picture out = rendering ? composite_run(objects + i, k, base, m, resolve)
                                : render_run(objects + i, k, base, m, resolve);
        if (i > 0) blend ? blend_alpha(S, base, out) : add_alpha(S, out);
        if (last) {
          P = out;
        } else {
          O = out;
          T = O;
        }
      }
      if (field == 2 && first_result && last) P = copy_lines(*first_result, P);
      i += k;
    }
    return P;
  }

  // render_with_soft_shadows of the bag from a source picture into a fresh
  // target; the target's picture.
  picture render(const picture& source, int field, int blend, ImageObject** target_out = nullptr,
                 ImageObject** source_out = nullptr) {
    ImageObject* src = image(source);
    ImageObject* dst = image(picture(source.w, source.h));
    ImageBounds size = bounds_of(source);
    render_with_soft_shadows(src, dst, &size, field, static_cast<int16_t>(blend), nullptr);
    if (target_out) *target_out = dst;
    if (source_out) *source_out = src;
    return picture_of(dst, source.w, source.h);
  }

  std::vector<ImageObject*> images_;
  int saved_dominance_ = 1;
};

// ---- the blur ----

TEST_F(SoftShadowTest, BlurByHandFlatAreasAndTheGain) {
  // One row 0 0 255 0 0 at r = 2: weights 255, 127, 0.
  picture shadow(5, 1), out(5, 1);
  for (int x = 0; x < 5; ++x) shadow.at(x, 0)[1] = shadow.at(x, 0)[2] = shadow.at(x, 0)[3] = 100;
  shadow.at(2, 0)[0] = 255;
  ImageObject* s = image(shadow);
  ImageObject* o = image(out);
  ImageBounds size = bounds_of(shadow), roi = size;
  const int by_gain[2][5] = {{0, 63, 127, 63, 0}, {0, 127, 255, 127, 0}};
  for (int g = 1; g <= 2; ++g) {
    set_shadow(2, static_cast<float>(g));
    blur_image(s, s, o, &size, &roi, 2, 3, 1);
    const picture got = picture_of(o, 5, 1);
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(got.at(x, 0)[0], by_gain[g - 1][x]) << "g " << g << " x " << x;
      EXPECT_EQ(got.at(x, 0)[3], 100) << x;
    }
  }
  // Flat opaque and flat transparent areas are copied as they are.
  for (int alpha : {0, 255}) {
    picture flat = noise_picture(kW, kH, 5);
    for (int i = 0; i < kW * kH; ++i) flat.px[4 * i] = static_cast<uint8_t>(alpha);
    ImageObject* f = image(flat);
    ImageObject* t = image(picture(kW, kH));
    ImageBounds fs = bounds_of(flat), froi = {2, 8, 1, 6};
    set_shadow(3, 2.0f);
    blur_image(f, f, t, &fs, &froi, 3, 3, 1);
    const picture got = picture_of(t, kW, kH);
    for (int y = 1; y < 7; ++y)
      EXPECT_EQ(0, std::memcmp(got.at(0, y), flat.at(0, y), 4 * kW)) << "alpha " << alpha << " row " << y;
  }
}

TEST_F(SoftShadowTest, BlurImageAndBufferMatchTheReference) {
  const ImageBounds rois[] = {{2, 9, 1, 7}, {0, kW, 0, kH}, {-3, 10, 5, 20}};
  for (unsigned seed : {1u, 2u, 3u}) {
    const picture under = noise_picture(kW, kH, 100 + seed), shadow = random_picture(kW, kH, seed),
                  start = noise_picture(kW, kH, 200 + seed);
    ImageObject* u = image(under);
    ImageObject* s = image(shadow);
    ImageObject* o = image(start);
    ImageBounds size = bounds_of(shadow);
    for (int g = 1; g <= 2; ++g)
      for (int r = 1; r <= 4; ++r) {
        set_shadow(r, static_cast<float>(g));
        for (const ImageBounds& roi : rois)
          for (int m = 1; m <= 3; ++m)
            for (int nc = 0; nc <= 1; ++nc) {
              write_picture(o, start);
              blur_image(u, s, o, &size, &roi, r, m, nc);
              picture expected = start;
              reference_blur(under, shadow, expected, roi, r, m, g, nc != 0);
              ASSERT_EQ(picture_of(o, kW, kH), expected)
                  << "seed " << seed << " g " << g << " r " << r << " roi " << roi.x0 << "," << roi.y0 << " m " << m
                  << " nc " << nc;
            }
        // The buffer variant: every row, no compositing; rows outside the
        // rectangle stay as they were.
        for (const ImageBounds& rect : {ImageBounds{0, kW, 0, kH}, ImageBounds{0, kW, 2, 5}}) {
          std::vector<uint32_t> from(kW * kH), to(kW * kH, 0);
          std::memcpy(from.data(), shadow.px.data(), shadow.px.size());
          blur_image_buffer(from.data(), to.data(), &rect, r);
          picture got(kW, kH), expected(kW, kH);
          std::memcpy(got.px.data(), to.data(), got.px.size());
          reference_blur(shadow, shadow, expected, rect, r, 3, g, true);
          ASSERT_EQ(got, expected) << "buffer seed " << seed << " g " << g << " r " << r << " y0 " << rect.y0;
        }
      }
  }
}

// Every radius from 0 to 64 against the two-dimensional cone tap by tap, on
// pictures a little wider than the radius, so that windows run over the
// frame's edges on every side: alpha-only pictures (every pixel with alpha
// of one colour, which the blur sums alpha alone for) and four-channel ones,
// the region the whole frame or running off its far corner, fields, and a
// gain that leaves flat areas to be found pixel by pixel.
TEST_F(SoftShadowTest, BlurIsTheTwoDimensionalConeForEveryRadiusUpTo64) {
  for (int r = 0; r <= 64; ++r)
    for (bool alpha_only : {true, false}) {
      const int w = r + 12, h = r > 16 ? 10 : 16;
      picture shadow = random_picture(w, h, static_cast<unsigned>(1000 + 2 * r + alpha_only));
      std::mt19937 rng(static_cast<unsigned>(r));
      for (int k = 0; k < 12; ++k) shadow.at(static_cast<int>(rng() % w), static_cast<int>(rng() % h))[0] = rng() % 256;
      if (alpha_only)
        for (int i = 0; i < w * h; ++i)
          if (shadow.px[4 * i]) shadow.px[4 * i + 1] = 40, shadow.px[4 * i + 2] = 80, shadow.px[4 * i + 3] = 120;
      const picture start = noise_picture(w, h, static_cast<unsigned>(r));
      ImageObject* s = image(shadow);
      ImageObject* o = image(start);
      ImageBounds size = bounds_of(shadow);
      const ImageBounds rois[] = {size, {static_cast<int16_t>(w / 3), static_cast<int16_t>(w), 5, 20}};
      const bool more = r < 4 || r % 8 == 0;
      for (const ImageBounds& roi : rois)
        for (int m : {3, 1, 2})
          for (float g : {1.0f, 0.5f}) {
            if (!more && (m != 3 || g != 1.0f || roi.x0 != 0)) continue;
            set_shadow(r, g);
            write_picture(o, start);
            blur_image(s, s, o, &size, &roi, r, m, 1);
            picture expected = start;
            reference_blur(shadow, shadow, expected, roi, r, m, g, true);
            ASSERT_EQ(picture_of(o, w, h), expected) << "r " << r << (alpha_only ? " alpha only" : " four channels")
                                                     << " roi x0 " << roi.x0 << " m " << m << " g " << g;
          }
    }
}

// One small patch in a flat ground wider than the radius on every side: the
// blur's reach from where the alpha changes, across and down, rows of both
// fields, on a clear ground and an opaque one.
TEST_F(SoftShadowTest, BlurReachesExactlyTheRadiusFromAPatch) {
  for (int r = 1; r <= 16; ++r)
    for (int ground : {0, 255}) {
      const int w = 2 * r + 13, h = 2 * r + 11;
      picture shadow(w, h);
      for (int i = 0; i < w * h; ++i) shadow.px[4 * i] = static_cast<uint8_t>(ground), shadow.px[4 * i + 3] = 200;
      std::mt19937 rng(static_cast<unsigned>(r + ground));
      for (int y = r + 4; y < r + 7; ++y)
        for (int x = r + 5; x < r + 9; ++x) shadow.at(x, y)[0] = static_cast<uint8_t>(1 + rng() % 254);
      ImageObject* s = image(shadow);
      ImageObject* o = image(picture(w, h));
      ImageBounds size = bounds_of(shadow);
      set_shadow(r, 1.0f);
      for (int m : {3, 1, 2}) {
        write_picture(o, picture(w, h));
        blur_image(s, s, o, &size, &size, r, m, 1);
        picture expected(w, h);
        reference_blur(shadow, shadow, expected, size, r, m, 1.0, true);
        ASSERT_EQ(picture_of(o, w, h), expected) << "r " << r << " ground " << ground << " m " << m;
      }
    }
}

// A frame wide enough to be shared out blurs to the same bytes on one worker
// and on several, and to the cone.
TEST_F(SoftShadowTest, BlurOnOneWorkerAndOnManyIsTheSame) {
  const int w = 720, h = 120;
  picture shadow(w, h);
  std::mt19937 rng(7);
  for (int block = 0; block < 40; ++block) {
    const int x0 = static_cast<int>(rng() % w), y0 = static_cast<int>(rng() % h);
    const uint8_t a = static_cast<uint8_t>(rng() % 256), c = static_cast<uint8_t>(rng() % 256);
    for (int y = y0; y < std::min(h, y0 + 12); ++y)
      for (int x = x0; x < std::min(w, x0 + 30); ++x) shadow.at(x, y)[0] = a, shadow.at(x, y)[1] = c;
  }
  ImageObject* s = image(shadow);
  ImageObject* o = image(picture(w, h));
  ImageBounds size = bounds_of(shadow);
  for (int r : {3, 17}) {
    set_shadow(r, 1.0f);
    std::vector<picture> made;
    for (int workers : {1, 6}) {
      set_work_pool_workers(workers);
      blur_image(s, s, o, &size, &size, r, 3, 1);
      made.push_back(picture_of(o, w, h));
    }
    set_work_pool_workers(0);
    EXPECT_EQ(made[0], made[1]) << "r " << r;
    if (r == 3) {
      picture expected(w, h);
      reference_blur(shadow, shadow, expected, size, r, 3, 1.0, true);
      EXPECT_EQ(made[0], expected);
    }
  }
}

// Radius 0, -3 and beyond the image; intensity -1 and NaN; sizes that are
// not positive.
TEST_F(SoftShadowTest, MendedInputs) {
  const picture under = noise_picture(kW, kH, 11), shadow = random_picture(kW, kH, 12),
                start = noise_picture(kW, kH, 13);
  ImageObject* u = image(under);
  ImageObject* s = image(shadow);
  ImageObject* o = image(start);
  ImageBounds size = bounds_of(shadow), roi = {1, 11, 1, 7};
  auto blurred = [&](int r, int m, int nc) {
    write_picture(o, start);
    blur_image(u, s, o, &size, &roi, r, m, nc);
    return picture_of(o, kW, kH);
  };
  auto reference = [&](int r, int m, int nc, double g) {
    picture e = start;
    reference_blur(under, shadow, e, roi, r, m, g, nc != 0);
    return e;
  };
  set_shadow(2, 2.0f);
  for (int r : {0, -3})
    for (int m = 1; m <= 3; ++m)
      for (int nc = 0; nc <= 1; ++nc) {
        const picture got = blurred(r, m, nc);
        EXPECT_EQ(got, reference(r, m, nc, 2.0)) << r << " " << m << " " << nc;
        if (nc)  // nothing blurred: the region's rows are the shadow's
          for (int y = 1; y < 8; ++y)
            if (part_of(y, m)) {
              EXPECT_EQ(0, std::memcmp(got.at(0, y), shadow.at(0, y), 4 * kW)) << y;
            }
      }
  // Beyond the image the radius is the image's larger side (13).
  const picture at_side = reference(13, 3, 0, 2.0);
  for (int r : {14, 40, 1 << 20, INT_MAX}) EXPECT_EQ(blurred(r, 3, 0), at_side) << r;
  std::vector<uint32_t> from(kW * kH), to(kW * kH), side(kW * kH);
  std::memcpy(from.data(), shadow.px.data(), shadow.px.size());
  ImageBounds rect = size;
  blur_image_buffer(from.data(), side.data(), &rect, 13);
  blur_image_buffer(from.data(), to.data(), &rect, INT_MAX);
  EXPECT_EQ(to, side);
  // A negative or NaN intensity counts as 0.
  for (float g : {-1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    set_shadow(3, g);
    EXPECT_EQ(blurred(3, 3, 1), reference(3, 3, 1, 0.0)) << g;
    EXPECT_EQ(blurred(3, 2, 0), reference(3, 2, 0, 0.0)) << g;
  }

  // The renderer with soft-shadow sizes 0, -3 and huge.
  const picture source = noise_picture(24, 16, 14);
  rectangle(3, 3, 10, 9, 0.9, 0.2, 0.1, true);
  rectangle(8, 6, 20, 13, 0.1, 0.3, 0.9, false);
  for (int r : {0, -3, INT_MAX}) {
    set_shadow(r, 1.0f);
    for (int blend = 0; blend <= 1; ++blend) {
      const picture got = render(source, 3, blend);
      if (r == INT_MAX) set_shadow(24, 1.0f);  // what the clamp makes of it
      EXPECT_EQ(got, expected_frame(source, nullptr, nullptr, 3, blend)) << r << " " << blend;
      set_shadow(r, 1.0f);
    }
  }

  // Sizes that are not positive do nothing.
  const picture target_before = noise_picture(24, 16, 15);
  ImageObject* src = image(source);
  ImageObject* dst = image(target_before);
  const int created = soft_shadow_images_created();
  for (ImageBounds bad : {ImageBounds{0, 0, 0, 16}, ImageBounds{0, 24, 0, -2}, ImageBounds{0, -24, 0, 16}}) {
    render_with_soft_shadows(src, dst, &bad, 3, 0, nullptr);
    blur_image(src, src, dst, &bad, &roi, 2, 3, 0);
    zero_alpha_image(dst, &bad);
    add_saved_alpha(src, dst, &bad);
    blend_saved_alpha(src, src, dst, &bad);
    copy_first_field_lines(src, dst, &bad);
    render_triangle_bag_composite_bitmaps(nullptr, 0, src, dst, &bad, 3, 1, nullptr);
  }
  EXPECT_EQ(picture_of(dst, 24, 16), target_before);
  EXPECT_EQ(soft_shadow_images_created(), created);
  std::vector<unsigned char> buffer(16, 7);
  const extent e = {0, 0, 0, 1, 1, 0};
  do_render_bitmap(&e, 0, 4, buffer.data(), 1);
  do_render_bitmap(&e, -2, 2, buffer.data(), 0);
  EXPECT_EQ(buffer, std::vector<unsigned char>(16, 7));
}

// ---- the runs of render_with_soft_shadows ----

TEST_F(SoftShadowTest, PlainBagsRenderInOneCallWithoutWorkingImages) {
  const picture source = noise_picture(24, 16, 21);
  rectangle(2, 2, 12, 10, 0.8, 0.1, 0.1, false);
  rectangle(7.5f, 4.25f, 21, 14, 0.1, 0.7, 0.2, false, 0.5);
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  get_video_state()->field_dominance = 0;
  for (int field = 1; field <= 3; ++field)
    for (int blend = 0; blend <= 1; ++blend) {
      const picture got = render(source, field, blend);
      reset_kwprand();
      EXPECT_EQ(got, render_run(objects, count, source, mask_of(field), blend ? 0 : 1)) << field << " " << blend;
    }
  EXPECT_EQ(soft_shadow_images_created(), 0);
  for (int slot = 0; slot < kSoftShadowSlotCount; ++slot) EXPECT_EQ(soft_shadow_working_image(slot), nullptr);

  // During a render the plain bag goes through the composite-bitmap path,
  // whose base image stays for the next frame.
  render_running = 1;
  for (int blend = 0; blend <= 1; ++blend) {
    const picture got = render(source, 3, blend);
    reset_kwprand();
    EXPECT_EQ(got, composite_run(objects, count, source, 3, blend ? 0 : 1)) << blend;
  }
  EXPECT_NE(soft_shadow_working_image(kSoftShadowBitmapTemp), nullptr);
  EXPECT_EQ(soft_shadow_working_image(kSoftShadowTemp), nullptr);
  EXPECT_EQ(soft_shadow_images_created(), 2);  // B, then Sb for the blend pass
  // Another height: B is made again at the new size.
  const picture lower = noise_picture(24, 10, 22);
  render(lower, 3, 0);
  EXPECT_EQ(soft_shadow_images_created(), 3);
  ASSERT_NE(soft_shadow_working_image(kSoftShadowBitmapTemp), nullptr);
  EXPECT_EQ(soft_shadow_working_image(kSoftShadowBitmapTemp)->bounds.height, 10);

  // A bitmap object splits the plain objects into two runs; the second is
  // drawn over a copy of the picture so far. (Its letter is null, so the
  // paste itself draws nothing.) Outside a render B and Sb go at the end.
  r_destroy_object_bag();
  rectangle(2, 2, 12, 10, 0.8, 0.1, 0.1, false);
  r_object* marker = r_open_object(1, 1, 0);
  r_object_set_attrib(marker, fill_outline_bitmap, nullptr, 0, 0);
  r_close_object(marker);
  rectangle(7.5f, 4.25f, 21, 14, 0.1, 0.7, 0.2, false, 0.5);
  objects = r_get_object_bag(&count);
  ASSERT_EQ(count, 3);
  render_running = 0;
  ImageObject* src = image(source);
  ImageObject* dst = image(picture(24, 16));
  ImageBounds size = bounds_of(source);
  for (short flag = 0; flag <= 1; ++flag) {
    reset_kwprand();
    render_triangle_bag_composite_bitmaps(objects, count, src, dst, &size, 3, flag, nullptr);
    reset_kwprand();
    const picture first = composite_run(objects, 1, source, 3, flag);
    EXPECT_EQ(picture_of(dst, 24, 16), composite_run(objects + 2, 1, first, 3, flag)) << flag;
    EXPECT_EQ(picture_of(src, 24, 16), source) << "the source keeps its alpha " << flag;
    EXPECT_EQ(soft_shadow_working_image(kSoftShadowBitmapTemp), nullptr);
    EXPECT_EQ(soft_shadow_working_image(kSoftShadowBitmapSaveAlpha), nullptr);
  }
}

TEST_F(SoftShadowTest, SoftShadowRunsAlternatingRunsAndEmptyShadows) {
  const picture source = noise_picture(24, 16, 31);
  set_shadow(3, 1.5f);
  struct bag {
    const char* name;
    void (*build)();
  };
  const bag bags[] = {
      {"soft only",
       [] {
         rectangle(4, 3, 11, 9, 0.9, 0.2, 0.1, true);
         rectangle(9.5f, 6.5f, 17, 12, 0.2, 0.2, 0.8, true, 0.5);
       }},
      {"plain soft plain",
       [] {
         rectangle(1, 1, 9, 7, 0.9, 0.9, 0.1, false);
         rectangle(6, 5, 15, 12, 0.1, 0.1, 0.1, true);
         rectangle(12, 2, 22, 14, 0.8, 0.1, 0.8, false, 0.5);
       }},
      {"soft plain soft",
       [] {
         rectangle(6, 5, 15, 12, 0.1, 0.1, 0.1, true);
         rectangle(1, 1, 9, 7, 0.9, 0.9, 0.1, false);
         rectangle(14, 3, 20, 9, 0.3, 0.6, 0.3, true);
       }},
  };
  for (const bag& b : bags)
    for (int rendering = 0; rendering <= 1; ++rendering)
      for (int blend = 0; blend <= 1; ++blend) {
        r_destroy_object_bag();
        b.build();
        destroy_static_images();
        render_running = rendering;
        const int created = soft_shadow_images_created();
        const picture got = render(source, 3, blend);
        EXPECT_EQ(got, expected_frame(source, nullptr, nullptr, 3, blend))
            << b.name << " rendering " << rendering << " blend " << blend;
        if (!rendering) {
          EXPECT_EQ(soft_shadow_images_created(), created + 4) << b.name;
          for (int slot = 0; slot < kSoftShadowSlotCount; ++slot) EXPECT_EQ(soft_shadow_working_image(slot), nullptr);
        } else {
          // Kept for the next frame and reused at the same size.
          for (int slot = kSoftShadowTemp; slot <= kSoftShadowPreTarget; ++slot)
            EXPECT_NE(soft_shadow_working_image(slot), nullptr);
          const int kept = soft_shadow_images_created();
          EXPECT_EQ(render(source, 3, blend), got) << b.name << ": the frame again";
          EXPECT_EQ(soft_shadow_images_created(), kept);
        }
      }
  render_running = 0;

  // Each run after the first adds the alpha before it back: a plain pixel
  // beside the shadow of "plain soft plain" keeps the alpha of the first
  // plain object.
  r_destroy_object_bag();
  bags[1].build();
  picture transparent = source;
  for (int i = 0; i < 24 * 16; ++i) transparent.px[4 * i] = 0;
  const picture got = render(transparent, 3, 0);
  EXPECT_EQ(got.at(2, 2)[0], 255);  // under the first plain object only
  EXPECT_EQ(got.at(23, 15)[0], 0);  // under nothing

  // A soft-shadow object without vertices: an empty region, nothing blurred,
  // and every row the source with alpha 0.
  r_destroy_object_bag();
  empty_soft_object();
  for (int blend = 0; blend <= 1; ++blend)
    for (int field = 1; field <= 3; ++field) {
      get_video_state()->field_dominance = 1;
      EXPECT_EQ(render(source, field, blend), with_zero_alpha(source)) << blend << " " << field;
    }

  // The escape flag stops it: working images destroyed, target unchanged.
  r_destroy_object_bag();
  bags[0].build();
  render_running = 1;
  const picture before = noise_picture(24, 16, 32);
  ImageObject* src = image(source);
  ImageObject* dst = image(before);
  ImageBounds size = bounds_of(source);
  set_render_escape();
  render_with_soft_shadows(src, dst, &size, 3, 0, nullptr);
  clear_render_escape();
  EXPECT_EQ(picture_of(dst, 24, 16), before);
  for (int slot = 0; slot < kSoftShadowSlotCount; ++slot) EXPECT_EQ(soft_shadow_working_image(slot), nullptr);
}

// A constant source (the usual plain background) gives the frame a stored
// image of the same pixels gives, on one worker and on several; one shorter
// than the frame reads as zero rows below its end, as a stored one does.
TEST_F(SoftShadowTest, AConstantSourceRendersAsTheSamePixelsStored) {
  set_shadow(2, 1.0f);
  rectangle(4, 3, 11, 9, 0.9, 0.2, 0.1, true);
  rectangle(9, 6, 20, 13, 0.1, 0.3, 0.9, false);
  const uint8_t value[4] = {200, 10, 120, 250};
  struct source_case {
    const char* name;
    int16_t height;  // of the constant image
  };
  for (const source_case& c : {source_case{"whole", 16}, source_case{"shorter", 11}}) {
    picture same(24, 16);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < 24; ++x) std::memcpy(same.at(x, y), value, 4);
    const ImageBounds cb = {0, 24, 0, c.height};
    images_.push_back(createConstantImageObject("constant source", &cb, kSubtypeRGBA, value));
    ImageObject* constant = images_.back();
    for (int workers : {1, 4}) {
      set_work_pool_workers(workers);
      for (int field = 1; field <= 3; ++field)
        for (int blend = 0; blend <= 1; ++blend) {
          const picture stored = render(same, field, blend);
          ImageObject* dst = image(picture(24, 16));
          ImageBounds size = bounds_of(same);
          render_with_soft_shadows(constant, dst, &size, field, static_cast<int16_t>(blend), nullptr);
          EXPECT_EQ(picture_of(dst, 24, 16), stored)
              << c.name << ", " << workers << " workers, field " << field << ", blend " << blend;
        }
    }
  }
  set_work_pool_workers(0);
}

// ---- fields ----

TEST_F(SoftShadowTest, FieldMasksFirstFieldLinesAndTheTwoFieldPasses) {
  const picture a = noise_picture(kW, kH, 41), b = noise_picture(kW, kH, 42);
  const picture src1 = noise_picture(24, 16, 43), src2 = noise_picture(24, 16, 44);
  set_shadow(2, 1.0f);
  rectangle(4, 3, 11, 9, 0.9, 0.2, 0.1, true);
  rectangle(9, 6, 20, 13, 0.1, 0.3, 0.9, false);
  for (int d = 0; d <= 1; ++d) {
    get_video_state()->field_dominance = d;
    EXPECT_EQ(soft_shadow_field_mask(1), d ? 1 : 2);
    EXPECT_EQ(soft_shadow_field_mask(2), d ? 2 : 1);
    EXPECT_EQ(soft_shadow_field_mask(3), 3);

    ImageObject* from = image(a);
    ImageObject* to = image(b);
    ImageBounds size = bounds_of(a);
    copy_first_field_lines(from, to, &size);
    const picture got = picture_of(to, kW, kH);
    for (int y = 0; y < kH; ++y)
      EXPECT_EQ(0, std::memcmp(got.at(0, y), ((y % 2 == 1) == (d == 1) ? a : b).at(0, y), 4 * kW))
          << "dominance " << d << " row " << y;

    for (int blend = 0; blend <= 1; ++blend) {
      ImageObject *target1 = nullptr, *source1 = nullptr;
      const picture first = render(src1, 1, blend, &target1, &source1);
      EXPECT_EQ(first, expected_frame(src1, nullptr, nullptr, 1, blend)) << d << " " << blend;
      EXPECT_EQ(soft_shadow_first_field_source(), source1);
      EXPECT_EQ(soft_shadow_first_field_result(), target1);
      const picture second = render(src2, 2, blend);
      EXPECT_EQ(second, expected_frame(src2, &src1, &first, 2, blend)) << d << " " << blend;
      // The first field's rows come from the first pass.
      for (int y = d == 1 ? 1 : 0; y < 16; y += 2)
        EXPECT_EQ(0, std::memcmp(second.at(0, y), first.at(0, y), 4 * 24)) << d << " row " << y;
    }
  }
}

// ---- region of interest and alpha helpers ----

TEST_F(SoftShadowTest, RegionOfInterestAndAlphaHelpers) {
  // Soft-shadow triangles (3.7, 2.2), (8.9, 6.99), (5, 4) and (-1.5, 4),
  // (2, 5), (0, 6), and an object without vertices.
  const vector corners[2][3] = {{{3.7f, 2.2f, 0}, {8.9f, 6.99f, 0}, {5, 4, 0}}, {{-1.5f, 4, 0}, {2, 5, 0}, {0, 6, 0}}};
  for (const auto& c : corners) {
    r_object* o = r_open_object(1, 7, 2);
    for (int k = 0; k < 7; ++k) r_object_set_attrib(o, k == 6 ? soft_shadow : null_attribute, nullptr, 0, k < 2);
    r_create_triangle(o, &c[0], &c[1], &c[2], -1, -1, -1);
    r_close_object(o);
  }
  empty_soft_object();
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  ASSERT_EQ(count, 3);
  const struct {
    int first, count;
    ImageBounds size;
    int margin;
    ImageBounds out;
  } rows[] = {
      {0, 1, {0, 20, 0, 15}, 0, {3, 6, 2, 5}},    {0, 1, {0, 20, 0, 15}, 2, {1, 10, 0, 9}},
      {0, 1, {0, 20, 0, 15}, 5, {0, 14, 0, 12}},  {0, 1, {0, 20, 0, 15}, 12, {0, 20, 0, 15}},
      {0, 1, {0, 20, 0, 15}, -1, {4, 4, 3, 3}},   {0, 2, {0, 20, 0, 15}, 0, {0, 9, 2, 5}},
      {0, 1, {4, 10, 0, 15}, 3, {0, 12, 0, 10}},  {0, 1, {4, 10, 0, 15}, 6, {0, 14, 0, 13}},
      {0, 3, {0, 20, 0, 15}, INT_MAX, {0, 20, 0, 15}},
      {2, 1, {0, 20, 0, 15}, 3, {0, 0, 0, 0}},    {0, 0, {0, 20, 0, 15}, 3, {0, 0, 0, 0}},
  };
  for (const auto& row : rows) {
    ImageBounds out = {9, 9, 9, 9};
    get_roi_bag(objects + row.first, row.count, &out, &row.size, row.margin);
    EXPECT_EQ(out.x0, row.out.x0) << row.first << " " << row.count << " " << row.margin;
    EXPECT_EQ(out.width, row.out.width) << row.first << " " << row.count << " " << row.margin;
    EXPECT_EQ(out.y0, row.out.y0) << row.first << " " << row.count << " " << row.margin;
    EXPECT_EQ(out.height, row.out.height) << row.first << " " << row.count << " " << row.margin;
  }

  const picture p = noise_picture(kW, kH, 51);
  picture q = noise_picture(kW, kH, 52);
  for (int i = 0; i < kW * kH; i += 3) q.px[4 * i] = 0;  // some alpha 0
  ImageBounds size = bounds_of(p);
  ImageObject* from = image(p);
  auto applied = [&](void (*op)(ImageObject*, ImageObject*, ImageBounds*)) {
    ImageObject* to = image(q);
    op(from, to, &size);
    return picture_of(to, kW, kH);
  };
  picture expected = q;
  for (int i = 0; i < kW * kH; ++i) expected.px[4 * i] = p.px[4 * i];
  EXPECT_EQ(applied(copy_alpha_image), expected);
  expected = q;
  for (int i = 0; i < kW * kH; ++i)
    if (q.px[4 * i] == 0) std::memcpy(&expected.px[4 * i + 1], &p.px[4 * i + 1], 3);
  EXPECT_EQ(applied(multiply_zero_alpha), expected);
  expected = q;
  add_alpha(p, expected);
  EXPECT_EQ(applied(add_saved_alpha), expected);
  ImageObject* zeroed = image(q);
  zero_alpha_image(zeroed, &size);
  EXPECT_EQ(picture_of(zeroed, kW, kH), with_zero_alpha(q));
  const picture under = noise_picture(kW, kH, 53);
  ImageObject* image_under = image(under);
  ImageObject* blended = image(q);
  blend_saved_alpha(from, image_under, blended, &size);
  expected = q;
  blend_alpha(p, under, expected);
  EXPECT_EQ(picture_of(blended, kW, kH), expected);
}

// ---- repeatable frames and the bitmap path ----

TEST_F(SoftShadowTest, FramesRepeatAndTheBitmapPath) {
  // Two rectangles that pass through each other along a slanted line:
  // the pixels there are supersampled with the jitter sequence.
  auto build = [] {
    r_destroy_object_bag();
    sloped_rectangle(1, 1, 22, 14, 0.1, 0.1, 0.03, 0.9, 0.3, 0.1);
    sloped_rectangle(2, 0.5f, 23, 15, 1.7, -0.05, -0.04, 0.1, 0.4, 0.9);
  };
  build();
  rectangle(5, 4, 15, 11, 0.2, 0.2, 0.2, true);
  const picture source = noise_picture(24, 16, 61);
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  // The scene depends on the jitter, which each line seeds afresh: a second
  // render repeats the first without any restart.
  const picture once = render_run(objects, 2, source, 3, 1);
  ASSERT_EQ(render_run(objects, 2, source, 3, 1), once);
  for (int blend = 0; blend <= 1; ++blend) {
    const picture frame = render(source, 3, blend);
    EXPECT_EQ(render(source, 3, blend), frame) << blend;
    EXPECT_EQ(frame, expected_frame(source, nullptr, nullptr, 3, blend)) << blend;
  }

  // do_render_bitmap: the bag mapped from the extent onto 24 x 16 pixels
  // (x and y doubled), rendered with resolve 0 and then blurred.
  const extent e = {0, 0, 0, 11.5f, 7.5f, 0};
  auto build_small = [] {
    r_destroy_object_bag();
    sloped_rectangle(0.5f, 0.5f, 11, 7, 0.1, 0.2, 0.06, 0.9, 0.3, 0.1);
    sloped_rectangle(1, 0.25f, 11.5f, 7.5f, 1.7, -0.1, -0.08, 0.1, 0.4, 0.9);
  };
  set_shadow(3, 1.0f);
  std::vector<unsigned char> plain(24 * 16 * 4, 0), again(plain.size(), 0), blurred(plain.size(), 0);
  build_small();
  do_render_bitmap(&e, 24, 16, plain.data(), 0);
  {  // the mapped bag drawn again straight away is the same (each line seeds its jitter)
    std::vector<unsigned char> unrestarted(plain.size(), 0);
    ImageBounds b = {0, 24, 0, 16};
    objects = r_get_object_bag(&count);
    render_triangle_bag_buffer(objects, count, unrestarted.data(), &b, 3, 0);
    ASSERT_EQ(unrestarted, plain);
  }
  build_small();
  do_render_bitmap(&e, 24, 16, again.data(), 0);
  EXPECT_EQ(again, plain);
  build_small();
  do_render_bitmap(&e, 24, 16, blurred.data(), 1);
  picture rendered(24, 16), expected(24, 16);
  std::memcpy(rendered.px.data(), plain.data(), plain.size());
  reference_blur(rendered, rendered, expected, bounds_of(rendered), 3, 3, 1.0, true);
  EXPECT_EQ(std::vector<unsigned char>(expected.px.begin(), expected.px.end()), blurred);
  r_destroy_object_bag();
  std::vector<unsigned char> untouched(plain.size(), 9);
  do_render_bitmap(&e, 24, 16, untouched.data(), 1);  // empty bag
  EXPECT_EQ(untouched, std::vector<unsigned char>(plain.size(), 9));

  // The 2D mapping: scale by width / (x1 - x0 + 1), then clip.
  r_destroy_object_bag();
  r_object* o = r_open_object(1, 6, 2);
  for (int k = 0; k < 6; ++k) r_object_set_attrib(o, null_attribute, nullptr, 0, k < 2);
  const vector p[3] = {{2, 3, 0}, {6, 5, 0}, {20, 20, 0}};
  r_create_triangle(o, &p[0], &p[1], &p[2], -1, -1, -1);
  r_close_object(o);
  const extent box = {2, 3, 0, 11, 7, 0};
  resize_render_preproc_bitmap_2d(&box, 20, 10);
  o = r_get_object(0);
  const float want[3][2] = {{0, 0}, {8, 4}, {19, 9}};
  for (int v = 0; v < 3; ++v) {
    EXPECT_FLOAT_EQ(o->vertices[v * 2], want[v][0]) << v;
    EXPECT_FLOAT_EQ(o->vertices[v * 2 + 1], want[v][1]) << v;
  }
}

}  // namespace
}  // namespace orvane::rendering
