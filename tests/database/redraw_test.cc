// What the edit window shows after the operations that change it (load,
// clear, the TEXT, MOVES and RENDER switches) is what a full redraw of the
// window then draws: nothing stale stays and nothing waits for another
// redraw. A clear shows the empty title a fresh start shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/demon.h"
#include "core/widget_services.h"
#include "database/title_file.h"
#include "core/gl.h"
#include "platform/gfx/gfx.h"
#include "platform/screen/screen.h"
#include "support/temp_folder.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/title_commands.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_services.h"
#include "titler/editor/view_window.h"
#include "titler/startup_fixture.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/tools/tools.h"

namespace orvane {
namespace {

class Redraws : public testing::Test {
 protected:
  static inline std::string temp;
  titler* t = nullptr;
  std::vector<std::uint8_t> fresh;
  widget_services kept = {};

  static inline std::optional<std::string> temp_setting;  // ORVANE_TEMP_DIR before the suite
  static inline titler_file_services file_services_before{};
  static void SetUpTestSuite() {
    temp = orvane::support::make_temp_folder("orvane-redraws");
    if (const char* before = std::getenv("ORVANE_TEMP_DIR")) temp_setting = before;
    setenv("ORVANE_TEMP_DIR", temp.c_str(), 1);
    file_services_before = install_titler_file_services({});
    install_titler_file_services(file_services_before);
    title_files::install_title_files();
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(temp, ignored);
    // Later suites start programs of their own, without a clear database
    // unless they install the title files.
    if (temp_setting) setenv("ORVANE_TEMP_DIR", temp_setting->c_str(), 1);
    else unsetenv("ORVANE_TEMP_DIR");
    temp_setting.reset();
    install_titler_file_services(file_services_before);
  }
  void SetUp() override {
    ASSERT_EQ(startup_test::start_titler(), 0);
    t = the_titler;
    // Questions answered yes, without the batch mode that draws nothing in
    // the overlay.
    kept = current_widget_services();
    widget_services w = kept;
    w.ask_yes_no = [](const char*) { return 1; };
    install_widget_services(w);
    fresh = view();
    type("HI\rHO");
  }
  void TearDown() override { install_widget_services(kept); }

  void type(const std::string& keys) {
    for (char c : keys) {
      event e = {};
      e.keystroke = static_cast<int16_t>(static_cast<unsigned char>(c));
      titler_process_keystroke(t, &e);
    }
  }
  toggleswitch* mode_switch(const char* label) {
    for (demon* k = t->text_toggle->parent->first_kid; k; k = k->next_sibling)
      if (!std::strcmp(static_cast<toggleswitch*>(k)->label, label)) return static_cast<toggleswitch*>(k);
    return nullptr;
  }
  // The edit window's pixels on the composed screen.
  std::vector<std::uint8_t> view() {
    const demon* w = titler_view_window();
    EXPECT_NE(w, nullptr);
    if (!w) return {};
    ::screen::compose(false);
    const std::uint8_t* p = ::screen::pixels();
    const int sw = ::screen::width();
    std::vector<std::uint8_t> out;
    for (int y = w->box[1]; y < w->box[1] + w->box[3]; ++y)
      out.insert(out.end(), p + (static_cast<std::size_t>(y) * sw + w->box[0]) * 4,
                 p + (static_cast<std::size_t>(y) * sw + w->box[0] + w->box[2]) * 4);
    return out;
  }
  // Its colour planes alone, without the cursor and the other tools that
  // the overlay shows.
  std::vector<std::uint8_t> planes() {
    const demon* w = titler_view_window();
    if (!w || !gl_win_set(w->window)) return {};
    int width = 0, height = 0;
    gfx::getsize(&width, &height);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    gfx::readsource(gfx::SRC_FRONT);
    gfx::lrectread(0, 0, width - 1, height - 1, out.data());
    gfx::readsource(gfx::SRC_AUTO);
    return out;
  }
  // The window drawn whole again on empty overlay planes, as a freshly
  // shown window is drawn.
  std::vector<std::uint8_t> redrawn() {
    demon* w = titler_view_window();
    if (w && gl_win_set(w->window)) {
      gfx::drawmode(gl_overlay_draw_mode());
      gfx::color(0);
      gfx::clear();
      gfx::drawmode(gfx::NORMALDRAW);
    }
    send_message(w, kMsgDemonDraw);
    return view();
  }
  static std::size_t differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return SIZE_MAX;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) n += std::memcmp(&a[i], &b[i], 4) != 0;
    return n;
  }
};

TEST_F(Redraws, EachModeSwitchShowsWhatARedrawShows) {
  for (const char* mode : {"MOVES", "TEXT", "RENDER", "TEXT"}) {
    SCOPED_TRACE(mode);
    toggleswitch* s = mode_switch(mode);
    ASSERT_NE(s, nullptr);
    send_message(s, kMsgToggleOn);
    const std::vector<std::uint8_t> shown = view();
    EXPECT_EQ(differing(shown, redrawn()), 0u);
  }
}

TEST_F(Redraws, ClearShowsTheFreshEmptyTitle) {
  titler_clear(t);
  const std::vector<std::uint8_t> shown = view();
  EXPECT_EQ(differing(shown, fresh), 0u) << "the cleared title differs from a fresh one";
  EXPECT_EQ(differing(shown, redrawn()), 0u);
}

// Loaded into the empty title, the two lines show at once, as they were
// before the save (the cursor goes to the start of the loaded block).
TEST_F(Redraws, ALoadedTitleShowsInTextAtOnce) {
  const std::string path = temp + "/two_lines";
  const std::vector<std::uint8_t> saved = planes();
  ASSERT_EQ(title_files::titler_save_dbase(t, path.c_str()), 1);
  titler_clear(t);
  set_directory_demon(t->load_titles_tool, temp.c_str(), "two_lines", "tle");
  titler_load(t);
  const std::vector<std::uint8_t> shown = view();
  EXPECT_GT(differing(shown, fresh), 200u) << "the loaded letters do not show";
  EXPECT_EQ(differing(planes(), saved), 0u) << "the loaded title differs from the saved one";
  EXPECT_EQ(differing(shown, redrawn()), 0u);
}

}  // namespace
}  // namespace orvane
