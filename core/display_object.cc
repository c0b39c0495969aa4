// Display objects: the drawable base of every UI element. The methods only
// guard the call and make the object's window current; the look is the
// per-object procedure.

#include "core/demon.h"
#include "core/gl.h"

namespace orvane {

// create_display_object_class only returns the new class; storing it here is left to the caller.
object_class* Display_Object_Class = nullptr;

namespace {

bool visible(const display_object* o) { return (o->flags & kFlagVisible) != 0; }

void resolve_window(display_object* o) {
  // A window of -1 means not yet known. It is looked up once from the box's first corner and then
  // kept, even if the box moves later.
  if (o->window == -1) {
    const int16_t point[2] = {o->box[0], o->box[1]};
    o->window = gl_get_win_pos(point);
  }
}

}  // namespace

object_class* create_display_object_class() {
  object_class* cls = create_object_class();
  if (!cls) return nullptr;
  set_class_name(cls, "display object class ");
  cls->superclass = Object_Class;
  cls->slots[kMsgInit] = init_me;
  cls->slots[kMsgDemonDraw] = draw_me;
  cls->slots[kMsgDemonErase] = erase_me;
  cls->slots[kMsgDemonHilite] = hilite_me;
  cls->slots[kMsgDemonDehilite] = dehilite_me;
  cls->slots[kMsgMoveBy] = move_me;
  cls->slots[kMsgSetVisibility] = set_my_visibility;
  cls->slots[kMsgGetVisibility] = get_my_visibility;
  return cls;
}

display_object* create_display_object(set* s) {
  if (!s) return nullptr;
  // The set's objects must have room for a display_object, since the result is cast to one and its
  // fields are filled in.
  auto* o = static_cast<display_object*>(create_object(s));
  if (o) init_display_object(o);
  return o;
}

void init_display_object(display_object* o) {
  init_object(o);
  o->box[0] = 0;
  o->box[1] = 0;
  o->box[2] = 10;
  o->box[3] = 10;
  o->hilited = 0;
  o->window = -1;
  o->color_block = gl_inquire_bevel_button_block();
  init_me(o);
}

// Serves both as the init method and as the last step of init_display_object. Sending the init
// message later puts the default procedures back over custom ones but leaves box, window and
// colors alone.
int init_me(object* obj, void*, void*, void*) {
  auto* o = static_cast<display_object*>(obj);
  o->draw = draw_do;
  o->erase = erase_do;
  o->hilite = hilite_do;
  o->dehilite = dehilite_do;
  return 0;
}

int draw_do(display_object* o) {
  gl_draw_box(o->box);
  return 0;
}

int erase_do(display_object* o) {
  erase_box(o->box);
  return 0;
}

int hilite_do(display_object* o) {
  // Drawing the same box twice in xor mode restores the pixels, so a second hilite would wipe out
  // the first. The flag lets hilite and dehilite take effect only in turn.
  if (!o->hilited) {
    o->hilited = 255;
    xor_box(o->box);
  }
  return 0;
}

int dehilite_do(display_object* o) {
  if (o->hilited) {
    o->hilited = 0;
    xor_box(o->box);
  }
  return 0;
}

int draw_me(object* obj, void*, void*, void*) {
  auto* o = static_cast<display_object*>(obj);
  // While drawing is held nothing is drawn or remembered here, so the object needs another draw
  // message afterwards.
  if (!o || !visible(o) || !o->draw || gl_drawing_held()) return 0;
  set_win_do(o);
  return o->draw(o);
}

int erase_me(object* obj, void*, void*, void*) {
  auto* o = static_cast<display_object*>(obj);
  if (!o || !visible(o) || !o->erase || gl_drawing_held()) return 0;
  set_win_do(o);
  o->erase(o);
  return 0;
}

int hilite_me(object* obj, void*, void*, void*) {
  auto* o = static_cast<display_object*>(obj);
  if (!o || !visible(o) || !o->hilite) return 0;
  set_win_do(o);
  return o->hilite(o);
}

int dehilite_me(object* obj, void*, void*, void*) {
  auto* o = static_cast<display_object*>(obj);
  if (!o || !visible(o) || !o->dehilite) return 0;
  set_win_do(o);
  o->dehilite(o);
  return 0;
}

int move_me(object* obj, void*, void* delta, void*) {
  auto* o = static_cast<display_object*>(obj);
  const auto* d = static_cast<const int16_t*>(delta);
  if (!o || !d) return 0;
  o->box[0] = static_cast<int16_t>(o->box[0] + d[0]);
  o->box[1] = static_cast<int16_t>(o->box[1] + d[1]);
  return 0;
}

int set_my_visibility(object* obj, void*, void* value, void*) {
  if (!obj) return 0;
  // The number travels in the pointer itself, not behind it, and only its low 16 bits count: 255
  // shows the object, 65536 hides it.
  if (static_cast<int16_t>(reinterpret_cast<intptr_t>(value)))
    obj->flags |= kFlagVisible;
  else
    obj->flags &= static_cast<uint16_t>(~kFlagVisible);
  return 0;
}

// The answer goes through out, which must point to 16 bits; the return value is 0 either way.
int get_my_visibility(object* obj, void*, void* out, void*) {
  if (!obj || !out) return 0;
  *static_cast<int16_t*>(out) = (obj->flags & kFlagVisible) ? 255 : 0;
  return 0;
}

void set_win_do(display_object* o) {
  resolve_window(o);
  // The window is switched only when another one is current. If it is current already, a visible
  // object just gets screen space set again.
  if (gl_get_win() != o->window)
    gl_set_win(o->window);
  else if (visible(o))
    gl_screenspace();
}

void win_set_do(display_object* o) {
  resolve_window(o);
  if (gl_get_win() != o->window) gl_win_set(o->window);
}

void map_color_d_o(display_object* o, int entry, int r, int g, int b) {
  const int shared = gl_inquire_bevel_button_block();
  // An object starts out on the shared block. Its first color change moves it to a copy of its
  // own, so that other objects keep their colors; if no copy can be had, nothing is changed.
  if (o->color_block == shared) {
    const int copy = gl_copy_color_block(nullptr, shared);
    if (copy == -1) {
      o->color_block = shared;
      return;
    }
    o->color_block = copy;
  }
  uint32_t packed = 0;
  gl_pack_color(&packed, r, g, b);
  // The entry counts from the start of the object's block: with the block at index 64, entry 3
  // sets map index 67.
  gl_set_color_map_entry(nullptr, gl_get_color_map_index(nullptr, o->color_block) + entry, packed);
}

void set_color_d_o(display_object* o, int entry) {
  gl_set_draw_value(gl_get_color_map_index(nullptr, o->color_block) + entry);
}

}  // namespace orvane
