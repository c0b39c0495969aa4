#pragma once
// The Preferences window: the colour set (load, save, set default, the
// Swatch Tool), the video setup, the three best/quick choices and two
// display options; the warp mesh check query; the turbulence editor.
#include "core/demon.h"

namespace orvane::preferences {

// Nonzero while "render warp check" is on.
int upref_check_warp_mesh();

// Built once by the titler's menu set-up, hidden; out receives the Swatch
// Tool window.
demon* create_upref_dialog(demon* parent, void* out);
void create_colorset_panel(demon* window, void* out);

// The window's hide and close procedure.
void push_pref_editors();
// Closes the load (0) or save (1) browser's window and forgets it.
void upref_close_browser(int save);

// Button and widget handlers.
void load_prefsfile(void* unused);
void upref_open_save_browser(void* unused);
void upref_save_default(void* unused);
void chit_on_handler(void* entry);
void upref_swatch_color_changed(const float* colour);
void upref_swatch_tool_answer(int answer, void* unused);
void upref_swatch_tool_hide();

// The window and the Swatch Tool (null before they are built).
demon* upref_dialog();
demon* upref_swatch_tool();
demon* upref_color_tool();

// The turbulence editor: three integer fields "X scale", "Y scale",
// "Z scale"; get and set take three floats (x, y, z).
demon* create_turb_editor(int width, int height);
void turb_editor_get(demon* editor, float* out);
void turb_editor_set(demon* editor, const float* values);

// Forgets the window and its widgets (a new run in one process).
void upref_dialog_forget();

}  // namespace orvane::preferences
