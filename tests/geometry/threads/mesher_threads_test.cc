// Characters meshed on the worker pool, each piece in a render bag of its
// thread's own: the bytes of every bevelled band are those of meshing it
// alone on one thread, whatever the number of workers, and the shared bag
// is left as it was. Built with ThreadSanitizer by test.sh.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/work_pool.h"
#include "geometry/mesher.h"
#include "mesher_test_util.h"
#include "scene/render_bag.h"

namespace orvane {
namespace {

using namespace mesher_test;

// A wavy ring round a wavy hole: long convex and concave runs, so the
// beveller's cutting and its edge BSP both have work.
band_input wavy_ring(int n, float waves, float phase) {
  std::vector<vector> v;
  for (int loop = 0; loop < 2; ++loop)
    for (int i = 0; i < n; ++i) {
      const double a = 2 * M_PI * (loop ? n - i : i) / n;
      const double r = (loop ? 40 : 100) + 8 * std::sin(waves * a + phase);
      v.push_back({float(200 + r * std::cos(a)), float(200 + r * std::sin(a)), 0});
    }
  const std::vector<int16_t> loops = {-1, int16_t(n), -3, -1, int16_t(n), -3, -4};
  return make_band_input(v, loops, -12);
}

TEST(MesherThreads, BandsMeshedOnWorkersAreTheBandsMeshedAlone) {
  std::vector<band_input> inputs;
  for (int k = 0; k < 12; ++k) inputs.push_back(wavy_ring(60 + 25 * k, float(3 + k % 5), 0.4f * float(k)));
  float m[16];
  lidentity_matrix(m);
  const extent view{0, 0, 0, 400, 400, 0};
  std::vector<mesh_bits> alone;
  for (const band_input& in : inputs) alone.push_back(bevel_bits(in, m, view, -12, false));
  for (const mesh_bits& b : alone) ASSERT_GT(b.corners.size(), 300u);

  // An object the caller is building in the shared bag meanwhile.
  r_object* mine = open_flat_object();
  ASSERT_NE(mine, nullptr);
  for (int workers : {1, 4, 16}) {
    set_work_pool_workers(workers);
    std::vector<mesh_bits> made(inputs.size());
    const bool all = work_pool_run(int(inputs.size()), [&](int i) {
      r_thread_bag own;
      made[size_t(i)] = bevel_bits(inputs[size_t(i)], m, view, -12, false);
    });
    EXPECT_TRUE(all);
    for (size_t i = 0; i < inputs.size(); ++i) EXPECT_TRUE(made[i] == alone[i]) << workers << " workers, band " << i;
    int count = 0;
    r_get_object_bag(&count);
    EXPECT_EQ(count, 1) << workers << " workers";
    EXPECT_EQ(r_get_curr_object(), mine) << workers << " workers";
  }
  set_work_pool_workers(0);
  r_destroy_object_bag();
}

}  // namespace
}  // namespace orvane
