#pragma once
// The title-safe frame over the edit view.
#include <cstdint>

namespace orvane {

struct titler;
struct view_demon;

int titler_title_safe(view_demon* view, int16_t draw);
int titler_draw_title_safe(view_demon* view);
int titler_erase_title_safe(view_demon* view);
void titler_toggle_title_safe(titler* t);

}  // namespace orvane
