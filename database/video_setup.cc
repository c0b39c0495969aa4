// Placeholder until the dialog lands.
#include "database/video_setup.h"

namespace orvane::preferences {

void put_video_state(int, video_state*) {}
void save_video_setup(std::string&) {}
void load_video_setup(prefs_lines&) {}
demon* create_video_setup_menu(video_state*) { return nullptr; }
demon* video_setup_menu() { return nullptr; }
void video_menu_set(const video_state*) {}
void video_menu_get(video_state*) {}
void video_menu_pop() {}
void video_setup_forget() {}

}  // namespace orvane::preferences
