#include "titler/editor/title_commands.h"

// Stand-in until the title commands and plain-text import and export.
namespace orvane {

void titler_ascii_load(titler*) {}
void titler_ascii_save(titler*) {}
void titler_load(titler*) {}
void titler_save(titler*) {}
void titler_clear(titler*) {}

}  // namespace orvane
