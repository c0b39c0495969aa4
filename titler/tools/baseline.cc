#include "titler/tools/baseline.h"

#include "core/gl.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "text/text_block.h"
#include "titler/editor/titler.h"
#include "titler/tools/margins.h"

namespace orvane {

namespace {

enum baseline_look { kLookErase = 0, kLookDraw = 2, kLookHilite = 3 };

generic_object3d* self_of(object* o) { return reinterpret_cast<generic_object3d*>(o); }

void paint(titler* t, camera* set_up, camera* draw_with, baseline_look look) {
  virtual_device* d = draw_with ? draw_with->view.device : nullptr;
  if (!d) return;
  if (set_up) begin_camera_view(set_up, false);
  gl_set_draw_mode(0, 1);
  d->set_draw_value(look);
  if (look == kLookDraw) d->set_linestyle(1);
  float from[3], to[3];
  titler_baseline_segment(t, from, to);
  d->move_3d(from);
  d->draw_3d(to);
  if (look == kLookDraw) d->set_linestyle(0);
  gl_set_draw_mode(0, 0);
  if (set_up) end_camera_view(set_up);
}

void display(generic_object3d* b, camera* set_up, camera* draw_with, baseline_look look) {
  titler* t = b ? static_cast<titler*>(b->user_data) : nullptr;
  if (!t || !t->keyboard_mode) return;
  if (look != kLookErase) paint(t, set_up, draw_with, kLookErase);
  paint(t, set_up, draw_with, look);
}

int draw_hook(object* o, void* s, void* a, void*) {
  titler_baseline_draw(self_of(o), static_cast<camera*>(s), static_cast<camera*>(a));
  return 0;
}
int hilite_hook(object* o, void* s, void* a, void*) {
  titler_baseline_hilite(self_of(o), static_cast<camera*>(s), static_cast<camera*>(a));
  return 0;
}
int erase_hook(object* o, void* s, void* a, void*) {
  titler_baseline_erase(self_of(o), static_cast<camera*>(s), static_cast<camera*>(a));
  return 0;
}

}  // namespace

void titler_baseline_segment(titler* t, float from[3], float to[3]) {
  const float y = t->insertion_point.y;
  from[0] = titler_left_margin(t);
  to[0] = titler_right_margin(t);
  from[1] = to[1] = y;
  from[2] = to[2] = 0;
}

generic_object3d* create_titler_baseline(titler* t) {
  generic_object3d* b = create_generic_object3d(nullptr, nullptr, &origin, nullptr, nullptr, nullptr);
  if (!b) return nullptr;
  b->user_data = t;
  b->procedures[kObjDraw] = b->procedures[kObjDehilite] = draw_hook;
  b->procedures[kObjHilite] = hilite_hook;
  b->procedures[kObjErase] = erase_hook;
  return b;
}

void titler_baseline_draw(generic_object3d* b, camera* s, camera* d) { display(b, s, d, kLookDraw); }
void titler_baseline_erase(generic_object3d* b, camera* s, camera* d) { display(b, s, d, kLookErase); }
void titler_baseline_hilite(generic_object3d* b, camera* s, camera* d) { display(b, s, d, kLookHilite); }

// Stand-in until the baseline drags arrive: the baseline takes no press and
// offers it to the agents after it, as an agent that misses does.
int titler_baseline_pick(object* a, void* sender, void* record, void*) {
  auto* e = static_cast<event*>(record);
  if (!e) return 0;
  e->picked = nullptr;
  if (sender == a) return 0;
  for (demon* d = static_cast<demon*>(a)->next_sibling; d && !e->picked; d = d->next_sibling)
    send_message(d, 21, d, e);
  return 0;
}

// Stand-in until the baseline drags arrive: nothing is taken.
void titler_select_baseline(titler*) {}

}  // namespace orvane
