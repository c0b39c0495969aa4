// Dialog frames and dialog windows: a yes/no panel across the top and a
// content area that a builder fills; one done function learns the answer.

#include <cstdlib>
#include <string>

#include "core/demon_draw.h"
#include "core/demon_names.h"
#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {

namespace {

dialog_record* record_of(object* o) { return static_cast<dialog_record*>(static_cast<demon*>(o)->user_data); }

int dialog_answer(object* o, void*, void* argument, void*) {
  dialog_record* r = record_of(o);
  if (!r) return 0;
  if (!r->is_window) pop_event_filter();
  if (static_cast<int16_t>(r->hide_on_answer)) {
    event e{};
    e.code = 47;
    send_message(r->window, 47, r->parent, &e);
  }
  const char* answer = static_cast<const char*>(argument);
  const char c = answer ? answer[0] : 0;
  if (c == 'Y' && r->done)
    r->done(255, r->done_argument);
  else if ((c == 'N' || c == 'Q') && r->done)
    r->done(0, r->done_argument);
  return 0;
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
  answer->code = 71;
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
  finish(w, r, width, height, title, false, build, build_argument);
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
