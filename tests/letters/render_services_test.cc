#include "letters/render_services.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

int answer_7() { return 7; }

TEST(RenderServices, InstallKeepsStandInsForNullSlotsAndReturnsThePreviousTable) {
  render_services mine = {};
  mine.setting_target = answer_7;
  const render_services before = install_render_services(mine);
  EXPECT_EQ(setting_target(), 7);
  EXPECT_EQ(render_patchbay_use_input_res(), 1);  // the stand-in stays
  install_render_services(before);
  EXPECT_EQ(setting_target(), 0);
}

}  // namespace
}  // namespace orvane
