#pragma once
// Title database files (".tle"): saving the whole title as version 2.3,
// loading a file of any version into it, and the clear database, the empty
// title kept at start-up that clearing reloads.
//
// A load reads and checks the whole file first; a damaged one is refused
// with a message and changes nothing. A save goes through a temporary file
// renamed over the target, so a failed one keeps the old file.
#include <string>

#include "database/title_bytes.h"

namespace orvane {

struct titler;
struct surface_color;
struct surface;
struct reflectance;
struct letter;
struct text_line;
struct text_block;
struct text_attribute;
struct camera;
struct object3d;
struct object;

namespace title_files {

// Both take the path without ".tle". Save: 1 written, 0 nothing done or a
// failure (said). Load: 1 loaded, 0 refused or not found (said).
int titler_save_dbase(titler* t, const char* name);
int titler_load_dbase(titler* t, const char* name);
// Start-up: finds the clear database or writes it. 0, or -1 when start-up
// cannot go on (said on stderr).
int titler_save_clear_dbase(titler* t);
int titler_load_clear_dbase(titler* t);
// The clear database's path; empty before start-up wrote or found it.
const std::string& titler_clear_dbase_path();

// The edit camera's transforms again and every agent's screen box.
void titler_set_all_agents(titler* t);

// The whole title as the bytes of a 2.3 file (clear: the clear database).
std::string titler_dbase_bytes(titler* t, bool clear);
int text_attribute_is_used(text_attribute* a, titler* t);
void titler_untag_object(object* o);

// Record writers, each appending its record.
void titler_surface_color_out(const surface_color* c, tle_out& out);
void titler_reflectance_out(const reflectance* r, tle_out& out);
void titler_surface_out(const surface* s, tle_out& out);
void titler_3d_object_out(const object3d* o, tle_out& out);
void titler_camera_out(camera* c, tle_out& out);

// Installs these in the titler's file services.
void install_title_files();

}  // namespace title_files
}  // namespace orvane
