// Temporary least working forms of the widget library's services, until the
// widget library installs its own: inform opens a plain undecorated window
// showing the text.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/demon_names.h"
#include "core/gl.h"
#include "core/system.h"
#include "core/widget_services.h"
#include "core/window_demon.h"

namespace orvane {

namespace {

constexpr int kInformFont = 11;

// Heap payload of the label, hung on its user_data. The label owns it, and destroy_inform_text
// frees it.
struct inform_text {
  std::string text;
  int font;
};

// Returns without drawing when user_data is null, the state destroy_inform_text leaves behind.
int draw_inform_text(display_object* o) {
  const auto* t = static_cast<const inform_text*>(static_cast<demon*>(o)->user_data);
  if (!t) return 0;
  gl_set_draw_value(132);
  gl_draw_text(o->box[0], o->box[1], t->font, t->text.c_str());
  return 0;
}

// Frees the payload and clears the pointer before the common destroy, so a second call deletes
// only null.
int destroy_inform_text(object* o, void* sender, void* argument, void* extra) {
  auto* d = static_cast<demon*>(o);
  delete static_cast<inform_text*>(d->user_data);
  d->user_data = nullptr;
  return demon_destroy(o, sender, argument, extra);
}

void* standin_inform(const char* text, int font, int x, int y) {
  if (!text) text = "";
  int16_t extent[2] = {0, 0};
  gl_inq_text_extent(text, extent, font);
  int16_t screen[2];
  gl_inq_screen_size(screen);
  // An extent of 100 by 12 gives a window of 130 by 42. The label sits 10 in from the left and
  // bottom, which leaves 20 at the right and top.
  const int w = extent[0] + 30, h = extent[1] + 30;
  int left = x - w / 2, bottom = y - h / 2;
  // The outer max wins, so a window wider than the screen starts at 0 and loses its right side.
  left = std::max(0, std::min(left, screen[0] - w));
  bottom = std::max(0, std::min(bottom, screen[1] - h));
  iris_window_demon* window = create_iris_window_demon_pushed(nullptr, left, bottom, w, h, nullptr, nullptr, nullptr);
  if (!window) return nullptr;
  // The creator installed pushdown_iris_window here, which would only hide the window and keep the
  // demon.
  window->procedures[kGenDestroy] = iris_demon_destroy;
  generic_demon* label = create_generic_demon(nullptr, extent[0], extent[1]);
  if (label) {
    label->box[0] = static_cast<int16_t>(left + 10);
    label->box[1] = static_cast<int16_t>(bottom + 10);
    label->draw = draw_inform_text;
    label->erase = nullptr;
    label->user_data = new inform_text{text, font};
    label->procedures[kGenDestroy] = destroy_inform_text;
    add_demon(label, window);
  }
  name_object(("Inform: " + std::string(text)).c_str(), window);
  send_message(window, 46, inq_demon_god());
  return window;
}

}  // namespace

void install_widget_standins() {
  widget_services s{};
  s.inform = standin_inform;
  install_widget_services(s);
}

}  // namespace orvane
