// The four arena pools of the mesher, one set a thread: blocks are
// zero-filled, kept while their thread lives and rewound after every
// character.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "geometry/mesher_internal.h"

namespace orvane {

namespace {

constexpr mesher_pool_caps default_caps{500, 50, 60, 100};
// The caps are shared and set between renders; the pools and their state
// are each thread's own.
mesher_pool_caps caps = default_caps;
thread_local bool exhausted = false;
std::atomic<int64_t> heap_blocks_made{0};
std::atomic<int64_t> refusals{0};

template <class T>
struct pool {
  pool(const char* n, int per) : name(n), per_block(per) {}
  pool(const pool&) = delete;
  pool& operator=(const pool&) = delete;
  // A thread's pools go with it.
  ~pool() {
    for (T* block : blocks) std::free(block);
  }
  const char* name;
  int per_block;
  std::vector<T*> blocks;  // every block allocated so far
  int in_use = 0;          // blocks[in_use - 1] is current
  int used = 0;            // records taken from the current block
  T* free_head = nullptr;
  // What the last sweep saw: records taken since are fresh slots past this
  // position or come back from the free list (logged). Cleared by a rewind,
  // after which the next sweep looks at every block in use.
  bool swept = false;
  int swept_in_use = 0, swept_used = 0;
  std::vector<T*> reused;

  bool current_full() const { return in_use == 0 || used >= per_block; }

  // Steps 2 and 3 of taking a record: the next block when the current one is
  // full, then its next slot.
  T* take_slot(int cap) {
    if (current_full()) {
      if (int(blocks.size()) > in_use) {
        ++in_use;
      } else {
        if (int(blocks.size()) >= cap) return refuse();
        T* block = static_cast<T*>(std::calloc(size_t(per_block), sizeof(T)));
        if (!block) return refuse();
        blocks.push_back(block);
        ++heap_blocks_made;
        in_use = int(blocks.size());
      }
      used = 0;
    }
    return &blocks[in_use - 1][used++];
  }

  T* refuse() {
    if (!exhausted) std::fprintf(stderr, "ERROR: mesher %s pool exhausted; character cut short\n", name);
    exhausted = true;
    ++refusals;
    return nullptr;
  }

  void rewind(bool keep_used) {
    free_head = nullptr;
    swept = false;
    reused.clear();
    in_use = blocks.empty() ? 0 : 1;
    if (!keep_used) used = 0;
  }
};

// Blocks live as long as their thread.
thread_local pool<bag_poly> polys("polygon", poly_block_records);
thread_local pool<bag_vertex> vertices("vertex", vertex_block_records);
thread_local pool<bag_face> faces("face", face_block_records);
thread_local pool<bsp_node> nodes("node", node_block_records);

}  // namespace

void set_mesher_pool_caps(const mesher_pool_caps* c) { caps = c ? *c : default_caps; }
mesher_pool_caps get_mesher_pool_caps() { return caps; }
int64_t mesher_refusal_count() { return refusals; }
bool mesher_pools_exhausted() { return exhausted; }

bag_poly* new_bag_poly() {
  bag_poly* p = polys.take_slot(caps.poly_blocks);
  return p;
}

bag_vertex* new_bag_vertex() {
  bag_vertex* v;
  // Free records wait until the current block is used up.
  if (vertices.free_head && vertices.current_full()) {
    v = vertices.free_head;
    vertices.free_head = v->next;
    vertices.reused.push_back(v);
  } else {
    v = vertices.take_slot(caps.vertex_blocks);
  }
  if (!v) return nullptr;
  v->flags = 0;
  v->prev = v->next = nullptr;
  return v;
}

bag_face* new_bag_face() {
  bag_face* f;
  if (faces.free_head && faces.current_full()) {
    f = faces.free_head;
    faces.free_head = f->next;
    faces.reused.push_back(f);
  } else {
    f = faces.take_slot(caps.face_blocks);
  }
  if (!f) return nullptr;
  f->flags = 0;
  f->next = nullptr;
  f->head = nullptr;
  return f;
}

bsp_node* new_bsp_node(bag_vertex* edge) {
  bsp_node* n = nodes.take_slot(caps.node_blocks);
  if (!n) return nullptr;
  n->edge = edge;
  n->left = n->right = nullptr;
  n->line_made = 0;
  return n;
}

bag_face* copy_bag_face(const bag_face* face) {
  bag_face* copy = new_bag_face();
  if (!copy) return nullptr;
  for (int i = 0; i < 4; ++i) (&copy->a)[i] = (&face->a)[i];
  for (int i = 0; i < 6; ++i) copy->extent[i] = face->extent[i];
  bag_vertex* first = nullptr;
  bag_vertex* last = nullptr;
  const bag_vertex* v = face->head;
  if (!v) return copy;
  do {
    bag_vertex* n = new_bag_vertex();
    if (!n) break;
    // A copy is scratch until something keeps it: a copied keep mark would
    // shield every abandoned cut from the sweep.
    n->flags = v->flags & ~(record_keep | record_free);
    n->x = v->x, n->y = v->y, n->z = v->z;
    n->r = v->r, n->g = v->g, n->b = v->b;
    n->nx = v->nx, n->ny = v->ny, n->nz = v->nz;
    if (!first) first = n;
    if (last) {
      last->next = n;
      n->prev = last;
    }
    last = n;
    v = v->next;
  } while (v && v != face->head);
  if (first) {
    last->next = first;
    first->prev = last;
  }
  copy->head = first;
  return copy;
}

void delete_face(bag_face* face) {
  if (!face) return;
  if (!(face->flags & record_free)) {
    face->flags |= record_free;
    face->next = faces.free_head;
    faces.free_head = face;
  }
  bag_vertex* v = face->head;
  if (!v) return;
  bag_vertex* head = v;
  do {
    bag_vertex* next = v->next;
    if (!(v->flags & record_free)) {
      v->flags |= record_free;
      v->next = vertices.free_head;
      vertices.free_head = v;
    }
    v = next;
  } while (v && v != head);
}

void keep_face(bag_face* face) {
  face->flags |= record_keep;
  bag_vertex* v = face->head;
  if (!v) return;
  do {
    v->flags |= record_keep;
    v = v->next;
  } while (v && v != face->head);
}

namespace {
void reverse_ring(bag_vertex* head) {
  bag_vertex* v = head;
  if (!v) return;
  do {
    bag_vertex* next = v->next;
    v->next = v->prev;
    v->prev = next;
    v = next;
  } while (v && v != head);
}
}  // namespace

void reverse_poly(bag_poly* poly) { reverse_ring(poly->head); }
void reverse_poly(bag_face* face) { reverse_ring(face->head); }

namespace {

template <class T>
void free_unless_kept(pool<T>& p, T* r) {
  if (!(r->flags & (record_keep | record_free))) {
    r->flags |= record_free;
    r->next = p.free_head;
    p.free_head = r;
  }
}

// Every record a sweep leaves alone is kept or free, and keep marks last
// until a record is taken again: so only the records taken since the last
// sweep need looking at. The free list then comes out in another order than
// a sweep of every block would give, with the same records on it.
template <class T>
void sweep(pool<T>& p) {
  if (!p.swept) {
    for (int b = 0; b < p.in_use; ++b) {
      int n = b == p.in_use - 1 ? p.used : p.per_block;
      for (int s = 0; s < n; ++s) free_unless_kept(p, &p.blocks[size_t(b)][s]);
    }
  } else {
    for (T* r : p.reused) free_unless_kept(p, r);
    for (int b = p.swept_in_use > 0 ? p.swept_in_use - 1 : 0; b < p.in_use; ++b) {
      int from = b == p.swept_in_use - 1 ? p.swept_used : 0;
      int to = b == p.in_use - 1 ? p.used : p.per_block;
      for (int s = from; s < to; ++s) free_unless_kept(p, &p.blocks[size_t(b)][s]);
    }
  }
  p.reused.clear();
  p.swept = true;
  p.swept_in_use = p.in_use;
  p.swept_used = p.used;
}

}  // namespace

void garbage_collect() {
  keep_visible_faces(!faces.swept || !vertices.swept);
  sweep(faces);
  sweep(vertices);
}

void reuse_geometry_data() {
  clear_bevel_lists();
  clear_bsp_edges();
  polys.rewind(false);
  vertices.rewind(false);
  nodes.rewind(false);
  faces.rewind(true);
  exhausted = false;
}

void rewind_pools_to_start() {
  reuse_geometry_data();
  polys.used = vertices.used = nodes.used = faces.used = 0;
}

mesher_pool_state get_mesher_pool_state() {
  mesher_pool_state s{};
  s.blocks_allocated[0] = int(polys.blocks.size());
  s.blocks_allocated[1] = int(vertices.blocks.size());
  s.blocks_allocated[2] = int(faces.blocks.size());
  s.blocks_allocated[3] = int(nodes.blocks.size());
  s.blocks_in_use[0] = polys.in_use;
  s.blocks_in_use[1] = vertices.in_use;
  s.blocks_in_use[2] = faces.in_use;
  s.blocks_in_use[3] = nodes.in_use;
  s.used_in_current[0] = polys.used;
  s.used_in_current[1] = vertices.used;
  s.used_in_current[2] = faces.used;
  s.used_in_current[3] = nodes.used;
  s.heap_blocks_made = heap_blocks_made;
  return s;
}

}  // namespace orvane
