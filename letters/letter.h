#pragma once
// Letters: one character of text, a 3D object inside a text line, styled by
// a text attribute (point size, font object, surface). A letter is scaled so
// that its font's box is one point size tall; it knows where the next letter
// of its line starts (its advance, kerning and baseline shift) and how far
// its outline band and drop shadow reach.
//
// The five letter lights (four directional, one ambient) light bevelled
// outlines; they are made once and refreshed from the titler's lights.
#include <cstdint>

#include "geometry/font.h"
#include "scene/light.h"
#include "scene/object3d.h"

namespace orvane {

struct text_attribute;
struct font;
struct letter_bitmap;

enum letter_message : int {
  kMsgLetterGetNextPosition = 51,  // out vector: where the next letter starts
  kMsgLetterSetNextPosition = 52,  // in vector: kern and shift to start it there
};

inline constexpr uint8_t kCarriageReturn = 13;

struct letter {
  object3d base;  // parent: the text line; attributes: the text attribute
  uint8_t character_code;  // 13 ends a line; 65 for every external letter
  float* fill_uv_rect;     // owned, 6 floats, or null
  float* outline_uv_rect;
  float* dropshadow_uv_rect;
  // Owned work buffers: fill colours, drop-shadow fill colours, bevel normals.
  void* display_buffers[3];
  vector* outline_points;  // owned, two band points per outline vertex
  float* outline_colors;   // owned
  float* style_outline_colors;  // owned
  float outline_scale[2];  // band box over vertex box, x and y
  float advance_scale;     // factor on the advance; 1 by default
  float vertical_offset;   // added to the next letter's y
  int16_t line_index;      // in its text line; -1 while in none
  character* external_character;  // not owned
  character adapted_character;    // owned arrays; zero until adapted
  character warped_character;     // owned arrays
  letter_bitmap* fill_letter_bitmap;        // the bitmap cache's
  letter_bitmap* dropshadow_letter_bitmap;  // the bitmap cache's
  // Vertices outline_points was sized for: a re-flattened character may
  // have another count.
  int32_t outline_point_count;
  // The same for the display buffers and the two band colour arrays.
  int32_t display_buffer_counts[3];
  int32_t outline_color_count;
  int32_t style_outline_color_count;
};

extern object_class* Letter_Class;
extern set* Letter_Set;

// Puts the letter's character back at the display tolerance after a render
// pass flattened it finely; a's font is the letter's (null: nothing to do).
void letter_to_display_tolerance(letter* l, text_attribute* a);

inline constexpr int kLetterLightCount = 5;
extern light* letter_lights[kLetterLightCount];
extern light_parameters letter_light_parameters[kLetterLightCount];

// The chain handed to the lighting of the render passes: lights 0-3, then
// the ambient light.
struct letter_light_node {
  light_parameters* parameters;
  letter_light_node* next;
};
extern letter_light_node* letter_light_list;

object_class* create_letter_class();
void init_letter_class(object_class* cls);

// A null set means Letter_Set. The attribute, or else the parent's, must
// have a font object; the character must lie in the font, except 13. Null
// otherwise.
letter* create_letter(set* s, uint8_t character, object3d* parent, const vector* position,
                      text_attribute* attribute);
// The same for a character delivered by the external input, which keeps
// the record (no range test).
letter* create_external_letter(set* s, character* external, object3d* parent, const vector* position,
                               text_attribute* attribute);

void init_letter_lights();
int ascii_of_letter(const letter* l);
// 1 for a space, a carriage return or a hyphen.
int letter_white_space(const letter* l);

// The letter's character record: its external character, else the font's
// record of its code. 0 when there is none (no attribute, no font, a code
// outside the font); *out is then untouched.
int letter_get_character(letter* l, character* out);

// Handlers.
int letter_destroy(object* self, void* sender, void* argument, void* extra);
int letter_assign_attributes(object* self, void* sender, void* argument, void* extra);
int letter_get_world_transform(object* self, void* sender, void* argument, void* extra);
int letter_get_next_position(object* self, void* sender, void* argument, void* extra);
int letter_set_next_position(object* self, void* sender, void* argument, void* extra);
int letter_get_extent(object* self, void* sender, void* argument, void* extra);

// ---- extents ----
// The block's attribute while its surface switch is above 0, else the
// letter's own; null when there is none.
void letter_get_surface_attribute(letter* l, text_attribute** out);
void letter_get_outline_extent(letter* l, extent* out);
void letter_get_dropshadow_extent(letter* l, extent* out);

// Sketch mode's drawing shortcut.
extern int16_t fast_letters;
void fast_letters_on();
void fast_letters_off();
int titler_inq_fast_letters();

}  // namespace orvane
