#pragma once
// The started program for the warp and snapshot tests: a block typed in
// moves mode (tests/keyframer/program_support.h), the warp switch off, and
// the warp images and the snapshot forgotten afterwards. Beside it the
// pixels of an image as a PNG file and the check of such a file against a
// golden of tests/render_output/data.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "image/image.h"
#include "keyframer/program_support.h"
#include "keyframer/warp_keys.h"
#include "render_output/render_preproc.h"
#include "render_output/warp_image.h"
#include "support/golden_files.h"
#include "support/output_resolution_kept.h"
#include "support/temp_folder.h"
#include "titler/editor/titler.h"

namespace snapshot_test {

using namespace orvane;

class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    rendering::warp_image_forget();
    rendering::render_preproc_forget();
    ASSERT_EQ(start_typed_in_moves(text()), 0);
    t_ = the_titler;
    ASSERT_NE(t_, nullptr);
    resolution_.emplace();
    keyframing::set_warp_mesh_on(0);
  }
  void TearDown() override {
    resolution_.reset();
    keyframing::set_warp_mesh_on(0);
    rendering::warp_image_forget();
    rendering::render_preproc_forget();
  }
  virtual std::string text() const { return "Orv"; }
  titler* t_ = nullptr;
  std::optional<support::output_resolution_kept> resolution_;
};

// Rows top first as bytes R, G, B, A (the image's lines are bottom first,
// A, B, G, R).
inline std::vector<uint8_t> rgba_rows(ImageObject* image, int* width, int* height) {
  ImageBounds b{};
  getImageBounds(image, &b);
  *width = b.width;
  *height = b.height;
  std::vector<uint8_t> out(static_cast<size_t>(b.width) * b.height * 4), line(static_cast<size_t>(b.width) * 4);
  for (int y = 0; y < b.height; ++y) {
    getRgbaLine(image, y, line.data(), lineSpan(b.width));
    uint8_t* row = out.data() + static_cast<size_t>(b.height - 1 - y) * b.width * 4;
    for (int x = 0; x < b.width; ++x) {
      const uint8_t* p = line.data() + x * 4;
      row[x * 4 + 0] = p[3];
      row[x * 4 + 1] = p[2];
      row[x * 4 + 2] = p[1];
      row[x * 4 + 3] = p[0];
    }
  }
  return out;
}

inline bool write_png(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(width);
  img.height = static_cast<png_uint_32>(height);
  img.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&img, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// Empty when the file cannot be read.
inline std::vector<uint8_t> read_png(const std::string& path, int* width, int* height) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  *width = *height = 0;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return {};
  img.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> out(PNG_IMAGE_SIZE(img));
  *width = static_cast<int>(img.width);
  *height = static_cast<int>(img.height);
  if (!png_image_finish_read(&img, nullptr, out.data(), 0, nullptr)) out.clear();
  png_image_free(&img);
  return out;
}

// Two PNG files of the same size and pixels.
inline ::testing::AssertionResult same_pixels(const std::string& made, const std::string& golden) {
  int w = 0, h = 0, gw = 0, gh = 0;
  const std::vector<uint8_t> pixels = read_png(made, &w, &h), expected = read_png(golden, &gw, &gh);
  if (gw == w && gh == h && expected == pixels) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << gw << " x " << gh << " against " << w << " x " << h;
}

// The image's pixels against tests/render_output/data/<name>, compared as
// pixels (not file bytes). ORVANE_UPDATE_GOLDENS set: the golden is
// remade first. A differing shot stays behind with an ImageMagick diff in
// a directory of its own, which the failure names.
inline void expect_image_golden(ImageObject* image, const std::string& name) {
  ASSERT_NE(image, nullptr);
  const std::string dir = orvane::support::make_temp_folder("orvane-snapshot"), shot = dir + "/" + name;
  ASSERT_FALSE(dir.empty());
  const std::string golden_path = ORVANE_SOURCE_DIR "/tests/render_output/data/" + name;
  int w = 0, h = 0;
  const std::vector<uint8_t> made = rgba_rows(image, &w, &h);
  ASSERT_TRUE(write_png(shot, made, w, h)) << shot;
  const ::testing::AssertionResult same = golden::file_matches(shot, golden_path, dir + "/diff_" + name, same_pixels);
  EXPECT_TRUE(same);
  if (!same) return;
  std::remove(shot.c_str());
  rmdir(dir.c_str());
}

}  // namespace snapshot_test
