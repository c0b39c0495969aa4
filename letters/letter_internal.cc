/*
 * Turns a character's loop array into vertex runs, finds a letter's block and attributes by
 * message, and keeps buffers and boxes for the drawing code. The lookups chain without tests
 * between them: a null letter gives a null block, which in turn gives switch 0 and a null
 * attribute.
 */
#include "letters/letter_internal.h"

#include <cstdlib>

#include "letters/letter.h"
#include "text_style/text_attribute.h"
#include "letters/text_block_record.h"

namespace orvane {

std::vector<loop_run> character_loop_runs(const character& c) {
  std::vector<loop_run> runs;
  if (!c.loops || !c.vertices) return runs;
  int next_vertex = 0;
  // Stops one short of the end so that a marker's count can be read. The loops begin 4, begin 3,
  // done give the runs {0, 4} and {4, 3}.
  for (int i = 0; i + 1 < c.loop_length && c.loops[i] != loops_done;) {
    if (c.loops[i] != loop_begin) {
      ++i;
      continue;
    }
    const int n = c.loops[i + 1];
    // One bad count discards the runs already gathered too, so callers never draw part of a
    // character.
    if (n < 0 || next_vertex + n > c.vertex_count) return {};
    if (n > 0) runs.push_back({next_vertex, n});
    next_vertex += n;
    i += 2;
  }
  return runs;
}

int character_point_total(const character& c) {
  int n = 0;
  for (const loop_run& r : character_loop_runs(c)) n += r.count;
  return n;
}

text_block* letter_block(letter* l) {
  object3d* line = l ? l->base.parent : nullptr;
  return line ? reinterpret_cast<text_block*>(line->parent) : nullptr;
}

int block_surface_switch(text_block* b) {
  int32_t sw = 0;
  if (b) send_message(&b->base.base.header, kMsgBlockGetGlobalSurface, nullptr, &sw);
  return sw;
}

text_attribute* block_attribute(text_block* b) {
  void* a = nullptr;
  if (b) send_message(&b->base.base.header, kMsgGetAttributes, nullptr, &a);
  return static_cast<text_attribute*>(a);
}

text_attribute* letter_own_attribute(letter* l) {
  void* a = nullptr;
  if (l) send_message(&l->base.header, kMsgGetAttributes, nullptr, &a);
  return static_cast<text_attribute*>(a);
}

// Only n is compared, so a slot must be used with the same number of floats each time.
float* letter_work_buffer(void** slot, int32_t* count, int n, int floats) {
  if (*slot && *count != n) {
    std::free(*slot);
    *slot = nullptr;
  }
  if (!*slot) {
    *slot = std::calloc(static_cast<size_t>(n > 0 ? n : 1) * floats, sizeof(float));
    *count = *slot ? n : 0;
  }
  return static_cast<float*>(*slot);
}

extent empty_growth_box() { return {1.7e38f, 1.7e38f, 0, -2.9e37f, -2.9e37f, 0}; }

// Both ends are tested on their own, so the first point sets both: (3, 4) on an empty box gives 3,
// 4, 3, 4.
void grow_box(extent* e, float x, float y) {
  if (x < e->min_x) e->min_x = x;
  if (y < e->min_y) e->min_y = y;
  if (x > e->max_x) e->max_x = x;
  if (y > e->max_y) e->max_y = y;
}

}  // namespace orvane
