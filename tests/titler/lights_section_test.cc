/*
 * Checks the reader and writer of the lights section against a second implementation, a Python
 * script run as a child process. Both sides meet in the file "section" of a temporary folder, and
 * the values held in the global the_lights are turned into text by dump, line for line as the
 * script prints them, so one string comparison covers values, key lists and byte count. The first
 * two tests go one way each, ours to Python and Python to ours. The last two feed the reader files
 * that end early or hold a negative count, and check that it answers 0 without applying the
 * values.
 */
#include "titler/tools/lights_section.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/golden_files.h"
#include "support/outside_run.h"
#include "support/temp_folder.h"
#include "titler/lights_fixture.h"
#include "titler/tools/light_keys.h"

namespace orvane {
namespace {

using lights_test::calls;

const std::string kPython = ORVANE_SOURCE_DIR "/tests/titler/support/lights_section.py";

// Nine significant digits tell any two floats apart, so equal text means equal values. The price
// is that 0.45f shows as 0.449999988, the form the expected strings must use.
std::string g(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

// What the section carries, as the outside reader prints it.
std::string dump(lights_section_kind kind, long bytes) {
  const current_lights& c = the_lights.current;
  const light_state& s = the_lights.state;
  std::string out;
  for (int i = 0; i < 4; ++i) {
    out += "light " + std::to_string(i) + " " + g(c.colour[i][0]) + " " + g(c.colour[i][1]) + " " + g(c.colour[i][2]);
    out += (kind == kLightsKeyed ? " " + g(c.angle[i]) : "") + "\n";
  }
  out += "ambient " + g(c.ambient[0]) + " " + g(c.ambient[1]) + " " + g(c.ambient[2]) + "\n";
  if (kind == kLightsKeyed) {
    out += "shadow " + g(s.soft_shadow_size) + " " + g(s.soft_shadow_intensity) + "\n";
    const char* names[5] = {"0", "1", "2", "3", "ambient"};
    const light_keyframe* heads[5] = {s.light_keys[0], s.light_keys[1], s.light_keys[2], s.light_keys[3],
                                      s.ambient_keys};
    // The count is printed before the keys but known only after the walk, so the key lines gather
    // in a string of their own first. The lists come in file order, lights 0 to 3 and then
    // ambient, and an empty one still gives its "list" line with 0.
    for (int i = 0; i < 5; ++i) {
      std::string keys;
      int n = 0;
      for (const light_keyframe* k = heads[i]; k; k = k->next, ++n)
        keys += "key " + g(k->red) + " " + g(k->green) + " " + g(k->blue) + " " + g(k->angle) + " " +
                std::to_string(k->cell) + "\n";
      out += std::string("list ") + names[i] + " " + std::to_string(n) + "\n" + keys;
    }
    std::string keys;
    int n = 0;
    for (const shadow_keyframe* k = s.shadow_keys; k; k = k->next, ++n)
      keys += "skey " + g(k->size) + " " + g(k->intensity) + " " + std::to_string(k->cell) + "\n";
    out += "list shadow " + std::to_string(n) + "\n" + keys;
  }
  // The length is part of the text, so a reader that takes the right values but stops at the wrong
  // place also fails the comparison.
  return out + "bytes " + std::to_string(bytes) + "\n";
}

class LightsSection : public lights_test::Lights {
 protected:
  std::string dir;
  void SetUp() override {
    Lights::SetUp();
    dir = orvane::support::make_temp_folder("orvane-lights");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    // rmdir removes only an empty folder, so both files must go first. Removing one that a test
    // did not create does no harm.
    for (const char* f : {"/section", "/out.txt"}) std::remove((dir + f).c_str());
    rmdir(dir.c_str());
    Lights::TearDown();
  }
  // The Python side's standard output, or "exit N".
  std::string python(const std::vector<std::string>& words) {
    std::vector<std::string> args = {outside::find_program("python3"), kPython};
    args.insert(args.end(), words.begin(), words.end());
    const std::string out = dir + "/out.txt";
    const pid_t pid = outside::spawn(args, out.c_str());
    // If the spawn fails, this -1 stays and does not count as a normal exit, so the answer is an
    // "exit" text, which no dump can equal since those begin with "light".
    int status = -1;
    if (pid > 0) waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "exit " + std::to_string(WEXITSTATUS(status));
    return golden::slurp(out);
  }
  // Reads the section file as ours; answers the result and the bytes used.
  int read_ours(lights_section_kind kind, long* used) {
    std::FILE* f = std::fopen((dir + "/section").c_str(), "rb");
    // -1 keeps a file that will not open apart from the reader's own refusal, 0. The byte count is
    // not set on this path, so callers start it at 0.
    if (!f) return -1;
    const int r = read_lights_section(f, kind);
    *used = std::ftell(f);
    std::fclose(f);
    return r;
  }
};

TEST_F(LightsSection, TheOutsideReaderReadsWhatWeWrite) {
  ASSERT_FALSE(outside::find_program("python3").empty());
  the_lights.current.colour[1][2] = 0.3f;
  the_lights.current.angle[2] = -1.1f;
  the_lights.state.soft_shadow_size = 12;
  the_lights.state.soft_shadow_intensity = 0.2f;
  // One key out of order, as a file may leave it; the ambient key's angle
  // must be written as 0 whatever the state's angles are.
  load_light(0, {{40, 0.9f, 2.5f}, {10, 0.1f, -0.5f}});
  load_light(3, {{7, 0.6f, 1.0f}});
  // With light 0 deselected and ambient selected, the call below adds one ambient key and leaves
  // light 0 at its two loaded keys.
  the_lights.state.light_selected[0] = 0;
  the_lights.state.ambient_selected = 1;
  the_lights.state.angle[0] = 3;
  the_lights.state.ambient[1] = 0.45f;
  // The cell that the new ambient key takes, seen again as the final 15 in the string searched for
  // at the end.
  calls.cell = 15;
  add_light_keyframes();
  load_shadow(3, 4.5f, 0.5f);
  load_shadow(90, 1, 2);

  for (const char* version : {"1.3", "2.3"}) {
    SCOPED_TRACE(version);
    const lights_section_kind kind = std::string(version) == "1.3" ? kLightsColoursOnly : kLightsKeyed;
    std::FILE* f = std::fopen((dir + "/section").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(write_lights_section(f, kind), 1);
    const long bytes = std::ftell(f);
    std::fclose(f);
    // Keyed: 168 bytes of values, five counts of 4, four keys of 40 (two for light 0, one each for
    // light 3 and ambient), the shadow count of 4 and two shadow keys of 24, 400 in all. Colours
    // only is a fixed 120.
    EXPECT_EQ(bytes, kind == kLightsKeyed ? 168 + 5 * 4 + 40 * 4 + 4 + 24 * 2 : 120);
    EXPECT_EQ(python({"read", version, dir + "/section"}), dump(kind, bytes));
  }
  EXPECT_NE(dump(kLightsKeyed, 0).find("list ambient 1\nkey 0 0.449999988 0 0 15\n"), std::string::npos);
}

TEST_F(LightsSection, WeReadEveryVersionTheOutsideWriterWrites) {
  for (const char* version : {"1.02", "1.3", "1.5", "2.0.1", "2.3"}) {
    SCOPED_TRACE(version);
    lights_forget();
    calls = {};
    // The third character decides among the 1.x versions: '0' in 1.02 and '3' in 1.3 mean colours
    // only, while '5' in 1.5 joins the 2.x versions as keyed.
    const lights_section_kind kind =
        version[0] == '1' && version[2] != '5' ? kLightsColoursOnly : kLightsKeyed;
    load_light(2, {{99, 0.5f, 0}});  // a key the new versions clear, the old keep
    const std::string expected = python({"write", version, dir + "/section"});
    long used = 0;
    ASSERT_EQ(read_ours(kind, &used), 1);
    EXPECT_EQ(dump(kind, used), expected);
    // A colours-only section holds no key lists, so the key loaded at cell 99 must outlive the
    // read. A keyed one replaces the list, even when the new list is empty.
    EXPECT_EQ(the_lights.state.light_keys[2] != nullptr && the_lights.state.light_keys[2]->cell == 99,
              kind == kLightsColoursOnly);
    EXPECT_EQ(calls.soft_shadow_calls, kind == kLightsKeyed ? 1 : 0);
  }
}

// Where a file ends early; none of its values may be applied.
struct cut_case {
  const char* version;
  int bytes;
  int lights_loaded;  // light lists holding keys afterwards
};

// A cut at 171 falls inside light 0's count, and at 212 just after its first key (172 + 40), so
// one list is filled. At 253 light 1's count is cut, and at 456 one shadow key is in, with lights
// 0, 2 and 3 filled.
TEST_F(LightsSection, ACutShortSectionAppliesNoValues) {
  // The 2.3 example: 168 bytes of values, then lists of 2, 0, 1, 2 and 1
  // light keys (ending at 432) and 2 shadow keys (480 bytes in all).
  const cut_case cases[] = {
      {"2.3", 0, 0},   {"2.3", 100, 0}, {"2.3", 167, 0}, {"2.3", 171, 0},  {"2.3", 212, 1},
      {"2.3", 253, 1}, {"2.3", 456, 3}, {"2.3", 479, 3}, {"1.02", 119, 0}, {"1.3", 48, 0},
  };
  std::string written[2];  // the Python side's 2.3 and 1.3 examples (1.02 is laid out as 1.3)
  // rfind from position 0 can match only at the very start, so this asks whether the output begins
  // with "light" and not with "exit".
  ASSERT_NE(python({"write", "2.3", dir + "/section"}).rfind("light", 0), std::string::npos);
  // Kept in memory because the next write goes to the same file.
  written[0] = golden::slurp(dir + "/section");
  ASSERT_NE(python({"write", "1.3", dir + "/section"}).rfind("light", 0), std::string::npos);
  written[1] = golden::slurp(dir + "/section");
  ASSERT_EQ(written[0].size(), 480u);
  for (const cut_case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " cut at " + std::to_string(c.bytes));
    lights_forget();
    calls = {};
    const current_lights before = the_lights.current;
    const float size = the_lights.state.soft_shadow_size;
    const lights_section_kind kind = c.version[0] == '2' ? kLightsKeyed : kLightsColoursOnly;
    golden::spit(dir + "/section", written[kind == kLightsKeyed ? 0 : 1].substr(0, c.bytes));
    long used = 0;
    EXPECT_EQ(read_ours(kind, &used), 0);
    EXPECT_EQ(std::memcmp(&the_lights.current, &before, sizeof before), 0);
    EXPECT_EQ(the_lights.state.soft_shadow_size, size);
    EXPECT_EQ(calls.soft_shadow_calls, 0);
    EXPECT_EQ(calls.letter_light_reads, 0);
    int loaded = 0;
    // Counts lists that hold something, not keys: light 0 adds 1 whether one or both of its keys
    // were read.
    for (const light_keyframe* head : the_lights.state.light_keys) loaded += head != nullptr;
    EXPECT_EQ(loaded, c.lights_loaded) << "keys read before the end stay";
  }
}

TEST_F(LightsSection, ANegativeKeyCountIsRefused) {
  std::FILE* f = std::fopen((dir + "/section").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(write_lights_section(f, kLightsKeyed), 1);
  std::fclose(f);
  std::string bytes = golden::slurp(dir + "/section");
  // Light 0's list is empty, so its four count bytes at 168, right after the values, are zero. The
  // count is stored high byte first, and setting that byte gives 0xff000000.
  bytes[168] = '\xff';  // light 0's count: -16777216
  golden::spit(dir + "/section", bytes);
  long used = 0;
  EXPECT_EQ(read_ours(kLightsKeyed, &used), 0);
  EXPECT_EQ(calls.soft_shadow_calls, 0);
}

}  // namespace
}  // namespace orvane
