// Every dialog the control window and its panels open lies whole on the
// screen and holds all its controls inside its window, on the large screen
// and on a small one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/demon_names.h"
#include "core/generic_demon.h"
#include "keyframer/panel.h"
#include "platform/screen/screen.h"
#include "titler/editor/titler.h"
#include "titler/startup_fixture.h"
#include "widgets/classes/widgets.h"

namespace orvane {
namespace {

struct dialog {
  const char* name;         // the window's object name
  void (*open)();           // null: popped by kMsgPop
};

const dialog kDialogs[] = {
    {"Time dialog window", nullptr},
    {"Target dialog window", nullptr},
    {"Background dialog window", nullptr},
    {"Lights dialog window", nullptr},
    {"export window", nullptr},
    {"grids window", nullptr},
    {"preferences", nullptr},
    {"Video Setup dialog window", nullptr},
    {"fill attribute editor", nullptr},
    {"outline attribute editor", nullptr},
    {"dropshadow attribute editor", nullptr},
    {"font load window", nullptr},
    {"ascii load window", nullptr},
    {"ascii save window", nullptr},
    {"database load window", nullptr},
    {"database save window", nullptr},
    {"keyframe edit window", keyframing::button_pop_keyframe_edit_menu},
    {"numeric control window", keyframing::button_pop_numeric_control_menu},
    {"motion control window", keyframing::button_pop_motion_control_menu},
};

std::string describe(const demon* d) {
  char text[160];
  std::snprintf(text, sizeof text, "(%d, %d) %d x %d", d->box[0], d->box[1], d->box[2], d->box[3]);
  return text;
}

// Descendants whose box leaves the window's.
void outside(const demon* window, const demon* d, std::vector<std::string>* out) {
  for (const demon* k = d->first_kid; k; k = k->next_sibling) {
    const bool in = k->box[0] >= window->box[0] && k->box[1] >= window->box[1] &&
                    k->box[0] + k->box[2] <= window->box[0] + window->box[2] &&
                    k->box[1] + k->box[3] <= window->box[1] + window->box[3];
    if (!in) out->push_back(describe(k));
    outside(window, k, out);
  }
}

class DialogsFit : public testing::TestWithParam<startup_test::screen> {};

TEST_P(DialogsFit, EveryDialogLiesWholeOnTheScreenWithItsControlsInside) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "no built fonts";
  const startup_test::screen s = GetParam();
  ASSERT_EQ(startup_test::start_titler(s), 0);
  // Windows open (headless): a window is kept on the screen as it opens.
  for (const dialog& d : kDialogs) {
    SCOPED_TRACE(d.name);
    if (d.open) d.open();
    auto* w = static_cast<demon*>(get_named_object(d.name));
    ASSERT_NE(w, nullptr);
    if (!d.open) send_message(w, kMsgPop, inq_demon_god());
    EXPECT_NE(w->popped, 0);
    EXPECT_GE(w->box[0], 0) << describe(w);
    EXPECT_GE(w->box[1], 0) << describe(w);
    EXPECT_LE(w->box[0] + w->box[2], s.width) << describe(w);
    EXPECT_LE(w->box[1] + w->box[3] + ::screen::title_height, s.height) << describe(w) << " and its title bar";
    std::vector<std::string> cut;
    outside(w, w, &cut);
    for (const std::string& c : cut) ADD_FAILURE() << "cut at the window's edge: " << c << " in " << describe(w);
    send_message(w, kMsgPush);
    EXPECT_EQ(w->popped, 0);
  }
}

bool shown_in(const demon* parent, const demon* d) {
  for (const demon* k = parent->first_kid; k; k = k->next_sibling)
    if (k == d) return true;
  return false;
}

// The dialog windows the control window's panels hide under it hold its
// window until they are shown: shown, each has a window of its own, and
// every way out (N, Escape, Return, y, the close box; Y where it hides)
// takes that window away and leaves the control window, its window entry
// and the event-filter stack as they were.
TEST_P(DialogsFit, EveryDialogWindowOpensItsOwnWindowAndEveryWayOutLeavesNothing) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "no built fonts";
  ASSERT_EQ(startup_test::start_titler(GetParam()), 0);
  // Not in batch mode: batch runs open no windows.
  auto* control = static_cast<demon*>(get_named_object("control window"));
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(gl_get_wid_demon(control->window), control);
  demon* god = inq_demon_god();
  void* const filters = god->user_data;
  enum way { yes_key, no_key, escape_key, return_key, close_box };
  const struct {
    const char* name;
    bool yes_hides;
  } windows[] = {{"Time dialog window", true}, {"Target dialog window", true}, {"Background dialog window", false},
                 {"Lights dialog window", true}, {"Video Setup dialog window", true}};
  for (const auto& d : windows) {
    auto* w = static_cast<iris_window_demon*>(get_named_object(d.name));
    ASSERT_NE(w, nullptr) << d.name;
    for (way how : {yes_key, no_key, escape_key, return_key, close_box}) {
      SCOPED_TRACE(std::string(d.name) + " way " + std::to_string(how));
      send_message(w, kMsgPop, god);
      ASSERT_NE(w->popped, 0);
      ASSERT_GE(w->window, 0);
      EXPECT_NE(w->window, control->window) << "drawn inside the control window";
      EXPECT_EQ(gl_get_wid_demon(w->window), w);
      EXPECT_TRUE(shown_in(god, w));
      const int own = w->window;
      event key{};
      key.code = kMsgKeystroke;
      key.keystroke = how == yes_key ? 'y' : how == no_key ? 'n' : how == escape_key ? 27 : 13;
      if (how == close_box)
        gl_win_close(own);
      else
        send_message(w, kMsgKeystroke, nullptr, &key);
      const bool stays = (how == yes_key || how == return_key) && !d.yes_hides;
      EXPECT_EQ(w->popped != 0, stays);
      EXPECT_EQ(shown_in(god, w), stays);
      if (stays) send_message(w, kMsgPush, god);
      EXPECT_EQ(gl_get_wid_demon(own), nullptr) << "its window stays open";
      EXPECT_EQ(gl_get_wid_demon(control->window), control) << "the control window lost its window";
      EXPECT_NE(control->popped, 0);
      EXPECT_EQ(god->user_data, filters) << "a filter stays on the stack";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, DialogsFit,
                         testing::Values(startup_test::screen{1280, 1024}, startup_test::screen{1152, 900},
                                         startup_test::screen{640, 512}),
                         [](const auto& info) { return std::to_string(info.param.width) + "wide"; });

}  // namespace
}  // namespace orvane
