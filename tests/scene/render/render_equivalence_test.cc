// Random bags of overlapping opaque and transparent triangles of several
// objects, large and small, rendered with and without the renderer's fast
// paths: every channel of every pixel must come out the same, and the same
// as the checksums taken from the plain per-fragment renderer.
#include <gtest/gtest.h>

#include "core/work_pool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    set_render_outlines(false);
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
// and off, flat objects by their outlines too; the cases include
// supersampled pixels and field passes.
TEST_F(RenderEquivalence, AnyNumberOfWorkersGivesTheSameBytes) {
  for (int mode : {0, 1, 2}) {
    const bool fast = mode != 1;
    set_render_fast_paths(fast);
    set_render_outlines(mode == 2);
    for (const render_case& c : kCases) {
      set_work_pool_workers(1);
      std::vector<unsigned char> one = render_case_bag(c);
      for (int workers : {4, 16})
        for (int lines : {1, 3, 0}) {
          set_work_pool_workers(workers);
          set_render_band_lines(lines);
          EXPECT_TRUE(render_case_bag(c) == one) << "seed " << c.seed << ", " << workers
                                                 << " workers, bands of " << lines
                                                 << " lines, fast paths " << fast << ", outlines "
                                                 << (mode == 2);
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

namespace orvane::render_test {
namespace {

// ---- the outline path against the triangle path ----

struct pixel_box {
  double x0, y0, x1, y1;
};

// Whether the closed triangle and the open box overlap (separating axes).
bool triangle_meets_box(const float* a, const float* b, const float* c, const pixel_box& box) {
  const double px[3] = {a[0], b[0], c[0]}, py[3] = {a[1], b[1], c[1]};
  if (std::max({px[0], px[1], px[2]}) <= box.x0 || std::min({px[0], px[1], px[2]}) >= box.x1 ||
      std::max({py[0], py[1], py[2]}) <= box.y0 || std::min({py[0], py[1], py[2]}) >= box.y1)
    return false;
  const double bx[4] = {box.x0, box.x1, box.x1, box.x0}, by[4] = {box.y0, box.y0, box.y1, box.y1};
  for (int k = 0; k < 3; k++) {
    const int n = (k + 1) % 3, o = (k + 2) % 3;
    const double nx = py[n] - py[k], ny = -(px[n] - px[k]);
    const double t = nx * (px[o] - px[k]) + ny * (py[o] - py[k]);
    if (t == 0) continue;  // degenerate: the boxes decided
    double lo = 1e300, hi = -1e300;
    for (int q = 0; q < 4; q++) {
      const double v = nx * (bx[q] - px[k]) + ny * (by[q] - py[k]);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    if (t > 0 ? hi <= 0 : lo >= 0) return false;
  }
  return true;
}

bool triangle_holds(const float* a, const float* b, const float* c, double x, double y) {
  auto side = [&](const float* p, const float* q) {
    return (static_cast<double>(q[0]) - p[0]) * (y - p[1]) - (static_cast<double>(q[1]) - p[1]) * (x - p[0]);
  };
  const double s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
  return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

// Per pixel of the bag as built (before rendering): how many objects reach
// it (their triangles within an eighth of its square) and whether the one
// that does covers the whole square (every point of a 9 x 9 grid over it,
// edges included, inside one of its triangles).
struct bag_map {
  std::vector<int> reaching;
  std::vector<char> whole;
};

bag_map map_bag(int width, int height) {
  bag_map m;
  m.reaching.assign(static_cast<size_t>(width * height), 0);
  m.whole.assign(static_cast<size_t>(width * height), 0);
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  for (int i = 0; i < count; i++) {
    const r_object& o = objects[i];
    auto corner = [&](const r_triangle& t, int k) { return o.vertices + t.corners[k].offset; };
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        const pixel_box near{x - 0.125, y - 0.125, x + 1.125, y + 1.125};
        bool reached = false;
        for (int t = 0; t < o.triangle_count && !reached; t++)
          reached = triangle_meets_box(corner(o.triangles[t], 0), corner(o.triangles[t], 1),
                                       corner(o.triangles[t], 2), near);
        if (!reached) continue;
        const size_t p = static_cast<size_t>(y * width + x);
        m.reaching[p]++;
        bool all = true;
        for (int j = 0; j <= 8 && all; j++)
          for (int k = 0; k <= 8 && all; k++) {
            bool in = false;
            for (int t = 0; t < o.triangle_count && !in; t++)
              in = triangle_holds(corner(o.triangles[t], 0), corner(o.triangles[t], 1),
                                  corner(o.triangles[t], 2), x + k / 8.0, y + j / 8.0);
            all = in;
          }
        if (all) m.whole[p] = 1;
      }
  }
  return m;
}

// Of the pixels one flat object covers whole and no other reaches: how many,
// and how many differ between two frames.
struct whole_pixels {
  size_t count = 0, differing = 0;
};

whole_pixels compare_whole(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                           const bag_map& m) {
  whole_pixels w;
  for (size_t p = 0; p < a.size() / 4; p++) {
    if (m.reaching[p] != 1 || !m.whole[p]) continue;
    w.count++;
    if (std::memcmp(&a[4 * p], &b[4 * p], 4) != 0) w.differing++;
  }
  return w;
}

// Each object of the random bags alone, its coverage in alpha (no
// compositing), by outlines against triangle by triangle: where the object
// covers a pixel whole, the same bytes; elsewhere each pixel within a
// subpixel row (32 levels) and nearly all within 16 levels.
TEST_F(RenderEquivalence, OutlinesKeepEachFlatObjectsCoverage) {
  size_t boundary = 0, far = 0;
  int worst = 0;
  for (const render_case& c : kCases) {
    if (c.style.linear_depth || c.style.vertex_colour || c.style.vertex_alpha) continue;
    for (int only = 0; only < c.style.objects; only++) {
      auto render = [&](bool outlines) {
        r_destroy_object_bag();
        std::mt19937 rng(c.seed);
        for (int i = 0; i < c.style.objects; i++) {
          random_object(rng, c.style);
          int count = 0;
          r_object* objects = r_get_object_bag(&count);
          if (i != only) objects[count - 1].triangle_count = 0;
        }
        set_render_outlines(outlines);
        frame f(kWidth, kHeight);
        EXPECT_EQ(f.render(c.field_mask, 0), kRenderDone);
        return f.pixels;
      };
      r_destroy_object_bag();
      {
        std::mt19937 rng(c.seed);
        for (int i = 0; i < c.style.objects; i++) {
          random_object(rng, c.style);
          int count = 0;
          r_object* objects = r_get_object_bag(&count);
          if (i != only) objects[count - 1].triangle_count = 0;
        }
      }
      const bag_map m = map_bag(kWidth, kHeight);
      const std::vector<unsigned char> triangles = render(false), outlines = render(true);
      for (size_t p = 0; p < triangles.size() / 4; p++) {
        const int d = std::abs(triangles[4 * p] - outlines[4 * p]);
        if (m.whole[p]) {
          EXPECT_EQ(d, 0) << "seed " << c.seed << " object " << only << " pixel " << p % kWidth << ", "
                          << p / kWidth << " covered whole";
          continue;
        }
        if (!m.reaching[p]) continue;
        boundary++;
        if (d > 16) far++;
        worst = std::max(worst, d);
      }
    }
  }
  set_render_outlines(false);
  std::printf("flat objects alone: %zu boundary pixels, %zu over 16 levels, largest difference %d\n", boundary, far,
              worst);
  EXPECT_LE(worst, 32);
  EXPECT_LE(static_cast<double>(far), 0.01 * static_cast<double>(boundary));
}

// Whole random bags (compositing, transparency, equal depths, field passes)
// with their flat objects by outlines: pixels one flat object covers whole
// and no other object reaches keep their bytes.
TEST_F(RenderEquivalence, OutlinesKeepWholePixelsOfRandomBags) {
  for (const render_case& c : kCases) {
    r_destroy_object_bag();
    std::mt19937 rng(c.seed);
    for (int i = 0; i < c.style.objects; i++) random_object(rng, c.style);
    const bag_map m = map_bag(kWidth, kHeight);
    set_render_outlines(false);
    const std::vector<unsigned char> triangles = render_case_bag(c);
    set_render_outlines(true);
    const std::vector<unsigned char> outlines = render_case_bag(c);
    const whole_pixels w = compare_whole(triangles, outlines, m);
    EXPECT_GT(w.count, 100u) << "seed " << c.seed;
    EXPECT_EQ(w.differing, 0u) << "seed " << c.seed;
  }
  set_render_outlines(false);
}

// Shapes where the outline's rule has to follow the triangles' choices:
// overlapping triangles of one object (their union), a level top edge that
// rises by less than an eighth (walked left to right, inside below), the
// reflex corners of a ring's inner side, a sliver, and a mesh whose corners
// do not meet (T-junctions along a seam). Coverage in alpha, per pixel.
TEST_F(RenderEquivalence, OutlinesFollowTheTrianglesOnAwkwardShapes) {
  using tri = std::array<point2, 3>;
  std::vector<tri> ring;
  for (int i = 0; i < 40; i++) {
    const double a0 = i * 6.2831853 / 40, a1 = (i + 1) * 6.2831853 / 40, cx = 16.37, cy = 16.21;
    const point2 p0{cx + 9 * std::cos(a0), cy + 9 * std::sin(a0)}, p1{cx + 11.5 * std::cos(a0), cy + 11.5 * std::sin(a0)};
    const point2 p2{cx + 11.5 * std::cos(a1), cy + 11.5 * std::sin(a1)}, p3{cx + 9 * std::cos(a1), cy + 9 * std::sin(a1)};
    ring.push_back({p0, p1, p2});
    ring.push_back({p0, p2, p3});
  }
  struct shape {
    const char* name;
    std::vector<tri> triangles;
    int largest;  // the largest difference allowed, in levels
  };
  const shape shapes[] = {
      {"overlapping pair", {{{{2.3, 3.1}, {28.7, 5.4}, {9.2, 29.6}}}, {{{4.1, 27.2}, {29.5, 24.8}, {20.3, 1.7}}}}, 16},
      {"rising level top", {{{{3.25, 6.99}, {27.5, 6.89}, {27.5, 20.4}}}, {{{3.25, 6.99}, {27.5, 20.4}, {3.25, 20.4}}}}, 16},
      {"ring", ring, 32},
      {"sliver", {{{{1.6, 4.5}, {30.9, 9.3}, {15.8, 8.1}}}}, 32},
      {"T-junctions",
       {{{{2.5, 2.5}, {16.25, 2.5}, {2.5, 28.5}}},
        {{{16.25, 2.5}, {16.25, 28.5}, {2.5, 28.5}}},
        {{{16.25, 2.5}, {29.5, 2.5}, {16.25, 15.5}}},
        {{{29.5, 2.5}, {29.5, 15.5}, {16.25, 15.5}}},
        {{{16.25, 15.5}, {29.5, 15.5}, {29.5, 28.5}}},
        {{{16.25, 15.5}, {29.5, 28.5}, {16.25, 28.5}}}},
       16},
  };
  for (const shape& sh : shapes) {
    std::vector<unsigned char> out[2];
    bag_map m;
    for (int pass = 0; pass < 2; pass++) {
      r_destroy_object_bag();
      flat_object(sh.triangles, {1, 1, 1});
      if (pass == 0) m = map_bag(32, 32);
      set_render_outlines(pass == 1);
      frame f(32, 32);
      EXPECT_EQ(f.render(3, 0), kRenderDone);
      out[pass] = f.pixels;
    }
    int worst = 0;
    for (size_t p = 0; p < 32 * 32; p++) {
      const int d = std::abs(out[0][4 * p] - out[1][4 * p]);
      if (m.whole[p]) {
        EXPECT_EQ(d, 0) << sh.name << ": pixel " << p % 32 << ", " << p / 32 << " covered whole";
      }
      worst = std::max(worst, d);
    }
    EXPECT_LE(worst, sh.largest) << sh.name;
  }
  set_render_outlines(false);
}

}  // namespace
}  // namespace orvane::render_test
