// The program installs the keyframer at start-up, before the titler builds
// the keyframer's panel: whatever the layers below ask it in between, or in
// a run that never builds the panel, the keyframer must answer as their
// stand-ins did, since its state is not set up yet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/object.h"
#include "core/vector.h"
#include "program/install.h"
#include "warp/keyframer_services.h"

namespace orvane {
namespace {

// What the lower layers' calls answer, one line each.
std::string answers() {
  std::string out;
  auto say = [&out](const char* what, long value) { out += std::string(what) + " " + std::to_string(value) + "\n"; };
  say("warp on", inq_warp_mesh_on());
  say("moves mode", inq_moves_mode());
  warp_mesh_state identity;
  init_warp_mesh_state(&identity);
  const warp_mesh_state* mesh = keyframer_get_warp_mesh_state();
  say("identity mesh", mesh && std::memcmp(mesh, &identity, sizeof identity) == 0);
  say("colour update", inq_keyframer_color_update());
  say("fill part", inq_keyframer_set_fill_part());
  say("outline part", inq_keyframer_set_outline_part());
  say("drop shadow part", inq_keyframer_set_dropshadow_part());
  set_keyframer_set_outline_part(0);
  say("outline part turned off", inq_keyframer_set_outline_part());
  set_keyframer_set_outline_part(1);
  say("start cell", anim_get_start_time());
  say("current cell", anim_get_curr_time());
  say("end cell", anim_get_end_time());
  say("camera", get_keyframer_camera() != nullptr);
  say("camera moving", keyframer_camera_moving());
  say("previewing", inq_previewing());
  vector point = {1, 2, 3};
  say("look-at", keyframer_get_look_at(nullptr, &point));
  say("look-at point untouched", point.x == 1 && point.y == 2 && point.z == 3);
  say("keyframe object", get_curr_keyframe_object() != nullptr);
  // Answerless calls: they must find nothing to do.
  update_object_geometry_data();
  update_keyframer_tangent_agents(nullptr);
  destroy_keyframer_tangent_agents_time(0);
  object gone{};
  keyframer_forget_object(&gone);
  return out;
}

TEST(KeyframerBeforeItsPanel, AnswersTheLowerLayersAsTheStandInsDo) {
  // A fresh process: no earlier case has built a panel or installed anything.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string stand_ins = answers();
        install_program_services();
        const std::string keyframer = answers();
        if (keyframer != stand_ins)
          std::fprintf(stderr, "stand-ins:\n%s\nkeyframer:\n%s", stand_ins.c_str(), keyframer.c_str());
        std::fflush(stderr);
        // No exit handlers: the leak check would judge a process cut short.
        _exit(keyframer == stand_ins ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvane
