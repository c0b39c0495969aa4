#pragma once
// The TEXT panel and the title name panel of the control window, and the
// outline font directory the font tool lists.
namespace orvane {

struct titler;
struct demon;
struct object;

// The TEXT panel, added hidden to the control window, with every control
// below; each of the create_ functions but the first returns the panel.
demon* create_titler_keyboard_mode_menu(demon* control_window, titler* t);
demon* create_titler_style_menu(demon* panel, titler* t);
// Sets Font_dir first, then makes the font tool on it.
demon* create_titler_font_menu(demon* panel, titler* t);
demon* create_titler_io_menu(demon* panel, titler* t);
// Answers the surface-editors panel; the function argument is not used.
demon* create_titler_editors_menu(demon* panel, titler* t, void (*apply)(titler*), titler* apply_argument);
demon* create_database_menu(demon* panel, titler* t);
demon* create_titler_noun_verb_menu(demon* panel, titler* t);
// "Title Name: unnamed" in the button panel.
demon* create_titler_text_block_menu(demon* button_panel, titler* t);
// Pop procedure of the writing tools' windows: shows the window and reads
// the tool's directory again.
int pop_writing_file_tool(object* window, void* sender, void* event, void* extra = nullptr);

// Font_dir holds 255 characters: a longer path is refused with a message
// and Font_dir keeps its value. 1 when set.
int set_font_dir(const char* path);
// ORVANE_FONT_DIR; when that is not set, the fonts beside the program,
// else "/usr/lib/orvane/fonts".
const char* default_font_dir();

}  // namespace orvane
