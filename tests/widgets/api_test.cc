// The widget API: the graphics bracket, hooks and help, handle operations,
// control adders and windows.

#include "widget_test_support.h"

namespace widgettest {
namespace {

using Api = WidgetTest;

// One shared log for the hooks below, so a test can compare which ran, in what order and with
// which argument.
std::vector<std::string> hooks;
void box_in(void* w) { hooks.push_back(std::string("in ") + (w ? static_cast<const char*>(w) : "null")); }
void box_out(void* w) { hooks.push_back(std::string("out ") + (w ? static_cast<const char*>(w) : "null")); }
void b1_up(void* w) { hooks.push_back(std::string("up ") + (w ? static_cast<const char*>(w) : "null")); }
void show_help(void* id) { hooks.push_back(std::string("help ") + static_cast<const char*>(id)); }
void clear_help() { hooks.push_back("clear"); }
int ids_asked = 0;
void* help_id(const char* text) {
  ++ids_asked;
  // The text itself serves as the id, which is why show_help can print an id as a string.
  return const_cast<char*>(text);
}

TEST_F(Api, HooksGetTheHelpWordOrTheHelpId) {
  hooks.clear();
  setWidgetBoxInFunction(box_in);
  setWidgetBoxOutFunction(box_out);
  setWidgetB1UpFunction(b1_up);
  char word[] = "arg";
  Widget s = addSlider(window, 10, 10, 200, 20, 0, 0, 10, 5, nullptr, word);
  // Four messages, three entries: 43 gives "in", 44 gives "out", and 38 with 37 gives a single
  // "up".
  at(s, 43, s->box[0] + 5, s->box[1] + 5);
  at(s, 38, s->box[0] + 5, s->box[1] + 5);
  at(s, 37, s->box[0] + 5, s->box[1] + 5);
  at(s, 44, s->box[0] + 5, s->box[1] + 5);
  EXPECT_EQ(hooks, (std::vector<std::string>{"in arg", "up arg", "out arg"}));
  // A slider made by the class's own creator is wrapped too.
  slider* direct = create_slider(nullptr, 100, 20, 0, 0, 1, 0, 0, 0, nullptr, nullptr);
  // It was created without a help word, so the hook runs with null.
  add_demon(direct, window);
  hooks.clear();
  at(direct, 43, direct->box[0] + 3, direct->box[1] + 3);
  EXPECT_EQ(hooks, (std::vector<std::string>{"in null"}));
  // With help the help hooks run in place of the box hooks.
  setWidgetHelpIdFunction(help_id);
  setWidgetHelpDisplayFunction(show_help);
  setWidgetHelpClearFunction(clear_help);
  // Must come after the id hook is installed; without one, setHelpWidget does not mark the widget
  // as having help.
  setHelpWidget(s, "the slider");
  hooks.clear();
  at(s, 43, s->box[0] + 5, s->box[1] + 5);
  at(s, 44, s->box[0] + 5, s->box[1] + 5);
  EXPECT_EQ(hooks, (std::vector<std::string>{"help the slider", "clear"}));
  setWidgetHelpDisplayFunction(nullptr);
  hooks.clear();
  at(s, 43, s->box[0] + 5, s->box[1] + 5);
  // A widget with help does not fall back to the box hook when the display hook is missing:
  // nothing is logged.
  EXPECT_TRUE(hooks.empty());
}

TEST_F(Api, TheHelpSwitchDecidesTheHelpWord) {
  char word[] = "w";
  // The switch is read when the widget is made. At 0 the word is dropped, and at 255 the very same
  // pointer is kept.
  setHelp(0);
  EXPECT_EQ(addSlider(window, 0, 0, 50, 20, 0, 0, 1, 0, nullptr, word)->help_id, nullptr);
  setHelp(255);
  EXPECT_EQ(addSlider(window, 0, 0, 50, 20, 0, 0, 1, 0, nullptr, word)->help_id, word);
}

TEST_F(Api, ReusedHelpAsksOncePerText) {
  Widget a = addSubWindow(window, 0, 0, 10, 10), b = addSubWindow(window, 0, 0, 10, 10);
  setHelpWidget(a, "x");
  EXPECT_FALSE(a->flags & kFlagHasHelp);  // no hook yet
  setWidgetHelpIdFunction(help_id);
  ids_asked = 0;
  reuseHelpWidget(a, "same");
  reuseHelpWidget(b, "same");
  EXPECT_EQ(ids_asked, 1);
  EXPECT_EQ(a->help_id, b->help_id);
  setHelpWidget(a, "same");
  setHelpWidget(b, "same");
  // The two reuse calls asked once between them. setHelpWidget asks on every call, even for a text
  // already known, so two more make three.
  EXPECT_EQ(ids_asked, 3);
}

TEST_F(Api, PutGraphicsLeavesTheMatrixWhenTheViewportIsTheSame) {
  gl_set_win(window->window);
  // Set before widget_get_graphics, so this is the viewport that widget_put_graphics finds
  // unchanged.
  gl_put_viewport(0, 99, 0, 99);  // an application's view, not screen space
  widget_get_graphics();
  float changed[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  gl_load_matrix(changed);
  EXPECT_EQ(widget_put_graphics(), 0);
  float now[16];
  gl_get_matrix(now);
  // The 2 loaded inside the bracket is still there, so code that changes the matrix without
  // changing the viewport has to restore it itself.
  EXPECT_EQ(now[0], 2.0f);
}

TEST_F(Api, MouseButtonsBeyondThreeAnswerZeroButGiveThePosition) {
  gfx::inject_pointer(321, 123);
  // Start at values other than the injected ones, so the position must really have been written.
  int x = 0, y = 0;
  EXPECT_EQ(getMouseButton(4, &x, &y), 0);
  EXPECT_EQ(x, 321);
  EXPECT_EQ(y, 123);
}

TEST_F(Api, BatchModeDrawsNothing) {
  Widget b = widget_add_button(window, 20, 20, 80, 30, "b", 0, 0, nullptr, nullptr, nullptr, nullptr);
  // The pixels are copied out before batch mode begins and compared after both ways of drawing
  // have been tried.
  const std::vector<uint32_t> before = pixels(b->box);
  setQuibBatchMode();
  EXPECT_EQ(getQuibBatchMode(), 1);
  EXPECT_EQ(widget_draw(b), 0);
  drawWidget(b);
  EXPECT_EQ(pixels(b->box), before);
}

TEST_F(Api, ButtonsStartInTheirStateAndUpdateQuietly) {
  counter on;
  // Made in the on state, 255, with a callback for on and none for off. Creation alone must not
  // run it.
  Widget b = addButton(window, 20, 20, 80, 30, "t", 1, 255, counter::hit, nullptr, &on, nullptr);
  EXPECT_EQ(static_cast<toggleswitch*>(b)->state, 255);
  EXPECT_EQ(on.calls, 0);
  // Going to off and back makes the second value a real change to on. The update pair stays
  // silent, while the set pair calls once, for the step to on.
  int16_t off = 0, up = 255;
  updateWidgetValue(b, &off);
  updateWidgetValue(b, &up);
  EXPECT_EQ(on.calls, 0);
  setWidgetValue(b, &off);
  setWidgetValue(b, &up);
  EXPECT_EQ(on.calls, 1);
  // The callback runs inside the graphics bracket.
  EXPECT_TRUE(static_cast<toggleswitch*>(b)->on_list->receiver->flags & kFlagVisible);
}

std::vector<std::string> order;
void note_start(void*) { order.push_back("render"); }

TEST_F(Api, StartButtonsDropTheKeyboardFirst) {
  setMarlingroveButtonHack(1);
  // The two labels differ only in the case of the first letter, and that decides which button is
  // treated as a start button.
  Widget plain = addButton(window, 20, 20, 80, 30, "render", 0, 0, note_start, nullptr, nullptr, nullptr);
  Widget start = addButton(window, 20, 60, 80, 30, "Render", 0, 0, note_start, nullptr, nullptr, nullptr);
  auto* s = static_cast<toggleswitch*>(start);
  ASSERT_NE(s->on_list, nullptr);
  ASSERT_NE(s->on_list->next, nullptr);
  // The extra entry stands at the head of the list with the button as its argument, so it runs
  // ahead of note_start, the entry that follows it.
  EXPECT_EQ(s->on_list->argument, start);
  EXPECT_EQ(static_cast<toggleswitch*>(plain)->on_list->next, nullptr);
  edit_string_demon* f = add_edit_string_demon_menu(window, "f", "", 1, 20, 100, 200, 30, 255, nullptr, nullptr);
  // Gives the window a keyboard client, so there is something for the start button to drop.
  holdFocusStringWidget(f);
  EXPECT_EQ(window->keyboard_client, f);
  order.clear();
  at(start, 38, start->box[0] + 3, start->box[1] + 3);
  EXPECT_EQ(window->keyboard_client, nullptr);
  EXPECT_EQ(order, std::vector<std::string>{"render"});
}

int* state_seen = nullptr;
void see_state(void* p) { state_seen = static_cast<int*>(p); }

TEST_F(Api, OneOfStatesWithoutArgumentsGetTheCurrentIndex) {
  Widget o = addOneOf(window, 20, 20, 120, 30, "kind", nullptr);
  addOneOfState(o, "a", see_state, nullptr);
  addOneOfState(o, "b", see_state, nullptr);
  at(o, 38, o->box[0] + 3, o->box[1] + 3);
  // With no argument of its own, a state receives the address of the widget's current index. It
  // points into the widget, so it is good only while the widget lives; after one click it reads 1,
  // for "b".
  ASSERT_EQ(state_seen, &static_cast<one_of*>(o)->current);
  EXPECT_EQ(*state_seen, 1);
}

TEST_F(Api, TransparentLabelsDrawOnlyTheirText) {
  Widget l = addLabelWidget(window, "", 20, 20, 100, 30, 1, 1, 0, 1, nullptr);
  const std::vector<uint32_t> before = pixels(l->box);
  draw(l);
  // Highlighting is tried as well as drawing. With an empty text neither may touch a pixel.
  send_message(l, kMsgDemonHilite);
  EXPECT_EQ(pixels(l->box), before);
}

TEST_F(Api, SetBoxScalesKidsAndKeepsWindowTops) {
  Widget panel = addSubWindow(window, 0, 0, 100, 50);
  Widget kid = addSubWindow(panel, 3, 4, 15, 10);
  const int ox = window->box[0], oy = window->box[1];
  // Both sides double, from 100 by 50 to 200 by 100, so the kid's offset (3, 4) becomes (6, 8) and
  // its width 15 becomes 30. Boxes hold absolute positions, hence the subtraction of the panel's
  // corner.
  setBoxWidget(panel, 0, 0, 200, 100);
  EXPECT_EQ(kid->box[0] - panel->box[0], 6);
  EXPECT_EQ(kid->box[1] - panel->box[1], 8);
  EXPECT_EQ(kid->box[2], 30);
  EXPECT_EQ(panel->box[0], ox);
  // A panel of no width gives its kids no scale along x: they keep it.
  Widget flat = addSubWindow(window, 0, 0, 0, 50);
  Widget inside = addSubWindow(flat, 0, 0, 7, 10);
  inside->box[0] = static_cast<int16_t>(flat->box[0] + 2);
  // The height still has a scale, 100 / 50 = 2, so 10 becomes 20, while the width stays 7 because
  // 40 / 0 gives no scale.
  setBoxWidget(flat, 10, 0, 40, 100);
  EXPECT_EQ(inside->box[2], 7);
  EXPECT_EQ(inside->box[3], 20);
  (void)oy;
  iris_window_demon* w = create_iris_window_demon(nullptr, 50, 100, 200, 300, "w", nullptr, nullptr);
  // The top was at 100 + 300 = 400. At the new height of 200 the window must start at y = 200 to
  // keep it there.
  setBoxWidget(w, 0, 0, 200, 200);
  EXPECT_EQ(w->box[1], 200);
  EXPECT_EQ(w->box[3], 200);
}

TEST_F(Api, VisibilityAndInputReadBack) {
  Widget b = addButton(window, 20, 20, 80, 30, "v", 0, 0, nullptr, nullptr, nullptr, nullptr);
  setVisibilityWidget(b, 0);
  EXPECT_EQ(getVisibilityWidget(b), 0);
  setEnabledWidget(b, 0);
  EXPECT_EQ(getEnabledWidget(b), 0);
}

TEST_F(Api, EraseWidgetDrawsNothingForAStranger) {
  Widget panel = addSubWindow(window, 0, 0, 100, 50);
  Widget stranger = addSubWindow(nullptr, 0, 0, 10, 10);
  // Only the link upwards is set. The panel's list of kids stays empty, so a search from the
  // parent cannot find this widget.
  stranger->parent = panel;
  eraseWidget(stranger);  // not among the kids: no draw, no crash
  EXPECT_EQ(panel->first_kid, nullptr);
}

TEST_F(Api, PopWidgetRaisesOpenWindowsAndOpensClosedOnes) {
  Widget open = addWindow(200, 200, 100, 100, "open", nullptr, nullptr);
  Widget inside = addSubWindow(open, 10, 10, 20, 20);
  // Called on a kid, it climbs to the window that holds it and returns that window.
  EXPECT_EQ(popWidget(inside), open);
  EXPECT_EQ(open->popped, 0);
  Widget tool = addPushedWindow(300, 300, 100, 100, "tool", nullptr, nullptr);
  Widget field = addSubWindow(tool, 10, 10, 20, 20);
  popWidget(field);
  // A closed window has -1 here, so zero or more means that popping the field opened the tool
  // around it.
  EXPECT_GE(tool->window, 0);
  EXPECT_EQ(popWidget(nullptr), nullptr);
  EXPECT_EQ(pushWidget(nullptr), 0);
}

// The same panel made without and then with the icon folder (a bitmap once
// loaded stays for the test): its buttons answer either way, only their
// faces differ.
TEST_F(Api, YesNoTitlePanelsAnswerWithAndWithoutIcons) {
  struct face_case {
    std::string dir;
    bool icons;
    int y;
  };
  const face_case cases[] = {{std::string(ORVANE_TEST_ICON_DIR) + "/none", false, 30},
                             {ORVANE_TEST_ICON_DIR, true, 150}};
  struct faces {
    std::vector<uint32_t> title, yes, no;
  };
  std::vector<faces> seen;
  for (const face_case& c : cases) {
    // Set before the panel is made, because the buttons look for their icons while they are being
    // built.
    setenv("ICON_DIR", c.dir.c_str(), 1);
    // The buttons keep the addresses of these counters, which end with this pass of the loop, so
    // the clicks must be sent within it.
    counter yes, no;
    Widget p = addYesNoTitleSubWindow(window, 20, c.y, 300, "Keep it?", counter::hit, &yes, counter::hit, &no);
    EXPECT_EQ(p->box[0] - window->box[0], 20);
    EXPECT_EQ(p->box[1] - window->box[1], c.y);
    EXPECT_EQ(p->box[2], 300);
    EXPECT_EQ(p->box[3], 50);
    demon* title = nullptr;
    toggleswitch *n = nullptr, *y = nullptr;
    // Finds the kids by class and label, so the test does not depend on the order in which the
    // panel adds them.
    for (demon* k = p->first_kid; k; k = k->next_sibling) {
      if (k->cls != Toggleswitch_Class)
        title = k;
      else
        (static_cast<toggleswitch*>(k)->label[0] == 'N' ? n : y) = static_cast<toggleswitch*>(k);
    }
    ASSERT_NE(title, nullptr);
    ASSERT_NE(n, nullptr);
    ASSERT_NE(y, nullptr);
    struct place {
      const demon* d;
      int x, w;
    };
    // The parts fill the width of 300 with gaps of 5: the title ends at 205, yes runs from 210 to
    // 250 and no from 255 to 295.
    for (const place& e : {place{title, 5, 200}, place{n, 255, 40}, place{y, 210, 40}}) {
      EXPECT_EQ(e.d->box[0] - p->box[0], e.x);
      EXPECT_EQ(e.d->box[1] - p->box[1], 5);
      EXPECT_EQ(e.d->box[2], e.w);
      EXPECT_EQ(e.d->box[3], 40);
    }
    EXPECT_STREQ(n->label, "N");
    EXPECT_STREQ(y->label, "Y");
    // A button has a delegate only when its icon was found; otherwise it shows the plain letter.
    EXPECT_EQ(n->delegate != nullptr, c.icons);
    EXPECT_EQ(y->delegate != nullptr, c.icons);
    drawWidget(p);
    seen.push_back({pixels(title->box), pixels(y->box), pixels(n->box)});
    at(y, 38, y->box[0] + 20, y->box[1] + 20);
    at(y, 37, y->box[0] + 20, y->box[1] + 20);
    EXPECT_EQ(yes.calls, 1) << c.icons;
    EXPECT_EQ(no.calls, 0) << c.icons;
    at(n, 38, n->box[0] + 20, n->box[1] + 20);
    at(n, 37, n->box[0] + 20, n->box[1] + 20);
    // Still 1 after the click on no, so neither button sets off the other's callback.
    EXPECT_EQ(yes.calls, 1) << c.icons;
    EXPECT_EQ(no.calls, 1) << c.icons;
  }
  ASSERT_EQ(seen.size(), 2u);
  // The title has no icon and must look the same both times, which shows that the other
  // differences come from the icons.
  EXPECT_EQ(seen[0].title, seen[1].title);
  EXPECT_NE(seen[0].yes, seen[1].yes);
  EXPECT_NE(seen[0].no, seen[1].no);
  EXPECT_NE(seen[1].yes, seen[1].no);  // check and cross
}

int closed = 0;
void count_close(void*) { ++closed; }

TEST_F(Api, PopupToolDestroyDropsTheKeyboardThenCallsTheCloser) {
  Widget tool = addPushedWindow(300, 300, 300, 100, "tool", count_close, nullptr);
  popWidget(tool);
  edit_string_demon* f = add_edit_string_demon_menu(tool, "f", "", 1, 10, 10, 200, 30, 255, nullptr, nullptr);
  // Puts the tool into the state to be cleaned up: the field holds the keyboard.
  holdFocusStringWidget(f);
  // Reset after the window has been opened, so just the calls made by popupToolDestroy are
  // counted.
  closed = 0;
  popupToolDestroy(tool, nullptr, nullptr);
  auto* w = static_cast<iris_window_demon*>(tool);
  EXPECT_EQ(w->keyboard_client, nullptr);
  EXPECT_FALSE(f->hilited);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(w->window, -1);
}

TEST_F(Api, WindowColoursAndTitles) {
  Widget w = addSubWindow(window, 0, 0, 50, 50);
  const float colour[3] = {1.0f, 0.5f, 0.0f};
  setWindowColor(w, colour);
  uint32_t entry = 0;
  gl_get_color_map_entry(nullptr, gl_get_color_map_index(nullptr, w->color_block), &entry);
  int16_t r, g, b;
  gl_unpack_color(entry, &r, &g, &b);
  EXPECT_EQ(r, 255);
  // 0.5 * 255 = 127.5, and the fraction is cut off, not rounded.
  EXPECT_EQ(g, 127);
  EXPECT_EQ(b, 0);
  const std::string longer(100, 't');
  setWindowTitle(window, longer.c_str());
  // A title of 100 letters is cut to 63.
  EXPECT_EQ(std::string(getWindowTitle(window)).size(), 63u);
}

}  // namespace
}  // namespace widgettest
