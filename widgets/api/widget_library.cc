// The library's start-up call: its services replace the toolkit's
// stand-ins.

#include "widgets/api/widget_api.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {

namespace {

// Fits the widget library's functions to the table of services that the toolkit calls through. The
// small functions in the unnamed namespace have the signatures the table asks for and pass their
// arguments on; other entries point straight at library functions. install_widget_library hands
// the filled table to install_widget_services and returns its answer.
demon* view_interval_slider(set* s, int width, int height, double domain_min, double domain_max,
                            double interval_min, double interval_max, int mode, int zoom_buttons,
                            double zoom_factor, int jog_buttons, double jog_step, int vertical,
                            ic* change_list) {
  return create_interval_slider(s, width, height, 0, domain_min, domain_max, interval_min,
                                interval_max, mode, zoom_buttons, zoom_factor, jog_buttons, jog_step,
                                vertical, change_list);
}

// Gives the address of the list head, so a caller can add entries in place. The class must be
// Interval_Slider_Class itself: the cast relies on that test, and null or another class, a
// subclass included, gives null.
ic** view_interval_slider_change_list(demon* slider) {
  return slider && slider->cls == Interval_Slider_Class
             ? &static_cast<interval_slider*>(slider)->listeners
             : nullptr;
}

demon* view_button(demon* parent, int x, int y, int width, int height, const char* label, int mode,
                   int state, callback_function on, callback_function off, void* on_argument,
                   void* off_argument) {
  return widget_add_button(parent, x, y, width, height, label, mode, state, on, off, on_argument,
                           off_argument);
}

void draw(demon* w) { widget_draw(w); }

}  // namespace

widget_services install_widget_library() {
  // C++ wants these designators in the order the struct declares its members; a member left out
  // here would be value-initialised, a null pointer for a function.
  return install_widget_services({
      .get_batch_mode = widget_batch_mode,
      .get_graphics = widget_get_graphics,
      .put_graphics = widget_put_graphics,
      .pulldown_set_fill_color = widget_pulldown_set_fill_color,
      .pulldown_set_text_color = widget_pulldown_set_text_color,
      .pulldown_set_bevel_color = widget_pulldown_set_bevel_color,
      .ask_yes_no = widget_ask_yes_no,
      .ask_string = widget_ask_string,
      .inform = widget_inform,
      .message = widget_message,
      .create_interval_slider = view_interval_slider,
      .interval_slider_change_list = view_interval_slider_change_list,
      .add_button = view_button,
      .draw_widget = draw,
      .destroy_widget = widget_destroy,
  });
}

}  // namespace orvane
