/*
 * Plain text is taken through the titler and back. Bytes are written to a folder made for the
 * test, a tool is pointed at them, the command runs on the one started titler, and the result is
 * read either as exported bytes or by walking the block's lines and letters. The commands take
 * their path from the tool's state, so the tool has to be set before each call. Messages and
 * questions are caught on standard error, and the batch mode in force decides how a question is
 * answered. That mode and the paste buffer outlive a test, so teardown resets both.
 */
#include "titler/editor/title_commands.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/demon_names.h"
#include "core/event.h"
#include "letters/font_object.h"
#include "scene/agent.h"
#include "support/temp_folder.h"
#include "text/style_keyframe.h"
#include "titler/editor/copy_paste.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/line_layout.h"
#include "titler/startup_fixture.h"
#include "titler/tools/margins.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/tools/tools.h"

// Handed to posix_spawnp so that the filters run with the test's own environment.
extern char** environ;

namespace orvane {
namespace {

using namespace layout;
using startup_test::start_titler;

// A missing file and an empty one both give an empty string; a test that must tell them apart
// needs another check.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An existing file is replaced. The stream is a temporary, so it is flushed and closed by the end
// of the statement and the next one can read the file.
void spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Runs the tool with standard input and output from and to these files; its
// exit status.
int run_filter(std::vector<std::string> words, const std::string& in, const std::string& out) {
  // The pointers lead into the strings of words, which is taken by value and stays alive and
  // unchanged until the call returns. The list must end in a null pointer.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  // posix_spawnp returns an error number and does not set errno. On failure there is no child to
  // wait for, hence the early return below.
  const int started = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (started != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A filter ended by a signal has no exit status and gives -1, which a caller expecting 0 sees as
  // a failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TitleCommands : public testing::Test {
 protected:
  titler* t = nullptr;
  // Stays empty when the setup is skipped or fails early; teardown goes by that.
  std::string dir;

  void SetUp() override {
    // A skip here leaves out the test body, but teardown still runs, with t null and dir empty.
    if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "no built fonts";
    ASSERT_EQ(start_titler(), 0);
    t = the_titler;
    ASSERT_NE(t, nullptr);
    setQuibBatchMode();
    dir = orvane::support::make_temp_folder("orvane-commands");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    paste_buffer_forget();
    // Batch mode would stay on for the tests that follow.
    widget_api_forget();
    if (dir.empty()) return;
    // One level is enough: remove() also takes an empty directory, such as the one the save test
    // makes. Leaving out names with a leading dot keeps "." and ".." out of it, and rmdir needs
    // the folder to be empty.
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') std::remove((dir + "/" + e->d_name).c_str());
      closedir(d);
    }
    rmdir(dir.c_str());
  }

  std::string file(const char* name) const { return dir + "/" + name; }

  // Each call overwrites in.txt, so a test can import several times; where the text lands depends
  // on whether the current block is already filled.
  void import(const std::string& bytes) {
    spit(file("in.txt"), bytes);
    set_directory_demon(t->read_text_tool, dir.c_str(), "in.txt", nullptr);
    titler_ascii_load(t);
  }
  // The old file goes first, so that a save which writes nothing gives an empty string and not the
  // text of an earlier export.
  std::string exported() {
    std::remove(file("out.txt").c_str());
    set_directory_demon(t->write_text_tool, dir.c_str(), "out.txt", nullptr);
    titler_ascii_save(t);
    return slurp(file("out.txt"));
  }

  std::vector<text_line*> lines(text_block* b) {
    std::vector<text_line*> all;
    for (text_line* l = first_line(b); l; l = next_line(b, l)) all.push_back(l);
    return all;
  }
  // The carriage return counts as a letter: an imported "ab" gives 3. A typed line has one only
  // once return was pressed, so a typed "abc" also gives 3.
  std::vector<letter*> letters_of(text_line* line) {
    std::vector<letter*> all;
    for (letter* l = first(line); l; l = next_in_line(line, l)) all.push_back(l);
    return all;
  }
  int block_count() {
    int n = 0;
    for (object* o = t->block_set->live; o; o = o->next) ++n;
    return n;
  }
  // 8 "m" widths at the titler's point size.
  float tab_width() {
    // The width is the ink of "m" in font units, scaled by point size over font height. With an
    // "m" 30 wide, a font 100 high and 50 points, a tab is 8 * 30 * 50 / 100 = 120.
    font_char_request m = {};
    m.code = 'm';
    qel_font f = {};
    send_message(&t->current_font->base.header, kMsgFontGetChar, nullptr, &m);
    send_message(&t->current_font->base.header, kMsgFontGetFont, nullptr, &f);
    return 8 * (m.record.extent.max_x - m.record.extent.min_x) * t->point_size / (f.extent.max_y - f.extent.min_y);
  }
  std::string label() const { return static_cast<text_demon*>(t->title_name_demon)->text; }
  void type(const std::string& keys) {
    for (char c : keys) {
      event e = {};
      // The cast through unsigned char keeps bytes above 127 positive; a signed char would turn
      // 0xe9 into -23.
      e.keystroke = static_cast<int16_t>(static_cast<unsigned char>(c));
      titler_process_keystroke(t, &e);
    }
  }
};

// The corpus through fold and sed states what import and export do to long
// lines and tabs; every line comes back with a line feed.
TEST_F(TitleCommands, PlainTextComesBackFoldedAndWithTabsAsBlanks) {
  std::string corpus = "plain line\n\tone tab in\n\t\ttwo tabs in\nword\tafter\nword\t\ttwo after\n\n\nafter empties\n";
  for (int i = 0; i < 300; ++i) corpus += static_cast<char>('a' + i % 26);
  corpus += "\ncaf\xe9 na\xefve \xc0\xff\xa9\nlast\twithout line feed";
  spit(file("corpus.txt"), corpus);
  // With -b a tab counts as one byte, not as a jump to the next stop. The 300 letters become lines
  // of 255 and 45.
  ASSERT_EQ(run_filter({"fold", "-b", "-w", "255"}, file("corpus.txt"), file("folded.txt")), 0);
  // Tabs at the start of a line vanish because import turns them into an indent, which export does
  // not write. A later run becomes one blank, so "word", two tabs and "two after" give "word two
  // after". Folding comes first, so tabs count towards the 255 bytes.
  ASSERT_EQ(run_filter({"sed", "-E", "s/^\\t+//; s/\\t+/ /g"}, file("folded.txt"), file("expected.txt")), 0);
  std::string expected = slurp(file("expected.txt"));
  // Calling back() on an empty string is undefined, so a filter that wrote nothing must stop the
  // test here.
  ASSERT_FALSE(expected.empty());
  if (expected.back() != '\n') expected += '\n';

  import(corpus);
  EXPECT_EQ(exported(), expected);
  // Every line ends in its carriage return; no line feed became a letter.
  for (text_line* line : lines(t->current_block)) {
    std::vector<letter*> ls = letters_of(line);
    ASSERT_FALSE(ls.empty());
    EXPECT_TRUE(is_cr(ls.back()));
    for (letter* l : ls) EXPECT_NE(l->character_code, '\n');
  }
}

TEST_F(TitleCommands, ALineOfExactly255BytesIsFollowedByAnEmptyOne) {
  // The limit is reached before the line feed, which then makes a line of its own: 255 letters, an
  // empty line and "y", 3 in all. The fold filter would give only two, so this case has its own
  // expectation.
  const std::string long_line(255, 'x');
  import(long_line + "\ny\n");
  ASSERT_EQ(lines(t->current_block).size(), 3u);
  EXPECT_EQ(exported(), long_line + "\n\ny\n");
}

TEST_F(TitleCommands, ThreeLinesStandOnePitchApartAtTheLeftMargin) {
  // Both are read before the import, as the insertion point of that moment sets the height of the
  // first line.
  const float lm = titler_left_margin(t), top = t->insertion_point.y;
  text_block* b = t->current_block;
  import("ab\n\nc\n");
  ASSERT_EQ(t->current_block, b) << "an empty current block is filled";
  std::vector<text_line*> ls = lines(b);
  ASSERT_EQ(ls.size(), 3u);
  const size_t counts[] = {3, 1, 2};
  for (size_t i = 0; i < 3; ++i) {
    // With 50 points and a leading of 10 the lines stand at top, top - 60 and top - 120.
    EXPECT_FLOAT_EQ(position(obj(ls[i])).y, top - static_cast<float>(i) * (t->point_size + t->leading)) << i;
    EXPECT_EQ(letters_of(ls[i]).size(), counts[i]) << i;
    // Left justified: the ink of a line's first letter starts at the margin.
    if (i != 1) {
      EXPECT_NEAR(bounds(obj(first(ls[i]))).min_x, lm, 0.01) << i;
    }
  }
  EXPECT_TRUE(is_cr(first(ls[1])));
  // After an import the cursor stands before the first letter of the new text, so there is no
  // previous letter.
  EXPECT_EQ(t->current_line, ls[0]);
  EXPECT_EQ(t->next_letter, first(ls[0]));
  EXPECT_EQ(t->prev_letter, nullptr);
}

TEST_F(TitleCommands, TheRightMarginWidensToTheWidestLineAndNeverNarrows) {
  const float lm = titler_left_margin(t), rm = titler_right_margin(t);
  import("short\n");
  EXPECT_FLOAT_EQ(titler_right_margin(t), rm);
  EXPECT_FLOAT_EQ(titler_left_margin(t), lm);

  const std::string wide(40, 'W');
  import(wide + "\n");
  // The short line filled the first block, so the wide one is alone in a new current block.
  text_line* line = lines(t->current_block).front();
  const extent e = bounds(obj(line));
  EXPECT_GT(titler_right_margin(t), rm);
  EXPECT_NEAR(titler_right_margin(t), lm + (e.max_x - e.min_x), 0.01);
  EXPECT_LE(e.max_x, titler_right_margin(t) + 0.01);
}

TEST_F(TitleCommands, AFilledBlockGetsANewSelectedBlockBelowIt) {
  import("ab\n");
  text_block* first_block = t->current_block;
  // Measured before the second import, because the new block is placed from the lowest ink of this
  // one.
  const float low = bounds(obj(first_block)).min_y;
  import("c\n");
  ASSERT_NE(t->current_block, first_block);
  EXPECT_EQ(block_count(), 2);
  EXPECT_EQ(t->current_block->base.base.selected, 1);
  EXPECT_EQ(first_block->base.base.selected, 0);
  text_line* line = lines(t->current_block).front();
  // With the lowest ink at 300, 50 points, a leading of 10 and a gap of 20, the new line stands at
  // 220.
  EXPECT_FLOAT_EQ(position(obj(line)).y, low - t->point_size - t->leading - t->block_gap);
  EXPECT_EQ(letters_of(line).size(), 2u);
}

TEST_F(TitleCommands, TabsIndentOrStretchABlankToTheStops) {
  const float w = tab_width();
  ASSERT_GT(w, 0);
  import("\tx\n\t\tx\nab\tc\nab\t\tc\n");
  std::vector<text_line*> ls = lines(t->current_block);
  ASSERT_EQ(ls.size(), 4u);
  // Line i starts with i + 1 tabs, each moving the whole line one tab width from the margin
  // without leaving a letter behind.
  for (int i : {0, 1}) {
    EXPECT_NEAR(left_offset(ls[i]), (i + 1) * w, 1e-3) << i;
    EXPECT_NEAR(position(obj(first(ls[i]))).x - titler_left_margin(t), (i + 1) * w, 1e-3) << i;
  }
  for (int i : {2, 3}) {
    std::vector<letter*> row = letters_of(ls[i]);
    // Two tabs in a row still make a single blank; only its width differs.
    ASSERT_EQ(row.size(), 5u) << "a b blank c and the carriage return";
    EXPECT_EQ(row[2]->character_code, ' ');
    const float lm = position(obj(ls[i])).x;
    const float after_b = next_position(row[1]).x - lm;
    // Whole stops already passed, plus one for each tab, cut to a whole unit. Line i has i - 1
    // tabs: with w = 120.5 and "ab" ending at 60, one tab leads to 120 and two lead to 241.
    const float stop = std::trunc((std::trunc(after_b / w) + (i - 1)) * w);
    EXPECT_NEAR(next_position(row[2]).x - lm, stop, 0.01) << i;
    EXPECT_NEAR(position(obj(row[3])).x - lm, stop, 0.01) << i;
  }
}

// With no tab width (a point size of 0 here, as with a font whose "m" is
// empty) there is no stop to divide by: a tab is a plain blank.
TEST_F(TitleCommands, ATabWithoutWidthIsAPlainBlank) {
  t->point_size = 0;
  import("\tx\na\tb\n");
  std::vector<text_line*> ls = lines(t->current_block);
  ASSERT_EQ(ls.size(), 2u);
  EXPECT_EQ(left_offset(ls[0]), 0);
  EXPECT_EQ(exported(), " x\na b\n");
  // A division by a zero tab width would show up here as an infinite or undefined position.
  for (text_line* line : ls)
    for (letter* l : letters_of(line)) EXPECT_TRUE(std::isfinite(next_position(l).x));
}

TEST_F(TitleCommands, NothingToReadChangesNothing) {
  text_block* b = t->current_block;
  import("");
  EXPECT_EQ(first_line(b), nullptr);
  set_directory_demon(t->read_text_tool, dir.c_str(), "missing.txt", nullptr);
  titler_ascii_load(t);
  EXPECT_EQ(first_line(b), nullptr);
  EXPECT_EQ(block_count(), 1);
}

TEST_F(TitleCommands, ExportWritesTheBlockAndClosesItsWindow) {
  auto* window = static_cast<demon*>(get_named_object("ascii save window"));
  ASSERT_NE(window, nullptr);
  type("ab\rcd");
  // The window must be up first, or finding it hidden after the export would prove nothing.
  send_message(window, kMsgPop, inq_demon_god());
  ASSERT_TRUE(widget_visible(window));
  EXPECT_EQ(exported(), "ab\ncd\n");
  EXPECT_FALSE(widget_visible(window));
}

// A full disk, as a file size limit: the old text survives, the failure is
// shown and the window stays open.
TEST_F(TitleCommands, AFailedWriteIsReportedAndKeepsTheWindowAndTheOldFile) {
  auto* window = static_cast<demon*>(get_named_object("ascii save window"));
  ASSERT_NE(window, nullptr);
  type(std::string(200, 'w'));
  spit(file("out.txt"), "old text\n");
  set_directory_demon(t->write_text_tool, dir.c_str(), "out.txt", nullptr);
  send_message(window, kMsgPop, inq_demon_god());
  struct sigaction ignore = {}, was = {};
  ignore.sa_handler = SIG_IGN;
  // Writing past the size limit raises SIGXFSZ, which ends the process by default. Ignored, it
  // lets the write fail with an error the command can report.
  sigaction(SIGXFSZ, &ignore, &was);
  rlimit saved = {};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges. The 200 letters
  // do not fit into 64 bytes.
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  testing::internal::CaptureStderr();
  titler_ascii_save(t);
  const std::string said = testing::internal::GetCapturedStderr();
  // The limit is lifted before the signal's old handling returns, and both before the checks,
  // which may write output of their own.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &was, nullptr);
  EXPECT_NE(said.find("Could not write " + file("out.txt")), std::string::npos) << said;
  EXPECT_TRUE(widget_visible(window));
  EXPECT_EQ(slurp(file("out.txt")), "old text\n");
  int entries = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) entries += e->d_name[0] != '.';
    closedir(d);
  }
  EXPECT_EQ(entries, 1) << "the half-written file beside it was removed";

  // A directory that is not there: nothing written, nothing said, the
  // window open.
  set_directory_demon(t->write_text_tool, file("none").c_str(), "out.txt", nullptr);
  testing::internal::CaptureStderr();
  titler_ascii_save(t);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(widget_visible(window));
  send_message(window, kMsgPush, inq_demon_god());
}

TEST_F(TitleCommands, LoadAndSaveLabelsAndWhereTheToolsPointAfterwards) {
  // The rows run in order on one titler, so the last label depends on the row before it. The label
  // shows the name as chosen, while the save tool drops a ".tle" ending: "x.tle" becomes "x", but
  // "my.title" has another ending and stays whole.
  struct {
    bool save;
    const char* name;  // as chosen in the tool
    const char* shown;
    const char* save_tool_name;  // after a save
  } rows[] = {{true, "my.title", "Title Name: my.title", "my.title"},
              {true, "x.tle", "Title Name: x.tle", "x"},
              // A refused load keeps the label the last save gave.
              {false, "my.title", "Title Name: x.tle", nullptr}};
  // The save tool ends up in the load tool's folder, wherever it wrote.
  const std::string elsewhere = file("elsewhere");
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    set_directory_demon(t->load_titles_tool, dir.c_str(), "", "tle");
    demon* tool = row.save ? t->save_titles_tool : t->load_titles_tool;
    // For a load this points the same tool again, now with the row's name; for a save the load
    // tool keeps the empty name checked below.
    set_directory_demon(tool, row.save ? elsewhere.c_str() : dir.c_str(), row.name, "tle");
    testing::internal::CaptureStderr();
    row.save ? titler_save(t) : titler_load(t);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Title files are not available yet."), std::string::npos);
    EXPECT_EQ(label(), row.shown);
    if (!row.save) continue;
    EXPECT_EQ(std::string(directory_demon_of(t->load_titles_tool)->directory), dir);
    EXPECT_STREQ(directory_demon_of(t->load_titles_tool)->file_name, "");
    EXPECT_EQ(std::string(directory_demon_of(t->save_titles_tool)->directory), dir);
    EXPECT_STREQ(directory_demon_of(t->save_titles_tool)->file_name, row.save_tool_name);
  }
}

TEST_F(TitleCommands, ClearNeedsTextModeAndAYes) {
  type("abc");
  // Batch mode answers the question no.
  struct {
    int16_t mode;
    const char* said;
  } rows[] = {{0, "Must be in TEXT mode to load"}, {1, "Delete the database?"}};
  // Outside text mode the command stops with its message; in text mode it gets as far as the
  // question. The three letters must survive both ways.
  for (const auto& row : rows) {
    t->keyboard_mode = row.mode;
    testing::internal::CaptureStderr();
    titler_clear(t);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(row.said), std::string::npos) << row.said;
    EXPECT_EQ(letters_of(t->current_line).size(), 3u) << row.said;
  }
  t->keyboard_mode = 1;
}

TEST_F(TitleCommands, ClearLeavesOneEmptySelectedBlockAndTheStartingStyle) {
  type("abc\rdef");
  import("more\n");
  // Each setting is moved off its starting value, so that the checks below can tell a reset from a
  // value that was never touched.
  t->point_size = 72;
  t->leading = 3;
  t->tab_size = 20;
  int right = 1;
  send_message(t->justify_menu, kMsgUpdateValue, nullptr, &right);
  send_message(t->title_name_demon, kMsgSetValue, nullptr, const_cast<char*>("Title Name: old"));
  ASSERT_EQ(block_count(), 2);
  // From here on a question is answered yes, so the clear goes through.
  setQuibBatchOverwriteMode();
  testing::internal::CaptureStderr();
  titler_clear(t);
  testing::internal::GetCapturedStderr();

  EXPECT_EQ(block_count(), 1);
  ASSERT_NE(t->current_block, nullptr);
  EXPECT_EQ(t->current_block->base.base.selected, 1);
  EXPECT_EQ(first_line(t->current_block), nullptr);
  // The sets hold the letters and lines of the whole titler, so this also catches any that were
  // only unlinked from their block.
  EXPECT_EQ(t->letter_set->live, nullptr);
  EXPECT_EQ(t->line_set->live, nullptr);
  EXPECT_EQ(t->current_line, nullptr);
  EXPECT_EQ(t->prev_letter, nullptr);
  EXPECT_EQ(t->next_letter, nullptr);
  EXPECT_EQ(t->point_size, 50);
  EXPECT_EQ(t->leading, 10);
  EXPECT_EQ(t->tab_size, 150);
  // Starts at a value no justification has, so a message left unanswered cannot pass for 0.
  int j = -1;
  send_message(t->justify_menu, kMsgGetValue, nullptr, &j);
  EXPECT_EQ(j, 0);
  // The panel's value fields keep their own copies and must follow the titler's numbers.
  EXPECT_EQ(static_cast<edit_value_demon*>(t->point_size_value)->value, 50);
  EXPECT_EQ(static_cast<edit_value_demon*>(t->leading_value)->value, 10);
  EXPECT_EQ(static_cast<edit_value_demon*>(t->tabs_value)->value, 150);
  EXPECT_EQ(label(), "Title Name: unnamed");
  EXPECT_EQ(t->background_block->style_keys, nullptr);
  ASSERT_NE(t->current_attribute, nullptr);
  EXPECT_EQ(t->current_attribute->point_size, 50);
  EXPECT_EQ(t->current_attribute->font, t->current_font);
  for (demon* k = t->event_demon->first_kid; k; k = k->next_sibling) {
    auto* a = static_cast<agent*>(k);
    // The class is tested first because type may be read only if the kid really is an agent.
    EXPECT_TRUE(k->cls != Agent_Class || a->type != 1) << "a letter agent survived";
  }
  // Typing goes on in the new block.
  type("x");
  EXPECT_EQ(letters_of(t->current_line).size(), 1u);
}

// Copied letters share attributes with the title: a clear keeps those, so
// the copy still pastes.
TEST_F(TitleCommands, WhatWasCopiedBeforeAClearStillPastes) {
  type("abc");
  // The marks take in the whole typed line, which has no carriage return, so 3 letters are copied
  // and 3 come back.
  t->mark_first = first(t->current_line);
  t->mark_last = last(t->current_line);
  ASSERT_EQ(titler_copy(t), 1);
  setQuibBatchOverwriteMode();
  testing::internal::CaptureStderr();
  titler_clear(t);
  testing::internal::GetCapturedStderr();
  titler_paste(t);
  // The clear leaves no current line, so the paste has to make one.
  ASSERT_NE(t->current_line, nullptr);
  std::vector<letter*> ls = letters_of(t->current_line);
  ASSERT_EQ(ls.size(), 3u);
  EXPECT_EQ(ls[0]->character_code, 'a');
  EXPECT_EQ(attribute_of(ls[0])->point_size, 50);
  EXPECT_NE(attribute_of(ls[0])->font, nullptr);
}

}  // namespace
}  // namespace orvane
