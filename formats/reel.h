#pragma once
// The reel movie file: a quick-playback preview of a render, one IR1-coded
// frame a chunk, behind a table of chunk offsets that is rewritten when the
// render ends; and the IR1 cell coder itself.
//
// File layout, all values big-endian:
//   OFFSET   SIZE  CONTENT
//   0        4     magic 0x1A2B3C4D
//   4        4     compression: 0 (IR1)
//   8        4     frame count N (last - first + 1)
//   12       4     frame width, a multiple of 4
//   16       4     frame height, a multiple of 4
//   20       4     frames per second of the chunk timecodes (30)
//   24       4     IR1 threshold (200)
//   28       4N    chunk offsets; entry n is frame first + n, 0 when not recorded
//   28 + 4N        chunks in recording order:
//     0  2  reserved 0      2  2  hours     4  2  minutes
//     6  2  seconds         8  2  frames
//     10 4  byte length of the previous chunk's data (0 for the first)
//     14 4  byte length L of this chunk's data
//     18 L  the frame coded by IR1_compress
//
// IR1 coded frame, 16-bit big-endian words: width and height cut down to
// whole 4 x 4 cells, then the cells, cell rows from the top of the picture
// down, left to right. A cell is its 16-bit mask (bit i: pixel i, row i / 4
// from the cell's top, column i % 4) and either two RGB555 colours (high,
// low) or, when bit 15 of the first colour is set, a high and low colour for
// each quadrant (top left, top right, bottom left, bottom right).
//
// Recording: fill a VFstream's header fields and a zeroed offset table,
// VFopenWrite, then VFwritechunk per frame (advance_reel_timecode between),
// and at the end write_reel_header and VFclose.
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace orvane {

inline constexpr uint32_t kReelMagic = 0x1A2B3C4D;

struct VFstream {
  std::FILE* file;
  int32_t magic;
  int32_t compression;
  int32_t frame_count;
  int32_t width;
  int32_t height;
  int32_t frames_per_second;
  int32_t threshold;
  uint32_t* offsets;  // frame_count entries; owned
};

struct ReelChunk {
  uint16_t reserved;
  uint16_t hours;
  uint16_t minutes;
  uint16_t seconds;
  uint16_t frames;
  uint32_t previous_length;
  uint32_t length;
  uint8_t* data;  // owned; free with free()
};

// A record with the given size and a zeroed table of frame_count entries,
// not yet open; null when memory runs out or a value is out of range.
VFstream* VFnewstream(int frame_count, int width, int height);
// 0 on success, -1 on failure; a null path writes to a temporary file.
int VFopenWrite(VFstream* stream, const char* path);
// Closes the file and frees the table and the record; null is ignored.
void VFclose(VFstream* stream);
int write_reel_header(VFstream* stream);
void advance_reel_timecode(VFstream* stream, ReelChunk* chunk, int n);
// Records the chunk as frame `index` of the table and appends it; -1 (and
// the reel ends) when the file cannot take it, past the 32-bit offsets too.
int VFwritechunk(VFstream* stream, const ReelChunk* chunk, int index);
VFstream* VFopen(const char* path, const char* mode);
// 0 when a chunk was read, -1 on a read error or a length the stream's
// frames cannot have.
int VFreadchunk(VFstream* stream, ReelChunk* chunk);
// Expands into width x height pixels of the stream; 0 when the data is not
// a frame of that size.
int VFdecompress(VFstream* stream, ReelChunk* chunk, uint8_t* pixels);

// ---- IR1 ----
// Pixels are 4 bytes A, B, G, R, row 0 at the bottom.
// out must hold 4 + 18 x (width / 4) x (height / 4) bytes; the bytes written.
int IR1_compress(const uint8_t* pixels, int width, int height, uint8_t* out, int threshold);
// 32768 pixels, entry c the colour word c with alpha 0; free with free().
uint8_t* IR1_init_tables();
// Expands data of data_length bytes into a buffer of width x height pixels;
// 0 (nothing written past the buffer) when the data holds a frame of another
// size or ends inside a cell.
int IR1_decompress(const uint8_t* table, const uint8_t* data, size_t data_length, uint8_t* pixels,
                   int width, int height);

}  // namespace orvane
