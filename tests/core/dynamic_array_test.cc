/*
 * Exercises arrays of pointers that are known to a registry by their address, then the conversion
 * of a set of objects into such an array. A write takes the address of the caller's pointer,
 * because growth moves the array and the caller must follow it. Capacity is never read directly:
 * the tests infer it from which index makes a write move the array. Writes answer 0 on success and
 * -1 when refused, while a refused read gives null. The fixture at the end builds a class and a
 * set for the conversion tests.
 */
#include "core/dynamic_array.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace orvane {
namespace {

// Makes recognisable entry values out of small integers. The results are only compared, never
// dereferenced.
void* tag(intptr_t n) { return reinterpret_cast<void*>(n); }

// The capacity is private to the registry; it shows in whether a write at an
// index moves the array.
bool write_moves(void*** a, int index) {
  // The probe is a real write: it copies entry 0 over the entry at index, and a growing probe
  // leaves the array larger. Probe the last index that fits before the first that does not.
  void** before = *a;
  EXPECT_EQ(write_dynamic_array(a, index, read_dynamic_array(*a, 0)), 0);
  return *a != before;
}

TEST(DynamicArray, GrowsByDoublingAndKeepsEntries) {
  void** a = create_dynamic_array(10);
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(read_dynamic_array(a, i), nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(write_dynamic_array(&a, i, tag(100 + i)), 0);

  void** before = a;
  // Index 25 needs two doublings, 10 to 20 to 40, since 20 still does not cover it.
  EXPECT_EQ(write_dynamic_array(&a, 25, tag(7)), 0);
  EXPECT_NE(a, before);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(read_dynamic_array(a, i), tag(100 + i));
  // Checks the new slots on both sides of the written one, so growth must clear everything it
  // adds.
  for (int i = 10; i < 40; ++i) {
    if (i != 25) {
      EXPECT_EQ(read_dynamic_array(a, i), nullptr) << i;
    }
  }
  EXPECT_EQ(read_dynamic_array(a, 25), tag(7));

  // Capacity 40: index 39 fits, index 40 grows.
  EXPECT_FALSE(write_moves(&a, 39));
  EXPECT_TRUE(write_moves(&a, 40));
  free_dynamic_array(a);
}

TEST(DynamicArray, LastIndexDoesNotGrow) {
  void** a = create_dynamic_array(8);
  void** before = a;
  EXPECT_EQ(write_dynamic_array(&a, 7, tag(1)), 0);
  EXPECT_EQ(a, before);
  EXPECT_EQ(read_dynamic_array(a, 7), tag(1));
  free_dynamic_array(a);
}

// Regression: doubling a capacity of 0 never passed the index.
TEST(DynamicArray, GrowsFromCapacityZero) {
  void** a = create_dynamic_array(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(write_dynamic_array(&a, 5, tag(3)), 0);
  EXPECT_EQ(read_dynamic_array(a, 5), tag(3));
  for (int i = 0; i < 8; ++i) {
    if (i != 5) {
      EXPECT_EQ(read_dynamic_array(a, i), nullptr) << i;
    }
  }
  EXPECT_FALSE(write_moves(&a, 7));  // 1, 2, 4, 8
  EXPECT_TRUE(write_moves(&a, 8));
  free_dynamic_array(a);

  void** b = create_dynamic_array(0);
  EXPECT_EQ(write_dynamic_array(&b, 0, tag(9)), 0);
  EXPECT_EQ(read_dynamic_array(b, 0), tag(9));
  // Writing index 0 grew the capacity from 0 to just 1, so index 1 already needs another move.
  EXPECT_TRUE(write_moves(&b, 1));
  free_dynamic_array(b);
}

// Regression: negative indices wrote before the array.
TEST(DynamicArray, RefusesNegativeIndicesAndUnknownArrays) {
  void** a = create_dynamic_array(4);
  void** before = a;
  for (int index : {-1, -4, INT32_MIN}) {
    EXPECT_EQ(write_dynamic_array(&a, index, tag(5)), -1) << index;
    EXPECT_EQ(read_dynamic_array(a, index), nullptr) << index;
  }
  EXPECT_EQ(a, before);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(read_dynamic_array(a, i), nullptr);
  free_dynamic_array(a);

  // An array that was never registered is left alone.
  void* local[2] = {tag(1), tag(2)};
  // The write needs the address of a pointer variable, which an array name cannot supply.
  void** p = local;
  EXPECT_EQ(write_dynamic_array(&p, 5, tag(9)), -1);
  // Index 0 lies inside the local array, so this refusal comes from the missing registration, not
  // from the range.
  EXPECT_EQ(write_dynamic_array(&p, 0, tag(9)), -1);
  EXPECT_EQ(p, local);
  EXPECT_EQ(local[0], tag(1));
  free_dynamic_array(local);  // ignored
  EXPECT_EQ(write_dynamic_array(nullptr, 0, tag(1)), -1);

  EXPECT_EQ(create_dynamic_array(-1), nullptr);
}

TEST(DynamicArray, FreeingTwiceFreesOnce) {
  void** a = create_dynamic_array(3);
  // Both arrays exist before the first free, so b cannot have been given a's old address.
  void** b = create_dynamic_array(3);
  free_dynamic_array(a);
  free_dynamic_array(a);  // no longer registered: ignored
  void** stale = a;
  EXPECT_EQ(write_dynamic_array(&stale, 0, tag(1)), -1);
  // The other array is untouched by the unlinking.
  EXPECT_EQ(write_dynamic_array(&b, 2, tag(4)), 0);
  EXPECT_EQ(read_dynamic_array(b, 2), tag(4));
  free_dynamic_array(b);
  free_dynamic_array(nullptr);
}

TEST(DynamicArray, FreeTableFreesEveryArray) {
  void** a = create_dynamic_array(2);
  void** b = create_dynamic_array(0);
  void** c = create_dynamic_array(5);
  // Growth moves b before the table is freed, so the table has to hold its new address by then.
  EXPECT_EQ(write_dynamic_array(&b, 3, tag(1)), 0);
  free_dynamic_array_table();
  for (void** p : {a, b, c}) {
    void** q = p;
    EXPECT_EQ(write_dynamic_array(&q, 0, tag(1)), -1);
  }
  free_dynamic_array(a);  // ignored after the table went
}

class SetToArray : public testing::Test {
 protected:
  void SetUp() override {
    cls = create_object_class();
    s = create_set(sizeof(object), 4, 4, cls);
  }
  void TearDown() override { delete_class(cls); }
  object_class* cls = nullptr;
  set* s = nullptr;
};

TEST_F(SetToArray, HoldsTheObjectsNewestFirst) {
  object* made[6];
  for (object*& o : made) o = create_object(s);
  // Removing an object from the middle checks that the result closes the gap: six made, five
  // returned.
  delete_object(made[2]);
  void** a = nullptr;
  EXPECT_EQ(set_to_array(s, &a), 5);
  ASSERT_NE(a, nullptr);
  const object* expect[] = {made[5], made[4], made[3], made[1], made[0]};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(read_dynamic_array(a, i), expect[i]) << i;
  // Exactly the count: the next index grows the array.
  EXPECT_TRUE(write_moves(&a, 5));
  free_dynamic_array(a);
}

TEST_F(SetToArray, EmptySetGivesCapacityZero) {
  void** a = nullptr;
  EXPECT_EQ(set_to_array(s, &a), 0);
  ASSERT_NE(a, nullptr);
  void** before = a;
  // With capacity 0 even index 0 does not fit, so this first write has to move the array.
  EXPECT_EQ(write_dynamic_array(&a, 0, tag(1)), 0);
  EXPECT_NE(a, before);
  free_dynamic_array(a);

  void** n = nullptr;
  EXPECT_EQ(set_to_array(nullptr, &n), 0);
  free_dynamic_array(n);
}

}  // namespace
}  // namespace orvane
