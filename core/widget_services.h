#pragma once
// What the toolkit core asks of the widget library: its batch flag, its saved
// graphics state and its dialogs. The widget library sits above the core, so
// it installs its implementations here at start-up; until then each service
// has a plain stand-in that draws nothing.

namespace orvane {

struct widget_services {
  int (*get_batch_mode)();
  int (*get_graphics)();
  int (*put_graphics)();
  void (*pulldown_set_fill_color)(int r, int g, int b);
  void (*pulldown_set_text_color)(int r, int g, int b);
  void (*pulldown_set_bevel_color)(int r, int g, int b);
  int (*ask_yes_no)(const char* message);
  // Copies the typed text into buffer (of buffer_size bytes) on acceptance.
  int (*ask_string)(const char* prompt, char* buffer, int buffer_size);
  // Returns the informing window's demon (destroyed by the caller with
  // message 1), or null.
  void* (*inform)(const char* text, int font, int x, int y);
};

// Installs a table; null slots keep the stand-ins. Returns the previous table.
widget_services install_widget_services(const widget_services& services);
const widget_services& current_widget_services();

int getQuibBatchMode();
int getGraphics();
int putGraphics();
void pulldown_set_fill_color(int r, int g, int b);
void pulldown_set_text_color(int r, int g, int b);
void pulldown_set_bevel_color(int r, int g, int b);
int ask_yes_no(const char* message);
int ask_string(const char* prompt, char* buffer, int buffer_size);
void* inform(const char* text, int font, int x, int y);

}  // namespace orvane
