// Native image file. All numbers big-endian, int16/int32 two's complement.
//
// File: image header (420) | stamp (optional) | per channel: header (132) +
// jump table (height x 4) | line data in the order written.
//
// Image header
//   OFFSET SIZE CONTENT
//   0      4    image type (0; readers accept 0..2)
//   4      4    reserved (0; readers accept 0..2)
//   8      2x4  x0, width (>= 1), y0, height (>= 1)
//   16     12   constants 1, 2, 2
//   28     4    flags: byte 28 bit 7 stamp valid, bit 6 readable
//   32     4    0
//   36     32   name, NUL-terminated (ignored by readers)
//   68     4    channel count (0..10)
//   72     4    float32 1.0
//   76     4    0
//   80     4    current line (ignored)
//   84     4    reference word: 0
//   88     4    0
//   92     4    stamp word: 1 when the image has a stamp buffer, else 0
//   96     4    stamp width (64)
//   100    4    stamp height (48)
//   104    4    reference word: 0
//   108    4    0
//   112    40   ten reference words: 0
//   152    4    reference word: 0
//   156    8    0
//   164    4    time (ignored)
//   168    4    reference word: 0
//   172    248  zero
// The stamp block (stamp width x height x 4 bytes A, B, G, R, row 0 first)
// follows exactly when the stamp word is non-zero and byte 28 bit 7 is set.
//
// Channel header
//   0      4    class id, always 0
//   4      4    subtype
//   8      4    field
//   12     4    depth, bytes per pixel
//   16     2x4  x0, width, y0, height
//   24     4    current line (ignored)
//   28     12   three reference words: 0
//   40     4    file offset of the jump table (header + 132); -1 none
//   44     32   name: "channel", NUL, the tail of the subtype's name
//   76     4    8
//   80     4    reference word: 0
//   84     4    private size
//   88     8    two reference words: 0
//   96     4    state flags of the writer (ignored)
//   100    4    0
//   104    4    reference word: 0
//   108    4    time (ignored)
//   112    4    reference word: 0
//   116    4    byte 116 bit 7: lines stored raw
//   120    12   zero
// Jump table: height int32 absolute offsets of the lines; 0 = never written
// (reads as zeros). Raw lines are width x depth bytes; coded lines are the
// line codec's output for width samples of depth bytes.
#include "image/native_file.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "image/byte_order.h"
#include "image/line_codec.h"

namespace orvane {

namespace {

constexpr int kMaxStampSide = 4096;

size_t readBytes(std::FILE* file, uint8_t* into, size_t n) { return std::fread(into, 1, n, file); }

bool seekTo(std::FILE* file, long offset) { return std::fseek(file, offset, SEEK_SET) == 0; }

long endOfFile(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  return std::ftell(file);
}

// Reads a jump table of `height` entries at `offset`; null (after a message)
// when the file holds fewer. The table is zero-filled before reading.
int32_t* readJumpTable(std::FILE* file, long offset, int height) {
  size_t bytes = static_cast<size_t>(height) * 4;
  std::vector<uint8_t> raw(bytes, 0);
  if (!seekTo(file, offset)) return nullptr;
  size_t got = readBytes(file, raw.data(), bytes);
  if (got < bytes) {
    std::fprintf(stderr, "ERROR: Could only read %ld of %ld bytes of channel jump table.\n",
                 static_cast<long>(got), static_cast<long>(bytes));
    return nullptr;
  }
  auto* table = static_cast<int32_t*>(std::calloc(static_cast<size_t>(height), sizeof(int32_t)));
  if (!table) return nullptr;
  for (int y = 0; y < height; ++y) table[y] = getBigInt32(&raw[static_cast<size_t>(y) * 4]);
  return table;
}

bool jumpTableFits(long offset, int height, long file_size) {
  return offset >= 0 && file_size >= 0 && offset + static_cast<long>(height) * 4 <= file_size;
}

// A stored channel keeps its subtype when its lines were written with another
// depth than the RGBA one: read as RGBA they would be misread.
int32_t subtypeForStored(int32_t subtype, int32_t depth) {
  if (subtype >= 2 && subtype < kChannelSubTypeCount && channelSubTypes[subtype].depth == depth)
    return subtype;
  return kSubtypeRGBA;
}

bool acceptedWord(int32_t v) { return v >= 0 && v <= 2; }

// A channel is held as one frame in memory, so its size must be one the file
// can back: the codec packs at best 64 samples of a plane into a two-byte run.
// Lines never written read as zeros, which the shared allowance covers.
bool channelFitsFile(const ImageBounds& bounds, int32_t depth, long file_size) {
  const uint64_t width = uint64_t(bounds.width), height = uint64_t(bounds.height);
  const uint64_t needed = height * uint64_t(depth > 0 ? depth : 1) * 2 * ((width + 63) / 64);
  return frameBacked(width * height, needed, file_size > 0 ? uint64_t(file_size) : 0);
}

}  // namespace

// --- probe ----------------------------------------------------------------

int queryIsVORNImage(const char* path) {
  if (!path) return 0;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return 0;
  uint8_t header[kNativeImageHeaderSize];
  size_t got = readBytes(file, header, sizeof header);
  std::fclose(file);
  if (got < sizeof header) return 0;
  if (getBig16(header + 10) < 1) return -1;
  return acceptedWord(getBigInt32(header)) && acceptedWord(getBigInt32(header + 4)) ? 1 : -1;
}

// --- paths ----------------------------------------------------------------

namespace {

// Checks that format holds at most one integer conversion followed by at most
// one string conversion, so that scanning it cannot write anywhere else.
bool scanFormatIsSafe(const char* format, bool* has_number, bool* has_name) {
  *has_number = *has_name = false;
  for (const char* f = format; *f; ++f) {
    if (*f != '%') continue;
    ++f;
    if (*f == '%') continue;
    while (*f >= '0' && *f <= '9') ++f;
    if (*f == 'd' || *f == 'i' || *f == 'u') {
      if (*has_number || *has_name) return false;
      *has_number = true;
    } else if (*f == 's' || *f == '[') {
      if (*has_name) return false;
      if (*f == '[') {
        ++f;
        if (*f == '^') ++f;
        if (*f == ']') ++f;
        while (*f && *f != ']') ++f;
        if (!*f) return false;
      }
      *has_name = true;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

void ParsePathName(const char* path, std::string* dir, int* number, std::string* name,
                   const char* format) {
  if (!path) return;
  const char* slash = std::strrchr(path, '/');
  if (dir) {
    if (slash) {
      size_t n = static_cast<size_t>(slash - path);
      dir->assign(path, n < 1023 ? n : 1023);
    } else {
      dir->clear();
    }
  }
  if (name) name->assign(slash ? slash + 1 : path);
  if (number) *number = 0;
  if (!format) return;
  bool has_number = false, has_name = false;
  if (!scanFormatIsSafe(format, &has_number, &has_name)) return;
  // A scanned string is never longer than the path it comes from.
  std::vector<char> scanned(std::strlen(path) + 1, '\0');
  int value = 0;
  int got = 0;
  if (has_number && has_name)
    got = std::sscanf(path, format, &value, scanned.data());
  else if (has_number)
    got = std::sscanf(path, format, &value);
  else if (has_name)
    got = std::sscanf(path, format, scanned.data());
  if (got <= 0) return;
  if (has_number && number) *number = value;
  if (has_name && name && got >= (has_number ? 2 : 1)) name->assign(scanned.data());
}

// --- writing ----------------------------------------------------------------

int imageWrite(ImageObject* image, std::FILE* file) {
  if (!image || !file) return 0;
  uint8_t h[kNativeImageHeaderSize] = {};
  putBigInt32(h + 0, image->type);
  putBig16(h + 8, image->bounds.x0);
  putBig16(h + 10, image->bounds.width);
  putBig16(h + 12, image->bounds.y0);
  putBig16(h + 14, image->bounds.height);
  for (int i = 0; i < 3; ++i) putBigInt32(h + 16 + 4 * i, image->constants[i]);
  putBig32(h + 28, image->flags & (kImageStampValid | kImageReadable));
  std::memcpy(h + 36, image->name, sizeof image->name);
  h[36 + 31] = 0;
  putBigInt32(h + 68, image->channelCount);
  putBigFloat(h + 72, image->float_word);
  putBigInt32(h + 80, image->current_line);
  // Reference words stay 0: run-time addresses mean nothing in a file.
  putBigInt32(h + 92, image->stamp ? 1 : 0);
  putBigInt32(h + 96, image->stamp_width);
  putBigInt32(h + 100, image->stamp_height);
  putBigInt32(h + 164, image->time);
  if (std::fwrite(h, 1, sizeof h, file) < sizeof h) {
    std::fprintf(stderr, "ERROR: Couldn't write image header.\n");
    return 0;
  }
  if (image->stamp && (image->flags & kImageStampValid)) image->methods->WriteStamp(image, file);
  int count = image->channelCount < kImageChannelSlots ? image->channelCount : kImageChannelSlots;
  for (int i = 0; i < count; ++i) {
    ChannelObject* c = image->channels[i];
    if (!c) continue;
    if (!c->methods->WriteHeader || !c->methods->WriteHeader(c, file)) return 0;
  }
  return 1;
}

int imageWriteStamp(ImageObject* image, std::FILE* file) {
  if (!image || !file) return 0;
  if (!image->stamp) return 1;
  size_t bytes = static_cast<size_t>(image->stamp_width) * image->stamp_height * 4;
  size_t put = std::fwrite(image->stamp, 1, bytes, file);
  if (put < bytes) {
    std::fprintf(stderr, "ERROR: Could only write %d of %d bytes of image stamp.\n",
                 static_cast<int>(put), static_cast<int>(bytes));
    return 0;
  }
  return 1;
}

int imageWriteLines(ImageObject* image, int y, std::FILE* file) {
  if (!image || !file) return 0;
  for (ChannelObject* c : image->channels) {
    if (!c) continue;
    if (!c->methods->WriteLine || !c->methods->WriteLine(c, y, file)) return 0;
  }
  return 1;
}

int genericChannelWriteHeader(ChannelObject* c, std::FILE* file) {
  if (!c || !file) return 0;
  ImageBounds b;
  c->methods->GetBounds(c, &b);
  long end = endOfFile(file);
  if (end < 0 || end > INT32_MAX - kNativeChannelHeaderSize - 4L * (b.height > 0 ? b.height : 0)) {
    std::fprintf(stderr, "ERROR: Couldn't write channel header.\n");
    return 0;
  }
  c->jump_table_offset = static_cast<int32_t>(end + kNativeChannelHeaderSize);
  // The new table in the file is all zeros; an in-memory copy from an older
  // file must not send raw lines to that file's offsets.
  if (c->jump_table && b.height > 0)
    std::memset(c->jump_table, 0, static_cast<size_t>(b.height) * sizeof(int32_t));
  uint8_t h[kNativeChannelHeaderSize] = {};
  putBigInt32(h + 0, 0);  // class id
  putBigInt32(h + 4, c->subtype);
  putBigInt32(h + 8, c->field);
  putBigInt32(h + 12, c->depth);
  putBig16(h + 16, b.x0);
  putBig16(h + 18, b.width);
  putBig16(h + 20, b.y0);
  putBig16(h + 22, b.height);
  putBigInt32(h + 24, c->current_line);
  putBigInt32(h + 40, c->jump_table_offset);
  std::memcpy(h + 44, c->name, sizeof c->name);
  putBigInt32(h + 76, c->constant_word);
  putBigInt32(h + 84, c->private_size);
  putBig32(h + 96, c->flags & ~kChannelReadFailed);
  putBigInt32(h + 108, c->time);
  putBig32(h + 116, c->raw_lines & kChannelRawLines);
  bool ok = std::fwrite(h, 1, sizeof h, file) == sizeof h;
  uint8_t zeros[256] = {};
  for (long left = b.height > 0 ? 4L * b.height : 0; ok && left > 0;) {
    size_t n = left < static_cast<long>(sizeof zeros) ? static_cast<size_t>(left) : sizeof zeros;
    ok = std::fwrite(zeros, 1, n, file) == n;
    left -= static_cast<long>(n);
  }
  if (!ok) {
    std::fprintf(stderr, "ERROR: Couldn't write channel header.\n");
    return 0;
  }
  return 1;
}

int genericChannelWriteLine(ChannelObject* c, int y, std::FILE* file) {
  if (!c || !file || !channelLineInRange(c, y)) return 0;
  ImageBounds b;
  c->methods->GetBounds(c, &b);
  uint8_t* p = c->methods->AccessLine(c, y, lineSpan(b.width), 1);
  if (!p) return 0;
  if (c->jump_table_offset < 0) {
    std::fprintf(stderr, "ERROR: No jump table in channel or on disk in channel:WriteLine\n");
    return 0;
  }
  const bool raw = (c->raw_lines & kChannelRawLines) != 0;
  long offset;
  if (raw && c->jump_table && c->jump_table[y] != 0 && c->jump_table[y] != -1)
    offset = c->jump_table[y];  // a raw line is rewritten in place
  else
    offset = endOfFile(file);
  if (offset < 0 || offset > INT32_MAX) return 0;
  if (c->jump_table) c->jump_table[y] = static_cast<int32_t>(offset);
  uint8_t entry[4];
  putBigInt32(entry, static_cast<int32_t>(offset));
  if (!seekTo(file, c->jump_table_offset + 4L * y) || std::fwrite(entry, 1, 4, file) < 4) {
    std::fprintf(stderr, "ERROR: Couldn't write jump table.\n");
    return 0;
  }
  if (!seekTo(file, offset)) return 0;
  if (raw) {
    size_t bytes = channelLineBytes(c);
    size_t put = std::fwrite(p, 1, bytes, file);
    if (put < bytes) {
      std::fprintf(stderr, "ERROR: Could only write %d of %d bytes in channel:WriteLine\n",
                   static_cast<int>(put), static_cast<int>(bytes));
      return 0;
    }
  } else if (!compressBuffer(file, p, b.width, c->depth)) {
    return 0;
  }
  return 1;
}

// --- reading ----------------------------------------------------------------

ImageObject* ReadImageHeader(std::FILE* file, const char* path, void*) {
  if (!file || !path) return nullptr;
  if (queryIsVORNImage(path) != 1) {
    std::fprintf(stderr, "ERROR: '%s' is no native image file, or shorter than its header.\n", path);
    return nullptr;
  }
  uint8_t h[kNativeImageHeaderSize];
  if (!seekTo(file, 0) || readBytes(file, h, sizeof h) < sizeof h) {
    std::fprintf(stderr, "Bad image header read.\n");
    return nullptr;
  }
  ImageBounds bounds{getBig16(h + 8), getBig16(h + 10), getBig16(h + 12), getBig16(h + 14)};
  if (bounds.width < 1 || bounds.height < 1) {
    std::fprintf(stderr, "ERROR: Bad image size %d x %d in ReadImageHeader.\n", bounds.width,
                 bounds.height);
    return nullptr;
  }
  int32_t channel_count = getBigInt32(h + 68);
  if (channel_count < 0 || channel_count > kImageChannelSlots) {
    std::fprintf(stderr, "ERROR: Bad channel count %d in ReadImageHeader.\n", channel_count);
    return nullptr;
  }
  std::string name;
  ParsePathName(path, nullptr, nullptr, &name, nullptr);
  ImageObject* image = CreateImageObject(name.c_str(), &bounds);
  if (!image) {
    std::fprintf(stderr, "ERROR: Couldn't create new image in ReadImageHeader.\n");
    return nullptr;
  }
  int32_t stamp_width = getBigInt32(h + 96), stamp_height = getBigInt32(h + 100);
  bool stamp_sane = stamp_width >= 1 && stamp_width <= kMaxStampSide && stamp_height >= 1 &&
                    stamp_height <= kMaxStampSide;
  bool has_stamp = getBigInt32(h + 92) != 0 && (h[28] & 0x80);
  if (has_stamp) {
    long size = fileSize(file);
    if (!stamp_sane ||
        static_cast<long>(stamp_width) * stamp_height * 4 > size - kNativeImageHeaderSize) {
      std::fprintf(stderr, "ERROR: Bad stamp size %d x %d in ReadImageHeader.\n", stamp_width,
                   stamp_height);
      image->methods->Destroy(image);
      return nullptr;
    }
  }
  if (stamp_sane) {
    image->stamp_width = stamp_width;
    image->stamp_height = stamp_height;
  }
  if (has_stamp) image->methods->ReadStamp(image, file);
  for (int i = 0; i < channel_count; ++i) {
    ChannelObject* c = ReadChannelHeader(file);
    if (!c || !image->methods->AddChannel(image, c)) {
      destroyChannelObject(c);
      image->methods->Destroy(image);
      return nullptr;
    }
  }
  return image;
}

int imageReadStamp(ImageObject* image, std::FILE* file) {
  if (!image || !file) return 0;
  std::free(image->stamp);
  image->stamp = nullptr;
  if (image->stamp_width < 1 || image->stamp_height < 1) return 0;
  size_t bytes = static_cast<size_t>(image->stamp_width) * image->stamp_height * 4;
  image->stamp = static_cast<uint8_t*>(std::calloc(1, bytes));
  if (!image->stamp) return 0;
  size_t got = readBytes(file, image->stamp, bytes);
  if (got < bytes) {
    std::fprintf(stderr, "ERROR: Could only read %d of %d bytes of image stamp.\n",
                 static_cast<int>(got), static_cast<int>(bytes));
    return 0;
  }
  return 1;  // not marked valid: GetStamp recomputes it from the pixels
}

ChannelObject* ReadChannelHeader(std::FILE* file) {
  if (!file) return nullptr;
  uint8_t h[kNativeChannelHeaderSize];
  size_t got = readBytes(file, h, sizeof h);
  if (got < sizeof h) {
    std::fprintf(stderr,
                 "ERROR: Could only read %d of %d bytes of channel header in ReadChannelHeader.\n",
                 static_cast<int>(got), kNativeChannelHeaderSize);
    return nullptr;
  }
  int32_t subtype = getBigInt32(h + 4), depth = getBigInt32(h + 12);
  ImageBounds bounds{getBig16(h + 16), getBig16(h + 18), getBig16(h + 20), getBig16(h + 22)};
  int32_t jump_offset = getBigInt32(h + 40);
  if (bounds.width < 1 || bounds.height < 1) {
    std::fprintf(stderr, "ERROR: Bad channel size %d x %d in ReadChannelHeader.\n", bounds.width,
                 bounds.height);
    return nullptr;
  }
  int32_t stored_subtype = subtypeForStored(subtype, depth);
  if (!channelFitsFile(bounds, channelSubTypes[stored_subtype].depth, fileSize(file))) {
    std::fprintf(stderr, "ERROR: Channel of %d x %d is larger than the file in ReadChannelHeader.\n",
                 bounds.width, bounds.height);
    return nullptr;
  }
  int32_t* table = nullptr;
  if (jump_offset != -1) {
    if (!jumpTableFits(jump_offset, bounds.height, fileSize(file))) {
      std::fprintf(stderr, "ERROR: Jump table at %d lies outside the file in ReadChannelHeader.\n",
                   jump_offset);
      return nullptr;
    }
    if (std::ftell(file) != jump_offset)
      std::fprintf(stderr, "WARNING! Jump table does not follow channel header! Eek!\n");
    table = readJumpTable(file, jump_offset, bounds.height);
    if (!table) return nullptr;
  }
  ChannelObject* c = CreateGenericChannelObject(stored_subtype, &bounds, nullptr);
  if (!c) {
    std::free(table);
    return nullptr;
  }
  c->jump_table_offset = jump_offset;
  c->jump_table = table;
  if (h[116] & 0x80) c->raw_lines |= kChannelRawLines;
  return c;
}

int checkImageLines(ImageObject* image, std::FILE* file, const char* path, bool decode) {
  if (!image || !file || !path) return 0;
  const long size = fileSize(file);
  int channels = 0;
  std::vector<uint8_t> scratch;
  for (int i = 0; i < kImageChannelSlots; ++i) {
    ChannelObject* c = image->channels[i];
    if (!c) continue;
    ++channels;
    if (!c->jump_table) {
      std::fprintf(stderr, "ERROR: Channel %d of image file '%s' has no jump table.\n", i, path);
      return 0;
    }
    const bool raw = (c->raw_lines & kChannelRawLines) != 0;
    const size_t bytes = channelLineBytes(c);
    scratch.resize(bytes);
    for (int y = 0; y < c->bounds.height; ++y) {
      const int32_t offset = c->jump_table[y];
      if (offset == 0) continue;  // never written: zeros
      const bool inside = offset > 0 && offset < size && (!raw || uint64_t(offset) + bytes <= uint64_t(size));
      bool whole = inside;
      if (inside && decode) {
        std::clearerr(file);
        if (!seekTo(file, offset)) whole = false;
        else if (raw) whole = readBytes(file, scratch.data(), bytes) == bytes;
        else whole = uncompressBuffer(file, scratch.data(), c->bounds.width, c->depth, true) == 1;
      }
      if (!whole) {
        std::fprintf(stderr, "ERROR: Line %d of channel %d of image file '%s' %s.\n", y, i, path,
                     inside ? "cannot be decoded" : "lies outside the file");
        return 0;
      }
    }
  }
  if (channels == 0) {
    std::fprintf(stderr, "ERROR: Image file '%s' holds no channel.\n", path);
    return 0;
  }
  return 1;
}

int imageReadLines(ImageObject* image, int y, std::FILE* file) {
  if (!image || !file) return 0;
  for (ChannelObject* c : image->channels) {
    if (!c) continue;
    if (!c->methods->ReadLine || !c->methods->ReadLine(c, y, file)) return 0;
  }
  return 1;
}

int genericChannelReadLine(ChannelObject* c, int y, std::FILE* file) {
  if (!c || !file || !channelLineInRange(c, y)) return 0;
  ImageBounds b;
  c->methods->GetBounds(c, &b);
  if (!c->jump_table) {
    if (c->jump_table_offset == -1) {
      std::fprintf(stderr, "ERROR: No jump table in channel or on disk in channel:ReadLine\n");
      return 0;
    }
    long here = std::ftell(file);
    if (!jumpTableFits(c->jump_table_offset, b.height, fileSize(file))) {
      std::fprintf(stderr, "ERROR: Jump table at %d lies outside the file in channel:ReadLine\n",
                   c->jump_table_offset);
      return 0;
    }
    c->jump_table = readJumpTable(file, c->jump_table_offset, b.height);
    seekTo(file, here);
    if (!c->jump_table) return 0;
  }
  uint8_t* p = c->methods->AccessLine(c, y, lineSpan(b.width), 0);
  if (!p) return 0;
  long here = std::ftell(file);
  int32_t offset = c->jump_table[y];
  size_t bytes = channelLineBytes(c);
  int result = 0;
  if (offset == 0) {
    std::memset(p, 0, bytes);
    result = 1;
  } else if (offset < 0 || offset >= fileSize(file)) {
    std::fprintf(stderr, "ERROR: Line %d at %d lies outside the file in channel:ReadLine\n", y,
                 offset);
  } else if (seekTo(file, offset)) {
    if (c->raw_lines & kChannelRawLines) {
      size_t got = readBytes(file, p, bytes);
      result = got == bytes ? 1 : 0;
      if (!result)
        std::fprintf(stderr, "ERROR: Could only read %d of %d bytes in channel:ReadLine\n",
                     static_cast<int>(got), static_cast<int>(bytes));
    } else {
      std::clearerr(file);
      result = uncompressBuffer(file, p, b.width, c->depth);
    }
  }
  seekTo(file, here);
  return result;
}

}  // namespace orvane
