#pragma once
// The "Preview Setup" and "Sketch Setup" windows of the image-sequence
// tools: a preview scale that keeps the preview on the screen, and a speed
// against quality slider with a resizing method.
//
// Use:
//  1. Make a window with add_preview_editor or add_speed_editor; it is
//     hidden until popped.
//  2. Drive it with messages: 9 get the value, 8 set it (then the change
//     handler), 14 update it quietly, 46 show (refreshed from the value),
//     1 close (the value becomes the undo point; the window manager's close
//     does the same). The title bar's check closes, its cross undoes.
//  3. notify_preview_editor_resolution tells the newest Preview Setup
//     window, when its size record's third word is nonzero, a new full size.
#include <cstdint>

namespace orvane {
struct demon;
struct object;
}  // namespace orvane

namespace orvane::rendering {

typedef void (*setup_editor_change)(void* argument);

struct preview_editor_value {
  float scale;  // of the full size, in steps of 0.01
  int32_t mode;
  int32_t compression;  // carried, never shown
};

struct preview_editor_state {
  preview_editor_value value;
  preview_editor_value saved;
  // The caller's record: full width, full height and a word that lets
  // notifications through when nonzero.
  int32_t* size;
  demon* slider;
  demon* label;
  setup_editor_change change;
  void* argument;
  demon* window;
};

struct speed_editor_value {
  int32_t speed;    // 0 fast .. 100 slow, high quality
  int32_t quality;  // 1 best resizing, 0 fast resizing
};

struct speed_editor_state {
  speed_editor_value value;
  speed_editor_value saved;
  int32_t unused;
  demon* slider;
  demon* percent_label;
  demon* best;
  demon* fast;
  demon* radio;
  setup_editor_change change;
  void* argument;
  demon* window;
};

// size: the caller's three words, read at every fit; it must outlive the
// window. no_title as 16 bits.
demon* add_preview_editor(int x, int y, int unused, setup_editor_change change, void* argument, int32_t* size,
                          int no_title);
demon* add_speed_editor(int x, int y, int speed, setup_editor_change change, void* argument, int unused,
                        int no_title);
// 0 when no Preview Setup window is registered, else 255.
int notify_preview_editor_resolution(int width, int height);

// Null for other windows.
preview_editor_state* preview_editor_state_of(demon* window);
speed_editor_state* speed_editor_state_of(demon* window);

// ---- procedures and answers ----
void preview_editor_fit(preview_editor_state* s);
void preview_editor_update(preview_editor_state* s, const preview_editor_value& value);
void preview_editor_slider_moved(void* state);
void preview_editor_take_slider(preview_editor_state* s);
void preview_editor_check(void* state);
void preview_editor_undo(void* state);
void speed_editor_update(speed_editor_state* s, const speed_editor_value& value);
void speed_editor_slider_moved(void* state);
void speed_editor_take_slider(speed_editor_state* s);
void speed_editor_check(void* state);
void speed_editor_undo(void* state);

// Forgets the windows' records and the registration (a new run).
void setup_editors_forget();

}  // namespace orvane::rendering
