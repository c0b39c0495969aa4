#pragma once
// The light records as the program starts, with the calls they make
// outward counted: the soft shadow handed to the renderer, letter lights
// rebuilt (each rebuild reads the lights once), the keyframer's cell and
// colour switch set by the test. Everything goes back afterwards.
#include <gtest/gtest.h>

#include <vector>

#include "core/vector.h"
#include "titler/editor/render_panel_services.h"
#include "letters/services.h"
#include "titler/tools/light_keys.h"

namespace lights_test {

using namespace orvane;

struct outward {
  int soft_shadow_calls = 0, soft_shadow_size = 0;
  float soft_shadow_intensity = 0;
  int letter_light_reads = 0;
  int cell = 0, colour_update = 1;
};
inline outward calls;

inline void count_soft_shadow(int size, float* intensity) {
  ++calls.soft_shadow_calls;
  calls.soft_shadow_size = size;
  calls.soft_shadow_intensity = intensity ? *intensity : -1;
}
inline void count_light_reads(vector c[4], float a[4], vector* ambient) {
  ++calls.letter_light_reads;
  titler_current_lights(c, a, ambient);
}
inline int fake_cell() { return calls.cell; }
inline int fake_colour_update() { return calls.colour_update; }

struct key {
  int cell;
  float red, angle;
};

class Lights : public testing::Test {
 protected:
  render_panel_services render_before{};
  titler_services tools_before{};
  keyframer_services keyframer_before{};
  void SetUp() override {
    lights_forget();
    calls = {};
    render_panel_services r = current_render_panel_services();
    r.titler_set_soft_shadow = count_soft_shadow;
    render_before = install_render_panel_services(r);
    titler_services t = current_titler_services();
    t.titler_get_lights = count_light_reads;
    t.titler_lights_changing = titler_light_keys_changing;
    tools_before = install_titler_services(t);
    keyframer_services k{};
    k.anim_get_curr_time = fake_cell;
    k.inq_keyframer_color_update = fake_colour_update;
    keyframer_before = install_keyframer_services(k);
  }
  void TearDown() override {
    install_render_panel_services(render_before);
    install_titler_services(tools_before);
    install_keyframer_services(keyframer_before);
    lights_forget();
  }
  static light_state& s() { return the_lights.state; }
  static void select_all(int on = 1) {
    for (int32_t& f : s().light_selected) f = on;
    s().ambient_selected = s().shadow_selected = on;
  }
  // A light list from these keys (green is half the red), built through
  // the file loader so that it keeps the order given.
  static void load_light(int index, const std::vector<key>& keys) {
    for (const key& k : keys) {
      light_keyframe l{};
      l.cell = k.cell;
      l.red = k.red;
      l.green = k.red / 2;
      l.angle = k.angle;
      load_in_light_keyframe(index, &l);
    }
  }
  static void load_shadow(int cell, float size, float intensity) {
    shadow_keyframe k{};
    k.cell = cell;
    k.size = size;
    k.intensity = intensity;
    load_in_shadow_keyframe(&k);
  }
  template <class K>
  static std::vector<int> cells(const K* head) {
    std::vector<int> out;
    const K* before = nullptr;
    for (const K* k = head; k; before = k, k = k->next) {
      EXPECT_EQ(k->previous, before) << "broken back link at cell " << k->cell;
      out.push_back(k->cell);
    }
    return out;
  }
};

}  // namespace lights_test
