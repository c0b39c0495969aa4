#pragma once
// The four directional lights, the ambient light and the soft shadow: the
// values letters are lit with, the values being edited, and their keyframe
// lists.
//
// Light index 0..3 is the same everywhere here and in the title file; the
// lights dialog shows index k as "light 4-k", the keyframe menu as "Lk+1".
//
// Use:
//  1. The lights dialog fills the light state from the current lights at
//     start-up; the keyframe edit menu selects every list and empties them.
//  2. The keyframer interpolates (titler_interpolate_lights, the render loop
//     renderer_interpolate_lights) and edits the selected lists; each of
//     them publishes the state into the current lights.
//  3. Title files go through lights_section.h.
#include <cstdint>

namespace orvane {

struct titler;
struct demon;
struct vector;

// Keys are allocated zero-filled, one by one; lists made by the edits are
// in ascending cell order with one key per cell, lists read from a file in
// the file's order.
struct light_keyframe {
  float red, green, blue;
  float angle;  // 0.0 in ambient keys
  int32_t cell;
  light_keyframe* previous;
  light_keyframe* next;
};

struct shadow_keyframe {
  int32_t cell;
  float size;
  float intensity;
  shadow_keyframe* previous;
  shadow_keyframe* next;
};

// What letter lighting uses.
struct current_lights {
  float colour[4][3];
  float ambient[3];
  float angle[4];
  demon* dialog;   // the lights dialog, redrawn when a title file sets colours
  int32_t copied;  // light values wait in the copy buffer
};

// The values being edited; also, byte for byte, the lights dialog's value.
struct light_state {
  float colour[4][3];
  float angle[4];
  float ambient[3];
  int32_t shadow_selected;
  int32_t ambient_selected;
  int32_t light_selected[4];
  float soft_shadow_size;
  float soft_shadow_intensity;
  light_keyframe* light_keys[4];
  light_keyframe* ambient_keys;
  shadow_keyframe* shadow_keys;
};

struct light_selection {
  int32_t light[4];
  int32_t ambient;
  int32_t shadow;
};

// The one program-wide record.
struct lights_record {
  current_lights current;
  light_state state;
  titler* t;
  light_state copy;
  light_selection saved;
};
extern lights_record the_lights;

// Frees every key and puts the defaults back (the record as the program
// starts with it). Tests use it.
void lights_forget();

// ---- queries ----
// letters' titler_get_lights and titler_lights_changing (installed by
// start-up into letters' services).
void titler_current_lights(vector colours[4], float angles[4], vector* ambient);
int titler_light_keys_changing();
void titler_get_shadows(float* size, float* intensity);
int titler_lights_animated();
int titler_softness_animated();
int at_lights_keyframe(int cell);
int at_selected_lights_keyframe(int cell);
int at_unselected_lights_keyframe(int cell);
int any_lights_selected();
int lights_copy_data();

// ---- interpolation ----
void titler_interpolate_lights(int cell);
void titler_interpolate_unselected_lights(int cell);
void renderer_interpolate_lights(const float* time);

// ---- keyframe edits, on the selected lists ----
void add_light_keyframes();
// The insertion of add_light_keyframes without its publishing.
void insert_selected_light_keyframes(int cell);
// The selected parts of the state into the current lights and letters.
void publish_selected_lights();
void delete_lights_keyframes(int cell);
void change_lights_time(const int cells[2]);
// Every list, selected or not.
void change_duration_light_keyframes(const float* scale, const int* origin);
int copy_lights_keyframes();
void paste_lights_data();
void deselect_copied_lights();

// ---- title files ----
void clear_light_keyframes();
// A negative index: the ambient list.
void load_in_light_keyframe(int index, const light_keyframe* key);
void load_in_shadow_keyframe(const shadow_keyframe* key);
void V15_titler_load_in_lights(const float colours[4][3], const float angles[4], const float ambient[3],
                               double size, double intensity);
// c1..c4 are the colours of light index 2, 3, 0, 1.
void titler_load_in_lights(const float c1[3], const float c2[3], const float c3[3], const float c4[3],
                           const float ambient[3]);

// ---- shared with the lights dialog ----
// The state's four colours and angles and its ambient into the current
// lights.
void publish_light_state();
// The soft-shadow size as titler_set_soft_shadow takes it: rounded toward
// zero, kept inside int.
int soft_shadow_pixels(float size);
// Letters rebuilt under the current lights: letter lights, display lists,
// every letter re-assigned its own attribute.
void relight_letters(titler* t);

}  // namespace orvane
