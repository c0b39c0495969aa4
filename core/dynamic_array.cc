// Dynamic arrays and their registry.
#include "core/dynamic_array.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace orvane {

namespace {

dynamic_array_registration* registry = nullptr;

dynamic_array_registration* find_registration(void** array, dynamic_array_registration** previous) {
  dynamic_array_registration* prev = nullptr;
  for (dynamic_array_registration* r = registry; r != nullptr; prev = r, r = r->next) {
    if (r->array == array) {
      if (previous != nullptr) *previous = prev;
      return r;
    }
  }
  return nullptr;
}

// At least one entry is allocated, so that even an array of capacity 0 has
// its own address by which the registry can find it.
void** allocate_entries(int64_t capacity) {
  const size_t n = capacity > 0 ? static_cast<size_t>(capacity) : 1;
  return static_cast<void**>(std::calloc(n, sizeof(void*)));
}

}  // namespace

void** create_dynamic_array(int capacity) {
  if (capacity < 0) return nullptr;
  auto* r = static_cast<dynamic_array_registration*>(std::calloc(1, sizeof(dynamic_array_registration)));
  if (r == nullptr) return nullptr;
  void** array = allocate_entries(capacity);
  if (array == nullptr) {
    std::free(r);
    return nullptr;
  }
  r->array = array;
  r->capacity = capacity;
  r->next = registry;
  registry = r;
  return array;
}

int write_dynamic_array(void*** array, int index, void* value) {
  // INT_MAX is refused too: no 32-bit capacity exceeds it.
  if (array == nullptr || index < 0 || index == INT_MAX) return -1;
  dynamic_array_registration* r = find_registration(*array, nullptr);
  if (r == nullptr) return -1;
  if (index < r->capacity) {
    (*array)[index] = value;
    return 0;
  }
  // Doubling from 0 would never pass the index, so growth starts from 1; the
  // capacity is held in 64 bits so that doubling cannot overflow.
  int64_t capacity = r->capacity > 0 ? r->capacity : 1;
  while (capacity <= index) capacity *= 2;
  if (capacity > INT_MAX) capacity = INT_MAX;
  void** grown = allocate_entries(capacity);
  if (grown == nullptr) return -1;
  if (r->capacity > 0) std::memcpy(grown, r->array, sizeof(void*) * static_cast<size_t>(r->capacity));
  grown[index] = value;
  std::free(r->array);
  r->array = grown;
  r->capacity = static_cast<int32_t>(capacity);
  *array = grown;
  return 0;
}

void* read_dynamic_array(void** array, int index) {
  if (array == nullptr || index < 0) return nullptr;
  return array[index];
}

void free_dynamic_array(void** array) {
  if (array == nullptr) return;
  dynamic_array_registration* prev = nullptr;
  dynamic_array_registration* r = find_registration(array, &prev);
  if (r == nullptr) return;
  if (prev != nullptr) {
    prev->next = r->next;
  } else {
    registry = r->next;
  }
  std::free(r->array);
  std::free(r);
}

void free_dynamic_array_table() {
  while (registry != nullptr) {
    dynamic_array_registration* r = registry;
    registry = r->next;
    std::free(r->array);
    std::free(r);
  }
}

int set_to_array(set* s, void*** array) {
  if (array == nullptr) return 0;
  const int count = num_objects_set(s);
  *array = create_dynamic_array(count);
  if (*array == nullptr || s == nullptr) return 0;
  int i = 0;
  for (object* o = get_first_object(s); o != nullptr && i < count; o = get_next_object(s)) {
    (*array)[i++] = o;
  }
  return i;
}

}  // namespace orvane
