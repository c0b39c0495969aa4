/*
 * Creates letters, sizes them from their font, and works out where each one sits and where the
 * next begins. make_letter settles attribute, font record and extent before it builds the 3D
 * object; letter_assign_attributes derives scale and extent again when the style changes.
 * Placement runs through messages: letter_set_next_position turns a wanted start into
 * advance_scale and vertical_offset, and letter_get_next_position applies both to the character's
 * advance. Class, set and the shared lights are made on first use.
 */
#include "letters/letter.h"
#include "letters/passes.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geometry/flatten.h"
#include "geometry/kept_mesh.h"
#include "letters/display.h"
#include "letters/font_object.h"
#include "letters/kept_offsets.h"
#include "letters/services.h"
#include "scene/container.h"
#include "text_style/text_attribute.h"

namespace orvane {

object_class* Letter_Class = nullptr;
set* Letter_Set = nullptr;
light* letter_lights[kLetterLightCount] = {};
light_parameters letter_light_parameters[kLetterLightCount] = {};
letter_light_node* letter_light_list = nullptr;
int16_t fast_letters = 0;

namespace {

// Static nodes: letter_light_list points into this array, so the chain must not be freed.
letter_light_node light_nodes[kLetterLightCount];

letter* self_of(object* o) { return reinterpret_cast<letter*>(o); }

text_attribute* attribute_of(letter* l) {
  void* a = nullptr;
  send_message(&l->base.header, kMsgGetAttributes, nullptr, &a);
  return static_cast<text_attribute*>(a);
}

// The font record of the attribute's font object: 0 when there is none.
int font_record(const text_attribute* a, qel_font* out) {
  if (!a || !a->font) return 0;
  return send_message(&a->font->base.header, kMsgFontGetFont, nullptr, out);
}

int font_character(const text_attribute* a, uint8_t code, character* out) {
  if (!a || !a->font) return 0;
  // Only the code has to be filled in; the font's handler writes the record, and *out is assigned
  // only after it answers 1.
  font_char_request request = {};
  request.code = code;
  if (!send_message(&a->font->base.header, kMsgFontGetChar, nullptr, &request)) return 0;
  *out = request.record;
  return 1;
}

// The code is widened from unsigned 8 bits, so 200 stays 200 when compared with the font's signed
// bounds.
bool in_font(const qel_font& f, uint8_t code) {
  const int16_t c = code;
  return c >= f.first_code && c <= f.last_code;
}

// Point size over the font box's height; a box of no height counts as one
// unit tall, so the scale stays finite.
float letter_scale(float point_size, const qel_font& f) {
  // For example, point size 36 with a font box 0.75 units tall gives a scale of 48, and 0.75 * 48
  // is 36 again.
  const float height = f.extent.max_y - f.extent.min_y;
  if (height == 0.0f || !std::isfinite(height)) return point_size;
  return point_size / height;
}

// A character without area (a space) takes the font's height and its
// advance as width.
extent character_extent(const character& c, const qel_font& f) {
  extent e = c.extent;
  if (e.max_x == e.min_x || e.max_y == e.min_y) {
    // Only the x range is replaced below; y and z stay the font box's, so a space is as tall as
    // its line's font.
    e = f.extent;
    e.min_x = 0.0f;
    e.max_x = c.advance.x;
  }
  return e;
}

extent carriage_return_extent(float point_size) { return {0, 0, 0, 0, point_size, 0}; }

// Clears everything from character_code to the end of the struct and leaves the base object alone.
// A new field must therefore be declared after character_code to start at zero; the owned pointers
// rely on this, since letter_destroy frees whatever they hold.
void reset_letter_fields(object3d* o, const void*) {
  letter* l = reinterpret_cast<letter*>(o);
  std::memset(reinterpret_cast<char*>(l) + offsetof(letter, character_code), 0,
              sizeof(letter) - offsetof(letter, character_code));
  l->advance_scale = 1.0f;
  l->vertical_offset = 0.0f;
  l->line_index = -1;
}

// The class comes first because the set is created for it. Each is tested separately, so a set
// that is missing can be made again for an existing class.
void make_class_and_set() {
  if (!Letter_Class) {
    Letter_Class = create_letter_class();
    register_class_globals(&Letter_Class, &Letter_Set);
  }
  if (!Letter_Set && Letter_Class) Letter_Set = create_set(sizeof(letter), 10, 10, Letter_Class);
}

// Pointers are nulled after freeing because this runs at each attribute change and once more on
// destruction; a second call then frees nothing twice.
void free_size_dependent(letter* l) {
  for (void*& b : l->display_buffers) {
    std::free(b);
    b = nullptr;
  }
  std::free(l->outline_colors);
  std::free(l->outline_points);
  std::free(l->style_outline_colors);
  l->outline_colors = nullptr;
  l->outline_points = nullptr;
  l->style_outline_colors = nullptr;
  l->outline_point_count = 0;
}

// Starts at the parent: the letter's own oriented flag is not consulted. One oriented line or
// block anywhere above is enough to rule out the shortcuts for transform and extent.
bool oriented_ancestor(const letter* l) {
  for (const object3d* p = l->base.parent; p; p = p->parent)
    if (p->header.flags & kFlagOriented) return true;
  return false;
}

// Each refusal comes before the object is created, so a failure has no half-made letter to undo.
// An external letter needs a font as well, because its scale comes from the font box's height.
letter* make_letter(set* s, uint8_t code, character* external, object3d* parent, const vector* position,
                    text_attribute* attribute) {
  if (!attribute && !parent) return nullptr;
  if (!attribute) {
    void* a = nullptr;
    send_message(&parent->header, kMsgGetAttributes, nullptr, &a);
    attribute = static_cast<text_attribute*>(a);
    if (!attribute) return nullptr;
  }
  qel_font f = {};
  if (!font_record(attribute, &f)) return nullptr;
  // Carriage return passes without lying in the font, since its extent is built from the point
  // size alone.
  if (!external && code != kCarriageReturn && !in_font(f, code)) return nullptr;

  make_class_and_set();
  if (!s) s = Letter_Set;
  if (!s) return nullptr;
  // Slot 0 stands for the whole group: the first letter made sets up all the lights.
  if (!letter_lights[0]) init_letter_lights();

  extent e;
  vector scale = {1, 1, 1};
  const vector* scale_argument = nullptr;
  if (!external && code == kCarriageReturn) {
    e = carriage_return_extent(attribute->point_size);
  } else {
    character c = {};
    if (external)
      c = *external;
    else if (!font_character(attribute, code, &c))
      return nullptr;  // the range claims a code the file held no record for
    e = character_extent(c, f);
    if (attribute->point_size != 0.0f) {
      // One factor serves x and y, so the character keeps its proportions.
      const float k = letter_scale(attribute->point_size, f);
      scale = {k, k, 1.0f};
      scale_argument = &scale;
    }
  }
  object3d* o = create_object3d_prepared(s, parent, position, nullptr, scale_argument, attribute,
                                         reset_letter_fields, nullptr);
  if (!o) return nullptr;
  letter* l = reinterpret_cast<letter*>(o);
  send_message(&o->header, kMsgSetExtent, nullptr, &e);
  // With 65, an external letter is not taken for a carriage return, space or hyphen by the tests
  // on the code.
  l->character_code = external ? 65 : code;
  l->external_character = external;
  return l;
}

}  // namespace

object_class* create_letter_class() {
  object_class* cls = create_object3d_class();
  if (cls) init_letter_class(cls);
  return cls;
}

// Slots not assigned here stay as the caller's class had them, which from create_letter_class
// means the 3D object's handlers.
void init_letter_class(object_class* cls) {
  cls->superclass = Object3d_Class;
  cls->slots[kMsgDestroy] = letter_destroy;
  // Drawing (19, 20, 46) comes with the display; until then it keeps the
  // 3D object's slots.
  cls->slots[kMsgRender] = letter_render;
  cls->slots[kMsgDraw] = letter_draw_message;
  cls->slots[kMsgDehilite] = letter_draw_message;
  cls->slots[kMsgHilite] = letter_hilite_message;
  cls->slots[kMsgGetExtent] = letter_get_extent;
  cls->slots[kMsgSetAttributes] = letter_assign_attributes;
  cls->slots[kMsgGetWorldTransform] = letter_get_world_transform;
  cls->slots[kMsgLetterGetNextPosition] = letter_get_next_position;
  cls->slots[kMsgLetterSetNextPosition] = letter_set_next_position;
  set_class_name(cls, "Letter ");
}

letter* create_letter(set* s, uint8_t character, object3d* parent, const vector* position,
                      text_attribute* attribute) {
  return make_letter(s, character, nullptr, parent, position, attribute);
}

letter* create_external_letter(set* s, character* external, object3d* parent, const vector* position,
                               text_attribute* attribute) {
  if (!external) return nullptr;
  return make_letter(s, 65, external, parent, position, attribute);
}

// Can be called again to take over changed titler lights: parameters are rewritten in place and
// existing light objects are updated instead of replaced, so pointers to them stay good.
void init_letter_lights() {
  vector colours[4] = {};
  float angles[4] = {};
  vector ambient = {};
  titler_get_lights(colours, angles, &ambient);
  for (int i = 0; i < 4; ++i) {
    light_parameters& p = letter_light_parameters[i];
    p = {};
    p.on = 1;
    p.distance_falloff = 0;
    p.type = kDirectionalLight;
    p.colour = colours[i];
    // Each directional light begins 14000 units out along x and is turned by its angle. Clearing z
    // keeps it in the x-y plane, and the one vector serves as both position and direction.
    const vector base = {14000.0f, 0.0f, 0.0f};
    vector turned = {0, 0, 0};
    vector_rotate_angle(&base, angles[i], &turned);
    turned.z = 0.0f;
    p.position = turned;
    p.direction = turned;
    std::snprintf(p.name, sizeof(p.name), "light %d", i);
  }
  light_parameters& a = letter_light_parameters[4];
  a = {};
  a.on = 1;
  a.type = kAmbientLight;
  a.colour = ambient;
  std::snprintf(a.name, sizeof(a.name), "ambient light");
  // The nodes point at the global parameters, not at copies, so a refresh shows through the chain.
  // The last node, the ambient light, ends it with null.
  for (int i = 0; i < kLetterLightCount; ++i) {
    light_nodes[i].parameters = &letter_light_parameters[i];
    light_nodes[i].next = i + 1 < kLetterLightCount ? &light_nodes[i + 1] : nullptr;
  }
  letter_light_list = &light_nodes[0];
  for (int i = 0; i < kLetterLightCount; ++i) {
    if (!letter_lights[i])
      letter_lights[i] = create_light(nullptr, &letter_light_parameters[i]);
    else
      letter_lights[i]->parameters = letter_light_parameters[i];
  }
}

int ascii_of_letter(const letter* l) { return l->character_code; }

int letter_white_space(const letter* l) {
  const uint8_t c = l->character_code;
  return c == ' ' || c == kCarriageReturn || c == '-';
}

int letter_get_character(letter* l, character* out) {
  if (l->external_character) {
    *out = *l->external_character;
    return 1;
  }
  return font_character(attribute_of(l), l->character_code, out);
}

// The parent is told first, while the letter's fields are still intact. Kept meshes and offsets
// are filed under the letter's address, so they must go before the object does; otherwise a new
// letter at that address could find them. The external character and the cached bitmaps are not
// owned and are left alone.
int letter_destroy(object* self, void*, void*, void*) {
  letter* l = self_of(self);
  if (l->base.parent) send_message(&l->base.parent->header, kMsgDelete, nullptr, l);
  std::free(l->fill_uv_rect);
  std::free(l->outline_uv_rect);
  std::free(l->dropshadow_uv_rect);
  l->fill_uv_rect = l->outline_uv_rect = l->dropshadow_uv_rect = nullptr;
  free_size_dependent(l);
  free_character_arrays(&l->adapted_character);
  free_character_arrays(&l->warped_character);
  forget_kept_meshes(l);
  forget_kept_offsets(l);
  return delete_object(self);
}

// The base handler runs first, then scale and extent are derived from the new style. Orientation
// and position are sent again with their present values.
int letter_assign_attributes(object* self, void* sender, void* argument, void* extra) {
  letter* l = self_of(self);
  object3d_set_attributes(self, sender, argument, extra);
  auto* a = static_cast<text_attribute*>(argument);
  qel_font f = {};
  // Without a font nothing defines a size: the scale and extent stay.
  if (font_record(a, &f)) {
    const float k = a->point_size == 0.0f ? 0.0f : letter_scale(a->point_size, f);
    vector scale = {k, k, k};
    send_message(self, kMsgSetScale, nullptr, &scale);
    orientation r = {l->base.forward, l->base.up};
    send_message(self, kMsgSetOrientation, nullptr, &r);
    vector p = l->base.position;
    send_message(self, kMsgSetPosition, nullptr, &p);
    // An external letter keeps its extent, because its character does not come from the font.
    if (!l->external_character) {
      character c = {};
      if (l->character_code == kCarriageReturn) {
        extent e = carriage_return_extent(a->point_size);
        send_message(self, kMsgSetExtent, nullptr, &e);
      } else if (font_character(a, l->character_code, &c)) {
        extent e = character_extent(c, f);
        send_message(self, kMsgSetExtent, nullptr, &e);
      }
      // A font without the character defines no extent: the old one stays.
    }
  }
  // Done even when no font answered, so no buffer built under the previous style outlives the
  // change.
  free_size_dependent(l);
  return 0;
}

int letter_get_world_transform(object* self, void* sender, void* argument, void* extra) {
  if (!argument) return 0;
  letter* l = self_of(self);
  // A rotated ancestor needs the general path; the shortcut below takes neither the ancestors'
  // transforms nor the letter's own forward and up into account.
  if (oriented_ancestor(l)) return object3d_get_world_transform(self, sender, argument, extra);
  // Unrotated lines and blocks need no product of matrices.
  float* m = static_cast<float*>(argument);
  scale_matrix(m, l->base.scale.x, l->base.scale.y, l->base.scale.z);
  // Elements 12 to 14 hold the translation, here the letter's own position with no parent offset
  // added.
  m[12] = l->base.position.x;
  m[13] = l->base.position.y;
  m[14] = l->base.position.z;
  return 0;
}

// The advance is scaled in the letter's frame and then carried through the world transform.
// Unrotated, an advance of 0.5 with factor 1.2, scale 40 and x position 100 gives 0.5 * 1.2 * 40 +
// 100 = 124. A carriage return or a letter without a character answers its own position.
int letter_get_next_position(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  letter* l = self_of(self);
  vector* out = static_cast<vector*>(argument);
  character c = {};
  if (l->character_code == kCarriageReturn || !letter_get_character(l, &c)) {
    send_message(self, kMsgGetPosition, nullptr, out);
    return 0;
  }
  vector advance;
  vector_scale(&c.advance, &advance, l->advance_scale);
  matrix world;
  send_message(self, kMsgGetWorldTransform, nullptr, world);
  matrix_multiply_vector(world, &advance, out);
  // Added after the transform, because letter_set_next_position measures the shift in transformed
  // coordinates.
  out->y += l->vertical_offset;
  return 0;
}

// The inverse of letter_get_next_position. With the letter at x 100 and its natural next start at
// 120, a wanted 125 gives a factor of 25 / 20 = 1.25.
int letter_set_next_position(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  letter* l = self_of(self);
  if (l->character_code == kCarriageReturn) return 0;
  const vector wanted = *static_cast<const vector*>(argument);
  // Earlier kerning must be cleared before the natural position is asked for; otherwise the new
  // factor would be measured against an already kerned advance.
  l->advance_scale = 1.0f;
  l->vertical_offset = 0.0f;
  vector natural = {};
  send_message(self, kMsgLetterGetNextPosition, nullptr, &natural);
  vector position = {};
  send_message(self, kMsgGetPosition, nullptr, &position);
  vector d, e;
  vector_subtract(&wanted, &position, &d);
  vector_subtract(&natural, &position, &e);
  // Height is left out of the lengths, since vertical_offset carries it separately.
  d.y = 0.0f;
  e.y = 0.0f;
  const float length_e = vector_length(&e);
  // No factor can stretch a zero advance, so it stays 1 and only the vertical shift takes effect.
  if (length_e == 0.0f) {
    l->advance_scale = 1.0f;
  } else {
    float a = vector_length(&d);
    // Lengths lose direction, so the sign is put back from x: wanted 95 with the letter at 100 and
    // natural 120 gives -5 / 20 = -0.25.
    if (wanted.x < position.x) a = -a;
    float b = length_e;
    if (natural.x < position.x) b = -b;
    l->advance_scale = a / b;
  }
  l->vertical_offset = wanted.y - natural.y;
  return 0;
}

// Without a rotated ancestor the box is just scaled and shifted: min_x 0.1 at scale 40 and
// position 100 becomes 104. scale.x stands in for y too, which holds while the two are equal, as
// make_letter and letter_assign_attributes set them.
int letter_get_extent(object* self, void* sender, void* argument, void* extra) {
  if (!argument) return 0;
  letter* l = self_of(self);
  if (oriented_ancestor(l)) return object3d_get_extent(self, sender, argument, extra);
  const float k = l->base.scale.x;
  const extent& b = l->base.bounds;
  const vector& p = l->base.position;
  *static_cast<extent*>(argument) = {b.min_x * k + p.x, b.min_y * k + p.y, b.min_z * k + p.z,
                                     b.max_x * k + p.x, b.max_y * k + p.y, b.max_z * k + p.z};
  return 0;
}

void fast_letters_on() { fast_letters = 255; }
void fast_letters_off() { fast_letters = 0; }
// Reports 1 for the stored 255, so callers should not compare the answer with fast_letters itself.
int titler_inq_fast_letters() { return fast_letters ? 1 : 0; }

// An external letter is handled from its own record without looking at the attribute, which may
// then be null. Otherwise the call is given the attribute's font itself, not a copy private to the
// letter.
void letter_to_display_tolerance(letter* l, text_attribute* a) {
  if (l->external_character) {
    unadapt_unloaded_character(l->external_character, static_cast<float>(display_tolerance));
  } else if (a && a->font && a->font->outline_font) {
    unadapt_character(a->font->outline_font, l->character_code, display_tolerance);
  }
}

}  // namespace orvane
