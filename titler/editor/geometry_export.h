#pragma once
// Geometry export of the letters to conversion scripts.
//
// The control window builds the "Export" window once (create_export_dialog).
// Popping it turns the current format's button on, which lays out the
// options area for that format; accepting a file name in its browser runs
// titler_export: the format's script is started with the output path (its
// suffix cut off) as its one argument and reads the letter geometry stream
// on its standard input.
#include <cstdint>
#include <string>

namespace orvane {

struct titler;
struct demon;
struct generic_demon;
struct toggleswitch;
struct object;

struct export_settings {
  int16_t meshes;   // 255 at start is on; toggles store the logical not
  int16_t vectors;
  int16_t splines;
  float tolerance;  // of the last export
  titler* t;
  generic_demon* tolerance_slider;
};

struct export_format {
  int id;
  const char* extension;  // "" for none
  const char* script;
  const char* label;
  export_settings* settings;
  int16_t meshes, vectors, splines;  // allowed: 255, else 0
  toggleswitch* button;
};

inline constexpr int kExportFormatCount = 5;
extern export_settings the_export_settings;
extern export_format export_formats[kExportFormatCount];
extern export_format* current_export_format;

// The dialog's widgets, filled by create_export_dialog.
extern demon* export_browser;
extern generic_demon* export_options;
extern toggleswitch* export_mesh_toggle;
extern toggleswitch* export_vector_toggle;
extern toggleswitch* export_spline_toggle;

demon* create_export_dialog(titler* t);
int export_menu_pop(object* window, void* parent, void* event, void* extra = nullptr);
int export_menu_push(object* window, void* parent, void* event, void* extra = nullptr);
void titler_pop_export_menu(export_format* row);
void toggle_export_meshes(export_settings* s);
void toggle_export_outlines(export_settings* s);
void toggle_export_splines(export_settings* s);
// The browser's accept action; the argument is not used.
void titler_export(void* unused);

// Where the format's script is run from: the file of that name in
// program_folder (the program's own folder: build/bin, or bin/ of an
// installed tree) when it is an executable file there, else the name alone,
// which is looked up on the search path.
std::string conversion_script(const char* script, const std::string& program_folder);
// The folder of the running program, or "" when it cannot be read.
std::string program_folder();

// The path with the suffix of its last component cut off, in place: a "."
// in a directory name stays.
void cut_export_suffix(char* path);

}  // namespace orvane
