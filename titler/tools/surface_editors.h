#pragma once
// The fill, outline and drop-shadow editors behind the TEXT panel's
// surface-editors panel. Each is a pushed window: set (8) and update (14)
// take its part of a surface, get (9) writes it back; the special message
// 71 with "Y" accepts and calls the apply function with the window and the
// titler.
// Stand-in until Titler tools, part 2: the windows are empty and keep the
// part they were given.
namespace orvane {

struct demon;
struct generic_demon;
struct slider;
struct text_demon;
struct titler;

typedef void (*surface_editor_apply)(demon* editor, titler* t);

demon* create_fill_editor(surface_editor_apply apply, titler* t);
demon* create_outline_editor(surface_editor_apply apply, titler* t);
demon* create_dropshadow_editor(surface_editor_apply apply, titler* t);

// The transparency slider between its label and its percentage text, W x H.
// Set (8) takes three floats and moves the slider to their mean (a mean
// outside 0.0 to 1.0 is ignored); get (9) writes the slider value three
// times. 0.0 is opaque, 1.0 fully transparent. The control's user data is
// its record.
struct transparency_control {
  text_demon* label;
  text_demon* percentage;
  slider* value;
};
generic_demon* create_transparency_demon(const char* label, int width, int height);

}  // namespace orvane
