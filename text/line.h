#pragma once
// Text lines: the letters of one line of a text block in reading order. A
// line is a container that never uses the container's child list: its
// letters sit in a growable array and each letter keeps its index there, so
// first, last, next and previous are direct look-ups. The line moves,
// measures and justifies its letters between its block's margins.
#include <cstdint>

#include "scene/container.h"

namespace orvane {

struct letter;
struct text_attribute;

enum text_line_message : int {
  kMsgLineJustify = 71,        // lays the line out between the block's margins
  kMsgLineGetLeftOffset = 72,  // out float
  kMsgLineSetLeftOffset = 73,  // in double
  kMsgLineGetMinY = 74,        // out float
  kMsgLineSetMinY = 75,        // in float
};

// Indices are 16-bit: a line holds at most this many letters.
inline constexpr int kMaxLineLetters = 32767;

// The letters of a line naming one attribute (null: none, so the line's):
// the lowest and highest y of their origins.
struct text_line_run {
  const void* attribute;
  float low, high;
};
inline constexpr int kKeptRuns = 4;

// What a line keeps of its letters' heights between changes: good while
// the line's revision (object3d) is the one noted, that is until one of its
// letters or the line itself changes.
struct text_line_heights {
  uint64_t revision;  // 0: nothing kept
  // The letters' extents (kMsgGetExtent): lowest and highest y; judged is
  // false when one cannot be read (another class, not finite).
  bool judged;
  float extent_low, extent_high;
  // For the font boxes' reach. runs -1: the letters cannot be told by runs.
  int8_t runs;
  text_line_run run[kKeptRuns];
};

struct text_line {
  container base;  // the child list stays empty
  float left_offset;  // from the justified place; 0 at creation
  int16_t letter_count;
  void** letters;  // dynamic array of letter*, null until the first insert
  text_line_heights heights;
};

extern object_class* Text_Line_Class;
extern set* Text_Line_Set;

object_class* create_text_line_class();
void init_text_line_class(object_class* cls);
// A null set means Text_Line_Set. A start position is sent as kMsgSetPosition.
text_line* create_text_line(set* s, void* ignored, object3d* parent, const vector* start,
                            text_attribute* attribute);
void text_line_nominal_extent(text_line* line, void* sender, extent* out);
// Lets go of the letters from index keep on at once (they keep their
// positions and belong to no line); a re-flow moves the tails of long lines
// without shifting the array letter by letter.
void text_line_cut(text_line* line, int keep);

// The lowest and highest y of the line's letters' extents, as a walk over
// them asking each would find; false when some letter's cannot be judged
// (another class, not finite) or the line has none.
bool text_line_extent_heights(text_line* line, float* low, float* high);
// The line's letters' origins, lowest and highest y, per attribute the
// letters name (null: they name none and take the line's). At most `room`
// runs; answers how many, or -1 when the line's letters cannot be told
// this way (another class, a letter the line does not own, an origin that
// is not finite, more attributes than room).
int text_line_origin_runs(text_line* line, text_line_run* out, int room);
// Whether lines keep those answers between changes (on at start). Off,
// each is measured afresh, as before they were kept.
void text_line_set_keeping_heights(bool on);
bool text_line_keeping_heights();
// Builds with assertions measure afresh beside every kept answer and
// count here each time the two differ (the fresh answer is the one used):
// a change that reached a letter around its messages.
long text_line_stale_heights();
void text_line_note_stale_heights(const char* what);

// Handlers. 61: sender the letter to insert after (or null), argument the
// new letter; refused (answer 0) once the line is full or for a letter it
// already holds. 62: argument the letter; a letter that is not at its index
// in this line is left alone.
// 63-66: the address of a letter pointer; 65 and 66 answer null for a letter
// that is not in this line.
int text_line_destroy(object* self, void* sender, void* argument, void* extra);
int text_line_draw(object* self, void* sender, void* argument, void* extra);
int text_line_hilite(object* self, void* sender, void* argument, void* extra);
int text_line_erase(object* self, void* sender, void* argument, void* extra);
int text_line_set_position(object* self, void* sender, void* argument, void* extra);
int text_line_get_extent(object* self, void* sender, void* argument, void* extra);
int text_line_insert(object* self, void* sender, void* argument, void* extra);
int text_line_delete(object* self, void* sender, void* argument, void* extra);
int text_line_get_first(object* self, void* sender, void* argument, void* extra);
int text_line_get_last(object* self, void* sender, void* argument, void* extra);
int text_line_get_next(object* self, void* sender, void* argument, void* extra);
int text_line_get_prev(object* self, void* sender, void* argument, void* extra);
int text_line_justify(object* self, void* sender, void* argument, void* extra);
int text_line_get_left_offset(object* self, void* sender, void* argument, void* extra);
int text_line_set_left_offset(object* self, void* sender, void* argument, void* extra);
int text_line_get_min_y(object* self, void* sender, void* argument, void* extra);
int text_line_set_min_y(object* self, void* sender, void* argument, void* extra);

}  // namespace orvane
