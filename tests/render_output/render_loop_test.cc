// The render loop's helpers: feedback mixing, mattes, names, the window fit,
// the overwrite questions, the error log and the Escape test.
#include "core/widget_services.h"
#include "render_output/render_loop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "image/disk_machine.h"
#include "image/image.h"
#include "render_output/disk_output.h"
#include "render_output/render_preproc.h"
#include "render_output/render_setup.h"
#include "support/temp_folder.h"

namespace orvane::rendering {
namespace {

// Checks the render loop's helpers without running a render. The image tests build 6 x 5 images
// from short pixel lists, pass them through the mixing and matte calls, and read single pixels
// back as text. The file tests work in a temporary folder with widget services that record each
// question and message and give a preset answer, so no window is needed. The name, window fit and
// Escape tests call their functions directly.
constexpr ImageBounds kSmall = {0, 6, 0, 5};

// The members stand in the order in which image_of and pixel_at lay out the four bytes of a pixel
// in a row.
struct pixel {
  int a, b, g, r;
};

// The caller owns the image and must pass it to destroyImageObject.
ImageObject* image_of(const std::vector<pixel>& pixels) {
  ImageObject* image = createStoredImageObject("fixture", &kSmall);
  std::vector<uint8_t> row(6 * 4);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      // The list repeats across the rows, so it must not be empty. With four pixels, x 4 in row 0
      // shows entry 0 again, and row 1 starts with entry 6 % 4 = 2.
      const pixel& p = pixels[static_cast<size_t>(y * 6 + x) % pixels.size()];
      row[x * 4] = static_cast<uint8_t>(p.a);
      row[x * 4 + 1] = static_cast<uint8_t>(p.b);
      row[x * 4 + 2] = static_cast<uint8_t>(p.g);
      row[x * 4 + 3] = static_cast<uint8_t>(p.r);
    }
    putRgbaLine(image, y, row.data(), kSmall);
  }
  return image;
}

// Fetches the whole row for one pixel; x must lie in 0 to 5, as the index is not checked.
pixel pixel_at(ImageObject* image, int x, int y) {
  std::vector<uint8_t> row(6 * 4);
  getRgbaLine(image, y, row.data(), kSmall);
  return {row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]};
}

// Comparing text needs no equality operator and makes a failure print all four channels.
std::string as_text(const pixel& p) {
  return std::to_string(p.a) + " " + std::to_string(p.b) + " " + std::to_string(p.g) + " " + std::to_string(p.r);
}

TEST(RenderLoopImages, FeedbackMixesTheFrameOverTheFeedbackBackgroundThenOverTheBackground) {
  // Pixel cases of the frame F over the accumulated feedback B.
  const std::vector<pixel> f = {{128, 200, 100, 0}, {0, 10, 20, 30}, {255, 1, 2, 3}, {0, 50, 60, 70}};
  const std::vector<pixel> b = {{255, 0, 0, 200}, {200, 90, 80, 70}, {0, 9, 9, 9}, {0, 5, 5, 5}};
  const std::vector<pixel> g = {{255, 40, 40, 40}};
  ImageObject* F = image_of(f);
  ImageObject* B = image_of(b);
  ImageObject* G = image_of(g);
  ImageObject* O = image_of({{0, 0, 0, 0}});
  // Rewrites three images: F becomes the mix, B takes a copy of it for the next frame, and O
  // receives the picture over G.
  post_multiply_image(F, O, B, G, 0.5f, 0);
  // 128/255 of F over B: colour truncated; alpha trunc(255 x 0.5) + 128 = 255.
  const double a = 128 / 255.0;
  // Worked out, the weights are about 0.502 and 0.498: 200 x 0.502 gives 100, 100 x 0.502 gives 50
  // and 200 x 0.498 gives 99, each cut down to a whole number.
  const pixel mixed = {255, static_cast<int>(0 * (1 - a) + 200 * a), static_cast<int>(0 * (1 - a) + 100 * a),
                       static_cast<int>(200 * (1 - a) + 0 * a)};
  EXPECT_EQ(as_text(pixel_at(F, 0, 0)), as_text(mixed));
  EXPECT_EQ(as_text(pixel_at(F, 1, 0)), "100 90 80 70");  // F clear: B's colour, alpha 100 + 0
  EXPECT_EQ(as_text(pixel_at(F, 2, 0)), "255 1 2 3");     // B clear: F kept
  EXPECT_EQ(as_text(pixel_at(F, 3, 0)), "0 50 60 70");    // both clear
  // The next frame's feedback is F; O is F over G.
  EXPECT_EQ(as_text(pixel_at(B, 1, 0)), "100 90 80 70");
  const pixel o = pixel_at(O, 1, 0);
  const double oa = 100 / 255.0;
  // This comes to 100 59 55 51; for example 90 x 0.392 + 40 x 0.608 = 59.6, cut to 59. The alpha
  // stays F's 100 although G is opaque.
  EXPECT_EQ(as_text(o), as_text({100, static_cast<int>(90 * oa + 40 * (1 - oa)),
                                 static_cast<int>(80 * oa + 40 * (1 - oa)),
                                 static_cast<int>(70 * oa + 40 * (1 - oa))}));
  // With the matte flag O is F whole.
  ImageObject* F2 = image_of(f);
  // Built anew, because the first call overwrote both F and B.
  ImageObject* B2 = image_of(b);
  post_multiply_image(F2, O, B2, G, 0.5f, 1);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(as_text(pixel_at(O, x, 4)), as_text(pixel_at(F2, x, 4))) << x;
  for (ImageObject* i : {F, B, G, O, F2, B2}) destroyImageObject(i);
}

TEST(RenderLoopImages, TheMatteIsTheAlphaInEveryByte) {
  ImageObject* S = image_of({{7, 1, 2, 3}, {255, 0, 0, 0}, {0, 9, 9, 9}});
  // Filled with ones, a value absent from the expected mattes, so a pixel that was not written
  // shows up.
  ImageObject* M = image_of({{1, 1, 1, 1}});
  copy_matte(S, M);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const int a = pixel_at(S, x, y).a;
      EXPECT_EQ(as_text(pixel_at(M, x, y)), as_text({a, a, a, a})) << x << "," << y;
    }
  destroyImageObject(S);
  destroyImageObject(M);
}

TEST(RenderLoopNames, MattePatternsImageNamesAndTheWindowFit) {
  const struct {
    const char* pattern;
    const char* matte;
  } mattes[] = {{"test.%0.3d.rgb", "test.%0.3d_matte.rgb"}, {"frames%d", "frames%d_matte"},
                {"a.b.%d.tif", "a.b.%d_matte.tif"}};
  for (const auto& m : mattes) {
    char out[300];
    // The suffix goes before the last dot, so a.b.%d.tif keeps its earlier dots, and at the end if
    // there is no dot.
    matte_pattern(m.pattern, out, sizeof out);
    EXPECT_STREQ(out, m.matte);
  }
  char name[1024];
  // The number picks the extension: 5 adds .tif, 0 adds .sgi, and 4 and 12 add nothing. A relative
  // name is also given the current directory in front.
  EXPECT_STREQ(make_image_name(name, "/x/y", 5), "/x/y.tif");
  EXPECT_STREQ(make_image_name(name, "/x/y", 4), "/x/y");
  EXPECT_STREQ(make_image_name(name, "/x/y", 12), "/x/y");
  char here[200];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(std::string(make_image_name(name, "f", 0)), std::string(here) + "/f.sgi");

  // Screen right and top edges 1279 x 1023.
  const struct {
    int w, h, ow, oh;
  } fits[] = {{720, 486, 720, 486},     {2000, 1000, 1279, 639}, {2000, 2000, 1023, 1023},
              {1000, 2000, 511, 1023},  {3000, 1200, 1279, 511}};
  for (const auto& f : fits) {
    int w = 0, h = 0;
    // A picture that fits keeps its size. Otherwise the tighter edge sets one scale for both sides
    // and fractions are cut: 2000 x 1000 becomes 1279 wide and 1000 x 1279 / 2000 = 639.5, so 639,
    // high.
    fit_render_window(f.w, f.h, 1279, 1023, &w, &h);
    EXPECT_EQ(w, f.ow) << f.w << " x " << f.h;
    EXPECT_EQ(h, f.oh) << f.w << " x " << f.h;
  }
}

// Static, because the lambdas installed as services capture nothing and need a place to record.
// The contents outlive a test, so SetUp clears them.
struct asked {
  static inline std::vector<std::string> questions, messages;
  static inline int yes = 1;
};

class RenderLoopFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = orvane::support::make_temp_folder("orvane-render-loop");
    ASSERT_FALSE(dir_.empty());
    asked::questions.clear();
    asked::messages.clear();
    asked::yes = 1;
    // Starts from the current services, so those not replaced below keep working.
    widget_services w = current_widget_services();
    w.message = [](const char* t) {
      asked::messages.push_back(t);
      return 1;
    };
    // The answer is read when the question comes, so a test can change it between two calls.
    w.ask_yes_no = [](const char* t) {
      asked::questions.push_back(t);
      return asked::yes;
    };
    w.inform = [](const char*, int, int, int) -> void* { return nullptr; };
    widgets_kept_ = install_widget_services(w);
    default_render_editor_value(&disk_);
    std::snprintf(disk_.directory, sizeof disk_.directory, "%s", dir_.c_str());
  }
  void TearDown() override {
    install_widget_services(widgets_kept_);
    // Gives the owner full rights again, so that the folder can be emptied.
    chmod(dir_.c_str(), 0700);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  void touch(const std::string& name, mode_t mode = 0644) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "x";
    // Set after writing, so a read-only file can still be filled, and the umask has no say in the
    // result.
    chmod(path.c_str(), mode);
  }
  std::string dir_;
  render_editor_value disk_{};
  widget_services widgets_kept_{};
};

TEST_F(RenderLoopFiles, TheOverwriteCheckAsksOncePerKindAndStopsOnNo) {
  EXPECT_EQ(checkRenderOverwrite(&disk_, 5), 1);
  EXPECT_TRUE(asked::questions.empty());
  touch("test.002.rgb");
  touch("test.004.rgb");
  EXPECT_EQ(checkRenderOverwrite(&disk_, 5), 1);
  ASSERT_EQ(asked::questions.size(), 1u);
  EXPECT_NE(asked::questions[0].find("already exist"), std::string::npos);
  asked::questions.clear();
  // Outside the range: files 1..3 are looked at, 4 is not.
  EXPECT_EQ(checkRenderOverwrite(&disk_, 1), 1);
  EXPECT_TRUE(asked::questions.empty());
  // Root may write to read-only files, so the second kind of question would not come up.
  if (geteuid() != 0) {
    touch("test.003.rgb", 0444);
    asked::yes = 0;
    EXPECT_EQ(checkRenderOverwrite(&disk_, 5), 0);
    // The first no ends the check, so the other kind is not asked about.
    ASSERT_EQ(asked::questions.size(), 1u);
    asked::yes = 1;
    asked::questions.clear();
    EXPECT_EQ(checkRenderOverwrite(&disk_, 5), 1);
    // One question for files that exist and one for files that cannot be written, however many
    // there are of each.
    EXPECT_EQ(asked::questions.size(), 2u);
  }
  // A pattern the frame numbering refuses stops the render with its reason.
  std::snprintf(disk_.pattern, sizeof disk_.pattern, "%s", "x%s%d");
  EXPECT_EQ(checkRenderOverwrite(&disk_, 2), 0);
  ASSERT_FALSE(asked::messages.empty());
  EXPECT_NE(asked::messages.back().find("x%s%d"), std::string::npos);
}

TEST_F(RenderLoopFiles, AnUnwritableDirectoryIsRefused) {
  std::snprintf(disk_.directory, sizeof disk_.directory, "%s/missing", dir_.c_str());
  EXPECT_EQ(checkRenderOverwrite(&disk_, 1), 0);
  // An assertion rather than an expectation, since the next line reads the first element.
  ASSERT_EQ(asked::messages.size(), 1u);
  EXPECT_EQ(asked::messages[0],
            "The target directory for this render is not writeable.\nPlease choose a new directory using the\n"
            "render setup panel.");
}

TEST_F(RenderLoopFiles, TheErrorLogAppendsDatedLines) {
  char here[1024];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  // The log is written to the current directory, so the test moves into its own folder first.
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  log_render_error("Unable to save frame %d of '%s'\n", 4, "/a b/c");
  log_render_error("Unable to save frame %d\n", 5);
  // Goes back before the checks, so a failed assertion below cannot leave later tests in a folder
  // that TearDown deletes.
  ASSERT_EQ(chdir(here), 0);
  std::ifstream log(dir_ + "/ORVANE_ERROR_LOG");
  std::string line;
  // Month, day, time, a host name that may be empty, then the program with its process number; the
  // group catches the message after the colon.
  const std::regex shape(R"([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} \S* orvane\[[0-9]+\]: (.*))");
  std::vector<std::string> messages;
  while (std::getline(log, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    // Copies the text at once, since the match points into line, which the next getline
    // overwrites.
    messages.push_back(m[1]);
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"Unable to save frame 4 of '/a b/c'", "Unable to save frame 5"}));
}

TEST(RenderLoopEscape, BlockedCancelNeverAsks) {
  clear_render_escape();
  set_block_user_cancel(1);
  EXPECT_EQ(user_cancel_action(), 0);
  // The flag belongs to the process, so it is cleared again for whatever runs next.
  set_block_user_cancel(0);
  EXPECT_EQ(inq_render_escape(), 0);
}

}  // namespace
}  // namespace orvane::rendering
