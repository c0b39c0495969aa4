// The icons the icon builder draws: exactly the names the widgets and the
// keyframer use, each loading at its size, the same bytes on every build.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "support/outside_run.h"
#include "support/temp_folder.h"
#include "widget_test_support.h"

namespace widgettest {
namespace {

using Icons = WidgetTest;

std::set<std::string> files_in(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct expected_icon {
  const char* name;
  int size;
};
const expected_icon kIcons[] = {
    {"sc40", 40}, {"hsc40", 40}, {"sx40", 40}, {"hsx40", 40}, {"quit", 40}, {"quit.hilite", 40},
    {"CameraKeyframe", 24}, {"MotionKeyframe", 24}, {"StyleKeyframe", 24}, {"LightsKeyframe", 24},
    {"BackgroundKeyframe", 24}, {"WarpKeyframe", 24}, {"NoKeyframe", 24},
};

TEST_F(Icons, TheSetIsExactlyTheNamedIconsAtTheirSizes) {
  std::set<std::string> expected;
  for (const expected_icon& i : kIcons) expected.insert(std::string(i.name) + ".icn");
  EXPECT_EQ(files_in(ORVANE_TEST_ICON_DIR), expected);
  for (const expected_icon& i : kIcons) {
    bitmap* b = gl_load_bitmap(gl_ind_bitmap(i.name));
    ASSERT_NE(b, nullptr) << i.name;
    EXPECT_EQ(b->width, i.size) << i.name;
    EXPECT_EQ(b->height, i.size) << i.name;
    for (int p = 0; p < b->width * b->height; ++p) ASSERT_EQ(b->pixels[p] >> 24, 0xffu) << i.name;  // opaque
  }
  // Each hilite face differs from its plain face.
  for (auto [plain, hilite] : {std::pair{"sc40", "hsc40"}, std::pair{"sx40", "hsx40"}, std::pair{"quit", "quit.hilite"}})
    EXPECT_NE(slurp(std::string(ORVANE_TEST_ICON_DIR) + "/" + plain + ".icn"),
              slurp(std::string(ORVANE_TEST_ICON_DIR) + "/" + hilite + ".icn"));
}

// Inside the letter square a kind's icon shows its letter on its colour;
// "NoKeyframe" leaves the square empty (one colour), with no mark that
// reads as a minus button.
TEST_F(Icons, NoKeyframeIsAnEmptySlotWhereEachKindShowsItsLetter) {
  for (const char* name : {"CameraKeyframe", "MotionKeyframe", "StyleKeyframe", "LightsKeyframe",
                           "BackgroundKeyframe", "WarpKeyframe", "NoKeyframe"}) {
    SCOPED_TRACE(name);
    bitmap* b = gl_load_bitmap(gl_ind_bitmap(name));
    ASSERT_NE(b, nullptr);
    std::set<uint32_t> inside;
    for (int y = 5; y <= 18; ++y)
      for (int x = 5; x <= 18; ++x) inside.insert(b->pixels[y * b->width + x]);
    if (std::string(name) == "NoKeyframe") EXPECT_EQ(inside.size(), 1u);
    else EXPECT_GE(inside.size(), 2u);
  }
}

#ifdef ORVANE_TEST_ICON_BUILDER
TEST_F(Icons, BuildsAreByteIdentical) {
  const std::string dir = orvane::support::make_temp_folder("orvane_icons");
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(outside::run_with({ORVANE_TEST_ICON_BUILDER, dir}, {}), 0);
  for (const expected_icon& i : kIcons) {
    const std::string again = std::string(dir) + "/" + i.name + ".icn";
    EXPECT_EQ(slurp(again), slurp(std::string(ORVANE_TEST_ICON_DIR) + "/" + i.name + ".icn")) << i.name;
    std::remove(again.c_str());
  }
  rmdir(dir.c_str());
}
#endif

}  // namespace
}  // namespace widgettest
