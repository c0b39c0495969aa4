// Modes, the graphics-state bracket, application hooks, help ids and the
// event-wrapper mechanism of the widget API.

#include <cstdlib>
#include <cstring>

#include "core/dynamic_array.h"
#include "core/event_loop.h"
#include "core/gl.h"
#include "platform/gfx/gfx.h"
#include "widgets/api/editors.h"
#include "widgets/api/widget_api.h"

namespace orvane {

namespace {

// State shared by the whole widget API. A null hook means none is installed, and callers test for
// that before each call.
struct api_state {
  widget_word_hook box_in = nullptr;
  widget_word_hook box_out = nullptr;
  widget_word_hook b1_up = nullptr;
  widget_help_id_hook help_id = nullptr;
  widget_word_hook help_display = nullptr;
  widget_help_clear_hook help_clear = nullptr;
  int batch = 0;
  int batch_overwrite = 0;
  // -1 means no usable window has been saved, which widget_put_graphics reports as a failure.
  int saved_window = -1;
  int saved_viewport[4] = {0, 0, 0, 0};
  float saved_matrix[16] = {};
  // Any nonzero value counts as on, so help words are passed through by default.
  int16_t help_switch = 255;
  int help_count = 0;
  // Parallel arrays: entry i of help_ids is the id made for entry i of help_texts. The texts are
  // owned copies; the ids belong to whatever the hook returned and are not freed here.
  void** help_texts = nullptr;
  void** help_ids = nullptr;
};

api_state& api() {
  static api_state state;
  return state;
}

bool has_help(const demon* d) { return (d->flags & kFlagHasHelp) != 0; }

}  // namespace

void setQuibBatchMode() { api().batch = 1; }
void widget_api_forget() {
  // The texts have to be freed before the state is overwritten below, since that assignment drops
  // both the array pointers and the count. It also removes the installed hooks, so an application
  // must set them again.
  for (int i = 0; i < api().help_count; ++i) std::free(read_dynamic_array(api().help_texts, i));
  free_dynamic_array(api().help_texts);
  free_dynamic_array(api().help_ids);
  api() = api_state{};
  pulldown_forget();
  string_lists_forget();
  menu_adders_forget();
  editor_adders_forget();
  set_td_uses_edit_strings(0);
}
void setQuibBatchOverwriteMode() { api().batch_overwrite = 1; }
int getQuibBatchOverwriteMode() { return api().batch_overwrite; }
int widget_batch_mode() { return api().batch; }

int widget_get_graphics() {
  const int screen = gl_inq_screenspace();
  // In screenspace the value is returned at once and nothing is saved, so an earlier save stays in
  // place.
  if (screen) return screen;
  api_state& a = api();
  a.saved_window = gl_get_win();
  if (a.saved_window < 0) return 0;
  gl_get_viewport(&a.saved_viewport[0], &a.saved_viewport[1], &a.saved_viewport[2],
                  &a.saved_viewport[3]);
  gl_get_matrix(a.saved_matrix);
  return 0;
}

int widget_put_graphics() {
  api_state& a = api();
  // Nothing saved yet: there is no state to give back.
  if (a.saved_window < 0) return -1;
  gl_win_set(a.saved_window);
  // Reads the window back to learn whether the switch worked, before touching the viewport.
  if (gl_get_win() == -1) return -1;
  int v[4];
  gl_get_viewport(&v[0], &v[1], &v[2], &v[3]);
  if (std::memcmp(v, a.saved_viewport, sizeof v) == 0) return 0;
  gl_put_viewport(a.saved_viewport[0], a.saved_viewport[1], a.saved_viewport[2],
                  a.saved_viewport[3]);
  gl_put_matrix(a.saved_matrix);
  return 0;
}

void setWidgetBoxInFunction(widget_word_hook fn) { api().box_in = fn; }
void setWidgetBoxOutFunction(widget_word_hook fn) { api().box_out = fn; }
void setWidgetB1UpFunction(widget_word_hook fn) { api().b1_up = fn; }
void setWidgetHelpIdFunction(widget_help_id_hook fn) { api().help_id = fn; }
void setWidgetHelpDisplayFunction(widget_word_hook fn) { api().help_display = fn; }
void setWidgetHelpClearFunction(widget_help_clear_hook fn) { api().help_clear = fn; }
void setHelp(int on) { api().help_switch = static_cast<int16_t>(on); }
void getHelp(int16_t* out) {
  if (out) *out = api().help_switch;
}
int widget_has_help_id_hook() { return api().help_id ? 1 : 0; }
int widget_has_box_in_hook() { return api().box_in ? 1 : 0; }
int widget_has_box_out_hook() { return api().box_out ? 1 : 0; }
widget_word_hook widget_b1_up_hook() { return api().b1_up; }
// Adders call this while building a widget and store the result, so a later setHelp does not
// change widgets that already exist.
void* help_word_for(void* argument) { return api().help_switch ? argument : nullptr; }

void setHelpWidget(Widget w, const char* text) {
  // Without an id hook the widget stays as it was, flag included. Once the flag is set,
  // run_wrapped sends box events to the help hooks instead of the general ones.
  if (!api().help_id) return;
  w->flags |= kFlagHasHelp;
  w->help_id = api().help_id(text);
}

// Asks the hook for an id once per distinct text: two widgets with the same text share the first
// one's id. The search is linear, comparing contents and not pointers.
void reuseHelpWidget(Widget w, const char* text) {
  api_state& a = api();
  if (!a.help_id) return;
  w->flags |= kFlagHasHelp;
  // A null text shares its cache entry with the empty string, though the hook still receives the
  // original pointer.
  const char* key = text ? text : "";
  for (int i = 0; i < a.help_count; ++i) {
    if (std::strcmp(static_cast<const char*>(read_dynamic_array(a.help_texts, i)), key) == 0) {
      w->help_id = read_dynamic_array(a.help_ids, i);
      return;
    }
  }
  if (a.help_count == 0) {
    a.help_texts = create_dynamic_array(10);
    a.help_ids = create_dynamic_array(10);
  }
  // The cache keeps its own copy, so callers may release or reuse their text afterwards.
  write_dynamic_array(&a.help_texts, a.help_count, strdup(key));
  void* id = a.help_id(text);
  w->help_id = id;
  write_dynamic_array(&a.help_ids, a.help_count, id);
  ++a.help_count;
}

void widgetHelpBoxIn(Widget w) {
  if (has_help(w) && api().help_display) api().help_display(w->help_id);
}
void widgetHelpBoxOut(Widget w) {
  if (has_help(w) && api().help_clear) api().help_clear();
}

int userCanceled() { return gl_refresh_escape_check() ? 1 : 0; }

int getMouseButton(int button, int* x, int* y) {
  // The position is written even when the button number is unknown and the result is 0.
  if (x) *x = gfx::getvaluator(gfx::MOUSEX);
  if (y) *y = gfx::getvaluator(gfx::MOUSEY);
  switch (button) {
    case 1: return gfx::getbutton(gfx::LEFTMOUSE);
    case 2: return gfx::getbutton(gfx::MIDDLEMOUSE);
    case 3: return gfx::getbutton(gfx::RIGHTMOUSE);
    default: return 0;
  }
}

void getStringWidth(int font, int16_t* width, int16_t* height, const char* text) {
  int16_t extent[2] = {0, 0};
  gl_inq_text_extent(text ? text : "", extent, font);
  if (width) *width = extent[0];
  if (height) *height = extent[1];
}

void print_arena() {}

// Runs a handler between saving and restoring the graphics state, then calls the application hook,
// so the hook starts outside the handler's window setup. The handler's result is returned whatever
// the hook does.
int run_wrapped(method wrapped, bool window, wrapper_hook hook, object* o, void* sender,
                void* record) {
  auto* w = static_cast<demon*>(o);
  widget_get_graphics();
  if (window) gl_set_win(w->window);
  const int result = wrapped(o, sender, record, nullptr);
  widget_put_graphics();
  // With kHookNone the widget is not touched after its handler. The other kinds read help_id and
  // flags below, so there the widget must outlive the handler.
  if (hook == kHookNone) return result;
  api_state& a = api();
  void* word = w->help_id;
  switch (hook) {
    case kHookBoxIn:
      // The help flag decides alone: a flagged widget with no help_display hook calls nothing and
      // does not fall back to box_in.
      if (has_help(w)) {
        if (a.help_display) a.help_display(word);
      } else if (a.box_in) {
        a.box_in(word);
      }
      break;
    case kHookBoxOut:
      if (has_help(w)) {
        if (a.help_clear) a.help_clear();
      } else if (a.box_out) {
        a.box_out(word);
      }
      break;
    case kHookB1Up:
      if (a.b1_up) a.b1_up(word);
      break;
    case kHookNone:
      break;
  }
  // Saves again after the hook, so a change it made to the current window becomes part of the
  // state that a later restore returns to.
  widget_get_graphics();
  return result;
}

}  // namespace orvane
