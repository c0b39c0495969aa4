/*
 * Brings the toolkit up and down around one flag and one root demon. Start-up prepares the
 * graphics device first, then builds a root demon the size of the application display and
 * publishes it through demon_god; the flag turns a repeated start-up into a no-op. The colour
 * setters pass their values to the GL layer and the pulldown settings, and the flag and root
 * decide whether the overlay map is written too.
 */
#include "core/system.h"

#include "core/demon.h"
#include "core/demon_draw.h"
#include "core/demon_names.h"
#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/widget_services.h"
#include "core/window_demon.h"

namespace orvane {

namespace {
int16_t toolkit_initialised = 0;
}

int16_t inq_toolkit_initialised() { return toolkit_initialised; }

int system_init(int argc, char** argv, char** envp) {
  if (toolkit_initialised) return 0;
  // A device failure leaves the flag at 0, so a later call goes through the whole start-up again.
  if (device_init(argc, argv, envp) != 0) return -1;
  toolkit_initialised = 255;
  const app_display_mode* mode = gl_inq_app_display_mode();
  generic_demon* god = create_generic_demon(nullptr, mode->width, mode->height);
  if (!god) return -1;
  god->box[0] = 0;
  god->box[1] = 0;
  god->procedures[kGenBoxIn] = iris_demon_box_in;
  god->cursor_draw = x_cursor;
  god->cursor_erase = x_cursor;
  if (!getQuibBatchMode()) god->flags |= kFlagVisible;
  god->flags |= kFlagInputEnabled;
  god->user_data = nullptr;
  demon_god = god;
  name_object("god", god);
  return 0;
}

void system_forget() {
  event_loop_forget();
  if (demon_god) demon_god->user_data = nullptr;
  demon_god = nullptr;
  destroy_ui_symbol_table();
  toolkit_initialised = 0;
}

int device_init(int, char**, char**) {
  gl_terminate(255);
  gl_initialize();
  if (gl_init_font_table() != 0) return -1;
  gl_init_bitmap_table();
  GL_IsRealityEngine = 0;
  return 0;
}

void device_terminate() {
  gl_free_bitmap_table();
  gl_terminate(0);
}

void system_terminate() { device_terminate(); }

void gl_set_ui_color(int index, int r, int g, int b) {
  uint32_t packed = 0;
  gl_pack_color(&packed, r, g, b);
  gl_set_color_map_entry(nullptr, index, packed);
}

void gl_set_pup_color(int kind, int r, int g, int b) {
  // Worked out once so that entering and leaving overlay drawing stay paired. Until the root has a
  // first kid only the pulldown call is made, and a kind outside 1 to 3 then changes nothing.
  const bool overlay = toolkit_initialised && demon_god && demon_god->first_kid;
  if (overlay) {
    gl_set_draw_mode(0, 1);
    gl_overlay_map_color(kind, r, g, b);
  }
  switch (kind) {
    case 1: pulldown_set_fill_color(r, g, b); break;
    case 2: pulldown_set_text_color(r, g, b); break;
    case 3: pulldown_set_bevel_color(r, g, b); break;
    default: break;
  }
  if (overlay) gl_set_draw_mode(0, 0);
}

}  // namespace orvane
