/*
 * Checks the text records that letter_print writes for letters, and the loop description that
 * letter_analyze_loops puts in their header. The fixture makes letters from one hand-made font,
 * and printed() collects their output in memory so that it can be compared as a string. The vertex
 * base is passed by pointer and carried from letter to letter, so most tests check both the text
 * and where the base ends. Several tests edit the font object's own glyph records to reach odd
 * cases.
 */
#include "letters/letter_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "letters/letter_fixtures.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

// Everything letter_print writes for the letters, with one base.
std::string printed(const std::vector<letter*>& letters, int16_t polys, int16_t faces, int16_t splines,
                    int* base) {
  char* text = nullptr;
  size_t size = 0;
  // The stream allocates the buffer itself. text and size are reliable only after the fclose
  // below, and the buffer is then the caller's to free.
  std::FILE* out = open_memstream(&text, &size);
  for (letter* l : letters) letter_print(out, l, polys, faces, splines, 10.0, base);
  std::fclose(out);
  std::string s(text, size);
  std::free(text);
  return s;
}

// Owns the font, the attribute and each letter made through make(). Teardown destroys them in
// order of dependence: letters first, then the attribute they use, then the font the attribute
// points to.
class LetterStreamTest : public testing::Test {
 public:
  void SetUp() override {
    // Square glyphs 400 x 600 in a font 1000 units tall: 50 points gives a
    // scale of 0.05, so a letter is 20 x 30.
    font_ = make_font_object(32, 90, 1000);
    attribute_ = make_attribute(50.0f, font_);
  }
  void TearDown() override {
    for (letter* l : letters_) send_message(&l->base.header, kMsgDestroy);
    send_message(&attribute_->header, kMsgDestroy);
    send_message(&font_->base.header, kMsgDestroy);
  }
  letter* make(uint8_t code, vector at) {
    letter* l = create_letter(nullptr, code, nullptr, &at, attribute_);
    letters_.push_back(l);
    return l;
  }
  // Returns the record inside the font object's own copy, so a change here affects what the
  // letters print. The code must lie within the font's range, as the index is not checked.
  character& glyph(uint8_t code) { return font_->outline_font->chars[code - font_->outline_font->first_code]; }
  // Replaces the glyph's outline operations (the flattened loops stay).
  void set_path(uint8_t code, const std::vector<font_point>& points, const std::vector<int16_t>& ops) {
    character& c = glyph(code);
    // The old arrays are freed before being replaced. The new ones come from malloc through
    // copy_array, so a second call can free them the same way.
    std::free(c.points);
    std::free(c.ops);
    c.points = copy_array(points);
    c.point_count = static_cast<int16_t>(points.size());
    c.ops = copy_array(ops);
    c.op_count = static_cast<int16_t>(ops.size());
  }
  font* font_ = nullptr;
  text_attribute* attribute_ = nullptr;
  std::vector<letter*> letters_;
};

// The glyph corner (400, 600) at scale 0.05 is (20, 30), and the position (10, 20) moves it to
// (30, 50), the third V record.
TEST_F(LetterStreamTest, SquareWithPolysAndFaces) {
  letter* a = make('A', {10, 20, 5});  // the z translation never reaches V records
  int base = 0;
  const std::string s = printed({a}, 1, 1, 0, &base);
  EXPECT_EQ(base, 4);
  const character& c = glyph('A');
  // Read only after printing, because asking for faces is what fills the triangle cache.
  ASSERT_NE(c.triangles, nullptr);
  ASSERT_EQ(c.triangles->triangle_count, 2);
  std::string expected =
      "N 'A' 4  out 0: \nB\n"
      "V 0 10.000000 20.000000 0.000000\nV 1 30.000000 20.000000 0.000000\n"
      "V 2 30.000000 50.000000 0.000000\nV 3 10.000000 50.000000 0.000000\n"
      "P 4\n0\n1\n2\n3\n";
  for (int i = 0; i < 2; ++i) {
    // Three indices a triangle. With a base of 0 the printed numbers equal the cached ones.
    const int16_t* t = &c.triangles->indices[3 * i];
    expected += "F " + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]) + "\n";
  }
  expected += "E\n";
  EXPECT_EQ(s, expected);
}

// Found by fuzzing: a triangle cache that names vertices the character does
// not have (the converter refuses the whole stream for one such face).
TEST_F(LetterStreamTest, FacesOutsideTheLetterAreLeftOut) {
  letter* a = make('A', {0, 0, 0});
  int base = 0;
  printed({a}, 0, 1, 0, &base);  // builds the cache
  character& c = glyph('A');
  ASSERT_NE(c.triangles, nullptr);
  // Index 4 belongs to the second triangle and index 0 to the first, so each of the two faces has
  // one bad corner and neither may be written. The second print has to use the edited cache for
  // this to show.
  c.triangles->indices[4] = 4;   // one past the last vertex
  c.triangles->indices[0] = -1;  // and before the first
  base = 0;
  const std::string s = printed({a}, 0, 1, 0, &base);
  EXPECT_EQ(s.find("F "), std::string::npos) << s;
  EXPECT_EQ(base, 4);
}

// The first letter has four vertices, so the second one's V, P and F records must count from 4 to
// 7 and not start again at 0.
TEST_F(LetterStreamTest, BaseRunsOverTheWholeExport) {
  letter* a = make('A', {0, 0, 0});
  letter* b = make('B', {30, 0, 0});
  int base = 0;
  const std::string s = printed({a, b}, 1, 1, 0, &base);
  EXPECT_EQ(base, 8);
  const size_t second = s.find("N 'B'");
  ASSERT_NE(second, std::string::npos);
  // The first E must sit directly before the second N, its two characters ending where that header
  // begins.
  EXPECT_EQ(s.find("E\n"), second - 2);  // one group per letter
  EXPECT_NE(s.find("V 4 30.000000 0.000000 0.000000\n", second), std::string::npos);
  EXPECT_NE(s.find("P 4\n4\n5\n6\n7\n", second), std::string::npos);
  for (size_t f = s.find("F ", second); f != std::string::npos; f = s.find("F ", f + 1)) {
    int i0, i1, i2;
    ASSERT_EQ(std::sscanf(s.c_str() + f, "F %d %d %d", &i0, &i1, &i2), 3);
    for (int i : {i0, i1, i2}) EXPECT_TRUE(i >= 4 && i < 8) << i;
  }
}

// The base starts at 7, not 0, so that a reset would show as well as an advance. Moving it for a
// letter without V records would shift the indices of every later letter.
TEST_F(LetterStreamTest, LettersThatWriteNothingKeepTheBase) {
  letter* a = make('A', {0, 0, 0});
  letter* space = make(' ', {0, 0, 0});
  letter* cr = make(kCarriageReturn, {0, 0, 0});
  struct row {
    const char* name;
    letter* l;
    int16_t polys;
    void (*arrange)(LetterStreamTest*);
  } rows[] = {
      {"space", space, 1, nullptr},
      {"carriage return", cr, 1, nullptr},
      {"no record kind", a, 0, nullptr},
      {"no font", a, 1, [](LetterStreamTest* t) { t->attribute_->font = nullptr; }},
      {"code outside the font", a, 1, [](LetterStreamTest* t) { t->font_->outline_font->last_code = 64; }},
      {"no outline", a, 1,
       [](LetterStreamTest* t) {
         // This row comes last because the loop below restores the attribute's font and the last
         // code but not the loops. The null keeps the font's destruction from freeing the array
         // twice.
         std::free(t->glyph('A').loops);
         t->glyph('A').loops = nullptr;
       }},
  };
  for (const row& r : rows) {
    if (r.arrange) r.arrange(this);
    int base = 7;
    EXPECT_EQ(printed({r.l}, r.polys, 0, 0, &base), "") << r.name;
    EXPECT_EQ(base, 7) << r.name;
    attribute_->font = font_;
    font_->outline_font->last_code = 90;
  }
}

// A straight line is written as a curve of four points, its start twice and then its end twice.
// Unlike V records, these points carry the letter's z of 5.
TEST_F(LetterStreamTest, SplinesOfClosedAndOpenPaths) {
  const std::vector<font_point> square = {{0, 0}, {400, 0}, {400, 600}, {0, 600}, {0, 0}};
  const std::vector<int16_t> closed = {op_move_to, op_line_to, op_line_to, op_line_to, op_line_to,
                                       op_close_path_and_character};
  // The same square without its final line, then a curve path after it.
  const std::vector<font_point> open = {{0, 0}, {400, 0}, {400, 600}, {0, 600}, {100, 100}, {200, 100},
                                        {200, 200}, {100, 200}};
  // A move or a line takes one point and a curve takes three, so these operations use up the eight
  // points above. Each close that finds the path away from its start adds a segment: S 4 for the
  // three-line square, S 2 for the single curve.
  const std::vector<int16_t> two_paths = {op_move_to, op_line_to, op_line_to, op_line_to, op_close_path,
                                          op_move_to, op_curve_to, op_close_path_and_character};
  const std::string lines =
      "S 4\n"
      "10.000000 20.000000 5.000000  10.000000 20.000000 5.000000  30.000000 20.000000 5.000000  "
      "30.000000 20.000000 5.000000\n"
      "30.000000 20.000000 5.000000  30.000000 20.000000 5.000000  30.000000 50.000000 5.000000  "
      "30.000000 50.000000 5.000000\n"
      "30.000000 50.000000 5.000000  30.000000 50.000000 5.000000  10.000000 50.000000 5.000000  "
      "10.000000 50.000000 5.000000\n"
      "10.000000 50.000000 5.000000  10.000000 50.000000 5.000000  10.000000 20.000000 5.000000  "
      "10.000000 20.000000 5.000000\n";
  struct row {
    const char* name;
    std::vector<font_point> points;
    std::vector<int16_t> ops;
    std::string records;
  } rows[] = {
      {"closed by a line", square, closed, lines},
      // Found by fuzzing: an operation of an unknown code writes no segment
      // and must not count, or the reader skips the next letter's records.
      {"with an unknown operation", square,
       {op_move_to, op_line_to, 7, op_line_to, op_line_to, op_line_to, op_close_path_and_character}, lines},
      {"closed by the closing segment, then a curve", open, two_paths,
       lines + "S 2\n"
               "15.000000 25.000000 5.000000  20.000000 25.000000 5.000000  20.000000 30.000000 5.000000  "
               "15.000000 30.000000 5.000000\n"
               "15.000000 30.000000 5.000000  15.000000 30.000000 5.000000  15.000000 25.000000 5.000000  "
               "15.000000 25.000000 5.000000\n"},
  };
  for (const row& r : rows) {
    set_path('A', r.points, r.ops);
    letter* a = make('A', {10, 20, 5});
    int base = 3;
    // Only splines: no vertex records, but the base still moves on.
    const std::string s = printed({a}, 0, 0, 1, &base);
    // Skips the header, so that the rest of the text must be the spline records and the closing E,
    // with nothing between.
    const size_t begin = s.find("\nB\n");
    ASSERT_NE(begin, std::string::npos) << r.name;
    EXPECT_EQ(s.substr(begin + 3), r.records + "E\n") << r.name;
    EXPECT_EQ(base, 3 + glyph('A').vertex_count) << r.name;
  }
}

// The numbers are loop indices: " out n: " opens an outer loop and " n " lists a counter inside
// it.
TEST(LetterLoops, Description) {
  // All boxes run in the same direction, so the expected nesting can come only from which box lies
  // inside which, not from winding.
  const auto box = [](float x0, float y0, float x1, float y1) {
    return std::vector<vector>{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
  };
  struct row {
    const char* name;
    std::vector<std::vector<vector>> loops;
    std::string text;
  } rows[] = {
      {"outer with a counter", {box(0, 0, 100, 100), box(10, 10, 90, 90)}, " out 0:  1 "},
      {"two outers", {box(0, 0, 10, 10), box(20, 0, 30, 10)}, " out 0:  out 1: "},
      {"island in a counter",
       {box(0, 0, 100, 100), box(10, 10, 90, 90), box(40, 40, 60, 60)},
       " out 0:  1  out 2: "},
  };
  for (const row& r : rows) {
    std::vector<vector> vertices;
    std::vector<int16_t> loops;
    for (const auto& l : r.loops) {
      // Each run holds just a count. The vertices are found by adding up the counts, so both
      // arrays must be filled in the same loop order.
      loops.insert(loops.end(), {loop_begin, static_cast<int16_t>(l.size()), loop_end});
      vertices.insert(vertices.end(), l.begin(), l.end());
    }
    loops.push_back(loops_done);
    std::string text;
    letter_analyze_loops(vertices.data(), static_cast<int>(vertices.size()), loops.data(),
                         static_cast<int>(loops.size()), &text);
    EXPECT_EQ(text, r.text) << r.name;
  }
}

// Font files can hold any number of loops: the description is not cut off,
// and a loop array that claims more vertices than there are stops early.
TEST(LetterLoops, ManyLoopsAndOverlongRuns) {
  std::vector<vector> vertices;
  std::vector<int16_t> loops;
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    // Triangles 10 wide, set 20 apart, never touch, so each of the 200 is an outer loop.
    const float x = 20.0f * i;
    vertices.insert(vertices.end(), {{x, 0, 0}, {x + 10, 0, 0}, {x + 10, 10, 0}});
    loops.insert(loops.end(), {loop_begin, 3, loop_end});
    expected += " out " + std::to_string(i) + ": ";
  }
  // Only 600 vertices exist, so this run cannot be satisfied and must add nothing to the text.
  loops.insert(loops.end(), {loop_begin, 30000, loop_end, loops_done});
  std::string text;
  letter_analyze_loops(vertices.data(), static_cast<int>(vertices.size()), loops.data(),
                       static_cast<int>(loops.size()), &text);
  EXPECT_EQ(text, expected);
  // The full description is 1890 characters: 10 entries of 8, 90 of 9 and 100 of 10.
  EXPECT_GT(text.size(), 264u);
}

}  // namespace
}  // namespace orvane
