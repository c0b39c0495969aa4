#pragma once
// The control window: the mode area with its TEXT, MOVES and RENDER panels
// and the button panel of dialogs and switches. Building it makes the
// titler record.
#include <string>

namespace orvane {

struct titler;
struct demon;
struct object;

// Both arguments are ignored. Returns the control window; the titler is its
// user data.
demon* titler_create_menu(void* a = nullptr, void* b = nullptr);
// The control window's destroy procedure: ends the program.
void titler_exit();
int titler_version_keystroke(object* window, void* sender, void* record, void* extra = nullptr);
// The program's version, as the version keystroke and --version show it.
inline constexpr const char* kTitlerVersion = "2.5";
// The "player" button; the argument is ignored. Runs orvane_player from the
// program's own folder on what player_source() names at the time line's
// rate, else the player under ORVANE_HOME; says so when there is neither.
void launch_player(void* ignored);
// orvane_player in the running program's folder ("" when unknown).
std::string bundled_player_path();
// "%s/bin/player" under the home directory, without a trailing '/' of it;
// empty when ORVANE_HOME is not set.
std::string player_path();
void titler_enable_center_pin_ts(titler* t);
void titler_disable_center_pin_ts(titler* t);
// The control window, null before it is built.
demon* titler_control_window();

}  // namespace orvane
