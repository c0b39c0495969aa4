#pragma once
// Text attributes: the shared style of a run of letters (point size, font
// object, surface). A passive record in a pooled set; letters, lines and
// blocks reach theirs through the 3D object attributes word.
#include "core/object.h"
#include "text_style/surface.h"

namespace orvane {

struct font;

struct text_attribute {
  object header;
  float point_size;  // the font box, bottom to top, is this tall
  orvane::font* font;  // not owned; may be null
  orvane::surface surface;
};

extern object_class* Text_Attribute_Class;
extern set* Text_Attribute_Set;

object_class* create_text_attribute_class();
void init_text_attribute_class(object_class* cls);
// A null set means Text_Attribute_Set. The surface is copied whole; the
// second argument is not read.
text_attribute* create_text_attribute(set* s, void* ignored, double point_size, orvane::font* font,
                                      const orvane::surface* surface);

}  // namespace orvane
