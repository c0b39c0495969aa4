#pragma once
// Text blocks: a paragraph placed in the scene. A block is a container whose
// children are its text lines; it holds the font it was made with, a text
// attribute that its lines and letters inherit, two margin handles, a
// justification, a name, and the state of its style keys and surface
// switch. Destroying a block destroys its margins, lines and letters.
#include <cstdint>

#include "letters/text_block_record.h"

namespace orvane {

struct font;
struct text_attribute;
struct style_keyframe;
struct camera;

extern object_class* Text_Block_Class;
extern set* Text_Block_Set;

object_class* create_text_block_class();
void init_text_block_class(object_class* cls);
// A null set means Text_Block_Set. An attribute already used by a block of
// the set is copied first, so that blocks never share the attribute they are
// made with.
text_block* create_text_block(set* s, void* ignored, orvane::font* block_font, object3d* parent,
                              const vector* anchor, double left_margin, double right_margin,
                              int justification, text_attribute* attribute);

int text_block_destroy(object* self, void* sender, void* argument, void* extra);
int text_block_get_name(object* self, void* sender, void* argument, void* extra);
// At most 127 characters are kept.
int text_block_set_name(object* self, void* sender, void* argument, void* extra);
int text_block_set_position(object* self, void* sender, void* argument, void* extra);
int text_block_set_orientation(object* self, void* sender, void* argument, void* extra);
int text_block_get_left_margin(object* self, void* sender, void* argument, void* extra);
int text_block_set_left_margin(object* self, void* sender, void* argument, void* extra);
int text_block_get_right_margin(object* self, void* sender, void* argument, void* extra);
int text_block_set_right_margin(object* self, void* sender, void* argument, void* extra);
int text_block_set_justification(object* self, void* sender, void* argument, void* extra);
int text_block_get_justification(object* self, void* sender, void* argument, void* extra);
int text_block_get_global_surface(object* self, void* sender, void* argument, void* extra);
int text_block_set_global_surface(object* self, void* sender, void* argument, void* extra);


// ---- extents, letters, animation tests and display ----
int text_block_get_extent(object* self, void* sender, void* argument, void* extra);
void get_largest_font_extent_line(object* line, extent* out);
void text_block_get_local_extent(text_block* b, void* ignored, extent* out);
void text_block_detailed_extent(text_block* b, extent* out);
int text_block_first_letter(object* self, void* sender, void* argument, void* extra);
int text_block_last_letter(object* self, void* sender, void* argument, void* extra);
int text_block_next_letter(object* self, void* sender, void* argument, void* extra);
int text_block_prev_letter(object* self, void* sender, void* argument, void* extra);
// The selected word 1 (0), and the mark flag set (cleared) on every letter.
// In no class slot.
int text_block_select(object* self, void* sender, void* argument, void* extra);
int text_block_deselect(object* self, void* sender, void* argument, void* extra);
int text_block_rotating_or_scaling(text_block* b);
int text_block_moving(text_block* b);
int text_block_fill_outline_animated(text_block* b);
int text_block_dropshadow_animated(text_block* b);
int text_block_invalid_new_key_time(text_block* b, int time);
int inq_text_block_outline(text_block* b);
void text_block_outline_on(text_block* b);
void text_block_outline_off(text_block* b);
// Drawing: sender the set-up camera or null, argument the drawing camera.
int text_block_draw(object* self, void* sender, void* argument, void* extra);
int text_block_hilite_extent(object* self, void* sender, void* argument, void* extra);
int text_block_draw_extent(object* self, void* sender, void* argument, void* extra);
void text_block_extent_display(text_block* b, camera* setup, camera* drawing, int highlight);
// The set-up camera's viewport and projection around a drawing (nothing
// without a camera or device).
void begin_camera_view(camera* setup, bool clear);
void end_camera_view(camera* setup);
// A block box under the matrix pushed out to 16 pixels from its centre on
// screen on each axis where it is smaller; blocks never look or pick smaller
// than 32 pixels across.
void widen_extent_on_screen(const float* m, camera* c, extent* e);
// 1 while drop shadows are recorded, -1 while letters are, 0 otherwise.
int inq_text_block_display_dropshadows();
// Draws the first (n + 0.5) x fraction letters of each block of the set.
void text_block_set_reveal(set* blocks, void* ignored, double fraction, camera* drawing);
// Kept while a render runs.
void text_block_destroy_display_list(text_block* b);

}  // namespace orvane
