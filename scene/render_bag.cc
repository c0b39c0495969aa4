// The render bag: objects, attribute tables, vertices and triangles, the
// whole-bag transforms and clamps, and the text dump.
#include "scene/render_bag.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/work_pool.h"
#include "scene/attributes.h"

namespace orvane {

namespace {

// What one bag owns, plus the counters used while it is being built. The functions below reach it
// through active, so each thread works on the bag it has bound. The two capacities describe
// current alone and mean nothing for other objects.
struct bag_state {
  r_object* objects = nullptr;
  int32_t count = 0;
  int32_t capacity = kBagObjectStep;
  r_object* current = nullptr;
  // Last magnitude handed out by the precedence functions, shared by front and back. A fresh bag
  // starts at 1, so the first value given is 2 or -2.
  int32_t precedence = 1;
  // Fill states of the object opened last.
  int32_t attribute_index = 0;
  int32_t vertex_capacity = kBagVertexStep;
  int32_t triangle_capacity = kBagTriangleStep;
  // Counts r_create_triangle_3d calls and feeds their tags. It runs on across objects: neither
  // r_open_object nor empty_bag resets it.
  int32_t triangle_3d_counter = 0;
};

// The program thread's bag (and the bag of any thread that binds none).
bag_state shared_bag;
// The bag the calling thread builds: the shared one unless it holds an
// r_thread_bag or an r_bag_scope.
thread_local bag_state* active = &shared_bag;

void report(const char* what) { std::fprintf(stderr, "ERROR: %s\n", what); }

// Capacities are fill state of the current object only; any other object is
// treated as full, so adding to it reallocates instead of overrunning.
int32_t vertex_capacity_of(const r_object* object) {
  return object == active->current ? active->vertex_capacity : object->vertex_count;
}
int32_t triangle_capacity_of(const r_object* object) {
  return object == active->current ? active->triangle_capacity : object->triangle_count;
}

// Arrays double when full, by at least their step and at most to the limit,
// so that filling one stays linear in its size; the caller has checked that
// capacity + step fits.
int32_t grown_capacity(int32_t capacity, int32_t step, int32_t limit) {
  // With a step of 100, a capacity of 40 grows to 140, 100 to 200 and 300 to 600. The sum is made
  // in 64 bits because doubling can pass INT32_MAX, and is cut to limit afterwards.
  const int64_t want = static_cast<int64_t>(capacity) + (capacity > step ? capacity : step);
  return static_cast<int32_t>(want < limit ? want : limit);
}

// Whether floats [offset, offset + n) lie inside the object's vertices.
bool floats_inside(const r_object* object, int offset, int n) {
  if (!object || !object->vertices || offset < 0 || n < 0) return false;
  // The bound is the end of the whole object, not of one vertex. Four vertices of 5 floats give
  // 20: offset 18 with n = 2 passes, offset 19 fails. The 64-bit sum below keeps a large offset
  // from wrapping past the test.
  int64_t total = static_cast<int64_t>(object->vertex_count) * object->floats_per_vertex;
  return static_cast<int64_t>(offset) + n <= total;
}

}  // namespace

// ---- bag ----

r_object* r_open_object(int precedence, int attribute_count, int floats_per_vertex) {
  if (attribute_count < 0 || attribute_count > kMaxObjectAttributes) {
    std::fprintf(stderr,
                 "ERROR: render object with %d attributes refused: at most %d are rendered\n",
                 attribute_count, kMaxObjectAttributes);
    return nullptr;
  }
  // 0 is a vertex-less marker object (a pasted letter bitmap's stand-in).
  if (floats_per_vertex != 0 && floats_per_vertex < 2) {
    std::fprintf(stderr, "ERROR: render object with %d floats per vertex refused: x and y need 2\n",
                 floats_per_vertex);
    return nullptr;
  }
  if (!active->objects) {
    active->capacity = kBagObjectStep;
    active->objects = static_cast<r_object*>(std::calloc(active->capacity, sizeof(r_object)));
    if (!active->objects) {
      report("out of memory for the render bag");
      return nullptr;
    }
  } else if (active->count >= active->capacity) {
    if (active->capacity > INT32_MAX - kBagObjectStep) {
      report("too many render objects in the bag");
      return nullptr;
    }
    int32_t grown = grown_capacity(active->capacity, kBagObjectStep, INT32_MAX);
    // realloc may move the array, which invalidates r_object pointers held from earlier calls;
    // r_get_object finds an object again by its index.
    void* p = std::realloc(active->objects, static_cast<size_t>(grown) * sizeof(r_object));
    if (!p) {
      report("out of memory growing the render bag");
      return nullptr;
    }
    active->objects = static_cast<r_object*>(p);
    std::memset(active->objects + active->capacity, 0,
                static_cast<size_t>(grown - active->capacity) * sizeof(r_object));
    active->capacity = grown;
  }
  // The table is allocated before count moves, so that running out of memory here does not add an
  // object without its attributes.
  r_attrib* table = nullptr;
  if (attribute_count > 0) {
    table = static_cast<r_attrib*>(std::calloc(attribute_count, sizeof(r_attrib)));
    if (!table) {
      report("out of memory for a render object's attributes");
      return nullptr;
    }
  }
  r_object* object = &active->objects[active->count++];
  *object = r_object{};
  object->attribute_count = attribute_count;
  object->attributes = table;
  object->precedence = precedence;
  object->floats_per_vertex = floats_per_vertex;
  active->current = object;
  active->attribute_index = 0;
  active->vertex_capacity = kBagVertexStep;
  active->triangle_capacity = kBagTriangleStep;
  return object;
}

// Shrinks the arrays to their counts. The object stays current and can still be added to. Zero
// counts are skipped because realloc to zero bytes may free the block.
void r_close_object(r_object* object) {
  if (!object) return;
  // A failed shrink keeps the larger block, which is still valid.
  if (object->vertex_count != 0 && object->vertices) {
    size_t bytes = static_cast<size_t>(object->vertex_count) *
                   static_cast<size_t>(object->floats_per_vertex) * sizeof(float);
    if (void* p = std::realloc(object->vertices, bytes)) object->vertices = static_cast<float*>(p);
  }
  if (object->triangle_count != 0 && object->triangles) {
    size_t bytes = static_cast<size_t>(object->triangle_count) * sizeof(r_triangle);
    if (void* p = std::realloc(object->triangles, bytes))
      object->triangles = static_cast<r_triangle*>(p);
  }
  // The arrays now hold exactly their counts; later additions must grow them.
  if (object == active->current) {
    active->vertex_capacity = object->vertex_count;
    active->triangle_capacity = object->triangle_count;
  }
}

// Opens a new object with the layout, precedence and attribute table of source, but without its
// vertices and triangles. The new object becomes current and is fetched with r_get_curr_object;
// the return value is source at its possibly new address. The write index starts at 0 again, so
// r_object_set_attrib calls overwrite the copied entries from the first one on.
r_object* r_copy_curr_object(r_object* source) {
  if (!source) return nullptr;
  // Taken before opening: the bag may move.
  int precedence = source->precedence;
  int attribute_count = source->attribute_count;
  int floats_per_vertex = source->floats_per_vertex;
  r_attrib* saved = nullptr;
  if (attribute_count > 0) {
    saved = static_cast<r_attrib*>(
        std::malloc(static_cast<size_t>(attribute_count) * sizeof(r_attrib)));
    if (!saved) {
      report("out of memory copying a render object");
      return nullptr;
    }
    std::memcpy(saved, source->attributes, static_cast<size_t>(attribute_count) * sizeof(r_attrib));
  }
  // Whether source lies in the bag, so that its new address can be returned.
  std::ptrdiff_t index = -1;
  // A source outside the active bag keeps index -1 and is returned unchanged, as growing this bag
  // does not move it.
  if (active->objects && source >= active->objects && source < active->objects + active->count)
    index = source - active->objects;
  r_object* copy = r_open_object(precedence, attribute_count, floats_per_vertex);
  if (copy && saved)
    std::memcpy(copy->attributes, saved, static_cast<size_t>(attribute_count) * sizeof(r_attrib));
  std::free(saved);
  if (!copy) return nullptr;
  return index >= 0 ? &active->objects[index] : source;
}

r_object* r_get_curr_object() { return active->current; }

r_object* r_get_object(int index) {
  if (index < 0 || index >= active->count) return nullptr;
  return &active->objects[index];
}

// Gives null for an empty bag, with the count still written. The pointer lasts until the bag next
// grows or is emptied.
r_object* r_get_object_bag(int* count_out) {
  if (count_out) *count_out = active->count;
  return active->count > 0 ? active->objects : nullptr;
}

// Frees what the object owns but keeps its slot, so count and the indexes of other objects do not
// change. The cleared pointers and counts make loops over the bag pass it by, and let empty_bag
// destroy it a second time.
void r_destroy_object(r_object* object) {
  if (!object) return;
  std::free(object->attributes);
  std::free(object->vertices);
  std::free(object->triangles);
  object->attributes = nullptr;
  object->vertices = nullptr;
  object->triangles = nullptr;
  object->attribute_count = 0;
  object->vertex_count = 0;
  object->triangle_count = 0;
  if (object == active->current) active->current = nullptr;
}

namespace {
// Objects go first, then the array that holds them. The state itself stays usable: the next
// r_open_object sees null objects and allocates afresh. Precedence restarts at 1, so values handed
// out before and after can coincide.
void empty_bag(bag_state* bag) {
  for (int32_t i = 0; i < bag->count; i++) r_destroy_object(&bag->objects[i]);
  std::free(bag->objects);
  bag->objects = nullptr;
  bag->count = 0;
  bag->precedence = 1;
  bag->capacity = kBagObjectStep;
  bag->current = nullptr;
}
}  // namespace

void r_destroy_object_bag() { empty_bag(active); }

// A bag that is not tied to a thread; it is filled while an r_bag_scope makes it active. The state
// is owned here and freed together with its objects, so the bag has to outlive its scopes, or
// active would point at freed state.
r_bag::r_bag() : state_(new bag_state) {}
r_bag::~r_bag() {
  empty_bag(static_cast<bag_state*>(state_));
  delete static_cast<bag_state*>(state_);
}

// Saves the bag that was active and puts it back at the end, so scopes nest, last in first out.
// active is thread_local, hence construction and destruction belong on the same thread.
r_bag_scope::r_bag_scope(r_bag& bag) : saved_(active) { active = static_cast<bag_state*>(bag.state_); }
r_bag_scope::~r_bag_scope() { active = static_cast<bag_state*>(saved_); }

// saved_ is read in the initialiser list, before the body changes active.
r_thread_bag::r_thread_bag() : own_(new bag_state), saved_(active) { active = static_cast<bag_state*>(own_); }

r_thread_bag::~r_thread_bag() {
  // Empties whatever bag is active, so an r_bag_scope opened after this object has to end first.
  // The earlier bag is bound again before the state is deleted, which leaves active pointing at
  // live memory.
  r_destroy_object_bag();
  active = static_cast<bag_state*>(saved_);
  delete static_cast<bag_state*>(own_);
}

// ---- precedence ----

int r_new_fore_precedence() { return ++active->precedence; }
// Both directions draw on one counter, so front and back do not share a magnitude: from a fresh
// bag fore, back, fore gives 2, -3, 4.
int r_new_back_precedence() { return -(++active->precedence); }
int r_get_precedence_counter() { return active->precedence; }
// The next value handed out has magnitude counter + 1, so setting an older counter repeats
// precedences.
void r_set_precedence_counter(int counter) { active->precedence = counter; }

// ---- attributes ----

void r_object_set_attrib(r_object* object, attribute_function function, void* argument,
                         double value, int per_vertex, int kind) {
  // The write index belongs to the object opened last.
  if (!object || object != active->current || active->attribute_index >= object->attribute_count) return;
  // Entries fill in call order and surplus calls are dropped. The order matters: r_vertex_set_rgb,
  // r_vertex_set_uv and r_vertex_set_nxyz look for their function at the fixed entries 3 and 6.
  r_attrib& entry = object->attributes[active->attribute_index++];
  entry.function = function;
  entry.per_vertex = per_vertex;
  entry.value = static_cast<float>(value);
  entry.argument = argument;
  entry.kind = kind;
}

// Changes the first entry of this kind. Unlike r_object_set_attrib it also works on objects that
// are no longer current.
void r_object_set_attrib_argument(r_object* object, int kind, void* argument) {
  if (!object) return;
  for (int32_t i = 0; i < object->attribute_count; i++) {
    if (object->attributes[i].kind == kind) {
      object->attributes[i].argument = argument;
      return;
    }
  }
}

// Leaves the target of out untouched when no entry has this kind, so callers need to preset it.
void r_object_get_attrib(r_object* object, int kind, float* out) {
  if (!object || !out) return;
  for (int32_t i = 0; i < object->attribute_count; i++) {
    if (object->attributes[i].kind == kind) {
      *out = object->attributes[i].value;
      return;
    }
  }
}

// The slot is the entry's rank among the per-vertex entries, since object-wide values take no room
// in a vertex. In a table of per-vertex, object-wide, per-vertex the third entry has slot 1. The
// result is added to a vertex offset; -1 also stands for a kind that is present but object-wide.
int r_get_vertex_attrib_offset(r_object* object, int kind) {
  if (!object) return -1;
  int slot = 0;
  for (int32_t i = 0; i < object->attribute_count; i++) {
    const r_attrib& entry = object->attributes[i];
    if (!entry.per_vertex) continue;
    if (entry.kind == kind) return slot;
    slot++;
  }
  return -1;
}

// ---- vertices ----

namespace {

// Makes room for one more vertex and returns its offset, or -1.
int take_vertex(r_object* object) {
  if (!object) return -1;
  // Also keeps the divisions by floats_per_vertex below from dividing by zero.
  if (object->floats_per_vertex < 2) {
    report("a render object without vertex floats takes no vertices");
    return -1;
  }
  size_t fpv = static_cast<size_t>(object->floats_per_vertex);
  if (!object->vertices) {
    object->vertices = static_cast<float*>(std::calloc(kBagVertexStep * fpv, sizeof(float)));
    if (!object->vertices) {
      report("out of memory for render vertices");
      return -1;
    }
    object->vertex_count = 0;
    if (object == active->current) active->vertex_capacity = kBagVertexStep;
  } else {
    int32_t capacity = vertex_capacity_of(object);
    if (object->vertex_count >= capacity) {
      // Dividing the limit by floats_per_vertex keeps float offsets, not just vertex counts,
      // within an int.
      if (capacity > INT32_MAX / object->floats_per_vertex - kBagVertexStep) {
        report("too many render vertices in one object");
        return -1;
      }
      int32_t grown = grown_capacity(capacity, kBagVertexStep, INT32_MAX / object->floats_per_vertex);
      void* p = std::realloc(object->vertices, static_cast<size_t>(grown) * fpv * sizeof(float));
      if (!p) {
        report("out of memory growing render vertices");
        return -1;
      }
      object->vertices = static_cast<float*>(p);
      // Floats a mesh does not write (a plain fan on a shaded object) read
      // as zero, as in the first block, not as what the heap held.
      std::memset(object->vertices + static_cast<size_t>(capacity) * fpv, 0,
                  static_cast<size_t>(grown - capacity) * fpv * sizeof(float));
      if (object == active->current) active->vertex_capacity = grown;
    }
  }
  // The old count times the vertex size: with 5 floats per vertex the third vertex gets offset 10.
  // Offsets are handed out rather than pointers because they stay valid when the block moves.
  return object->vertex_count++ * object->floats_per_vertex;
}

}  // namespace

// A null point gives the origin. The result is a float offset, fit for the r_vertex_set functions
// and as a triangle corner.
int r_create_vertex(r_object* object, const vector* point) {
  int offset = take_vertex(object);
  if (offset < 0) return -1;
  r_vertex_set_xy(object, offset, point ? point->x : 0.0, point ? point->y : 0.0);
  return offset;
}

// Needs at least 3 floats per vertex, as z goes into the third.
int r_create_vertex_3d(r_object* object, const vector* point) {
  int offset = take_vertex(object);
  if (offset < 0) return -1;
  r_vertex_set_xyz(object, offset, point ? point->x : 0.0, point ? point->y : 0.0,
                   point ? point->z : 0.0);
  return offset;
}

void r_vertex_set_xy(r_object* object, int offset, double x, double y) {
  if (!floats_inside(object, offset, 2)) return;
  object->vertices[offset] = static_cast<float>(x);
  object->vertices[offset + 1] = static_cast<float>(y);
}

void r_vertex_set_xyz(r_object* object, int offset, double x, double y, double z) {
  if (!floats_inside(object, offset, 3)) return;
  object->vertices[offset] = static_cast<float>(x);
  object->vertices[offset + 1] = static_cast<float>(y);
  object->vertices[offset + 2] = static_cast<float>(z);
}

namespace {

// Compares the function stored in a fixed table entry, from which the setters below infer the
// vertex layout. A null object or a shorter table gives false.
bool entry_is(const r_object* object, int index, attribute_function function) {
  return object && index < object->attribute_count &&
         object->attributes[index].function == function;
}

void set_three(r_object* object, int first, double a, double b, double c) {
  if (!floats_inside(object, first, 3)) return;
  object->vertices[first] = static_cast<float>(a);
  object->vertices[first + 1] = static_cast<float>(b);
  object->vertices[first + 2] = static_cast<float>(c);
}

}  // namespace

void r_vertex_set_rgb(r_object* object, int offset, double r, double g, double b) {
  // r, g and b sit in floats 2 to 4, right after x and y. An object whose entry 3 holds another
  // function is left alone.
  if (!entry_is(object, 3, linear_RGB)) return;
  set_three(object, offset + 2, r, g, b);
}

void r_vertex_set_uv(r_object* object, int offset, double u, double v) {
  if (!entry_is(object, 3, linear_UV) || !floats_inside(object, offset + 2, 2)) return;
  object->vertices[offset + 2] = static_cast<float>(u);
  object->vertices[offset + 3] = static_cast<float>(v);
}

void r_vertex_set_nxyz(r_object* object, int offset, double nx, double ny, double nz) {
  if (!entry_is(object, 6, linear_nxyz)) return;
  // The normal follows x, y and whatever entry 3 puts behind them: u and v make it start at float
  // 4, three colour floats at 5, and an object-wide colour, which takes no floats, at 2.
  if (entry_is(object, 3, linear_UV))
    set_three(object, offset + 4, nx, ny, nz);
  else if (entry_is(object, 3, const_RGB))
    set_three(object, offset + 2, nx, ny, nz);
  else if (entry_is(object, 3, linear_RGB))
    set_three(object, offset + 5, nx, ny, nz);
}

void r_vertex_set_attrib(r_object* object, int offset, int slot, double value) {
  // slot counts floats within the vertex, as r_get_vertex_attrib_offset returns it; its -1 for an
  // absent kind is refused here.
  if (!object || slot < 0 || slot >= object->floats_per_vertex) return;
  if (!floats_inside(object, offset + slot, 1)) return;
  object->vertices[offset + slot] = static_cast<float>(value);
}

void r_vertex_get_attrib(r_object* object, int offset, int kind, float* out) {
  if (!object || !object->vertices || !out || offset < 0) return;
  // The test for vertices has to come first: a block is allocated here for 2 or more floats per
  // vertex, so with one present the divisor is not zero.
  if (offset / object->floats_per_vertex >= object->vertex_count) return;
  int slot = r_get_vertex_attrib_offset(object, kind);
  if (slot < 0 || !floats_inside(object, offset + slot, 1)) return;
  *out = object->vertices[offset + slot];
}

// ---- triangles ----

namespace {

// Works as take_vertex does, with records in place of float groups. The pointer returned lasts
// until a later triangle makes the block grow or r_close_object shrinks it.
r_triangle* take_triangle(r_object* object) {
  if (!object) return nullptr;
  if (object->floats_per_vertex < 2) {
    report("a render object without vertex floats takes no triangles");
    return nullptr;
  }
  if (!object->triangles) {
    object->triangles = static_cast<r_triangle*>(std::calloc(kBagTriangleStep, sizeof(r_triangle)));
    if (!object->triangles) {
      report("out of memory for render triangles");
      return nullptr;
    }
    object->triangle_count = 0;
    if (object == active->current) active->triangle_capacity = kBagTriangleStep;
  } else {
    int32_t capacity = triangle_capacity_of(object);
    if (object->triangle_count >= capacity) {
      if (capacity > INT32_MAX - kBagTriangleStep) {
        report("too many render triangles in one object");
        return nullptr;
      }
      int32_t grown = grown_capacity(capacity, kBagTriangleStep, INT32_MAX);
      void* p = std::realloc(object->triangles, static_cast<size_t>(grown) * sizeof(r_triangle));
      if (!p) {
        report("out of memory growing render triangles");
        return nullptr;
      }
      object->triangles = static_cast<r_triangle*>(p);
      std::memset(object->triangles + capacity, 0, static_cast<size_t>(grown - capacity) * sizeof(r_triangle));
      if (object == active->current) active->triangle_capacity = grown;
    }
  }
  r_triangle* t = &object->triangles[object->triangle_count++];
  *t = r_triangle{};
  return t;
}

using vertex_maker = int (*)(r_object*, const vector*);

// The corners are made before the triangle is taken, so that a failure
// leaves no half-made triangle behind.
r_triangle* make_triangle(r_object* object, const vector* const points[3], const int corners[3],
                          int32_t tag, vertex_maker make_vertex) {
  if (!object) return nullptr;
  int32_t offsets[3];
  // A corner of -1 asks for a new vertex from the matching point; another value is the offset of
  // an existing vertex and is used as given. Corners (-1, 0, 5) with 5 floats per vertex add one
  // vertex and share the first two. Vertices made before a failure stay in the object.
  for (int k = 0; k < 3; k++) {
    offsets[k] = corners[k];
    if (corners[k] == -1) {
      offsets[k] = make_vertex(object, points[k]);
      if (offsets[k] < 0) return nullptr;
    }
  }
  r_triangle* t = take_triangle(object);
  if (!t) return nullptr;
  t->tag = tag;
  for (int k = 0; k < 3; k++) t->corners[k].offset = offsets[k];
  return t;
}

}  // namespace

r_triangle* r_create_triangle(r_object* object, const vector* p0, const vector* p1,
                              const vector* p2, int corner0, int corner1, int corner2) {
  const vector* points[3] = {p0, p1, p2};
  const int corners[3] = {corner0, corner1, corner2};
  // The tag is the bag's count, which is the 1-based position of the object opened last, whichever
  // object receives the triangle. r_print_object rebuilds the same numbering.
  return make_triangle(object, points, corners, active->count, r_create_vertex);
}

r_triangle* r_create_triangle_3d(r_object* object, const vector* p0, const vector* p1,
                                 const vector* p2, int corner0, int corner1, int corner2) {
  // With 2 objects in the bag, successive calls from counter 0 give tags 2, 3, 4. The wrap is made
  // before use, and the counter advances even when no triangle was made.
  if (active->triangle_3d_counter > kTriangle3dCounterLimit) active->triangle_3d_counter = 0;
  const vector* points[3] = {p0, p1, p2};
  const int corners[3] = {corner0, corner1, corner2};
  r_triangle* t = make_triangle(object, points, corners, active->triangle_3d_counter + active->count,
                                r_create_vertex_3d);
  active->triangle_3d_counter++;
  return t;
}

// ---- whole meshes ----

int r_append_vertices(r_object* object, const float* floats, int count) {
  // Adds count vertices in a single copy and returns the float offset of the first, which serves
  // as base for r_append_triangles. floats has to lie outside the object's own vertices, because
  // growing may move them before the copy.
  if (!object || count < 0 || (count > 0 && !floats)) return -1;
  if (object->floats_per_vertex < 2) {
    report("a render object without vertex floats takes no vertices");
    return -1;
  }
  const size_t fpv = static_cast<size_t>(object->floats_per_vertex);
  const int32_t limit = INT32_MAX / object->floats_per_vertex;
  const int32_t have = object->vertices ? object->vertex_count : 0;
  // Subtracting on the limit side avoids an overflow in have + count.
  if (count > limit - have) {
    report("too many render vertices in one object");
    return -1;
  }
  if (count == 0) return have * object->floats_per_vertex;
  const int32_t need = have + count;
  if (!object->vertices) {
    const int32_t capacity = need > kBagVertexStep ? need : kBagVertexStep;
    // Only the floats past the copy need clearing.
    object->vertices = static_cast<float*>(std::malloc(static_cast<size_t>(capacity) * fpv * sizeof(float)));
    if (!object->vertices) {
      report("out of memory for render vertices");
      return -1;
    }
    std::memset(object->vertices + static_cast<size_t>(need) * fpv, 0,
                static_cast<size_t>(capacity - need) * fpv * sizeof(float));
    object->vertex_count = 0;
    if (object == active->current) active->vertex_capacity = capacity;
  } else {
    const int32_t capacity = vertex_capacity_of(object);
    if (need > capacity) {
      int32_t grown = capacity > limit - kBagVertexStep ? limit : grown_capacity(capacity, kBagVertexStep, limit);
      // One doubling may fall short of a large mesh: with step 100 a capacity of 100 doubles to
      // 200, but 100 + 250 vertices need 350 and get exactly that.
      if (grown < need) grown = need;
      void* p = std::realloc(object->vertices, static_cast<size_t>(grown) * fpv * sizeof(float));
      if (!p) {
        report("out of memory growing render vertices");
        return -1;
      }
      object->vertices = static_cast<float*>(p);
      // What the copy below does not write reads as zero, as take_vertex leaves it.
      std::memset(object->vertices + static_cast<size_t>(need) * fpv, 0,
                  static_cast<size_t>(grown - need) * fpv * sizeof(float));
      if (object == active->current) active->vertex_capacity = grown;
    }
  }
  const int first = object->vertex_count * object->floats_per_vertex;
  std::memcpy(object->vertices + first, floats, static_cast<size_t>(count) * fpv * sizeof(float));
  object->vertex_count = need;
  return first;
}

bool r_append_triangles(r_object* object, const int32_t* corners, int count, int base) {
  // corners holds three float offsets per triangle, relative to base and in multiples of
  // floats_per_vertex. With 5 floats per vertex, 3 vertices appended at base 20 have corners 0, 5,
  // 10, stored as 20, 25, 30.
  if (!object || count < 0 || (count > 0 && !corners)) return false;
  if (object->floats_per_vertex < 2) {
    report("a render object without vertex floats takes no triangles");
    return false;
  }
  if (count == 0) return true;
  // Zero without a vertex block, so the range test below then refuses the triangles: vertices have
  // to be appended first.
  const int64_t floats = object->vertices ? int64_t(object->vertex_count) * object->floats_per_vertex : 0;
  const int32_t have = object->triangles ? object->triangle_count : 0;
  if (count > INT32_MAX - have) {
    report("too many render triangles in one object");
    return false;
  }
  const int32_t need = have + count;
  if (!object->triangles) {
    const int32_t capacity = need > kBagTriangleStep ? need : kBagTriangleStep;
    object->triangles = static_cast<r_triangle*>(std::malloc(static_cast<size_t>(capacity) * sizeof(r_triangle)));
    if (!object->triangles) {
      report("out of memory for render triangles");
      return false;
    }
    std::memset(object->triangles + need, 0, static_cast<size_t>(capacity - need) * sizeof(r_triangle));
    object->triangle_count = 0;
    if (object == active->current) active->triangle_capacity = capacity;
  } else {
    const int32_t capacity = triangle_capacity_of(object);
    if (need > capacity) {
      int32_t grown =
          capacity > INT32_MAX - kBagTriangleStep ? INT32_MAX : grown_capacity(capacity, kBagTriangleStep, INT32_MAX);
      if (grown < need) grown = need;
      void* p = std::realloc(object->triangles, static_cast<size_t>(grown) * sizeof(r_triangle));
      if (!p) {
        report("out of memory growing render triangles");
        return false;
      }
      object->triangles = static_cast<r_triangle*>(p);
      std::memset(object->triangles + need, 0, static_cast<size_t>(grown - need) * sizeof(r_triangle));
      if (object == active->current) active->triangle_capacity = grown;
    }
  }
  // Every corner checked first, in one pass the compiler can widen; then
  // the records, written past the count, which moves only when all fit.
  int32_t low = INT32_MAX, high = INT32_MIN;
  for (int i = 0; i < 3 * count; ++i) {
    low = corners[i] < low ? corners[i] : low;
    high = corners[i] > high ? corners[i] : high;
  }
  // If the object ends at 35 floats, a highest corner of 30 is inside. The sums are 64-bit so that
  // base plus corner cannot overflow. On refusal the block may have grown, but triangle_count
  // still leaves the new records out.
  if (int64_t(base) + low < 0 || int64_t(base) + high >= floats) return false;
  r_triangle* t = object->triangles + have;
  const int32_t tag = active->count;
  for (int i = 0; i < count; ++i, ++t, corners += 3) {
    *t = r_triangle{};
    t->tag = tag;
    t->corners[0].offset = base + corners[0];
    t->corners[1].offset = base + corners[1];
    t->corners[2].offset = base + corners[2];
  }
  object->triangle_count = need;
  return true;
}

// ---- whole-bag geometry ----

namespace {
// Vertices a piece of the mapping onto pixels takes on a worker.
constexpr int32_t kXformRun = 4096;
// A stretch of vertices within one object: its first float, the floats per vertex and the number
// of vertices.
struct xform_run {
  float* p;
  int32_t fpv, count;
};
// Kept per thread so that repeated calls reuse the memory already allocated.
thread_local std::vector<xform_run> xform_runs;
thread_local std::vector<size_t> xform_pieces;
}  // namespace

// Applies the two-dimensional part of m to row vectors, with the shift in m[12] and m[13]; floats
// past x and y are untouched. Scale 2 and shift (10, 20) take (3, 4) to (16, 28). Both inputs are
// read before p[0] is overwritten, as y's result needs the old x.
void r_xform_object(const matrix m, r_object* object) {
  if (!object || !object->vertices) return;
  int32_t fpv = object->floats_per_vertex;
  for (int32_t v = 0; v < object->vertex_count; v++) {
    float* p = object->vertices + static_cast<size_t>(v) * fpv;
    float x = p[0], y = p[1];
    p[0] = m[12] + (x * m[0] + y * m[4]);
    p[1] = m[13] + (x * m[1] + y * m[5]);
  }
}

// Works on the objects from first up to but not including end, cut to the bag, so an oversized end
// means up to the last object.
void r_xform_part_object_bag(const matrix m, int first, int end) {
  if (first < 0) first = 0;
  if (end > active->count) end = active->count;
  for (int i = first; i < end; i++) r_xform_object(m, &active->objects[i]);
}

void r_xform_object_bag(const matrix m) { r_xform_part_object_bag(m, 0, active->count); }

// Clamps vertices to the rectangle rather than cutting triangles at it, so a triangle that crosses
// an edge changes shape. The maximum is tested first; a NaN coordinate fails both tests and stays.
void r_clip_object(double xmin, double ymin, double xmax, double ymax, r_object* object) {
  if (!object || !object->vertices) return;
  int32_t fpv = object->floats_per_vertex;
  for (int32_t v = 0; v < object->vertex_count; v++) {
    float* p = object->vertices + static_cast<size_t>(v) * fpv;
    double x = p[0], y = p[1];
    if (x > xmax)
      p[0] = static_cast<float>(xmax);
    else if (x < xmin)
      p[0] = static_cast<float>(xmin);
    if (y > ymax)
      p[1] = static_cast<float>(ymax);
    else if (y < ymin)
      p[1] = static_cast<float>(ymin);
  }
}

void r_clip_part_object_bag(double xmin, double ymin, double xmax, double ymax, int first,
                            int end) {
  if (first < 0) first = 0;
  if (end > active->count) end = active->count;
  for (int i = first; i < end; i++) r_clip_object(xmin, ymin, xmax, ymax, &active->objects[i]);
}

void r_clip_object_bag(double xmin, double ymin, double xmax, double ymax) {
  r_clip_part_object_bag(xmin, ymin, xmax, ymax, 0, active->count);
}

void r_xform_clip_part_object_bag(const matrix m, double xmin, double ymin, double xmax, double ymax, int first,
                                  int end) {
  // Bounds that floats hold exactly compare as the clamp's doubles do.
  const float fx0 = static_cast<float>(xmin), fy0 = static_cast<float>(ymin);
  const float fx1 = static_cast<float>(xmax), fy1 = static_cast<float>(ymax);
  // A bound such as 0.1 changes when rounded to float; then the two separate passes run, which
  // compare in double. Bounds like 0.5 or 1920 take the single pass.
  if (double(fx0) != xmin || double(fy0) != ymin || double(fx1) != xmax || double(fy1) != ymax) {
    r_xform_part_object_bag(m, first, end);
    r_clip_part_object_bag(xmin, ymin, xmax, ymax, first, end);
    return;
  }
  if (first < 0) first = 0;
  if (end > active->count) end = active->count;
  const float m0 = m[0], m1 = m[1], m4 = m[4], m5 = m[5], m12 = m[12], m13 = m[13];
  auto walk = [=](float* p, int32_t fpv, int32_t count) {
    // Locals, so that the stores through p need not reload them.
    const float a0 = m0, a1 = m1, a4 = m4, a5 = m5, a12 = m12, a13 = m13;
    const float x0 = fx0, y0 = fy0, x1 = fx1, y1 = fy1;
    for (int32_t v = 0; v < count; v++, p += fpv) {
      const float x = p[0], y = p[1];
      const float tx = a12 + (x * a0 + y * a4);
      const float ty = a13 + (x * a1 + y * a5);
      // Keeps the order of r_clip_object, where the maximum wins. With x0 = 10 and x1 = 5, tx = 7
      // yields cx = 10 and then 5, the same as there.
      float cx = tx < x0 ? x0 : tx, cy = ty < y0 ? y0 : ty;
      p[0] = tx > x1 ? x1 : cx;
      p[1] = ty > y1 ? y1 : cy;
    }
  };
  // Each vertex alone: runs of vertices go to the workers, whatever their
  // number the same floats.
  std::vector<xform_run>& runs = xform_runs;
  std::vector<size_t>& pieces = xform_pieces;  // where each piece's runs start
  runs.clear();
  pieces.assign(1, 0);
  int64_t total = 0, in_piece = 0;
  for (int i = first; i < end; i++) {
    r_object* object = &active->objects[i];
    if (!object->vertices) continue;
    const int32_t fpv = object->floats_per_vertex;
    // Large objects are split and small ones gathered. An object of 10000 vertices makes runs of
    // 4096, 4096 and 1808; the first two each close a piece and the third waits for runs of later
    // objects. A piece closes on reaching 4096, so it holds at most 8191 vertices.
    for (int32_t v = 0; v < object->vertex_count; v += kXformRun) {
      const int32_t n = object->vertex_count - v < kXformRun ? object->vertex_count - v : kXformRun;
      runs.push_back({object->vertices + size_t(v) * size_t(fpv), fpv, n});
      in_piece += n;
      if (in_piece >= kXformRun) pieces.push_back(runs.size()), in_piece = 0;
    }
    total += object->vertex_count;
  }
  // Closes the last, partly filled piece. pieces then has one entry more than there are pieces,
  // and piece i spans the runs from pieces[i] up to but not including pieces[i + 1].
  if (pieces.back() != runs.size()) pieces.push_back(runs.size());
  // Below 16384 vertices, or with fewer than two workers, the same runs are walked on this thread.
  if (work_pool_workers() < 2 || total < 4 * kXformRun) {
    for (const xform_run& r : runs) walk(r.p, r.fpv, r.count);
    return;
  }
  // Pieces share no vertices, so they need no locks and may finish in any order.
  work_pool_run(int(pieces.size()) - 1, [&](int i) {
    for (size_t k = pieces[size_t(i)]; k < pieces[size_t(i) + 1]; ++k) walk(runs[k].p, runs[k].fpv, runs[k].count);
  });
}

// ---- dump ----

void r_print_what_is(int) {}

// Prints triangles from either of two forms, depending on resolved: tags and float offsets as
// built, or pointers to objects and vertices.
void r_print_object(r_object* object) {
  if (!object) return;
  for (int32_t i = 0; i < object->attribute_count; i++) {
    const r_attrib& entry = object->attributes[i];
    if (entry.per_vertex) {
      std::printf("\t%dth VERTEX attribute is ", i);
      r_print_what_is(entry.kind);
    } else {
      std::printf("\t%dth OBJECT attribute is ", i);
      r_print_what_is(entry.kind);
      std::printf("\t\twith value %f, arg %f\n", static_cast<double>(entry.value),
                  static_cast<double>(reinterpret_cast<intptr_t>(entry.argument)));
    }
  }
  int32_t fpv = object->floats_per_vertex;
  if (object->vertices) {
    for (int32_t v = 0; v < object->vertex_count; v++) {
      int offset = v * fpv;
      std::printf("\t%dth vertex %d offset:\n", v, offset);
      for (int32_t k = 0; k < fpv; k++)
        std::printf("\t\t%f\n", static_cast<double>(object->vertices[offset + k]));
    }
  }
  if (object->triangles) {
    for (int32_t t = 0; t < object->triangle_count; t++) {
      const r_triangle& tri = object->triangles[t];
      // A rendered object holds references; print them back as tag and offsets.
      int32_t tag = tri.tag;
      int32_t offsets[3];
      for (int k = 0; k < 3; k++) offsets[k] = tri.corners[k].offset;
      if (object->resolved) {
        // Turns the references back: the object pointer becomes its 1-based position, or 0 if it
        // lies outside the active bag, and a vertex pointer 10 floats into the block becomes
        // offset 10. The bag that holds the object therefore has to be the active one.
        tag = 0;
        if (active->objects && tri.object >= active->objects && tri.object < active->objects + active->count)
          tag = static_cast<int32_t>(tri.object - active->objects) + 1;
        for (int k = 0; k < 3; k++)
          offsets[k] = tri.corners[k].vertex
                           ? static_cast<int32_t>(tri.corners[k].vertex - object->vertices)
                           : -1;
      }
      std::printf("\ttriangle %d, object tag %d\n", t, tag);
      std::printf("\t\t");
      for (int k = 0; k < 3; k++) std::printf("%d ", offsets[k]);
      std::printf("\n");
    }
  }
}

void r_print_bag() {
  // Walks the calling thread's active bag. A destroyed object still shows its heading, since its
  // slot remains, but nothing beneath it.
  for (int32_t i = 0; i < active->count; i++) {
    std::printf("OBJECT %d\n", i);
    r_print_object(&active->objects[i]);
  }
}

}  // namespace orvane
