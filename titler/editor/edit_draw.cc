#include "titler/editor/edit_draw.h"

// Placeholder bodies until this file is written.
namespace orvane {

int titler_draw_edit_window(object*, void*, void*, void*) { return 0; }
void titler_draw_edit_window_raw(titler*) { }
int titler_draw_edit_window_sb(object*, void*, void*, void*) { return 0; }
int titler_double_buffer_conditions(titler*) { return 0; }
void titler_queue_single_buffer_draw(titler*, int) { }
int titler_single_buffer_refresh(object*, void*, void*, void*) { return 0; }

}  // namespace orvane
