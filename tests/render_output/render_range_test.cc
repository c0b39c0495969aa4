// Renders over nearly the whole range of cells an int holds: frame counts,
// file numbers, the overwrite check and the reel's table count in 64 bits.
#include <climits>
#include <fstream>

#include "platform/gfx/gfx.h"
#include "render_output/render_program_fixture.h"

namespace render_program {
namespace {

constexpr int kWidth = 90, kHeight = 61;

void escape_at_frame_one() {
  set_render_frame_hook([](int frame) {
    if (frame != 1) return;
    gfx::qdevice(gfx::ESCKEY);
    gfx::inject_key(gfx::ESCKEY, true);
  });
}

bool said(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST_F(RenderProgram, ARangeOfTwoBillionCellsRendersItsFirstFramesAndNumbersTheFiles) {
  disk_target(kSgi, kWidth, kHeight);
  range(0, INT_MAX, 1);
  // 2147483648 files from number 1 would pass the largest number.
  render();
  EXPECT_TRUE(said(shown::messages, "The file numbers of this render would pass 2147483647.")) << last_label();
  EXPECT_TRUE(files_in(out_).empty());

  // From 0 the last is 2147483647; files already there are found among them.
  patchbay.target.disk.start_number = 0;
  patchbay.target.make_reel = 1;
  std::ofstream(out_ + "/test.2147483647.rgb") << "old";
  std::ofstream(out_ + "/test.2147483648.rgb") << "not one of them";
  shown::clear();
  escape_at_frame_one();
  render();
  EXPECT_EQ(shown::questions.size(), 1u);
  EXPECT_TRUE(said(shown::messages, "Cannot make a reel of so many frames."));
  EXPECT_TRUE(said(shown::labels, "rendering 1 of 2147483648\n"));
  EXPECT_TRUE(said(shown::labels, "recording 2 of 2147483648\n"));
  EXPECT_EQ(last_label(), "Aborted");
  EXPECT_EQ(files_in(out_), (std::vector<std::string>{"test.000.rgb", "test.001.rgb", "test.2147483647.rgb",
                                                      "test.2147483648.rgb"}));
  EXPECT_EQ(slurp(out_ + "/test.2147483647.rgb"), "old");
}

// The overwrite check asks about the files of the range that are there, the
// same whether it tries each number or reads the directory.
TEST_F(RenderProgram, TheOverwriteCheckFindsTheRangesFilesHoweverLongTheRange) {
  disk_target(kSgi, kWidth, kHeight);
  std::ofstream(out_ + "/test.007.rgb") << "x";
  std::ofstream(out_ + "/other.007.rgb") << "x";
  render_editor_value& d = patchbay.target.disk;
  // Up to two numbers (the directory's size) each is tried; past it the
  // directory is read.
  const struct {
    int start;
    int64_t count;
    size_t questions;
  } rows[] = {{7, 1, 1}, {5, 2, 0}, {5, 3, 1}, {8, 2, 0}, {8, int64_t(1) << 31, 0}, {0, int64_t(1) << 31, 1}};
  for (const auto& r : rows) {
    shown::clear();
    d.start_number = r.start;
    EXPECT_EQ(checkRenderOverwrite(&d, r.count), 1);
    EXPECT_EQ(shown::questions.size(), r.questions) << r.start << " " << r.count;
  }
}

}  // namespace
}  // namespace render_program
