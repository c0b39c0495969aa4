/*
 * Checks the flat, two-dimensional form of a font against the solid form read from the same file,
 * and the triangles built from it against its own outlines. Glyphs are flattened in both forms and
 * compared value by value; loaded fonts are then refined, coarsened, copied and passed through the
 * mesher, with area as the common measure. Damaged files must be refused by both readers, and the
 * placeholder shapes are checked without a font. The tests that read built fonts are skipped when
 * the build has none.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "formats/outside_tools.h"
#include "geometry/flat_font.h"
#include "geometry/flatten.h"
#include "geometry/tmesh.h"
#include "geometry_test_util.h"
#include "support/mesher_test_util.h"

namespace orvane {
namespace {

// Gives the path without extension, as the readers expect; the file itself ends in ".kfnt".
std::string font_path(const char* face) { return std::string(ORVANE_TEST_FONT_DIR) + "/" + face; }

std::vector<int16_t> loops_of(const character2d& c) { return {c.loops, c.loops + c.loop_length}; }

// The even-odd area of a flat character's loops (they do not cross).
double flat_outline_area(const character2d& c) {
  double sum = 0;
  int index = 0;
  // A loop is stored as -1, its vertex count and a closing entry, and -4 ends the list. For {-1,
  // 4, -3, -4} the body reads n = 4 and adds 2 to i, the loop's own step makes it 3, and the -4
  // there stops the walk.
  for (int i = 0; i < c.loop_length && c.loops[i] != -4; ++i)
    if (c.loops[i] == -1) {
      const int n = c.loops[i + 1];
      for (int k = 0; k < n; ++k) {
        const vector2d& a = c.vertices[index + k];
        const vector2d& b = c.vertices[index + (k + 1) % n];
        // Shoelace sum with its sign kept, so a hole wound against its outer loop is subtracted.
        // The absolute value is taken once, at the end.
        sum += (double(a.x) * b.y - double(b.x) * a.y) / 2;
      }
      index += n;
      i += 2;
    }
  return std::abs(sum);
}

double flat_triangle_area(const character2d& c) {
  double sum = 0;
  const flat_character_triangles* t = c.triangles;
  for (int j = 0; j < t->triangle_count; ++j) {
    const vector2d& a = t->vertices[t->indices[3 * j]];
    const vector2d& b = t->vertices[t->indices[3 * j + 1]];
    const vector2d& d = t->vertices[t->indices[3 * j + 2]];
    // Here each triangle counts as positive, so triangles of opposite winding cannot cancel out,
    // and overlapping ones make the total too large.
    sum += std::abs((double(b.x) - a.x) * (double(d.y) - a.y) - (double(d.x) - a.x) * (double(b.y) - a.y)) / 2;
  }
  return sum;
}

class FlatFont : public testing::TestWithParam<const char*> {};

TEST_P(FlatFont, FlattensLikeTheFontOnEveryGlyph) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  const std::string path = font_path(GetParam());
  qel_font* solid = read_vorn_font(path.c_str(), nullptr);
  qel_font2d* flat = read_vorn_font2d(path.c_str(), nullptr);
  ASSERT_NE(solid, nullptr);
  ASSERT_NE(flat, nullptr);
  ASSERT_EQ(flat->char_count, solid->char_count);
  EXPECT_EQ(flat->extent.max_x, solid->extent.max_x);
  EXPECT_EQ(std::memcmp(flat->names, solid->names, sizeof(char_name_table)), 0);
  int compared = 0;
  for (int i = 0; i < solid->char_count; ++i) {
    const int code = solid->first_code + i;
    character* s = &solid->chars[i];
    character2d* f = &flat->chars[i];
    SCOPED_TRACE(code);
    if (code == 10) {
      // The flat form leaves a line feed without outline empty.
      EXPECT_EQ(f->ops, nullptr);
      continue;
    }
    EXPECT_EQ(f->advance.x, s->advance.x);
    EXPECT_EQ(f->metrics[1], s->metrics[1]);
    ASSERT_EQ(f->op_count, s->op_count);
    // Both forms are flattened at the same tolerance, and the vertices must then be equal exactly,
    // not nearly. The counts are asserted first because the loop indexes both arrays by the solid
    // one's count.
    ASSERT_EQ(vectorize_character(s, 10.0), 0);
    ASSERT_EQ(vectorize_character2d(f, 10.0), 0);
    ASSERT_EQ(f->vertex_count, s->vertex_count);
    for (int k = 0; k < s->vertex_count; ++k) {
      ASSERT_EQ(f->vertices[k].x, s->vertices[k].x);
      ASSERT_EQ(f->vertices[k].y, s->vertices[k].y);
    }
    EXPECT_EQ(loops_of(*f), loop_array(*s));
    EXPECT_EQ(f->extent.min_x, s->extent.min_x);
    EXPECT_EQ(f->extent.max_y, s->extent.max_y);
    ++compared;
  }
  // Keeps the test from passing on a font with hardly any characters, where the loop would compare
  // next to nothing.
  EXPECT_GT(compared, 90);
  EXPECT_EQ(flat->chars[13 - flat->first_code].metrics[0], 0);
  destroy_qel_font(solid);
  destroy_vorn_font2d(flat);
}

TEST_P(FlatFont, LoadedTrianglesCoverTheOutline) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  // Unlike the plain reader's result, a loaded font must come with its characters already
  // flattened at 10.0 and triangulated.
  qel_font2d* font = load_vorn_font2d(font_path(GetParam()).c_str(), nullptr);
  ASSERT_NE(font, nullptr);
  int checked = 0;
  for (int code = 'A'; code <= 'z'; ++code) {
    character2d* c = &font->chars[code - font->first_code];
    SCOPED_TRACE(code);
    ASSERT_NE(c->triangles, nullptr);
    EXPECT_EQ(c->triangles->tolerance, 10.0f);
    // The triangles share the character's vertex array, so their indices are valid just as long as
    // that array is.
    EXPECT_EQ(c->triangles->vertices, c->vertices);
    ASSERT_NE(c->tmesh, nullptr);
    EXPECT_EQ(c->draw_fn, draw_tmesh2d);
    // The allowed difference is relative: an outline of 200000 square units may be off by 20. Of
    // the 58 codes from 'A' to 'z', more than 40 have to agree.
    const double outline = flat_outline_area(*c);
    // Glyphs whose loops cross are left unrepaired: only simple ones compare.
    if (outline > 0 && std::abs(flat_triangle_area(*c) - outline) <= 1e-4 * outline) ++checked;
  }
  EXPECT_GT(checked, 40);
  // Adapting: finer rebuilds, the same or coarser does not, foreign codes never.
  const int o = 'o';
  // The result is 1 when the character was rebuilt and 0 when it was left alone. Loaded at 10, it
  // is rebuilt for 1, kept for 2, rebuilt for 0.5 and finally put back to 10.
  EXPECT_EQ(adapt_character2d(font, o, 1.0f), 1);
  character2d* c = &font->chars[o - font->first_code];
  EXPECT_EQ(c->triangles->tolerance, 1.0f);
  EXPECT_NEAR(flat_triangle_area(*c), flat_outline_area(*c), 1e-4 * flat_outline_area(*c));
  EXPECT_EQ(adapt_character2d(font, o, 2.0f), 0);
  EXPECT_EQ(adapt_character2d(font, font->last_code + 1, 1.0f), 0);
  EXPECT_EQ(adapt_unloaded_character2d(font, o, 0.5f), 1);
  EXPECT_EQ(unadapt_character2d(font, o, 10.0f), 1);
  EXPECT_EQ(c->triangles->tolerance, 10.0f);
  EXPECT_EQ(unadapt_character2d(font, 32, 10.0f), 0);  // a space has no cache

  // The copy owns all it holds.
  qel_font2d* copy = copy_vorn_font2d(font);
  // The original goes first, so an array the copy still shared with it would be read after being
  // freed.
  destroy_vorn_font2d(font);
  character2d* k = &copy->chars['k' - copy->first_code];
  EXPECT_GT(flat_triangle_area(*k), 0);
  // The back pointer has to name the copy; one copied unchanged would point to the destroyed font.
  EXPECT_EQ(k->font, copy);

  // A flat character through the mesher's 2D faces: the same area comes out.
  using namespace mesher_test;
  r_destroy_object_bag();
  init_render_preproc();
  open_flat_object();
  const character_triangles2d t{k->triangles->triangle_count, k->triangles->indices, k->vertices, k->vertex_count};
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The rectangle has to leave the glyph whole, since a clipped glyph would come out with a
  // smaller area than its outline.
  const float rect[4] = {-1000, -1000, 2000, 2000};
  accumulate_clipped_triangle_mesh2d(&t, identity, rect);
  r_close_object(r_get_curr_object());
  double meshed = 0;
  // The triangles are read before terminate_render_preproc closes the mesher down.
  for (const triangle& tri : triangles_of(r_get_curr_object())) meshed += std::abs(tri.signed_area());
  terminate_render_preproc();
  EXPECT_NEAR(meshed, flat_outline_area(*k), 1e-3 * meshed);
  destroy_vorn_font2d(copy);
}

INSTANTIATE_TEST_SUITE_P(Faces, FlatFont, testing::Values("NimbusSans-Regular", "NimbusRoman-Regular"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

TEST(FlatFontFile, RefusedAsTheFontReaderRefusesIt) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  const std::vector<uint8_t> bytes = testtools::ReadBytes(font_path("NimbusSans-Regular") + ".kfnt");
  ASSERT_GT(bytes.size(), 1000u);
  testtools::ScratchDir dir;
  std::vector<uint8_t> corrupt = bytes;
  corrupt[316] = 0x7f;  // a character count that is not the code span
  const struct {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {{"header cut", {bytes.begin(), bytes.begin() + 300}},
               {"character cut", {bytes.begin(), bytes.begin() + 2000}},
               {"count", corrupt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testtools::WriteBytes(dir / "bad.kfnt", c.file);
    const std::string base = dir / "bad";
    EXPECT_EQ(read_vorn_font(base.c_str(), nullptr), nullptr);
    EXPECT_EQ(read_vorn_font2d(base.c_str(), nullptr), nullptr);
    qel_font2d caller;
    // Filled with a pattern so that the null array and zero count checked below can come only from
    // the failed load, which must leave the caller's record empty.
    std::memset(&caller, 0xab, sizeof caller);
    EXPECT_EQ(load_vorn_font2d(base.c_str(), &caller), nullptr);
    EXPECT_EQ(caller.chars, nullptr);
    EXPECT_EQ(caller.char_count, 0);
  }
}

TEST(FlatFontParts, PlaceholderSquareClosesWithMinusFive) {
  character2d c{};
  add_square_char2d(&c);
  // Four points take five operations, the last of which closes the path and the character at once.
  EXPECT_EQ(c.op_count, 5);
  EXPECT_EQ(c.ops[4], op_close_path_and_character);
  EXPECT_EQ(c.advance.x, 500);
  ASSERT_EQ(vectorize_character2d(&c, 10.0), 0);
  EXPECT_EQ(loops_of(c), (std::vector<int16_t>{-1, 4, -3, -4}));
  EXPECT_EQ(c.extent.max_x, 500);
  set_triangulate_function(append_triangle);
  set_tmesh_function(nullptr);
  ASSERT_EQ(triangulate_character2d(&c), 0);
  ASSERT_NE(c.triangles, nullptr);
  // A polygon of n vertices without holes splits into n - 2 triangles, here 4 - 2.
  EXPECT_EQ(c.triangles->triangle_count, 2);
  EXPECT_DOUBLE_EQ(flat_triangle_area(c), 500.0 * 500.0);
  EXPECT_EQ(c.tmesh, nullptr);  // the tmesh output was off
  std::free(c.vertices);
  std::free(c.loops);
  std::free(c.points);
  std::free(c.ops);
  // The triangles' vertices are not freed separately, as they are the character's own.
  std::free(c.triangles->indices);
  std::free(c.triangles);
}

TEST(FlatFontParts, GridPlaceholder) {
  character2d c{};
  // A width of 30 gives three cells of 10 and a height of 25 two cells of 12.5. The vertices run
  // in rows of four from the bottom, so vertex 5 is the second in the second row, at (10, 12.5),
  // and vertex 11 is the far corner.
  ASSERT_EQ(add_square_tmesh(&c, 30, 25), 0);  // 3 x 2 cells
  ASSERT_EQ(c.vertex_count, 12);
  EXPECT_EQ(c.vertices[11].x, 30);
  EXPECT_EQ(c.vertices[11].y, 25);
  EXPECT_EQ(c.vertices[5].x, 10);
  EXPECT_EQ(c.vertices[5].y, 12.5f);
  ASSERT_EQ(c.tmesh_length, 12 * 5 + 4);
  // Each cell takes five entries: the one with corners 0, 1, 4 and 5 is written 0, 1, 5, 0, 4. Six
  // cells and two markers at either end make the 34 entries compared here, out of 64.
  const std::vector<int16_t> head(c.tmesh, c.tmesh + 2 + 3 * 2 * 5 + 2);
  EXPECT_EQ(head, (std::vector<int16_t>{-1, -3,
                                        0, 1, 5, 0, 4,   4, 5, 9, 4, 8,     // column 0 upwards
                                        9, 10, 6, 9, 5,  5, 6, 2, 5, 1,     // column 1 downwards
                                        2, 3, 7, 2, 6,   6, 7, 11, 6, 10,   // column 2 upwards
                                        -4, -2}));
  EXPECT_EQ(c.tmesh[c.tmesh_length - 1], 0);
  EXPECT_EQ(c.draw_fn, draw_tmesh2d);
  EXPECT_EQ(c.extent.max_y, 25);
  // Below one cell there is no grid (it would divide by zero).
  for (auto [w, h] : {std::pair{9.0f, 50.0f}, {50.0f, 0.0f}, {NAN, 20.0f}, {4000.0f, 4000.0f}}) {
    EXPECT_EQ(add_square_tmesh(&c, w, h), -1) << w << " x " << h;
    // A refused size must leave the earlier grid in place, so its arrays are still there to be
    // freed below.
    EXPECT_EQ(c.vertex_count, 12);
  }
  std::free(c.vertices);
  std::free(c.tmesh);
}

}  // namespace
}  // namespace orvane
