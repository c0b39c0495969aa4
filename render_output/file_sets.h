#pragma once
// Numbered image file sets: a set is named by a pattern (prefix, "%d" or
// "%0.Nd", suffix; "%s" marks a field specifier, "%%" is one "%") and found
// among the names a file browser lists, never on the disk. Also the
// browser's hooks for the image file tool and the dialog that asks for the
// length and format of a set that does not exist yet.
//
// To scan:
// 1. make the tool's browser current: set_image_file_set_browser;
// 2. scan_image_file_set reads that browser's list through open_dir and
//    read_dir; one scan at a time.
#include "core/object.h"
#include "render_output/disk_output.h"
#include "render_output/image_file_load_argument.h"

namespace orvane {
struct demon;
struct directory_demon_record;
}  // namespace orvane

namespace orvane::rendering {

// The browser whose list the name source reads; null: none.
void set_image_file_set_browser(directory_demon_record* browser);

// The name source. open_dir ignores the directory (the names come from the
// current browser's list) and answers null when there is no browser or its
// list is empty; read_dir answers null for a null handle or past the last
// name. A name stays valid until the list changes.
struct image_name_source;
image_name_source* open_dir(const char* directory);
const char* read_dir(image_name_source* handle);

// 1 when at least one name of the set is listed. With separate field files
// a pattern without "%s" answers 0 and leaves the outputs alone; otherwise
// first, span, width and missing are always written (all four required).
// Digit runs of more than 9 digits are never numbers of a set.
int scan_image_file_set(const char* directory, const char* pattern, const field_setup* fields, int* first, int* span,
                        int* width, int* missing);

// No set is ever reported as lacking field files: both answer 0.
int missing_field_files(demon* tool, int flag);
int test_missing_field_files(directory_demon_record* browser);

// The file browser's hooks. 255: an enclosing image file tool with a control
// script and a format took the browser's directory and name as its
// directory and pattern; else 0.
int preread_image_file_set(directory_demon_record* browser);
// For a name that does not exist. 255 when an enclosing image file tool has
// a control script (after the operator was asked whether to go on, and on
// yes for the length and format); else 0.
int preread_image_file(directory_demon_record* browser, const char* path);

// The modal "Length:" / "Format:" dialog; 1 when confirmed, else 0. The
// length is 1 unless a length was confirmed.
int ask_for_length_and_format(image_file_load_argument* value);

// The image file tool's: its set procedure marks its stand-alone windows,
// and a tool's value is read through the function (null for a demon that is
// no tool).
extern method image_file_tool_set_procedure;
extern image_file_load_argument* (*image_file_tool_value)(demon* tool);

}  // namespace orvane::rendering
