#include "titler/editor/copy_paste.h"

// Stand-in until copy, cut and paste.
namespace orvane {

void titler_cut(titler*) {}
void titler_copy(titler*) {}
void titler_paste(titler*) {}

}  // namespace orvane
