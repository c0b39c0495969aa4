// The image file tool over a headless toolkit, driven by messages: the
// guess from one picked name (a table of folders), "Select Segment" off and
// on, padding and prefix entries, a "%" in a name, field files, the control
// script, the texts of the panel, the browser hooks, the widget API's
// adder, the disk machine menu's set and get with the names it refuses,
// and sequences that ImageMagick writes.
#include "render_output/image_file_tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/disk_machine.h"
#include "widgets/tools/image_file_hooks.h"
#include "widgets/api/editor_services.h"
#include "render_output/disk_machine_menu.h"
#include "render_output/file_probe.h"
#include "render_output/file_sets.h"
#include "support/temp_folder.h"
#include "text_style/image_state.h"
#include "tests/support/outside_run.h"
#include "widgets/api/tools_api.h"
#include "widgets/tools/tools.h"
#include "widgets/widget_test_support.h"

namespace orvane::rendering {
namespace {

namespace fs = std::filesystem;

// Asks a widget for its text with kMsgGetValue, letting the widget write into a local buffer. The
// buffer starts zeroed, so a null widget, or one that writes nothing, gives an empty string.
std::string text_in(demon* w) {
  char text[kBrowserAnswerSize + 1] = "";
  if (w) send_message(w, kMsgGetValue, nullptr, text);
  return text;
}

// The cast is unchecked, so the caller must pass a pulldown switch or null. Null gives "(none)",
// which makes a string comparison fail with readable text instead of a crash.
const char* label_of(demon* sw) { return sw ? static_cast<pulldown_switch*>(sw)->label : "(none)"; }

// Walks the direct children only, comparing pointers. The tests use it to tell whether a field is
// in the panel at the moment, since a hidden field is unlinked from the tool while its pointer in
// the state stays set.
bool is_kid(demon* parent, demon* d) {
  for (demon* k = parent->first_kid; k; k = k->next_sibling)
    if (k == d) return true;
  return false;
}

// The names from..to (inclusive) printed with the format.
std::vector<std::string> numbered(const char* format, int from, int to) {
  // With from greater than to the loop does not run and the list is empty. Names are cut at 63
  // characters by the buffer below.
  std::vector<std::string> names;
  for (int i = from; i <= to; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, format, i);
    names.push_back(name);
  }
  return names;
}

// Fixture shared by the tests here. A test first makes a tool, which sets s, then lists a folder,
// then picks or types a name and reads the result from s->value and the widgets. The helpers list,
// pick and selected dereference s, so calling one before a tool exists would follow a null
// pointer.
class ImageFileTool : public widgettest::WidgetTest {
 protected:
  void SetUp() override {
    // ICON_DIR is read before the base SetUp and copied into a string, because the pointer from
    // getenv may stop being valid once the environment is changed. had_icons keeps "unset" apart
    // from "set but empty", so that TearDown can restore either.
    const char* icons = std::getenv("ICON_DIR");
    had_icons = icons != nullptr;
    if (icons) old_icons = icons;
    WidgetTest::SetUp();
    setQuibBatchMode();  // messages go to standard error
    root = orvane::support::make_temp_folder("orvane_image_file_tool");
    ASSERT_FALSE(root.empty());
  }
  void TearDown() override {
    // The tool's remembered state, the format names and the set browser live outside the fixture,
    // so they are reset here, or the next test would start with this one's. This happens while the
    // toolkit is still up, before the base TearDown.
    image_file_tool_forget();
    set_image_file_tool_formats({});
    set_image_file_set_browser(nullptr);
    // The error_code overload keeps a failed removal from throwing out of TearDown, which would
    // skip the rest of the cleanup.
    std::error_code ec;
    fs::remove_all(root, ec);
    WidgetTest::TearDown();
    // Icons loaded under it would outlive a later test's fresh toolkit.
    if (had_icons)
      setenv("ICON_DIR", old_icons.c_str(), 1);
    else
      unsetenv("ICON_DIR");
  }

  // Makes a tool with no parent, 400 wide and 500 high, opened on the temporary root, and points s
  // at its state. The layout tests count on the height of 500.
  demon* stand_alone() {
    demon* t = add_image_file_tool(root.c_str(), 100, 100, 400, 500, "Images", 6, nullptr, nullptr, 0, 0, nullptr,
                                   nullptr, 0, 0, 255);
    s = image_file_tool_state_of(t);
    return t;
  }
  // A fresh folder with the names, listed by the tool's browser.
  std::string list(const std::string& folder, const std::vector<std::string>& names) {
    // Each call should use its own folder name. Files from an earlier call with the same name
    // would still be there and would count towards the guessed set.
    const fs::path dir = root / folder;
    fs::create_directories(dir);
    for (const std::string& n : names) std::ofstream(dir / n) << "x";
    set_directory_demon(s->browser, dir.c_str(), nullptr, nullptr);
    return dir.string();
  }
  // As a button-1 press on the name's row.
  void pick(const char* name) {
    // Copies the name into the list's selection and then sends every message registered for a
    // selection, so the tool runs the same handlers as after a click. The name is not looked up in
    // the list first.
    list_demon* l = directory_demon_of(s->browser)->list;
    copy_bounded(l->selected, kListNameSize, name);
    for (ic* e = l->selection_list; e; e = e->next) send_message(e->receiver, e->code, e->sender, e->argument);
  }
  // Sets a field's text by message, which also triggers what the field does on entry. The
  // const_cast is there only because the message argument is not const.
  static void type(demon* field, const std::string& text) {
    send_message(field, kMsgSetValue, nullptr, const_cast<char*>(text.c_str()));
  }
  std::string selected() const { return text_in(s->selected_files); }

  fs::path root;
  image_file_tool_state* s = nullptr;
  bool had_icons = false;
  std::string old_icons;
};

TEST_F(ImageFileTool, PickingOneNameGuessesTheSet) {
  // One row holds the files in the folder, the name picked, and what the panel and the value must
  // then hold. In the pattern, "%0.3d" prints at least three digits, so 7 becomes 007. For
  // img5.tga to img12.tga the length is 12 - 5 + 1 = 8.
  struct guess_case {
    const char* what;
    std::vector<std::string> names;
    const char* picked;
    const char* prefix;
    const char* padding;
    const char* suffix;
    const char* pattern;
    int first, length;
    const char* shown;
  };
  std::vector<std::string> rgb = numbered("test.%03d.rgb", 1, 30);
  // A stray file with a number but another prefix. It must not be counted, so the expected length
  // stays 30.
  rgb.push_back("other.005.rgb");
  // In the tie row both "a.%d.x" and "a.%0.3d.x" print a.100.x and a.101.x, so each matches two
  // files and the wider padding is expected. In the percent row the pattern needs "%%" to print
  // one "%", while the prefix field and the shown range keep the single character.
  const std::vector<guess_case> cases = {
      {"three digits", rgb, "test.007.rgb", "test.", "OOO", ".rgb", "test.%0.3d.rgb", 1, 30,
       "test.001.rgb - test.030.rgb"},
      {"plain numbers", numbered("img%d.tga", 5, 12), "img5.tga", "img", "O", ".tga", "img%d.tga", 5, 8,
       "img5.tga - img12.tga"},
      {"no digits", {"readme.tga", "readme.tgb"}, "readme.tga", "readme.tga", "No numbering", "", "readme.tga", 0, 1,
       "readme.tga"},
      {"twelve digits are no numbering", {"img123456789012.tga"}, "img123456789012.tga", "img123456789012.tga",
       "No numbering", "", "img123456789012.tga", 0, 1, "img123456789012.tga"},
      {"a tie goes to the wider padding", {"a.100.x", "a.101.x"}, "a.100.x", "a.", "OOO", ".x", "a.%0.3d.x", 100, 2,
       "a.100.x - a.101.x"},
      {"a percent sign is written twice", {"a%b.001.tga", "a%b.002.tga"}, "a%b.002.tga", "a%b.", "OOO", ".tga",
       "a%%b.%0.3d.tga", 1, 2, "a%b.001.tga - a%b.002.tga"},
  };
  // One tool serves all rows, so each guess also has to replace the naming left by the row before
  // it.
  stand_alone();
  ASSERT_NE(s, nullptr);
  int n = 0;
  for (const guess_case& c : cases) {
    // The running number gives each row a folder of its own, so that files of one row cannot match
    // the pattern of another.
    const std::string dir = list("guess" + std::to_string(n++), c.names);
    pick(c.picked);
    EXPECT_EQ(text_in(s->prefix_field), c.prefix) << c.what;
    EXPECT_STREQ(label_of(s->padding_switch), c.padding) << c.what;
    EXPECT_EQ(text_in(s->suffix_field), c.suffix) << c.what;
    EXPECT_STREQ(s->value.pattern, c.pattern) << c.what;
    EXPECT_EQ(s->value.first_number, c.first) << c.what;
    EXPECT_EQ(s->value.length, c.length) << c.what;
    EXPECT_EQ(selected(), c.shown) << c.what;
    EXPECT_EQ(std::string(s->value.directory), dir) << c.what;
    EXPECT_STREQ(s->value.file_name, c.picked) << c.what;
  }
  // A name typed into the file field guesses too; one that cannot be read
  // leaves the naming as it was.
  list("typed", numbered("shot_%04d.tif", 3, 9));
  // The folder holds numbers 3 to 9. Typing number 4 must still find the whole range, not one
  // starting at the typed file.
  type(directory_demon_of(s->browser)->file_field, "shot_0004.tif");
  EXPECT_STREQ(s->value.pattern, "shot_%0.4d.tif");
  EXPECT_EQ(selected(), "shot_0003.tif - shot_0009.tif");
  // There is no img5.tga in this folder, so the entry is refused and the earlier pattern must
  // survive.
  type(directory_demon_of(s->browser)->file_field, "img5.tga");
  EXPECT_STREQ(s->value.pattern, "shot_%0.4d.tif");
}

TEST_F(ImageFileTool, SelectSegmentOffTakesTheSingleFile) {
  demon* tool = stand_alone();
  // box[1] is the lower edge and box[3] the height, so their sum is the top edge. It is stored
  // before the panel shrinks, to check that only the lower edge moves.
  const int top = tool->box[1] + tool->box[3];
  const int browser_height = s->browser->box[3];
  list("off", numbered("test.%03d.rgb", 1, 10));
  pick("test.005.rgb");
  ASSERT_STREQ(s->value.pattern, "test.%0.3d.rgb");
  // The single file is the one picked, number 5, not the first of the set. Its pattern is the
  // plain name without a number specifier, and the length drops from 10 to 1.
  send_message(s->select_segment, kMsgToggleOff);  // off
  EXPECT_EQ(s->value.first_number, 5);
  EXPECT_EQ(s->value.length, 1);
  EXPECT_EQ(s->value.missing, 0);
  EXPECT_STREQ(s->value.pattern, "test.005.rgb");
  // The rows around the browser take 70 with the segment off and 190 with it on. With a tool 500
  // high the browser has 310, so the tool shrinks to 380 and its lower edge rises by 120.
  EXPECT_EQ(tool->box[3], browser_height + 70);
  EXPECT_EQ(tool->box[1] + tool->box[3], top) << "the top edge stays";
  EXPECT_FALSE(is_kid(tool, s->prefix_field));
  EXPECT_TRUE(is_kid(tool, s->script_field));
  EXPECT_EQ(s->select_segment->box[1], tool->box[1] + 35);
  EXPECT_EQ(s->browser->box[1], tool->box[1] + 70);

  send_message(s->select_segment, kMsgToggleOn);  // on: the set again
  EXPECT_EQ(tool->box[3], browser_height + 190);
  EXPECT_EQ(tool->box[1] + tool->box[3], top);
  EXPECT_TRUE(is_kid(tool, s->prefix_field));
  EXPECT_STREQ(s->value.pattern, "test.%0.3d.rgb");
  EXPECT_EQ(s->value.first_number, 1);
  EXPECT_EQ(s->value.length, 10);

  list("plain", numbered("img%d.tga", 5, 12));
  pick("img7.tga");
  ASSERT_STREQ(s->value.pattern, "img%d.tga");
  send_message(s->select_segment, kMsgToggleOff);
  EXPECT_EQ(s->value.first_number, 7);
  EXPECT_STREQ(s->value.pattern, "img7.tga");
  // Picked while off: the name itself, alone.
  pick("img9.tga");
  EXPECT_STREQ(s->value.pattern, "img9.tga");
  EXPECT_EQ(s->value.length, 1);
}

TEST_F(ImageFileTool, PaddingAndPrefixEntriesRebuildThePattern) {
  stand_alone();
  list("entries", numbered("test.%03d.rgb", 1, 12));
  pick("test.003.rgb");
  demon* file_field = directory_demon_of(s->browser)->file_field;
  pulldown_choice* two = nullptr;
  // Looks the entry up by its label, so the test does not depend on where it sits in the menu.
  for (demon* k = s->padding_menu->first_kid; k; k = k->next_sibling)
    if (!std::strcmp(static_cast<pulldown_choice*>(k)->label, "OO")) two = static_cast<pulldown_choice*>(k);
  ASSERT_NE(two, nullptr);
  pulldown_choice_b1_up(two, nullptr, nullptr);
  EXPECT_STREQ(label_of(s->padding_switch), "OO");
  // With two digits the pattern prints test.01.rgb, but the files are test.001.rgb to
  // test.012.rgb, so nothing matches. The first number and length stay at 1 and 12, and the file
  // field still shows the name the pattern gives for 1.
  EXPECT_STREQ(s->value.pattern, "test.%0.2d.rgb");
  EXPECT_EQ(selected(), "--- no files ---");
  EXPECT_EQ(s->value.first_number, 1) << "a set not found keeps the numbers";
  EXPECT_EQ(s->value.length, 12);
  EXPECT_EQ(text_in(file_field), "test.01.rgb") << "the first name shown";

  // Goes back to three digits by calling the choice's handler directly. The pattern checked next
  // proves that index 2 is the "OOO" entry.
  choose_image_file_padding(&s->padding_choices[2], nullptr, nullptr);
  type(s->prefix_field, "a%");
  // The "%" of the prefix is doubled and the number specifier follows it, which makes three
  // percent signs in a row. Printed with 1 this gives a%001.rgb.
  EXPECT_STREQ(s->value.pattern, "a%%%0.3d.rgb");
  EXPECT_EQ(text_in(file_field), "a%001.rgb");
  // The prefix and suffix are separate entries, and each one rebuilds the pattern and looks for
  // the set again. A suffix that matches nothing must not stop the next entry from finding the
  // set.
  type(s->prefix_field, "test.");
  type(s->suffix_field, ".rgb.old");
  EXPECT_EQ(selected(), "--- no files ---");
  type(s->suffix_field, ".rgb");
  EXPECT_EQ(selected(), "test.001.rgb - test.012.rgb");
  // The file name is now the first of the set, although test.003.rgb was the one picked.
  EXPECT_STREQ(s->value.file_name, "test.001.rgb");
}

TEST_F(ImageFileTool, FieldFilesNeedASpecifier) {
  stand_alone();
  // Starts from a copy of the tool's present value, so that only the two field settings change
  // when it is sent back.
  image_file_load_argument v = s->value;
  v.fields.fields_on = 1;
  v.fields.fields_in_one_file = 0;
  send_message(s->tool, kMsgSetValue, nullptr, &v);
  list("fields", {"a.001.rgb", "a.002.rgb", "a.001+.rgb", "a.002+.rgb"});
  pick("a.001+.rgb");
  // The specifier's place in the name becomes "%s" in the pattern. The length counts frames, not
  // files: four files make two frames, and the shown range runs from the first field of frame 1 to
  // the second field of frame 2.
  EXPECT_STREQ(s->value.pattern, "a.%0.3d%s.rgb");
  EXPECT_EQ(selected(), "a.001.rgb - a.002+.rgb");
  EXPECT_EQ(s->value.length, 2);

  // Written straight into the state, without a message. From here a name must hold "-e" or "+",
  // and a.001.rgb holds neither, so the pick is refused with a message and the pattern stays.
  std::strcpy(s->value.fields.even_specifier, "-e");
  testing::internal::CaptureStderr();
  pick("a.001.rgb");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("File name must contain either:\n   Even Field Specifier -e\n    Odd Field Specifier +"),
            std::string::npos)
      << said;
  EXPECT_STREQ(s->value.pattern, "a.%0.3d%s.rgb") << "the naming is not changed";
}

TEST_F(ImageFileTool, TheControlScriptMustExistAndRun) {
  stand_alone();
  const std::string plain = (root / "notes.txt").string(), script = (root / "make_frames").string();
  std::ofstream(plain) << "x";
  std::ofstream(script) << "#!/bin/sh\n";
  // The file is created and closed first, then made executable. notes.txt is left without that
  // step, so it exists but fails the second test.
  chmod(script.c_str(), 0755);
  struct script_case {
    std::string typed, kept, said;
  };
  // The rows run in order on one tool. A refused name leaves the stored script empty rather than
  // keeping the previous one. The good script comes again after the failures, which gives the last
  // row something to clear.
  const std::vector<script_case> cases = {
      {script, script, ""},
      {"/no/such/script", "", "There is no control script /no/such/script."},
      {plain, "", "Control script " + plain + " is not executable."},
      {script, script, ""},
      {"", "", ""},
  };
  for (const script_case& c : cases) {
    testing::internal::CaptureStderr();
    type(s->script_field, c.typed);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(s->value.control_script, c.kept.c_str()) << c.typed;
    // A search for an empty string succeeds in any text, so the rows that must stay silent need a
    // comparison of their own.
    if (c.said.empty())
      EXPECT_EQ(said, "") << c.typed;
    else
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
  // Chosen in the "Control Scripts" tool: taken without the tests.
  send_message(s->script_tool, kMsgSetValue, nullptr, const_cast<char*>(plain.c_str()));
  EXPECT_EQ(std::string(s->value.control_script), plain);
  EXPECT_EQ(text_in(s->script_field), plain);
}

TEST_F(ImageFileTool, ThePanelsTexts) {
  demon* tool = stand_alone();
  EXPECT_STREQ(static_cast<iris_window_demon*>(tool)->title, "File Tool");
  EXPECT_TRUE(tool->popped);
  EXPECT_STREQ(static_cast<iris_window_demon*>(s->script_tool->parent)->title, "Control Scripts");
  EXPECT_STREQ(static_cast<text_demon*>(s->padding_label)->text, "Padding:");
  EXPECT_STREQ(static_cast<text_demon*>(s->prefix_label)->text, "File Name Prefix:");
  EXPECT_STREQ(static_cast<text_demon*>(s->suffix_label)->text, "File Name Suffix:");
  EXPECT_STREQ(static_cast<edit_string_demon*>(s->script_field)->label, "Control Script: ");
  EXPECT_STREQ(s->select_segment->label, "Select Segment");
  EXPECT_TRUE(s->select_segment->state);
  EXPECT_STREQ(label_of(s->padding_switch), "No numbering");
  std::vector<std::string> choices;
  // The sorted copy is what gets compared, so this checks which labels the menu holds and not
  // their order.
  for (demon* k = s->padding_menu->first_kid; k; k = k->next_sibling)
    choices.insert(choices.begin(), static_cast<pulldown_choice*>(k)->label);
  std::vector<std::string> sorted = choices;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"No numbering", "O", "OO", "OOO", "OOOO", "OOOOO"}));
  EXPECT_EQ(s->browser->box[3], 500 - 190);
  EXPECT_EQ(s->selected_files->box[1], tool->box[1] + 30);
  EXPECT_EQ(s->prefix_field->box[0], tool->box[0] + 140);
  EXPECT_EQ(s->script_button->box[0], tool->box[0] + 400 - 30);
  // The first stand-alone tool read the format table's names.
  const char* const* names = nullptr;
  int count = 0;
  // Only the names and the count are wanted, and the other outputs are passed as null. The sizes
  // are compared with ASSERT before element 0 is read.
  getFileFormats(&names, nullptr, nullptr, nullptr, nullptr, nullptr, &count);
  ASSERT_EQ(image_file_tool_formats().size(), static_cast<size_t>(count));
  EXPECT_EQ(image_file_tool_formats()[0], names[0]);
  EXPECT_EQ(s->value.fields.dominance, 1);
  EXPECT_STREQ(s->value.fields.odd_specifier, "+");
  EXPECT_EQ(s->value.fields.fields_in_one_file, 1);

  testing::internal::CaptureStdout();
  pop_field_setup_tool(nullptr);
  field_setup_callback(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "pop_field_setup_tool: bad code. (quov). \nfield_setup_callback: bad code. (quov). \n");
}

TEST_F(ImageFileTool, TheBrowserHooksFindTheStandAloneTool) {
  demon* tool = stand_alone();
  const std::string dir = list("hooks", {"seq.001.rgb"});
  directory_demon_record* r = directory_demon_of(s->browser);
  // The "%%" is for snprintf: the record receives "seq.%0.3d.rgb", a pattern and not the name of a
  // file.
  std::snprintf(r->file_name, kBrowserPathSize, "seq.%%0.3d.rgb");
  EXPECT_EQ(rendering::preread_image_file_set(r), 0) << "no control script, no format";
  std::strcpy(s->value.control_script, "/bin/make_frames");
  std::strcpy(s->value.format, "SGI");
  // Once a script and a format are set, the hook answers 255, and the tool's value then holds the
  // record's folder and pattern. The message below reads the same pattern back through the public
  // route.
  EXPECT_EQ(rendering::preread_image_file_set(r), 255);
  EXPECT_EQ(std::string(s->value.directory), dir);
  EXPECT_STREQ(s->value.pattern, "seq.%0.3d.rgb");
  image_file_load_argument got{};
  send_message(tool, kMsgGetValue, nullptr, &got);
  EXPECT_STREQ(got.pattern, "seq.%0.3d.rgb");

  // SegedTryFileNames accepts a path as the operator would.
  list("tried", numbered("test.%03d.rgb", 1, 4));
  const std::string path = (root / "tried" / "test.002.rgb").string();
  // The path names frame 2, but the tool must end up with the whole set of four, as after a pick
  // in the browser.
  SegedTryFileNames(tool, path.c_str(), 4);
  EXPECT_STREQ(s->value.pattern, "test.%0.3d.rgb");
  EXPECT_EQ(s->value.length, 4);
  EXPECT_TRUE(s->select_segment->state);
}

TEST_F(ImageFileTool, TheWidgetApiForwardsToTheInstalledTool) {
  // Installs an empty set of services and keeps the one it replaced. The table is shared by the
  // program, so the old set is put back at the end of the test.
  const editor_services before = install_editor_services({});
  EXPECT_EQ(addImageFileTool(root.c_str(), 0, 0, 400, 500, "x", 6, nullptr, nullptr, 0, 0, nullptr, nullptr, 0, 0, 1),
            nullptr)
      << "the stand-in makes none";
  editor_services with{};
  with.add_image_file_tool = add_image_file_tool;
  install_editor_services(with);
  // The low 16 bits of the flag decide the browser's read mode: 0x10000 leaves them zero, so the
  // mode is off, and 0x10001 turns it on. The higher bit is set in both and must not count.
  for (const int flag : {0x10000, 0x10001}) {
    demon* tool =
        addImageFileTool(root.c_str(), 0, 0, 400, 500, "x", 6, nullptr, nullptr, 0, 0, nullptr, nullptr, 0, 0, flag);
    ASSERT_NE(image_file_tool_state_of(tool), nullptr);
    EXPECT_EQ(directory_demon_of(image_file_tool_browser(tool))->read_mode != 0, (flag & 0xffff) != 0) << flag;
  }
  install_editor_services(before);
}

// Adds a parent window of 380 by 480 and an image state to the fixture. The menu itself is made in
// each test, because the state's path at that moment decides which folder its browser opens. After
// that the test must set s from the menu, not from stand_alone.
class DiskMachineMenu : public ImageFileTool {
 protected:
  void SetUp() override {
    ImageFileTool::SetUp();
    image_tool = create_iris_window_demon_pushed(nullptr, 200, 100, 380, 480, "Image Tool", nullptr, nullptr);
    send_message(image_tool, kMsgPop, inq_demon_god());
    init_image_state(&state);
  }
  image_state get() {
    // Starts from a copy of the fixture's state, so members that the menu does not write keep the
    // test's values instead of being uninitialised.
    image_state out = state;
    send_message(menu, kMsgGetValue, nullptr, &out);
    return out;
  }
  iris_window_demon* image_tool = nullptr;
  demon* menu = nullptr;
  image_state state{};
};

TEST_F(DiskMachineMenu, SetAndGetGoRoundWithoutAGuess) {
  const fs::path dir = root / "disk";
  fs::create_directories(dir);
  for (const std::string& n : numbered("test.%03d.rgb", 1, 30)) std::ofstream(dir / n) << "x";
  std::snprintf(state.path, sizeof state.path, "%s/test.005.rgb", dir.c_str());
  ASSERT_EQ(create_disk_machine_menu(&menu, image_tool, &state), 1);
  s = image_file_tool_state_of(menu);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(directory_demon_of(s->browser)->directory), dir.string());
  EXPECT_EQ(image_tool->first_pushed, menu);
  // The expected layout depends on the screen. On a large one the menu is 380 - 20 = 360 wide and
  // 480 - 20 - 30 - 60 = 370 high; on a small one it is 372 by 388.
  const int margin = gl_small_screen() ? 4 : 10, row = gl_small_screen() ? 24 : 30;
  EXPECT_EQ(menu->box[2], 380 - 2 * margin);
  EXPECT_EQ(menu->box[3], 480 - 2 * margin - row - 60);

  send_message(menu, kMsgPop, image_tool);
  EXPECT_TRUE(menu->popped);
  EXPECT_EQ(menu->box[0], image_tool->box[0] + margin);
  EXPECT_EQ(menu->box[1], image_tool->box[1] + margin);

  std::snprintf(state.pattern, sizeof state.pattern, "test.%%0.3d.rgb");
  std::snprintf(state.path, sizeof state.path, "%s/test.003.rgb", dir.c_str());
  std::strcpy(state.scripts[0], "/bin/true");
  // The folder holds 30 frames, so a start of 3 and a length of 10 differ from what a guess would
  // find, 1 and 30. Getting them back shows that setting a value does not search the folder.
  state.start = 3;
  state.length = 10;
  send_message(menu, kMsgSetValue, nullptr, &state);
  EXPECT_STREQ(directory_demon_of(s->browser)->file_name, "test.003.rgb");
  EXPECT_EQ(text_in(s->script_field), "/bin/true");
  const image_state got = get();
  EXPECT_EQ(got.machine, 0);
  EXPECT_EQ(std::string(got.path), dir.string() + "/test.003.rgb");
  EXPECT_STREQ(got.pattern, "test.%0.3d.rgb");
  EXPECT_STREQ(got.scripts[0], "/bin/true");
  EXPECT_EQ(got.start, 3);
  EXPECT_EQ(got.length, 10) << "set loads the value without a rescan";
  EXPECT_EQ(got.format, checkImageFileType(got.path));

  // A pick in the menu's browser names the whole set.
  pick("test.011.rgb");
  // The path now names the first file of the set, not frame 11 that was picked.
  const image_state picked = get();
  EXPECT_EQ(std::string(picked.path), dir.string() + "/test.001.rgb");
  EXPECT_EQ(picked.start, 1);
  EXPECT_EQ(picked.length, 30);

  // "Select Segment" off shrinks the Image Tool with the menu, top kept.
  const int top = image_tool->box[1] + image_tool->box[3];
  send_message(s->select_segment, kMsgToggleOff);
  // The menu loses 190 - 70 = 120 when its naming rows go, and the window around it must lose the
  // same.
  EXPECT_EQ(image_tool->box[3], 480 - 120);
  EXPECT_EQ(image_tool->box[1] + image_tool->box[3], top);
  send_message(s->select_segment, kMsgToggleOn);
  EXPECT_EQ(image_tool->box[3], 480);

  // The browser hooks look for the stand-alone tool only.
  std::strcpy(s->value.format, "SGI");
  EXPECT_EQ(rendering::preread_image_file_set(directory_demon_of(s->browser)), 0);
  send_message(image_tool, kMsgDestroy);
}

TEST_F(DiskMachineMenu, GetRefusesANameThatDoesNotFitTheState) {
  ASSERT_EQ(create_disk_machine_menu(&menu, image_tool, &state), 1);
  s = image_file_tool_state_of(menu);
  struct refusal_case {
    const char* what;
    std::string directory, script;
    const char* said;
  };
  // Each row breaks one limit only. The script is 1 + 127 = 128 characters, one more than fits.
  // The path is a folder of 1011, a slash and the 13 of frame.001.rgb, 1025 in all, above the 1023
  // that fit.
  const std::vector<refusal_case> cases = {
      {"script of 128", "/tmp", "/" + std::string(127, 's'), "The control script /sss"},
      {"path of 1024", "/" + std::string(1010, 'd'), "", "The image path /ddd"},
  };
  for (const refusal_case& c : cases) {
    image_file_load_argument v = s->value;
    std::snprintf(v.directory, sizeof v.directory, "%s", c.directory.c_str());
    std::snprintf(v.pattern, sizeof v.pattern, "frame.%%0.3d.rgb");
    std::snprintf(v.control_script, sizeof v.control_script, "%s", c.script.c_str());
    v.first_number = 1;
    image_file_tool_set(menu, nullptr, &v);
    image_state out = state;
    // A value the menu would not produce here, so that a refusal which had already written part of
    // the state would show in the comparison below.
    out.start = 77;
    const image_state before = out;
    testing::internal::CaptureStderr();
    // The return value tells the caller whether the state was filled: 0 for a refusal, 1 for
    // success.
    EXPECT_EQ(send_message(menu, kMsgGetValue, nullptr, &out), 0) << c.what;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0) << c.what << ": the state keeps what it had";
  }
  // One short of each limit fits.
  image_file_load_argument v = s->value;
  // The folder is 1 + 1008 = 1009 characters. With a slash and a 13 character file name the path
  // comes to exactly 1023, and the script to 1 + 126 = 127.
  const std::string directory = "/" + std::string(1022 - 1 - 13, 'd');
  std::snprintf(v.directory, sizeof v.directory, "%s", directory.c_str());
  std::snprintf(v.pattern, sizeof v.pattern, "frame.%%0.3d.rgb");
  std::snprintf(v.control_script, sizeof v.control_script, "/%s", std::string(126, 's').c_str());
  image_file_tool_set(menu, nullptr, &v);
  image_state out = state;
  testing::internal::CaptureStderr();
  EXPECT_EQ(send_message(menu, kMsgGetValue, nullptr, &out), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::strlen(out.path), 1023u);
  EXPECT_EQ(std::strlen(out.scripts[0]), 127u);
}

// Sequences that ImageMagick writes, each picked by one file in the menu's
// browser pointed at their folder.
TEST_F(DiskMachineMenu, SequencesWrittenByImageMagick) {
  const std::string convert = outside::find_program("convert");
  // A missing program fails the test instead of skipping it.
  ASSERT_FALSE(convert.empty()) << "convert is not on PATH: install the imagemagick package";
  const fs::path dir = root / "magick";
  fs::create_directories(dir);
  // Takes the arguments by value because it puts the program in front of them. The command runs
  // inside the folder, so the relative output names land there, and the joined line is only for
  // the failure message.
  auto make = [&](std::vector<std::string> args) {
    args.insert(args.begin(), convert);
    std::string line;
    for (const std::string& a : args) line += " " + a;
    EXPECT_EQ(outside::run_with(args, {}, dir.c_str()), 0) << line;
  };
  const std::vector<std::string> frames = {"-size", "6x5", "xc:red", "xc:blue", "xc:lime"};
  // Eight images numbered from 5 give img5.tga to img12.tga, so the unpadded set crosses from one
  // digit to two.
  std::vector<std::string> eight = {"-size", "6x5"};
  for (int i = 0; i < 8; ++i) eight.push_back(i % 2 ? "xc:blue" : "xc:red");
  auto with = [](std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  make(with(frames, {"-scene", "1", "SGI:test.%03d.rgb"}));
  make(with(eight, {"-scene", "5", "TGA:img%d.tga"}));
  // A TIFF file can hold several images, so +adjoin asks for one file per image. Numbering from 0
  // checks that zero counts as a real first frame.
  make(with(frames, {"+adjoin", "-scene", "0", "TIFF:frame.%04d.tif"}));

  // The path ends in a slash with no file name, so the menu gets only a folder, and the naming
  // comes from the picks below.
  std::snprintf(state.path, sizeof state.path, "%s/", dir.c_str());
  ASSERT_EQ(create_disk_machine_menu(&menu, image_tool, &state), 1);
  s = image_file_tool_state_of(menu);
  send_message(menu, kMsgPop, image_tool);
  struct sequence_case {
    const char* picked;
    const char* pattern;
    int start, length, format;
    const char* first;
    const char* shown;
  };
  const std::vector<sequence_case> cases = {
      {"test.002.rgb", "test.%0.3d.rgb", 1, 3, 0, "test.001.rgb", "test.001.rgb - test.003.rgb"},
      {"img9.tga", "img%d.tga", 5, 8, 1, "img5.tga", "img5.tga - img12.tga"},
      {"frame.0002.tif", "frame.%0.4d.tif", 0, 3, 5, "frame.0000.tif", "frame.0000.tif - frame.0002.tif"},
  };
  for (const sequence_case& c : cases) {
    // Checks the converter's output names first, so a file it named differently is not mistaken
    // for a wrong guess by the tool.
    ASSERT_TRUE(fs::exists(dir / c.picked)) << c.picked;
    pick(c.picked);
    const image_state got = get();
    EXPECT_STREQ(got.pattern, c.pattern) << c.picked;
    EXPECT_EQ(std::string(got.path), (dir / c.first).string()) << c.picked;
    EXPECT_EQ(got.start, c.start) << c.picked;
    EXPECT_EQ(got.length, c.length) << c.picked;
    // The format is compared with the codes in the table, 0, 1 and 5 for the files written as SGI,
    // TGA and TIFF.
    EXPECT_EQ(got.format, c.format) << c.picked;
    EXPECT_EQ(selected(), c.shown) << c.picked;
  }
}

}  // namespace
}  // namespace orvane::rendering
