// Until the image file tool exists the disk menu is an empty panel that
// keeps the disk half of the state it is set to.
#include "render_output/disk_machine_menu.h"

#include <cstring>

#include "core/demon.h"
#include "core/generic_demon.h"
#include "text/image_state.h"
#include "widgets/classes/widgets.h"

namespace orvane::rendering {

int disk_machine_menu_set(object* menu, void*, void* state, void*) {
  auto* kept = static_cast<image_state*>(static_cast<demon*>(menu)->user_data);
  if (kept && state) *kept = *static_cast<const image_state*>(state);
  return 0;
}

int disk_machine_menu_get(object* menu, void*, void* out, void*) {
  auto* kept = static_cast<image_state*>(static_cast<demon*>(menu)->user_data);
  if (!kept || !out) return 0;
  auto* s = static_cast<image_state*>(out);
  s->machine = 0;
  s->format = kept->format;
  s->start = kept->start;
  s->length = kept->length;
  std::memcpy(s->path, kept->path, sizeof s->path);
  std::memcpy(s->pattern, kept->pattern, sizeof s->pattern);
  std::memcpy(s->scripts[0], kept->scripts[0], sizeof s->scripts[0]);
  return 0;
}

int create_disk_machine_menu(demon** out, demon* tool, image_state* state) {
  generic_demon* menu = create_generic_demon(nullptr, tool ? tool->box[2] : 100, tool ? tool->box[3] : 100);
  if (!menu) return 0;
  menu->user_data = state;
  if (tool) {
    place_widget(menu, tool, 0, 0);
    add_pop_demon(menu, tool);
  }
  menu->procedures[kGenSet] = disk_machine_menu_set;
  menu->procedures[kGenGet] = disk_machine_menu_get;
  if (out) *out = menu;
  return 1;
}

}  // namespace orvane::rendering
