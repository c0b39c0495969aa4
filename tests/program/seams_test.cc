// After the program's start-up every seam is filled by its provider: no slot
// null, none still the stand-in, none the forwarder that would call itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/widget_services.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "program/install.h"
#include "text/render_channels.h"
#include "titler/editor/render_panel_services.h"
#include "titler/editor/titler_services.h"
#include "widgets/api/editor_services.h"
#include "widgets/tools/image_file_hooks.h"

namespace orvane {
namespace {

std::vector<std::string> every_gap() {
  std::vector<std::string> all;
  auto add = [&all](const char* seam, const std::vector<std::string>& gaps) {
    for (const std::string& g : gaps) all.push_back(std::string(seam) + ": " + g);
  };
  add("widget_services", widget_services_gaps(current_widget_services()));
  add("keyframer_services", keyframer_services_gaps(current_keyframer_services()));
  add("letter_pass_services", letter_pass_services_gaps(current_letter_pass_services()));
  add("render_panel_services", render_panel_services_gaps(current_render_panel_services()));
  add("image_file_hooks", image_file_hooks_gaps(current_image_file_hooks()));
  add("editor_services", editor_services_gaps(current_editor_services()));
  add("titler_services", titler_services_gaps(current_titler_services()));
  add("preference_services", preference_services_gaps(current_preference_services()));
  add("text_block_services", text_block_services_gaps(text_blocks()));
  add("titler_file_services", titler_file_services_gaps(current_titler_file_services()));
  add("titler_prefs_services", titler_prefs_services_gaps(current_titler_prefs_services()));
  return all;
}

TEST(Seams, EverySlotIsFilledAfterStartUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_program_services();
        // The text block class installs its table when it is made.
        install_text_block_services_for_letters();
        const std::vector<std::string> gaps = every_gap();
        for (const std::string& g : gaps) std::fprintf(stderr, "%s\n", g.c_str());
        std::fprintf(stderr, "%zu gaps\n", gaps.size());
        std::exit(gaps.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "0 gaps");
}

// The check itself: a table of stand-ins has every slot a stand-in, and a
// slot pointing at its own forwarder is caught.
TEST(Seams, TheCheckFindsStandInsAndSelfCalls) {
  const titler_services kept = install_titler_services({});
  titler_services table = current_titler_services();
  EXPECT_EQ(titler_services_gaps(table).size(), sizeof(titler_services) / sizeof(void (*)()));
  table.titler_lights_changing = titler_lights_changing;
  const std::vector<std::string> gaps = titler_services_gaps(table);
  EXPECT_NE(std::find(gaps.begin(), gaps.end(), "titler_lights_changing calls itself"), gaps.end());
  install_titler_services(kept);
}

}  // namespace
}  // namespace orvane
