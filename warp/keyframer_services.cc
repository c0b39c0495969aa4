#include "warp/keyframer_services.h"

namespace orvane {

namespace {

int answer_0() { return 0; }
int answer_1() { return 1; }

// Built on the first call; later calls return the same mesh, so edits made through the pointer
// persist.
warp_mesh_state* own_identity_mesh() {
  static warp_mesh_state mesh = [] {
    warp_mesh_state m;
    init_warp_mesh_state(&m);
    return m;
  }();
  return &mesh;
}

// A setter stores its int unchanged, so setting 5 reads back as 5, not 1.
int part_switches[3] = {1, 1, 1};
int fill_part_on() { return part_switches[0]; }
int outline_part_on() { return part_switches[1]; }
int dropshadow_part_on() { return part_switches[2]; }
void set_fill_part_on(int on) { part_switches[0] = on; }
void set_outline_part_on(int on) { part_switches[1] = on; }
void set_dropshadow_part_on(int on) { part_switches[2] = on; }

camera* no_camera() { return nullptr; }
int no_look_at(object3d*, vector*) { return 0; }
void nothing() {}
void nothing_at(int) {}
void no_handles(demon*) {}
void no_forget(object*) {}
demon* no_panel(demon*, int, int, int, int, camera*, set**, view_demon*, titler*) { return nullptr; }
void resize_nothing(float, float) {}
object* no_object() { return nullptr; }
void no_keyframe_data(object*, int) {}
void no_part_button(demon*, int) {}
void no_style_menu(demon*) {}
void nothing_but(int, int) {}
int delete_allowed(int, int) { return 1; }

}  // namespace

ORVANE_SEAM_DEFINE(keyframer_services, ORVANE_KEYFRAMER_SLOTS, install_keyframer_services,
                   current_keyframer_services)

}  // namespace orvane
