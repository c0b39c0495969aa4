// Dialog frames and dialog windows: a yes/no panel across the top and a
// content area that a builder fills; one done function learns the answer.

#include <cstdlib>
#include <string>

#include "core/demon_draw.h"
#include "core/demon_names.h"
#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "core/window_demon.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {

namespace {

dialog_record* record_of(object* o) { return static_cast<dialog_record*>(static_cast<demon*>(o)->user_data); }

// The done function first, while the fields are shown and take their
// sets; then Y hides a window made to hide, and N and Q hide every dialog
// window, so that each can be left without a change.
int dialog_answer(object* o, void*, void* argument, void*) {
  dialog_record* r = record_of(o);
  if (!r) return 0;
  const char* answer = static_cast<const char*>(argument);
  const char c = answer ? answer[0] : 0;
  const bool no = c == 'N' || c == 'Q';
  if (!r->is_window) pop_event_filter();
  if (c == 'Y' && r->done)
    r->done(255, r->done_argument);
  else if (no && r->done)
    r->done(0, r->done_argument);
  if (static_cast<int16_t>(r->hide_on_answer) || (r->is_window && no)) {
    event e{};
    e.code = kMsgPush;
    send_message(r->window, kMsgPush, r->parent, &e);
  }
  return 0;
}

bool kind_of(const demon* d, const object_class* cls) {
  for (const object_class* c = d && cls ? d->cls : nullptr; c; c = c->superclass)
    if (c == cls) return true;
  return false;
}

// A string field takes the keys typed while the pointer is over it,
// without holding the keyboard.
bool string_field_under_pointer(demon* d) {
  for (; d; d = d->kid_under_cursor)
    if (kind_of(d, String_Demon_Class)) return true;
  return false;
}

// Keys that no field of a dialog window takes: Return and y answer yes,
// Escape and n answer no.
int dialog_window_keystroke(object* o, void* sender, void* argument, void* extra) {
  auto* w = static_cast<iris_window_demon*>(o);
  const auto* e = static_cast<const event*>(argument);
  if (w->keyboard_client) return send_message(w->keyboard_client, kMsgKeystroke, nullptr, argument);
  if (string_field_under_pointer(w->kid_under_cursor)) return demon_generic(o, sender, argument, extra);
  const int key = e ? e->keystroke : 0;
  static char yes[] = "Y", no[] = "N";
  if (key == 13 || key == 'y' || key == 'Y') return dialog_answer(o, nullptr, yes, nullptr);
  if (key == 27 || key == 'n' || key == 'N') return dialog_answer(o, nullptr, no, nullptr);
  return demon_generic(o, sender, argument, extra);
}

// The window manager's close box answers no; a hidden window is only
// pushed again, as the destroy of every pushed window demon does.
int dialog_window_closed(object* o, void* sender, void* argument, void* extra) {
  static char quit[] = "Q";
  if (static_cast<demon*>(o)->popped) return dialog_answer(o, nullptr, quit, nullptr);
  return pushdown_iris_window(o, sender, argument, extra);
}

int frame_box_in(object* o, void*, void* argument, void*) {
  auto* frame = static_cast<demon*>(o);
  auto* record = static_cast<event*>(argument);
  push_event_filter(frame, 7);
  if (frame->kid_under_cursor) return send_message(frame->kid_under_cursor, record ? record->code : 43, frame, record);
  return 0;
}

int frame_draw(display_object* o) {
  gl_set_draw_value(o->color_block);
  gl_fill_box_curr(o->box);
  gl_set_draw_value(129);
  gl_set_linewidth(3);
  const int16_t inner[4] = {static_cast<int16_t>(o->box[0] + 3), static_cast<int16_t>(o->box[1] + 3),
                            static_cast<int16_t>(o->box[2] - 6), static_cast<int16_t>(o->box[3] - 6)};
  gl_draw_box_curr(inner);
  gl_set_linewidth(1);
  return 0;
}

int centred(int at, int size, int limit) {
  int v = at - size / 2;
  if (v < 0) v = 0;
  if (limit < v + size) v = limit - size;
  return v;
}

void finish(demon* container, dialog_record* r, int width, int height, const char* title, bool cross,
            dialog_build_function build, void* build_argument) {
  container->user_data = r;
  ic* answer = &r->answer_template;
  answer->code = kMsgSpecial;
  answer->sender = container;
  answer->receiver = container;
  static_cast<generic_demon*>(container)->procedures[kGenSpecial] = dialog_answer;
  generic_demon* panel =
      create_yes_no_demon(Generic_Demon_Set, width - 20, 0, title, 0, 255, cross ? 255 : 0, 0, answer);
  add_demon(panel, container);
  set_demon(panel, container, 10, height - panel->box[3] - 10);
  if (build) build(container, 10, 10, width - 20, height - panel->box[3] - 20, build_argument);
}

}  // namespace

iris_window_demon* create_dialog_window(demon* parent, int x, int y, int width, int height,
                                        const char* title, int hide_on_answer,
                                        dialog_done_function done, void* done_argument,
                                        dialog_build_function build, void* build_argument) {
  const int X = centred(x, width, parent ? parent->box[2] : 1280);
  const int Y = centred(y, height, parent ? parent->box[3] : 1024);
  iris_window_demon* w = create_iris_window_demon_pushed(nullptr, X, Y, width, height, title, nullptr, nullptr);
  if (!w) return nullptr;
  name_object((std::string(title ? title : "") + " dialog window").c_str(), w);
  w->draw = draw_demon_fill_color;
  w->erase = erase_demon_fill_color;
  auto* r = static_cast<dialog_record*>(std::calloc(1, sizeof(dialog_record)));
  *r = {w, 1, parent, static_cast<int16_t>(hide_on_answer), done, done_argument, {}};
  w->procedures[kGenKeystroke] = dialog_window_keystroke;
  w->procedures[kGenDestroy] = dialog_window_closed;
  finish(w, r, width, height, title, true, build, build_argument);
  return w;
}

generic_demon* create_dialog_frame(demon* parent, int x, int y, int width, int height,
                                   const char* title, dialog_done_function done,
                                   void* done_argument, dialog_build_function build,
                                   void* build_argument) {
  const int X = centred(x, width, parent ? parent->box[2] : 1280);
  const int Y = centred(y, height, parent ? parent->box[3] : 1024);
  generic_demon* f = create_generic_demon(Generic_Demon_Set, width, height);
  if (!f) return nullptr;
  if (parent) set_demon(f, parent, X, Y);
  f->procedures[kGenBoxIn] = frame_box_in;
  f->draw = frame_draw;
  f->erase = erase_demon_fill_color;
  auto* r = static_cast<dialog_record*>(std::calloc(1, sizeof(dialog_record)));
  *r = {f, 0, parent, 1, done, done_argument, {}};
  finish(f, r, width, height, title, true, build, build_argument);
  return f;
}

}  // namespace orvane
