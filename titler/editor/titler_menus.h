#pragma once
// The TEXT panel and the title name panel of the control window, and the
// outline font directory the font tool lists.
namespace orvane {

struct titler;
struct demon;

// The TEXT panel, added hidden to the control window.
demon* create_titler_keyboard_mode_menu(demon* control_window, titler* t);
// "Title Name: unnamed" in the button panel.
demon* create_titler_text_block_menu(demon* button_panel, titler* t);

// Font_dir holds 255 characters: a longer path is refused with a message
// and Font_dir keeps its value. 1 when set.
int set_font_dir(const char* path);
// ORVANE_FONT_DIR, or "/usr/lib/orvane/fonts" when that is not set.
const char* default_font_dir();

}  // namespace orvane
