#pragma once
// The light and shadow keyframe lists.
namespace orvane {

// Every light list at a cell.
void titler_interpolate_lights(int cell);
// Frees every key of the lists and empties them.
void clear_light_keyframes();

}  // namespace orvane
