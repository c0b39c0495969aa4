#include "converters/obj_converter.h"

#include "converters/converter_test_util.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orvane {
namespace {

struct Converted {
  int status;
  std::string obj;
  std::string messages;
};

Converted convert(const std::string& stream) {
  obj_converter c;
  std::ostringstream messages;
  c.messages = &messages;
  std::istringstream in(stream);
  std::ostringstream out;
  int status = convert_geometry_to_obj(c, in, out);
  return {status, out.str(), messages.str()};
}

const char kTriangle[] = "V 0 0.000000 0.000000 0.000000\nV 1 1.000000 0.000000 0.000000\n"
                         "V 2 1.000000 1.000000 0.000000\n";

TEST(ObjConverter, ConvertsLettersWithHolesAndSplines) {
  // An 'O' with its counter and an 'l' after it, with outlines, faces and
  // spline blocks: the second letter's indices continue the first's, each
  // loop opens its own outline group, each letter's faces a face group, and
  // the splines leave nothing.
  Converted r = convert(orvane_test::read_file(orvane_test::data_path("two_letters.stream")));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(r.obj, orvane_test::read_file(orvane_test::data_path("two_letters.obj")));
}

TEST(ObjConverter, EmptyInputGivesEmptyOutput) {
  Converted r = convert("");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.obj, "");
}

TEST(ObjConverter, CommentKeepsTheQuotedLetter) {
  struct Case {
    const char* line;
    const char* comment;
  } cases[] = {
      {"N 'A' 4  out 0: ", "# 'A'\n"},
      {"N ''' 3  out 0:  1 ", "# '''\n"},
      {"N 'B'", "# 'B'\n"},
      {"N without quotes", "# N without quotes\n"},
  };
  for (const Case& c : cases) {
    Converted r = convert(std::string(c.line) + "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.obj, c.comment) << c.line;
  }
}

TEST(ObjConverter, LongOutlineIsKeptWhole) {
  // 600 indices: every one is written, then the first again; nothing is cut.
  std::string stream, expected = "g Outlines\nl";
  for (int i = 0; i < 600; ++i) stream += "V " + std::to_string(i) + " 1 2 0\n";
  stream += "P 600\n";
  for (int i = 0; i < 600; ++i) {
    stream += std::to_string(i) + "\n";
    expected += " " + std::to_string(i + 1);
  }
  expected += " 1\n";
  Converted r = convert(stream);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(r.obj.substr(r.obj.find("g Outlines")), expected);
}

TEST(ObjConverter, IgnoresLinesThatAreNoRecords) {
  Converted r = convert(std::string(kTriangle) + "\n 5\n7\nx y\n1.0 2.0 3.0\nS 1\nF 0 1 2\nF 0 1 2\n");
  EXPECT_EQ(r.status, 0);
  // The spline block swallows its one line (here a face record).
  EXPECT_EQ(r.obj, "v 0 0 0\nv 1 0 0\nv 1 1 0\ng Faces\nf 1 2 3\n");
}

TEST(ObjConverter, SplineBlockCutByEndOfInputIsNoError) {
  Converted r = convert("S 5\n0 0 0  0 0 0  1 0 0  1 0 0\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.obj, "");
}

TEST(ObjConverter, BadRecordStopsWithMessage) {
  const std::string v3 = kTriangle;
  struct Case {
    std::string stream;
    const char* message;
  } cases[] = {
      {"V 0 1 2\n", "ERROR: Bad input geometry data.\n"},
      {"P\n", "ERROR: Bad input geometry data.\n"},
      {v3 + "P 3\n0\n1\n", "ERROR: Unexpected EOF.\n"},
      {v3 + "P 3\n0\nx\n2\n", "ERROR: Bad input geometry data.\n"},
      {v3 + "F 0 1\n", "ERROR: Bad input geometry data.\n"},
      {"S\n", "ERROR: Bad spline input.\n"},
      {"S -1\n", "ERROR: Bad spline input.\n"},
      {v3 + "P 0\n", "ERROR: Bad outline vertex count 0.\n"},
      {v3 + "P -2\n0\n1\n", "ERROR: Bad outline vertex count -2.\n"},
      {v3 + "F 0 1 3\n", "ERROR: Vertex index 3 out of range (3 vertices read).\n"},
      {v3 + "F -1 0 1\n", "ERROR: Vertex index -1 out of range (3 vertices read).\n"},
      {v3 + "F 4294967296 0 1\n", "ERROR: Vertex index 4294967296 out of range (3 vertices read).\n"},
      {v3 + "P 3\n0\n1\n7\n", "ERROR: Vertex index 7 out of range (3 vertices read).\n"},
      // A face may only name vertices that came before it.
      {"V 0 0 0 0\nF 0 1 2\nV 1 1 0 0\nV 2 1 1 0\n",
       "ERROR: Vertex index 1 out of range (1 vertices read).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    // Nothing after the bad record is converted (but an EOF case has no after).
    bool eof = std::string(c.message).find("EOF") != std::string::npos;
    Converted r = convert(c.stream + (eof ? "" : "N 'Z' 0 \n"));
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.messages, c.message);
    EXPECT_EQ(r.obj.find("'Z'"), std::string::npos);
  }
}

}  // namespace
}  // namespace orvane
