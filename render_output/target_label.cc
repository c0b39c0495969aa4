// The Target label's disk range text, the feedback slider's enable state
// and the range's duration.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/event.h"
#include "core/gl.h"
#include "keyframer/keyframer.h"
#include "widgets/api/editor_services.h"
#include "render_output/render_editor.h"
#include "render_output/render_panel.h"
#include "render_output/render_setup.h"
#include "widgets/classes/widgets.h"

namespace orvane::rendering {

namespace {

// One file name for the single-file formats (OMF, OMF Compressed).
std::string range_text(const target_state& target) {
  const time_state* time = get_time_state();
  const int first = target.disk.start_number;
  // Times past an int (a huge roll read from a file) name the last file there is.
  const long long span =
      static_cast<long long>(keyframing::clamp_cells(time->end)) - keyframing::clamp_cells(time->start);
  const int last = static_cast<int>(std::min<long long>(first + span, INT_MAX));
  return naming_range_text(target.disk.naming, first, last, target.format_index == 3 || target.format_index == 4);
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
  e.code = kMsgSetInputEnable;
  e.value = static_cast<int16_t>(time->start != time->end ? 255 : 0);
  auto* slider = static_cast<demon*>(field->user_data);
  if (slider) send_message(slider, kMsgSetInputEnable, nullptr, &e);
  send_message(field, kMsgSetInputEnable, nullptr, &e);
  demon* parent = slider && slider->parent ? slider->parent : field->parent;
  if (parent) send_message(parent, kMsgDemonDraw);
}

int target_state_inquire_duration() {
  const time_state* time = get_time_state();
  const double d = std::trunc(time->end - time->start + 1.0);
  return d >= INT_MAX ? INT_MAX : (d <= INT_MIN ? INT_MIN : static_cast<int>(d));
}

}  // namespace orvane::rendering
