// The built programs, end to end: command lines, files and exit statuses.

#include "converters/converter_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace {

using orvane_test::data_path;
using orvane_test::file_exists;
using orvane_test::read_file;
using orvane_test::run_program;
using orvane_test::scratch_dir;
using orvane_test::write_file;

struct Program {
  const char* name;
  const char* usage;   // after the program's path
  const char* golden;  // what two_letters.stream converts to
};
// The order matters: the test of surplus operands takes the OBJ converter's usage from entry 0.
const Program kPrograms[] = {
    {"geometry_to_obj", " [infile] outfile\n", "two_letters.obj"},
    {"geometry_to_icon", " [-f] [infile] outfile\n", "two_letters.icon"},
};

// Covers the operand counts in turn: two name input and output, one names the output while the
// stream comes from standard input, and none is answered with the usage.
TEST(ConverterPrograms, ConvertFromFileOrStandardInput) {
  const std::string stream = data_path("two_letters.stream");
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    scratch_dir dir;
    auto r = run_program(p.name, {stream, dir / "a"});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(read_file(dir / "a"), read_file(data_path(p.golden)));

    r = run_program(p.name, {dir / "b"}, stream);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(read_file(dir / "b"), read_file(data_path(p.golden)));

    r = run_program(p.name, {}, stream);
    // A process that ends with -1 is seen by its parent as 255, because the exit status keeps just
    // the low eight bits.
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.errors, "usage: " + orvane_test::program_path(p.name) + p.usage);
  }
  // The icon converter ignores a third operand; the OBJ converter refuses it.
  scratch_dir dir;
  auto r = run_program("geometry_to_icon", {stream, dir / "c", dir / "ignored"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(dir / "c"), read_file(data_path("two_letters.icon")));
  r = run_program("geometry_to_obj", {stream, dir / "d", dir / "e"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.errors, "usage: " + orvane_test::program_path("geometry_to_obj") + kPrograms[0].usage);
  // The listing covers both runs: the icon converter made nothing for its ignored operand, and the
  // refused OBJ run made neither d nor e.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"c"});
}

// --help prints the usage and makes no file; a file that is no geometry
// stream is refused, naming what it read, with no output made.
TEST(ConverterPrograms, HelpPrintsTheUsageAndAForeignFileIsRefused) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    for (const char* help : {"--help", "-h"}) {
      scratch_dir dir;
      const std::string word = help;
      auto r = run_program(p.name, {help});
      EXPECT_EQ(r.status, 0) << r.errors;
      // Searching backwards from position 0 can match at the very start alone, so this is a prefix
      // test and more help text may follow the usage line.
      EXPECT_EQ(r.output.rfind("usage: " + orvane_test::program_path(p.name) + p.usage, 0), 0u) << r.output;
      // A single operand otherwise names the output file, so a help option that went unrecognised
      // could leave a file called --help or -h behind.
      EXPECT_FALSE(file_exists(word)) << "a file named " << word << " was made";
    }
    struct foreign_case {
      const char* text;
      const char* named;
    };
    // The second text shows that a lone number and a blank line are passed over before a line is
    // judged, so the message names the third line. In the last text the byte 0x89 and the carriage
    // return cannot be printed and each appears as a question mark.
    for (const foreign_case& f : {foreign_case{"root:x:0:0:root:/root:/bin/bash\n", "\"root:x:0:0:root:/root:/bin/bash\""},
                                  foreign_case{"3\n\n# a comment\nx\n", "\"# a comment\""},
                                  foreign_case{"\x89PNG\r\n", "\"?PNG?\""}}) {
      SCOPED_TRACE(f.named);
      scratch_dir dir;
      write_file(dir / "in", f.text);
      auto r = run_program(p.name, {dir / "in", dir / "out"});
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.errors, std::string("ERROR: Not a letter geometry stream: ") + f.named + ".\n");
      EXPECT_FALSE(file_exists(dir / "out"));
    }
  }
  // A system text file, as a user may give one by mistake.
  if (file_exists("/etc/passwd")) {
    scratch_dir dir;
    auto r = run_program("geometry_to_obj", {"/etc/passwd", dir / "out.obj"});
    EXPECT_EQ(r.status, 255);
    // Just the start of the message is compared, as the first line of this file differs between
    // systems.
    EXPECT_EQ(r.errors.rfind("ERROR: Not a letter geometry stream: ", 0), 0u) << r.errors;
    EXPECT_FALSE(file_exists(dir / "out.obj"));
  }
}

TEST(ConverterPrograms, FileErrorsEndWithStatus255) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    scratch_dir dir;
    auto r = run_program(p.name, {dir / "missing", dir / "out"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.errors, "ERROR: Unable to open " + (dir / "missing") + " for reading.\n");
    EXPECT_FALSE(file_exists(dir / "out"));

    // The input is good here, so the failure comes from the output's directory, which does not
    // exist.
    r = run_program(p.name, {dir / "no/such/out"}, data_path("two_letters.stream"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.errors, "ERROR: Unable to open " + (dir / "no/such/out") + " for writing.\n");

    // A directory can be opened for reading on Linux but its contents cannot be read as a file, so
    // this reaches the read error and not the message about opening.
    r = run_program(p.name, {dir.path, dir / "out"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.errors, "ERROR: Unable to read the input.\n");
    EXPECT_FALSE(file_exists(dir / "out"));

    // A full disk is a failure, not a success with a short file.
    r = run_program(p.name, {"/dev/full"}, data_path("two_letters.stream"));
    // /dev/full opens like an ordinary file and fails each write for lack of space. The error can
    // therefore surface as late as the final flush, which the program has to check before it
    // reports success.
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.errors, "ERROR: Unable to write /dev/full.\n");
  }
}

// Each stream starts with valid records and fails later, so the converter has already accepted
// some geometry when it must give up without touching the existing output.
TEST(ConverterPrograms, BadInputLeavesTheOldFileInPlace) {
  const char* bad[] = {
      "V 0 0 0 0\nV 1 1 0 0\nF 0 1 2\n",  // a face naming a vertex that never came
      "V 0 0 0 0\nP -1\n",
      "V 0 0 0 0\nP 2\n0\n",
  };
  for (const Program& p : kPrograms) {
    for (const char* stream : bad) {
      SCOPED_TRACE(std::string(p.name) + ": " + stream);
      scratch_dir dir;
      write_file(dir / "in", stream);
      write_file(dir / "out", "good\n");
      auto r = run_program(p.name, {dir / "in", dir / "out"});
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.errors.rfind("ERROR: ", 0), 0u) << r.errors;
      EXPECT_EQ(read_file(dir / "out"), "good\n");
      // The listing also shows that no temporary file is left beside the output after the failure.
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in", "out"}));
    }
  }
}

// A stream of count 'O'-like letters: a square with a square counter, eight
// vertices, two loops and eight triangles each.
std::string square_letters(int count) {
  std::ostringstream s;
  // Corners 0 to 3 are the outer square, counter-clockwise, and 4 to 7 the counter, clockwise.
  // Each pair of faces fills one side of the ring between them: the first pair covers the bottom
  // strip 0, 1, 7, 4.
  const float corner[8][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {1, 1}, {1, 2}, {2, 2}, {2, 1}};
  const int faces[8][3] = {{0, 1, 7}, {0, 7, 4}, {1, 2, 6}, {1, 6, 7},
                           {2, 3, 5}, {2, 5, 6}, {3, 0, 4}, {3, 4, 5}};
  char line[128];
  for (int k = 0; k < count; ++k) {
    // Vertex numbers run on through the whole stream and do not restart with a letter: letter 3
    // uses 24 to 31. Each letter is 3 wide and placed 4 further right, which leaves a gap of 1.
    int base = 8 * k;
    s << "N 'O' 8  out 0:  1 \nB\n";
    for (int i = 0; i < 8; ++i) {
      // The longest line here, for 40000 letters, is the one with index 319999 and x
      // 159999.000000, which fits the buffer easily.
      snprintf(line, sizeof line, "V %d %f %f %f\n", base + i, corner[i][0] + 4.0f * k,
               corner[i][1], 0.0);
      s << line;
    }
    for (int loop = 0; loop < 2; ++loop) {
      s << "P 4\n";
      // Loop 0 names base to base + 3 and loop 1 base + 4 to base + 7, so the outline and the
      // counter follow the corner table.
      for (int i = 0; i < 4; ++i) s << base + 4 * loop + i << "\n";
    }
    for (const auto& f : faces) s << "F " << base + f[0] << " " << base + f[1] << " " << base + f[2] << "\n";
    s << "E\n";
  }
  return s.str();
}

TEST(ConverterPrograms, ObjMemoryStaysFlatOverLongStreams) {
  scratch_dir dir;
  write_file(dir / "small", square_letters(2000));
  write_file(dir / "large", square_letters(40000));  // about 18 MB of stream
  // Two runs are compared because the difference of their peaks cancels the program's fixed cost.
  // The large stream has 20 times the letters, so memory that grew with the input would show.
  auto small = run_program("geometry_to_obj", {dir / "small", dir / "small.obj"});
  auto large = run_program("geometry_to_obj", {dir / "large", dir / "large.obj"});
  ASSERT_EQ(small.status, 0);
  ASSERT_EQ(large.status, 0);
  // Keeping the geometry would cost several megabytes for the large stream.
  EXPECT_LT(large.max_rss_kb - small.max_rss_kb, 3 * 1024)
      << small.max_rss_kb << " kB against " << large.max_rss_kb << " kB";
}

// assimp, when installed, reads the OBJ with the counts the stream implies.
std::string find_assimp() {
  // getenv gives null when PATH is unset, and a string cannot be built from null, so an empty list
  // is searched instead.
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  // The first executable in PATH order wins. Empty entries, which a shell would read as the
  // current directory, are skipped.
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && access((d + "/assimp").c_str(), X_OK) == 0) return d + "/assimp";
  return "";
}

TEST(ConverterPrograms, AssimpReadsTheObjWithTheStreamCounts) {
  std::string assimp = find_assimp();
  if (assimp.empty()) GTEST_SKIP() << "assimp is not installed (Debian assimp-utils)";
  // The expected counts come from the stream: 50 square letters have 50 * 8 = 400 vertices, two
  // closed loops of four edges each, so 400 segments, and 50 * 8 = 400 triangles.
  struct Case {
    std::string stream;
    long vertices, segments, triangles;
  } cases[] = {
      {read_file(data_path("two_letters.stream")), 12, 12, 10},
      {square_letters(50), 400, 400, 400},
  };
  for (const Case& c : cases) {
    scratch_dir dir;
    write_file(dir / "in", c.stream);
    ASSERT_EQ(run_program("geometry_to_obj", {dir / "in", dir / "out.obj"}).status, 0);
    auto r = run_program(assimp, {"info", dir / "out.obj"});
    ASSERT_EQ(r.status, 0) << r.output << r.errors;
    // Mesh lines: "    0 (Faces): [8 / 0 / 8 | triangle]".
    std::regex mesh(R"(\d+ \(\w+\): \[(\d+) / \d+ / (\d+) \| (\w+)\])");
    long vertices = 0, segments = 0, triangles = 0;
    // The counts are added up over all matching lines, so it does not matter into how many meshes
    // the file is split. The iterator refers to r.output, which must stay unchanged during the
    // loop.
    for (std::sregex_iterator m(r.output.begin(), r.output.end(), mesh), end; m != end; ++m) {
      long v = std::stol((*m)[1]), faces = std::stol((*m)[2]);
      // Line meshes add their segments but not their vertices: the outlines run through points
      // that the triangles use too, and these would be counted twice.
      if ((*m)[3] == "line") segments += faces;
      if ((*m)[3] == "triangle") {
        triangles += faces;
        vertices += v;  // every vertex of these streams lies on a triangle
      }
    }
    EXPECT_EQ(vertices, c.vertices);
    EXPECT_EQ(segments, c.segments);
    EXPECT_EQ(triangles, c.triangles);
  }
}

}  // namespace
