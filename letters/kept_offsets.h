#pragma once
// Kept offsets: what a letter's render passes work out from its flattened
// character and band width again and again (the band's offset points, the
// gross extent's offset points and box), the two latest of each kind kept
// per letter under a key of everything it was worked out from, compared bit
// for bit: the character's vertices and loops by content, the offset
// distance and, for the box, the world matrix. The shadow and fill passes
// of a frame, and the passes of frames in which the letter stands still,
// then share one working out.
//
// Use:
//   1. kept_offsets_key(...) the inputs into a key;
//   2. find_kept_offsets(l, kind, key): the floats kept under it, or null;
//   3. on null, work it out and keep_offsets(l, kind, key, floats);
//   4. forget_kept_offsets(l) when the letter goes.
// The store is the render thread's alone; it is bounded (past the limit
// everything kept is let go at once, to be worked out again).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/vector.h"

namespace orvane {

struct letter;

enum kept_offsets_kind : int {
  kept_band_points = 0,      // the band's two offset points a vertex, its box factors
  kept_extent_points = 1,    // the gross extent's offset points, in the letter's frame
  kept_extent_box = 2,       // the gross extent's box before a shadow's shift
  kept_offsets_kinds = 3,
};

// Words of the key: the kind's own words first (a distance, a matrix),
// then the vertices and the loop array.
void kept_offsets_key(std::vector<uint32_t>& key, const uint32_t* words, int word_count, const vector* vertices,
                      int vertex_count, const int16_t* loops, int loop_length);

const std::vector<float>* find_kept_offsets(const letter* l, int kind, const std::vector<uint32_t>& key);
void keep_offsets(const letter* l, int kind, const std::vector<uint32_t>& key, const float* floats, size_t count);
void forget_kept_offsets(const letter* l);

// Off: nothing is found and nothing kept (what is kept is let go).
void set_kept_offsets_on(bool on);
bool kept_offsets_on();

struct kept_offsets_stats {
  int64_t hits;
  int64_t misses;
  int64_t bytes;
};
kept_offsets_stats get_kept_offsets_stats();

}  // namespace orvane
