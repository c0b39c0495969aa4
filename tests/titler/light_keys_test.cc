/*
 * Drives the light, ambient and shadow key lists directly, without the dialog. Tests fill a list
 * through the file loader or by adding keys at a faked cell, run one operation, then look at three
 * places: the lists, the edited values in the state, and the current lights the letters are lit
 * by. Counters in the fixture show when letters were relit and which soft shadow went out. Much of
 * the checking is about which lists an operation may touch, as the selection flags decide that.
 */
#include "titler/tools/light_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "titler/lights_fixture.h"

namespace orvane {
namespace {

using lights_test::calls;
using lights_test::key;
constexpr float kPi = 3.14159265358979f;

class LightKeys : public lights_test::Lights {};

// Linear blend from a at u = 0 to b at u = 1; for example 0.2 to 0.6 at 0.95 gives 0.58.
float blend(float a, float b, float u) { return a + (b - a) * u; }

// Light 0's red and angle looked at a cell or a render time.
struct interpolation_case {
  const char* name;
  std::vector<key> keys;
  // Chooses the entry point: true passes the fractional time to the renderer's call, false passes
  // a whole cell to the titler's.
  bool at_time;
  float when;
  float red, angle;
};

// At time 19.5 between keys 10 and 20 the fraction is (19.5 - 10) / 10 = 0.95, so the part after
// the point still counts in the blend, even though whole cells are used to find the keys. Outside
// the keys the nearest one is held.
TEST_F(LightKeys, InterpolationHoldsBlendsAndTruncatesTimes) {
  const std::vector<key> one = {{30, 0.7f, 1.0f}};
  const std::vector<key> two = {{10, 0.2f, 1.0f}, {20, 0.6f, 3.0f}};
  // Halfway from 45 to 315 degrees is 180 when blended as plain numbers; the short way round
  // through zero would give 0.
  const std::vector<key> turn = {{0, 0.0f, kPi / 4}, {10, 1.0f, 7 * kPi / 4}};
  const interpolation_case cases[] = {
      {"one key, before it", one, false, 0, 0.7f, 1.0f},
      {"one key, at it", one, false, 30, 0.7f, 1.0f},
      {"one key, after it", one, false, 99, 0.7f, 1.0f},
      {"one key, time before", one, true, 5.5f, 0.7f, 1.0f},
      {"one key, time after", one, true, 80.25f, 0.7f, 1.0f},
      {"before the first key: held", two, false, 5, 0.2f, 1.0f},
      {"time before the first key: held", two, true, 5, 0.2f, 1.0f},
      {"negative time truncates toward zero", two, true, -3.7f, 0.2f, 1.0f},
      {"between", two, false, 15, 0.4f, 2.0f},
      {"time 19.5 blends with 0.95", two, true, 19.5f, blend(0.2f, 0.6f, 0.95f), blend(1, 3, 0.95f)},
      {"time 20.5 takes the key at 20", two, true, 20.5f, 0.6f, 3.0f},
      {"after the last", two, false, 25, 0.6f, 3.0f},
      {"angles blend without wrap", turn, false, 5, 0.5f, kPi},
  };
  for (const interpolation_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The loader adds to whatever the list already holds, so keys from the row before would mix
    // with these.
    clear_light_keyframes();
    load_light(0, c.keys);
    if (c.at_time) renderer_interpolate_lights(&c.when);
    else titler_interpolate_lights(static_cast<int>(c.when));
    EXPECT_FLOAT_EQ(s().colour[0][0], c.red);
    EXPECT_FLOAT_EQ(s().colour[0][1], c.red / 2);
    EXPECT_FLOAT_EQ(s().angle[0], c.angle);
    EXPECT_FLOAT_EQ(the_lights.current.colour[0][0], c.red);
    EXPECT_FLOAT_EQ(the_lights.current.angle[0], c.angle);
  }
}

// Light 1 is the only list with a key, yet the edited values of lights 2 and 3 reach the current
// lights too. Relighting the letters needs both a key in a list that was walked and the
// keyframer's colour switch; the soft shadow goes out either way.
TEST_F(LightKeys, InterpolationPublishesEveryLightAndRebuildsLettersOnlyForKeyedLists) {
  s().colour[2][1] = 0.9f;  // light 2 has no keys: its state still goes out
  s().angle[3] = 2.0f;
  load_light(1, {{0, 0.5f, 1.0f}});
  titler_interpolate_lights(4);
  EXPECT_FLOAT_EQ(the_lights.current.colour[2][1], 0.9f);
  EXPECT_FLOAT_EQ(the_lights.current.angle[3], 2.0f);
  EXPECT_EQ(calls.letter_light_reads, 1);
  EXPECT_EQ(calls.soft_shadow_calls, 1);

  calls.colour_update = 0;
  titler_interpolate_lights(4);
  EXPECT_EQ(calls.letter_light_reads, 1);
  EXPECT_EQ(calls.soft_shadow_calls, 2);

  // The unselected interpolation leaves the selected list's values alone.
  calls.colour_update = 1;
  // With light 1 selected its list is skipped, so the key's 0.5 must not replace the 0.25 set
  // here.
  s().light_selected[1] = 1;
  s().colour[1][0] = 0.25f;
  titler_interpolate_unselected_lights(4);
  EXPECT_FLOAT_EQ(s().colour[1][0], 0.25f);
  EXPECT_EQ(calls.letter_light_reads, 1) << "no list walked had keys";
}

TEST_F(LightKeys, ShadowKeysOnlyDoNotChangeLightsButSetTheSoftShadow) {
  load_shadow(0, 2.0f, 0.5f);
  load_shadow(10, 7.0f, 1.5f);
  EXPECT_EQ(titler_light_keys_changing(), 0);
  titler_interpolate_lights(5);
  EXPECT_EQ(calls.soft_shadow_calls, 1);
  EXPECT_EQ(calls.soft_shadow_size, 4);  // 4.5 toward zero
  EXPECT_FLOAT_EQ(calls.soft_shadow_intensity, 1.0f);
  const float t = 9.9f;
  renderer_interpolate_lights(&t);
  EXPECT_EQ(calls.soft_shadow_size, 6);  // 6.95
  EXPECT_EQ(titler_softness_animated(), 1);
  // Index -1 is the ambient list, which counts as a light while the shadow list does not.
  load_light(-1, {{3, 0.1f, 0}});
  EXPECT_EQ(titler_light_keys_changing(), 1);
}

TEST_F(LightKeys, AddingKeepsOneKeyPerCellInOrderAndPublishesTheSelectedParts) {
  s().light_selected[0] = s().shadow_selected = 1;
  // Added out of order on purpose, so that the sorted result comes from the insertion and not from
  // the calls.
  for (int cell : {20, 10, 30}) {
    calls.cell = cell;
    s().colour[0][0] = cell / 100.0f;
    add_light_keyframes();
  }
  calls.cell = 20;
  s().colour[0][0] = 0.99f;
  s().colour[1][0] = 0.5f;  // not selected: neither keyed nor published
  s().soft_shadow_size = 8.9f;
  add_light_keyframes();
  EXPECT_EQ(cells(s().light_keys[0]), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(cells(s().shadow_keys), (std::vector<int>{10, 20, 30}));
  EXPECT_FLOAT_EQ(s().light_keys[0]->next->red, 0.99f);
  EXPECT_EQ(s().light_keys[1], nullptr);
  EXPECT_EQ(s().ambient_keys, nullptr);
  EXPECT_FLOAT_EQ(the_lights.current.colour[0][0], 0.99f);
  EXPECT_FLOAT_EQ(the_lights.current.colour[1][0], 0.35f);
  EXPECT_EQ(calls.soft_shadow_size, 8);
  // One rebuild for each of the four adds, the replacing one included.
  EXPECT_EQ(calls.letter_light_reads, 4);

  s().ambient_selected = 1;
  s().ambient[2] = 0.3f;
  add_light_keyframes();
  EXPECT_FLOAT_EQ(s().ambient_keys->blue, 0.3f);
  EXPECT_EQ(s().ambient_keys->angle, 0.0f);
}

TEST_F(LightKeys, ChangingTimeOntoAnOccupiedCellDropsThatKeyAndKeepsOrder) {
  load_light(0, {{10, 0.1f, 0}, {20, 0.2f, 0}, {30, 0.3f, 0}});
  load_light(1, {{10, 0.1f, 0}});
  s().light_selected[0] = 1;
  // Each pair is the old cell, then the new one. A pair with equal cells, or with no key at the
  // old cell, leaves the list alone.
  const int same[2] = {20, 20}, missing[2] = {11, 40}, onto[2] = {10, 30}, back[2] = {30, 5};
  change_lights_time(same);
  change_lights_time(missing);
  EXPECT_EQ(cells(s().light_keys[0]), (std::vector<int>{10, 20, 30}));
  change_lights_time(onto);
  EXPECT_EQ(cells(s().light_keys[0]), (std::vector<int>{20, 30}));
  // The key at 30 now has red 0.1, so the moved key won and the one that stood there was dropped.
  EXPECT_FLOAT_EQ(s().light_keys[0]->next->red, 0.1f);
  change_lights_time(back);
  EXPECT_EQ(cells(s().light_keys[0]), (std::vector<int>{5, 20}));
  EXPECT_EQ(cells(s().light_keys[1]), (std::vector<int>{10})) << "unselected lists stay";
}

// The new cell is origin + (cell - origin) * scale, cut toward zero: 5 becomes 7.5 and then 7, 15
// becomes 12.5 and then 12, and -4 becomes exactly 3. A key at the origin stays put.
TEST_F(LightKeys, DurationScalingRoundsTowardZeroInEveryList) {
  load_light(3, {{5, 0, 0}, {10, 0, 0}, {15, 0, 0}});
  load_shadow(-4, 1, 1);
  const float scale = 0.5f;
  const int origin = 10;
  change_duration_light_keyframes(&scale, &origin);
  EXPECT_EQ(cells(s().light_keys[3]), (std::vector<int>{7, 10, 12}));
  EXPECT_EQ(cells(s().shadow_keys), (std::vector<int>{3}));
}

// Cell 10 has keys in selected and unselected lists, and cell 20 only in a selected one, so the
// three queries can be told apart before and after the deletion.
TEST_F(LightKeys, DeletingTakesTheKeyOfTheSelectedListsOnly) {
  load_light(0, {{10, 0, 0}, {20, 0, 0}});
  load_light(2, {{10, 0, 0}});
  load_shadow(10, 1, 1);
  s().light_selected[0] = s().shadow_selected = 1;
  EXPECT_EQ(at_selected_lights_keyframe(10), 1);
  EXPECT_EQ(at_unselected_lights_keyframe(20), 0);
  delete_lights_keyframes(10);
  EXPECT_EQ(cells(s().light_keys[0]), (std::vector<int>{20}));
  EXPECT_EQ(cells(s().light_keys[2]), (std::vector<int>{10}));
  EXPECT_EQ(s().shadow_keys, nullptr);
  EXPECT_EQ(at_unselected_lights_keyframe(10), 1);
  EXPECT_EQ(at_selected_lights_keyframe(10), 0);
  EXPECT_EQ(at_lights_keyframe(10), 1);
}

TEST_F(LightKeys, AnimatedComparesColourBitsAndAngles) {
  load_light(0, {{0, 0.5f, 1}, {10, 0.5f, 1}});
  EXPECT_EQ(titler_lights_animated(), 0);
  load_light(-1, {{0, 0.5f, 0}});
  light_keyframe negative_zero{};
  negative_zero.red = 0.5f;
  negative_zero.green = -0.0f;  // equal as a number, other bits
  negative_zero.cell = 5;
  // The loader helper set green to half the red, 0.25. It must be plain zero here, or the two keys
  // would differ as numbers and the sign bit would prove nothing.
  s().ambient_keys->green = 0.0f;
  load_in_light_keyframe(-1, &negative_zero);
  EXPECT_EQ(titler_lights_animated(), 1);
  clear_light_keyframes();
  load_light(2, {{0, 0.5f, 1}, {10, 0.5f, 1.5f}});
  EXPECT_EQ(titler_lights_animated(), 1);
  load_shadow(0, 3, 1);
  load_shadow(9, 3, 1);
  EXPECT_EQ(titler_softness_animated(), 0);
}

TEST_F(LightKeys, CopyAndPasteMoveTheValuesOfTheLightsSelectedAtCopy) {
  EXPECT_EQ(copy_lights_keyframes(), 0);
  EXPECT_EQ(lights_copy_data(), 0);
  s().colour[0][0] = 0.3f;  // must not be pasted: not copied
  paste_lights_data();
  EXPECT_FLOAT_EQ(s().colour[0][0], 0.3f);

  s().light_selected[2] = s().shadow_selected = 1;
  s().colour[2][1] = 0.8f;
  s().angle[2] = 1.25f;
  s().soft_shadow_size = 9;
  s().soft_shadow_intensity = 2;
  s().colour[0][0] = 0.4f;
  EXPECT_EQ(copy_lights_keyframes(), 1);
  EXPECT_EQ(lights_copy_data(), 1);

  // The state is overwritten and the selection changed after the copy, so the values below can
  // come only from the copy, and light 2 gets its own back though it is no longer selected.
  s().colour[2][1] = 0;
  s().angle[2] = 0;
  s().soft_shadow_size = 1;
  s().soft_shadow_intensity = 0;
  s().colour[0][0] = 0.6f;
  s().light_selected[2] = 0;
  s().ambient_selected = 1;
  paste_lights_data();
  EXPECT_FLOAT_EQ(s().colour[2][1], 0.8f);
  EXPECT_FLOAT_EQ(s().angle[2], 1.25f);
  EXPECT_FLOAT_EQ(s().soft_shadow_size, 9);
  EXPECT_FLOAT_EQ(s().soft_shadow_intensity, 2);
  EXPECT_FLOAT_EQ(s().colour[0][0], 0.6f);
  EXPECT_FLOAT_EQ(the_lights.current.colour[2][1], 0) << "the current lights wait for a key";

  // Whatever the keyframer selects meanwhile, the selection comes back.
  select_all();
  // Brings back the flags as they were when the paste began: light 2 off, ambient and shadow on.
  // The shadow was copied too, and still stays selected.
  deselect_copied_lights();
  EXPECT_EQ(s().light_selected[0], 0);
  EXPECT_EQ(s().light_selected[2], 0);
  EXPECT_EQ(s().ambient_selected, 1);
  EXPECT_EQ(s().shadow_selected, 1);
}

TEST_F(LightKeys, TitleFileValuesApplyToStateAndCurrentLights) {
  const float colours[4][3] = {{0.1f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0, 0}, {0.4f, 0, 0}};
  const float angles[4] = {1, 2, 3, 4};
  const float ambient[3] = {0, 0, 0.5f};
  V15_titler_load_in_lights(colours, angles, ambient, 6.75, 0.25);
  EXPECT_FLOAT_EQ(the_lights.current.colour[3][0], 0.4f);
  EXPECT_FLOAT_EQ(the_lights.current.angle[1], 2);
  EXPECT_FLOAT_EQ(s().ambient[2], 0.5f);
  EXPECT_EQ(calls.soft_shadow_size, 6);
  EXPECT_FLOAT_EQ(calls.soft_shadow_intensity, 0.25f);
  EXPECT_EQ(calls.letter_light_reads, 1);

  // A 1.3 file's records A..E go to lights 2, 3, 0, 1 and the ambient.
  const float A[3] = {1, 0, 0}, B[3] = {2, 0, 0}, C[3] = {3, 0, 0}, D[3] = {4, 0, 0}, E[3] = {5, 0, 0};
  titler_load_in_lights(A, B, C, D, E);
  // Indexed by light: light 0 gets C, light 1 gets D, light 2 gets A and light 3 gets B.
  const float want[4] = {3, 4, 1, 2};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(the_lights.current.colour[i][0], want[i]) << i;
  EXPECT_FLOAT_EQ(the_lights.current.ambient[0], 5);
  EXPECT_FLOAT_EQ(the_lights.current.angle[1], 2) << "angles are kept";
}

TEST_F(LightKeys, SoftShadowSizesOutsideIntStayDefined) {
  EXPECT_EQ(soft_shadow_pixels(3.99f), 3);
  EXPECT_EQ(soft_shadow_pixels(-2.5f), -2);
  // Converting a float beyond int's range, or a NaN, is undefined in C++, so the size is limited
  // to the largest int and NaN becomes 0.
  EXPECT_EQ(soft_shadow_pixels(1e30f), 2147483647);
  EXPECT_EQ(soft_shadow_pixels(std::nanf("")), 0);
}

}  // namespace
}  // namespace orvane
