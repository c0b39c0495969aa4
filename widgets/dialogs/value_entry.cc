// Value entry dialogs: an integer or a line of text asked for in a small
// modal window at the cursor.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/gl.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {

namespace {

// Width of the prompt in dialog_font, the unit every measure of the window derives from; a null
// prompt is measured as an empty string.
int prompt_width(const char* prompt) {
  int16_t extent[2] = {0, 0};
  gl_inq_text_extent(prompt ? prompt : "", extent, dialog_font);
  return extent[0];
}

// Builds the frame both dialogs share and hands back the prompt width through tw, from which the
// caller sizes its field. The field, placed by the caller, and the Q button share the row: for a
// prompt 60 wide the window is 190, the field runs from 5 to 145 and the button from 145 to 185.
// The button keeps the address of answer, so that variable must live until the window is
// destroyed.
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

// Returns 1 with the number in *out, or 0 with *out untouched when the window cannot be made, the
// dialog is not accepted, or the field was left empty.
int ask_integer(const char* prompt, int* out, int initial) {
  int answer = 0, tw = 0;
  iris_window_demon* window = entry_window(prompt, &answer, &tw);
  if (!window) return 0;
  edit_value_demon* field = add_integer_edit_value_demon_menu(window, 5, 5, 3 * tw - 40, 40, -2.9e37, 1.7e38,
                                                              initial, prompt, dialog_font, yes_dialog_function,
                                                              &answer, 0);
  // Taking the keyboard rewrites a number field's text: select after it.
  holdFocusStringWidget(field);
  edit_string_select_all(field);
  run_modal_window(window);
  int taken = 0;
  if (answer == 1 && field->text[0]) {
    // The limits are applied in double because 2147483647 has no exact float: it would round up to
    // 2147483648, which no longer fits an int. Typing 3000000000 thus gives 2147483647, and a
    // value that is not finite gives initial.
    float v = 0;
    send_message(field, kMsgGetValue, nullptr, &v);
    // The field's range is wider than an int: limit before truncating.
    const double limit = std::fmin(std::fmax(static_cast<double>(v), -2147483648.0), 2147483647.0);
    *out = std::isfinite(v) ? static_cast<int>(limit) : initial;
    taken = 1;
  }
  send_message(window, kMsgDestroy);
  return taken;
}

// Asks again, after a message, until the number lies in min to max, both included, or the user
// gives up. With limits 1 and 10, typing 12 brings the complaint and a new dialog that starts from
// initial, not from 12. Callers must test the result: *out counts as an answer when it is nonzero.
int ask_integer_limits(const char* prompt, int* out, int initial, int min, int max) {
  *out = initial;
  int r = ask_integer(prompt, out, initial);
  while (r && (*out < min || *out > max)) {
    char complaint[128];
    if (*out < min)
      std::snprintf(complaint, sizeof complaint, "Value %d is less than minimum of %d.  Please re-enter.", *out, min);
    else
      std::snprintf(complaint, sizeof complaint, "Value %d exceeds maximum of %d.  Please re-enter.", *out, max);
    message(complaint);
    r = ask_integer(prompt, out, initial);
  }
  return r;
}

int askInteger(const char* prompt, int* value, int initial, int min, int max) {
  return ask_integer_limits(prompt, value, initial, min, max);
}

// Copies the typed line into buffer and returns 1. buffer_size includes the terminating zero, so a
// size of 8 takes up to 7 characters; longer text is reported on stderr and refused whole, not
// cut, with buffer left as it was.
int widget_ask_string(const char* prompt, char* buffer, int buffer_size) {
  int answer = 0, tw = 0;
  iris_window_demon* window = entry_window(prompt, &answer, &tw);
  if (!window) return 0;
  edit_string_demon* field = add_edit_string_demon_menu(window, prompt, "", dialog_font, 5, 5,
                                                        3 * tw - 40, 40, 255, yes_dialog_function, &answer);
  // Taking the keyboard rewrites a number field's text: select after it.
  holdFocusStringWidget(field);
  edit_string_select_all(field);
  run_modal_window(window);
  int taken = 0;
  // Starts as an empty string, so a field that delivers nothing reads as no answer.
  char text[kEditStringSize] = "";
  send_message(field, kMsgGetValue, nullptr, text);
  if (answer == 1 && text[0] && buffer) {
    if (static_cast<int>(std::strlen(text)) < buffer_size) {
      std::strcpy(buffer, text);
      taken = 1;
    } else {
      std::fprintf(stderr, "ERROR: the typed text of %zu characters does not fit the answer of %d\n",
                   std::strlen(text), buffer_size);
    }
  }
  send_message(window, kMsgDestroy);
  return taken;
}

}  // namespace orvane
