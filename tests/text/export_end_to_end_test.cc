// A two-line title in two fonts exported letter by letter into a pipe to the
// built OBJ converter, and the OBJ checked against the letters themselves
// and against an outside reader.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/plane_geometry.h"
#include "geometry/flatten.h"
#include "letters/letter_fixtures.h"
#include "letters/letter_stream.h"
#include "support/temp_folder.h"
#include "text/line.h"
#include "text/text_block.h"

// POSIX leaves this declaration to the program. Both spawn calls pass it on, so each child gets
// this process's environment.
extern char** environ;

namespace orvane {
namespace {

using namespace testing_fixtures;

// Returns what the child writes to its standard output. A failed pipe or spawn gives an empty
// string, which looks the same as a child that printed nothing, and the exit status is dropped.
// args needs at least one entry: the first is looked up on PATH.
std::string run_capture(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end before reading. While it stays open, read never reports
  // end of file and the loop below would hang.
  close(out[1]);
  std::string text;
  char buffer[4096];
  // Drained before the wait: a child with more output than the pipe holds blocks in write and
  // would never exit if waited for first.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  // pid is set only when the spawn succeeded.
  if (rc == 0) waitpid(pid, nullptr, 0);
  return text;
}

// Signed shoelace area in x and y, positive for counterclockwise loops; the modulo joins the last
// point to the first. For (0,0), (2,0), (2,1) the terms are 0, 2 and 0, so the area is 1.
double loop_area(const vector* p, int n) {
  double a = 0;
  for (int i = 0; i < n; ++i) {
    const vector& q = p[i];
    const vector& r = p[(i + 1) % n];
    a += static_cast<double>(q.x) * r.y - static_cast<double>(r.x) * q.y;
  }
  return a / 2;
}

struct letter_truth {
  long triangles = 0;
  double area = 0;  // even-odd area of the loops, world units
  // Starts inside out, so the first vertex measured replaces both the minimum and the maximum. The
  // z range stays at 0.
  extent box = {1.7e38f, 1.7e38f, 0, -2.9e37f, -2.9e37f, 0};
};

// What the letter's character says, carried to the world.
void measure(letter* l, letter_truth* t) {
  character c = {};
  // Spaces, carriage returns and letters that give no character add nothing to the totals.
  if (l->character_code == ' ' || l->character_code == kCarriageReturn || !letter_get_character(l, &c)) return;
  matrix w;
  send_message(&l->base.header, kMsgGetWorldTransform, nullptr, w);
  std::vector<vector> world(c.vertex_count);
  for (int i = 0; i < c.vertex_count; ++i) {
    matrix_multiply_vector(w, &c.vertices[i], &world[i]);
    t->box.min_x = std::fmin(t->box.min_x, world[i].x);
    t->box.min_y = std::fmin(t->box.min_y, world[i].y);
    t->box.max_x = std::fmax(t->box.max_x, world[i].x);
    t->box.max_y = std::fmax(t->box.max_y, world[i].y);
  }
  if (c.triangles) t->triangles += c.triangles->triangle_count;
  std::vector<std::pair<int, int>> runs;
  // Each loop_begin is followed by that loop's vertex count, and the vertices of all loops lie end
  // to end. The sequence loop_begin, 4, loop_begin, 3, loops_done gives the runs {0, 4} and {4,
  // 3}, each a first index and a length.
  for (int i = 0, next = 0; i + 1 < c.loop_length && c.loops[i] != loops_done; ++i) {
    if (c.loops[i] != loop_begin) continue;
    runs.push_back({next, c.loops[i + 1]});
    next += c.loops[i + 1];
  }
  for (size_t a = 0; a < runs.size(); ++a) {
    // The depth is the number of other loops around this loop's first vertex; one vertex can stand
    // for the whole loop as long as loops don't cross. Odd depth is a hole and is subtracted: an
    // outline of area 16 with a hole of 4 gives 12, and an island inside the hole, at depth 2, is
    // added again.
    int depth = 0;
    for (size_t b = 0; b < runs.size(); ++b)
      if (a != b && point_inside_loop(&world[runs[a].first], &world[runs[b].first], runs[b].second)) ++depth;
    const double area = std::fabs(loop_area(&world[runs[a].first], runs[a].second));
    t->area += depth % 2 ? -area : area;
  }
}

TEST(ExportEndToEnd, TwoLinesInTwoFontsThroughThePipe) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  font* fonts[2] = {built_font("NimbusRoman-Regular"), built_font("NimbusSans-Bold")};
  ASSERT_TRUE(fonts[0] && fonts[1]);
  text_attribute* attributes[2] = {make_attribute(12.0f, fonts[0]), make_attribute(9.0f, fonts[1])};
  // The converter prints six significant digits: a title within 100 units
  // of the origin keeps four decimals.
  const vector anchor = {-45, 10, 0};
  text_block* b = create_text_block(nullptr, nullptr, fonts[0], nullptr, &anchor, -45, 95, 0, attributes[0]);
  const char* texts[2] = {"Orvane & Co.", "gap %8 Qx"};
  std::vector<letter*> letters;
  text_line* previous_line = nullptr;
  for (int i = 0; i < 2; ++i) {
    vector at = {anchor.x, anchor.y - 16.0f * i, 0};
    text_line* line = create_text_line(nullptr, nullptr, nullptr, &at, nullptr);
    send_message(&b->base.base.header, kMsgInsert, previous_line, line);
    previous_line = line;
    letter* previous = nullptr;
    for (const char* c = texts[i]; *c; ++c) {
      letter* l = create_letter(nullptr, static_cast<uint8_t>(*c), &line->base.base, &at, attributes[i]);
      ASSERT_NE(l, nullptr);
      send_message(&line->base.base.header, kMsgInsert, previous, l);
      send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &at);
      previous = l;
      letters.push_back(l);
    }
  }
  // Turned and moved, so the world transform reaches every vertex.
  const float turn = 0.3f;
  b->base.base.header.flags |= kFlagOriented;
  matrix r;
  rot_matrix_angle(&turn, r);
  matrix_mult(b->base.base.local, r, b->base.base.local);

  const std::filesystem::path dir = orvane::support::make_temp_folder("orvane-export");
  ASSERT_FALSE(dir.empty());
  const std::string obj = (dir / "title.obj").string();
  const std::string program = std::string(ORVANE_BIN_DIR) + "/geometry_to_obj";
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  // The child must not keep a copy of the write end, or it would hold its own input open and never
  // see end of file.
  posix_spawn_file_actions_addclose(&actions, in[1]);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(obj.c_str()), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's read end gone, writing to a converter that has died fails instead of
  // blocking on a full pipe.
  close(in[0]);
  std::FILE* stream = fdopen(in[1], "w");
  ASSERT_NE(stream, nullptr);
  int base = 0;
  // base carries on from letter to letter because OBJ faces number their vertices through the
  // whole file. Its final value is checked against the count of v lines below.
  for (letter* l : letters) letter_print(stream, l, 1, 1, 1, 1.0, &base);
  // Flushes the last letters and closes the only write end left, which is how the converter learns
  // that the input is over. Waiting before this would deadlock.
  std::fclose(stream);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // The letters as exported: adapted to the export tolerance.
  letter_truth truth;
  for (letter* l : letters) measure(l, &truth);
  // Without this, an export with no triangles at all would pass the comparisons below as zero
  // against zero.
  EXPECT_GT(truth.triangles, 100);

  // The OBJ's own triangles cover the even-odd area of the loops.
  std::ifstream file(obj);
  std::vector<vector> v;
  double face_area = 0;
  long faces = 0;
  for (std::string line; std::getline(file, line);) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "v") {
      vector p = {};
      fields >> p.x >> p.y >> p.z;
      v.push_back(p);
    } else if (kind == "f") {
      long i, j, k;
      fields >> i >> j >> k;
      // OBJ indices start at 1, and here a face may use only vertices already read. A face written
      // with slashes leaves j at 0 and fails here too.
      ASSERT_TRUE(i >= 1 && j >= 1 && k >= 1 && i <= long(v.size()) && j <= long(v.size()) && k <= long(v.size()));
      const vector tri[3] = {v[i - 1], v[j - 1], v[k - 1]};
      // The absolute value makes winding irrelevant. Triangles that overlap or fill a hole push
      // the sum above the true area, and missing ones leave it short.
      face_area += std::fabs(loop_area(tri, 3));
      ++faces;
    }
  }
  EXPECT_EQ(faces, truth.triangles);
  EXPECT_NEAR(face_area, truth.area, 1e-3 * truth.area);
  EXPECT_EQ(long(v.size()), base);

  const char* assimp = "assimp";
  const std::string info = run_capture({assimp, "info", obj});
  // A missing program gives empty output and lands here. The checks on the OBJ itself have already
  // run by now.
  if (info.find("Minimum point") == std::string::npos) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "assimp is not installed (Debian assimp-utils)";
  }
  // Captures the third number in the brackets and the primitive kind: "0 (A): [6 / 3 / 4 |
  // triangle]" adds 4 to the count.
  std::regex mesh(R"(\d+ \(\w+\): \[\d+ / \d+ / (\d+) \| (\w+)\])");
  long triangles = 0;
  for (std::sregex_iterator m(info.begin(), info.end(), mesh), end; m != end; ++m)
    if ((*m)[2] == "triangle") triangles += std::stol((*m)[1]);
  EXPECT_EQ(triangles, truth.triangles);
  std::smatch lo, hi;
  ASSERT_TRUE(std::regex_search(info, lo, std::regex(R"(Minimum point\s+\(([-\d.e]+) ([-\d.e]+) ([-\d.e]+)\))")));
  ASSERT_TRUE(std::regex_search(info, hi, std::regex(R"(Maximum point\s+\(([-\d.e]+) ([-\d.e]+) ([-\d.e]+)\))")));
  // The 1e-4 tolerance below holds only under 100: at six digits 45.1234 is off by at most 5e-5,
  // but 145.123 by up to 5e-4.
  EXPECT_LT(std::fmax(std::fabs(truth.box.min_x), std::fabs(truth.box.max_x)), 100);
  EXPECT_LT(std::fmax(std::fabs(truth.box.min_y), std::fabs(truth.box.max_y)), 100);
  EXPECT_NEAR(std::stod(lo[1]), truth.box.min_x, 1e-4);
  EXPECT_NEAR(std::stod(lo[2]), truth.box.min_y, 1e-4);
  EXPECT_EQ(std::stod(lo[3]), 0.0);
  EXPECT_NEAR(std::stod(hi[1]), truth.box.max_x, 1e-4);
  EXPECT_NEAR(std::stod(hi[2]), truth.box.max_y, 1e-4);
  EXPECT_EQ(std::stod(hi[3]), 0.0);

  // The titler brings the fonts back to the display tolerance afterwards.
  for (letter* l : letters)
    for (font* f : fonts) unadapt_character(f->outline_font, l->character_code, display_tolerance);
  send_message(&b->base.base.header, kMsgDestroy);
  // The attributes go after the block, since its letters were created with them.
  for (text_attribute* a : attributes) send_message(&a->header, kMsgDestroy);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orvane
