/*
 * Checks the reading of geometry stream text in stages: whole lines, then records turned into
 * numbers, then limits on those numbers. Each stage is tried with input it must refuse as well as
 * input it must accept.
 */
#include "converters/geometry_stream.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace orvane {
namespace {

TEST(GeometryStream, ReadsWholeLinesOfAnyLength) {
  // A line far past any fixed buffer stays one line, and so does a last line
  // without its newline.
  std::string comment = "N '" + std::string(100000, 'x') + "' 4";
  std::istringstream in(comment + "\nB\nE");
  std::string line;
  ASSERT_TRUE(read_stream_line(in, line));
  EXPECT_EQ(line, comment);
  ASSERT_TRUE(read_stream_line(in, line));
  EXPECT_EQ(line, "B");
  ASSERT_TRUE(read_stream_line(in, line));
  EXPECT_EQ(line, "E");
  // Running out of input is a plain false, not a stream error.
  EXPECT_FALSE(read_stream_line(in, line));
  EXPECT_FALSE(in.bad());
}

// The index may touch the letter, and text after the last coordinate is ignored. Refused are
// missing or non-numeric fields, an index too large for long long, nan, and 1e999, which overflows
// a float.
TEST(GeometryStream, ParsesVertexRecords) {
  struct Case {
    const char* line;
    bool ok;
    long long index;
    float x, y, z;
  } cases[] = {
      {"V 3 1.500000 -2.000000 0.000000", true, 3, 1.5f, -2.0f, 0.0f},
      {"V12 1 2 3", true, 12, 1, 2, 3},
      {"V 3 1 2 3 trailing text", true, 3, 1, 2, 3},
      {"V 3 1.5 -2", false, 0, 0, 0, 0},
      {"V x 1 2 3", false, 0, 0, 0, 0},
      {"V", false, 0, 0, 0, 0},
      {"V 99999999999999999999 1 2 3", false, 0, 0, 0, 0},
      {"V 3 nan 0 0", false, 0, 0, 0, 0},
      {"V 3 0 1e999 0", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // No case expects index -7, so a failed parse that wrote the index would show.
    stream_vertex_record v{-7, 9, 9, 9};
    ASSERT_EQ(parse_vertex_record(c.line, &v), c.ok);
    if (!c.ok) {
      EXPECT_EQ(v.index, -7) << "a failed parse leaves the record alone";
      continue;
    }
    EXPECT_EQ(v.index, c.index);
    EXPECT_FLOAT_EQ(v.x, c.x);
    EXPECT_FLOAT_EQ(v.y, c.y);
    EXPECT_FLOAT_EQ(v.z, c.z);
  }
}

TEST(GeometryStream, ParsesIndicesWideWithoutWrapping) {
  long long f[3];
  ASSERT_TRUE(parse_face_record("F 0 1 2", f));
  EXPECT_EQ(f[0], 0);
  EXPECT_EQ(f[2], 2);
  // 2^32 must stay 2^32, not wrap to a valid-looking 0 in a 32-bit slot.
  ASSERT_TRUE(parse_face_record("F 4294967296 0 1", f));
  EXPECT_EQ(f[0], 4294967296LL);
  EXPECT_FALSE(parse_face_record("F 0 1", f));
  // Twenty nines exceed the long long maximum of about 9.2e18, so this is a failure, not a clamped
  // value.
  EXPECT_FALSE(parse_face_record("F 99999999999999999999 0 1", f));

  long long n;
  ASSERT_TRUE(parse_count_record("P 4", &n));
  EXPECT_EQ(n, 4);
  // Parsing accepts a negative count; refusing it is left to check_outline_count.
  ASSERT_TRUE(parse_count_record("S -3", &n));
  EXPECT_EQ(n, -3);
  EXPECT_FALSE(parse_count_record("P", &n));
  EXPECT_FALSE(parse_count_record("P four", &n));

  ASSERT_TRUE(parse_index_line("17", &n));
  EXPECT_EQ(n, 17);
  ASSERT_TRUE(parse_index_line("  -5 ", &n));
  EXPECT_EQ(n, -5);
  EXPECT_FALSE(parse_index_line("", &n));
  EXPECT_FALSE(parse_index_line("x1", &n));
}

// An index limit is exclusive: with 4 vertices 0 to 3 pass, and with none even 0 fails. A count
// limit is inclusive and starts at 1.
TEST(GeometryStream, ChecksIndicesAndCounts) {
  struct Case {
    long long value, limit;
    bool ok;
  } indices[] = {{0, 4, true}, {3, 4, true}, {4, 4, false}, {-1, 4, false}, {0, 0, false}};
  for (const Case& c : indices) {
    std::ostringstream messages;
    EXPECT_EQ(check_vertex_index(c.value, c.limit, messages), c.ok) << c.value << " of " << c.limit;
    EXPECT_EQ(messages.str().empty(), c.ok);
    if (!c.ok) {
      // Searching backwards from position 0 can match only there, so this tests the message's
      // beginning.
      EXPECT_EQ(messages.str().rfind("ERROR: Vertex index " + std::to_string(c.value), 0), 0u)
          << messages.str();
    }
  }
  // Held as long long, so that max32 + 1 below is 2147483648 and does not overflow.
  const long long max32 = std::numeric_limits<int32_t>::max();
  Case counts[] = {{1, max32, true}, {max32, max32, true}, {0, max32, false}, {-2, max32, false},
                   {max32 + 1, max32, false}};
  for (const Case& c : counts) {
    std::ostringstream messages;
    EXPECT_EQ(check_outline_count(c.value, c.limit, messages), c.ok) << c.value;
    if (!c.ok) {
      EXPECT_EQ(messages.str(), "ERROR: Bad outline vertex count " + std::to_string(c.value) + ".\n");
    }
  }
}

}  // namespace
}  // namespace orvane
