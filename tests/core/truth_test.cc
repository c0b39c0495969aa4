/*
 * Pins the toolkit's truth values: true is 255, not 1.
 */
#include "core/truth.h"

#include <gtest/gtest.h>

TEST(Truth, ValuesAreTheToolkitOnes) {
  EXPECT_EQ(orvane::kTrue, 255);
  EXPECT_EQ(orvane::kFalse, 0);
}
