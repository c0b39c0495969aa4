// Numbered image file sets over a real file browser on a temporary folder:
// the name source, the scanner's cases, the browser hooks with and without
// an enclosing image file tool, and the length and format dialog driven by
// queued input.
#include "render_output/file_sets.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "widgets/tools/image_file_hooks.h"
#include "widgets/api/editor_services.h"
#include "render_output/image_file_tool.h"
#include "support/temp_folder.h"
#include "widgets/tools/tools.h"
#include "widgets/widget_test_support.h"

namespace orvane::rendering {
namespace {

namespace fs = std::filesystem;
using widgettest::click;
using widgettest::point_into_top_window;
using widgettest::script;
using widgettest::type_keys;

// The head of the toolkit's event filter list, compared before and after a dialog to show that the
// dialog removed what it added.
event_filter* filters() { return static_cast<event_filter*>(inq_demon_god()->user_data); }

// Searches depth first and returns the first match, testing a widget before its own children. A
// null parent gives null, so a missing top window needs no check by the caller.
demon* find_kid(demon* d, bool (*is)(demon*, const char*), const char* label) {
  for (demon* k = d ? d->first_kid : nullptr; k; k = k->next_sibling) {
    if (is(k, label)) return k;
    if (demon* found = find_kid(k, is, label)) return found;
  }
  return nullptr;
}
// The class is compared first because the cast to toggleswitch holds only for that class.
bool is_button(demon* d, const char* label) {
  return d->cls == Toggleswitch_Class && !std::strcmp(static_cast<toggleswitch*>(d)->label, label);
}
// The label is ignored; the parameter is there to fit the signature find_kid() expects.
bool is_switch(demon* d, const char*) { return d->cls == Pulldown_Switch_Class; }

// Read anew at each call, since a dialog that opens or closes changes which window comes first.
demon* top_window() { return inq_demon_god()->first_kid; }
// Clicks the middle of the button; box holds its position, then its width and height. The fatal
// check leaves only this helper, so a scripted step goes on after a failure.
void click_in_top_window(const char* label) {
  demon* b = find_kid(top_window(), is_button, label);
  ASSERT_NE(b, nullptr) << label;
  click(b->box[0] + b->box[2] / 2, b->box[1] + b->box[3] / 2);
}
pulldown_switch* format_switch() { return static_cast<pulldown_switch*>(find_kid(top_window(), is_switch, nullptr)); }
// Presses the menu entry directly instead of opening the pull-down with the pointer. The return
// leaves at the first matching name, so the failure line is reached only when there is none.
void choose_format(const char* name) {
  pulldown_switch* sw = format_switch();
  ASSERT_NE(sw, nullptr);
  for (demon* k = sw->menu ? sw->menu->first_kid : nullptr; k; k = k->next_sibling)
    if (!std::strcmp(static_cast<pulldown_choice*>(k)->label, name)) return pressButton(k);
  ADD_FAILURE() << "no format " << name;
}

// Puts a directory browser inside a panel inside a holder window, next to a separate image file
// tool. Tests fill the browser with list(), call become_tool() when the hooks should find the
// tool, and read or set the tool's settings through value.
struct FileSets : widgettest::WidgetTest {
  void SetUp() override {
    // ICON_DIR is saved before the base class sets up, so that TearDown can restore the caller's
    // setting, including the case where it was not set at all.
    const char* icons = std::getenv("ICON_DIR");
    had_icons = icons != nullptr;
    if (icons) old_icons = icons;
    WidgetTest::SetUp();
    root = orvane::support::make_temp_folder("orvane_file_sets");
    ASSERT_FALSE(root.empty());
    // The dialog offers these names, and the first of them is what an empty format falls back to.
    set_image_file_tool_formats({"SGI", "Targa", "TIFF"});
    // A stand-alone image file tool, and apart from it a holder, a panel in
    // it and the browser in that: the hooks walk up to the tool once the
    // holder is put into it.
    file_tool = add_image_file_tool(root.c_str(), 700, 100, 400, 500, "Images", 6, nullptr, nullptr, 0, 0, nullptr,
                                    nullptr, 0, 0, 255);
    ASSERT_NE(file_tool, nullptr);
    // Points into the tool's own state, so what a test writes here is what the hooks see, and the
    // other way round.
    value = &image_file_tool_state_of(file_tool)->value;
    tool = create_generic_demon(nullptr, 500, 420);
    add_demon(tool, window);
    generic_demon* panel = create_generic_demon(nullptr, 480, 400);
    add_demon(panel, tool);
    browser = create_directory_demon(root.c_str(), nullptr, nullptr, 400, 360, 6, nullptr, nullptr, 0, 0, 0, nullptr,
                                     0, 0, 0, 0, 0, 0, 255, nullptr);
    add_demon(browser, panel);
    // The name source and the scanner take their names from this registered browser and are given
    // no other.
    set_image_file_set_browser(directory_demon_of(browser));
  }
  void TearDown() override {
    // The registered browser, the formats and the tool are shared by the whole process. They are
    // reset before the base class takes the widgets down, so that nothing still refers to this
    // test's browser.
    set_image_file_set_browser(nullptr);
    set_image_file_tool_formats({});
    image_file_tool_forget();
    std::error_code ec;
    fs::remove_all(root, ec);
    WidgetTest::TearDown();
    // Icons loaded under it would outlive a later test's fresh toolkit.
    if (had_icons)
      setenv("ICON_DIR", old_icons.c_str(), 1);
    else
      unsetenv("ICON_DIR");
  }
  // A fresh folder holding the names; the browser lists it.
  void list(const std::string& folder, const std::vector<std::string>& names) {
    // The folder is read when set_directory_demon() runs, after all files are made. A file added
    // later stays unlisted until the next call.
    const fs::path dir = root / folder;
    fs::create_directories(dir);
    for (const std::string& n : names) std::ofstream(dir / n) << "x";
    set_directory_demon(browser, dir.c_str(), nullptr, nullptr);
  }
  // Moves the holder from the plain window into the image file tool. delete_demon() only takes it
  // out of its parent here; the same holder, with the browser inside, goes on being used.
  void become_tool() {
    delete_demon(tool);
    add_demon(tool, file_tool);
  }
  directory_demon_record* record() { return directory_demon_of(browser); }

  fs::path root;
  demon* file_tool = nullptr;
  generic_demon* tool = nullptr;
  generic_demon* browser = nullptr;
  image_file_load_argument* value = nullptr;
  bool had_icons = false;
  std::string old_icons;
};

TEST_F(FileSets, TheNameSourceHandsOutTheListNotTheDisk) {
  list("source", {"b", "a"});
  std::ofstream(root / "source" / "c") << "x";  // on disk, not listed
  for (int pass = 0; pass < 2; ++pass) {  // opening again starts over
    // The path given does not exist and makes no difference, as the names come from the browser's
    // list. They arrive sorted, after the entry for the parent folder.
    image_name_source* h = open_dir("/no/such/folder");
    ASSERT_NE(h, nullptr);
    std::vector<std::string> names;
    while (const char* n = read_dir(h)) names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"/..", "a", "b"}));
    // Reading past the end keeps giving null.
    EXPECT_EQ(read_dir(h), nullptr);
  }
  EXPECT_EQ(read_dir(nullptr), nullptr);
  // An emptied list and a missing browser are answered alike: there is no source to open.
  send_message(record()->list, kMsgInit);  // an emptied list
  EXPECT_EQ(open_dir(nullptr), nullptr);
  set_image_file_set_browser(nullptr);
  EXPECT_EQ(open_dir(nullptr), nullptr);
  // -7 is a value the scanner would not produce, so the zeros checked below must have been stored
  // by the call even though it found nothing.
  int first = -7, span = -7, width = -7, missing = -7;
  EXPECT_EQ(scan_image_file_set(nullptr, "b", nullptr, &first, &span, &width, &missing), 0);
  EXPECT_EQ((std::vector<int>{first, span, width, missing}), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(FileSets, ScansFindFirstSpanWidthAndGaps) {
  struct scan_case {
    const char* what;
    const char* pattern;
    std::vector<std::string> names;
    bool separate_fields;
    int found, first, span, width, missing;  // -7: left alone
  };
  // Span is last - first + 1: files 1, 2 and 4 give 4. Missing only says that there is a gap, as 2
  // and 1000 give a span of 999 and still 1. Width is the pattern's padding, so %0.3d takes 002
  // and 1000 but neither 01 nor 0010. A search without a match sets the four results to 0, while
  // separate fields with no %s in the pattern leave them untouched.
  const std::vector<scan_case> cases = {
      {"three digits, a gap; too few and zero-led too many skipped", "test.%0.3d.rgb",
       {"test.001.rgb", "test.002.rgb", "test.004.rgb", "test.01.rgb", "test.0010.rgb", "other.003.rgb"}, false,
       1, 1, 4, 3, 1},
      {"four digits without a leading zero belong", "test.%0.3d.rgb", {"test.002.rgb", "test.1000.rgb"}, false, 1,
       2, 999, 3, 1},
      {"plain numbers", "%d", {"1", "2", "10"}, false, 1, 1, 10, 1, 1},
      {"plain numbers skip a leading zero", "%d", {"01", "2"}, false, 1, 2, 1, 1, 0},
      {"wider than the padding", "test.%0.2d", {"test.05", "test.123"}, false, 1, 5, 119, 2, 1},
      {"no number: the name itself", "test.rgb", {"test.rgb", "test.rgb.old"}, false, 1, 0, 1, 0, 0},
      {"empty suffix takes any rest", "test.%d", {"test.5xyz"}, false, 1, 5, 1, 1, 0},
      {"nothing matches", "test.%0.3d.rgb", {"test.001.tga", "tes.001.rgb"}, false, 0, 0, 0, 0, 0},
      {"a malformed specifier names no set", "test.%03d.rgb", {"test.001.rgb"}, false, 0, 0, 0, 0, 0},
      {"runs over nine digits are no numbers", "test.%d.rgb", {"test.12345678901.rgb", "test.3.rgb"}, false, 1, 3,
       1, 1, 0},
      {"a ten-digit run alone", "test.%d", {"test.4294967297"}, false, 0, 0, 0, 0, 0},
      {"nine digits span within an int", "test.%d.rgb", {"test.999999999.rgb", "test.1.rgb"}, false, 1, 1,
       999999999, 1, 1},
      {"\"%%\" is one percent sign", "a%%b.%0.2d.tga", {"a%b.01.tga", "a%b.02.tga", "a%%b.03.tga"}, false, 1, 1, 2,
       2, 0},
      {"\"%%d\" is no number", "x%%d%d", {"x%d5", "x5"}, false, 1, 5, 1, 1, 0},
      {"field files: larger span, first from the even set", "a.%0.3d%s.rgb",
       {"a.003.rgb", "a.004.rgb", "a.001+.rgb", "a.002+.rgb", "a.005+.rgb"}, true, 1, 3, 5, 3, 0},
      {"field files: odd only", "a.%0.3d%s.rgb", {"a.002+.rgb", "a.004+.rgb"}, true, 1, 2, 3, 3, 1},
      {"field files without %s", "a.%0.3d.rgb", {"a.001.rgb"}, true, 0, -7, -7, -7, -7},
      {"field files: \"%%s\" is no field marker", "a%%s.%0.3d.rgb", {"a%s.001.rgb"}, true, 0, -7, -7, -7, -7},
  };
  // The two setups differ in the first and third values only. "+" is the text that %s stands for
  // in the files of one field, such as a.001+.rgb.
  const field_setup separate{1, 1, 0, 0, "", "+"};
  const field_setup single{0, 1, 1, 0, "", "+"};
  int n = 0;
  for (const scan_case& c : cases) {
    // Each case gets its own folder, so names from an earlier case can't join a later set.
    list("case" + std::to_string(n++), c.names);
    int first = -7, span = -7, width = -7, missing = -7;
    const int found = scan_image_file_set("/ignored", c.pattern, c.separate_fields ? &separate : &single, &first,
                                          &span, &width, &missing);
    // Comparing the five results as one vector shows them all when a case fails.
    EXPECT_EQ((std::vector<int>{found, first, span, width, missing}),
              (std::vector<int>{c.found, c.first, c.span, c.width, c.missing}))
        << c.what;
  }
}

TEST_F(FileSets, AFileMadeAfterTheListingIsNotFound) {
  list("late", {"test.001.rgb"});
  // Written after the listing and never listed, so the span stays 1 although the disk holds two
  // files of the set.
  std::ofstream(root / "late" / "test.002.rgb") << "x";
  int first = 0, span = 0, width = 0, missing = 0;
  EXPECT_EQ(scan_image_file_set(nullptr, "test.%0.3d.rgb", nullptr, &first, &span, &width, &missing), 1);
  EXPECT_EQ(span, 1);
}

TEST_F(FileSets, HooksAnswerZeroWithoutAToolWithAScriptAndAFormat) {
  list("hooks", {"test.001.rgb"});
  // The doubled percent sign leaves the pattern "test.%0.3d.rgb" in the browser's file name.
  std::snprintf(record()->file_name, kBrowserPathSize, "test.%%0.3d.rgb");
  std::strcpy(value->control_script, "/bin/make_frames");
  std::strcpy(value->format, "SGI");
  // The tool's window does not hold the browser yet.
  EXPECT_EQ(rendering::preread_image_file_set(record()), 0);
  EXPECT_EQ(rendering::preread_image_file(record(), "/no/such/file"), 0);
  EXPECT_EQ(rendering::preread_image_file_set(nullptr), 0);
  EXPECT_EQ(rendering::test_missing_field_files(record()), 0);
  EXPECT_EQ(missing_field_files(tool, 1), 0);

  // From here the walk up from the browser reaches the tool. Script and format are then removed
  // one at a time, so each refusal has a single cause.
  become_tool();
  value->format[0] = 0;
  EXPECT_EQ(rendering::preread_image_file_set(record()), 0) << "no format";
  std::strcpy(value->format, "SGI");
  value->control_script[0] = 0;
  EXPECT_EQ(rendering::preread_image_file_set(record()), 0) << "no control script";
  EXPECT_EQ(rendering::preread_image_file(record(), "/no/such/file"), 0) << "no control script";
  EXPECT_EQ(std::string(value->pattern), "") << "refused hooks change nothing";
  std::strcpy(value->control_script, "/bin/make_frames");
  // With tool, script and format in place the hook accepts, and copies the browser's folder and
  // pattern into the tool's settings.
  EXPECT_EQ(rendering::preread_image_file_set(record()), 255);
  EXPECT_EQ(std::string(value->directory), (root / "hooks").string());
  EXPECT_EQ(std::string(value->pattern), "test.%0.3d.rgb");

  // The browser's own accept check reaches the hook through its services.
  image_file_hooks hooks{};
  hooks.preread_image_file_set = rendering::preread_image_file_set;
  // Installing returns the hooks that were there before. They are put back further down because
  // the set is shared by the process.
  const image_file_hooks before = install_image_file_hooks(hooks);
  // Emptied so that its return below proves the hook was called; the file asked for does not
  // exist, so the browser alone had no reason to accept it.
  value->pattern[0] = 0;
  EXPECT_EQ(dd_readable_file(record(), "/no/such/file", nullptr), 255);
  install_image_file_hooks(before);
  EXPECT_EQ(std::string(value->pattern), "test.%0.3d.rgb");
}

TEST_F(FileSets, AMissingFileAsksWhetherToGoOnAndThenForLengthAndFormat) {
  become_tool();
  std::strcpy(value->control_script, "/bin/make_frames");
  // length and format are the tool's settings expected after the button is pressed.
  struct go_on_case {
    const char* button;
    int length;
    const char* format;
  };
  for (const go_on_case c : {go_on_case{"N", 7, ""}, go_on_case{"Y", 12, "Targa"}}) {
    // Answering "N" must leave this 7 and the empty format alone, while "Y" leads on to the second
    // dialog, which replaces both.
    value->length = 7;
    value->format[0] = 0;
    gl_set_valuator(300, 300);
    std::string question;
    gfx::qreset();  // no step left over from the case before
    // The steps are queued first because the call below does not return until its dialogs are
    // answered. The first step answers the question and the other two fill in the length and
    // format dialog.
    script::start({[&] {
                     char name[kDemonNameSize] = "";
                     get_name_of_object(top_window(), name);
                     question = name;
                     click_in_top_window(c.button);
                   },
                   [&] {
                     // After "N" there is no second dialog to type into, so the remaining steps do
                     // nothing.
                     if (c.button[0] == 'N') return;
                     point_into_top_window();
                     type_keys("12");
                   },
                   [&] {
                     if (c.button[0] == 'N') return;
                     choose_format("Targa");
                     click_in_top_window("Y");
                   }});
    // The hook returns 255 for both answers; only the settings tell them apart.
    EXPECT_EQ(rendering::preread_image_file(record(), "/tmp/seq.001.rgb"), 255) << c.button;
    EXPECT_EQ(question, "Yes/No: The file /tmp/seq.001.rgb does not exist.  Do you want to continue anyway?");
    EXPECT_EQ(value->length, c.length) << c.button;
    EXPECT_STREQ(value->format, c.format) << c.button;
  }
}

TEST_F(FileSets, TheLengthAndFormatDialogConfirmsOrAborts) {
  // answer is the dialog's return value, 1 for confirmed and 0 for aborted. label_shown is the
  // pull-down's label before any choice, and a null chosen leaves the pull-down alone.
  struct dialog_case {
    const char* what;
    const char* format_before;
    const char* typed;
    const char* chosen;
    const char* button;
    int answer, length;
    const char* label_shown;
    const char* format_after;
  };
  // An abort still sets the length to 1, even with 30 typed, but restores the format. A format
  // outside the three offered is shown and kept as it is.
  const std::vector<dialog_case> cases = {
      {"typed and chosen", "", "30", "TIFF", "Y", 1, 30, "SGI", "TIFF"},
      {"nothing typed: length 1; an empty format takes the first", "", "", nullptr, "Y", 1, 1, "SGI", "SGI"},
      {"aborted: length 1, the format as it was", "TIFF", "30", nullptr, "X", 0, 1, "TIFF", "TIFF"},
      {"a format no row names shows as it is", "Cineon", "", nullptr, "Y", 1, 1, "Cineon", "Cineon"},
  };
  for (const dialog_case& c : cases) {
    // No case expects 99, so a length that the dialog failed to set would show.
    value->length = 99;
    std::strcpy(value->format, c.format_before);
    // Help is switched on first, so that 0 inside the dialog and 1 afterwards prove it was turned
    // off and then restored.
    setHelp(1);
    gl_set_valuator(200, 200);
    std::string label, label_after_choice;
    int16_t help_inside = -1;
    int width = 0, height = 0;
    gfx::qreset();  // no step left over from the case before
    script::start({[&] {
                     // Taken before anything is typed or chosen, so it is the label the dialog
                     // opened with.
                     label = format_switch() ? format_switch()->label : "(no pull-down)";
                     getHelp(&help_inside);
                     width = top_window()->box[2];
                     height = top_window()->box[3];
                     point_into_top_window();
                     type_keys(c.typed);
                   },
                   [&] {
                     if (c.chosen) {
                       choose_format(c.chosen);
                       // The label has to follow the choice at once, before the dialog is
                       // confirmed.
                       label_after_choice = format_switch()->label;
                     }
                     click_in_top_window(c.button);
                   }});
    event_filter* before = filters();
    // Returns only when the second step has pressed a button; the values gathered by the steps are
    // checked after that.
    EXPECT_EQ(ask_for_length_and_format(value), c.answer) << c.what;
    EXPECT_EQ(filters(), before) << c.what;
    EXPECT_EQ(value->length, c.length) << c.what;
    EXPECT_STREQ(value->format, c.format_after) << c.what;
    EXPECT_EQ(label, c.label_shown) << c.what;
    if (c.chosen) {
      EXPECT_EQ(label_after_choice, c.chosen) << c.what;
    }
    EXPECT_EQ(help_inside, 0) << c.what;
    int16_t help_after = -1;
    getHelp(&help_after);
    EXPECT_EQ(help_after, 1) << c.what;
    EXPECT_EQ(width, 425);
    EXPECT_EQ(height, 50);
  }
  // Leaves help off for the tests that follow, since the setting outlives the dialog.
  setHelp(0);
}

}  // namespace
}  // namespace orvane::rendering
