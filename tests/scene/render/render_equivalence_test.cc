// Random bags of overlapping opaque and transparent triangles of several
// objects, large and small, rendered with and without the renderer's fast
// paths: every channel of every pixel must come out the same, and the same
// as the checksums taken from the plain per-fragment renderer.
#include <gtest/gtest.h>

#include "core/work_pool.h"

#include <cstdint>
#include <random>
#include <vector>

#include "render_fixture.h"
#include "scene/scanline_internal.h"

namespace orvane::render_test {
namespace {

constexpr int kWidth = 83, kHeight = 57;

struct bag_style {
  bool linear_depth;    // some objects at a per-vertex depth
  bool vertex_colour;   // some objects with per-vertex colour
  bool transparency;    // some objects transparent
  bool alpha;           // some objects with alpha below 1
  int objects;
  // Some objects with alpha per vertex: each triangle shades with its own
  // constant alpha, so buddies of one object differ.
  bool vertex_alpha = false;
};

// One object: depth const_Z or linear_Z, colour const_RGB or linear_RGB,
// optional transparency and alpha; triangles large (panels), small
// (strokes) or a mesh of shared corners (buddies).
void random_object(std::mt19937& rng, const bag_style& style) {
  std::uniform_real_distribution<double> u(0, 1);
  auto pick = [&](double p) { return u(rng) < p; };
  const bool linear_z = style.linear_depth && pick(0.3);
  const bool linear_c = style.vertex_colour && pick(0.3);
  const bool transparent = style.transparency && pick(0.3);
  const bool alpha = style.alpha && pick(0.25);
  const bool vertex_alpha = !alpha && style.vertex_alpha && pick(0.6);
  int floats = 2 + (linear_z ? 1 : 0) + (linear_c ? 3 : 0) + (vertex_alpha ? 1 : 0);
  int attributes = 6 + (transparent ? 1 : 0) + (alpha || vertex_alpha ? 1 : 0);
  r_object* o = r_open_object(1, attributes, floats);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  // Few depth levels, so that equal depths of different objects occur.
  double z = 1 + static_cast<int>(u(rng) * 4) * 0.5;
  r_object_set_attrib(o, linear_z ? linear_Z : const_Z, nullptr, z, linear_z ? 1 : 0);
  double r = u(rng), g = u(rng), b = u(rng);
  r_object_set_attrib(o, linear_c ? linear_RGB : const_RGB, nullptr, r, linear_c ? 1 : 0);
  r_object_set_attrib(o, null_attribute, nullptr, g, linear_c ? 1 : 0);
  r_object_set_attrib(o, null_attribute, nullptr, b, linear_c ? 1 : 0);
  if (transparent) r_object_set_attrib(o, const_transparency, nullptr, 0.2 + 0.6 * u(rng), 0);
  if (alpha) r_object_set_attrib(o, const_alpha, nullptr, 0.3 + 0.6 * u(rng), 0);
  if (vertex_alpha) r_object_set_attrib(o, const_alpha, nullptr, 1, 1);

  auto vertex = [&](double x, double y) {
    // Some corners on the eighth grid, some anywhere.
    if (pick(0.3)) {
      x = static_cast<int>(x * 8) / 8.0;
      y = static_cast<int>(y * 8) / 8.0;
    }
    vector p = {static_cast<float>(x), static_cast<float>(y), 0};
    int v = r_create_vertex(o, &p);
    int slot = 2;
    if (linear_z) r_vertex_set_attrib(o, v, slot++, z + (u(rng) - 0.5));
    if (linear_c)
      for (int k = 0; k < 3; k++) r_vertex_set_attrib(o, v, slot++, u(rng));
    if (vertex_alpha) r_vertex_set_attrib(o, v, slot++, pick(0.5) ? 1.0 : 0.4 + 0.5 * u(rng));
    return v;
  };
  auto clampx = [](double x) { return x < 0 ? 0 : (x > kWidth - 1 ? kWidth - 1 : x); };
  auto clampy = [](double y) { return y < 0 ? 0 : (y > kHeight - 1 ? kHeight - 1 : y); };
  double kind = u(rng);
  if (kind < 0.3) {
    // A panel: one or two large triangles.
    int n = 1 + static_cast<int>(u(rng) * 2);
    for (int i = 0; i < n; i++) {
      int a = vertex(clampx(u(rng) * 1.4 * kWidth - 10), clampy(u(rng) * 1.4 * kHeight - 10));
      int b2 = vertex(clampx(u(rng) * 1.4 * kWidth - 10), clampy(u(rng) * 1.4 * kHeight - 10));
      int c = vertex(clampx(u(rng) * 1.4 * kWidth - 10), clampy(u(rng) * 1.4 * kHeight - 10));
      r_create_triangle(o, nullptr, nullptr, nullptr, a, b2, c);
    }
  } else if (kind < 0.65) {
    // A mesh: a grid of quads sharing corners.
    double x0 = u(rng) * kWidth * 0.7, y0 = u(rng) * kHeight * 0.7;
    double cell = 1.5 + u(rng) * 6;
    int n = 2 + static_cast<int>(u(rng) * 4);
    std::vector<int> grid;
    for (int j = 0; j <= n; j++)
      for (int i = 0; i <= n; i++)
        grid.push_back(vertex(clampx(x0 + i * cell + u(rng) * 0.6),
                              clampy(y0 + j * cell + u(rng) * 0.6)));
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++) {
        int a = grid[j * (n + 1) + i], b2 = grid[j * (n + 1) + i + 1];
        int c = grid[(j + 1) * (n + 1) + i + 1], d = grid[(j + 1) * (n + 1) + i];
        r_create_triangle(o, nullptr, nullptr, nullptr, a, b2, c);
        r_create_triangle(o, nullptr, nullptr, nullptr, a, c, d);
      }
  } else {
    // Small scattered triangles, some thinner than a pixel.
    int n = 3 + static_cast<int>(u(rng) * 12);
    for (int i = 0; i < n; i++) {
      double x = u(rng) * (kWidth - 1), y = u(rng) * (kHeight - 1);
      double s = 0.3 + u(rng) * 7;
      int a = vertex(x, y);
      int b2 = vertex(clampx(x + (u(rng) - 0.3) * s), clampy(y + u(rng) * s));
      int c = vertex(clampx(x + (u(rng) - 0.7) * s), clampy(y + (u(rng) - 0.2) * s));
      r_create_triangle(o, nullptr, nullptr, nullptr, a, b2, c);
    }
  }
  r_close_object(o);
}

uint64_t checksum(const std::vector<unsigned char>& pixels) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : pixels) h = (h ^ c) * 1099511628211ull;
  return h;
}

struct render_case {
  unsigned seed;
  bag_style style;
  int field_mask;
  short composite;
  uint64_t expected;
};

// Renders the case's bag (built afresh) into a patterned background.
std::vector<unsigned char> render_case_bag(const render_case& c) {
  r_destroy_object_bag();
  std::mt19937 rng(c.seed);
  for (int i = 0; i < c.style.objects; i++) random_object(rng, c.style);
  frame f(kWidth, kHeight, {0.1, 0.2, 0.3}, 200);
  for (size_t i = 0; i < f.pixels.size(); i++)
    f.pixels[i] = static_cast<unsigned char>(f.pixels[i] + (i * 7) % 23);
  EXPECT_EQ(f.render(c.field_mask, c.composite), kRenderDone);
  r_destroy_object_bag();
  return f.pixels;
}

const bag_style kFlat{false, false, false, false, 14};
const bag_style kFlatTransparent{false, false, true, true, 14};
const bag_style kMixed{true, true, true, true, 16};
const bag_style kCrowded{true, false, true, false, 40};
const bag_style kVertexAlpha{false, false, false, false, 12, true};
const bag_style kVertexAlphaMixed{true, false, true, false, 20, true};

// Checksums from the plain renderer (one fragment per pixel per surface); a
// supersampled pixel's jitter comes from its line's seed.
const render_case kCases[] = {
    {1, kFlat, 3, 1, 0xa410fc9175bc7db0ull},
    {2, kFlat, 3, 0, 0xf9c9124f6d9261e5ull},
    {3, kFlatTransparent, 3, 1, 0x5cc565a4f7a859b9ull},
    {4, kFlatTransparent, 3, 0, 0x38b973b814254150ull},
    {5, kMixed, 3, 1, 0x48050ef467e4a5fdull},
    {6, kMixed, 2, 1, 0x3c719f1404dd51a8ull},
    {7, kMixed, 1, 0, 0xdf04e7a8a47be2e7ull},
    {8, kCrowded, 3, 1, 0x67de8191dbcf8ea9ull},
    {9, kCrowded, 3, 0, 0x170601b4dc6a747bull},
    {10, kFlat, 3, 1, 0x5c394acc31e04cd4ull},
    {11, kFlatTransparent, 3, 1, 0x9de0be414424ea39ull},
    {12, kCrowded, 3, 1, 0x6135eb5b55deb508ull},
    {13, kVertexAlpha, 3, 0, 0x4d5af71c82d476fcull},
    {14, kVertexAlpha, 3, 1, 0x37154cdcb841f1edull},
    {15, kVertexAlpha, 2, 0, 0x5baec8f25ae2e783ull},
    {16, kVertexAlphaMixed, 3, 0, 0xd7a82a779fd4806dull},
    {17, kVertexAlphaMixed, 3, 1, 0xf0f18853b2b6cf97ull},
    // Field passes over every kind of bag: the lines a pass switches off
    // only move the edges on, and must leave them where stepping would.
    {18, kCrowded, 2, 1, 0x820d215fee8006a6ull},
    {19, kCrowded, 1, 0, 0x5bd890c814d0edd7ull},
    {20, kFlat, 1, 1, 0xafca9ab7bff4570eull},
    {21, kFlatTransparent, 2, 0, 0xcd21026da567eb5cull},
    {22, kVertexAlphaMixed, 1, 1, 0x6796d37edee94f41ull},
    {23, kMixed, 2, 0, 0xf14dcaba1a52b006ull},
};

class RenderEquivalence : public RenderTest {
 protected:
  void TearDown() override {
    set_render_fast_paths(true);
    set_work_pool_workers(0);
    set_render_band_lines(0);
    RenderTest::TearDown();
  }
};

TEST_F(RenderEquivalence, FastPathsChangeNoChannelOfRandomBags) {
  for (const render_case& c : kCases) {
    set_render_fast_paths(false);
    std::vector<unsigned char> plain = render_case_bag(c);
    set_render_fast_paths(true);
    std::vector<unsigned char> fast = render_case_bag(c);
    ASSERT_EQ(plain.size(), fast.size());
    size_t differing = 0, first = plain.size();
    for (size_t i = 0; i < plain.size(); i++)
      if (plain[i] != fast[i]) {
        differing++;
        if (first == plain.size()) first = i;
      }
    EXPECT_EQ(differing, 0u) << "seed " << c.seed << ": first at pixel " << first / 4
                             << " byte " << first % 4;
    EXPECT_EQ(checksum(plain), c.expected) << "seed " << c.seed;
    EXPECT_EQ(checksum(fast), c.expected) << "seed " << c.seed;
  }
}

}  // namespace
}  // namespace orvane::render_test

namespace orvane::render_test {
namespace {

// Bands of lines on 1, 4 and 16 workers give the same bytes, fast paths on
// and off; the cases include supersampled pixels and field passes.
TEST_F(RenderEquivalence, AnyNumberOfWorkersGivesTheSameBytes) {
  for (bool fast : {true, false}) {
    set_render_fast_paths(fast);
    for (const render_case& c : kCases) {
      set_work_pool_workers(1);
      std::vector<unsigned char> one = render_case_bag(c);
      for (int workers : {4, 16})
        for (int lines : {1, 3, 0}) {
          set_work_pool_workers(workers);
          set_render_band_lines(lines);
          EXPECT_TRUE(render_case_bag(c) == one) << "seed " << c.seed << ", " << workers
                                                 << " workers, bands of " << lines
                                                 << " lines, fast paths " << fast;
        }
      set_render_band_lines(0);
    }
  }
}

}  // namespace
}  // namespace orvane::render_test

namespace orvane::render_test {
namespace {

// Long solid interiors are kept as runs. Two large triangles of one object
// at one depth, each with its own constant colour and alpha, overlap: where
// they do, the first one's colour and the last one's alpha make the pixel,
// as the plain renderer's buddies give it; a third object in front and one behind
// cross both. Fast paths against plain, on one worker and in bands.
TEST_F(RenderEquivalence, OverlappingRunsOfOneObjectResolveAsBuddies) {
  struct layer {
    double z;
    float corners[2][3][2];  // two triangles
    double colours[2][4];    // each one's red, green, blue, alpha
  };
  const layer layers[] = {
      {1.5,
       {{{2, 2}, {80, 5}, {40, 55}}, {{5, 50}, {78, 45}, {30, 3}}},
       {{0.9, 0.3, 0.2, 1.0}, {0.2, 0.6, 0.9, 0.45}}},
      {2.5,
       {{{30, 0}, {50, 0}, {40, 56}}, {{0, 20}, {82, 28}, {0, 30}}},
       {{0.1, 0.8, 0.4, 0.7}, {0.1, 0.8, 0.4, 0.7}}},
      {0.5,
       {{{0, 0}, {82, 0}, {82, 56}}, {{0, 0}, {82, 56}, {0, 56}}},
       {{0.2, 0.2, 0.9, 1.0}, {0.2, 0.2, 0.9, 1.0}}},
  };
  auto render = [&](short composite, int field_mask) {
    r_destroy_object_bag();
    for (const layer& l : layers) {
      r_object* o = r_open_object(1, 7, 6);
      r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
      r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
      r_object_set_attrib(o, const_Z, nullptr, l.z, 0);
      r_object_set_attrib(o, const_RGB, nullptr, 0, 1);
      r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
      r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
      r_object_set_attrib(o, const_alpha, nullptr, 1, 1);
      for (int t = 0; t < 2; t++) {
        int v[3];
        for (int k = 0; k < 3; k++) {
          vector p = {l.corners[t][k][0], l.corners[t][k][1], 0};
          v[k] = r_create_vertex(o, &p);
          for (int c = 0; c < 4; c++) r_vertex_set_attrib(o, v[k], 2 + c, l.colours[t][c]);
        }
        r_create_triangle(o, nullptr, nullptr, nullptr, v[0], v[1], v[2]);
      }
      r_close_object(o);
    }
    frame f(kWidth, kHeight, {0.1, 0.2, 0.3}, 200);
    EXPECT_EQ(f.render(field_mask, composite), kRenderDone);
    r_destroy_object_bag();
    return f.pixels;
  };
  for (short composite : {short{0}, short{1}})
    for (int field_mask : {3, 2}) {
      set_work_pool_workers(1);
      set_render_fast_paths(false);
      const std::vector<unsigned char> plain = render(composite, field_mask);
      set_render_fast_paths(true);
      EXPECT_TRUE(render(composite, field_mask) == plain)
          << "composite " << composite << ", field mask " << field_mask;
      set_work_pool_workers(4);
      set_render_band_lines(3);
      EXPECT_TRUE(render(composite, field_mask) == plain)
          << "composite " << composite << ", field mask " << field_mask << ", in bands";
      set_render_band_lines(0);
    }
}

}  // namespace
}  // namespace orvane::render_test
