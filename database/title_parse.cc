/*
 * Turns the body of a title file into a tle_title, or refuses it with a section and a reason.
 * parse_body runs one reader per section in file order over a shared walker, which holds the read
 * position, the version and the title being filled; later readers depend on what earlier ones
 * stored, such as the attribute count and the blocks. Readers take fixed-size records and pick
 * fields by byte offset. A failed check throws, parse_body turns that into a code and a text, and
 * tle_parse may then try counts one off to name the section at fault.
 */
#include "database/title_parse.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "database/title_bytes.h"
#include "titler/editor/external_input_files.h"

namespace orvane {

// The position of a line here is the version's number: tle_match_header returns it, and
// tle_loaders at the end keeps the same order. The newline is part of the match.
const char* const tle_version_lines[kTleVersions] = {
    "ORVANE DATABASE VERSION 1.0\n", "ORVANE DATABASE VERSION 1.02\n", "ORVANE DATABASE VERSION 1.3\n",
    "ORVANE DATABASE VERSION 1.5\n", "ORVANE DATABASE VERSION 2.0.1\n", "ORVANE DATABASE VERSION 2.3\n"};

// Every record of every version, as the sections of each version (the
// readers below) string them together.
const tle_field tle_layout[] = {
    {"3D object record", nullptr, 232, 0, 0, nullptr},
    {"3D object record", "position", 0, 'd', 3, nullptr},
    {"3D object record", "scale", 24, 'd', 3, nullptr},
    {"3D object record", "forward", 48, 'd', 3, nullptr},
    {"3D object record", "up", 72, 'd', 3, nullptr},
    {"3D object record", "matrix", 96, 'd', 16, nullptr},
    {"3D object record", "attribute", 224, 'i', 1, nullptr},
    {"reflectance record", nullptr, 72, 0, 0, nullptr},
    {"reflectance record", "values", 0, 'd', 9, nullptr},
    {"surface colour record", nullptr, 2376, 0, 0, nullptr},
    {"surface colour record", "mode", 0, 'i', 1, nullptr},
    {"surface colour record", "colours", 8, 'd', 16, nullptr},
    {"surface colour record", "machine", 136, 'i', 1, nullptr},
    {"surface colour record", "format", 140, 'i', 1, nullptr},
    {"surface colour record", "first_frame", 148, 'i', 1, nullptr},
    {"surface colour record", "length", 152, 'i', 1, nullptr},
    {"surface colour record", "script", 156, 's', 128, nullptr},
    {"surface colour record", "image_path", 284, 's', 1024, nullptr},
    {"surface colour record", "pattern", 1308, 's', 1024, nullptr},
    {"surface colour record", "recorder_host", 2332, 's', 32, nullptr},
    {"surface colour record", "recorder_kind", 2364, 'i', 1, nullptr},
    {"surface colour record", "extent", 2368, 'i', 1, nullptr},
    {"old surface colour record", nullptr, 576, 0, 0, nullptr},
    {"old surface colour record", "mode", 0, 'i', 1, nullptr},
    {"old surface colour record", "colours", 8, 'd', 16, nullptr},
    {"old surface colour record", "machine", 136, 'i', 1, nullptr},
    {"old surface colour record", "format", 140, 'i', 1, nullptr},
    {"old surface colour record", "first_frame", 148, 'i', 1, nullptr},
    {"old surface colour record", "length", 152, 'i', 1, nullptr},
    {"old surface colour record", "script", 156, 's', 128, nullptr},
    {"old surface colour record", "image_path", 284, 's', 256, nullptr},
    {"old surface colour record", "recorder_host", 540, 's', 32, nullptr},
    {"surface record", nullptr, 7504, 0, 0, nullptr},
    {"surface record", "word_1", 0, 'h', 1, nullptr},
    {"surface record", "word_2", 2, 'h', 1, nullptr},
    {"surface record", "fill_colour", 8, 'r', 1, "surface colour record"},
    {"surface record", "fill_reflectance", 2384, 'r', 1, "reflectance record"},
    {"surface record", "fill_transparency", 2456, 'd', 1, nullptr},
    {"surface record", "fill_float_1", 2464, 'd', 1, nullptr},
    {"surface record", "fill_float_2", 2472, 'd', 1, nullptr},
    {"surface record", "fill_key_alpha", 2480, 'h', 1, nullptr},
    {"surface record", "outline_colour", 2488, 'r', 1, "surface colour record"},
    {"surface record", "outline_reflectance", 4864, 'r', 1, "reflectance record"},
    {"surface record", "outline_transparency", 4936, 'd', 1, nullptr},
    {"surface record", "outline_float_1", 4944, 'd', 1, nullptr},
    {"surface record", "outline_float_2", 4952, 'd', 1, nullptr},
    {"surface record", "outline_thickness", 4960, 'd', 1, nullptr},
    {"surface record", "bevel_switch", 4968, 'h', 1, nullptr},
    {"surface record", "bevel_angle_1", 4976, 'd', 1, nullptr},
    {"surface record", "bevel_angle_2", 4984, 'd', 1, nullptr},
    {"surface record", "outline_key_alpha", 4992, 'h', 1, nullptr},
    {"surface record", "shadow_colour", 5000, 'r', 1, "surface colour record"},
    {"surface record", "shadow_reflectance", 7376, 'r', 1, "reflectance record"},
    {"surface record", "shadow_transparency", 7448, 'd', 1, nullptr},
    {"surface record", "shadow_float_1", 7456, 'd', 1, nullptr},
    {"surface record", "shadow_float_2", 7464, 'd', 1, nullptr},
    {"surface record", "shadow_offset", 7472, 'd', 3, nullptr},
    {"surface record", "soft_shadow", 7496, 'h', 1, nullptr},
    {"surface record", "shadow_key_alpha", 7498, 'h', 1, nullptr},
    {"1.5 surface record", nullptr, 7488, 0, 0, nullptr},
    {"1.5 surface record", "word_1", 0, 'h', 1, nullptr},
    {"1.5 surface record", "word_2", 2, 'h', 1, nullptr},
    {"1.5 surface record", "fill_colour", 8, 'r', 1, "surface colour record"},
    {"1.5 surface record", "fill_reflectance", 2384, 'r', 1, "reflectance record"},
    {"1.5 surface record", "fill_transparency", 2456, 'd', 1, nullptr},
    {"1.5 surface record", "fill_float_1", 2464, 'd', 1, nullptr},
    {"1.5 surface record", "fill_float_2", 2472, 'd', 1, nullptr},
    {"1.5 surface record", "outline_colour", 2480, 'r', 1, "surface colour record"},
    {"1.5 surface record", "outline_reflectance", 4856, 'r', 1, "reflectance record"},
    {"1.5 surface record", "outline_transparency", 4928, 'd', 1, nullptr},
    {"1.5 surface record", "outline_float_1", 4936, 'd', 1, nullptr},
    {"1.5 surface record", "outline_float_2", 4944, 'd', 1, nullptr},
    {"1.5 surface record", "outline_thickness", 4952, 'd', 1, nullptr},
    {"1.5 surface record", "bevel_switch", 4960, 'h', 1, nullptr},
    {"1.5 surface record", "bevel_angle_1", 4968, 'd', 1, nullptr},
    {"1.5 surface record", "bevel_angle_2", 4976, 'd', 1, nullptr},
    {"1.5 surface record", "shadow_colour", 4984, 'r', 1, "surface colour record"},
    {"1.5 surface record", "shadow_reflectance", 7360, 'r', 1, "reflectance record"},
    {"1.5 surface record", "shadow_transparency", 7432, 'd', 1, nullptr},
    {"1.5 surface record", "shadow_float_1", 7440, 'd', 1, nullptr},
    {"1.5 surface record", "shadow_float_2", 7448, 'd', 1, nullptr},
    {"1.5 surface record", "shadow_offset", 7456, 'd', 3, nullptr},
    {"1.5 surface record", "soft_shadow", 7480, 'h', 1, nullptr},
    {"1.3 surface record", nullptr, 2080, 0, 0, nullptr},
    {"1.3 surface record", "word_1", 0, 'h', 1, nullptr},
    {"1.3 surface record", "word_2", 2, 'h', 1, nullptr},
    {"1.3 surface record", "fill_colour", 8, 'r', 1, "old surface colour record"},
    {"1.3 surface record", "fill_reflectance", 584, 'r', 1, "reflectance record"},
    {"1.3 surface record", "fill_transparency", 656, 'd', 1, nullptr},
    {"1.3 surface record", "fill_float_1", 664, 'd', 1, nullptr},
    {"1.3 surface record", "fill_float_2", 672, 'd', 1, nullptr},
    {"1.3 surface record", "outline_colour", 680, 'r', 1, "old surface colour record"},
    {"1.3 surface record", "outline_reflectance", 1256, 'r', 1, "reflectance record"},
    {"1.3 surface record", "outline_transparency", 1328, 'd', 1, nullptr},
    {"1.3 surface record", "outline_float_1", 1336, 'd', 1, nullptr},
    {"1.3 surface record", "outline_float_2", 1344, 'd', 1, nullptr},
    {"1.3 surface record", "outline_thickness", 1352, 'd', 1, nullptr},
    {"1.3 surface record", "bevel_switch", 1360, 'h', 1, nullptr},
    {"1.3 surface record", "bevel_angle_1", 1368, 'd', 1, nullptr},
    {"1.3 surface record", "bevel_angle_2", 1376, 'd', 1, nullptr},
    {"1.3 surface record", "shadow_colour", 1384, 'r', 1, "old surface colour record"},
    {"1.3 surface record", "shadow_reflectance", 1960, 'r', 1, "reflectance record"},
    {"1.3 surface record", "shadow_transparency", 2032, 'd', 1, nullptr},
    {"1.3 surface record", "shadow_float_1", 2040, 'd', 1, nullptr},
    {"1.3 surface record", "shadow_float_2", 2048, 'd', 1, nullptr},
    {"1.3 surface record", "shadow_offset", 2056, 'd', 3, nullptr},
    {"1.0 surface record", nullptr, 2064, 0, 0, nullptr},
    {"1.0 surface record", "word_1", 0, 'h', 1, nullptr},
    {"1.0 surface record", "word_2", 2, 'h', 1, nullptr},
    {"1.0 surface record", "fill_colour", 8, 'r', 1, "old surface colour record"},
    {"1.0 surface record", "fill_reflectance", 584, 'r', 1, "reflectance record"},
    {"1.0 surface record", "fill_transparency", 656, 'd', 1, nullptr},
    {"1.0 surface record", "fill_float_1", 664, 'd', 1, nullptr},
    {"1.0 surface record", "fill_float_2", 672, 'd', 1, nullptr},
    {"1.0 surface record", "outline_colour", 680, 'r', 1, "old surface colour record"},
    {"1.0 surface record", "outline_reflectance", 1256, 'r', 1, "reflectance record"},
    {"1.0 surface record", "outline_transparency", 1328, 'd', 1, nullptr},
    {"1.0 surface record", "outline_float_1", 1336, 'd', 1, nullptr},
    {"1.0 surface record", "outline_float_2", 1344, 'd', 1, nullptr},
    {"1.0 surface record", "outline_thickness", 1352, 'd', 1, nullptr},
    {"1.0 surface record", "bevel_switch", 1360, 'h', 1, nullptr},
    {"1.0 surface record", "shadow_colour", 1368, 'r', 1, "old surface colour record"},
    {"1.0 surface record", "shadow_reflectance", 1944, 'r', 1, "reflectance record"},
    {"1.0 surface record", "shadow_transparency", 2016, 'd', 1, nullptr},
    {"1.0 surface record", "shadow_float_1", 2024, 'd', 1, nullptr},
    {"1.0 surface record", "shadow_float_2", 2032, 'd', 1, nullptr},
    {"1.0 surface record", "shadow_offset", 2040, 'd', 3, nullptr},
    {"block record", nullptr, 336, 0, 0, nullptr},
    {"block record", "justification", 256, 'i', 1, nullptr},
    {"block record", "left_margin", 264, 'd', 1, nullptr},
    {"block record", "right_margin", 272, 'd', 1, nullptr},
    {"block record", "origin", 280, 'd', 3, nullptr},
    {"block record", "line_count", 304, 'i', 1, nullptr},
    {"block record", "motion_key_count", 308, 'i', 1, nullptr},
    {"block record", "path_on", 312, 'i', 1, nullptr},
    {"block record", "path_orientation", 316, 'i', 1, nullptr},
    {"block record", "path_open", 320, 'i', 1, nullptr},
    {"block record", "style_key_count", 324, 'i', 1, nullptr},
    {"block record", "surface_mode", 328, 'i', 1, nullptr},
    {"old block record", nullptr, 312, 0, 0, nullptr},
    {"old block record", "justification", 256, 'i', 1, nullptr},
    {"old block record", "left_margin", 264, 'd', 1, nullptr},
    {"old block record", "right_margin", 272, 'd', 1, nullptr},
    {"old block record", "origin", 280, 'd', 3, nullptr},
    {"old block record", "line_count", 304, 'i', 1, nullptr},
    {"old block record", "motion_key_count", 308, 'i', 1, nullptr},
    {"line record", nullptr, 16, 0, 0, nullptr},
    {"line record", "left_offset", 0, 'd', 1, nullptr},
    {"line record", "letter_count", 8, 'i', 1, nullptr},
    {"letter record", nullptr, 168, 0, 0, nullptr},
    {"letter record", "code", 0, 'i', 1, nullptr},
    {"letter record", "external", 4, 'i', 1, nullptr},
    {"letter record", "fill_rect", 8, 'd', 6, nullptr},
    {"letter record", "outline_rect", 56, 'd', 6, nullptr},
    {"letter record", "shadow_rect", 104, 'd', 6, nullptr},
    {"letter record", "advance_scale", 152, 'd', 1, nullptr},
    {"letter record", "next_offset", 160, 'd', 1, nullptr},
    {"motion key record", nullptr, 352, 0, 0, nullptr},
    {"motion key record", "link_word", 0, 'i', 1, nullptr},
    {"motion key record", "time", 4, 'i', 1, nullptr},
    {"motion key record", "time_word", 8, 'i', 1, nullptr},
    {"motion key record", "ease_out", 16, 'd', 1, nullptr},
    {"motion key record", "ease_in", 24, 'd', 1, nullptr},
    {"motion key record", "speed", 32, 'f', 1, nullptr},
    {"motion key record", "auto_speed", 36, 'i', 1, nullptr},
    {"motion key record", "position", 40, 'd', 3, nullptr},
    {"motion key record", "forward", 64, 'd', 3, nullptr},
    {"motion key record", "up", 88, 'd', 3, nullptr},
    {"motion key record", "angle", 112, 'd', 1, nullptr},
    {"motion key record", "scale", 120, 'd', 3, nullptr},
    {"motion key record", "origin", 144, 'd', 3, nullptr},
    {"motion key record", "path_point", 168, 'd', 3, nullptr},
    {"motion key record", "path_forward", 192, 'd', 3, nullptr},
    {"motion key record", "path_up", 216, 'd', 3, nullptr},
    {"motion key record", "path_angle", 240, 'd', 1, nullptr},
    {"motion key record", "path_scale", 248, 'd', 3, nullptr},
    {"motion key record", "path_origin", 272, 'd', 3, nullptr},
    {"motion key record", "in_tangent", 296, 'd', 3, nullptr},
    {"motion key record", "out_tangent", 320, 'd', 3, nullptr},
    {"motion key record", "auto_tangent_1", 344, 'i', 1, nullptr},
    {"motion key record", "auto_tangent_2", 348, 'i', 1, nullptr},
    {"old motion key record", nullptr, 152, 0, 0, nullptr},
    {"old motion key record", "link_word", 0, 'i', 1, nullptr},
    {"old motion key record", "time", 4, 'i', 1, nullptr},
    {"old motion key record", "time_word", 8, 'i', 1, nullptr},
    {"old motion key record", "ease_out", 16, 'd', 1, nullptr},
    {"old motion key record", "ease_in", 24, 'd', 1, nullptr},
    {"old motion key record", "position", 32, 'd', 3, nullptr},
    {"old motion key record", "forward", 56, 'd', 3, nullptr},
    {"old motion key record", "up", 80, 'd', 3, nullptr},
    {"old motion key record", "scale", 104, 'd', 3, nullptr},
    {"old motion key record", "origin", 128, 'd', 3, nullptr},
    {"style key record", nullptr, 7528, 0, 0, nullptr},
    {"style key record", "fill_alone", 0, 'i', 1, nullptr},
    {"style key record", "outline_alone", 4, 'i', 1, nullptr},
    {"style key record", "shadow_alone", 8, 'i', 1, nullptr},
    {"style key record", "surface", 16, 'r', 1, "surface record"},
    {"style key record", "time", 7520, 'i', 1, nullptr},
    {"1.5 style key record", nullptr, 7512, 0, 0, nullptr},
    {"1.5 style key record", "fill_alone", 0, 'i', 1, nullptr},
    {"1.5 style key record", "outline_alone", 4, 'i', 1, nullptr},
    {"1.5 style key record", "shadow_alone", 8, 'i', 1, nullptr},
    {"1.5 style key record", "surface", 16, 'r', 1, "1.5 surface record"},
    {"1.5 style key record", "time", 7504, 'i', 1, nullptr},
    {"animation record", nullptr, 24, 0, 0, nullptr},
    {"animation record", "current", 0, 'i', 1, nullptr},
    {"animation record", "cell", 4, 'i', 1, nullptr},
    {"animation record", "key_count", 8, 'i', 1, nullptr},
    {"animation record", "info_1", 12, 'i', 1, nullptr},
    {"animation record", "info_2", 16, 'i', 1, nullptr},
    {"animation record", "info_3", 20, 'i', 1, nullptr},
    {"master key record", nullptr, 216, 0, 0, nullptr},
    {"master key record", "index", 0, 'i', 1, nullptr},
    {"master key record", "cell", 4, 'i', 1, nullptr},
    {"master key record", "duration", 8, 'i', 1, nullptr},
    {"master key record", "position", 16, 'd', 3, nullptr},
    {"master key record", "second_vector", 40, 'd', 3, nullptr},
    {"master key record", "window", 64, 'd', 6, nullptr},
    {"master key record", "second_window", 112, 'd', 6, nullptr},
    {"master key record", "orientation", 160, 'd', 6, nullptr},
    {"master key record", "speed", 208, 'f', 1, nullptr},
    {"master key record", "auto_speed", 212, 'i', 1, nullptr},
    {"old master key record", nullptr, 208, 0, 0, nullptr},
    {"old master key record", "index", 0, 'i', 1, nullptr},
    {"old master key record", "cell", 4, 'i', 1, nullptr},
    {"old master key record", "duration", 8, 'i', 1, nullptr},
    {"old master key record", "position", 16, 'd', 3, nullptr},
    {"old master key record", "second_vector", 40, 'd', 3, nullptr},
    {"old master key record", "window", 64, 'd', 6, nullptr},
    {"old master key record", "second_window", 112, 'd', 6, nullptr},
    {"old master key record", "orientation", 160, 'd', 6, nullptr},
    {"camera record", nullptr, 576, 0, 0, nullptr},
    {"camera record", "focal_length", 0, 'd', 1, nullptr},
    {"camera record", "window", 8, 'd', 6, nullptr},
    {"camera record", "type", 56, 'i', 1, nullptr},
    {"camera record", "screen_to_view", 64, 'd', 16, nullptr},
    {"camera record", "view_to_screen", 192, 'd', 16, nullptr},
    {"camera record", "world_to_view", 320, 'd', 16, nullptr},
    {"camera record", "view_to_world", 448, 'd', 16, nullptr},
    {"camera key record", nullptr, 232, 0, 0, nullptr},
    {"camera key record", "word_1", 0, 'i', 1, nullptr},
    {"camera key record", "frame", 4, 'i', 1, nullptr},
    {"camera key record", "word_3", 8, 'i', 1, nullptr},
    {"camera key record", "position_ease_in", 16, 'd', 1, nullptr},
    {"camera key record", "position_ease_out", 24, 'd', 1, nullptr},
    {"camera key record", "position", 32, 'd', 3, nullptr},
    {"camera key record", "window_ease_in", 160, 'd', 1, nullptr},
    {"camera key record", "window_ease_out", 168, 'd', 1, nullptr},
    {"camera key record", "window_floats", 176, 'd', 3, nullptr},
    {"camera key record", "window_width", 200, 'd', 1, nullptr},
    {"camera key record", "window_height", 208, 'd', 1, nullptr},
    {"camera key record", "window_after", 216, 'd', 1, nullptr},
    {"camera key record", "speed", 224, 'f', 1, nullptr},
    {"camera key record", "auto_speed", 228, 'i', 1, nullptr},
    {"target record", nullptr, 4352, 0, 0, nullptr},
    {"target record", "kind", 0, 'i', 1, nullptr},
    {"target record", "field_rendering", 4, 'h', 1, nullptr},
    {"target record", "matte_file", 6, 'h', 1, nullptr},
    {"target record", "make_reel", 8, 'h', 1, nullptr},
    {"target record", "full_size", 10, 'h', 1, nullptr},
    {"target record", "feedback", 16, 'd', 1, nullptr},
    {"target record", "reel_name", 24, 's', 1024, nullptr},
    {"target record", "window_width", 1048, 'i', 1, nullptr},
    {"target record", "window_height", 1052, 'i', 1, nullptr},
    {"target record", "window_origin_1", 1056, 'i', 1, nullptr},
    {"target record", "window_origin_2", 1060, 'i', 1, nullptr},
    {"target record", "window_script", 1064, 's', 128, nullptr},
    {"target record", "disk_width", 1192, 'i', 1, nullptr},
    {"target record", "disk_height", 1196, 'i', 1, nullptr},
    {"target record", "same_as_input", 1200, 'i', 1, nullptr},
    {"target record", "start_number", 1204, 'i', 1, nullptr},
    {"target record", "output_directory", 1208, 's', 1024, nullptr},
    {"target record", "file_pattern", 2232, 's', 256, nullptr},
    {"target record", "disk_script", 2488, 's', 1024, nullptr},
    {"target record", "resolution_preset", 3512, 'i', 1, nullptr},
    {"target record", "print_units", 3516, 'i', 1, nullptr},
    {"target record", "print_width", 3520, 'f', 1, nullptr},
    {"target record", "print_height", 3524, 'f', 1, nullptr},
    {"target record", "print_resolution", 3528, 'f', 1, nullptr},
    {"target record", "print_resolution_int", 3532, 'i', 1, nullptr},
    {"target record", "naming_follows_format", 3544, 'i', 1, nullptr},
    {"target record", "padding_code", 3548, 'i', 1, nullptr},
    {"target record", "naming_start", 3552, 'i', 1, nullptr},
    {"target record", "file_prefix", 3556, 's', 256, nullptr},
    {"target record", "file_suffix", 3812, 's', 256, nullptr},
    {"target record", "file_format", 4068, 'i', 1, nullptr},
    {"target record", "recorder_offset", 4072, 'i', 1, nullptr},
    {"target record", "recorder_host", 4076, 's', 128, nullptr},
    {"target record", "recorder_model", 4204, 'i', 1, nullptr},
    {"target record", "framer_value", 4208, 'i', 1, nullptr},
    {"target record", "framer_script", 4212, 's', 128, nullptr},
    {"target record", "framer_width", 4340, 'i', 1, nullptr},
    {"target record", "framer_height", 4344, 'i', 1, nullptr},
    {"1.5 target record", nullptr, 4336, 0, 0, nullptr},
    {"1.5 target record", "kind", 0, 'i', 1, nullptr},
    {"1.5 target record", "field_rendering", 4, 'h', 1, nullptr},
    {"1.5 target record", "matte_file", 6, 'h', 1, nullptr},
    {"1.5 target record", "make_reel", 8, 'h', 1, nullptr},
    {"1.5 target record", "full_size", 10, 'h', 1, nullptr},
    {"1.5 target record", "reel_name", 12, 's', 1024, nullptr},
    {"1.5 target record", "window_width", 1036, 'i', 1, nullptr},
    {"1.5 target record", "window_height", 1040, 'i', 1, nullptr},
    {"1.5 target record", "window_origin_1", 1044, 'i', 1, nullptr},
    {"1.5 target record", "window_origin_2", 1048, 'i', 1, nullptr},
    {"1.5 target record", "window_script", 1052, 's', 128, nullptr},
    {"1.5 target record", "disk_width", 1180, 'i', 1, nullptr},
    {"1.5 target record", "disk_height", 1184, 'i', 1, nullptr},
    {"1.5 target record", "same_as_input", 1188, 'i', 1, nullptr},
    {"1.5 target record", "start_number", 1192, 'i', 1, nullptr},
    {"1.5 target record", "output_directory", 1196, 's', 1024, nullptr},
    {"1.5 target record", "file_pattern", 2220, 's', 256, nullptr},
    {"1.5 target record", "disk_script", 2476, 's', 1024, nullptr},
    {"1.5 target record", "resolution_preset", 3500, 'i', 1, nullptr},
    {"1.5 target record", "print_units", 3504, 'i', 1, nullptr},
    {"1.5 target record", "print_width", 3508, 'f', 1, nullptr},
    {"1.5 target record", "print_height", 3512, 'f', 1, nullptr},
    {"1.5 target record", "print_resolution", 3516, 'f', 1, nullptr},
    {"1.5 target record", "print_resolution_int", 3520, 'i', 1, nullptr},
    {"1.5 target record", "naming_follows_format", 3532, 'i', 1, nullptr},
    {"1.5 target record", "padding_code", 3536, 'i', 1, nullptr},
    {"1.5 target record", "naming_start", 3540, 'i', 1, nullptr},
    {"1.5 target record", "file_prefix", 3544, 's', 256, nullptr},
    {"1.5 target record", "file_suffix", 3800, 's', 256, nullptr},
    {"1.5 target record", "file_format", 4056, 'i', 1, nullptr},
    {"1.5 target record", "recorder_offset", 4060, 'i', 1, nullptr},
    {"1.5 target record", "recorder_host", 4064, 's', 128, nullptr},
    {"1.5 target record", "recorder_model", 4192, 'i', 1, nullptr},
    {"1.5 target record", "framer_value", 4196, 'i', 1, nullptr},
    {"1.5 target record", "framer_script", 4200, 's', 128, nullptr},
    {"1.5 target record", "framer_width", 4328, 'i', 1, nullptr},
    {"1.5 target record", "framer_height", 4332, 'i', 1, nullptr},
    {"old target record", nullptr, 960, 0, 0, nullptr},
    {"old target record", "kind", 0, 'i', 1, nullptr},
    {"old target record", "field_rendering", 4, 'h', 1, nullptr},
    {"old target record", "matte_file", 6, 'h', 1, nullptr},
    {"old target record", "window_width", 8, 'i', 1, nullptr},
    {"old target record", "window_height", 12, 'i', 1, nullptr},
    {"old target record", "window_origin_1", 16, 'i', 1, nullptr},
    {"old target record", "window_origin_2", 20, 'i', 1, nullptr},
    {"old target record", "window_script", 24, 's', 128, nullptr},
    {"old target record", "images_path", 152, 's', 128, nullptr},
    {"old target record", "disk_script", 280, 's', 128, nullptr},
    {"old target record", "images_width", 408, 'i', 1, nullptr},
    {"old target record", "images_height", 412, 'i', 1, nullptr},
    {"old target record", "images_format", 416, 'i', 1, nullptr},
    {"old target record", "recorder_offset", 420, 'i', 1, nullptr},
    {"old target record", "recorder_host", 424, 's', 128, nullptr},
    {"old target record", "image_path", 552, 's', 256, nullptr},
    {"old target record", "image_width", 808, 'i', 1, nullptr},
    {"old target record", "image_height", 812, 'i', 1, nullptr},
    {"old target record", "image_format", 816, 'i', 1, nullptr},
    {"old target record", "framer_value", 820, 'i', 1, nullptr},
    {"old target record", "framer_script", 824, 's', 128, nullptr},
    {"old target record", "framer_width", 952, 'i', 1, nullptr},
    {"old target record", "framer_height", 956, 'i', 1, nullptr},
    {"moves block record", nullptr, 184, 0, 0, nullptr},
    {"moves block record", "present", 0, 'h', 1, nullptr},
    {"moves block record", "pivot", 8, 'd', 6, nullptr},
    {"moves block record", "position", 56, 'd', 3, nullptr},
    {"moves block record", "orientation", 80, 'd', 6, nullptr},
    {"moves block record", "angle", 128, 'd', 1, nullptr},
    {"moves block record", "scale", 136, 'd', 3, nullptr},
    {"moves block record", "after_scale", 160, 'd', 3, nullptr},
    {"old moves block record", nullptr, 176, 0, 0, nullptr},
    {"old moves block record", "present", 0, 'h', 1, nullptr},
    {"old moves block record", "pivot", 8, 'd', 6, nullptr},
    {"old moves block record", "position", 56, 'd', 3, nullptr},
    {"old moves block record", "orientation", 80, 'd', 6, nullptr},
    {"old moves block record", "scale", 128, 'd', 3, nullptr},
    {"old moves block record", "after_scale", 152, 'd', 3, nullptr},
    {"light key record", nullptr, 40, 0, 0, nullptr},
    {"light key record", "colour", 0, 'd', 3, nullptr},
    {"light key record", "angle", 24, 'd', 1, nullptr},
    {"light key record", "cell", 32, 'i', 1, nullptr},
    {"shadow key record", nullptr, 24, 0, 0, nullptr},
    {"shadow key record", "size", 0, 'd', 1, nullptr},
    {"shadow key record", "intensity", 8, 'd', 1, nullptr},
    {"shadow key record", "cell", 16, 'i', 1, nullptr},
    {"mesh record", nullptr, 320, 0, 0, nullptr},
    {"mesh record", "points", 0, 'd', 32, nullptr},
    {"mesh record", "weights", 256, 'd', 8, nullptr},
    {"warp key record", nullptr, 328, 0, 0, nullptr},
    {"warp key record", "points", 0, 'd', 32, nullptr},
    {"warp key record", "weights", 256, 'd', 8, nullptr},
    {"warp key record", "cell", 320, 'i', 1, nullptr},
    {"attribute record (2328)", nullptr, 2328, 0, 0, nullptr},
    {"attribute record (2328)", "point_size", 0, 'd', 1, nullptr},
    {"attribute record (2328)", "font", 8, 's', 256, nullptr},
    {"attribute record (2328)", "surface", 264, 'r', 1, "1.0 surface record"},
    {"attribute record (2344)", nullptr, 2344, 0, 0, nullptr},
    {"attribute record (2344)", "point_size", 0, 'd', 1, nullptr},
    {"attribute record (2344)", "font", 8, 's', 256, nullptr},
    {"attribute record (2344)", "surface", 264, 'r', 1, "1.3 surface record"},
    {"attribute record (7752)", nullptr, 7752, 0, 0, nullptr},
    {"attribute record (7752)", "point_size", 0, 'd', 1, nullptr},
    {"attribute record (7752)", "font", 8, 's', 256, nullptr},
    {"attribute record (7752)", "surface", 264, 'r', 1, "1.5 surface record"},
    {"attribute record (7768)", nullptr, 7768, 0, 0, nullptr},
    {"attribute record (7768)", "point_size", 0, 'd', 1, nullptr},
    {"attribute record (7768)", "font", 8, 's', 256, nullptr},
    {"attribute record (7768)", "surface", 264, 'r', 1, "surface record"},
};
// Counts rows, not records: a record opens with a row whose field is null and whose offset column
// holds the record's size, and its fields follow. Offsets are from the record's start, and an 'r'
// row names the nested record that sits there; the fill colour of a surface record at 8 takes 2376
// bytes, so the reflectance starts at 2384. The readers below carry the same offsets as numbers of
// their own, so a change has to be made in both places.
const size_t tle_layout_rows = std::size(tle_layout);

// Gives the number of the version whose line the header holds, or -1. The string up to the NUL has
// to match as a whole, so text after the newline makes it unknown.
int tle_match_header(const uint8_t* header, size_t size) {
  // Without a NUL inside the buffer strcmp could read past its end.
  const void* end = std::memchr(header, 0, size);
  if (!end) return -1;
  const char* line = reinterpret_cast<const char*>(header);
  for (int i = 0; i < kTleVersions; ++i)
    if (std::strcmp(line, tle_version_lines[i]) == 0) return i;
  return -1;
}

namespace {

using rendering::target_state;

// Thrown with the reason; the section is known to the walker.
struct refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The file ends before what a count or a section says follows.
struct ends_early : refused {
  using refused::refused;
};

constexpr size_t kObjectSize = 232;
constexpr size_t kCameraSize = 576;
// object_at takes tags from -1 to the count less one, so a full table of 32767 attributes has
// 32766 as its highest tag.
constexpr int kMaxTags = 32767;
// Beyond this a float of the title is no length, angle or colour the
// drawing and the renderer turn into pixels and integers without overflow.
constexpr double kFloatLimit = 1e6;
// Sizes in pixels: the image bounds hold 16 bits.
constexpr int32_t kMaxPixels = 32767;
// The file format codes of the image tools, the old ones' mapping included.
constexpr int32_t kMaxFormatCode = 9;

// Writes a value for a refusal. Whole numbers are printed in full, so 2147483647 does not turn
// into 2.14748365e+09; others get nine significant digits, enough to tell two floats apart.
std::string number(double v) {
  char s[64];
  // A NaN differs from itself and an infinity fails the bound, so both fall through to %.9g.
  if (v == std::trunc(v) && std::fabs(v) < 1e15) std::snprintf(s, sizeof s, "%.0f", v);
  else std::snprintf(s, sizeof s, "%.9g", v);
  return s;
}

// A field outside its range: the field and the value, as the refusal says.
[[noreturn]] void out_of_range(const char* field, double v, const std::string& range) {
  throw refused(std::string(field) + " " + number(v) + " outside " + range);
}
// Both bounds are allowed values. The value is given back so that a check can be wrapped around
// the read it guards.
int32_t within(int32_t v, int32_t lo, int32_t hi, const char* field) {
  if (v < lo || v > hi) out_of_range(field, v, std::to_string(lo) + " .. " + std::to_string(hi));
  return v;
}
// A switch: written as the program holds true (1 or 255), or 0.
int32_t switch_of(int32_t v, const char* field) {
  // The value is returned as stored, so a 255 stays 255: a switch has to be tested against 0, not
  // compared with 1.
  if (v != 0 && v != 1 && v != 255) out_of_range(field, v, "0, 1 and 255");
  return v;
}
// A cell of the time line.
int32_t cell_of(int32_t v, const char* field) { return within(v, 0, INT32_MAX, field); }
// A size of 0 passes; 32768 is the first value refused.
int32_t pixels_of(int32_t v, const char* field) { return within(v, 0, kMaxPixels, field); }

// Byte offsets of a surface's parts from where the surface begins, one set per layout. Some fields
// have no entry and are reached from a neighbour: three doubles are read at a part's transp
// offset, and the outline's thickness and the shadow's offset lie 24 bytes after it.
struct surface_layout {
  size_t size, colour;
  size_t fill, fill_refl, fill_transp, fill_key;
  size_t outline, outline_refl, outline_transp, bevel, bevel_angles, outline_key;
  size_t shadow, shadow_refl, shadow_transp, soft, shadow_key;
};
// Works as the mark of a missing field because offset 0 is taken in each layout by the surface's
// first word.
constexpr size_t kAbsent = 0;
constexpr surface_layout kSurface23 = {7504, 2376, 8,    2384, 2456, 2480, 2488, 4864, 4936,
                                       4968, 4976, 4992, 5000, 7376, 7448, 7496, 7498};
// 16 bytes shorter than the layout above. Without the fill's key alpha the outline starts 8 bytes
// earlier (2480, not 2488), and without the outline's the shadow starts 16 earlier (4984, not
// 5000). The shadow's own key alpha shares the last 8 bytes with the soft-shadow switch, so its
// absence moves nothing.
constexpr surface_layout kSurface15 = {7488, 2376, 8,    2384, 2456, kAbsent, 2480, 4856, 4928,
                                       4960, 4968, kAbsent, 4984, 7360, 7432, 7480, kAbsent};
// Colours of 576 bytes instead of 2376 save 3 x 1800 = 5400 bytes, and the missing soft-shadow
// switch saves 8 more: 7488 - 5408 = 2080.
constexpr surface_layout kSurface13 = {2080, 576,  8,       584,  656,  kAbsent, 680,  1256, 1328,
                                       1360, 1368, kAbsent, 1384, 1960, 2032, kAbsent, kAbsent};
// The two bevel angles are missing as well, 16 bytes, so the shadow starts at 1368 rather than
// 1384 and the size is 2064.
constexpr surface_layout kSurface10 = {2064,    576,     8,    584,  656,  kAbsent, 680,     1256,   1328,
                                       1360,    kAbsent, kAbsent, 1368, 1944, 2016, kAbsent, kAbsent};

// Needs the tle_version values to rise with the version. 2.0.1 and 2.3 share a layout, and so do
// 1.0 and 1.02, which fall through to the last line.
const surface_layout& surface_of(tle_version v) {
  if (v >= kTle201) return kSurface23;
  if (v == kTle15) return kSurface15;
  if (v == kTle13) return kSurface13;
  return kSurface10;
}

// True for 1.0, 1.02 and 1.3. The readers then expect the shorter colour, block, motion key,
// master key, target and moves records, and fill in the fields those lack.
bool old_layout(tle_version v) { return v <= kTle13; }

// Reads records out of the body; each check failure throws.
struct walker {
  // The position in the body. Taking a record or a count advances it, so between reads it stands
  // at the next unread byte.
  tle_in in;
  tle_version version;
  // The title being filled; it belongs to the caller.
  tle_title* t;
  // Set by read_attributes and used by object_at as the upper bound of a tag, so the attributes
  // have to be read before the objects.
  int32_t attributes = 0;
  // Gathered by read_letter, because the table these indices point into comes later in the file;
  // read_external checks them against it.
  std::vector<int32_t> external_indices;
  // Reads of the section so far: the first stands where the section before
  // ended, so a refusal there may as well be that section's count.
  int reads = 0;

  // A record's bytes, or a refusal.
  tle_in take(size_t n, const char* what) {
    // Raised before the check, so a section that fails on its first read leaves 1 here, which is
    // what parse_body looks for.
    ++reads;
    if (!in.has(n)) throw ends_early(std::string("the file ends inside ") + what);
    // A window onto the body's own bytes with positions of its own from 0. Nothing is copied, so
    // the body has to outlive the record.
    tle_in r{in.data + in.at, n, 0, true, what};
    in.at += n;
    return r;
  }
  // Reads a count and refuses it at once when that many elements of least_each bytes cannot fit in
  // what is left, before a loop starts storing them. Pass the smallest size an element can take:
  // elements with lists of their own check those again. A least_each of 0 skips the test.
  int32_t count(size_t least_each, const char* what) {
    ++reads;
    if (!in.has(4)) throw ends_early(std::string("the file ends before ") + what);
    // The offset is noted before the value is judged, so tle_parse can also try a negative count
    // one off.
    t->counts.push_back(in.at);
    const int32_t n = in.i32();
    if (n < 0) throw refused(std::string("a negative count of ") + what);
    // The product is formed in 64 bits: 2147483647 elements of 7768 bytes would overflow 32.
    if (least_each && static_cast<uint64_t>(n) * least_each > in.left())
      throw ends_early(std::string("more ") + what + " than the file holds");
    return n;
  }
  // For a lone word that is no count: its offset is not noted, so tle_parse does not vary it.
  int32_t i32(const char* what) {
    ++reads;
    if (!in.has(4)) throw ends_early(std::string("the file ends before ") + what);
    return in.i32();
  }
};

// Reads the double at the offset as a float and refuses what would not survive the conversion:
// NaN, infinity, too large, or so small that it would become zero. Two integers 0 and 5 read as
// one double give about 2.5e-323, which is refused as a sign that the record does not begin here.
// A true zero passes.
float narrow(tle_in& r, size_t at) {
  r.at = at;
  const double v = r.f64();
  // Below the least float, a double is no float's: two integers read as one
  // where the record does not begin.
  if (!fits_float(v) || (v != 0 && std::fabs(v) < static_cast<double>(FLT_TRUE_MIN) / 2))
    throw refused(std::string("a number no float can hold in ") + r.what);
  // Compared as a double, before the narrowing; 1000000 itself passes.
  if (std::fabs(v) > kFloatLimit) throw refused("a number beyond " + number(kFloatLimit) + " in " + r.what);
  return static_cast<float>(v);
}
float narrow_within(tle_in& r, size_t at, float lo, float hi, const char* field) {
  // narrow has already refused a NaN, which would slip through both comparisons below.
  const float v = narrow(r, at);
  if (v < lo || v > hi) out_of_range(field, v, number(lo) + " .. " + number(hi));
  return v;
}
// Doubles in the file, floats in memory: the source steps by 8 bytes, so 16 values cover 128 bytes
// of the record.
void narrow_n(tle_in& r, size_t at, float* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = narrow(r, at + 8 * static_cast<size_t>(i));
}
// Sets the position outright, so fields can be read in whatever order the code needs. The offset
// has to lie inside the record: past its end tle_in yields 0 and raises no refusal.
int32_t i32_at(tle_in& r, size_t at) {
  r.at = at;
  return r.i32();
}
// Sign-extends by way of int16_t, so the bytes FF FF give -1.
int16_t i16_at(tle_in& r, size_t at) {
  r.at = at;
  return r.i16();
}
// A float32 field: a number, within its range.
float f32_at(tle_in& r, size_t at, const char* field, double lo = -kFloatLimit, double hi = kFloatLimit) {
  r.at = at;
  const float v = r.f32();
  // Has to come before the range test, since a NaN is neither below lo nor above hi.
  if (!std::isfinite(v)) throw refused(std::string(field) + " that is no number");
  if (v < lo || v > hi) out_of_range(field, v, number(lo) + " .. " + number(hi));
  return v;
}
// Three doubles, 24 bytes, which is why neighbouring vectors in a record lie 24 apart.
vector vec_at(tle_in& r, size_t at) {
  float v[3];
  narrow_n(r, at, v, 3);
  return {v[0], v[1], v[2]};
}
// A terminated string of the field into out (of out_size bytes).
void text_at(tle_in& r, size_t at, size_t field, char* out, size_t out_size) {
  // Points into the body without asking the record for its size, so the caller has to have taken a
  // record that covers at + field.
  const char* p = reinterpret_cast<const char*>(r.data + at);
  const size_t n = strnlen(p, field);
  // No NUL in the whole field. A 256-byte field holds at most 255 characters.
  if (n == field) throw refused("a name without its terminating NUL");
  // Refused rather than cut, so that a path does not load as a shorter, different one.
  if (n >= out_size) throw refused("a name longer than its place in memory");
  std::memcpy(out, p, n);
  out[n] = 0;
}

// A camera's window width and height: its view divides by them. (A key's
// window is clamped where it is used.)
void window_size(const float* window, const char* what) {
  // Places 3 and 4 of the six window floats. The negated test makes a NaN fail as well.
  for (int i : {3, 4})
    if (!(window[i] > 0)) throw refused(std::string(what) + (i == 3 ? "'s width " : "'s height ") + number(window[i]) + " not above 0");
}

// Decodes a 232-byte object record. Its tag is the index of an attribute read earlier, or -1.
tle_object object_at(walker& w, tle_in& r) {
  tle_object o = {};
  o.position = vec_at(r, 0);
  o.scale = vec_at(r, 24);
  o.forward = vec_at(r, 48);
  o.up = vec_at(r, 72);
  narrow_n(r, 96, o.local, 16);
  o.tag = i32_at(r, 224);
  if (o.tag < -1 || o.tag >= w.attributes)
    throw refused(std::string("an attribute tag outside the attributes in ") + r.what);
  return o;
}
// Shared by the main camera, the blocks, the lines and the letters, which begin with such a
// record; what only names the owner in a refusal.
tle_object read_object(walker& w, const char* what) {
  tle_in r = w.take(kObjectSize, what);
  return object_at(w, r);
}

// The new code for an old one, by position: 0 to 2 stay, 3 becomes 0, and 4 to 8 move up by one to
// 5 to 9.
const int32_t kOldFormats[] = {0, 1, 2, 0, 5, 6, 7, 8, 9};
int32_t map_old_format(int32_t code) {
  // A code outside the table comes back unchanged, so that a range check after the mapping still
  // sees it: -1 stays -1.
  return code >= 0 && code < static_cast<int32_t>(std::size(kOldFormats)) ? kOldFormats[code] : code;
}
// Expects a code that has been through map_old_format. Codes without a case give an empty suffix,
// which leaves a name as it is.
const char* format_suffix(int32_t code) {
  switch (code) {
    case 0: return ".sgi";
    case 1: return ".tga";
    case 2: return ".rla";
    case 3: return ".omf";
    case 5: return ".tif";
    case 7: return ".pic";
    case 8: return ".yuv";
    default: return "";
  }
}

void put(char* field, size_t size, const std::string& s) {
  // The test is >= because size() leaves out the terminating NUL, which the copy takes along.
  if (s.size() >= size) throw refused("a converted name longer than its place in memory");
  std::memcpy(field, s.c_str(), s.size() + 1);
}

// Decodes the colour record at the offset. The image fields are read and checked only for an image
// colour; for the other modes they stay as init_image_state left them, and what the file holds
// there is ignored. The map extent is set in both cases.
surface_color colour_at(walker& w, tle_in& r, size_t at) {
  surface_color c = {};
  c.mode = i32_at(r, at);
  if (c.mode < kSurfaceConstant || c.mode > kSurfaceOff) throw refused("an unknown colour mode");
  // Four doubles from 8 and twelve from 40 make up the record's 16 colour values, which end at 136
  // where the image fields begin.
  narrow_n(r, at + 8, c.constant, 4);
  narrow_n(r, at + 40, c.corners, 12);
  init_image_state(&c.image_source);
  if (c.mode != kSurfaceImage) {
    // An old record is 576 bytes long and has no extent; offset 2368 would lie in whatever follows
    // it.
    if (old_layout(w.version)) c.map_extent = kMapEachLetter;
    else c.map_extent = i32_at(r, at + 2368);
    if (c.map_extent < kMapEachLetter || c.map_extent > kMapWipeLetters) throw refused("an unknown map extent");
    return c;
  }
  image_state& s = c.image_source;
  s.machine = i32_at(r, at + 136);
  s.format = i32_at(r, at + 140);
  s.start = i32_at(r, at + 148);
  s.length = i32_at(r, at + 152);
  if (old_layout(w.version)) {
    // Has to happen before the machine picks a script slot below, so that the script lands in slot
    // 0.
    if (s.machine == 1) {
      w.t->messages.emplace_back("Video Framer no longer supported,\ntexture or background changed to DISK.");
      s.machine = 0;
    }
    // Tested on the old code, because the mapping that follows turns 3 into 0, the code with the
    // .sgi suffix.
    if (s.format == 3)
      w.t->messages.emplace_back("TDI images no longer supported,\ntexture or background will be in SGI format.");
    s.format = map_old_format(s.format);
  }
  // The machine indexes scripts a few lines on, so it has to be 0 or 1 by here.
  if (s.machine < 0 || s.machine > 1) throw refused("an unknown image machine");
  within(s.format, 0, kMaxFormatCode, "an image format code");
  cell_of(s.start, "an image's first frame");
  cell_of(s.length, "an image's length in frames");
  // The file keeps one script. It goes to the slot of its machine, and the other slot keeps what
  // init_image_state gave it.
  text_at(r, at + 156, 128, s.scripts[s.machine], sizeof s.scripts[0]);
  if (old_layout(w.version)) {
    // An old record holds one path where later ones have a directory and a name pattern, so it is
    // split at the last slash: "pics/sky.sgi" gives "pics" and "sky.sgi", and a bare "sky.sgi"
    // gives "./" and "sky.sgi".
    char whole[256];
    text_at(r, at + 284, 256, whole, sizeof whole);
    const std::string path = whole;
    const size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "./" : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Three leading digits are taken for a frame number and become a printf conversion:
    // "012sky.sgi" turns into "%0.3d_sky.sgi". A name of three characters or fewer is left alone,
    // and the short-circuit on its length keeps the digit tests within the string.
    if (name.size() > 3 && std::isdigit(static_cast<unsigned char>(name[0])) &&
        std::isdigit(static_cast<unsigned char>(name[1])) && std::isdigit(static_cast<unsigned char>(name[2])))
      name = "%0.3d_" + name.substr(3);
    put(s.path, sizeof s.path, dir);
    put(s.pattern, sizeof s.pattern, name);
    text_at(r, at + 540, 32, s.host, sizeof s.host);
    s.recorder_kind = 0;
    c.map_extent = kMapEachLetter;
  } else {
    text_at(r, at + 284, 1024, s.path, sizeof s.path);
    text_at(r, at + 1308, 1024, s.pattern, sizeof s.pattern);
    text_at(r, at + 2332, 32, s.host, sizeof s.host);
    s.recorder_kind = within(i32_at(r, at + 2364), 0, 3, "an image's recorder kind");
    c.map_extent = i32_at(r, at + 2368);
    if (c.map_extent < kMapEachLetter || c.map_extent > kMapWipeLetters) throw refused("an unknown map extent");
  }
  return c;
}

// Nine consecutive doubles, 72 bytes, the same in the layouts of each version.
void reflectance_at(tle_in& r, size_t at, reflectance* out) { narrow_n(r, at, out->values, 9); }

// Decodes a surface of the version's layout that starts at the offset: 264 inside an attribute, 16
// inside a style key. Fill, outline and shadow follow one plan of colour, reflectance and
// transparency, with extras of their own. Fields the version lacks keep what s = {} gives them,
// except for the bevel angles. Reading the colours can also add messages to the title.
surface surface_at(walker& w, tle_in& r, size_t at) {
  const surface_layout& l = surface_of(w.version);
  surface s = {};
  s.head1 = i16_at(r, at);
  s.head2 = i16_at(r, at + 2);
  s.fill.color = colour_at(w, r, at + l.fill);
  reflectance_at(r, at + l.fill_refl, &s.fill.reflectance);
  narrow_n(r, at + l.fill_transp, s.fill.transparency, 3);
  // Layouts before 2.0.1 have kAbsent here, which is 0, so the read is skipped and does not pick
  // up the surface's first word.
  if (l.fill_key) s.fill.key_alpha = i16_at(r, at + l.fill_key);
  s.outline.color = colour_at(w, r, at + l.outline);
  reflectance_at(r, at + l.outline_refl, &s.outline.reflectance);
  narrow_n(r, at + l.outline_transp, s.outline.transparency, 3);
  // Lies past the three doubles just read: 4936 + 24 = 4960 in the newest layout.
  s.outline.thickness = narrow(r, at + l.outline_transp + 24);
  s.outline.bevel = static_cast<int16_t>(switch_of(i16_at(r, at + l.bevel), "a bevel switch"));
  if (l.bevel_angles) {
    s.outline.bevel_angle1 = narrow(r, at + l.bevel_angles);
    s.outline.bevel_angle2 = narrow(r, at + l.bevel_angles + 8);
  } else {
    // A quarter of pi, 45 degrees, for 1.0 and 1.02, whose surfaces store no angles.
    s.outline.bevel_angle1 = s.outline.bevel_angle2 = 0.7853982f;
  }
  if (l.outline_key) s.outline.key_alpha = i16_at(r, at + l.outline_key);
  s.dropshadow.color = colour_at(w, r, at + l.shadow);
  reflectance_at(r, at + l.shadow_refl, &s.dropshadow.reflectance);
  narrow_n(r, at + l.shadow_transp, s.dropshadow.transparency, 3);
  // 7448 + 24 = 7472 in the newest layout; the three doubles end at 7496, where the soft-shadow
  // switch sits.
  narrow_n(r, at + l.shadow_transp + 24, s.dropshadow.offset, 3);
  if (l.soft) s.dropshadow.soft_shadow_on = static_cast<int16_t>(switch_of(i16_at(r, at + l.soft), "a soft-shadow switch"));
  if (l.shadow_key) s.dropshadow.key_alpha = i16_at(r, at + l.shadow_key);
  return s;
}

// Reads the attribute table, which comes first because the tags of the objects behind it are
// checked against its count. An attribute is a point size, a 256-byte font name and a surface: 8 +
// 256 = 264 bytes precede the surface, and a 2.3 attribute takes 264 + 7504 = 7768.
void read_attributes(walker& w) {
  const size_t size = 264 + surface_of(w.version).size;
  const int32_t n = w.count(size, "attributes");
  if (n > kMaxTags) throw refused("more attributes than tags can name");
  // Stored before the first object is read; left at 0 it would make object_at refuse tags other
  // than -1.
  w.attributes = n;
  for (int32_t i = 0; i < n; ++i) {
    tle_in r = w.take(size, "an attribute");
    tle_attribute a = {};
    a.point_size = narrow(r, 0);
    // narrow lets zero and negative numbers through, so such sizes are caught here.
    if (!(a.point_size > 0)) throw refused("a point size " + number(a.point_size) + " not above 0");
    text_at(r, 8, 256, a.font, sizeof a.font);
    a.s = surface_at(w, r, 264);
    w.t->attributes.push_back(a);
  }
}

// Decodes a style key: three switches, padding up to 16, a surface, and the cell behind it. The
// cell therefore lies at 16 + 7504 = 7520 from 2.0.1 on and at 16 + 7488 = 7504 in 1.5.
tle_style_key style_key_at(walker& w, tle_in& r) {
  tle_style_key k = {};
  for (int i = 0; i < 3; ++i) k.unset[i] = switch_of(i32_at(r, static_cast<size_t>(4 * i)), "a style key's part switch");
  k.s = surface_at(w, r, 16);
  k.time = cell_of(i32_at(r, 16 + surface_of(w.version).size), "a style key's cell");
  return k;
}
// 16 bytes before the surface, the surface, and 8 for the cell with its padding: 16 + 7504 + 8 =
// 7528, or 7512 with the 1.5 surface. The old layouts have no style keys, so the size given for
// them multiplies a count of 0.
size_t style_key_size(tle_version v) { return v >= kTle201 ? 7528 : 7512; }

// Forward z 1, up z 0, both normalised; a zero up stands for the usual one.
void normalise_orientation(vector* forward, vector* up) {
  // With z at 1 the length is at least 1, so the division cannot be by zero. A forward of (1, 0,
  // z) becomes about (0.707, 0, 0.707), whatever z was.
  forward->z = 1;
  const float f = std::sqrt(forward->x * forward->x + forward->y * forward->y + 1);
  *forward = {forward->x / f, forward->y / f, forward->z / f};
  up->z = 0;
  // An up of (3, 4, z) becomes (0.6, 0.8, 0); a length of 0 leads to (0, 1, 0) instead of a
  // division by zero.
  const float u = std::sqrt(up->x * up->x + up->y * up->y);
  *up = u > 0 && std::isfinite(u) ? vector{up->x / u, up->y / u, 0} : vector{0, 1, 0};
}

// Reads one transform of a motion key: position, forward, up, angle, scale and origin, together 16
// doubles or 128 bytes. That is why the key's second transform, the one for the path, starts at 40
// + 128 = 168.
void state_at(tle_in& r, size_t at, transform_state* s, vector* origin) {
  s->position = vec_at(r, at);
  s->forward = vec_at(r, at + 24);
  s->up = vec_at(r, at + 48);
  s->angle = narrow(r, at + 72);
  s->scale = vec_at(r, at + 80);
  *origin = vec_at(r, at + 104);
}

// Takes the next motion key and brings either layout into the same form. The state goes through
// normalise_orientation in both, so its forward and up look alike whichever version wrote them.
// That the cells rise is checked by read_blocks, which sees the key before.
object_keyframe motion_key(walker& w) {
  object_keyframe k = {};
  if (old_layout(w.version)) {
    tle_in r = w.take(152, "a motion key");
    k.spare1 = i32_at(r, 0);
    k.time = cell_of(i32_at(r, 4), "a motion key's cell");
    k.spare2 = i32_at(r, 8);
    k.start_rate = narrow(r, 16);
    k.end_rate = narrow(r, 24);
    // An old key stores no speed, so it is marked automatic, with a value just above zero beside
    // it.
    k.auto_speed = 1;
    k.speed = 1e-10f;
    k.state.position = vec_at(r, 32);
    k.state.forward = vec_at(r, 56);
    k.state.up = vec_at(r, 80);
    k.state.scale = vec_at(r, 104);
    k.local_origin = vec_at(r, 128);
    normalise_orientation(&k.state.forward, &k.state.up);
    // The old key stores no angle either. It is the turn of the up vector from +y: up (0, 1) gives
    // 0 and up (-1, 0) gives pi/2. Taken after the normalising, so that a zero up already counts
    // as (0, 1).
    k.state.angle = std::atan2(-k.state.up.x, k.state.up.y);
    k.auto_start_tangent = k.auto_end_tangent = 1;
    return k;
  }
  tle_in r = w.take(352, "a motion key");
  k.spare1 = i32_at(r, 0);
  k.time = cell_of(i32_at(r, 4), "a motion key's cell");
  k.spare2 = i32_at(r, 8);
  k.start_rate = narrow(r, 16);
  k.end_rate = narrow(r, 24);
  // A four-byte float among the doubles. The default range of f32_at applies, so a negative speed
  // down to -1e6 is accepted.
  k.speed = f32_at(r, 32, "a motion key's speed");
  k.auto_speed = switch_of(i32_at(r, 36), "a motion key's auto-speed switch");
  state_at(r, 40, &k.state, &k.local_origin);
  state_at(r, 168, &k.path_state, &k.path_origin);
  k.start_tangent = vec_at(r, 296);
  k.end_tangent = vec_at(r, 320);
  k.auto_start_tangent = switch_of(i32_at(r, 344), "a motion key's automatic-tangent switch");
  k.auto_end_tangent = switch_of(i32_at(r, 348), "a motion key's automatic-tangent switch");
  normalise_orientation(&k.state.forward, &k.state.up);
  normalise_orientation(&k.path_state.forward, &k.path_state.up);
  return k;
}

// Reads a letter: an object record of 232 bytes and a letter record of 168, together the 400 that
// read_line uses in its size check.
tle_letter read_letter(walker& w) {
  tle_letter l = {};
  l.o = read_object(w, "a letter");
  tle_in r = w.take(168, "a letter");
  l.code = within(i32_at(r, 0), 0, 255, "a character code");
  l.external = i32_at(r, 4);
  for (int part = 0; part < 3; ++part) {
    // The fill, outline and shadow rectangles start at 8, 56 and 104, six doubles each.
    const size_t at = 8 + 48 * static_cast<size_t>(part);
    double d[6];
    for (int i = 0; i < 6; ++i) {
      // Read raw, without narrow's checks, because a rectangle may turn out to be the empty one,
      // whose values are not kept. Those that are kept go through narrow_n below.
      r.at = at + 8 * static_cast<size_t>(i);
      d[i] = r.f64();
    }
    // Zeros in the first two places and ones in the fourth and fifth mark a part without a
    // rectangle; the third and sixth do not count. The comparison is exact: 0, 0, 0, 1, 1, 0 is
    // dropped, while 0, 0, 0, 1, 1.5, 0 is kept.
    l.has_rect[part] = !(d[0] == 0 && d[1] == 0 && d[3] == 1 && d[4] == 1);
    if (l.has_rect[part]) narrow_n(r, at, l.rect[part], 6);
  }
  l.advance_scale = narrow(r, 152);
  l.vertical_offset = narrow(r, 160);
  // The old versions have no section of external characters, so whatever the word holds there is
  // replaced by -1. In later ones -1 passes as no index, and indices from 0 up are remembered
  // until the table has been read.
  if (old_layout(w.version)) l.external = -1;
  else if (l.external < -1) throw refused("an external character index below -1");
  else if (l.external >= 0) w.external_indices.push_back(l.external);
  return l;
}

// Reads a line: its object, a 16-byte line record, and then its letters one after the other.
tle_line read_line(walker& w) {
  tle_line line = {};
  line.o = read_object(w, "a line");
  tle_in r = w.take(16, "a line");
  line.left_offset = narrow(r, 0);
  // The line record is already behind the position, so its count at offset 8 lies 16 - 8 = 8 bytes
  // back. Noted by hand because count() reads from the body, not from within a record.
  w.t->counts.push_back(w.in.at - 8);
  const int32_t n = i32_at(r, 8);
  if (n < 0) throw refused("a negative letter count");
  if (n > 32767) throw refused("more letters in a line than a line holds");
  // 400 is the fixed size of a letter, so this test settles before the loop that the letters are
  // there.
  if (static_cast<uint64_t>(n) * 400 > w.in.left()) throw ends_early("more letters than the file holds");
  for (int32_t i = 0; i < n; ++i) line.letters.push_back(read_letter(w));
  return line;
}

// Reads the text blocks, each an object and a block record followed by lines, motion keys and
// style keys in that order. The three counts sit inside the block record, so they are noted by
// offset and checked together before the loops run.
void read_blocks(walker& w) {
  const bool old = old_layout(w.version);
  // The least a block can take, without lines or keys: 232 + 336 = 568 bytes, or 232 + 312 = 544
  // in the old layout.
  const int32_t n = w.count(kObjectSize + (old ? 312 : 336), "text blocks");
  for (int32_t i = 0; i < n; ++i) {
    tle_block b = {};
    b.o = read_object(w, "a block");
    tle_in r = w.take(old ? 312 : 336, "a block");
    b.justification = within(i32_at(r, 256), 0, 2, "a justification");
    b.left_margin = narrow(r, 264);
    b.right_margin = narrow(r, 272);
    b.origin = vec_at(r, 280);
    const int32_t lines = i32_at(r, 304), motion = i32_at(r, 308);
    // Where the block record began: take() has already moved the position past it.
    const size_t record = w.in.at - (old ? 312 : 336);
    // Noted before the lines of the block add theirs, which keeps counts in file order; tle_parse
    // walks it backwards to try the nearest first.
    w.t->counts.insert(w.t->counts.end(), {record + 304, record + 308});
    if (!old) w.t->counts.push_back(record + 324);
    int32_t styles = 0;
    if (old) {
      // An old block has no path fields. Its path counts as open, and the others keep what b = {}
      // gives them.
      b.path_open = 1;
    } else {
      b.path_on = switch_of(i32_at(r, 312), "a motion path switch");
      b.orientation_mode = within(i32_at(r, 316), 0, 15, "a motion path orientation mode");
      b.path_open = within(i32_at(r, 320), 0, 1, "a motion path's open switch");
      styles = i32_at(r, 324);
      b.surface_mode = within(i32_at(r, 328), -1, 2, "a block's surface mode");
    }
    if (lines < 0 || motion < 0 || styles < 0) throw refused("a negative count in a block");
    // Reckons with the smallest line, 232 + 16 = 248 bytes without letters; read_line checks the
    // letters itself. The sum cannot wrap in 64 bits, with three counts below 2^31 and element
    // sizes of at most 7528.
    if ((static_cast<uint64_t>(lines) * (kObjectSize + 16) + static_cast<uint64_t>(motion) * (old ? 152 : 352) +
         static_cast<uint64_t>(styles) * style_key_size(w.version)) > w.in.left())
      throw ends_early("a block with more than the file holds");
    for (int32_t k = 0; k < lines; ++k) b.lines.push_back(read_line(w));
    for (int32_t k = 0; k < motion; ++k) {
      b.motion.push_back(motion_key(w));
      // The cells have to rise strictly: two keys on one cell are refused too.
      if (k > 0 && b.motion[k].time <= b.motion[k - 1].time) throw refused("motion keys out of cell order");
    }
    for (int32_t k = 0; k < styles; ++k) {
      tle_in s = w.take(style_key_size(w.version), "a style key");
      b.styles.push_back(style_key_at(w, s));
      // The same rule as for the motion keys, but the two lists are independent: a style key may
      // share its cell with a motion key.
      if (k > 0 && b.styles[k].time <= b.styles[k - 1].time) throw refused("style keys out of cell order");
    }
    // Moved rather than copied, since a block carries its lines and letters; b is not used after
    // this.
    w.t->blocks.push_back(std::move(b));
  }
}

// Reads the 24-byte animation record and the master keys behind it. The number of keys sits inside
// the record, so it is noted and checked here by hand, in the way count() does it.
void read_time_line(walker& w) {
  tle_in a = w.take(24, "the animation record");
  w.t->current_cell = cell_of(i32_at(a, 4), "the current cell");
  // 24 bytes were taken and the count lies at offset 8, so it is 16 back.
  w.t->counts.push_back(w.in.at - 16);
  const int32_t n = i32_at(a, 8);
  for (int i = 0; i < 3; ++i) w.t->words[i] = i32_at(a, 12 + 4 * static_cast<size_t>(i));
  // The 8 bytes more hold the speed at 208 and its switch at 212.
  const size_t size = old_layout(w.version) ? 208 : 216;
  if (n < 0) throw refused("a negative count of master keys");
  if (static_cast<uint64_t>(n) * size > w.in.left()) throw ends_early("more master keys than the file holds");
  // Not used, but a count that disagrees with it is a count gone wrong.
  within(i32_at(a, 0), -1, n, "the current master key's index");
  for (int32_t i = 0; i < n; ++i) {
    tle_in r = w.take(size, "a master key");
    keyframing::master_keyframe k = {};
    // Indices of keys count from 1, so a 0 is refused, although the record's current index above
    // may be 0 or -1.
    k.index = within(i32_at(r, 0), 1, n, "a master key's index");
    k.cell = cell_of(i32_at(r, 4), "a master key's cell");
    // Compared with the last key stored, so the cells have to rise strictly here as well.
    if (i > 0 && k.cell <= w.t->masters.back().cell) throw refused("master keys out of cell order");
    k.duration = cell_of(i32_at(r, 8), "a master key's duration");
    k.position = vec_at(r, 16);
    k.second_vector = vec_at(r, 40);
    narrow_n(r, 64, k.window, 6);
    narrow_n(r, 112, k.second_window, 6);
    // The orientation is not taken from the record: its third value is set to 1 and the rest stay
    // as k = {} left them.
    k.orientation[2] = 1;
    if (old_layout(w.version)) {
      // As with the old motion keys: automatic speed, with a value just above zero.
      k.speed = 1e-10f;
      k.auto_speed = 1;
    } else {
      k.speed = f32_at(r, 208, "a master key's speed");
      k.auto_speed = switch_of(i32_at(r, 212), "a master key's auto-speed switch");
    }
    w.t->masters.push_back(k);
  }
}

// Reads the background's colour and, from 2.0.1 on, its surface mode and style keys.
void read_background(walker& w) {
  // A bare colour record, so the size is that of a colour and not of a whole surface.
  const size_t size = old_layout(w.version) ? 576 : 2376;
  tle_in r = w.take(size, "the background colour");
  w.t->background = colour_at(w, r, 0);
  // Leaves background_keys unset, which tells such a title from a later one whose key list is
  // empty.
  if (w.version < kTle201) return;
  w.t->background_keys = true;
  w.t->background_mode = within(w.i32("the background's surface mode"), -1, 2, "the background's surface mode");
  const int32_t n = w.count(style_key_size(w.version), "background keys");
  for (int32_t i = 0; i < n; ++i) {
    tle_in k = w.take(style_key_size(w.version), "a background key");
    // The key record is the one the blocks use, surface included, so style_key_at serves for both.
    w.t->background_styles.push_back(style_key_at(w, k));
    if (i > 0 && w.t->background_styles[i].time <= w.t->background_styles[i - 1].time)
      throw refused("background keys out of cell order");
  }
}

// Reads a camera record of 576 bytes. The position is passed in because the record has none:
// read_camera takes it from an object record, read_moves from three doubles ahead of the record.
tle_camera camera_record(walker& w, vector position) {
  tle_in r = w.take(kCameraSize, "a camera record");
  tle_camera c = {};
  c.position = position;
  c.focal_length = narrow(r, 0);
  narrow_n(r, 8, c.window, 6);
  window_size(c.window, "the camera window");
  // The file has 32 bits for the type and the title 16, so the range is checked before the cast,
  // which would otherwise turn 65536 into 0.
  c.type = static_cast<int16_t>(within(i32_at(r, 56), INT16_MIN, INT16_MAX, "a camera type"));
  // Four matrices of 16 doubles, 128 bytes each, at 64, 192, 320 and 448, which fills the record
  // up to 576.
  for (int m = 0; m < 4; ++m) narrow_n(r, 64 + 128 * static_cast<size_t>(m), c.matrices[m], 16);
  return c;
}

// Reads the camera's object, of which the position alone is kept, then its camera record and, from
// 1.5 on, its keys.
void read_camera(walker& w) {
  const tle_object o = read_object(w, "the camera");
  w.t->camera = camera_record(w, o.position);
  if (old_layout(w.version)) return;
  // 232 is a camera key's own size here, not kObjectSize, though the numbers agree.
  const int32_t n = w.count(232, "camera keys");
  for (int32_t i = 0; i < n; ++i) {
    tle_in r = w.take(232, "a camera key");
    camera_keyframe k = {};
    k.reserved0 = i32_at(r, 0);
    k.frame = cell_of(i32_at(r, 4), "a camera key's cell");
    if (i > 0 && k.frame <= w.t->camera_keys.back().frame) throw refused("camera keys out of cell order");
    k.reserved1 = i32_at(r, 8);
    k.position_ease_start = narrow(r, 16);
    k.position_ease_end = narrow(r, 24);
    k.position = vec_at(r, 32);
    k.window_ease_start = narrow(r, 160);
    k.window_ease_end = narrow(r, 168);
    // Six doubles from 176 up to 224, where the four-byte speed follows.
    narrow_n(r, 176, k.window, 6);
    k.speed = f32_at(r, 224, "a camera key's speed");
    k.auto_speed = switch_of(i32_at(r, 228), "a camera key's auto-speed switch");
    w.t->camera_keys.push_back(k);
  }
}

// Gives an old title, which names no reel, one in the working directory: "/work" makes
// "/work/test.reel". When getcwd fails the directory is empty and the name becomes "/test.reel".
// snprintf cuts a name that is too long instead of refusing it.
void current_directory_reel(target_state* s) {
  std::string dir;
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer)) dir = buffer;
  if (dir.empty() || dir.back() != '/') dir += '/';
  dir += "test.reel";
  std::snprintf(s->reel_name, sizeof s->reel_name, "%s", dir.c_str());
}

// A kind the program has no target for is one the old programs kept as it
// stood and rendered nowhere: the window stands in, at the output size of
// the moment.
void repair_target_kind(walker& w, target_state& s) {
  // Built first, because the next statement overwrites the kind it reports.
  w.t->messages.emplace_back("The title's render target is of an unknown kind (" + std::to_string(s.kind) +
                             "); the window is the target instead.");
  s.kind = 0;
  // The size is not set here; the flag tells whoever uses the title that the kind was replaced.
  w.t->target_kind_repaired = true;
}

// Converts the 960-byte target of 1.02 and 1.3 into the current state. The window, recorder and
// framer fields are read whatever the kind; the image fields matter for kinds 1 and 3 alone, and
// both of these become kind 1.
void read_old_target(walker& w) {
  tle_in r = w.take(960, "the target");
  target_state& s = w.t->target;
  s.kind = i32_at(r, 0);
  s.field_rendering = static_cast<int16_t>(switch_of(i16_at(r, 4), "the field rendering switch"));
  s.matte_file = static_cast<int16_t>(switch_of(i16_at(r, 6), "the matte file switch"));
  s.window_width = pixels_of(i32_at(r, 8), "the window width");
  s.window_height = pixels_of(i32_at(r, 12), "the window height");
  s.window_origin[0] = i32_at(r, 16);
  s.window_origin[1] = i32_at(r, 20);
  text_at(r, 24, 128, s.window_script, sizeof s.window_script);
  s.recorder_offset = i32_at(r, 420);
  text_at(r, 424, 128, s.host, sizeof s.host);
  s.video_framer_offset = i32_at(r, 820);
  text_at(r, 824, 128, s.video_framer_script, sizeof s.video_framer_script);
  s.video_framer_width = pixels_of(i32_at(r, 952), "the video framer width");
  s.video_framer_height = pixels_of(i32_at(r, 956), "the video framer height");
  current_directory_reel(&s);
  // Done after the fields shared by the kinds are in: a kind of 7 loads as 0 with a message, and
  // its image fields are not looked at.
  if (s.kind < 0 || s.kind > 4) return repair_target_kind(w, s);
  if (s.kind == 4)
    w.t->messages.emplace_back("Video Framer no longer supported,\nchanging target to segment.");
  // From here on come image outputs alone: kind 1 for numbered images and kind 3 for a single one.
  if (s.kind != 1 && s.kind != 3) return;
  // Chooses between the record's two sets of fields: name at 552, size at 808 and format at 816
  // for a single image, against 152, 408 and 416 for numbered ones. It has to be kept before the
  // kind is overwritten.
  const bool single = s.kind == 3;
  s.kind = 1;
  s.disk.format_index = within(i32_at(r, 416), 0, 8, "the image format code");
  s.format_index = single ? within(i32_at(r, 816), 0, 8, "the image format code") : s.disk.format_index;
  // Large enough for the longer of the two name fields, 256 bytes with its NUL.
  char name[256];
  text_at(r, single ? 552 : 152, single ? 256 : 128, name, sizeof name);
  const int32_t width = pixels_of(i32_at(r, single ? 808 : 408), "the image width"),
                height = pixels_of(i32_at(r, single ? 812 : 412), "the image height");
  s.disk.naming.padding = single ? 5 : 2;
  // Tested before the mapping, which turns a 3 into 0.
  if (s.format_index == 3) w.t->messages.emplace_back("TDI images no longer supported, target will be in SGI format.");
  s.format_index = map_old_format(s.format_index);
  s.disk.width = s.disk.custom_width = width;
  s.disk.height = s.disk.custom_height = height;
  s.disk.same_as_input = 0;
  s.disk.start_number = 0;
  const std::string path = name;
  const size_t slash = path.rfind('/');
  std::string dir, file = slash == std::string::npos ? path : path.substr(slash + 1);
  // The slash itself goes to neither part: "out/sky" gives "out" and "sky". A name without one
  // belongs to the working directory.
  if (slash != std::string::npos) {
    dir = path.substr(0, slash);
  } else {
    char buffer[1024];
    if (getcwd(buffer, sizeof buffer)) dir = buffer;
  }
  put(s.disk.directory, sizeof s.disk.directory, dir);
  // Goes by the mapped code, so an old 4, now 5, adds ".tif". An empty name stays empty instead of
  // becoming a bare suffix.
  if (!file.empty()) file += format_suffix(s.format_index);
  // A literal '%' of the name must stay one in the pattern.
  std::string escaped;
  for (char c : file) escaped += c == '%' ? std::string("%%") : std::string(1, c);
  // With the name "out/50%" and format 1, file is "50%.tga" and escaped is "50%%.tga". The pattern
  // gets the escaped form and the suffix the plain one: a single image has "50%%.tga" and
  // "50%.tga", numbered ones "%0.3d_50%%.tga" and "_50%.tga".
  if (single) {
    put(s.disk.pattern, sizeof s.disk.pattern, escaped);
    put(s.disk.naming.suffix, sizeof s.disk.naming.suffix, file);
  } else {
    // The number's own conversion is put in front after the escaping, or its % would be doubled
    // too.
    put(s.disk.pattern, sizeof s.disk.pattern, "%0.3d_" + escaped);
    put(s.disk.naming.suffix, sizeof s.disk.naming.suffix, "_" + file);
  }
  // One script field in the record serves both kinds.
  text_at(r, 280, 128, s.disk.control_script, sizeof s.disk.control_script);
  s.disk.preset = 9;
  s.disk.naming_follows_format = 0;
  s.disk.naming.start_number = 0;
  s.disk.naming.prefix[0] = 0;
}

// Reads the target record, leaving the form of 1.02 and 1.3 to read_old_target. For the later
// versions one list of offsets serves both record sizes, because it is measured from the reel
// name.
void read_target(walker& w) {
  w.t->has_target = true;
  if (old_layout(w.version)) return read_old_target(w);
  const bool v15 = w.version == kTle15;
  tle_in r = w.take(v15 ? 4336 : 4352, "the target");
  // From 2.0.1 on a feedback double at 16 stands ahead of the name, which puts the fields behind
  // it 12 bytes further on: the window width is at 12 + 1024 = 1036 in 1.5 and at 24 + 1024 = 1048
  // later.
  const size_t o = v15 ? 12 : 24;  // where the reel name starts
  target_state& s = w.t->target;
  s.kind = i32_at(r, 0);
  s.field_rendering = static_cast<int16_t>(switch_of(i16_at(r, 4), "the field rendering switch"));
  s.matte_file = static_cast<int16_t>(switch_of(i16_at(r, 6), "the matte file switch"));
  s.make_reel = static_cast<int16_t>(switch_of(i16_at(r, 8), "the make reel switch"));
  s.full_size = static_cast<int16_t>(switch_of(i16_at(r, 10), "the full size switch"));
  // The 1.5 record has no such field, and offset 16 would fall inside its reel name.
  s.feedback = v15 ? 0 : narrow_within(r, 16, 0, 1, "the feedback");
  text_at(r, o, 1024, s.reel_name, sizeof s.reel_name);
  s.window_width = pixels_of(i32_at(r, o + 1024), "the window width");
  s.window_height = pixels_of(i32_at(r, o + 1028), "the window height");
  s.window_origin[0] = i32_at(r, o + 1032);
  s.window_origin[1] = i32_at(r, o + 1036);
  text_at(r, o + 1040, 128, s.window_script, sizeof s.window_script);
  s.disk.width = pixels_of(i32_at(r, o + 1168), "the disk output width");
  s.disk.height = pixels_of(i32_at(r, o + 1172), "the disk output height");
  s.disk.same_as_input = switch_of(i32_at(r, o + 1176), "the same-as-input switch");
  s.disk.start_number = cell_of(i32_at(r, o + 1180), "the start number");
  text_at(r, o + 1184, 1024, s.disk.directory, sizeof s.disk.directory);
  text_at(r, o + 2208, 256, s.disk.pattern, sizeof s.disk.pattern);
  text_at(r, o + 2464, 1024, s.disk.control_script, sizeof s.disk.control_script);
  // The codes of the resolution menu's choices.
  s.disk.preset = within(i32_at(r, o + 3488), 0, 14, "the resolution preset");
  s.disk.print_units = within(i32_at(r, o + 3492), 0, 1, "the print units");
  // The last argument raises the lower bound from -1e6 to 0; the upper one stays at 1e6.
  s.disk.print_width = f32_at(r, o + 3496, "the print width", 0);
  s.disk.print_height = f32_at(r, o + 3500, "the print height", 0);
  const float resolution = f32_at(r, o + 3504, "the print resolution", 0);
  const int32_t whole = i32_at(r, o + 3508);
  // The record holds the resolution twice, as a float and as an integer, and the two have to
  // agree: a float of 300.5 goes with the integer 300.
  if (static_cast<double>(whole) != std::trunc(resolution))
    throw refused("the print resolution's integer " + std::to_string(whole) + " is not its float " +
                  number(resolution) + " truncated");
  // The integer is the one that is kept, so 300.5 loads as 300.
  s.disk.print_resolution = static_cast<float>(whole);
  s.disk.naming_follows_format = switch_of(i32_at(r, o + 3520), "the naming-follows-format switch");
  s.disk.naming.padding = within(i32_at(r, o + 3524), 0, 5, "the padding code");
  s.disk.naming.start_number = cell_of(i32_at(r, o + 3528), "the naming's start number");
  text_at(r, o + 3532, 256, s.disk.naming.prefix, sizeof s.disk.naming.prefix);
  text_at(r, o + 3788, 256, s.disk.naming.suffix, sizeof s.disk.naming.suffix);
  // One code in the file sets both format fields of the state.
  s.disk.format_index = s.format_index = within(i32_at(r, o + 4044), 0, kMaxFormatCode, "the file format index");
  s.recorder_offset = i32_at(r, o + 4048);
  text_at(r, o + 4052, 128, s.host, sizeof s.host);
  s.recorder_model = within(i32_at(r, o + 4180), 0, 3, "the recorder model");
  s.video_framer_offset = i32_at(r, o + 4184);
  text_at(r, o + 4188, 128, s.video_framer_script, sizeof s.video_framer_script);
  s.video_framer_width = pixels_of(i32_at(r, o + 4316), "the video framer width");
  s.video_framer_height = pixels_of(i32_at(r, o + 4320), "the video framer height");
  // Kind 3 belongs to the old records, where read_old_target turns it into 1; here it is replaced
  // like an unknown kind. Done last, when the other fields are in.
  if (s.kind < 0 || s.kind > 4 || s.kind == 3) repair_target_kind(w, s);
}

// Reads the moves-mode positions: a switch, one record per text block, then a second switch that
// may bring a camera. The number of records is not in the file but is that of the blocks already
// read, so this reader has to run after read_blocks.
void read_moves(walker& w) {
  w.t->has_moves = true;
  w.t->moves_present = within(w.i32("the moves-mode positions"), 0, 1, "the moves-mode positions' switch");
  // With the switch off, these four bytes are the whole section; not even the camera's switch
  // follows.
  if (!w.t->moves_present) return;
  const bool old = old_layout(w.version);
  const size_t size = old ? 176 : 184;
  const size_t blocks = w.t->blocks.size();
  // Tested up front, because no count() has checked that the records fit.
  if (blocks * size > w.in.left()) throw ends_early("the file ends inside the moves-mode positions");
  for (size_t i = 0; i < blocks; ++i) {
    tle_in r = w.take(size, "a moves-mode position");
    tle_moves_block m = {};
    m.present = static_cast<int16_t>(switch_of(i16_at(r, 0), "a moves-mode position's switch"));
    // A block without a position still takes a full record, whose values go unread. The entry is
    // stored all the same, so moves matches blocks index for index.
    if (m.present) {
      narrow_n(r, 8, m.floats, 6);
      if (old) {
        // floats holds 22 values: pivot 0 to 5, position 6 to 8, orientation 9 to 14, angle 15,
        // scale 16 to 18 and after-scale 19 to 21. The old record lacks the angle, so these two
        // reads leave out place 15.
        narrow_n(r, 56, m.floats + 6, 9);
        narrow_n(r, 128, m.floats + 16, 6);
        // Places 12 and 13 are x and y of the orientation's second vector; the angle is formed as
        // motion_key does it for old keys.
        m.floats[15] = std::atan2(-m.floats[12], m.floats[13]);
      } else {
        // With the angle stored in its place, 16 doubles from 56 to 184 fill places 6 to 21 in one
        // go.
        narrow_n(r, 56, m.floats + 6, 16);
      }
    }
    w.t->moves.push_back(m);
  }
  w.t->moves_camera_flag = switch_of(w.i32("the moves-mode camera"), "the moves-mode camera's switch");
  if (!w.t->moves_camera_flag) return;
  // This camera has no object record: three doubles give its position, and the camera record
  // follows them.
  tle_in p = w.take(24, "the moves-mode camera");
  w.t->moves_camera = camera_record(w, vec_at(p, 0));
}

// Runs narrow over n doubles for the sake of its refusals and drops the values.
void check_doubles(walker& w, size_t n, const char* what) {
  tle_in r = w.take(8 * n, what);
  for (size_t i = 0; i < n; ++i) narrow(r, 8 * i);
}

// Checks the lights without keeping their values: the title gets the section's place and length in
// the body instead.
void read_lights(walker& w) {
  w.t->has_lights = true;
  const size_t start = w.in.at;
  // Before 1.5 the whole section is 15 doubles, 120 bytes. From 1.5 on, 21 doubles are followed by
  // five lists of light keys and one list of shadow keys, each list behind a count of its own.
  if (w.version < kTle15) {
    check_doubles(w, 15, "the lights");
  } else {
    check_doubles(w, 21, "the lights");
    for (int list = 0; list < 5; ++list) {
      const int32_t n = w.count(40, "light keys");
      for (int32_t k = 0; k < n; ++k) {
        tle_in r = w.take(40, "a light key");
        // Filled for the checks inside narrow_n; the values go no further.
        float v[4];
        narrow_n(r, 0, v, 4);
        cell_of(i32_at(r, 32), "a light key's cell");
      }
    }
    const int32_t n = w.count(24, "shadow keys");
    for (int32_t k = 0; k < n; ++k) {
      tle_in r = w.take(24, "a shadow key");
      float v[2];
      narrow_n(r, 0, v, 2);
      cell_of(i32_at(r, 16), "a shadow key's cell");
    }
  }
  // Offset and length within the body, list counts included, so the span is of use only while the
  // body's bytes are at hand.
  w.t->lights = {start, w.in.at - start};
}

// Reads a marker and, behind a marker of 1, a 24-byte record of eight 16-bit switches and two
// four-byte durations.
void read_roll_crawl(walker& w) {
  w.t->has_roll_crawl = true;
  w.t->roll_marker = within(w.i32("roll and crawl"), 0, 1, "the roll and crawl marker");
  if (!w.t->roll_marker) return;
  tle_in r = w.take(24, "roll and crawl");
  for (int i = 0; i < 8; ++i)
    w.t->roll[i] = static_cast<int16_t>(switch_of(i16_at(r, 2 * static_cast<size_t>(i)), "a roll or crawl switch"));
  // Puts the limit of a 32-bit integer in place of f32_at's 1e6: 2147483520, the largest float
  // below 2^31, passes and 2147483648 is refused.
  w.t->roll_durations[0] = f32_at(r, 16, "the roll duration", 0, INT32_MAX);
  w.t->roll_durations[1] = f32_at(r, 20, "the crawl duration", 0, INT32_MAX);
}

// Fourteen packed bytes: three 16-bit switches, a float at 6 and an integer at 10. The last two
// are not aligned, which does not matter to tle_in, as it puts values together byte by byte.
void read_snap(walker& w) {
  w.t->has_snap = true;
  tle_in r = w.take(14, "the snap settings");
  for (int i = 0; i < 3; ++i)
    w.t->snap[i] = static_cast<int16_t>(switch_of(i16_at(r, 2 * static_cast<size_t>(i)), "a snap switch"));
  w.t->grid_size = f32_at(r, 6, "the grid size", 0);
  w.t->rotation_step = within(i32_at(r, 10), 0, 360, "the rotation step");
}

// Hands the rest of the body to read_external_section as a stdio stream, since that reader works
// on a FILE. No read goes through the walker here, so reads stays 0 and a refusal also mentions
// the section before.
void read_external(walker& w) {
  w.t->has_external = true;
  const size_t start = w.in.at;
  // Notes the section's first word as a count for tle_parse to vary, provided four bytes are there
  // to change.
  if (w.in.has(4)) w.t->counts.push_back(start);
  // The stream is opened for reading, so the const_cast does not lead to a write into the body.
  std::FILE* f = fmemopen(const_cast<uint8_t*>(w.in.data + start), w.in.left(), "rb");
  if (!f) throw refused("the external characters cannot be read");
  external_section s;
  std::string why;
  const int r = read_external_section(f, &s, &why);
  // How far the reader got is the length of the section. It has to be asked before the stream is
  // closed.
  const long used = std::ftell(f);
  std::fclose(f);
  if (r != 0) throw refused(why);
  // The table is known at last, so the indices the letters left behind can be checked: with 3 ids,
  // 0 to 2 pass and 3 is refused.
  for (int32_t index : w.external_indices)
    if (static_cast<size_t>(index) >= s.ids.size()) throw refused("a letter's external character outside the table");
  // The stream had a position of its own; the walker catches up here, so that what follows is read
  // from behind the table.
  w.in.at = start + static_cast<size_t>(used);
  w.t->external = {start, static_cast<size_t>(used)};
}

// The file's 40 doubles as the mesh's 40 floats.
void file_mesh_state_to_mesh_state(tle_in& r, warp_mesh_state* mesh) {
  // Takes 320 bytes from the start of the record. The memcpy needs the mesh to be 40 floats
  // without padding, which the static_assert in tle_parse holds it to.
  float v[40];
  narrow_n(r, 0, v, 40);
  std::memcpy(mesh, v, sizeof v);
}

// Reads the warp switch, the mesh and the warp keys. parse_body calls it for a 2.3 body that has
// bytes left behind the external characters; without them has_warp stays unset and the body is
// still whole.
void read_warp(walker& w) {
  w.t->has_warp = true;
  w.t->warp_on = switch_of(w.i32("the warp mesh"), "the warp switch");
  tle_in m = w.take(320, "the warp mesh");
  file_mesh_state_to_mesh_state(m, &w.t->mesh);
  const int32_t n = w.count(328, "warp keys");
  for (int32_t i = 0; i < n; ++i) {
    tle_in r = w.take(328, "a warp key");
    keyframing::warp_keyframe k = {};
    file_mesh_state_to_mesh_state(r, &k.mesh);
    // The cell follows the key's 320 bytes of mesh; the last 4 of the 328 are not read.
    k.cell = cell_of(i32_at(r, 320), "a warp key's cell");
    if (i > 0 && k.cell <= w.t->warp_keys.back().cell) throw refused("warp keys out of cell order");
    w.t->warp_keys.push_back(k);
  }
}

// Reads the body once, section by section. Gives 0 when it is whole, -1 when it is refused and -2
// when it ends too early. On a refusal *section holds the section's name with the reason, and out
// holds what was read up to there.
int parse_body(const uint8_t* data, size_t size, tle_version version, tle_title* out, std::string* section) {
  *out = {};
  out->version = version;
  // The braces follow the walker's fields in order: a tle_in at position 0, the version, the
  // title, no attributes yet and no external indices.
  walker w{{data, size, 0, true}, version, out, 0, {}};
  const char* name = "attributes";
  // The section read before the current one, for the hint in a refusal; null while the first is
  // being read.
  const char* before = nullptr;
  size_t start = 0;
  // Runs one reader and notes where its section began and how long it was. The entry is added
  // after the reader returns, so a refusal skips it and the handler below adds the part that was
  // read.
  auto step = [&](const char* s, auto f) {
    if (!out->sections.empty()) before = name;
    name = s;
    // Starts anew for each section, so that a value of 0 or 1 means the failure came at its very
    // beginning.
    w.reads = 0;
    start = w.in.at;
    f(w);
    out->sections.push_back({s, {start, w.in.at - start}});
  };
  try {
    step("attributes", read_attributes);
    step("text blocks", read_blocks);
    step("time line", read_time_line);
    step("background", read_background);
    step("camera", read_camera);
    // A 1.0 body ends with the output size, in the place where the later versions have a target
    // and more behind it.
    if (version == kTle10) {
      step("output resolution", [](walker& v) {
        tle_in r = v.take(8, "the output resolution");
        v.t->has_resolution = true;
        v.t->resolution[0] = pixels_of(i32_at(r, 0), "the output width");
        v.t->resolution[1] = pixels_of(i32_at(r, 4), "the output height");
      });
    } else {
      step("target", read_target);
      step("page mode", [](walker& v) {
        tle_in r = v.take(8, "the page mode");
        v.t->has_page_mode = true;
        v.t->page_mode = switch_of(i32_at(r, 0), "the page mode switch");
        v.t->fade_time = cell_of(i32_at(r, 4), "the page fade time");
      });
      step("moves-mode positions", read_moves);
      step("lights", read_lights);
      step("roll and crawl", read_roll_crawl);
      // Bodies of 1.02 and 1.3 end with roll and crawl; asking them for these sections would
      // refuse them as too short.
      if (version >= kTle15) {
        step("motion paths", [](walker& v) {
          v.t->has_motion_paths = true;
          v.t->motion_paths = switch_of(v.i32("the motion-path switch"), "the motion-path switch");
        });
        step("snap settings", read_snap);
        step("external characters", read_external);
        // The clear database ends here.
        if (version == kTle23 && w.in.left() != 0) step("warp mesh", read_warp);
      }
    }
    // Every section ends where the next begins: what is left over belongs to
    // no section, and a count somewhere said less than the file holds.
    if (w.in.left() != 0) {
      // Drops the hint about the section before: the last one was read to its end, and the reason
      // itself tells of the bytes left over.
      before = nullptr;
      throw refused(std::to_string(w.in.left()) + " bytes after its end, where the file should end");
    }
  } catch (const refused& why) {
    std::string reason = why.what();
    // The first read of a section stands where the last one ended: a count
    // of that one gone wrong lands here as well.
    if (before && w.reads <= 1) reason += "; or the " + std::string(before) + " section does not end where its counts say";
    *section = std::string(name) + " (" + reason + ")";
    // Adds the section that broke off, so that tle_parse can place a count that lies in it. When
    // bytes were left over, the last section is listed already and is not added twice.
    if (out->sections.empty() || out->sections.back().name != name)
      out->sections.push_back({name, {start, std::min(w.in.at, size) - start}});
    // Keeps a file that is cut short apart from a damaged one; for the former tle_parse tries no
    // counts.
    return dynamic_cast<const ends_early*>(&why) ? -2 : -1;
  }
  return 0;
}

uint32_t big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
// The inverse of big32: 258 gives the bytes 0, 0, 1, 2.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

// Parses a body and, when it is refused for something other than a short file, looks for one count
// whose neighbouring value makes it parse. The answer is -1 either way: the search serves to give
// *section a better text. out keeps the state of the first, failed parse, so it is no title to use
// then.
int tle_parse(const uint8_t* data, size_t size, tle_version version, tle_title* out, std::string* section) {
  // The memcpy in file_mesh_state_to_mesh_state rests on this.
  static_assert(sizeof(warp_mesh_state) == 40 * sizeof(float));
  const int parsed = parse_body(data, size, version, out, section);
  if (parsed == 0) return 0;
  // Where the bytes stop making sense is often sections after a count gone
  // one off. The counts read before the break, nearest first, are tried one
  // off: one that makes the file whole names its own section. A file cut
  // short is only that.
  if (parsed == -2) return -1;
  const std::vector<size_t> counts = out->counts;
  const std::vector<tle_section> sections = out->sections;
  // The trials patch bytes, and the caller's are const.
  std::vector<uint8_t> copy(data, data + size);
  // Bounds the work on a damaged file: 16 counts with two values each make at most 32 further
  // parses.
  constexpr int kTried = 16;
  int tried = 0;
  for (auto at = counts.rbegin(); at != counts.rend() && tried < kTried; ++at, ++tried) {
    if (*at + 4 > copy.size()) continue;
    uint8_t* p = copy.data() + *at;
    const uint32_t was = big32(p);
    const int32_t n = static_cast<int32_t>(was);
    // Formed in 64 bits, so that stepping past either end of int32_t does not overflow; the next
    // line drops negative values and 2147483648.
    for (int64_t other : {int64_t{n} - 1, int64_t{n} + 1}) {
      if (other < 0 || other > INT32_MAX) continue;
      put32(p, static_cast<uint32_t>(other));
      // A fresh title for each trial, so that out and the counts taken from it are left alone.
      tle_title probe;
      std::string ignored;
      const bool whole = parse_body(copy.data(), copy.size(), version, &probe, &ignored) == 0;
      // Put back before the outcome is looked at, so that the next trial again differs from the
      // file in a single count.
      put32(p, was);
      if (!whole) continue;
      // Stands when no section's span covers the offset.
      const char* holder = sections.back().name;
      // When the attribute count says 3 and the rest fits 2, the trial with 2 parses whole and the
      // text becomes "attributes (a count of 3 where the file holds 2: ...", although the first
      // parse broke off further on.
      for (const tle_section& s : sections)
        if (*at >= s.span.offset && *at < s.span.offset + s.span.size) holder = s.name;
      *section = std::string(holder) + " (a count of " + std::to_string(n) + " where the file holds " +
                 std::to_string(other) + ": the section does not end where its counts say)";
      return -1;
    }
  }
  return -1;
}

// body starts behind the header, at the attribute count. The six wrappers differ in the version
// they pass and give tle_loaders functions of one type to hold.
int titler_load_v1_dbase(const uint8_t* body, size_t size, tle_title* out, std::string* section) {
  return tle_parse(body, size, kTle10, out, section);
}
int titler_load_v102_dbase(const uint8_t* body, size_t size, tle_title* out, std::string* section) {
  return tle_parse(body, size, kTle102, out, section);
}
// Despite the v3 in its name this one reads version 1.3.
int titler_load_v3_dbase(const uint8_t* body, size_t size, tle_title* out, std::string* section) {
  return tle_parse(body, size, kTle13, out, section);
}
int titler_load_v15_dbase(const uint8_t* body, size_t size, tle_title* out, std::string* section) {
  return tle_parse(body, size, kTle15, out, section);
}
int titler_load_v201_dbase(const uint8_t* body, size_t size, tle_title* out, std::string* section) {
  return tle_parse(body, size, kTle201, out, section);
}
int titler_load_v23_dbase(const uint8_t* body, size_t size, tle_title* out, std::string* section) {
  return tle_parse(body, size, kTle23, out, section);
}

// In the order of tle_version_lines, so the number tle_match_header gives picks the loader. That
// number can be -1 and has to be checked first.
const tle_loader tle_loaders[kTleVersionCount] = {titler_load_v1_dbase,  titler_load_v102_dbase,
                                                  titler_load_v3_dbase,  titler_load_v15_dbase,
                                                  titler_load_v201_dbase, titler_load_v23_dbase};

}  // namespace orvane
