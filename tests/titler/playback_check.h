#pragma once
// An event file played in-process on the editor as start-up leaves it,
// through the program's own loop steps, with a check after every event
// (each line of the file, and each event the queue yields in between).
// The screen when the file has run out is written where asked, at the
// point where the program takes its snapshot.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "core/event_loop.h"
#include "core/gl.h"
#include "core/playback.h"
#include "platform/gfx/gfx.h"
#include "startup_fixture.h"
#include "titler/editor/debug_aids.h"

namespace playback_check {

using namespace orvane;

// Starts the editor as a fresh process would (start_titler gives every
// start the input state of a fresh process).
inline int start_fresh(const char* font_dir = ORVANE_TEST_FONT_DIR) {
  return startup_test::start_titler({}, {}, "NimbusRoman-Regular", font_dir);
}

inline void snapshot_to(void* path) { gfx::screen_snapshot(static_cast<const std::string*>(path)->c_str()); }

// Answers the number of events played.
// The file is the program's play file meanwhile, so that the loops of
// dialogs and previews read on in it as they do in the program.
inline int play_checking(const std::string& events, const std::function<void(int)>& check,
                         const std::string& shot = "") {
  gfx::settings().idle_timeout_ms = 200;
  std::FILE*& file = *gl_play_file();
  EXPECT_EQ(file, nullptr) << "a play file is open already";
  file = std::fopen(events.c_str(), "r");
  EXPECT_NE(file, nullptr) << events;
  if (!file) return 0;
  set_play_on(255);
  set_record_on(0);
  reset_playback_state();
  if (!shot.empty()) set_playback_end_call(snapshot_to, const_cast<std::string*>(&shot));
  // The loop starts as dispatch_loop does: the pointer where it stands.
  event* record = gl_inq_event();
  gl_get_valuator(&record->x, &record->y);
  record->code = kMsgLocatorMoved;
  record->propagate = 255;
  dispatch_event(1, record);
  record->propagate = 0;
  int played = 0;
  while (file && !inq_bye()) {
    int16_t kind = 0, code = 0, position[2] = {0, 0};
    gl_event_get(&kind, &code, position, 1, &file, nullptr);
    if (!file) break;
    if (!get_play_on()) {
      ADD_FAILURE() << "playing stopped with " << events << " still open";
      break;
    }
    if (translate_event(kind, code, position, record)) dispatch_event(kind, record);
    check(++played);
  }
  set_playback_end_call(nullptr, nullptr);
  if (file) std::fclose(file);
  file = nullptr;
  return played;
}

// The database check after every event: answering 0, and nothing printed
// (standard output is taken for the whole run: the check must not slow the
// events, whose double clicks are timed).
inline int play_checking_dbase(const std::string& events, const std::string& shot = "") {
  int first_failed = 0;
  testing::internal::CaptureStdout();
  const int played = play_checking(
      events,
      [&](int n) {
        if (titler_check_dbase(the_titler) && !first_failed) first_failed = n;
      },
      shot);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(first_failed, 0) << "the check failed after event " << first_failed << ":\n" << out;
  EXPECT_EQ(out, "");
  return played;
}

}  // namespace playback_check
