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

}  // namespace

ORVANE_SEAM_DEFINE(widget_services, ORVANE_WIDGET_SLOTS, install_widget_services, current_widget_services)

}  // namespace orvane
