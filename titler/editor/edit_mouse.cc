#include "titler/editor/edit_mouse.h"

// Placeholder bodies until this file is written.
namespace orvane {

int titler_b1_dn(object*, void*, void*, void*) { return 0; }
int titler_locmove(object*, void*, void*, void*) { return 0; }
void titler_select_letter(titler*) { }
int titler_set_agents_boxin(object*, void*, void*, void*) { return 0; }
int titler_box_out(object*, void*, void*, void*) { return 0; }
int inside_edit_window(titler*, const int16_t *) { return 0; }
int titler_inside_edit_window(titler*) { return 0; }
void titler_set_agents(titler*) { }
void titler_set_agents_line(titler*, text_line*) { }

}  // namespace orvane
