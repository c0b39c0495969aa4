// What every widget class shares: bounded text fields, self-draws, callback
// wiring of the adders and placing under a parent.

#include <cstring>

#include "widgets/classes/widgets.h"

namespace orvane {

// Independent helpers for text copying, drawing, callback wiring, placement and on-demand class
// creation. The copy here needs a size of at least 1, because it keeps up to size - 1 characters
// plus the terminator. With size 4, "abcd" becomes "abc" and the result is false; null text gives
// an empty field and true.
bool copy_bounded(char* field, int size, const char* text) {
  if (!text) text = "";
  const size_t n = std::strlen(text);
  const size_t keep = n < static_cast<size_t>(size - 1) ? n : static_cast<size_t>(size - 1);
  std::memcpy(field, text, keep);
  field[keep] = 0;
  return keep == n;
}

void draw_self(demon* d) {
  event e{};
  e.code = kMsgDemonDraw;
  send_message(d, kMsgDemonDraw, nullptr, &e);
}

callback* add_callback_entry(ic** list, demon* widget, callback_function fn, void* argument) {
  callback* cb = create_callback(Callback_Set, fn, nullptr);
  // Nothing has been added to the list yet, so a failed creation leaves it unchanged.
  if (!cb) return nullptr;
  reference_callback(cb, widget);
  add_ic(list, widget, cb, kMsgInvoke, argument);
  return cb;
}

void place_widget(demon* widget, demon* parent, int x, int y) {
  if (parent) {
    set_demon(widget, parent, x, y);
    add_demon(widget, parent);
  } else {
    widget->box[0] = static_cast<int16_t>(x);
    widget->box[1] = static_cast<int16_t>(y);
  }
}

void ensure_demon_class() {
  // Once Demon_Class is set, later calls leave it and its registration alone.
  if (Demon_Class) return;
  register_class_globals(&Demon_Class, &Demon_Set);
  Demon_Class = create_demon_class();
}

bool widget_visible(const demon* d) { return (d->flags & kFlagVisible) != 0; }
bool widget_input_on(const demon* d) { return (d->flags & kFlagInputEnabled) != 0; }

}  // namespace orvane
