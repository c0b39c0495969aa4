/*
 * Starts the titler and drives its text panels the way a user would, by sending messages to their
 * demons, then reads the outcome back from the titler record and the demons themselves. Tests on
 * the TextPanel fixture work on the global titler that start_titler leaves in the_titler, while
 * the font menu test builds a lone panel around an empty titler. Windows and attribute editors are
 * looked up by name, so those names are part of what is tested. Directory tests point a tool at a
 * temporary folder before opening its window with kMsgPop and closing it with kMsgPush.
 */
#include "titler/editor/titler_menus.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/demon_names.h"
#include "letters/font_object.h"
#include "support/temp_folder.h"
#include "text_style/surface.h"
#include "titler/editor/startup.h"
#include "titler/startup_fixture.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/tools/tools.h"

namespace orvane {
namespace {

using startup_test::start_titler;

// Owns one temporary folder for the length of a test. The destructor removes just the three file
// names listed there, and rmdir works only on an empty folder, so a test that creates another name
// must add it to that list.
struct TempDir {
  std::string path;
  TempDir() {
    path = orvane::support::make_temp_folder("orvane-menus");
  }
  ~TempDir() {
    for (const char* f : {"/a.kfnt", "/b.txt", "/new.txt"}) std::remove((path + f).c_str());
    rmdir(path.c_str());
  }
  // The name must begin with a slash, since it is joined straight to the path. The temporary
  // stream closes at the end of the statement, so the file is on disk when the call returns.
  void touch(const char* name) const { std::ofstream(path + name) << "x"; }
};

// Also answers false when the tool has no directory record or no list, so a false result alone
// does not show that a list was read.
bool lists(demon* tool, const std::string& entry) {
  directory_demon_record* r = directory_demon_of(tool);
  if (!r || !r->list) return false;
  for (int i = 0; i < r->list->name_count; ++i)
    if (const char* n = list_demon_name(r->list, i); n && entry == n) return true;
  return false;
}

// Typed with the field holding the keyboard, as after a click into it.
void type_into(demon* field, const std::string& keys) {
  // The flag and the keyboard client are set by hand because no click is sent. An empty string
  // sends no keystroke but still leaves the field holding the keyboard.
  field->flags |= kFlagInputEnabled;
  demon_set_keyboard_client(field, field, field);
  for (char c : keys) {
    event e{};
    e.keystroke = static_cast<int16_t>(c);
    send_message(field, kMsgKeystroke, nullptr, &e);
  }
}

// The cast is unchecked, so pass only widgets that really are edit_value_demon.
float value_of(Widget field) { return static_cast<edit_value_demon*>(field)->value; }

class TextPanel : public testing::Test {
 protected:
  titler* t = nullptr;
  void SetUp() override {
    // A skip or a failed ASSERT here keeps the test body from running, so the bodies may use t
    // without testing it again.
    if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "no built fonts";
    ASSERT_EQ(start_titler(), 0);
    t = the_titler;
    ASSERT_NE(t, nullptr);
  }
};

TEST_F(TextPanel, EveryControlIsBuiltWithItsStartingValue) {
  EXPECT_EQ(value_of(t->point_size_value), 50);
  EXPECT_EQ(value_of(t->leading_value), 10);
  EXPECT_EQ(value_of(t->tabs_value), 150);
  for (Widget w : {t->justify_menu, t->word_wrap_toggle, t->font_tool, t->editors_menu, t->read_text_tool,
                   t->write_text_tool, t->load_titles_tool, t->save_titles_tool, t->load_titles_toggle,
                   t->save_titles_toggle, t->clear_toggle, t->select_block_toggle, t->kern_toggle,
                   t->new_block_toggle, t->title_name_demon})
    EXPECT_NE(w, nullptr);
  // These four menus are one and the same demon under four names, so a message to one of them
  // reaches the shared panel.
  for (demon* panel : {t->style_menu, t->font_menu, t->io_menu, t->noun_verb_menu})
    EXPECT_EQ(panel, t->keyboard_mode_menu);
  EXPECT_EQ(static_cast<one_of*>(t->justify_menu)->count, 3);
  for (const char* name : {"font load window", "ascii load window", "ascii save window", "database load window",
                           "database save window", "fill attribute editor", "outline attribute editor",
                           "dropshadow attribute editor"})
    EXPECT_NE(get_named_object(name), nullptr) << name;
  // Step 4 of start-up chose the default font in the font tool.
  EXPECT_STREQ(directory_demon_of(t->font_tool)->file_name, "NimbusRoman-Regular");
  EXPECT_EQ(std::string(directory_demon_of(t->font_tool)->directory), ORVANE_TEST_FONT_DIR);
}

// The highest value kept is 9999999: one more, 10000000, falls back to it, as does 99999999. Both
// are below or at sizes a float holds exactly or are replaced by one that is, so comparing with ==
// is sound. The second 72 shows that the field still takes a normal value after a refusal.
TEST_F(TextPanel, PointSizeRefusesValuesAboveTheFieldLimit) {
  struct {
    const char* typed;
    float kept;
  } rows[] = {{"72\r", 72}, {"9999999\r", 9999999}, {"10000000\r", 9999999}, {"72\r", 72}, {"99999999\r", 9999999}};
  setQuibBatchMode();
  for (const auto& row : rows) {
    // Selecting the old text lets the typed digits replace it: the starting 50 must become 72, not
    // a mix of both.
    edit_string_select_all(static_cast<edit_string_demon*>(t->point_size_value));
    type_into(t->point_size_value, row.typed);
    EXPECT_EQ(value_of(t->point_size_value), row.kept) << row.typed;
  }
}

TEST_F(TextPanel, ApplyingTheOutlineEditorSetsItsPartOnly) {
  auto* outline = static_cast<demon*>(get_named_object("outline attribute editor"));
  ASSERT_NE(outline, nullptr);
  // A full copy taken before the edit, to compare the untouched parts with afterwards.
  const surface before = t->current_surface;
  outline_surface edited = before.outline;
  edited.thickness = 7;
  edited.bevel = 255;
  send_message(outline, kMsgSetValue, nullptr, &edited);
  // Set to another value first, so that finding 1 below proves that applying the editor wrote it.
  t->edit_part = 0;
  send_message(outline, kMsgSpecial, nullptr, const_cast<char*>("Y"));
  EXPECT_EQ(t->edit_part, 1);
  EXPECT_EQ(t->current_surface.outline.thickness, 7);
  EXPECT_EQ(t->current_surface.outline.bevel, 255);
  // Compares raw bytes, so a change in a field not named here is noticed too.
  EXPECT_EQ(std::memcmp(&t->current_surface.fill, &before.fill, sizeof before.fill), 0);
  EXPECT_EQ(std::memcmp(&t->current_surface.dropshadow, &before.dropshadow, sizeof before.dropshadow), 0);
}

TEST_F(TextPanel, TheEditorsPanelHandsEachEditorItsPart) {
  surface s = t->current_surface;
  // The three marks differ (255, 3 and 11) and none is zero, so a part that never arrived cannot
  // pass for one that did.
  s.fill.key_alpha = 255;
  s.outline.thickness = 3;
  s.dropshadow.offset[0] = 11;
  send_message(t->editors_menu, kMsgSetValue, nullptr, &s);
  // Zeroed, so an editor that leaves kMsgGetValue unanswered gives 0 and fails the comparison.
  fill_surface fill{};
  outline_surface outline{};
  dropshadow_surface shadow{};
  send_message(static_cast<demon*>(get_named_object("fill attribute editor")), kMsgGetValue, nullptr, &fill);
  send_message(static_cast<demon*>(get_named_object("outline attribute editor")), kMsgGetValue, nullptr, &outline);
  send_message(static_cast<demon*>(get_named_object("dropshadow attribute editor")), kMsgGetValue, nullptr, &shadow);
  EXPECT_EQ(fill.key_alpha, 255);
  EXPECT_EQ(outline.thickness, 3);
  EXPECT_EQ(shadow.offset[0], 11);
}

TEST_F(TextPanel, TheWriteTextWindowReadsItsDirectoryAgainWhenItOpens) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  set_directory_demon(t->write_text_tool, dir.path.c_str(), "", nullptr);
  auto* window = static_cast<demon*>(get_named_object("ascii save window"));
  ASSERT_NE(window, nullptr);
  send_message(window, kMsgPop, inq_demon_god());
  // The first opening shows the folder without the file, so the later listing must come from a
  // second reading.
  EXPECT_FALSE(lists(t->write_text_tool, "new.txt"));
  send_message(window, kMsgPush, inq_demon_god());
  // Created while the window is closed and after its first reading; a list kept from that reading
  // would lack it.
  dir.touch("/new.txt");
  send_message(window, kMsgPop, inq_demon_god());
  EXPECT_TRUE(lists(t->write_text_tool, "new.txt"));
  EXPECT_EQ(std::string(directory_demon_of(t->write_text_tool)->directory), dir.path);
  send_message(window, kMsgPush, inq_demon_god());
}

// A name typed into the save window's file field is the name saved: the
// field opens empty when no title was named (not ".tle", which typing went
// on after), and with the name a save gave.
TEST_F(TextPanel, TheSaveWindowsFileFieldHoldsJustTheNameTyped) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  auto* window = static_cast<demon*>(get_named_object("database save window"));
  ASSERT_NE(window, nullptr);
  directory_demon_record* r = directory_demon_of(t->save_titles_tool);
  ASSERT_NE(r, nullptr);
  // Fetched once and used through every row, so the field must stay the same demon while the
  // window opens and closes.
  auto* field = static_cast<edit_string_demon*>(r->file_field);
  const struct {
    const char* named;
    const char* opens_with;
    const char* typed;
    const char* then;
  } rows[] = {{"", "", "t1", "t1"}, {"x", "x", "", "x"}, {"", "", "two", "two"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.named);
    set_directory_demon(t->save_titles_tool, dir.path.c_str(), row.named, "tle");
    send_message(window, kMsgPop, inq_demon_god());
    EXPECT_STREQ(field->text, row.opens_with);
    type_into(field, row.typed);
    EXPECT_STREQ(field->text, row.then);
    send_message(window, kMsgPush, inq_demon_god());
  }
}

TEST_F(TextPanel, StartUpTakesTheFontChosenInTheFontTool) {
  send_message(t->font_tool, kMsgUpdateValue, nullptr, const_cast<char*>("NimbusSans-Regular"));
  EXPECT_EQ(std::string(directory_demon_of(t->font_tool)->directory), ORVANE_TEST_FONT_DIR);
  // Run again on the started titler, this time with another choice in the font tool. The message
  // gave only a file name, so the directory must still be the one from before.
  init_titler_fonts(t);
  ASSERT_NE(t->current_font, nullptr);
  char name[256] = {};
  send_message(&t->current_font->base.header, kMsgGetName, nullptr, name);
  // Looks for the name inside the answer, since the font's own name may hold more than the file
  // name.
  EXPECT_NE(std::string(name).find("NimbusSans-Regular"), std::string::npos) << name;
}

TEST_F(TextPanel, TheFontsToolPicksAnotherBuiltFont) {
  directory_demon_record* r = directory_demon_of(t->font_tool);
  ASSERT_TRUE(r && r->done);
  send_message(t->font_tool, kMsgUpdateValue, nullptr, const_cast<char*>("NimbusSans-Regular"));
  // Runs the tool's done callback by hand with its stored argument, so the font is changed by the
  // callback and not by init_titler_fonts as in the test above.
  r->done(r->done_argument);
  ASSERT_NE(t->current_font, nullptr);
  char name[256] = {};
  send_message(&t->current_font->base.header, kMsgGetName, nullptr, name);
  EXPECT_NE(std::string(name).find("NimbusSans-Regular"), std::string::npos) << name;
}

TEST(FontMenu, ListsOnlyFontFilesOfTheDirectoryFromTheSetting) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  dir.touch("/a.kfnt");
  dir.touch("/b.txt");
  const char* saved = std::getenv("ORVANE_FONT_DIR");
  // Copied because setenv and unsetenv may invalidate the pointer getenv gave. After this, saved
  // serves only to tell an unset variable from an empty one.
  const std::string keep = saved ? saved : "";
  struct {
    const char* setting;  // null: unset
    std::string listed;
  } rows[] = {{nullptr, "/usr/lib/orvane/fonts"}, {dir.path.c_str(), dir.path}};
  for (const auto& row : rows) {
    if (row.setting) setenv("ORVANE_FONT_DIR", row.setting, 1);
    else unsetenv("ORVANE_FONT_DIR");
    // A new titler for each row, so font_tool can only come from the menu built in that row.
    titler t{};
    generic_demon* panel = create_generic_demon(nullptr, 360, 360);
    ASSERT_EQ(create_titler_font_menu(panel, &t), panel);
    EXPECT_EQ(std::string(Font_dir), row.listed);
    ASSERT_NE(t.font_tool, nullptr);
    EXPECT_EQ(std::string(directory_demon_of(t.font_tool)->directory), row.listed);
    // The contents are looked at only for the temporary folder; what the default folder holds
    // depends on the machine.
    if (row.setting) {
      EXPECT_TRUE(lists(t.font_tool, "a.kfnt") || lists(t.font_tool, "a"));
      EXPECT_FALSE(lists(t.font_tool, "b.txt"));
    }
  }
  if (saved) setenv("ORVANE_FONT_DIR", keep.c_str(), 1);
  else unsetenv("ORVANE_FONT_DIR");
}

}  // namespace
}  // namespace orvane
