// Text demons: static labels in an outlined box.

#include <cstring>

#include "core/demon_draw.h"
#include "widgets/classes/widgets.h"

namespace orvane {

// Shows a line of text in an outlined box and repaints it as messages arrive through the class
// slots. create_text_demon builds the class and a shared set on first use, then fills in one
// object. New text triggers a draw message, and the draw, hilite and dehilite handlers run the box
// routine first and then draw_text, which picks its colour from the hilited flag. A delegate, when
// present, is painted in place of the box and text. Style 1 hilites while the pointer is inside,
// and style 2 stays hilited.
object_class* Text_Demon_Class = nullptr;
set* Text_Demon_Set = nullptr;

namespace {

text_demon* as_text(object* o) { return static_cast<text_demon*>(o); }
event* rec(void* r) { return static_cast<event*>(r); }

// Tests just the corner at box[0], box[1], with the far edges excluded: in a parent at 0 and 100
// wide, x 99 passes and 100 fails. A demon with no parent passes.
bool corner_inside_parent(const demon* d) {
  const demon* p = d->parent;
  if (!p) return true;
  return p->box[0] <= d->box[0] && d->box[0] < p->box[0] + p->box[2] && p->box[1] <= d->box[1] &&
         d->box[1] < p->box[1] + p->box[3];
}

void draw_text(text_demon* t) {
  set_color_d_o(t, t->hilited ? 7 : 1);
  if (t->centred) {
    draw_text_box(t->font, t->text, t->box);
    return;
  }
  int16_t extent[2] = {0, 0};
  gl_inq_text_extent(t->text, extent, t->font);
  const int y = t->box[1] + t->box[3] / 2 - extent[1] / 2;
  const int x = t->box[0] + 10;
  char buffer[kTextDemonSize];
  copy_bounded(buffer, kTextDemonSize, t->text);
  int length = static_cast<int>(std::strlen(buffer));
  // With ten characters of 10 pixels each and a box 90 wide the limit is 80: the first pass
  // measures 100 and cuts to 8 characters, the second measures 80, cuts to 7 and stops. Texts of
  // one or two characters are left whole.
  if (extent[0] > t->box[2] - 10 && length > 2) {
    // Each pass measures the text as it was before its cut.
    int cut = 2;
    while (length > 1) {
      gl_inq_text_extent(buffer, extent, t->font);
      length = std::max(1, length - cut);
      buffer[length] = 0;
      cut = 1;
      if (extent[0] <= t->box[2] - 10) break;
    }
  }
  gl_draw_text(x, y, t->font, buffer);
}

int text_set(object* o, void*, void* argument, void*) {
  text_demon* t = as_text(o);
  copy_bounded(t->text, kTextDemonSize, static_cast<const char*>(argument));
  send_message(t, kMsgDemonDraw);
  return 0;
}

int text_get(object* o, void*, void* argument, void*) {
  if (argument) std::strcpy(static_cast<char*>(argument), as_text(o)->text);
  return 0;
}

int text_draw(object* o, void*, void* argument, void*) {
  text_demon* t = as_text(o);
  event* record = rec(argument);
  if (widget_visible(t)) {
    set_win_do(t);
    if (t->delegate) {
      int16_t zero[2] = {0, 0};
      // The origin is written directly, and the zero move then lets the delegate's own move
      // handler run at the new place.
      t->delegate->box[0] = t->box[0];
      t->delegate->box[1] = t->box[1];
      send_message(t->delegate, kMsgMoveBy, nullptr, zero);
      if (t->style == 2) {
        // Cleared first because a hilite handler may skip an object already marked as hilited, as
        // ts_hilite does.
        t->delegate->hilited = 0;
        send_message(t->delegate, kMsgDemonHilite);
      } else {
        send_message(t->delegate, kMsgDemonDraw);
      }
    } else if (corner_inside_parent(t)) {
      if (t->erase) t->erase(t);
      if (t->style == 2) {
        t->hilited = 0;
        if (t->hilite) t->hilite(t);
      } else if (t->draw) {
        t->draw(t);
      }
      draw_text(t);
    }
    if (record && t->first_kid) send_message(t->first_kid, record->code, t, record);
    demon_draw_sensitive(t);
  }
  // Reached by hidden demons too, so the message still travels on when nothing was painted here.
  return demon_next_do(t, nullptr, record);
}

int text_hilite(object* o, void* sender, void* argument, void*) {
  text_demon* t = as_text(o);
  if (!widget_visible(t)) return demon_next_do(t, nullptr, rec(argument));
  if (t->delegate) {
    if (t->style) {
      t->delegate->hilited = 0;
      send_message(t->delegate, kMsgDemonHilite);
    } else {
      send_message(t->delegate, kMsgDemonDraw);
    }
    return 0;
  }
  if (!corner_inside_parent(t)) return 0;
  const int result = demon_hilite(t, sender, argument);
  set_win_do(t);
  // The text must follow demon_hilite, or the repainted box would cover it.
  draw_text(t);
  return result;
}

int text_dehilite(object* o, void* sender, void* argument, void*) {
  text_demon* t = as_text(o);
  if (!widget_visible(t)) return demon_next_do(t, nullptr, rec(argument));
  // Style 2 is permanently hilited, so a request to dehilite is dropped.
  if (t->style == 2) return 0;
  if (t->delegate) return send_message(t->delegate, kMsgDemonDraw);
  if (!corner_inside_parent(t)) return 0;
  const int result = demon_dehilite(t, sender, argument);
  set_win_do(t);
  draw_text(t);
  return result;
}

}  // namespace

int text_demon_box_in(object* o, void* sender, void* argument, void*) {
  text_demon* t = as_text(o);
  event* record = rec(argument);
  // Without an event record the stored cursor position stands in for the pointer.
  const int16_t at[2] = {record ? record->x : t->cursor_pos[0], record ? record->y : t->cursor_pos[1]};
  demon_cursor(t, at, 1);
  if (t->style == 1 && widget_input_on(t)) text_hilite(t, sender, nullptr, nullptr);
  return 0;
}

int text_demon_box_out(object* o, void* sender, void*, void*) {
  text_demon* t = as_text(o);
  if (t->style == 1) {
    text_dehilite(t, sender, nullptr, nullptr);
    demon_cursor(t, t->cursor_pos, 0);
    demon_draw_sensitive(t);
  } else {
    demon_cursor(t, t->cursor_pos, 0);
  }
  return 0;
}

object_class* create_text_demon_class() {
  object_class* cls = create_demon_class();
  if (!cls) return nullptr;
  set_class_name(cls, "text_demon_class");
  cls->superclass = Demon_Class;
  // Set and update share one handler, so both redraw and neither runs a callback list.
  cls->slots[kMsgSetValue] = cls->slots[kMsgUpdateValue] = text_set;
  cls->slots[kMsgGetValue] = text_get;
  cls->slots[kMsgDemonDraw] = text_draw;
  cls->slots[kMsgDemonHilite] = text_hilite;
  cls->slots[kMsgDemonDehilite] = text_dehilite;
  cls->slots[kMsgBoxIn] = text_demon_box_in;
  cls->slots[kMsgBoxOut] = text_demon_box_out;
  return cls;
}

text_demon* create_text_demon(set* s, int font, const char* text, int w, int h, int style,
                              int centred) {
  if (!Text_Demon_Class) {
    // The demon class has to exist first, because the new class takes Demon_Class as its
    // superclass.
    ensure_demon_class();
    register_class_globals(&Text_Demon_Class, &Text_Demon_Set);
    Text_Demon_Class = create_text_demon_class();
  }
  if (!Text_Demon_Set) Text_Demon_Set = create_set(sizeof(text_demon), 10, 10, Text_Demon_Class);
  // A set passed in by the caller must hold items of text_demon size, since the new object is cast
  // to that type.
  auto* t = static_cast<text_demon*>(create_display_object(s ? s : Text_Demon_Set));
  if (!t) return nullptr;
  init_demon(t);
  t->box[2] = static_cast<int16_t>(w);
  t->box[3] = static_cast<int16_t>(h);
  copy_bounded(t->text, kTextDemonSize, text);
  t->style = static_cast<int16_t>(style);
  t->centred = static_cast<int16_t>(centred);
  t->font = static_cast<int16_t>(font);
  t->draw = draw_outlined_box;
  t->erase = erase_do;
  t->hilite = hilite_outlined_box;
  t->dehilite = dehilite_outlined_box;
  return t;
}

}  // namespace orvane
