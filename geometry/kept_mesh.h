#pragma once
// Kept meshes: a letter's face and band made once in the letter's own space
// and kept for one owner (the letter) and slot, then placed by the call's
// transform and cut by its rectangle as they are added to the current
// render object. The key holds what gives the mesh its shape and its
// per-vertex values: the arrays by content (the flattened character at its
// tolerance, the band's offset points, colours and normals), the band's
// width, up vector and the bevelling switch, and the pool caps. The
// transform and the rectangle are not in it: a roll, a crawl, a camera move
// or a block's motion keys find every mesh again. A kept result therefore
// never goes stale whatever was edited; forgetting an owner only frees
// memory.
// The mesh the plain calls make under the same transform differs from a
// placed one only by rounding and where the rectangle cuts it (here each
// triangle is cut, there the face's triangle or the band's quad before
// bevelling); a face inside the rectangle is the same floats.
// Nothing is kept while a font warp is installed (it bends by the place in
// the warp's rectangle), for a band whose points leave the letter's z = 0
// plane (placing maps x and y alone), or when an escape or a pool refusal
// cut the mesh short (the plain mesh is then added).
//
// Use:
//   1. open the render object as for the plain mesh;
//   2. call kept_clipped_triangle_mesh or kept_clipped_outline_triangle_mesh
//      in place of accumulate_clipped_triangle_mesh or
//      accumulate_clipped_outline_triangle_mesh;
//   3. forget_kept_meshes(owner) when the owner goes.
// All kept results together stay under the limit (least recently used go
// first); each slot keeps its four latest shapes. The store is the program
// thread's (the render's) alone; the mesher's pools and state are each
// thread's own.
#include <cstdint>

#include "geometry/mesher.h"

namespace orvane {

// A shadow uses its letter's slots: the same shape, placed by its own
// transform.
enum kept_mesh_slot : int {
  kept_fill_face = 0,
  kept_band = 1,
};

void kept_clipped_triangle_mesh(const void* owner, int slot, const character_triangles* triangles,
                                const float* matrix, const extent* rect);
void kept_clipped_outline_triangle_mesh(const void* owner, int slot, const vector* vertices, int vertex_count,
                                        const int16_t* loops, int loop_length, const vector* offsets,
                                        const float* colours, const float* normals, const float* transform,
                                        const extent* rect, double width, double depth, const vector* up);
// The same band's shape alone, as the plain mesh adds it given no colours
// and no normals: a drop shadow passes its letter's arrays and finds the
// letter's kept band (the shadow's own transform places it).
void kept_clipped_outline_shape_mesh(const void* owner, int slot, const vector* vertices, int vertex_count,
                                     const int16_t* loops, int loop_length, const vector* offsets,
                                     const float* colours, const float* normals, const float* transform,
                                     const extent* rect, double width, double depth, const vector* up);

// Look-ahead: between begin_kept_mesh_gathering and mesh_gathered_on_pool
// the calls above mesh nothing; they note each mesh not kept yet, with
// copies of its inputs, and leave the mesher state it would leave (run them
// in a render bag of the thread's own, numbered from the shared bag's
// counter). mesh_gathered_on_pool then meshes the notes on the work pool
// (one for each key, a shadow and its letter noting the same), each in a
// worker's own bag, and keeps them in the order noted, so that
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
