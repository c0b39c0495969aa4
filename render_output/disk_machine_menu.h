#pragma once
// The Image Tool's disk machine menu: an image file tool embedded in the
// tool, whose value becomes the disk half of an image state.
#include "core/object.h"

namespace orvane {
struct demon;
struct image_state;
}  // namespace orvane

namespace orvane::rendering {

// Builds the menu inside the Image Tool, a pop-up child of it, and writes it
// to *out; 0 when it could not be made.
int create_disk_machine_menu(demon** out, demon* tool, image_state* state);
// kMsgSetValue with an image_state (its first file is shown, nothing is
// guessed), kMsgGetValue with an image_state to fill: 1 when filled, 0 when a
// path, pattern or script does not fit the state (a message says which;
// the state is left as it was).
int disk_machine_menu_set(object* menu, void* sender, void* state, void*);
int disk_machine_menu_get(object* menu, void* sender, void* out, void*);

}  // namespace orvane::rendering
