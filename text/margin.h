#pragma once
// Margin handles: the two vertical handles of a text block between which its
// lines are laid out. A margin is a generic 3D object whose parent is its
// block; the x of its position is the margin. Its drawing, highlighting and
// erasing hooks belong to the titler's margin tool, which fills them
// through titler_margin_hooks (letters/services.h).
#include "scene/generic_object3d.h"

namespace orvane {

// A null set means the generic 3D object set.
generic_object3d* create_margin(set* s, object3d* block, double x, int ignored);

}  // namespace orvane
