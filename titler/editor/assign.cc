#include "titler/editor/assign.h"

#include <initializer_list>

#include "core/object.h"
#include "titler/editor/titler.h"

namespace orvane {

void titler_clear_assign_flags(titler* t) {
  if (!t) return;
  for (set* s : {t->letter_set, t->attribute_set})
    for (object* o = s ? s->live : nullptr; o; o = o->next) o->flags &= static_cast<uint16_t>(~kFlagMarked);
}

// Placeholder bodies until the rest of this file is written.
int titler_drag_point_size(object*, void*, void*, void*) { return 0; }
int titler_release_point_size(object*, void*, void*, void*) { return 0; }
void titler_drag_point_size_block(titler*) { }
void titler_drag_point_size_letters(titler*) { }
void titler_get_margin_offsets(titler*) { }
void titler_selective_reformat(titler*) { }
void titler_make_unique_attributes(titler*, int) { }
void titler_assign_point_size_attribute(titler*) { }
void titler_assign_font_attribute(titler*) { }
void titler_assign_surface_attribute(titler*) { }
void titler_garbage_collect_images(titler*) { }

}  // namespace orvane
