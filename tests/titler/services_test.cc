/*
 * Installs a partly filled service table, calls through it and puts the old one back.
 */
#include <gtest/gtest.h>

#include "titler/editor/titler_services.h"

namespace orvane {
namespace {

int answer_7() { return 7; }

TEST(TitlerServices, InstallKeepsStandInsForNullSlotsAndReturnsThePreviousTable) {
  titler_render_services mine = {};
  mine.setting_target = answer_7;
  const titler_render_services before = install_titler_render_services(mine);
  EXPECT_EQ(setting_target(), 7);
  EXPECT_EQ(render_patchbay_use_input_res(), 1);  // the stand-in stays
  // Restoring the saved table also keeps answer_7 from answering in later tests.
  install_titler_render_services(before);
  EXPECT_EQ(setting_target(), 0);
}

}  // namespace
}  // namespace orvane
