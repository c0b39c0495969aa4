#include "titler/editor/debug_aids.h"

namespace orvane {

// Stand-ins until the debug aids are built: they do nothing.
int print_dbase(object*, void*, void*, void*) { return 0; }
void titler_test_function(titler*) {}
void titler_test_value(titler*) {}

}  // namespace orvane
