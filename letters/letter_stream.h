#pragma once
// The letter geometry text stream: what the export writes into the pipe to a
// converter, one letter at a time. Per letter: a name record with the loop
// description, then its world-space vertices, outline loops, face triangles
// and outline paths as cubic segments, between "B" and "E".
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/vector.h"

namespace orvane {

struct letter;

// Writes nothing for white space, letters without a font or outline, codes
// outside the font, or when no record kind is chosen; the base then stays.
// Otherwise the base grows by the letter's vertex count, whichever records
// were written. Flattens the font's character at the tolerance first when
// that is finer than what it holds.
void letter_print(std::FILE* stream, letter* l, int16_t polys, int16_t faces, int16_t splines,
                  double tolerance, int* vertex_base);

// " out k: " per outer loop (even nesting depth), each followed by " j " for
// the loops directly inside it. Loop runs that reach past the vertex array
// end the description there.
void letter_analyze_loops(const vector* vertices, int vertex_count, const int16_t* loops, int loop_length,
                          std::string* text);

}  // namespace orvane
