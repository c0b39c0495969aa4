#include "core/widget_services.h"

#include <cstdio>

#include "core/widget_standin_widgets.h"

namespace orvane {

namespace {

int no_batch() { return 0; }
int no_graphics() { return 0; }
void no_color(int, int, int) {}
// Without dialogs a question is answered as batch mode without overwrite does.
int refuse(const char* message) {
  std::fprintf(stderr, "Error: %s -- No -continue flag not set.\n", message ? message : "");
  return 0;
}
int no_string(const char*, char*, int) { return 0; }
void* no_inform(const char* text, int, int, int) {
  std::fprintf(stderr, "%s\n", text ? text : "");
  return nullptr;
}
// As batch mode shows a message.
int no_message(const char* text) {
  std::fprintf(stderr, "Warning: %s \n", text ? text : "");
  return 0;
}

constexpr widget_services kStandIns = {
    .get_batch_mode = no_batch,
    .get_graphics = no_graphics,
    .put_graphics = no_graphics,
    .pulldown_set_fill_color = no_color,
    .pulldown_set_text_color = no_color,
    .pulldown_set_bevel_color = no_color,
    .ask_yes_no = refuse,
    .ask_string = no_string,
    .inform = no_inform,
    .message = no_message,
    .create_interval_slider = standin_create_interval_slider,
    .interval_slider_change_list = standin_interval_slider_change_list,
    .add_button = standin_add_button,
    .draw_widget = standin_draw_widget,
    .destroy_widget = standin_destroy_widget,
};

widget_services& table() {
  static widget_services services = kStandIns;
  return services;
}

template <typename F>
void take(F& slot, F given, F stand_in) {
  slot = given ? given : stand_in;
}

}  // namespace

widget_services install_widget_services(const widget_services& s) {
  widget_services previous = table();
  widget_services& t = table();
  take(t.get_batch_mode, s.get_batch_mode, kStandIns.get_batch_mode);
  take(t.get_graphics, s.get_graphics, kStandIns.get_graphics);
  take(t.put_graphics, s.put_graphics, kStandIns.put_graphics);
  take(t.pulldown_set_fill_color, s.pulldown_set_fill_color, kStandIns.pulldown_set_fill_color);
  take(t.pulldown_set_text_color, s.pulldown_set_text_color, kStandIns.pulldown_set_text_color);
  take(t.pulldown_set_bevel_color, s.pulldown_set_bevel_color, kStandIns.pulldown_set_bevel_color);
  take(t.ask_yes_no, s.ask_yes_no, kStandIns.ask_yes_no);
  take(t.ask_string, s.ask_string, kStandIns.ask_string);
  take(t.inform, s.inform, kStandIns.inform);
  take(t.message, s.message, kStandIns.message);
  take(t.create_interval_slider, s.create_interval_slider, kStandIns.create_interval_slider);
  take(t.interval_slider_change_list, s.interval_slider_change_list,
       kStandIns.interval_slider_change_list);
  take(t.add_button, s.add_button, kStandIns.add_button);
  take(t.draw_widget, s.draw_widget, kStandIns.draw_widget);
  take(t.destroy_widget, s.destroy_widget, kStandIns.destroy_widget);
  return previous;
}

const widget_services& current_widget_services() { return table(); }

int getQuibBatchMode() { return table().get_batch_mode(); }
int getGraphics() { return table().get_graphics(); }
int putGraphics() { return table().put_graphics(); }
void pulldown_set_fill_color(int r, int g, int b) { table().pulldown_set_fill_color(r, g, b); }
void pulldown_set_text_color(int r, int g, int b) { table().pulldown_set_text_color(r, g, b); }
void pulldown_set_bevel_color(int r, int g, int b) { table().pulldown_set_bevel_color(r, g, b); }
int ask_yes_no(const char* message) { return table().ask_yes_no(message); }
int ask_string(const char* prompt, char* buffer, int buffer_size) {
  return table().ask_string(prompt, buffer, buffer_size);
}
void* inform(const char* text, int font, int x, int y) { return table().inform(text, font, x, y); }
int message(const char* text) { return table().message(text); }
demon* create_interval_slider(set* s, int width, int height, double domain_min, double domain_max,
                              double interval_min, double interval_max, int mode,
                              int zoom_buttons, double zoom_factor, int jog_buttons,
                              double jog_step, int vertical, ic* change_list) {
  return table().create_interval_slider(s, width, height, domain_min, domain_max, interval_min,
                                        interval_max, mode, zoom_buttons, zoom_factor,
                                        jog_buttons, jog_step, vertical, change_list);
}
ic** interval_slider_change_list(demon* slider) {
  return table().interval_slider_change_list(slider);
}
demon* addButton(demon* parent, int x, int y, int width, int height, const char* label, int mode,
                 int state, callback_function on, callback_function off, void* on_argument,
                 void* off_argument) {
  return table().add_button(parent, x, y, width, height, label, mode, state, on, off, on_argument,
                            off_argument);
}
void drawWidget(demon* widget) { table().draw_widget(widget); }
void destroyWidget(demon* widget) { table().destroy_widget(widget); }

}  // namespace orvane
