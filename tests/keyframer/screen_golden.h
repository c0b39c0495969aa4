#pragma once
// The screen against a golden of tests/keyframer/data (remade where
// ORVANE_UPDATE_GOLDENS is set). A differing shot stays behind with its
// diff in a directory of its own, which the failure names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gfx/gfx.h"
#include "support/golden_files.h"

inline void expect_keyframer_screen(const std::string& name) {
  char dir_name[] = "/tmp/orvane-keyframer-XXXXXX";
  ASSERT_NE(mkdtemp(dir_name), nullptr);
  const std::string dir = dir_name, shot = dir + "/" + name;
  const std::string golden_path = ORVANE_SOURCE_DIR "/tests/keyframer/data/" + name;
  ASSERT_EQ(gfx::screen_snapshot(shot.c_str()), 255);
  if (std::getenv("ORVANE_UPDATE_GOLDENS")) golden::spit(golden_path, golden::slurp(shot));
  const bool same = golden::slurp(shot) == golden::slurp(golden_path);
  EXPECT_TRUE(same) << golden_path << " differs; see " << dir;
  if (!same) {
    golden::compare_image(shot, golden_path, dir + "/diff_" + name);
    return;
  }
  std::remove(shot.c_str());
  rmdir(dir.c_str());
}
