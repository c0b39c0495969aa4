#pragma once
// What the editor asks of the subsystems built above it: the title files
// and the preferences. Each installs its table at start-up; until then
// every slot is a stand-in that does the least the editor needs (dialogs
// that exist but are empty, files that are not written). Null slots keep the
// stand-ins. The output resolution is real and lives in
// output_format/output_resolution.h; the keyframer's record is
// warp/keyframer_services.h and the render pipeline's
// letters/letter_pass_services.h and render_panel_services.h here, the
// lowest layers that ask them.
#include "core/object.h"
#include "core/seam.h"
#include "warp/keyframer_services.h"

namespace orvane {

struct demon;
struct camera;
struct titler;
using Widget = demon*;

// Title files, the path without ".tle". The stand-ins load and write
// nothing: loading and saving say "Title files are not available yet." and
// answer 0; the clear database's reload resets the output resolution
// (720 x 486, 640 x 486 on a small screen) and the title name ("Title Name:
// unnamed"), which the editor needs of a clear.
#define ORVANE_TITLER_FILE_SLOTS(X, T)                                                             \
  X(T, int, titler_load_dbase, titler_load_dbase, (titler * t, const char* path), (t, path), no_title_files) \
  X(T, int, titler_save_dbase, titler_save_dbase, (titler * t, const char* path), (t, path), no_title_files) \
  X(T, int, titler_save_clear_dbase, titler_save_clear_dbase, (titler * t), (t), no_clear)      \
  X(T, int, titler_load_clear_dbase, titler_load_clear_dbase, (titler * t), (t), reset_clear_title)
ORVANE_SEAM_RECORD(titler_file_services, ORVANE_TITLER_FILE_SLOTS)

// The preferences, which install their own table. The stand-ins read
// nothing; the dialog is an empty hidden window.
#define ORVANE_TITLER_PREFS_SLOTS(X, T)                                                            \
  X(T, void, upref_initialize, upref_initialize, (), (), nothing)                               \
  X(T, demon*, create_upref_dialog, create_upref_dialog, (demon * parent, void* record), (parent, record), \
    no_upref_dialog)                                                                            \
  /* The preference that asks for the warp mesh's self-crossing check; the                      \
     stand-in's asks. */                                                                        \
  X(T, int, upref_check_warp_mesh, upref_check_warp_mesh, (), (), answer_1)
ORVANE_SEAM_RECORD(titler_prefs_services, ORVANE_TITLER_PREFS_SLOTS)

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
const titler_file_services& current_titler_file_services();
titler_prefs_services install_titler_prefs_services(const titler_prefs_services& s);
const titler_prefs_services& current_titler_prefs_services();

ORVANE_TITLER_FILE_SLOTS(ORVANE_SEAM_DECLARE, _)
ORVANE_TITLER_PREFS_SLOTS(ORVANE_SEAM_DECLARE, _)

}  // namespace orvane
