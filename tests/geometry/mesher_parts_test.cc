// The mesher's pieces: pools, line splits, bowties, face cuts, the edge BSP,
// warped clipping, the preprocessing bracket and the limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/flatten.h"
#include "geometry/mesher.h"
#include "geometry_test_util.h"
#include "support/mesher_test_util.h"

namespace orvane {
namespace {

using namespace mesher_test;

struct fresh : testing::Test {
  void SetUp() override {
    reuse_geometry_data();
    mesher_tolerance = 1e-4f;
    outline_width_positive = 1;
    set_font_warp_function(nullptr);
    set_mesher_escape_function(nullptr);
  }
  void TearDown() override {
    reuse_geometry_data();
    set_mesher_pool_caps(nullptr);
    set_font_warp_function(nullptr);
    set_mesher_escape_function(nullptr);
    r_destroy_object_bag();
  }
};

bag_poly* ring(const std::vector<std::pair<float, float>>& pts) {
  bag_poly* p = new_bag_poly();
  p->word0 = p->word1 = 0;
  bag_vertex* first = nullptr;
  bag_vertex* last = nullptr;
  for (auto [x, y] : pts) {
    bag_vertex* v = new_bag_vertex();
    v->x = x, v->y = y, v->z = 0;
    v->r = v->g = v->b = 0;
    v->nx = v->ny = 0, v->nz = 1;
    if (!first) first = v;
    if (last) last->next = v, v->prev = last;
    last = v;
  }
  last->next = first, first->prev = last;
  p->head = first;
  return p;
}

bag_face* face_of(bag_poly* p) {
  bag_face* f = new_bag_face();
  f->head = p->head;
  compute_face_plane(f);
  float e[6];
  get_extent_poly(p, e);
  std::memcpy(f->extent, e, sizeof e);
  return f;
}

std::vector<std::pair<float, float>> points(const bag_vertex* head) {
  std::vector<std::pair<float, float>> out;
  const bag_vertex* v = head;
  if (!v) return out;
  do {
    out.push_back({v->x, v->y});
    v = v->next;
  } while (v && v != head && out.size() < 100);
  return out;
}

bag_vertex* line(float x0, float y0, float x1, float y1) {
  bag_vertex* a = new_bag_vertex();
  bag_vertex* b = new_bag_vertex();
  a->x = x0, a->y = y0, b->x = x1, b->y = y1;
  a->z = b->z = 0;
  a->next = b, b->prev = a;
  return a;
}

using Pools = fresh;

TEST_F(Pools, RewindPositionsAndNoHeapPastTheHighWaterMark) {
  rewind_pools_to_start();
  bag_face* f0 = new_bag_face();
  new_bag_face();
  // Grow the vertex pool to two blocks, rewind, and take as many again.
  bag_vertex* first = new_bag_vertex();
  for (int i = 1; i < vertex_block_records + 10; ++i) new_bag_vertex();
  mesher_pool_state grown = get_mesher_pool_state();
  EXPECT_EQ(grown.blocks_in_use[1], 2);
  reuse_geometry_data();
  EXPECT_EQ(new_bag_vertex(), first);  // first slot of the first block
  EXPECT_EQ(new_bag_face(), f0 + 2);   // the face pool keeps its count
  for (int i = 1; i < vertex_block_records + 10; ++i) new_bag_vertex();
  EXPECT_EQ(get_mesher_pool_state().heap_blocks_made, grown.heap_blocks_made);
  rewind_pools_to_start();
  EXPECT_EQ(new_bag_face(), f0);
}

TEST_F(Pools, FreeListsKeepMarksAndCopies) {
  bag_face* f = face_of(ring({{0, 0}, {1, 0}, {1, 1}}));
  // Deleting twice links once: two takes after the block is full give f, then fresh slots.
  delete_face(f);
  delete_face(f);
  for (int i = get_mesher_pool_state().used_in_current[2]; i < face_block_records; ++i) new_bag_face();
  bag_face* reused = new_bag_face();
  EXPECT_EQ(reused, f);
  bag_face* next = new_bag_face();
  EXPECT_NE(next, f);
  // Kept faces survive sweeps; unkept ones are reclaimed.
  reuse_geometry_data();
  bag_face* kept = face_of(ring({{0, 0}, {2, 0}, {2, 2}}));
  keep_face(kept);
  kept->flags |= face_must_test;
  bag_face* lost = face_of(ring({{5, 5}, {6, 5}, {6, 6}}));
  garbage_collect();
  garbage_collect();
  EXPECT_FALSE(kept->flags & record_free);
  EXPECT_FALSE(kept->head->flags & record_free);
  EXPECT_TRUE(lost->flags & record_free);
  EXPECT_TRUE(lost->head->flags & record_free);
  bag_face* copy = copy_bag_face(kept);
  EXPECT_EQ(copy->flags, 0);
  EXPECT_EQ(copy->a, kept->a);
  EXPECT_EQ(copy->d, kept->d);
  EXPECT_EQ(std::memcmp(copy->extent, kept->extent, sizeof copy->extent), 0);
  EXPECT_EQ(points(copy->head), points(kept->head));
  EXPECT_NE(copy->head, kept->head);
  bag_poly* p = ring({{0, 0}, {3, 0}, {3, 1}, {0, 2}});
  auto before = points(p->head);
  reverse_poly(p);
  EXPECT_EQ(points(p->head), (std::vector<std::pair<float, float>>{{0, 0}, {0, 2}, {3, 1}, {3, 0}}));
  reverse_poly(p);
  EXPECT_EQ(points(p->head), before);
}

TEST_F(Pools, CapEndsTheCharacterWithAMessage) {
  mesher_pool_caps tiny{2, 1, 1, 1};
  set_mesher_pool_caps(&tiny);
  testing::internal::CaptureStderr();
  int got = 0;
  while (new_bag_vertex()) ++got;
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(got, get_mesher_pool_state().blocks_allocated[1] * vertex_block_records);
  EXPECT_TRUE(mesher_pools_exhausted());
  EXPECT_NE(err.find("ERROR: "), std::string::npos);
  reuse_geometry_data();
  EXPECT_FALSE(mesher_pools_exhausted());
  EXPECT_NE(new_bag_vertex(), nullptr);
}

// A sweep frees every unkept record taken since the last one, whether it
// came from a fresh slot (past a block boundary too) or back off the free
// list, and nothing that is kept.
TEST_F(Pools, SweepFreesWhatWasTakenSinceTheLastOne) {
  bag_face* kept = face_of(ring({{0, 0}, {1, 0}, {1, 1}}));
  keep_face(kept);
  bag_face* lost = face_of(ring({{0, 0}, {2, 0}, {2, 2}}));
  garbage_collect();
  ASSERT_TRUE(lost->flags & record_free);
  // Fill the face block so the next take comes off the free list, and go on
  // into the vertex pool's second block.
  std::vector<bag_face*> fresh_faces;
  for (int i = get_mesher_pool_state().used_in_current[2]; i < face_block_records; ++i)
    fresh_faces.push_back(new_bag_face());
  bag_face* again = new_bag_face();  // off the free list
  std::vector<bag_vertex*> fresh_vertices;
  for (int i = get_mesher_pool_state().used_in_current[1]; i < vertex_block_records + 5; ++i)
    fresh_vertices.push_back(new_bag_vertex());
  ASSERT_EQ(get_mesher_pool_state().blocks_in_use[1], 2);
  fresh_faces[7]->flags |= record_keep;
  fresh_vertices.back()->flags |= record_keep;
  garbage_collect();
  EXPECT_TRUE(again->flags & record_free);
  EXPECT_TRUE(fresh_faces.front()->flags & record_free);
  EXPECT_TRUE(fresh_faces.back()->flags & record_free);
  EXPECT_FALSE(fresh_faces[7]->flags & record_free);
  EXPECT_TRUE(fresh_vertices.front()->flags & record_free);
  EXPECT_TRUE(fresh_vertices[fresh_vertices.size() - 2]->flags & record_free);  // the second block
  EXPECT_FALSE(fresh_vertices.back()->flags & record_free);
  EXPECT_FALSE(kept->flags & record_free);
  EXPECT_FALSE(kept->head->flags & record_free);
  // Freed records are handed out again, once each.
  std::vector<bag_face*> taken;
  for (int i = 0; i < 50; ++i) taken.push_back(new_bag_face());
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end());
  EXPECT_EQ(std::find(taken.begin(), taken.end(), kept), taken.end());
  EXPECT_EQ(std::find(taken.begin(), taken.end(), fresh_faces[7]), taken.end());
}

using Settings = fresh;

TEST_F(Settings, BevellingKeepsSixteenBitsAndSidesUseTheTolerance) {
  set_bevelling(0x100ff);
  EXPECT_EQ(get_bevelling(), 255);
  set_bevelling(0);
  mesher_tolerance = 0.01f;
  vector a{0, 0, 0}, b{1, 0, 0};
  struct side_case {
    float y;
    int left, right, on;
  } cases[] = {{0.5f, 1, 0, 0}, {-0.5f, 0, 1, 0}, {0.00005f, 0, 0, 1}, {0.005f, 1, 0, 1}};
  for (const side_case& c : cases) {
    vector p{0.5f, c.y, 0};
    EXPECT_EQ(lleft_side(&p, &a, &b), c.left) << c.y;  // against tolerance squared
    EXPECT_EQ(lright_side(&p, &a, &b), c.right) << c.y;
    EXPECT_EQ(lon_line(&p, &a, &b), c.on) << c.y;  // against the tolerance itself
  }
  vector z{0, 0, 0};
  lvector_normalize(&z);
  EXPECT_EQ(z.x, 0);
  float m[16];
  lidentity_matrix(m);
  m[12] = 2;
  vector v{1, 1, 1};
  lmatrix_multiply_vector(m, &v, &v);
  EXPECT_EQ(v.x, 3);
}

// The empty vertex list gives the square from the extent's starting values,
// its corners in ring order.
TEST_F(Settings, ExtentSquareOfTheEmptyListIsTheInvertedExtent) {
  bag_poly* square = create_extent_square();
  ASSERT_NE(square, nullptr);
  const float want[4][2] = {{1.7e38f, 1.7e38f}, {-2.9e37f, 1.7e38f}, {-2.9e37f, -2.9e37f}, {1.7e38f, -2.9e37f}};
  bag_vertex* v = square->head;
  for (int i = 0; i < 4; ++i, v = v->next) {
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->x, want[i][0]) << i;
    EXPECT_EQ(v->y, want[i][1]) << i;
    EXPECT_EQ(v->z, 0.0f) << i;
    EXPECT_EQ(v->next->prev, v) << i;
  }
  EXPECT_EQ(v, square->head);  // closed after four
}

using Subdivide = fresh;

TEST_F(Subdivide, EdgesAgainstALine) {
  bag_vertex* c = line(0, 0, 10, 0);
  struct edge_case {
    float x0, y0, x1, y1;
    bool left, right, split;
  } cases[] = {
      {1, 0, 5, 0.00001f, false, false, false},  // on the line
      {1, 0, 5, 3, true, false, false},          // one end on it, the other left
      {1, -1, 5, -3, false, true, false},
      {1, -1, 5, 3, true, true, true},
      {1, 3, 5, -1, true, true, true},
  };
  for (const edge_case& k : cases) {
    bag_vertex* e = line(k.x0, k.y0, k.x1, k.y1);
    e->r = 0, e->next->r = 1;
    e->g = e->next->g = 0.5f;
    bag_vertex *l, *r;
    subdivide_edge(c, e, &l, &r);
    EXPECT_EQ(l != nullptr, k.left);
    EXPECT_EQ(r != nullptr, k.right);
    bool split = e->next->next != nullptr;
    EXPECT_EQ(split, k.split);
    if (split) {
      bag_vertex* n = e->next;
      EXPECT_NEAR(n->y, 0, 1e-6);
      float t = (n->x - k.x0) / (k.x1 - k.x0);
      EXPECT_NEAR(n->r, t, 1e-5);  // colour interpolated
      EXPECT_EQ(n->g, 0.5f);       // equal ends copied
      EXPECT_EQ(l == e, k.y0 > 0);
    }
  }
}

TEST_F(Subdivide, PolygonsAgainstALine) {
  bag_vertex* c = line(0, 0, 0, 10);  // left is x < 0
  struct poly_case {
    std::vector<std::pair<float, float>> pts;
    size_t left_n, right_n;  // 0: none
  } cases[] = {
      {{{-1, 0}, {1, 0}, {1, 2}}, 3, 4},           // triangle crossed: left triangle, right quad
      {{{-1, 0}, {0, 1}, {1, 0}, {0, -1}}, 3, 3},  // split through two vertices on the line
      {{{0, 0}, {0, 1}, {0, 2}}, 3, 0},            // lying on the line: whole, as left
      {{{1, 0}, {2, 0}, {2, 1}}, 0, 3},
  };
  for (const poly_case& k : cases) {
    bag_poly* p = ring(k.pts);
    bag_poly *l, *r;
    subdivide_poly_edge(p, c, &l, &r);
    EXPECT_EQ(l ? points(l->head).size() : 0, k.left_n);
    EXPECT_EQ(r ? points(r->head).size() : 0, k.right_n);
    if (l && r) {
      EXPECT_EQ(l, p);
    }
    if (l) {
      for (auto [x, y] : points(l->head)) EXPECT_LE(x, 1e-6);
    }
    if (r) {
      for (auto [x, y] : points(r->head)) EXPECT_GE(x, -1e-6);
    }
  }
}

int warp_calls = 0;
void identity_warp(float u, float v, vector* p) {
  ++warp_calls;
  p->x = u * 100, p->y = v * 100;
}
void bulge_warp(float u, float v, vector* p) {
  p->x = u * 100;
  p->y = v * 100 + 20 * std::sin(3.14159265f * u);
}
void torn_warp(float u, float v, vector* p) {
  // A warp with a tear: no refinement makes its chords close.
  p->x = u * 100;
  p->y = v * 100 + (u > 0.5f ? 1e30f * 1e30f : 0);
}

TEST_F(Subdivide, WarpedEdgesFollowTheWarpAndStop) {
  const float rect[6] = {0, 0, 0, 100, 100, 0};
  set_font_warp_function(identity_warp);
  bag_vertex* e = line(0, 50, 100, 50);
  subdivide_warped_edge(e, rect);
  EXPECT_EQ(e->next->next, nullptr);  // straight under the identity
  set_font_warp_function(bulge_warp);
  e = line(0, 50, 100, 50);
  subdivide_warped_edge(e, rect);
  int n = 0;
  for (bag_vertex* v = e; v->next; v = v->next) {
    ++n;
    vector a{v->x, v->y, 0}, b{v->next->x, v->next->y, 0}, m{(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
    bulge_warp(a.x / 100, a.y / 100, &a);
    bulge_warp(b.x / 100, b.y / 100, &b);
    bulge_warp(m.x / 100, m.y / 100, &m);
    EXPECT_LE(ldist_point_line(&m, &a, &b), 0.5f);
  }
  EXPECT_GT(n, 4);
  set_font_warp_function(torn_warp);
  e = line(0, 50, 100, 50);
  subdivide_warped_edge(e, rect);  // ends: non-finite bulges count as flat
  n = 0;
  for (bag_vertex* v = e; v->next; v = v->next) ++n;
  EXPECT_LT(n, 1 << (max_warp_refine_depth + 1));
}

using Bevel = fresh;

TEST_F(Bevel, Bowties) {
  struct bowtie_case {
    int positive;
    std::vector<std::pair<float, float>> in, out;
  } cases[] = {
      {1, {{0, 0}, {1, 1}, {0, 1}, {1, 0}}, {{0, 0}, {0.5f, 0.5f}, {1, 0}}},
      {0, {{0, 0}, {1, 1}, {0, 1}, {1, 0}}, {{0, 1}, {1, 0}, {0, 0}, {1, 1}}},  // only the head moves
      {0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},  // convex, all good
      {1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},  // every corner bad
      {0, {{0, 0}, {2, 0}, {1, 0.5f}, {0, 2}}, {{0, 0}, {2, 0}, {1, 0.5f}, {0, 2}}},  // one bad corner
  };
  for (const bowtie_case& k : cases) {
    outline_width_positive = k.positive;
    bag_poly* p = ring(k.in);
    remove_bowties(p);
    EXPECT_EQ(points(p->head), k.out) << k.positive;
  }
}

TEST_F(Bevel, PlaneCutsAndTheCoplanarTieBreak) {
  outline_width_positive = 0;
  // A piece straddling a cutter's plane splits into rings sharing no vertex.
  bag_face* cutter = face_of(ring({{0, 0}, {10, 0}, {10, 10}}));
  cutter->a = 1, cutter->b = 0, cutter->c = 0, cutter->d = -5;  // x = 5
  bag_poly* pp = ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  pp->head->r = 0, pp->head->next->r = 1, pp->head->next->next->r = 1, pp->head->prev->r = 0;
  bag_face* piece = face_of(pp);
  bag_face *hidden, *kept;
  subdivide_face_face(cutter, piece, &hidden, &kept);
  ASSERT_NE(hidden, nullptr);
  ASSERT_NE(kept, nullptr);
  for (auto [x, y] : points(kept->head)) EXPECT_GE(x, 5 - 1e-5);
  for (auto [x, y] : points(hidden->head)) EXPECT_LE(x, 5 + 1e-5);
  EXPECT_EQ(points(kept->head).size(), 4u);
  EXPECT_EQ(points(hidden->head).size(), 4u);
  for (const bag_vertex* v = kept->head;; v = v->next) {
    for (const bag_vertex* w = hidden->head;; w = w->next) {
      EXPECT_NE(v, w);
      if (w->next == hidden->head) break;
    }
    if (std::abs(v->x - 5) < 1e-5) {
      EXPECT_NEAR(v->r, 0.5f, 1e-5);  // blended at the crossing
    }
    EXPECT_NEAR(std::sqrt(v->nx * v->nx + v->ny * v->ny + v->nz * v->nz), 1, 1e-6);
    if (v->next == kept->head) break;
  }
  // Coplanar: only the later face keeps the shared area.
  bag_face* a = face_of(ring({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
  bag_face* b = face_of(ring({{2, 2}, {6, 2}, {6, 6}, {2, 6}}));
  cutter_precedes = 1;
  subdivide_face_face(a, b, &hidden, &kept);
  EXPECT_EQ(kept, b);
  cutter_precedes = 0;
  subdivide_face_face(a, b, &hidden, &kept);
  EXPECT_EQ(kept, nullptr);
  EXPECT_EQ(hidden, nullptr);
  // A face lying on the splitting line comes back as the right result.
  bag_face* flat = face_of(ring({{0, 0}, {1, 0}, {2, 0}}));
  bag_face *l, *r;
  subdivide_face_edge(flat, line(0, 0, 5, 0), &l, &r);
  EXPECT_EQ(l, nullptr);
  EXPECT_NE(r, nullptr);
}

// The beveller's own faces are still needed as cutters: cutting one must
// neither free nor change it, whether it comes out whole, split or hidden.
TEST_F(Bevel, CuttingLeavesTheFaceItCutsAlone) {
  outline_width_positive = 0;
  bag_face* cutter = face_of(ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  cutter->a = 0, cutter->b = 0, cutter->c = 1, cutter->d = 0;  // z = 0, in front above
  struct cut_case {
    const char* name;
    float x0, x1, z;
    int pieces;  // left in face_pieces
    bool itself;  // the only piece is the face itself
  } cases[] = {
      {"outside", 20, 24, -1, 1, true},
      {"inside, in front", 2, 4, 1, 1, true},
      {"inside, hidden", 2, 4, -1, 0, false},
      {"across an edge, in front", 8, 12, 1, 2, false},
      {"across an edge, hidden", 8, 12, -1, 1, false},
  };
  for (const cut_case& k : cases) {
    clear_bevel_lists();
    bag_poly* p = ring({{k.x0, 2}, {k.x1, 2}, {k.x1, 4}, {k.x0, 4}});
    for (bag_vertex* v = p->head; v->next != p->head; v = v->next) v->z = k.z;
    p->head->prev->z = k.z;
    bag_face* f = face_of(p);
    keep_face(f);
    auto before = points(f->head);
    bevel_face_face(cutter, f);
    bevel_lists lists = get_bevel_lists();
    EXPECT_EQ(lists.face_piece_count, k.pieces) << k.name;
    if (k.itself) {
      EXPECT_EQ(lists.face_pieces[0], f) << k.name;
    }
    EXPECT_FALSE(f->flags & record_free) << k.name;
    EXPECT_FALSE(f->head->flags & record_free) << k.name;
    EXPECT_EQ(points(f->head), before) << k.name;
    // Down a BSP whose line splits it, with the far side cut away.
    clear_bsp_edges();
    vector a{9, -10, 0}, b{9, 10, 0};
    add_edge_bsp(&a, &b);
    build_edge_bsp();
    clear_bevel_lists();
    set_bsp_pieces(&f, 1);
    set_bsp_range(0, 1);
    piece_deleted = 0;
    cut_faces_bsp(get_bsp_root());
    EXPECT_FALSE(f->flags & record_free) << k.name;
    EXPECT_EQ(points(f->head), before) << k.name;
  }
}

// Two non-overlapping plain faces are emitted as themselves, in order; an
// escape at the first poll stops after the first face that reached it.
int escape_now() { return 1; }

TEST_F(Bevel, EscapeAtTheFirstPoll) {
  outline_width_positive = 0;
  set_bevelling(255);
  bag_vertex clip[4];
  const float rect[6] = {-100, -100, 0, 100, 100, 0};
  for (bool escape : {false, true}) {
    reuse_geometry_data();
    for (int i = 0; i < 3; ++i) {
      float x = float(i * 10);
      bag_poly* p = ring({{x, 0}, {x + 5, 0}, {x + 5, 5}, {x, 5}});
      float e[6];
      get_extent_poly(p, e);
      add_poly_bevel(p, e, int16_t(i != 1));  // the middle one must be tested
    }
    set_mesher_escape_function(escape ? escape_now : nullptr);
    open_flat_object();
    for (int i = 0; i < 4; ++i) {
      clip[i].x = (i == 0 || i == 1) ? -100.0f : 100.0f;
      clip[i].y = (i == 1 || i == 2) ? -100.0f : 100.0f;
      clip[i].next = &clip[(i + 1) % 4];
    }
    do_bevel(nullptr, nullptr, rect, clip);
    r_close_object(r_get_curr_object());
    EXPECT_EQ(r_get_curr_object()->triangle_count, escape ? 4 : 6);
    r_destroy_object_bag();
  }
}

using Bsp = fresh;

struct tree_shape {
  std::vector<float> items;
};
void describe(const bsp_node* n, std::vector<float>& out) {
  if (!n) {
    out.push_back(-1e9f);
    return;
  }
  out.push_back(n->edge->x), out.push_back(n->edge->y);
  out.push_back(n->edge->next->x), out.push_back(n->edge->next->y);
  describe(n->left, out);
  describe(n->right, out);
}

TEST_F(Bsp, InsertionRecursiveBuildAndRepeatability) {
  outline_width_positive = 1;
  vector a{0, 0, 0}, b{10, 0, 0}, c{20, 0, 0}, d{30, 0, 0};
  add_edge_bsp(&a, &b);
  add_edge_bsp(&c, &d);  // collinear: dropped by insertion
  add_edge_bsp(&a, &a);  // no length: kept out
  int count;
  get_bsp_edge_list(&count);
  EXPECT_EQ(count, 2);
  build_edge_bsp();
  bsp_node* root = get_bsp_root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->left, nullptr);
  EXPECT_EQ(root->right, nullptr);
  // A piece on the left is kept, one on the right deleted.
  bag_face* up = face_of(ring({{1, 1}, {2, 1}, {2, 2}}));
  bag_face* down = face_of(ring({{1, -1}, {2, -2}, {2, -1}}));
  for (bag_face* f : {up, down}) {
    clear_bevel_lists();
    set_bsp_pieces(&f, 1);
    set_bsp_range(0, 1);
    piece_deleted = 0;
    cut_faces_bsp(root);
    EXPECT_EQ(get_bevel_lists().visible_face_count, f == up ? 1 : 0);
    EXPECT_EQ(piece_deleted, f == up ? 0 : 255);
  }
  // A circle of 100 edges, built twice from the same list, gives the same
  // tree; a long convex run must not exhaust the stack.
  for (int n : {100, 4000}) {
    std::vector<float> shapes[2];
    for (auto& shape : shapes) {
      reuse_geometry_data();
      for (int i = 0; i < n; ++i) {
        double t0 = 2 * M_PI * i / n, t1 = 2 * M_PI * (i + 1) / n;
        vector p{float(1000 * std::cos(t0)), float(1000 * std::sin(t0)), 0};
        vector q{float(1000 * std::cos(t1)), float(1000 * std::sin(t1)), 0};
        add_edge_bsp(&p, &q);
      }
      build_edge_bsp();
      if (n == 100) describe(get_bsp_root(), shape);
    }
    EXPECT_EQ(shapes[0], shapes[1]);
  }
  // Small ranges take the first candidate that splits nobody.
  reuse_geometry_data();
  for (int i = 0; i < 5; ++i) {
    vector p{float(i), 0, 0}, q{float(i) + 0.5f, 1, 0};
    add_edge_bsp(&p, &q);
  }
  set_bsp_range(0, 5);
  EXPECT_EQ(fuchs_node(), 0);
}

// ---- warped clipping --------------------------------------------------------

using EdgeClip = fresh;

Paths character_paths(const character& c) {
  return loops_to_paths({c.vertices, c.vertices + c.vertex_count}, runs_of(c.loops, c.loop_length));
}

// Invariant 7, with the cases that matter.
TEST_F(EdgeClip, ClippedLoopsAreTheIntersectionWithTheRectangle) {
  float id[16];
  lidentity_matrix(id);
  const extent rect{0, 0, 0, 100, 100, 0};
  struct clip_case {
    const char* name;
    std::vector<std::vector<std::pair<float, float>>> loops;
    double area;  // expected even-odd area inside
  } cases[] = {
      {"around", {{{-50, -50}, {150, -50}, {150, 150}, {-50, 150}}}, 10000},
      {"outside", {{{200, 200}, {300, 200}, {300, 300}, {200, 300}}}, 0},
      {"rectangle in a counter", {{{-50, -50}, {150, -50}, {150, 150}, {-50, 150}}, {{-20, -20}, {-20, 120}, {120, 120}, {120, -20}}}, 0},
      {"one side", {{{20, 20}, {150, 20}, {150, 80}, {20, 80}}}, 80 * 60},
      {"corner", {{{50, 50}, {150, 50}, {150, 150}, {50, 150}}}, 2500},
      {"two loops", {{{-10, 10}, {40, 10}, {40, 40}, {-10, 40}}, {{60, 60}, {110, 60}, {110, 90}, {60, 90}}}, 40 * 30 + 40 * 30},
      {"inside", {{{10, 10}, {90, 10}, {90, 90}}}, 3200},
  };
  for (const clip_case& k : cases) {
    character c = make_loop_character(k.loops);
    Paths before = character_paths(c);
    clip_warped_character(&c, id, id, &rect);
    Paths got = c.vertex_count ? character_paths(c) : Paths{};
    Paths want = boolean(ClipperLib::ctIntersection, before, ClipperLib::pftEvenOdd,
                         rect_path(0, 0, 100, 100), ClipperLib::pftNonZero);
    EXPECT_NEAR(area_of(union_of(got, ClipperLib::pftEvenOdd)), k.area, 1e-3) << k.name;
    EXPECT_LT(xor_area(union_of(got, ClipperLib::pftEvenOdd), want), 1e-3) << k.name;
    free_character_arrays(&c);
  }
  // An exit exactly on a corner ends, with closed rings only.
  character c = make_loop_character({{{50, 50}, {100, 100}, {50, 150}}});
  clip_warped_character(&c, id, id, &rect);
  for (auto [start, n] : runs_of(c.loops, c.loop_length)) EXPECT_GE(n, 1) << start;
  free_character_arrays(&c);
}

TEST_F(EdgeClip, GlyphAgainstClipper) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  std::string path = std::string(ORVANE_TEST_FONT_DIR) + "/NimbusRoman-Regular";
  qel_font* f = load_vorn_font(path.c_str(), nullptr);
  ASSERT_NE(f, nullptr);
  float id[16];
  lidentity_matrix(id);
  for (int code : {'B', 'g', '%', 'e'}) {
    character& src = f->chars[code - f->first_code];
    for (const extent& rect : {extent{50, 50, 0, 400, 400, 0}, extent{-100, 200, 0, 300, 900, 0}}) {
      character c{};
      c.vertex_count = src.vertex_count;
      c.loop_length = src.loop_length;
      c.vertices = static_cast<vector*>(std::calloc(size_t(src.vertex_count), sizeof(vector)));
      c.loops = static_cast<int16_t*>(std::calloc(size_t(src.loop_length), sizeof(int16_t)));
      std::memcpy(c.vertices, src.vertices, sizeof(vector) * size_t(src.vertex_count));
      std::memcpy(c.loops, src.loops, sizeof(int16_t) * size_t(src.loop_length));
      Paths before = character_paths(c);
      clip_warped_character(&c, id, id, &rect);
      Paths got = c.vertex_count ? union_of(character_paths(c), ClipperLib::pftEvenOdd) : Paths{};
      Paths want = boolean(ClipperLib::ctIntersection, before, ClipperLib::pftEvenOdd,
                           rect_path(rect.min_x, rect.min_y, rect.max_x, rect.max_y), ClipperLib::pftNonZero);
      EXPECT_LT(xor_area(got, want) / std::max(perimeter_of(want), 1.0), 1e-3) << code;
      free_character_arrays(&c);
    }
  }
  destroy_qel_font(f);
}

// A warped adaptation clips and bends through the flattening's seam.
TEST_F(EdgeClip, AdaptingAWarpedCharacterClipsAndBends) {
  character c = make_outline_character({op_move_to, op_line_to, op_line_to, op_line_to, op_close_path, op_close_character},
                                       {{-50, -50}, {150, -50}, {150, 150}, {-50, 150}});
  float id[16];
  lidentity_matrix(id);
  const extent rect{0, 0, 0, 100, 100, 0};
  set_font_warp_function(identity_warp);
  warp_calls = 0;
  ASSERT_GE(adapt_unloaded_character(&c, 1.0f, id, id, &rect), 0);
  EXPECT_GT(warp_calls, 0);
  for (int i = 0; i < c.vertex_count; ++i) {
    EXPECT_GE(c.vertices[i].x, -1e-3);
    EXPECT_LE(c.vertices[i].x, 100 + 1e-3);
  }
  set_font_warp_function(nullptr);
  free_character_arrays(&c);
}

// ---- preprocessing bracket --------------------------------------------------

using Preproc = fresh;

TEST_F(Preproc, FansWarpMeshAndResize) {
  // A quad fans into two triangles sharing the head and w2.
  r_object* o = open_shaded_object();
  bag_poly* q = ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  triangulate_shaded_verts_poly(q);
  r_close_object(o);
  o = r_get_curr_object();
  EXPECT_EQ(o->vertex_count, 4);
  ASSERT_EQ(o->triangle_count, 2);
  EXPECT_EQ(o->triangles[0].corners[0].offset, o->triangles[1].corners[0].offset);
  EXPECT_EQ(o->triangles[0].corners[2].offset, o->triangles[1].corners[1].offset);
  EXPECT_EQ(o->vertices[o->floats_per_vertex * 1], 1);  // order h, w2, w1, w3
  EXPECT_EQ(o->vertices[o->floats_per_vertex * 1 + 1], 1);
  r_destroy_object_bag();
  // A 2 x 2 warp mesh is one quad with its corners' texture coordinates.
  r_object* w = r_open_object(1, 5, 4);
  r_object_set_attrib(w, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(w, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(w, const_Z, nullptr, 1, 0);
  r_object_set_attrib(w, linear_UV, nullptr, 0, 1);
  r_object_set_attrib(w, null_attribute, nullptr, 0, 1);
  const float grid[8] = {0, 0, 10, 0, 0, 10, 10, 10};
  const float rect4[4] = {-1, -1, 11, 11};
  accumulate_warp_mesh(grid, 2, 2, rect4);
  r_close_object(w);
  w = r_get_curr_object();
  ASSERT_EQ(w->triangle_count, 2);
  for (int v = 0; v < w->vertex_count; ++v) {
    const float* p = w->vertices + v * w->floats_per_vertex;
    EXPECT_EQ(p[2], p[0] / 10);
    EXPECT_EQ(p[3], p[1] / 10);
  }
  // Resize maps the view onto the pixels and clamps strays.
  extent view{0, 0, 0, 10, 10, 0};
  pixel_rect px{0, 0, 101, 51};
  resize_render_preproc(&view, &px, 0, 0);
  for (int v = 0; v < w->vertex_count; ++v) {
    const float* p = w->vertices + v * w->floats_per_vertex;
    EXPECT_TRUE(p[0] == 0 || p[0] == 100);
    EXPECT_TRUE(p[1] == 0 || p[1] == 50);
  }
  terminate_render_preproc();
  int count = -1;
  r_get_object_bag(&count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(get_mesher_pool_state().used_in_current[2], 0);
}

TEST_F(Preproc, FaceTrianglesInsideAcrossAndOutside) {
  vector verts[6] = {{10, 10, 0}, {20, 10, 0}, {15, 20, 0}, {-5, 10, 0}, {5, 10, 0}, {0, 20, 0}};
  int16_t idx[9] = {0, 1, 2, 3, 4, 5, 0, 1, 2};
  character_triangles t{1, 2, idx, verts};
  float m[16];
  lidentity_matrix(m);
  extent rect{0, 0, 0, 100, 100, 0};
  open_flat_object();
  accumulate_clipped_triangle_mesh(&t, m, &rect);
  r_close_object(r_get_curr_object());
  std::vector<triangle> tris = triangles_of(r_get_curr_object());
  r_destroy_object_bag();
  ASSERT_EQ(tris.size(), 2u);  // the inside one, and the part right of x = 0 of the other
  EXPECT_NEAR(std::abs(tris[0].signed_area()) + std::abs(tris[1].signed_area()), 50 + 25, 1e-3);
  m[12] = 500;  // all outside
  open_flat_object();
  accumulate_clipped_triangle_mesh(&t, m, &rect);
  r_close_object(r_get_curr_object());
  EXPECT_EQ(r_get_curr_object()->triangle_count, 0);
  r_destroy_object_bag();
}

// A loop list that claims more vertices than given is refused.
TEST_F(Preproc, BandRefusesOverrunningLoopCounts) {
  std::vector<vector> v{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  std::vector<vector> offs(6, vector{5, 5, 0});
  std::vector<int16_t> loops{-1, 30, -3, -4};
  float m[16];
  lidentity_matrix(m);
  extent rect{-100, -100, 0, 100, 100, 0};
  open_flat_object();
  testing::internal::CaptureStderr();
  accumulate_clipped_outline_triangle_mesh(v.data(), 3, loops.data(), 4, offs.data(), nullptr, nullptr, m, &rect, 1,
                                           0, nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: "), std::string::npos);
  r_close_object(r_get_curr_object());
  EXPECT_EQ(r_get_curr_object()->triangle_count, 0);
}

}  // namespace
}  // namespace orvane
