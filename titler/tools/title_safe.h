#pragma once
// The title-safe frame over the edit view.
#include <cstdint>

namespace orvane {

struct titler;
struct view_demon;

// The frame inside a drawing area's box (x, y, w, h): 10% in on every side.
void title_safe_frame_box(const int16_t area[4], int16_t out[4]);
int titler_title_safe(view_demon* view, int16_t draw);
int titler_draw_title_safe(view_demon* view);
int titler_erase_title_safe(view_demon* view);
void titler_toggle_title_safe(titler* t);

}  // namespace orvane
