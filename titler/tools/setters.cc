#include "titler/tools/setters.h"

// Placeholder bodies until this file is written.
namespace orvane {

void titler_toggle_word_wrap(titler*) { }
void titler_set_justification_style(titler*) { }
void titler_set_point_size(titler*) { }
void titler_set_leading(titler*) { }
void titler_set_leading_lines(text_block*, text_line*, text_line*, titler*) { }
void titler_set_tab_size(titler*) { }
void titler_put_font_name(titler*) { }
void titler_set_font(titler*, const char*) { }
void titler_set_surface_attributes(titler*) { }
void titler_apply_splat(titler*, int, int) { }
void update_titler_surface_data(titler*, const surface*) { }
void titler_center_text(titler*) { }
void titler_toggle_assign_attributes(titler*) { }

}  // namespace orvane
