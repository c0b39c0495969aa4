// Softimage model prototype tables. The "PROT" chunk, big-endian:
//
//   OFFSET  SIZE     CONTENT
//   0       4        "PROT"
//   4       2        chunk id of a list (ids in kPrototypeChunkOrder order,
//                    only lists with tokens)
//   6       2        token count n (the list's final 0 included)
//   8       2 n      tokens (signed 16-bit)
//   ...              further lists
//   end-2   2        0
#include "formats/softimage_prototype.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "formats/softimage.h"

namespace orvane {

// Builds, stores and reads back the token lists of a prototype, along with small header and string
// helpers for the same kind of stream. The initialisers choose their tokens by the global VERSION,
// and in one list by NORMAL, so both must be set before they are called. Lists are kept by index
// in a Prototype, which owns them; two id tables connect that index with the chunk ids and with
// the order of writing. prototypeWrite and prototypeRead then carry the lists to and from the
// stream, using the count stored beside each.
int VERSION = 2;
// Affects only the kProtoMeshB list, which shrinks to {1, 0} when this is 0.
int NORMAL = 1;
// The value 1 makes prototypeRead report unknown list ids on stderr; they are skipped either way.
int option = 1;

// The position of an id here is its index into lists and counts: id 7 is list 1 and id 3 is list
// 8. Changing the order would attach ids to other lists.
const int16_t kPrototypeChunkIds[kProtoListCount] = {5, 7, 6, 8, 10, 11, 9, 12, 3, 18,
                                                     16, 17, 13, 15, 14, 19, 20, 21, 22};
// Holds the same 19 ids as the table above in the order they are written, so the lookup in
// prototypeWrite always finds an index.
const int16_t kPrototypeChunkOrder[kProtoListCount] = {5, 3, 18, 6, 7, 8, 12, 10, 11, 9,
                                                       13, 14, 15, 19, 20, 21, 22, 16, 17};

namespace {

using Tokens = std::vector<int16_t>;

// Both ends are included: range(1, 6) gives 1, 2, 3, 4, 5, 6. The closing 0 is added by the
// callers.
Tokens range(int first, int last) {
  Tokens t;
  for (int i = first; i <= last; ++i) t.push_back(int16_t(i));
  return t;
}

Tokens join(std::initializer_list<Tokens> parts) {
  Tokens t;
  for (const auto& p : parts) t.insert(t.end(), p.begin(), p.end());
  return t;
}

int listIndexOf(int id) {
  for (int i = 0; i < kProtoListCount; ++i)
    if (kPrototypeChunkIds[i] == id) return i;
  return -1;
}

// Replaces a list; a list it replaces is freed.
bool setList(Prototype* p, int index, const Tokens& tokens) {
  // The extra byte keeps the request above zero, so null means that memory ran out even for an
  // empty list. The old list is freed only after this succeeds and survives a failure.
  int16_t* list = static_cast<int16_t*>(std::malloc(tokens.size() * sizeof(int16_t) + 1));
  if (!list) return false;
  if (!tokens.empty()) std::memcpy(list, tokens.data(), tokens.size() * sizeof(int16_t));
  std::free(p->lists[index]);
  p->lists[index] = list;
  p->counts[index] = int16_t(tokens.size());
  return true;
}

// The common frame of the initialisers: allocation, then the lists.
template <typename Build>
int initialise(Prototype** pp, int allocate, Build build) {
  if (!pp) return 0;
  // A nonzero allocate overwrites *pp without freeing it, so a prototype already held there must
  // be disposed of first.
  if (allocate) *pp = prototypeAllocate();
  if (!*pp || !build(*pp)) {
    // On failure the whole prototype is freed and *pp becomes null, even if the caller supplied
    // it. When a nested initialiser has failed, it has already done this, and the second call
    // finds null and does nothing.
    prototypeDispose(pp);
    return 0;
  }
  return 1;
}

bool read16(std::FILE* f, int16_t* v) {
  int a = std::fgetc(f);
  // The second byte is read only if the first was there. Going through uint16_t restores the sign:
  // bytes 0xFF and 0xFE give -2.
  int b = a == EOF ? EOF : std::fgetc(f);
  if (b == EOF) return false;
  *v = int16_t(uint16_t(a << 8 | b));
  return true;
}

bool write16(std::FILE* f, int v) { return std::fputc((v >> 8) & 0xFF, f) != EOF && std::fputc(v & 0xFF, f) != EOF; }

char* copyOf(const std::string& s) {
  // The copy comes from malloc, so whoever receives the string releases it with free. It is null
  // when memory runs out.
  char* out = static_cast<char*>(std::malloc(s.size() + 1));
  if (out) std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

}  // namespace

Prototype* prototypeAllocate() { return static_cast<Prototype*>(std::calloc(1, sizeof(Prototype))); }

void prototypeDispose(Prototype** pp) {
  if (!pp || !*pp) return;
  // Lists that were never set are null from calloc, and free ignores them.
  for (int16_t* list : (*pp)->lists) std::free(list);
  std::free(*pp);
  *pp = nullptr;
}

// --- initialisers ------------------------------------------------------------

int prototypeInitSpline(Prototype** pp, int allocate) {
  return initialise(pp, allocate, [](Prototype* p) {
    // VERSION 0 puts the list 1 to 6 in kProtoSpline itself. Other versions move it to
    // kProtoSpline2 and give kProtoSpline a list of its own.
    if (VERSION == 0) return setList(p, kProtoSpline, join({range(1, 6), {0}}));
    return setList(p, kProtoSpline, {8, 1, 7, 3, 4, 5, 6, 0}) && setList(p, kProtoSpline2, join({range(1, 6), {0}}));
  });
}

int prototypeInitFace(Prototype** pp, int allocate) {
  return initialise(pp, allocate, [pp](Prototype* p) {
    // The nested call passes 0 so that it adds to the same prototype. It comes last because its
    // failure frees p, which must not be touched afterwards.
    return setList(p, kProtoFace, {1, 2, 0}) && prototypeInitSpline(pp, 0);
  });
}

int prototypeInitMesh(Prototype** pp, int allocate) {
  return initialise(pp, allocate, [](Prototype* p) {
    const bool v2 = VERSION == 2;
    // NORMAL is looked at first, so VERSION matters for this list only when NORMAL is nonzero.
    Tokens b = !NORMAL ? Tokens{1, 0} : v2 ? Tokens{3, 2, 0} : Tokens{1, 2, 0};
    return setList(p, kProtoMesh, v2 ? Tokens{6, 2, 7, 8, 9, 0} : Tokens{6, 2, 3, 4, 5, 0}) &&
           setList(p, kProtoMeshA, VERSION == 0 ? Tokens{2, 0} : Tokens{2, 3, 0}) && setList(p, kProtoMeshB, b) &&
           setList(p, kProtoMeshC, v2 ? Tokens{4, 3, 0} : Tokens{1, 3, 0}) && setList(p, kProtoMeshD, {1, 4, 0});
  });
}

int prototypeInitPatch(Prototype** pp, int allocate) {
  return initialise(pp, allocate, [](Prototype* p) {
    return setList(p, kProtoPatch, join({range(1, VERSION == 2 ? 16 : 15), {0}}));
  });
}

int prototypeInitMaterial(Prototype** pp, int allocate) {
  return initialise(pp, allocate, [](Prototype* p) {
    // VERSION 1 adds 16 and 17 at the end; the last case also puts 14 and 15 after 2. Token order
    // is kept in the file, so the position counts as well as the set.
    Tokens t = VERSION == 0   ? join({range(1, 7), {13, 11, 0}})
               : VERSION == 1 ? join({range(1, 7), {13, 11, 16, 17, 0}})
                              : Tokens{1, 2, 14, 15, 3, 4, 5, 6, 7, 13, 11, 16, 17, 0};
    return setList(p, kProtoMaterial, t);
  });
}

int prototypeInitTexture(Prototype** pp, int allocate) {
  return initialise(pp, allocate, [](Prototype* p) {
    // Outside VERSION 0 the list goes on with 18 and then 20 to 31, leaving out 17 and 19.
    return setList(p, kProtoTexture,
                   VERSION == 0 ? join({range(1, 16), {0}}) : join({range(1, 16), {18}, range(20, 31), {0}}));
  });
}

int prototypeInitTexture3D(Prototype** pp, int allocate) {
  return initialise(pp, allocate, [](Prototype* p) {
    Tokens t = {1, 2, 3, 4, 5, 22, 23, 24, 25, 26, 10, 27, 28, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 29};
    // The list is extended before its closing 0, which is why t above has no terminator.
    t = VERSION == 0 ? join({t, {0}}) : join({t, {31, 32, 33, 0}});
    return setList(p, kProtoTexture3D, t);
  });
}

int prototypeInitPhysical(Prototype** pp, int allocate) {
  return initialise(pp, allocate, [](Prototype* p) { return setList(p, kProtoPhysical, join({range(1, 7), {0}})); });
}

int prototypeInitJoint(Prototype** pp, int allocate) {
  return initialise(pp, allocate, [](Prototype* p) { return setList(p, kProtoJoint, {1, 0}); });
}

int prototypeInitEnvelopeData(Prototype** pp, int allocate) {
  return initialise(pp, allocate, [](Prototype* p) {
    return setList(p, kProtoEnvelopeData, {1, 2, 5, 4, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 0});
  });
}

int prototypeInitEnvelopeVertex(Prototype** pp, int allocate) {
  return initialise(pp, allocate, [](Prototype* p) { return setList(p, kProtoEnvelopeVertex, {1, 5, 3, 4, 0}); });
}

int prototypeInitModel(Prototype** pp, int allocate) {
  return initialise(pp, allocate, [pp](Prototype* p) {
    Tokens model = VERSION == 2 ? Tokens{1, 2, 3, 12, 4, 5, 6, 7, 8, 9, 14, 16, 17, 18, 19, 20, 10, 11, 0}
                                : join({range(1, 11), {0}});
    // The && chain stops at the first failure. This matters because a failed nested call has
    // already freed the prototype.
    bool ok = setList(p, kProtoModel, model) && prototypeInitFace(pp, 0) && prototypeInitMesh(pp, 0) &&
              prototypeInitPatch(pp, 0) && prototypeInitMaterial(pp, 0) && prototypeInitTexture3D(pp, 0) &&
              prototypeInitTexture(pp, 0);
    // These four lists are set only for VERSION 2; otherwise whatever the prototype held there is
    // left alone, and a fresh one has counts of 0, so nothing is written for them.
    if (ok && VERSION == 2)
      ok = prototypeInitPhysical(pp, 0) && prototypeInitJoint(pp, 0) && prototypeInitEnvelopeData(pp, 0) &&
           prototypeInitEnvelopeVertex(pp, 0);
    return ok;
  });
}

// --- the chunk -------------------------------------------------------------------

int prototypeWrite(std::FILE* f, const Prototype* p) {
  if (!f || !p) return 0;
  bool ok = std::fwrite("PROT", 1, 4, f) == 4;
  for (int16_t id : kPrototypeChunkOrder) {
    const int i = listIndexOf(id);
    // An empty list leaves no trace in the chunk, and after reading back its count is again 0.
    if (p->counts[i] == 0) continue;
    ok = ok && write16(f, id) && write16(f, p->counts[i]);
    for (int t = 0; t < p->counts[i] && ok && p->lists[i]; ++t) ok = write16(f, p->lists[i][t]);
  }
  // The 0 stands where the next list id would be, and prototypeRead ends on it.
  return ok && write16(f, 0) ? 1 : 0;
}

Prototype* prototypeRead(std::FILE* f) {
  Prototype* p = prototypeAllocate();
  if (!p || !f) {
    prototypeDispose(&p);
    return nullptr;
  }
  // Reading begins directly with a list id, so the caller must already have consumed the "PROT"
  // tag. Only an id of 0 ends in success; a file that stops before it loses everything read so
  // far.
  for (;;) {
    int16_t id, count;
    if (!read16(f, &id)) break;
    if (id == 0) return p;
    // The signed count limits a list to 32767 tokens, and a negative one ends the reading as a
    // failure.
    if (!read16(f, &count) || count < 0) break;
    Tokens tokens(size_t(count), 0);
    bool ok = true;
    for (auto& t : tokens) ok = ok && read16(f, &t);
    if (!ok) break;
    // The id is looked up after its tokens have been read, so skipping an unknown list leaves the
    // stream at the next id. An id that appears twice keeps the later list.
    const int index = listIndexOf(id);
    if (index < 0) {
      if (option == 1) std::fprintf(stderr, "Error: %s %d): illegal token: %hd\n", "tinyFile", 865, id);
      continue;
    }
    if (!setList(p, index, tokens)) break;
  }
  prototypeDispose(&p);
  return nullptr;
}

// --- ASCII header and strings -------------------------------------------------

int headerWriteAscii(std::FILE* f, const char* name) {
  bool ok = std::fprintf(f, "%s: ", name ? name : "") >= 0;
  // The format gives two decimals, so 2.5 is written as v2.50.
  ok = ok && std::fprintf(f, "%s v%3.2f\n", "Softimage 4D Creative Environment", double(RELEASE_NUMBER)) >= 0;
  ok = ok && std::fprintf(f, "\n") >= 0;
  return ok ? 1 : 0;
}

int32_t headerReadAscii(std::FILE* f, int32_t* out) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    int c = std::fgetc(f);
    // Builds the value high byte first and takes bytes past the end of the file as 0, so a short
    // file gives a value and no error.
    value = value << 8 | uint32_t(c == EOF ? 0 : c);
  }
  // Skips the rest of the line, but at most 79 bytes, with the newline counted among them.
  for (int i = 0; i < 79; ++i) {
    int c = std::fgetc(f);
    if (c == EOF || c == '\n') break;
  }
  if (out) *out = 0;
  return int32_t(value);
}

int stringWriteBinary(std::FILE* f, const char* s) {
  bool ok = true;
  if (s) ok = std::fwrite(s, 1, std::strlen(s), f) == std::strlen(s);
  // The terminator is written even for a null string, so stringReadBinary finds an empty string
  // there although the answer is 0. fputc stands before ok so that it runs after a failed write
  // too.
  ok = std::fputc(0, f) != EOF && ok;
  return s && ok ? 1 : 0;
}

char* stringReadBinary(std::FILE* f) {
  std::string s;
  // The end of the file closes the string just as a 0 byte does, so an exhausted stream gives an
  // empty string, not null.
  for (int c; (c = std::fgetc(f)) != EOF && c != 0;) s += char(c);
  return copyOf(s);
}

char* stringReadAscii(std::FILE* f) {
  int c;
  // Everything up to the opening quote is dropped, and null is returned if there is none. There
  // are no escapes: the next quote ends the string, and if it is absent, the text up to the end of
  // the file is returned.
  while ((c = std::fgetc(f)) != EOF && c != '"') {
  }
  if (c == EOF) return nullptr;
  std::string s;
  while ((c = std::fgetc(f)) != EOF && c != '"') s += char(c);
  return copyOf(s);
}

}  // namespace orvane
