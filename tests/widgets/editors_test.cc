// The segment editor's position-to-frame mapping and settings on a state
// record made here (the render output makes no editor yet), the editor
// adders with stand-in and fake editors, and the proceed/cancel questions.

#include "widgets/api/editor_services.h"
#include "widget_test_support.h"
#include "widgets/api/editors.h"

namespace widgettest {
namespace {

// The length callback receives arguments it ignores, so a test sets the source's frame count
// through the static behind frames() before it calls the editor. The count outlives a test: one
// that forgets to set it gets the last value written, or 30 if none was.
struct source {
  static int& frames() {
    static int n = 30;
    return n;
  }
  static int length(Widget, float*, void*, void*) { return frames(); }
};

// Each row holds the segment's settings, the position asked for and, last, the source frame
// expected. The lengthen mode decides when the segment is shorter than the source, the shorten
// mode when it is longer. In the first ping-pong row, 12 mod 18 = 12 lies past d = 9, so the way
// back gives 2 * 19 - 12 - 10 = 16.
struct mapping {
  float in, out;
  int step, frames, lengthen, shorten, direction;
  float position;
  int frame;
} kMappings[] = {
    // in 10 .. 19 (d = 9) over a 30-frame source: the segment is shorter.
    {10, 19, 1, 30, 0, 0, 0, 25, 15},   // loop: 10 + 25 mod 10
    {10, 19, 1, 30, 1, 0, 0, 12, 16},   // ping-pong: 12 mod 18 > 9
    {10, 19, 1, 30, 1, 0, 0, 5, 15},    // ping-pong on the way out
    {10, 19, 1, 30, 2, 0, 0, 15, 15},   // stretch: 10 + trunc(9 * 15 / 30 + 0.5)
    {10, 19, 1, 30, 3, 0, 0, 25, 19},   // hold stops at the out point
    {10, 19, 1, 30, 7, 0, 0, 25, 25},   // an unknown mode shows f itself
    {10, 19, 2, 30, 0, 0, 0, 3, 16},    // step 2: f = 6
    // Positions before the start count back from the end of the cycle.
    {10, 19, 1, 30, 0, 0, 0, -3, 18},   // f = -2: 10 + 8
    {10, 19, 1, 30, 1, 0, 0, -3, 12},   // -2 mod 18 = 16: 2 * 19 - 16 - 10
    // in 0 .. 99 over a 50-frame source: the segment is longer.
    {0, 99, 1, 50, 0, 0, 0, 60, 60},    // cut
    {0, 99, 1, 50, 0, 1, 0, 60, 119},   // squeeze: trunc(99 * 60 / 50 + 0.5)
    {0, 99, 1, 50, 0, 0, 1, 0, 99},     // reverse: out + in - 0
    // Out below in (d = -1 made the loop divide by zero): the in point.
    {10, 9, 1, 30, 0, 0, 0, 25, 10},
    {10, 4, 1, 30, 1, 0, 0, 25, 10},
    {10, 10, 1, 30, 1, 0, 0, 25, 10},
};

// Runs the whole table without a window: the editor functions reach the settings through user_data
// alone, so a zeroed demon pointing at a fresh record is enough.
TEST(SegmentEditor, MapsPositionsToSourceFrames) {
  for (const mapping& m : kMappings) {
    segment_editor_state s{};
    demon editor{};
    editor.user_data = &s;
    s.source_length = source::length;
    source::frames() = m.frames;
    s.in_point = m.in, s.out_point = m.out, s.frame_step = m.step;
    s.lengthen_mode = m.lengthen, s.shorten_mode = m.shorten, s.play_direction = m.direction;
    // The return value is the source's length, not the mapped frame; the mapping arrives as a side
    // effect in mapped_frame, which is checked next.
    EXPECT_EQ(setSegmentEditorCurrent(&editor, &m.position, nullptr, nullptr), m.frames);
    EXPECT_EQ(s.mapped_frame, m.frame) << "in " << m.in << " out " << m.out << " modes " << m.lengthen << "/"
                                       << m.shorten << " position " << m.position;
    // Reading the position back gives the position that was set, cut to an integer, and not the
    // frame it mapped to: the first row returns 25 here although its mapped frame is 15.
    int current = 0;
    getSegmentEditorCurrent(&editor, &current);
    EXPECT_EQ(current, static_cast<int>(m.position));
  }
}

// Two ways to have nothing to map: 30 source frames with step 0, and step 1 with no source frames.
// Both must return before the modulo or the division by the length and leave the old result in
// place.
TEST(SegmentEditor, NoSourceFramesLeavesTheMappedFrame) {
  for (int step : {0, 1}) {
    segment_editor_state s{};
    demon editor{};
    editor.user_data = &s;
    s.source_length = source::length;
    source::frames() = step ? 0 : 30;  // step 0 makes L 0 as well
    // -7 cannot come from mapping position 4 into 0 .. 9, so finding it afterwards shows that
    // mapped_frame was not written.
    s.in_point = 0, s.out_point = 9, s.frame_step = step, s.mapped_frame = -7;
    const float p = 4;
    setSegmentEditorCurrent(&editor, &p, nullptr, nullptr);
    EXPECT_EQ(s.mapped_frame, -7);
  }
}

// Keeps the released pointers in call order, so a test can check which segments went, how often
// and in what order. Nothing is freed, which lets the tests pass addresses of locals.
struct released {
  static std::vector<void*>& log() {
    static std::vector<void*> l;
    return l;
  }
  static void release(void* segment) { log().push_back(segment); }
};

// Setting a segment releases the ones it replaces, while setting null changes nothing. The first
// set releases nothing because both slots of the zeroed record are empty.
TEST(SegmentEditor, SegmentsAreReleasedOnceAndNullKeepsThem) {
  segment_editor_state s{};
  demon editor{};
  editor.user_data = &s;
  s.release = released::release;
  // The log is a static that lasts for the whole process, so it must be emptied before the first
  // check, for example when the test is repeated.
  released::log().clear();
  int a = 0, b = 0, c = 0;
  setSegmentEditorSegment(&editor, &a, nullptr, nullptr);
  EXPECT_TRUE(released::log().empty());
  setSegmentEditorSegment(&editor, nullptr, nullptr, nullptr);
  EXPECT_EQ(s.segment, &a);
  EXPECT_TRUE(released::log().empty());
  s.real_segment = &b;  // delivered apart from the one in use
  setSegmentEditorSegment(&editor, &c, nullptr, nullptr);
  // The exact comparison fixes both count and order: the segment in use goes first, then the
  // separate real one. Afterwards both slots hold the new segment.
  EXPECT_EQ(released::log(), (std::vector<void*>{&a, &b}));
  EXPECT_EQ(s.segment, &c);
  EXPECT_EQ(s.real_segment, &c);
  void* out = nullptr;
  getSegmentEditorRealSegment(&editor, &out);
  EXPECT_EQ(out, &c);
}

// With 3 channels the highest index accepted is 2; 3 and -1 leave the current channel alone. The
// lengthen mode has no such check: 9 is stored and read back as it is, and an unknown mode is
// dealt with only when a position is mapped. The in point keeps its fraction.
TEST(SegmentEditor, ChannelAndChoicesOutsideTheirRangeOnlyStoreOrDoNothing) {
  segment_editor_state s{};
  demon editor{};
  editor.user_data = &s;
  s.channel_count = 3;
  for (int channel : {0, 3, -1}) setSegmentEditorCurrChannel(&editor, &channel);
  EXPECT_EQ(s.current_channel, 0);
  const int two = 2;
  setSegmentEditorCurrChannel(&editor, &two);
  EXPECT_EQ(s.current_channel, 2);
  const int mode = 9;
  setSegmentEditorLengthenMode(&editor, &mode);
  int got = 0;
  getSegmentEditorLengthenMode(&editor, &got);
  EXPECT_EQ(got, 9);
  const float in = 12.6f;
  setSegmentEditorIn(&editor, &in);
  float back = 0;
  getSegmentEditorIn(&editor, &back);
  EXPECT_EQ(back, 12.6f);
}

// Fixture for tests that may replace the table of editor services. The table is global, so
// whatever a test installs has to be undone before the next one runs.
class Editors : public WidgetTest {
 protected:
  // The real services go back in before the base class tears down, so nothing in that teardown can
  // reach the fakes.
  void TearDown() override {
    install_editor_services(saved);
    WidgetTest::TearDown();
  }
  // Copied while the fixture is constructed, before any test body can install something else.
  editor_services saved = current_editor_services();
};

// Both ends of a segment count, and the fraction of the out point is cut: 10 to 19.7 gives 19 - 10
// + 1 = 10 frames, and 0 to 4 gives 5. The sum is 0 unless chaining is switched on.
TEST_F(Editors, ChainedLengthSumsTheEditorsMadeByTheApi) {
  segment_editor_state a{}, b{};
  a.in_point = 10, a.out_point = 19.7f;
  b.in_point = 0, b.out_point = 4;
  for (segment_editor_state* s : {&a, &b}) {
    auto* w = create_iris_window_demon_pushed(nullptr, 10, 10, 50, 50, "segment", nullptr, nullptr);
    w->user_data = s;
    // These windows are made by hand and not by an adder, so the test supplies both the state
    // record and the box-in procedure that belong to a segment editor.
    w->procedures[kGenBoxIn] = segmentEditorBoxIn;
    // Popping only the first window shows that a closed editor adds to the sum just like an open
    // one.
    if (s == &a) send_message(w, kMsgPop, god);  // one open, one closed
  }
  EXPECT_EQ(getChainedSegmentLength(), 0);
  setInputSegmentChaining();
  EXPECT_EQ(getChainedSegmentLength(), 10 + 5);
  unsetInputSegmentChaining();
  EXPECT_EQ(getChainedSegmentLength(), 0);
}

// With the default services the adders return null, yet they still build their menu rows and hand
// them out through the row pointer. Pressing those rows and passing a null interval editor to its
// functions must do no harm.
TEST_F(Editors, AddersWorkWithoutEditors) {
  Widget bar = addMenuBar(window, 0, 370, 600, 30);
  Widget menu = addPullDown(bar, "Render", nullptr);
  Widget row = nullptr;
  EXPECT_EQ(addRenderEditorPullDown(menu, nullptr, 0, 0, 0, nullptr, 1, &row, 0, 0, nullptr, nullptr, "r",
                                    nullptr, nullptr, 0),
            nullptr);
  ASSERT_NE(row, nullptr);
  auto* c = static_cast<pulldown_choice*>(row);
  EXPECT_STREQ(c->label, "Render Setup");
  ASSERT_NE(c->submenu, nullptr);
  EXPECT_EQ(c->submenu->count, 1);  // no image devices: "File..." alone
  auto* file = static_cast<pulldown_choice*>(c->submenu->first_kid);
  EXPECT_STREQ(file->label, "File...");
  EXPECT_EQ(file->state, 1);
  // With no render editor behind it, the press has nothing to open; it must still leave rendering
  // to a file selected.
  pressButton(file);
  EXPECT_EQ(renderingToDevice(), 0);
  Widget preview_row = nullptr;
  EXPECT_EQ(addPreviewEditorPullDownChoice(menu, row, "Preview", 0, 0, 0, nullptr, nullptr, 1, &preview_row, 0,
                                           0, 0, nullptr, 0, 0, 0),
            nullptr);
  pressButton(preview_row);
  EXPECT_EQ(addIntervalEditor(window, 0, 0, 10, 10, nullptr, nullptr, 3, 0, 0, 0, 0, 0, 0), nullptr);
  activateIntervalEditor(nullptr);
  EXPECT_EQ(getIntervalEditorState(nullptr), 0);
  updateChainedSegmentLength();
}

struct fake_editors {
  static std::vector<Widget>& made() {
    static std::vector<Widget> m;
    return m;
  }
  // Windows are created pushed, so a later isPoppedWidget check proves that the code under test
  // opened them.
  static Widget window() {
    auto* w = create_iris_window_demon_pushed(nullptr, 300, 300, 80, 60, "editor", nullptr, nullptr);
    made().push_back(w);
    return w;
  }
  static demon* render(int, int, render_callback, void*, const char*, render_callback, int16_t) { return window(); }
  static demon* speed(int, int, int, int, int, int, int16_t) { return window(); }
  static std::vector<float>& pairs() {
    static std::vector<float> p;
    return p;
  }
  static demon* interval(demon*, int, int, int, int, const float* first, const float* second, float value, int,
                         int16_t, int, int, int, int, int) {
    // Flattens the arguments into one list to compare, with -1 standing for a null pointer. Only
    // the first number of the first pair is kept.
    pairs() = {first ? first[0] : -1, second ? second[0] : -1, second ? second[1] : -1, value};
    return nullptr;
  }
  static int& renamed() {
    static int n = 0;
    return n;
  }
  static void naming(demon*) { ++renamed(); }
};

// The first editor of a kind becomes the main one and stays so when a second is added. The menu
// entries and the main_ functions then lead to that first editor.
TEST_F(Editors, TheFirstEditorOfEachKindIsTheMainOne) {
  editor_services fakes{};
  fakes.add_disk_render_editor = fake_editors::render;
  fakes.add_speed_editor = fake_editors::speed;
  fakes.add_interval_editor = fake_editors::interval;
  fakes.update_file_naming_td = fake_editors::naming;
  install_editor_services(fakes);
  // The fakes' records last as long as the process, so they are reset before anything is counted.
  fake_editors::made().clear();
  fake_editors::renamed() = 0;
  Widget bar = addMenuBar(window, 0, 370, 600, 30);
  Widget menu = addPullDown(bar, "Render", nullptr);
  Widget row = nullptr;
  Widget first = addRenderEditorPullDown(menu, nullptr, 0, 0, 0, nullptr, 1, &row, 0, 0, nullptr, nullptr, "r",
                                         nullptr, nullptr, 0);
  addRenderEditorPullDown(menu, row, 0, 0, 0, nullptr, 1, nullptr, 0, 0, nullptr, nullptr, "r", nullptr, nullptr,
                          1);
  EXPECT_EQ(main_render_editor(), first);
  // The fake window never sets this procedure, so finding it here shows that the adder put it on
  // the window it got back.
  EXPECT_EQ(static_cast<generic_demon*>(first)->procedures[kGenBoxIn], renderEditorBoxIn);
  // "File..." opens the render editor.
  auto* file = static_cast<pulldown_choice*>(static_cast<pulldown_choice*>(row)->submenu->first_kid);
  pressButton(file);
  EXPECT_TRUE(isPoppedWidget(first));
  Widget speed = addSpeedEditorPullDownChoice(menu, row, "Sketch", 0, 0, 0, nullptr, nullptr, 1, nullptr, 0, 0, 0,
                                              0, 0, 0, 0);
  EXPECT_EQ(main_speed_editor(), speed);
  updateChainedSegmentLength();
  // One call in all since the reset, although two render editors exist by now.
  EXPECT_EQ(fake_editors::renamed(), 1);
  // The second pair and the value must pass through unchanged and the missing first pair must
  // arrive as null, hence -1, 4, 9, 3.
  const int second[2] = {4, 9};
  addIntervalEditor(window, 0, 0, 10, 10, nullptr, second, 3, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(fake_editors::pairs(), (std::vector<float>{-1, 4, 9, 3}));
}

// In batch mode the questions answer themselves and print their text to standard error. Allowing
// overwrites changes both the answers and the prefix, from an error that stops to a warning that
// goes on.
TEST_F(Editors, QuestionsInBatchMode) {
  setQuibBatchMode();
  const std::string name(600, 'n');
  struct row {
    bool overwrite;
    int quit, sketch;
  } rows[] = {{false, 2, 1}, {true, 3, 0}};
  // The row without overwriting has to come first, since the loop switches that mode on and never
  // off again.
  for (const row& r : rows) {
    if (r.overwrite) setQuibBatchOverwriteMode();
    EXPECT_EQ(ask_cancel_save_quit("unsaved"), r.quit);
    EXPECT_EQ(ask_cancel_proceed_edit_single_frame_render_setup(nullptr), r.sketch);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ask_cancel_proceed_edit_sketch_preview_setup(name.c_str()), r.sketch);
    const std::string said = testing::internal::GetCapturedStderr();
    // The name is cut so that the whole text stays within the dialog's 511.
    const std::string prefix = r.overwrite ? "Warning: " : "Error: ";
    ASSERT_EQ(said.rfind(prefix, 0), 0u) << said;
    // Drops the prefix and the two characters printed after the message. What is left is the
    // message itself, whose own last character is a newline.
    const std::string text = said.substr(prefix.size(), said.size() - prefix.size() - 2);
    EXPECT_EQ(text.size(), 511u);
    EXPECT_NE(text.find("\"nnnn"), std::string::npos);
    // The name alone is longer than the limit, so finding the last 21 characters intact shows that
    // the name was shortened and not the end of the sentence.
    EXPECT_EQ(text.substr(text.size() - 21), "Sketch Setup window.\n");
  }
  testing::internal::CaptureStderr();
  // A short name appears whole between its quotes.
  ask_cancel_proceed_edit_sketch_render_setup("Title 1");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("settings, \"Title 1\" Sketch Render"), std::string::npos);
}

}  // namespace
}  // namespace widgettest
