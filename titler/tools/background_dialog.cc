#include "titler/tools/background_dialog.h"

#include "titler/editor/titler_services.h"

namespace orvane {

// Placeholders while the dialog is built.
demon* create_bg_dialog(demon*, int, int, background_state*, titler*) {
  return create_empty_window("Background", 300, 200);
}
void bg_callback(int, background_state*) {}
void configure_bg_dialog(background_state*) {}

}  // namespace orvane
