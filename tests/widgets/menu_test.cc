// Pull-down switches, pull-downs and choices, the menu bar and pull-down
// adders, and the string and path lists built on them.

#include <filesystem>

#include "support/temp_folder.h"
#include "widget_test_support.h"
#include "widgets/tools/tools.h"

namespace widgettest {
namespace {

using Menus = WidgetTest;

// Holds the labels of the choices performed, in order, since choice passes each label as its
// callback argument.
std::vector<std::string> performed;
void perform(void* arg, void*, void*) { performed.push_back(static_cast<const char*>(arg)); }

// Gives the row numbers in the order of the labels, not of the rows. For choices a to d, {1, 3, 4,
// 2} means that d sits in row 2 and has pushed b and c down to 3 and 4.
std::vector<int> rows_of(pulldown* p) {
  std::vector<std::pair<std::string, int>> rows;
  for (demon* k = p->first_kid; k; k = k->next_sibling) {
    auto* c = static_cast<pulldown_choice*>(k);
    rows.push_back({c->label, c->row});
  }
  std::sort(rows.begin(), rows.end());
  std::vector<int> out;
  for (auto& r : rows) out.push_back(r.second);
  return out;
}

// The label serves as the text and as the callback argument. The argument is kept as a bare
// pointer, so callers pass literals, which outlive the menu; the cast is harmless because perform
// only reads it. In these tests kind 1 is a check item, 2 a radio item and 3 opens a submenu.
pulldown_choice* choice(Widget menu, const char* label, int kind = 0, Widget after = nullptr, int alias = 0) {
  return static_cast<pulldown_choice*>(addPullDownChoice(menu, after, label, 0, kind, alias, 0, nullptr, perform,
                                                         const_cast<char*>(label), nullptr, 0, 255));
}

TEST_F(Menus, SwitchesLineUpLeftToRightAndNeedABar) {
  Widget bar = addMenuBar(window, 0, 370, 600, 30);
  std::vector<pulldown_switch*> switches;
  for (const char* label : {"File", "Edit", "Splice"})
    switches.push_back(static_cast<pulldown*>(addPullDown(bar, label, nullptr))->owner);
  EXPECT_EQ(switches[0]->box[0], bar->box[0]);
  for (int i = 1; i < 3; ++i) EXPECT_EQ(switches[i]->box[0], switches[i - 1]->box[0] + switches[i - 1]->box[2]);
  for (auto* s : switches) EXPECT_EQ(s->box[3], bar->box[3]);
  testing::internal::CaptureStdout();
  // A switch needs a bar to stand on: without one the call prints the message and returns null. A
  // pull-down alone needs none, as the later tests show by passing a null bar.
  EXPECT_EQ(add_pulldown_switch(nullptr, "Lost", nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Must create menu bar before adding pulldowns\n");
  // Deleting the middle pull-down closes the gap.
  const int first_x = switches[0]->box[0], third_x = switches[2]->box[0], second_w = switches[1]->box[2];
  // The switch goes with its pull-down, so its width was read beforehand. The third switch must
  // then move left by exactly that width.
  deletePullDown(switches[1]->menu);
  EXPECT_EQ(switches[2]->box[0], third_x - second_w);
  EXPECT_EQ(switches[0]->box[0], first_x);
}

TEST_F(Menus, RowsStayNumberedAndThePullDownThirtyHighPerRow) {
  Widget menu = addPullDown(nullptr, nullptr, nullptr);
  auto* p = static_cast<pulldown*>(menu);
  pulldown_choice* a = choice(menu, "a");
  choice(menu, "b");
  choice(menu, "c");
  EXPECT_EQ(rows_of(p), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(p->box[3], 90);
  // Placed after a, the new choice takes row 2 and moves b and c down one; four rows at 30 each
  // make 120.
  pulldown_choice* d = choice(menu, "d", 0, a);
  EXPECT_EQ(rows_of(p), (std::vector<int>{1, 3, 4, 2}));
  EXPECT_EQ(p->box[3], 120);
  // Moving d from row 2 to row 4 brings b and c up one, so the numbers keep running from 1 without
  // a gap or a duplicate.
  setPullDownChoiceRow(d, 4);
  EXPECT_EQ(rows_of(p), (std::vector<int>{1, 2, 3, 4}));
  setPullDownChoiceRow(d, 2);
  EXPECT_EQ(rows_of(p), (std::vector<int>{1, 3, 4, 2}));
  deletePullDownChoice(d);
  EXPECT_EQ(rows_of(p), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(p->box[3], 90);
  pulldown_choice* b = static_cast<pulldown_choice*>(p->first_kid->next_sibling);
  // Unlike deletePullDownChoice, this takes the choice out of the menu and leaves it usable, so it
  // can be appended again below. Whichever choice it is, the two that stay close up to rows 1 and
  // 2.
  removePullDownChoice(b);
  EXPECT_EQ(rows_of(p), (std::vector<int>{1, 2}));
  EXPECT_EQ(p->box[3], 60);
  appendPullDownChoice(b, menu);
  EXPECT_EQ(p->count, 3);
  deletePullDown(menu);
}

TEST_F(Menus, CheckAndRadioItemsKeepTheirStates) {
  Widget menu = addPullDown(nullptr, nullptr, nullptr);
  pulldown_choice* check = choice(menu, "check", 1);
  pulldown_choice* r1 = choice(menu, "r1", 2);
  pulldown_choice* r2 = choice(menu, "r2", 2);
  pulldown_choice* off = choice(menu, "off");
  deactivatePullDownChoice(off);
  performed.clear();
  pressButton(check);
  // The second press turns the check item off again; both presses perform it.
  pressButton(check);
  EXPECT_EQ(check->state, 0);
  pressButton(r1);
  pressButton(r1);  // already on: called again, nothing else
  EXPECT_EQ(r1->state, 1);
  // A deactivated choice ignores the press, so its label is missing from the list checked next.
  pressButton(off);
  EXPECT_EQ(performed, (std::vector<std::string>{"check", "check", "r1", "r1"}));
  performed.clear();
  // The state travels as a pointer to int16_t, for setting and for getting alike, so the variable
  // must have that type.
  int16_t on = 1;
  // Turning r2 on turns r1 off, since both are radio items of one menu. Only r2 is performed; r1
  // goes off without a call.
  send_message(r2, kMsgSetValue, nullptr, &on);
  EXPECT_EQ(r1->state, 0);
  EXPECT_EQ(r2->state, 1);
  send_message(r2, kMsgSetValue, nullptr, &on);  // the same on-ness: no call
  EXPECT_EQ(performed, std::vector<std::string>{"r2"});
  // Starts at a value that is no state, so reading 0 proves that the message wrote it.
  int16_t got = 7;
  send_message(off, kMsgGetValue, nullptr, &got);
  EXPECT_EQ(got, 0);
  deletePullDown(menu);
}

TEST_F(Menus, CopyLabelPutsTheChoiceOnTheSwitch) {
  Widget bar = addMenuBar(window, 0, 370, 600, 30);
  Widget menu = addPullDown(bar, "Mode", nullptr);
  pulldown_choice* fast = choice(menu, "Fast", 2);
  // Without this call the switch would be expected to keep its own label, "Mode"; with it,
  // performing the choice puts "Fast" there.
  setUpdatePullDownSwitch(fast);
  pressButton(fast);
  EXPECT_STREQ(static_cast<pulldown*>(menu)->owner->label, "Fast");
}

TEST_F(Menus, AliasKeysPerformTheirChoices) {
  Widget menu = addPullDown(nullptr, nullptr, nullptr);
  pulldown_choice* check = choice(menu, "check", 1, nullptr, 'k');
  choice(menu, "cmd", 0, nullptr, 'm');
  // This choice has a key but no callback, so pressing the key must find it and do nothing.
  addPullDownChoice(menu, nullptr, "nothing", 0, 0, 'n', 0, nullptr, nullptr, nullptr, nullptr, 0, 255);
  performed.clear();
  gl_input.modifiers = 0;
  // The keys go to the window, not to the menu, and still reach the choices; the check item
  // changes state just as if it had been pressed.
  for (char c : std::string("kmn")) key(window, c);
  EXPECT_EQ(check->state, 1);
  EXPECT_EQ(performed, (std::vector<std::string>{"check", "cmd"}));
}

TEST_F(Menus, APullDownAtTheScreensRightEdgeEndsAtItsSwitch) {
  Widget bar = addMenuBar(window, 0, 370, 600, 30);
  addPullDown(bar, "A", nullptr);
  auto* p = static_cast<pulldown*>(addPullDown(bar, "B", nullptr));
  choice(p, "a rather long choice label that makes the pull-down wide");
  pulldown_switch* s = p->owner;
  // The shift is the screen's width less the switch's right end, which puts the switch flush
  // against the right edge.
  move_demon(s, static_cast<int16_t>(god->box[2] - s->box[0] - s->box[2]), 0);
  // Drawing is what settles the pull-down's place. It is wider than its switch, so starting at the
  // switch's left would run off the screen; the right ends are lined up instead.
  p->draw(p);
  EXPECT_EQ(p->box[0] + p->box[2], s->box[0] + s->box[2]);
  // Its submenus then open to the left of the row.
  auto* sub = static_cast<pulldown*>(addPullDown(nullptr, nullptr, nullptr));
  choice(sub, "inner");
  auto* opener = static_cast<pulldown_choice*>(
      addPullDownChoice(p, nullptr, "More", 0, 3, 0, 0, nullptr, nullptr, nullptr, sub, 0, 255));
  // The row is put at the pull-down's left by hand, because the launch places the submenu from the
  // row's box.
  opener->box[0] = p->box[0];
  pulldown_launch(opener, nullptr);
  // The submenu's right end comes 10 pixels short of the row's right end, so it extends to the
  // left and stays on the screen.
  EXPECT_EQ(sub->box[0], opener->box[0] + opener->box[2] - sub->box[2] - 10);
  EXPECT_EQ(p->open_submenu, sub);
  send_message(sub, kMsgPush);
}

TEST_F(Menus, SubmenusOpenAtTheRightEndOrAfterSixteenPixels) {
  Widget bar = addMenuBar(window, 0, 370, 600, 30);
  auto* p = static_cast<pulldown*>(addPullDown(bar, "File", nullptr));
  auto* sub = static_cast<pulldown*>(addPullDown(nullptr, nullptr, nullptr));
  choice(sub, "inner");
  auto* opener = static_cast<pulldown_choice*>(
      addPullDownChoice(p, nullptr, "Open Recent", 0, 3, 0, 0, nullptr, nullptr, nullptr, sub, 0, 255));
  p->box[0] = opener->box[0] = p->owner->box[0];
  const int y = opener->box[1] + 10;
  // The pointer enters 5 pixels into the row, and the distance is counted from there: at 15 it has
  // gone 10 pixels and nothing opens, at 21 it has gone 16 and the submenu does.
  at(opener, 43, opener->box[0] + 5, y);
  EXPECT_EQ(sub->popped, 0);
  at(opener, 45, opener->box[0] + 15, y);
  EXPECT_EQ(sub->popped, 0);
  at(opener, 45, opener->box[0] + 21, y);
  EXPECT_EQ(sub->popped, 255);
  EXPECT_EQ(sub->box[0], opener->box[0] + opener->box[2]);
  send_message(sub, kMsgPush);
  // Entering 5 pixels from the row's right end opens the submenu at once, with no distance to
  // cover. It was pushed away just before, so popped shows a new opening.
  at(opener, 43, opener->box[0] + opener->box[2] - 5, y);
  EXPECT_EQ(sub->popped, 255);
  send_message(sub, kMsgPush);
}

using StringLists = WidgetTest;

int changes_seen = 0;
void note_change(void*) { ++changes_seen; }
std::vector<std::pair<int, std::string>> notes;
// The flag is 0 when a string is added and 1 when it is removed.
void note(void*, int removed, const char* text) { notes.push_back({removed, text}); }

// Lists the remembered strings from the top row down. The Add and Remove choices share the menu
// with them and are skipped; sorting by row is needed because the kids need not be linked in row
// order.
std::vector<std::string> remembered(edit_string_list_demon* f) {
  std::vector<std::pair<int, std::string>> rows;
  for (demon* k = f->menu->first_kid; k; k = k->next_sibling)
    if (k != f->add_choice && k != f->remove_choice)
      rows.push_back({static_cast<pulldown_choice*>(k)->row, static_cast<pulldown_choice*>(k)->label});
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> out;
  for (auto& r : rows) out.push_back(r.second);
  return out;
}

TEST_F(StringLists, RememberPickAndForget) {
  auto* f = static_cast<edit_string_list_demon*>(addStringListWidget(
      window, 20, 20, 300, 30, 30, "Name:", "first", note_change, nullptr, 0, "Add", "Remove", note, nullptr));
  notes.clear();
  changes_seen = 0;
  pressButton(f->add_choice);
  pressButton(f->add_choice);  // already there: no notify
  // Adding through the call does not notify: "second" never turns up in the notes checked at the
  // end.
  addStringToStringListWidget("second", f);
  EXPECT_EQ(remembered(f), (std::vector<std::string>{"first", "second"}));
  // The two fixed choices stay below the strings, so two strings put them in rows 3 and 4.
  EXPECT_EQ(f->add_choice->row, 3);
  EXPECT_EQ(f->remove_choice->row, 4);
  // A string too long to hold is refused with 0 instead of being shortened, since a shortened one
  // would name something else.
  EXPECT_EQ(add_string_to_list(f, std::string(300, 'p').c_str()), 0);  // never cut
  pulldown_choice* first = nullptr;
  for (demon* k = f->menu->first_kid; k; k = k->next_sibling)
    if (!std::strcmp(static_cast<pulldown_choice*>(k)->label, "first")) first = static_cast<pulldown_choice*>(k);
  // The field still shows "first", so another text is set to make the pick a real change. That may
  // itself call note_change, hence the count is cleared after it.
  send_message(f, kMsgSetValue, nullptr, const_cast<char*>("other"));
  changes_seen = 0;
  pressButton(first);
  EXPECT_STREQ(f->text, "first");
  EXPECT_EQ(changes_seen, 1);
  deleteStringFromStringListWidget("Add", f);  // a fixed choice stays
  // Remove drops the string the field is showing, which the pick above made "first".
  pressButton(f->remove_choice);
  EXPECT_EQ(remembered(f), std::vector<std::string>{"second"});
  EXPECT_EQ(notes, (std::vector<std::pair<int, std::string>>{{0, "first"}, {1, "first"}}));
  send_message(f, kMsgDestroy);
}

struct PathLists : WidgetTest {
  void SetUp() override {
    WidgetTest::SetUp();
    setQuibBatchMode();
    root = orvane::support::make_temp_folder("orvane_paths");
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root / "clips");
  }
  void TearDown() override {
    std::filesystem::remove_all(root);
    WidgetTest::TearDown();
  }
  edit_string_list_demon* path_list(const std::string& text, int y = 20) {
    return add_edit_path_list_demon(nullptr, window, "Path:", text.c_str(), 20, y, 300, 30, 30, nullptr, nullptr, 0,
                                    nullptr, nullptr);
  }
  // The text is only put in the field here; nothing checks or remembers it until a button or key
  // is pressed.
  void set_text(edit_string_list_demon* f, const std::string& text) {
    send_message(f, kMsgUpdateValue, nullptr, const_cast<char*>(text.c_str()));
  }
  std::filesystem::path root;
};

TEST_F(PathLists, PathsAreSharedByEveryPathList) {
  // The paths belong to no single list and outlive them all, so this holds only if each test
  // starts with none left from another.
  EXPECT_EQ(num_quib_paths(), 0);
  edit_string_list_demon* a = path_list((root / "clips").string());
  edit_string_list_demon* b = path_list("", 60);
  pressButton(a->add_choice);
  EXPECT_EQ(remembered(b), std::vector<std::string>{(root / "clips").string()});
  add_path_to_path_lists(root.c_str());
  // A list made later starts with the paths already remembered, in the same order as the others.
  edit_string_list_demon* later = path_list("", 100);
  EXPECT_EQ(remembered(later), remembered(a));
  EXPECT_EQ(num_quib_paths(), 2);
  EXPECT_STREQ(inq_quib_path(0), root.c_str());  // newest first
  // An index past the last path gives null.
  EXPECT_EQ(inq_quib_path(5), nullptr);
  set_text(b, root.string());
  // Remove acts on the text of b, which was set to the root just before, yet the path leaves every
  // list.
  pressButton(b->remove_choice);
  EXPECT_EQ(remembered(a), std::vector<std::string>{(root / "clips").string()});
  EXPECT_EQ(remembered(later), remembered(a));
}

TEST_F(PathLists, PathsRememberedWithoutAnyListReachTheFirstListAndOutliveTheLast) {
  // As the preferences load them at start-up, before any file tool exists.
  EXPECT_EQ(add_path_to_path_lists("/older"), 1);
  EXPECT_EQ(add_path_to_path_lists("/newer"), 1);
  // The result is 1 when a path is taken and 0 when it is not, here because it is already known
  // and below because it is too long.
  EXPECT_EQ(add_path_to_path_lists("/newer"), 0);
  EXPECT_EQ(add_path_to_path_lists(std::string(300, 'p').c_str()), 0);
  EXPECT_EQ(num_quib_paths(), 2);
  EXPECT_STREQ(inq_quib_path(0), "/newer");
  edit_string_list_demon* f = path_list("");
  // Filling the new list from the waiting paths must neither add them a second time nor turn their
  // order round; the checks here cover both.
  EXPECT_EQ(num_quib_paths(), 2);
  EXPECT_STREQ(inq_quib_path(0), "/newer");
  EXPECT_STREQ(inq_quib_path(1), "/older");
  // Destroying the last list leaves the paths, so a list opened afterwards could show them again.
  send_message(f, kMsgDestroy);
  EXPECT_EQ(num_quib_paths(), 2);
  EXPECT_STREQ(inq_quib_path(1), "/older");
}

TEST_F(PathLists, AMissingDirectoryIsCutBackAndNotRemembered) {
  const char* saved = std::getenv("HOME");
  // Copied before setenv, which may make the pointer from getenv invalid. After that, saved serves
  // only to tell whether HOME was set at all.
  const std::string home = saved ? saved : "";
  setenv("HOME", root.c_str(), 1);
  edit_string_list_demon* f = path_list("");
  // Each text typed is paired with what the field must hold after Add. A missing path is cut back
  // to its nearest existing parent, so clips/none/deeper leaves clips, and a relative one ends at
  // the root directory. A leading "~" becomes HOME, set to the temporary folder above; one inside
  // a name is left alone.
  struct {
    std::string typed, left;
  } cases[] = {{(root / "clips/none/deeper").string(), (root / "clips").string()},
               {"relative/none", "/"},
               {"~", root.string()},
               {"~/clips", (root / "clips").string()},
               {"/data/a~b/none", "/"}};
  for (const auto& c : cases) {
    set_text(f, c.typed);
    testing::internal::CaptureStderr();
    pressButton(f->add_choice);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(f->text), c.left) << c.typed;
    // The message quotes the path as typed, not the shorter one left in the field. The "~" cases
    // name directories that exist, so no message is looked for.
    if (c.typed[0] != '~') {
      EXPECT_NE(said.find("There is no directory " + c.typed + "   "), std::string::npos) << said;
    }
  }
  EXPECT_EQ(num_quib_paths(), 0);  // "~" only expands; the rest named no directory
  // Enter checks without remembering.
  set_text(f, (root / "gone").string());
  holdFocusStringWidget(f);
  // Captured only to keep the expected complaint out of the test's output; the text is not looked
  // at.
  testing::internal::CaptureStderr();
  key(f, 13);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::string(f->text), root.string());
  EXPECT_EQ(num_quib_paths(), 0);
  // HOME is removed if it was not set before, since an empty value is not the same as none.
  if (saved) setenv("HOME", home.c_str(), 1); else unsetenv("HOME");
}

}  // namespace
}  // namespace widgettest

namespace widgettest {
namespace {

using FieldAdders = WidgetTest;

float* value_seen = nullptr;
void* arg_seen = nullptr;
// The one pointer is stored in both variables. With no argument given to the adder it points to
// the field's value; otherwise it is that argument, and value_seen must not be read as a float.
void note_value(void* v) {
  arg_seen = v;
  value_seen = static_cast<float*>(v);
}

TEST_F(FieldAdders, NumberFieldsHalveTheirWidthAndPassArgOrValue) {
  auto* f = static_cast<edit_value_demon*>(
      addValueWidget(window, 10, 10, 201, 30, "Size:", 0, 100, 5, nullptr, nullptr, note_value, nullptr, 0));
  // The width is halved in whole pixels, so 201 gives two halves of 100 and the field ends up 200
  // wide.
  EXPECT_EQ(f->box[2], 200);
  int16_t extent[2];
  gl_inq_text_extent("Size:", extent, 1);
  EXPECT_EQ(f->label_width, extent[0] + 8);
  EXPECT_EQ(f->cls->slots[kMsgKeystroke](f, nullptr, nullptr, nullptr), 0);  // wrapped, and safe without a record
  float v = 42;
  send_message(f, kMsgSetValue, nullptr, &v);
  ASSERT_NE(value_seen, nullptr);
  EXPECT_EQ(*value_seen, 42);
  static int tag = 0;
  auto* g = static_cast<edit_value_demon*>(
      addValueWidget(window, 10, 50, 200, 30, nullptr, 0, 100, 5, nullptr, nullptr, note_value, &tag, 0));
  // With no label only the 8 pixels of margin are left, the same 8 that are added to the text's
  // width above.
  EXPECT_EQ(g->label_width, 8);
  send_message(g, kMsgSetValue, nullptr, &v);
  EXPECT_EQ(arg_seen, &tag);
  setMinValueWidget(g, 10);
  setMaxValueWidget(g, 20);
  // The same 42 that fitted the range 0 to 100 is now held to the new maximum, 20.
  send_message(g, kMsgSetValue, nullptr, &v);
  EXPECT_EQ(g->value, 20);
}

TEST_F(FieldAdders, FocusIsReleasedOnlyByItsHolder) {
  Widget a = addStringWidget(window, 10, 10, 200, 30, "A:", "", nullptr, nullptr);
  Widget b = addStringWidget(window, 10, 50, 200, 30, "B:", "", nullptr, nullptr);
  holdFocusStringWidget(a);
  // b does not hold the focus, so its release must leave a as the window's keyboard client; only
  // the release by a clears it.
  releaseFocusStringWidget(b);
  EXPECT_EQ(window->keyboard_client, a);
  releaseFocusStringWidget(a);
  EXPECT_EQ(window->keyboard_client, nullptr);
}

}  // namespace
}  // namespace widgettest
