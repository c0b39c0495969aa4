// Label switches: push buttons showing a title over a value text.

#include <cstdlib>
#include <cstring>

#include "core/demon_draw.h"
#include "widgets/classes/widgets.h"

namespace orvane {

namespace {

// Builds a push button on top of the toggle switch class: four handlers replace the inherited
// destroy, draw, hilite and dehilite, and a label record hung on user_data carries the two texts,
// their fonts and the size they are laid out in. add_labelswitch_menu makes the class on first
// use, then the switch, then the record. The three drawing handlers paint through draw_face, which
// reads the record back, and set_labelswitch_text changes the value and sends the switch a draw
// message.
object_class* labelswitch_class = nullptr;
set* labelswitch_set = nullptr;

labelswitch_label* label_of(demon* d) { return static_cast<labelswitch_label*>(d->user_data); }

void draw_face(toggleswitch* t) {
  const labelswitch_label* l = label_of(t);
  // A switch without its record gets no face. That is its state until add_labelswitch_menu reaches
  // its end, and again once ls_destroy has freed the record.
  if (!l) return;
  const int W = l->width, H = l->height, x = t->box[0], y = t->box[1];
  const int entry = t->hilited ? 7 : 1;
  set_color_d_o(t, entry);
  // The bar takes four fifths of the width and is centred: with W = 100, a is 80 and the left edge
  // is x + 100 - 90 = x + 10.
  const int a = (W / 5) * 4;
  const int16_t bar[4] = {static_cast<int16_t>(x + W - (a + W) / 2),
                          static_cast<int16_t>(y + (H + 2) / 2), static_cast<int16_t>(a), 2};
  gl_fill_box_curr(bar);
  // With input off, a grey wash goes over the bar alone. Transparency and colour are put back
  // after it, so the texts below are drawn as on a live switch.
  if (!widget_input_on(t)) {
    gl_set_transparency_value(0.65);
    gl_set_rgb_value(128, 128, 128);
    gl_fill_box_curr(bar);
    gl_set_transparency_value(0.0);
    set_color_d_o(t, entry);
  }
  const int16_t top[4] = {static_cast<int16_t>(x), static_cast<int16_t>(y + H / 2),
                          static_cast<int16_t>(W), static_cast<int16_t>(H / 2)};
  draw_text_box(l->title_font, l->title, top);
  const int16_t bottom[4] = {static_cast<int16_t>(x), static_cast<int16_t>(y),
                             static_cast<int16_t>(W), static_cast<int16_t>(H / 2)};
  draw_text_box(l->value_font, l->value, bottom);
}

int ls_draw(object* o, void*, void* argument, void*) {
  auto* t = static_cast<toggleswitch*>(o);
  demon_next_do(t, nullptr, static_cast<event*>(argument));
  if (!widget_visible(t)) return 0;
  set_win_do(t);
  gl_bevelled_box(nullptr, t->box, t->color_block, t->hilited ? 255 : 0);
  draw_face(t);
  return 0;
}

int ls_hilite(object* o, void*, void* argument, void*) {
  auto* t = static_cast<toggleswitch*>(o);
  demon_next_do(t, nullptr, static_cast<event*>(argument));
  if (!widget_visible(t)) return 0;
  set_win_do(t);
  hilite_bn(t);
  draw_face(t);
  // Drawn lit, it is lit: the box out that follows draws it plain again.
  t->hilited = 255;
  return 0;
}

int ls_dehilite(object* o, void*, void* argument, void*) {
  auto* t = static_cast<toggleswitch*>(o);
  demon_next_do(t, nullptr, static_cast<event*>(argument));
  if (!widget_visible(t)) return 0;
  set_win_do(t);
  dehilite_bn(t);
  draw_face(t);
  return 0;
}

// The label record is the switch's; free it before the switch goes.
int ls_destroy(object* o, void* sender, void* argument, void* extra) {
  auto* t = static_cast<toggleswitch*>(o);
  // The record is freed while the deleted flag is clear and its pointer nulled, so a repeated
  // destroy does not free it twice. The toggle switch's own destroy runs in either case.
  if (!(t->flags & kFlagDeleted)) {
    std::free(t->user_data);
    t->user_data = nullptr;
  }
  return Toggleswitch_Class->slots[kMsgDestroy](o, sender, argument, extra);
}

}  // namespace

void create_labelswitch_class() {
  if (labelswitch_class) return;
  ensure_toggleswitch_class();
  // Slots not set below keep the toggle switch's behaviour. The set comes last because it is
  // created with the finished class.
  labelswitch_class = create_toggleswitch_class();
  labelswitch_class->superclass = Toggleswitch_Class;
  labelswitch_class->slots[kMsgDestroy] = ls_destroy;
  labelswitch_class->slots[kMsgDemonDraw] = ls_draw;
  labelswitch_class->slots[kMsgDemonHilite] = ls_hilite;
  labelswitch_class->slots[kMsgDemonDehilite] = ls_dehilite;
  register_class_globals(&labelswitch_class, &labelswitch_set);
  labelswitch_set = create_set(sizeof(toggleswitch), 10, 10, labelswitch_class);
}

toggleswitch* add_labelswitch_menu(demon* parent, int x, int y, int w, int h, const char* title,
                                   const char* value, int title_font, int value_font,
                                   callback_function on, callback_function off,
                                   void* on_argument, void* off_argument) {
  create_labelswitch_class();
  toggleswitch* t = create_toggleswitch(labelswitch_set, w, h, nullptr, 1, 0, nullptr, nullptr, 0);
  if (!t) return nullptr;
  if (on) add_callback_entry(&t->on_list, t, on, on_argument);
  if (off) add_callback_entry(&t->off_list, t, off, off_argument);
  place_widget(t, parent, x, y);
  auto* l = static_cast<labelswitch_label*>(std::calloc(1, sizeof(labelswitch_label)));
  l->width = w;
  l->height = h;
  copy_bounded(l->title, kLabelTextSize, title);
  l->title_font = title_font;
  copy_bounded(l->value, kLabelTextSize, value);
  l->value_font = value_font;
  t->user_data = l;
  return t;
}

// Returns 0 if the switch has no record, else 1. A hidden switch paints nothing now but keeps the
// new text for its next draw.
int set_labelswitch_text(toggleswitch* t, const char* text) {
  labelswitch_label* l = label_of(t);
  if (!l) return 0;
  copy_bounded(l->value, kLabelTextSize, text);
  send_message(t, kMsgDemonDraw);
  return 1;
}

}  // namespace orvane
