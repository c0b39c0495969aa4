#pragma once
// The least working interval slider and button, used until the widget
// library installs its own: they keep their values and deliver their
// changes, and draw nothing.

#include "core/widget_services.h"

namespace orvane {

demon* standin_create_interval_slider(set* s, int width, int height, double domain_min,
                                      double domain_max, double interval_min, double interval_max,
                                      int mode, int zoom_buttons, double zoom_factor,
                                      int jog_buttons, double jog_step, int vertical,
                                      ic* change_list);
ic** standin_interval_slider_change_list(demon* slider);
demon* standin_add_button(demon* parent, int x, int y, int width, int height, const char* label,
                          int mode, int state, callback_function on, callback_function off,
                          void* on_argument, void* off_argument);
void standin_draw_widget(demon* widget);
void standin_destroy_widget(demon* widget);

}  // namespace orvane
