#include "titler/editor/external_input.h"

namespace orvane {

// Stand-ins until external character input is built: no child is started.
void initialize_external_char_input(titler*) {}
void terminate_external_char_input() {}

}  // namespace orvane
