/*
 * Makes the pooled records that carry a run's size, font and surface. The class and the shared set
 * are created on first demand, the class first because the set is built for it, and both are then
 * reused.
 */
#include "text_style/text_attribute.h"

#include <cstring>

namespace orvane {

object_class* Text_Attribute_Class = nullptr;
set* Text_Attribute_Set = nullptr;

object_class* create_text_attribute_class() {
  object_class* cls = create_object_class();
  if (cls) init_text_attribute_class(cls);
  return cls;
}

void init_text_attribute_class(object_class* cls) {
  cls->superclass = Object_Class;
  set_class_name(cls, "Text Attribute");
}

text_attribute* create_text_attribute(set* s, void*, double point_size, orvane::font* font,
                                      const orvane::surface* surface) {
  if (!Text_Attribute_Class) {
    // Start-up makes the named class first; this one keeps the object
    // class's name.
    Text_Attribute_Class = create_object_class();
    register_class_globals(&Text_Attribute_Class, &Text_Attribute_Set);
  }
  // A set that already exists is kept.
  if (!Text_Attribute_Set && Text_Attribute_Class)
    Text_Attribute_Set = create_set(sizeof(text_attribute), 10, 10, Text_Attribute_Class);
  if (!s) s = Text_Attribute_Set;
  // No set and no object both answer null, so callers must test the result.
  if (!s) return nullptr;
  auto* a = reinterpret_cast<text_attribute*>(create_object(s));
  if (!a) return nullptr;
  a->point_size = static_cast<float>(point_size);
  a->font = font;
  // Without a surface the parts are zeroed, which reads as mode 0, constant colour, and not as
  // kSurfaceOff (3).
  if (surface)
    a->surface = *surface;
  else
    std::memset(&a->surface, 0, sizeof(a->surface));
  return a;
}

}  // namespace orvane
