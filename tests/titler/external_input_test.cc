// External character input on the editor as start-up leaves it. The child
// is /bin/sleep (its argument, our pid, keeps it asleep) for the unit
// cases, which write the child's file themselves; the Python stand-in
// plays a script in the run driven by playback. Goldens are remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_tests --gtest_filter='ExternalInput.Playback*'.
#include "titler/editor/external_input.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/event.h"
#include "core/event_loop.h"
#include "core/demon.h"
#include "core/gl.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "platform/gfx/gfx.h"
#include "support/golden_files.h"
#include "support/outside_run.h"
#include "support/temp_folder.h"
#include "text/line.h"
#include "text/text_block.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/startup.h"
#include "titler/editor/titler.h"
#include "titler/startup_fixture.h"
#include "widgets/api/widget_api.h"

// Drives the external character input of a started titler from the child's side. The unit cases
// write the big-endian file the child would write, raise SIGUSR1 on themselves and read it at
// once, then look at the character table, the letters and the answer file. The section cases save
// and load that table as part of a title file, and the playback case lets a real child write the
// files while a timer hook takes them one by one. Table, fonts and child state are process-wide,
// so the fixture forgets them before and after a test; a file can be sent once start() has run.
extern char** environ;

namespace orvane {
namespace {

namespace fs = std::filesystem;
using startup_test::start_titler;

const std::string kPeer = ORVANE_SOURCE_DIR "/tests/titler/support/external_input_peer.py";

// Big-endian bytes of the child's files.
struct bytes {
  std::string s;
  // Writes the high byte first. The value is shifted as unsigned so that a negative one keeps its
  // two's complement bytes: 7 gives 00 00 00 07 and -1 gives ff ff ff ff.
  bytes& i32(int32_t v) {
    for (int k = 3; k >= 0; --k) s += static_cast<char>(static_cast<uint32_t>(v) >> (8 * k));
    return *this;
  }
  // The same order in two bytes: 600 gives 02 58 and -2 gives ff fe.
  bytes& i16(int16_t v) {
    s += static_cast<char>(static_cast<uint16_t>(v) >> 8);
    s += static_cast<char>(v);
    return *this;
  }
  // A name field is 256 bytes whatever the length of n. NUL fills the rest, or 'x' when the case
  // wants a field with no terminator in it.
  bytes& name(const std::string& n, bool terminated = true) {
    std::string field = n;
    field.resize(256, terminated ? '\0' : 'x');
    s += field;
    return *this;
  }
  // A box of w x h font units, and its advance.
  bytes& box(int16_t w, int16_t h, int16_t advance) {
    // Four points go round the box from (0, 0) by way of (w, 0) and (w, h) to (0, h), after their
    // count. The operations follow with their own count, then the advance as x and y: 2 + 16 + 2 +
    // 12 + 4 = 36 bytes, the figure the section size below is built from.
    i16(4).i16(0).i16(0).i16(w).i16(0).i16(w).i16(h).i16(0).i16(h);
    i16(6).i16(-1).i16(-2).i16(-2).i16(-2).i16(-4).i16(-6);
    return i16(advance).i16(0);
  }
  // No points and no operations, just their two zero counts and the advance: 8 bytes.
  bytes& empty(int16_t advance) { return i16(0).i16(0).i16(advance).i16(0); }
  // A character block of boxes, one per id.
  bytes& block(const std::string& font, const std::vector<int32_t>& ids, int16_t h = 600) {
    // The ids stand together before the first body, and the bodies follow in the same order.
    // Widths grow with the position, so ids {7, 8} get boxes 200 and 300 wide, which tells the
    // outlines apart.
    name(font).i32(static_cast<int32_t>(ids.size()));
    for (int32_t id : ids) i32(id);
    for (size_t k = 0; k < ids.size(); ++k) box(static_cast<int16_t>(200 + 100 * k), h, 700);
    return *this;
  }
};

// Signal 0 delivers nothing and just asks whether the process exists. A child that was killed but
// not waited for still exists, so false for a child of ours means it was reaped too.
bool alive(pid_t pid) { return kill(pid, 0) == 0; }

// Walks the live list from its head, where the newest letter stands, so the result runs against
// the order of typing. The cast relies on a letter beginning with its object.
std::vector<letter*> letters_in_set_order(titler* t) {
  std::vector<letter*> out;
  for (object* o = t->letter_set->live; o; o = o->next) out.push_back(reinterpret_cast<letter*>(o));
  return out;
}

// Keeps the letters whose external_character is set, still newest first: after sending ids 1, 2, 3
// the result holds the letters of 3, 2, 1. The cases index into it on that footing.
std::vector<letter*> external_letters(titler* t) {
  std::vector<letter*> out;
  for (letter* l : letters_in_set_order(t))
    if (l->external_character) out.push_back(l);
  return out;
}

// Hands the characters to the keystroke handler directly, one zeroed event apiece, so no event
// loop has to run.
void type(titler* t, const std::string& text) {
  for (char c : text) {
    event e{};
    e.keystroke = c;
    titler_process_keystroke(t, &e);
  }
}

// Start-up is left to the test body, because the cases differ in the program they name. TearDown
// also runs after a skipped SetUp, when temp is still empty.
class ExternalInput : public ::testing::Test {
 protected:
  std::string temp;
  titler* t = nullptr;

  void SetUp() override {
    if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "no built fonts";
    temp = orvane::support::make_temp_folder("orvane-extin");
    ASSERT_FALSE(temp.empty());
    // Has to be in the environment before start(), since the child's private directory is made
    // below it.
    setenv("ORVANE_TEMP_DIR", temp.c_str(), 1);
    // The input's state outlives a test, so an earlier one's table, fonts or child must not show
    // up in this one.
    external_input_forget();
  }
  // A failed ASSERT here returns from start() alone: the test goes on, with t still null.
  void start(const char* program = "/bin/sleep") {
    // Start-up reads the program's name and starts the child itself, so the variable must be set
    // first.
    setenv("ORVANE_EXTERNAL_INPUT", program, 1);
    ASSERT_EQ(start_titler(), 0);
    setQuibBatchMode();
    t = the_titler;
  }
  void TearDown() override {
    external_input_forget();
    unsetenv("ORVANE_EXTERNAL_INPUT");
    unsetenv("ORVANE_TEMP_DIR");
    // With an error code the removal reports failure instead of throwing out of TearDown.
    std::error_code ignored;
    if (!temp.empty()) fs::remove_all(temp, ignored);
  }
  const external_input_state& state() const { return external_input_status(); }
  // The child's file, announced as the child announces it, then read as
  // the next TIMER3 tick reads it.
  void send(const bytes& b) {
    // The file must be complete before the signal. raise() returns after the handler has run, so
    // the read below finds the signal noted. Without start() there would be no file name, and
    // SIGUSR1 left at its default would end the test program.
    golden::spit(state().child_file, b.s);
    raise(SIGUSR1);
    read_external_input_signal();
  }
  // Code 4 carries the child's pid, and it is taken when it equals the one that was spawned. Until
  // then child_pid stays -1 and font changes get no answer.
  void accept_child() { send(bytes().i32(4).i32(state().spawned_pid)); }
  size_t table_size() const { return external_characters.records.size(); }
  // Reads as empty when no answer was written, which the cases use to show silence.
  std::string answer() const { return golden::slurp(state().titler_file); }
  // Marks from first to last in line order; a null last marks the one letter, and two nulls clear
  // the marking. As external_letters() is newest first, the range over its letters runs from a
  // higher index to a lower one.
  void mark(letter* first, letter* last) {
    t->select_level = 0;
    t->mark_first = first;
    t->mark_last = last;
  }
};

// Looks at the child through /proc while it sleeps, then ends it before it has sent code 4, so
// that termination has to go by spawned_pid.
TEST_F(ExternalInput, StartsTheChildWithItsNameOurPidAndAPrivateDirectoryAndEndsItWithNothingLeft) {
  start();
  ASSERT_NE(state().running, nullptr);
  const pid_t child = state().spawned_pid;
  ASSERT_GT(child, 0);
  // The words in cmdline end in NUL, so the expected string is built with an explicit length. The
  // first word is the bare program name, not its path.
  std::string cmdline = golden::slurp("/proc/" + std::to_string(child) + "/cmdline");
  // posix_spawn returns once the program runs: the words are already its own.
  EXPECT_EQ(cmdline, std::string("sleep\0", 6) + std::to_string(getpid()) + std::string(1, '\0'));
  struct stat st {};
  ASSERT_EQ(stat(state().directory.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(fs::path(state().directory).parent_path(), fs::path(temp));
  const std::string env = golden::slurp("/proc/" + std::to_string(child) + "/environ");
  // The NUL on either side makes the match cover one whole variable, not the tail of a longer name
  // or the start of a longer path.
  EXPECT_NE(env.find(std::string(1, '\0') + "ORVANE_TEMP_DIR=" + state().directory + std::string(1, '\0')),
            std::string::npos);
  EXPECT_EQ(state().child_file, state().directory + "/vey.signal." + std::to_string(getpid()));
  EXPECT_EQ(state().child_pid, -1);

  // Before code 4 the child is killed all the same, and the files go.
  golden::spit(state().child_file, "x");
  terminate_external_char_input();
  EXPECT_FALSE(alive(child)) << "killed and reaped";
  EXPECT_TRUE(fs::is_empty(temp));
  EXPECT_EQ(state().running, nullptr);
}

// Two ways to fail: a path that does not exist, given at start-up, and a file that exists but may
// not be executed, given to the initialiser directly. In both, running stays null.
TEST_F(ExternalInput, StaysOffWithoutAProgramAndSaysSoWhenTheProgramCannotStart) {
  start("/no/such/program");
  EXPECT_EQ(state().running, nullptr);
  external_input_forget();

  const std::string plain = temp + "/not-executable";
  golden::spit(plain, "#!/bin/sh\n");
  setenv("ORVANE_EXTERNAL_INPUT", plain.c_str(), 1);
  ::testing::internal::CaptureStderr();
  initialize_external_char_input(t);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(state().running, nullptr);
  EXPECT_NE(said.find("Could not start the external input program " + plain), std::string::npos) << said;
  // The one entry is the script file itself, so the private directory made for the child was taken
  // away again after the failed start.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 1) << "no directory left";
}

TEST_F(ExternalInput, NewCharactersGoInAtTheInsertionPointAndOverAMarkedRangeReplaceIt) {
  start();
  accept_child();
  EXPECT_EQ(state().child_pid, state().spawned_pid);
  type(t, "ab");
  // Kept because prev_letter, the letter before the insertion point, moves on to the last new
  // letter once the block goes in.
  letter* b = t->prev_letter;
  send(bytes().i32(0).block("Peer", {7, 8}));
  ASSERT_EQ(table_size(), 2u);
  ASSERT_EQ(external_fonts, std::vector<std::string>{"Peer"});
  text_line* line = t->current_line;
  // Two typed letters and two external ones. The new ones follow b in the order sent, 7 and then
  // 8, and the insertion point ends up behind 8.
  ASSERT_EQ(line->letter_count, 4);
  EXPECT_EQ(layout::next_in_line(line, b)->external_character, external_characters.records[0]);
  EXPECT_EQ(t->prev_letter->external_character, external_characters.records[1]);
  EXPECT_EQ(t->next_letter, nullptr);
  const vector after = layout::next_position(t->prev_letter);
  EXPECT_EQ(t->insertion_point.x, after.x);
  EXPECT_GT(after.x, layout::next_position(b).x);

  // n = 0 registers the font and inserts nothing.
  send(bytes().i32(0).name("Empty").i32(0));
  EXPECT_EQ(line->letter_count, 4);
  EXPECT_EQ(external_fonts.size(), 2u);

  // Over the marked "ab" the new letter takes their place.
  letter* a = layout::first(line);
  mark(a, b);
  send(bytes().i32(0).block("Peer", {9}));
  // Four letters, less the two marked, plus the one for id 9. Id 9 is the third entry made, hence
  // record 2.
  ASSERT_EQ(t->current_line->letter_count, 3);
  EXPECT_EQ(layout::first(t->current_line)->external_character, external_characters.records[2]);
}

TEST_F(ExternalInput, OutsideTextModeCodesZeroAndOneOnlySayWhy) {
  start();
  accept_child();
  // Takes the editor out of text mode after code 4 went through, so both requests below meet the
  // mode check.
  t->keyboard_mode = 0;
  ::testing::internal::CaptureStderr();
  send(bytes().i32(0).block("Peer", {1}));
  send(bytes().i32(1).name("Other"));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Must be in TEXT mode to enter external characters."), std::string::npos) << said;
  EXPECT_NE(said.find("Must be in TEXT mode to change font."), std::string::npos) << said;
  EXPECT_EQ(table_size(), 0u);
  EXPECT_TRUE(answer().empty());
}

TEST_F(ExternalInput, AFontChangeAnswersTheFlaggedExternalIdsInLetterSetOrder) {
  start();
  // Sent before code 4: characters are accepted from a child that has not named its pid yet, while
  // answers are held back.
  send(bytes().i32(0).block("Peer", {7, 8, 9}));
  std::vector<letter*> ext = external_letters(t);  // newest first: 9, 8, 7
  ASSERT_EQ(ext.size(), 3u);
  mark(ext[2], ext[1]);  // the letters of 7 and 8
  send(bytes().i32(1).name("Other"));
  EXPECT_TRUE(answer().empty()) << "nothing is answered before code 4";

  accept_child();
  send(bytes().i32(1).name("Other"));
  // The answer is code 2, the font name, a count and the ids. The order is that of the letter set,
  // newest first, so 8 comes before 7 although 7 stands first in the line.
  EXPECT_EQ(answer(), bytes().i32(2).name("Other").i32(2).i32(8).i32(7).s);
  // A leftover under the .new name would mean the answer had not reached its final name.
  EXPECT_FALSE(fs::exists(state().titler_file + ".new"));
  struct stat st {};
  ASSERT_EQ(stat(state().titler_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A marked font letter alone is no reason to answer.
  std::remove(state().titler_file.c_str());
  type(t, "q");
  // The letter q comes from a font and has a null external_character, so there is no id to report.
  mark(t->prev_letter, nullptr);
  send(bytes().i32(1).name("Other"));
  EXPECT_TRUE(answer().empty());
}

TEST_F(ExternalInput, ReplacementsGoToTheFlaggedLettersInOrderAndAnEmptyOutlineTakesTheFontsHeight) {
  start();
  accept_child();
  send(bytes().i32(0).block("Peer", {1, 2, 3}));
  std::vector<letter*> ext = external_letters(t);  // ids 3, 2, 1
  mark(ext[2], ext[0]);
  // Remembered to show at the end that the letter was pointed at another record; the record of id
  // 1 itself is not rewritten.
  character* old_first = ext[2]->external_character;

  // More characters than flagged letters: only three are used.
  send(bytes().i32(3).block("Peer", {11, 12, 13, 14}));
  EXPECT_EQ(table_size(), 7u);
  // The letters of 3, 2 and 1 take the outlines of 11, 12 and 13, in set order and not line order.
  // Id 14 still gets its table entry, which makes seven, but no letter shows it.
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(ext[k]->external_character, external_characters.records[3 + k]);
  EXPECT_EQ(t->mark_first, ext[2]);

  // Fewer: the first flagged letter in set order takes the one sent, the
  // others keep theirs. Its outline is empty.
  send(bytes().i32(3).name("Peer").i32(1).i32(21).empty(333));
  // Id 21 is the eighth entry, record 7. The letter next in the set keeps record 4, the outline of
  // 12 from the step before, so a short block leaves the remaining letters alone.
  EXPECT_EQ(ext[0]->external_character, external_characters.records[7]);
  EXPECT_EQ(ext[1]->external_character, external_characters.records[4]);
  // With no points to measure, the box runs from 0 to the advance, here 333, and takes its height
  // from the current font.
  const extent e = ext[0]->base.bounds, font_box = t->current_font->outline_font->extent;
  EXPECT_EQ(e.min_x, 0.0f);
  EXPECT_EQ(e.max_x, 333.0f);
  EXPECT_EQ(e.max_y - e.min_y, font_box.max_y - font_box.min_y);
  EXPECT_NE(old_first, ext[2]->external_character);

  // With nothing flagged the file is not read.
  mark(nullptr, nullptr);
  // Cleared along with the marks so that no letter is left for the replacement to act on. Id 31
  // then never reaches the table, which stays at eight.
  t->prev_letter = nullptr;
  send(bytes().i32(3).block("Peer", {31}));
  EXPECT_EQ(table_size(), 8u);
}

// An entry is found by font and id together. The same pair again rewrites the record it has, while
// the same id under another font gets a record of its own.
TEST_F(ExternalInput, AnIdIsItsOwnEntryPerFontAndSentAgainReplacesTheOutlineInPlace) {
  start();
  accept_child();
  send(bytes().i32(0).block("Peer", {5}));
  // The pointer is held across the second send: letters point at this record, so a new outline
  // must be written into it and not into a fresh one. Height 600 becomes 300.
  character* first = external_characters.records[0];
  const float height = first->extent.max_y - first->extent.min_y;
  send(bytes().i32(0).block("Peer", {5}, 300));
  ASSERT_EQ(table_size(), 1u);
  EXPECT_EQ(first->extent.max_y - first->extent.min_y, height / 2) << "both letters see the new outline";
  EXPECT_EQ(external_letters(t).size(), 2u);
  send(bytes().i32(0).block("Else", {5}));
  ASSERT_EQ(table_size(), 2u);
  EXPECT_EQ(external_characters.font_indices[1], 1);
  EXPECT_EQ(external_characters.child_ids[1], 5);
}

// Hostile files: each is refused as a whole and changes nothing.
TEST_F(ExternalInput, HostileFilesAreRefusedAndChangeNothing) {
  start();
  accept_child();
  send(bytes().i32(0).block("Peer", {1}));
  // Taken after one good block, so that a loss shows as well as a gain.
  const size_t entries = table_size(), fonts = external_fonts.size(), letters = letters_in_set_order(t).size();
  // In most of these the name is whole and the fault comes later, so a reader that registered the
  // font as it went would leave "Bad" behind. The huge count claims 0x7fffffff characters with
  // four bytes to follow, the short body claims four points and brings one, and the short name has
  // three of its 256 bytes.
  const struct {
    const char* what;
    bytes file;
  } cases[] = {
      {"negative count", bytes().i32(0).name("Bad").i32(-1)},
      {"huge count", bytes().i32(0).name("Bad").i32(0x7fffffff).i32(1)},
      {"ids but no bodies", bytes().i32(0).name("Bad").i32(2).i32(1).i32(2)},
      {"a short body", bytes().i32(0).name("Bad").i32(1).i32(1).i16(4).i16(0).i16(0)},
      {"a negative point count", bytes().i32(0).name("Bad").i32(1).i32(1).i16(-3)},
      {"operations past the points", bytes().i32(0).name("Bad").i32(1).i32(1).i16(1).i16(0).i16(0).i16(2).i16(-1)
                                          .i16(-3).i16(10).i16(0)},
      {"a short name", [] {
         bytes b;
         b.i32(0).s += "Bad";
         return b;
       }()},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    // The same started titler takes the files one after another, so a change left by one case
    // would show in those after it.
    send(c.file);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(table_size(), entries) << c.what;
    EXPECT_EQ(external_fonts.size(), fonts) << c.what;
    EXPECT_EQ(letters_in_set_order(t).size(), letters) << c.what;
    EXPECT_NE(said.find("refused"), std::string::npos) << c.what << ": " << said;
  }
  // A code 3 with a huge count, flagged letters waiting.
  mark(external_letters(t)[0], nullptr);
  ::testing::internal::CaptureStderr();
  // The marked letter gives the replacement something to act on, so the file is read and the
  // refusal comes from the count.
  send(bytes().i32(3).name("Peer").i32(1 << 30));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
  EXPECT_EQ(table_size(), entries);
  mark(nullptr, nullptr);

  // A name without its terminator is cut to 255 bytes.
  send(bytes().i32(0).name("Long", false).i32(0));
  ASSERT_EQ(external_fonts.size(), fonts + 1);
  EXPECT_EQ(external_fonts.back(), "Long" + std::string(251, 'x'));
}

TEST_F(ExternalInput, ALinkInPlaceOfTheChildsFileIsNotFollowed) {
  start();
  accept_child();
  const std::string elsewhere = temp + "/elsewhere";
  // The target holds a perfectly good block: had the link been followed, the table would have one
  // entry.
  golden::spit(elsewhere, bytes().i32(0).block("Peer", {1}).s);
  // accept_child() left a file under this name, and symlink() fails on a name that is taken.
  std::remove(state().child_file.c_str());
  ASSERT_EQ(symlink(elsewhere.c_str(), state().child_file.c_str()), 0);
  ::testing::internal::CaptureStderr();
  // Done by hand, because send() would write its bytes through the link first.
  raise(SIGUSR1);
  read_external_input_signal();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(table_size(), 0u);
  EXPECT_NE(said.find("cannot be opened"), std::string::npos) << said;
}

// The sleeper is a live child of this process too, but not the one the input spawned. Pid 1 is the
// second wrong name, and neither may become child_pid.
TEST_F(ExternalInput, ACodeFourPidOfAnotherProcessIsIgnoredAndThatProcessSurvives) {
  start();
  pid_t sleeper = 0;
  // posix_spawn wants pointers to non-const characters, so the words are arrays and not literals.
  char sleep_word[] = "sleep", seconds[] = "60";
  char* argv[] = {sleep_word, seconds, nullptr};
  ASSERT_EQ(posix_spawn(&sleeper, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
  ::testing::internal::CaptureStderr();
  send(bytes().i32(4).i32(sleeper));
  send(bytes().i32(4).i32(1));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(state().child_pid, -1);
  EXPECT_NE(said.find("code 4 named process " + std::to_string(sleeper)), std::string::npos) << said;
  send(bytes().i32(0).block("Peer", {1}));
  // With a marked external letter, a font change would be answered if a pid had been accepted, so
  // the silence below comes from the refusal.
  mark(external_letters(t)[0], nullptr);
  send(bytes().i32(1).name("Other"));
  EXPECT_TRUE(answer().empty()) << "nothing goes to a refused pid";
  terminate_external_char_input();
  EXPECT_TRUE(alive(sleeper));
  kill(sleeper, SIGKILL);
  // The sleeper belongs to the test, which must reap it or leave a zombie behind.
  waitpid(sleeper, nullptr, 0);
}

// Runs without a child, as the dialog needs none. Y and N each print a line, and the character
// table stays empty.
TEST_F(ExternalInput, TheForegroundDialogKeepsItsFieldAndOnlySaysItsAnswer) {
  start("/no/such/program");
  void* record[2] = {};
  iris_window_demon* w = create_fg_dialog(nullptr, 600, 500, record);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->box[2], 400);
  EXPECT_NE(record[1], nullptr) << "the field in the second word";
  ::testing::internal::CaptureStdout();
  send_message(w, kMsgSpecial, nullptr, const_cast<char*>("Y"));
  send_message(w, kMsgSpecial, nullptr, const_cast<char*>("N"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ACCEPT fg changes\nCANCEL fg changes\n");
  EXPECT_EQ(table_size(), 0u);
}

// ---- the title-file section ----

std::string saved_section() {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&data, &size);
  EXPECT_EQ(titler_save_external_character_data(nullptr, f), 0);
  std::fclose(f);
  std::string out(data, size);
  std::free(data);
  return out;
}

// Loads a section from a real file (the readers check what is left in it).
int load_section(titler* t, const std::string& dir, const std::string& section) {
  const std::string path = dir + "/section";
  // The extra bytes stand where the rest of a title file would, so a load cannot count on the file
  // ending with its section.
  golden::spit(path, section + "tail");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  const int r = titler_load_external_character_data(t, f);
  std::fclose(f);
  return r;
}

// Puts a letter in the state a title file leaves it in before the section is read: flagged, with a
// table index where the pointer belongs. The load turns the index into a record, or into null for
// -1.
void flag_with_index(letter* l, intptr_t index) {
  l->base.header.flags |= kFlagMarked;
  l->external_character = reinterpret_cast<character*>(index);
}

// The count of characters alone, four bytes; no count of fonts follows it.
TEST_F(ExternalInput, AnEmptyTableSavesAsOneZero) {
  start();
  EXPECT_EQ(saved_section(), bytes().i32(0).s);
}

TEST_F(ExternalInput, TheSectionRoundTripsAndMergesWithTheOutlinesInMemoryWinning) {
  start();
  send(bytes().i32(0).block("Peer", {1, 2}));
  send(bytes().i32(0).block("Else", {1}));
  const std::string section = saved_section();
  // Two counts, two 256-byte names, an id and a font index for each of three characters, and three
  // 36-byte bodies: 8 + 512 + 24 + 108 = 652 bytes.
  EXPECT_EQ(section.size(), 8u + 2 * 256 + 3 * 8 + 2 * (2 + 16 + 2 + 12 + 4) + (2 + 16 + 2 + 12 + 4));
  character* kept = external_characters.records[0];
  EXPECT_EQ(external_character_index(kept), 0);
  EXPECT_EQ(external_character_index(nullptr), -1);

  // Into a fresh table: every entry comes back.
  std::vector<letter*> ext = external_letters(t);
  // Empties the table but leaves the letters, so the load starts from nothing while ext still has
  // letters to resolve. Newest first, ext[0] was the letter of (Else, 1).
  external_input_forget();
  flag_with_index(ext[0], 2);
  flag_with_index(ext[1], -1);
  ASSERT_EQ(load_section(t, temp, section), 0);
  EXPECT_EQ(external_fonts, (std::vector<std::string>{"Peer", "Else"}));
  EXPECT_EQ(external_characters.child_ids, (std::vector<int32_t>{1, 2, 1}));
  EXPECT_EQ(external_characters.font_indices, (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(ext[0]->external_character, external_characters.records[2]);
  EXPECT_EQ(ext[1]->external_character, nullptr);
  EXPECT_EQ(saved_section(), section);

  // Again on top: known fonts map, known outlines stay, nothing is added.
  character* in_memory = external_characters.records[1];
  flag_with_index(ext[0], 1);
  ASSERT_EQ(load_section(t, temp, section), 0);
  EXPECT_EQ(table_size(), 3u);
  EXPECT_EQ(ext[0]->external_character, in_memory);

  // A section whose fonts come in another order maps them by name.
  ext[0]->base.header.flags &= static_cast<uint16_t>(~kFlagMarked);
  bytes other;
  // One character and two fonts; the character has id 1 and font index 1, that is "Else". "New" is
  // added as the third font though no character uses it.
  other.i32(1).i32(2).name("New").name("Else").i32(1).i32(1).box(10, 10, 10);
  ASSERT_EQ(load_section(t, temp, other.s), 0);
  EXPECT_EQ(table_size(), 3u) << "(1, Else) is known";
  EXPECT_EQ(external_fonts.size(), 3u);
}

TEST_F(ExternalInput, ARefusedSectionFailsItsLoadAndLeavesTheTable) {
  start();
  send(bytes().i32(0).block("Peer", {1}));
  letter* l = external_letters(t)[0];
  // Each section breaks one rule: counts that are negative or larger than the file can hold, a
  // font index of 1 where there is one font, or two characters with a single body.
  const struct {
    const char* what;
    bytes section;
  } cases[] = {
      {"negative N", bytes().i32(-2)},
      {"negative F", bytes().i32(1).i32(-1)},
      {"huge F", bytes().i32(1).i32(1 << 28)},
      {"huge N", bytes().i32(0x7ffffff0).i32(1).name("F")},
      {"font index outside", bytes().i32(1).i32(1).name("F").i32(3).i32(1).box(1, 1, 1)},
      {"short bodies", bytes().i32(2).i32(1).name("F").i32(3).i32(4).i32(0).i32(0).box(1, 1, 1)},
  };
  for (const auto& c : cases) {
    flag_with_index(l, 0);
    ::testing::internal::CaptureStderr();
    const std::string path = temp + "/section";
    // Written without the tail that load_section() adds, so the file ends exactly where the case
    // does.
    golden::spit(path, c.section.s);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(titler_load_external_character_data(t, f), -1) << c.what;
    std::fclose(f);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(table_size(), 1u) << c.what;
    EXPECT_EQ(external_fonts.size(), 1u) << c.what;
    EXPECT_EQ(l->external_character, nullptr) << c.what << ": no index is left in a letter";
  }
}

// Holds the C++ writer against the Python one byte for byte, then loads the Python bytes and saves
// them again. The negative id and advance are there to catch a difference in sign handling.
TEST_F(ExternalInput, TheLayoutMatchesThePythonEncoder) {
  start();
  send(bytes().i32(0).block("Peer", {4, -5}));
  send(bytes().i32(0).name("Else").i32(1).i32(6).empty(-250));
  const std::string json = temp + "/section.json", out = temp + "/section.bin";
  // Describes the same three characters as the sends above: boxes 200 and 300 wide by 600 high
  // with advance 700, and one with no outline.
  golden::spit(json, R"({"fonts": ["Peer", "Else"], "characters": [
    {"id": 4, "font": 0, "points": [[0, 0], [200, 0], [200, 600], [0, 600]], "ops": [-1, -2, -2, -2, -4, -6],
     "advance": [700, 0]},
    {"id": -5, "font": 0, "points": [[0, 0], [300, 0], [300, 600], [0, 600]], "ops": [-1, -2, -2, -2, -4, -6],
     "advance": [700, 0]},
    {"id": 6, "font": 1, "advance": [-250, 0]}]})");
  ASSERT_EQ(outside::run({outside::find_program("python3"), kPeer, "--section", out, json}), 0);
  const std::string python = golden::slurp(out);
  EXPECT_EQ(saved_section(), python);
  external_input_forget();
  ASSERT_EQ(load_section(t, temp, python), 0);
  EXPECT_EQ(external_characters.child_ids, (std::vector<int32_t>{4, -5, 6}));
  EXPECT_EQ(external_characters.records[2]->advance.x, -250.0f);
  EXPECT_EQ(saved_section(), python);
}

// ---- the stand-in program, driven by playback ----

const char* kScript = R"([
  {"code": 0, "font": "Peer", "characters": [
    {"id": 7, "points": [[0, 0], [500, 0], [250, 700]], "ops": [-1, -2, -2, -4, -6], "advance": [600, 0]},
    {"id": 8, "points": [[0, 0], [400, 0], [400, 400], [0, 400]], "ops": [-1, -2, -2, -2, -4, -6],
     "advance": [500, 0]}]},
  {"code": 1, "font": "Bold", "expect": [8, 7]},
  {"code": 3, "font": "Bold", "characters": [
    {"id": 8, "points": [[0, 0], [200, 0], [200, 800], [0, 800]], "ops": [-1, -2, -2, -2, -4, -6],
     "advance": [300, 0]}]}
])";

// Shared by the test and the timer hook, which is a plain function and can capture nothing. The
// test resets it before the run.
struct playback_run {
  std::string shots;
  int tick = 0;
  std::vector<std::string> made;
} run;

// Notes the name as well, since the picture is later compared with the golden file of the same
// name.
void shoot(const std::string& name) {
  const std::string path = run.shots + "/" + name;
  gfx::screen_snapshot(path.c_str());
  run.made.push_back(name);
}

// Each played TIMER3 entry takes the stand-in's next file: it waits for the
// signal, reads, and tells the stand-in the file was taken.
void take_next_file() {
  // Gives up after 20000 sleeps of a millisecond, about 20 seconds, so a silent child makes the
  // test fail instead of hang.
  for (int waited = 0; !external_input_pending && waited < 20000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ++run.tick;
  titler* t = external_input_status().running;
  // The marks must be set before the read below, which works out the answer. They run from the
  // letter of 7 to that of 8, and the script expects 8, 7 back.
  if (run.tick == 3) {  // the font change applies to the two external letters
    std::vector<letter*> ext = external_letters(t);
    if (ext.size() == 2) {
      t->select_level = 0;
      t->mark_first = ext[1];
      t->mark_last = ext[0];
    }
  }
  read_external_input_signal();
  // Ticks 2, 3 and 4 take the script's codes 0, 1 and 3, so the pictures show the line after the
  // insertion and after the replacement.
  if (run.tick == 2) shoot("external_input_new.png");
  if (run.tick == 4) shoot("external_input_replaced.png");
  const external_input_state& s = external_input_status();
  kill(s.child_pid > 0 ? s.child_pid : s.spawned_pid, SIGUSR1);
}

TEST_F(ExternalInput, PlaybackRunOfTheStandInGivesTheGoldenScreensAndEndsClean) {
  const std::string script = temp + "/script.json", report = temp + "/report";
  golden::spit(script, kScript);
  // The child inherits its environment when it is spawned, so both variables have to be set before
  // start().
  setenv("ORVANE_PEER_SCRIPT", script.c_str(), 1);
  setenv("ORVANE_PEER_REPORT", report.c_str(), 1);
  const std::string shots = orvane::support::make_temp_folder("orvane-extin-shots");
  ASSERT_FALSE(shots.empty());
  run = {shots, 0, {}};
  gfx::settings().idle_timeout_ms = 300;
  start(kPeer.c_str());
  ASSERT_NE(state().running, nullptr);
  const pid_t child = state().spawned_pid;
  gfx::unqdevice(gfx::TIMER3);  // only the played ticks read
  timer3_function = take_next_file;
  // When the played events run out the input closes, and bye() lets run_event_loop() return.
  gfx::set_input_closed_handler([] { bye(); });
  main_options o;
  o.play = 1;
  const std::string events = ORVANE_SOURCE_DIR "/tests/titler/fixtures/external_input.play";
  o.play_name = events;
  run_event_loop(o);
  // The handler, the hook and the timeout are process-wide and would otherwise reach into the
  // tests that follow.
  gfx::set_input_closed_handler(nullptr);
  timer3_function = nullptr;
  gfx::settings().idle_timeout_ms = 3000;
  EXPECT_EQ(run.tick, 4);

  for (int waited = 0; !fs::exists(report) && waited < 200; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(golden::slurp(report), "ok");
  // A copy, taken while the state still describes the child that is about to be ended.
  const std::string directory = state().directory;
  terminate_external_char_input();
  EXPECT_FALSE(alive(child)) << "killed and reaped";
  EXPECT_FALSE(fs::exists(directory));
  unsetenv("ORVANE_PEER_SCRIPT");
  unsetenv("ORVANE_PEER_REPORT");

  for (const std::string& name : run.made) {
    const std::string made = run.shots + "/" + name, golden_path = ORVANE_SOURCE_DIR "/tests/titler/data/" + name;
    EXPECT_TRUE(golden::file_matches(made, golden_path, run.shots + "/diff_" + name));
  }
  EXPECT_EQ(run.made.size(), 2u);
  // After a failure the pictures and their diffs stay on disk to be looked at.
  if (!HasFailure()) fs::remove_all(run.shots);
}

// The real program, ended by the end of its headless input: the child goes
// with it, and so does the private directory.
TEST(ExternalInputProgram, TheChildAndItsDirectoryDoNotOutliveTheProgram) {
  const std::string dir = orvane::support::make_temp_folder("orvane-extin-program");
  ASSERT_FALSE(dir.empty());
  const int status = outside::run_with(
      {ORVANE_BIN_DIR "/orvane"},
      {"ORVANE_DISPLAY=headless", "ORVANE_IDLE_TIMEOUT_MS=300", "ORVANE_FONT_DIR=" ORVANE_TEST_FONT_DIR,
       "ORVANE_DEFAULT_FONT=NimbusRoman-Regular", "ORVANE_TEMP_DIR=" + dir, "ORVANE_EXTERNAL_INPUT=/bin/sleep",
       "ORVANE_SNAPSHOT=" + dir + "/shot.png"});
  EXPECT_EQ(status, 0);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename());
  // The clear title and the screen stay; nothing of the input does.
  for (const std::string& f : left) EXPECT_EQ(f.rfind("orvane-input.", 0), std::string::npos) << f;
  // The child was given its private directory as ORVANE_TEMP_DIR, so this text in a process's
  // environment marks it as that child. The fresh folder name keeps other runs from matching.
  const std::string mark = "ORVANE_TEMP_DIR=" + dir + "/orvane-input.";
  for (const auto& p : fs::directory_iterator("/proc")) {
    const std::string env = golden::slurp(p.path().string() + "/environ");
    EXPECT_EQ(env.find(mark), std::string::npos) << "process " << p.path().filename() << " outlived the program";
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orvane
