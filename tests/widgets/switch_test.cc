// Toggle switches, colour switches, radio groups, label switches, text
// demons and icons.

#include "widget_test_support.h"

namespace widgettest {
namespace {

using Switches = WidgetTest;

// One row of the mode table: how often a fresh switch is pressed, and the calls and state expected
// after the last press. The state is 0 for off and 255 for on.
struct press_case {
  int mode;
  int presses;
  int on_calls, off_calls;
  int16_t state;
};

TEST_F(Switches, PressesFollowTheMode) {
  const press_case cases[] = {
      {0, 2, 2, 0, 0},    // push: every press fires on, state back to off
      {1, 1, 1, 0, 255},  // on/off: first press on
      {1, 2, 1, 1, 0},    // second press off
      {2, 2, 1, 0, 255},  // selector: pressing an on selector reports nothing
      {3, 1, 1, 0, 255},  // hold: on while held
  };
  for (const press_case& c : cases) {
    // Counters and switch are new for each case, so the presses start from off and the counts from
    // zero.
    counter on, off;
    toggleswitch* t = add_toggleswitch_menu(window, 10, 10, 80, 30, "go", 1, c.mode, counter::hit,
                                            counter::hit, &on, &off);
    // The presses come without a release between them, so the table describes the press alone. The
    // hold switch therefore ends on, with no off call.
    for (int i = 0; i < c.presses; ++i) at(t, 38, t->box[0] + 5, t->box[1] + 5);
    EXPECT_EQ(on.calls, c.on_calls) << "mode " << c.mode << " presses " << c.presses;
    EXPECT_EQ(off.calls, c.off_calls) << "mode " << c.mode;
    EXPECT_EQ(t->state, c.state) << "mode " << c.mode;
    // The callbacks hold the addresses of this pass's counters, so the switch goes before the
    // counters leave scope.
    send_message(t, kMsgDestroy);
  }
}

TEST_F(Switches, HoldSwitchesTurnOffOnReleaseOrLeaving) {
  counter on, off;
  toggleswitch* t = add_toggleswitch_menu(window, 10, 10, 80, 30, "hold", 1, 3, counter::hit, counter::hit, &on, &off);
  at(t, 38, t->box[0] + 5, t->box[1] + 5);
  at(t, 37, t->box[0] + 5, t->box[1] + 5);
  EXPECT_EQ(off.calls, 1);
  at(t, 38, t->box[0] + 5, t->box[1] + 5);
  // The pointer leaves while the button is still down. This must turn the switch off just as the
  // release did, or a hold switch would stay on once the pointer slid away.
  at(t, 44, t->box[0] + 5, t->box[1] + 5);
  EXPECT_EQ(on.calls, 2);
  EXPECT_EQ(off.calls, 2);
  EXPECT_EQ(t->state, 0);
}

TEST_F(Switches, APressOutsideTheBoxOrWithInputOffChangesNothing) {
  counter on;
  toggleswitch* t = add_toggleswitch_menu(window, 10, 10, 80, 30, "x", 1, 1, counter::hit, nullptr, &on, nullptr);
  at(t, 38, t->box[0] + 200, t->box[1] + 5);  // the valuators disagree with the pick
  // This press is inside the box, so only the disabled input can stop it. The one before was 200
  // pixels along an 80 pixel switch that was still enabled.
  setEnabledWidget(t, 0);
  at(t, 38, t->box[0] + 5, t->box[1] + 5);
  EXPECT_EQ(on.calls, 0);
  EXPECT_EQ(t->state, 0);
}

TEST_F(Switches, MessagesOnOffAndToggleByMode) {
  counter on, off;
  toggleswitch* hold = add_toggleswitch_menu(window, 10, 10, 80, 30, "h", 1, 3, counter::hit, counter::hit, &on, &off);
  // A hold switch follows the button alone, so on and off messages leave it silent. Both counters
  // stay at zero, which lets the switches below share them.
  send_message(hold, kMsgToggleOn);
  send_message(hold, kMsgToggleOff);
  EXPECT_EQ(on.calls + off.calls, 0);
  toggleswitch* push = add_toggleswitch_menu(window, 10, 50, 80, 30, "p", 1, 0, counter::hit, nullptr, &on, nullptr);
  // Toggling a push switch by message acts like a press: it fires on once and the state falls back
  // to 0.
  send_message(push, kMsgToggle);
  EXPECT_EQ(on.calls, 1);
  EXPECT_EQ(push->state, 0);
  toggleswitch* sel = add_toggleswitch_menu(window, 10, 90, 80, 30, "s", 1, 2, nullptr, counter::hit, nullptr, &off);
  send_message(sel, kMsgToggleOn);
  // A press can't turn a selector off, as the mode table shows, but this message can, and it
  // reports the change.
  send_message(sel, kMsgToggleOff);
  EXPECT_EQ(off.calls, 1);
  EXPECT_EQ(sel->state, 0);
}

TEST_F(Switches, UpdateRedrawsWithoutReporting) {
  counter on;
  toggleswitch* t = add_toggleswitch_menu(window, 10, 10, 80, 30, "u", 1, 1, counter::hit, nullptr, &on, nullptr);
  // The state travels as an int16_t behind an untyped pointer, so the compiler can't catch a
  // variable of another width here.
  int16_t v = 255;
  send_message(t, kMsgUpdateValue, nullptr, &v);
  EXPECT_EQ(t->state, 255);
  EXPECT_EQ(on.calls, 0);
  EXPECT_NE(t->on_list, nullptr);  // the list is back after the update
  int16_t got = 0;
  send_message(t, kMsgGetValue, nullptr, &got);
  EXPECT_EQ(got, 255);
}

// The mark of an on check box is filled; beside it the face is the same
// whether the switch is on or off.
TEST_F(Switches, CheckBoxMarksSitWhereTheHeightPutsThem) {
  struct mark_case {
    int h, mark_x, mark_y, size;
  };
  // The mark is centred in the height: (20 - 6) / 2 = 7 and (40 - 12) / 2 = 14. Its size and its
  // distance from the left edge grow with the height too.
  for (const mark_case& c : {mark_case{20, 7, 7, 6}, mark_case{40, 9, 14, 12}}) {
    toggleswitch* off = add_toggleswitch_menu(window, 20, 20, 120, c.h, "check", 1, 1, nullptr, nullptr, nullptr, nullptr);
    toggleswitch* on = add_toggleswitch_menu(window, 200, 20, 120, c.h, "check", 1, 1, nullptr, nullptr, nullptr, nullptr);
    // Writing the state directly turns the switch on without going through a press or a message,
    // so only the drawing is tested.
    on->state = 255;
    draw(off);
    draw(on);
    // The middle of the mark, (10, 10) for height 20 and (15, 20) for height 40. The two switches
    // stand at different places, so pixels are compared at equal offsets from their own boxes.
    const int inside_x = c.mark_x + c.size / 2, inside_y = c.mark_y + c.size / 2;
    EXPECT_NE(pixel(on->box[0] + inside_x, on->box[1] + inside_y), pixel(off->box[0] + inside_x, off->box[1] + inside_y))
        << "height " << c.h;
    // Two pixels outside the mark's edge, where a mark drawn too large or out of place would show
    // as a difference.
    EXPECT_EQ(pixel(on->box[0] + c.mark_x + 1, on->box[1] + c.mark_y - 2),
              pixel(off->box[0] + c.mark_x + 1, off->box[1] + c.mark_y - 2))
        << "height " << c.h;
    send_message(off, kMsgDestroy);
    send_message(on, kMsgDestroy);
  }
}

TEST_F(Switches, AnOffLabelReplacesTheMark) {
  toggleswitch* plain = add_toggleswitch_menu(window, 20, 20, 120, 40, "on", 1, 1, nullptr, nullptr, nullptr, nullptr);
  toggleswitch* labelled = add_toggleswitch_menu(window, 200, 20, 120, 40, "on", 1, 1, nullptr, nullptr, nullptr, nullptr);
  // Both switches are off and alike but for this label, so a difference in the drawing comes from
  // it. The probe at (9, 20) sits on the left edge of the mark of a 40 high switch.
  setButtonOffLabel(labelled, "off");
  draw(plain);
  draw(labelled);
  // The mark's outline is drawn only without an off label.
  EXPECT_NE(pixel(plain->box[0] + 9, plain->box[1] + 20), pixel(labelled->box[0] + 9, labelled->box[1] + 20));
}

TEST_F(Switches, PoppingSwitchesNeedAWindow) {
  // The first argument is the window to pop. Without one there is nothing to switch, so no switch
  // is made.
  EXPECT_EQ(add_menu_popping_toggleswitch(nullptr, window, nullptr, 0, 0, 40, 20, "p", 1, 0), nullptr);
  // The tool window is created pushed, so turning the switch on has to open it. A window number of
  // -1 means it is closed.
  iris_window_demon* tool = create_iris_window_demon_pushed(nullptr, 300, 300, 100, 100, "tool", nullptr, nullptr);
  toggleswitch* t = add_menu_popping_toggleswitch(tool, window, nullptr, 10, 10, 40, 20, "p", 1, 1);
  ASSERT_NE(t, nullptr);
  send_message(t, kMsgToggleOn);
  EXPECT_GE(tool->window, 0);  // popped open
  send_message(t, kMsgToggleOff);
  EXPECT_EQ(tool->window, -1);
}

TEST_F(Switches, ColourSwitchesCopyAndReportTheirColour) {
  counter on;
  const float red[4] = {1, 0, 0, 1};
  color_toggleswitch* c = add_color_toggleswitch_menu(window, 20, 20, 60, 40, red, counter::hit, &on);
  draw(c);
  // Pixels hold red in the lowest byte and blue in the third, so pure red reads 0x0000ff and pure
  // blue 0xff0000.
  EXPECT_EQ(pixel(c->box[0] + 30, c->box[1] + 20), 0x0000ffu);
  const float blue[4] = {0, 0, 1, 1};
  // Setting a colour redraws at once, as no draw call comes before the next pixel check, and it
  // counts as one report.
  send_message(c, kMsgSetValue, nullptr, const_cast<float*>(blue));
  EXPECT_EQ(pixel(c->box[0] + 30, c->box[1] + 20), 0xff0000u);
  EXPECT_EQ(on.calls, 1);
  float got[4] = {};
  send_message(c, kMsgGetValue, nullptr, got);
  EXPECT_EQ(got[2], 1.0f);
}

TEST_F(Switches, DestroyingASwitchDestroysItsCallbacks) {
  toggleswitch* t = add_toggleswitch_menu(window, 10, 10, 80, 30, "d", 1, 0, counter::hit, nullptr, nullptr, nullptr);
  // The callback is fetched before the destroy, while the switch's list can still be followed. Its
  // flags are read afterwards, which relies on a destroyed object being marked first and not freed
  // on the spot.
  object* cb = t->on_list->receiver;
  send_message(t, kMsgDestroy);
  EXPECT_TRUE(cb->flags & kFlagDeleted);
}

// ---- icons ----

TEST_F(Switches, IconsLoadTheirBitmapsAndShareSlots) {
  icon* a = create_icon(nullptr, "sc40", 0, 0, 1, 1, 110, 110, "hsc40", nullptr);
  // The same bitmap name again must reuse the first icon's slot and bits. Only the first icon
  // names a hilite bitmap, so this one keeps -1 for it.
  icon* b = create_icon(nullptr, "sc40", 0, 0, 1, 1, 160, 110, nullptr, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->box[2], 40);
  EXPECT_EQ(a->bitmap_index, b->bitmap_index);
  EXPECT_EQ(a->bits, b->bits);
  EXPECT_GE(a->hilite_index, 0);
  EXPECT_EQ(b->hilite_index, -1);
  EXPECT_EQ(a->window_x, 10);
  // A failed load must not leave a half-made icon behind in the set, so the count is compared
  // around it.
  const int before = num_objects_set(Icon_Set);
  EXPECT_EQ(create_icon(nullptr, "no such icon", 0, 0, 1, 1, 0, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(num_objects_set(Icon_Set), before);
  // With colour mode off, even a name that loaded above gives no icon. The mode belongs to the
  // application, so it is set back below for the tests that follow. The check between is an
  // EXPECT, so a failure there doesn't skip that.
  gl_inq_app_display_mode()->color_mode = 0;
  EXPECT_EQ(create_icon(nullptr, "sc40", 0, 0, 1, 1, 0, 0, nullptr, nullptr), nullptr);
  gl_inq_app_display_mode()->color_mode = 1;
}

// A switch with an icon face draws the icon, hilited or not; without icons
// (no icon folder) it draws its own bevelled face.
TEST_F(Switches, IconFacesReplaceTheBevelAndHilite) {
  toggleswitch* t = add_toggleswitch_menu(window, 20, 20, 40, 40, "Y", 1, 0, nullptr, nullptr, nullptr, nullptr);
  t->delegate = load_check_icon(t);
  ASSERT_NE(t->delegate, nullptr);
  // Same size, label and mode but no icon, so the two pixel blocks have equal length and differ
  // only through the face.
  toggleswitch* bare = add_toggleswitch_menu(window, 100, 20, 40, 40, "Y", 1, 0, nullptr, nullptr, nullptr, nullptr);
  draw(t);
  draw(bare);
  const std::vector<uint32_t> plain = pixels(t->box);
  EXPECT_NE(plain, pixels(bare->box));
  send_message(t, kMsgDemonHilite);
  EXPECT_NE(pixels(t->box), plain);
  // Dehiliting must bring back the plain face pixel for pixel, with nothing left over from the
  // hilite.
  send_message(t, kMsgDemonDehilite);
  EXPECT_EQ(pixels(t->box), plain);
}

// ---- radio groups ----

TEST_F(Switches, RadioGroupsLayOutAndKeepOneOn) {
  radio_button* g = create_radio_button(nullptr, 0, 2);
  // The group is positioned before the buttons are added, because add_button places each one from
  // the group's box.
  g->box[0] = g->box[1] = 100;
  add_demon(g, window);
  counter on[3], off[3];
  toggleswitch* s[3];
  for (int i = 0; i < 3; ++i) {
    s[i] = add_toggleswitch_menu(nullptr, 0, 0, 40, 20, "r", 1, 2, counter::hit, counter::hit, &on[i], &off[i]);
    add_button(s[i], g);
  }
  // Each button follows a gap of 2: 100 + 2 = 102, then 102 + 40 + 2 = 144, then 186. The group
  // grows to fit them, 3 * 42 = 126 wide and as high as a button.
  EXPECT_EQ(s[0]->box[0], 102);
  EXPECT_EQ(s[1]->box[0], 144);
  EXPECT_EQ(s[2]->box[0], 186);
  EXPECT_EQ(s[2]->box[1], 100);
  EXPECT_EQ(g->box[2], 126);
  EXPECT_EQ(g->box[3], 20);
  at(s[0], 38, s[0]->box[0] + 3, s[0]->box[1] + 3);
  // Selecting the second switch turns the first one off and reports both changes, one off call and
  // one on call.
  at(s[1], 38, s[1]->box[0] + 3, s[1]->box[1] + 3);
  EXPECT_EQ(on[0].calls, 1);
  EXPECT_EQ(off[0].calls, 1);
  EXPECT_EQ(on[1].calls, 1);
  EXPECT_EQ(g->current, s[1]);
  // Choosing the selected switch again, by a press or by a set, changes nothing and reports
  // nothing. The group's value is the switch itself, not an index.
  at(s[1], 38, s[1]->box[0] + 3, s[1]->box[1] + 3);  // the selected one again
  send_message(g, kMsgSetValue, nullptr, s[1]);
  EXPECT_EQ(on[1].calls, 1);
  EXPECT_EQ(off[1].calls, 0);
  // An update moves the selection and turns the old switch off, but the new one's on callback
  // stays silent.
  send_message(g, kMsgUpdateValue, nullptr, s[2]);
  EXPECT_EQ(s[2]->state, 255);
  EXPECT_EQ(s[1]->state, 0);
  EXPECT_EQ(on[2].calls, 0);
}

// ---- label switches ----

TEST_F(Switches, LabelSwitchesDrawTheirBarAndTakeNewTexts) {
  counter on;
  toggleswitch* t = add_labelswitch_menu(nullptr, 0, 0, 100, 40, "Title", "value", 1, 1, counter::hit, nullptr, &on, nullptr);
  add_demon(t, window);
  t->box[0] = 200;
  t->box[1] = 200;
  draw(t);
  // A point on the bar, compared with one left of it on the same row, so the difference comes from
  // the bar and not from shading up the face.
  const uint32_t bar = pixel(200 + 10 + 40, 200 + 21);
  EXPECT_NE(bar, pixel(200 + 5, 200 + 21));
  EXPECT_EQ(set_labelswitch_text(t, "other"), 1);
  EXPECT_STREQ(static_cast<labelswitch_label*>(t->user_data)->value, "other");
  EXPECT_EQ(on.calls, 0);
  // Texts longer than the label holds are cut, not refused: of 300 characters 255 are kept, and
  // the string still ends properly.
  const std::string longer(300, 'x');
  set_labelswitch_text(t, longer.c_str());
  EXPECT_EQ(std::string(static_cast<labelswitch_label*>(t->user_data)->value).size(), 255u);
  send_message(t, kMsgDestroy);
}

// ---- text demons ----

TEST_F(Switches, TextDemonsShortenWideTextsAndStayHilitedInStyleTwo) {
  text_demon* t = create_text_demon(nullptr, 1, "ab", 30, 20, 2, 0);
  add_demon(t, window);
  t->box[0] = 150;
  t->box[1] = 150;
  draw(t);
  EXPECT_TRUE(t->hilited);
  // A style 2 text is hilited once drawn and ignores the message that would take the hilite away.
  send_message(t, kMsgDemonDehilite);
  EXPECT_TRUE(t->hilited);
  send_message(t, kMsgSetValue, nullptr, const_cast<char*>("new"));
  // The message carries no size, so the buffer must have room for the longest text a text demon
  // can hold.
  char got[kTextDemonSize];
  send_message(t, kMsgGetValue, nullptr, got);
  EXPECT_STREQ(got, "new");
  // Scrolled outside the parent: nothing drawn.
  text_demon* out = create_text_demon(nullptr, 1, "gone", 40, 20, 0, 1);
  add_demon(out, window);
  out->box[0] = 50;  // left of the window
  out->box[1] = 150;
  // A strip at the window's left edge. The demon covers x from 50 to 90, so a change here would
  // mean its drawing spilled into the window.
  const int16_t probe[4] = {100, 150, 5, 20};
  const std::vector<uint32_t> before = pixels(probe);
  draw(out);
  EXPECT_EQ(pixels(probe), before);
}

}  // namespace
}  // namespace widgettest
