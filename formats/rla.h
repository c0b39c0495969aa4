#pragma once
// RLA/RLB run-length image files (types 3 and 4): a 740-byte header, a table
// of line offsets and four run-length channel records a line (red, green,
// blue, matte), and the content probe that recognises them.
#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/rows.h"

namespace orvane {

struct ImageObject;

struct RLB_Header {
  int16_t window[4];         // left, right, bottom, top
  int16_t active_window[4];  // left, right, bottom, top
  int16_t frame;
  int16_t storage_type;
  int16_t num_chan;
  int16_t num_matte;
  int16_t num_aux;
  int16_t revision;
  char gamma[16];
  char red_pri[24];
  char green_pri[24];
  char blue_pri[24];
  char white_pt[24];
  int32_t job_num;
  char name[128];
  char desc[128];
  char program[64];
  char machine[32];
  char user[32];
  char date[20];
  char aspect[24];
  char aspect_ratio[8];
  char chan[32];
  int16_t field;
  char time[12];
  char filter[32];
  int16_t chan_bits;
  int16_t matte_type;
  int16_t matte_bits;
  int16_t aux_type;
  int16_t aux_bits;
  char aux[32];
  char space[36];
  int32_t next;
};

inline constexpr int kRlbHeaderSize = 740;

// 1 when the header looks like an RLA/RLB file, else 0 (also when it cannot be opened).
int queryIsRLBImage(const char* path);
int is_RLB(const char* path);
ImageObject* readRLBImage(const char* path, int load);
// 255 on success, 0 on failure.
int writeRLBImage(ImageObject* image, const char* path, ImageObject* unused = nullptr);

// Big-endian integers, read a byte at a time; the end of the file is not reported.
void readShort(std::FILE* stream, int16_t* value);
void readInt(std::FILE* stream, int32_t* value);
void readLong(std::FILE* stream, int32_t* value);
void writeShort(std::FILE* stream, int value);
void writeInt(std::FILE* stream, int32_t value);
void writeLong(std::FILE* stream, int32_t value);
void RLB_ReadBounds(std::FILE* stream, int16_t bounds[4]);
void RLB_WriteBounds(std::FILE* stream, const int16_t bounds[4]);
void RLB_ReadHeader(std::FILE* stream, RLB_Header* header);
void RLB_WriteHeader(std::FILE* stream, const RLB_Header* header);

// Codes one channel line of width bytes into output (at least 2 x width
// bytes): the byte count. Runs and literals are 1 to 127 bytes.
int RLB_EncodeChannel(const uint8_t* plane, uint8_t* output, int width);
// Decodes count bytes into a plane of width bytes: false when the runs pass
// the end of the plane or a literal passes the end of the input.
bool RLB_DecodeChannel(const uint8_t* input, uint8_t* plane, int count, int width);

// Probe module: the unsigned byte at offset (from origin), -1 at or past the
// last byte; 1 when the bytes at offset equal text; 1 for an empty file.
struct FileProbe {
  std::FILE* stream = nullptr;
  long size = 0;
  std::string directory, name;
};
int probe_byte(FileProbe& probe, long offset, int origin);
int probe_compare(FileProbe& probe, long offset, int origin, const char* text);
int probe_empty(FileProbe& probe);
int rlb_probe_header(FileProbe& probe);
// Big-endian values at an offset, -1 (-1.0) at or past the file size minus
// the value's size; a double comes back as a float.
int probe_short(FileProbe& probe, long offset, int origin);
int probe_int(FileProbe& probe, long offset, int origin);
float probe_float(FileProbe& probe, long offset, int origin);
float probe_double(FileProbe& probe, long offset, int origin);
// A new copy (free with std::free) of length bytes at the offset, or with
// length 0 of the printable characters there (at most 1024); null when there
// are none or the read is short.
char* probe_string(FileProbe& probe, long offset, int origin, int length);
// The stricter test of the whole header (revision 0, no auxiliary channels...).
int rlb_probe_full_header(FileProbe& probe);

// Pixel level. Reads the header and checks the windows and the frame: 1, or
// 0 after a message.
int rlb_read_header(std::FILE* file, const char* path, RLB_Header& header);
// Reads the lines into the sink (window-wide rows): 1, or 0 after a message.
int rlb_read_rows(std::FILE* file, const char* path, const RLB_Header& header, RowSink& sink);
// Writes the source's rows with those bounds: 255, or 0 after a message.
int rlb_write(const char* path, const ImageBounds& bounds, RowSource& source);

}  // namespace orvane
