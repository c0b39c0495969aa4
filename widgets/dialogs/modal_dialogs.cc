// Modal message and question dialogs, the proceed/cancel/edit question and
// the notice window of long operations.

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "core/demon_names.h"
#include "core/event_loop.h"
#include "core/gl.h"
#include "core/truth.h"
#include "widgets/api/dialog_manager.h"
#include "widgets/api/widget_api.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {

// Shows a question or text in a small window at the cursor and, for the modal kinds, waits in a
// nested event loop until a button answers. The text is cut into lines and measured to size the
// window; each answer button holds the address of an int on the dialog's stack, writes a number
// there and ends the loop with bump. The dialog then destroys its window before that int goes out
// of scope. The notice window runs no loop and is handed back still open. In batch mode the
// message and question entry points print to standard error and open no window.
int dialog_font = 1;

namespace {

// Becomes 255 when a turn-off finds the aliased handler in the class slot. A nested turn-off finds
// the plain handler there and leaves the mark alone.
int16_t keystroke_aliases_were_on = 0;
// Dialogs nest: aliases come back only when the outermost one ends.
int alias_off_depth = 0;

int* as_answer(void* a) { return static_cast<int*>(a); }

// The god demon's user_data serves as the top of the filter stack; run_modal_window compares this
// pointer to know how far to pop.
event_filter* filter_head() {
  demon* god = inq_demon_god();
  return god ? static_cast<event_filter*>(god->user_data) : nullptr;
}

// Lines longer than a label holds, or wider than the screen has room for,
// continue on the next line, so that a text of any length is shown whole
// and the window keeps its buttons on the screen (the window layer pushes a
// window wider than the screen off its left edge).
std::vector<std::string> split_lines(const char* text, int font) {
  int16_t screen[2] = {0, 0};
  gl_inq_screen_size(screen);
  // On a screen 1280 wide a line may reach 1220; the dialogs add 30 or 40 around it, so the window
  // stays within 1260.
  const int widest = screen[0] - 60;
  auto too_wide = [&](const std::string& line) {
    int16_t extent[2] = {0, 0};
    gl_inq_text_extent(line.c_str(), extent, font);
    return extent[0] > widest;
  };
  std::vector<std::string> lines;
  std::string current;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\n') {
      lines.push_back(current);
      current.clear();
      continue;
    }
    // The size test leaves room for the terminating zero. The empty test lets a first character in
    // whatever its width, so no blank line is pushed ahead of it.
    if (current.size() == static_cast<size_t>(kTextDemonSize - 1) ||
        (!current.empty() && too_wide(current + *p))) {
      lines.push_back(current);
      current.clear();
    }
    current += *p;
  }
  // Runs for empty text too, so there is at least one line; "a\n" gives "a" and an empty line.
  lines.push_back(current);
  return lines;
}

struct text_size {
  int n, tw, th;
};

// Takes the widest and the tallest extent over all lines, since every row gets the same box. Empty
// lines count in n and keep their room.
text_size measure(const std::vector<std::string>& lines, int font) {
  text_size s{static_cast<int>(lines.size()), 0, 0};
  for (const std::string& l : lines) {
    int16_t extent[2] = {0, 0};
    gl_inq_text_extent(l.c_str(), extent, font);
    s.tw = std::max(s.tw, static_cast<int>(extent[0]));
    s.th = std::max(s.th, static_cast<int>(extent[1]));
  }
  return s;
}

iris_window_demon* modal_window(int x, int y, int w, int h) {
  iris_window_demon* window = create_iris_window_demon(nullptr, x, y, w, h, nullptr, nullptr, nullptr);
  if (window) window->procedures[kGenBoxIn] = set_total_filter;
  return window;
}

std::string cut_name(const char* prefix, const char* text) {
  std::string name = std::string(prefix) + (text ? text : "");
  if (name.size() > static_cast<size_t>(kDemonNameSize - 1)) name.resize(kDemonNameSize - 1);
  return name;
}

// The switch passes the answer address to fn when it fires, so that int must outlive the window.
toggleswitch* answer_button(demon* window, int x, const char* label, callback_function fn,
                            int* answer, display_object* (*face)(demon*)) {
  toggleswitch* b = add_toggleswitch_menu(window, x, 5, 40, 40, label, dialog_font, 0, fn, nullptr,
                                          answer, nullptr);
  if (face) b->delegate = face(b);
  return b;
}

void line_labels(demon* window, const std::vector<std::string>& lines, int lh, int x, int top, int w) {
  for (size_t j = 0; j < lines.size(); ++j) {
    // An empty last line, as after a closing newline, gets no label, though its height is already
    // in the window.
    if (lines[j].empty() && j + 1 == lines.size()) break;
    // y grows upwards, so the first line sits highest: with top 90 and lh 20 two lines start at 70
    // and 50.
    addLabelWidget(window, lines[j].c_str(), x, top - lh * static_cast<int>(j + 1), w, lh, 2, 0, 0, 1,
                   nullptr);
  }
}

}  // namespace

void yes_dialog_function(void* answer) {
  *as_answer(answer) = 1;
  bump();
}
void no_dialog_function(void* answer) {
  *as_answer(answer) = 2;
  bump();
}
void abort_dialog_function(void* answer) {
  *as_answer(answer) = 3;
  bump();
}
// Its argument is the editor, not an answer, so the dialog's int keeps the value it started with.
void pop_editor_function(void* editor) {
  bump();
  popWidget(static_cast<demon*>(editor));
}

// Runs when the cursor enters a modal window. The filter pushed here is not popped here;
// run_modal_window takes it off after the loop. Without a record, code 43 and the window's own
// cursor position stand in.
int set_total_filter(object* o, void*, void* argument, void*) {
  auto* window = static_cast<demon*>(o);
  auto* record = static_cast<event*>(argument);
  push_event_filter(window, 7);
  if (window->kid_under_cursor)
    return send_message(window->kid_under_cursor, record ? record->code : 43, window, record);
  const int16_t at[2] = {record ? record->x : window->cursor_pos[0], record ? record->y : window->cursor_pos[1]};
  demon_cursor(window, at, 1);
  return 0;
}

void turn_off_keystroke_aliases() {
  // Counted even when the class does not exist yet, so that each turn-on has its match.
  ++alias_off_depth;
  if (!Iris_Window_Demon_Class) return;
  // Must look at the slot before the next line overwrites it.
  if (Iris_Window_Demon_Class->slots[kMsgKeystroke] == aliasedWindowKeystroke) keystroke_aliases_were_on = 255;
  Iris_Window_Demon_Class->slots[kMsgKeystroke] = iris_demon_keystroke;
}

void turn_on_keystroke_aliases() {
  if (alias_off_depth > 0) --alias_off_depth;
  // With two nested dialogs the depth goes 1, 2, 1, 0, and only the last step restores the slot.
  // If aliases were not on before, the plain handler stays.
  if (alias_off_depth == 0 && keystroke_aliases_were_on && Iris_Window_Demon_Class)
    Iris_Window_Demon_Class->slots[kMsgKeystroke] = aliasedWindowKeystroke;
}

// Returns with the window still alive, so the caller can read its fields, and must then destroy
// it.
void run_modal_window(iris_window_demon* window) {
  // Pop exactly what this dialog pushed, also when the cursor never entered
  // it (a loop ended by bye or by the end of headless input).
  event_filter* before = filter_head();
  push_event_filter(window, 6);
  add_demon(window, inq_demon_god());
  event draw{};
  draw.code = kMsgDemonDraw;
  send_message(window, kMsgDemonDraw, nullptr, &draw);
  turn_off_keystroke_aliases();
  main_event_loop();
  turn_on_keystroke_aliases();
  while (filter_head() && filter_head() != before) pop_event_filter();
}

// x and y are the wanted centre of the window; the parent is ignored. Returns 0 when no window
// could be made or the loop ended without a button.
int create_yes_no_dialog(demon*, int x, int y, const char* text, char* answer_buffer,
                         int buffer_size, const char* initial_text, int yes, int no, int quit) {
  const std::vector<std::string> lines = split_lines(text, dialog_font);
  const text_size m = measure(lines, dialog_font);
  // A label's text starts 10 in from its box: as much room is left at its
  // right, or the longest line runs into the frame.
  const int lw = m.tw + 20, lh = m.th + 8, n = m.n;
  int W, H;
  if (answer_buffer) {
    W = std::max(lw, 460) + 10;
    // One more row for the field: with n 1 and lh 20, H is 100, the label starts at 75 and the
    // field fills 50 to 70.
    H = lh * (n + 1) + 60;
  } else {
    // 130 just holds the N button, which spans 85 to 125, and a margin of 5.
    W = lw <= 120 ? 130 : lw + 10;
    H = lh * n + 55;
  }
  // Centred on the point but kept 10 from the left and bottom edges: x 40 with W 130 gives -25,
  // hence 10.
  const int X = std::max(x - W / 2, 10), Y = std::max(y - H / 2, 10);
  int answer = 0;
  iris_window_demon* window = modal_window(X, Y, W, H);
  if (!window) return 0;
  name_object(cut_name("Yes/No: ", text).c_str(), window);
  line_labels(window, lines, lh, 5, H - 5, W - 10);
  addLabelWidget(window, " ", 5, H - lh * n - 5, W - 10, lh * n, 2, 0, 0, 0, nullptr);
  string_demon* field = nullptr;
  if (answer_buffer)
    field = add_string_demon_menu(window, nullptr, initial_text, dialog_font, 5, 50, W - 10, lh,
                                  yes_dialog_function, &answer);
  // Only the low 16 bits of the flag decide whether the button appears.
  if (static_cast<int16_t>(yes)) answer_button(window, 5, "Y", yes_dialog_function, &answer, load_check_icon);
  if (static_cast<int16_t>(no)) answer_button(window, 85, "N", no_dialog_function, &answer, load_x_icon);
  if (static_cast<int16_t>(quit))
    answer_button(window, W - 45, "Q", abort_dialog_function, &answer, load_quit_icon);
  run_modal_window(window);
  // The field is read before the destroy below. A copy needs room for the terminating zero: a
  // buffer of 8 takes up to seven characters.
  if (answer == 1 && field) {
    char text_out[kStringDemonSize];
    send_message(field, kMsgGetValue, nullptr, text_out);
    if (static_cast<int>(std::strlen(text_out)) < buffer_size)
      std::strcpy(answer_buffer, text_out);
  }
  send_message(window, kMsgDestroy);
  return answer;
}

// Answers 1 after the Y button, and 0 in batch mode or when the loop ended without it.
int widget_message(const char* text) {
  if (widget_batch_mode()) {
    std::fprintf(stderr, "Warning: %s \n", text ? text : "");
    return 0;
  }
  int16_t x = 0, y = 0;
  gl_get_valuator(&x, &y);
  return create_yes_no_dialog(inq_demon_god(), x, y, text, nullptr, 0, nullptr, 255, 0, 0);
}

int big_message(const char* text) {
  // Line splitting, measuring, labels and buttons all read this global, so it has to be set before
  // the dialog is built.
  dialog_font = 11;
  const int result = widget_message(text);
  dialog_font = 1;
  return result;
}

int widget_ask_yes_no(const char* text) {
  set_filter(0, nullptr, -1);
  if (widget_batch_mode()) {
    if (getQuibBatchOverwriteMode()) {
      std::fprintf(stderr, "Warning: %s -- Continue.\n", text ? text : "");
      return kTrue;
    }
    std::fprintf(stderr, "Error: %s -- No -continue flag not set.\n", text ? text : "");
    return 0;
  }
  int16_t x = 0, y = 0;
  gl_get_valuator(&x, &y);
  // A no (2) and a loop ended without an answer (0) both come back as 0.
  return create_yes_no_dialog(inq_demon_god(), x, y, text, nullptr, 0, nullptr, 255, 255, 0) == 1 ? 255 : 0;
}

// Answers 1 for proceed, 2 for cancel and 3 for edit, or 0 when no window could be made. In batch
// mode the overwrite mode picks 1 or 2.
int create_proceed_cancel_edit_dialog(const char* text, const char* edit_label,
                                      const char* proceed_label, demon* editor) {
  if (widget_batch_mode()) {
    if (getQuibBatchOverwriteMode()) {
      std::fprintf(stderr, "Warning: %s \n", text ? text : "");
      return 1;
    }
    std::fprintf(stderr, "Error: %s \n", text ? text : "");
    return 2;
  }
  const std::vector<std::string> lines = split_lines(text, dialog_font);
  const text_size m = measure(lines, dialog_font);
  const int lw = m.tw + 20, lh = m.th + 8, n = m.n;  // as in the yes/no dialog
  // Narrower than its three buttons the dialog would stack them, and a click
  // on Cancel would reach the proceed button on top.
  const int W = std::max(lw + 20, 300), H = lh * n + 60;
  int16_t cx = 0, cy = 0;
  gl_get_valuator(&cx, &cy);
  const int X = std::max(cx - W / 2, 10), Y = std::max(cy - H / 2, 10);
  // Starts at 3 because the edit button writes no answer; a loop that ends without any button
  // reports 3 as well.
  int answer = 3;
  iris_window_demon* window = modal_window(X, Y, W, H);
  if (!window) return 0;
  line_labels(window, lines, lh, 10, H - 10, W - 20);
  addLabelWidget(window, " ", 10, 50, W - 20, lh * n, 2, 0, 0, 0, nullptr);
  add_toggleswitch_menu(window, 10, 10, 80, 30, "Cancel", dialog_font, 0, no_dialog_function, nullptr,
                        &answer, nullptr);
  // At the least width of 300 the buttons span 10 to 90, 90 to 210 and 210 to 290, so they touch
  // but do not overlap.
  add_toggleswitch_menu(window, W / 2 - 60, 10, 120, 30, edit_label, dialog_font, 0,
                        pop_editor_function, nullptr, editor, nullptr);
  add_toggleswitch_menu(window, W - 90, 10, 80, 30, proceed_label, dialog_font, 0,
                        yes_dialog_function, nullptr, &answer, nullptr);
  run_modal_window(window);
  send_message(window, kMsgDestroy);
  return answer;
}

// Returns at once with the window on the screen; nothing here destroys it, so the caller needs the
// returned pointer for that.
void* widget_inform(const char* text, int font, int x, int y) {
  if (!text) text = "";
  // A text longer than a label holds goes on further lines, shown whole.
  std::vector<std::string> parts;
  const std::string whole = text;
  // The second condition gives an empty text one empty part, so there is always a row to measure
  // and show.
  for (size_t at = 0; at < whole.size() || parts.empty(); at += kTextDemonSize - 1)
    parts.push_back(whole.substr(at, kTextDemonSize - 1));
  int tw = 0, th = 0;
  for (const std::string& p : parts) {
    int16_t extent[2] = {0, 0};
    gl_inq_text_extent(p.c_str(), extent, font);
    tw = std::max(tw, static_cast<int>(extent[0]));
    th = std::max(th, static_cast<int>(extent[1]));
  }
  const int n = static_cast<int>(parts.size());
  // Rows are th + 10 high with 10 above and below the block: th 12 and two rows give H 64, with
  // rows starting at 32 and 10.
  const int W = tw + 30, H = th + 30 + (n - 1) * (th + 10);
  int X = x - W / 2, Y = y - H / 2;
  if (X < 0)
    X = 0;
  else if (X + W > 1280)
    X = 1280 - W;
  if (Y < 0)
    Y = 0;
  else if (Y + H > 1024)
    Y = 1024 - H;
  iris_window_demon* window = create_iris_window_demon(nullptr, X, Y, W, H, nullptr, nullptr, nullptr);
  if (!window) return nullptr;
  name_object(cut_name("Inform: ", text).c_str(), window);
  for (int i = 0; i < n; ++i) {
    text_demon* t = create_text_demon(Text_Demon_Set, font, parts[i].c_str(), tw + 10, th + 10, 2, 255);
    add_demon(t, window);
    set_demon(t, window, 10, 10 + (n - 1 - i) * (th + 10));
  }
  add_demon(window, inq_demon_god());
  event draw{};
  draw.code = kMsgDemonDraw;
  send_message(window, kMsgDemonDraw, inq_demon_god(), &draw);
  return window;
}

}  // namespace orvane
