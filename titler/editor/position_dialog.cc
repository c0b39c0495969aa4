#include "titler/editor/position_dialog.h"

#include "titler/editor/titler_services.h"

namespace orvane {

// Stand-in until the position dialog is built: an empty hidden dialog
// window (no "center pin" toggle yet).
demon* create_grids_dialog(titler*) { return create_empty_window("Position", 300, 200); }

}  // namespace orvane
