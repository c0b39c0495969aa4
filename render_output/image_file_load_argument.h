#pragma once
// The image file tool's value: which image files a disk image source reads
// (a single file or a numbered set), the script that makes them, and the
// format the length and format dialog chose. Copied whole by the tool's get
// and set.
#include <cstdint>
#include <string>
#include <vector>

#include "render_output/disk_output.h"

namespace orvane::rendering {

struct image_file_load_argument {
  int32_t first_number;
  int32_t length;  // frames in the set; 1 for a single file
  char file_name[1024];
  char directory[1024];
  char pattern[256];
  char control_script[1024];  // empty: none
  // The format's name: the key of a row of the tool's format list.
  char format[1024];
  int32_t missing;  // 1: the last scan found gaps
  field_setup fields;
};

// The tool's format list, one name per row of the format table; the tool
// fills it once, the length and format dialog offers it. An empty list
// forgets it.
void set_image_file_tool_formats(std::vector<std::string> names);
const std::vector<std::string>& image_file_tool_formats();

}  // namespace orvane::rendering
