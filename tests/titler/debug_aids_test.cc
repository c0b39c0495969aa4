// The debug aids on the editor as start-up leaves it: the database check,
// quiet on a sound editor and loud on each kind of damage; the dumps'
// texts against golden files data/debug_aids_*.txt (remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_tests --gtest_filter='DebugAids*');
// and button 3 of the view window with Debug_level 0 and 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "letters/letter.h"
#include "letters/letter_fixtures.h"
#include "startup_fixture.h"
#include "support/golden_files.h"
#include "scene/camera.h"
#include "support/temp_folder.h"
#include "text/line.h"
#include "text/motion_keyframe.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/debug_aids.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/view_window.h"
#include "core/widget_services.h"

namespace {

using namespace orvane;
using startup_test::start_titler;

// Feeds the keys to the titler one by one as keystroke events, '\r' included. The step through
// unsigned char keeps codes above 127 from turning negative where char is signed.
void type(const std::string& keys) {
  for (char c : keys) {
    event e = {};
    e.code = kMsgKeystroke;
    e.keystroke = static_cast<int16_t>(static_cast<unsigned char>(c));
    titler_process_keystroke(the_titler, &e);
  }
}

// Runs f with stdout captured and answers what it printed, flushing so that text still in the
// stdio buffer is included. The test library allows one stdout capture at a time, so f must not
// call printed itself.
std::string printed(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

void expect_golden_text(const std::string& text, const std::string& name) {
  const std::string path = ORVANE_SOURCE_DIR "/tests/titler/data/" + name;
  EXPECT_TRUE(golden::bytes_match(text, path));
}

// Counts from 0 through the current block, carriage returns included: in "Hi\ryo" 2 is the return
// and 3 is y. Answers null past the end.
letter* nth_letter(int n) {
  letter* l = layout::block_first(the_titler->current_block);
  while (l && n-- > 0) l = layout::block_next(the_titler->current_block, l);
  return l;
}

TEST(DebugAids, TheCheckIsQuietOnAFreshAndOnATypedEditor) {
  ASSERT_EQ(start_titler(), 0);
  int16_t answer = 1;
  EXPECT_EQ(printed([&] { answer = titler_check_dbase(the_titler); }), "");
  EXPECT_EQ(answer, 0);
  type("Hi\ryo");
  EXPECT_EQ(printed([&] { answer = titler_check_dbase(the_titler); }), "");
  EXPECT_EQ(answer, 0);
}

TEST(DebugAids, EachDamageIsReportedWithTheDump) {
  // Two cases point the cursor of an editor without text at this letter; they hold it by
  // reference, so it is declared before them and outlives them.
  letter stray = {};
  stray.line_index = -1;
  struct damage {
    const char* message;
    bool typed;
    std::function<void(titler*)> make;
  };
  const std::vector<damage> cases = {
      {"prev and next got bollaxed\n", true, [](titler* t) { t->prev_letter = t->next_letter = nullptr; }},
      {"next not found\n", true,
       [](titler* t) {
         t->prev_letter = nth_letter(0);
         t->next_letter = nullptr;
       }},
      {"prev not found\n", true,
       [](titler* t) {
         // Letter 2 is the carriage return and i stands before it, so an empty prev contradicts
         // the text.
         t->next_letter = nth_letter(2);
         t->prev_letter = nullptr;
       }},
      {"prev without any letters\n", false, [&](titler* t) { t->prev_letter = &stray; }},
      {"next without any letters\n", false, [&](titler* t) { t->next_letter = &stray; }},
      {"too many carriage returns\n", true,
       [](titler* t) {
         // The first line already ends in the return typed after Hi; this one goes in behind H and
         // makes two in one line.
         letter* cr = create_letter(t->letter_set, kCarriageReturn, nullptr, &origin, t->current_attribute);
         ASSERT_NE(cr, nullptr);
         text_line* line = layout::first_line(t->current_block);
         send_message(&line->base.base.header, kMsgInsert, layout::first(line), cr);
       }},
      {"orphaned lines\n", true,
       [](titler* t) { create_text_line(t->line_set, nullptr, nullptr, &origin, t->current_attribute); }},
      {"orphaned letters\n", true,
       [](titler* t) { create_letter(t->letter_set, 'x', nullptr, &origin, t->current_attribute); }},
  };
  for (const damage& d : cases) {
    SCOPED_TRACE(d.message);
    // A new start for each case, as the damage is not undone.
    ASSERT_EQ(start_titler(), 0);
    if (d.typed) type("Hi\ryo");
    d.make(the_titler);
    int16_t answer = 0;
    const std::string out = printed([&] { answer = titler_check_dbase(the_titler); });
    EXPECT_EQ(answer, 255);
    EXPECT_EQ(out.rfind(d.message, 0), 0u) << out;
    const std::string dump = printed([] { titler_print_dbase(the_titler); });
    // The whole report is the message, a line of stars with a bell, and the same text
    // titler_print_dbase prints by itself.
    EXPECT_EQ(out, d.message + std::string("***************\a\n") + dump);
  }
}

TEST(DebugAids, TheDatabaseDump) {
  ASSERT_EQ(start_titler(), 0);
  type("Hi\ryo");
  text_block* b = the_titler->current_block;
  b->drag_offset = {3.5f, -4, 0};
  object_keyframe* key = alloc_object_keyframe();
  key->time = 12;
  key->start_rate = 0.25f;
  key->end_rate = 0.75f;
  key->state.position = {10, 20, 30};
  key->state.up = {0, 1, 0};
  key->state.scale = {1, 2, 3};
  key->local_origin = {-1, -2, -3};
  send_message(&b->base.base.header, kMsgAddKeyframe, nullptr, key);
  expect_golden_text(printed([] { titler_print_dbase(the_titler); }), "debug_aids_dbase.txt");
}

TEST(DebugAids, FlaggedLettersAndAttributesAreThoseWithTheAssignFlag) {
  ASSERT_EQ(start_titler(), 0);
  type("ab\rcd");
  // Flags b, the return and c; the return is printed as the two letters CR, which gives [bCRc].
  for (int i : {1, 2, 3}) nth_letter(i)->base.header.flags |= kFlagMarked;
  nth_letter(0)->base.header.flags |= 0x2;  // another bit: not flagged
  EXPECT_EQ(printed([] { print_flagged_letters(the_titler); }), "[bCRc]\n");
  // Clears the flag from every live attribute first, so that the current one alone is printed.
  for (object* o = the_titler->attribute_set->live; o; o = o->next) o->flags &= ~kFlagMarked;
  the_titler->current_attribute->header.flags |= kFlagMarked;
  char expected[64];
  std::snprintf(expected, sizeof expected, "ta %lx\n", reinterpret_cast<unsigned long>(the_titler->current_attribute));
  EXPECT_EQ(printed([] { print_flagged_text_attributes(the_titler); }), expected);
}

// A two-character font: 'A' a square with a triangle hole, 'B' without
// outline data but with path points.
font* small_font() {
  using testing_fixtures::make_font;
  qel_font* q = make_font('A', 'B', 1000, {{{0, 0, 0}, {400, 0, 0}, {400, 600, 0}, {0, 600, 0}},
                                          {{100, 100, 0}, {200, 300, 0}, {300, 100, 0}}});
  q->names = static_cast<char_name_table*>(std::calloc(1, sizeof(char_name_table)));
  std::strcpy(q->names->entries[0], "A");
  std::strcpy(q->names->entries[1], "B");
  character& b = q->chars[1];
  // The arrays are freed, their pointers nulled and the counts zeroed together, so that neither a
  // dump nor the later destroy follows freed memory.
  std::free(b.vertices);
  std::free(b.loops);
  b.vertices = nullptr;
  b.loops = nullptr;
  b.vertex_count = b.loop_length = 0;
  b.point_count = 2;
  b.points = static_cast<font_point*>(std::calloc(2, sizeof(font_point)));
  b.points[0] = {10, 20};
  b.points[1] = {30, -40};
  b.op_count = 3;
  b.ops = static_cast<int16_t*>(std::calloc(3, sizeof(int16_t)));
  b.ops[0] = op_move_to;
  b.ops[1] = op_line_to;
  b.ops[2] = op_close_character;
  font* f = create_font_object(nullptr, nullptr, q);
  destroy_qel_font(q);
  return f;
}

TEST(DebugAids, TheTestButtonDumpsTheCurrentFont) {
  ASSERT_EQ(start_titler({}, {"-debug", "5"}), 0);
  font* f = small_font();
  ASSERT_NE(f, nullptr);
  the_titler->current_attribute->font = f;
  expect_golden_text(printed([] { titler_test_function(the_titler); }), "debug_aids_font_loops.txt");
  // Setting the level is enough to get the other dump from the same font, without a new start.
  Debug_level = 6;
  expect_golden_text(printed([] { titler_test_function(the_titler); }), "debug_aids_font_points.txt");
}

TEST(DebugAids, LevelSevenTypesTheRepairedCharacters) {
  ASSERT_EQ(start_titler({}, {"-debug", "7"}), 0);
  qel_font* q = the_titler->current_attribute->font->outline_font;
  // The table starts at first_code, so the index is the code less first_code; the font must hold
  // both Q and g.
  for (int code : {'Q', 'g'}) q->chars[code - q->first_code].self_intersecting = 1;
  // Gathers every flagged character in code order, including those the font already had flagged,
  // since the typed text must match in order and number.
  std::string repaired;
  for (int i = 0; i < q->char_count; ++i)
    if (q->chars[i].self_intersecting) repaired += static_cast<char>(q->first_code + i);
  titler_test_function(the_titler);
  std::string typed;
  for (letter* l = nth_letter(0); l; l = layout::block_next(the_titler->current_block, l))
    typed += static_cast<char>(l->character_code);
  EXPECT_EQ(typed, repaired);
  // Two empty texts would also be equal; finding Q shows that something was typed.
  EXPECT_NE(typed.find('Q'), std::string::npos);
}

// Button 3 in the view window, inside and outside the edit area.
std::string button_3(int x, int y) {
  demon* view = titler_view_window();
  event e = {};
  e.code = kMsgButton3Down;
  e.x = static_cast<int16_t>(x);
  e.y = static_cast<int16_t>(y);
  return printed([&] { send_message(view, kMsgButton3Down, nullptr, &e); });
}

TEST(DebugAids, ButtonThreeDumpsOnlyInDebugRunsAndOnlyInsideTheEditArea) {
  for (int level : {0, 1}) {
    SCOPED_TRACE(level);
    ASSERT_EQ(level ? start_titler({}, {"-debug"}) : start_titler(), 0);
    ASSERT_EQ(Debug_level, level);
    type("ok");
    // box holds x, y, width and height: one press goes to the middle, the other 3 pixels left of
    // the edge at the same height.
    const int16_t* box = the_titler->event_demon->box;
    const std::string inside = button_3(box[0] + box[2] / 2, box[1] + box[3] / 2);
    const std::string outside = button_3(box[0] - 3, box[1] + box[3] / 2);
    // At level 1 a press outside still prints the wrap line, but not the dump.
    EXPECT_EQ(outside, level ? "wrap is 255\n" : "");
    if (level) {
      EXPECT_EQ(inside, printed([] { titler_print_dbase(the_titler); }));
      EXPECT_EQ(inside.rfind("wrap is 255\n-----------------------\n\nline at", 0), 0u) << inside;
    } else {
      EXPECT_EQ(inside, "");
    }
  }
}

// The export asks for a name; the file is the name with ".asc", however
// long; a file that cannot be made is shown by name.
std::string answer_name;
std::string asked_yes_no;
// Gives answer_name as the typed answer, cut to the caller's buffer. A buffer too short for it
// would lead the export to another file, and reading the full name would find nothing.
int fake_ask_string(const char*, char* buffer, int size) {
  std::snprintf(buffer, static_cast<size_t>(size), "%s", answer_name.c_str());
  return 1;
}
// Keeps the last message alone, so the test clears it before an export that must ask nothing.
int fake_ask_yes_no(const char* message) {
  asked_yes_no = message;
  return 0;
}

TEST(DebugAids, TheFontExportWritesTheBlocksLettersUnderANameOfAnyLength) {
  ASSERT_EQ(start_titler(), 0);
  type("Ab");
  // Copies the services in use and replaces two, so the rest work as before; the set returned by
  // the install is put back at the end.
  widget_services fakes = current_widget_services();
  fakes.ask_string = fake_ask_string;
  fakes.ask_yes_no = fake_ask_yes_no;
  const widget_services before = install_widget_services(fakes);
  // The folder's 150 letters and the name's 100 make a path of over 250 characters, while each
  // part stays below the usual limit of 255 for one name.
  const std::string dir = orvane::support::make_temp_folder("orvane-export"), deep = dir + "/" + std::string(150, 'd');
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  answer_name = deep + "/" + std::string(100, 'n');
  asked_yes_no.clear();
  titler_export_font(the_titler);
  const std::string written = golden::slurp(answer_name + ".asc");
  EXPECT_FALSE(written.empty());
  EXPECT_EQ(asked_yes_no, "");
  // This folder was never made, so the file cannot be created; the message must be the name as
  // answered, without .asc.
  answer_name = dir + "/missing/name";
  titler_export_font(the_titler);
  EXPECT_EQ(asked_yes_no, answer_name);
  install_widget_services(before);
  // answer_name now holds the second name, so the first path is put together again.
  std::remove((deep + "/" + std::string(100, 'n') + ".asc").c_str());
  rmdir(deep.c_str());
  rmdir(dir.c_str());
}

}  // namespace
