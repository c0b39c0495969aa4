#pragma once
// Surfaces: the look of a letter's three parts (fill, outline band, drop
// shadow). Each part has a colour source (off, constant, four-corner
// gradient or image) and part-specific parameters. Surfaces live inside
// their owners (text attributes, style keys, the titler) and are copied by
// value.
//
// Also the global surface assign vector: bit 1 fill, 2 outline, 4 drop
// shadow, set when that part was last applied to whole blocks.
#include <cstdint>

#include "text_style/image_state.h"

namespace orvane {

enum surface_mode : int32_t {
  kSurfaceConstant = 0,
  kSurfaceGradient = 1,
  kSurfaceImage = 2,
  kSurfaceOff = 3,
};

enum surface_map_extent : int32_t {
  kMapEachLetter = 0,
  kMapSelectedLetters = 1,
  kMapWipeLetters = 2,
};

// Letter parts, and their bits in the assign vector.
enum letter_part : int { kPartFill = 0, kPartOutline = 1, kPartDropshadow = 2 };
inline constexpr int32_t kAssignFill = 1;
inline constexpr int32_t kAssignOutline = 2;
inline constexpr int32_t kAssignDropshadow = 4;

struct surface_color {
  int32_t mode;        // surface_mode
  float constant[4];   // red, green, blue; the fourth is carried along
  // Corner 1 at (u, v) = (0, 1), corner 2 at (1, 1), corner 3 at (0, 0),
  // corner 4 at (1, 0); three floats each.
  float corners[12];
  image_state image_source;
  int32_t map_extent;  // surface_map_extent
};

// Carried with every part, uninterpreted.
struct reflectance {
  float values[9];
};

struct fill_surface {
  surface_color color;
  orvane::reflectance reflectance;
  float transparency[3];  // red, green, blue; 0 opaque, 1 clear
  int16_t key_alpha;
};

struct outline_surface {
  surface_color color;
  orvane::reflectance reflectance;
  float transparency[3];
  float thickness;  // signed band width; negative bands lie outward
  int16_t bevel;
  float bevel_angle1;  // radians
  float bevel_angle2;
  int16_t key_alpha;
};

struct dropshadow_surface {
  surface_color color;
  orvane::reflectance reflectance;
  float transparency[3];
  float offset[3];  // world units
  int16_t soft_shadow_on;
  int16_t key_alpha;
};

struct surface {
  int16_t head1;  // carried along
  int16_t head2;
  fill_surface fill;
  outline_surface outline;
  dropshadow_surface dropshadow;
};

int32_t text_block_get_assign_vector();
void text_block_set_assign_vector(int32_t value);
void text_block_set_fill_assign_vector();
// The part getters answer the masked bit (1, 2 or 4), not 1.
int32_t text_block_get_fill_assign_vector();
void text_block_set_outline_assign_vector();
int32_t text_block_get_outline_assign_vector();
void text_block_set_dropshadow_assign_vector();
int32_t text_block_get_dropshadow_assign_vector();

}  // namespace orvane
