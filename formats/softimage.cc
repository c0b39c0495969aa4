// Softimage picture files. Big-endian; floats IEEE single precision.
//
//   OFFSET  SIZE  CONTENT
//   0       4     magic 0x5380F634
//   4       4     version (float), written 2.5
//   8       80    comment, NUL-padded ("No comment...")
//   88      4     "PICT"
//   92      2     width (signed)
//   94      2     height (signed)
//   96      4     ratio (float), written 1.0
//   100     2     fields code, written 3
//   102     2     padding 0
//   104     4 n   packet descriptors: chained (1 another follows, 0 last),
//                 size in bits (8), type (low 4 bits: 0 raw, 1 pure runs,
//                 2 mixed runs), channel mask (0x80 R, 0x40 G, 0x20 B, 0x10 A)
//   ...           scanlines, top line first: one packet per descriptor; a
//                 pixel is the k masked channels in the order R, G, B, A
//                 type 0: width pixels
//                 type 1: runs {count 1-255, pixel}
//                 type 2: count c < 128: c + 1 literal pixels; c = 128:
//                         16-bit count n, one pixel n times; c > 128: one
//                         pixel c - 127 times
#include "formats/softimage.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/file_io.h"
#include "formats/image_rows.h"
#include "image/byte_order.h"
#include "image/disk_machine.h"
#include "image/image.h"

namespace orvane {

// Reads and writes Softimage pictures by moving pixels between a stream and four separate 8-bit
// planes. A header routine fills or takes a Picture and its descriptor list; after that, each
// scanline call walks the list, collects the planes a packet names, runs the codec for its type
// and moves those planes' cursors on by one width. The cursors are the shared state: whole-picture
// routines let them run down full-size planes, while the row routines keep one-line planes and
// must rewind before each line. The image object functions sit on top, and flip between the file's
// top-first lines and rows counted from the bottom.
float RELEASE_NUMBER = 2.5f;

namespace {

// The header is 88 bytes of magic, version and comment, 4 of identifier and 12 of size, ratio,
// fields and padding. Descriptors are not included.
constexpr int kHeaderSize = 104;
// The position in this table is also the index into planes, cursors and plane_size. Walking it in
// order is what gives a pixel its R, G, B, A byte order, so the entries must not be rearranged.
constexpr uint8_t kPlaneBits[4] = {kPicRed, kPicGreen, kPicBlue, kPicAlpha};

// The packet's planes at their cursors (k of them), or -1 when one is
// missing or would pass the end of its plane.
int packetPlanes(Picture* p, const ChannelPacket* packet, uint8_t** planes) {
  // The planes are packed without gaps, so a packet of green and alpha gets k = 2 with green at 0
  // and alpha at 1. The codecs then need to know nothing about masks.
  int k = 0;
  for (int c = 0; c < 4; ++c) {
    if (!(packet->channels & kPlaneBits[c])) continue;
    // The check needs a whole line of room from the cursor on, because the codecs index planes up
    // to width - 1 without testing again. A one-line plane that was not rewound fails here: its
    // cursor already stands at the end.
    if (!p->planes[c] || !p->cursors[c] || p->cursors[c] < p->planes[c] ||
        size_t(p->cursors[c] - p->planes[c]) + size_t(p->width) > p->plane_size[c])
      return -1;
    planes[k++] = p->cursors[c];
  }
  return k;
}

void advance(Picture* p, const ChannelPacket* packet) {
  // Runs only after a packet's codec has succeeded, and moves just the planes that packet named.
  // Since a list read from a file names a channel at most once, each cursor moves at most one line
  // per scanline.
  for (int c = 0; c < 4; ++c)
    if (packet->channels & kPlaneBits[c]) p->cursors[c] += p->width;
}

bool readPixel(std::FILE* f, uint8_t* pixel, int k) {
  // A pixel cut off by the end of the file gives false, and the callers store a pixel only after
  // true, so half a pixel never reaches the planes.
  for (int i = 0; i < k; ++i) {
    int c = std::fgetc(f);
    if (c == EOF) return false;
    pixel[i] = uint8_t(c);
  }
  return true;
}

void store(uint8_t** planes, int k, int x, const uint8_t* pixel) {
  for (int i = 0; i < k; ++i) planes[i][x] = pixel[i];
}

void fetch(uint8_t** planes, int k, int x, uint8_t pixel[4]) {
  // The unused bytes are zeroed so that the run writers can compare all four bytes with memcmp
  // whatever k is. Without this, leftovers beyond k would break up runs.
  std::memset(pixel, 0, 4);
  for (int i = 0; i < k; ++i) pixel[i] = planes[i][x];
}

// Writes pixels of k bytes after a count; ok turns false once a write fails.
// A packet's bytes, gathered and written at once by done(): a byte or a
// pixel a call to stdio was most of the writer's time.
struct PacketWriter {
  std::FILE* f;
  int k;
  bool ok = true;
  std::vector<uint8_t> bytes = {};
  // Keeps the low eight bits, so a 16-bit count can be sent as n >> 8 and then plain n: 300 goes
  // out as 1 and 44.
  void byte(int v) { bytes.push_back(uint8_t(v & 0xFF)); }
  void pixel(const uint8_t* p) { bytes.insert(bytes.end(), p, p + k); }
  bool done() {
    // Nothing reaches the stream before this point, so a codec has to end with done(). An empty
    // packet, as from a width of 0, counts as success without a write.
    ok = ok && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    bytes.clear();
    return ok;
  }
};

std::FILE* openPicture(const char* path, const char* mode) {
  char name[256];
  if (!pictureFileName(path, name)) return nullptr;
  return std::fopen(name, mode);
}

// A lower bound on the packed size of one line, taking the line as a single colour. For width 300
// and k = 3, raw needs 900 bytes, pure runs need two runs of 4, so 8, and mixed runs need one
// 16-bit count form, so 6.
uint64_t lineBytesAtBest(const ChannelPacket* list, int width) {
  uint64_t total = 0;
  for (const ChannelPacket* p = list; p; p = p->next) {
    int k = 0;
    for (uint8_t bit : kPlaneBits) k += (p->channels & bit) ? 1 : 0;
    switch (p->type & 15) {
      case 0: total += uint64_t(width) * uint64_t(k); break;
      case 1: total += uint64_t((width + 254) / 255) * uint64_t(1 + k); break;
      case 2: total += uint64_t(width <= 128 ? 1 + k : 3 + k); break;
      default: break;  // skipped packets hold nothing
    }
  }
  return total;
}

// The bytes a file needs at best for the frame; lines of skipped packets
// alone need none, and so back nothing.
uint64_t frameBytesAtBest(const ChannelPacket* list, int width, int height) {
  // With the default packets for colour and alpha, a 300 by 200 frame needs at least 104 + 200 *
  // (6 + 4) = 2104 bytes. The descriptors are left out, so the figure stays a lower bound. A line
  // of 0 bytes gives the largest value, which no file size can reach.
  const uint64_t line = lineBytesAtBest(list, width);
  return line ? kHeaderSize + uint64_t(height) * line : UINT64_MAX;
}

}  // namespace

// --- records -----------------------------------------------------------------

Picture* pictureAllocate() {
  // The zeroed record starts with null planes and cursors, which pictureAllocatePlanes takes to
  // mean not yet allocated and pictureDispose can free at any stage.
  Picture* p = static_cast<Picture*>(std::calloc(1, sizeof(Picture)));
  if (p) p->ratio = 1.0f;
  return p;
}

int pictureDispose(Picture** picture) {
  if (!picture || !*picture) return 1;
  // Planes may be null, which free ignores, so a picture whose allocation stopped halfway is
  // disposed of in the same way. Planes supplied by a caller must come from malloc or calloc,
  // because they are owned here.
  for (uint8_t* plane : (*picture)->planes) std::free(plane);
  std::free(*picture);
  *picture = nullptr;
  return 1;
}

bool pictureAllocatePlanes(Picture* p, uint8_t mask, size_t bytes) {
  for (int c = 0; c < 4; ++c) {
    // A plane that already exists is kept with its old size and contents, and its cursor is not
    // moved.
    if (!(mask & kPlaneBits[c]) || p->planes[c]) continue;
    // At least one byte is requested, so a null result always means that memory ran out.
    // plane_size still records the 0 that was asked for.
    p->planes[c] = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
    // Planes made before the failure stay with the picture, and the caller frees them through
    // pictureDispose.
    if (!p->planes[c]) return false;
    p->plane_size[c] = bytes;
    p->cursors[c] = p->planes[c];
  }
  return true;
}

void pictureRewind(Picture* p) {
  for (int c = 0; c < 4; ++c) p->cursors[c] = p->planes[c];
}

void channelPacketDispose(ChannelPacket** list) {
  if (!list) return;
  while (*list) {
    // The link is read before its packet is deleted. Packets are freed with delete, so a list
    // built by a caller must use new, unlike the planes, which use calloc and free.
    ChannelPacket* next = (*list)->next;
    delete *list;
    *list = next;
  }
}

bool pictureFileName(const char* path, char out[256]) {
  if (!path) return false;
  const size_t n = std::strlen(path);
  // The suffix must follow at least one character: "a.pic" is kept, while ".pic" alone becomes
  // ".pic.pic". The comparison is case-sensitive, so "a.PIC" becomes "a.PIC.pic".
  const bool has_suffix = n >= 5 && std::strcmp(path + n - 4, ".pic") == 0;
  const int written = std::snprintf(out, 256, has_suffix ? "%s" : "%s.pic", path);
  // snprintf returns the length it wanted to write, so 256 or more means the name was cut. The
  // longest name that fits has 255 characters plus its NUL.
  return written >= 0 && written < 256;
}

// --- headers -----------------------------------------------------------------

int headerWriteBinary(std::FILE* f, const char* comment) {
  uint8_t b[88] = {};
  putBig32(b, kPictureMagic);
  putBigFloat(b + 4, RELEASE_NUMBER);
  const char* text = comment ? comment : "No comment...";
  // A shorter comment is padded by the zeroed buffer. One of 80 characters or more fills the field
  // and leaves no NUL in it.
  std::memcpy(b + 8, text, std::min<size_t>(std::strlen(text), 80));
  return std::fwrite(b, 1, sizeof b, f) == sizeof b ? 1 : 0;
}

uint32_t headerReadBinary(std::FILE* f, float* version, char* comment) {
  uint8_t b[92];
  if (std::fread(b, 1, 88, f) != 88) return 0;
  if (getBig32(b) != kPictureMagic) return 0;
  if (version) *version = getBigFloat(b + 4);
  // Copies the 80 raw bytes, so the caller's buffer must hold 80, and the text has a terminator
  // only if the file's field contains one.
  if (comment) std::memcpy(comment, b + 8, 80);
  if (std::fread(b + 88, 1, 4, f) != 4) return 0;
  // Returns the identifier without judging it; the caller compares it with kPictureId. The stream
  // is then at offset 92, where the width begins.
  return getBig32(b + 88);
}

int queryIsSoftImage(const char* path) {
  if (!path) return 0;
  // Opens the path exactly as given, without the ".pic" that the picture routines may add.
  StdioFile f(std::fopen(path, "rb"));
  if (!f) return 0;
  uint8_t b[104];
  // Reading in stages separates the answers: a file with 88 bytes and a wrong magic number is
  // already -1, while one that ends before the next field can be judged is 0.
  if (std::fread(b, 1, 88, f.get()) != 88) return 0;
  if (getBig32(b) != kPictureMagic) return -1;
  if (std::fread(b + 88, 1, 4, f.get()) != 4) return 0;
  if (std::memcmp(b + 88, "PICT", 4) != 0) return -1;
  if (std::fread(b + 92, 1, 12, f.get()) != 12) return 0;
  return getBig16(b + 92) > 0 && getBig16(b + 94) > 0 ? 1 : -1;
}

std::FILE* pictureReadFileHeader(const char* path, Picture* p, ChannelPacket** list) {
  if (!p || !list) return nullptr;
  // StdioFile holds the stream through the early returns; only release() at the end hands it to
  // the caller, who then has to close it.
  StdioFile f(openPicture(path, "rb"));
  if (!f) return nullptr;
  if (headerReadBinary(f.get(), nullptr, nullptr) != kPictureId) return nullptr;
  uint8_t b[12];
  if (std::fread(b, 1, sizeof b, f.get()) != sizeof b) return nullptr;
  p->width = getBig16(b);
  p->height = getBig16(b + 2);
  p->ratio = getBigFloat(b + 4);
  p->fields = getBig16(b + 8);
  ChannelPacket* head = nullptr;
  ChannelPacket** tail = &head;
  uint8_t named = 0;
  bool refused = false;
  for (;;) {
    uint8_t d[4];
    if (std::fread(d, 1, 4, f.get()) != 4) break;  // the list ends with the file
    // A channel named twice would move its cursor past a one-line plane.
    if ((d[3] & 0xF0) == 0 || (d[3] & named)) {
      refused = true;
      break;
    }
    // Each accepted descriptor must claim at least one new bit of the upper four, so a list can
    // hold no more than four packets however long the file chains them.
    named |= d[3];
    *tail = new ChannelPacket{d[1], uint8_t(d[2] & 15), d[3], nullptr};
    // tail points at the link to fill next, which keeps the packets in file order. The scanline
    // packets follow that same order.
    tail = &(*tail)->next;
    if (d[0] == 0) break;
  }
  if (refused || !head) {
    channelPacketDispose(&head);
    return nullptr;
  }
  *list = head;
  return f.release();
}

std::FILE* pictureWriteFileHeader(const char* path, Picture* p, ChannelPacket** list) {
  if (!p || !list) return nullptr;
  // The default list is one mixed-run packet for the colours, plus a separate one if an alpha
  // plane exists, so planes must be allocated before this call. The list belongs to the caller,
  // who disposes of it even when null is returned.
  if (!*list) {
    *list = new ChannelPacket{8, 2, kPicRed | kPicGreen | kPicBlue, nullptr};
    if (p->planes[3]) (*list)->next = new ChannelPacket{8, 2, kPicAlpha, nullptr};
  }
  StdioFile f(openPicture(path, "wb"));
  if (!f) return nullptr;
  uint8_t b[16] = {};
  std::memcpy(b, "PICT", 4);
  putBig16(b + 4, p->width);
  putBig16(b + 6, p->height);
  putBigFloat(b + 8, p->ratio);
  putBig16(b + 12, p->fields);
  // The 88 bytes from headerWriteBinary and these 16 make up the 104-byte header. The last two
  // bytes of b stay zero as padding.
  bool ok = headerWriteBinary(f.get(), nullptr) && std::fwrite(b, 1, sizeof b, f.get()) == sizeof b;
  for (const ChannelPacket* c = *list; c && ok; c = c->next) {
    // The chain byte is derived from next, so the list itself decides where the descriptors end.
    uint8_t d[4] = {uint8_t(c->next ? 1 : 0), c->size, c->type, c->channels};
    ok = std::fwrite(d, 1, 4, f.get()) == 4;
  }
  return ok ? f.release() : nullptr;
}

// --- packet codecs -----------------------------------------------------------

bool pictureReadRawPacket(std::FILE* f, uint8_t** planes, int k, int width) {
  uint8_t pixel[4];
  for (int x = 0; x < width; ++x) {
    if (!readPixel(f, pixel, k)) return false;
    store(planes, k, x, pixel);
  }
  return true;
}

bool pictureReadPureRunPacket(std::FILE* f, uint8_t** planes, int k, int width) {
  uint8_t pixel[4];
  for (int x = 0; x < width;) {
    int n = std::fgetc(f);
    // A count of 0 uses up its pixel and stores nothing; the loop then goes on to the next count
    // until the line is full or the file ends.
    if (n == EOF || !readPixel(f, pixel, k)) return false;
    // A run reaching past the line is shortened, so with 10 pixels left a count of 40 stores 10.
    // The mixed reader refuses such a run instead.
    n = std::min(n, width - x);
    for (int i = 0; i < n; ++i) store(planes, k, x++, pixel);
  }
  return true;
}

bool pictureReadMixedRunPacket(std::FILE* f, uint8_t** planes, int k, int width) {
  uint8_t pixel[4];
  for (int x = 0; x < width;) {
    int c = std::fgetc(f);
    if (c == EOF) return false;
    int n;
    bool literal = c < 128;
    if (literal) {
      n = c + 1;
    } else if (c == 128) {
      // The two declarators are evaluated in order, so the high byte is read first. Bytes 1 and 44
      // give 1 * 256 + 44 = 300.
      int hi = std::fgetc(f), lo = std::fgetc(f);
      if (hi == EOF || lo == EOF) return false;
      n = hi << 8 | lo;
    } else {
      // 129 stands for two pixels and 255 for 128.
      n = c - 127;
    }
    if (n > width - x) {
      // The rest of the file cannot be trusted either.
      std::fseek(f, 0, SEEK_END);
      return false;
    }
    // Literals read a pixel per position, while a repeat reads one pixel and copies it. Up to here
    // only the count has been read, so n is known to fit the line before anything is stored.
    if (literal) {
      for (int i = 0; i < n; ++i) {
        if (!readPixel(f, pixel, k)) return false;
        store(planes, k, x++, pixel);
      }
    } else {
      if (!readPixel(f, pixel, k)) return false;
      for (int i = 0; i < n; ++i) store(planes, k, x++, pixel);
    }
  }
  return true;
}

bool pictureWriteRawPacket(std::FILE* f, uint8_t** planes, int k, int width) {
  PacketWriter out{f, k};
  uint8_t pixel[4];
  for (int x = 0; x < width && out.ok; ++x) {
    fetch(planes, k, x, pixel);
    out.pixel(pixel);
  }
  return out.done();
}

bool pictureWritePureRunPacket(std::FILE* f, uint8_t** planes, int k, int width) {
  PacketWriter out{f, k};
  uint8_t current[4], pixel[4];
  int count = 0;
  for (int x = 0; x < width && out.ok; ++x) {
    fetch(planes, k, x, pixel);
    if (count > 0 && std::memcmp(pixel, current, 4) == 0) {
      // The count is one byte, so a run is closed at 255 and the next pixel starts afresh. A line
      // of 300 equal pixels becomes a run of 255 and one of 45.
      if (++count == 255) {
        out.byte(count);
        out.pixel(current);
        count = 0;
      }
      continue;
    }
    if (count > 0) {
      out.byte(count);
      out.pixel(current);
    }
    std::memcpy(current, pixel, 4);
    count = 1;
  }
  // The last run is still open when the line ends. The count is 0 here if the line was empty or
  // ended exactly on a full run.
  if (count > 0) {
    out.byte(count);
    out.pixel(current);
  }
  return out.done();
}

namespace {

// How many pixels from x on (at most m) hold pixel in each of the k planes.
int equal_pixels(uint8_t** planes, int k, int x, const uint8_t* pixel, int m) {
  for (int i = 0; i < k; ++i) {
    const uint8_t* q = planes[i] + x;
    // The multiplication copies the byte into all eight positions: 0x2A becomes
    // 0x2A2A2A2A2A2A2A2A. The XOR below is then zero only if all eight pixels match.
    const uint64_t all = 0x0101010101010101ull * pixel[i];
    int j = 0;
    for (; j + 8 <= m; j += 8) {
      uint64_t v;
      std::memcpy(&v, q + j, sizeof v);
      if (const uint64_t d = v ^ all) {
        // The first differing byte in memory is the lowest on a little-endian machine and the
        // highest on a big-endian one. With three matching bytes, 24 to 31 zero bits are counted,
        // and dividing by 8 gives 3. The byte loop that follows then stops at once.
        j += (std::endian::native == std::endian::little ? std::countr_zero(d) : std::countl_zero(d)) / 8;
        break;
      }
    }
    while (j < m && q[j] == pixel[i]) ++j;
    // Each plane can only shorten the stretch, so later planes are searched no further than the
    // earlier ones matched.
    m = j;
  }
  return m;
}

}  // namespace

bool pictureWriteMixedRunPacket(std::FILE* f, uint8_t** planes, int k, int width) {
  PacketWriter out{f, k};
  // The state between pixels: n = 0 means nothing is held, n = 1 is a pixel not yet assigned to a
  // run, and from 2 on repeat tells whether n counts copies of pending[0] or pending holds n
  // literals, each unlike its neighbour. Pixels A A A B C C come out as 130 A, 0 B, 129 C.
  uint8_t pending[128][4], pixel[4];
  int n = 0;
  bool repeat = false;
  auto writeRepeat = [&] {
    // Two to 127 copies fit the one-byte form as 129 to 254. From 128 on the 16-bit form is used,
    // so 128 copies are written as 128, 0, 128.
    if (n < 128) {
      out.byte(n + 127);
    } else {
      out.byte(128);
      out.byte(n >> 8);
      out.byte(n);
    }
    out.pixel(pending[0]);
  };
  auto writeLiteral = [&](int count) {
    out.byte(count - 1);
    for (int i = 0; i < count; ++i) out.pixel(pending[i]);
  };
  for (int x = 0; x < width && out.ok; ++x) {
    fetch(planes, k, x, pixel);
    if (n == 0) {
      std::memcpy(pending[0], pixel, 4);
      n = 1;
    } else if (n == 1) {
      repeat = std::memcmp(pixel, pending[0], 4) == 0;
      if (!repeat) std::memcpy(pending[1], pixel, 4);
      n = 2;
    } else if (repeat && std::memcmp(pixel, pending[0], 4) == 0) {
      // The run goes on as far as every plane holds its byte, found eight
      // bytes a compare, at most to the packet's 65535.
      const int m = equal_pixels(planes, k, x, pending[0], std::min(width - x, 65535 - n));
      n += m;
      x += m - 1;
      if (n == 65535) {
        writeRepeat();
        n = 0;
      }
    } else if (!repeat && std::memcmp(pixel, pending[n - 1], 4) != 0) {
      std::memcpy(pending[n++], pixel, 4);
      // 128 literals is the most a count byte can express, written as 127. Flushing here also
      // keeps n inside the pending array.
      if (n == 128) {
        writeLiteral(128);
        n = 0;
      }
    } else if (!repeat) {
      // The last literal pixel and this one start a repeat run.
      writeLiteral(n - 1);
      // pixel equals the last literal, which was held back from the packet just written, so the
      // new run starts with two copies. n was at least 2, so at least one literal went out.
      std::memcpy(pending[0], pixel, 4);
      n = 2;
      repeat = true;
    } else {
      writeRepeat();
      std::memcpy(pending[0], pixel, 4);
      n = 1;
    }
  }
  // A single leftover pixel is written as a literal with count byte 0, because the repeat form
  // starts at two.
  if (n == 1 || (n > 1 && !repeat))
    writeLiteral(n);
  else if (n > 1)
    writeRepeat();
  return out.done();
}

// --- scanlines and whole pictures ---------------------------------------------

int pictureReadScanline(std::FILE* f, Picture* p, const ChannelPacket* list) {
  for (const ChannelPacket* c = list; c; c = c->next) {
    uint8_t* planes[4];
    int k = packetPlanes(p, c, planes);
    if (k < 0) return 0;
    // A packet cut short or overrunning its line fails the line.
    bool ok = false;
    switch (c->type & 15) {
      case 0: ok = pictureReadRawPacket(f, planes, k, p->width); break;
      case 1: ok = pictureReadPureRunPacket(f, planes, k, p->width); break;
      case 2: ok = pictureReadMixedRunPacket(f, planes, k, p->width); break;
      // A type outside 0 to 2 leaves ok false and fails the line.
      default: break;
    }
    if (!ok) return 0;
    advance(p, c);
  }
  return 1;
}

int pictureWriteScanline(std::FILE* f, Picture* p, const ChannelPacket* list) {
  for (const ChannelPacket* c = list; c; c = c->next) {
    uint8_t* planes[4];
    int k = packetPlanes(p, c, planes);
    if (k < 0) return 0;
    bool ok = true;
    switch (c->type & 15) {
      case 0: ok = pictureWriteRawPacket(f, planes, k, p->width); break;
      case 1: ok = pictureWritePureRunPacket(f, planes, k, p->width); break;
      case 2: ok = pictureWriteMixedRunPacket(f, planes, k, p->width); break;
      default: break;
    }
    if (!ok) return 0;
    advance(p, c);
  }
  return 1;
}

Picture* pictureReadFile(const char* path) {
  Picture* p = pictureAllocate();
  if (!p) return nullptr;
  ChannelPacket* list = nullptr;
  StdioFile f(pictureReadFileHeader(path, p, &list));
  uint8_t named = 0;
  // Only channels named by some packet get a plane; the others stay null in the returned picture.
  for (const ChannelPacket* c = list; c; c = c->next) named |= c->channels;
  const long size = f ? fileSize(f.get()) : -1;
  // The order matters: the stream and both sides are tested before the sizes are multiplied, and
  // the planes are allocated only after the frame has been weighed against the file's length.
  bool ok = f && frameSideFits(p->width) && frameSideFits(p->height) &&
            frameBacked(uint64_t(p->width) * uint64_t(p->height),
                        frameBytesAtBest(list, p->width, p->height),
                        size > 0 ? uint64_t(size) : 0) &&
            pictureAllocatePlanes(p, named, size_t(p->width) * size_t(p->height));
  for (int y = 0; ok && y < p->height; ++y) ok = pictureReadScanline(f.get(), p, list);
  channelPacketDispose(&list);
  if (!ok) pictureDispose(&p);
  return p;
}

int pictureWriteFile(const char* path, Picture* p, ChannelPacket* list) {
  if (!p) return 0;
  ChannelPacket* own = nullptr;
  // A list passed in stays the caller's, while a default list made by the header routine lands in
  // own and is freed below.
  ChannelPacket** use = list ? &list : &own;
  StdioFile f(pictureWriteFileHeader(path, p, use));
  bool ok = f != nullptr;
  // The cursors may stand anywhere after earlier use, so writing starts again from the top of each
  // plane.
  pictureRewind(p);
  for (int y = 0; ok && y < p->height; ++y) ok = pictureWriteScanline(f.get(), p, *use);
  // ok is tested last so that closeWritten runs even after a line has failed.
  ok = f && closeWritten(f) && ok;
  channelPacketDispose(&own);
  return ok ? 1 : 0;
}

// --- image objects -------------------------------------------------------------

int soft_read_rows(std::FILE* f, const char* path, Picture* p, const ChannelPacket* list, RowSink& sink) {
  const long size = fileSize(f);
  if (!frameSideFits(p->width) || !frameSideFits(p->height) ||
      !frameBacked(uint64_t(p->width) * uint64_t(p->height),
                   frameBytesAtBest(list, p->width, p->height), size > 0 ? uint64_t(size) : 0)) {
    std::fprintf(stderr, "Bad image size %d x %d in '%s'.\n", p->width, p->height, path);
    return 0;
  }
  // All four planes are made, one line long, whatever the packets name, because the copy into the
  // row below reads all of them.
  if (!pictureAllocatePlanes(p, 0xF0, size_t(p->width))) return 0;
  for (int i = 0; i < p->height; ++i) {
    // Channels no packet names stay zero.
    for (int c = 0; c < 4; ++c) std::memset(p->planes[c], 0, p->plane_size[c]);
    pictureRewind(p);
    if (!pictureReadScanline(f, p, list)) {
      std::fprintf(stderr, "Unable to read line %d of '%s'.\n", i, path);
      return 0;
    }
    const int y = p->height - 1 - i;
    uint8_t* row = sink.row(y);
    if (!row) {
      std::fprintf(stderr, "Unable to get line data.\n");
      return 0;
    }
    for (int x = 0; x < p->width; ++x) {
      uint8_t* q = row + 4 * x;
      q[kR] = p->planes[0][x];
      q[kG] = p->planes[1][x];
      q[kB] = p->planes[2][x];
      q[kA] = p->planes[3][x];
    }
    if (!sink.put(y, row)) {
      std::fprintf(stderr, "Unable to get line data.\n");
      return 0;
    }
  }
  return 1;
}

ImageObject* readSoftImage(const char* path, int /*load*/) {
  if (!path) return nullptr;
  Picture* p = pictureAllocate();
  if (!p) return nullptr;
  ChannelPacket* list = nullptr;
  StdioFile f(pictureReadFileHeader(path, p, &list));
  ImageObject* image = nullptr;
  if (!f) std::fprintf(stderr, "Unable to read the Softimage header of '%s'.\n", path);
  else if (!frameSideFits(p->width) || !frameSideFits(p->height))
    std::fprintf(stderr, "Bad image size %d x %d in '%s'.\n", p->width, p->height, path);
  if (f && frameSideFits(p->width) && frameSideFits(p->height)) {
    ImageBounds bounds{0, p->width, 0, p->height};
    // The frame is checked against the file before the image is made.
    const long size = fileSize(f.get());
    if (frameBacked(uint64_t(p->width) * uint64_t(p->height),
                    frameBytesAtBest(list, p->width, p->height), size > 0 ? uint64_t(size) : 0))
      image = createStoredImageObject(path, &bounds);
    else
      std::fprintf(stderr, "Bad image size %d x %d in '%s'.\n", p->width, p->height, path);
    // From here on a null channel stands for failure, whether it could not be had or its rows
    // could not be read, and leads to the image being destroyed. The caller gets a complete image
    // or null.
    ChannelObject* channel = image ? getImageChannel(image, kSubtypeRGBA) : nullptr;
    if (channel) {
      ChannelRowSink sink(channel);
      if (!soft_read_rows(f.get(), path, p, list, sink)) channel = nullptr;
    }
    if (!channel && image) {
      destroyImageObject(image);
      image = nullptr;
    }
  }
  channelPacketDispose(&list);
  pictureDispose(&p);
  return image;
}

int soft_write(const char* path, int width, int height, RowSource& source) {
  // Height 0 is accepted and produces a file with only header and descriptors, answered by 255.
  // The upper limit is what the signed 16-bit field can hold.
  if (!frameSideFits(width) || height < 0 || height > 32767) return 0;
  Picture* p = pictureAllocate();
  if (!p) return 0;
  p->fields = 3;
  p->width = int16_t(width);
  p->height = int16_t(height);
  ChannelPacket* list = nullptr;
  int result = 0;
  // The planes come before the header because the header routine looks for an alpha plane when it
  // builds the default list.
  if (pictureAllocatePlanes(p, 0xF0, size_t(width))) {
    StdioFile f(pictureWriteFileHeader(path, p, &list));
    bool ok = f != nullptr;
    for (int i = 0; ok && i < height; ++i) {
      // The first line written is the highest row, mirroring soft_read_rows.
      const uint8_t* row = source.get(height - 1 - i);
      if (!row) {
        ok = false;
        break;
      }
      for (int x = 0; x < width; ++x) {
        const uint8_t* q = row + 4 * x;
        p->planes[0][x] = q[kR];
        p->planes[1][x] = q[kG];
        p->planes[2][x] = q[kB];
        p->planes[3][x] = q[kA];
      }
      pictureRewind(p);
      ok = pictureWriteScanline(f.get(), p, list) == 1;
    }
    ok = f && closeWritten(f) && ok;
    if (ok) result = height > 0 ? 1 : 255;
  }
  channelPacketDispose(&list);
  pictureDispose(&p);
  return result;
}

int writeSoftImage(ImageObject* image, const char* path, ImageObject*) {
  if (!image || !path) return 0;
  ImageBounds b;
  getImageBounds(image, &b);
  ChannelObject* channel = getImageChannel(image, kSubtypeRGBA);
  if (!channel) return 0;
  ChannelRowSource source(channel);
  return soft_write(path, b.width, b.height, source);
}

}  // namespace orvane
