// Render preprocessing on the started program: blocks into the bag, hidden
// ones as visible ones and hidden again, an escape stopping the walk, the
// letters back after a pass, and the background image the letters see.
#include "render_output/render_preproc.h"

#include <gtest/gtest.h>

#include "geometry/mesher.h"
#include "letters/letter_pass_services.h"
#include "titler/editor/render_panel_services.h"
#include "letters/services.h"
#include "image/disk_machine.h"
#include "keyframer/program_support.h"
#include "scene/render_bag.h"
#include "titler/editor/current_block.h"
#include "letters/letter.h"
#include "text/text_block.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/sketch_mode.h"
#include "titler/editor/titler.h"
#include "titler/tools/background.h"

namespace orvane::rendering {
namespace {

class RenderPreproc : public testing::Test {
 protected:
  void SetUp() override {
    render_preproc_forget();
    ASSERT_EQ(start_typed_in_moves("Ab"), 0);
    t_ = the_titler;
  }
  void TearDown() override {
    render_preproc_forget();
  }
  static int bag_count() {
    int n = 0;
    r_get_object_bag(&n);
    return n;
  }
  titler* t_ = nullptr;
};

// The operator escapes as the first letter is done: the blocks poll the
// flag after every letter.
int escape_after_a_letter() {
  set_render_escape();
  return 1;
}

TEST_F(RenderPreproc, HiddenBlocksRenderAndStayHiddenAndAnEscapeStopsTheWalk) {
  object* b = t_->block_set->live;
  ASSERT_NE(b, nullptr);
  b->flags &= static_cast<uint16_t>(~kFlagVisible);
  init_render_preproc();
  set_render_escape();
  render_preproc(t_);
  EXPECT_EQ(inq_render_escape(), 0);  // cleared first
  const int one_block = bag_count();
  EXPECT_GT(one_block, 0);
  EXPECT_EQ(b->flags & kFlagVisible, 0);
  titler_terminate_render_preproc(t_);
  EXPECT_EQ(bag_count(), 0);

  // A second block; an escape while the first one in the walk meshes
  // leaves the second unmeshed, and the hidden one hidden.
  titler_new_column(t_);
  for (char c : std::string("Cd")) {
    event e = {};
    e.code = kMsgKeystroke;
    e.keystroke = c;
    titler_process_keystroke(t_, &e);
  }
  object* first = t_->block_set->live;
  ASSERT_NE(first->next, nullptr);
  first->flags &= static_cast<uint16_t>(~kFlagVisible);
  init_render_preproc();
  render_preproc(t_);
  const int both = bag_count();
  titler_terminate_render_preproc(t_);
  EXPECT_GT(both, one_block);
  letter_pass_services escaping = {};
  escaping.inq_render_escape = escape_after_a_letter;
  const letter_pass_services kept = install_letter_pass_services(escaping);
  init_render_preproc();
  render_preproc(t_);
  install_letter_pass_services(kept);
  EXPECT_EQ(inq_render_escape(), 1);
  EXPECT_LT(bag_count(), both);
  EXPECT_EQ(first->flags & kFlagVisible, 0);
  titler_terminate_render_preproc(t_);
}

TEST_F(RenderPreproc, ATitleWithoutBlocksOnlyClearsTheEscapeAndSketchModeIsToggledBackOnce) {
  titler empty = *t_;
  empty.block_set = create_set(sizeof(text_block), 1, 1, Text_Block_Class);
  empty.letter_set = create_set(sizeof(letter), 1, 1, Letter_Class);
  init_render_preproc();
  set_render_escape();
  render_preproc(&empty);
  EXPECT_EQ(inq_render_escape(), 0);
  EXPECT_EQ(bag_count(), 0);
  delete_set(empty.block_set);
  delete_set(empty.letter_set);
  // A pass ending in sketch mode leaves it.
  titler_toggle_sketch_mode(t_);
  ASSERT_NE(t_->sketch_mode, 0);
  init_render_preproc();
  render_preproc(t_);
  titler_terminate_render_preproc(t_);
  EXPECT_EQ(t_->sketch_mode, 0);
}

TEST_F(RenderPreproc, TheBackgroundImageIsTheViewCopyOnlyWhileItsChannelIsInstalled) {
  ImageObject* image = titler_background_image();
  ASSERT_NE(image, nullptr);
  set_bg_channel(nullptr);
  EXPECT_EQ(get_bg_image(), image);
  ImageObject* copy = titler_view_background_image();
  if (copy) {
    rendering::set_bg_channel(getImageChannel(copy, 1));
    EXPECT_EQ(get_bg_image(), copy);
  }
  const float gain = 2.5f;
  titler_set_soft_shadow(7, &gain);
  EXPECT_EQ(titler_get_soft_shadow_size(), 7);
  EXPECT_EQ(titler_get_soft_shadow_intensity(), 2.5f);
  titler_set_soft_shadow(4, nullptr);
  EXPECT_EQ(titler_get_soft_shadow_size(), 4);
  EXPECT_EQ(titler_get_soft_shadow_intensity(), 2.5f);
}

}  // namespace
}  // namespace orvane::rendering
