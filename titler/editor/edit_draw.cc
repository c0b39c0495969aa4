/*
 * Redraws the edit window in three ways. The full redraw and the keystroke redraw compose the
 * picture in the back buffer, flip it, then add the baseline, marker and title safe marks. The
 * full redraw also queues the third way, which an idle procedure runs after a delay: the same
 * picture again, drawn without a flip. The queue and the third way do nothing in full colour. Each
 * way settles the insertion point before it draws.
 */
#include "titler/editor/edit_draw.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/truth.h"
#include "letters/services.h"
#include "scene/agent.h"
#include "scene/generic_agent.h"
#include "scene/view_demon.h"
#include "text/block_agent.h"
#include "text/line.h"
#include "text/text_block.h"
#include "titler/editor/edit_mouse.h"
#include "titler/editor/titler.h"
#include "titler/tools/margins.h"
#include "titler/tools/title_safe.h"
#include "widgets/classes/widgets.h"

namespace orvane {

namespace {

// One delay and one start serve every wait, so queueing again restarts the countdown and does not
// add a second.
int single_buffer_delay = 0;  // milliseconds
int single_buffer_start = 0;  // countdown clock reading

bool under_pointer(demon* d) { return d && d->parent && d->parent->kid_under_cursor == d; }

// With no live letter the insertion point takes the current line's position; once letters exist it
// stays as last set elsewhere.
void fix_insertion_point(titler* t) {
  const bool no_letter = !t->letter_set || !t->letter_set->live;
  if (no_letter && t->current_line) t->insertion_point = t->current_line->base.base.position;
}

// The cast from void adjusts nothing, so the pointer must address an object header at its very
// start. Null is skipped.
void draw_object(void* o, camera* c) {
  if (o) send_message(static_cast<object*>(o), kMsgDraw, nullptr, c);
}

void draw_blocks_or_margins(titler* t, camera* c) {
  object* first = t->block_set ? t->block_set->live : nullptr;
  for (object* b = first; b; b = b->next) draw_object(b, c);
  if (!first) titler_draw_margins(t);
}

void draw_tools(titler* t, camera* c) {
  draw_object(t->baseline, c);
  draw_object(t->marker, c);
}

// The camera's view, drawing into the back buffer only, cleared.
void begin_back_buffer_view(camera* c) {
  begin_camera_view(c, false);
  gl_set_the_planes(8);
  c->view.device->clear_viewport();
}

// The class is compared before the cast, since only an interval slider has the dragging field.
bool slider_dragged(demon* slider) {
  return slider && slider->cls == Interval_Slider_Class && static_cast<interval_slider*>(slider)->dragging;
}

}  // namespace

int titler_draw_edit_window(object* o, void* sender, void* record, void*) {
  auto* ed = static_cast<demon*>(o);
  titler* t = titler_of_event_demon(o);
  demon_next_do(ed, sender, static_cast<event*>(record));
  if (!t || !t->edit_camera || !t->edit_camera->view.device) return 0;
  // Without a list this walks every letter agent, so it is done only while the pointer is over the
  // window.
  if (under_pointer(ed)) titler_set_agents(t);
  if (!gl_full_color() && t->edit_view_demon) {
    if (titler_double_buffer_conditions(t)) {
      view_demon_border_double_buffer(t->edit_view_demon);
    } else {
      view_demon_border_single_buffer(t->edit_view_demon);
    }
  }
  fix_insertion_point(t);
  camera* c = t->edit_camera;
  begin_back_buffer_view(c);
  draw_blocks_or_margins(t, c);
  gl_flip_buffers();
  // The tools come after the flip, under another plane setting, so they are not part of the
  // picture composed in the back buffer.
  gl_set_the_planes(4);
  draw_tools(t, c);
  end_camera_view(c);
  titler_draw_title_safe(t->edit_view_demon);
  // 12 ticks at 60 to the second make 200 milliseconds.
  titler_queue_single_buffer_draw(t, 12);
  return 0;
}

void titler_draw_edit_window_raw(titler* t) {
  if (!t || !t->edit_camera || !t->edit_camera->view.device) return;
  // The agents left in view, found by the one walk that sets every box.
  std::vector<demon*> shown;
  // Done wherever the pointer is, because here the agents' visible flags decide which letters are
  // drawn. The list comes back in kid order, which becomes the drawing order.
  titler_set_agents(t, &shown);
  fix_insertion_point(t);
  camera* c = t->edit_camera;
  begin_back_buffer_view(c);
  for (object* o = t->block_set ? t->block_set->live : nullptr; o; o = o->next)
    titler_draw_block_margins(reinterpret_cast<text_block*>(o), nullptr, c);
  c->view.device->set_draw_value(135);
  for (demon* k : shown) {
    // Starts null, so an agent that gives no object draws nothing.
    object* target = nullptr;
    send_message(k, kMsgAgentGetObject, nullptr, &target);
    draw_object(target, c);
  }
  gl_flip_buffers();
  gl_set_the_planes(4);
  draw_tools(t, c);
  end_camera_view(c);
  titler_draw_title_safe(t->edit_view_demon);
}

int titler_draw_edit_window_sb(object* o, void* sender, void* record, void*) {
  auto* ed = static_cast<demon*>(o);
  titler* t = titler_of_event_demon(o);
  if (!t || gl_full_color()) return 0;
  set_win_do(ed);
  if (gl_inq_buffer_mode() == 0) return 0;
  demon_next_do(ed, sender, static_cast<event*>(record));
  if (under_pointer(ed)) titler_set_agents(t);
  if (t->edit_view_demon) view_demon_border_single_buffer(t->edit_view_demon);
  if (!t->edit_camera || !t->edit_camera->view.device) return 0;
  fix_insertion_point(t);
  camera* c = t->edit_camera;
  begin_camera_view(c, true);
  draw_blocks_or_margins(t, c);
  draw_tools(t, c);
  end_camera_view(c);
  titler_draw_title_safe(t->edit_view_demon);
  return 0;
}

// The order of the tests is the priority: a refresh refuses even during a preview, and a preview
// wins with no button held. Otherwise button 1 or 3 must be down, with no toggle or one-of control
// innermost under the cursor.
int titler_double_buffer_conditions(titler*) {
  if (inq_doing_refresh()) return 0;
  if (inq_previewing()) return kTrue;
  if (titler_selecting_moves_block()) return 0;
  if (!gl_inq_b1_down() && !gl_inq_b3_down()) return 0;
  demon* d = inq_demon_god();
  while (d && d->kid_under_cursor) d = d->kid_under_cursor;
  if (d && (d->cls == Toggleswitch_Class || d->cls == One_Of_Class)) return 0;
  return 1;
}

void titler_queue_single_buffer_draw(titler* t, int ticks) {
  if (!t || !t->event_demon || gl_full_color()) return;
  set_win_do(t->event_demon);
  if (gl_inq_buffer_mode() == 0) return;
  if (gl_inq_b1_down()) {
    view_demon* v = t->edit_view_demon;
    // Leaving here changes nothing, so a countdown already running goes on.
    if (v && (slider_dragged(v->x_slider) || slider_dragged(v->y_slider))) return;
    if (inq_previewing()) return;
  }
  enable_null_events(ticks);
  single_buffer_delay = static_cast<int>(std::lround(ticks * 1000.0 / 60));
  gl_init_time();
  single_buffer_start = gl_get_time();
  static_cast<generic_demon*>(t->event_demon)->procedures[kGenIdle] = titler_single_buffer_refresh;
  gl_set_none_event_demon(t->event_demon);
}

int titler_single_buffer_refresh(object* o, void* sender, void* record, void* extra) {
  // The absolute difference gives the time passed even though the clock's readings fall.
  const int elapsed = std::abs(gl_get_time() - single_buffer_start);
  if (elapsed < single_buffer_delay) return 0;
  // The idle hook is taken down before the drawing, so one queued wait gives one redraw.
  disable_null_events();
  gl_set_none_event_demon(nullptr);
  static_cast<generic_demon*>(o)->procedures[kGenIdle] = nullptr;
  return titler_draw_edit_window_sb(o, sender, record, extra);
}

}  // namespace orvane
