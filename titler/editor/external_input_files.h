#pragma once
// The byte layouts of external character input: the signal files that the
// child and the titler exchange, and the external-character section of the
// title file. Every integer is big-endian two's complement; nothing pads.
//
// Child to titler ("vey.signal.<titler pid>"):
//   OFFSET  SIZE   CONTENT
//   0       4      code: 0 new characters, 1 font change, 3 replacements,
//                  4 child pid; other codes carry nothing
//   4       ...    body of codes 0 and 3: a character block
//                  body of code 1: font name, 256 bytes, NUL-terminated
//                  body of code 4: the child's pid, int32
// Character block:
//   0       256    font name, NUL-terminated
//   256     4      n, the number of characters
//   260     4 n    child ids, int32
//   ...            n character bodies
// Character body:
//   0       2      p, int16 points
//   2       4 p    x, y int16 pairs in font units
//   ...     2      q, int16 path operations
//   ...     2 q    operations, int16
//   ...     2+2    advance x, advance y, int16
// Titler to child ("kesmar.signal.<titler pid>"):
//   0 4 code 2 | 4 256 the code-1 font name field as received | 260 4 n |
//   264 4 n child ids
// Title-file section:
//   0 4 N entries (the section ends when 0) | 4 4 F font names (ends when
//   0) | 8 256 F names | 4 N child ids | 4 N font indices | N bodies
//
// Counts are taken only when the rest of the file can hold them; every
// reader reads a whole unit into these records before anyone uses it, so a
// refused file changes nothing.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/font.h"

namespace orvane {

inline constexpr int kExternalNameSize = 256;

enum external_signal_code : int32_t {
  kExternalNewCharacters = 0,
  kExternalFontChange = 1,
  kExternalAnswer = 2,
  kExternalReplaceCharacters = 3,
  kExternalChildPid = 4,
};

struct external_character_body {
  std::vector<font_point> points;
  std::vector<int16_t> ops;
  int16_t advance_x = 0, advance_y = 0;
};

struct external_character_block {
  char font_name[kExternalNameSize] = {};  // always terminated
  std::vector<int32_t> ids;
  std::vector<external_character_body> bodies;
};

struct external_section {
  std::vector<std::string> fonts;
  std::vector<int32_t> ids;
  std::vector<int32_t> font_indices;  // each below fonts.size()
  std::vector<external_character_body> bodies;
};

// Reads of one unit. 0 when it was read; -1 when it was refused (a short
// file, a negative count, a count the rest cannot hold, operations that
// use points the body lacks), with the reason in *why.
int read_external_int32(std::FILE* f, int32_t* out);
// The raw 256-byte name field; *name gets it with a terminator forced in.
int read_external_name(std::FILE* f, char raw[kExternalNameSize], char name[kExternalNameSize]);
int read_external_body(std::FILE* f, external_character_body* out, std::string* why);
// The block after its font name and count, which the caller read.
int read_external_block_rest(std::FILE* f, int32_t n, external_character_block* out, std::string* why);
int read_external_block(std::FILE* f, external_character_block* out, std::string* why);
int read_external_section(std::FILE* f, external_section* out, std::string* why);

// Writes; 0 when every byte went out.
int write_external_int32(std::FILE* f, int32_t v);
// The name in a 256-byte field, zero-padded.
int write_external_name(std::FILE* f, const char* name);
int write_external_answer(std::FILE* f, const char raw_name[kExternalNameSize], const std::vector<int32_t>& ids);
// The body of a character record: no point array writes p = 0, no
// operation array q = 0; advances truncated toward zero.
int write_external_body(std::FILE* f, const character& c);

// Fills the record's point and operation arrays from the body (any old
// ones freed) and its advance; the outline is not flattened here.
void external_body_to_character(const external_character_body& b, character* c);

}  // namespace orvane
