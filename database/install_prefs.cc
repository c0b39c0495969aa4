#include "database/install_prefs.h"

#include "database/prefs_dialog.h"
#include "database/prefs_file.h"
#include "database/video_setup.h"
#include "titler/editor/titler_services.h"

namespace orvane::preferences {

void install_preferences() {
  // A program started again in one process starts from nothing.
  upref_dialog_forget();
  video_setup_forget();
  upref_report_to_stderr(0);
  // Title files keep whatever serves them.
  titler_file_services s = install_titler_file_services({});
  s.upref_initialize = upref_initialize;
  s.create_upref_dialog = create_upref_dialog;
  s.upref_check_warp_mesh = upref_check_warp_mesh;
  install_titler_file_services(s);
}

}  // namespace orvane::preferences
