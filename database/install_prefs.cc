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
  install_titler_prefs_services({
      .upref_initialize = upref_initialize,
      .create_upref_dialog = create_upref_dialog,
      .upref_check_warp_mesh = upref_check_warp_mesh,
  });
}

}  // namespace orvane::preferences
