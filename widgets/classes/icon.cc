// Icons: named bitmaps of the bitmap table drawn at a fixed place in a
// window, with optional hilite and erase bitmaps.

#include "widgets/classes/widgets.h"

namespace orvane {

// Shows a bitmap from the bitmap table and keeps two positions for it: box in the coordinates of
// the window origin, and window_x and window_y relative to that origin, which the drawing calls
// use. create_icon finds the slots, loads them and chooses the drawing procedures; the class
// methods answer messages by testing the same slot numbers. A slot of -1 means there is no such
// bitmap and selects the xor or erase box instead. After a change to box or window,
// window_position has to run before the next draw.
object_class* Icon_Class = nullptr;
set* Icon_Set = nullptr;

namespace {

icon* as_icon(object* o) { return static_cast<icon*>(o); }
bool shown(const icon* i) { return (i->flags & kFlagVisible) != 0; }

int icon_xor(display_object* o) {
  xor_box(o->box);
  return 0;
}
int icon_erase_box(display_object* o) {
  erase_box(o->box);
  return 0;
}
int icon_draw_hilite(display_object* o) {
  auto* i = static_cast<icon*>(o);
  gl_draw_bitmap(i->hilite_index, i->window_x, i->window_y);
  return 0;
}
int icon_draw_erase(display_object* o) {
  auto* i = static_cast<icon*>(o);
  gl_draw_bitmap(i->erase_index, i->window_x, i->window_y);
  return 0;
}

// Nothing is written for an icon; the slot just reports 0.
int icon_save(object*, void*, void*, void*) { return 0; }
int icon_load_method(object* o, void*, void*, void*) { return icon_load(as_icon(o)) ? 1 : 0; }

int icon_draw(object* o, void*, void*, void*) {
  icon* i = as_icon(o);
  if (shown(i)) gl_draw_bitmap(i->bitmap_index, i->window_x, i->window_y);
  return 0;
}

// Draws the hilite bitmap, or inverts the box when there is none. Inverting twice restores the
// picture, so in that case hilite and dehilite messages must alternate.
int icon_hilite(object* o, void*, void*, void*) {
  icon* i = as_icon(o);
  if (!shown(i)) return 0;
  win_set_do(i);
  if (i->hilite_index >= 0)
    gl_draw_bitmap(i->hilite_index, i->window_x, i->window_y);
  else
    xor_box(i->box);
  return 0;
}

// With a hilite bitmap the normal one is drawn over it; without one the same xor as in icon_hilite
// undoes itself.
int icon_dehilite(object* o, void*, void*, void*) {
  icon* i = as_icon(o);
  if (!shown(i)) return 0;
  win_set_do(i);
  if (i->hilite_index >= 0)
    gl_draw_bitmap(i->bitmap_index, i->window_x, i->window_y);
  else
    xor_box(i->box);
  return 0;
}

int icon_erase(object* o, void*, void*, void*) {
  icon* i = as_icon(o);
  if (!shown(i)) return 0;
  win_set_do(i);
  if (i->erase_index >= 0)
    gl_draw_bitmap(i->erase_index, i->window_x, i->window_y);
  else
    erase_box(i->box);
  return 0;
}

// Needs window and box to be set. A box at 100, 50 in a window with its origin at 80, 20 gives 20,
// 30.
void window_position(icon* i) {
  int16_t ox = 0, oy = 0;
  gl_win_orig_wid(i->window, &ox, &oy);
  i->window_x = static_cast<int16_t>(i->box[0] - ox);
  i->window_y = static_cast<int16_t>(i->box[1] - oy);
}

// Shifts the box by two int16_t distances. A null delta just recomputes the window position.
// Nothing is redrawn, so the caller has to erase before the move and draw after it.
int icon_move(object* o, void*, void* delta, void*) {
  icon* i = as_icon(o);
  if (delta) {
    const auto* d = static_cast<const int16_t*>(delta);
    i->box[0] = static_cast<int16_t>(i->box[0] + d[0]);
    i->box[1] = static_cast<int16_t>(i->box[1] + d[1]);
  }
  window_position(i);
  return 0;
}

// A second bitmap slot, or -1 when its file does not load.
int16_t extra_slot(const char* name) {
  if (!name) return -1;
  const int slot = gl_ind_bitmap(name);
  if (slot < 0 || !gl_load_bitmap(slot)) return -1;
  return static_cast<int16_t>(slot);
}

}  // namespace

object_class* create_icon_class() {
  object_class* cls = create_display_object_class();
  if (!cls) return nullptr;
  set_class_name(cls, "icon class ");
  cls->superclass = Display_Object_Class;
  cls->slots[kMsgSave] = icon_save;
  cls->slots[kMsgLoad] = icon_load_method;
  cls->slots[kMsgDemonDraw] = icon_draw;
  cls->slots[kMsgDemonErase] = icon_erase;
  cls->slots[kMsgDemonHilite] = icon_hilite;
  cls->slots[kMsgDemonDehilite] = icon_dehilite;
  cls->slots[kMsgMoveBy] = icon_move;
  return cls;
}

// Takes the box size from the bitmap, replacing the width and height given to create_icon. If
// loading fails, the box stays as it was and the result is null.
bitmap* icon_load(icon* i, int, int) {
  i->bits = gl_load_bitmap(i->bitmap_index);
  if (i->bits) {
    i->box[2] = i->bits->width;
    i->box[3] = i->bits->height;
  }
  return i->bits;
}

// Returns null without a name, a colour mode or a current window, and also when the main bitmap
// cannot be found or loaded. A missing hilite or erase bitmap is no failure.
icon* create_icon(set* s, const char* name, int, int, int w, int h, int x, int y,
                  const char* hilite_name, const char* erase_name) {
  if (!name || gl_inq_color_mode() == 0) return nullptr;
  const int window = gl_get_win();
  if (window < 0) return nullptr;
  if (!Icon_Class) {
    register_class_globals(&Icon_Class, &Icon_Set);
    Icon_Class = create_icon_class();
  }
  if (!Icon_Set) Icon_Set = create_set(sizeof(icon), 20, 20, Icon_Class);
  auto* i = static_cast<icon*>(create_display_object(s ? s : Icon_Set));
  if (!i) return nullptr;
  i->window = window;
  copy_bounded(i->name, kIconNameSize, name);
  // The lookup uses the stored name, so a name too long for kIconNameSize is searched for in its
  // shortened form.
  i->bitmap_index = static_cast<int16_t>(gl_ind_bitmap(i->name));
  i->box[0] = static_cast<int16_t>(x);
  i->box[1] = static_cast<int16_t>(y);
  i->box[2] = static_cast<int16_t>(w);
  i->box[3] = static_cast<int16_t>(h);
  window_position(i);
  i->bits = nullptr;
  if (i->bitmap_index < 0 || !icon_load(i)) {
    // The object already exists at this point, so it is deleted before giving up.
    delete_object(i);
    return nullptr;
  }
  i->hilite_index = extra_slot(hilite_name);
  i->hilite = i->dehilite = i->hilite_index >= 0 ? icon_draw_hilite : icon_xor;
  i->erase_index = extra_slot(erase_name);
  i->erase = i->erase_index >= 0 ? icon_draw_erase : icon_erase_box;
  return i;
}

}  // namespace orvane
