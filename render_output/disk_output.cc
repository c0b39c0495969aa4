#include "render_output/disk_output.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace orvane::rendering {

const char* padding_specifier(int code) {
  static constexpr const char* kSpecifiers[] = {"%d", "%0.2d", "%0.3d", "%0.4d", "%0.5d"};
  return code >= 0 && code < 5 ? kSpecifiers[code] : "";
}

int padding_code_of_digits(int digits) { return digits > 0 && digits <= 5 ? digits - 1 : 5; }

namespace {

// Literal text for a pattern: each "%" doubled, at most `limit` characters
// of the text.
std::string literal(const char* text, size_t size, size_t limit) {
  std::string out;
  for (size_t i = 0; i < size && i < limit && text[i]; ++i) {
    if (text[i] == '%') out += '%';
    out += text[i];
  }
  return out;
}

}  // namespace

void build_naming_pattern(render_editor_value* value, int digits) {
  if (!value) return;
  const file_naming& n = value->naming;
  char number[32];
  if (digits < 0)
    std::snprintf(number, sizeof number, padding_specifier(n.padding), n.start_number);
  else
    std::snprintf(number, sizeof number, "%s", padding_specifier(n.padding));
  const std::string specifier = number;
  // A fixed number is literal text too, but digits carry no "%".
  size_t prefix_limit = 100, suffix_limit = 100;
  std::string pattern;
  for (;;) {
    pattern = literal(n.prefix, sizeof n.prefix, prefix_limit) + specifier +
              literal(n.suffix, sizeof n.suffix, suffix_limit);
    if (pattern.size() < sizeof value->pattern) break;
    if (suffix_limit > 0) --suffix_limit;
    else --prefix_limit;
  }
  std::memcpy(value->pattern, pattern.c_str(), pattern.size() + 1);
}

void default_render_editor_value(render_editor_value* value) {
  if (!value) return;
  *value = render_editor_value{};
  value->width = 720;
  value->height = 486;
  value->same_as_input = 1;
  value->print_width = 8.5f;
  value->print_height = 5.5f;
  value->print_resolution = 150.0f;
  value->print_units = 0;
  if (!getcwd(value->directory, 1023)) value->directory[0] = '\0';
  value->start_number = 1;
  value->fields.fields_on = 0;
  value->fields.dominance = 1;
  value->fields.fields_in_one_file = 1;
  std::strcpy(value->fields.odd_specifier, "+");
  value->custom_width = 360;
  value->custom_height = 243;
  value->preset = 0;
  value->naming.padding = 0;
  value->naming.start_number = 1;
  value->naming_follows_format = 1;
  // The first format row, SGI: test.%0.3d.rgb.
  value->format_index = 0;
  std::strcpy(value->naming.prefix, "test.");
  std::strcpy(value->naming.suffix, ".rgb");
  value->naming.padding = padding_code_of_digits(3);
  build_naming_pattern(value);
}

std::string naming_range_text(const file_naming& n, int first, int last, bool single) {
  const std::string P(n.prefix, strnlen(n.prefix, sizeof n.prefix));
  const std::string S(n.suffix, strnlen(n.suffix, sizeof n.suffix));
  if (n.padding == 5) return P.empty() && S.empty() ? " " : P + S;
  const auto number = [&](int v) {
    if (n.padding < 0 || n.padding > 4) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, padding_specifier(n.padding), v);
    return std::string(text);
  };
  const std::string a = P + number(first) + S;
  return single ? a : a + " - " + P + number(last) + S;
}

}  // namespace orvane::rendering
