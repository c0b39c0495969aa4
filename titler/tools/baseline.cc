#include "titler/tools/baseline.h"

// Placeholder bodies until this file is written.
namespace orvane {

generic_object3d* create_titler_baseline(titler*) { return nullptr; }
void titler_baseline_draw(generic_object3d*, camera*, camera*) { }
void titler_baseline_erase(generic_object3d*, camera*, camera*) { }
void titler_baseline_hilite(generic_object3d*, camera*, camera*) { }
int titler_baseline_pick(object*, void*, void*, void*) { return 0; }
void titler_select_baseline(titler*) { }

}  // namespace orvane
