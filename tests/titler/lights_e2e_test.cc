// The real program, headless: after the demo title the lights dialog is
// popped from the control window's "lights" button, light 1's chit opens
// the colour tool, a click in its wheel colours the light, and the check
// button relights the letters. The edit window draws letters flat, so the
// relit lights are checked in the in-process run. Each stage of fixtures/demo_lights.play (its
// lines whose comment holds "## stage ") has a golden screen
// data/lights_<stage>.png; the recording of the whole plays back to the
// last. Goldens are remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_tests --gtest_filter='LightsProgram*'.
#include <string>
#include <vector>

#include "titler/demo_title_stages.h"
#include "titler/tools/light_keys.h"

namespace {

class LightsProgram : public demo_stages::DemoTitleProgram {};

TEST_F(LightsProgram, AChitTheColourToolAndTheCheckButtonRelightTheTitle) {
  EXPECT_EQ(named_stages(ORVANE_SOURCE_DIR "/tests/titler/fixtures/demo_lights.play", "lights_", "relit"),
            (std::vector<std::string>{"dialog", "colour", "relit"}));
  // The in-process run of the last stage leaves its lights: the wheel's
  // light green, hue 0.25, saturation 0.46, value 1.
  const float* light_1 = orvane::the_lights.current.colour[3];
  EXPECT_NEAR(light_1[0], 0.77f, 0.01f);
  EXPECT_FLOAT_EQ(light_1[1], 1.0f);
  EXPECT_NEAR(light_1[2], 0.54f, 0.01f);
  orvane::lights_forget();
}

}  // namespace
