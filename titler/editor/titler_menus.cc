#include "titler/editor/titler_menus.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/demon.h"
#include "core/gl.h"
#include "letters/font_object.h"
#include "titler/editor/titler.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {

namespace {
int small() { return gl_small_screen(); }
}  // namespace

// Stand-in until the TEXT panel is built: an empty hidden panel of its size.
demon* create_titler_keyboard_mode_menu(demon* control_window, titler* t) {
  generic_demon* panel = create_generic_demon(nullptr, small() ? 315 : 360, small() ? 252 : 360);
  if (!panel) return nullptr;
  panel->user_data = t;
  set_demon(panel, control_window, small() ? 4 : 10, small() ? 4 : 10);
  add_pop_demon(panel, control_window);
  return panel;
}

demon* create_titler_text_block_menu(demon* button_panel, titler* t) {
  demon* panel = create_demon(nullptr, small() ? 309 : 350, small() ? 30 : 40, nullptr);
  if (!panel) return nullptr;
  set_demon(panel, button_panel, small() ? 3 : 5, small() ? 107 : 125);
  add_demon(panel, button_panel);
  text_demon* name = create_text_demon(nullptr, 1, "Title Name: unnamed", small() ? 303 : 340, small() ? 24 : 30, 1, 0);
  if (name) {
    set_demon(name, panel, small() ? 3 : 5, small() ? 3 : 5);
    add_demon(name, panel);
  }
  if (t) t->title_name_demon = name;
  return panel;
}

int set_font_dir(const char* path) {
  if (!path) return 0;
  if (std::strlen(path) >= static_cast<size_t>(kFontDirSize)) {
    const std::string text = "Font directory too long (at most " + std::to_string(kFontDirSize - 1) +
                             " characters):\n" + std::string(path, 60) + "...";
    message(text.c_str());
    return 0;
  }
  std::memcpy(Font_dir, path, std::strlen(path) + 1);
  return 1;
}

const char* default_font_dir() {
  const char* dir = std::getenv("ORVANE_FONT_DIR");
  return dir ? dir : "/usr/lib/orvane/fonts";
}

}  // namespace orvane
