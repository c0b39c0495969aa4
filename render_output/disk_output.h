#pragma once
// The disk output value: how a render to numbered image files is sized,
// named and post-processed. The render output setup editor edits it, the
// target state keeps a copy, the render loop reads it, title files store it.
#include <cstdint>
#include <string>

namespace orvane::rendering {

struct file_naming {
  int32_t padding;  // 0 "%d", 1-4 "%0.2d".."%0.5d", 5 no numbering
  int32_t start_number;
  char prefix[256];
  char suffix[256];
};

struct field_setup {
  int32_t fields_on;
  int32_t dominance;
  int32_t fields_in_one_file;
  int32_t fourth_word;  // carried, never read
  char even_specifier[256];
  char odd_specifier[256];
};

struct render_editor_value {
  int32_t width;
  int32_t height;
  int32_t same_as_input;
  int32_t start_number;
  char directory[1024];
  char pattern[256];
  char control_script[1024];
  field_setup fields;
  int32_t preset;
  int32_t print_units;
  float print_width;
  float print_height;
  float print_resolution;
  int32_t custom_width;
  int32_t custom_height;
  int32_t format_index;
  int32_t naming_follows_format;
  file_naming naming;
};

// The number specifier of a padding code; "" for code 5 and codes out of
// range.
const char* padding_specifier(int code);
// "P first S - P last S" of the naming's prefix, numbers and suffix; one
// name when single; with no numbering P and S, or one blank when both are
// empty.
std::string naming_range_text(const file_naming& naming, int first, int last, bool single);
// A format's default digit count to its padding code.
int padding_code_of_digits(int digits);
// prefix + specifier + suffix into the value's pattern, with a "%" of the
// prefix or suffix written "%%" (expand the pattern with formatFramePattern).
// A negative digit count (a one-file format) prints the start number into
// the specifier. Prefix and suffix are cut to fit, never inside a "%%".
void build_naming_pattern(render_editor_value* value, int digits = 0);
// The value a new render output setup editor starts with when given none:
// 720 x 486 same as input, the working directory, first number 1, SGI
// named test.%0.3d.rgb.
void default_render_editor_value(render_editor_value* value);

}  // namespace orvane::rendering
