#pragma once
// Self-intersection repair of flattened outlines: loops that cross, touch or
// overlap are split at every meeting point and rebuilt into simple loops.

#include "geometry/font.h"

namespace orvane {

// Most vertices a repaired character may have (its count is 16-bit).
constexpr int repair_vertex_cap = 32767;

// With fix zero only a character whose self_intersecting flag is set is
// tested. Returns 1 when a defect was found (and repaired where possible),
// else 0. With fix set the flag records the outcome.
int self_intersect_character(character* c, int fix);
void self_intersect_font(qel_font* font, int fix);

// Whether the outline has loops that cross, touch, overlap or repeat a
// vertex: the test that decides whether a repair runs. all_pairs compares
// every pair of edges, the plain reference for tests and the benchmark.
bool outline_self_intersects(const character* c, bool all_pairs = false);

// On: the repair's passes compare every pair of nodes, the plain reference
// (same rings) for tests and the benchmark; off (the start): only the pairs
// a grid of edge boxes and an index of node positions bring together.
void set_repair_all_pairs(bool on);
bool repair_all_pairs();

// Diagnostics (no caller in the program).
void print_intersect_nodes();
void print_duplicated_nodes();

}  // namespace orvane
