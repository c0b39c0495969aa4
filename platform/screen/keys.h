#pragma once
// The keyboard's device numbers and the characters they type.

namespace screen {

// Keys past the workstation's keyboard table, and the wheel's steps (a
// press and a release each).
constexpr int kHomeDevice = 162, kPageUpDevice = 163, kEndDevice = 164, kPageDownDevice = 165;
constexpr int kWheelUpDevice = 170, kWheelDownDevice = 171;

// The device number of the key that types `c` without Shift (letters in
// lower case, digits, punctuation, space, tab, return), or 0.
int key_device_for_char(char c);
// The character a key types (letters upper case with Shift or Caps Lock,
// digits and punctuation shifted with Shift only), or 0 for keys without one.
int key_char(int device, bool shift, bool caps);

}  // namespace screen
