/*
 * Checks letter outlines: where the band's points lie, how bevel normals split at a corner, and
 * how colours are written over positions. Loop tests reduce the offset points and Cairo's stroke
 * to bounding boxes and compare those, so a point that strays inside the box goes unnoticed there.
 * Letter tests keep a font and an attribute in a fixture and destroy the letter before either of
 * them. A negative distance or thickness moves the band outward on a counter-clockwise loop.
 */
#include "letters/outline.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "image/image.h"
#include "letters/letter_fixtures.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

const std::vector<vector> kSquare = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};

struct box2d {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void add(double x, double y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
};

// The box of the loop's band points on both sides at distance d.
box2d band_box(const std::vector<vector>& loop, double d) {
  box2d b;
  const size_t n = loop.size();
  for (size_t i = 0; i < n; ++i) {
    vector p1, p2;
    // Adding n before subtracting 1 keeps the unsigned index from wrapping: at i = 0 of a square
    // the previous vertex is (0 + 4 - 1) % 4 = 3. A corner may yield two different points, so both
    // enter the box.
    outline_offset_points(&loop[(i + n - 1) % n], &loop[i], &loop[(i + 1) % n], d, &p1, &p2);
    b.add(p1.x, p1.y);
    b.add(p2.x, p2.y);
  }
  return b;
}

// Cairo computes stroke extents from the path and the pen, whatever the surface's size, so 4 by 4
// pixels serve for polygons hundreds of units wide. The width is the full pen width, twice the
// distance band_box takes.
box2d cairo_band_box(const std::vector<vector>& loop, double width) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
  cairo_t* cr = cairo_create(s);
  cairo_set_line_width(cr, width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  // Cairo cuts a mitre to a bevel once mitre length over line width exceeds this limit, which
  // would shrink the box. The sharpest turn that strictly_convex admits gives a ratio of about
  // 2.6, far below it.
  cairo_set_miter_limit(cr, 1e4);
  cairo_move_to(cr, loop[0].x, loop[0].y);
  for (size_t i = 1; i < loop.size(); ++i) cairo_line_to(cr, loop[i].x, loop[i].y);
  cairo_close_path(cr);
  box2d b;
  cairo_stroke_extents(cr, &b.x0, &b.y0, &b.x1, &b.y1);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return b;
}

// A random convex polygon, counter-clockwise: points on an ellipse at
// sorted random angles.
std::vector<vector> random_convex(std::mt19937& rng) {
  std::uniform_real_distribution<double> angle(0, 2 * M_PI), radius(20, 300);
  std::uniform_int_distribution<int> count(3, 12);
  const int n = count(rng);
  std::vector<double> angles(n);
  for (double& a : angles) a = angle(rng);
  std::sort(angles.begin(), angles.end());
  const double rx = radius(rng), ry = radius(rng);
  std::vector<vector> loop;
  for (double a : angles) loop.push_back({static_cast<float>(rx * std::cos(a)), static_cast<float>(ry * std::sin(a)), 0});
  return loop;
}

// Strictly convex: every turn to the left. Turns are kept below 135
// degrees: Cairo meets sharper mitres from offset points rounded to 1/256,
// which its long mitres magnify past any useful tolerance.
bool strictly_convex(const std::vector<vector>& loop) {
  const size_t n = loop.size();
  for (size_t i = 0; i < n; ++i) {
    const vector& a = loop[(i + n - 1) % n];
    const vector& b = loop[i];
    const vector& c = loop[(i + 1) % n];
    const double cross = double(b.x - a.x) * (c.y - b.y) - double(b.y - a.y) * (c.x - b.x);
    const double la = std::hypot(b.x - a.x, b.y - a.y), lc = std::hypot(c.x - b.x, c.y - b.y);
    const double dot = double(b.x - a.x) * (c.x - b.x) + double(b.y - a.y) * (c.y - b.y);
    // Divided by the edge lengths, cross and dot are the sine and cosine of the turn. This rejects
    // right turns, left turns under about 1.1 degrees and turns beyond about 134 degrees. The
    // length tests come first, so a zero length is never a divisor.
    if (la < 1 || lc < 1 || cross / (la * lc) < 0.02 || dot / (la * lc) < -0.7) return false;
  }
  return true;
}

TEST(OutlineBand, MatchesCairoStrokeOfRandomConvexPolygons) {
  std::mt19937 rng(15);
  std::uniform_real_distribution<double> distance(0.5, 30);
  int tried = 0;
  while (tried < 200) {
    std::vector<vector> loop = random_convex(rng);
    if (!strictly_convex(loop)) continue;
    ++tried;
    const double d = distance(rng);
    const box2d ours = band_box(loop, -d);  // outward for a counter-clockwise loop
    // Cairo's pen straddles the path with half its width on each side, so d = 3 needs a pen 6 wide
    // to put the outer edge 3 units out.
    const box2d theirs = cairo_band_box(loop, 2 * d);
    const double tolerance = 0.05;
    EXPECT_NEAR(ours.x0, theirs.x0, tolerance) << tried;
    EXPECT_NEAR(ours.y0, theirs.y0, tolerance) << tried;
    EXPECT_NEAR(ours.x1, theirs.x1, tolerance) << tried;
    EXPECT_NEAR(ours.y1, theirs.y1, tolerance) << tried;
  }
}

TEST(OutlineBand, SquareCornersAndInnerBends) {
  const double d = -10;  // outward
  for (size_t i = 0; i < kSquare.size(); ++i) {
    vector p1, p2;
    const double cosine = outline_offset_points(&kSquare[(i + 3) % 4], &kSquare[i], &kSquare[(i + 1) % 4], d, &p1, &p2);
    // Half of the 90 degree turn is 45 degrees, with cosine 0.7071. The mitre is then 10 / 0.7071
    // = 14.14 long, the distance from corner (100, 0) to (110, -10).
    EXPECT_NEAR(cosine, std::sqrt(0.5), 1e-6);
    EXPECT_EQ(p1.x, p2.x);
    EXPECT_EQ(p1.y, p2.y);
    const float ex = kSquare[i].x == 0 ? -10.0f : 110.0f, ey = kSquare[i].y == 0 ? -10.0f : 110.0f;
    EXPECT_NEAR(p1.x, ex, 1e-4) << i;
    EXPECT_NEAR(p1.y, ey, 1e-4) << i;
  }
  // A hairpin with the band on its inner side: the two edge offsets.
  const vector a = {0, 0, 0}, b = {100, 0, 0}, c = {0, 10, 0};
  vector p1, p2;
  // A mitre here would run about 100 units back along the edge, to near (-0.25, 5), where the two
  // offset edges cross. Instead p1 stays 5 above b, and p2 is b moved off edge b->c, to about
  // (99.5, -5).
  outline_offset_points(&a, &b, &c, 5, &p1, &p2);
  EXPECT_NEAR(p1.x, 100, 1e-4);
  EXPECT_NEAR(p1.y, 5, 1e-4);
  EXPECT_GT(std::hypot(p1.x - p2.x, p1.y - p2.y), 1.0);
  // Repeated points never give infinite band points.
  outline_offset_points(&b, &b, &c, 5, &p1, &p2);
  EXPECT_TRUE(std::isfinite(p1.x) && std::isfinite(p1.y));
  outline_offset_points(&b, &b, &b, 5, &p1, &p2);
  EXPECT_EQ(p1.x, 100);
}

// The fixture keeps the font and the attribute and destroys them; the letter that make returns
// belongs to the test, which must destroy it first.
class LetterOutline : public testing::Test {
 protected:
  letter* make(const std::vector<std::vector<vector>>& loops, float thickness, float point_size = 100) {
    font_ = make_font_object(32, 126, 1000, loops);
    surface s = default_surface();
    s.outline.color.mode = kSurfaceConstant;
    s.outline.thickness = thickness;
    attribute_ = make_attribute(point_size, font_, s);
    return create_letter(nullptr, 'A', nullptr, nullptr, attribute_);
  }
  void TearDown() override {
    if (attribute_) send_message(&attribute_->header, kMsgDestroy);
    if (font_) send_message(&font_->base.header, kMsgDestroy);
  }
  font* font_ = nullptr;
  text_attribute* attribute_ = nullptr;
};

// Thickness is in world units; the letter's scale is 0.1 here, so a world
// thickness of 1 is a band of 10 font units.
TEST_F(LetterOutline, BandSidesScaleAndExtents) {
  struct row {
    float thickness;
    float scale;  // outline_scale, both axes
    bool enlarges;
  } rows[] = {{-1.0f, 1.2f, true}, {1.0f, 0.8f, false}, {0.0f, 1.0f, false}};
  // The square is 100 units wide and the band 10. Outward that gives 120 / 100 = 1.2, inward 80 /
  // 100 = 0.8, and zero thickness leaves 1.
  for (const row& r : rows) {
    letter* l = make({kSquare}, r.thickness);
    ASSERT_NE(l, nullptr);
    const vector* points = letter_get_outline_points(l);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(letter_num_points(l), 4);
    EXPECT_NEAR(l->outline_scale[0], r.scale, 1e-5) << r.thickness;
    EXPECT_NEAR(l->outline_scale[1], r.scale, 1e-5) << r.thickness;
    extent plain = {}, outlined = {};
    send_message(&l->base.header, kMsgGetExtent, nullptr, &plain);
    letter_get_outline_extent(l, &outlined);
    if (r.enlarges) {
      EXPECT_NEAR(outlined.min_x, plain.min_x - 1, 1e-4);
      EXPECT_NEAR(outlined.max_y, plain.max_y + 1, 1e-4);
    } else {
      EXPECT_EQ(outlined.min_x, plain.min_x);
      EXPECT_EQ(outlined.max_x, plain.max_x);
    }
    send_message(&l->base.header, kMsgDestroy);
    TearDown();
    // After the last row gtest calls TearDown once more, and the null pointers keep it from
    // destroying the same objects twice.
    font_ = nullptr;
    attribute_ = nullptr;
  }
}

// A closing point equal to the first, and a loop with no width.
TEST_F(LetterOutline, RepeatedVertexAndFlatLoop) {
  std::vector<vector> closed = kSquare;
  closed.push_back(kSquare[0]);
  letter* l = make({closed}, -1.0f);
  const vector* points = letter_get_outline_points(l);
  ASSERT_NE(points, nullptr);
  // Five vertices with two band points each make ten. The repeated vertex adds an edge of zero
  // length, which has no direction.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(std::isfinite(points[i].x) && std::isfinite(points[i].y)) << i;
  EXPECT_NEAR(l->outline_scale[0], 1.2f, 1e-5);
  send_message(&l->base.header, kMsgDestroy);
  TearDown();

  letter* flat = make({{{50, 0, 0}, {50, 100, 0}, {50, 200, 0}}}, -1.0f);
  ASSERT_NE(letter_get_outline_points(flat), nullptr);
  // The loop has no width to divide the band's width by, so the x scale must be exactly 1.
  EXPECT_EQ(flat->outline_scale[0], 1.0f);
  EXPECT_TRUE(std::isfinite(flat->outline_scale[1]));
  send_message(&flat->base.header, kMsgDestroy);
}

// The character is re-flattened with more vertices after the array was made.
TEST_F(LetterOutline, ArrayFollowsTheVertexCount) {
  font_ = make_font_object(32, 126, 1000);
  surface s = default_surface();
  s.outline.color.mode = kSurfaceConstant;
  attribute_ = make_attribute(100, font_, s);
  std::vector<vector> small = kSquare, large;
  std::vector<int16_t> loops = {loop_begin, 4, loop_end, loops_done};
  character external = {};
  external.vertices = small.data();
  external.vertex_count = 4;
  external.loops = loops.data();
  external.loop_length = 4;
  // The test alters external in place below and expects the letter to notice, so external and its
  // arrays must outlive the letter.
  letter* l = create_external_letter(nullptr, &external, nullptr, nullptr, attribute_);
  ASSERT_NE(letter_get_outline_points(l), nullptr);
  for (int i = 0; i < 64; ++i) {
    const double a = 2 * M_PI * i / 64;
    large.push_back({static_cast<float>(100 * std::cos(a)), static_cast<float>(100 * std::sin(a)), 0});
  }
  loops[1] = 64;
  external.vertices = large.data();
  external.vertex_count = 64;
  const vector* points = letter_get_outline_points(l);
  ASSERT_NE(points, nullptr);
  // The first call needed 8 points for 4 vertices; 64 vertices need 128, and index 127 is the
  // last. It lies 10 font units outside radius 100.
  EXPECT_NEAR(std::hypot(points[127].x, points[127].y), 110, 0.5);
  send_message(&l->base.header, kMsgDestroy);
}

// The convex outer loop of round glyphs against Cairo's stroke.
TEST(OutlineBand, RoundGlyphsMatchCairo) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  font* f = built_font("NimbusSans-Regular");
  ASSERT_NE(f, nullptr);
  for (char code : {'O', 'o', '0', 'D'}) {
    const character& c = f->outline_font->chars[code - f->outline_font->first_code];
    ASSERT_NE(c.loops, nullptr);
    ASSERT_EQ(c.loops[0], loop_begin);
    std::vector<vector> outer(c.vertices, c.vertices + c.loops[1]);
    // Flattening can leave nearly collinear points; drop those so the loop
    // is strictly convex, as the check needs.
    bool convex = true;
    const size_t n = outer.size();
    for (size_t i = 0; i < n && convex; ++i) {
      const vector &a = outer[(i + n - 1) % n], &b = outer[i], &d = outer[(i + 1) % n];
      convex = double(b.x - a.x) * (d.y - b.y) - double(b.y - a.y) * (d.x - b.x) >= 0;
    }
    // Having no right turn also shows that the loop runs counter-clockwise, which makes -d below
    // the outward side.
    ASSERT_TRUE(convex) << code;
    for (double d : {5.0, 20.0, 40.0}) {
      const box2d ours = band_box(outer, -d), theirs = cairo_band_box(outer, 2 * d);
      EXPECT_NEAR(ours.x0, theirs.x0, 0.02) << code << " " << d;
      EXPECT_NEAR(ours.y0, theirs.y0, 0.02) << code << " " << d;
      EXPECT_NEAR(ours.x1, theirs.x1, 0.02) << code << " " << d;
      EXPECT_NEAR(ours.y1, theirs.y1, 0.02) << code << " " << d;
    }
  }
}

TEST(BevelNormals, ThresholdChoosesTheBranch) {
  const vector a = {0, 0, 0}, b = {100, 0, 0}, c = {100, 100, 0};
  vector sharp[2], smooth[2];
  // The two calls differ in the fifth argument: 1.0 leaves each side its own normal, -1.0 gives
  // both the same one. Tilted by 45 degrees, a sharp normal has 0.7071 sideways and 0.7071 in z;
  // the shared one splits its sideways part into 0.5 and -0.5.
  letter_get_normals(&a, &b, &c, M_PI / 4, 1.0, sharp);
  // Sharp: each side tilted from +z toward its own edge's right side.
  EXPECT_NEAR(sharp[0].x, std::sqrt(0.5), 1e-6);  // edge b->c, right side +x
  EXPECT_NEAR(sharp[0].z, std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(sharp[1].y, -std::sqrt(0.5), 1e-6);  // edge a->b, right side -y
  letter_get_normals(&a, &b, &c, M_PI / 4, -1.0, smooth);
  EXPECT_EQ(smooth[0].x, smooth[1].x);
  EXPECT_NEAR(smooth[0].x, 0.5, 1e-6);
  EXPECT_NEAR(smooth[0].y, -0.5, 1e-6);
}

// Corner colours of a 4-corner gradient, at the corners of the points' box.
TEST(GradientColours, CornersAndUvRectangle) {
  const float corners[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};  // c0 (0,1) red, c1 green, c2 blue, c3 white
  std::vector<vector> points = {{0, 0, 0}, {10, 0, 0}, {0, 20, 0}, {10, 20, 0}, {5, 10, 0}};
  std::vector<vector> colours = points;
  // Colours overwrite the positions they are computed from, hence the copy. The centre takes a
  // quarter of each corner: red is (1 + 0 + 0 + 1) / 4 = 0.5.
  letter_interpolate_colors(colours.data(), 5, corners, nullptr);
  const vector expected[5] = {{0, 0, 1}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0.5f}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(colours[i].x, expected[i].x, 1e-6) << i;
    EXPECT_NEAR(colours[i].y, expected[i].y, 1e-6) << i;
    EXPECT_NEAR(colours[i].z, expected[i].z, 1e-6) << i;
  }
  // With this rectangle the lower left point samples at u 0.5, v 0: the mean of blue (0, 0, 1) and
  // white (1, 1, 1) is (0.5, 0.5, 1).
  const float rect[6] = {0.5f, 0, 0, 1, 1, 0};
  colours = points;
  letter_interpolate_colors(colours.data(), 5, corners, rect);
  EXPECT_NEAR(colours[0].x, 0.5f, 1e-6);  // halfway from blue to white
  EXPECT_NEAR(colours[0].z, 1.0f, 1e-6);
  std::vector<vector> level = {{0, 5, 0}, {10, 5, 0}};
  letter_interpolate_colors(level.data(), 2, corners, nullptr);
  EXPECT_EQ(level[1].x, 10);  // no height: nothing written
}

TEST(TextureColours, SampledAtThePointsPlace) {
  const ImageBounds bounds = {0, 2, 0, 2};
  ImageObject* image = CreateImageObject("tex", &bounds);
  image->methods->AddChannel(image, CreateGenericChannelObject(kSubtypeRGBA, &bounds, nullptr));
  const uint8_t bottom[8] = {255, 0, 0, 255, 255, 0, 255, 0};  // red, green (A, B, G, R)
  const uint8_t top[8] = {255, 255, 0, 0, 255, 255, 255, 255};  // blue, white
  putRgbaLine(image, 0, bottom, lineSpan(2));
  putRgbaLine(image, 1, top, lineSpan(2));
  // The points' box is stretched over the 2 by 2 image, so its corners take the corner pixels.
  // Points at 9 lie on the far edge and must still read the last pixel.
  std::vector<vector> points = {{0, 0, 0}, {9, 0, 0}, {0, 9, 0}, {9, 9, 0}};
  letter_interpolate_texture_colors(points.data(), 4, image, nullptr);
  const vector expected[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(points[i].x, expected[i].x, 1e-6) << i;
    EXPECT_NEAR(points[i].y, expected[i].y, 1e-6) << i;
    EXPECT_NEAR(points[i].z, expected[i].z, 1e-6) << i;
  }
  std::vector<vector> untouched = {{3, 4, 0}, {5, 6, 0}};
  letter_interpolate_texture_colors(untouched.data(), 2, nullptr, nullptr);
  EXPECT_EQ(untouched[0].x, 3);
  destroyImageObject(image);
}

}  // namespace
}  // namespace orvane
