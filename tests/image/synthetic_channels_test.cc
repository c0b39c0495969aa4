/*
 * Checks the gradient and constant channels, which compute their pixels from a few values instead
 * of loading them. The tests build an image through its creation function, take its channel and
 * read bytes back with getChannelLine, which computes or reuses one line, or getChannelCache,
 * which yields the whole frame. Both kinds refuse writes; their pixels change through SetCorners,
 * setColorConstantImage, Copy or a resize. Lines count from the bottom, and RGBA pixel bytes run
 * A, B, G, R.
 */
#include "image/synthetic_channels.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane {
namespace {

using Bytes = std::vector<uint8_t>;

// ImageBounds holds x, width, y, height in that order; the braces would reject an int narrowed to
// 16 bits.
ImageBounds box(int w, int h) { return ImageBounds{0, static_cast<int16_t>(w), 0, static_cast<int16_t>(h)}; }

struct ImageDeleter {
  void operator()(ImageObject* i) const { destroyImageObject(i); }
};
using ImagePtr = std::unique_ptr<ImageObject, ImageDeleter>;

// Components run R, G, B, A from 0 to 1, the reverse of the byte order in a pixel, so kA comes out
// as bytes 255, 0, 0, 255.
const double kA[4] = {1, 0, 0, 1};  // red, top-left
const double kB[4] = {0, 1, 0, 1};  // green, bottom-left
const double kC[4] = {0, 0, 1, 1};  // blue, bottom-right
const double kD[4] = {1, 1, 1, 1};  // white, top-right

ImagePtr cornerGradient(int w, int h) {
  ImageBounds b = box(w, h);
  return ImagePtr(CreateGradientImageObject("g", &b, kSubtypeRGBA, kA, kB, kC, kD, nullptr, nullptr,
                                            nullptr, nullptr));
}

// Copies the four bytes out, because the line buffer is reused when another line is requested.
// Works only for channels of 4 bytes per pixel.
Bytes pixel(ChannelObject* c, int x, int y) {
  uint8_t* p = getChannelLine(c, y, box(c->bounds.width, 1));
  return Bytes(p + x * 4, p + x * 4 + 4);
}

TEST(GradientChannel, CornersLandOnTheirPixels) {
  ImagePtr image = cornerGradient(4, 4);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->time, 0);
  ChannelObject* c = getImageChannel(image.get(), kSubtypeRGBA);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->type, kChannelGradient);
  EXPECT_EQ(c->methods, &gGradientChannelMethods);
  // Bottom-left is corner B: opaque green, bytes A, B, G, R.
  EXPECT_EQ(pixel(c, 0, 0), (Bytes{255, 0, 255, 0}));
  // Along line 0, H runs from B toward C and V is the bottom edge: x = 2 is
  // half way, green and blue at 127.
  EXPECT_EQ(pixel(c, 2, 0), (Bytes{255, 127, 127, 0}));
  // The table slots 27 and 28.
  double a[4], s0[4];
  gGradientChannelMethods.GetCorners(c, a, nullptr, nullptr, nullptr, s0, nullptr, nullptr, nullptr);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(s0[2], 0.5);
}

TEST(GradientChannel, NullCornersAreTransparentBlack) {
  ImageBounds b = box(5, 3);
  ImagePtr image(CreateGradientImageObject("g", &b, kSubtypeRGBA, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr));
  ChannelObject* c = image->channels[0];
  uint8_t* frame = getChannelCache(c);
  ASSERT_NE(frame, nullptr);
  // 5 by 3 pixels of 4 bytes are 60 zeros: alpha is 0 too, so this is not opaque black.
  EXPECT_EQ(Bytes(frame, frame + 5 * 3 * 4), Bytes(60, 0));
}

TEST(GradientChannel, ZeroShapingHoldsCornerBAlongTheLeftEdge) {
  ImageBounds b = box(3, 6);
  // Shaping is per component in R, G, B, A order, and 0.5 is the plain ramp. Green would otherwise
  // fall from 1 at B toward 0 at A, so holding 1 over all six lines shows the zero at work.
  const double zero_green[4] = {0.5, 0, 0.5, 0.5};
  ImagePtr image(CreateGradientImageObject("g", &b, kSubtypeRGBA, kA, kB, kC, kD, zero_green, nullptr,
                                           nullptr, nullptr));
  auto* g = static_cast<GradientData*>(image->channels[0]->private_data);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g->left_edge[i][1], kB[1]) << i;  // green stays B's
  EXPECT_NE(g->left_edge[5][0], kB[0]);  // red still ramps toward A
}

TEST(GradientChannel, LinesAreComputedOnceUntilSomethingChanges) {
  ImagePtr image = cornerGradient(4, 4);
  ChannelObject* c = image->channels[0];
  uint8_t* p = getChannelLine(c, 1, box(4, 1));
  ASSERT_NE(p, nullptr);
  Bytes computed(p, p + 16);
  p[0] = 0x11;  // a marker a recomputation would overwrite
  EXPECT_EQ(getChannelLine(c, 1, box(4, 1))[0], 0x11);
  getChannelLine(c, 2, box(4, 1));
  EXPECT_EQ(Bytes(getChannelLine(c, 1, box(4, 1)), getChannelLine(c, 1, box(4, 1)) + 16), computed);

  const double black[4] = {0, 0, 0, 1};
  gGradientChannelMethods.SetCorners(c, nullptr, black, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr);
  EXPECT_EQ(pixel(c, 0, 0), (Bytes{255, 0, 0, 0}));  // new corner B
  EXPECT_EQ(c->channel_cache, nullptr);                // still in line mode
}

TEST(GradientChannel, RefusesWritesAndHasNoFileForm) {
  ImagePtr image = cornerGradient(4, 4);
  ChannelObject* c = image->channels[0];
  // Neither these nines nor the ones in v may reach the pixels, which the last check confirms at
  // (0, 0).
  Bytes line(16, 9);
  EXPECT_EQ(c->methods->PutLine(c, 0, line.data(), box(4, 1)), 0);
  EXPECT_EQ(c->methods->CommitLine(c, 0, box(4, 1), line.data()), 0);
  double v[4] = {1, 1, 1, 1};
  EXPECT_EQ(c->methods->PutNormalized(c, 0, 0, v), 0);
  EXPECT_EQ(c->methods->ReadLine, nullptr);
  EXPECT_EQ(c->methods->WriteLine, nullptr);
  EXPECT_EQ(c->methods->WriteHeader, nullptr);
  EXPECT_EQ(c->methods->AccessLine(c, 4, box(4, 1), 1), nullptr);
  EXPECT_EQ(pixel(c, 0, 0), (Bytes{255, 0, 255, 0}));
}

TEST(GradientChannel, CopyAndResize) {
  ImagePtr from = cornerGradient(4, 4);
  ImageBounds b = box(4, 4);
  // The target starts with null corners, transparent black, so the green read after Copy can only
  // come from the source.
  ImagePtr to(CreateGradientImageObject("t", &b, kSubtypeRGBA, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr));
  ChannelObject* d = to->channels[0];
  EXPECT_EQ(d->methods->Copy(d, from->channels[0], 0), 1);
  EXPECT_EQ(pixel(d, 0, 0), (Bytes{255, 0, 255, 0}));

  ImageBounds wide = box(8, 2);
  setImageBounds(to.get(), &wide);
  EXPECT_EQ(pixel(d, 0, 0), (Bytes{255, 0, 255, 0}));
  EXPECT_EQ(pixel(d, 4, 0), (Bytes{255, 127, 127, 0}));
  EXPECT_EQ(d->methods->AccessLine(d, 2, box(8, 1), 1), nullptr);

  ImageBounds ab = box(4, 4);
  ImagePtr alpha(CreateConstantImageObject("c", &ab, kSubtypeRGBA, nullptr));
  EXPECT_EQ(d->methods->Copy(d, alpha->channels[0], 0), 0);  // not a gradient
  EXPECT_EQ(CreateGradientChannelObject(kSubtypeAlpha, &ab, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr),
            nullptr);  // gradients are 4 bytes per pixel
}

TEST(ConstantChannel, FillsLinesAndFramesWithItsValue) {
  ImageBounds b = box(7, 3);
  const uint8_t half = 0x80;
  ImagePtr image(CreateConstantImageObject("c", &b, kSubtypeAlpha, &half));
  ASSERT_NE(image, nullptr);
  ChannelObject* c = image->channels[0];
  EXPECT_EQ(c->type, kChannelConstant);
  EXPECT_EQ(c->depth, 1);
  uint8_t* line = getChannelLine(c, 2, ImageBounds{3, 2, 0, 1});
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(Bytes(line, line + 7), Bytes(7, 0x80));
  EXPECT_EQ(line, c->line);  // the span start is not applied
  uint8_t* frame = getChannelCache(c);
  EXPECT_EQ(Bytes(frame, frame + 21), Bytes(21, 0x80));
  EXPECT_EQ(getChannelLine(c, 1, box(7, 1)), frame + 7);
  EXPECT_EQ(c->methods->PutLine(c, 0, frame, box(7, 1)), 0);
  EXPECT_EQ(c->methods->AccessLine(c, 3, box(7, 1), 1), nullptr);
}

TEST(ConstantChannel, ValueAccessAndCopy) {
  ImageBounds b = box(2, 2);
  const uint8_t rgba[4] = {1, 2, 3, 4};
  ImagePtr colour(CreateConstantImageObject("c", &b, kSubtypeRGBA, rgba));
  ChannelObject* c = colour->channels[0];
  uint8_t out[5] = {0, 0, 0, 0, 0xEE};
  getColorConstantImage(c, 5, out);  // no subtype of five bytes: nothing
  EXPECT_EQ(out[0], 0);
  getColorConstantImage(c, 4, out);
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{1, 2, 3, 4, 0xEE}));
  getColorConstantImage(c, 1, out);  // alpha: the first byte only
  EXPECT_EQ(out[0], 1);

  const uint8_t a1 = 10, a2 = 20;
  ImagePtr alpha1(CreateConstantImageObject("a", &b, kSubtypeAlpha, &a1));
  ImagePtr alpha2(CreateConstantImageObject("a", &b, kSubtypeAlpha, &a2));
  ChannelObject* d = alpha2->channels[0];
  EXPECT_EQ(d->methods->Copy(d, alpha1->channels[0], 0), 1);
  EXPECT_EQ(getChannelLine(d, 0, box(2, 1))[1], 10);
  ImagePtr gradient = cornerGradient(2, 2);
  EXPECT_EQ(gradient->channels[0]->methods->Copy(gradient->channels[0], alpha1->channels[0], 0), 0);
  // Both are constants, but c is RGBA and d is alpha, and Copy refuses the mismatch.
  EXPECT_EQ(d->methods->Copy(d, c, 0), 0);

  // A new subtype takes over name, depth and value.
  const uint8_t depth_value[2] = {0xAA, 0xBB};
  setColorConstantImage(d, kSubtypeDepth, depth_value);
  EXPECT_EQ(d->subtype, kSubtypeDepth);
  EXPECT_EQ(d->depth, 2);
  EXPECT_STREQ(d->name, "depth");
  EXPECT_EQ(Bytes(getChannelLine(d, 1, box(2, 1)), getChannelLine(d, 1, box(2, 1)) + 4),
            (Bytes{0xAA, 0xBB, 0xAA, 0xBB}));

  ImageBounds wider = box(5, 1);
  setImageBounds(alpha1.get(), &wider);
  // The resize leaves no line held; a line kept from the old width would be two bytes long, not
  // five.
  EXPECT_EQ(alpha1->channels[0]->current_line, kNoLine);
  EXPECT_EQ(Bytes(getChannelLine(alpha1->channels[0], 0, box(5, 1)),
                  getChannelLine(alpha1->channels[0], 0, box(5, 1)) + 5),
            Bytes(5, 10));
}

}  // namespace
}  // namespace orvane
