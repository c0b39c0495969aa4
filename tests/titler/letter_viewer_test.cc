// The 3D letter viewer on the started editor, by direct calls (no control
// reaches it): the block faces the viewer with the cursor at the centre,
// spins 8.66 degrees a step with a button held at the right edge, letters
// outside their font's codes get no walls, and leaving the edit window
// resets the lighting once. Golden screens data/letter_viewer_*.png, remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_tests --gtest_filter='LetterViewer*'.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "letters/letter.h"
#include "letters/letter_fixtures.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_internal.h"
#include "scene/camera.h"
#include "startup_fixture.h"
#include "support/golden_files.h"
#include "support/temp_folder.h"
#include "text/text_block.h"
#include "titler/editor/edit_draw.h"
#include "titler/editor/edit_mouse.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/letter_viewer.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/view_window.h"

namespace {

using namespace orvane;
using startup_test::start_titler;

class LetterViewer : public testing::Test {
 protected:
  titler* t = nullptr;
  generic_demon* ed = nullptr;
  std::string dir;

  // Types two lines through the normal keystroke path before the viewer takes over, so there is a
  // real block to turn.
  void SetUp() override {
    ASSERT_EQ(start_titler(), 0);
    t = the_titler;
    ed = static_cast<generic_demon*>(t->event_demon);
    for (char c : std::string("3D\rview")) {
      event e = {};
      e.code = kMsgKeystroke;
      e.keystroke = c;
      titler_process_keystroke(t, &e);
    }
    // The viewer's state is shared between tests, so a button still marked as held from an earlier
    // one must go before the viewer is set.
    letter_viewer() = {};
    titler_set_3d_viewer(t);
    dir = orvane::support::make_temp_folder("orvane-viewer");
    ASSERT_FALSE(dir.empty());
  }
  // rmdir takes an empty folder only, so both images go first; removing one that was never written
  // does no harm.
  void TearDown() override {
    for (const char* f : {"/shot.png", "/diff.png"}) std::remove((dir + f).c_str());
    rmdir(dir.c_str());
  }

  // Turns fractions of the demon's box into whole pixels, so (0.5, 0.5) is the centre and fx = 1
  // the right edge.
  event at(double fx, double fy) const {
    const int16_t* box = ed->box;
    event e = {};
    e.x = static_cast<int16_t>(box[0] + box[2] * fx);
    e.y = static_cast<int16_t>(box[1] + box[3] * fy);
    return e;
  }
  // Calls the installed handler directly, so the entry must not be null; some handlers are taken
  // out while a button is held.
  int call(int word, event e) { return ed->procedures[word](ed, nullptr, &e, nullptr); }
  orientation pose() const {
    orientation o = {};
    send_message(&t->current_block->base.base.header, kMsgGetOrientation, nullptr, &o);
    return o;
  }
  void expect_screen(const std::string& name) {
    const std::string shot = dir + "/shot.png", golden = ORVANE_SOURCE_DIR "/tests/titler/data/" + name;
    // A failed snapshot leaves just this helper, and the calling test carries on.
    ASSERT_EQ(gfx::screen_snapshot(shot.c_str()), 255);
    EXPECT_TRUE(golden::file_matches(shot, golden, dir + "/diff.png"));
  }
};

// The angle does not depend on the lengths, but neither vector may be zero. Rounding can push the
// cosine of two nearly equal vectors just past 1, where acos gives NaN, hence the clamp.
double degrees_between(const vector& a, const vector& b) {
  const double c = vector_dot(&a, &b) / (vector_length(&a) * vector_length(&b));
  return std::acos(std::min(1.0, std::max(-1.0, c))) * 180 / 3.14159265358979323846;
}

void expect_near(const vector& v, const vector& w) {
  EXPECT_NEAR(v.x, w.x, 1e-5);
  EXPECT_NEAR(v.y, w.y, 1e-5);
  EXPECT_NEAR(v.z, w.z, 1e-5);
}

TEST_F(LetterViewer, TakesTheEventDemonAndGivesItBack) {
  EXPECT_EQ(ed->procedures[kGenLocMove], titler_text_follow_cursor);
  EXPECT_EQ(ed->procedures[kGenDraw], titler_3d_window_draw);
  EXPECT_EQ(ed->procedures[kGenB1Down], titler_glitz_b1_dn);
  EXPECT_EQ(ed->procedures[kGenB2Up], titler_glitz_b2_up);
  EXPECT_EQ(ed->procedures[kGenBoxOut], titler_glitz_boxout);
  EXPECT_EQ(t->edit_camera->type, 1);
  // Turns the block away first, so the pose checks at the end show that leaving the viewer really
  // puts it back.
  call(kGenLocMove, at(0.9, 0.2));
  titler_unset_3d_viewer(t);
  EXPECT_EQ(t->edit_camera->type, 0);
  EXPECT_EQ(ed->procedures[kGenDraw], titler_draw_edit_window);
  EXPECT_EQ(ed->procedures[kGenLocMove], nullptr);
  EXPECT_EQ(ed->procedures[kGenB1Down], nullptr);
  EXPECT_EQ(ed->procedures[kGenBoxIn], titler_set_agents_boxin);
  EXPECT_EQ(ed->procedures[kGenBoxOut], titler_box_out);
  expect_near(pose().forward, z_axis);
  expect_near(pose().up, y_axis);
}

TEST_F(LetterViewer, TheCursorAtTheCentreFacesTheBlockToTheViewer) {
  call(kGenLocMove, at(0.5, 0.5));
  expect_near(pose().forward, z_axis);
  expect_near(pose().up, y_axis);
  EXPECT_EQ(ed->cursor_pos[0], at(0.5, 0.5).x);
  expect_screen("letter_viewer_centre.png");
  // A held button does not spin it there.
  call(kGenB1Down, at(0.5, 0.5));
  // The turn per step grows with the cursor's distance from the centre, so here it is zero even
  // though the idle handler runs.
  call(kGenIdle, at(0.5, 0.5));
  expect_near(pose().forward, z_axis);
}

TEST_F(LetterViewer, TheCursorAwayFromTheCentreTurnsTheBlockTowardIt) {
  call(kGenLocMove, at(1.0, 0.5));
  // Direction (1, 0, 1/sqrt 3), normalised: 60 degrees from the z axis.
  EXPECT_NEAR(degrees_between(pose().forward, z_axis), 60, 1e-3);
  // The angle alone would also fit a turn to the left; the sign of x settles the side.
  EXPECT_GT(pose().forward.x, 0);
  expect_near(pose().up, y_axis);
}

TEST_F(LetterViewer, AButtonHeldAtTheRightEdgeSpinsByStepsOf8Point66Degrees) {
  const event edge = at(1.0, 0.5);
  call(kGenLocMove, at(0.5, 0.5));
  call(kGenB1Down, edge);
  EXPECT_EQ(letter_viewer().spin1, 255);
  // While a button is held the follow routine sits in the idle slot instead of the move slot, so
  // the block keeps spinning under a still pointer.
  EXPECT_EQ(ed->procedures[kGenIdle], titler_text_follow_cursor);
  EXPECT_EQ(ed->procedures[kGenLocMove], nullptr);
  vector before = pose().forward;
  for (int step = 0; step < 3; ++step) {
    call(kGenIdle, edge);
    // The step is ten degrees times the sideways part of the normalised direction: 1 / sqrt(4 / 3)
    // = 0.866 at the right edge, so 8.66.
    EXPECT_NEAR(degrees_between(before, pose().forward), 10 / std::sqrt(1 + 1.0 / 3), 1e-3);
    expect_near(pose().up, y_axis);
    before = pose().forward;
  }
  expect_screen("letter_viewer_spin.png");
  // With both held button 1 spins; releasing it leaves button 2, which
  // turns the up vector about the forward one.
  call(kGenB2Down, edge);
  call(kGenB1Up, edge);
  EXPECT_EQ(ed->procedures[kGenIdle], titler_text_follow_cursor);
  // Taken after button 1 is released, so the one idle step that follows is button 2's alone.
  const orientation held = pose();
  call(kGenIdle, edge);
  EXPECT_NEAR(degrees_between(held.up, pose().up), 8.660254, 1e-3);
  EXPECT_NEAR(degrees_between(held.forward, pose().forward), 0, 1e-2);
  call(kGenB2Up, edge);
  EXPECT_EQ(ed->procedures[kGenIdle], nullptr);
  // With no button left the follow routine returns to the move slot.
  EXPECT_EQ(ed->procedures[kGenLocMove], titler_text_follow_cursor);
}

// The view window's back buffer, short of its border strips (whatever
// lies outside the window's own pixels is read from the screen).
std::vector<uint8_t> window_pixels() {
  demon* w = titler_view_window();
  const int width = w->box[2] - 60, height = w->box[3] - 60;
  // Four bytes a pixel. The read below takes inclusive corners, hence width - 1 and height - 1 for
  // a buffer of width by height.
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
  gfx::readsource(gfx::SRC_BACK);
  gfx::lrectread(0, 0, width - 1, height - 1, px.data());
  return px;
}

int differing_pixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int n = 0;
  // Counts a pixel once however many of its bytes differ, and stops at the end of the shorter
  // buffer.
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) n += !std::equal(&a[i], &a[i] + 4, &b[i]);
  return n;
}

TEST_F(LetterViewer, LettersOutsideTheirFontsCodesGetNoWalls) {
  call(kGenLocMove, at(0.8, 0.7));
  letter* l = layout::block_first(t->current_block);
  ASSERT_NE(l, nullptr);
  camera* c = t->edit_camera;
  // The cleared view, then the walls alone drawn as the viewer draws them.
  auto walls_of = [&](letter* x) {
    gl_set_win(titler_view_window()->window);
    begin_camera_view(c, false);
    gl_set_the_planes(8);
    c->view.device->clear_viewport();
    // Taken inside the same camera view and after the clear, so whatever differs later was drawn
    // by the walls.
    const std::vector<uint8_t> cleared = window_pixels();
    matrix away;
    identity_matrix(away);
    // Moves the letter back along z by the focal length and 1000 more, in front of the camera.
    translate_matrix(away, 0, 0, -1000 - c->focal_length);
    c->view.device->mult_matrix(away);
    c->view.device->set_rgb_value(255, 255, 255);
    titler_draw_extruded_letter(t, x);
    end_camera_view(c);
    return differing_pixels(cleared, window_pixels());
  };
  // The built fonts hold every code: a font of 'A' to 'F' for the letter.
  text_attribute* narrow = testing_fixtures::make_attribute(50, testing_fixtures::make_font_object('A', 'F', 1000));
  void* own = l->base.attributes;
  // The letter belongs to the editor's block, so its own attributes and code are kept and put back
  // at the end.
  l->base.attributes = narrow;
  const uint8_t code = l->character_code;
  // Both ends of the font's range count as inside; the codes right next to them, '@' and 'G', are
  // tried below with the carriage return.
  for (int inside : {'A', 'F'}) {
    l->character_code = static_cast<uint8_t>(inside);
    EXPECT_GT(walls_of(l), 20) << inside;
  }
  // The casts to int give the list a single type, without which the loop would not compile.
  for (int outside : {int{'@'}, int{'G'}, 13}) {
    l->character_code = static_cast<uint8_t>(outside);
    EXPECT_EQ(walls_of(l), 0) << outside;
  }
  l->character_code = code;
  l->base.attributes = own;
}

TEST_F(LetterViewer, LeavingTheWindowResetsTheLightingOnce) {
  // A reference to the live lights, so the mark written here is what the reset overwrites.
  auto& lights = gfx::detail::C().lights;
  call(kGenLocMove, at(0.3, 0.3));
  lights[1].colour[2] = 0.5f;  // marks the definition
  call(kGenBoxIn, at(0.3, 0.3));
  EXPECT_EQ(ed->procedures[kGenBoxOut], titler_glitz_boxout);
  // Sent as a message because the first one clears the handler, and a direct call would then go
  // through null the second time.
  send_message(ed, kMsgBoxOut, nullptr, nullptr);
  EXPECT_EQ(ed->procedures[kGenBoxOut], nullptr);
  EXPECT_FLOAT_EQ(lights[1].colour[2], gfx::detail::light_def{}.colour[2]);
  lights[1].colour[2] = 0.5f;
  send_message(ed, kMsgBoxOut, nullptr, nullptr);
  // The mark survives the second message, so the reset did not run again.
  EXPECT_FLOAT_EQ(lights[1].colour[2], 0.5f);
}

}  // namespace
