#include "titler/tools/lights_panel.h"

#include "titler/editor/titler_services.h"

namespace orvane {

// Stand-in until the lights dialog is built: an empty hidden dialog window.
demon* create_lights_menu(titler*) { return create_empty_window("Lights", 300, 200); }

}  // namespace orvane
