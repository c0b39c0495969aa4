#pragma once
// Kept meshes: the render triangles that a face or band mesh added for one
// owner (a letter) and one slot (which of its meshes), kept and added again
// when a later call's inputs are the same bit for bit. The key holds every
// input the mesh reads: the arrays by content, the matrix, rectangle, width,
// depth and up vector, the width sign a band's bevel walk reads, the
// bevelling switch, the pool caps, the render object's vertex layout and,
// for a face that clips or a band that sets no tolerance of its own, the
// mesher tolerance left by the mesh before (the only meshes that read it).
// A kept result therefore never goes stale whatever was edited; forgetting
// an owner only frees memory.
// Nothing is kept while a font warp is installed (it reads the warp mesh)
// or when an escape or a pool refusal cut the mesh short.
//
// Use:
//   1. open the render object as for the plain mesh;
//   2. call kept_clipped_triangle_mesh or kept_clipped_outline_triangle_mesh
//      in place of accumulate_clipped_triangle_mesh or
//      accumulate_clipped_outline_triangle_mesh;
//   3. forget_kept_meshes(owner) when the owner goes.
// All kept results together stay under the limit (least recently used go
// first); each slot keeps its four latest inputs, so the passes of two
// frames with fields all find theirs when they are rendered again. The store is the render thread's alone (the
// mesher's pools and state are each thread's own).
#include <cstdint>

#include "geometry/mesher.h"

namespace orvane {

enum kept_mesh_slot : int {
  kept_fill_face = 0,
  kept_band = 1,
  kept_shadow_face = 2,
  kept_shadow_band = 3,
};

void kept_clipped_triangle_mesh(const void* owner, int slot, const character_triangles* triangles,
                                const float* matrix, const extent* rect);
void kept_clipped_outline_triangle_mesh(const void* owner, int slot, const vector* vertices, int vertex_count,
                                        const int16_t* loops, int loop_length, const vector* offsets,
                                        const float* colours, const float* normals, const float* transform,
                                        const extent* rect, double width, double depth, const vector* up);

// Look-ahead: between begin_kept_mesh_gathering and mesh_gathered_on_pool
// the calls above mesh nothing; they note each mesh not kept yet, with
// copies of its inputs, and leave the mesher state it would leave (run them
// in a render bag of the thread's own, numbered from the shared bag's
// counter). mesh_gathered_on_pool then meshes the notes on the work pool,
// each in a worker's own bag, and keeps them in the order noted, so that
// the frame's own calls find them; nothing is kept when an escape (the
// calling thread's test, polled between pieces) or a pool limit cut the
// meshing short. Returns how many were kept.
void begin_kept_mesh_gathering();
int mesh_gathered_on_pool();
void drop_gathered_meshes();

void forget_kept_meshes(const void* owner);
void forget_all_kept_meshes();

// Off: the calls mesh every time and keep nothing (what is kept is freed).
void set_kept_meshes_on(bool on);
bool kept_meshes_on();

inline constexpr int64_t kept_mesh_default_limit = int64_t(64) << 20;
// Bytes all kept results may hold; 0 or less restores the default.
void set_kept_mesh_limit(int64_t bytes);

struct kept_mesh_stats {
  int64_t hits;
  int64_t misses;
  int64_t bytes;
  int entries;
  int64_t looked_ahead;  // kept by mesh_gathered_on_pool
};
kept_mesh_stats get_kept_mesh_stats();

}  // namespace orvane
