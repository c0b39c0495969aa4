// The real program, headless: after the first demo title a second, narrower
// block is typed, the position dialog is opened with the grid drawn, the new
// block is centred, and then aligned right to the demo title. Each stage of
// fixtures/position_dialog.play (its lines whose comment holds "## stage ")
// has a golden screen data/position_<stage>.png; the recording of the whole
// plays back to the last. Goldens are remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_tests --gtest_filter='PositionProgram*'.
#include <string>
#include <vector>

#include "titler/demo_title_stages.h"

namespace {

class PositionProgram : public demo_stages::DemoTitleProgram {};

TEST_F(PositionProgram, GridCentringAndAlignment) {
  EXPECT_EQ(named_stages(ORVANE_SOURCE_DIR "/tests/titler/fixtures/position_dialog.play", "position_", "align"),
            (std::vector<std::string>{"grid", "center", "align"}));
}

}  // namespace
