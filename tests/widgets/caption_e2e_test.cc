// End to end: F11 while recording asks for a caption with the real
// ask_string, and playing the recording back shows the caption in the real
// inform window.

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "support/temp_folder.h"
#include "widget_test_support.h"

namespace widgettest {
namespace {

int end_on_q(object*, void*, void* record, void*) {
  if (static_cast<event*>(record)->keystroke == 'q') bump();  // bye would end later runs too
  return 0;
}

// Recording and playback both start from here, so the window stands at the same place in each and
// the recorded pointer positions still fall on it.
void fresh_run() {
  system_forget();
  WidgetTest::reset_input();
  system_init();
  install_widget_library();
  iris_window_demon* w = create_iris_window_demon_pushed(nullptr, 100, 100, 400, 300, "recorded", nullptr, nullptr);
  w->procedures[kGenKeystroke] = end_on_q;
  send_message(w, kMsgPop, inq_demon_god());
}

TEST_F(WidgetTest, F11CaptionsAreAskedForAndShownOnPlayback) {
  const std::string dir = orvane::support::make_temp_folder("orvane_caption");
  ASSERT_FALSE(dir.empty());
  const std::string recording = std::string(dir) + "/caption.events";
  fresh_run();
  script::start({[] {
                   point_into_top_window();
                   gfx::inject_key(gfx::F11KEY, true);
                   gfx::inject_key(gfx::F11KEY, false);
                 },
                 [] {
                   // The prompt is the top window by now, so the pointer moves into it before the
                   // keys are typed; \r ends the answer.
                   point_into_top_window();
                   type_keys("hello\r");
                 },
                 [] {
                   // Back over the recorded window, whose corner is at 100, 100, so that q reaches
                   // end_on_q and the loop returns.
                   gfx::inject_pointer(300, 250);
                   type_keys("q");
                 }});
  testing::internal::CaptureStdout();
  dispatch_loop(0, 1, 0, nullptr, recording.c_str());
  testing::internal::GetCapturedStdout();
  script::stop();
  std::ifstream in(recording);
  const std::string lines((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(lines.find("## hello"), std::string::npos) << lines;

  gfx::reset();
  fresh_run();
  testing::internal::CaptureStdout();
  // The recorded q ends this loop too, as fresh_run gives the new window the same keystroke
  // procedure.
  dispatch_loop(1, 0, 0, recording.c_str(), nullptr);
  testing::internal::GetCapturedStdout();
  // The window's name carries the caption's text. A null result has to stop the test before
  // first_kid is read.
  auto* caption = static_cast<demon*>(get_named_object("Inform: hello"));
  ASSERT_NE(caption, nullptr);
  ASSERT_NE(caption->first_kid, nullptr);
  EXPECT_STREQ(static_cast<text_demon*>(caption->first_kid)->text, "hello");
  // rmdir removes only an empty folder, so the recording goes first.
  std::remove(recording.c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace widgettest
