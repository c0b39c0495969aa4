#pragma once
// The "Background" dialog: a colour panel and a check button that set the
// render background (off, constant, gradient or image) and the edit
// window's background image.
namespace orvane {

struct demon;
struct titler;
struct background_state;

demon* create_bg_dialog(demon* parent, int x, int y, background_state* state, titler* t);
// The answer procedure (apply 255 for the check button); title-file
// readers call it with 1 after storing the file's background.
void bg_callback(int apply, background_state* state);
// Shows the state's surface in the dialog's colour panel.
void configure_bg_dialog(background_state* state);

}  // namespace orvane
