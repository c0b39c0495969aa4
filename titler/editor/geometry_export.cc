#include "titler/editor/geometry_export.h"

#include "titler/editor/titler_services.h"

namespace orvane {

// Stand-in until geometry export is built: an empty hidden dialog window.
demon* create_export_dialog(titler*) { return create_empty_window("Export", 300, 200); }

}  // namespace orvane
