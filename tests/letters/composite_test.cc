/*
 * Pastes a small hand-filled bitmap into a stored image through composite_letter and reads the
 * rows back. The camera maps world units to pixels one to one, so a letter's position directly
 * decides which bitmap pixel lands where. Tests fill the bitmap, place a letter with at(), call
 * paste() and compare exact bytes, which pins down placement, field rows, clipping, coverage and
 * blending. Letters of a test share the one bitmap, and the target keeps what earlier pastes left
 * unless a test resets it.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "image/disk_machine.h"
#include "image/image.h"
#include "letters/passes.h"
#include "letters/services.h"
#include "letters/title_fixture.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

constexpr int kW = 40, kH = 30;

// A 40 x 30 frame seen through a camera whose units are its pixels, and a
// letter whose box starts at its position.
class CompositeTest : public testing::Test {
 protected:
  void SetUp() override {
    cam_ = make_render_camera(kW, kH);
    ImageBounds size = {0, kW, 0, kH};
    target_ = createStoredImageObject("target", &size);
    font_ = make_font_object(13, 126, 1000, {{{0, 0, 0}, {6, 0, 0}, {6, 4, 0}, {0, 4, 0}}});
    // Bitmap 8 x 6: the box plus a pixel all round.
    bitmap_.width = 8;
    bitmap_.height = 6;
    pixels_.assign(8 * 6 * 4, 0);
    // The bitmap borrows the vector's storage, so pixels_ must keep its size from here on.
    bitmap_.pixels = pixels_.data();
  }
  void TearDown() override {
    for (title& t : titles_) {
      // The bitmap belongs to the fixture and several letters may point to it, so they let go of
      // it before their title is destroyed.
      for (letter* l : t.letters) l->fill_letter_bitmap = l->dropshadow_letter_bitmap = nullptr;
      t.destroy();
    }
    send_message(&font_->base.header, kMsgDestroy);
    send_message(&cam_->base.header, kMsgDestroy);
    destroyImageObject(target_);
  }
  letter* at(float x, float y) {
    titles_.push_back(make_title(font_, "A", 1000, {x, y, 0}));
    letter* l = titles_.back().letters[0];
    l->fill_letter_bitmap = &bitmap_;
    return l;
  }
  void set_bitmap(int x, int y, uint8_t a, uint8_t colour) {
    // Rows are 8 pixels of four bytes, alpha first.
    uint8_t* p = &pixels_[4 * (y * 8 + x)];
    p[0] = a;
    p[1] = p[2] = p[3] = colour;
  }
  void fill_bitmap(uint8_t a, uint8_t colour) {
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) set_bitmap(x, y, a, colour);
  }
  std::vector<uint8_t> row(int y) {
    std::vector<uint8_t> r(kW * 4);
    getRgbaLine(target_, y, r.data(), lineSpan(kW));
    return r;
  }
  void set_pixel(int x, int y, uint8_t a, uint8_t colour) {
    // The image is read and written by whole lines, so one pixel is changed by rewriting its row.
    std::vector<uint8_t> r = row(y);
    r[4 * x] = a;
    r[4 * x + 1] = r[4 * x + 2] = r[4 * x + 3] = colour;
    putRgbaLine(target_, y, r.data(), lineSpan(kW));
  }
  // The pointer leads into r. With a temporary, as in pixel(row(6), 7)[0], it holds until the end
  // of that full expression.
  const uint8_t* pixel(const std::vector<uint8_t>& r, int x) { return &r[4 * x]; }
  void paste(letter* l, int field = 3, int blend = 0) {
    ImageBounds size = {0, kW, 0, kH};
    composite_letter(l, 0, target_, &size, field, blend, cam_);
  }
  camera* cam_ = nullptr;
  ImageObject* target_ = nullptr;
  font* font_ = nullptr;
  letter_bitmap bitmap_ = {};
  std::vector<uint8_t> pixels_;
  std::deque<title> titles_;
};

TEST_F(CompositeTest, IntegerPlacementCopiesTheBitmapShiftedByItsMargin) {
  // With y below 6, 10 * x + y differs for every bitmap pixel and stays under 256, so a shift
  // along either axis shows up.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) set_bitmap(x, y, 255, static_cast<uint8_t>(10 * x + y));
  paste(at(5, 4));
  // Target (x, y) takes bitmap (x - 5 + 1, y - 4 + 1), over columns 5..11
  // and rows 4..8.
  for (int y = 0; y < kH; ++y) {
    const std::vector<uint8_t> r = row(y);
    for (int x = 0; x < kW; ++x) {
      const bool inside = x >= 5 && x < 12 && y >= 4 && y < 9;
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      ASSERT_EQ(pixel(r, x)[0], inside ? 255 : 0);
      if (inside) {
        // Target (5, 4) takes bitmap (1, 1), value 11. The bitmap's column 0 and row 0 fall
        // outside the pasted area.
        ASSERT_EQ(pixel(r, x)[1], 10 * (x - 4) + (y - 3));
      }
    }
  }
}

TEST_F(CompositeTest, HalfPixelPlacementSpreadsOverFourSamples) {
  fill_bitmap(255, 200);
  paste(at(5.5f, 4.5f));
  // Pixel (8, 6) maps to bitmap (3.5, 2.5), so its four samples, columns 3 and 4 of rows 2 and 3,
  // all lie inside the bitmap.
  const std::vector<uint8_t> r = row(6);
  EXPECT_EQ(pixel(r, 8)[0], 252);  // 4 x trunc(255 / 4)
  EXPECT_EQ(pixel(r, 8)[1], 200);  // 4 x 50
}

TEST_F(CompositeTest, FieldMasksPickRows) {
  fill_bitmap(255, 90);
  struct row_case {
    int mask;
    bool even, odd;
  };
  for (const row_case& c : {row_case{1, false, true}, row_case{2, true, false}, row_case{3, true, true}}) {
    SCOPED_TRACE(c.mask);
    // Coverage adds up over pastes, so the target is cleared before each mask; otherwise rows from
    // the previous case would remain.
    for (int y = 0; y < kH; ++y) putRgbaLine(target_, y, std::vector<uint8_t>(kW * 4, 0).data(), lineSpan(kW));
    paste(at(5, 4), c.mask);
    EXPECT_EQ(pixel(row(6), 7)[0], c.even ? 255 : 0);
    EXPECT_EQ(pixel(row(7), 7)[0], c.odd ? 255 : 0);
  }
}

TEST_F(CompositeTest, LeftEdgeClipsWithoutWrapping) {
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) set_bitmap(x, y, 255, static_cast<uint8_t>(x + 1));
  paste(at(-3, 4));
  const std::vector<uint8_t> r = row(5);
  EXPECT_EQ(pixel(r, 0)[1], 5);  // bitmap column 0 + 3 + 1
  EXPECT_EQ(pixel(r, 3)[1], 8);
  EXPECT_EQ(pixel(r, 4)[0], 0);
  // In a linear buffer, columns -1 and -2 of row 6 are columns 39 and 38 of row 5, where an
  // unclipped left part would show.
  EXPECT_EQ(pixel(r, kW - 1)[0], 0);
  EXPECT_EQ(pixel(r, kW - 2)[0], 0);
}

TEST_F(CompositeTest, CoverageAddsUpToFull) {
  fill_bitmap(100, 50);
  letter* l = at(5, 4);
  // The third paste would reach 300 and stops at 255.
  const uint8_t expected[3] = {100, 200, 255};
  for (uint8_t e : expected) {
    paste(l);
    EXPECT_EQ(pixel(row(6), 7)[0], e);
  }
}

// Over a transparent pixel, blend 0 copies the bitmap's colour and blend 1
// lays it over the invisible colour by the bitmap's alpha.
TEST_F(CompositeTest, BlendDecidesOverTransparentPixels) {
  fill_bitmap(128, 200);
  for (int blend : {0, 1}) {
    SCOPED_TRACE(blend);
    // Reset for each blend, since the first paste leaves the pixel with alpha 128.
    set_pixel(7, 6, 0, 50);
    paste(at(5, 4), 3, blend);
    // Blend 1 gives (25600 + 6350) / 255 = 125 in integer division; the alpha comes out as 128
    // either way.
    EXPECT_EQ(pixel(row(6), 7)[1], blend ? (128 * 200 + 127 * 50) / 255 : 200);
    EXPECT_EQ(pixel(row(6), 7)[0], 128);
  }
}

TEST_F(CompositeTest, NothingForWhiteSpaceMissingBitmapsOrLettersOutside) {
  fill_bitmap(255, 10);
  letter* l = at(5, 4);
  l->fill_letter_bitmap = nullptr;
  paste(l);
  // x = 60 is past the 40 columns, and a box from y = -20 to -16 ends below row 0. The target is
  // checked once after all three pastes, so any of them leaving a byte fails.
  paste(at(60, 4));
  paste(at(5, -20));
  for (int y = 0; y < kH; ++y)
    for (uint8_t b : row(y)) ASSERT_EQ(b, 0);
}

}  // namespace
}  // namespace orvane
