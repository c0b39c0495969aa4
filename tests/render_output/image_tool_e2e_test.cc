// End to end through the Image Tool: ImageMagick writes numbered sequences
// of three different frames (SGI, Targa, TIFF); the operator enters each
// sequence's folder and picks one of its files with clicks in the tool's
// file browser, then Y. The tool's answer names the whole set, and every
// frame the loader reads of it, stepped by the images' time, equals
// ImageMagick's own decoding.
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/dispatch.h"
#include "formats/outside_tools.h"
#include "image/disk_machine.h"
#include "image/image.h"
#include "render_output/image_file_tool.h"
#include "render_output/image_tool.h"
#include "render_output/loaded_images.h"
#include "tests/support/outside_run.h"
#include "text_style/image_state.h"
#include "widgets/tools/tools.h"
#include "widgets/widget_test_support.h"

namespace orvane::rendering {
namespace {

using widgettest::point_at;
using widgettest::row_of;

namespace fs = std::filesystem;
using widgettest::click;
using widgettest::script;


demon* button_in(demon* d, const char* label) {
  for (demon* k = d ? d->first_kid : nullptr; k; k = k->next_sibling) {
    if (k->cls == Toggleswitch_Class && !std::strcmp(static_cast<toggleswitch*>(k)->label, label)) return k;
    if (demon* found = button_in(k, label)) return found;
  }
  return nullptr;
}


// ImageMagick's reading of a file: 8-bit R, G, B, A, top row first. It keeps
// a Targa file's rows as stored and only notes their order, so the order is
// applied here.
std::vector<uint8_t> decoded(const std::string& convert, const std::string& file, const std::string& out) {
  const pid_t pid = outside::spawn({convert, file, "-auto-orient", "-depth", "8", "rgba:-"}, out.c_str());
  int status = -1;
  if (pid > 0) waitpid(pid, &status, 0);
  EXPECT_TRUE(pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << file;
  return testtools::ReadBytes(out);
}

struct Accepted {
  static inline int count = 0;
  static void on(void*, void*, const char*) {
    ++count;
    bump();
  }
};

class ImageToolEndToEnd : public widgettest::WidgetTest {
 protected:
  void SetUp() override {
    const char* icons = std::getenv("ICON_DIR");
    had_icons = icons != nullptr;
    if (icons) old_icons = icons;
    WidgetTest::SetUp();
    installAlienImageFormats();
    Accepted::count = 0;
  }
  void TearDown() override {
    for (ImageObject* i : made) delete_image(i);
    image_file_tool_forget();
    WidgetTest::TearDown();
    if (had_icons)
      setenv("ICON_DIR", old_icons.c_str(), 1);
    else
      unsetenv("ICON_DIR");
  }
  testtools::ScratchDir dir;
  std::vector<ImageObject*> made;
  bool had_icons = false;
  std::string old_icons;
};

TEST_F(ImageToolEndToEnd, ASequencePickedByEventsLoadsAsImageMagickReadsIt) {
  const std::string convert = outside::find_program("convert");
  ASSERT_FALSE(convert.empty()) << "convert is not on PATH: install the imagemagick package";
  constexpr int kWidth = 64, kHeight = 48;
  // Vertical, horizontal and round: a flip, a mirror or a frame read twice
  // all show.
  const std::vector<std::string> frames = {"-size", "64x48", "gradient:red-blue",
                                           "(", "-size", "48x64", "gradient:lime-black", "-rotate", "90", ")",
                                           "-size", "64x48", "radial-gradient:yellow-navy"};
  struct sequence_case {
    const char* folder;
    const char* written;  // ImageMagick's output name
    int scene;
    const char* picked;
    const char* pattern;
    const char* first;
    int format;
    bool alpha;  // false: the reader gives alpha 0 (a 24-bit Targa file)
  };
  // Each picked row lies apart from its folder's row, so the two presses
  // never pair as a double click.
  const std::vector<sequence_case> cases = {
      {"rgb", "SGI:test.%03d.rgb", 1, "test.002.rgb", "test.%0.3d.rgb", "test.001.rgb", 0, true},
      {"tga", "TGA:img%d.tga", 5, "img7.tga", "img%d.tga", "img5.tga", 1, false},
      {"tif", "TIFF:frame.%04d.tif", 0, "frame.0001.tif", "frame.%0.4d.tif", "frame.0000.tif", 5, true},
  };
  for (const sequence_case& c : cases) {
    const fs::path folder = fs::path(dir.path()) / c.folder;
    fs::create_directories(folder);
    std::vector<std::string> args = {convert};
    args.insert(args.end(), frames.begin(), frames.end());
    const std::vector<std::string> tail = {"-depth", "8", "+adjoin", "-scene", std::to_string(c.scene), c.written};
    args.insert(args.end(), tail.begin(), tail.end());
    ASSERT_EQ(outside::run_with(args, {}, folder.c_str()), 0) << c.written;
  }

  for (const sequence_case& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path folder = fs::path(dir.path()) / c.folder;
    image_state start;
    init_image_state(&start);
    std::snprintf(start.path, sizeof start.path, "%s/", dir.path().c_str());
    // Beside the test's own window, so no press can land there.
    demon* tool = rendering::create_image_tool(750, 100, 380, 480, "Pick", nullptr, nullptr, Accepted::on, nullptr,
                                               nullptr, &start);
    ASSERT_NE(tool, nullptr);
    send_message(tool, kMsgPop, inq_demon_god());
    send_message(tool, kMsgSetValue, nullptr, &start);
    image_tool_data* d = image_tool_data_of(tool);
    generic_demon* browser = image_file_tool_browser(d->menus[0]);
    ASSERT_NE(browser, nullptr);
    directory_demon_record* r = directory_demon_of(browser);
    ASSERT_EQ(std::string(r->directory), dir.path());

    // Each press comes after two moves onto its place: the window, then
    // its kids, learn what lies under the pointer. A step waits until the
    // move before it has arrived.
    int x = 0, y = 0, folder_y = -100, want_x = 0, want_y = 0, waits = 0;
    std::string seen;
    auto move = [&](int to_x, int to_y) {
      want_x = to_x;
      want_y = to_y;
      point_at(to_x, to_y);
    };
    auto arrived = [&] {
      if (gl_input.cursor[0] == want_x && gl_input.cursor[1] == want_y) return true;
      if (++waits < 100) --script::next();
      return false;
    };
    auto onto = [&](const std::string& name) {
      return [&, name] {
        // The press before may still be on its way.
        if (!row_of(r, name, &x, &y)) {
          if (++waits < 100) {
            --script::next();
            return;
          }
          ADD_FAILURE() << name << " is not shown in " << r->directory;
        }
        move(x + 2, y);
      };
    };
    demon* yes = button_in(tool, "Y");
    ASSERT_NE(yes, nullptr);
    const int yes_x = yes->box[0] + yes->box[2] / 2, yes_y = yes->box[1] + yes->box[3] / 2;
    reset_input();
    gl_set_valuator(900, 900);
    script::start({onto(std::string("/") + c.folder),
                   [&] { if (arrived()) move(x + 1, y); },
                   [&] {
                     if (!arrived()) return;
                     folder_y = y;
                     click(x, y);
                   },
                   onto(c.picked),
                   [&] { if (arrived()) move(x + 1, y); },
                   [&] {
                     if (!arrived()) return;
                     seen = r->directory;
                     EXPECT_GT(std::abs(y - folder_y), 4) << "two presses on one place make a double click";
                     click(x, y);
                   },
                   [&] { move(yes_x + 2, yes_y); },
                   [&] { if (arrived()) move(yes_x + 1, yes_y); },
                   [&] { if (arrived()) click(yes_x, yes_y); }});
    script::only_after_input();
    main_event_loop();
    script::stop();
    EXPECT_EQ(seen, folder.string()) << "the folder's row entered it";
    EXPECT_EQ(Accepted::count, 1) << "Y answered";
    Accepted::count = 0;
    EXPECT_FALSE(gfx::input_closed()) << "ended by Y, not by the end of input";

    image_state got;
    init_image_state(&got);
    send_message(tool, kMsgGetValue, nullptr, &got);
    send_message(tool, kMsgDestroy);
    EXPECT_EQ(got.machine, 0);
    EXPECT_STREQ(got.pattern, c.pattern);
    EXPECT_EQ(std::string(got.path), (folder / c.first).string());
    EXPECT_EQ(got.start, c.scene);
    EXPECT_EQ(got.length, 3);
    EXPECT_EQ(got.format, c.format);

    ImageObject* image = load_vorn_image(&got, -1, -1, 0, nullptr);
    ASSERT_NE(image, nullptr);
    made.push_back(image);
    ASSERT_EQ(image->bounds.width, kWidth);
    ASSERT_EQ(image->bounds.height, kHeight);
    std::vector<std::vector<uint8_t>> seen_frames;
    // The time counts from the set's first file and wraps at its length;
    // a step back reads the earlier frame again.
    for (int n : {0, 1, 2, 3, 1}) {
      std::string file, error;
      ASSERT_TRUE(formatFramePattern(c.pattern, c.scene + n % 3, &file, &error)) << error;
      const std::vector<uint8_t> want = decoded(convert, (folder / file).string(), dir / "decoded.rgba");
      ASSERT_EQ(want.size(), size_t(kWidth) * kHeight * 4) << file;
      seen_frames.push_back(want);
      set_image_time(n, 0);
      int bad_lines = 0, first_bad = -1;
      std::vector<uint8_t> line(kWidth * 4);
      for (int row = 0; row < kHeight; ++row) {
        ASSERT_NE(getRgbaLine(image, row, line.data(), lineSpan(kWidth)), 0) << file << " line " << row;
        // Line 0 is the bottom; pixels are A, B, G, R.
        const uint8_t* top_first = &want[size_t(kHeight - 1 - row) * kWidth * 4];
        bool same = true;
        for (int px = 0; px < kWidth && same; ++px)
          for (int k = 0; k < 4; ++k)
            same = same && line[4 * px + k] == (k == 0 && !c.alpha ? 0 : top_first[4 * px + 3 - k]);
        if (!same && bad_lines++ == 0) first_bad = row;
      }
      EXPECT_EQ(bad_lines, 0) << file << ": first differing line " << first_bad;
    }
    EXPECT_NE(seen_frames[0], seen_frames[1]);
    EXPECT_NE(seen_frames[1], seen_frames[2]);
  }
}

}  // namespace
}  // namespace orvane::rendering
