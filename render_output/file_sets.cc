// Numbered image file sets: the name source over a browser's list, the
// scanner, the browser's hooks for the image file tool and the length and
// format dialog.
#include "render_output/file_sets.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/truth.h"
#include "core/window_demon.h"
#include "render_output/image_file_tool.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/tools/tools.h"

namespace orvane::rendering {

namespace {
image_file_load_argument* value_of_tool(demon* tool) {
  image_file_tool_state* s = image_file_tool_state_of(tool);
  return s ? &s->value : nullptr;
}
}  // namespace

method image_file_tool_set_procedure = image_file_tool_set;
image_file_load_argument* (*image_file_tool_value)(demon* tool) = value_of_tool;

struct image_name_source {
  list_demon* list;
  int count;
  int cursor;  // names handed out
};

namespace {

directory_demon_record* current_browser = nullptr;
image_name_source source{};

std::vector<std::string>& formats() {
  static std::vector<std::string> names;
  return names;
}

// A longer run may not fit an int, and no padding is that wide.
constexpr size_t kMaxDigits = 9;

struct pattern_parts {
  std::string prefix;
  int width = 0;
  std::string suffix;
};

// false for a "%0" that is not "%0.Nd" with N from 1 to 9: such a pattern
// names no set. A "%%" stands for one "%" in the prefix and the suffix.
bool split_pattern(const char* pattern, pattern_parts* out) {
  const char* at = pattern;
  for (; *at && !(at[0] == '%' && (at[1] == '0' || at[1] == 'd')); ++at) {
    if (at[0] == '%' && at[1] == '%') ++at;
    out->prefix += *at;
  }
  if (!*at) return true;
  const char* rest = nullptr;
  if (at[1] == 'd') {
    out->width = 1;
    rest = at + 2;
  } else {
    if (at[2] != '.' || at[3] < '1' || at[3] > '9' || at[4] != 'd') return false;
    out->width = at[3] - '0';
    rest = at + 5;
  }
  for (; *rest; ++rest) {
    if (rest[0] == '%' && rest[1] == '%') ++rest;
    out->suffix += *rest;
  }
  return true;
}

// The first "%s" that is not the end of a "%%".
const char* field_marker(const char* pattern) {
  for (const char* at = pattern; *at; ++at) {
    if (at[0] != '%') continue;
    if (at[1] == 's') return at;
    if (at[1] == '%') ++at;
  }
  return nullptr;
}

int scan_one_file_per_field_or_frame(const char* pattern, int* first, int* span, int* width, int* missing) {
  *first = *span = *width = *missing = 0;
  pattern_parts parts;
  if (!split_pattern(pattern, &parts)) return 0;
  image_name_source* names = open_dir(nullptr);
  if (!names) return 0;
  const size_t w = static_cast<size_t>(parts.width);
  int64_t low = INT64_MAX, high = INT64_MIN, accepted = 0;
  size_t fewest_digits = SIZE_MAX;
  while (const char* name = read_dir(names)) {
    if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
    if (std::strncmp(name, parts.prefix.c_str(), parts.prefix.size()) != 0) continue;
    const char* run = name + parts.prefix.size();
    if (w == 0 && !*run) {
      *span = 1;
      return 1;
    }
    const size_t digits = std::strspn(run, "0123456789");
    if (digits < w || (w == 0 && digits > 0) || (digits > w && run[0] == '0') || digits > kMaxDigits) continue;
    if (std::strncmp(run + digits, parts.suffix.c_str(), parts.suffix.size()) != 0) continue;
    int64_t number = 0;
    for (size_t i = 0; i < digits; ++i) number = number * 10 + (run[i] - '0');
    fewest_digits = std::min(fewest_digits, digits);
    low = std::min(low, number);
    high = std::max(high, number);
    ++accepted;
  }
  if (!accepted) return 0;
  // Runs of at most 9 digits keep every number and span within an int; the
  // clamp only guards the outputs.
  const int64_t whole = high - low + 1;
  *first = static_cast<int>(std::min<int64_t>(low, INT_MAX));
  *span = static_cast<int>(std::min<int64_t>(whole, INT_MAX));
  *width = static_cast<int>(fewest_digits);
  *missing = accepted < whole ? 1 : 0;
  return 1;
}

std::string bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

bool inherits(const demon* d, const object_class* cls) {
  for (const object_class* c = d ? d->cls : nullptr; c; c = c->superclass)
    if (c == cls) return true;
  return false;
}

// The browser's demon is the parent of its parts.
demon* browser_demon(directory_demon_record* r) {
  if (!r) return nullptr;
  for (demon* part : {static_cast<demon*>(r->list), r->file_field, r->path_field, r->title_panel})
    if (part && part->parent && directory_demon_of(part->parent) == r) return part->parent;
  return nullptr;
}

image_file_load_argument* enclosing_tool_value(directory_demon_record* browser) {
  if (!image_file_tool_set_procedure || !image_file_tool_value || !Generic_Demon_Class) return nullptr;
  for (demon* d = browser_demon(browser); d; d = d->parent)
    if (inherits(d, Generic_Demon_Class) &&
        static_cast<generic_demon*>(d)->procedures[kGenSet] == image_file_tool_set_procedure)
      return image_file_tool_value(d);
  return nullptr;
}

// A choice's argument is the choice itself: its user record is the value,
// its row the format's row.
void format_chosen(void* argument, void*, void*) {
  auto* choice = static_cast<pulldown_choice*>(argument);
  auto* value = choice ? static_cast<image_file_load_argument*>(choice->user_data) : nullptr;
  const std::vector<std::string>& names = formats();
  if (!value || choice->row < 1 || choice->row > static_cast<int>(names.size())) return;
  std::snprintf(value->format, sizeof value->format, "%s", names[static_cast<size_t>(choice->row - 1)].c_str());
}

}  // namespace

void set_image_file_tool_formats(std::vector<std::string> names) { formats() = std::move(names); }
const std::vector<std::string>& image_file_tool_formats() { return formats(); }

void set_image_file_set_browser(directory_demon_record* browser) { current_browser = browser; }

image_name_source* open_dir(const char*) {
  if (!current_browser || !current_browser->list || current_browser->list->name_count < 1) return nullptr;
  source.list = current_browser->list;
  source.count = current_browser->list->name_count;
  source.cursor = 0;
  return &source;
}

const char* read_dir(image_name_source* handle) {
  if (!handle || !handle->list || handle->cursor >= handle->count) return nullptr;
  return list_demon_name(handle->list, handle->cursor++);
}

int scan_image_file_set(const char*, const char* pattern, const field_setup* fields, int* first, int* span, int* width,
                        int* missing) {
  if (!pattern) pattern = "";
  if (!fields || !fields->fields_on || fields->fields_in_one_file)
    return scan_one_file_per_field_or_frame(pattern, first, span, width, missing);
  const char* marker = field_marker(pattern);
  if (!marker) return 0;
  const std::string head(pattern, marker), tail(marker + 2);
  field_setup single = *fields;
  single.fields_on = 0;
  int even[4], odd[4];
  const int found_even = scan_image_file_set(
      nullptr, (head + bounded(fields->even_specifier, sizeof fields->even_specifier) + tail).c_str(), &single,
      &even[0], &even[1], &even[2], &even[3]);
  const int found_odd =
      scan_image_file_set(nullptr, (head + bounded(fields->odd_specifier, sizeof fields->odd_specifier) + tail).c_str(),
                          &single, &odd[0], &odd[1], &odd[2], &odd[3]);
  const int* taken = even[1] ? even : odd;
  *first = taken[0];
  *missing = taken[3];
  *span = std::max(even[1], odd[1]);
  *width = std::max(even[2], odd[2]);
  return found_even || found_odd ? 1 : 0;
}

int missing_field_files(demon*, int) { return 0; }

int test_missing_field_files(directory_demon_record*) { return missing_field_files(nullptr, 0); }

int preread_image_file_set(directory_demon_record* browser) {
  image_file_load_argument* value = enclosing_tool_value(browser);
  if (!value || !value->control_script[0] || !value->format[0]) return 0;
  std::snprintf(value->directory, sizeof value->directory, "%s",
                bounded(browser->directory, sizeof browser->directory).c_str());
  std::snprintf(value->pattern, sizeof value->pattern, "%s",
                bounded(browser->file_name, sizeof browser->file_name).c_str());
  return kTrue;
}

int preread_image_file(directory_demon_record* browser, const char* path) {
  image_file_load_argument* value = enclosing_tool_value(browser);
  if (!value || !value->control_script[0]) return 0;
  const std::string question =
      "The file " + std::string(path ? path : "") + " does not exist.  Do you want to continue anyway?";
  if (widget_ask_yes_no(question.c_str())) ask_for_length_and_format(value);
  return kTrue;
}

int ask_for_length_and_format(image_file_load_argument* value) {
  if (!value) return 0;
  int16_t help = 0;
  getHelp(&help);
  setHelp(0);
  int16_t x = 0, y = 0;
  gl_get_valuator(&x, &y);
  iris_window_demon* window = create_iris_window_demon(nullptr, x, y, 425, 50, nullptr, nullptr, nullptr);
  if (!window) {
    setHelp(help);
    return 0;
  }
  window->procedures[kGenBoxIn] = set_total_filter;
  int answer = 0;
  toggleswitch* abort = add_toggleswitch_menu(window, 335, 5, 40, 40, "X", dialog_font, 0, abort_dialog_function,
                                              nullptr, &answer, nullptr);
  if (abort) abort->delegate = load_x_icon(abort);
  toggleswitch* confirm = add_toggleswitch_menu(window, 380, 5, 40, 40, "Y", dialog_font, 0, yes_dialog_function,
                                                nullptr, &answer, nullptr);
  if (confirm) confirm->delegate = load_check_icon(confirm);
  edit_value_demon* length = add_integer_edit_value_demon_menu(window, 5, 5, 150, 40, 1, 2147483647.0, 1,
                                                               "Length: ", dialog_font, nullptr, nullptr, 0);
  addLabelWidget(window, "Format:", 160, 5, 60, 40, 0, 0, 0, 0, nullptr);

  const std::vector<std::string>& names = formats();
  if (!value->format[0] && !names.empty()) std::snprintf(value->format, sizeof value->format, "%s", names[0].c_str());
  // A format no row names stays as it is and shows as it is.
  std::string label = bounded(value->format, sizeof value->format);
  Widget menu = addBevelledPullDown(window, 225, 5, 105, 40, label.c_str(), nullptr, nullptr, nullptr);
  Widget after = nullptr;
  for (size_t i = 0; menu && i < names.size(); ++i) {
    after =
        addPullDownChoice(menu, after, names[i].c_str(), 0, 0, 0, 0, nullptr, format_chosen, nullptr, nullptr, 0, 1);
    if (!after) continue;
    after->user_data = value;
    setPullDownChoiceArgs(after, after);
    setUpdatePullDownSwitch(after);
  }

  if (length) {
    // Taking the keyboard rewrites a number field's text: select after it.
    holdFocusStringWidget(length);
    edit_string_select_all(length);
  }
  run_modal_window(window);

  value->length = 1;
  if (answer == 1 && length && length->text[0]) {
    // The text as shown: a length typed without Enter is the one confirmed.
    const long long typed = std::strtoll(length->text, nullptr, 10);
    value->length = static_cast<int>(std::clamp<long long>(typed, 1, INT_MAX));
  }
  if (menu) deletePullDown(menu);
  send_message(window, kMsgDestroy);
  setHelp(help);
  return answer == 1 ? 1 : 0;
}

}  // namespace orvane::rendering
