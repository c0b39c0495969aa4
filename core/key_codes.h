#pragma once
// Key codes of the event pump past the characters and the modifier codes
// (1000-1011): keys that type nothing and steps of the mouse wheel, which
// the lists and the time line scroll by. Only presses give them.

namespace orvane {

constexpr int kKeyHome = 1012, kKeyEnd = 1013, kKeyPageUp = 1014, kKeyPageDown = 1015;
constexpr int kKeyWheelUp = 1016, kKeyWheelDown = 1017;

inline bool is_scroll_key(int code) { return code >= kKeyHome && code <= kKeyWheelDown; }

}  // namespace orvane
