// The real program, headless: after the demo title is typed, the events of
// fixtures/demo_surfaces.play give the marked word a gradient fill, an
// outline and a drop shadow through the three editors and their tools.
// Stages end at lines whose comment holds "## stage "; each gives
// data/surface_editors_stage_<n>.png, and the recording of the whole file
// plays back to its last screen. Goldens are remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_tests --gtest_filter='SurfaceEditorsProgram*'.
#include <string>
#include <vector>

#include "titler/demo_title_stages.h"

namespace {

using demo_stages::script;

class SurfaceEditorsProgram : public demo_stages::DemoTitleProgram {};

TEST_F(SurfaceEditorsProgram, EachEditorStageGivesItsGoldenScreen) {
  const std::string path = ORVANE_SOURCE_DIR "/tests/titler/fixtures/demo_surfaces.play";
  const std::vector<std::string> stages = demo_stages::stages_in(path);
  ASSERT_FALSE(stages.empty());
  std::vector<std::string> goldens;
  for (size_t i = 0; i < stages.size(); ++i)
    goldens.push_back("surface_editors_stage_" + std::to_string(i + 1) + ".png");
  this->stages(path, goldens);
  checks_dbase(script{stages.back()}, goldens.back());
}

}  // namespace
