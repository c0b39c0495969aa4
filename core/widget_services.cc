#include "core/widget_services.h"

#include <cstdio>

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

constexpr widget_services kStandIns = {no_batch,  no_graphics, no_graphics, no_color, no_color,
                                       no_color,  refuse,      no_string,   no_inform};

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

}  // namespace orvane
