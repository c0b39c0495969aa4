/*
 * Installs a table with one slot filled and checks that this slot answers 7 while a null one still
 * answers 0.
 */
#include "letters/letter_pass_services.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

int answer_7() { return 7; }

TEST(LetterPassServices, InstallKeepsStandInsForNullSlotsAndReturnsThePreviousTable) {
  letter_pass_services mine = {};
  mine.inq_matte_alpha_target = answer_7;
  const letter_pass_services before = install_letter_pass_services(mine);
  EXPECT_EQ(inq_matte_alpha_target(), 7);
  EXPECT_EQ(inq_make_bitmaps(), 0);  // the stand-in stays
  // Restores the process-wide table, so the filled slot answers 0 again.
  install_letter_pass_services(before);
  EXPECT_EQ(inq_matte_alpha_target(), 0);
}

}  // namespace
}  // namespace orvane
