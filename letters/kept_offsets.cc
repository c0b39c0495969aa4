/*
 * A least-recently-used cache of float arrays, held per letter address with two slots for each
 * kind. Finding and keeping both stamp a slot from one running clock, and the smaller stamp picks
 * the slot to overwrite. The byte total counts vector capacities, so a slot's size is taken off
 * before it changes and added again afterwards.
 */
#include "letters/kept_offsets.h"

#include <array>
#include <cstring>
#include <unordered_map>

namespace orvane {

namespace {

struct entry {
  std::vector<uint32_t> key;
  std::vector<float> floats;
  uint64_t used = 0;  // 0: empty
};

// Two a kind: a pass works its extent out from the character at the
// display tolerance and again once it is flattened for the render.
constexpr int per_kind = 2;
using letter_entries = std::array<entry, size_t(kept_offsets_kinds) * per_kind>;

struct store {
  std::unordered_map<const letter*, letter_entries> letters;
  int64_t bytes = 0;
  int64_t hits = 0, misses = 0;
  uint64_t clock = 0;
  bool on = true;
};

// Allocated and not destroyed, so letters torn down during process exit can still reach it.
store& the_store() {
  static store& s = *new store;
  return s;
}

// A title's letters keep a few kilobytes each.
constexpr int64_t kept_offsets_limit = int64_t(16) << 20;

int64_t bytes_of(const entry& e) {
  return int64_t(e.key.capacity() * sizeof(uint32_t) + e.floats.capacity() * sizeof(float));
}

// Hit and miss counts and the clock run on; just the entries and their byte total go.
void let_all_go() {
  store& s = the_store();
  s.letters.clear();
  s.bytes = 0;
}

}  // namespace

void kept_offsets_key(std::vector<uint32_t>& key, const uint32_t* words, int word_count, const vector* vertices,
                      int vertex_count, const int16_t* loops, int loop_length) {
  key.clear();
  const size_t n = vertices && vertex_count > 0 ? size_t(vertex_count) : 0;
  const size_t m = loops && loop_length > 0 ? size_t(loop_length) : 0;
  key.reserve(size_t(word_count) + 2 + 3 * n + (m + 1) / 2);
  key.insert(key.end(), words, words + word_count);
  // Both counts go in ahead of the data, so a different split between vertices and loops cannot
  // give an equal key.
  key.push_back(uint32_t(n));
  key.push_back(uint32_t(m));
  const size_t at = key.size();
  // Zero filling settles the unused half word of an odd loop length: 3 loop entries take 2 words,
  // and the last 16 bits must compare equal each time.
  key.resize(at + 3 * n + (m + 1) / 2, 0);
  if (n) std::memcpy(key.data() + at, vertices, n * sizeof(vector));
  if (m) std::memcpy(key.data() + at + 3 * n, loops, m * sizeof(int16_t));
}

const std::vector<float>* find_kept_offsets(const letter* l, int kind, const std::vector<uint32_t>& key) {
  store& s = the_store();
  if (!s.on || kind < 0 || kind >= kept_offsets_kinds) return nullptr;
  auto it = s.letters.find(l);
  if (it != s.letters.end())
    for (int i = 0; i < per_kind; ++i) {
      entry& e = it->second[size_t(kind * per_kind + i)];
      if (e.used && e.key == key) {
        ++s.hits;
        e.used = ++s.clock;
        // The pointer lasts until a later keep_offsets overwrites this slot or empties the store,
        // so use it before keeping more.
        return &e.floats;
      }
    }
  ++s.misses;
  return nullptr;
}

void keep_offsets(const letter* l, int kind, const std::vector<uint32_t>& key, const float* floats, size_t count) {
  store& s = the_store();
  if (!s.on || kind < 0 || kind >= kept_offsets_kinds) return;
  letter_entries& entries = s.letters[l];
  entry* oldest = &entries[size_t(kind * per_kind)];
  for (int i = 1; i < per_kind; ++i) {
    entry& e = entries[size_t(kind * per_kind + i)];
    // An empty slot has stamp 0 and so is filled before a used one is overwritten.
    if (e.used < oldest->used) oldest = &e;
  }
  entry& e = *oldest;
  s.bytes -= bytes_of(e);
  e.key = key;
  e.floats.assign(floats, floats + count);
  e.used = ++s.clock;
  s.bytes += bytes_of(e);
  // This also drops the entry just stored.
  if (s.bytes > kept_offsets_limit) let_all_go();
}

void forget_kept_offsets(const letter* l) {
  store& s = the_store();
  auto it = s.letters.find(l);
  if (it == s.letters.end()) return;
  for (const entry& e : it->second) s.bytes -= bytes_of(e);
  s.letters.erase(it);
}

void set_kept_offsets_on(bool on) {
  the_store().on = on;
  if (!on) let_all_go();
}
bool kept_offsets_on() { return the_store().on; }

kept_offsets_stats get_kept_offsets_stats() {
  const store& s = the_store();
  return {s.hits, s.misses, s.bytes};
}

}  // namespace orvane
