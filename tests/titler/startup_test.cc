/*
 * Follows a start of the titler from the command line to the event loop: splitting main's words,
 * reading the application's own arguments, choosing the font, filling the titler, loading a title
 * file and recording for debug. The parsing cases hand tables of words straight to the parsers.
 * Most start-up cases go through start_titler, which clears the_titler and builds it anew, so a
 * pointer taken from it holds only until the next start. HOME and the title file services belong
 * to the whole process, so a case that changes them puts them back before it ends.
 */
#include "titler/editor/startup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "letters/font_object.h"
#include "scene/object3d.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/control_window.h"
#include "titler/editor/titler_menus.h"
#include "titler/editor/view_window.h"
#include "titler/editor/titler_services.h"
#include "core/event_loop.h"
#include "titler/startup_fixture.h"
#include "widgets/classes/widgets.h"

namespace orvane {
namespace {

using startup_test::screen;
using startup_test::start_titler;

// Builds an argv like the one main gets, with "orvane" in the place of the program name, so {"-s"}
// is parsed with a count of 2. The options hand out their application words as character pointers,
// so the words are kept in statics that outlive the call. The next call replaces them; read one
// result before parsing again.
main_options parse(std::vector<std::string> words) {
  static std::vector<std::string> kept;
  static std::vector<char*> argv;
  kept = std::move(words);
  kept.insert(kept.begin(), "orvane");
  argv.clear();
  // The pointers are taken only after the insert at the front, which moves the strings and would
  // leave earlier pointers stale. The closing null is not in the count.
  for (std::string& w : kept) argv.push_back(w.data());
  argv.push_back(nullptr);
  return parse_main_arguments(static_cast<int>(kept.size()), argv.data());
}

// An option that needs a follower does nothing as the last word: {"-s"} leaves step at 0 and
// {"-p"} leaves play at 0. With a follower, -p and -r consume it as their file, while -s leaves it
// to be read in its turn, so {"-s", "-p", "events"} sets both step and play. Help, version and a
// refused word leave the other results empty, even with more words behind them.
TEST(MainCommandLine, ReadsOnlyTheSecondCharacterAndTakesFilesOnlyWhenOneFollows) {
  using action = main_options::action;
  const struct {
    std::vector<std::string> words;
    int debug, play, record, step;
    const char *play_name, *record_name;
    std::vector<std::string> app;
    // The defaults let a row that simply runs leave out its last two fields.
    action what = action::run;
    const char* unknown = "";
  } cases[] = {
      {{"-s"}, 0, 0, 0, 0, "", "", {}},
      {{"-s", "word"}, 0, 0, 0, 1, "", "", {"word"}},  // the word is the title
      {{"-s", "-p", "events"}, 0, 1, 0, 1, "events", "", {}},  // -s consumes nothing
      {{"-p"}, 0, 0, 0, 0, "", "", {}},
      {{"-p", "a", "-r", "b"}, 0, 1, 1, 0, "a", "b", {}},
      {{"-play", "a"}, 0, 1, 0, 0, "a", "", {}},  // a longer word acts as its first letter
      {{"-d"}, 1, 0, 0, 0, "", "", {}},
      {{"-d", "-p", "f"}, 1, 1, 0, 0, "f", "", {}},
      {{"--"}, 0, 0, 0, 0, "", "", {}},
      {{"--", "show.tle", "-p", "x"}, 0, 0, 0, 0, "", "", {"show.tle", "-p", "x"}},  // the scan stops
      {{"show.tle"}, 0, 0, 0, 0, "", "", {"show.tle"}},  // a bare title, as after --
      {{"-p", "e", "a.tle", "--", "-debug", "b.tle"}, 0, 1, 0, 0, "e", "", {"a.tle", "-debug", "b.tle"}},
      {{"--help", "-p", "e"}, 0, 0, 0, 0, "", "", {}, action::help},
      {{"-h"}, 0, 0, 0, 0, "", "", {}, action::help},
      {{"--version"}, 0, 0, 0, 0, "", "", {}, action::version},
      {{"-x", "plain", "-r"}, 0, 0, 0, 0, "", "", {}, action::refuse, "-x"},
      {{"--verbose"}, 0, 0, 0, 0, "", "", {}, action::refuse, "--verbose"},
      {{"-"}, 0, 0, 0, 0, "", "", {}, action::refuse, "-"},
      {{"--", "--help"}, 0, 0, 0, 0, "", "", {"--help"}},  // the application's own word
  };
  for (const auto& c : cases) {
    const main_options o = parse(c.words);
    const std::string what = ::testing::PrintToString(c.words);
    EXPECT_EQ(o.what, c.what) << what;
    EXPECT_EQ(o.unknown, c.unknown) << what;
    EXPECT_EQ(o.debug, c.debug) << what;
    EXPECT_EQ(o.play, c.play) << what;
    EXPECT_EQ(o.record, c.record) << what;
    EXPECT_EQ(o.step, c.step) << what;
    EXPECT_EQ(o.play_name, c.play_name) << what;
    EXPECT_EQ(o.record_name, c.record_name) << what;
    // Copied into strings so that the comparison is by text; the options hold bare pointers.
    std::vector<std::string> app;
    for (const char* w : o.app_words) app.push_back(w);
    EXPECT_EQ(app, c.app) << what;
  }
}

// Here the words start at index 0, with no program name before them. A word after -debug is
// consumed as its level whatever it holds: "3" gives 3, while "show.tle" gives 0 and is then no
// longer there to be the title. Of several plain words the last one wins.
TEST(ApplicationArguments, DebugLevelAndTheLastPlainWord) {
  const struct {
    std::vector<std::string> words;
    int level;
    const char* file;
  } cases[] = {
      {{"-debug"}, 1, ""},
      {{"-debug", "3", "show.tle"}, 3, "show.tle"},
      {{"-debug", "show.tle"}, 0, ""},  // the name is taken as the level
      {{"first", "second"}, 0, "second"},
      {{"-debugging", "show"}, 0, "show"},  // the word is compared whole
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = c.words;
    // No closing null is added, so the parser has to stop by the count alone.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    const application_options o = parse_application_arguments(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(o.debug_level, c.level) << ::testing::PrintToString(c.words);
    EXPECT_EQ(o.title_file, c.file) << ::testing::PrintToString(c.words);
  }
}

// The home is 301 characters long, a slash and 300 letters, and the expected name 310 with
// "/bug.play" behind it. An unset HOME gives an empty name, which callers can tell from a real
// one.
TEST(DebugRecord, NamedInHomeWithoutALengthLimitAndNoneWithoutHome) {
  const char* saved = std::getenv("HOME");
  // Copied before setenv, which may overwrite or free the text getenv pointed at.
  const std::string saved_home = saved ? saved : "";
  const std::string long_home = "/" + std::string(300, 'h');
  setenv("HOME", long_home.c_str(), 1);
  EXPECT_EQ(debug_record_name(), long_home + "/bug.play");
  unsetenv("HOME");
  EXPECT_EQ(debug_record_name(), "");
  if (saved) setenv("HOME", saved_home.c_str(), 1);
}

// kFontDirSize counts the closing null, so a path of kFontDirSize - 1 characters is the longest
// taken and one more letter is refused. The refusal answers 0 and leaves Font_dir at the last
// accepted path, not cut short or emptied.
TEST(FontDirectory, RefusesALongerPathThanItHoldsAndKeepsItsValue) {
  // In batch mode the refusal is written to standard error, where the capture below can read it.
  setQuibBatchMode();
  ASSERT_EQ(set_font_dir("/fonts"), 1);
  const std::string fits(kFontDirSize - 1, 'f');
  EXPECT_EQ(set_font_dir(fits.c_str()), 1);
  EXPECT_EQ(std::string(Font_dir), fits);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(set_font_dir((fits + "g").c_str()), 0);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Font directory too long"), std::string::npos);
  EXPECT_EQ(std::string(Font_dir), fits);
  widget_api_forget();
}

// Tells whether o is among the objects of s, by address; an empty set gives false. The caller
// holds no place of its own in the walk, as get_next_object takes only the set, so the loop body
// must not start another walk of the same set.
bool in_set(set* s, object* o) {
  for (object* x = get_first_object(s); x; x = get_next_object(s))
    if (x == o) return true;
  return false;
}

TEST(StartUp, FillsTheTitlerWithItsStartingValues) {
  ASSERT_EQ(start_titler(), 0);
  titler* t = the_titler;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->keyboard_mode, 1);
  ASSERT_NE(t->current_font, nullptr);
  ASSERT_NE(t->current_attribute, nullptr);
  // This size also enters the insertion point checked further down: 243 + 243 - 50 - 20 puts y at
  // 416.
  EXPECT_FLOAT_EQ(t->current_attribute->point_size, 50);
  EXPECT_EQ(t->current_attribute->font, t->current_font);
  // A start without a current block is accepted; if there is one, it has to be selected.
  if (t->current_block) {
    EXPECT_EQ(t->current_block->base.base.selected, 1);
  }
  EXPECT_EQ(t->prev_letter, nullptr);
  EXPECT_EQ(t->next_letter, nullptr);
  EXPECT_EQ(t->select_level, 0);
  EXPECT_EQ(t->verb, 0);
  EXPECT_EQ(t->grid_snap, 0);
  EXPECT_EQ(t->grid_draw, 0);
  EXPECT_EQ(t->rotation_snap, 0);
  EXPECT_FLOAT_EQ(t->grid_size, 25);
  EXPECT_FLOAT_EQ(t->rotation_step, 45);
  EXPECT_FLOAT_EQ(t->tab_size, 150);
  EXPECT_FLOAT_EQ(t->right_margin, 670);
  EXPECT_EQ(t->word_wrap, 255);
  EXPECT_EQ(t->sketch_mode, 0);
  // The insertion point: camera y + half the window - point size - 2 leading.
  EXPECT_FLOAT_EQ(t->insertion_point.y, 243 + 243 - 50 - 20);
  EXPECT_EQ(t->current_surface.fill.color.mode, kSurfaceConstant);
  EXPECT_FLOAT_EQ(t->current_surface.fill.color.constant[0], 1);
  EXPECT_EQ(t->current_surface.outline.color.mode, kSurfaceOff);
  EXPECT_FLOAT_EQ(t->current_surface.outline.thickness, -1);
  EXPECT_FLOAT_EQ(t->current_surface.dropshadow.offset[2], 25);
  // The hidden background block lives in its own sets only.
  ASSERT_NE(t->background_block, nullptr);
  EXPECT_EQ(t->background_block->base.base.selected, 1);
  for (set* s : {t->font_set, t->letter_set, t->line_set, t->block_set, t->attribute_set}) {
    EXPECT_FALSE(in_set(s, &t->background_block->base.base.header));
    EXPECT_FALSE(in_set(s, &t->background_font->base.header));
    EXPECT_FALSE(in_set(s, &t->background_attribute->header));
  }
  // Finding the block here also shows that in_set can find it at all, so the refusals above mean
  // something.
  EXPECT_TRUE(in_set(t->background_block_set, &t->background_block->base.base.header));
  int w = 0, h = 0;
  upref_get_output_res(&w, &h);
  EXPECT_EQ(w, 720);
  EXPECT_EQ(h, 486);
  EXPECT_EQ(t->test_value_demon, nullptr);
  ASSERT_NE(t->title_name_demon, nullptr);
  EXPECT_STREQ(static_cast<text_demon*>(t->title_name_demon)->text, "Title Name: unnamed");
}

// A screen of 1152 by 900 gets a narrower output and right margin than the default 1280 by 1024:
// 640 and 550 in place of 720 and 670. The view window's box is 39 larger each way than its
// resolution, so 600 by 455 gives 639 by 494.
TEST(StartUp, TakesTheSmallScreenSizes) {
  ASSERT_EQ(start_titler(screen{1152, 900}), 0);
  titler* t = the_titler;
  int w = 0, h = 0;
  upref_get_output_res(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 486);
  EXPECT_FLOAT_EQ(t->right_margin, 550);
  upref_get_view_window_res(&w, &h);
  EXPECT_EQ(w, 600);
  EXPECT_EQ(h, 455);
  const int16_t* control = titler_control_window()->box;
  EXPECT_EQ(control[2], 323);
  EXPECT_EQ(control[3], 400);
  const int16_t* view = titler_view_window()->box;
  EXPECT_EQ(view[2], 600 + 39);
  EXPECT_EQ(view[3], 455 + 39);
}

TEST(StartUp, DebugLevelTwoAddsTheTestControls) {
  ASSERT_EQ(start_titler({}, {"-debug", "2"}), 0);
  EXPECT_EQ(Debug_level, 2);
  EXPECT_NE(the_titler->test_value_demon, nullptr);
  // The second start has to drop the demon the first one made: level 1 is still debugging, but
  // below the level that adds the test controls.
  ASSERT_EQ(start_titler({}, {"-debug"}), 0);
  EXPECT_EQ(Debug_level, 1);
  EXPECT_EQ(the_titler->test_value_demon, nullptr);
}

// The test and note_load meet in these two globals: the path the loader was last given, and the
// answer it gives back.
std::string loaded;
int load_answer = 1;
// Takes the loader's place and reads nothing, so the titles in the rows need not exist on disk.
int note_load(titler*, const char* path) {
  loaded = path;
  return load_answer;
}

// The label names a title loaded at start-up as a load from the menu does,
// with one blank after the colon; a refused file leaves it unnamed.
TEST(StartUp, TheTitleFileIsLoadedWithoutItsSuffixAndNamedInTheLabel) {
  // Every service but the loader stays empty while the rows run; the earlier set is kept in before
  // and installed again at the end.
  titler_file_services mine = {};
  mine.titler_load_dbase = note_load;
  const titler_file_services before = install_titler_file_services(mine);
  const struct {
    const char* given;
    int answer;
    const char* expected;
    const char* label;
  } rows[] = {{"show.tle", 1, "show", "Title Name: show"},
              {"show", 1, "show", "Title Name: show"},
              {"a.tle.b", 1, "a.tle.b", "Title Name: a.tle.b"},
              {"/some/folder/walk1.tle", 1, "/some/folder/walk1", "Title Name: walk1"},
              {"garbage.tle", -1, "garbage", "Title Name: unnamed"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.given);
    // The word "first" goes ahead of the title to show that the last plain word is the one kept.
    ASSERT_EQ(start_titler({}, {"first", row.given}), 0);
    // The start keeps the name as given, suffix included. The suffix goes only on the way to the
    // loader, and only from the end: "a.tle.b" stays whole. The label drops the folder as well, so
    // "/some/folder/walk1.tle" shows "walk1".
    EXPECT_EQ(start_up_title_file(), row.given);
    // Emptied for each row, so that a load that never happens cannot pass on the path of the row
    // before.
    loaded.clear();
    load_answer = row.answer;
    EXPECT_EQ(titler_input_tle(the_titler), row.answer);
    EXPECT_EQ(loaded, row.expected);
    EXPECT_STREQ(static_cast<text_demon*>(the_titler->title_name_demon)->text, row.label);
  }
  load_answer = 1;
  install_titler_file_services(before);
}

// The setting's font, else "Berling", else the face the build makes; a
// setting that names no font here is said on standard error, by name.
TEST(StartUp, TheDefaultFontFallsBackAsDocumentedAndNamesTheMissingOne) {
  struct font_case {
    const char* setting;  // null: unset
    const char* face;
    bool said;
  };
  for (const font_case& c : {font_case{"NoSuchFont", "NimbusRoman-Regular", true},
                             font_case{"NimbusSans-Bold", "NimbusSans-Bold", false},
                             font_case{nullptr, "NimbusRoman-Regular", false}}) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    ::testing::internal::CaptureStderr();
    const int status = start_titler({}, {}, c.setting);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(status, 0) << said;
    ASSERT_NE(the_titler->current_font, nullptr);
    char name[256] = {};
    send_message(&the_titler->current_font->base.header, kMsgGetName, nullptr, name);
    EXPECT_NE(std::string(name).find(c.face), std::string::npos) << name;
    // Compared with c.said rather than just expected, so the rows with a good or unset font also
    // prove that the line is absent.
    EXPECT_EQ(said.find("no font 'NoSuchFont' (ORVANE_DEFAULT_FONT); starting on NimbusRoman-Regular") !=
                  std::string::npos,
              c.said)
        << said;
  }
}

// Goes through the steps of a start by hand, with an empty font folder and batch mode set after
// widget_api_forget and before init_application asks its question. The expected status is exactly
// 1, so a failing system_init, which gives -1, cannot pass for the missing font.
TEST(StartUp, WithoutAFontAndTheOperatorsNoItEndsNonZeroWithALine) {
  gfx::reset();
  const std::string no_fonts = orvane::support::make_temp_folder("orvane-no-fonts");
  ASSERT_FALSE(no_fonts.empty());
  ::testing::internal::CaptureStderr();
  // A lambda, so that the early return still reaches the lines that end the capture and remove the
  // folder.
  const int status = [&] {
    setenv("ORVANE_FONT_DIR", no_fonts.c_str(), 1);
    setenv("ORVANE_DEFAULT_FONT", "NoSuchFont", 1);
    the_titler = nullptr;
    output_res_forget();
    widget_api_forget();
    system_forget();
    install_widget_library();
    setQuibBatchMode();  // the question answers no on standard error
    if (system_init() == -1) return -1;
    return init_application(0, nullptr);
  }();
  const std::string said = ::testing::internal::GetCapturedStderr();
  rmdir(no_fonts.c_str());
  EXPECT_EQ(status, 1);
  EXPECT_NE(said.find("Could not find default font"), std::string::npos);
  EXPECT_NE(said.find("no font could be loaded"), std::string::npos);
  widget_api_forget();
}

TEST(StartUp, DebugRecordingWithoutHomeRecordsNothingAndSaysSo) {
  gfx::settings().idle_timeout_ms = 100;
  ASSERT_EQ(start_titler(), 0);
  // No events are fed to the loop; the handler calls bye once the input closes, and that lets
  // run_event_loop return.
  gfx::set_input_closed_handler([] { bye(); });
  const char* saved = std::getenv("HOME");
  const std::string saved_home = saved ? saved : "";
  // Has to come after the start, since start_titler puts HOME back as it found it.
  unsetenv("HOME");
  main_options o;
  // Set directly, as parsing "-d" would set it.
  o.debug = 1;
  ::testing::internal::CaptureStderr();
  run_event_loop(o);
  const std::string said = ::testing::internal::GetCapturedStderr();
  if (saved) setenv("HOME", saved_home.c_str(), 1);
  EXPECT_NE(said.find("HOME is not set; -d records nothing"), std::string::npos) << said;
  // Taken away again so that no later case is ended by this one's bye.
  gfx::set_input_closed_handler(nullptr);
  gfx::settings().idle_timeout_ms = 3000;
}

}  // namespace
}  // namespace orvane
