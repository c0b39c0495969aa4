/*
 * Keeps, draws, moves and measures the letters of a line through handlers that the class set-up
 * puts into message slots. Insert, delete and cut leave the array, the count and the letters'
 * stored indices in agreement, because the look-ups go straight to those indices. They also touch
 * the line, so that its revision moves on and heights kept for the old one are measured again at
 * the next query. Justifying rests on the other handlers: it asks the line for its extent, works
 * out a shift and sends the line a new position, which carries the letters along.
 */
#include "text/line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/dynamic_array.h"
#include "core/truth.h"
#include "letters/letter.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"

namespace orvane {

object_class* Text_Line_Class = nullptr;
set* Text_Line_Set = nullptr;

namespace {

// Holds as long as the object header stays the first thing in a text_line.
text_line* self_of(object* o) { return reinterpret_cast<text_line*>(o); }

// Checks nothing: the array must exist and i must lie below letter_count.
letter* entry(const text_line* line, int i) { return static_cast<letter*>(line->letters[i]); }

// Entries before `from` keep their places, so only the rest is numbered again.
void renumber(text_line* line, int from) {
  for (int i = from; i < line->letter_count; ++i) entry(line, i)->line_index = static_cast<int16_t>(i);
}

// True when the letter stands at its own index in this line.
bool holds(const text_line* line, const letter* l) {
  // The index is tested against the count before the array is read, and the entry is then compared
  // with the letter itself. A letter with index 3 in another line therefore fails here, even when
  // this line has an entry 3 of its own.
  if (!l || !line->letters) return false;
  const int i = l->line_index;
  return i >= 0 && i < line->letter_count && entry(line, i) == l;
}

void grow(extent* box, const extent& e, bool x, bool y) {
  if (x) {
    if (e.min_x < box->min_x) box->min_x = e.min_x;
    if (e.max_x > box->max_x) box->max_x = e.max_x;
  }
  if (y) {
    if (e.min_y < box->min_y) box->min_y = e.min_y;
    if (e.max_y > box->max_y) box->max_y = e.max_y;
  }
}

// Turned inside out, with its lows above its highs, so that the first letter grown into it
// replaces both. An axis that no letter grows keeps these values, so a caller must make sure that
// each axis gets at least one letter.
constexpr extent kEmptyBox = {1.7e38f, 1.7e38f, 0.0f, -2.9e37f, -2.9e37f, 0.0f};

// The set-up camera is optional and only prepares and clears its viewport; the letters are sent
// the drawing camera. What is switched on for the pass, the overlay draw mode and the viewport, is
// switched back after the last letter.
void draw_letters(text_line* line, camera* setup_camera, camera* drawing, int letter_code, int overlay_index,
                  int colour) {
  if (!line->letter_count || !drawing) return;
  virtual_device* setup = setup_camera ? setup_camera->view.device : nullptr;
  if (setup) {
    setup->set_viewport(&setup_camera->view);
    const float centre[3] = {setup_camera->base.position.x, setup_camera->base.position.y,
                             setup_camera->base.position.z};
    const float size[2] = {setup_camera->window[kWindowWidth], setup_camera->window[kWindowHeight]};
    setup->set_projection(centre, size, setup_camera->type);
    setup->clear_viewport();
  }
  const bool overlay = (line->base.base.header.flags & kFlagOverlay) != 0;
  if (overlay) gl_set_draw_mode(0, 1);
  if (virtual_device* d = drawing->view.device) d->set_draw_value(overlay ? overlay_index : colour);
  for (int i = 0; i < line->letter_count; ++i) send_message(&entry(line, i)->base.header, letter_code, nullptr, drawing);
  if (overlay) gl_set_draw_mode(0, 0);
  if (setup) setup->unset_viewport();
}

// Goes by the letters' origins, not their extents, so parts reaching below the baseline do not
// count. An empty line answers with its own y.
float lowest_letter_origin(text_line* line) {
  if (!line->letter_count) return line->base.base.position.y;
  float y = 1.7e38f;
  for (int i = 0; i < line->letter_count; ++i) {
    vector p = {};
    send_message(&entry(line, i)->base.header, kMsgGetPosition, nullptr, &p);
    if (p.y < y) y = p.y;
  }
  return y;
}

bool keeping_heights = true;
long stale_heights = 0;

// The flag counts on the object itself or on a parent above it. The walk gives up after 64 levels,
// so it ends even on a chain of parents that loops.
bool oriented_from(const object3d* o) {
  for (int depth = 0; o && depth < 64; o = o->parent, ++depth)
    if (o->header.flags & kFlagOriented) return true;
  return false;
}

// One walk over the letters for everything a line keeps. *owned tells
// whether every letter is the line's own, so that its changes reach the
// line's revision.
text_line_heights measure_heights(text_line* line, bool* owned) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  text_line_heights h{};
  *owned = true;
  // Two answers are gathered side by side and can fail separately: the extents through judged, the
  // origins through by_runs. An empty line has no extents to judge but still counts as told by
  // runs, with 0 of them.
  h.judged = line->letter_count > 0 && line->letters;
  h.extent_low = kInf;
  h.extent_high = -kInf;
  bool by_runs = true;
  int runs = 0;
  for (int i = 0; i < line->letter_count && line->letters; ++i) {
    letter* l = entry(line, i);
    if (!l) {
      h.judged = by_runs = *owned = false;
      continue;
    }
    object* o = &l->base.header;
    if (l->base.parent != &line->base.base) *owned = false;
    if (o->cls->slots[kMsgGetExtent] != letter_get_extent) {
      h.judged = false;
    } else {
      extent e = {};
      letter_get_extent(o, nullptr, &e, nullptr);
      // A value that is not finite would spoil the lowest and highest for the whole line, so it
      // makes the extents unusable instead.
      if (!std::isfinite(e.min_y) || !std::isfinite(e.max_y)) {
        h.judged = false;
      } else {
        h.extent_low = std::min(h.extent_low, e.min_y);
        h.extent_high = std::max(h.extent_high, e.max_y);
      }
    }
    // The walk goes on after the runs are given up, because the remaining letters still count for
    // the extents and for *owned.
    if (!by_runs) continue;
    // The font boxes are asked of the attribute each letter finds by the
    // plain walk up its parents, over the line's own walk of next letters.
    const float y = l->base.position.y;
    if (o->cls->slots[kMsgGetAttributes] != object3d_get_attributes || l->base.parent != &line->base.base ||
        l->line_index != i || !std::isfinite(y)) {
      by_runs = false;
      continue;
    }
    // Letters are grouped by attribute wherever they stand in the line: A at y 0, B at 1 and A at
    // 2 give the runs A 0 to 2 and B 1 to 1. Null is a group like the others. One attribute more
    // than kKeptRuns gives up the runs.
    int r = 0;
    while (r < runs && h.run[r].attribute != l->base.attributes) ++r;
    if (r == runs) {
      if (runs == kKeptRuns) {
        by_runs = false;
        continue;
      }
      h.run[runs++] = {l->base.attributes, y, y};
    } else {
      h.run[r].low = std::min(h.run[r].low, y);
      h.run[r].high = std::max(h.run[r].high, y);
    }
  }
  h.runs = static_cast<int8_t>(by_runs ? runs : -1);
  return h;
}

#ifndef NDEBUG
// Extents are compared only when judged, since otherwise they may hold the infinite start values.
// With runs at -1 the loop does not start.
bool same_heights(const text_line_heights& a, const text_line_heights& b) {
  if (a.judged != b.judged || a.runs != b.runs) return false;
  if (a.judged && (a.extent_low != b.extent_low || a.extent_high != b.extent_high)) return false;
  for (int r = 0; r < a.runs; ++r)
    if (a.run[r].attribute != b.run[r].attribute || a.run[r].low != b.run[r].low || a.run[r].high != b.run[r].high)
      return false;
  return true;
}
#endif

// The line's heights: kept while its revision stands, measured afresh when
// it moved on, when keeping is off, under a turned line or block (whose
// matrices the letters' extents then read) or when a letter is not the
// line's own.
const text_line_heights& heights_of(text_line* line) {
  // One record shared by all calls: an answer that is not kept stands here only until the next
  // measuring, so callers copy what they need before they ask about another line.
  static text_line_heights fresh;
  text_line_heights& kept = line->heights;
  const uint64_t now = line->base.base.revision;
  const bool oriented = oriented_from(&line->base.base);
  if (keeping_heights && !oriented && kept.revision != 0 && kept.revision == now) {
#ifndef NDEBUG
    bool owned = true;
    const text_line_heights check = measure_heights(line, &owned);
    if (!same_heights(check, kept)) {
      text_line_note_stale_heights("a line's letter heights");
      kept = check;
      kept.revision = now;
    }
#endif
    return kept;
  }
  bool owned = true;
  fresh = measure_heights(line, &owned);
  if (!keeping_heights || oriented || !owned) return fresh;
  // Reached only when the letters are all the line's own. A change to a letter with another parent
  // would not move this line's revision, and the kept heights would go stale unnoticed.
  kept = fresh;
  kept.revision = now;
  return kept;
}

}  // namespace

bool text_line_extent_heights(text_line* line, float* low, float* high) {
  if (!line || !low || !high) return false;
  const text_line_heights& h = heights_of(line);
  if (!h.judged) return false;
  *low = h.extent_low;
  *high = h.extent_high;
  return true;
}

int text_line_origin_runs(text_line* line, text_line_run* out, int room) {
  if (!line || !out) return -1;
  const text_line_heights& h = heights_of(line);
  // More runs than room is a refusal, not a shortened answer, and nothing is written to out. A
  // room of kKeptRuns is enough for whatever a line can keep.
  if (h.runs < 0 || h.runs > room) return -1;
  for (int r = 0; r < h.runs; ++r) out[r] = h.run[r];
  return h.runs;
}

void text_line_set_keeping_heights(bool on) { keeping_heights = on; }
bool text_line_keeping_heights() { return keeping_heights; }
long text_line_stale_heights() { return stale_heights; }

void text_line_note_stale_heights(const char* what) {
  // Only the first case is printed; later ones just raise the count.
  if (stale_heights++ == 0) std::fprintf(stderr, "orvane: %s kept past a change that did not reach it\n", what);
}

object_class* create_text_line_class() {
  // Also makes the shared container record named as the superclass.
  object_class* cls = create_container_class();
  if (cls) init_text_line_class(cls);
  return cls;
}

void init_text_line_class(object_class* cls) {
  // Container_Class has to exist by now, which create_text_line_class sees to by making the
  // container class first. Slots not set below keep what cls came with.
  cls->superclass = Container_Class;
  cls->slots[kMsgDestroy] = text_line_destroy;
  cls->slots[kMsgDraw] = text_line_draw;
  cls->slots[kMsgHilite] = text_line_hilite;
  cls->slots[kMsgErase] = text_line_erase;
  cls->slots[kMsgSetPosition] = text_line_set_position;
  cls->slots[kMsgGetExtent] = text_line_get_extent;
  cls->slots[kMsgInsert] = text_line_insert;
  cls->slots[kMsgDelete] = text_line_delete;
  cls->slots[kMsgGetFirst] = text_line_get_first;
  cls->slots[kMsgGetLast] = text_line_get_last;
  cls->slots[kMsgGetNext] = text_line_get_next;
  cls->slots[kMsgGetPrev] = text_line_get_prev;
  cls->slots[kMsgLineJustify] = text_line_justify;
  cls->slots[kMsgLineGetLeftOffset] = text_line_get_left_offset;
  cls->slots[kMsgLineSetLeftOffset] = text_line_set_left_offset;
  cls->slots[kMsgLineGetMinY] = text_line_get_min_y;
  cls->slots[kMsgLineSetMinY] = text_line_set_min_y;
  set_class_name(cls, "Text Line ");
}

text_line* create_text_line(set* s, void*, object3d* parent, const vector* start, text_attribute* attribute) {
  // Class and set are made once, when the first line is created, and shared by later ones.
  if (!Text_Line_Class) {
    Text_Line_Class = create_text_line_class();
    register_class_globals(&Text_Line_Class, &Text_Line_Set);
  }
  if (!Text_Line_Set && Text_Line_Class)
    Text_Line_Set = create_set(sizeof(text_line), 100, 100, Text_Line_Class);
  // A set passed in must have records large enough for a text_line, because the container made
  // from it is used as one.
  if (!s) s = Text_Line_Set;
  if (!s) return nullptr;
  container* c = create_container(s, parent, nullptr, nullptr, nullptr, attribute);
  if (!c) return nullptr;
  text_line* line = reinterpret_cast<text_line*>(c);
  // These fields must be set before the start position is sent: the position handler runs through
  // letter_count entries of letters.
  line->left_offset = 0.0f;
  line->letter_count = 0;
  line->letters = nullptr;
  line->heights = {};
  if (start) {
    vector p = *start;
    send_message(&c->base.header, kMsgSetPosition, nullptr, &p);
  }
  return line;
}

void text_line_nominal_extent(text_line* line, void* sender, extent* out) {
  (void)sender;
  if (!line->letter_count) {
    const vector& p = line->base.base.position;
    *out = {p.x, p.y, 0.0f, p.x, p.y, 0.0f};
    return;
  }
  extent box = kEmptyBox;
  for (int i = 0; i < line->letter_count; ++i) {
    extent e = {};
    // The line goes along as sender here, while text_line_get_extent sends null, so a letter can
    // tell the two requests apart.
    send_message(&entry(line, i)->base.header, kMsgGetExtent, line, &e);
    grow(&box, e, true, true);
  }
  *out = box;
}

int text_line_destroy(object* self, void*, void*, void*) {
  text_line* line = self_of(self);
  // The parent is told first, while the line still has its letters and its array.
  if (line->base.base.parent) send_message(&line->base.base.parent->header, kMsgDelete, nullptr, line);
  // The letters outlive a line destroyed on its own; they leave it rather
  // than keep a freed parent.
  for (int i = 0; i < line->letter_count; ++i) {
    letter* l = entry(line, i);
    // Cleared before the parent message goes out: should that lead back to a delete on this line,
    // the letter no longer counts as held and the array does not shift under the loop.
    l->line_index = -1;
    if (l->base.parent == &line->base.base) send_message(&l->base.header, kMsgSetParent, nullptr, nullptr);
  }
  if (line->letters) free_dynamic_array(line->letters);
  line->letters = nullptr;
  line->letter_count = 0;
  return container_destroy(self, nullptr, nullptr, nullptr);
}

int text_line_draw(object* self, void* sender, void* argument, void*) {
  draw_letters(self_of(self), static_cast<camera*>(sender), static_cast<camera*>(argument), kMsgDraw, 1, 135);
  return 0;
}

int text_line_hilite(object* self, void* sender, void* argument, void*) {
  draw_letters(self_of(self), static_cast<camera*>(sender), static_cast<camera*>(argument), kMsgHilite, 2, 150);
  return 0;
}

int text_line_erase(object* self, void* sender, void* argument, void*) {
  // Erasing sends the letters the ordinary draw message, with overlay index 0 or colour 130 in
  // place of the drawing values.
  draw_letters(self_of(self), static_cast<camera*>(sender), static_cast<camera*>(argument), kMsgDraw, 0, 130);
  return 0;
}

int text_line_set_position(object* self, void* sender, void* argument, void* extra) {
  if (!argument) return 0;
  text_line* line = self_of(self);
  const vector to = *static_cast<const vector*>(argument);
  vector delta;
  // The shift is taken before the line's own position is overwritten. A line moved from (10, 0) to
  // (15, 2) shifts its letters by (5, 2), so one at x 12 goes to 17.
  vector_subtract(&to, &line->base.base.position, &delta);
  vector p = to;
  object3d_set_position(self, sender, &p, extra);
  for (int i = 0; i < line->letter_count; ++i) {
    object* l = &entry(line, i)->base.header;
    vector at = {};
    send_message(l, kMsgGetPosition, nullptr, &at);
    vector_add(&at, &delta, &at);
    send_message(l, kMsgSetPosition, nullptr, &at);
  }
  return 0;
}

int text_line_get_extent(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  text_line* line = self_of(self);
  extent* out = static_cast<extent*>(argument);
  // An empty line still has a height, the point size of its attribute, and no width. Without an
  // attribute, out is left as the caller set it.
  if (!line->letter_count) {
    void* a = nullptr;
    send_message(self, kMsgGetAttributes, nullptr, &a);
    if (!a) return 0;
    const vector& p = line->base.base.position;
    *out = {p.x, p.y, 0.0f, p.x, p.y + static_cast<text_attribute*>(a)->point_size, 0.0f};
    return 0;
  }
  int white = 0, visible = 0;
  for (int i = 0; i < line->letter_count; ++i) {
    const uint8_t c = entry(line, i)->character_code;
    if (c == ' ' || c == kCarriageReturn)
      ++white;
    else
      ++visible;
  }
  // A line of blanks alone must take its height from them: the loop below would grow no y at all
  // and hand back the inside-out start box. With no blanks there is nothing to treat apart.
  if (!white || !visible) {
    text_line_nominal_extent(line, nullptr, out);
    return 0;
  }
  extent box = kEmptyBox;
  for (int i = 0; i < line->letter_count; ++i) {
    letter* l = entry(line, i);
    extent e = {};
    send_message(&l->base.header, kMsgGetExtent, nullptr, &e);
    const bool is_white = l->character_code == ' ' || l->character_code == kCarriageReturn;
    // Trailing blanks widen a line; they never change its height.
    grow(&box, e, true, !is_white);
  }
  *out = box;
  return 0;
}

int text_line_insert(object* self, void* sender, void* argument, void*) {
  text_line* line = self_of(self);
  letter* fresh = static_cast<letter*>(argument);
  if (!fresh) return 0;
  if (line->letter_count >= kMaxLineLetters) return 0;
  // A second entry for one letter would outlive its deletion.
  if (holds(line, fresh)) return 0;
  letter* after = static_cast<letter*>(sender);
  // A letter that this line does not hold counts as none given, and the new one then goes to the
  // front.
  if (after && !holds(line, after)) after = nullptr;
  // Nothing goes behind the carriage return that ends a line.
  if (after && after->character_code == kCarriageReturn) {
    letter* previous = after;
    // When the carriage return is the only letter this gives null, so the new letter goes to index
    // 0, ahead of it.
    send_message(self, kMsgGetPrev, nullptr, &previous);
    after = previous;
  }
  if (!line->letters) {
    line->letters = create_dynamic_array(30);
    if (!line->letters) return 0;
  }
  int index = 0;
  if (after && line->letter_count >= 1 && after->base.parent == &line->base.base) index = after->line_index + 1;
  const int count = line->letter_count;
  // Room for one more entry first; the shift then stays inside the array.
  if (write_dynamic_array(&line->letters, count, nullptr) != 0) return 0;
  if (index < count)
    std::memmove(&line->letters[index + 1], &line->letters[index], sizeof(void*) * (count - index));
  // Inserting after the second of four letters gives index 2: the two entries behind it have moved
  // up one and the freed place takes the new letter. Renumbering from there gives it its index
  // too.
  line->letters[index] = fresh;
  line->letter_count = static_cast<int16_t>(count + 1);
  renumber(line, index);
  object3d_touch(&line->base.base);
  // Sent last, so that whatever the letter does on getting its parent finds the array, the count
  // and the indices complete.
  send_message(&fresh->base.header, kMsgSetParent, nullptr, &line->base.base);
  return kTrue;
}

void text_line_cut(text_line* line, int keep) {
  // Keeping as many letters as there are, or more, changes nothing. For those let go only the
  // index is cleared; their base.parent stays as it was.
  if (!line || keep < 0 || keep >= line->letter_count) return;
  for (int i = keep; i < line->letter_count; ++i) {
    entry(line, i)->line_index = -1;
    line->letters[i] = nullptr;
  }
  line->letter_count = static_cast<int16_t>(keep);
  object3d_touch(&line->base.base);
}

int text_line_delete(object* self, void*, void* argument, void*) {
  text_line* line = self_of(self);
  letter* l = static_cast<letter*>(argument);
  // A letter already dropped, or of another line, would move the wrong
  // entries.
  if (!holds(line, l)) return 0;
  const int index = l->line_index;
  const int count = line->letter_count;
  // Taking index 1 out of five letters moves the three behind it down by one and leaves the last
  // place free, which is then nulled.
  std::memmove(&line->letters[index], &line->letters[index + 1], sizeof(void*) * (count - index - 1));
  line->letters[count - 1] = nullptr;
  line->letter_count = static_cast<int16_t>(count - 1);
  renumber(line, index);
  // With -1 the letter is no longer held, so deleting it a second time does nothing.
  l->line_index = -1;
  object3d_touch(&line->base.base);
  return 0;
}

int text_line_get_first(object* self, void*, void* argument, void*) {
  auto* out = static_cast<letter**>(argument);
  if (!out) return 0;
  text_line* line = self_of(self);
  *out = line->letter_count ? entry(line, 0) : nullptr;
  return 0;
}

int text_line_get_last(object* self, void*, void* argument, void*) {
  auto* out = static_cast<letter**>(argument);
  if (!out) return 0;
  text_line* line = self_of(self);
  *out = line->letter_count ? entry(line, line->letter_count - 1) : nullptr;
  return 0;
}

int text_line_get_next(object* self, void*, void* argument, void*) {
  auto* io = static_cast<letter**>(argument);
  if (!io) return 0;
  text_line* line = self_of(self);
  // The letter is read before the slot is cleared, so the end of the line and a letter from
  // elsewhere both answer null.
  letter* l = *io;
  *io = nullptr;
  if (holds(line, l) && l->line_index + 1 < line->letter_count) *io = entry(line, l->line_index + 1);
  return 0;
}

int text_line_get_prev(object* self, void*, void* argument, void*) {
  auto* io = static_cast<letter**>(argument);
  if (!io) return 0;
  text_line* line = self_of(self);
  letter* l = *io;
  *io = nullptr;
  if (holds(line, l) && l->line_index > 0) *io = entry(line, l->line_index - 1);
  return 0;
}

int text_line_justify(object* self, void*, void*, void*) {
  text_line* line = self_of(self);
  object3d* block = line->base.base.parent;
  if (!block) return 0;
  // A kerned or dragged line keeps its place.
  if (static_cast<double>(line->left_offset) != 0.0) return 0;
  int justification = 0;
  float left = 0.0f, right = 0.0f;
  send_message(&block->header, kMsgBlockGetJustification, nullptr, &justification);
  send_message(&block->header, kMsgBlockGetLeftMargin, nullptr, &left);
  send_message(&block->header, kMsgBlockGetRightMargin, nullptr, &right);
  extent e = {};
  send_message(self, kMsgGetExtent, nullptr, &e);
  float dx = 0.0f;
  switch (justification) {
    case 0:
      dx = left - e.min_x;
      break;
    case 1:
      dx = right - e.max_x;
      break;
    case 2: {
      if (line->letter_count) {
        // Centring goes by the visible part, so white space at either end does not push the text
        // aside. A line of nothing but white space fails the test below and is centred by its
        // whole extent.
        int first = 0, last = line->letter_count - 1;
        while (first < line->letter_count && letter_white_space(entry(line, first))) ++first;
        while (last >= 0 && letter_white_space(entry(line, last))) --last;
        if (first < line->letter_count && last >= 0) {
          extent a = {}, b = {};
          send_message(&entry(line, first)->base.header, kMsgGetExtent, nullptr, &a);
          send_message(&entry(line, last)->base.header, kMsgGetExtent, nullptr, &b);
          e.min_x = a.min_x;
          e.min_y = a.min_y;
          e.min_z = a.min_z;
          e.max_x = b.max_x;
          e.max_y = b.max_y;
          e.max_z = b.max_z;
        }
      }
      const float margins = left + right;
      const float box = e.max_x + e.min_x;
      // With margins at 0 and 100 and text from 10 to 30, the middles are 50 and 20, so the line
      // moves by 30.
      dx = static_cast<float>(static_cast<double>(margins) / 2 - static_cast<double>(box) / 2);
      break;
    }
    default:
      break;
  }
  vector p = {};
  send_message(self, kMsgGetPosition, nullptr, &p);
  p.x += dx;
  // Sent as a message rather than written to the field, so that the letters move along with the
  // line.
  send_message(self, kMsgSetPosition, nullptr, &p);
  return 0;
}

int text_line_get_left_offset(object* self, void*, void* argument, void*) {
  if (argument) *static_cast<float*>(argument) = self_of(self)->left_offset;
  return 0;
}

int text_line_set_left_offset(object* self, void*, void* argument, void*) {
  // The argument is read as a double although the getter writes a float, so a caller cannot pass
  // the same variable to both.
  if (argument) self_of(self)->left_offset = static_cast<float>(*static_cast<const double*>(argument));
  return 0;
}

int text_line_get_min_y(object* self, void*, void* argument, void*) {
  if (argument) *static_cast<float*>(argument) = lowest_letter_origin(self_of(self));
  return 0;
}

int text_line_set_min_y(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  const float target = *static_cast<const float*>(argument);
  const float lowest = lowest_letter_origin(self_of(self));
  vector p = {};
  send_message(self, kMsgGetPosition, nullptr, &p);
  // The whole line moves by the difference: with the lowest origin at 40 and a target of 25 it
  // goes down by 15. An empty line lands exactly on the target, since its own y counts as the
  // lowest.
  p.y += target - lowest;
  send_message(self, kMsgSetPosition, nullptr, &p);
  return 0;
}

}  // namespace orvane
