// Surfaces that read channels (a picture in memory, a computed gradient,
// the background under the pixel) and the warp's uv image written by its
// mesh, rendered in bands on many workers: the pixels and the uv image come
// out as on one worker, and the frame is shared out.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/work_pool.h"
#include "image/channel.h"
#include "image/channel_views.h"
#include "image/synthetic_channels.h"
#include "render_fixture.h"
#include "scene/maps.h"
#include "scene/scanline_internal.h"

namespace orvane::render_test {
namespace {

constexpr int kWidth = 61, kHeight = 43;

struct channel_deleter {
  void operator()(ChannelObject* c) const { destroyChannelObject(c); }
};
using channel_ptr = std::unique_ptr<ChannelObject, channel_deleter>;

channel_ptr picture(int width, int height, int seed) {
  const ImageBounds b{0, static_cast<int16_t>(width), 0, static_cast<int16_t>(height)};
  channel_ptr c(CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr));
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  for (int y = 0; y < height; y++) {
    for (size_t i = 0; i < row.size(); i++)
      row[i] = static_cast<uint8_t>(i % 4 == 0 ? 128 + (y * 13 + i) % 128 : seed + y * 29 + i * 7);
    c->methods->PutLine(c.get(), y, row.data(), lineSpan(width));
  }
  return c;
}

// A quad over the box with (u, v) from 0 to 1 across it, coloured by `map`
// reading `channel`, then `last` (an alpha entry, or null).
void mapped_quad(double x0, double y0, double x1, double y1, double z, attribute_function map, void* channel,
                 attribute_function last) {
  r_object* o = r_open_object(1, last ? 7 : 6, 4);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, const_Z, nullptr, z, 0);
  r_object_set_attrib(o, linear_UV, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, map, channel, 0, 0);
  if (last) r_object_set_attrib(o, last, nullptr, 0.8, 0);
  const double corners[4][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
  int v[4];
  for (int k = 0; k < 4; k++) {
    vector p = {static_cast<float>(corners[k][0]), static_cast<float>(corners[k][1]), 0};
    v[k] = r_create_vertex(o, &p);
    r_vertex_set_attrib(o, v[k], 2, corners[k][2]);
    r_vertex_set_attrib(o, v[k], 3, corners[k][3]);
  }
  r_create_triangle(o, nullptr, nullptr, nullptr, v[0], v[1], v[2]);
  r_create_triangle(o, nullptr, nullptr, nullptr, v[0], v[2], v[3]);
  r_close_object(o);
}

class MapsInBands : public RenderTest {
 protected:
  void TearDown() override {
    set_work_pool_workers(0);
    set_render_band_lines(0);
    RenderTest::TearDown();
  }
};

TEST_F(MapsInBands, ChannelsReadAndTheUvImageWrittenOnManyWorkersGiveOneWorkersBytes) {
  const channel_ptr texture = picture(23, 17, 5);
  const channel_ptr background = picture(kWidth, kHeight, 90);
  const ImageBounds size{0, kWidth, 0, kHeight};
  const double a[4] = {1, 0, 0, 1}, b[4] = {0, 1, 0, 0.4}, c[4] = {0, 0, 1, 1}, d[4] = {1, 1, 0, 0};
  const channel_ptr gradient(
      CreateGradientChannelObject(kSubtypeRGBA, &size, a, b, c, d, nullptr, nullptr, nullptr, nullptr));
  // What one render leaves: its pixels and the uv image.
  auto render = [&] {
    const channel_ptr uv = picture(kWidth, kHeight, 0);
    r_destroy_object_bag();
    mapped_quad(2, 3, 50, 40, 1.0, color_map, texture.get(), const_alpha);
    mapped_quad(20, 0, 60, 30, 1.5, color_map_key, gradient.get(), mult_alpha);
    mapped_quad(-4, 10, 40, 48, 0.5, background_color_map, background.get(), nullptr);
    mapped_quad(8, 8, 58, 38, 2.0, linear_V, texture.get(), nullptr);
    mapped_quad(0, 0, kWidth, kHeight, 0.2, uv_map, uv.get(), nullptr);
    frame f(kWidth, kHeight, {0.1, 0.3, 0.2}, 255);
    EXPECT_EQ(f.render(), kRenderDone);
    r_destroy_object_bag();
    std::vector<unsigned char> out = f.pixels;
    for (int y = 0; y < kHeight; y++) {
      const uint8_t* p = getChannelLine(uv.get(), y, lineSpan(kWidth));
      out.insert(out.end(), p, p + kWidth * 4);
    }
    return out;
  };
  set_work_pool_workers(1);
  const std::vector<unsigned char> one = render();
  for (int workers : {4, 16})
    for (int lines : {1, 3, 0}) {
      set_work_pool_workers(workers);
      set_render_band_lines(lines);
      const long banded = render_frames_in_bands(), views = shared_channel_views_made();
      EXPECT_TRUE(render() == one) << workers << " workers, bands of " << lines << " lines";
      EXPECT_GT(render_frames_in_bands(), banded) << "the frame was not shared out";
      EXPECT_GE(shared_channel_views_made() - views, 4) << "a channel was not read through a view";
    }
}

}  // namespace
}  // namespace orvane::render_test
