// End to end: the widget demo played headless through its fixture.
//
// The fixture widget_demo.events turns the on/off switch on and off, drags
// the slider, advances the one-of twice, drags the interval bar, types x and
// Enter into the edit string, types h (an alias) and s (shot 1), pops the
// dialog window (shot 2), answers it, clicks the dialog-manager area, takes
// shot 3 and types q.
//
// Goldens: data/demo_shot<N>.png. To make them anew, run
//   ORVANE_UPDATE_GOLDENS=1 build-asan/tests/widgets_tests --gtest_filter='DemoEndToEnd*'
// and look at each picture before committing it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/golden_files.h"
#include "support/outside_run.h"
#include "support/temp_folder.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const char* const kPrinted =
    "playing from " ORVANE_SOURCE_DIR "/tests/widgets/data/widget_demo.events file\nready\n"
    "switch on\nswitch off\nslider 3.54\nslider 6.04\nslider 7.71\none-of 1\none-of 2\n"
    "interval 24.88 44.88\ninterval 29.76 49.76\nedit string Hellox\nalias h\nshot 1\nshot 2\n"
    "dialog 255\narea 13 10,10 0 0\narea 1 10,10 0 0\narea 3 10,10 0 0\narea 14 -290,390 0 0\nshot 3\nquit\n";

TEST(DemoEndToEnd, TheFixturePlaysToThePrintedValuesAndGoldenScreens) {
  const std::string folder = orvane::support::make_temp_folder("orvane_demo"), out = folder + "/printed.txt";
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(outside::run_with({ORVANE_BIN_DIR "/widget_demo", "-p", ORVANE_SOURCE_DIR "/tests/widgets/data/widget_demo.events",
                               "-shots", folder},
                              {std::string("ICON_DIR=") + ORVANE_TEST_ICON_DIR}, nullptr, nullptr, out.c_str()),
            0);
  EXPECT_EQ(slurp(out), kPrinted);
  std::remove(out.c_str());
  for (int i = 1; i <= 3; ++i) {
    const std::string made_path = folder + "/shot" + std::to_string(i) + ".png";
    EXPECT_TRUE(golden::file_matches(made_path, std::string(ORVANE_SOURCE_DIR) + "/tests/widgets/data/demo_shot" +
                                                    std::to_string(i) + ".png"));
    std::remove(made_path.c_str());
  }
  rmdir(folder.c_str());
}

}  // namespace
