#pragma once
// Outline fonts: the in-memory font, its characters and character names, and
// the ".kfnt" outline font file (big-endian) with its writer, plus the writer
// of the flattened ".qfnt" image.

#include <cstdint>
#include <cstdio>

#include "core/vector.h"

namespace orvane {

struct qel_font;

// A point of an outline in font units.
struct font_point {
  int16_t x, y;
};

// Path operations of `character::ops`.
enum : int16_t {
  op_move_to = -1,
  op_line_to = -2,
  op_curve_to = -3,
  op_close_path = -4,
  op_close_path_and_character = -5,
  op_close_character = -6,
};

// Loop array entries.
enum : int16_t {
  loop_begin = -1,
  loop_end = -3,
  loops_done = -4,
};

// A character's render triangles (index triples into `vertices`).
struct character_triangles {
  float tolerance;
  int32_t triangle_count;
  int16_t* indices;   // owned, 3 x triangle_count
  vector* vertices;   // the character's vertex array, borrowed
};

// Draws a tmesh command list; colours are three floats per vertex or null.
using tmesh_draw_function = void (*)(const int16_t* list, int length, const vector* vertices,
                                     const float* colours);

struct character {
  qel_font* font;         // not owned; null for a stand-alone character
  vector* vertices;       // owned; flattened outline, z = 0
  int16_t vertex_count;
  int16_t* loops;         // owned loop array: -1, n, -3 per loop, then -4
  int16_t loop_length;
  font_point* points;     // owned
  int16_t point_count;
  int16_t* ops;           // owned path operations
  int16_t op_count;
  int16_t* tmesh;         // owned tmesh command list
  int16_t tmesh_length;
  orvane::extent extent;
  vector advance;
  float metrics[3];       // carried from the file, not interpreted here
  character_triangles* triangles;  // owned, or null
  tmesh_draw_function draw_fn;
  int16_t self_intersecting;
};

// 256 names of 64 bytes; entry i names code first_code + i.
struct char_name_table {
  char entries[256][64];
};

struct qel_font {
  char name[256];
  int16_t reserved1;
  int16_t reserved2;
  uint32_t reserved3;
  orvane::extent extent;
  int16_t first_code;
  int16_t last_code;
  int16_t char_count;
  character* chars;       // owned, char_count records
  uint32_t reserved4;
  uint32_t spare;
  char_name_table* names; // owned, or null
  int16_t reserved5;
  int16_t reserved6;
};

// The outline font file's layout in memory, as `write_vorn_font` takes it.
// Array pointers double as the file's presence words.
struct vorn_font_character {
  uint32_t unused0;
  vector* vertices;   // written as three floats a vertex, as the reader reads them
  int16_t vertex_count;
  int16_t* loops;
  int16_t loop_length;
  font_point* points;
  int16_t point_count;
  int16_t* ops;
  int16_t op_count;
  uint32_t unused36;
  int16_t tmesh_length;
  double extent[6];
  double advance[3];
  double metrics[3];
};

struct vorn_font {
  char name[256];     // the file written is "<name>.kfnt"
  int16_t reserved1;
  int16_t reserved2;
  uint32_t reserved3;
  double extent[6];
  int16_t first_code;
  int16_t last_code;
  int16_t char_count;
  vorn_font_character* chars;
  uint32_t reserved4;
  uint32_t reserved328;
  char_name_table* names;  // written when non-null
  int16_t reserved5;
  int16_t reserved6;
};

constexpr int vorn_header_size = 344;
constexpr int vorn_character_size = 152;
constexpr int qel_font_record_size = 316;
constexpr int qel_character_record_size = 104;

// Reads "<path>.kfnt" into `font` (or a new font when null). Null when the file
// cannot be opened or is truncated or inconsistent; a caller's record is then
// left zero-filled.
qel_font* read_vorn_font(const char* path, qel_font* font);
// Writes "<record.name>.kfnt". 0 on success, -1 when the file cannot be
// written or the record is inconsistent.
int write_vorn_font(const vorn_font* record);
// Writes "<font.name>.qfnt". 0 on success, -1 on failure.
int write_qel_font(const qel_font* font);

// Reads 256 entries of 64 bytes; *out becomes the table (each entry
// NUL-terminated, missing entries empty) or null when no whole entry could be read.
void read_char_name_table(std::FILE* file, char_name_table** out);
// Returns the number of entries written.
int write_char_name_table(std::FILE* file, const char_name_table* table);

// Gives the character the 500-unit placeholder square; returns its points.
font_point* add_square_char(character* c);
void print_qel_font(const qel_font* font);
// A deep copy: the copy owns everything it holds, so copy and source may both
// be destroyed.
qel_font* copy_qel_font(const qel_font* font);
void destroy_qel_font(qel_font* font);

// True when every operation finds the points it uses (no line or curve before
// the first move, no more points used than there are).
bool character_ops_valid(const character* c);

// Frees everything a character owns and clears its fields (not the record).
void free_character_arrays(character* c);

}  // namespace orvane
