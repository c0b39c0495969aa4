#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "core/object.h"
#include "core/truth.h"

namespace orvane {

// A block: link, object count, then the slots back to back. Each slot is
// the object's live-list back link followed by the object, so that removing
// an object from the live list costs no walk while the object header keeps
// its layout. Header, link and object sizes are rounded up so that every
// object is suitably aligned.
struct block {
  block* next;
  int32_t n;
};

// Objects marked and cleared one by one between two clears would note the
// same object many times: the list is pruned when it outgrows the set.
struct mark_ledger {
  std::vector<object*> marked;
};

namespace {

// The live-list back link kept in front of every pooled object.
struct slot_link {
  object* prev;  // the object before it in the live list; null at the head
  set* live_in;  // the set whose live list holds it; null while it is free
};

constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t round_up(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }
constexpr size_t kBlockHeader = round_up(sizeof(block));
constexpr size_t kLinkSize = round_up(sizeof(slot_link));

size_t slot_size(const set* s) { return kLinkSize + round_up(static_cast<size_t>(s->object_size)); }

object* object_at(block* b, size_t i, size_t size) {
  return reinterpret_cast<object*>(reinterpret_cast<char*>(b) + kBlockHeader + i * size + kLinkSize);
}

slot_link* link_of(object* o) { return reinterpret_cast<slot_link*>(reinterpret_cast<char*>(o) - kLinkSize); }

void push_live(set* s, object* o) {
  slot_link* l = link_of(o);
  l->prev = nullptr;
  l->live_in = s;
  o->next = s->live;
  if (s->live) link_of(s->live)->prev = o;
  s->live = o;
}

// Unlinks o from the live list; answers whether it was there.
bool unlink_live(set* s, object* o) {
  slot_link* l = link_of(o);
  if (l->live_in != s) return false;
  if (l->prev) l->prev->next = o->next;
  else s->live = o->next;
  if (o->next) link_of(o->next)->prev = l->prev;
  l->prev = nullptr;
  l->live_in = nullptr;
  return true;
}

}  // namespace

set* create_set(int object_size, int objects_per_block, int first_block, object_class* cls) {
  auto* s = static_cast<set*>(std::calloc(1, sizeof(set)));
  if (!s) return nullptr;
  s->cls = cls;
  s->object_size = object_size < static_cast<int>(sizeof(object)) ? static_cast<int>(sizeof(object))
                                                                    : object_size;
  s->objects_per_block = objects_per_block > 0 ? objects_per_block : 1;
  if (cls) {
    s->next_set = cls->sets;
    cls->sets = s;
  }
  if (first_block > 0) create_block(s, first_block);
  return s;
}

block* create_block(set* s, int n) {
  if (!s || n <= 0) return nullptr;
  const size_t size = slot_size(s);
  auto* b = static_cast<block*>(std::calloc(1, kBlockHeader + size * static_cast<size_t>(n)));
  if (!b) {
    std::fprintf(stderr, "create_block: couldn't allocate \n");
    return nullptr;
  }
  b->n = n;
  for (int i = 0; i < n; ++i) {
    object* o = object_at(b, static_cast<size_t>(i), size);
    o->refs = 0;
    o->next = i + 1 < n ? object_at(b, static_cast<size_t>(i) + 1, size) : nullptr;
  }
  object* last = object_at(b, static_cast<size_t>(n) - 1, size);
  if (s->blocks) {
    block* tail = s->blocks;
    while (tail->next) tail = tail->next;
    tail->next = b;
    last->next = s->free_list;
  }
  if (!s->blocks) s->blocks = b;
  s->free_list = object_at(b, 0, size);
  return b;
}

object* create_object(set* s) {
  if (!s) {
    if (!Object_Class) Object_Class = create_object_class();
    if (!Object_Set) Object_Set = create_set(sizeof(object), 10, 10, Object_Class);
    s = Object_Set;
    if (!s) return nullptr;
  }
  if (!s->free_list && !create_block(s, s->objects_per_block)) return nullptr;
  object* o = s->free_list;
  s->free_list = o->next;
  init_object(o);
  push_live(s, o);
  s->count++;
  o->owner = s;
  o->cls = s->cls;
  return o;
}

void init_object(object* o) {
  o->refs = 1;
  o->flags = 0;
}

int delete_object(object* o, void*, void*, void*) {
  if (!o) {
    std::fprintf(stderr, "delete_object: attempting to delete NULL object, fool!\n");
    return 0;
  }
  if (o->flags & kFlagDeleted) return 0;
  if (o->refs == 0) {
    std::fprintf(stderr,
                 "Warning:  delete_object -- object %lx of class %s is trying to be deleted too "
                 "many times, not deleted\n",
                 reinterpret_cast<unsigned long>(o), o->cls ? o->cls->name : "");
    return 0;
  }
  o->flags |= kFlagDeleted;
  o->refs--;
  if (o->refs > 0) {
    std::fprintf(stderr,
                 "Warning: delete_object cannot delete object %lx of class %s because its ref "
                 "count is %d\n",
                 reinterpret_cast<unsigned long>(o), o->cls ? o->cls->name : "", o->refs);
    return 0;
  }
  set* s = o->owner;
  if (!s) return 0;
  if (s->cursor == o) s->cursor = o->next;
  // An object that is not live in its set (freed already, or not its own)
  // must not reach the free list a second time.
  if (!unlink_live(s, o)) return 0;
  s->count--;
  o->next = s->free_list;
  s->free_list = o;
  return 0;
}

object* get_first_object(set* s) {
  if (!s) return nullptr;
  object* o = s->live;
  s->cursor = o ? o->next : nullptr;
  return o;
}

object* get_next_object(set* s) {
  if (!s) return nullptr;
  object* o = s->cursor;
  if (o) s->cursor = o->next;
  return o;
}

int num_objects_set(set* s) {
  if (!s) return 0;
  int n = 0;
  for (object* o = get_first_object(s); o; o = get_next_object(s)) ++n;
  return n;
}

int get_number_object(object* o) {
  set* s = o ? o->owner : nullptr;
  if (!s) return 0;
  int c = 0, p = -1;
  for (object* it = get_first_object(s); it; it = get_next_object(s)) {
    if (it == o) p = c;
    ++c;
  }
  return p < 0 ? 0 : c - p;
}

void make_first_object(object* o) {
  set* s = o ? o->owner : nullptr;
  if (!s || !s->live || s->live == o) return;
  if (unlink_live(s, o)) push_live(s, o);
}

void make_last_object(object* o) {
  set* s = o ? o->owner : nullptr;
  if (!s || !s->live) return;
  if (!o->next) return;  // already the tail
  object* tail = o->next;
  if (!unlink_live(s, o)) return;
  while (tail->next) tail = tail->next;
  tail->next = o;
  o->next = nullptr;
  slot_link* l = link_of(o);
  l->prev = tail;
  l->live_in = s;
}

bool object_is_live(object* o) { return o && o->owner && link_of(o)->live_in == o->owner; }

void mark_object(object* o) {
  if (!o || (o->flags & kFlagMarked)) return;
  o->flags |= kFlagMarked;
  set* s = o->owner;
  if (!s || link_of(o)->live_in != s) return;
  if (!s->marks) s->marks = new mark_ledger;
  std::vector<object*>& m = s->marks->marked;
  m.push_back(o);
  if (m.size() > 2 * static_cast<size_t>(std::max(s->count, 0)) + 64) {
    std::erase_if(m, [s](object* x) { return link_of(x)->live_in != s || !(x->flags & kFlagMarked); });
    std::sort(m.begin(), m.end());
    m.erase(std::unique(m.begin(), m.end()), m.end());
  }
}

void clear_marks(set* s) {
  if (!s || !s->marks) return;
  // A noted object since freed keeps its slot in the set's blocks; its
  // flags are set afresh when the slot is used again.
  for (object* o : s->marks->marked)
    if (link_of(o)->live_in == s) o->flags &= static_cast<uint16_t>(~kFlagMarked);
  s->marks->marked.clear();
}

void tag_objects_in_set(set* s) {
  int16_t n = 0;
  for (object* o = get_first_object(s); o; o = get_next_object(s)) o->refs = n++;
}

void untag_objects_in_set(set* s) {
  for (object* o = get_first_object(s); o; o = get_next_object(s)) o->refs = 1;
}

object* get_tagged_object(set* s, int tag) {
  if (!s) return nullptr;
  for (object* o = get_first_object(s); o; o = get_next_object(s))
    if (o->refs == static_cast<int16_t>(tag)) return o;
  return nullptr;
}

void clear_refs(set* s) {
  if (!s) return;
  for (object* o = s->live; o; o = o->next) o->refs = 0;
}

int16_t inq_flag_set(set* s, uint16_t mask) {
  for (object* o = get_first_object(s); o; o = get_next_object(s))
    if (o->flags & mask) return kTrue;
  return 0;
}

void delete_set(set* s) {
  if (!s) return;
  if (s->cls) {
    for (set** p = &s->cls->sets; *p; p = &(*p)->next_set) {
      if (*p == s) {
        *p = s->next_set;
        break;
      }
    }
  }
  while (object* o = s->live) {
    send_message(o, kMsgDestroy);
    // A destroy that leaves its object live (a refused delete) would repeat
    // for ever: take the object off the list; its block goes below anyway.
    if (s->live == o) {
      if (!unlink_live(s, o)) s->live = o->next;
      s->count--;
    }
  }
  for (block* b = s->blocks; b;) {
    block* next = b->next;
    std::free(b);
    b = next;
  }
  delete s->marks;
  std::free(s);
}

}  // namespace orvane
