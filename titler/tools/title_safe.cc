#include "titler/tools/title_safe.h"

// Placeholder bodies until this file is written.
namespace orvane {

int titler_title_safe(view_demon*, int16_t) { return 0; }
int titler_draw_title_safe(view_demon*) { return 0; }
int titler_erase_title_safe(view_demon*) { return 0; }
void titler_toggle_title_safe(titler*) { }

}  // namespace orvane
