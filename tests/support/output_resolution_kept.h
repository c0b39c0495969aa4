#pragma once
// The output resolution as a case found it, put back when the case ends,
// however it ends: a later case that reads it without starting the editor
// afresh sees its own start's size, not this case's. Held by the fixture
// (emplaced in SetUp once the editor is up, reset in TearDown).
#include "output_format/output_resolution.h"

namespace orvane::support {

class output_resolution_kept {
 public:
  output_resolution_kept() { output_res_get(&width_, &height_); }
  ~output_resolution_kept() {
    int width = 0, height = 0;
    output_res_get(&width, &height);
    if (width == width_ && height == height_) return;
    // Told as any change is, so that the windows that follow it fit again;
    // a size never set is set back untold.
    if (width_ > 0 && height_ > 0) upref_set_output_res(width_, height_);
    else init_upref_output_res(width_, height_);
  }
  output_resolution_kept(const output_resolution_kept&) = delete;
  output_resolution_kept& operator=(const output_resolution_kept&) = delete;

 private:
  int width_ = 0, height_ = 0;
};

}  // namespace orvane::support
