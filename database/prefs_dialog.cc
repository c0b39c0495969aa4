// Placeholder until the window lands.
#include "database/prefs_dialog.h"

namespace orvane::preferences {

int upref_check_warp_mesh() { return 1; }
demon* create_upref_dialog(demon*, void*) { return nullptr; }
void create_colorset_panel(demon*, void*) {}
void push_pref_editors() {}
void upref_close_browser(int) {}
void load_prefsfile(void*) {}
void upref_open_save_browser(void*) {}
void upref_save_default(void*) {}
void chit_on_handler(void*) {}
void upref_swatch_color_changed(const float*) {}
void upref_swatch_tool_answer(int, void*) {}
void upref_swatch_tool_hide() {}
demon* upref_dialog() { return nullptr; }
demon* upref_swatch_tool() { return nullptr; }
demon* upref_color_tool() { return nullptr; }
demon* create_turb_editor(int, int) { return nullptr; }
void turb_editor_get(demon*, float*) {}
void turb_editor_set(demon*, const float*) {}
void upref_dialog_forget() {}

}  // namespace orvane::preferences
