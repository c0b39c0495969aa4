// Generic channels: the line buffer, the whole-frame cache and the lazy
// exchange of both with the channel's machine.
#include "image/channel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/pixel_math.h"
#include "image/resample.h"

namespace orvane {

// The row number is the subtype, so the order must match the kSubtype constants: row 7 is depth
// with 2 bytes per pixel, row 12 is tag with 1. Each row gives name, field code and bytes per
// pixel.
const ChannelSubType channelSubTypes[kChannelSubTypeCount] = {
    {"", 4, 4},
    {"red.green.blue.alpha", 7, 4},
    {"red.green.blue", 6, 3},
    {"alpha", 4, 1},
    {"hue.sat.val", 6, 3},
    {"nx.ny.nz", 6, 3},
    {"dx.dy.dz", 6, 3},
    {"depth", 4, 2},
    {"height", 4, 2},
    {"tr.tg.tb", 6, 3},
    {"sr.sg.sb", 6, 3},
    {"dr.dg.db", 6, 3},
    {"tag", 4, 1},
    {"user", 4, 1},
};

// Each id equals its position in the table.
const ChannelClassHeader channelClassHeaders[9] = {
    {0, "stored"}, {1, "constant"}, {2, "virtual"}, {3, "iris"},         {4, "checker"},
    {5, "turb"},   {6, "vista"},    {7, "GRAD"},    {8, "Video Framer"},
};

namespace {

// True only when all the given bits are set, so a dirty-and-valid test fails if either one is
// missing.
bool has(const ChannelObject* c, uint32_t bits) { return (c->flags & bits) == bits; }
void set(ChannelObject* c, uint32_t bits) { c->flags |= bits; }
void clear(ChannelObject* c, uint32_t bits) { c->flags &= ~bits; }

bool lineDirtyAndValid(const ChannelObject* c) {
  return has(c, kChannelLineDirty | kChannelLineValid);
}
bool cacheDirtyAndValid(const ChannelObject* c) {
  return has(c, kChannelCacheDirty | kChannelCacheValid);
}

// False for a null machine, an absent table or an empty HasLineAccess slot; AccessLine then works
// on the whole frame instead.
bool machineCanMoveLines(Machine* m) {
  return m && m->methods && m->methods->HasLineAccess && m->methods->HasLineAccess(m);
}

// Checks the first column only. The width is clipped where pixels are copied, so a caller writing
// through AccessLine's pointer must itself stay within the line.
bool spanStartInLine(const ChannelObject* c, ImageBounds span) {
  return span.x0 >= 0 && span.x0 < c->bounds.width;
}

// Points `line` at current_line inside the cache, or at line 0 when the
// current line lies outside the frame (for example "no line").
void pointLineIntoCache(ChannelObject* c) {
  int y = channelLineInRange(c, c->current_line) ? c->current_line : 0;
  c->line = c->channel_cache + static_cast<size_t>(y) * channelLineBytes(c);
}

// Write back and release the line buffer before the channel goes to cache mode.
void dropLineBuffer(ChannelObject* c) {
  if (!channelHasLineBuffer(c)) return;
  // The write-back has to come before the free, while the channel still holds the line.
  if (lineDirtyAndValid(c)) c->methods->Flush(c, 0);
  std::free(c->line);
  c->line = nullptr;
  clear(c, kChannelLineValid | kChannelLineDirty);
}

}  // namespace

size_t channelLineBytes(const ChannelObject* c) {
  if (c->bounds.width <= 0 || c->depth <= 0) return 0;
  return static_cast<size_t>(c->bounds.width) * static_cast<size_t>(c->depth);
}

size_t channelFrameBytes(const ChannelObject* c) {
  if (c->bounds.height <= 0) return 0;
  return channelLineBytes(c) * static_cast<size_t>(c->bounds.height);
}

// --- creation and buffers -------------------------------------------------

ChannelObject* CreateGenericChannelObject(int32_t subtype, const ImageBounds* bounds,
                                          const ChannelMethods* table) {
  if (!bounds || subtype < 0 || subtype >= kChannelSubTypeCount) return nullptr;
  // The zero fill leaves line, cache, jump table and machine null; genericChannelAllocLine below
  // relies on that, since it does nothing when a line or cache is present.
  auto* c = static_cast<ChannelObject*>(std::calloc(1, sizeof(ChannelObject)));
  if (!c) return nullptr;
  c->type = kChannelStored;
  c->subtype = subtype;
  // "channel" over the start of the subtype's name; its tail stays (and shows
  // in native files).
  std::memcpy(c->name, channelSubTypes[subtype].name, sizeof c->name);
  // Eight bytes include the terminating zero, so as a string the name reads "channel". For subtype
  // 1 the bytes after it still hold "n.blue.alpha".
  std::memcpy(c->name, "channel", 8);
  c->field = channelSubTypes[subtype].field;
  c->depth = channelSubTypes[subtype].depth;
  c->bounds = *bounds;
  c->current_line = 0;
  c->jump_table_offset = -1;
  c->constant_word = 8;
  c->methods = table ? table : &gGenericChannelMethods;
  c->flags = kChannelWritable;
  c->time = -1;
  genericChannelAllocLine(c);  // a failure leaves the channel without a line buffer
  return c;
}

// Returns 1 only when it has just allocated a buffer. An existing line or cache also gives 0, so
// callers test for those first.
int genericChannelAllocLine(ChannelObject* c) {
  if (!c || c->line || c->channel_cache) return 0;
  size_t bytes = channelLineBytes(c);
  if (bytes == 0) return 0;
  c->line = static_cast<uint8_t*>(std::calloc(1, bytes));
  if (!c->line) return 0;
  // The new buffer holds zeros, not the machine's line, so it must not count as valid.
  clear(c, kChannelLineDirty | kChannelLineValid);
  return 1;
}

// Unlike genericChannelAllocLine, this returns 1 when the buffer already exists. It discards a
// line buffer without writing it back, which is why GetCache and PutCache call dropLineBuffer
// first. Afterwards `line` is null until the caller points it into the cache.
int genericChannelAllocCache(ChannelObject* c) {
  if (!c) return 0;
  if (c->channel_cache) return 1;
  size_t bytes = channelFrameBytes(c);
  if (bytes == 0) return 0;
  auto* cache = static_cast<uint8_t*>(std::calloc(1, bytes));
  if (!cache) return 0;
  // The line buffer goes with the switch to cache mode (it would leak otherwise).
  if (channelHasLineBuffer(c)) std::free(c->line);
  c->channel_cache = cache;
  c->line = nullptr;
  clear(c, kChannelCacheDirty | kChannelCacheValid | kChannelLineDirty | kChannelLineValid);
  return 1;
}

// --- lines ----------------------------------------------------------------

int genericChannelSetCurrentLine(ChannelObject* c, int y) {
  // Moves the position without loading anything or checking the range; AccessLine does both later.
  // In cache mode the frame's own valid and dirty bits stay as they are.
  if (!c) return 0;
  if (y == c->current_line) return 1;
  if (channelHasLineBuffer(c) && lineDirtyAndValid(c)) {
    // A failed write-back keeps the old line current and still dirty, so its pixels are not lost
    // and the call can be repeated.
    if (!c->methods->Flush(c, 0)) return 0;
  }
  clear(c, kChannelLineDirty | kChannelLineValid);
  c->current_line = y;
  return 1;
}

int genericChannelGetCurrentLine(ChannelObject* c) { return c ? c->current_line : kNoLine; }

// Returns a pointer to the first pixel of the span in line y, which stays usable only until the
// buffer is moved to another line, replaced or freed. With read 0 nothing is fetched, and in line
// mode the buffer may still hold another line's pixels.
uint8_t* genericChannelAccessLine(ChannelObject* c, int y, ImageBounds span, int read) {
  if (!c) return nullptr;
  // Lines and span starts outside the channel are refused rather than reached.
  if (!channelLineInRange(c, y) || !spanStartInLine(c, span)) return nullptr;
  if (!c->channel_cache && y != c->current_line) {
    if (lineDirtyAndValid(c)) c->methods->Flush(c, 0);
    // Without this the valid bit of the previous line would make the read below skip the machine
    // and hand out the wrong pixels.
    clear(c, kChannelLineDirty | kChannelLineValid);
  }
  // No machine, or one that moves whole frames only: allocate the frame now, and the cache branch
  // below takes over for this and later calls.
  if (!machineCanMoveLines(c->machine) && !c->channel_cache) {
    if (!c->methods->AllocCache(c)) return nullptr;
  }
  if (!c->channel_cache) {
    // The buffer can be absent here, for example after genericChannelSetBounds has freed it.
    if (!c->line && !c->methods->AllocLine(c)) return nullptr;
    if (read && !has(c, kChannelLineValid)) {
      // A line the machine could not give is no line: handing out the
      // buffer would pass its old contents off as this line.
      if (has(c, kChannelReadFailed) || !c->machine->methods->GetLine(c->machine, c, y)) {
        set(c, kChannelReadFailed);
        // The buffer now stands for no line, so a later request for y is treated as a change of
        // line.
        c->current_line = kNoLine;
        return nullptr;
      }
      set(c, kChannelLineValid);
      clear(c, kChannelLineDirty);
    }
  } else {
    // Loads the whole frame if a read is wanted and it is not yet valid. GetCache leaves `line` at
    // the old current line, so it is set to line y afterwards.
    if (!c->methods->GetCache(c, read)) return nullptr;
    c->line = c->channel_cache + static_cast<size_t>(y) * channelLineBytes(c);
    // In cache mode the line bits mirror those of the frame, because the line is part of it.
    if (has(c, kChannelCacheValid)) set(c, kChannelLineValid); else clear(c, kChannelLineValid);
    if (has(c, kChannelCacheDirty)) set(c, kChannelLineDirty); else clear(c, kChannelLineDirty);
  }
  c->current_line = y;
  return c->line + static_cast<size_t>(span.x0) * static_cast<size_t>(c->depth);
}

// Marks a line as changed, copying the pixels in first unless source is the pointer AccessLine
// returned. Nothing is read from the machine here, so a caller changing part of a line should load
// it first, as genericChannelPutNormalized does.
int genericChannelCommitLine(ChannelObject* c, int y, ImageBounds span, const uint8_t* source) {
  if (!c || !source || !has(c, kChannelWritable)) return 0;
  if (!channelLineInRange(c, y)) return 0;
  // In line mode the single buffer is about to be reused for y, so a pending line goes to the
  // machine first.
  if (!c->channel_cache && y != c->current_line && lineDirtyAndValid(c)) {
    c->methods->Flush(c, 0);
    clear(c, kChannelLineDirty);
    set(c, kChannelLineValid);
  }
  uint8_t* p = c->methods->AccessLine(c, y, span, 0);
  if (!p) return 0;
  if (source != p) {
    // The count is cut at the right edge: with width 100, x0 90 and span width 20, n is 10. A
    // negative span width copies nothing.
    int n = span.width < c->bounds.width - span.x0 ? span.width : c->bounds.width - span.x0;
    if (n > 0) std::memmove(p, source, static_cast<size_t>(n) * static_cast<size_t>(c->depth));
  }
  // The dirty bit goes to whichever buffer is in use, the line or the frame, since Flush picks its
  // write-back by mode.
  if (!c->channel_cache) {
    set(c, kChannelLineValid | kChannelLineDirty);
    clear(c, kChannelCacheValid | kChannelCacheDirty);
  } else {
    set(c, kChannelLineValid | kChannelCacheValid | kChannelCacheDirty);
    clear(c, kChannelLineDirty);
  }
  c->current_line = y;
  return 1;
}

namespace {
// Clips a span to the line; the pixel count, or 0 when nothing is left.
int clipSpan(const ChannelObject* c, ImageBounds span) {
  // The sum below is done in int, so 16-bit values cannot overflow. With width 100, x0 95 and span
  // width 10, 105 is past the edge and 5 pixels remain.
  if (span.x0 < 0 || span.x0 >= c->bounds.width) return 0;
  int n = span.width;
  if (span.x0 + n > c->bounds.width) n = c->bounds.width - span.x0;
  return n > 0 ? n : 0;
}
}  // namespace

// The destination needs room for the clipped span only, and it is left untouched when 0 is
// returned.
int genericChannelGetLine(ChannelObject* c, int y, uint8_t* destination, ImageBounds span) {
  if (!c || !destination) return 0;
  int n = clipSpan(c, span);
  if (n <= 0) return 0;
  uint8_t* p = c->methods->AccessLine(c, y, span, 1);
  if (!p) return 0;
  std::memcpy(destination, p, static_cast<size_t>(n) * static_cast<size_t>(c->depth));
  return 1;
}

int genericChannelPutLine(ChannelObject* c, int y, const uint8_t* source, ImageBounds span) {
  if (!c || !source || !has(c, kChannelWritable)) return 0;
  int n = clipSpan(c, span);
  if (n <= 0) return 0;
  uint8_t* p = c->methods->AccessLine(c, y, span, 0);
  if (!p) return 0;
  std::memcpy(p, source, static_cast<size_t>(n) * static_cast<size_t>(c->depth));
  // Passing the buffer's own pointer makes CommitLine skip its copy and only update the flags.
  return c->methods->CommitLine(c, y, span, p);
}

// --- whole frame ----------------------------------------------------------

uint8_t* genericChannelGetCache(ChannelObject* c, int read) {
  if (!c) return nullptr;
  // A pending line must reach the machine before the frame is read back from it, or the frame
  // would lack that line.
  dropLineBuffer(c);
  if (!c->channel_cache) {
    if (!genericChannelAllocCache(c)) return nullptr;
    clear(c, kChannelCacheValid);
  }
  // Without a machine there is nothing to load, so the caller gets the cache as it stands,
  // zero-filled if new.
  if (read && !has(c, kChannelCacheValid) && c->machine) {
    // After one failure the machine is not asked again until genericChannelSetTime or
    // genericChannelSetMachine clears the bit.
    if (c->time == kNoFrame || has(c, kChannelReadFailed)) return nullptr;
    if (!c->machine->methods->GetFranca(c->machine, c)) {
      set(c, kChannelReadFailed);
      return nullptr;
    }
    set(c, kChannelLineValid | kChannelCacheValid);
    clear(c, kChannelLineDirty | kChannelCacheDirty);
  }
  pointLineIntoCache(c);
  return c->channel_cache;
}

// Source must hold a full frame of channelFrameBytes. Passing the cache itself skips the copy and
// just marks it dirty and valid; the machine receives it at a later flush.
void genericChannelPutCache(ChannelObject* c, const uint8_t* source) {
  if (!c || !source || !has(c, kChannelWritable)) return;
  dropLineBuffer(c);
  if (!c->channel_cache) {
    if (!genericChannelAllocCache(c)) return;
    clear(c, kChannelCacheValid);
  }
  if (source != c->channel_cache) std::memcpy(c->channel_cache, source, channelFrameBytes(c));
  set(c, kChannelCacheDirty | kChannelCacheValid);
}

// Only valid data is ever written back, also when forced: an invalid buffer
// holds nothing of the machine's frame, and writing it would overwrite the
// stored frame with zeros.
int genericChannelFlush(ChannelObject* c, int force) {
  // Returns 0 as soon as a machine call fails, leaving the dirty bits set so that a later flush
  // tries again.
  if (!c) return 0;
  Machine* m = c->machine;
  if (channelHasLineBuffer(c)) {
    if (has(c, kChannelLineValid) && (force || has(c, kChannelLineDirty))) {
      // With no machine the buffer is the only copy: it stays valid and merely stops being dirty.
      if (!m) {
        clear(c, kChannelLineDirty);
        return 1;
      }
      if (!m->methods->PutLine(m, c, c->current_line)) return 0;
    }
  } else if (c->channel_cache) {
    if (has(c, kChannelCacheValid) && (force || has(c, kChannelCacheDirty))) {
      if (!m) {
        clear(c, kChannelCacheDirty);
        return 1;
      }
      // The machine may stand at another frame, so it is moved to the frame this data belongs to
      // before writing.
      if (!m->methods->Seek(m, c->time)) return 0;
      if (!m->methods->PutFranca(m, c)) return 0;
      if (!m->methods->Flush(m)) return 0;
    }
  }
  clear(c, kChannelLineDirty | kChannelCacheDirty);
  return 1;
}

// --- time, machine, bounds ------------------------------------------------

int genericChannelSetTime(ChannelObject* c, int frame) {
  if (!c) return 0;
  if (frame == c->time) return 1;
  int result = 1;
  if (c->channel_cache) {
    // The write-back must precede the change of c->time, because Flush seeks to that time.
    if (cacheDirtyAndValid(c)) result = c->methods->Flush(c, 0);
  } else if (channelHasLineBuffer(c) && lineDirtyAndValid(c)) {
    result = c->methods->Flush(c, 0);
    clear(c, kChannelLineDirty);
    set(c, kChannelLineValid);
  }
  Machine* m = c->machine;
  clear(c, kChannelReadFailed);  // another frame may well be readable
  if (m) {
    // The seek is tried only if the write-back succeeded, so the result reports a failure of
    // either. Without a machine the buffer stays valid and serves every time.
    if (result == 1) result = m->methods->Seek(m, frame);
    // A still machine keeps its one frame valid.
    if (!m->methods->IsStill(m)) clear(c, kChannelLineValid | kChannelCacheValid);
  }
  c->time = frame;
  return result;
}

int genericChannelGetTime(ChannelObject* c) {
  if (!c) return kNoFrame;
  // The machine's position is the authority here; the stored time is brought into line with it.
  if (c->machine) c->time = c->machine->methods->Where(c->machine);
  return c->time;
}

// The valid and dirty bits are left alone, so a frame painted before the machine was attached is
// written to it at the next flush.
void genericChannelSetMachine(ChannelObject* c, Machine* m) {
  if (!c) return;
  c->machine = m;
  clear(c, kChannelReadFailed);
  if (!m) return;
  // Bit 0 of the machine's answer decides whether the channel may be written; a null machine
  // leaves the earlier setting.
  if (m->methods->IsWritable(m) & 1) set(c, kChannelWritable); else clear(c, kChannelWritable);
  c->time = m->methods->Where(m);
}

void genericChannelGetBounds(ChannelObject* c, ImageBounds* out) {
  if (c && out) *out = c->bounds;
}

void genericChannelSetBounds(ChannelObject* c, const ImageBounds* bounds) {
  if (!c || !bounds) return;
  ImageBounds old = c->bounds;
  bool resized = bounds->width != old.width || bounds->height != old.height;
  // Flush first: buffer sizes and line offsets are computed from the bounds, so the old data must
  // go out while the old bounds still apply. A change of x0 or y0 alone keeps the buffers.
  if (resized) c->methods->Flush(c, 0);
  c->bounds = *bounds;
  if (!resized) return;
  // The line offsets of a native file no longer fit the new size.
  std::free(c->jump_table);
  c->jump_table = nullptr;
  c->jump_table_offset = -1;
  if (!c->channel_cache) {
    std::free(c->line);  // reallocated at the next access
    c->line = nullptr;
    clear(c, kChannelLineValid | kChannelLineDirty);
    return;
  }
  if (has(c, kChannelCacheValid)) {
    uint8_t* old_frame = c->channel_cache;  // valid: GetCache would load nothing
    // Detaching the old frame makes AllocCache allocate one of the new size; with the pointer
    // still set it would return at once.
    c->channel_cache = nullptr;
    c->line = nullptr;
    c->methods->AllocCache(c);
    uint8_t* new_frame = c->methods->GetCache(c, 0);
    if (old_frame && new_frame)
      resample_buffer(old_frame, old.width, old.height, new_frame, c->bounds.width,
                      c->bounds.height, c->depth);
    std::free(old_frame);
  } else {
    // An invalid frame has no picture worth resampling, so it is simply replaced by an empty one
    // of the new size.
    std::free(c->channel_cache);
    c->channel_cache = nullptr;
    c->line = nullptr;
    c->methods->AllocCache(c);
  }
}

// --- copies and normalised access ----------------------------------------

int genericChannelCopy(ChannelObject* d, ChannelObject* s, int) {
  if (!d || !s || !has(d, kChannelWritable) || d->depth != s->depth) return 0;
  if (d->bounds.width != s->bounds.width || d->bounds.height != s->bounds.height)
    return new_resample_glue(s, d) == 0 ? 1 : 0;  // a refused or failed resample is no copy
  ImageBounds span = lineSpan(d->bounds.width);
  if (s->channel_cache && d->channel_cache) {
    uint8_t* from = s->methods->GetCache(s, 1);
    // Read 0, because every byte of the destination is overwritten.
    uint8_t* to = d->methods->GetCache(d, 0);
    if (!from || !to) return 0;
    if (from != to) std::memcpy(to, from, channelFrameBytes(d));
    // The pixels are already in place, so this call only marks the frame as changed.
    d->methods->PutCache(d, to);
    return 1;
  }
  for (int y = 0; y < d->bounds.height; ++y) {
    uint8_t* p = s->methods->AccessLine(s, y, span, 1);
    if (!p || !d->methods->CommitLine(d, y, span, p)) return 0;
  }
  return 1;
}

// Fetches the nearest stored pixel without blending and writes one value per byte of depth, at
// most four. For a 1-byte channel values[1] to values[3] keep their contents.
int genericChannelGetNormalized(ChannelObject* c, double x, double y, double values[4]) {
  if (!c || !values || c->bounds.width <= 0 || c->bounds.height <= 0) return 0;
  int width = c->bounds.width, height = c->bounds.height;
  if (!(x >= 0)) x = 0;  // negative (and NaN) count as 0
  if (!(y >= 0)) y = 0;
  double cx = x * width, cy = y * height;
  // Comparing before the cast keeps large values out of the conversion to int. With width 100, x
  // 0.5 gives column 50, and x 1.0 gives 100, which is held at 99.
  int column = cx >= width - 1 ? width - 1 : static_cast<int>(cx);
  int row = cy >= height - 1 ? height - 1 : static_cast<int>(cy);
  uint8_t* p = c->methods->AccessLine(c, row, lineSpan(width), 1);
  if (!p) return 0;
  const uint8_t* pixel = p + static_cast<size_t>(column) * static_cast<size_t>(c->depth);
  int n = c->depth < 4 ? c->depth : 4;
  for (int k = 0; k < n; ++k) values[k] = pixel[k] / 255.0;
  return 1;
}

int genericChannelPutNormalized(ChannelObject* c, double x, double y, const double values[4]) {
  if (!c || !values || !has(c, kChannelWritable)) return 0;
  int width = c->bounds.width, height = c->bounds.height;
  if (width <= 0 || height <= 0) return 0;
  // Negative positions wrap around: -0.25 and -1.25 both become 0.75. Exactly -1 becomes 1, which
  // the range test below refuses.
  if (x < 0) x = x - std::trunc(x) + 1;
  if (y < 0) y = y - std::trunc(y) + 1;
  double cx = x * width, cy = y * height;
  // Positions of 1 and above are refused here, where genericChannelGetNormalized holds them at the
  // edge. The negated form also rejects NaN.
  if (!(cx >= 0 && cx < width) || !(cy >= 0 && cy < height)) return 0;
  int column = static_cast<int>(cx), row = static_cast<int>(cy);
  ImageBounds span = lineSpan(width);
  uint8_t* p = c->methods->AccessLine(c, row, span, 1);  // keep the line's other pixels
  if (!p) return 0;
  uint8_t* pixel = p + static_cast<size_t>(column) * static_cast<size_t>(c->depth);
  int n = c->depth < 4 ? c->depth : 4;
  for (int k = 0; k < n; ++k) pixel[k] = roundedByte(values[k] * 255.0);
  c->methods->CommitLine(c, row, span, p);
  return 1;
}

// --- flags and destruction ------------------------------------------------

int genericChannelIsWritable(ChannelObject* c) { return c && has(c, kChannelWritable) ? 1 : 0; }

int genericChannelIsFlagged(ChannelObject* c) {
  return c && c->machine ? c->machine->methods->IsFlagged(c->machine) : 0;
}

int genericChannelIsStill(ChannelObject* c) {
  return c && c->machine ? c->machine->methods->IsStill(c->machine) : 0;
}

// Flushes through the table, so a subclass's own Flush runs while its private data still exists.
void genericChannelDestroy(ChannelObject* c) {
  if (!c) return;
  if (cacheDirtyAndValid(c) || lineDirtyAndValid(c)) c->methods->Flush(c, 0);
  releaseChannelObject(c);
}

void releaseChannelObject(ChannelObject* c) {
  if (!c) return;
  // In cache mode `line` points inside the cache and must not be freed itself.
  if (c->channel_cache)
    std::free(c->channel_cache);
  else
    std::free(c->line);
  std::free(c->jump_table);
  std::free(c->private_data);
  std::free(c->auxiliary);
  destroyMachine(c->machine);
  std::free(c);
}

// The initialisers are positional and must follow the slot order of ChannelMethods; slot 8, for
// instance, has to be AccessLine.
const ChannelMethods gGenericChannelMethods = {
    CreateGenericChannelObject,
    genericChannelDestroy,
    genericChannelFlush,
    genericChannelSetMachine,
    genericChannelGetLine,
    genericChannelPutLine,
    genericChannelGetNormalized,
    genericChannelPutNormalized,
    genericChannelAccessLine,
    genericChannelCommitLine,
    genericChannelGetCache,
    genericChannelPutCache,
    genericChannelCopy,
    genericChannelGetCurrentLine,
    genericChannelSetCurrentLine,
    genericChannelGetTime,
    genericChannelSetTime,
    genericChannelGetBounds,
    genericChannelSetBounds,
    genericChannelIsWritable,
    genericChannelIsFlagged,
    genericChannelIsStill,
    genericChannelAllocLine,
    genericChannelAllocCache,
    genericChannelReadLine,
    genericChannelWriteHeader,
    genericChannelWriteLine,
};

// --- public helpers -------------------------------------------------------

uint8_t* getChannelLine(ChannelObject* c, int y, ImageBounds span) {
  // Goes through the channel's table rather than the generic function, so that a subclass's
  // replacement is used.
  return c && c->methods ? c->methods->AccessLine(c, y, span, 1) : nullptr;
}

uint8_t* getChannelCache(ChannelObject* c) {
  return c && c->methods ? c->methods->GetCache(c, 1) : nullptr;
}

int getNormalizedVal(ChannelObject* c, double x, double y, double values[4]) {
  return c && c->methods ? c->methods->GetNormalized(c, x, y, values) : 0;
}

uint8_t* setChannelLine(ChannelObject* c, int y) {
  if (!c || !c->methods) return nullptr;
  c->methods->SetCurrentLine(c, y);
  // The span starts at column 0, so the pointer is to the first pixel of the line.
  return c->methods->AccessLine(c, y, lineSpan(c->bounds.width), 1);
}

void destroyChannelObject(ChannelObject* c) {
  if (c && c->methods) c->methods->Destroy(c);
}

void printChannel(const ChannelObject* c) {
  if (!c) return;
  std::printf("type = %d, field = %d, depth = %d, channel_cache = %lx methods = %x\n", c->type,
              c->field, c->depth, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(c->channel_cache)),
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(c->methods)));
  std::printf("chan bounds = %d, %d, %d, %d\n", c->bounds.x0, c->bounds.width, c->bounds.y0,
              c->bounds.height);
}

}  // namespace orvane
