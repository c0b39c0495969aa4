/*
 * Checks images as containers of channels: how channels are added and found, which one takes the
 * pixel lines, and how calls on the image reach its channels. Most tests build an image with one
 * RGBA channel, drive it through its method table or the free functions, and look at the fields
 * directly. Several follow the valid flag of the stamp, the small 64 x 48 picture that is kept
 * until pixels, time or bounds change.
 */
#include "image/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capture_stderr.h"
#include "store_machine.h"

namespace orvane {
namespace {

using test::stderrOf;

ImageBounds box(int w, int h) { return ImageBounds{0, static_cast<int16_t>(w), 0, static_cast<int16_t>(h)}; }

struct ImageDeleter {
  void operator()(ImageObject* i) const { destroyImageObject(i); }
};
using ImagePtr = std::unique_ptr<ImageObject, ImageDeleter>;

// The accepted channel is not destroyed here or by the tests; it goes with the image. A refused
// one stays with the caller.
ImagePtr rgbaImage(int w, int h) {
  ImageBounds b = box(w, h);
  ImagePtr image(CreateImageObject("test", &b));
  image->methods->AddChannel(image.get(), CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr));
  return image;
}

TEST(Image, DefaultsOfANewImage) {
  ImagePtr image(CreateImageObject(nullptr, nullptr));
  ASSERT_NE(image, nullptr);
  EXPECT_STREQ(image->name, "no_name");
  EXPECT_EQ(image->bounds.x0, 0);
  EXPECT_EQ(image->bounds.width, 720);
  EXPECT_EQ(image->bounds.y0, 0);
  EXPECT_EQ(image->bounds.height, 486);
  EXPECT_EQ(image->time, -1);
  EXPECT_EQ(image->channelCount, 0);
  EXPECT_EQ(image->stamp, nullptr);
  EXPECT_EQ(image->stamp_width, 64);
  EXPECT_EQ(image->stamp_height, 48);
  EXPECT_EQ(image->methods, &gImageMethods);
  EXPECT_EQ(image->methods->IsReadable(image.get()), 1);
  EXPECT_EQ(gImageMethods.IsReadable(nullptr), 0);
  EXPECT_EQ(image->constants[0], 1);
  EXPECT_EQ(image->constants[2], 2);
  EXPECT_EQ(image->float_word, 1.0f);

  // A name of 40 characters is cut to 31.
  std::string forty(40, 'n');
  ImagePtr named(CreateImageObject(forty.c_str(), nullptr));
  EXPECT_EQ(std::string(named->name), std::string(31, 'n'));
}

TEST(Image, AddChannelRules) {
  ImageBounds b = box(4, 4);
  ImagePtr image(CreateImageObject("i", &b));
  ChannelObject* first = CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr);
  ASSERT_EQ(image->methods->AddChannel(image.get(), first), 1);
  EXPECT_EQ(first->image, image.get());
  EXPECT_EQ(image->primary_channel, first);

  // A second RGBA channel is refused and the primary channel stays as it was. The caller still
  // owns the twin and has to destroy it.
  ChannelObject* twin = CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr);
  std::string err = stderrOf([&] { EXPECT_EQ(image->methods->AddChannel(image.get(), twin), 0); });
  EXPECT_EQ(err, "ERROR:Channel type already exists.\n");
  destroyChannelObject(twin);
  EXPECT_EQ(image->primary_channel, first);

  // User channels may repeat, unlike RGBA, and each one added becomes the primary channel.
  for (int i = 0; i < 3; ++i) {
    ChannelObject* user = CreateGenericChannelObject(kSubtypeUser, &b, nullptr);
    ASSERT_EQ(image->methods->AddChannel(image.get(), user), 1);
    EXPECT_EQ(image->primary_channel, user);  // the one added last
  }
  for (int s : {2, 3, 4, 5, 6, 7}) {
    ASSERT_EQ(image->methods->AddChannel(image.get(), CreateGenericChannelObject(s, &b, nullptr)), 1);
  }
  EXPECT_EQ(image->channelCount, 10);
  // The table holds ten: one RGBA, three user and these six. The message shows that the eleventh
  // is refused for lack of room, not as a duplicate.
  ChannelObject* eleventh = CreateGenericChannelObject(8, &b, nullptr);
  err = stderrOf([&] { EXPECT_EQ(image->methods->AddChannel(image.get(), eleventh), 0); });
  EXPECT_EQ(err, "ERROR: Can't add channel: image's channel table is full.\n");
  destroyChannelObject(eleventh);

  EXPECT_EQ(getImageChannel(image.get(), kSubtypeRGBA), first);
  EXPECT_EQ(getImageChannel(image.get(), 12), nullptr);
  EXPECT_EQ(getImageChannel(nullptr, 1), nullptr);
}

TEST(Image, LinesGoToThePrimaryChannel) {
  ImagePtr image = rgbaImage(6, 5);
  // An asymmetric pattern: red in byte 3, blue in byte 1, one line each.
  std::vector<uint8_t> red(6 * 4), out(6 * 4);
  for (int x = 0; x < 6; ++x) {
    red[x * 4 + 0] = 255;
    red[x * 4 + 3] = static_cast<uint8_t>(40 * x);
  }
  // The bounds given with a line describe one row, 6 pixels wide and 1 high; the line number is
  // passed apart from them.
  ASSERT_EQ(putRgbaLine(image.get(), 4, red.data(), box(6, 1)), 1);
  ASSERT_EQ(getRgbaLine(image.get(), 4, out.data(), box(6, 1)), 1);
  EXPECT_EQ(out, red);
  ASSERT_EQ(getRgbaLine(image.get(), 0, out.data(), box(6, 1)), 1);
  EXPECT_EQ(out, std::vector<uint8_t>(24, 0));
  EXPECT_EQ(image->current_line, 0);

  double v[4];
  ASSERT_EQ(image->methods->GetNormalized(image.get(), 0.99, 0.99, v), 1);  // top-right pixel
  EXPECT_DOUBLE_EQ(v[0], 1.0);
  EXPECT_DOUBLE_EQ(v[3], 200 / 255.0);

  // An image without channels has no primary channel to pass the call to, so each access reports
  // failure through 0 or null.
  ImagePtr empty(CreateImageObject("e", nullptr));
  EXPECT_EQ(getRgbaLine(empty.get(), 0, out.data(), box(6, 1)), 0);
  EXPECT_EQ(empty->methods->AccessLine(empty.get(), 0, box(6, 1), 1), nullptr);
  EXPECT_EQ(empty->methods->GetCache(empty.get(), 1), nullptr);
}

TEST(Image, StampIsComputedOnceUntilPixelsChange) {
  ImagePtr image = rgbaImage(128, 96);
  std::vector<uint8_t> line(128 * 4, 0);
  for (int x = 0; x < 128; ++x) line[x * 4 + 3] = static_cast<uint8_t>(x * 2);  // red ramp
  for (int y = 0; y < 96; ++y) putRgbaLine(image.get(), y, line.data(), box(128, 1));

  uint8_t* stamp = getImageStamp(image.get());
  ASSERT_NE(stamp, nullptr);
  EXPECT_TRUE(image->flags & kImageStampValid);
  // Stamp column i samples image column 2i: red = 4i, truncated from x 255 / 255.
  EXPECT_EQ(stamp[(0 * 64 + 10) * 4 + 3], 40);
  EXPECT_EQ(stamp[(47 * 64 + 63) * 4 + 3], 252);

  stamp[3] = 0x77;  // a marker: a recomputation would overwrite it
  EXPECT_EQ(getImageStamp(image.get()), stamp);
  EXPECT_EQ(stamp[3], 0x77);
  // The same pixels are written again, yet the flag is cleared: a write counts as a change without
  // any comparison. The next call refills the same buffer, and the marker gives way to the red of
  // column 0, which is 0.
  putRgbaLine(image.get(), 0, line.data(), box(128, 1));
  EXPECT_FALSE(image->flags & kImageStampValid);
  EXPECT_EQ(getImageStamp(image.get()), stamp);
  EXPECT_EQ(stamp[3], 0);

  // The flag is set by hand so that its clearing can only come from SetTime. The bounds below get
  // the same treatment, and even equal bounds clear it.
  image->flags |= kImageStampValid;
  image->methods->SetTime(image.get(), 3);
  EXPECT_FALSE(image->flags & kImageStampValid);
  image->flags |= kImageStampValid;
  ImageBounds same = box(128, 96);
  setImageBounds(image.get(), &same);
  EXPECT_FALSE(image->flags & kImageStampValid);
}

TEST(Image, StampNeedsAnRgbaChannel) {
  ImageBounds b = box(4, 4);
  ImagePtr image(CreateImageObject("a", &b));
  image->methods->AddChannel(image.get(), CreateGenericChannelObject(kSubtypeAlpha, &b, nullptr));
  uint8_t* stamp = nullptr;
  // Without an RGBA channel there is nothing to sample, so the result is null with a message. A
  // null image below gives null too.
  std::string err = stderrOf([&] { stamp = getImageStamp(image.get()); });
  EXPECT_EQ(stamp, nullptr);
  EXPECT_EQ(err, "getImageStamp : image has no RGBA channel,general methods not implemented\n");
  EXPECT_EQ(getImageStamp(nullptr), nullptr);
}

TEST(Image, StampGivesUpAfterTenFailedSamples) {
  // Declared before the image, so it is destroyed after it; the channel's machine was made with a
  // pointer to this store.
  test::Store store;
  store.width = 4;
  store.height = 4;
  store.line_access = false;
  ImagePtr image = rgbaImage(4, 4);
  ChannelObject* c = image->primary_channel;
  c->methods->SetMachine(c, test::createStoreMachine(&store));
  c->time = kNoFrame;  // no frame: every sample fails
  uint8_t* stamp = nullptr;
  std::string err = stderrOf([&] { stamp = getImageStamp(image.get()); });
  ASSERT_NE(stamp, nullptr);
  std::string warning = "WARNING: Couldn't get image data in image.GetStamp.\n";
  std::string expected;
  // A stamp has 64 x 48 = 3072 samples; the limit of ten keeps a channel that can't be read from
  // printing a warning for each.
  for (int i = 0; i < 10; ++i) expected += warning;
  EXPECT_EQ(err, expected + "WARNING: Gave up in image.GetStamp.\n");
  // The stamp counts as valid even after giving up, so a later call won't go through the failures
  // again. The get_franca count of 0 shows that no sample got as far as that call.
  EXPECT_TRUE(image->flags & kImageStampValid);
  EXPECT_EQ(store.counts.get_franca, 0);
}

TEST(Image, CopyMatchesChannelsBySubtype) {
  ImagePtr source = rgbaImage(3, 3);
  ImagePtr destination = rgbaImage(3, 3);
  ImageBounds b = box(3, 3);
  ChannelObject* alpha = CreateGenericChannelObject(kSubtypeAlpha, &b, nullptr);
  destination->methods->AddChannel(destination.get(), alpha);  // no partner in the source
  uint8_t row[12] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2};
  putRgbaLine(source.get(), 2, row, box(3, 1));

  EXPECT_EQ(copyImage(nullptr, destination.get()), 0);
  EXPECT_EQ(copyImage(source.get(), nullptr), 0);
  // A destination channel without a partner in the source is no failure: the copy returns 1 and
  // the alpha channel doesn't even get a pixel cache.
  EXPECT_EQ(copyImage(source.get(), destination.get()), 1);
  ChannelObject* rgba = getImageChannel(destination.get(), kSubtypeRGBA);
  EXPECT_EQ(std::memcmp(getChannelLine(rgba, 2, box(3, 1)), row, 12), 0);
  EXPECT_EQ(alpha->channel_cache, nullptr);  // untouched

  // Without the readable flag the source is refused, though its pixels are still there.
  source->flags &= ~kImageReadable;
  EXPECT_EQ(copyImage(source.get(), destination.get()), 0);
}

TEST(Image, TimeBoundsAndFlushReachEveryChannel) {
  ImagePtr image = rgbaImage(4, 4);
  ImageBounds b = box(4, 4);
  ChannelObject* alpha = CreateGenericChannelObject(kSubtypeAlpha, &b, nullptr);
  image->methods->AddChannel(image.get(), alpha);
  // One call on the image sets the time of both channels; the bounds and the current line below
  // are passed on in the same way.
  EXPECT_EQ(image->methods->SetTime(image.get(), 12), 1);
  EXPECT_EQ(image->methods->GetTime(image.get()), 12);
  EXPECT_EQ(alpha->time, 12);
  EXPECT_EQ(getImageChannel(image.get(), 1)->time, 12);

  ImageBounds bigger = box(8, 2);
  setImageBounds(image.get(), &bigger);
  ImageBounds out{};
  getImageBounds(image.get(), &out);
  EXPECT_EQ(out.width, 8);
  EXPECT_EQ(alpha->bounds.width, 8);
  EXPECT_EQ(image->methods->Flush(image.get()), 1);
  EXPECT_EQ(image->methods->IsStill(image.get()), 0);
  EXPECT_EQ(image->methods->IsFlagged(image.get()), 0);
  EXPECT_EQ(image->methods->SetCurrentLine(image.get(), 1), 1);
  EXPECT_EQ(alpha->current_line, 1);
}

}  // namespace
}  // namespace orvane
