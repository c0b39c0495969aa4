#pragma once
// Dynamic arrays: zero-filled arrays of pointer-sized entries that grow when
// an entry beyond their end is written. The caller holds only the bare array
// pointer; a program-wide registry maps each array to its capacity.
//
// Use:
//  1. void** a = create_dynamic_array(10);
//  2. write_dynamic_array(&a, i, p): growing replaces the array, so writers
//     pass the address of their pointer and keep the new one.
//  3. read_dynamic_array(a, i) with i below the capacity.
//  4. free_dynamic_array(a) when done.

#include <cstdint>

#include "core/object.h"

namespace orvane {

// One registration per array, newest first.
struct dynamic_array_registration {
  void** array;
  int32_t capacity;
  dynamic_array_registration* next;
};

// A zero-filled, registered array of capacity entries; null for a negative
// capacity or when no memory could be had.
void** create_dynamic_array(int capacity);
// Stores value at index, first growing the array (capacity doubled, from at
// least 1, until it exceeds index; entries copied; *array replaced) when index
// is at or past the capacity. Returns 0 when stored; -1, changing nothing,
// for a negative index, an array that is not registered or no memory.
int write_dynamic_array(void*** array, int index, void* value);
// The entry at index, which must be below the capacity; null for a negative
// index.
void* read_dynamic_array(void** array, int index);
// Unregisters and frees the array; an array that is not registered is ignored.
void free_dynamic_array(void** array);
// Frees every registered array.
void free_dynamic_array_table();
// Puts the live objects of the set, in iteration order (newest first), into a
// new array of exactly that capacity stored in *array, and returns the count.
// Moves the set's iteration cursor.
int set_to_array(set* s, void*** array);

}  // namespace orvane
