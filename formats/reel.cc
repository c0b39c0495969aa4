// Reel movie files (layout in formats/reel.h).

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "formats/reel.h"
#include "image/bounds.h"
#include "image/byte_order.h"

namespace orvane {

namespace {

// Seven 32-bit fields; the frame offset table follows directly.
constexpr int kHeaderBytes = 28;
// Five 16-bit values and two 32-bit lengths: 5 * 2 + 2 * 4 = 18.
constexpr int kChunkHead = 18;

// One colour table for the process, made again by each VFopen.
uint8_t* reel_table = nullptr;

bool put32(std::FILE* f, uint32_t v) {
  uint8_t b[4];
  putBig32(b, v);
  return std::fwrite(b, 1, 4, f) == 4;
}

bool read32(std::FILE* f, uint32_t* v) {
  uint8_t b[4];
  if (std::fread(b, 1, 4, f) != 4) return false;
  *v = getBig32(b);
  return true;
}

size_t cells(const VFstream* s) { return static_cast<size_t>(s->width / 4) * static_cast<size_t>(s->height / 4); }

// Gives -1 when the size cannot be told; callers test for a negative value.
long file_size(std::FILE* f) {
  struct stat st;
  if (fstat(fileno(f), &st) != 0) return -1;
  return static_cast<long>(st.st_size);
}

// VFopen picks the fields by their position, so the order here and the indexes there must change
// together.
bool write_header_fields(VFstream* s) {
  const uint32_t fields[7] = {kReelMagic,
                              static_cast<uint32_t>(s->compression),
                              static_cast<uint32_t>(s->frame_count),
                              static_cast<uint32_t>(s->width),
                              static_cast<uint32_t>(s->height),
                              static_cast<uint32_t>(s->frames_per_second),
                              static_cast<uint32_t>(s->threshold)};
  for (uint32_t v : fields)
    if (!put32(s->file, v)) return false;
  return true;
}

bool write_table(VFstream* s) {
  for (int i = 0; i < s->frame_count; ++i)
    if (!put32(s->file, s->offsets[i])) return false;
  return true;
}

}  // namespace

// Sides must be multiples of 4 because the coder works in 4x4 cells. The stream starts without a
// file, its offsets at 0, and is released with VFclose.
VFstream* VFnewstream(int frame_count, int width, int height) {
  if (frame_count < 1 || width < 4 || height < 4 || width % 4 || height % 4 || width > 32767 || height > 32767)
    return nullptr;
  auto* s = static_cast<VFstream*>(std::calloc(1, sizeof(VFstream)));
  if (!s) return nullptr;
  s->offsets = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(frame_count), sizeof(uint32_t)));
  if (!s->offsets) {
    std::free(s);
    return nullptr;
  }
  s->magic = static_cast<int32_t>(kReelMagic);
  s->frame_count = frame_count;
  s->width = width;
  s->height = height;
  // Defaults for a new reel; VFopen replaces both with the header's values.
  s->frames_per_second = 30;
  s->threshold = 200;
  return s;
}

// Writes the header and the still empty offset table at once, which reserves their place before
// the chunks. An existing file is truncated, and a null path gives a temporary file that is gone
// once closed. On failure the stream itself stays with the caller.
int VFopenWrite(VFstream* s, const char* path) {
  if (!s) return -1;
  s->file = path ? std::fopen(path, "w+") : std::tmpfile();
  if (!s->file) {
    std::fprintf(stderr, "VFopenWrite:  Unable to open file \"%s\"\n", path ? path : "");
    return -1;
  }
  const char* failure = nullptr;
  if (!write_header_fields(s))
    failure = "header";
  else if (s->offsets && !write_table(s))
    failure = "table";
  if (!failure) return 0;
  if (std::strcmp(failure, "header") == 0)
    std::fprintf(stderr, "VFopenWrite:  Unable to write header in \"%s\"\n", path ? path : "");
  else
    std::fputs("VFopenWrite:  Unable to write frame offset table\n", stderr);
  std::fclose(s->file);
  // Cleared so that a later VFclose does not close the file a second time.
  s->file = nullptr;
  return -1;
}

// Frees the stream but writes nothing of its own: offsets recorded since the last
// write_reel_header are lost unless that is called first.
void VFclose(VFstream* s) {
  if (!s) return;
  if (s->file) std::fclose(s->file);
  std::free(s->offsets);
  std::free(s);
}

// Rewrites header and table in place, which brings the offsets gathered by VFwritechunk into the
// file. The table's size must not have changed since VFopenWrite, or it would run into the first
// chunk.
int write_reel_header(VFstream* s) {
  if (!s || !s->file) return -1;
  if (std::fseek(s->file, 0, SEEK_SET) != 0) return -1;
  if (!write_header_fields(s) || (s->offsets && !write_table(s))) return -1;
  return std::fflush(s->file) == 0 ? 0 : -1;
}

// Carries upward only: at 30 frames a second, 59 seconds and 29 frames plus 1 become the next
// minute, 0 seconds, 0 frames. Hours do not wrap at 24. A rate of 0 or less is turned away because
// the first loop would never end.
void advance_reel_timecode(VFstream* s, ReelChunk* c, int n) {
  if (!s || !c || s->frames_per_second <= 0) return;
  int frames = c->frames + n, seconds = c->seconds, minutes = c->minutes, hours = c->hours;
  while (frames >= s->frames_per_second) {
    frames -= s->frames_per_second;
    ++seconds;
  }
  while (seconds >= 60) {
    seconds -= 60;
    ++minutes;
  }
  while (minutes >= 60) {
    minutes -= 60;
    ++hours;
  }
  c->frames = static_cast<uint16_t>(frames);
  c->seconds = static_cast<uint16_t>(seconds);
  c->minutes = static_cast<uint16_t>(minutes);
  c->hours = static_cast<uint16_t>(hours);
}

// Adds the chunk at the end of the file, whatever its index, so the table and not the file order
// says where a frame is. Writing an index again leaves the earlier chunk in place, no longer
// referred to.
int VFwritechunk(VFstream* s, const ReelChunk* c, int index) {
  if (!s || !s->file || !c || index < 0 || index >= s->frame_count) return -1;
  if (std::fseek(s->file, 0, SEEK_END) != 0) return -1;
  const long at = std::ftell(s->file);
  // Offsets are 32-bit: a chunk that would start or end past them ends the
  // reel instead of storing a wrapped offset.
  if (at < 0 || static_cast<unsigned long long>(at) + kChunkHead + c->length > 0xFFFFFFFFull) {
    std::fputs("VFwritechunk: the reel is full; no more frames are recorded.\n", stderr);
    return -1;
  }
  uint8_t head[kChunkHead];
  putBig16(head, c->reserved);
  putBig16(head + 2, c->hours);
  putBig16(head + 4, c->minutes);
  putBig16(head + 6, c->seconds);
  putBig16(head + 8, c->frames);
  putBig32(head + 10, c->previous_length);
  putBig32(head + 14, c->length);
  if (std::fwrite(head, 1, kChunkHead, s->file) != kChunkHead) return -1;
  if (c->length && std::fwrite(c->data, 1, c->length, s->file) != c->length) return -1;
  // Set only after head and data are written, so a failed write leaves the old offset. It is in
  // memory alone until write_reel_header.
  s->offsets[index] = static_cast<uint32_t>(at);
  return 0;
}

// Returns a stream the caller closes with VFclose, its file placed just after the offset table, or
// null with the file closed.
VFstream* VFopen(const char* path, const char* mode) {
  std::FILE* f = path ? std::fopen(path, mode ? mode : "rb") : nullptr;
  if (!f) {
    std::fprintf(stderr, "VFopen:  Unable to open file \"%s\"\n", path ? path : "");
    return nullptr;
  }
  uint32_t h[7];
  bool ok = true;
  // After the first failed read the rest are skipped.
  for (uint32_t& v : h) ok = ok && read32(f, &v);
  if (!ok) {
    std::fprintf(stderr, "VFopen:  Unable to read header in \"%s\"\n", path);
    std::fclose(f);
    return nullptr;
  }
  if (h[0] != kReelMagic) {
    std::fputs("VFopen: bad magic number in file.\n", stderr);
    std::fclose(f);
    return nullptr;
  }
  if (h[1] != 0) {
    std::fputs("VFopen:  Unsupported compression algorithm.\n", stderr);
    std::fclose(f);
    return nullptr;
  }
  // Sizes and counts the file cannot back are refused with the header.
  const long size = file_size(f);
  // As signed numbers, values from 2^31 up turn negative and fail the tests below.
  const auto count = static_cast<int32_t>(h[2]), width = static_cast<int32_t>(h[3]), height = static_cast<int32_t>(h[4]);
  // The least a file can be is header, table, one chunk head, the coder's 4 size bytes and 6 bytes
  // a cell. For one 640x480 frame with 19200 cells that is 28 + 4 + 18 + 4 + 115200 = 115254
  // bytes.
  if (count < 1 || width < 4 || height < 4 || width > 32767 || height > 32767 || width % 4 || height % 4 ||
      size < 0 || static_cast<long long>(count) * 4 > size - kHeaderBytes ||
      !frameBacked(uint64_t(width) * uint64_t(height),
                   uint64_t(kHeaderBytes) + 4 * uint64_t(count) + kChunkHead + 4 +
                       6 * (uint64_t(width / 4) * uint64_t(height / 4)),
                   uint64_t(size))) {
    // A frame codes to at least six bytes a cell: one the file cannot hold
    // even once is never in it.
    std::fprintf(stderr, "VFopen:  Unable to read header in \"%s\"\n", path);
    std::fclose(f);
    return nullptr;
  }
  VFstream* s = VFnewstream(count, width, height);
  if (!s) {
    std::fclose(f);
    return nullptr;
  }
  s->file = f;
  s->compression = 0;
  s->frames_per_second = static_cast<int32_t>(h[5]);
  s->threshold = static_cast<int32_t>(h[6]);
  for (int i = 0; i < count; ++i)
    if (!read32(f, &s->offsets[i])) {
      std::fputs("VFopen:  Unable to read frame offset table\n", stderr);
      // The stream owns the file by now, so this releases both.
      VFclose(s);
      return nullptr;
    }
  // The new table has the same contents, so streams already open can go on decoding with it. If it
  // cannot be made, VFdecompress returns 0.
  std::free(reel_table);
  reel_table = IR1_init_tables();
  return s;
}

// Reads the chunk at the file's current position; for a particular frame the caller seeks to its
// offset first. The data pointer must be null or come from malloc, as it is freed here.
int VFreadchunk(VFstream* s, ReelChunk* c) {
  if (!s || !s->file || !c) return -1;
  uint8_t head[10];
  if (std::fread(head, 1, 10, s->file) != 10) {
    std::fputs("VFreadchunk: read error. 1\n", stderr);
    return -1;
  }
  uint32_t previous = 0, length = 0;
  if (!read32(s->file, &previous)) {
    std::fputs("VFreadchunk: read error. 2\n", stderr);
    return -1;
  }
  if (!read32(s->file, &length)) {
    std::fputs("VFreadchunk: read error. 3\n", stderr);
    return -1;
  }
  c->reserved = static_cast<uint16_t>(getBig16(head));
  c->hours = static_cast<uint16_t>(getBig16(head + 2));
  c->minutes = static_cast<uint16_t>(getBig16(head + 4));
  c->seconds = static_cast<uint16_t>(getBig16(head + 6));
  c->frames = static_cast<uint16_t>(getBig16(head + 8));
  c->previous_length = previous;
  c->length = length;
  // An empty chunk leaves the old buffer in place, but its length of 0 makes VFdecompress fail
  // instead of showing the earlier frame.
  if (length == 0) return 0;
  // The length is checked before memory is taken for it. A 640x480 stream allows at most 4 + 18 *
  // 19200 = 345604 bytes.
  const long at = std::ftell(s->file), size = file_size(s->file);
  // No frame of this stream codes to more, and no file holds more than it has.
  if (length > 4 + 18 * cells(s) || at < 0 || size < 0 || static_cast<long long>(length) > size - at) {
    std::fputs("VFreadchuck: read error. 4\n", stderr);
    return -1;
  }
  // Lets one chunk serve for frame after frame.
  std::free(c->data);
  c->data = static_cast<uint8_t*>(std::malloc(length));
  if (!c->data || std::fread(c->data, 1, length, s->file) != length) {
    std::fputs("VFreadchuck: read error. 4\n", stderr);
    return -1;
  }
  return 0;
}

// Gives 1 on success and 0 on failure, unlike the 0 and -1 of the other calls. The pixel buffer
// must hold width * height * 4 bytes, and the colour table exists only once VFopen has succeeded
// in this process.
int VFdecompress(VFstream* s, ReelChunk* c, uint8_t* pixels) {
  if (!s || !c || s->compression != 0 || !reel_table || !c->data) return 0;
  return IR1_decompress(reel_table, c->data, c->length, pixels, s->width, s->height);
}

}  // namespace orvane
