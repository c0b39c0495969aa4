#include "titler/tools/surface_editors.h"

#include <gtest/gtest.h>

#include <string>

#include "core/generic_demon.h"
#include "titler/startup_fixture.h"
#include "widgets/classes/widgets.h"

namespace orvane {
namespace {

TEST(TransparencyControl, ThePercentageFollowsTheSliderAndGetGivesItsValueThrice) {
  ASSERT_EQ(startup_test::start_titler(), 0);
  generic_demon* d = create_transparency_demon("Transparency", 250, 30);
  ASSERT_NE(d, nullptr);
  auto* c = static_cast<transparency_control*>(d->user_data);
  EXPECT_STREQ(c->percentage->text, "0%");
  EXPECT_EQ(c->value->box[2], 250 - c->label->box[2] - c->percentage->box[2] - 6);
  const struct {
    float rgb[3];
    const char* shown;
    float value;  // after the set
  } cases[] = {
      {{0.2f, 0.4f, 0.6f}, "40%", 0.4f},
      {{0.006f, 0.006f, 0.006f}, "1%", 0.006f},
      {{0.004f, 0.004f, 0.004f}, "0%", 0.004f},
      {{1.0f, 1.0f, 1.0f}, "100%", 1.0f},
      {{1.0f, 1.0f, 1.6f}, "100%", 1.0f},  // a mean above 1 is ignored
      {{-0.5f, 0.0f, 0.0f}, "100%", 1.0f},
      {{0.0f, 0.0f, 0.0f}, "0%", 0.0f},
  };
  for (const auto& k : cases) {
    float rgb[3] = {k.rgb[0], k.rgb[1], k.rgb[2]};
    send_message(d, 8, nullptr, rgb);
    EXPECT_STREQ(c->percentage->text, k.shown) << k.rgb[0] << " " << k.rgb[1] << " " << k.rgb[2];
    float out[3] = {-1, -1, -1};
    send_message(d, 9, nullptr, out);
    for (float v : out) EXPECT_FLOAT_EQ(v, k.value);
  }
}

}  // namespace
}  // namespace orvane
