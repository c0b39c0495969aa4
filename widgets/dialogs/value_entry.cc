// Value entry dialogs: an integer or a line of text asked for in a small
// modal window at the cursor.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/gl.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {

namespace {

int prompt_width(const char* prompt) {
  int16_t extent[2] = {0, 0};
  gl_inq_text_extent(prompt ? prompt : "", extent, dialog_font);
  return extent[0];
}

iris_window_demon* entry_window(const char* prompt, int* answer, int* tw) {
  *tw = prompt_width(prompt);
  int16_t x = 0, y = 0;
  gl_get_valuator(&x, &y);
  iris_window_demon* window = create_iris_window_demon(nullptr, x, y, 3 * *tw + 10, 50, nullptr, nullptr, nullptr);
  if (!window) return nullptr;
  window->procedures[kGenBoxIn] = set_total_filter;
  toggleswitch* quit = add_toggleswitch_menu(window, 3 * *tw - 35, 5, 40, 40, "Q", dialog_font, 0,
                                             abort_dialog_function, nullptr, answer, nullptr);
  quit->delegate = load_x_icon(quit);
  return window;
}

}  // namespace

int widget_ask_string(const char* prompt, char* buffer, int buffer_size) {
  int answer = 0, tw = 0;
  iris_window_demon* window = entry_window(prompt, &answer, &tw);
  if (!window) return 0;
  edit_string_demon* field = add_edit_string_demon_menu(window, prompt, "", dialog_font, 5, 5,
                                                        3 * tw - 40, 40, 255, yes_dialog_function, &answer);
  edit_string_select_all(field);
  holdFocusStringWidget(field);
  run_modal_window(window);
  int taken = 0;
  char text[kEditStringSize] = "";
  send_message(field, 9, nullptr, text);
  if (answer == 1 && text[0] && buffer) {
    if (static_cast<int>(std::strlen(text)) < buffer_size) {
      std::strcpy(buffer, text);
      taken = 1;
    } else {
      std::fprintf(stderr, "ERROR: the typed text of %zu characters does not fit the answer of %d\n",
                   std::strlen(text), buffer_size);
    }
  }
  send_message(window, 1);
  return taken;
}

}  // namespace orvane
