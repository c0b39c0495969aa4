#pragma once
// The selection marker: the insertion-point bar in the overlay, the
// underlining of flagged letters, and flagging what an operation applies to.
namespace orvane {

struct titler;
struct letter;
struct camera;
struct extent;
struct generic_object3d;

generic_object3d* create_titler_marker(titler* t);
void titler_marker_draw(generic_object3d* marker, camera* set_up, camera* draw_with);
void titler_marker_hilite(generic_object3d* marker, camera* set_up, camera* draw_with);
void titler_marker_erase(generic_object3d* marker, camera* set_up, camera* draw_with);
void titler_marker_get_extent(generic_object3d* marker, void* ignored, extent* out);
void titler_show_selected_letters(titler* t);
void titler_show_selected_letter(titler* t, letter* l, letter* next_flagged);
void titler_flag_objects(titler* t);
// Indexed by select_level + 2 x verb; an empty entry takes no press.
using marker_select_function = void (*)(titler* t);
extern marker_select_function marker_select_functions[4];
void titler_select_marker(titler* t);
int titler_at_dragable_letter(titler* t);

}  // namespace orvane
