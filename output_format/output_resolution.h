#pragma once
// The output resolution: the size in pixels of the rendered frame, one value
// for the whole program, with the list of parties told when it changes and
// the rule that fits it into the edit window.
//
// Use:
//  1. install_output_resolution() once, from the program's start-up
//     (install_program_services), so that the text layer's
//     upref_get_output_res and upref_get_view_window_res (letters/services.h)
//     answer these values.
//  2. init_upref_output_res when the titler starts (no check, nobody told).
//  3. Listeners add entries to get_output_res_ic_handle(); every accepted
//     upref_set_output_res tells them, unless the defer flag is set.
#include <cstdint>

#include "core/ic.h"
#include "letters/services.h"

namespace orvane {

void init_upref_output_res(int width, int height);
// Refuses a size of 0 or less with "Illegal aspect ratios".
void upref_set_output_res(int width, int height);
void set_defer_res_change(int16_t flag);
ic** get_output_res_ic_handle();

// The resolution as held here and its fit into the edit window for a small
// or a normal screen; the installed getters use them with gl_small_screen().
void output_res_get(int* width, int* height);
void output_res_view_window(int* width, int* height);
void output_res_fit(int width, int height, int small_screen, int* out_width, int* out_height);

// Back to the start: zero size, no listeners, no deferral (tests).
void output_res_forget();

// Installs the two getters into the text layer's preference services;
// returns the previous table.
preference_services install_output_resolution();

}  // namespace orvane
