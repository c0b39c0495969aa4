#include "titler/editor/keystrokes.h"

// Placeholder bodies until this file is written.
namespace orvane {

int titler_keystroke(object*, void*, void*, void*) { return 0; }
int titler_process_iso(titler*, event*) { return 0; }
void titler_process_keystroke(titler*, event*) { }
int titler_trailing_white_space(titler*, letter*) { return 0; }

}  // namespace orvane
