// The Preferences window as the started titler builds it: the swatch
// selection and the colour tool, hiding the window and its editors, the warp
// check, the browsers, the best/quick choices and their flags; the
// turbulence editor by calls.
#include "database/prefs_dialog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/demon_names.h"
#include "core/window_demon.h"
#include "database/install_prefs.h"
#include "database/prefs_file.h"
#include "render_output/render_setup.h"
#include "render_output/warp_image.h"
#include "support/temp_folder.h"
#include "titler/editor/titler_services.h"
#include "titler/startup_fixture.h"
#include "widgets/classes/widgets.h"
#include "widgets/tools/tools.h"

namespace orvane::preferences {
namespace {

namespace fs = std::filesystem;

// Walks a sibling list depth first: a demon is tested, then its whole first_kid subtree, then its
// next sibling. Because the loop also follows the starting demon's own siblings, passing a window
// can find a switch in a later window. A null start returns null, so childless demons need no
// check. The class test must come before the cast, and the first of several equal labels wins.
toggleswitch* find_switch(demon* d, const char* label) {
  for (; d; d = d->next_sibling) {
    if (d->cls == Toggleswitch_Class && std::strcmp(static_cast<toggleswitch*>(d)->label, label) == 0)
      return static_cast<toggleswitch*>(d);
    if (toggleswitch* t = find_switch(d->first_kid, label)) return t;
  }
  return nullptr;
}

// The value travels as a pointer to an int16_t, 255 for on and 0 for off, the same two numbers the
// tests later read back from state.
void set_switch(toggleswitch* sw, int on) {
  int16_t state = on ? 255 : 0;
  send_message(sw, kMsgSetValue, nullptr, &state);
}

// Starts from -1 so that a message nobody answers cannot pass for choice 0 or 1.
int choice_of(one_of* choice) {
  int index = -1;
  send_message(choice, kMsgGetValue, nullptr, &index);
  return index;
}

std::string label_text() { return static_cast<text_demon*>(upref_panel().set_label)->text; }

// A file that cannot be opened yields an empty string, which a caller meets as a failed search
// rather than an error here.
std::string read_all(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test a private home folder and a started titler, with the dialog built but still
// hidden. The order in SetUp matters: HOME is redirected and the preferences installed before the
// start, so files written to the home folder land in the temporary one.
class PrefsDialog : public testing::Test {
 protected:
  void SetUp() override {
    home = orvane::support::make_temp_folder("prefs_dialog");
    ASSERT_FALSE(home.empty());
    const char* old = std::getenv("HOME");
    old_home = old ? old : "";
    setenv("HOME", home.c_str(), 1);
    // Installing hands back the set it replaces, so an empty set is swapped in just to learn the
    // current one, and the next line puts it straight back. TearDown reinstalls that copy.
    previous = install_titler_prefs_services({});
    install_titler_prefs_services(previous);
    install_preferences();
    ASSERT_EQ(startup_test::start_titler(), 0);
    window = upref_dialog();
    ASSERT_NE(window, nullptr);
  }
  // Puts the editors away first, while the titler's services are still those of the test, then
  // restores services and HOME before the folder goes.
  void TearDown() override {
    push_pref_editors();
    install_titler_prefs_services(previous);
    setenv("HOME", old_home.c_str(), 1);
    fs::remove_all(home);
  }
  toggleswitch* button(const char* label) { return find_switch(window->first_kid, label); }
  // The ASSERT leaves this helper alone, not the calling test, so a missing button is reported and
  // the test carries on to its next line.
  void press(const char* label) {
    toggleswitch* b = button(label);
    ASSERT_NE(b, nullptr) << label;
    set_switch(b, 1);
  }
  static void show(demon* w) { send_message(w, kMsgPop, inq_demon_god()); }
  // Accepts the browser's file as its confirming button does.
  static void accept_in(demon* browser, const fs::path& dir, const char* name) {
    // The folder and name have to be in place before the "Y" goes out, since the answer carries no
    // path of its own.
    set_directory_demon(browser, dir.c_str(), name, nullptr);
    send_message(browser, kMsgSpecial, directory_demon_of(browser)->title_panel, const_cast<char*>("Y"));
  }
  fs::path home;
  std::string old_home;
  titler_prefs_services previous{};
  // Borrowed from upref_dialog(); the fixture does not destroy it.
  demon* window = nullptr;
};

TEST_F(PrefsDialog, TheControlWindowBuildsItHiddenAndItsPrefsButtonShowsIt) {
  auto* w = static_cast<iris_window_demon*>(window);
  EXPECT_EQ(get_named_object("preferences"), window);
  EXPECT_STREQ(w->title, "Preferences");
  EXPECT_EQ(w->box[2], 395);
  EXPECT_EQ(w->box[3], 315);
  EXPECT_EQ(w->popped, 0);
  EXPECT_EQ(label_text(), " Preference Set:    --- default --- ");
  toggleswitch* prefs = find_switch(static_cast<demon*>(get_named_object("control window")), "prefs");
  ASSERT_NE(prefs, nullptr);
  set_switch(prefs, 1);
  EXPECT_NE(w->popped, 0);
}

TEST_F(PrefsDialog, OneSwatchAtMostIsSelectedAndTheColourToolFollowsIt) {
  upref_color_entry* table = upref_color_table();
  ASSERT_NE(table[3].swatch_toggle, nullptr);
  EXPECT_STREQ(table[3].swatch_toggle->label, "box outline (hilit)");
  EXPECT_EQ(upref_color_tool(), nullptr);
  set_switch(table[3].swatch_toggle, 1);
  demon* tool = upref_color_tool();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(get_named_object("preferences color window"), tool);

  // The entry is changed before its toggle goes on, so the tool can show these values only by
  // reading the table when it is retargeted.
  table[10].red = 1.0f, table[10].green = 0.5f, table[10].blue = 0.0f;
  set_switch(table[10].swatch_toggle, 1);
  EXPECT_EQ(upref_color_tool(), tool) << "the open tool is retargeted";
  // Swatch 3 was switched on earlier and is not switched off by the test, so its 0 here proves
  // that selecting 10 cleared it.
  for (int i = 0; i < kUprefColors; ++i)
    EXPECT_EQ(table[i].swatch_toggle->state, i == 10 ? 255 : 0) << table[i].name;
  float shown[3] = {};
  send_message(tool, kMsgGetValue, nullptr, shown);
  EXPECT_NEAR(shown[0], 1.0f, 1e-5);
  EXPECT_NEAR(shown[1], 0.5f, 1e-5);
  EXPECT_NEAR(shown[2], 0.0f, 1e-5);
  EXPECT_FLOAT_EQ(table[3].red, table[3].saved_red) << "retargeting leaves the old entry alone";
}

TEST_F(PrefsDialog, ToolChangesShowInTheSwatchAtOnceAndReachTheMapOnConfirm) {
  upref_color_entry& text = upref_color_table()[6];
  ASSERT_EQ(text.index, 137);
  const uint32_t before = gl_get_color_map_entry(nullptr, 137, nullptr);
  show(window);
  press("edit colors");
  demon* swatches = upref_swatch_tool();
  ASSERT_NE(swatches, nullptr);
  // The Swatch Tool must be on screen, because a pixel is read back from it below.
  ASSERT_NE(swatches->popped, 0);
  set_switch(text.swatch_toggle, 1);
  ASSERT_NE(upref_color_tool(), nullptr);

  float orange[3] = {1.0f, 0.5f, 0.0f};
  send_message(upref_color_tool(), kMsgSetValue, nullptr, orange);
  EXPECT_NEAR(text.red, 1.0f, 1e-5);
  EXPECT_NEAR(text.green, 0.5f, 1e-5);
  EXPECT_NEAR(text.blue, 0.0f, 1e-5);
  // The swatch's top edge, above its toggle.
  demon* cell = text.swatch;
  set_win_do(cell);
  // Boxes hold x, y, width and height in screen terms, while the read is relative to the window,
  // so the window's corner is subtracted. A cell at 130 that is 40 wide, in a window at 100, gives
  // 30 + 20 = 50. The y lies 5 below the cell's top edge.
  const int x = cell->box[0] - swatches->box[0] + cell->box[2] / 2;
  const int y = cell->box[1] - swatches->box[1] + cell->box[3] - 5;
  uint8_t px[4] = {};
  // Equal corners read a single pixel, which fills the four bytes of px. Red comes back in px[3],
  // green in px[2] and blue in px[1]; 0.5 * 255 = 127.5 is cut to 127.
  gl_rect_read(x, y, x, y, px);
  EXPECT_EQ(px[3], 255);
  EXPECT_EQ(px[2], 127);
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(gl_get_color_map_entry(nullptr, 137, nullptr), before) << "not before the Swatch Tool is confirmed";

  send_message(swatches, kMsgSpecial, nullptr, const_cast<char*>("Y"));
  uint32_t orange_word = 0;
  gl_pack_color(&orange_word, 255, 127, 0);
  EXPECT_EQ(gl_get_color_map_entry(nullptr, 137, nullptr), orange_word);
  EXPECT_NE(swatches->popped, 0) << "the Swatch Tool stays open after an answer";
}

TEST_F(PrefsDialog, HidingOrClosingThePreferencesWindowClosesItsEditors) {
  // A swatch stays on after its tool closed: each round selects another.
  int swatch = 0;
  // Both codes must have the same effect, so the second round also shows that the window and its
  // editors can be opened again after the first.
  for (int code : {47, 1}) {
    show(window);
    ASSERT_NE(window->popped, 0);
    press("edit colors");
    set_switch(upref_color_table()[swatch++].swatch_toggle, 1);
    press("load");
    press("save");
    // These checks make the null pointers after the message meaningful: they show that the tool
    // and browsers were really open.
    ASSERT_NE(upref_color_tool(), nullptr);
    ASSERT_NE(upref_panel().load_window, nullptr);
    ASSERT_NE(upref_panel().save_window, nullptr);
    send_message(window, code, nullptr, nullptr);
    EXPECT_EQ(upref_dialog(), window) << "code " << code << ": closing only hides";
    EXPECT_EQ(window->popped, 0) << code;
    // The Swatch Tool survives as a hidden demon, whereas the colour tool and the browsers are
    // gone and their pointers are null.
    EXPECT_EQ(upref_swatch_tool()->popped, 0) << code;
    EXPECT_EQ(upref_color_tool(), nullptr) << code;
    for (demon* d : {upref_panel().load_window, upref_panel().load_browser, upref_panel().save_window,
                     upref_panel().save_browser})
      EXPECT_EQ(d, nullptr) << code;
  }
}

TEST_F(PrefsDialog, RenderWarpCheckStartsOnAndTheQueryFollowsIt) {
  toggleswitch* check = upref_panel().warp_check_button;
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->state, 255);
  EXPECT_EQ(upref_check_warp_mesh(), 1);
  set_switch(check, 0);
  EXPECT_EQ(upref_check_warp_mesh(), 0);
  // The qualified name picks the function in the outer namespace, so this goes through the
  // titler's hook instead of straight to the dialog's query.
  EXPECT_EQ(orvane::upref_check_warp_mesh(), 0) << "the render pipeline asks through the titler";
  set_switch(check, 1);
  EXPECT_EQ(upref_check_warp_mesh(), 1);
  // TearDown still runs after this, so push_pref_editors has to cope with a forgotten dialog.
  upref_dialog_forget();
  EXPECT_EQ(upref_check_warp_mesh(), 1) << "no window yet";
}

TEST_F(PrefsDialog, ASecondPressWhileItsBrowserIsOpenDoesNothing) {
  // The member pointer lets one loop follow the load and save windows through the same steps,
  // reading the panel afresh each time.
  struct kind {
    const char* button;
    demon* upref_widgets::*window;
    const char* name;
  };
  for (const kind& k : {kind{"load", &upref_widgets::load_window, "upref load window"},
                        kind{"save", &upref_widgets::save_window, "upref save window"}}) {
    press(k.button);
    demon* first = upref_panel().*k.window;
    ASSERT_NE(first, nullptr) << k.button;
    EXPECT_EQ(get_named_object(k.name), first);
    EXPECT_STREQ(static_cast<iris_window_demon*>(first)->title, "File Tool");
    press(k.button);
    EXPECT_EQ(upref_panel().*k.window, first) << k.button;
    int windows = 0;
    // Counts how often this same window hangs among the top-level demons: 0 would mean it was
    // unlinked, 2 that it was linked twice.
    for (demon* d = inq_demon_god()->first_kid; d; d = d->next_sibling) windows += d == first;
    EXPECT_EQ(windows, 1) << k.button;
  }
  // Index 0 is the load browser; the save browser must stay open.
  upref_close_browser(0);
  EXPECT_EQ(upref_panel().load_window, nullptr);
  EXPECT_NE(upref_panel().save_window, nullptr);
}

TEST_F(PrefsDialog, TheBrowsersHandTheChosenFileOverAndSaveClosesItsOwn) {
  press("save");
  demon* saver = upref_panel().save_browser;
  ASSERT_NE(saver, nullptr);
  // The name goes in without an ending: saving adds ".prefs" to the file, and the label shows the
  // bare name.
  accept_in(saver, home, "mine");
  EXPECT_TRUE(fs::exists(home / "mine.prefs"));
  EXPECT_EQ(upref_panel().save_window, nullptr) << "a written file closes the save browser";
  EXPECT_EQ(upref_panel().save_browser, nullptr);
  EXPECT_EQ(label_text(), " Preference Set:    mine ");

  // Besides writing the home file, this moves the label off "mine", so the load below has a
  // visible change to make.
  press("set default");
  EXPECT_TRUE(fs::exists(home / ".orvane.prefs"));
  EXPECT_EQ(label_text(), " Preference Set:    --- default --- ");

  press("load");
  ASSERT_NE(upref_panel().load_browser, nullptr);
  accept_in(upref_panel().load_browser, home, "mine");
  EXPECT_EQ(label_text(), " Preference Set:    mine ");
  EXPECT_NE(upref_panel().load_window, nullptr) << "the load browser stays until closed";
}

// Ties a choice on the panel to the renderer flag it drives and to the key that marks its line in
// a preferences file. The flag is a plain function pointer, which the captureless lambdas in the
// table convert to, and it reads the live flag at each call.
struct choice_case {
  const char* title;
  one_of* upref_widgets::*choice;
  int (*flag)();
  const char* key;
};
const choice_case kChoices[] = {
    {"Snapshot Bevelling:", &upref_widgets::snapshot_choice, [] { return rendering::inq_snapshot_bevelling() ? 1 : 0; },
     "snapshot bevelling"},
    {"Render Bevelling:", &upref_widgets::render_choice, [] { return rendering::renderer_bevelling ? 1 : 0; },
     "renderer bevelling"},
    {"Final Render:", &upref_widgets::final_choice, [] { return rendering::bitmap_rendering ? 1 : 0; },
     "fast final rendering"},
};

TEST_F(PrefsDialog, EachChoiceChangeFlipsItsFlag) {
  for (const choice_case& c : kChoices) {
    one_of* choice = upref_panel().*c.choice;
    ASSERT_NE(choice, nullptr) << c.title;
    EXPECT_STREQ(choice->title, c.title);
    EXPECT_EQ(choice_of(choice), 0) << c.title << " starts at best";
    // The flag is compared with its own starting value, not with 0, because best may stand for
    // either state of a flag.
    const int start = c.flag();
    int quick = 1, best = 0;
    send_message(choice, kMsgSetValue, nullptr, &quick);
    const int flipped = c.flag();
    EXPECT_NE(flipped, start) << c.title;
    send_message(choice, kMsgSetValue, nullptr, &best);
    EXPECT_EQ(c.flag(), start) << c.title;
  }
}

TEST_F(PrefsDialog, ALoadedFileMovesAChoiceAndItsFlagTogether) {
  // Written while the choices still stand at best, so each key's line begins with 0. The name is
  // passed without its ending and the file appears as set.prefs.
  ASSERT_EQ(write_prefs_file((home / "set").c_str()), 1);
  const fs::path file = home / "set.prefs";
  for (const choice_case& c : kChoices) {
    std::string text = read_all(file);
    const std::string zero = std::string("0\t\t// ") + c.key + "\n";
    const size_t at = text.find(zero);
    ASSERT_NE(at, std::string::npos) << c.key;
    // Only the leading digit changes, as in "0\t\t// renderer bevelling" becoming "1\t\t//
    // renderer bevelling". The stream is a temporary, so it is flushed and closed at the end of
    // this statement, before the load reads the file.
    std::ofstream(home / "quick.prefs") << text.replace(at, 1, "1");

    one_of* choice = upref_panel().*c.choice;
    const int start = c.flag();
    load_prefs_file((home / "quick.prefs").c_str());
    EXPECT_EQ(choice_of(choice), 1) << c.key;
    const int flipped = c.flag();
    EXPECT_NE(flipped, start) << c.key;
    // A change of choice flips its flag, so a load that resent an unchanged value could turn the
    // flag back while the choice still showed 1.
    load_prefs_file((home / "quick.prefs").c_str());
    EXPECT_EQ(c.flag(), flipped) << c.key << ": a value shown already changes nothing";
    // Loading the untouched file returns this choice to best, so the next row starts from the same
    // state.
    load_prefs_file(file.c_str());
    EXPECT_EQ(choice_of(choice), 0) << c.key;
    EXPECT_EQ(c.flag(), start) << c.key;
  }
}

TEST(TurbulenceEditor, StartsAtItsDefaultsAndTakesWhatIsSet) {
  ASSERT_EQ(startup_test::start_titler(), 0);
  demon* editor = create_turb_editor(400, 200);
  ASSERT_NE(editor, nullptr);
  float got[3] = {};
  turb_editor_get(editor, got);
  EXPECT_EQ(got[0], 20);
  EXPECT_EQ(got[1], 20);
  EXPECT_EQ(got[2], 5120000);
  // A negative, a zero and a value above the default 5120000 must come back unclamped. Exact
  // comparison holds because 9000000 is below 2^24, where a float still represents whole numbers
  // exactly.
  const float values[3] = {-35, 0, 9000000};
  turb_editor_set(editor, values);
  float back[3] = {};
  // The two routes are crossed: values set by call are read by message, then values set by message
  // are read by call, so both must share one store.
  send_message(editor, kMsgGetValue, nullptr, back);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i], values[i]) << i;
  float more[3] = {7, 8, 9};
  send_message(editor, kMsgSetValue, nullptr, more);
  turb_editor_get(editor, got);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], more[i]) << i;
  // No fixture cleans up here, so the test destroys the editor it created.
  send_message(editor, kMsgDestroy);
}

}  // namespace
}  // namespace orvane::preferences
