// The widget library's slots pass ints where the editors take a change
// handler, its argument and the preview's size record. An int names no
// function, so the interval and speed editors made through them have no
// change handler; argument ints pass on as words. A preview editor gets a
// size record of its own: the output resolution at the time, with
// notifications let through.
#include "render_output/editor_slots.h"

#include <array>
#include <cstdint>
#include <deque>

#include "widgets/api/editor_services.h"
#include "render_output/interval_editor.h"
#include "render_output/render_editor.h"
#include "render_output/setup_editors.h"

namespace orvane::rendering {

namespace {

void* as_word(int v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }

// Each preview editor reads its record at every fit, so records stay put.
std::deque<std::array<int32_t, 3>> preview_sizes;

}  // namespace

demon* library_interval_editor(demon* parent, int x, int y, int w, int h, const float* domain,
                               const float* interval, float current, int jogs_at_right, int16_t activate,
                               int selected, int kept1, int kept2, int, int argument) {
  return add_interval_editor(parent, x, y, w, h, domain, interval, current, jogs_at_right, activate, selected,
                             kept1, kept2, nullptr, as_word(argument));
}

// The selected handle: 0 to 3, 4 while inactive; 0 for anything else.
int library_interval_state(demon* editor) {
  const interval_editor_state* s = interval_editor_state_of(editor);
  return s ? s->selected : 0;
}

demon* library_preview_editor(int x, int y, int unused, render_callback fn, int argument, int, int16_t no_title) {
  int width = 720, height = 486;
  get_render_output_resolution(&width, &height);
  preview_sizes.push_back({width, height, 1});
  return add_preview_editor(x, y, unused, fn, as_word(argument), preview_sizes.back().data(), no_title);
}

demon* library_speed_editor(int x, int y, int speed, int, int argument, int unused, int16_t no_title) {
  return add_speed_editor(x, y, speed, nullptr, as_word(argument), unused, no_title);
}

void library_notify_preview(int width, int height) { notify_preview_editor_resolution(width, height); }

}  // namespace orvane::rendering
