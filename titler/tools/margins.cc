#include "titler/tools/margins.h"

// Placeholder bodies until this file is written.
namespace orvane {

void titler_margin_draw(generic_object3d*, camera*, camera*) { }
void titler_margin_hilite(generic_object3d*, camera*, camera*) { }
void titler_margin_erase(generic_object3d*, camera*, camera*) { }
void titler_margin_display(generic_object3d*, camera*, camera*, int) { }
void freeze_margin(generic_object3d*) { }
void thaw_margin(generic_object3d*) { }
float titler_left_margin(titler*) { return 0; }
float titler_right_margin(titler*) { return 0; }
void titler_toggle_margins(titler*) { }
void titler_draw_margins(titler*) { }
text_line* titler_closest_line_block(titler*) { return nullptr; }
int titler_num_chars_block(titler*) { return 0; }
float titler_max_letter_thick(titler*) { return 0; }
float titler_max_letter_thick_selected_block(titler*, text_block*) { return 0; }
void titler_set_left_margin(titler*) { }
void titler_set_right_margin(titler*) { }
void titler_get_line(titler*, letter**, int, int) { }
void titler_reformat_block(titler*) { }

}  // namespace orvane
