// The order in which blocks are drawn and rendered, whether moving through
// time refreshes colours, and the link to the titler's style menu.
#include "core/dynamic_array.h"
#include "core/gl.h"
#include "core/window_demon.h"
#include "keyframer/helpers.h"
#include "keyframer/panel.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::keyframing {

namespace {

// Scratch of the two order operations, kept for the program's life.
void** block_list = nullptr;

// The selected blocks in the set's order; answers their count.
int list_selected_blocks() {
  if (!block_list) block_list = create_dynamic_array(10);
  int n = 0;
  if (set* s = blocks())
    for (object* o = s->live; o; o = o->next) {
      int32_t on = 0;
      send_message(o, kMsgGetSelected, nullptr, &on);
      if (on && write_dynamic_array(&block_list, n, o) == 0) ++n;
    }
  return n;
}

void reorder(void (*move)(object*), const char* nothing_selected) {
  const int n = list_selected_blocks();
  if (n == 0) {
    message(nothing_selected);
    return;
  }
  for (int i = 0; i < n; ++i) {
    move(static_cast<object*>(read_dynamic_array(block_list, i)));
    write_dynamic_array(&block_list, i, nullptr);
  }
  if (object* current = panel().current_object; as_text_block(current)) move(current);
  redraw_edit_window();
}

}  // namespace

void bring_blocks_to_front() { reorder(make_last_object, "Must select object to bring to front."); }
void send_blocks_to_back() { reorder(make_first_object, "Must select object to send to back."); }

int inq_keyframer_color_update() { return panel().color_update; }
void toggle_color_update() { panel().color_update = panel().color_update == 0 ? 1 : 0; }

void set_keyframer_style_menu(demon* menu) { state().style_menu = menu; }

void button_pop_style_animation_menu() {
  keyframer_panel& p = panel();
  if (!state().style_menu || p.style_animation) return;
  const int small = gl_small_screen();
  const int width = small ? 258 : 270, height = small ? 241 : 305;
  p.style_animation =
      create_iris_window_demon_pushed(nullptr, 100, 200, width, height, "Style Animation", nullptr, nullptr);
  if (!p.style_animation) return;
  if (generic_demon* bar = create_yes_no_demon(nullptr, width - 10, 50, "Style Keyframe Menu", 0, 0, 0, 0, nullptr))
    place_widget(bar, p.style_animation, 5, height - 55);
}

}  // namespace orvane::keyframing
