#pragma once
// Cut, copy and paste of the TEXT panel. Stand-in until copy, cut and
// paste: each does nothing.
namespace orvane {

struct titler;

void titler_cut(titler* t);
void titler_copy(titler* t);
void titler_paste(titler* t);

}  // namespace orvane
