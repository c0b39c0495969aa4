// List demons and the directory reading and file checks that fill them, on
// a real temporary tree built by a Python script that also lists it.

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/key_codes.h"
#include "widgets/tools/image_file_hooks.h"
#include "support/temp_folder.h"
#include "widget_test_support.h"
#include "widgets/tools/tools.h"

// Fills list demons by message or from directories and compares names, scroll position and
// selection with expected values; the path checks and helpers behind them are tested too. The
// fixture gives each test a temporary folder and turns on batch mode, so questions and errors go
// to standard error, where tests capture them. A list is built by shown_list, filled by add or a
// read function, and read back through names. Expected directory listings come from files that the
// Python script writes beside its tree. Hooks, HOME and the working directory belong to the whole
// process, so a test that changes them puts them back.
extern char** environ;

namespace widgettest {
namespace {

namespace fs = std::filesystem;

struct Lists : WidgetTest {
  void SetUp() override {
    WidgetTest::SetUp();
    // Without batch mode a question would open a dialog and wait for input that these tests do not
    // queue.
    setQuibBatchMode();
    root = orvane::support::make_temp_folder("orvane_lists");
    ASSERT_FALSE(root.empty());
  }
  void TearDown() override {
    // The locked directories must be opened up before they can go.
    std::error_code ec;
    // Only tests that call make_tree have these directories; the error code lets the others pass
    // here without an exception.
    for (const char* d : {"tree/unreadable", "tree/unsearchable"}) fs::permissions(root / d, fs::perms::owner_all, ec);
    fs::remove_all(root, ec);
    WidgetTest::TearDown();
  }

  // Builds a list with 30 of height per row. A new list is hidden and disabled, so two messages
  // with the value 255 follow to make it usable.
  static list_demon* shown_list(int rows) {
    list_demon* l = create_list_demon(nullptr, rows, 200, 30 * rows, 1, nullptr);
    for (int code : {27, 51}) {
      event e = record(code);
      e.value = 255;
      send_message(l, code, nullptr, &e);
    }
    return l;
  }

  // Reads by rising index until a null pointer marks the end, so it also relies on an index past
  // the last name giving null.
  static std::vector<std::string> names(const list_demon* l) {
    std::vector<std::string> out;
    for (int i = 0; const char* n = list_demon_name(l, i); ++i) out.push_back(n);
    return out;
  }

  // Line ends are stripped. A file that cannot be opened gives an empty vector, which then fails
  // against a listing that has names.
  static std::vector<std::string> lines(const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  // Has the script build the tree and the expected listings under root. The assertion leaves only
  // this helper, so after a failure the calling test still runs on.
  void make_tree() { ASSERT_TRUE(run_fixture_script(ORVANE_TEST_FIXTURES "/make_tree.py", root.string())); }

  fs::path root;
};

void add(list_demon* l, const char* name) { send_message(l, kMsgListAddName, nullptr, const_cast<char*>(name)); }

// Names read by index in any order, and after names are added between
// reads, are the sorted names: the place kept from the last read must
// never give a stale name.
TEST_F(Lists, NamesByIndexInAnyOrderAcrossAdditions) {
  list_demon* l = shown_list(3);
  std::vector<std::string> sorted;
  // Steps of 3 leave gaps for a later name, and four digits throughout make the text order equal
  // to the number order.
  for (int i = 0; i < 300; i += 3) sorted.push_back("n" + std::to_string(1000 + i));
  for (const std::string& n : sorted) add(l, n.c_str());
  auto read = [&](int i) { return std::string(list_demon_name(l, i)); };
  const int count = static_cast<int>(sorted.size());
  for (int i = 0; i < count; ++i) EXPECT_EQ(read(i), sorted[i]);
  for (int i = count - 1; i >= 0; --i) EXPECT_EQ(read(i), sorted[i]);
  // Jumps both ways, including neighbours such as 50, 51 and 49 and both ends, so that a
  // remembered place is used from either side.
  for (int i : {50, 3, 97, 0, 51, 49, 99, 98, 1}) EXPECT_EQ(read(i), sorted[i]) << i;
  // Indexes just outside the range, on both sides, give null and not the nearest name.
  EXPECT_EQ(list_demon_name(l, count), nullptr);
  EXPECT_EQ(list_demon_name(l, -1), nullptr);
  // A name that lands before the last place read shifts the later ones.
  EXPECT_EQ(read(60), sorted[60]);
  add(l, "n1001");
  sorted.insert(sorted.begin() + 1, "n1001");
  // The new name lands at index 1, so index 60 moves from n1180 to n1177. A place remembered from
  // the read just before would still give n1180.
  EXPECT_EQ(read(60), sorted[60]);
  EXPECT_EQ(read(61), sorted[61]);
  // This message empties the list but leaves the demon usable.
  send_message(l, kMsgInit);
  EXPECT_EQ(list_demon_name(l, 0), nullptr);
  send_message(l, kMsgDestroy);
}

TEST_F(Lists, NamesSortDirectoriesFirstWithoutDuplicates) {
  list_demon* l = shown_list(3);
  // A leading slash marks a directory and sorts first. The second "a" is dropped, so five
  // additions leave four names.
  for (const char* n : {"b", "/x", "a", "/", "a"}) add(l, n);
  EXPECT_EQ(names(l), (std::vector<std::string>{"/", "/x", "a", "b"}));
  EXPECT_EQ(l->name_count, 4);
  int rows = 0;
  for (demon* k = l->rows->first_kid; k; k = k->next_sibling) ++rows;
  // Rows exist only for what fits: four names, but three rows.
  EXPECT_EQ(rows, 3);
  send_message(l, kMsgInit);
  EXPECT_TRUE(names(l).empty());
  EXPECT_EQ(l->rows->first_kid, nullptr);
}

TEST_F(Lists, NewListIsHiddenAndDisabled) {
  list_demon* l = create_list_demon(nullptr, 3, 200, 90, 1, nullptr);
  EXPECT_FALSE(l->flags & kFlagVisible);
  EXPECT_FALSE(l->flags & kFlagInputEnabled);
}

TEST_F(Lists, JogButtonsPageAndTheBarEndsShowTheEnds) {
  list_demon* l = shown_list(3);
  place_widget(l, window, 100, 100);
  for (const char* n : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) add(l, n);
  // The list tells from the pointer's position whether a jog button is being pressed, so the
  // pointer is put on the button before the message.
  auto centre = [](demon* d) { gl_set_valuator(d->box[0] + d->box[2] / 2, d->box[1] + d->box[3] / 2); };
  std::vector<int> firsts;
  centre(l->scrollbar->jog_min);
  for (int i = 0; i < 3; ++i) send_message(l, kMsgListScrollbar, l->scrollbar, l->scrollbar->interval), firsts.push_back(l->first);
  centre(l->scrollbar->jog_max);
  for (int i = 0; i < 3; ++i) send_message(l, kMsgListScrollbar, l->scrollbar, l->scrollbar->interval), firsts.push_back(l->first);
  // Ten names in three rows allow a first row of at most 7. Three pages forward give 3, 6 and 7 in
  // place of 9; three back give 4, 1 and 0 in place of -2.
  EXPECT_EQ(firsts, (std::vector<int>{3, 6, 7, 4, 1, 0}));
  // Away from both jog buttons, the interval passed along decides the position.
  gl_set_valuator(0, 0);
  // The bar counts rows as negative numbers: -9 to -7 shows rows 7 to 9, and -2 to 0 shows rows 0
  // to 2.
  float lower_end[2] = {-9, -7}, upper_end[2] = {-2, 0};
  send_message(l, kMsgListScrollbar, l->scrollbar, lower_end);
  EXPECT_EQ(l->first, 7);
  send_message(l, kMsgListScrollbar, l->scrollbar, upper_end);
  EXPECT_EQ(l->first, 0);
  // The top row shows name first.
  demon* top = l->rows->first_kid;
  while (top->next_sibling) top = top->next_sibling;
  // Rows are linked with the newest first, so the top one is the last kid.
  EXPECT_STREQ(static_cast<text_demon*>(top)->text, "a");
}

// The wheel steps three rows, Page Up and Page Down a page, Home and End go
// to the ends; the bar's interval follows, and so does what a later drag
// of the bar starts from.
TEST_F(Lists, TheWheelAndThePageKeysScrollAndTheBarFollows) {
  list_demon* l = shown_list(3);
  place_widget(l, window, 100, 100);
  for (const char* n : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) add(l, n);
  // Each step starts from where the one before ended. Moves past an end stop there, as with Page
  // Up from 1 to 0, and 'x' leaves the position alone.
  const struct {
    int key, first;
  } steps[] = {{kKeyWheelDown, 3}, {kKeyWheelDown, 6}, {kKeyWheelDown, 7}, {kKeyWheelUp, 4},
               {kKeyPageUp, 1},    {kKeyPageUp, 0},    {kKeyEnd, 7},       {kKeyPageDown, 7},
               {kKeyHome, 0},      {kKeyPageDown, 3},  {'x', 3}};
  for (const auto& s : steps) {
    event e = record(48);
    e.keystroke = static_cast<int16_t>(s.key);
    send_message(l, kMsgKeystroke, nullptr, &e);
    EXPECT_EQ(l->first, s.first) << "key " << s.key;
    EXPECT_FLOAT_EQ(l->scrollbar->interval[1], static_cast<float>(-l->first)) << "key " << s.key;
    // With first at 3 the interval runs from -5 to -3, which covers the three visible rows.
    EXPECT_FLOAT_EQ(l->scrollbar->interval[0], static_cast<float>(-(l->first + 2))) << "key " << s.key;
  }
  // The bar, read back, names the same first row.
  gl_set_valuator(0, 0);
  send_message(l, kMsgListScrollbar, l->scrollbar, l->scrollbar->interval);
  EXPECT_EQ(l->first, 3);
}

// In a window whose text field holds the keyboard, the wheel and the page
// keys scroll the list under the pointer while Home, End, Delete and the
// letters go to the field.
TEST_F(Lists, TheWheelScrollsUnderThePointerAndHomeGoesToTheKeyboardsField) {
  list_demon* l = shown_list(3);
  place_widget(l, window, 100, 100);
  for (const char* n : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) add(l, n);
  edit_string_demon* f = add_edit_string_demon_menu(window, "Name:", "abc", 1, 20, 20, 200, 30, 255, nullptr, nullptr);
  holdFocusStringWidget(f);
  // Moves the pointer over the list, which decides where the scrolling keys go.
  at(window, 45, l->box[0] + l->box[2] / 2, l->box[1] + l->box[3] / 2);
  // The steps build on each other: the cursor begins after "abc", Home takes it to 0, Delete
  // removes the "a", and "x" is then inserted in its place.
  const struct {
    int key, first;
    const char* text;
    int cursor;
  } steps[] = {{kKeyWheelDown, 3, "abc", 3}, {kKeyPageDown, 6, "abc", 3}, {kKeyHome, 6, "abc", 0},
               {kKeyDelete, 6, "bc", 0},     {'x', 6, "xbc", 1},         {kKeyEnd, 6, "xbc", 3},
               {kKeyWheelUp, 3, "xbc", 3}};
  for (const auto& s : steps) {
    // Keys go to the window and not to the list or the field, so it is the window's choice between
    // them that is tested.
    key(window, s.key);
    EXPECT_EQ(l->first, s.first) << "key " << s.key;
    EXPECT_STREQ(f->text, s.text) << "key " << s.key;
    EXPECT_EQ(f->cursor, s.cursor) << "key " << s.key;
  }
  f->accept_mode = 1;
}

int picks = 0;
void count_pick(void*) { ++picks; }

TEST_F(Lists, PickingSelectsTheWholeListedNameAndButtonTwoClears) {
  ic* selection = nullptr;
  callback* cb = create_callback(nullptr, count_pick, nullptr);
  add_ic(&selection, nullptr, cb, kMsgInvoke, nullptr);
  list_demon* l = create_list_demon(nullptr, 2, 200, 60, 1, selection);
  // The same two messages as in shown_list, repeated here because that helper takes no selection.
  for (int code : {27, 51}) {
    event e = record(code);
    e.value = 255;
    send_message(l, code, nullptr, &e);
  }
  // With its slash the name is 256 characters long, so a buffer without room for that and a
  // terminating null would cut it.
  const std::string longest = "/" + std::string(255, 'd');
  add(l, longest.c_str());
  add(l, "z");
  picks = 0;
  // Set by hand in place of pointer movement, since the button message goes to whichever kid is
  // marked as under the cursor.
  l->kid_under_cursor = l->rows;
  for (demon* k = l->rows->first_kid; k; k = k->next_sibling)
    if (!k->next_sibling) l->rows->kid_under_cursor = k;  // the top row
  event down = record(38);
  send_message(l, kMsgButton1Down, nullptr, &down);
  EXPECT_EQ(std::string(l->selected), longest);
  EXPECT_EQ(std::string(read_name), longest);
  event b2 = record(40);
  send_message(l, kMsgButton2Down, nullptr, &b2);
  EXPECT_STREQ(l->selected, "");
  // Clearing the selection invokes the callback just as picking does, hence two calls.
  EXPECT_EQ(picks, 2);
  send_message(l, kMsgDestroy);
  send_message(cb, kMsgDestroy);
}

TEST_F(Lists, ReadingTheTreeGivesThePythonListings) {
  make_tree();
  const std::string tree = (root / "tree").string();
  list_demon* l = shown_list(5);
  ASSERT_EQ(read_disk(tree.c_str(), nullptr, l), 1);
  EXPECT_EQ(names(l), lines(root / "expected_disk.txt"));
  // The suffix may be given with or without its dot; both must lead to the same listing.
  for (const char* suffix : {"rgb", ".rgb"}) {
    ASSERT_EQ(read_disk(tree.c_str(), suffix, l), 1);
    EXPECT_EQ(names(l), lines(root / "expected_disk_rgb.txt")) << suffix;
  }
  ASSERT_EQ(read_directories(tree.c_str(), "rgb", l), 1);
  EXPECT_EQ(names(l), lines(root / "expected_dirs.txt"));
  // The listing has what the suffix filter must keep and drop.
  const auto rgb = lines(root / "expected_disk_rgb.txt");
  EXPECT_NE(std::find(rgb.begin(), rgb.end(), "a"), rgb.end());
  EXPECT_EQ(std::find(rgb.begin(), rgb.end(), ""), rgb.end());
  EXPECT_EQ(std::find(rgb.begin(), rgb.end(), "x"), rgb.end());

  EXPECT_EQ(read_disk((root / "missing").c_str(), nullptr, l), 0);
  // The list still held the names of the previous read, so a failed read has to clear it and not
  // leave old names on show.
  EXPECT_TRUE(names(l).empty());
  // Permission bits do not stop the superuser, so this case makes sense only for an ordinary user.
  if (geteuid() != 0) {
    EXPECT_EQ(read_disk((root / "tree/unreadable").c_str(), nullptr, l), 0);
  }
}

TEST_F(Lists, TheRootListsItsParentOnlyAmongDirectories) {
  list_demon* l = shown_list(5);
  ASSERT_EQ(read_disk("/", nullptr, l), 1);
  auto all = names(l);
  // The two readers differ on the parent entry at the root: read_disk leaves it out, while
  // read_directories lists it.
  EXPECT_EQ(std::find(all.begin(), all.end(), "/.."), all.end());
  ASSERT_EQ(read_directories("/", nullptr, l), 1);
  all = names(l);
  EXPECT_NE(std::find(all.begin(), all.end(), "/.."), all.end());
}

TEST_F(Lists, ChecksPassOrSayWhy) {
  make_tree();
  const fs::path tree = root / "tree";
  // Created by the test process itself, so the file is certain to exist for the overwrite cases.
  std::ofstream(tree / "written").put('x');
  char question[] = "Overwrite";
  directory_demon_record asking{};
  asking.question = question;
  struct check {
    const char* what;
    std::function<int()> run;
    int result;
    const char* says;  // a fragment of standard error, or "" for silence
    bool needs_user = false;
  };
  const std::string t = tree.string();
  // Only a record with a question leads to asking. Batch mode then answers no, so the same file
  // that passes silently with a null record gives 0 here and prints the question. The lambdas hold
  // t by reference, so it has to outlive this table.
  const std::vector<check> checks = {
      {"no slash reads", [] { return dd_readable("plain", nullptr); }, 1, ""},
      {"no slash writes", [] { return dd_writable(nullptr, "plain", "rgb"); }, 1, ""},
      {"missing in missing dir", [&] { return dd_writable(nullptr, (t + "/no/such/file").c_str(), nullptr); }, 1, ""},
      {"missing file in a dir", [&] { return dd_readable((t + "/nothing").c_str(), nullptr); }, 1, ""},
      {"existing file reads", [&] { return dd_readable((t + "/a").c_str(), "rgb"); }, 1, ""},
      {"writable, no question", [&] { return dd_writable(nullptr, (t + "/written").c_str(), nullptr); }, 1, ""},
      {"writable, asked, no", [&] { return dd_writable(&asking, (t + "/written").c_str(), nullptr); }, 0,
       "Overwrite /"},
      {"missing file to accept", [&] { return dd_readable_file(nullptr, (t + "/nothing").c_str(), nullptr); }, 0,
       "/nothing is not readable. "},
      {"unreadable dir", [&] { return dd_readable((t + "/unreadable/").c_str(), nullptr); }, 0,
       "/unreadable is not readable. ", true},
      {"unsearchable dir", [&] { return dd_readable((t + "/unsearchable").c_str(), nullptr); }, 0,
       "/unsearchable is not executable. ", true},
      {"file in unsearchable dir", [&] { return dd_readable((t + "/unsearchable/f").c_str(), nullptr); }, 0,
       "/unsearchable is not executable. ", true},
  };
  for (const check& c : checks) {
    if (c.needs_user && geteuid() == 0) continue;  // root reads everything
    testing::internal::CaptureStderr();
    const int result = c.run();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result) << c.what;
    if (c.says[0])
      EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
    else
      EXPECT_EQ(said, "") << c.what;
  }
}

TEST_F(Lists, TheImageFileToolTakesTheFileFirst) {
  image_file_hooks fake{};
  // A value of 255 from this hook ends the check at once: the file does not exist, yet 255 is
  // returned.
  fake.preread_image_file_set = [](directory_demon_record*) { return 255; };
  // Installing returns the former hooks, which are kept so that the real ones can be put back.
  image_file_hooks before = install_image_file_hooks(fake);
  EXPECT_EQ(dd_readable_file(nullptr, "/no/such/file", nullptr), 255);
  fake.preread_image_file_set = nullptr;
  fake.test_missing_field_files = [](directory_demon_record*) { return 1; };
  install_image_file_hooks(fake);
  // The path itself is readable, so the 0 comes from the second hook reporting 1. The same call
  // gives 1 once the former hooks are back.
  EXPECT_EQ(dd_readable_file(nullptr, "/", nullptr), 0);
  install_image_file_hooks(before);
  EXPECT_EQ(dd_readable_file(nullptr, "/", nullptr), 1);
}

TEST_F(Lists, PathHelpers) {
  // Only the last dot of the last path part is cut: "a.b.c" keeps "a.b", and the dot in
  // "/dir.d/file" belongs to a directory.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"/usr/titles/logo.tle", "logo"}, {"a.b.c", "a.b"}, {"plain", "plain"}, {"/dir.d/file", "file"}};
  for (const auto& [path, name] : names) {
    std::string buffer = path;
    EXPECT_STREQ(dd_extract_filename(buffer.data()), name.c_str()) << path;
  }
  // Blanks, tabs and line ends go from both ends while inner blanks stay. A text of nothing but
  // blanks is left as it is.
  const std::vector<std::pair<std::string, std::string>> trims = {
      {"  a b \t\n", "a b"}, {"", ""}, {"   ", "   "}, {"x", "x"}};
  for (const auto& [text, trimmed] : trims) {
    std::string buffer = text;
    trim_file_name(buffer.data());
    EXPECT_STREQ(buffer.c_str(), trimmed.c_str()) << "[" << text << "]";
  }
}

TEST_F(Lists, HomeExpandsOnlyALeadingTilde) {
  const char* saved = std::getenv("HOME");
  // Copied at once, because the pointer from getenv may no longer be valid after setenv.
  const std::string keep = saved ? saved : "";
  setenv("HOME", "/home/op", 1);
  // A result of 1 means expanded and 0 means there was nothing to expand. A tilde counts only when
  // it stands first and is followed by a slash or the end, so "~op/x" gives 0.
  struct {
    const char* text;
    int result;
    const char* out;
  } cases[] = {{"~", 1, "/home/op"},        {"~/clips", 1, "/home/op/clips"}, {"~op/x", 0, ""},
               {"/data/a~b", 0, ""},        {"notes~", 0, ""},                {"", 0, ""}};
  for (const auto& c : cases) {
    char out[64] = "";
    EXPECT_EQ(expand_home(c.text, out, sizeof out), c.result) << c.text;
    if (c.result == 1) {
      EXPECT_STREQ(out, c.out);
    }
  }
  char tiny[8];
  // The expansion "/home/op/a" needs 11 bytes with its null and does not fit into 8, which is
  // reported as -1.
  EXPECT_EQ(expand_home("~/a", tiny, sizeof tiny), -1);
  // A HOME that is set but empty still counts: "~/x" becomes "/x". Only an unset HOME gives 0.
  setenv("HOME", "", 1);
  char out[64];
  EXPECT_EQ(expand_home("~/x", out, sizeof out), 1);
  EXPECT_STREQ(out, "/x");
  unsetenv("HOME");
  EXPECT_EQ(expand_home("~/x", out, sizeof out), 0);
  if (saved) setenv("HOME", keep.c_str(), 1);
}

TEST_F(Lists, AVanishedWorkingDirectoryLeavesItEmpty) {
  const fs::path here = fs::current_path();
  const fs::path gone = root / "gone";
  fs::create_directories(gone);
  fs::current_path(gone);
  // The directory is removed while the process stands in it, so the system can no longer name the
  // current directory.
  fs::remove(gone);
  // Filled beforehand, so an empty string afterwards shows that the failing call cleared the
  // buffer.
  char out[256] = "x";
  testing::internal::CaptureStderr();
  EXPECT_EQ(dd_current_directory(out, sizeof out), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: "), std::string::npos);
  EXPECT_STREQ(out, "");
  // Later tests share this process and need a working directory that exists.
  fs::current_path(here);
}

}  // namespace
}  // namespace widgettest
