// What the title reader takes from a file: every field within its range,
// every section ending where its counts say, and whatever loads saving into
// a file that loads again to the same title. The fixtures of every version
// come from the outside script; the reproducers are the fuzz entry's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "database/old_title_fixtures.h"
#include "database/title_file.h"
#include "database/title_parse.h"
#include "output_format/output_resolution.h"
#include "support/temp_folder.h"
#include "titler/editor/external_input.h"
#include "titler/editor/title_commands.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_services.h"
#include "titler/playback_check.h"
#include "widgets/api/widget_api.h"

namespace title_checks_test {
namespace {

using namespace orvane;
using old_title_fixtures::bytes_of;
using old_title_fixtures::fixture;
using old_title_fixtures::fixtures;
namespace fs = std::filesystem;

const std::string kReproducers = ORVANE_SOURCE_DIR "/tests/fuzz/reproducers/database_tle/";
const char* const kVersionFixtures[] = {"title-1.0.tle", "title-1.02.tle",  "title-1.3.tle",
                                        "title-1.5.tle", "title-2.0.1.tle", "title-2.3.tle"};

using bytes = std::vector<uint8_t>;

struct parse_result {
  bool loaded = false;
  std::string why;
  tle_title title;
};

parse_result parse(const bytes& file) {
  parse_result r;
  if (file.size() < kTleHeaderSize) {
    r.why = "no header";
    return r;
  }
  const int v = tle_match_header(file.data(), kTleHeaderSize);
  if (v < 0) {
    r.why = "no version";
    return r;
  }
  // The body in a buffer of its own size, for the sanitizer to see past it.
  const bytes body(file.begin() + kTleHeaderSize, file.end());
  r.loaded = tle_parse(body.data(), body.size(), static_cast<tle_version>(v), &r.title, &r.why) == 0;
  return r;
}

int32_t i32_in(const bytes& b, size_t at) {
  return static_cast<int32_t>(uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 |
                              b[at + 3]);
}
void put_i32(bytes& b, size_t at, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(u >> (24 - 8 * i));
}
void put_i16(bytes& b, size_t at, int v) {
  b[at] = static_cast<uint8_t>(static_cast<unsigned>(v) >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
void put_f64(bytes& b, size_t at, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(u >> (56 - 8 * i));
}
void put_f32(bytes& b, size_t at, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  put_i32(b, at, static_cast<int32_t>(u));
}

// A section's place in the file (not the body).
size_t section_at(const tle_title& t, const char* name) {
  for (const tle_section& s : t.sections)
    if (std::strcmp(s.name, name) == 0) return kTleHeaderSize + s.span.offset;
  ADD_FAILURE() << "no section " << name;
  return 0;
}
const char* section_holding(const tle_title& t, size_t file_offset) {
  for (const tle_section& s : t.sections)
    if (file_offset >= kTleHeaderSize + s.span.offset && file_offset < kTleHeaderSize + s.span.offset + s.span.size)
      return s.name;
  return "";
}

testing::AssertionResult fixture_parsed(const char* name, bytes* file, tle_title* t) {
  if (fixtures().status != 0) return testing::AssertionFailure() << "the fixture script failed: " << fixtures().said;
  *file = bytes_of(fixture(name));
  parse_result r = parse(*file);
  if (!r.loaded) return testing::AssertionFailure() << name << " refused: " << r.why;
  *t = std::move(r.title);
  return testing::AssertionSuccess();
}

// Where the fixture's records stand: one block of one line of two letters,
// then its motion key (the script's layout).
size_t first_block(const tle_title& t) { return section_at(t, "text blocks") + 4; }
size_t first_motion_key(const tle_title& t) {
  const bool old = t.version <= kTle13;
  return first_block(t) + 232 + (old ? 312 : 336) + 232 + 16 + 2 * (232 + 168);
}
size_t master_key(const tle_title& t, int i) {
  return section_at(t, "time line") + 24 + static_cast<size_t>(i) * (t.version <= kTle13 ? 208 : 216);
}
size_t target_field(const tle_title& t, size_t at_in_23) {
  // 1.5 has neither the feedback nor the padding before it.
  return section_at(t, "target") + (t.version == kTle15 && at_in_23 >= 24 ? at_in_23 - 12 : at_in_23);
}

struct out_of_range_case {
  const char* what;
  const char* file;
  std::function<void(bytes&, const tle_title&)> spoil;
  const char* section;
  const char* field;
};

TEST(TitleRanges, AFieldOutOfItsRangeIsRefusedNamingSectionAndField) {
  const out_of_range_case cases[] = {
      {"a path's open switch of 2^31-1", "title-1.5.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, first_block(t) + 232 + 320, INT32_MAX); }, "text blocks",
       "a motion path's open switch 2147483647"},
      {"a master key's index past the keys", "title-1.3.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, master_key(t, 1), INT32_MAX); }, "time line",
       "a master key's index 2147483647 outside 1 .. 2"},
      {"the first master key's index past the keys", "title-1.0.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, master_key(t, 0), INT32_MAX); }, "time line",
       "a master key's index"},
      {"the current master key past the keys", "title-2.3.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, section_at(t, "time line"), 3); }, "time line",
       "the current master key's index 3 outside -1 .. 2"},
      {"master keys at one cell", "title-2.0.1.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, master_key(t, 1) + 4, 0); }, "time line",
       "master keys out of cell order"},
      {"a print resolution's integer other than its float's", "title-2.0.1.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, target_field(t, 3532), INT32_MAX); }, "target",
       "the print resolution's integer 2147483647 is not its float 72 truncated"},
      {"a motion key at a cell before the time line", "title-2.3.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, first_motion_key(t) + 4, INT32_MIN); }, "text blocks",
       "a motion key's cell -2147483648 outside 0 .. 2147483647"},
      {"an old motion key at a negative cell", "title-1.02.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, first_motion_key(t) + 4, -1); }, "text blocks",
       "a motion key's cell -1"},
      {"a motion key's speed that is no number", "title-2.3.tle",
       [](bytes& b, const tle_title& t) { put_f32(b, first_motion_key(t) + 32, NAN); }, "text blocks",
       "a motion key's speed that is no number"},
      {"a colour no drawing converts", "title-1.0.tle",
       [](bytes& b, const tle_title& t) { put_f64(b, section_at(t, "background") + 8, -3.16e27); }, "background",
       "a number beyond 1000000 in the background colour"},
      {"a letter's position far out", "title-1.5.tle",
       [](bytes& b, const tle_title& t) { put_f64(b, first_block(t) + 232 + 336 + 232 + 16, 1e30); },
       "text blocks", "a number beyond 1000000 in a letter"},
      {"a character code past a byte", "title-2.3.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, first_block(t) + 232 + 336 + 248 + 232, 300); }, "text blocks",
       "a character code 300 outside 0 .. 255"},
      {"a justification of none", "title-1.3.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, first_block(t) + 232 + 256, 3); }, "text blocks",
       "a justification 3"},
      {"a surface mode past the modes", "title-2.3.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, first_block(t) + 232 + 328, 9); }, "text blocks",
       "a block's surface mode 9 outside -1 .. 2"},
      {"an orientation mode past the menu", "title-2.3.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, first_block(t) + 232 + 316, 16); }, "text blocks",
       "a motion path orientation mode 16"},
      {"a bevel switch of 2", "title-2.3.tle",
       [](bytes& b, const tle_title& t) { put_i16(b, section_at(t, "attributes") + 4 + 264 + 4968, 2); },
       "attributes", "a bevel switch 2 outside 0, 1 and 255"},
      {"a point size of 0", "title-1.02.tle",
       [](bytes& b, const tle_title& t) { put_f64(b, section_at(t, "attributes") + 4, 0); }, "attributes",
       "a point size 0 not above 0"},
      {"a camera type past 16 bits", "title-2.3.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, section_at(t, "camera") + 232 + 56, 40000); }, "camera",
       "a camera type 40000"},
      {"camera keys out of order is none here, a camera key before cell 0", "title-2.3.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, section_at(t, "camera") + 232 + 576 + 4 + 4, -7); }, "camera",
       "a camera key's cell -7"},
      {"a recorder model past the four", "title-2.3.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, target_field(t, 4204), 4); }, "target",
       "the recorder model 4 outside 0 .. 3"},
      {"a padding code past the six", "title-1.5.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, target_field(t, 3548), 6); }, "target",
       "the padding code 6 outside 0 .. 5"},
      {"a feedback over 1", "title-2.3.tle",
       [](bytes& b, const tle_title& t) { put_f64(b, target_field(t, 16), 2); }, "target", "the feedback 2"},
      {"a window wider than an image holds", "title-1.3.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, section_at(t, "target") + 8, 70000); }, "target",
       "the window width 70000 outside 0 .. 32767"},
      {"a page mode switch of 7", "title-1.02.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, section_at(t, "page mode"), 7); }, "page mode",
       "the page mode switch 7"},
      {"a moves-mode switch of 2", "title-2.3.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, section_at(t, "moves-mode positions"), 2); },
       "moves-mode positions", "the moves-mode positions' switch 2"},
      {"a light key before cell 0", "title-2.3.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, section_at(t, "lights") + 21 * 8 + 4 + 32, -1); }, "lights",
       "a light key's cell -1"},
      {"a roll duration that is no number", "title-2.3.tle",
       [](bytes& b, const tle_title& t) { put_f32(b, section_at(t, "roll and crawl") + 4 + 16, INFINITY); },
       "roll and crawl", "the roll duration that is no number"},
      {"a motion-path switch of 9", "title-1.5.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, section_at(t, "motion paths"), 9); }, "motion paths",
       "the motion-path switch 9"},
      {"a rotation step past a turn", "title-2.3.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, section_at(t, "snap settings") + 10, 400); }, "snap settings",
       "the rotation step 400 outside 0 .. 360"},
      {"a warp key before cell 0", "title-2.3.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, section_at(t, "warp mesh") + 4 + 320 + 4 + 320, -1); },
       "warp mesh", "a warp key's cell -1"},
      {"a 1.0 output resolution past an image", "title-1.0.tle",
       [](bytes& b, const tle_title& t) { put_i32(b, section_at(t, "output resolution"), -5); }, "output resolution",
       "the output width -5"},
  };
  for (const out_of_range_case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.what);
    bytes file;
    tle_title t;
    ASSERT_TRUE(fixture_parsed(c.file, &file, &t));
    c.spoil(file, t);
    const parse_result r = parse(file);
    ASSERT_FALSE(r.loaded);
    EXPECT_EQ(r.why.rfind(std::string(c.section) + " (", 0), 0u) << r.why;
    EXPECT_NE(r.why.find(c.field), std::string::npos) << r.why;
  }
}

// A kind of target no program renders to was kept as it stood: the window
// stands in, at the output size of the moment, and the load says so once.
TEST(TitleRanges, AnUnknownTargetKindLoadsAsTheWindowAndSaysSoOnce) {
  const struct {
    const char* file;
    int32_t kind;
  } cases[] = {{"title-1.3.tle", INT32_MAX}, {"title-1.02.tle", 5}, {"title-1.5.tle", 3}, {"title-2.3.tle", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " kind " + std::to_string(c.kind));
    bytes file;
    tle_title t;
    ASSERT_TRUE(fixture_parsed(c.file, &file, &t));
    put_i32(file, section_at(t, "target"), c.kind);
    const parse_result r = parse(file);
    ASSERT_TRUE(r.loaded) << r.why;
    EXPECT_EQ(r.title.target.kind, 0);
    EXPECT_TRUE(r.title.target_kind_repaired);
    int said = 0;
    for (const std::string& m : r.title.messages) said += m.find("unknown kind") != std::string::npos;
    EXPECT_EQ(said, 1);
  }
}

// A count one off leaves bytes over or reads into what follows: the file is
// refused, naming the count's section, or the next one with the count's as
// the other cause. Bytes after the last section are refused too.
TEST(TitleAlignment, EveryCountOneOffIsRefusedNamingItsSection) {
  for (const char* name : kVersionFixtures) {
    SCOPED_TRACE(name);
    bytes file;
    tle_title t;
    ASSERT_TRUE(fixture_parsed(name, &file, &t));
    ASSERT_GE(t.counts.size(), 5u);
    for (size_t body_at : t.counts) {
      const size_t at = kTleHeaderSize + body_at;
      const std::string section = section_holding(t, at);
      for (int delta : {-1, 1}) {
        SCOPED_TRACE("the count at " + std::to_string(at) + " in " + section + ", " + std::to_string(delta));
        bytes spoilt = file;
        put_i32(spoilt, at, i32_in(file, at) + delta);
        const parse_result r = parse(spoilt);
        ASSERT_FALSE(r.loaded);
        const bool named = r.why.rfind(section + " (", 0) == 0 ||
                           r.why.find("or the " + section + " section does not end") != std::string::npos;
        EXPECT_TRUE(named) << r.why;
      }
    }
    bytes longer = file;
    longer.insert(longer.end(), 8, 0);
    const parse_result r = parse(longer);
    ASSERT_FALSE(r.loaded);
    EXPECT_EQ(r.why.rfind(std::string(t.sections.back().name) + " (8 bytes after its end", 0), 0u) << r.why;
  }
}


namespace editor {

using namespace orvane;

// Questions are answered no but the clear's: no program a file names runs.
int only_clearing(const char* question) {
  return question && std::strstr(question, "Delete the database?") ? 255 : 0;
}

// The editor started with the title files, its clear database in a
// temporary folder of the test's own.
class TitleLoads : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(fixtures().status, 0) << fixtures().said;
    const char* old = std::getenv("ORVANE_TEMP_DIR");
    had_temp = old != nullptr;
    if (old) saved_temp = old;
    temp = orvane::support::make_temp_folder("orvane-tle-checks");
    ASSERT_FALSE(temp.empty());
    setenv("ORVANE_TEMP_DIR", temp.c_str(), 1);
    previous = install_titler_file_services({});
    install_titler_file_services(previous);
    title_files::install_title_files();
    installed = true;
    ASSERT_EQ(playback_check::start_fresh(), 0);
    ASSERT_NE(the_titler, nullptr);
    setQuibBatchMode();
    widgets_before = current_widget_services();
    widget_services w = widgets_before;
    w.ask_yes_no = only_clearing;
    install_widget_services(w);
    upref_get_output_res(&start_size[0], &start_size[1]);
  }
  void TearDown() override {
    install_widget_services(widgets_before);
    if (installed) install_titler_file_services(previous);
    if (had_temp) setenv("ORVANE_TEMP_DIR", saved_temp.c_str(), 1);
    else unsetenv("ORVANE_TEMP_DIR");
    if (!temp.empty()) fs::remove_all(temp);
  }
  // Loads the bytes as a file of the name; what the load said in *said.
  int load(const std::string& name, const std::string& data, std::string* said) {
    const std::string path = temp + "/" + name;
    {
      std::ofstream out(path + ".tle", std::ios::binary);
      out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    testing::internal::CaptureStderr();
    const int r = title_files::titler_load_dbase(the_titler, path.c_str());
    *said = testing::internal::GetCapturedStderr();
    return r;
  }
  // Back to an empty title: the clear, and what a clear keeps (the external
  // characters' table, the output size a title's target set).
  void clear() {
    int w = 0, h = 0;
    upref_get_output_res(&w, &h);
    if (w != start_size[0] || h != start_size[1]) upref_set_output_res(start_size[0], start_size[1]);
    testing::internal::CaptureStderr();
    titler_clear(the_titler);
    testing::internal::GetCapturedStderr();
    external_input_forget();
  }
  std::string title_now() { return title_files::titler_dbase_bytes(the_titler, false); }

  // The loaded title saved, the save loaded into an empty title and saved
  // again: the same bytes, but for what the readers make afresh from the
  // title rather than take from the file (blanked in both). Leaves the title
  // empty.
  testing::AssertionResult reopens_the_same(tle_version from) {
    std::string first = title_now();
    clear();
    std::string said;
    if (load("saved", first, &said) != 1) return testing::AssertionFailure() << "its save is refused: " << said;
    std::string again = title_now();
    clear();
    blank_remade(&first, from);
    blank_remade(&again, from);
    if (first == again) return testing::AssertionSuccess();
    size_t at = 0;
    while (at < first.size() && at < again.size() && first[at] == again[at]) ++at;
    const parse_result p = parse(bytes(first.begin(), first.end()));
    return testing::AssertionFailure() << "the reopened title differs from byte " << at << " on, in the "
                                       << section_holding(p.title, at) << " section";
  }

  // What a load makes afresh: the camera's object record beyond its position
  // (from the camera), and from the old layouts, which keep their letters'
  // placing and their keys' ease rates as they stand and a 1.0 file's output
  // size outside any target, what the current readers compute again: the
  // letters' scale and matrix, the motion keys' ease rates and the camera's
  // matrices.
  static void blank_remade(std::string* saved, tle_version from) {
    const parse_result p = parse(bytes(saved->begin(), saved->end()));
    if (!p.loaded) return;
    auto blank = [&](size_t at, size_t n) { std::memset(&(*saved)[at], 0, n); };
    const size_t camera = section_at(p.title, "camera");
    blank(camera + 24, 200);
    if (from == kTle10) blank(camera + 232 + 64, 512);
    if (from > kTle13) return;
    size_t at = section_at(p.title, "text blocks") + 4;
    for (const tle_block& b : p.title.blocks) {
      at += 232 + 336;
      for (const tle_line& l : b.lines) {
        at += 232 + 16;
        for (size_t k = 0; k < l.letters.size(); ++k, at += 232 + 168) {
          blank(at + 24, 24);
          blank(at + 96, 128);
        }
      }
      for (size_t k = 0; k < b.motion.size(); ++k, at += 352) blank(at + 16, 16);
      at += 7528 * b.styles.size();
    }
  }

  std::string temp, saved_temp;
  bool had_temp = false, installed = false;
  titler_file_services previous{};
  widget_services widgets_before{};
  int start_size[2] = {0, 0};
};

std::string text_of(const bytes& b) { return std::string(b.begin(), b.end()); }

// Every reproducer the fuzz entry keeps: refused naming its section, or,
// where the layout gives a repair, loaded repaired, said once, and saved into
// a file that reopens to the same title. (The repair of a target of no known
// kind keeps the output size.)
TEST_F(TitleLoads, EachReproducerIsRefusedNamingItsSectionOrLoadsRepairedAndReopens) {
  const struct {
    const char* file;
    const char* section;  // null: loads
    const char* said;     // what the refusal or the repair says
  } cases[] = {
      {"count-demo-0313.tle", "time line", "the current master key's index 5 outside -1 .. 0"},
      {"count-demo-0313.saved-by-orvane.tle", "camera", "the camera window's width 0 not above 0"},
      {"splice-demo-0662.tle", "target", "or the camera section does not end where its counts say"},
      {"int-demo-0586.tle", "text blocks", "a motion key's cell -2147483648"},
      {"letter_display_min.tle", "attributes", "a number beyond 1000000 in an attribute"},
      {"count-demo-0358.tle", "target", "the print resolution's integer 2147483647 is not its float 150 truncated"},
      {"int-title-1.3-1461.tle", nullptr, "unknown kind (2147483647); the window is the target instead"},
      {"background-colour-beyond-an-int.tle", "background", "a number beyond 1000000"},
      {"camera-keys-a-whole-int-apart.tle", "time line", "in a master key"},
  };
  size_t seen = 0;
  for (const auto& entry : fs::directory_iterator(kReproducers)) seen += entry.path().extension() == ".tle";
  EXPECT_EQ(seen, std::size(cases)) << "a reproducer without its case";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const bytes file = bytes_of(kReproducers + c.file);
    ASSERT_FALSE(file.empty());
    const std::string before = title_now();
    int size[2] = {0, 0};
    upref_get_output_res(&size[0], &size[1]);
    std::string said;
    const int r = load("reproducer", text_of(file), &said);
    if (c.section) {
      EXPECT_EQ(r, 0);
      EXPECT_NE(said.find(std::string("the ") + c.section + " ("), std::string::npos) << said;
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      EXPECT_TRUE(title_now() == before);
      continue;
    }
    ASSERT_EQ(r, 1) << said;
    int now[2] = {0, 0};
    upref_get_output_res(&now[0], &now[1]);
    EXPECT_EQ(now[0], size[0]);
    EXPECT_EQ(now[1], size[1]);
    if (c.said) {
      size_t times = 0;
      for (size_t at = said.find(c.said); at != std::string::npos; at = said.find(c.said, at + 1)) ++times;
      EXPECT_EQ(times, 1u) << said;
    }
    EXPECT_TRUE(reopens_the_same(kTle13));
  }
}

// The mutants of a file: bit flips, cuts, counts set to 0, 1, -1, 2^31 and
// one off, record integers set to extremes, sections dropped, doubled and
// swapped with the next.
struct mutant {
  std::string what;
  bytes data;
};

std::vector<mutant> mutants_of(const bytes& file, const tle_title& t, std::mt19937& random, size_t sampled) {
  std::vector<mutant> out;
  const size_t body = file.size() - kTleHeaderSize;
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  for (size_t c : t.counts) {
    const size_t at = kTleHeaderSize + c;
    const int32_t n = i32_in(file, at);
    for (int32_t v : {0, 1, -1, INT32_MIN, n + 1, n - 1}) {
      mutant m{"count at " + std::to_string(at) + " set to " + std::to_string(v), file};
      put_i32(m.data, at, v);
      out.push_back(std::move(m));
    }
  }
  const std::vector<tle_section>& s = t.sections;
  auto cut = [&](size_t i) { return file.begin() + static_cast<long>(kTleHeaderSize + s[i].span.offset); };
  auto end = [&](size_t i) { return cut(i) + static_cast<long>(s[i].span.size); };
  for (size_t i = 0; i < s.size(); ++i) {
    mutant dropped{std::string("the ") + s[i].name + " section dropped", bytes(file.begin(), cut(i))};
    dropped.data.insert(dropped.data.end(), end(i), file.end());
    out.push_back(std::move(dropped));
    mutant doubled{std::string("the ") + s[i].name + " section doubled", bytes(file.begin(), end(i))};
    doubled.data.insert(doubled.data.end(), cut(i), file.end());
    out.push_back(std::move(doubled));
    if (i + 1 < s.size()) {
      mutant swapped{std::string("the ") + s[i].name + " section swapped with the next", bytes(file.begin(), cut(i))};
      swapped.data.insert(swapped.data.end(), cut(i + 1), end(i + 1));
      swapped.data.insert(swapped.data.end(), cut(i), end(i));
      swapped.data.insert(swapped.data.end(), end(i + 1), file.end());
      out.push_back(std::move(swapped));
    }
  }
  for (size_t k = 0; k < sampled; ++k) {
    const size_t at = kTleHeaderSize + pick(body);
    const int bit = static_cast<int>(pick(8));
    mutant m{"bit " + std::to_string(bit) + " of byte " + std::to_string(at) + " flipped", file};
    m.data[at] ^= static_cast<uint8_t>(1u << bit);
    out.push_back(std::move(m));
  }
  for (size_t k = 0; k < sampled / 4; ++k) {
    const size_t n = kTleHeaderSize + pick(body);
    out.push_back({"cut at " + std::to_string(n), bytes(file.begin(), file.begin() + static_cast<long>(n))});
  }
  for (size_t k = 0; k < sampled; ++k) {
    const size_t at = kTleHeaderSize + 4 * pick(body / 4);
    const int32_t extremes[] = {INT32_MIN, INT32_MAX, -1, 0, INT16_MAX, INT16_MIN};
    const int32_t v = extremes[pick(std::size(extremes))];
    mutant m{"the integer at " + std::to_string(at) + " set to " + std::to_string(v), file};
    put_i32(m.data, at, v);
    out.push_back(std::move(m));
  }
  return out;
}

uint32_t test_seed() {
  const char* s = std::getenv("ORVANE_TEST_SEED");
  return s && *s ? static_cast<uint32_t>(std::strtoul(s, nullptr, 10)) : 70u;
}

// Whatever loads saves into a file that loads again to the same title: every
// mutant of the fixture of each version that the reader takes is loaded into
// the editor, saved, reopened and saved again. The counts and sections are
// mutated each way; bit flips, cuts and record integers are a sample of the
// seed (ORVANE_TEST_SEED, else 70).
TEST_F(TitleLoads, EveryMutantThatLoadsSavesIntoAFileThatLoadsAgainToTheSameTitle) {
  const uint32_t seed = test_seed();
  RecordProperty("seed", static_cast<int>(seed));
  std::mt19937 random(seed);
  clear();
  size_t loaded = 0, refused = 0;
  for (const char* name : kVersionFixtures) {
    bytes file;
    tle_title t;
    ASSERT_TRUE(fixture_parsed(name, &file, &t));
    for (const mutant& m : mutants_of(file, t, random, 16)) {
      SCOPED_TRACE(std::string(name) + ", seed " + std::to_string(seed) + ": " + m.what);
      const parse_result p = parse(m.data);
      if (!p.loaded) {
        // The load is the parse and nothing more: the cheap half of the
        // mutants stops here.
        EXPECT_FALSE(p.why.empty());
        ++refused;
        continue;
      }
      std::string said;
      ASSERT_EQ(load("mutant", text_of(m.data), &said), 1) << said;
      ++loaded;
      ASSERT_TRUE(reopens_the_same(t.version));
    }
  }
  EXPECT_GT(loaded, 0u);
  EXPECT_GT(refused, 0u);
  std::printf("seed %u: %zu mutants loaded, saved and reopened, %zu refused\n", seed, loaded, refused);
}

}  // namespace editor

}  // namespace
}  // namespace title_checks_test

namespace title_checks_test {
namespace {

// The program's table of the records' bytes is the outside codec's.
TEST(TitleLayout, TheTableOfRecordsIsTheOutsideCodecs) {
  const std::string out = orvane::support::make_temp_file("orvane-tle-layout");
  ASSERT_FALSE(out.empty());
  const pid_t pid =
      outside::spawn({ORVANE_PYTHON, ORVANE_SOURCE_DIR "/tests/database/outside/tle_layout_table.py"}, out.c_str());
  int status = -1;
  ASSERT_GT(pid, 0);
  waitpid(pid, &status, 0);
  std::ifstream in(out);
  const std::string codec((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(out.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << codec;
  std::string ours;
  for (size_t i = 0; i < orvane::tle_layout_rows; ++i) {
    const orvane::tle_field& f = orvane::tle_layout[i];
    ours += f.record;
    if (!f.field) {
      ours += "|" + std::to_string(f.offset) + "\n";
      continue;
    }
    ours += std::string("|") + f.field + "|" + std::to_string(f.offset) + "|" + f.type + "|" +
            (f.type == 'r' ? std::string(f.part) : std::to_string(f.count)) + "\n";
  }
  EXPECT_EQ(ours, codec);
}

}  // namespace
}  // namespace title_checks_test
