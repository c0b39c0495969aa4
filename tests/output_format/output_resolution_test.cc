/*
 * Checks how an output resolution is fitted to the edit window and how a change of resolution
 * reaches its listeners. The resolution, the listener list and the defer flag are shared state, so
 * the fixture forgets them around each test. Text code reads the resolution through installable
 * preference services, which is why a change shows there only once install_output_resolution has
 * run.
 */
#include "output_format/output_resolution.h"

#include <gtest/gtest.h>

#include "core/callback.h"
#include "widgets/api/widget_api.h"

namespace orvane {
namespace {

struct OutputResolution : ::testing::Test {
  // The text layer's stand-ins, whatever an earlier case installed.
  preference_services kept{};
  void SetUp() override {
    kept = install_preference_services({});
    output_res_forget();
    setQuibBatchMode();  // messages go to standard error
  }
  void TearDown() override {
    output_res_forget();
    widget_api_forget();
    install_preference_services(kept);
  }
};

// The limits are 600 x 750 for small and 750 x 920 for normal. Fractions are dropped: 1920 x 1080
// becomes 600 x 337, from 337.5. For 2000 x 3000, a width of 600 would need a height of 900, so
// the height decides and gives 500 x 750.
TEST_F(OutputResolution, FitsTheWorkedValuesIntoTheEditWindow) {
  const struct {
    int w, h, small_w, small_h, normal_w, normal_h;
  } cases[] = {
      {720, 486, 600, 405, 720, 486},
      {640, 486, 600, 455, 640, 486},
      {1920, 1080, 600, 337, 750, 421},
      {2000, 3000, 500, 750, 613, 920},
      {600, 750, 600, 750, 600, 750},  // exactly at the small limits
      {100, 1000, 75, 750, 92, 920},   // only the height is too large
  };
  for (const auto& c : cases) {
    int w = 0, h = 0;
    output_res_fit(c.w, c.h, 1, &w, &h);
    EXPECT_EQ(w, c.small_w) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.small_h) << c.w << "x" << c.h;
    output_res_fit(c.w, c.h, 0, &w, &h);
    EXPECT_EQ(w, c.normal_w) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.normal_h) << c.w << "x" << c.h;
  }
}

int told = 0;
void count(void*) { ++told; }

TEST_F(OutputResolution, ListenersAreToldUnlessDeferredOrRefused) {
  init_upref_output_res(720, 486);
  told = 0;
  upref_set_output_res(800, 600);  // an empty list still takes the change
  int w = 0, h = 0;
  upref_get_output_res(&w, &h);
  EXPECT_EQ(w, 720) << "the text layer keeps its stand-in until this is installed";
  const preference_services before = install_output_resolution();
  upref_get_output_res(&w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);

  callback* cb = create_callback(nullptr, count, nullptr);
  // Added after the first change, so the count starts with the next one.
  add_ic(get_output_res_ic_handle(), nullptr, cb, kMsgInvoke, nullptr);
  upref_set_output_res(1920, 1080);
  EXPECT_EQ(told, 1);
  set_defer_res_change(255);
  // The new size is stored at once; just the call to the listeners is held back.
  upref_set_output_res(640, 486);
  set_defer_res_change(0);
  EXPECT_EQ(told, 1) << "a deferred change, and clearing the flag, tell nobody";
  output_res_get(&w, &h);
  EXPECT_EQ(w, 640);

  // Zero and negative sizes are refused with a message, leaving both stored numbers as they were.
  for (const auto& bad : {std::pair{0, 486}, std::pair{720, -1}}) {
    ::testing::internal::CaptureStderr();
    upref_set_output_res(bad.first, bad.second);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Illegal aspect ratios"), std::string::npos);
    output_res_get(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 486);
  }
  EXPECT_EQ(told, 1);
  install_preference_services(before);
  send_message(cb, kMsgDestroy);
}

}  // namespace
}  // namespace orvane
