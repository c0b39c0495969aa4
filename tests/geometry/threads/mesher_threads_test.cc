// Characters meshed on the worker pool, each piece in a render bag of its
// thread's own: the bytes of every bevelled band are those of meshing it
// alone on one thread, whatever the number of workers, and the shared bag
// is left as it was. Built with ThreadSanitizer by test.sh.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/work_pool.h"
#include "geometry/kept_mesh.h"
#include "geometry/mesher.h"
#include "support/mesher_test_util.h"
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

// Meshes looked ahead: a run of letters' faces and bands noted in a bag of
// the thread's own, meshed on the pool and kept, must let the same run in
// the shared bag find every mesh kept and add exactly what meshing it in
// turn adds (the state each band leaves included); an escape or a pool cap
// during the pool's meshing keeps nothing.
struct ahead_letter {
  band_input band;
  std::vector<int16_t> fan;
  character_triangles face{};
};

int escape_answer = 0;
int escape_now() { return escape_answer; }

TEST(MesherThreads, MeshesLookedAheadOnThePoolAreTheMeshesMadeInTurn) {
  std::vector<ahead_letter> letters(10);
  for (size_t k = 0; k < letters.size(); ++k) {
    ahead_letter& l = letters[k];
    l.band = wavy_ring(50 + 20 * int(k), float(2 + k % 4), 0.3f * float(k));
    const int n = 50 + 20 * int(k);
    for (int i = 1; i + 1 < n; ++i) l.fan.insert(l.fan.end(), {0, int16_t(i), int16_t(i + 1)});
    l.face = {0.01f, int32_t(l.fan.size() / 3), l.fan.data(), l.band.vertices.data()};
  }
  float m[16];
  lidentity_matrix(m);
  const extent view{0, 0, 0, 400, 400, 0};
  const int owner_base = 0;
  auto owner = [&](size_t k) { return reinterpret_cast<const char*>(&owner_base) + k; };
  // Every letter's object in turn; the bits of all of them and the tolerance
  // left at the end.
  auto run = [&](bool kept) {
    mesher_tolerance = 5e-6f;
    set_bevelling(255);
    std::vector<uint32_t> bits;
    auto read = [&](const r_object* o) {
      const size_t floats = size_t(o->vertex_count) * size_t(o->floats_per_vertex);
      const size_t at = bits.size();
      bits.resize(at + floats);
      if (floats) std::memcpy(bits.data() + at, o->vertices, floats * sizeof(float));
      for (int t = 0; t < o->triangle_count; ++t)
        for (const r_corner& c : o->triangles[t].corners) bits.push_back(uint32_t(c.offset));
    };
    for (size_t k = 0; k < letters.size(); ++k) {
      const ahead_letter& l = letters[k];
      // The face writes x and y only: an object of nothing else, so that
      // every float compared was written.
      open_flat_object();
      if (kept)
        kept_clipped_triangle_mesh(owner(k), kept_fill_face, &l.face, m, &view);
      else
        accumulate_clipped_triangle_mesh(&l.face, m, &view);
      r_close_object(r_get_curr_object());
      read(r_get_curr_object());
      const int depth = r_new_fore_precedence();
      open_shaded_object();
      const vector up{0, 1, 0};
      const band_input& b = l.band;
      if (kept) {
        kept_clipped_outline_triangle_mesh(owner(k), kept_band, b.vertices.data(), int(b.vertices.size()),
                                           b.loops.data(), int(b.loops.size()), b.offsets.data(), b.colours.data(),
                                           b.normals.data(), m, &view, -12 - double(k), depth, &up);
      } else {
        accumulate_clipped_outline_triangle_mesh(b.vertices.data(), int(b.vertices.size()), b.loops.data(),
                                                 int(b.loops.size()), b.offsets.data(), b.colours.data(),
                                                 b.normals.data(), m, &view, -12 - double(k), depth, &up);
      }
      r_close_object(r_get_curr_object());
      read(r_get_curr_object());
    }
    uint32_t tolerance;
    std::memcpy(&tolerance, &mesher_tolerance, sizeof tolerance);
    bits.push_back(tolerance);
    r_destroy_object_bag();
    set_bevelling(0);
    return bits;
  };
  auto look_ahead = [&] {
    const int counter = r_get_precedence_counter();
    r_thread_bag ahead;
    r_set_precedence_counter(counter);
    begin_kept_mesh_gathering();
    run(true);
  };
  const int meshes = 2 * int(letters.size());
  // What the frame's own calls add from an empty store: the looked-ahead
  // meshes must add the same.
  forget_all_kept_meshes();
  const std::vector<uint32_t> plain = run(true);
  ASSERT_GT(plain.size(), 3000u);
  forget_all_kept_meshes();
  for (int workers : {1, 4, 16}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    set_work_pool_workers(workers);
    forget_all_kept_meshes();
    look_ahead();
    EXPECT_EQ(get_kept_mesh_stats().entries, 0) << "the look-ahead itself meshed and kept";
    EXPECT_EQ(mesh_gathered_on_pool(), meshes);
    const kept_mesh_stats start = get_kept_mesh_stats();
    EXPECT_TRUE(run(true) == plain);
    EXPECT_EQ(get_kept_mesh_stats().hits, start.hits + meshes);
    EXPECT_EQ(get_kept_mesh_stats().misses, start.misses) << "a mesh looked ahead under another key";
    // Everything kept: the look-ahead notes nothing more.
    look_ahead();
    EXPECT_EQ(mesh_gathered_on_pool(), 0);
  }

  struct cut {
    const char* name;
    bool escape;
    mesher_pool_caps caps;
  };
  for (const cut& c : {cut{"escape", true, {}}, cut{"pool cap", false, {0, 0, 0, 0}}}) {
    SCOPED_TRACE(c.name);
    set_work_pool_workers(4);
    forget_all_kept_meshes();
    look_ahead();
    if (c.escape) {
      escape_answer = 1;
      set_mesher_escape_function(escape_now);
    } else {
      set_mesher_pool_caps(&c.caps);
    }
    // Fresh workers hold no pool blocks yet, so a cap of none stops them.
    if (!c.escape) set_work_pool_workers(16);
    testing::internal::CaptureStderr();
    const int64_t refused = mesher_refusal_count();
    const int kept = mesh_gathered_on_pool();
    testing::internal::GetCapturedStderr();
    if (c.escape || mesher_refusal_count() > refused) {
      EXPECT_EQ(kept, 0);
      EXPECT_EQ(get_kept_mesh_stats().entries, 0);
    }
    EXPECT_EQ(get_mesher_escape_function(), c.escape ? escape_now : nullptr) << "the caller's escape test was lost";
    escape_answer = 0;
    set_mesher_escape_function(nullptr);
    set_mesher_pool_caps(nullptr);
    EXPECT_TRUE(run(true) == plain);
  }
  set_work_pool_workers(0);
  forget_all_kept_meshes();
}

}  // namespace
}  // namespace orvane
