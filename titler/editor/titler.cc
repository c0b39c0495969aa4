/*
 * Defines the editor's process-wide state, empty at first, and a mode getter accepting null.
 */
#include "titler/editor/titler.h"

namespace orvane {

titler* the_titler = nullptr;
int Debug_level = 0;
int app_argc = 0;
char** app_argv = nullptr;
demon* background_win = nullptr;

int16_t titler_keyboard_mode(titler* t) { return t ? t->keyboard_mode : 0; }

}  // namespace orvane
