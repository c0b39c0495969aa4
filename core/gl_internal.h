#pragma once
// Seams and shared helpers of the graphics layer. Tests replace the
// capability inquiry (to try a machine with pop-up planes) and the clocks.

#include <cstdint>

namespace orvane::gl_detail {

// The graphics description inquiry; gfx::getgdesc unless replaced.
extern int (*gdesc)(int inquiry);
// Monotonic microseconds for the countdown clock; steady_clock unless replaced.
extern int64_t (*monotonic_us)();

// True when overlay graphics go to the pop-up planes.
bool overlay_uses_popup();
// Loads the overlay colours last set into the current window's overlay map.
void load_shared_overlay_colors();
// Frees the overlay colour stack (terminate).
void free_overlay_stack();
// Clears the once-flags of window opening (after the library was ended).
void forget_window_setup();

// Forgets a names table set with gl_set_font_names_table (tests).
void forget_font_names();

}  // namespace orvane::gl_detail
