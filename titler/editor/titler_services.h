#pragma once
// What the editor asks of the subsystems built above it: the title files
// and the preferences. Each installs its table at start-up; until then
// every slot is a stand-in that does the least the editor needs (dialogs
// that exist but are empty, files that are not written). Null slots keep the
// stand-ins. The output resolution is real and lives in
// output_format/output_resolution.h; the keyframer's record is
// warp/keyframer_services.h and the render pipeline's
// letters/render_services.h, the lowest layers that ask them.
#include "core/object.h"
#include "warp/keyframer_services.h"

namespace orvane {

struct demon;
struct camera;
struct titler;
using Widget = demon*;

struct titler_file_services {
  // Title files, the path without ".tle". Stand-ins: nothing loaded or
  // written; they say "Title files are not available yet." and answer 0.
  int (*titler_load_dbase)(titler* t, const char* path);
  int (*titler_save_dbase)(titler* t, const char* path);
  // The clear database in the temporary directory. Stand-ins: nothing is
  // written; the reload resets the output resolution (720 x 486, 640 x 486
  // on a small screen) and the title name ("Title Name: unnamed").
  int (*titler_save_clear_dbase)(titler* t);
  int (*titler_load_clear_dbase)(titler* t);
};

// The preferences, which install their own table.
struct titler_prefs_services {
  // Stand-ins: nothing read; the dialog is an empty hidden window.
  void (*upref_initialize)();
  demon* (*create_upref_dialog)(demon* parent, void* record);
  // The preference that asks for the warp mesh's self-crossing check.
  // Stand-in: 1.
  int (*upref_check_warp_mesh)();
};

// Position, focal length, window, type and the four matrices: what the
// keyframer's camera buffer and the titler's saved camera give back.
void copy_camera_placement(const camera* from, camera* to);

// An empty panel, hidden in the parent, and the on-only mode toggle with the
// label that shows it while it is on: what the control window holds for a
// mode whose provider gives no panel.
Widget empty_mode_panel(demon* parent, int x, int y, int width, int height, const char* label);

// An empty hidden dialog window with the title (the stand-ins' dialogs).
demon* create_empty_window(const char* title, int width, int height);

// Each returns the previous table.
titler_file_services install_titler_file_services(const titler_file_services& s);
titler_prefs_services install_titler_prefs_services(const titler_prefs_services& s);

int titler_load_dbase(titler* t, const char* path);
int titler_save_dbase(titler* t, const char* path);
int titler_save_clear_dbase(titler* t);
int titler_load_clear_dbase(titler* t);
void upref_initialize();
demon* create_upref_dialog(demon* parent, void* record);
int upref_check_warp_mesh();

}  // namespace orvane
