// Yes/no panels, the modal dialogs driven by queued input, batch texts,
// nesting, the notice window, dialog windows and frames, the dialog
// manager and keystroke aliases.

#include <algorithm>
#include <cstring>

#include "core/demon_names.h"
#include "widget_test_support.h"

namespace widgettest {
namespace {

using Dialogs = WidgetTest;

// Runs dialogs without a user and checks their layout, their answers and the state they leave
// behind. Calls such as ask_yes_no and message return only after an answer, so a test first queues
// steps with script::start; these run while the dialog waits, record its boxes and click a button.
// The test then compares the returned answer, and often the head of the event filter list before
// and after. Callbacks report through file-level variables, which outlive a test and are reset
// before a run that reads them. Tests of dialog windows, frames, the dialog manager and key
// aliases send messages straight to the demons.
struct dialog_box {
  int x, y, w, h;
};

// Where create_yes_no_dialog puts a one-line dialog without a field.
dialog_box yes_no_box(const char* text, int cx, int cy) {
  // The measure uses whatever dialog_font holds at the time of the call, so the box for a big
  // message has to be computed while that message is up.
  int16_t extent[2] = {0, 0};
  gl_inq_text_extent(text, extent, dialog_font);
  const int lw = extent[0] + 20, lh = extent[1] + 8;
  // Text 80 wide and 12 high gives lw 100 and lh 20, so the box is held at 130 by 75; text 120
  // wide gives lw 140 and a width of 150.
  const int w = lw <= 120 ? 130 : lw + 10, h = lh + 55;
  // Centred on the pointer but at least 10 from the two low edges: cx 0 with w 130 would give -65
  // and becomes 10. The far edges are not modelled, so callers pass points well away from them.
  return {std::max(cx - w / 2, 10), std::max(cy - h / 2, 10), w, h};
}

// Yields the current head of the filter list. Equal pointers before and after a call show that the
// same filter is on top again.
event_filter* filters() { return static_cast<event_filter*>(inq_demon_god()->user_data); }

TEST_F(Dialogs, PanelsPlaceTheirButtonsFromTheRight) {
  // The first three fields are the button values passed to the panel, where 0 leaves a button out.
  // The last three are the x each button should get, with -1 for a button that is not made.
  struct panel_case {
    int y, n, q;
    int yx, nx, qx;
  };
  // In a panel 300 wide the rightmost button starts at 255 and each further one 45 to its left. A
  // missing button leaves no gap: with N left out, Y moves from 165 to 210.
  for (const panel_case c : {panel_case{0, 255, 0, -1, 255, -1}, panel_case{255, 0, 255, 210, -1, 255},
                             panel_case{255, 255, 255, 165, 210, 255}}) {
    generic_demon* p = create_yes_no_demon(nullptr, 300, 0, "t", 0, c.y, c.n, c.q, nullptr);
    EXPECT_EQ(p->box[3], 50);
    std::vector<int> xs;
    // The kid list runs from the newest to the oldest, so inserting at the front turns the
    // positions back into the order Y, N, Q.
    for (demon* k = p->first_kid; k; k = k->next_sibling)
      if (k->cls == Toggleswitch_Class) xs.insert(xs.begin(), k->box[0]);
    std::vector<int> expected;
    for (int x : {c.yx, c.nx, c.qx})
      if (x >= 0) expected.push_back(x);
    EXPECT_EQ(xs, expected);
  }
  // Without buttons the title may take the whole panel less 10, hence 290 of 300.
  generic_demon* none = create_yes_no_demon(nullptr, 300, 45, "title", 0, 0, 0, 0, nullptr);
  EXPECT_EQ(none->first_kid->box[2], 290);
  // Zeros passed for the size must not give an empty panel: it comes out 50 wide, with its first
  // kid 5 from the left.
  generic_demon* yes = create_yes_demon(nullptr, 0, 0, nullptr, 1, nullptr);
  EXPECT_EQ(yes->box[2], 50);
  EXPECT_EQ(yes->first_kid->box[0], 5);
}

TEST_F(Dialogs, AskYesNoAnswersWithTheButtonPressed) {
  struct answer_case {
    const char* button;
    int expected;
  };
  for (const answer_case c : {answer_case{"Y", 255}, answer_case{"N", 0}}) {
    // The dialog opens around the pointer, so the pointer is placed before the call.
    gl_set_valuator(400, 400);
    // Queued ahead of the call because ask_yes_no does not return until it has an answer. The
    // click finds the window by its name, which is the question with "Yes/No: " in front.
    script::start({[&] { click_button("Yes/No: Overwrite the file?", c.button); }});
    event_filter* before = filters();
    EXPECT_EQ(ask_yes_no("Overwrite the file?"), c.expected) << c.button;
    EXPECT_EQ(filters(), before);
    // An open input shows that the answer came from the click. For N this matters, since 0 is also
    // what a message returns when its input runs out.
    EXPECT_FALSE(gfx::input_closed());
  }
}

TEST_F(Dialogs, YesNoWindowsFitTheirTextAndStayInside) {
  const char* text = "Go";
  const dialog_box b = yes_no_box(text, 0, 0);
  dialog_box seen{};
  script::start({[&] {
    auto* w = static_cast<demon*>(get_named_object("Yes/No: Go"));
    // A fatal assertion in a lambda leaves only the lambda. The click is then skipped, the dialog
    // ends when the queue is empty, and the check of the answer fails as well.
    ASSERT_NE(w, nullptr);
    seen = {w->box[0], w->box[1], w->box[2], w->box[3]};
    click_button("Yes/No: Go", "Y");
  }});
  // With the pointer in the corner a centred window would start at negative coordinates, so this
  // exercises the lower limit of 10 on both axes.
  gl_set_valuator(0, 0);
  // A message reports Y as 1, where ask_yes_no reports it as 255.
  EXPECT_EQ(message(text), 1);
  EXPECT_EQ(seen.x, 10);
  EXPECT_EQ(seen.y, 10);
  EXPECT_EQ(seen.w, 130);
  // Only the height comes from the helper, because it depends on the font; the width of so short a
  // text is the fixed minimum.
  EXPECT_EQ(seen.h, b.h);
}

// A text wider than the screen (a long path) goes on as many lines as it
// needs: the window stays on the screen and its check button can be hit.
TEST_F(Dialogs, TextsWiderThanTheScreenWrapSoTheButtonStaysOnIt) {
  const std::string text = "The path /" + std::string(300, 'd') + " is too long.";
  // The window is found under a name cut to kDemonNameSize - 1 characters, which leaves room for
  // the terminating null.
  const std::string name = ("Yes/No: " + text).substr(0, kDemonNameSize - 1);
  int16_t screen[2] = {0, 0};
  gl_inq_screen_size(screen);
  std::string shown;
  script::start({[&] {
    auto* w = static_cast<demon*>(get_named_object(name.c_str()));
    ASSERT_NE(w, nullptr);
    EXPECT_GE(w->box[0], 0);
    EXPECT_LE(w->box[0] + w->box[2], screen[0]);
    int lines = 0;
    // A label holding a single blank is the frame around the lines, not a line, and is left out of
    // both the count and the collected text.
    for (demon* k = w->first_kid; k; k = k->next_sibling)
      if (k->cls == Text_Demon_Class && std::strcmp(static_cast<text_demon*>(k)->text, " ")) {
        shown.insert(0, static_cast<text_demon*>(k)->text);  // the top line is the first kid made
        ++lines;
      }
    EXPECT_EQ(lines, 2);
    click_button(name.c_str(), "Y");
  }});
  gl_set_valuator(640, 500);
  EXPECT_EQ(message(text.c_str()), 1);
  // Joined without separators, the lines must give back the full text, so wrapping may not drop a
  // character at the break, not even a blank.
  EXPECT_EQ(shown, text);
}

// Input that ends inside a dialog ends it; only the dialog's own filter goes.
TEST_F(Dialogs, InputEndingInsideADialogEndsItAndRestoresTheFilters) {
  // An older filter under the dialog's own makes the test sensitive: an ending that removed one
  // filter too many would change the head compared below.
  generic_demon* keeper = create_generic_demon(nullptr, 5, 5);
  push_event_filter(keeper, 2);
  event_filter* before = filters();
  // No step is queued, so the dialog meets the end of input at once and gives 0, the answer for
  // "not confirmed".
  EXPECT_EQ(message("nobody answers"), 0);
  EXPECT_TRUE(gfx::input_closed());
  EXPECT_EQ(filters(), before);
}

TEST_F(Dialogs, BatchModePrintsThePartsTexts) {
  // From here on the calls answer by themselves and print to standard error, which is why no steps
  // are queued and no pointer is set.
  setQuibBatchMode();
  struct batch_case {
    bool overwrite;
    // Captureless lambdas convert to this plain function pointer, so one table can hold calls with
    // different arguments.
    int (*ask)();
    int answer;
    const char* text;
  };
  // The overwrite cases stand last because the loop turns that mode on and does not turn it off
  // again. The answers keep their usual meaning: 255 and 0 for yes and no, 1 and 2 for proceed and
  // cancel.
  const batch_case cases[] = {
      {false, [] { return ask_yes_no("Q1"); }, 0, "Error: Q1 -- No -continue flag not set.\n"},
      {false, [] { return message("M1"); }, 0, "Warning: M1 \n"},
      {false, [] { return big_message("B1"); }, 0, "Warning: B1 \n"},
      {false, [] { return create_proceed_cancel_edit_dialog("P1", "Edit", "Go", nullptr); }, 2, "Error: P1 \n"},
      {true, [] { return ask_yes_no("Q2"); }, 255, "Warning: Q2 -- Continue.\n"},
      {true, [] { return create_proceed_cancel_edit_dialog("P2", "Edit", "Go", nullptr); }, 1, "Warning: P2 \n"},
  };
  for (const batch_case& c : cases) {
    if (c.overwrite) setQuibBatchOverwriteMode();
    // Capturing starts anew for each case, so the comparison covers one call's output to the last
    // character, trailing blank included.
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.ask(), c.answer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
  }
}

TEST_F(Dialogs, BigMessagesUseTheLargeFontOnlyWhileShown) {
  const char* text = "Rendering stopped";
  struct shown {
    dialog_box box, expected;
    int font, button_font;
  };
  // Runs one of the two message functions, answers it with Y and returns what was seen while the
  // window was up. The final check inside makes sure that the normal font is back as soon as the
  // call returns.
  auto show = [&](int (*run)(const char*)) {
    shown s{};
    script::start({[&] {
      auto* w = static_cast<demon*>(get_named_object("Yes/No: Rendering stopped"));
      ASSERT_NE(w, nullptr);
      s.box = {w->box[0], w->box[1], w->box[2], w->box[3]};
      // Computed inside the step because the large font is in force only while the window is
      // shown; after the call the same helper would measure with font 1.
      s.expected = yes_no_box(text, 400, 400);
      s.font = dialog_font;
      for (demon* k = w->first_kid; k; k = k->next_sibling)
        if (k->cls == Toggleswitch_Class) s.button_font = static_cast<toggleswitch*>(k)->font;
      click_button("Yes/No: Rendering stopped", "Y");
    }});
    gl_set_valuator(400, 400);
    EXPECT_EQ(run(text), 1);
    EXPECT_EQ(dialog_font, 1);
    return s;
  };
  const shown normal = show(message), big = show(big_message);
  EXPECT_EQ(normal.font, 1);
  EXPECT_EQ(big.font, 11);
  EXPECT_EQ(big.button_font, 11);
  EXPECT_EQ(big.box.w, big.expected.w);
  EXPECT_EQ(big.box.h, big.expected.h);
  EXPECT_EQ(big.box.x, big.expected.x);
  // If both heights were equal, a big message laid out with the normal font could go unnoticed.
  EXPECT_NE(big.box.h, normal.box.h);
  // A big message ended by the end of input leaves the normal font too.
  EXPECT_EQ(big_message(text), 0);
  EXPECT_TRUE(gfx::input_closed());
  EXPECT_EQ(dialog_font, 1);
}

// Clicks the switch with the label in the newest window: the proceed/cancel
// dialog has no name.
void click_in_top_window(const char* label) {
  // New kids go to the front of the list, so the god's first kid is the window opened last.
  demon* w = inq_demon_god()->first_kid;
  for (demon* k = w->first_kid; k; k = k->next_sibling) {
    if (k->cls != Toggleswitch_Class || std::strcmp(static_cast<toggleswitch*>(k)->label, label)) continue;
    // The middle of the switch is used, so the click does not depend on how its edges are treated.
    click(k->box[0] + k->box[2] / 2, k->box[1] + k->box[3] / 2);
    return;
  }
  // Without a click the waiting dialog runs out of input and ends, so a wrong label shows up as a
  // failure and not as a hang.
  ADD_FAILURE() << "no button " << label;
}

// A short question still gets its three buttons side by side.
TEST_F(Dialogs, ProceedCancelDialogsAnswerAndPopTheEditor) {
  // Registering an alias puts aliasedWindowKeystroke into the class slot. The check at the end of
  // the loop then shows that the dialog put this handler back.
  aliasKeystroke('k', 0, counter::hit, nullptr);
  struct proceed_case {
    const char* text;
    const char* button;
    int answer;
    bool editor_shown;
  };
  const std::string wide = "Rendering all frames needs more room than the disk has left at the moment";
  const std::string two_lines = "Render?\n" + wide;
  const proceed_case cases[] = {{"Go?", "Cancel", 2, false},
                                {"Go?", "Go on", 1, false},
                                {two_lines.c_str(), "Change", 3, true},
                                {two_lines.c_str(), "Cancel", 2, false}};
  for (const proceed_case& c : cases) {
    // Comparing pointers is enough here, since the cases store the very pointer that two_lines
    // returns and the string is not changed afterwards.
    const bool two = c.text == two_lines.c_str();
    int16_t extent[2] = {0, 0}, other[2] = {0, 0};
    gl_inq_text_extent(two ? wide.c_str() : c.text, extent, dialog_font);
    gl_inq_text_extent(two ? "Render?" : c.text, other, dialog_font);
    const int lh = std::max(extent[1], other[1]) + 8, n = two ? 2 : 1;
    const int W = std::max(extent[0] + 20 + 20, 300), H = lh * n + 60;
    if (two) {
      EXPECT_GT(W, 300);  // the text decides the width
    }
    Widget tool = addPushedWindow(100, 100, 200, 100, "editor", nullptr, nullptr);
    // The dialog is handed this inner widget, while the check below looks at the tool around it:
    // answering Change has to bring up the whole window that holds the editor.
    Widget editor = addSubWindow(tool, 10, 10, 50, 50);
    // Positions are kept relative to the dialog, so the comparison does not depend on where it
    // opened. The defaulted operator lets whole vectors be compared.
    struct seen_switch {
      std::string label;
      int x, y, w, h;
      bool operator==(const seen_switch&) const = default;
    };
    std::vector<seen_switch> switches;
    dialog_box box{};
    int labels = 0;
    script::start({[&] {
      demon* w = inq_demon_god()->first_kid;
      box = {w->box[0], w->box[1], w->box[2], w->box[3]};
      for (demon* k = w->first_kid; k; k = k->next_sibling) {
        // Switches are recorded one by one; the other kids are only counted, which should give the
        // text lines and one frame.
        if (k->cls == Toggleswitch_Class)
          switches.push_back({static_cast<toggleswitch*>(k)->label, k->box[0] - w->box[0], k->box[1] - w->box[1],
                              k->box[2], k->box[3]});
        else
          ++labels;
      }
      click_in_top_window(c.button);
    }});
    event_filter* before = filters();
    gl_set_valuator(400, 400);
    EXPECT_EQ(create_proceed_cancel_edit_dialog(c.text, "Change", "Go on", editor), c.answer) << c.button;
    EXPECT_EQ(box.w, W);
    EXPECT_EQ(box.h, H);
    EXPECT_EQ(box.x, 400 - W / 2);
    EXPECT_EQ(box.y, 400 - H / 2);
    EXPECT_EQ(labels, n + 1);  // the lines and their frame
    // Sorting by x frees the comparison from the order in which the buttons were created.
    std::sort(switches.begin(), switches.end(), [](auto& a, auto& b) { return a.x < b.x; });
    // At the least width of 300 the buttons cover 10 to 90, 90 to 210 and 210 to 290. They just
    // touch there, so a smaller minimum would make them overlap.
    EXPECT_EQ(switches, (std::vector<seen_switch>{
                            {"Cancel", 10, 10, 80, 30}, {"Change", W / 2 - 60, 10, 120, 30}, {"Go on", W - 90, 10, 80, 30}}));
    EXPECT_EQ(tool->window >= 0, c.editor_shown) << c.button;
    EXPECT_EQ(filters(), before);
    EXPECT_EQ(Iris_Window_Demon_Class->slots[kMsgKeystroke], aliasedWindowKeystroke);
    EXPECT_FALSE(gfx::input_closed());
  }
}

// ---- nesting ----

int inner_answer = -1;
// Runs as a button function within the outer window's loop, so ask_yes_no starts a second loop
// inside the first. The answer goes to a file-level variable because the callback returns nothing.
void ask_inside(void*) { inner_answer = ask_yes_no("Inner?"); }

// The longest line of a message or a question ends as far inside the
// frame around the lines as the lines start: no text runs into its right
// edge.
TEST_F(Dialogs, TheLongestLineKeepsAsMuchRoomAtTheRightAsAtTheLeft) {
  const struct {
    const char* text;
    bool proceed;  // the three-button question, else a message
  } cases[] = {{"Incorrect database file /tmp/some/folder/garbage.tle. ", false},
               {"Delete the database? ", false},
               {"Render?\nRendering all frames needs more room than the disk has left", false},
               {"Rendering all frames needs more room than the disk has left at the moment", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting at -1 makes the checks after the call fail if the step stops before it has measured
    // anything.
    int left = -1, right = -1;
    script::start({[&] {
      demon* w = inq_demon_god()->first_kid;
      ASSERT_NE(w, nullptr);
      const text_demon* frame = nullptr;
      int text_end = 0, text_start = 0;
      for (demon* k = w->first_kid; k; k = k->next_sibling) {
        if (k->cls != Text_Demon_Class) continue;
        const auto* label = static_cast<text_demon*>(k);
        if (std::strcmp(label->text, " ") == 0) {
          frame = label;
          continue;
        }
        int16_t extent[2] = {0, 0};
        gl_inq_text_extent(label->text, extent, 1);  // labels draw in the first UI font
        text_start = label->box[0] + 10;
        // Only the longest line matters for the right side, so the furthest end over all lines is
        // kept.
        text_end = std::max(text_end, text_start + extent[0]);
      }
      ASSERT_NE(frame, nullptr);
      left = text_start - frame->box[0];
      // With a frame from 100 to 300 and text from 110 to 270, left is 10 and right is 30.
      right = frame->box[0] + frame->box[2] - text_end;
      click_in_top_window(c.proceed ? "Cancel" : "Y");
    }});
    gl_set_valuator(640, 500);
    if (c.proceed) {
      Widget tool = addPushedWindow(100, 100, 200, 100, "editor", nullptr, nullptr);
      create_proceed_cancel_edit_dialog(c.text, "Change", "Go on", addSubWindow(tool, 10, 10, 50, 50));
    } else {
      message(c.text);
    }
    EXPECT_GT(left, 0);
    // More room at the right is allowed, because a short text sits in a window held at its minimum
    // width.
    EXPECT_GE(right, left);
  }
}

TEST_F(Dialogs, ADialogInsideADialogEndsWithTheInnerBumpOnly) {
  aliasKeystroke('k', 0, counter::hit, nullptr);
  iris_window_demon* outer = create_iris_window_demon(nullptr, 200, 200, 300, 100, nullptr, nullptr, nullptr);
  name_object("outer", outer);
  // Lets the outer window hold a filter of its own, so the steps below can tell whether the inner
  // dialog removed only its own.
  outer->procedures[kGenBoxIn] = set_total_filter;
  int answer = 0;
  add_toggleswitch_menu(outer, 10, 10, 80, 40, "ask", 1, 0, ask_inside, nullptr, nullptr, nullptr);
  add_toggleswitch_menu(outer, 200, 10, 80, 40, "done", 1, 0, yes_dialog_function, nullptr, &answer, nullptr);
  // A field in another window holds the keyboard beforehand; it must have it back once both loops
  // have ended.
  edit_string_demon* f = add_edit_string_demon_menu(window, "f", "", 1, 10, 300, 200, 30, 255, nullptr, nullptr);
  holdFocusStringWidget(f);
  event_filter* before = filters();
  // The order follows the nesting. The first click opens the inner dialog, whose loop takes the
  // second step; the third step runs only after that dialog has ended and the outer loop goes on.
  script::start({[] { click_button("outer", "ask"); },
                 [&] {
                   EXPECT_EQ(filters()->d, get_named_object("Yes/No: Inner?"));
                   click_button("Yes/No: Inner?", "Y");
                 },
                 [&] {
                   EXPECT_EQ(inner_answer, 255);  // the outer loop still runs
                   // Aliases stay off until the outermost dialog ends. Were they turned on again
                   // by the inner one, an alias could fire while the outer window is still
                   // waiting.
                   EXPECT_EQ(Iris_Window_Demon_Class->slots[kMsgKeystroke], iris_demon_keystroke);
                   EXPECT_EQ(filters()->d, outer);
                   click_button("outer", "done");
                 }});
  inner_answer = -1;
  run_modal_window(outer);
  EXPECT_EQ(inner_answer, 255);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(filters(), before);
  EXPECT_EQ(window->keyboard_client, f);
  EXPECT_EQ(Iris_Window_Demon_Class->slots[kMsgKeystroke], aliasedWindowKeystroke);
  // The modal run ends without destroying the window, so the test that created it does so.
  send_message(outer, kMsgDestroy);
}

// ---- notice window ----

TEST_F(Dialogs, InformShowsANamedWindowInsideTheScreen) {
  auto* shown = static_cast<iris_window_demon*>(inform("hello", 11, 500, 0));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(get_named_object("Inform: hello"), shown);
  EXPECT_GE(shown->box[1], 0);
  ASSERT_NE(shown->first_kid, nullptr);
  EXPECT_EQ(shown->first_kid->box[0], shown->box[0] + 10);
  // The number is saved first, because the widget should not be read after its destruction.
  const int index = shown->window;
  send_message(shown, kMsgDestroy);
  EXPECT_EQ(gl_get_wid_demon(index), nullptr);
  // A caption longer than a label holds is shown whole, on further lines.
  const std::string longer(300, 'c');
  auto* wide = static_cast<iris_window_demon*>(inform(longer.c_str(), 1, 640, 500));
  int shown_chars = 0, lines = 0;
  // Each kid is cast to a text label without a look at its class, which holds only as long as a
  // notice contains nothing but labels.
  for (demon* k = wide->first_kid; k; k = k->next_sibling, ++lines)
    shown_chars += static_cast<int>(std::strlen(static_cast<text_demon*>(k)->text));
  EXPECT_EQ(shown_chars, 300);
  EXPECT_EQ(lines, 2);
  send_message(wide, kMsgDestroy);
}

// ---- dialog windows and frames ----

std::vector<int> answers;
void done(int answer, void*) { answers.push_back(answer); }
int built[4];
// Stores the area offered to the builder, so a test can check how much of the dialog is left for
// its contents.
void build(demon*, int x, int y, int w, int h, void*) {
  built[0] = x, built[1] = y, built[2] = w, built[3] = h;
}

TEST_F(Dialogs, DialogWindowsCentreKeepInsideAndAnswer) {
  iris_window_demon* w = create_dialog_window(god, 0, 512, 400, 100, "Set", 0, done, nullptr, build, nullptr);
  // Centred on 0, a window 400 wide would start at -200; it is moved to 0.
  EXPECT_EQ(w->box[0], 0);
  EXPECT_EQ(built[3], 30);
  EXPECT_EQ(built[1], 10);
  iris_window_demon* right = create_dialog_window(god, 1270, 512, 400, 100, "R", 1, done, nullptr, nullptr, nullptr);
  // Centred on 1270 it would span 1070 to 1470; it is pulled back to 880 so that its right edge
  // lies at 1280.
  EXPECT_EQ(right->box[0], 880);
  answers.clear();
  // The cast is needed because a message takes a mutable pointer. Y gives 255, N and Q both give
  // 0, and the unknown "?" does not reach the callback, so four messages leave three answers.
  for (const char* a : {"Y", "N", "Q", "?"}) send_message(w, kMsgSpecial, nullptr, const_cast<char*>(a));
  EXPECT_EQ(answers, (std::vector<int>{255, 0, 0}));
  send_message(w, kMsgPop, god);
  send_message(right, kMsgPop, god);
  send_message(right, kMsgSpecial, nullptr, const_cast<char*>("Y"));
  EXPECT_EQ(right->window, -1);  // hidden on the answer
  // The other window was popped at the same time and has had no answer since, so it is still up.
  EXPECT_GE(w->window, 0);
}

TEST_F(Dialogs, FramesFilterWhileInsideAndPopOnAnswer) {
  generic_demon* f = create_dialog_frame(window, 300, 200, 300, 150, "Frame", done, nullptr, nullptr, nullptr);
  add_demon(f, window);
  event_filter* before = filters();
  // A point 5 inside the corner counts as inside the frame, and this event makes it put a filter
  // in place.
  at(f, 43, f->box[0] + 5, f->box[1] + 5);
  EXPECT_NE(filters(), before);
  answers.clear();
  send_message(f, kMsgSpecial, nullptr, const_cast<char*>("N"));
  EXPECT_EQ(filters(), before);
  EXPECT_EQ(answers, std::vector<int>{0});
}

// ---- dialog manager ----

struct dm_event {
  int event, x, y, modifiers, key;
  bool operator==(const dm_event&) const = default;
};
std::vector<dm_event> dm_events;
// Leaves out the first argument and keeps the rest in order, so a test can compare the full
// sequence of deliveries.
void on_dm(void*, int e, int x, int y, int m, int k) { dm_events.push_back({e, x, y, m, k}); }
// Lets a failed comparison print the events in readable form instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const dm_event& e) {
  return os << "{" << e.event << " " << e.x << "," << e.y << " m" << e.modifiers << " k" << e.key << "}";
}
int area_word_at_close = 1;
dialog_manager_record* watched_area = nullptr;
void on_close(void*) { area_word_at_close = watched_area ? 0 : 1; }

TEST_F(Dialogs, TheDialogManagerDeliversAreaEvents) {
  Widget w = addDialogManagerWindow(300, 300, 200, 200, "dm", nullptr, nullptr, nullptr, on_dm, nullptr, nullptr,
                                    10, 10, 100, 100);
  auto* r = static_cast<dialog_manager_record*>(w->user_data);
  demon* area = r->area;
  dm_events.clear();
  at(area, 38, area->box[0], area->box[1]);
  // The modifiers are part of the delivered event, so they are cleared to make the expected value
  // 0 certain.
  gl_input.modifiers = 0;
  event k = record(48);
  k.keystroke = 97;
  send_message(area, kMsgKeystroke, nullptr, &k);
  k.keystroke = 1006;  // a modifier key alone
  send_message(area, kMsgKeystroke, nullptr, &k);
  // A key carries no position: the area's corner is subtracted from 0.
  EXPECT_EQ(dm_events, (std::vector<dm_event>{{1, 0, 0, 0, 0}, {11, -area->box[0], -area->box[1], 0, 97}}));
  // With no function set, events for the area are dropped; the count stays at the two recorded
  // above.
  r->event_function = nullptr;
  at(area, 38, area->box[0], area->box[1]);
  EXPECT_EQ(dm_events.size(), 2u);
}

TEST_F(Dialogs, DestroyingADialogManagerWindowLeavesTheAreaNoRecord) {
  Widget w = addDialogManagerWindow(300, 300, 200, 200, "dm", on_close, nullptr, nullptr, on_dm, nullptr, nullptr,
                                    10, 10, 100, 100);
  // Fetched before the destruction, since afterwards the window no longer leads to the record.
  demon* area = static_cast<dialog_manager_record*>(w->user_data)->area;
  send_message(w, kMsgDestroy);
  EXPECT_EQ(area->user_data, nullptr);
  send_message(w, kMsgDestroy);  // a second destroy finds no record
}

// ---- keystroke aliases ----

TEST_F(Dialogs, AliasesMatchTheModifiersExactlyAndYieldToFields) {
  counter hit, other;
  EXPECT_EQ(aliasKeystroke('s', 2, counter::hit, &hit), 1);
  EXPECT_EQ(aliasKeystroke('s', 2, counter::hit, &other), 1);  // replaces
  // A key of 300 is refused with 0, where an accepted alias gives 1.
  EXPECT_EQ(aliasKeystroke(300, 0, counter::hit, &hit), 0);
  event e = record(48);
  // The alias is registered for 's' while the event carries 'S'. The two should match, but only
  // with Shift held.
  e.keystroke = 'S';
  gl_input.modifiers = 0;
  send_message(window, kMsgKeystroke, nullptr, &e);  // no Shift held
  EXPECT_EQ(other.calls, 0);
  gfx::inject_key(gfx::LEFTSHIFTKEY, true);
  int16_t kind, code, pos[2];
  FILE* none = nullptr;
  // The injected key is only queued; reading the queue until it is empty brings the Shift state up
  // to date.
  while (gl_event_get(&kind, &code, pos, 0, &none, nullptr)) {
  }
  if (is_shift_key_down()) {
    send_message(window, kMsgKeystroke, nullptr, &e);
    EXPECT_EQ(other.calls, 1);
    EXPECT_EQ(hit.calls, 0);
    edit_string_demon* f = add_edit_string_demon_menu(window, "f", "", 1, 10, 10, 200, 30, 255, nullptr, nullptr);
    // Once a field has the keyboard, the same key belongs to it, so the alias count stays at 1.
    holdFocusStringWidget(f);
    send_message(window, kMsgKeystroke, nullptr, &e);
    EXPECT_EQ(other.calls, 1);
  }
  turn_off_keystroke_aliases();
  EXPECT_EQ(Iris_Window_Demon_Class->slots[kMsgKeystroke], iris_demon_keystroke);
  turn_on_keystroke_aliases();
  EXPECT_EQ(Iris_Window_Demon_Class->slots[kMsgKeystroke], aliasedWindowKeystroke);
}

// ---- window-manager close ----

TEST_F(Dialogs, ClosingAConfirmDestroyWindowAsksFirst) {
  for (const char* button : {"N", "Y"}) {
    Widget w = addWindow(300, 300, 200, 200, "ask", nullptr, nullptr);
    setConfirmDestroyWindow(w);
    const int index = w->window;
    script::start({[&] { click_button("Yes/No: Do you want to exit? ", button); }});
    // The question is asked and answered within this call, so the window's fate is settled when it
    // returns.
    gl_win_close(index);
    const bool kept = gl_get_wid_demon(index) != nullptr;
    EXPECT_EQ(kept, button[0] == 'N');
    if (kept) {
      w->flags &= static_cast<uint16_t>(~kFlagAskClose);  // destroying would ask again
      send_message(w, kMsgDestroy);
    }
  }
}

int quit_calls = 0;
void* quit_argument_seen = nullptr;
int quit_answer = 0;
// Returns whatever answer the current case has set and records the argument, which shows that the
// pointer given at registration is passed through.
int count_quit(void* argument) {
  ++quit_calls;
  quit_argument_seen = argument;
  return quit_answer;
}

// A quit function answers in place of the question; 2 keeps the window.
TEST_F(Dialogs, AQuitFunctionDecidesInPlaceOfTheQuestion) {
  int tag = 0;
  setQuitFunction(count_quit, &tag);
  struct quit_case {
    bool confirm;
    int answer, calls;
    bool kept;
  };
  // The last case has no confirmation set: the function is not called, and its answer of 2 cannot
  // keep the window.
  for (const quit_case c : {quit_case{true, 2, 1, true}, quit_case{true, 1, 1, false}, quit_case{true, 0, 1, false},
                            quit_case{false, 2, 0, false}}) {
    Widget w = addWindow(300, 300, 200, 200, "quit", nullptr, nullptr);
    if (c.confirm) setConfirmDestroyWindow(w);
    const int index = w->window;
    quit_calls = 0;
    quit_argument_seen = nullptr;
    quit_answer = c.answer;
    gl_win_close(index);
    EXPECT_EQ(quit_calls, c.calls) << c.answer;
    if (c.calls) {
      EXPECT_EQ(quit_argument_seen, &tag);
    }
    const bool kept = gl_get_wid_demon(index) != nullptr;
    EXPECT_EQ(kept, c.kept) << c.answer;
    EXPECT_FALSE(gfx::input_closed());  // no dialog ran out of input
    if (kept) {
      w->flags &= static_cast<uint16_t>(~kFlagAskClose);
      send_message(w, kMsgDestroy);
    }
  }
  // Without the function the question is asked again.
  setQuitFunction(nullptr, nullptr);
  Widget w = addWindow(300, 300, 200, 200, "quit", nullptr, nullptr);
  setConfirmDestroyWindow(w);
  const int index = w->window;
  quit_calls = 0;
  script::start({[] { click_button("Yes/No: Do you want to exit? ", "Y"); }});
  gl_win_close(index);
  // After removal the old function must stay silent, and the Y click alone lets the window go.
  EXPECT_EQ(quit_calls, 0);
  EXPECT_EQ(gl_get_wid_demon(index), nullptr);
}

}  // namespace
}  // namespace widgettest
