#pragma once
// Row access to SGI image files, written from the published SGI image file
// format. The caller opens the file and fills the record (the formats layer
// has its own open routine); this layer reads and writes rows, keeps min and
// max up to date while writing, and on close writes the header back together
// with the run-length tables.
//
// Use:
//   1. Fill an Image (header fields, fd, flags, tables for run-length files)
//      and call ibufalloc.
//   2. getrow / putrow per row and channel.
//   3. iclose: for a written file, writes the header and the row tables; then
//      closes the descriptor. The record may be deleted afterwards.
//
// File layout (big-endian, 512-byte header):
//   OFFSET SIZE CONTENT
//   0      2    magic 474
//   2      2    storage: high byte 1 run-length / 0 verbatim; low byte bytes per sample
//   4      2    dimension 1, 2 or 3
//   6      2    xsize
//   8      2    ysize
//   10     2    zsize
//   12     4    min sample
//   16     4    max sample
//   20     4    unused
//   24     80   image name, NUL-terminated
//   104    4    colour map kind
//   108    404  unused
//   512         verbatim: rows, row y of channel z at 512 + (y + z*ysize)*xsize*bpc
//               run-length: start table, then size table (ysize*zsize int32
//               each, index y + z*ysize), then the rows in any order
// A run-length row is a list of packets, each starting with a count (one
// sample wide): bit 7 set copies (count & 0x7f) samples that follow, bit 7
// clear repeats the one following sample count times, 0 ends the row.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sgi_image {

inline constexpr uint16_t kMagic = 474;
inline constexpr int kHeaderSize = 512;
inline constexpr int kRecordSize = 152;  // header bytes written at open
inline constexpr uint16_t kRle = 0x0100;
inline constexpr uint16_t kVerbatim = 0x0000;

inline constexpr int16_t kRead = 1;   // access flags
inline constexpr int16_t kWrite = 2;

inline bool is_rle(uint16_t type) { return (type & 0xff00) == kRle; }
inline int bytes_per_sample(uint16_t type) { return type & 0x00ff; }

struct Image {
  // Header fields, as in the file.
  uint16_t imagic = 0;
  uint16_t type = 0;
  uint16_t dim = 0;
  uint16_t xsize = 0;
  uint16_t ysize = 0;
  uint16_t zsize = 0;
  uint32_t min = 0;
  uint32_t max = 0;
  uint32_t wastebytes = 0;
  char name[80] = {};
  uint32_t colormap = 0;
  // In-memory part.
  int32_t file = -1;
  int16_t flags = 0;     // kRead or kWrite
  int16_t dorev = 0;     // the file's byte order is reversed
  int16_t x = 0, y = 0, z = 0, cnt = 0;
  std::vector<uint32_t> tmpbuf;  // work buffer, xsize + xsize/64 words
  uint32_t offset = kHeaderSize;
  uint32_t rleend = kHeaderSize;
  std::vector<uint32_t> rowstart;
  std::vector<int32_t> rowsize;
  bool write_failed = false;  // a row or table write came up short
  // Run-length rows coded but not yet written, which belong at pending_at
  // (they end at rleend): a write of its own for each row costs more than
  // coding it, so they go out in large writes.
  std::vector<uint8_t> pending;
  uint32_t pending_at = kHeaderSize;
  std::vector<uint16_t> masked;  // the row being coded
  std::vector<uint8_t> coded;    // and its coded bytes
};

// Header (the first 108 bytes) to and from big-endian bytes.
void header_to_bytes(const Image& image, uint8_t out[108]);
void header_from_bytes(const uint8_t in[108], Image& image);

// Allocates the work buffer; false when it cannot.
bool ibufalloc(Image& image);
// Sets the name field (at most 79 characters kept).
void isetname(Image& image, const char* name);
// Reads row y of channel z into xsize samples; the number of samples, or -1
// when the row cannot be read or decoded (the buffer is then zero-filled).
int getrow(Image& image, uint16_t* buffer, unsigned y, unsigned z);
// Writes row y of channel z from xsize samples; xsize, or -1 on failure.
// Run-length rows are written in batches: a write that fails may show only
// at a later putrow, or at iclose.
int putrow(Image& image, const uint16_t* buffer, unsigned y, unsigned z);
// Finishes a written file and closes the descriptor: 0 on success, -1 when
// anything written since open came up short.
int iclose(Image& image);

// Byte swapping of 32-bit values in a buffer and of a whole header.
void cvtlongs(uint32_t* buffer, long bytes);
void cvtimage(Image& image);

// Run-length coding of one row of 8- or 16-bit samples (exposed for tests).
// Encoding returns the number of bytes written to out, which must hold
// rle_max_bytes(n, bpc). Decoding returns the samples produced, or -1 when
// the data is malformed (overruns the row or the input, or lacks the end).
size_t rle_max_bytes(size_t n, int bpc);
size_t rle_encode(const uint16_t* in, size_t n, int bpc, bool reversed, uint8_t* out);
// With reversed set, 16-bit counts and samples are least significant byte first.
long rle_decode(const uint8_t* in, size_t in_bytes, int bpc, bool reversed, uint16_t* out, size_t n);

}  // namespace sgi_image
