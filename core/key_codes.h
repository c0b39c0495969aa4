#pragma once
// Key codes of the event pump past the characters and the modifier codes
// (1000-1011): keys that type nothing and steps of the mouse wheel, which
// the lists and the time line scroll by. Only presses give them.

namespace orvane {

constexpr int kKeyHome = 1012, kKeyEnd = 1013, kKeyPageUp = 1014, kKeyPageDown = 1015;
constexpr int kKeyWheelUp = 1016, kKeyWheelDown = 1017;
// Delete takes the letter after the cursor; Backspace (8) the one before.
constexpr int kKeyDelete = 1018;

inline bool is_scroll_key(int code) { return code >= kKeyHome && code <= kKeyWheelDown; }
// Home and End move a text field's cursor when one holds the keyboard; the
// wheel and the page keys always scroll what lies under the pointer.
inline bool is_page_key(int code) { return is_scroll_key(code) && code != kKeyHome && code != kKeyEnd; }
// The keys a text field or the editor takes past the characters.
inline bool is_edit_key(int code) { return code == kKeyHome || code == kKeyEnd || code == kKeyDelete; }

}  // namespace orvane
