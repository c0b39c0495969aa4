// The snapshot on the started program.
//
// The golden: tests/render_output/data/snapshot_orv.png, the snapshot
// image's pixels as R, G, B, A (720 x 486 view window, "Orv" typed in the
// default font and style: white fill, alpha the coverage over the black
// background). The title has no drop shadow, so no soft-shadow object: the
// soft-shadow renderer draws it in one plain render, as its placeholder
// does. Remake it with (one command line)
//   ORVANE_UPDATE_GOLDENS=1 ORVANE_DISPLAY=headless build/tests/render_output_tests
//     --gtest_filter='Snapshot.TheSnapshotOfACellEqualsItsGolden'
// and look at it before committing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/demon.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/window_demon.h"
#include "output_format/output_resolution.h"
#include "image/image.h"
#include "letters/services.h"
#include "render_output/render_preproc.h"
#include "render_output/snapshot_fixture.h"
#include "render_output/warp_image.h"
#include "scene/scanline_internal.h"
#include "titler/editor/titler.h"

namespace orvane::rendering {
namespace {

class Snapshot : public snapshot_test::ProgramTest {};

// The renderer's jitter reseeded first, as the soft-shadow renderer does at
// its start (its placeholder does not), so that a shot does not depend on
// what was rendered before it.
void snapshot(titler* t) {
  reset_kwprand();
  test_render_preproc(t, 0, 0);
}

TEST_F(Snapshot, MakesAWindowOfTheViewSizeWithTheImage) {
  int w = 0, h = 0;
  upref_get_view_window_res(&w, &h);
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  auto* god = static_cast<generic_demon*>(inq_demon_god());
  ASSERT_NE(god, nullptr);
  const method b1 = god->procedures[kGenB1Down], b3 = god->procedures[kGenB3Down],
               loc = god->procedures[kGenLocMove];
  snapshot(t_);
  demon* window = snapshot_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->box[0], 50);
  EXPECT_EQ(window->box[1], 50);
  EXPECT_EQ(window->box[2], w);
  EXPECT_EQ(window->box[3], h);
  EXPECT_STREQ(static_cast<iris_window_demon*>(window)->title, "Snapshot");
  EXPECT_EQ(window->parent, inq_demon_god());
  EXPECT_NE(window->popped, 0);
  EXPECT_EQ(window->flags & kFlagNeverClose, 0);
  EXPECT_EQ(static_cast<generic_demon*>(window)->procedures[kGenDraw], draw_iris_image_demon);
  ImageObject* image = snapshot_image();
  ASSERT_NE(image, nullptr);
  ImageBounds b{};
  getImageBounds(image, &b);
  EXPECT_EQ(b.width, w);
  EXPECT_EQ(b.height, h);
  // The root demon has its procedures back, the wait cursor is off again.
  EXPECT_EQ(god->procedures[kGenB1Down], b1);
  EXPECT_EQ(god->procedures[kGenB3Down], b3);
  EXPECT_EQ(god->procedures[kGenLocMove], loc);
  EXPECT_EQ(gl_inq_wait_count(), 0);
  // Some letter pixel is lit.
  int lit = 0;
  std::vector<uint8_t> line(static_cast<size_t>(w) * 4);
  for (int y = 0; y < h; ++y) {
    getRgbaLine(image, y, line.data(), lineSpan(w));
    for (int x = 0; x < w; ++x) lit += line[x * 4 + 3] > 128;
  }
  EXPECT_GT(lit, 100);
  // Closing the window destroys the image.
  send_message(window, kMsgDestroy);
  EXPECT_EQ(snapshot_window(), nullptr);
  EXPECT_EQ(snapshot_image(), nullptr);
}

TEST_F(Snapshot, TwoSnapshotsAtOneSizeShareTheWindowAnotherSizeMakesANewOne) {
  snapshot(t_);
  demon* first = snapshot_window();
  ASSERT_NE(first, nullptr);
  const int first_id = gl_get_iris_wid_demon(first);
  ASSERT_GE(first_id, 0);
  snapshot(t_);
  EXPECT_EQ(snapshot_window(), first);
  EXPECT_EQ(gl_get_iris_wid_demon(snapshot_window()), first_id);
  ASSERT_NE(snapshot_image(), nullptr);

  upref_set_output_res(360, 240);
  int w = 0, h = 0;
  upref_get_view_window_res(&w, &h);
  ASSERT_EQ(w, 360);
  ASSERT_EQ(h, 240);
  snapshot(t_);
  demon* second = snapshot_window();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->box[2], 360);
  EXPECT_EQ(second->box[3], 240);
  EXPECT_NE(gl_get_iris_wid_demon(second), first_id);
  // The old window is closed.
  EXPECT_EQ(gl_iris_to_gl_wid(first_id), -1);
  ImageBounds b{};
  getImageBounds(snapshot_image(), &b);
  EXPECT_EQ(b.width, 360);
  EXPECT_EQ(b.height, 240);
}

// The edit window's redraws during the snapshot (at its start, and any the
// Escape test dispatches) each start another, which must return at once.
titler* nested_titler = nullptr;
int nested_draws = 0;
bool nested_changed_window = false;
int nested_draw(object*, void*, void*, void*) {
  ++nested_draws;
  demon* before = snapshot_window();
  ImageObject* image = snapshot_image();
  test_render_preproc(nested_titler, 0, 0);
  nested_changed_window = nested_changed_window || snapshot_window() != before || snapshot_image() != image;
  return 0;
}

TEST_F(Snapshot, ASnapshotInsideARunningOneReturnsAtOnce) {
  auto* edit = static_cast<generic_demon*>(t_->event_demon);
  ASSERT_NE(edit, nullptr);
  const method draw = edit->procedures[kGenDraw];
  edit->procedures[kGenDraw] = nested_draw;
  nested_titler = t_;
  nested_draws = 0;
  nested_changed_window = false;
  snapshot(t_);
  edit->procedures[kGenDraw] = draw;
  EXPECT_GE(nested_draws, 1);
  EXPECT_FALSE(nested_changed_window);
  EXPECT_NE(snapshot_window(), nullptr);
  EXPECT_NE(snapshot_image(), nullptr);
}

TEST_F(Snapshot, TheSnapshotOfACellEqualsItsGolden) {
  snapshot(t_);
  ASSERT_NE(snapshot_image(), nullptr);
  snapshot_test::expect_image_golden(snapshot_image(), "snapshot_orv.png");
  // A second snapshot of the same state gives the same pixels.
  int w = 0, h = 0;
  const std::vector<uint8_t> first = snapshot_test::rgba_rows(snapshot_image(), &w, &h);
  snapshot(t_);
  EXPECT_EQ(snapshot_test::rgba_rows(snapshot_image(), &w, &h), first);
}

}  // namespace
}  // namespace orvane::rendering
