/*
 * Builds, loads, saves and walks geometry held as linked arrays of 32-bit words. readsgiobj()
 * picks one of two loaders by the first word, and both take their words through the same bounded
 * reader. Quads and triangles are plain runs of vertices, while a mesh carries a command stream
 * that mesh_valid() checks on loading and again before a walk, so the loops behind it need no
 * bounds tests. Mesh walks feed a shared strip converter whose callback has no context argument,
 * so the object and user function travel in file-level variables; a triangle callback must
 * therefore not start another mesh walk.
 */
#include "geometry/object_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geometry/tmesh.h"

namespace orvane {

namespace {

constexpr uint32_t kMagic = 21540;
constexpr uint32_t kSpinMagic = 21539;
constexpr uint32_t kEndMarker = 4;
// Counts beyond this cannot be a byte offset or an allocation size.
constexpr int64_t kMaxWords = int64_t(1) << 28;

float word_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

uint32_t float_word(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

void get_vertex(const uint32_t* words, float out[9]) {
  for (int k = 0; k < 9; ++k) out[k] = word_float(words[k]);
}

// Both allocations are zeroed, so next, data2 and count2 start out null or 0, which freesgiobj()
// and the list code rely on. The int64_t size lets callers pass a product that would overflow int
// and have it refused here.
sgiobj* new_object(int32_t type, int64_t words) {
  if (words < 0 || words > kMaxWords) return nullptr;
  auto* o = static_cast<sgiobj*>(std::calloc(1, sizeof(sgiobj)));
  if (!o) return nullptr;
  // An empty object still gets one word, so a null here means that memory ran out and not that
  // calloc was asked for nothing.
  o->data = static_cast<uint32_t*>(std::calloc(size_t(words ? words : 1), 4));
  if (!o->data) {
    std::free(o);
    return nullptr;
  }
  o->type = type;
  o->count = int32_t(words);
  return o;
}

// A mesh object's command stream stays inside its words and every reference
// names a whole vertex. Prints why when it does not.
bool mesh_valid(const sgiobj* o) {
  if (o->count < 1) {
    std::fprintf(stderr, "readsgiobj: tmesh object without vertex words\n");
    return false;
  }
  // Taken as signed, so a word with its top bit set turns negative and is refused instead of
  // becoming a huge count.
  const int64_t vertlongs = int32_t(o->data[0]);
  if (vertlongs < 0 || vertlongs > o->count - 1 || vertlongs % sgiobj_vertex_words) {
    std::fprintf(stderr, "readsgiobj: bad tmesh vertex count %lld\n", (long long)vertlongs);
    return false;
  }
  int64_t at = 1 + vertlongs;
  while (at < o->count) {
    const int32_t op = int32_t(o->data[at++]);
    if (op == mesh_op_end) return true;
    if (op < mesh_op_begin || op > mesh_op_restart) {
      std::fprintf(stderr, "drawsgiobj: bad tmesh op %d\n", op);
      return false;
    }
    if (at >= o->count) break;
    const int64_t c = int32_t(o->data[at++]);
    if (c < 0 || c > o->count - at) {
      std::fprintf(stderr, "readsgiobj: tmesh command count %lld does not fit the object\n", (long long)c);
      return false;
    }
    for (int64_t k = 0; k < c; ++k) {
      const uint32_t ref = o->data[at + k];
      // References are byte offsets, so whole vertices start at multiples of 36. With two vertices
      // vertlongs is 18: 36 passes because 36 / 4 + 9 = 18, while 72 would need 27 words and is
      // refused.
      if (ref % (4 * sgiobj_vertex_words) || int64_t(ref / 4) + sgiobj_vertex_words > vertlongs) {
        std::fprintf(stderr, "readsgiobj: tmesh reference %u outside the vertices\n", ref);
        return false;
      }
    }
    at += c;
  }
  std::fprintf(stderr, "readsgiobj: tmesh without end command\n");
  return false;
}

// ---- reading ---------------------------------------------------------------

struct reader {
  std::FILE* f;
  int64_t left;  // bytes not yet read
  // Assembles the word from its high byte down, so the result does not depend on the host's byte
  // order. The budget in left shrinks with each word, which lets the loaders weigh a declared size
  // against the rest of the file before allocating.
  bool get(uint32_t* w) {
    unsigned char b[4];
    if (left < 4 || std::fread(b, 1, 4, f) != 4) return false;
    left -= 4;
    *w = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return true;
  }
};

void truncated() { std::fprintf(stderr, "readsgiobj: truncated object file\n"); }

// Turns the older format into one quad object, four vertices at a time. Ten vertices make two
// quads, and the last two are read but dropped.
sgiobj* read_spin(reader& r) {
  uint32_t n, flag;
  if (!r.get(&n) || !r.get(&flag)) return truncated(), nullptr;
  if (flag != 0) {
    std::fprintf(stderr, "readsgiobj: can't read nonormal spin objects\n");
    return nullptr;
  }
  const int64_t vertices = int32_t(n);
  if (vertices < 0 || vertices * 24 > r.left) {
    std::fprintf(stderr, "readsgiobj: bad spin vertex count %lld\n", (long long)vertices);
    return nullptr;
  }
  sgiobj* o = newquadobj(int(vertices / 4));
  if (!o) return nullptr;
  for (int64_t v = 0; v < vertices; ++v) {
    uint32_t w[6];
    for (uint32_t& x : w)
      if (!r.get(&x)) return freesgiobj(o), truncated(), nullptr;
    if (v >= vertices / 4 * 4) continue;
    uint32_t* out = o->data + v * sgiobj_vertex_words;
    // Spin files have no texture words, so the position fills both the texture slots 3 to 5 and
    // the position slots 6 to 8.
    out[0] = w[0], out[1] = w[1], out[2] = w[2];
    out[3] = w[3], out[4] = w[4], out[5] = w[5];
    out[6] = w[3], out[7] = w[4], out[8] = w[5];
  }
  return o;
}

// tail points at the link to fill next, which keeps the list in file order without a search.
sgiobj* read_objects(reader& r) {
  sgiobj* head = nullptr;
  sgiobj** tail = &head;
  for (;;) {
    uint32_t type, n;
    if (!r.get(&type)) return freesgiobjs(head), truncated(), nullptr;
    if (type == kEndMarker) return head;
    if (type < 1 || type > 3) {
      std::fprintf(stderr, "readsgiobj: bad obj type %d\n", int32_t(type));
      return freesgiobjs(head), nullptr;
    }
    if (!r.get(&n)) return freesgiobjs(head), truncated(), nullptr;
    const int64_t words = int32_t(n);
    if (words < 0 || words * 4 > r.left) {
      std::fprintf(stderr, "readsgiobj: object of %lld words does not fit the file\n", (long long)words);
      return freesgiobjs(head), nullptr;
    }
    sgiobj* o = new_object(int32_t(type), words);
    if (!o) return freesgiobjs(head), nullptr;
    *tail = o;
    // The object is linked before its words arrive, so the freesgiobjs(head) in the failure paths
    // below releases it too.
    tail = &o->next;
    for (int64_t k = 0; k < words; ++k)
      if (!r.get(&o->data[k])) return freesgiobjs(head), truncated(), nullptr;
    if (o->type == sgiobj_mesh && !mesh_valid(o)) return freesgiobjs(head), nullptr;
  }
}

// ---- walking ---------------------------------------------------------------

const sgiobj* walked = nullptr;
sgiobj_triangle_function walk_fn = nullptr;
int walk_count = 0;

// The converter hands back the vertex numbers walk_mesh() gave it, which are word offsets from the
// first vertex; the 1 steps over the vertex count in data[0].
void mesh_triangle(intptr_t a, intptr_t b, intptr_t c) {
  ++walk_count;
  if (!walk_fn) return;
  float va[9], vb[9], vc[9];
  get_vertex(walked->data + 1 + a, va);
  get_vertex(walked->data + 1 + b, vb);
  get_vertex(walked->data + 1 + c, vc);
  walk_fn(va, vb, vc);
}

// Runs the command stream through the strip converter; the count of
// triangles, or -1.
int walk_mesh(const sgiobj* o, sgiobj_triangle_function fn) {
  if (!o || o->type != sgiobj_mesh) {
    std::fprintf(stderr, "applytomeshtris: object type is not a tmesh\n");
    return -1;
  }
  if (!mesh_valid(o)) return -1;
  walked = o, walk_fn = fn, walk_count = 0;
  mesh_reset_failure();
  mesh_callback(mesh_triangle);
  int64_t at = 1 + int32_t(o->data[0]);
  // mesh_valid() has proved that an end command is reached, so nothing here compares at with
  // count.
  for (;;) {
    const int32_t op = int32_t(o->data[at++]);
    if (op == mesh_op_end) break;
    if (op == mesh_op_begin) mesh_bgntmesh();
    if (op == mesh_op_swap) mesh_swaptmesh();
    if (op == mesh_op_restart) mesh_endtmesh(), mesh_bgntmesh();
    const int32_t c = int32_t(o->data[at++]);
    // A byte reference becomes a word offset: 72 gives 18, which mesh_triangle() reads at data +
    // 19, the third vertex.
    for (int32_t k = 0; k < c; ++k) mesh_vert(intptr_t(o->data[at + k] / 4));
    at += c;
  }
  mesh_endtmesh();
  // The converter is switched to trifunc before walked is cleared, so later strips by its other
  // users do not land in mesh_triangle() with a null object.
  mesh_callback(trifunc);
  walked = nullptr, walk_fn = nullptr;
  // A strip of one or two vertices is malformed; the converter said so.
  const bool failed = mesh_failed();
  mesh_reset_failure();
  return failed ? -1 : walk_count;
}

int walk_triangles(const sgiobj* o, sgiobj_triangle_function fn) {
  if (!o) return -1;
  float v[4][9];
  int n = 0;
  switch (o->type) {
    case sgiobj_quads:
      // Words left after the last whole quad are ignored: a count of 80 gives two quads, four
      // triangles, and 8 unused words.
      for (int q = 0; q + sgiobj_quad_words <= o->count; q += sgiobj_quad_words) {
        for (int k = 0; k < 4; ++k) get_vertex(o->data + q + 9 * k, v[k]);
        // Splits the quad along the diagonal from corner 1 to corner 3; both halves keep the
        // winding of 0, 1, 2, 3.
        if (fn) fn(v[0], v[1], v[3]), fn(v[2], v[3], v[1]);
        n += 2;
      }
      return n;
    case sgiobj_triangles:
      for (int t = 0; t + sgiobj_triangle_words <= o->count; t += sgiobj_triangle_words) {
        for (int k = 0; k < 3; ++k) get_vertex(o->data + t + 9 * k, v[k]);
        if (fn) fn(v[0], v[1], v[2]);
        ++n;
      }
      return n;
    case sgiobj_mesh:
      return walk_mesh(o, fn);
    default:
      std::fprintf(stderr, "applytotris: bad object type %d\n", o->type);
      return -1;
  }
}

void print_vertex(const uint32_t* w) {
  float v[9];
  get_vertex(w, v);
  std::printf("pos: %f %f %f\n", v[6], v[7], v[8]);
  std::printf("norm: %f %f %f\n", v[0], v[1], v[2]);
  std::printf("uvs: %f %f %f\n", v[3], v[4], v[5]);
  std::printf("\n");
}

}  // namespace

sgiobj* newquadobj(int n) { return n < 0 ? nullptr : new_object(sgiobj_quads, int64_t(n) * sgiobj_quad_words); }
sgiobj* newtriobj(int n) {
  return n < 0 ? nullptr : new_object(sgiobj_triangles, int64_t(n) * sgiobj_triangle_words);
}
// Here n counts words, including the vertex count and the commands. They start as zeros, which
// mesh_valid() rejects, so the caller has to fill them in before a walk.
sgiobj* newtmeshobj(int n) { return new_object(sgiobj_mesh, n); }

void freesgiobj(sgiobj* o) {
  if (!o) return;
  std::free(o->data);
  std::free(o->data2);
  std::free(o);
}

void freesgiobjs(sgiobj* list) {
  while (list) {
    sgiobj* next = list->next;
    freesgiobj(list);
    list = next;
  }
}

sgiobj* clonesgiobj(const sgiobj* o) {
  if (!o) return nullptr;
  sgiobj* c = new_object(o->type, o->count);
  if (!c) return nullptr;
  std::memcpy(c->data, o->data, size_t(o->count) * 4);
  if (o->count2 > 0 && o->data2) {
    c->data2 = static_cast<uint32_t*>(std::malloc(size_t(o->count2) * 4));
    if (!c->data2) return freesgiobj(c), nullptr;
    std::memcpy(c->data2, o->data2, size_t(o->count2) * 4);
    c->count2 = o->count2;
  }
  return c;
}

sgiobj* readsgiobj(const char* path) {
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    std::fprintf(stderr, "readsgiobj: can't open input file %s\n", path ? path : "(null)");
    return nullptr;
  }
  reader r = {f, 0};
  // If the size cannot be found, left is 0 or negative and the first get() reports a truncated
  // file.
  if (std::fseek(f, 0, SEEK_END) == 0) r.left = std::ftell(f);
  std::rewind(f);
  sgiobj* result = nullptr;
  uint32_t magic;
  if (!r.get(&magic)) {
    truncated();
  } else if (magic == kMagic) {
    result = read_objects(r);
  } else if (magic == kSpinMagic) {
    result = read_spin(r);
  } else {
    std::fprintf(stderr, "readsgiobj: bad magic %d in object file\n", int32_t(magic));
  }
  std::fclose(f);
  return result;
}

int writesgiobj(const char* path, const sgiobj* list) {
  std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!f) {
    std::fprintf(stderr, "writesgiobj: can't open input file %s\n", path ? path : "(null)");
    return -1;
  }
  bool ok = true;
  // Writes high byte first. ok latches, so after one failed write the later calls write nothing.
  auto put = [&](uint32_t w) {
    const unsigned char b[4] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
    ok = ok && std::fwrite(b, 1, 4, f) == 4;
  };
  // A list of one triangle takes 4 + 8 + 27 * 4 + 4 = 124 bytes; a null list takes 8. data2 is not
  // stored.
  put(kMagic);
  for (const sgiobj* o = list; o && ok; o = o->next) {
    put(uint32_t(o->type));
    put(uint32_t(o->count));
    for (int32_t k = 0; k < o->count && ok; ++k) put(o->data[k]);
  }
  put(kEndMarker);
  if (!ok) std::fprintf(stderr, "writesgiobj: write failed on %s\n", path);
  // Buffered bytes may reach the disk only now, so the close can fail even when every fwrite
  // succeeded.
  const int closed = std::fclose(f);
  if (closed != 0) std::fprintf(stderr, "writesgiobj: close failed on %s\n", path);
  return ok ? closed : -1;
}

int applytoverts(sgiobj* o, sgiobj_vertex_function fn) {
  if (!o) return -1;
  int64_t words;
  uint32_t* first = o->data;
  switch (o->type) {
    case sgiobj_quads:
    case sgiobj_triangles:
      words = o->count;
      break;
    case sgiobj_mesh:
      if (!mesh_valid(o)) return -1;
      // Each stored mesh vertex is visited once, however many commands refer to it.
      words = int32_t(o->data[0]);
      first = o->data + 1;
      break;
    default:
      std::fprintf(stderr, "applytoverts: bad object type %d\n", o->type);
      return -1;
  }
  for (int64_t k = 0; k + sgiobj_vertex_words <= words; k += sgiobj_vertex_words) {
    float v[9];
    get_vertex(first + k, v);
    fn(v);
    for (int i = 0; i < 9; ++i) first[k + i] = float_word(v[i]);
  }
  return 0;
}

int applytotris(const sgiobj* o, sgiobj_triangle_function fn) { return walk_triangles(o, fn) < 0 ? -1 : 0; }
int applytomeshtris(const sgiobj* o, sgiobj_triangle_function fn) { return walk_mesh(o, fn) < 0 ? -1 : 0; }
int objpolys(const sgiobj* o) { return walk_triangles(o, nullptr); }

sgiobj* catsgiobj(const sgiobj* a, const sgiobj* b) {
  if (!a || !b) return nullptr;
  if (a->type != b->type) {
    std::fprintf(stderr, "catsgiobj: both objects must have the same type\n");
    return nullptr;
  }
  if (a->type == sgiobj_mesh) {
    std::fprintf(stderr, "catsgiobj: tmesh not implemented\n");
    return nullptr;
  }
  if (a->type != sgiobj_quads && a->type != sgiobj_triangles) {
    std::fprintf(stderr, "catsgiobj: bad object type %d\n", a->type);
    return nullptr;
  }
  // Only the data words are joined; next, data2 and count2 of the sources are not carried over.
  sgiobj* c = new_object(a->type, int64_t(a->count) + b->count);
  if (!c) return nullptr;
  std::memcpy(c->data, a->data, size_t(a->count) * 4);
  std::memcpy(c->data + a->count, b->data, size_t(b->count) * 4);
  return c;
}

void printsgiobj(const sgiobj* o) {
  if (!o) return;
  std::printf("printsgiobj: obj = %x\n", unsigned(uintptr_t(o)));
  switch (o->type) {
    case sgiobj_quads:
    case sgiobj_triangles: {
      const int step = o->type == sgiobj_quads ? sgiobj_quad_words : sgiobj_triangle_words;
      for (int p = 0; p + step <= o->count; p += step) {
        std::printf(o->type == sgiobj_quads ? "QUAD:\n" : "TRI:\n");
        for (int k = 0; k < step; k += sgiobj_vertex_words) print_vertex(o->data + p + k);
      }
      return;
    }
    case sgiobj_mesh: {
      if (!mesh_valid(o)) return;
      const int32_t vertlongs = int32_t(o->data[0]);
      std::printf("vertlongs is %d\n", vertlongs);
      std::printf("TMESH:\n");
      int64_t at = 1 + vertlongs;
      for (;;) {
        const int32_t op = int32_t(o->data[at++]);
        static const char* const names[] = {"", "bgntmesh\n", "swaptmesh\n", "endbgntmesh\n", "endtmesh\n"};
        // mesh_valid() limits op to 1 to 4, so the index stays inside names.
        std::printf("%s", names[op]);
        if (op == mesh_op_end) return;
        const int32_t c = int32_t(o->data[at++]);
        for (int32_t k = 0; k < c; ++k) print_vertex(o->data + 1 + o->data[at + k] / 4);
        at += c;
      }
    }
    default:
      std::printf("drawsgiobj: bad object type %d\n", o->type);
  }
}

}  // namespace orvane
