// Frames of today's renderer against frames kept from before a change that
// was allowed to move pixels: the render loop benchmark's title still and
// crawling a few pixels a frame at 720 x 486, fields off and on, and a few
// frames of the demo's animation with soft shadows. Every frame keeps a PSNR
// of at least 40 dB and at most 0.1% of its pixels more than 16 levels off
// in any channel; the figures of every frame are printed. Both runs again
// with flat surfaces rasterized by their outlines, against the same frames.
//
// The kept frames (data/closeness/*.png, each run's frames stacked top to
// bottom) were made at commit ac31811 by
//   tests/render_output/keep_closeness_frames.sh ac31811
// which builds this test at that commit and runs it with
// ORVANE_KEEP_CLOSENESS_FRAMES set, writing the PNGs in place of comparing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/work_pool.h"
#include "formats/dispatch.h"
#include "image/image.h"
#include "keyframer/keyframer.h"
#include "letters/letter.h"
#include "render_output/render_loop.h"
#include "render_output/render_preproc.h"
#include "render_output/render_program_fixture.h"
#include "render_output/render_setup.h"
#include "scene/scanline_internal.h"
#include "support/frame_closeness.h"
#include "support/temp_folder.h"
#include "text_style/text_attribute.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/titler.h"
#include "titler/startup_fixture.h"
#include "titler/tools/setters.h"
#include "bench/letters/bench_title.h"
#include "widgets/api/widget_api.h"

namespace {

using namespace orvane;
using namespace orvane::rendering;

const std::string kKept = ORVANE_SOURCE_DIR "/tests/render_output/data/closeness/";
constexpr int kWidth = 720, kHeight = 486;

bool keeping() { return std::getenv("ORVANE_KEEP_CLOSENESS_FRAMES") != nullptr; }

// A frame file as rows top first, bytes R, G, B, A; empty when unreadable.
closeness::rgba_frame read_frame(const std::string& path) {
  closeness::rgba_frame f;
  ImageObject* image = readAlienImage(path.c_str(), 0, nullptr, 1, nullptr);
  if (!image) return f;
  ImageBounds b{};
  getImageBounds(image, &b);
  f.width = b.width;
  f.height = b.height;
  f.pixels.resize(static_cast<size_t>(b.width) * b.height * 4);
  std::vector<uint8_t> line(static_cast<size_t>(b.width) * 4);
  for (int y = 0; y < b.height; ++y) {
    getRgbaLine(image, y, line.data(), {0, b.width, 0, b.height});
    uint8_t* row = f.pixels.data() + static_cast<size_t>(b.height - 1 - y) * b.width * 4;
    for (int x = 0; x < b.width; ++x)
      for (int c = 0; c < 4; ++c) row[x * 4 + c] = line[x * 4 + 3 - c];
  }
  destroyImageObject(image);
  return f;
}

// The numbered SGI files of a render in the folder, in order.
std::vector<closeness::rgba_frame> frames_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  std::vector<closeness::rgba_frame> out;
  for (const std::string& n : names) out.push_back(read_frame(n));
  return out;
}

// The frames against the kept run of that name, or written as it when
// keeping.
void expect_close(const std::string& run, const std::vector<closeness::rgba_frame>& made, size_t expected) {
  ASSERT_EQ(made.size(), expected) << run;
  const std::string kept_path = kKept + run + ".png";
  if (keeping()) {
    std::filesystem::create_directories(kKept);
    ASSERT_TRUE(closeness::write_png(kept_path, closeness::stack(made))) << kept_path;
    return;
  }
  const closeness::rgba_frame stacked = closeness::read_png(kept_path);
  ASSERT_FALSE(stacked.pixels.empty()) << kept_path << " cannot be read";
  const std::vector<closeness::rgba_frame> kept = closeness::unstack(stacked, static_cast<int>(made.size()));
  ASSERT_EQ(kept.size(), made.size()) << kept_path << " holds another number of frames";
  for (size_t i = 0; i < made.size(); ++i) {
    const closeness::figures f = closeness::compare(kept[i], made[i]);
    std::printf("closeness %s frame %zu: %s\n", run.c_str(), i, closeness::describe(f).c_str());
    EXPECT_TRUE(closeness::within_bound(f)) << run << " frame " << i;
  }
}

// A render's frames as the render panel counts them, kept by the hook.
int frames_done = 0;
void count_frame(int) { ++frames_done; }

// ---- the bound itself ----

// A frame of a bright square on black, and the same with some pixels
// changed: the bound must pass small changes everywhere and a few large
// ones, and refuse a title moved by a pixel or more large changes than
// 0.1%.
closeness::rgba_frame square(int shift) {
  closeness::rgba_frame f;
  f.width = 100;
  f.height = 100;
  f.pixels.assign(100 * 100 * 4, 0);
  for (int y = 20; y < 80; ++y)
    for (int x = 20 + shift; x < 80 + shift; ++x)
      for (int c = 0; c < 4; ++c) f.pixels[(y * 100 + x) * 4 + c] = 200;
  return f;
}

TEST(ClosenessBound, PassesSmallChangesAndRefusesMovedOrBrokenFrames) {
  struct change {
    const char* name;
    int shift;         // the square moved right
    int every_level;   // added to channel 0 of every pixel
    int large, level;  // the first `large` pixels' channel 2 raised by level
    bool within;
  };
  const change cases[] = {
      {"the same", 0, 0, 0, 0, true},
      {"one level everywhere", 0, 1, 0, 0, true},
      {"ten pixels of 10 000 off by 17 (0.1%)", 0, 0, 10, 17, true},
      {"eleven pixels off by 17", 0, 0, 11, 17, false},
      {"sixteen pixels off by 16", 0, 0, 16, 16, true},
      {"eight levels everywhere (PSNR under 40)", 0, 8, 0, 0, false},
      {"moved a pixel", 1, 0, 0, 0, false},
  };
  const closeness::rgba_frame kept = square(0);
  for (const change& c : cases) {
    SCOPED_TRACE(c.name);
    closeness::rgba_frame made = square(c.shift);
    for (size_t i = 0; i < made.pixels.size(); i += 4) made.pixels[i] = static_cast<uint8_t>(made.pixels[i] + c.every_level);
    for (int p = 0; p < c.large; ++p) made.pixels[p * 4 + 2] = static_cast<uint8_t>(made.pixels[p * 4 + 2] + c.level);
    const closeness::figures f = closeness::compare(kept, made);
    EXPECT_EQ(static_cast<bool>(closeness::within_bound(f)), c.within) << closeness::describe(f);
  }
  closeness::rgba_frame smaller = kept;
  smaller.height = 99;
  smaller.pixels.resize(100 * 99 * 4);
  EXPECT_FALSE(closeness::within_bound(closeness::compare(kept, smaller))) << "frames of another size";
}

TEST(ClosenessBound, StackedFramesComeBackFromThePng) {
  const std::vector<closeness::rgba_frame> frames = {square(0), square(3), square(7)};
  const std::string dir = orvane::support::make_temp_folder("orvane-closeness-png");
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(closeness::write_png(dir + "/s.png", closeness::stack(frames)));
  const std::vector<closeness::rgba_frame> back = closeness::unstack(closeness::read_png(dir + "/s.png"), 3);
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(back[i].pixels == frames[i].pixels) << i;
  EXPECT_TRUE(closeness::unstack(closeness::read_png(dir + "/s.png"), 7).empty()) << "300 rows are not 7 frames";
  EXPECT_TRUE(closeness::read_png(dir + "/none.png").pixels.empty());
  std::filesystem::remove_all(dir);
}

// ---- the render loop benchmark's title ----

void type_key(titler* t, int key) {
  event e = {};
  e.code = kMsgKeystroke;
  e.keystroke = static_cast<int16_t>(key);
  titler_process_keystroke(t, &e);
}

class ClosenessBenchTitle : public testing::Test {
 protected:
  // The program started headless with the benchmark's title typed as the
  // benchmark types it: NimbusSans at 48 points, fill, band of 3, a drop
  // shadow made soft at 3, bevelled.
  static void SetUpTestSuite() {
    installAlienImageFormats();
    ASSERT_EQ(startup_test::start_titler({2048, 1280}, {}, "NimbusSans-Regular"), 0);
    titler* t = the_titler;
    ASSERT_NE(t, nullptr);
    widget_services w = current_widget_services();
    w.message = [](const char* text) {
      ADD_FAILURE() << "the render said: " << text;
      return 1;
    };
    w.ask_yes_no = [](const char*) { return 1; };
    w.inform = [](const char*, int, int, int) -> void* { return nullptr; };
    install_widget_services(w);
    surface s = bench_fixtures::title_surface();
    s.dropshadow.soft_shadow_on = 255;
    update_titler_surface_data(t, &s);
    if (t->editors_menu) send_message(t->editors_menu, kMsgSetValue, nullptr, &t->current_surface);
    float points = 48;
    setValueWidgetValue(t->point_size_value, &points);
    titler_set_point_size(t);
    for (int i = 0; i < 3; ++i) {
      if (i) type_key(t, 13);
      for (const char* c = bench_fixtures::kTitleLines[i]; *c; ++c) type_key(t, static_cast<uint8_t>(*c));
    }
    const float intensity = 1;
    titler_set_soft_shadow(3, &intensity);
    renderer_bevelling = 255;
    set_render_frame_hook(count_frame);
  }
  static void TearDownTestSuite() {
    set_render_frame_hook(nullptr);
    set_work_pool_workers(0);
  }
  void SetUp() override {
    dir_ = orvane::support::make_temp_folder("orvane-closeness");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    if (!HasFailure()) std::filesystem::remove_all(dir_, ignored);
  }

  // Cells first .. last to SGI files in a folder of their own.
  std::vector<closeness::rgba_frame> render(const std::string& name, bool fields, int first, int last) {
    const std::string out = dir_ + "/" + name;
    std::filesystem::create_directories(out);
    target_state& tg = patchbay.target;
    tg.kind = kTargetDisk;
    tg.field_rendering = fields ? 255 : 0;
    tg.matte_file = tg.make_reel = tg.full_size = 0;
    tg.feedback = 0;
    render_editor_value& d = tg.disk;
    std::snprintf(d.directory, sizeof d.directory, "%s", out.c_str());
    std::snprintf(d.pattern, sizeof d.pattern, "%s", "test.%0.3d.rgb");
    d.format_index = tg.format_index = 0;
    d.same_as_input = 0;
    d.width = kWidth;
    d.height = kHeight;
    d.start_number = 1;
    patchbay.time.start = static_cast<float>(first);
    patchbay.time.end = static_cast<float>(last);
    patchbay.time.step = 1;
    frames_done = 0;
    start_render(&patchbay);
    EXPECT_EQ(frames_done, last - first + 1) << name;
    return frames_in(out);
  }
  // The title still and crawling, fields off and on, against the kept frames.
  void still_and_crawling() {
    for (bool fields : {false, true}) {
      SCOPED_TRACE(fields ? "fields on" : "fields off");
      const std::string suffix = fields ? "_fields_on" : "_fields_off";
      keyframing::keyframer_set_roll_crawl(0, 0, 1, 0, 1, 1, 1, 1, 0, 0);
      expect_close("still" + suffix, render("still" + suffix, fields, 0, 0), 1);
      // A long crawl from off screen to off screen: half way the title is in
      // view and moves a few pixels a cell.
      keyframing::keyframer_update_time(0);
      keyframing::keyframer_set_roll_crawl(0, 1, 1, 0, 1, 1, 1, 1, 0, 600);
      const std::vector<closeness::rgba_frame> crawl = render("crawl" + suffix, fields, 300, 302);
      ASSERT_EQ(crawl.size(), 3u);
      EXPECT_FALSE(closeness::within_bound(closeness::compare(crawl[0], crawl[1]))) << "the crawl did not move the title";
      expect_close("crawl" + suffix, crawl, 3);
      keyframing::keyframer_set_roll_crawl(0, 0, 1, 0, 1, 1, 1, 1, 0, 0);
    }
  }
  std::string dir_;
};

TEST_F(ClosenessBenchTitle, StillAndCrawlingFieldsOffAndOn) { still_and_crawling(); }

// The same frames with flat surfaces rasterized by their outlines.
TEST_F(ClosenessBenchTitle, FlatSurfacesByOutlinesStayWithinTheBound) {
  if (keeping()) GTEST_SKIP() << "the kept frames are today's path's";
  set_render_outlines(true);
  still_and_crawling();
  set_render_outlines(false);
}

// ---- the demo's animation ----

class ClosenessDemo : public render_program::RenderProgram {
 protected:
  // A few frames of the demo's animation with soft shadows against the
  // kept frames.
  void animation_with_soft_shadows() {
    const int end = keyframing::anim_get_end_time();
    ASSERT_GT(end, 0);
    std::vector<std::pair<text_attribute*, int16_t>> kept;
    for (object* o = the_titler->letter_set ? the_titler->letter_set->live : nullptr; o; o = o->next) {
      text_attribute* a = nullptr;
      letter_get_surface_attribute(reinterpret_cast<letter*>(o), &a);
      if (!a) continue;
      kept.emplace_back(a, a->surface.dropshadow.soft_shadow_on);
      a->surface.dropshadow.soft_shadow_on = 255;
    }
    const float intensity = 1;
    titler_set_soft_shadow(3, &intensity);
    range(0, end, std::max(1, end / 2));
    disk_target(render_program::kSgi, kWidth, kHeight);
    render();
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) it->first->surface.dropshadow.soft_shadow_on = it->second;
    EXPECT_EQ(last_label(), "Done");
    expect_close("demo", frames_in(out_), static_cast<size_t>(end / std::max(1, end / 2) + 1));
  }
};

TEST_F(ClosenessDemo, AnimationWithSoftShadows) { animation_with_soft_shadows(); }

// The same with flat surfaces rasterized by their outlines.
TEST_F(ClosenessDemo, FlatSurfacesByOutlinesStayWithinTheBound) {
  if (keeping()) GTEST_SKIP() << "the kept frames are today's path's";
  set_render_outlines(true);
  animation_with_soft_shadows();
  set_render_outlines(false);
}

}  // namespace
