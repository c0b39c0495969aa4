#pragma once
// Geometry objects (quads, triangles, triangle meshes) as lists of word
// arrays, with the binary object file that holds them.
//
// Object file, every value a big-endian 32-bit word:
//   OFFSET  SIZE  CONTENT
//   0       4     magic 21540 (0x5424)
//   then per object:
//           4     type: 1 quads, 2 triangles, 3 triangle mesh
//           4     n, the number of data words
//           4n    the data words
//   last    4     end marker, the value 4
//
// A vertex is 9 words of float: normal x, y, z; texture u, v, w; position
// x, y, z. A mesh object's words are: the number of vertex words, the vertex
// words, then commands (1 begin strip, 2 swap, 3 end strip and begin another,
// 4 end), each but 4 followed by a count c and c references, each the byte
// offset of a vertex from the first vertex word.
//
// The older spin file: magic 21539 (0x5423), vertex count n, flag 0 (with
// normals), then per vertex three floats of normal and three of position.
#include <cstdint>

namespace orvane {

enum : int32_t { sgiobj_quads = 1, sgiobj_triangles = 2, sgiobj_mesh = 3 };
enum : int32_t { mesh_op_begin = 1, mesh_op_swap = 2, mesh_op_restart = 3, mesh_op_end = 4 };

constexpr int sgiobj_vertex_words = 9;
constexpr int sgiobj_quad_words = 36;
constexpr int sgiobj_triangle_words = 27;

struct sgiobj {
  sgiobj* next;
  int32_t type;
  int32_t count;     // words in data
  uint32_t* data;    // owned; floats stored by their bits
  int32_t count2;
  uint32_t* data2;   // owned, or null
};

// Null when memory runs out or n is negative (or too big to address).
sgiobj* newquadobj(int n);
sgiobj* newtriobj(int n);
sgiobj* newtmeshobj(int n);
void freesgiobj(sgiobj* object);
// Frees every object of the list.
void freesgiobjs(sgiobj* list);
sgiobj* clonesgiobj(const sgiobj* object);

// The list read, or null: the file does not open, is truncated, has a bad
// magic, a bad type, counts the file cannot hold, or a mesh whose commands or
// references leave its vertices. Each refusal prints its message.
sgiobj* readsgiobj(const char* path);
// 0 on success; non-zero when the file does not open or a write or the close
// fails.
int writesgiobj(const char* path, const sgiobj* list);

// Vertex callbacks take a copy of the 9 floats; changes are written back.
using sgiobj_vertex_function = void (*)(float vertex[9]);
using sgiobj_triangle_function = void (*)(const float a[9], const float b[9], const float c[9]);

// Each returns 0, or -1 (with its message) for an object it cannot walk.
int applytoverts(sgiobj* object, sgiobj_vertex_function fn);
int applytotris(const sgiobj* object, sgiobj_triangle_function fn);
int applytomeshtris(const sgiobj* object, sgiobj_triangle_function fn);
// Triangles applytotris visits; -1 when it cannot walk the object.
int objpolys(const sgiobj* object);
// A new object with both objects' data; null (with the message) for
// different types or mesh objects.
sgiobj* catsgiobj(const sgiobj* a, const sgiobj* b);
void printsgiobj(const sgiobj* object);

}  // namespace orvane
