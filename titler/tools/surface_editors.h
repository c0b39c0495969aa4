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
struct titler;

typedef void (*surface_editor_apply)(demon* editor, titler* t);

demon* create_fill_editor(surface_editor_apply apply, titler* t);
demon* create_outline_editor(surface_editor_apply apply, titler* t);
demon* create_dropshadow_editor(surface_editor_apply apply, titler* t);

}  // namespace orvane
