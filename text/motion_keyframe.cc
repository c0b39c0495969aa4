/*
 * Keeps a block's motion keys in one doubly linked list sorted by time and answers the messages
 * that add, delete, move and query them. Edits find their key by exact time, relink the list, pass
 * tangents between neighbours and mostly finish in text_block_set_interpolants. A closed path has
 * path_open 0 and a last key that repeats the first at a later time, so changes at one end may
 * have to be copied to the other. The key walk's cursor and the flags saved by a tangent lock
 * outlive the calls and are shared by all blocks.
 */
#include "text/motion_keyframe.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "letters/services.h"
#include "text/style_keyframe.h"
#include "text/text_block.h"

namespace orvane {

namespace {

text_block* self_of(object* o) { return reinterpret_cast<text_block*>(o); }

object_keyframe*& head_of(text_block* b) {
  return reinterpret_cast<object_keyframe*&>(b->base.base.keyframes);
}

int32_t time_of_sender(void* sender) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(sender)); }

object_keyframe* find_key(text_block* b, int32_t time) {
  for (object_keyframe* k = head_of(b); k; k = k->next)
    if (k->time == time) return k;
  return nullptr;
}

object_keyframe* last_key(text_block* b) {
  object_keyframe* k = head_of(b);
  while (k && k->next) k = k->next;
  return k;
}

int key_count(text_block* b) {
  int n = 0;
  for (object_keyframe* k = head_of(b); k; k = k->next) ++n;
  return n;
}

// The other end of a closed path takes the poses, speed and its flag, but
// keeps its own two angles.
void mirror_end(object_keyframe* to, const object_keyframe* from) {
  // The whole-state copies below overwrite both angles, so these are set aside first. Ends whose
  // angles differ by a full turn keep that turn.
  const float path_angle = to->path_state.angle, angle = to->state.angle;
  to->path_state = from->path_state;
  to->path_origin = from->path_origin;
  to->state = from->state;
  to->local_origin = from->local_origin;
  to->speed = from->speed;
  to->auto_speed = from->auto_speed;
  to->path_state.angle = path_angle;
  to->state.angle = angle;
}

// A closed path needs two distinct keys plus the closing copy, so with two keys or fewer it is
// marked open.
void open_when_short(text_block* b) {
  if (key_count(b) < 3) b->path_open = 1;
}

struct end_tangent {
  vector tangent;
  int32_t automatic;
};

std::vector<int32_t> saved_tangent_flags;
// Points into a key list, so code that frees a key must first clear or move it, or the walk would
// read freed memory.
object_keyframe* key_block_cursor = nullptr;

}  // namespace

object_keyframe* alloc_object_keyframe() {
  return static_cast<object_keyframe*>(std::calloc(1, sizeof(object_keyframe)));
}

void text_block_free_motion_keyframes(text_block* b) {
  while (object_keyframe* k = head_of(b)) {
    head_of(b) = k->next;
    if (key_block_cursor == k) key_block_cursor = nullptr;
    std::free(k);
  }
}

// Takes over the key, which must come from malloc or calloc because it is later released with
// std::free. Four cases follow: first key, replacement at an equal time, insertion before a later
// key, and append.
int text_block_add_keyframe(object* self, void*, void* argument, void*) {
  text_block* b = self_of(self);
  object_keyframe* k = static_cast<object_keyframe*>(argument);
  if (!k) return 0;
  k->next = k->prev = nullptr;
  text_block_interpolate_surface_keyframe(b, nullptr, k->time);
  if (!head_of(b)) {
    k->auto_speed = 1;
    head_of(b) = k;
    return 0;
  }
  object_keyframe* last = last_key(b);
  object_keyframe* at = head_of(b);
  while (at && at->time < k->time) at = at->next;
  // Times stay unique: the new key brings its own pose but inherits the old key's speed, tangents
  // and rates.
  if (at && at->time == k->time) {
    k->next = at->next;
    k->prev = at->prev;
    k->speed = at->speed;
    k->auto_speed = at->auto_speed;
    k->auto_start_tangent = at->auto_start_tangent;
    k->auto_end_tangent = at->auto_end_tangent;
    k->start_tangent = at->start_tangent;
    k->end_tangent = at->end_tangent;
    k->start_rate = at->start_rate;
    k->end_rate = at->end_rate;
    if (k->prev) k->prev->next = k;
    else head_of(b) = k;
    if (k->next) k->next->prev = k;
    if (b->path_open == 0) {
      if (!k->prev && last != at) mirror_end(last, k);
      else if (at == last && head_of(b) != k) mirror_end(head_of(b), k);
    }
    if (key_block_cursor == at) key_block_cursor = k;
    std::free(at);
  } else if (at) {
    // A segment is split. With keys at 0 and 20, a new key at 10 takes key 0's end tangent, which
    // arrives at 20; key 0's own segment now ends at 10, so its end tangent becomes automatic.
    if (object_keyframe* p = at->prev) {
      k->end_tangent = p->end_tangent;
      k->auto_end_tangent = p->auto_end_tangent;
      p->auto_end_tangent = 1;
      p->next = k;
      k->prev = p;
    } else {
      head_of(b) = k;
    }
    k->auto_start_tangent = 1;
    k->next = at;
    at->prev = k;
  } else {
    last->next = k;
    k->prev = last;
  }
  text_block_set_interpolants(b);
  return 0;
}

int text_block_del_keyframe(object* self, void*, void* argument, void*) {
  text_block* b = self_of(self);
  object_keyframe* k = find_key(b, static_cast<int32_t>(reinterpret_cast<intptr_t>(argument)));
  if (!k) return 0;
  const bool closed = b->path_open == 0;
  object_keyframe* last = closed ? last_key(b) : nullptr;
  if (k == head_of(b)) {
    object_keyframe* second = k->next;
    // The closing key has to repeat the new first key, so it takes the second key's contents but
    // keeps its own time and links.
    if (closed && second && last != second) {
      const int32_t time = last->time;
      object_keyframe* prev = last->prev;
      *last = *second;
      last->time = time;
      last->prev = prev;
      last->next = nullptr;
    }
    head_of(b) = second;
  } else if (closed && k == last) {
    b->path_open = 1;
  }
  if (object_keyframe* p = k->prev) {
    p->next = k->next;
    // The joined segment arrives at k's successor, so it takes the tangent with which k's segment
    // arrived there.
    if (k->next) {
      p->end_tangent = k->end_tangent;
      p->auto_end_tangent = k->auto_end_tangent;
    }
  }
  if (k->next) k->next->prev = k->prev;
  // k is unlinked by now, so a closed path of three keys counts as two and is opened before the
  // interpolants are computed.
  open_when_short(b);
  if (key_block_cursor == k) key_block_cursor = nullptr;
  text_block_set_interpolants(b);
  std::free(k);
  return 0;
}

int text_block_change_time_keyframe(object* self, void*, void* argument, void*) {
  text_block* b = self_of(self);
  if (!argument) return 0;
  const int32_t old_time = static_cast<const int32_t*>(argument)[0];
  const int32_t new_time = static_cast<const int32_t*>(argument)[1];
  if (old_time == new_time) return 0;
  object_keyframe* k = find_key(b, old_time);
  if (!k) return 0;
  object_keyframe* first = head_of(b);
  // With two keys, moving one past the other means travelling the path backwards. With times 0 and
  // 10, moving the first key to 15 reverses the path, which swaps the times to 10 and 0, and then
  // sets 15.
  if (b->path_on && key_count(b) == 2) {
    object_keyframe* second = first->next;
    if ((k == first && second->time < new_time) || (k == second && new_time < first->time)) {
      send_message(self, kMsgBlockReverseMotionPath, nullptr, nullptr);
      k->time = new_time;
      return 0;
    }
  }
  // Each end tangent moves to the key it arrives at, so that it stays there
  // whatever the new order.
  std::vector<end_tangent> ends;
  // Keys A, B, C with end tangents a, b, c hold c, a, b after this shift; the first key wraps
  // round to the last one's.
  for (object_keyframe* x = first; x; x = x->next) ends.push_back({x->end_tangent, x->auto_end_tangent});
  {
    size_t i = 0;
    for (object_keyframe* x = first; x; x = x->next, ++i) {
      const end_tangent& e = ends[(i + ends.size() - 1) % ends.size()];
      x->end_tangent = e.tangent;
      x->auto_end_tangent = e.automatic;
    }
  }
  // Times ascend, so before ends as the nearest earlier key and after as the nearest later one.
  // Neither is k or the key to be deleted, so both stay valid through the unlinking.
  object_keyframe *before = nullptr, *after = nullptr, *existing = nullptr;
  for (object_keyframe* x = first; x; x = x->next) {
    if (x == k) continue;
    if (x->time == new_time) existing = x;
    else if (x->time < new_time) before = x;
    else if (!after) after = x;
  }
  auto unlink = [&](object_keyframe* x) {
    if (x->prev) x->prev->next = x->next;
    else head_of(b) = x->next;
    if (x->next) x->next->prev = x->prev;
    x->next = x->prev = nullptr;
  };
  if (existing) {
    unlink(existing);
    if (key_block_cursor == existing) key_block_cursor = nullptr;
    std::free(existing);
  }
  unlink(k);
  k->prev = before;
  k->next = after;
  if (before) before->next = k;
  else head_of(b) = k;
  if (after) after->prev = k;
  k->time = new_time;
  // The shift back: each key collects the tangent held by its new successor. If A moved behind C,
  // the order B, C, A holds a, b, c and ends with b, c, a.
  ends.clear();
  for (object_keyframe* x = head_of(b); x; x = x->next) ends.push_back({x->end_tangent, x->auto_end_tangent});
  {
    size_t i = 0;
    for (object_keyframe* x = head_of(b); x; x = x->next, ++i) {
      const end_tangent& e = ends[(i + 1) % ends.size()];
      x->end_tangent = e.tangent;
      x->auto_end_tangent = e.automatic;
    }
  }
  text_block_set_interpolants(b);
  open_when_short(b);
  return 0;
}

// Takes effect only on a key that has a neighbour and whose automatic speed is off.
int text_block_set_keyframe_speed(object* self, void* sender, void* argument, void*) {
  text_block* b = self_of(self);
  if (!argument) return 0;
  const float speed = *static_cast<const float*>(argument);
  if (!std::isfinite(speed) || speed < 0) return 0;
  object_keyframe* k = find_key(b, time_of_sender(sender));
  if (!k || (!k->prev && !k->next) || k->auto_speed) return 0;
  k->speed = speed;
  if (b->path_open == 0) {
    object_keyframe* last = last_key(b);
    object_keyframe* other = k == head_of(b) ? last : k == last ? head_of(b) : nullptr;
    if (other) {
      other->speed = k->speed;
      other->auto_speed = k->auto_speed;
    }
  }
  text_block_set_interpolants(b);
  return 0;
}

int text_block_get_keyframe_speed(object* self, void* sender, void* argument, void*) {
  if (!argument) return 0;
  object_keyframe* k = find_key(self_of(self), time_of_sender(sender));
  *static_cast<float*>(argument) = k && (k->prev || k->next) ? k->speed : -1.0f;
  return 0;
}

int text_block_set_auto_keyframe_speed(object* self, void* sender, void* argument, void*) {
  text_block* b = self_of(self);
  if (!argument) return 0;
  const int32_t flag = *static_cast<const int32_t*>(argument);
  for (object_keyframe* k = head_of(b); k; k = k->next)
    if (k->time == time_of_sender(sender)) k->auto_speed = flag;
  // Turning the flag off keeps the last speed as the manual starting value, so nothing needs
  // recomputing.
  if (flag) text_block_set_interpolants(b);
  return 0;
}

int text_block_get_auto_keyframe_speed(object* self, void* sender, void* argument, void*) {
  if (!argument) return 0;
  object_keyframe* k = find_key(self_of(self), time_of_sender(sender));
  *static_cast<int32_t*>(argument) = k ? k->auto_speed : 1;
  return 0;
}

int text_block_get_on_keyframe(object* self, void* sender, void* argument, void*) {
  if (argument) *static_cast<int32_t*>(argument) = find_key(self_of(self), time_of_sender(sender)) ? 1 : 0;
  return 0;
}

int text_block_get_on_style_keyframe(object* self, void* sender, void* argument, void*) {
  if (!argument) return 0;
  int32_t on = 0;
  for (style_keyframe* k = self_of(self)->style_keys; k; k = k->next)
    if (k->time == time_of_sender(sender)) on = 1;
  *static_cast<int32_t*>(argument) = on;
  return 0;
}

int text_block_int_keyframe(object* self, void*, void* argument, void*) {
  text_block* b = self_of(self);
  if (!argument) return 0;
  const float time = static_cast<float>(*static_cast<const double*>(argument));
  if (inq_keyframer_color_update() && (b->style_keys || titler_lights_changing()))
    text_block_destroy_display_list(b);
  text_block_interpolate_surface_keyframe(b, nullptr, time);
  text_block_interpolate_geometry_keyframe(b, time);
  return 0;
}

// One saved set serves all blocks, so lock and unlock must pair up on the same block; a second
// lock in between would save the cleared flags.
void text_block_lock_tangents_keyframe(text_block* b) {
  saved_tangent_flags.clear();
  for (object_keyframe* k = head_of(b); k; k = k->next) {
    saved_tangent_flags.push_back(k->auto_start_tangent);
    saved_tangent_flags.push_back(k->auto_end_tangent);
    k->auto_start_tangent = k->auto_end_tangent = 0;
  }
}

void text_block_unlock_tangents_keyframe(text_block* b) {
  // The saved flags stay, so a second unlock restores the same values.
  size_t i = 0;
  // Flags return by position, so keys must not be added, removed or reordered while locked.
  for (object_keyframe* k = head_of(b); k && i + 1 < saved_tangent_flags.size(); k = k->next, i += 2) {
    k->auto_start_tangent = saved_tangent_flags[i];
    k->auto_end_tangent = saved_tangent_flags[i + 1];
  }
}

// The single cursor allows one walk at a time. An empty list gives 0, and either output may be
// null.
int get_first_key_block(text_block* b, vector* point, int* time) {
  key_block_cursor = head_of(b);
  if (!key_block_cursor) return 0;
  if (point) *point = key_block_cursor->path_state.position;
  if (time) *time = key_block_cursor->time;
  return 1;
}

int get_next_key_block(text_block* b, vector* point, int* time) {
  if (!key_block_cursor) return 0;
  key_block_cursor = key_block_cursor->next;
  if (!key_block_cursor || key_block_cursor == head_of(b)) return 0;
  if (point) *point = key_block_cursor->path_state.position;
  if (time) *time = key_block_cursor->time;
  return 1;
}

}  // namespace orvane
