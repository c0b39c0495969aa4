#pragma once
// The "Background" dialog: a colour panel and a check button that set the
// render background (off, constant, gradient or image) and the edit
// window's background image. Also the background keyframe actions of an
// operator (record, delete, copy, paste, time change, stepping), which no
// control reaches yet.
namespace orvane {

struct demon;
struct object;
struct titler;
struct background_state;
struct surface_color;

demon* create_bg_dialog(demon* parent, int x, int y, background_state* state, titler* t);
// The answer procedure (apply 255 for the check button); title-file
// readers call it with 1 after storing the file's background.
void bg_callback(int apply, background_state* state);
// Shows the state's surface in the dialog's colour panel.
void configure_bg_dialog(background_state* state);
int push_bg_dialog(object* window, void* parent, void* message, void* extra = nullptr);
int pop_bg_dialog(object* window, void* parent, void* message, void* extra = nullptr);
// Whether an apply of a with b last applied would change nothing.
bool same_background_surface(const surface_color& a, const surface_color& b);

// Keyframe actions at the current cell; record and paste answer 0 when
// cancelled.
int record_bg_keyframe_action();
void delete_bg_keyframe_action();
void copy_bg_keyframe_action();
void paste_bg_keyframe_action();
void change_bg_keyframe_time_action();
// The cell moved to, or the start (end) cell when there is no key.
int previous_bg_keyframe();
int next_bg_keyframe();

}  // namespace orvane
