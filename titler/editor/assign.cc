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

}  // namespace orvane
