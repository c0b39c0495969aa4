#pragma once
// The started program in the keyframer's tests: a typed block in moves
// mode, and the screen against a golden.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/demon.h"
#include "keyframer/panel.h"
#include "platform/gfx/gfx.h"
#include "support/golden_files.h"
#include "support/temp_folder.h"
#include "titler/editor/keystrokes.h"
#include "titler/playback_check.h"

// The program started afresh with the text typed into a block, and MOVES
// on; 0 when it started.
inline int start_typed_in_moves(const std::string& text) {
  using namespace orvane;
  if (const int status = playback_check::start_fresh()) return status;
  for (char c : text) {
    event e = {};
    e.code = kMsgKeystroke;
    e.keystroke = c;
    titler_process_keystroke(the_titler, &e);
  }
  int16_t on = 255;
  send_message(keyframing::panel().moves, kMsgSetValue, nullptr, &on);
  return 0;
}

// The screen against a golden of tests/keyframer/data (remade where
// ORVANE_UPDATE_GOLDENS is set). A differing shot stays behind with its
// diff in a directory of its own, which the failure names.
inline void expect_keyframer_screen(const std::string& name) {
  const std::string dir = orvane::support::make_temp_folder("orvane-keyframer"), shot = dir + "/" + name;
  ASSERT_FALSE(dir.empty());
  const std::string golden_path = ORVANE_SOURCE_DIR "/tests/keyframer/data/" + name;
  ASSERT_EQ(gfx::screen_snapshot(shot.c_str()), 255);
  const ::testing::AssertionResult same = golden::file_matches(shot, golden_path, dir + "/diff_" + name);
  EXPECT_TRUE(same);
  if (!same) return;
  std::remove(shot.c_str());
  rmdir(dir.c_str());
}
