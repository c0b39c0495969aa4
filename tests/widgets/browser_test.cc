// The directory browser and the modal file dialogs on a real temporary tree
// (the list fixtures' tree plus "loop -> .."): navigation and its refusals,
// the routes of a typed name, a chosen entry and an accept, the filter stack,
// and the dialogs run through their event loop.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"
#include "widget_test_support.h"
#include "widgets/api/tools_api.h"
#include "widgets/tools/tools.h"

namespace widgettest {
namespace {

namespace fs = std::filesystem;

// Tests the browser by sending it the messages its own parts would send: kMsgSpecial with the
// list, the file field or the title panel as first argument takes the route of that part. Outcomes
// are read from the browser's record, from kMsgGetValue, from captured standard error, and from
// done_calls, where record_done keeps accepted paths in order. The modal dialogs block in their
// own event loop, so those tests queue their steps with script::start before calling the dialog.
// The fixture builds a fresh tree for each test and afterwards resets the settings that outlive a
// browser.
std::vector<std::string>& done_calls() {
  static std::vector<std::string> calls;
  return calls;
}
void record_done(void* path) { done_calls().push_back(static_cast<const char*>(path)); }

struct Browser : WidgetTest {
  void SetUp() override {
    WidgetTest::SetUp();
    root = orvane::support::make_temp_folder("orvane_browser");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(run_fixture_script(ORVANE_TEST_FIXTURES "/make_tree.py", root.string()));
    tree = (root / "tree").string();
    // The target is relative to the link's own directory, so "loop" leads to root, which holds
    // "tree" again. A path can therefore grow as /loop/tree/loop/tree without end.
    fs::create_directory_symlink("..", root / "tree" / "loop");
    // The list is a static that outlives a test, so paths accepted by an earlier test would
    // otherwise count here.
    done_calls().clear();
  }
  void TearDown() override {
    std::error_code ec;
    // Owner rights come back first, because remove_all has to read and search these directories to
    // empty them. The error code keeps a failed cleanup from throwing.
    for (const char* d : {"tree/unreadable", "tree/unsearchable"}) fs::permissions(root / d, fs::perms::owner_all, ec);
    fs::remove_all(root, ec);
    // These switches hold for the whole process. FieldsAsStringDemonsRefuseWhatTheyCannotHold sets
    // neither and counts on getting plain string demons.
    set_dd_uses_edit_strings(0);
    set_dd_uses_path_list_demons(0);
    WidgetTest::TearDown();
  }

  // A file browser in the test window, reporting to record_done.
  generic_demon* browser(const char* suffix = nullptr, int read_mode = 255, int accept_on_entry = 0,
                         const char* question = nullptr, int modal = 0) {
    // Flags are 255 for on and 0 for off. With the default arguments this is an unfiltered read
    // browser that is not modal and reports a choice only after a "Y" from the title panel.
    generic_demon* b = create_directory_demon(tree.c_str(), suffix, "Pick", 400, 360, 6, record_done, nullptr, modal,
                                              0, 0, nullptr, 0, 0, accept_on_entry, 255, 255, 255, read_mode,
                                              question);
    add_demon(b, window);
    set_demon(b, window, 10, 10);
    return b;
  }

  static directory_demon_record* rec(demon* b) { return directory_demon_of(b); }
  // Stands for a pick in the list. A name with a leading "/" is a directory entry to enter, one
  // without is a file to choose.
  static void from_list(demon* b, const std::string& text) {
    send_message(b, kMsgSpecial, rec(b)->list, const_cast<char*>(text.c_str()));
  }
  static void typed(demon* b, const std::string& text) {
    send_message(b, kMsgSpecial, rec(b)->file_field, const_cast<char*>(text.c_str()));
  }
  // "Y" accepts the current choice and "N" drops it, as the two buttons of the title panel would.
  static void answer(demon* b, const char* text) { send_message(b, kMsgSpecial, rec(b)->title_panel, const_cast<char*>(text)); }
  static std::string field(demon* f) {
    // Starts empty, so a field that writes nothing reads as "". The same message works for a
    // string demon and for an edit string.
    char text[kEditStringSize] = "";
    send_message(f, kMsgGetValue, nullptr, text);
    return text;
  }
  static std::string get(demon* b) {
    // Sized for an answer and not for a path: directory, "/", name, "." and suffix together can be
    // longer than the directory buffer allows.
    char out[kBrowserAnswerSize];
    send_message(b, kMsgGetValue, nullptr, out);
    return out;
  }

  fs::path root;
  std::string tree;
};

// In batch mode the browser's messages go to standard error, one a line.
std::string said(const std::function<void()>& action) {
  // googletest allows one capture of standard error at a time, so calls of said must not be
  // nested.
  testing::internal::CaptureStderr();
  action();
  return testing::internal::GetCapturedStderr();
}

// The steps form one walk: each starts in the directory where the one before ended. A refused step
// must leave the browser in tree, which is why the next row can again name an entry of tree.
TEST_F(Browser, NavigationEntersDirectoriesAndRefusesWhatItCannotShow) {
  setQuibBatchMode();
  set_dd_uses_edit_strings(255);
  generic_demon* b = browser();
  directory_demon_record* r = rec(b);
  struct step {
    std::string text, directory, message;
    bool needs_user;
  } steps[] = {
      {"/dir with spaces", tree + "/dir with spaces", "", false},
      {"/..", tree, "", false},
      {"/" + std::string(255, 'd'), tree, "is too long", false},  // the joined path does not fit 256
      {"/unsearchable", tree, "is not executable", true},
      {"/unreadable", tree, "is not readable", true},
      {"/missing", tree, "There is no directory " + tree + "/missing   ", false},
      {"/linkdir", tree + "/linkdir", "", false},
      {"/..", tree, "", false},  // the parent by name, not through the link
  };
  for (const step& s : steps) {
    // Both rows that need a user expect a refusal that stays in tree, so skipping them does not
    // shift the starting point of the rows after them.
    if (s.needs_user && geteuid() == 0) continue;  // root reads everything
    const std::string out = said([&] { from_list(b, s.text); });
    // The record holds a char array. Comparing it with a std::string compares the text; with two
    // plain char pointers EXPECT_EQ would compare addresses, hence EXPECT_STREQ elsewhere.
    EXPECT_EQ(r->directory, s.directory) << s.text;
    if (s.message.empty())
      EXPECT_EQ(out, "") << s.text;
    else
      EXPECT_NE(out.find(s.message), std::string::npos) << s.text << ": " << out;
    // Checked after refusals too: the path field must go on showing the directory the browser is
    // really in, not the one it turned down.
    EXPECT_EQ(field(r->path_field), r->directory);
  }
  // Round the loop the path grows until it no longer fits, and stops there.
  std::string out;
  // Even rounds enter "/loop" and odd ones "/tree", five characters each time. 200 rounds would
  // add 1000 characters, far beyond the path buffer, so the message ends the loop and the count is
  // only a guard against running forever.
  for (int i = 0; i < 200 && out.empty(); ++i) out = said([&] { from_list(b, i % 2 ? "/tree" : "/loop"); });
  EXPECT_NE(out.find("is too long"), std::string::npos);
  EXPECT_LT(std::strlen(r->directory), static_cast<size_t>(kBrowserPathSize));
  // Shows that the refusal came no earlier than needed. With a buffer of 256, a path of 251
  // characters plus 5 makes 256 and leaves no room for the final zero, while 250 plus 5 would
  // still have fitted.
  EXPECT_GT(std::strlen(r->directory) + 5, static_cast<size_t>(kBrowserPathSize - 1));
  // The parent of "/usr" is "/", where a file browser offers no parent.
  set_directory_demon(b, "/usr", nullptr, nullptr);
  from_list(b, "/..");
  EXPECT_STREQ(r->directory, "/");
  // EXPECT_STRNE takes a null as different from a string, so an empty list would pass the next
  // check. This one rules that out.
  EXPECT_NE(list_demon_name(r->list, 0), nullptr);
  EXPECT_STRNE(list_demon_name(r->list, 0), "/..");
  // The list does not offer the parent here, but the message can still arrive, and it must leave
  // the browser at "/".
  from_list(b, "/..");
  EXPECT_STREQ(r->directory, "/");
  EXPECT_TRUE(done_calls().empty());
}

// Without set_dd_uses_edit_strings the fields are string demons, so the tighter limit is the
// field's and not the path buffer's.
TEST_F(Browser, FieldsAsStringDemonsRefuseWhatTheyCannotHold) {
  setQuibBatchMode();
  generic_demon* b = browser();
  directory_demon_record* r = rec(b);
  ASSERT_EQ(r->path_field->cls, String_Demon_Class);
  // A directory deeper than the 99 characters a string demon holds.
  std::string deep = tree;
  while (deep.size() < 120) deep += "/dir with spaces";
  // Each round adds 16 characters, so from a shorter tree path the result has 120 to 135: too long
  // for the field, yet well within a path buffer of 256. The directory must exist, or the refusal
  // could have another cause.
  fs::create_directories(deep);
  const std::string out = said([&] { set_directory_demon(b, deep.c_str(), nullptr, nullptr); });
  EXPECT_NE(out.find("is too long"), std::string::npos);
  EXPECT_EQ(r->directory, tree);
  // Record and field must both keep the old directory; changing one before the other is checked
  // would leave them apart.
  EXPECT_EQ(field(r->path_field), tree);
}

// The last argument turns on accepting at entry, so a typed name that passes its checks is
// reported at once, without a "Y".
TEST_F(Browser, TypedNamesAreTrimmedCheckedAndHandOnTheCheckedPath) {
  setQuibBatchMode();
  set_dd_uses_edit_strings(255);
  generic_demon* b = browser(nullptr, 255, 255);
  directory_demon_record* r = rec(b);
  typed(b, "  x  ");
  EXPECT_EQ(field(r->file_field), "x");
  // The reported path is built from the trimmed name, not from the text as typed.
  EXPECT_EQ(done_calls(), std::vector<std::string>{tree + "/x"});
  done_calls().clear();
  // A missing file ends the route: no done call, nothing kept.
  const std::string out = said([&] { typed(b, "nofile"); });
  EXPECT_NE(out.find("There is no file " + tree + "/nofile."), std::string::npos) << out;
  // "x" was chosen before, so an empty name shows that the failed entry also drops the earlier
  // choice.
  EXPECT_STREQ(r->file_name, "");
  EXPECT_TRUE(done_calls().empty());
  // A typed name with a leading "/" that is a directory below the current one is entered, just
  // like a pick in the list. It is not taken as an absolute path.
  typed(b, "/dir with spaces");
  EXPECT_EQ(r->directory, tree + "/dir with spaces");
}

TEST_F(Browser, AcceptChecksTheChoiceAndAddsTheSuffix) {
  setQuibBatchMode();
  set_dd_uses_edit_strings(255);
  generic_demon* b = browser("rgb");
  directory_demon_record* r = rec(b);
  EXPECT_EQ(get(b), tree + "/.rgb");  // no name yet: directory, "/", suffix
  // With no name chosen an accept reports nothing, although kMsgGetValue does give a path ending
  // in "/.rgb".
  answer(b, "Y");
  EXPECT_TRUE(done_calls().empty());
  // With a filter, names go in without their extension. The record and the field hold "a", and
  // only the answer adds ".rgb".
  from_list(b, "a");
  EXPECT_EQ(field(r->file_field), "a");
  EXPECT_EQ(get(b), tree + "/a.rgb");
  answer(b, "Y");
  EXPECT_EQ(done_calls(), std::vector<std::string>{tree + "/a.rgb"});
  // A 255-byte name fits the record; the answer is longer than a path.
  const std::string long_name(251, 'f');
  // 251 letters and ".rgb" make a file name of 255 bytes. With the directory and "/" in front, the
  // answer passes 256 and must still arrive uncut.
  from_list(b, long_name);
  answer(b, "Y");
  ASSERT_EQ(done_calls().size(), 2u);
  EXPECT_EQ(done_calls()[1], tree + "/" + long_name + ".rgb");
  answer(b, "N");
  EXPECT_STREQ(r->file_name, "");
  EXPECT_EQ(field(r->file_field), "");
}

// Read mode 0 makes this a write browser, and accepting at entry sends each pick straight to the
// overwrite check.
TEST_F(Browser, OverwriteQuestionRefusesWithoutAYes) {
  setQuibBatchMode();
  generic_demon* b = browser(nullptr, 0, 255, "Overwrite");
  directory_demon_record* r = rec(b);
  from_list(b, "x");  // batch mode without overwrite answers no
  EXPECT_TRUE(done_calls().empty());
  EXPECT_STREQ(r->file_name, "x");  // stays chosen
  setQuibBatchOverwriteMode();
  from_list(b, "x");
  EXPECT_EQ(done_calls(), std::vector<std::string>{tree + "/x"});
  // A new file in a writable directory needs no question.
  from_list(b, "new");
  EXPECT_EQ(done_calls().back(), tree + "/new");
}

// God's user_data heads a linked list of event filters, newest first. Each entry names its demon
// and the kinds it lets through, and the browser must manage its own entry without touching
// outer's.
TEST_F(Browser, AModalBrowserRemovesOnlyTheFilterItPushed) {
  generic_demon* outer = create_generic_demon(nullptr, 10, 10);
  push_event_filter(outer, 6);
  generic_demon* b = browser(nullptr, 255, 0, nullptr, 255);
  draw(b);
  auto* top = static_cast<event_filter*>(god->user_data);
  ASSERT_EQ(top->d, b);
  EXPECT_EQ(top->kinds, 6);
  at(b, 43, 50, 50);
  // The browser's entry changes from 6 to 7 in place. That outer comes directly after it shows
  // that no second entry was pushed.
  EXPECT_EQ(static_cast<event_filter*>(god->user_data)->kinds, 7);
  EXPECT_EQ(static_cast<event_filter*>(god->user_data)->next->d, outer);
  send_message(b, kMsgDestroy);
  top = static_cast<event_filter*>(god->user_data);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->d, outer);
  EXPECT_EQ(top->next, nullptr);
  // The entry points at outer, so it has to leave the stack before outer is destroyed.
  pop_event_filter();
  send_message(outer, kMsgDestroy);
}

// With a filter the name loses its extension, since the browser adds the suffix itself; without
// one the name keeps it and the suffix is still reported. A path that does not fit an answer gives
// 0 instead of 1.
TEST_F(Browser, FileToolSplitTable) {
  struct row {
    const char* path;
    bool filtered;
    const char *directory, *name, *suffix;
  } rows[] = {
      {"/data/logo.rgb", true, "/data", "logo", "rgb"},
      {"/data/logo.rgb", false, "/data", "logo.rgb", "rgb"},
      {"/data/v1.2/logo", false, "/data/v1.2", "logo", ""},  // the dot of a directory is no suffix
      {"/data/.rgb", true, "/data", ".rgb", ""},             // a leading dot belongs to the name
      {"logo.rgb", false, ".", "logo.rgb", "rgb"},
      {"/data/dir/", false, "/data/dir", "", ""},
      {"/logo", false, "/", "logo", ""},
  };
  for (const row& r : rows) {
    std::string d, n, s;
    ASSERT_EQ(split_tool_path(r.path, r.filtered, &d, &n, &s), 1) << r.path;
    EXPECT_EQ(d, r.directory) << r.path;
    EXPECT_EQ(n, r.name) << r.path;
    EXPECT_EQ(s, r.suffix) << r.path;
  }
  std::string d, n, s;
  EXPECT_EQ(split_tool_path(("/" + std::string(kBrowserAnswerSize, 'p')).c_str(), false, &d, &n, &s), 0);
}


namespace {

// A dialog's browser is itself a top window, so the first kid of god is the browser as long as no
// message window lies above it.
demon* top_browser() { return inq_demon_god()->first_kid; }

void click_check() {
  WidgetTest::reset_input();  // a second click is not a double click
  directory_demon_record* r = directory_demon_of(top_browser());
  ASSERT_NE(r, nullptr);
  for (demon* k = r->title_panel->first_kid; k; k = k->next_sibling)
    if (k->cls == Toggleswitch_Class && !std::strcmp(static_cast<toggleswitch*>(k)->label, "Y")) {
      // A box holds left, bottom, width and height, so this is the middle of the button.
      click(k->box[0] + k->box[2] / 2, k->box[1] + k->box[3] / 2);
      return;
    }
  ADD_FAILURE() << "no check button";
}

void choose(const char* name) {
  demon* b = top_browser();
  send_message(b, kMsgSpecial, directory_demon_of(b)->list, const_cast<char*>(name));
}

void type_name(const char* name) {
  demon* b = top_browser();
  send_message(b, kMsgSpecial, directory_demon_of(b)->file_field, const_cast<char*>(name));
}

}  // namespace

TEST_F(Browser, PathAndNameDialogAnswersTheAcceptedChoice) {
  // The steps run from inside the dialog's event loop. The call below returns only once the second
  // step has accepted the choice.
  script::start({[] { choose("a"); }, [] { click_check(); }});
  char path[kBrowserPathSize] = "old", name[kBrowserPathSize] = "old";
  EXPECT_EQ(ask_path_file_name("Please specify font path", path, sizeof path, name, sizeof name, tree.c_str(), "rgb",
                               300, 300, 5),
            1);
  EXPECT_EQ(path, tree);
  // This dialog hands back directory and name separately, and the name stays without the "rgb" of
  // the filter.
  EXPECT_STREQ(name, "a");
  EXPECT_EQ(god->first_kid, window);  // the browser's window is gone
  EXPECT_EQ(god->user_data, nullptr);  // and so is its filter
}

TEST_F(Browser, ReadDialogKeepsRunningAfterARefusedAccept) {
  // The message window is looked up by its name, which is cut to fit kDemonNameSize with its final
  // zero. The expected text is cut the same way, as the tree's path can make it longer.
  const std::string shown = ("Yes/No: There is no file " + tree + "/nofile.").substr(0, kDemonNameSize - 1);
  // The missing name opens a message, which the second step answers. The check then finds no name
  // to accept, so the dialog must still be there for the fourth step, and only "x" ends it.
  script::start({[] { type_name("nofile"); }, [&] { click_button(shown.c_str(), "Y"); }, [] { click_check(); },
                 [] { EXPECT_NE(directory_demon_of(top_browser()), nullptr) << "the dialog ended"; },
                 [] { choose("x"); }, [] { click_check(); }});
  char answer[kBrowserAnswerSize] = "old";
  EXPECT_EQ(ask_read_file_name("Read", answer, sizeof answer, tree.c_str(), 300, 300, 5), 1);
  EXPECT_EQ(answer, tree + "/x");
}

TEST_F(Browser, ClosingTheWindowEndsTheDialogWithNothing) {
  script::start({[] { choose("a"); },
                 [] { gfx::qenter(gfx::WINQUIT, static_cast<int16_t>(gl_get_iris_wid_demon(top_browser()))); }});
  char answer[kBrowserAnswerSize] = "old";
  EXPECT_EQ(ask_file_name("Write", answer, sizeof answer, tree.c_str(), 300, 300, 5), 0);
  // A file was already chosen, yet closing the window must return 0 and also empty the caller's
  // buffer, so that the old text is not taken for an answer.
  EXPECT_STREQ(answer, "");
  EXPECT_EQ(god->first_kid, window);
}

// The dialog changes two shared things while it works, the filter stack and the help switch. Both
// start out set here, so a dialog that failed to restore them would show.
TEST_F(Browser, SuffixDialogKeepsTheOuterFilterAndTheHelpSwitch) {
  generic_demon* outer = create_generic_demon(nullptr, 10, 10);
  push_event_filter(outer, 6);
  auto* before = static_cast<event_filter*>(god->user_data);
  setHelp(1);
  script::start({[] {
                   int16_t help = 1;
                   getHelp(&help);
                   EXPECT_EQ(help, 1);  // off while the browser was built only
                   EXPECT_EQ(directory_demon_of(top_browser())->path_field->cls, Edit_Path_List_Demon_Class);
                   choose("a");
                 },
                 [] { click_check(); }});
  char answer[kBrowserAnswerSize] = "";
  const int x = 150, y = 150;
  EXPECT_EQ(ask_file_name_with_suffix("Save", answer, sizeof answer, tree.c_str(), &x, &y, 300, 300, 5, "rgb", 0),
            1);
  EXPECT_EQ(answer, tree + "/a.rgb");
  int16_t help = 0;
  getHelp(&help);
  EXPECT_EQ(help, 1);
  // Comparing pointers shows that the very same entry is on top again, not an equal one pushed
  // anew.
  EXPECT_EQ(god->user_data, before);
  EXPECT_EQ(before->d, outer);
  pop_event_filter();
  send_message(outer, kMsgDestroy);
}

TEST_F(Browser, AnAnswerLongerThanTheBufferIsRefused) {
  const std::string shown = std::string("Yes/No: The chosen path is too long for this dialog.").substr(0, kDemonNameSize - 1);
  script::start({[] { choose("x"); }, [] { click_check(); }, [&] { click_button(shown.c_str(), "Y"); },
                 [] { EXPECT_NE(directory_demon_of(top_browser()), nullptr) << "the dialog ended"; },
                 [] { gfx::qenter(gfx::WINQUIT, static_cast<int16_t>(gl_get_iris_wid_demon(top_browser()))); }});
  // Eight bytes cannot hold the tree's path and "/x", so the accept is refused with a message. The
  // dialog stays open until the last step closes its window.
  char small[8] = "old";
  EXPECT_EQ(ask_read_file_name("Read", small, sizeof small, tree.c_str(), 300, 300, 5), 0);
  EXPECT_STREQ(small, "");
  // Tells the two ways out apart: the dialog ended because its window was closed, not because the
  // input ran out.
  EXPECT_FALSE(gfx::input_closed());
}

namespace {

std::vector<std::string> listed(demon* browser) {
  std::vector<std::string> out;
  list_demon* l = directory_demon_of(browser)->list;
  // The end of the list is the first index for which list_demon_name gives null.
  for (int i = 0; const char* n = list_demon_name(l, i); ++i) out.push_back(n);
  return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

}  // namespace

TEST_F(Browser, FileListPicksThroughItsToolAndRereadsOnOpening) {
  setQuibBatchMode();
  auto* f = static_cast<edit_string_list_demon*>(addFileListWidget(window, 10, 300, 300, 30, 30, "Image", "", nullptr,
                                                                   nullptr, 0, nullptr, nullptr, nullptr, nullptr));
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->tool_choice, nullptr);
  EXPECT_STREQ(f->tool_choice->label, "Use File Tool...");
  EXPECT_LT(f->tool_choice->row, f->add_choice->row);
  EXPECT_LT(f->add_choice->row, f->remove_choice->row);
  // The field keeps its file tool in user_data. Unlike a dialog's browser, the tool sits inside a
  // window of its own, which is what opens and closes.
  auto* tool = static_cast<demon*>(f->user_data);
  ASSERT_NE(tool, nullptr);
  demon* tool_window = tool->parent;
  EXPECT_STREQ(static_cast<iris_window_demon*>(tool_window)->title, "File Tool");
  // Pointing the tool at a file accepts it: the path lands in the field and
  // the tool closes.
  std::string path = tree + "/x";
  pressButton(f->tool_choice);
  EXPECT_TRUE(isPoppedWidget(tool_window));
  setWidgetValue(tool, path.data());
  EXPECT_STREQ(f->text, path.c_str());
  EXPECT_FALSE(isPoppedWidget(tool_window));
  // Opening it again reads the directory again.
  EXPECT_FALSE(has(listed(tool), "later"));
  // The temporary stream is closed at the end of this statement, so the file is on disk before the
  // tool opens and rereads.
  std::ofstream(root / "tree" / "later").put('x');
  pressButton(f->tool_choice);
  EXPECT_TRUE(has(listed(tool), "later"));
  // Add remembers existing files only.
  add_to_file_list(f);
  bool remembered = false;
  for (demon* k = f->menu->first_kid; k; k = k->next_sibling)
    if (!std::strcmp(static_cast<pulldown_choice*>(k)->label, path.c_str())) remembered = true;
  EXPECT_TRUE(remembered);
  // Writes the field's text directly, without going through the tool, so that add_to_file_list is
  // the one to meet the missing file.
  copy_bounded(f->text, kEditStringSize, "nofile");
  const std::string out = said([&] { add_to_file_list(f); });
  EXPECT_NE(out.find("There is no file nofile   "), std::string::npos) << out;
}

TEST_F(Browser, FileToolButtonWithoutHooks) {
  setHelp(1);
  Widget button = nullptr;
  int accept_arg = 0;
  Widget tool = addFileToolButton(window, 10, 10, 80, 30, "Files", &button, tree.c_str(), nullptr, 200, 200, 300, 300,
                                  "Pick", 6, record_done, &accept_arg, nullptr, nullptr, nullptr, nullptr, nullptr, 1,
                                  0, 255, nullptr);
  ASSERT_NE(tool, nullptr);
  ASSERT_NE(button, nullptr);
  auto* g = static_cast<generic_demon*>(tool);
  // Null hooks leave the browser's own procedures in place: dd_boxin on entry, and
  // accept_on_select for a double click.
  EXPECT_EQ(g->procedures[kGenBoxIn], dd_boxin);
  EXPECT_EQ(g->procedures[kGenB1Double], accept_on_select);
  EXPECT_EQ(tool->help_id, &accept_arg);
  // No filter: a name without extension gets no trailing dot.
  std::string path = tree + "/dir with spaces/plain";
  updateWidgetValue(tool, path.data());
  directory_demon_record* r = directory_demon_of(tool);
  EXPECT_EQ(r->directory, tree + "/dir with spaces");
  EXPECT_STREQ(r->file_name, "plain");
  EXPECT_EQ(get(tool), path);
  pressButton(button);
  EXPECT_TRUE(isPoppedWidget(tool->parent));
}

// Opening rereads through the tool's own answer; with no name chosen that
// ends in "/.rgb", which must not turn into a name and drop the filter.
TEST_F(Browser, OpeningAFilteredFileToolKeepsItsFilter) {
  Widget button = nullptr;
  Widget tool = addFileToolButton(window, 10, 10, 80, 30, "Files", &button, tree.c_str(), "rgb", 200, 200, 300, 300,
                                  "Pick", 6, record_done, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1,
                                  0, 255, nullptr);
  directory_demon_record* r = directory_demon_of(tool);
  for (const char* name : {"", "a"}) {
    // The first pass leaves the name empty, so the tool's answer ends in "/.rgb"; the second gives
    // "/a.rgb", which must split back into "a" and "rgb".
    if (name[0]) from_list(tool, name);
    pressButton(button);
    EXPECT_STREQ(r->suffix, "rgb") << name;
    EXPECT_STREQ(r->file_name, name);
    EXPECT_EQ(field(r->file_field), name);
    // The list shows names without the extension only while the filter works, so "a" present and
    // "a.rgb" absent prove that the reread still used it.
    EXPECT_TRUE(has(listed(tool), "a")) << name;
    EXPECT_FALSE(has(listed(tool), "a.rgb")) << name;
    popWidget(tool->parent);
  }
}

}  // namespace
}  // namespace widgettest
