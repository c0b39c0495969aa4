#pragma once
// The lights section of a title file. Every number is big-endian; floats
// are widened to 8-byte IEEE doubles when written and narrowed when read.
//
// Versions 1.5, 2.0.1 and 2.3 (kLightsKeyed):
//   OFFSET  SIZE        CONTENT
//   0       4 x 32      per light index 0..3: red, green, blue, angle
//   128     24          ambient red, green, blue
//   152     8           soft shadow size
//   160     8           soft shadow intensity
//   168     4 x (4+40n) per light index 0..3: key count n, n light keys
//   ...     4 + 40n     ambient key count n, n light keys (angle 0)
//   ...     4 + 24n     shadow key count n, n shadow keys
// Light key (40 bytes): 0 red, 8 green, 16 blue, 24 angle (doubles),
//   32 cell (int32), 36 four padding bytes (written 0, not read).
// Shadow key (24 bytes): 0 size, 8 intensity (doubles), 16 cell (int32),
//   20 four padding bytes (written 0, not read).
// Lists are written head first and read back in file order.
//
// Versions 1.02 and 1.3 (kLightsColoursOnly): five colours of three
// doubles (24 bytes each), of light index 2, 3, 0, 1 and the ambient.
// Version 1.0 files have no lights section.
//
// A short read ends the section with 0 and applies none of its values;
// keys read before it stay in their lists.
#include <cstdio>

namespace orvane {

enum lights_section_kind { kLightsColoursOnly = 0, kLightsKeyed = 1 };

// The keyframe lists: the section from its key counts on. 1, or 0 when a
// write failed.
int save_light_keyframes(std::FILE* file);
// The whole section from the current lights, the soft shadow of the light
// state and the lists. 1, or 0 when a write failed.
int write_lights_section(std::FILE* file, lights_section_kind kind);
// Reads and applies the section: 1, or 0 on a short read (or a negative
// key count).
int read_lights_section(std::FILE* file, lights_section_kind kind);

}  // namespace orvane
