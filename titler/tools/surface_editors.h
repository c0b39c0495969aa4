#pragma once
// The fill, outline and drop-shadow editors behind the TEXT panel's
// surface-editors panel. Each is a pushed window: set (8) and update (14)
// take its part of a surface, get (9) writes it back; the special message
// 71 with "Y" accepts and calls the apply function with the window and the
// titler.
// Each shows a colour panel, a transparency slider, the apply-mode pull-down
// and a "key alpha" toggle, with the outline's thickness and bevel and the
// drop shadow's offset and soft shadow. Fields not shown pass through from
// the last set to the next get. Pushing or destroying an editor only closes
// it, with its colour panel's tools.
#include "text_style/surface.h"
#include "titler/tools/colour_panel.h"

namespace orvane {

struct demon;
struct edit_value_demon;
struct generic_demon;
struct slider;
struct text_demon;
struct titler;

typedef void (*surface_editor_apply)(demon* editor, titler* t);

// An editor window's user data; zero-filled, never freed.
struct surface_editor {
  int part;  // letter_part
  demon* panel;
  generic_demon* transparency;
  surface_editor_apply apply;
  titler* t;
  apply_mode_menu apply_mode;
  toggleswitch* key_alpha;
  // Outline.
  edit_value_demon* thickness;     // shows the thickness negated
  edit_value_demon* bevel_angle1;  // radians, shown in degrees
  edit_value_demon* bevel_angle2;
  toggleswitch* bevel;
  // Drop shadow.
  generic_demon* offset;  // x and y; z is kept
  toggleswitch* soft_shadow;
  union {
    fill_surface fill;
    outline_surface outline;
    dropshadow_surface dropshadow;
  } held;
};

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

// "Set checkulence parameters:": set (8) takes the X and Y frequency (two
// floats), get (9) writes them.
generic_demon* create_check_editor(int width, int height);

}  // namespace orvane
