#pragma once
// The lossless line codec of native image files. A line of n pixels of `step`
// bytes (1..4) is coded plane by plane (all bytes of component 0, then of
// component 1 ...), each plane as runs:
//   0x00..0x3F  literal: h + 1 samples follow
//   0x40..0x7F  repeat: (h & 0x3F) + 1 samples of the one byte that follows
//   0x80..0xFF  delta: (h & 0x7F) + 1 samples: the first, then two steps per
//               byte (high nibble first), each step + 7 in 0..15 (-7..+8)
// A coded line has no length: the decoder stops when every plane is full. It
// never exceeds 2 x n x step bytes. Both sides work byte by byte on the stdio
// stream, with no buffer and no allocation.
#include <cstdint>
#include <cstdio>

namespace orvane {

// Writes the coded line at the file position. 1 when written; 0 (after a
// message) when the stream is at end of file or a write fails.
int compressBuffer(std::FILE* file, const uint8_t* line, int n, int step);

// Decodes one line from the file position into line (n x step bytes) and
// leaves the position after the last byte used. 1 when every plane was
// filled; 0 (after a message) on a short file or a run longer than the plane.
// With quiet_end a failure (a short file, a run past the plane) gives no
// message, for readers that name the file and line themselves.
int uncompressBuffer(std::FILE* file, uint8_t* line, int n, int step, bool quiet_end = false);

}  // namespace orvane
