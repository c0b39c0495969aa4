#pragma once
// The started program with the render pipeline, the demo title played into
// it, and a render's outputs in a directory of their own: the target set as
// the Target dialog would leave it, the RENDER panel's buttons pressed, what
// the Time label showed and the dialogs said kept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/widget_services.h"
#include "core/demon.h"
#include "core/event.h"
#include "core/gl.h"
#include "formats/dispatch.h"
#include "image/image.h"
#include "render_output/loaded_images.h"
#include "render_output/render_loop.h"
#include "render_output/render_panel.h"
#include "render_output/render_setup.h"
#include "support/temp_folder.h"
#include "titler/editor/titler.h"
#include "titler/playback_check.h"
#include "widgets/classes/widgets.h"

namespace render_program {

using namespace orvane;
using namespace orvane::rendering;

// What the render showed.
struct shown {
  static inline std::vector<std::string> labels, messages, questions;
  static inline int yes = 1;
  static inline label_setter label_kept = nullptr;
  static void clear() {
    labels.clear();
    messages.clear();
    questions.clear();
    yes = 1;
  }
};

inline int keep_label(toggleswitch* label, const char* text) {
  shown::labels.push_back(text);
  return shown::label_kept ? shown::label_kept(label, text) : 0;
}

// A press and release of the button, as the pointer gives them.
inline void press(demon* button) {
  ASSERT_NE(button, nullptr);
  for (int code : {38, 37}) {
    event e = {};
    e.code = static_cast<int16_t>(code);
    e.x = static_cast<int16_t>(button->box[0] + button->box[2] / 2);
    e.y = static_cast<int16_t>(button->box[1] + button->box[3] / 2);
    gl_set_valuator(e.x, e.y);
    send_message(button, code, nullptr, &e);
  }
}

inline toggleswitch* toggle_labelled(const char* label) {
  for (object* o = Toggleswitch_Set ? Toggleswitch_Set->live : nullptr; o; o = o->next) {
    auto* t = reinterpret_cast<toggleswitch*>(o);
    if (std::strcmp(t->label, label) == 0) return t;
  }
  return nullptr;
}

inline std::string slurp(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  std::string out;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  std::fclose(f);
  return out;
}

// The names in the folder, sorted, without hidden ones; none for a folder
// that cannot be read.
inline std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(dir, failed)) {
    std::string name = entry.path().filename().string();
    if (name[0] != '.') names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The format rows the disk target writes: index, pattern.
struct disk_format {
  int index;
  const char* pattern;
};
inline constexpr disk_format kSgi = {0, "test.%0.3d.rgb"};
inline constexpr disk_format kTarga = {1, "test.%0.3d.tga"};
inline constexpr disk_format kTiff = {5, "%0.3d_test.tif"};

class RenderProgram : public testing::Test {
 protected:
  // One program for the suite: the demo is long to play.
  static void SetUpTestSuite() {
    installAlienImageFormats();
    ASSERT_EQ(playback_check::start_fresh(), 0);
    played_ = playback_check::play_checking(ORVANE_SOURCE_DIR "/program/demo/demo.play", [](int) {});
    // The played file's end closed the input; Escape is typed later.
    gfx::reopen_input();
  }
  void SetUp() override {
    ASSERT_GT(played_, 0);
    ASSERT_NE(the_titler, nullptr);
    dir_ = orvane::support::make_temp_folder("orvane-render");
    ASSERT_FALSE(dir_.empty());
    ASSERT_NE(getcwd(here_, sizeof here_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);  // the error log goes here
    shown::clear();
    widget_services w = current_widget_services();
    w.message = [](const char* t) {
      shown::messages.push_back(t);
      return 1;
    };
    w.ask_yes_no = [](const char* t) {
      shown::questions.push_back(t);
      return shown::yes;
    };
    w.inform = [](const char* t, int, int, int) -> void* {
      shown::messages.push_back(std::string("note: ") + t);
      return nullptr;
    };
    widgets_kept_ = install_widget_services(w);
    open_panel();
    auto_range(false);
    if (patchbay.time.set_label != keep_label) {
      shown::label_kept = patchbay.time.set_label;
      patchbay.time.set_label = keep_label;
    }
    out_ = dir_ + "/out";
    ASSERT_EQ(mkdir(out_.c_str(), 0755), 0);
  }
  void TearDown() override {
    set_render_frame_hook(nullptr);
    install_widget_services(widgets_kept_);
    ASSERT_EQ(chdir(here_), 0);
    std::error_code ignored;
    if (!HasFailure()) std::filesystem::remove_all(dir_, ignored);
  }

  // The disk target as the Target dialog's answer leaves it.
  void disk_target(const disk_format& f, int width, int height, const std::string& directory = "") {
    target_state& t = patchbay.target;
    t.kind = kTargetDisk;
    t.field_rendering = t.matte_file = t.make_reel = t.full_size = 0;
    t.feedback = 0;
    render_editor_value& d = t.disk;
    std::snprintf(d.directory, sizeof d.directory, "%s", (directory.empty() ? out_ : directory).c_str());
    std::snprintf(d.pattern, sizeof d.pattern, "%s", f.pattern);
    d.format_index = t.format_index = f.index;
    d.same_as_input = 0;
    d.width = width;
    d.height = height;
    d.start_number = 1;
  }
  void range(int start, int end, int step) {
    patchbay.time.start = static_cast<float>(start);
    patchbay.time.end = static_cast<float>(end);
    patchbay.time.step = step;
  }
  // RENDER on (its refresh takes the animation's range while "auto
  // start/end" is on).
  static void open_panel() {
    toggleswitch* on = toggle_labelled("RENDER");
    ASSERT_NE(on, nullptr);
    if (!on->state) press(on);
  }
  static void auto_range(bool on) {
    int16_t v = on ? 255 : 0;
    send_message(patchbay.time.auto_toggle, kMsgUpdateValue, nullptr, &v);
  }
  void render() { press(start_render_button()); }
  std::string last_label() const { return shown::labels.empty() ? "" : shown::labels.back(); }

  static inline int played_ = 0;
  std::string dir_, out_;
  char here_[1024] = {};
  widget_services widgets_kept_{};
};

}  // namespace render_program
