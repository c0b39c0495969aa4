#pragma once
// Channels: the pixels of one kind (RGBA, alpha, depth ...) of one image.
//
// A channel works in one of two modes:
//   - line mode: one line of its own (`line`), exchanged with a machine that
//     can move single lines (HasLineAccess != 0). Memory stays at one line.
//   - cache mode: the whole frame in `channel_cache`, exchanged with the
//     machine a frame at a time. A channel without a machine, or whose
//     machine moves whole frames only, switches to cache mode on its first
//     access and stays there.
// Data reaches the machine lazily: a dirty line or frame is written back when
// another line or time is asked for, on Flush and on Destroy.
//
// Writing pixels without a copy (what renderers do):
//   1. uint8_t* p = getChannelLine(channel, y, span)   (or AccessLine, read 0
//      when every pixel of the span is overwritten);
//   2. write span.width pixels at p;
//   3. channel->methods->CommitLine(channel, y, span, p)  (same pointer: no copy).
// Pixels of RGBA channels are 4 bytes A, B, G, R; line 0 is the bottom line.
// Always go through channel->methods: subclasses (gradient, constant, GL
// window) replace slots.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "image/bounds.h"
#include "image/machine.h"

namespace orvane {

struct ImageObject;
struct ChannelMethods;

// ChannelObject::flags bits; all other bits 0.
enum : uint32_t {
  kChannelCacheDirty = 0x80000000u,
  kChannelCacheValid = 0x40000000u,
  kChannelLineDirty = 0x20000000u,
  kChannelLineValid = 0x10000000u,
  kChannelWritable = 0x08000000u,
  // The machine could not give the frame (or a line of it) at this time: it
  // is not asked again, line after line, until the time or machine changes.
  // Never stored in a file.
  kChannelReadFailed = 0x04000000u,
};

// ChannelObject::raw_lines bit: lines are stored uncompressed in native files.
inline constexpr uint32_t kChannelRawLines = 0x80000000u;

// "No line" / "no frame" marker for current_line and time.
inline constexpr int32_t kNoLine = INT32_MIN;
inline constexpr int32_t kNoFrame = INT32_MIN;

// Channel class ids (ChannelObject::type).
enum : int32_t {
  kChannelStored = 0,
  kChannelConstant = 1,
  kChannelGradient = 7,
};

// Subtypes: index into channelSubTypes.
enum : int32_t {
  kSubtypeRGBA = 1,
  kSubtypeRGB = 2,
  kSubtypeAlpha = 3,
  kSubtypeDepth = 7,
  kSubtypeTag = 12,
  kSubtypeUser = 13,
};

struct ChannelSubType {
  char name[32];
  int32_t field;
  int32_t depth;  // bytes per pixel
};
inline constexpr int kChannelSubTypeCount = 14;
extern const ChannelSubType channelSubTypes[kChannelSubTypeCount];

struct ChannelClassHeader {
  int32_t id;
  char name[36];
};
extern const ChannelClassHeader channelClassHeaders[9];

struct ChannelObject {
  int32_t type;     // class id: 0 generic and GL window, 1 constant, 7 gradient
  int32_t subtype;  // index into channelSubTypes
  int32_t field;    // the subtype's code; stored and printed only
  int32_t depth;    // bytes per pixel
  ImageBounds bounds;
  int32_t current_line;    // line held by `line`
  uint8_t* line;           // the line buffer, or a line inside channel_cache
  uint8_t* channel_cache;  // whole frame, line 0 first; null in line mode
  int32_t* jump_table;     // line offsets in the native file; null when none
  int32_t jump_table_offset;  // file offset of the jump table; -1 = none
  char name[32];
  int32_t constant_word;  // 8; stored in the file only
  void* private_data;     // subclass data (gradient, constant)
  int32_t private_size;
  const ChannelMethods* methods;
  ImageObject* image;  // owning image, set by AddChannel
  uint32_t flags;
  int32_t reserved0;
  void* auxiliary;  // owned; never filled in this library
  int32_t time;     // frame of the buffered data
  Machine* machine;  // owned; destroyed with the channel
  uint32_t raw_lines;
  int32_t reserved1[3];
};

using ChannelCreateFn = ChannelObject* (*)(int32_t subtype, const ImageBounds* bounds,
                                           const ChannelMethods* table);

// The channel operation table. Subclasses derive from it to add slots 27 and
// up, and fill their copy once on first construction.
struct ChannelMethods {
  ChannelCreateFn Create;                       // 0
  void (*Destroy)(ChannelObject*);              // 1: writes dirty data back first
  int (*Flush)(ChannelObject*, int force);      // 2
  void (*SetMachine)(ChannelObject*, Machine*);  // 3
  int (*GetLine)(ChannelObject*, int y, uint8_t* destination, ImageBounds span);     // 4: copy out
  int (*PutLine)(ChannelObject*, int y, const uint8_t* source, ImageBounds span);    // 5: copy in
  int (*GetNormalized)(ChannelObject*, double x, double y, double values[4]);        // 6
  int (*PutNormalized)(ChannelObject*, double x, double y, const double values[4]);  // 7
  uint8_t* (*AccessLine)(ChannelObject*, int y, ImageBounds span, int read);         // 8
  int (*CommitLine)(ChannelObject*, int y, ImageBounds span, const uint8_t* source);  // 9
  uint8_t* (*GetCache)(ChannelObject*, int read);                                    // 10
  void (*PutCache)(ChannelObject*, const uint8_t* source);                           // 11
  int (*Copy)(ChannelObject* destination, ChannelObject* source, int unused);        // 12
  int (*GetCurrentLine)(ChannelObject*);                                             // 13
  int (*SetCurrentLine)(ChannelObject*, int y);                                      // 14
  int (*GetTime)(ChannelObject*);                                                    // 15
  int (*SetTime)(ChannelObject*, int frame);                                         // 16
  void (*GetBounds)(ChannelObject*, ImageBounds* out);                               // 17
  void (*SetBounds)(ChannelObject*, const ImageBounds* bounds);                      // 18
  int (*IsWritable)(ChannelObject*);                                                 // 19
  int (*IsFlagged)(ChannelObject*);                                                  // 20
  int (*IsStill)(ChannelObject*);                                                    // 21
  int (*AllocLine)(ChannelObject*);                                                  // 22
  int (*AllocCache)(ChannelObject*);                                                 // 23
  int (*ReadLine)(ChannelObject*, int y, std::FILE* file);     // 24: native file
  int (*WriteHeader)(ChannelObject*, std::FILE* file);         // 25: native file
  int (*WriteLine)(ChannelObject*, int y, std::FILE* file);    // 26: native file
};

extern const ChannelMethods gGenericChannelMethods;

// A new channel of the subtype (0..13) with the bounds; table null means
// gGenericChannelMethods. Null for null bounds, a bad subtype or no memory.
ChannelObject* CreateGenericChannelObject(int32_t subtype, const ImageBounds* bounds,
                                          const ChannelMethods* table);

// Public helpers through the channel's table.
uint8_t* getChannelLine(ChannelObject* channel, int y, ImageBounds span);  // AccessLine, read 1
uint8_t* getChannelCache(ChannelObject* channel);                           // GetCache, read 1
int getNormalizedVal(ChannelObject* channel, double x, double y, double values[4]);
uint8_t* setChannelLine(ChannelObject* channel, int y);  // SetCurrentLine, then the whole line
void destroyChannelObject(ChannelObject* channel);
void printChannel(const ChannelObject* channel);

// The generic slots, for subclasses that call them from their own.
void genericChannelDestroy(ChannelObject*);
// Frees the channel, its buffers and its machine without writing anything back.
void releaseChannelObject(ChannelObject*);
int genericChannelFlush(ChannelObject*, int force);
void genericChannelSetMachine(ChannelObject*, Machine*);
int genericChannelGetLine(ChannelObject*, int y, uint8_t* destination, ImageBounds span);
int genericChannelPutLine(ChannelObject*, int y, const uint8_t* source, ImageBounds span);
int genericChannelGetNormalized(ChannelObject*, double x, double y, double values[4]);
int genericChannelPutNormalized(ChannelObject*, double x, double y, const double values[4]);
uint8_t* genericChannelAccessLine(ChannelObject*, int y, ImageBounds span, int read);
int genericChannelCommitLine(ChannelObject*, int y, ImageBounds span, const uint8_t* source);
uint8_t* genericChannelGetCache(ChannelObject*, int read);
void genericChannelPutCache(ChannelObject*, const uint8_t* source);
int genericChannelCopy(ChannelObject* destination, ChannelObject* source, int unused);
int genericChannelGetCurrentLine(ChannelObject*);
int genericChannelSetCurrentLine(ChannelObject*, int y);
int genericChannelGetTime(ChannelObject*);
int genericChannelSetTime(ChannelObject*, int frame);
void genericChannelGetBounds(ChannelObject*, ImageBounds* out);
void genericChannelSetBounds(ChannelObject*, const ImageBounds* bounds);
int genericChannelIsWritable(ChannelObject*);
int genericChannelIsFlagged(ChannelObject*);
int genericChannelIsStill(ChannelObject*);
int genericChannelAllocLine(ChannelObject*);
int genericChannelAllocCache(ChannelObject*);
// Native file slots (native_file.cc).
int genericChannelReadLine(ChannelObject*, int y, std::FILE* file);
int genericChannelWriteHeader(ChannelObject*, std::FILE* file);
int genericChannelWriteLine(ChannelObject*, int y, std::FILE* file);

// Mode and size helpers.
inline bool channelInCacheMode(const ChannelObject* c) { return c->channel_cache != nullptr; }
inline bool channelHasLineBuffer(const ChannelObject* c) {
  return c->line != nullptr && c->channel_cache == nullptr;
}
inline bool channelLineInRange(const ChannelObject* c, int y) {
  return y >= 0 && y < c->bounds.height;
}
// Bytes of one line and of the whole frame; 0 for an empty or negative size.
size_t channelLineBytes(const ChannelObject* c);
size_t channelFrameBytes(const ChannelObject* c);

}  // namespace orvane
