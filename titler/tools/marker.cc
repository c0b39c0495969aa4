#include "titler/tools/marker.h"

// Placeholder bodies until this file is written.
namespace orvane {

generic_object3d* create_titler_marker(titler*) { return nullptr; }
void titler_marker_draw(generic_object3d*, camera*, camera*) { }
void titler_marker_hilite(generic_object3d*, camera*, camera*) { }
void titler_marker_erase(generic_object3d*, camera*, camera*) { }
void titler_marker_get_extent(generic_object3d*, void*, extent*) { }
void titler_show_selected_letters(titler*) { }
void titler_show_selected_letter(titler*, letter*, letter*) { }
void titler_flag_objects(titler*) { }
void titler_select_marker(titler*) { }
int titler_at_dragable_letter(titler*) { return 0; }

}  // namespace orvane
