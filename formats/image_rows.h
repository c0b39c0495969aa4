#pragma once
// Row sinks and sources over an image's RGBA channel. Rows always start at
// column 0 of the channel, whatever x0 the image's bounds carry, so that a
// file's origin can never move a row past the channel's buffer.
#include <cstdio>

#include "formats/dispatch.h"
#include "formats/rows.h"
#include "image/channel.h"
#include "image/disk_machine.h"
#include "image/image.h"

namespace orvane {

class ChannelRowSink : public RowSink {
 public:
  explicit ChannelRowSink(ChannelObject* channel) : channel_(channel) {}
  uint8_t* row(int y) override {
    if (y < 0 || y >= channel_->bounds.height) return nullptr;
    return channel_->methods->AccessLine(channel_, y, span(), 0);
  }
  bool put(int y, uint8_t* pixels) override {
    return channel_->methods->CommitLine(channel_, y, span(), pixels) != 0;
  }

 private:
  ImageBounds span() const { return lineSpan(channel_->bounds.width); }
  ChannelObject* channel_;
};

class ChannelRowSource : public RowSource {
 public:
  explicit ChannelRowSource(ChannelObject* channel) : channel_(channel) {}
  const uint8_t* get(int y) override {
    if (y < 0 || y >= channel_->bounds.height) return nullptr;
    return channel_->methods->AccessLine(channel_, y, lineSpan(channel_->bounds.width), 1);
  }

 private:
  ChannelObject* channel_;
};

// The readers' common tail: a stored image named after the file, filled by
// read(sink) through its RGBA channel when load is set; null (the image
// destroyed) when any step fails. The messages, null for none, are the
// format's own words.
template <typename Read>
ImageObject* readStoredImage(const char* path, const ImageBounds& bounds, int load, const char* create_failed,
                             const char* channel_failed, Read read) {
  ImageObject* image = createStoredImageObject(StripPath(path), &bounds);
  if (!image) {
    if (create_failed) std::fputs(create_failed, stderr);
    return nullptr;
  }
  if (!load) return image;
  ChannelObject* channel = getImageChannel(image, kSubtypeRGBA);
  if (!channel) {
    if (channel_failed) std::fputs(channel_failed, stderr);
    destroyImageObject(image);
    return nullptr;
  }
  ChannelRowSink sink(channel);
  if (!read(sink)) {
    destroyImageObject(image);
    return nullptr;
  }
  return image;
}

}  // namespace orvane
