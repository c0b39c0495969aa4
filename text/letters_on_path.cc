// The letters of a block's first line set one by one along its motion path.
#include <cmath>
#include <cstring>

#include "letters/letter.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "scene/container.h"
#include "text/line.h"
#include "text/motion_keyframe.h"
#include "text/motion_path.h"
#include "text/text_block.h"

namespace orvane {

namespace {

object_keyframe* head_of(text_block* b) { return static_cast<object_keyframe*>(b->base.base.keyframes); }

// Going back from the first key of a closed path leads here and not to the last key, because the
// path's two ends count as one. With one or two keys this is the head itself, with none it is
// null.
object_keyframe* second_to_last(text_block* b) {
  object_keyframe* k = head_of(b);
  while (k && k->next && k->next->next) k = k->next;
  return k;
}

bool closed(const text_block* b) { return b->path_open == 0; }

vector point_at(text_block* b, const object_keyframe* k, float u) {
  vector p;
  get_position_on_path(b, u, k, &p);
  return p;
}

float distance2(const vector& a, const vector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// One letter's advance in world units.
float advance_of(letter* l) {
  matrix world;
  send_message(&l->base.header, kMsgGetWorldTransform, nullptr, world);
  const vector origin = {world[12], world[13], world[14]};
  vector next = origin;
  send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &next);
  return distance2(origin, next);
}

// The path's direction at (k, u), turned a quarter to the right (+1) or to
// the left (-1).
vector up_at(text_block* b, object_keyframe* k, float u, int turn) {
  if (!k->prev && !k->next) return {0, 1, 0};
  vector a, c;
  // Points 0.001 to either side of u give the direction. Close to a segment's start the earlier
  // point lies in the segment before: u = 0.0004 is read there at 0.9994. The first key of an open
  // path has none, so its point at 0 is used.
  if (u >= 0.001f) {
    a = point_at(b, k, u - 0.001f);
  } else {
    object_keyframe* w = k->prev;
    if (!w && closed(b)) {
      object_keyframe* s = second_to_last(b);
      if (s != k) w = s;
    }
    a = w ? point_at(b, w, u + 1 - 0.001f) : point_at(b, k, 0);
  }
  if (u + 0.001f <= 1) {
    c = point_at(b, k, u + 0.001f);
  } else {
    object_keyframe* f = k->next;
    object_keyframe* first = head_of(b);
    if (!f && closed(b) && first && first->next != k) f = first->next;
    c = f ? point_at(b, f, u + 0.001f - 1) : k->path_state.position;
  }
  // A path running along (1, 0) gives an up of (0, 1) for turn 1 and (0, -1) for turn -1. With z
  // dropped, the letters turn only within the xy-plane.
  vector d = {c.x - a.x, c.y - a.y, 0};
  vector_normalize(&d);
  return turn > 0 ? vector{-d.y, d.x, 0} : vector{d.y, -d.x, 0};
}

void place(letter* l, text_block* b, float u, object_keyframe* k, const vector& p, int turn) {
  const vector up = up_at(b, k, u, turn);
  object3d* line = l->base.parent;
  matrix w, inverse, m, step, r;
  identity_matrix(w);
  if (line) send_message(&line->header, kMsgGetWorldTransform, nullptr, w);
  // The letter's matrix is relative to its line, so the line's inverse is multiplied in last to
  // cancel what the line adds. Inherited scale is cancelled with it, which is why the block's
  // scale is put in by hand.
  matrix_inv(w, inverse);
  const vector& bs = b->base.base.scale;
  identity_matrix(m);
  scale_matrix(m, bs.x * l->base.scale.x, bs.y * l->base.scale.y, 1.0);
  const vector y_axis = {0, 1, 0}, z = {0, 0, 1};
  vector_vector_matrix_axis(&y_axis, &up, r, &z);
  matrix_mult(m, r, m);
  identity_matrix(step);
  translate_matrix(step, p.x, p.y, 0);
  matrix_mult(m, step, m);
  matrix_mult(m, inverse, m);
  // The matrix is written without a message, so the touch has to report the change. The letter's
  // position field is left alone and still holds the flat layout.
  std::memcpy(l->base.local, m, sizeof(matrix));
  object3d_touch(&l->base);
}

letter* neighbour(letter* l, int code) {
  object3d* line = l->base.parent;
  if (!line) return nullptr;
  // x carries the letter in and its neighbour out. A line that does not answer leaves l in it,
  // which place_line takes as the end.
  void* x = l;
  send_message(&line->header, code, nullptr, &x);
  return static_cast<letter*>(x);
}

// Both walk backwards along the path from the letter placed at the key's
// point: the right variant measures the letter that comes behind, the left
// one the letter just placed.
void place_line(letter* l, text_block* b, float u, object_keyframe* k, int turn) {
  while (l && k) {
    vector p = point_at(b, k, u);
    place(l, b, u, k, p, turn);
    letter* m = neighbour(l, turn > 0 ? kMsgGetPrev : kMsgGetNext);
    if (!m || m->character_code == kCarriageReturn || m == l) return;
    const float d = advance_of(turn > 0 ? m : l);
    // u and k move back together and the next round reads p from them. On an open path too short
    // for the text they stay at the first key with u 0, and the remaining letters all stand there.
    get_previous_key_u_at_distance(b, &u, &k, &p, d);
    l = m;
  }
}

}  // namespace

void position_right_letter_on_path(letter* l, text_block* b, float u, object_keyframe* k) {
  place_line(l, b, u, k, 1);
}

void position_left_letter_on_path(letter* l, text_block* b, float u, object_keyframe* k) {
  place_line(l, b, u, k, -1);
}

void get_previous_key_u_at_distance(text_block* b, float* u, object_keyframe** k, const vector* start,
                                    float distance) {
  if (!b || !u || !k || !*k || !start) return;
  object_keyframe* w = second_to_last(b);
  int keys = 0;
  for (object_keyframe* x = head_of(b); x; x = x->next) ++keys;
  // A closed path of no length never adds up to the distance: a whole lap
  // that walks nothing ends the walk.
  const long lap = 200L * keys + 1;
  float walked = 0, lap_start = 0;
  long steps = 0;
  vector previous = *start;
  float v = *u;
  object_keyframe* key = *k;
  if (distance > 0) {
    while (key) {
      // Each step takes 0.005 off u, 200 to a segment, and the first one to reach the distance
      // ends the walk, so it can overshoot by part of a step. On an even segment 100 long, a
      // distance of 10 takes u from 0.5 to about 0.4.
      v -= 0.005f;
      if (v < 0) {
        if (!key->prev && !closed(b)) {
          v = 0;
          break;
        }
        // From v = 0.002 a step gives -0.003, which is 0.997 in the segment before.
        key = key->prev ? key->prev : w;
        v += 1;
      }
      const vector p = point_at(b, key, v);
      walked += distance2(p, previous);
      previous = p;
      if (walked >= distance) break;
      if (++steps % lap == 0) {
        if (walked == lap_start) break;
        lap_start = walked;
      }
    }
  }
  *u = v;
  *k = key;
}

void text_block_letters_follow_path(text_block* b, float u, object_keyframe* k) {
  text_block_destroy_display_list(b);
  object& self = b->base.base.header;
  if (inq_previewing() || inq_rendering()) {
    self.flags &= static_cast<uint16_t>(~kFlagBlockOutline);
    if (b->path_orientation_mode == kPathLettersFollowRight) {
      object* line = nullptr;
      send_message(&self, kMsgGetFirst, nullptr, &line);
      if (!line) return;
      void* last = nullptr;
      send_message(line, kMsgGetLast, nullptr, &last);
      letter* l = static_cast<letter*>(last);
      if (l && l->character_code == kCarriageReturn) l = neighbour(l, kMsgGetPrev);
      if (l) position_right_letter_on_path(l, b, u, k);
    } else {
      void* first = nullptr;
      send_message(&self, kMsgBlockFirstLetter, nullptr, &first);
      if (first) position_left_letter_on_path(static_cast<letter*>(first), b, u, k);
    }
    return;
  }
  self.flags |= kFlagBlockOutline;
  void* x = nullptr;
  send_message(&self, kMsgBlockFirstLetter, nullptr, &x);
  while (x) {
    letter* l = static_cast<letter*>(x);
    // Only the scale is left in the matrix here, so the letter is then sent its own stored
    // position again.
    identity_matrix(l->base.local);
    scale_matrix(l->base.local, l->base.scale.x, l->base.scale.y, l->base.scale.z);
    const vector p = l->base.position;
    send_message(&l->base.header, kMsgSetPosition, nullptr, const_cast<vector*>(&p));
    send_message(&self, kMsgBlockNextLetter, nullptr, &x);
  }
}

}  // namespace orvane
