#pragma once
// The widget library's interval, preview and speed editor slots
// (editor_services, widgets/api/editor_services.h) as this layer's editors build
// them; the render pipeline installs them with its other slots.
#include <cstdint>

#include "widgets/api/editor_services.h"

namespace orvane::rendering {

demon* library_interval_editor(demon* parent, int x, int y, int w, int h, const float* domain,
                               const float* interval, float current, int jogs_at_right, int16_t activate,
                               int selected, int kept1, int kept2, int, int argument);
int library_interval_state(demon* editor);
demon* library_preview_editor(int x, int y, int unused, render_callback fn, int argument, int, int16_t no_title);
demon* library_speed_editor(int x, int y, int speed, int, int argument, int unused, int16_t no_title);
void library_notify_preview(int width, int height);

}  // namespace orvane::rendering
