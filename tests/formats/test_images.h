#pragma once
// Images in and out of test pictures, and the standard error of a call.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "image/disk_machine.h"
#include "outside_tools.h"

namespace testimages {

inline std::string StderrOf(const std::function<void()>& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// A stored image holding the picture.
inline orvane::ImageObject* MakeImage(const testtools::Picture& p, int x0 = 0, int y0 = 0) {
  orvane::ImageBounds b{int16_t(x0), int16_t(p.width), int16_t(y0), int16_t(p.height)};
  orvane::ImageObject* image = orvane::createStoredImageObject("picture", &b);
  orvane::ChannelObject* c = orvane::getImageChannel(image, orvane::kSubtypeRGBA);
  auto rows = testtools::ToProgramRows(p);
  for (int y = 0; y < p.height; ++y)
    c->methods->PutLine(c, y, rows.data() + size_t(y) * p.width * 4, orvane::lineSpan(p.width));
  return image;
}

inline testtools::Picture PictureOf(orvane::ImageObject* image) {
  orvane::ChannelObject* c = orvane::getImageChannel(image, orvane::kSubtypeRGBA);
  std::vector<uint8_t> rows;
  for (int y = 0; y < c->bounds.height; ++y) {
    uint8_t* p = c->methods->AccessLine(c, y, orvane::lineSpan(c->bounds.width), 1);
    rows.insert(rows.end(), p, p + c->bounds.width * 4);
  }
  return testtools::FromProgramRows(c->bounds.width, c->bounds.height, rows.data());
}

// The picture with every alpha set to a.
inline testtools::Picture WithAlpha(testtools::Picture p, uint8_t a) {
  for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = a;
  return p;
}

}  // namespace testimages
