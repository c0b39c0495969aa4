// The numeric control window: what it shows of the current keyframe object
// and what typing into its fields does to the camera and to every selected
// block.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "controls_fixture.h"

namespace orvane {
namespace {

using namespace keyframing;

// The fields take degrees while blocks and agents hold radians, so expected angles are converted
// with this.
constexpr double kPi = 3.14159265358979323846;
// The values double as indices into numeric() and into the enabled tables below, so their order
// must match the order of the fields.
enum { kX, kY, kAngle, kXScale, kYScale };

class NumericControl : public ControlsTest {};

TEST_F(NumericControl, FieldsFollowTheCurrentObjectAndItsOrientationMode) {
  text_block* b = block("AB", {0, 0, 0});
  generic_agent* a = agent_for(b);
  struct field_case {
    const char* name;
    // A callable, because a case may change the scene first, and that must wait until the case's
    // turn.
    std::function<object*()> make_current;
    bool enabled[5];
    const char* heading;
  };
  // Order matters: the last case puts the block on its path and nothing undoes that, so the plain
  // block case has to run before it.
  const field_case cases[] = {
      {"no object", [] { return nullptr; }, {false, false, false, false, false}, nullptr},
      {"camera", [&] { return camera_object(); }, {true, true, false, true, true}, "Camera Control"},
      {"block interpolating", [&] { return as_object(b); }, {true, true, true, true, true}, "Text Block Control"},
      {"block with its path leading",
       [&] {
         path_on(a);
         // With the path leading, the orientation comes from the path, so the angle field is
         // expected to be disabled while position and scales stay open.
         set_mode(b, kPathRightLeadsBestUp);
         return as_object(b);
       },
       {true, true, false, true, true},
       "Text Block Control"},
  };
  for (const field_case& c : cases) {
    SCOPED_TRACE(c.name);
    object* o = c.make_current();
    // The pointer is assigned directly, so the fields are refreshed by the explicit call that
    // follows.
    p().current_object = o;
    keyframing::update_object_geometry_data();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(enabled(numeric(i)), c.enabled[i]) << i;
    // Without an object there is no heading or scale to compare, so the case ends once the fields
    // are seen to be blank.
    if (!o) {
      for (int i = 0; i < 5; ++i) EXPECT_EQ(text_of(numeric(i)), "") << i;
      continue;
    }
    EXPECT_STREQ(static_cast<text_demon*>(p().numeric_heading)->text, c.heading);
    const bool camera = o == camera_object();
    // A camera scale has to stay positive, while a block may take a negative one, hence the very
    // low minimum.
    EXPECT_FLOAT_EQ(static_cast<edit_value_demon*>(numeric(kXScale))->minimum, camera ? 1e-6f : -2.9e37f);
    EXPECT_EQ(text_of(numeric(kXScale)), "1");
    if (camera) {
      EXPECT_EQ(text_of(numeric(kAngle)), "");
    }
  }
}

TEST_F(NumericControl, NothingCanBeTypedWithoutAnObjectAndTheCameraKeepsItsScaleAboveZero) {
  float before[6];
  std::copy(cam_->window, cam_->window + 6, before);
  p().current_object = nullptr;
  keyframing::update_object_geometry_data();
  type(numeric(kXScale), "3\r");
  EXPECT_EQ(text_of(numeric(kXScale)), "");
  EXPECT_FLOAT_EQ(cam_->window[kWindowWidth], before[kWindowWidth]);

  // From here the typed values go to the camera.
  keyframing::update_object_keyframe_data(camera_object(), 0);
  // Zero lies below the camera's minimum of 1e-6, so the entry is reported and the field settles
  // on that minimum.
  const std::string said = messages_of([&] { type(numeric(kXScale), "0\r"); });
  EXPECT_NE(said.find("is less than minimum"), std::string::npos) << said;
  EXPECT_FLOAT_EQ(value_of(numeric(kXScale)), 1e-6f);
  // The window is 720 wide at scale 1, so 1e-6 leaves 0.00072. The X scale touches the width
  // alone, and the height keeps its earlier value.
  EXPECT_FLOAT_EQ(cam_->window[kWindowWidth], 720 * 1e-6f);
  EXPECT_FLOAT_EQ(cam_->window[kWindowHeight], before[kWindowHeight]);
  type(numeric(kY), "-40\r");
  EXPECT_FLOAT_EQ(cam_->base.position.y, -40);
  // Typing the angle is impossible: the camera does not turn.
  type(numeric(kAngle), "30\r");
  EXPECT_EQ(text_of(numeric(kAngle)), "");
  // A camera turned by 30 degrees would have an up vector with an x part of about 0.5 in size.
  EXPECT_FLOAT_EQ(cam_->base.up.x, 0);
}

TEST_F(NumericControl, APositionPutsTheCentreOfEverySelectedBlockThere) {
  // The texts differ in length and the blocks in place, so moving them all by one shared offset
  // would not bring their centres together.
  std::vector<text_block*> picked = {block("AB", {-300, 0, 0}), block("CDE", {40, 100, 0}), block("F", {200, -150, 0})};
  text_block* left_alone = block("GH", {-100, -200, 0});
  std::vector<generic_agent*> agents;
  for (text_block* b : picked) {
    agents.push_back(agent_for(b));
    select(b);
  }
  // This block gets an agent too, so being unselected is what sets it apart from the others.
  agent_for(left_alone);
  // The second block follows its motion path: its path points come along.
  agent_key(agents[1], 0);
  path_on(agents[1]);
  // Only the first block is current; the other two must move because they are selected.
  keyframing::update_object_keyframe_data(as_object(picked[0]), 0);
  struct position_case {
    int field;
    const char* keys;
    float value;
  };
  for (const position_case c : {position_case{kX, "100\r", 100}, position_case{kY, "-25.5\r", -25.5f}}) {
    SCOPED_TRACE(c.field);
    // Taken anew on each pass, since the X pass has already moved the blocks before the Y pass
    // starts.
    const vector untouched = block_centre(left_alone);
    const vector path_before = static_cast<object_keyframe*>(picked[1]->base.base.keyframes)->path_state.position;
    const vector centre_before = block_centre(picked[1]);
    type(numeric(c.field), c.keys);
    for (size_t i = 0; i < picked.size(); ++i) {
      const vector at = block_centre(picked[i]);
      EXPECT_NEAR(c.field == kX ? at.x : at.y, c.value, 1e-3) << i;
      // The agent's pose is the block's: a keyframe set now records it.
      EXPECT_FLOAT_EQ(data(agents[i])->geometry[0], picked[i]->base.base.local[12]) << i;
      // Elements 12 and 13 of the block's matrix are its x and y translation.
      EXPECT_FLOAT_EQ(data(agents[i])->geometry[1], picked[i]->base.base.local[13]) << i;
    }
    const vector path_after = static_cast<object_keyframe*>(picked[1]->base.base.keyframes)->path_state.position;
    // The path point must shift by the same amount as the block's centre, whatever distance that
    // was.
    EXPECT_NEAR(path_after.x - path_before.x, block_centre(picked[1]).x - centre_before.x, 1e-3);
    EXPECT_NEAR(path_after.y - path_before.y, block_centre(picked[1]).y - centre_before.y, 1e-3);
    EXPECT_FLOAT_EQ(block_centre(left_alone).x, untouched.x);
    EXPECT_FLOAT_EQ(block_centre(left_alone).y, untouched.y);
    EXPECT_EQ(data(agents[0])->on_path, 0);
  }
  // Read after both passes, so this also shows that typing Y left the X value at 100.
  EXPECT_NEAR(value_of(numeric(kX)), 100, 1e-3);
  EXPECT_NEAR(value_of(numeric(kY)), -25.5, 1e-3);
}

TEST_F(NumericControl, AnAngleBeyondHalfATurnKeepsItsAngleAndLeadingBlocksKeepTheirs) {
  text_block* current = block("AB", {0, 0, 0});
  text_block* other = block("CD", {0, 300, 0});
  generic_agent* current_agent = agent_for(current);
  generic_agent* other_agent = agent_for(other);
  select(current);
  select(other);
  path_on(other_agent);
  keyframing::update_object_keyframe_data(as_object(current), 0);
  for (int mode = 2; mode <= 15; ++mode) {
    SCOPED_TRACE(mode);
    set_mode(other, mode);
    // Copied after the mode is set, so that any difference found below comes from the typed angle
    // alone. All 16 elements are compared exactly.
    std::vector<float> kept(other->base.base.local, other->base.base.local + 16);
    type(numeric(kAngle), "200\r");
    EXPECT_EQ(std::vector<float>(other->base.base.local, other->base.base.local + 16), kept);
    EXPECT_EQ(other->path_orientation_mode, mode);
  }
  // The current block reached 200 degrees, not -160, and the pull-down
  // says how.
  EXPECT_EQ(current->path_orientation_mode, kPathInterpolateAngles);
  EXPECT_EQ(state().orientation_mode, kPathInterpolateAngles);
  EXPECT_STREQ(static_cast<pulldown_switch*>(p().orientation_pulldown)->label, "Interpolate Angles");
  // 200 degrees is about 3.49 radians; an angle wrapped to -160 would be about -2.79 and fail.
  EXPECT_NEAR(current->base.base.angle, 200 * kPi / 180, 1e-5);
  EXPECT_NEAR(data(current_agent)->geometry[9], 200 * kPi / 180, 1e-5);
  EXPECT_EQ(text_of(numeric(kAngle)), "200");
  // Turning kept the block's centre where it was.
  const vector c = block_centre(current);
  type(numeric(kAngle), "-30\r");
  EXPECT_NEAR(block_centre(current).x, c.x, 1e-3);
  EXPECT_NEAR(block_centre(current).y, c.y, 1e-3);
}

TEST_F(NumericControl, ScalesNeverReachZeroAndKeepTheCentre) {
  // The block stands away from the world origin, so scaling about that origin would shift its
  // centre and be noticed.
  text_block* b = block("ABC", {-100, -50, 0});
  generic_agent* a = agent_for(b);
  select(b);
  keyframing::update_object_keyframe_data(as_object(b), 0);
  struct scale_case {
    int field;
    const char* keys;
    float stored;
  };
  // Entries nearer to zero than 1e-5 are stored as 1e-5 with their sign kept: 0 gives 1e-5 and
  // -0.000001 gives -1e-5, while 2.5 and -3 pass unchanged. The cases build on one block, so 2.5
  // also has to recover from a nearly flat one.
  const scale_case cases[] = {
      {kXScale, "0\r", 1e-5f}, {kXScale, "-0.000001\r", -1e-5f}, {kXScale, "2.5\r", 2.5f},
      {kYScale, "0\r", 1e-5f}, {kYScale, "-3\r", -3},
  };
  for (const scale_case& c : cases) {
    SCOPED_TRACE(c.keys);
    const vector before = block_centre(b);
    type(numeric(c.field), c.keys);
    // The scale is read from the agent's pose, whose float array is viewed as a transform_state.
    const vector& scale = reinterpret_cast<transform_state*>(data(a)->geometry)->scale;
    EXPECT_FLOAT_EQ(c.field == kXScale ? scale.x : scale.y, c.stored);
    EXPECT_NEAR(block_centre(b).x, before.x, 1e-2);
    EXPECT_NEAR(block_centre(b).y, before.y, 1e-2);
  }
}

TEST_F(NumericControl, AQuarterTurnGetsExactZeroCosinesAfterEveryChange) {
  text_block* b = block("AB", {0, 0, 0});
  agent_for(b);
  select(b);
  keyframing::update_object_keyframe_data(as_object(b), 0);
  type(numeric(kAngle), "90\r");
  // Each entry acts on the block as the previous one left it, already turned by 90 degrees, so
  // moves and scales must not bring a rounding remainder back.
  for (const auto& [field, keys] : std::vector<std::pair<int, const char*>>{
           {kAngle, "90\r"}, {kX, "33.3\r"}, {kY, "-7\r"}, {kXScale, "1.7\r"}, {kYScale, "0.3\r"}}) {
    SCOPED_TRACE(keys);
    type(numeric(field), keys);
    // Compared exactly on purpose: the cosine of a float quarter turn comes out near -4e-8, not
    // zero, and a tolerance would hide that.
    EXPECT_EQ(b->base.base.local[0], 0.0f);
    EXPECT_EQ(b->base.base.local[5], 0.0f);
    // The sine term must survive, which rules out a matrix that is merely all zeros.
    EXPECT_NE(b->base.base.local[1], 0.0f);
  }
}

}  // namespace
}  // namespace orvane
