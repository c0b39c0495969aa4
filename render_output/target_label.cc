// The Target label's disk range text, the feedback slider's enable state
// and the range's duration.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/event.h"
#include "core/gl.h"
#include "render_output/render_editor.h"
#include "render_output/render_panel.h"
#include "render_output/render_setup.h"
#include "titler/editor/titler_services.h"
#include "widgets/classes/widgets.h"
#include "widgets/tools/render_output_services.h"

namespace orvane::rendering {

namespace {

std::string bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

std::string number_text(int padding, int number) {
  if (padding < 0 || padding > 4) return "";
  char text[32];
  std::snprintf(text, sizeof text, padding_specifier(padding), number);
  return text;
}

// "P first S - P last S"; one file name for the single-file formats; with
// no numbering P and S, or one blank when both are empty.
std::string range_text(const target_state& target) {
  const file_naming& n = target.disk.naming;
  const std::string P = bounded(n.prefix, sizeof n.prefix), S = bounded(n.suffix, sizeof n.suffix);
  if (n.padding == 5) return P.empty() && S.empty() ? " " : P + S;
  const time_state* time = get_time_state();
  const int first = target.disk.start_number;
  const int last = first + static_cast<int>(std::trunc(time->end)) - static_cast<int>(std::trunc(time->start));
  const std::string a = P + number_text(n.padding, first) + S;
  if (target.format_index == 3 || target.format_index == 4) return a;  // OMF, OMF Compressed
  return a + " - " + P + number_text(n.padding, last) + S;
}

}  // namespace

void target_state_label_update(target_state* target, int update_editor) {
  if (!target) return;
  target_state_feedback_update(target);
  const std::string label = "disk: " + range_text(*target);
  if (target->kind == kTargetDisk && target->set_label && target->label)
    target->set_label(target->label, label.c_str());
  if (update_editor && target->disk_editor) update_file_naming_td(render_editor_state_of(target->disk_editor));
}

void target_state_feedback_update(target_state* target) {
  auto* field = target ? static_cast<edit_value_demon*>(target->feedback_slider) : nullptr;
  if (!field) return;
  const time_state* time = get_time_state();
  event e{};
  e.code = 51;
  e.value = static_cast<int16_t>(time->start != time->end ? 255 : 0);
  auto* slider = static_cast<demon*>(field->user_data);
  if (slider) send_message(slider, 51, nullptr, &e);
  send_message(field, 51, nullptr, &e);
  demon* parent = slider && slider->parent ? slider->parent : field->parent;
  if (parent) send_message(parent, 19);
}

int target_state_inquire_duration() {
  const time_state* time = get_time_state();
  return static_cast<int>(std::trunc(time->end - time->start + 1.0));
}

}  // namespace orvane::rendering
