/*
 * Each callback reaches its Store through the pointer in private_data, so a test keeps the Store,
 * sets its failure flags between calls and reads the counters afterwards. Lines and whole frames
 * are copied between the channel's own buffer and the stored frame m->current, and seeking is left
 * to genericMachineSeek. The put callbacks hold a MachineWritingGuard while they ask the channel
 * for its buffer; the get callbacks succeed at once, uncounted, while machineIsWriting(m) is true.
 */
#pragma once
// A test machine that keeps frames in memory and counts its calls, so tests
// can see what a channel asks of its machine and when.
#include <cstring>
#include <map>
#include <vector>

#include "image/channel.h"
#include "image/machine.h"

namespace orvane::test {

struct StoreCounts {
  int get_line = 0, put_line = 0, get_franca = 0, put_franca = 0, seeks = 0, flushes = 0;
};

struct Store {
  int width = 0, height = 0, depth = 4;
  bool line_access = true;
  bool fail_seek = false;
  bool fail_put_line = false;
  bool fail_get = false;  // lines and frames cannot be read
  std::map<int, std::vector<uint8_t>> frames;
  StoreCounts counts;

  // Makes a zeroed frame on first use and sizes it only then, so width, height and depth must be
  // set before: 4 by 3 at depth 4 gives 48 bytes. A later change of size leaves existing frames as
  // they were.
  std::vector<uint8_t>& frame(int n) {
    auto& f = frames[n];
    if (f.empty()) f.assign(static_cast<size_t>(width) * height * depth, 0);
    return f;
  }
  uint8_t* line(int n, int y) { return frame(n).data() + static_cast<size_t>(y) * width * depth; }
};

inline Store* store(Machine* m) { return *static_cast<Store**>(m->private_data); }

inline int storeGetLine(Machine* m, ChannelObject* c, int y) {
  if (machineIsWriting(m)) return 1;
  Store* s = store(m);
  ++s->counts.get_line;
  if (s->fail_get) return 0;
  uint8_t* p = c->methods->AccessLine(c, y, lineSpan(c->bounds.width), 0);
  if (!p) return 0;
  // The length comes from the channel, so the Store's width and depth must match it or the copy
  // leaves the line.
  std::memcpy(p, s->line(m->current, y), channelLineBytes(c));
  return 1;
}

inline int storePutLine(Machine* m, ChannelObject* c, int y) {
  MachineWritingGuard writing(m);
  Store* s = store(m);
  ++s->counts.put_line;
  if (s->fail_put_line) return 0;
  uint8_t* p = c->methods->AccessLine(c, y, lineSpan(c->bounds.width), 1);
  if (!p) return 0;
  std::memcpy(s->line(m->current, y), p, channelLineBytes(c));
  return 1;
}

inline int storeGetFranca(Machine* m, ChannelObject* c) {
  if (machineIsWriting(m)) return 1;
  Store* s = store(m);
  ++s->counts.get_franca;
  if (s->fail_get) return 0;
  uint8_t* cache = c->methods->GetCache(c, 0);
  if (!cache) return 0;
  std::memcpy(cache, s->frame(m->current).data(), channelFrameBytes(c));
  c->methods->PutCache(c, cache);
  return 1;
}

inline int storePutFranca(Machine* m, ChannelObject* c) {
  MachineWritingGuard writing(m);
  Store* s = store(m);
  ++s->counts.put_franca;
  uint8_t* cache = c->methods->GetCache(c, 1);
  if (!cache) return 0;
  std::memcpy(s->frame(m->current).data(), cache, channelFrameBytes(c));
  return 1;
}

inline int storeSeek(Machine* m, int frame) {
  ++store(m)->counts.seeks;
  if (store(m)->fail_seek) return 0;
  return genericMachineSeek(m, frame);
}

inline int storeFlush(Machine* m) {
  ++store(m)->counts.flushes;
  return 1;
}

inline int storeHasLineAccess(Machine* m) { return store(m)->line_access ? 1 : 0; }

// Seven entries replace the generic ones in a single table shared by all store machines, so
// anything that differs between tests has to live in the Store.
inline const MachineMethods* storeMethods() {
  static MachineMethods table;
  static bool built = false;
  if (!built) {
    built = true;
    table = gGenericMachineMethods;
    table.GetLine = storeGetLine;
    table.PutLine = storePutLine;
    table.GetFranca = storeGetFranca;
    table.PutFranca = storePutFranca;
    table.Seek = storeSeek;
    table.Flush = storeFlush;
    table.HasLineAccess = storeHasLineAccess;
  }
  return &table;
}

// A machine over `s`; the Store outlives it (the machine only points at it).
inline Machine* createStoreMachine(Store* s) {
  Machine* m = Create_GenericMachine(77, storeMethods(), "store");
  m->private_data = std::calloc(1, sizeof(Store*));
  *static_cast<Store**>(m->private_data) = s;
  m->private_size = sizeof(Store*);
  return m;
}

}  // namespace orvane::test
