/*
 * Builds the window stack from the bottom up before each test and takes it down afterwards. The
 * demon is filled in first, opening a window with it gives an id, the id gives the virtual device,
 * and both cameras view through that one device. clear() wipes the screen through a camera's view
 * and snapshot() reads it back as bytes. Without the fonts, setup skips and teardown does nothing.
 */
#pragma once
// A headless edit window of 720 x 486 filling the screen, with an
// orthographic and a perspective camera whose world x and y are its pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/demon.h"
#include "core/gl.h"
#include "letters/title_fixture.h"
#include "platform/gfx/gfx.h"
#include "scene/camera.h"
#include "support/temp_folder.h"

namespace orvane::testing_fixtures {

class EditWindowTest : public testing::Test {
 protected:
  static constexpr int kW = 720, kH = 486;

  void SetUp() override {
    if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
    gfx::reset();
    gfx::settings().screen_width = kW;
    gfx::settings().screen_height = kH;
    gl_terminate(255);
    gfx::reset();
    gl_initialize();
    cls_ = create_object_class();
    demon_ = std::make_unique<iris_window_demon>();
    demon_->cls = cls_;
    demon_->box[2] = kW;
    demon_->box[3] = kH;
    // The id is known only once gl_win_open has returned, and that call already takes the demon,
    // so -1 holds the place.
    demon_->window = -1;
    window_ = gl_win_open(nullptr, demon_.get(), nullptr);
    demon_->window = window_;
    device_ = gl_virtual_device(window_);
    ortho_ = make_camera(0);
    perspective_ = make_camera(1);
  }

  void TearDown() override {
    // GoogleTest runs TearDown even after a skip in SetUp, when both cameras are still null.
    if (!ORVANE_TEST_HAVE_FONTS) return;
    send_message(&ortho_->base.header, kMsgDestroy);
    send_message(&perspective_->base.header, kMsgDestroy);
    gl_terminate(0);
    std::free(device_);
    delete_class(cls_);
    gfx::reset();
  }

  camera* make_camera(int type) {
    const float window[2] = {static_cast<float>(kW), static_cast<float>(kH)};
    camera_view view = {{0, 0, kW, kH}, device_};
    camera* cam = create_camera(nullptr, type, window, 1000, &view);
    // Over the middle of the screen, at (360, 243).
    vector at = {kW / 2.0f, kH / 2.0f, 1000};
    send_message(&cam->base.header, kMsgSetPosition, nullptr, &at);
    return cam;
  }

  void clear(camera* cam) {
    virtual_device* d = cam->view.device;
    d->set_viewport(&cam->view);
    d->clear_viewport();
    d->unset_viewport();
  }

  // The screen as PNG bytes.
  static std::string snapshot() {
    const std::string path = orvane::support::make_temp_file("orvane_display");
    if (path.empty()) return {};
    std::string bytes;
    // 255 means success. On failure the bytes stay empty, and the temporary file is removed either
    // way.
    if (gfx::screen_snapshot(path.c_str()) == 255) {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::remove(path.c_str());
    return bytes;
  }

  object_class* cls_ = nullptr;
  std::unique_ptr<iris_window_demon> demon_;
  int window_ = -1;
  virtual_device* device_ = nullptr;
  camera* ortho_ = nullptr;
  camera* perspective_ = nullptr;
};

}  // namespace orvane::testing_fixtures
