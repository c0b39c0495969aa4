// The render bag: objects, attribute tables, vertices, triangles, whole-bag
// transforms and clamps, and the dump.
#include "scene/render_bag.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/work_pool.h"
#include "render_fixture.h"
#include "scene/attributes.h"

namespace orvane {
namespace {

using render_test::RenderTest;
using BagTest = RenderTest;

// A position for vertices whose coordinates do not matter to the test.
const vector kOrigin = {0, 0, 0};

// Both directions draw on one counter: the magnitudes run 2, 3, 4 whichever function is called,
// and back precedences are negated. Destroying the bag starts the count again.
TEST_F(BagTest, PrecedenceRestartsAfterEveryDestruction) {
  EXPECT_EQ(r_new_fore_precedence(), 2);
  EXPECT_EQ(r_new_back_precedence(), -3);
  EXPECT_EQ(r_new_fore_precedence(), 4);
  r_destroy_object_bag();
  EXPECT_EQ(r_new_fore_precedence(), 2);
  EXPECT_EQ(r_new_back_precedence(), -3);
}

// The 501st object goes beyond the first block, so the array may move. Pointers returned earlier
// are therefore not reused; the check goes through the bag fetched afterwards.
TEST_F(BagTest, OpenAppendsObjectsAndGrowsBy500KeepingTheFirst) {
  // Starts at -1 so that the 0 written for an empty bag can be told from an untouched variable.
  int count = -1;
  EXPECT_EQ(r_get_object_bag(&count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(r_get_curr_object(), nullptr);
  for (int i = 0; i < 501; i++) {
    r_object* o = r_open_object(i, 3, 2);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(r_get_curr_object(), o);
    r_create_vertex(o, &kOrigin);
  }
  r_object* bag = r_get_object_bag(&count);
  ASSERT_EQ(count, 501);
  for (int i = 0; i < 501; i++) {
    EXPECT_EQ(bag[i].precedence, i);
    EXPECT_EQ(bag[i].attribute_count, 3);
    EXPECT_EQ(bag[i].vertex_count, 1);
  }
  // Valid indices run from 0 to count - 1; the count itself and negative numbers give null.
  EXPECT_EQ(r_get_object(500), &bag[500]);
  EXPECT_EQ(r_get_object(501), nullptr);
  EXPECT_EQ(r_get_object(-1), nullptr);
}

// 102 attributes is the largest table accepted. A negative count is refused, and so is a vertex of
// one float, which could not hold x and y.
TEST_F(BagTest, OpenRefusesTablesBeyondWhatASpanHolds) {
  EXPECT_NE(r_open_object(1, 102, 2), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(r_open_object(1, 103, 2), nullptr);
  EXPECT_EQ(r_open_object(1, -1, 2), nullptr);
  EXPECT_EQ(r_open_object(1, 6, 1), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, testing::HasSubstr("ERROR: render object with 103 attributes refused"));
  // The refused calls must leave no half-made object behind, so just the first one is counted.
  int count = 0;
  r_get_object_bag(&count);
  EXPECT_EQ(count, 1);
}

// The table has a write position of its own that moves on with each call. Values of i + 0.25 and
// an alternating per-vertex flag make a swapped or skipped entry show up. The kind is left out of
// the calls and must read back as 0.
TEST_F(BagTest, AttributesAreAppendedInCallOrderUntilTheTableIsFull) {
  r_object* o = r_open_object(1, 10, 2);
  for (int i = 0; i < 10; i++) r_object_set_attrib(o, const_Z, nullptr, i + 0.25, i % 2);
  r_object_set_attrib(o, phong, nullptr, 99, 1);  // an eleventh: ignored
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(o->attributes[i].function, const_Z);
    EXPECT_FLOAT_EQ(o->attributes[i].value, i + 0.25f);
    EXPECT_EQ(o->attributes[i].per_vertex, i % 2);
    EXPECT_EQ(o->attributes[i].kind, 0);
  }
}

// Kinds are numbers chosen by the caller to find an entry again without knowing its index.
TEST_F(BagTest, LookUpsByKindFindTheFirstEntryOfThatKind) {
  r_object* o = r_open_object(1, 5, 4);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1, 10);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1, 11);
  r_object_set_attrib(o, const_Z, nullptr, 0.5, 0, 12);
  r_object_set_attrib(o, linear_UV, nullptr, 0, 1, 13);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1, 14);
  // An offset is the number of per-vertex entries ahead of the one sought, since each takes one
  // float. Kind 13 is entry 3 but has offset 2, because const_Z before it is stored per object.
  // The null_attribute after linear_UV stands for the float that holds v.
  EXPECT_EQ(r_get_vertex_attrib_offset(o, 10), 0);
  EXPECT_EQ(r_get_vertex_attrib_offset(o, 13), 2);
  EXPECT_EQ(r_get_vertex_attrib_offset(o, 14), 3);
  EXPECT_EQ(r_get_vertex_attrib_offset(o, 12), -1);  // not per-vertex
  EXPECT_EQ(r_get_vertex_attrib_offset(o, 99), -1);

  // The -7 shows whether the call wrote anything: an unknown kind must leave the output alone.
  float out = -7;
  r_object_get_attrib(o, 12, &out);
  EXPECT_FLOAT_EQ(out, 0.5f);
  out = -7;
  r_object_get_attrib(o, 99, &out);
  EXPECT_FLOAT_EQ(out, -7);

  int channel = 0;
  r_object_set_attrib_argument(o, 13, &channel);
  EXPECT_EQ(o->attributes[3].argument, &channel);
  // A kind that is not in the table changes nothing, so the argument set above survives.
  r_object_set_attrib_argument(o, 99, nullptr);
  EXPECT_EQ(o->attributes[3].argument, &channel);

  vector p = {1, 2, 0};
  int v = r_create_vertex(o, &p);
  r_vertex_set_uv(o, v, 0.25, 0.75);
  out = -7;
  r_vertex_get_attrib(o, v, 13, &out);
  EXPECT_FLOAT_EQ(out, 0.25f);
  out = -7;
  // Vertices are addressed by float offset, so v + 4 is where a second vertex of four floats would
  // begin.
  r_vertex_get_attrib(o, v + 4, 13, &out);  // beyond the last vertex
  EXPECT_FLOAT_EQ(out, -7);
}

// Past the first blocks of 200 and 100 and through many growths after them.
TEST_F(BagTest, VerticesAndTrianglesGrowAndKeepTheirContent) {
  // The highest corner used is 3 * 10002, which lies within the 20001 vertices, so the triangles
  // refer to vertices that exist.
  constexpr int kVertices = 20001, kTriangles = 10001;
  r_object* o = r_open_object(1, 3, 3);
  for (int i = 0; i < kVertices; i++) {
    vector p = {static_cast<float>(i), static_cast<float>(-i), 5};
    int offset = r_create_vertex_3d(o, &p);
    // The result is an offset in floats, not a vertex number: vertex 5 of a three-float layout is
    // 15.
    ASSERT_EQ(offset, 3 * i);
  }
  for (int i = 0; i < kTriangles; i++)
    ASSERT_NE(r_create_triangle(o, nullptr, nullptr, nullptr, 0, 3 * (i + 1), 3 * (i + 2)),
              nullptr);
  EXPECT_EQ(o->vertex_count, kVertices);
  EXPECT_EQ(o->triangle_count, kTriangles);
  // Read back after the last growth, so content lost in any of the moves is found here.
  for (int i = 0; i < kVertices; i++) {
    EXPECT_EQ(o->vertices[3 * i], i);
    EXPECT_EQ(o->vertices[3 * i + 1], -i);
    EXPECT_EQ(o->vertices[3 * i + 2], 5);
  }
  for (int i = 0; i < kTriangles; i++) {
    EXPECT_EQ(o->triangles[i].tag, 1);
    EXPECT_EQ(o->triangles[i].corners[2].offset, 3 * (i + 2));
  }
  r_close_object(o);
  // A closed object holds exactly its counts; adding more must grow again.
  vector p = {7, 7, 7};
  // The new vertex lands at 3 * 20001 = 60003, directly behind the old ones, and the check on
  // float 3 shows that the regrown array kept vertex 1.
  EXPECT_EQ(r_create_vertex(o, &p), 3 * kVertices);
  EXPECT_EQ(o->vertices[3 * kVertices], 7);
  EXPECT_EQ(o->vertices[3], 1);
}

// A corner of -1 asks for a new vertex from the point passed with it; any other value used here is
// the offset of an existing vertex, and its point may be null. Two objects are opened so that the
// tag can be told from a constant 1.
TEST_F(BagTest, TrianglesMakeOnlyTheCornersPassedAsMinusOne) {
  r_open_object(1, 3, 2);
  r_open_object(1, 3, 2);
  r_object* o = r_get_curr_object();
  vector a = {1, 2, 0}, b = {3, 4, 0}, c = {5, 6, 0}, d = {7, 8, 0};
  r_triangle* t = r_create_triangle(o, &a, &b, &c, -1, -1, -1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->tag, 2);  // the 1-based number of the object opened last
  EXPECT_EQ(o->vertex_count, 3);
  EXPECT_EQ(t->corners[0].offset, 0);
  EXPECT_EQ(t->corners[1].offset, 2);
  EXPECT_EQ(t->corners[2].offset, 4);
  // Reuses offsets 0 and 4 and makes one vertex from d. Three vertices of two floats exist
  // already, so it starts at 6.
  t = r_create_triangle(o, nullptr, nullptr, &d, 0, 4, -1);
  EXPECT_EQ(o->vertex_count, 4);
  EXPECT_EQ(t->corners[2].offset, 6);
  EXPECT_EQ(o->vertices[6], 7);
  EXPECT_EQ(o->vertices[7], 8);
}

// Tags from this call come from a running counter, unlike those of r_create_triangle, which carry
// the object number. The loop makes 100001 triangles with tags 1 to 100001, and the next call
// begins again at 1. One shared vertex is enough, as the shape plays no part.
TEST_F(BagTest, TriangleCounter3dRunsTo100000AndStartsAgain) {
  r_object* o = r_open_object(1, 3, 3);
  r_create_vertex_3d(o, &kOrigin);
  int last_tag = 0;
  for (int i = 0; i <= 100000; i++) {
    r_triangle* t = r_create_triangle_3d(o, nullptr, nullptr, nullptr, 0, 0, 0);
    ASSERT_NE(t, nullptr);
    last_tag = t->tag;
    if (i == 0) {
      EXPECT_EQ(t->tag, 1);
    }
  }
  EXPECT_EQ(last_tag, 100001);
  EXPECT_EQ(r_create_triangle_3d(o, nullptr, nullptr, nullptr, 0, 0, 0)->tag, 1);
  EXPECT_EQ(r_create_triangle_3d(o, nullptr, nullptr, nullptr, 0, 0, 0)->tag, 2);
}

// The vertex setters write where the slot layout puts each value, and only
// when entry 3 (and for normals entry 6) hold the functions they assume.
struct setter_case {
  // Becomes the suffix of the test name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  attribute_function entry3;
  // Two floats for x and y, then what entry 3 and the normal need: 2 + 3 + 3 = 8 for linear_RGB, 2
  // + 2 + 3 = 7 for linear_UV, 2 + 3 = 5 for const_RGB.
  int floats;
  int normal_at;  // first float of the normal, -1 when none is written
  int rgb_at;     // -1 when rgb is not written
  // Where u goes, with v in the next float; -1 when uv is not written.
  int uv_at;
};

// Carries one setter_case per test on top of the usual render fixture.
class VertexSetterTest : public RenderTest, public testing::WithParamInterface<setter_case> {};

// The table is the same for every case except entry 3, whose function alone decides where the
// setters write. The per-vertex flag of entry 3 is set even for const_RGB, so the expected offsets
// show that the function counts and not the flag.
TEST_P(VertexSetterTest, WritesTheSlotsOfTheLayout) {
  const setter_case& c = GetParam();
  r_object* o = r_open_object(1, 9, c.floats);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, const_Z, nullptr, 1, 0);
  r_object_set_attrib(o, c.entry3, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, linear_nxyz, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  int v = r_create_vertex(o, &kOrigin);
  // All three setters run in each case; those that do not fit the layout must do nothing, not
  // write over a neighbouring value.
  r_vertex_set_rgb(o, v, 0.1, 0.2, 0.3);
  r_vertex_set_uv(o, v, 0.4, 0.5);
  r_vertex_set_nxyz(o, v, 0.6, 0.7, 0.8);
  // Floats that no setter writes are expected to be 0, as a new vertex leaves them.
  std::vector<float> expected(c.floats, 0.0f);
  if (c.rgb_at >= 0)
    expected[c.rgb_at] = 0.1f, expected[c.rgb_at + 1] = 0.2f, expected[c.rgb_at + 2] = 0.3f;
  if (c.uv_at >= 0) expected[c.uv_at] = 0.4f, expected[c.uv_at + 1] = 0.5f;
  if (c.normal_at >= 0)
    expected[c.normal_at] = 0.6f, expected[c.normal_at + 1] = 0.7f,
    expected[c.normal_at + 2] = 0.8f;
  // Starts behind x and y, which the setters under test do not concern.
  for (int k = 2; k < c.floats; k++)
    EXPECT_FLOAT_EQ(o->vertices[v + k], expected[k]) << c.name << " float " << k;
}

// One case for each layout the setters know, plus const_gray, for which none of them may write
// even though the vertex has room.
INSTANTIATE_TEST_SUITE_P(Layouts, VertexSetterTest,
                         testing::Values(setter_case{"linear_RGB", linear_RGB, 8, 5, 2, -1},
                                         setter_case{"linear_UV", linear_UV, 7, 4, -1, 2},
                                         setter_case{"const_RGB", const_RGB, 5, 2, -1, -1},
                                         setter_case{"other", const_gray, 8, -1, -1, -1}),
                         [](const testing::TestParamInfo<setter_case>& info) {
                           return std::string(info.param.name);
                         });

// Slot 3 of a three-float vertex would be the x of the next one, so the setter has to drop the
// write. Reading float 3 here is within bounds because the first block has room for more than one
// vertex.
TEST_F(BagTest, SettersIgnoreObjectsWithoutVerticesAndSlotsOutsideTheVertex) {
  r_object* o = r_open_object(1, 3, 3);
  r_vertex_set_xy(o, 0, 1, 2);  // no vertex array: nothing
  EXPECT_EQ(o->vertices, nullptr);
  int v = r_create_vertex(o, &kOrigin);
  r_vertex_set_attrib(o, v, 2, 9.5);
  r_vertex_set_attrib(o, v, 3, 1.0);  // slot >= floats per vertex
  EXPECT_FLOAT_EQ(o->vertices[2], 9.5f);
  EXPECT_FLOAT_EQ(o->vertices[3], 0.0f);  // untouched room of the first block
}

// The return value is the source, not the copy; the copy is reached as the current object. It
// takes over precedence, vertex size and attribute table, and starts without vertices and
// triangles.
TEST_F(BagTest, CopyOfCurrentObjectTakesItsTableButNoGeometry) {
  EXPECT_EQ(r_copy_curr_object(nullptr), nullptr);
  r_object* o = r_open_object(7, 3, 2);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, const_Z, nullptr, 0.5, 0, 4);
  r_create_triangle(o, &kOrigin, &kOrigin, &kOrigin, -1, -1, -1);
  r_object* source = r_copy_curr_object(o);
  EXPECT_EQ(source, r_get_object(0));
  r_object* copy = r_get_curr_object();
  ASSERT_EQ(copy, r_get_object(1));
  EXPECT_EQ(copy->precedence, 7);
  EXPECT_EQ(copy->floats_per_vertex, 2);
  EXPECT_EQ(copy->attributes[2].function, const_Z);
  EXPECT_EQ(copy->attributes[2].kind, 4);
  EXPECT_EQ(copy->vertex_count, 0);
  EXPECT_EQ(copy->triangles, nullptr);
  // The write index starts again at 0 for the copy.
  r_object_set_attrib(copy, phong, nullptr, 0, 0);
  EXPECT_EQ(copy->attributes[0].function, phong);
}

// The loop fills the first block exactly, so opening the copy forces the array to grow. After that
// call the pointer passed in may be stale, which is why the function returns the source's new
// place and why the test stops using last.
TEST_F(BagTest, CopyAcrossGrowthReturnsTheSourceWhereItNowLies) {
  for (int i = 0; i < kBagObjectStep; i++) r_open_object(i, 3, 2);
  r_object* last = r_get_curr_object();
  r_object_set_attrib(last, null_attribute, nullptr, 0, 1);
  r_object* source = r_copy_curr_object(last);  // the 501st object moves the bag
  ASSERT_EQ(source, r_get_object(kBagObjectStep - 1));
  EXPECT_EQ(source->precedence, kBagObjectStep - 1);
  EXPECT_EQ(r_get_curr_object(), r_get_object(kBagObjectStep));
  EXPECT_EQ(r_get_curr_object()->attributes[0].function, null_attribute);
}

// Covers both ways of losing the current object: destroying that object alone and destroying the
// whole bag. After the first, o still points at its slot in the bag, whose geometry pointer must
// be null.
TEST_F(BagTest, DestroyingTheBagLeavesNoCurrentObject) {
  r_object* o = r_open_object(1, 3, 2);
  r_create_triangle(o, &kOrigin, &kOrigin, &kOrigin, -1, -1, -1);
  r_destroy_object(o);
  EXPECT_EQ(r_get_curr_object(), nullptr);
  EXPECT_EQ(o->vertices, nullptr);
  r_open_object(1, 3, 2);
  r_destroy_object_bag();
  EXPECT_EQ(r_get_curr_object(), nullptr);
  int count = -1;
  EXPECT_EQ(r_get_object_bag(&count), nullptr);
  EXPECT_EQ(count, 0);
}

// The clamp moves each coordinate to the nearest side of the box by itself: (-3.5, 500) becomes
// (0, 485) and (700, -1) becomes (639, 0), while points inside keep their values exactly.
TEST_F(BagTest, ClampFlattensOntoTheBoxAndTransformMovesOnlyXY) {
  r_object* o = r_open_object(1, 4, 3);
  vector a = {-3.5f, 500, 0}, b = {12.25f, 7, 0}, c = {700, -1, 0};
  int va = r_create_vertex(o, &a), vb = r_create_vertex(o, &b), vc = r_create_vertex(o, &c);
  for (int v : {va, vb, vc}) r_vertex_set_attrib(o, v, 2, 0.75);
  r_close_object(o);
  r_clip_object_bag(0, 0, 639, 485);
  EXPECT_EQ(o->vertices[va], 0);
  EXPECT_EQ(o->vertices[va + 1], 485);
  EXPECT_EQ(o->vertices[vb], 12.25f);
  EXPECT_EQ(o->vertices[vb + 1], 7);
  EXPECT_EQ(o->vertices[vc], 639);
  EXPECT_EQ(o->vertices[vc + 1], 0);

  // The identity must reproduce the floats exactly, and this copy is also the base for the
  // translation below.
  std::vector<float> before(o->vertices, o->vertices + 9);
  matrix m;
  identity_matrix(m);
  r_xform_object_bag(m);
  EXPECT_EQ(std::vector<float>(o->vertices, o->vertices + 9), before);
  translate_matrix(m, 10, 20, 30);
  r_xform_object_bag(m);
  for (int v = 0; v < 3; v++) {
    EXPECT_EQ(o->vertices[3 * v], before[3 * v] + 10);
    EXPECT_EQ(o->vertices[3 * v + 1], before[3 * v + 1] + 20);
    // The third float is an attribute, not a height to transform, so the translation by 30 in z
    // leaves it at 0.75.
    EXPECT_EQ(o->vertices[3 * v + 2], 0.75f);
  }
  scale_matrix(m, 2, 3, 1);
  // The bag holds object 0 alone, so a range that starts at 1 selects nothing and the scaling has
  // no effect.
  r_xform_part_object_bag(m, 1, 5);  // no object in range: nothing moves
  EXPECT_EQ(o->vertices[0], before[0] + 10);
}

// The bulk appends build what the per-vertex and per-triangle calls build,
// byte for byte: into an empty object, after vertices made one by one,
// across the first blocks and many growths, and into an object that is no
// longer the current one; later single vertices still find zeros in the
// floats they do not write.
TEST_F(BagTest, BulkAppendsBuildWhatSingleCallsBuild) {
  struct bulk_case {
    const char* name;
    int before;     // vertices made one by one first
    int vertices;   // then appended
    int triangles;  // appended, over the appended vertices
    bool current;   // the object is still the one opened last
  };
  const bulk_case cases[] = {
      {"empty object, nothing appended", 0, 0, 0, true},
      {"within the first blocks", 0, 12, 7, true},
      {"exactly the first blocks", 0, 200, 100, true},
      {"after single vertices, across a growth", 150, 90, 140, true},
      {"many growths at once", 3, 5000, 4999, true},
      {"an object opened before the current one", 10, 30, 20, false},
  };
  // Three floats more than x and y, so that gaps left by a vertex made from a point alone can be
  // seen.
  constexpr int kFloats = 5;
  for (const bulk_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> floats(size_t(c.vertices) * kFloats);
    // Multiples of a quarter are exact at these sizes and differ from one float to the next, so
    // equality finds any shifted or missing value.
    for (size_t i = 0; i < floats.size(); ++i) floats[i] = 0.25f * float(i) - 3;
    std::vector<int32_t> corners(size_t(c.triangles) * 3);
    // Corners are float offsets counted from the start of the appended vertices. With 12 vertices,
    // i = 2 gives 14 % 12 = 2 and so offset 10. The max keeps the divisor above zero when there
    // are no vertices.
    for (size_t i = 0; i < corners.size(); ++i) corners[i] = int32_t((i * 7) % size_t(std::max(c.vertices, 1))) * kFloats;
    // Builds the same object by one route or the other on a fresh bag and returns copies of its
    // content, since the next build destroys the arrays.
    auto build = [&](bool bulk) {
      r_destroy_object_bag();
      r_object* o = r_open_object(1, kFloats + 1, kFloats);
      for (int i = 0; i < c.before; ++i) {
        const vector p = {float(i), float(2 * i), 0};
        r_create_vertex(o, &p);
      }
      if (!c.current) r_open_object(2, 1, 2);
      // Fetched again because opening another object may have moved the bag.
      o = r_get_object(0);
      // Offset of the first vertex still to be added; 150 earlier vertices give 750. The bulk call
      // must return this number, and the single calls add it to the corners themselves.
      const int base = o->vertex_count * kFloats;
      if (bulk) {
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void and this lambda
        // returns a value.
        EXPECT_EQ(r_append_vertices(o, floats.data(), c.vertices), base);
        EXPECT_TRUE(r_append_triangles(o, corners.data(), c.triangles, base));
      } else {
        for (int i = 0; i < c.vertices; ++i) {
          // Without a point the vertex is made blank, and the loop then fills all five of its
          // floats.
          const int at = r_create_vertex(o, nullptr);
          for (int k = 0; k < kFloats; ++k) r_vertex_set_attrib(o, at, k, floats[size_t(i) * kFloats + k]);
        }
        for (int t = 0; t < c.triangles; ++t)
          r_create_triangle(o, nullptr, nullptr, nullptr, base + corners[3 * t], base + corners[3 * t + 1],
                            base + corners[3 * t + 2]);
      }
      const vector q = {9, 8, 7};
      // Shows that the room behind appended vertices is zeroed: the last three floats of this
      // vertex are not written and are checked for 0 at the end.
      r_create_vertex(o, &q);  // writes x and y only
      struct built {
        int vertices, triangles;
        bool has_vertices, has_triangles;
        std::vector<float> floats;
        std::string triangle_bytes;
      } b{o->vertex_count, o->triangle_count, o->vertices != nullptr, o->triangles != nullptr, {}, {}};
      if (o->vertices) b.floats.assign(o->vertices, o->vertices + size_t(o->vertex_count) * kFloats);
      // Takes the whole structs, so tags are compared too. In the case with a second object this
      // shows that both routes tag triangles alike when the object is not the one opened last.
      if (o->triangles)
        b.triangle_bytes.assign(reinterpret_cast<const char*>(o->triangles), size_t(o->triangle_count) * sizeof(r_triangle));
      return b;
    };
    const auto single = build(false);
    const auto bulk = build(true);
    EXPECT_EQ(bulk.vertices, single.vertices);
    EXPECT_EQ(bulk.triangles, single.triangles);
    EXPECT_EQ(bulk.has_vertices, single.has_vertices);
    EXPECT_EQ(bulk.has_triangles, single.has_triangles);
    EXPECT_EQ(bulk.floats, single.floats);
    EXPECT_TRUE(bulk.triangle_bytes == single.triangle_bytes);
    // The check below steps back three floats from the end, which needs a vector that is not
    // empty.
    ASSERT_FALSE(bulk.floats.empty());
    EXPECT_THAT(std::vector<float>(bulk.floats.end() - 3, bulk.floats.end()), testing::Each(0.0f));
  }
}

// Refusals are told from success by the result, -1 for vertices and false for triangles, and must
// leave the counts as they were.
TEST_F(BagTest, BulkAppendsRefuseWhatTheyCannotAddAndAddNothing) {
  r_object* marker = r_open_object(1, 1, 0);
  const float floats[6] = {1, 2, 3, 4, 5, 6};
  // A marker has no floats per vertex, so it cannot take vertices even when the data is good.
  EXPECT_EQ(r_append_vertices(marker, floats, 3), -1);
  r_object* o = r_open_object(2, 3, 2);
  o = r_get_curr_object();
  // Appending nothing succeeds even without data and returns the offset where vertices would have
  // begun.
  EXPECT_EQ(r_append_vertices(o, nullptr, 0), 0);
  EXPECT_EQ(o->vertices, nullptr);  // nothing to hold, no array
  EXPECT_EQ(r_append_vertices(o, nullptr, 2), -1);
  EXPECT_EQ(r_append_vertices(o, floats, -1), -1);
  ASSERT_EQ(r_append_vertices(o, floats, 3), 0);
  // Corners are float offsets; 6 is past the third vertex, -2 before the first.
  const int32_t past[6] = {0, 2, 4, 0, 2, 6};
  const int32_t before[3] = {0, 2, -2};
  const int32_t fine[3] = {0, 2, 4};
  // The first of the two triangles is good and the second is not. The count of 0 below shows that
  // the corners are checked before anything is added.
  EXPECT_FALSE(r_append_triangles(o, past, 2, 0));
  // The base counts in the check: the corner 4 is fine by itself, but 4 + 2 = 6 lies behind the
  // last vertex.
  EXPECT_FALSE(r_append_triangles(o, fine, 1, 2));
  EXPECT_FALSE(r_append_triangles(o, before, 1, 0));
  EXPECT_EQ(o->triangle_count, 0);
  EXPECT_TRUE(r_append_triangles(o, fine, 1, 0));
  EXPECT_EQ(o->triangle_count, 1);
  EXPECT_EQ(o->vertex_count, 3);
}

// One walk of transform and clamp gives what the two whole-bag walks give,
// bit for bit, on points inside, outside and on the box's edges; a bag big
// enough to be shared out among workers too.
TEST_F(BagTest, TransformAndClampInOneWalkMatchesTheTwoWalks) {
  // Values on, just inside and just outside the box sides, far away, and negative zero, which
  // equals zero but has other bits. Used for both x and y, they give 121 points.
  const float xs[] = {-1e6f, -3.5f, -0.0f, 0, 0.3f, 99.99f, 100, 100.01f, 639, 639.5f, 7e5f};
  // Read by the build lambda through its reference, so it has to be set before build is called.
  int repeats = 1;
  auto build = [&] {
    r_destroy_object_bag();
    for (int k = 0; k < 3; ++k) {
      // Vertices of 3, 4 and 5 floats, so that a walk with a wrong step from vertex to vertex is
      // noticed.
      r_object* o = r_open_object(1, 4, 3 + k);
      for (int r = 0; r < repeats; ++r)
        for (float x : xs)
          for (float y : xs) {
            const vector p = {x + float(r), y, 0};
            const int v = r_create_vertex(o, &p);
            r_vertex_set_attrib(o, v, 2, x + y);
          }
      r_close_object(o);
    }
    // The walks must pass over an object without a vertex array.
    r_open_object(2, 1, 0);  // a marker without vertices
  };
  matrix m;
  identity_matrix(m);
  // Uneven factors make the products round, so doing the arithmetic in another order would change
  // the last bits.
  m[0] = 1.37f, m[5] = 0.81f, m[1] = 0.02f, m[4] = -0.013f, m[12] = 11.5f, m[13] = -4.25f;
  // Gathers the floats of the whole bag, including objects outside the range, which must stay
  // untouched.
  auto floats = [] {
    std::vector<float> all;
    int count = 0;
    r_object* objects = r_get_object_bag(&count);
    for (int i = 0; i < count; ++i)
      if (objects[i].vertices)
        all.insert(all.end(), objects[i].vertices,
                   objects[i].vertices + size_t(objects[i].vertex_count) * size_t(objects[i].floats_per_vertex));
    return all;
  };
  struct walk_case {
    int first, end, repeats, workers;
  };
  // The cases are the whole bag, a single object, a range that reaches beyond the bag at both
  // ends, and two ranges over 80 * 121 = 9680 vertices per object shared among four workers.
  for (const walk_case& c : {walk_case{0, 4, 1, 1}, walk_case{1, 2, 1, 1}, walk_case{-3, 100, 1, 1},
                             walk_case{0, 4, 80, 4}, walk_case{1, 3, 80, 4}}) {
    repeats = c.repeats;
    build();
    // The reference result: transform first, then clamp, since the box applies to the transformed
    // positions.
    r_xform_part_object_bag(m, c.first, c.end);
    r_clip_part_object_bag(0, 0, 639, 485, c.first, c.end);
    const std::vector<float> two = floats();
    build();
    set_work_pool_workers(c.workers);
    r_xform_clip_part_object_bag(m, 0, 0, 639, 485, c.first, c.end);
    // Put back at once, so that the reference walks of the next case do not run with this case's
    // worker count.
    set_work_pool_workers(0);
    const std::vector<float> one = floats();
    // The comparison below reads as many bytes from both vectors, so their sizes have to agree
    // first.
    ASSERT_EQ(one.size(), two.size());
    // Compares bytes because == would accept 0 for -0.
    EXPECT_EQ(std::memcmp(one.data(), two.data(), one.size() * sizeof(float)), 0)
        << c.first << " " << c.end << " on " << c.workers << " workers";
  }
}

TEST_F(BagTest, DumpPrintsEntriesVerticesAndTriangles) {
  r_object* o = r_open_object(1, 3, 3);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, const_Z, nullptr, 0.5, 0);
  vector a = {1, 2, 3};
  // Passing the same point three times still makes three vertices, at offsets 0, 3 and 6, as the
  // last check shows. The third float prints as 0 although a.z is 3, because a corner's point
  // fills x and y alone.
  r_create_triangle(o, &a, &a, &a, -1, -1, -1);
  r_close_object(o);
  testing::internal::CaptureStdout();
  r_print_bag();
  std::string out = testing::internal::GetCapturedStdout();
  // Cuts the output before the second vertex, so the exact comparison covers the attribute lines
  // and one vertex. Entries stored per vertex print no value and no line break, which is why they
  // run together.
  EXPECT_EQ(out.substr(0, out.find("\t1th vertex")),
            "OBJECT 0\n"
            "\t0th VERTEX attribute is "
            "\t1th VERTEX attribute is "
            "\t2th OBJECT attribute is \t\twith value 0.500000, arg 0.000000\n"
            "\t0th vertex 0 offset:\n\t\t1.000000\n\t\t2.000000\n\t\t0.000000\n");
  EXPECT_THAT(out, testing::HasSubstr("\ttriangle 0, object tag 1\n\t\t0 3 6 \n"));
}

}  // namespace
}  // namespace orvane
