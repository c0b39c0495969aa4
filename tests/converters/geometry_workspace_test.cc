/*
 * Feeds letter geometry streams held in strings to the workspace reader and checks the status, the
 * error text, the stored counts and the finished icon drawing. Most tests go through draw(), which
 * initialises a workspace, reads the stream and then writes the drawing whatever the read
 * returned, so what survives an error can be examined too. The long outline test handles a
 * workspace itself, because it needs the stored indices and not just their number.
 */
#include "converters/geometry_workspace.h"

#include "converters/converter_test_util.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orvane {
namespace {

const char kHead[] =
    "# All the body fill triangles of...\n    color(iconcolor);\n";
const char kOutlineHead[] = "# The unfilled outline polygon\n    color(outlinecolor);\n";

struct Drawn {
  int status;
  std::string drawing;
  std::string messages;
  size_t vertices, edges, triangles;
};

Drawn draw(const std::string& stream) {
  geometry_workspace w;
  std::ostringstream messages;
  w.messages = &messages;
  EXPECT_TRUE(init_geometry_workspace(w));
  std::istringstream in(stream);
  int status = read_geometry_workspace(w, in);
  std::ostringstream out;
  EXPECT_TRUE(WriteWorkSpace(w, out));
  // The values are matched by position, so they must stay in the order of Drawn's fields.
  return {status, out.str(), messages.str(), w.vertices.size(), w.edges.size(), w.triangles.size()};
}

TEST(GeometryWorkspace, DrawsAllTrianglesBeforeAllOutlines) {
  // Golden drawing of the 'O' with its counter and the 'l' below and right of
  // it: the triangles of both letters, then the three loops, shifted by the
  // truncated minimum (0, -3).
  Drawn d = draw(orvane_test::read_file(orvane_test::data_path("two_letters.stream")));
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(d.messages, "");
  EXPECT_EQ(d.drawing, orvane_test::read_file(orvane_test::data_path("two_letters.icon")));
}

TEST(GeometryWorkspace, EmptyOrSplineOnlyInputDrawsOnlyTheHeadings) {
  std::string empty = std::string(kHead) + kOutlineHead;
  Drawn d = draw("");
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(d.drawing, empty);
  // The S line announces one spline line, which the reader has to consume without storing or
  // drawing it.
  d = draw("N 'I' 4  out 0: \nB\nS 1\n0 0 0  0 0 0  1 0 0  1 0 0\nE\n");
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(d.drawing, empty);
}

TEST(GeometryWorkspace, ShiftsByTheTruncatedMinimum) {
  // x from 12.7 to 40.2 and y from -3.7 to 20: shifted by 12 and by -3.
  Drawn d = draw("V 0 12.700000 -3.700000 0.000000\nV 1 40.200001 20.000000 0.000000\n"
                 "V 2 20.000000 5.000000 0.000000\nF 0 1 2\n");
  EXPECT_EQ(d.status, 0);
  // Truncation goes toward zero, so -3.7 gives -3 and the lowest point stays below the origin:
  // -3.7 + 3 = -0.7. The others follow: 12.7 - 12 = 0.7, 40.2 - 12 = 28.2 and 20 + 3 = 23.
  EXPECT_EQ(d.drawing, std::string(kHead) +
                           "    bgnpolygon();\n"
                           "        vertex( 0.7, -0.7 );\n"
                           "        vertex( 28.2, 23 );\n"
                           "        vertex( 8, 8 );\n"
                           "    endpolygon();\n" +
                           kOutlineHead);
}

TEST(GeometryWorkspace, LongOutlineIsKeptWhole) {
  std::string stream;
  for (int i = 0; i < 3000; ++i) stream += "V " + std::to_string(i) + " 1 2 0\n";
  stream += "P 3000\n";
  // The indices run backwards, from 2999 to 0, so that the first and last stored values show the
  // order as well as the length.
  for (int i = 0; i < 3000; ++i) stream += std::to_string(2999 - i) + "\n";
  geometry_workspace w;
  ASSERT_TRUE(init_geometry_workspace(w));
  std::istringstream in(stream);
  EXPECT_EQ(read_geometry_workspace(w, in), 0);
  ASSERT_EQ(w.edges.size(), 1u);
  ASSERT_EQ(w.edges[0].indices.size(), 3000u);
  EXPECT_EQ(w.edges[0].indices.front(), 2999);
  EXPECT_EQ(w.edges[0].indices.back(), 0);
}

TEST(GeometryWorkspace, BadRecordStopsReadingAndKeepsWhatCameBefore) {
  const std::string v3 = "V 0 0 0 0\nV 1 1 0 0\nV 2 1 1 0\nF 0 1 2\nP 3\n0\n1\n2\n";
  // The large numbers lie just past 32-bit limits: 2147483648 is one above the largest signed
  // value, and 4294967296 would turn into the valid index 0 if it were narrowed before the range
  // check.
  struct Case {
    std::string bad;
    const char* message;
  } cases[] = {
      {"V 3 1 2\n", "ERROR: Bad geometry input.\n"},
      {"P\n", "ERROR: Bad geometry input.\n"},
      {"P 3\n0\n1\n", "ERROR: Unexpected EOF.\n"},
      {"P 3\n0\nnone\n2\n", "ERROR: Bad geometry input.\n"},
      {"F 0 1\n", "ERROR: Bad face input.\n"},
      {"S x\n", "ERROR: Bad spline input.\n"},
      {"P 0\n", "ERROR: Bad outline vertex count 0.\n"},
      {"P 2147483648\n0\n", "ERROR: Bad outline vertex count 2147483648.\n"},
      {"F 0 1 3\n", "ERROR: Vertex index 3 out of range (3 vertices read).\n"},
      {"F 4294967296 0 1\n", "ERROR: Vertex index 4294967296 out of range (3 vertices read).\n"},
      {"P 3\n0\n-1\n2\n", "ERROR: Vertex index -1 out of range (3 vertices read).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad);
    // Good records normally follow the bad one, to show that reading stopped there. The cut
    // outline must end the stream instead, since a following line would be taken for its missing
    // index.
    bool eof = std::string(c.message).find("EOF") != std::string::npos;
    Drawn d = draw(v3 + c.bad + (eof ? "" : "V 9 5 5 0\nF 0 1 2\nP 3\n0\n1\n2\n"));
    EXPECT_EQ(d.status, -1);
    EXPECT_EQ(d.messages, c.message);
    // One triangle and one loop before the bad record; nothing after it.
    EXPECT_EQ(d.vertices, 3u);
    EXPECT_EQ(d.triangles, 1u);
    EXPECT_EQ(d.edges, 1u);
  }
}

}  // namespace
}  // namespace orvane
