#pragma once
// Row sinks and sources over an image's RGBA channel. Rows always start at
// column 0 of the channel, whatever x0 the image's bounds carry, so that a
// file's origin can never move a row past the channel's buffer.
#include "formats/rows.h"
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

}  // namespace orvane
