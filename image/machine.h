#pragma once
// Machines: the frame stores behind channels (disk files, a GL window, disk
// recorders). A machine is a record plus a table of operations; a channel
// never asks which kind it holds, it calls through machine->methods.
//
// Adding a kind of machine:
//   1. Derive its table when it needs slots 15 and up:
//        struct DiskMachineMethods : MachineMethods { ... };
//      or use a plain MachineMethods.
//   2. On the first call of the kind's constructor, once:
//        static_cast<MachineMethods&>(table) = gGenericMachineMethods;
//      then assign the slots the kind overrides.
//   3. Create_GenericMachine(kind, &table, name), then allocate the private
//      record (calloc) into private_data; Destroy frees it with free().
// Every slot returns non-zero on success. A put that asks the channel for its
// pixels must set kMachineWriting for its whole run, and the kind's gets must
// return 1 at once while it is set (see machineIsWriting).
#include <cstdint>

namespace orvane {

struct ChannelObject;
struct Machine;
struct MachineMethods;

// Machine kinds stored in Machine::type.
enum : int32_t {
  kMachineRecorder = 1,
  kMachineIrisWindow = 2,
  kMachineDisk = 5,
};

// Machine::flags bits.
enum : uint8_t {
  kMachineWritable = 0x80,  // set at creation, never cleared
  kMachineFlagged = 0x40,   // nothing in this system sets it
  kMachineWindow = 0x08,    // set by the window machine; nothing reads it
  kMachineWriting = 0x04,   // a put of this machine is running
};

// A span of frames; length 0 means unbounded.
struct frame_interval {
  int32_t start;
  int32_t length;
};

struct Machine {
  int32_t type;
  char name[256];
  const MachineMethods* methods;
  uint8_t flags;
  int32_t start;    // first frame of the interval
  int32_t length;   // frames in the interval; 0 = unbounded
  int32_t current;  // frame the machine is positioned on
  int32_t private_size;
  void* private_data;  // owned; freed with free() by the generic Destroy
};

using MachineCreateFn = Machine* (*)(int32_t type, const MachineMethods* table, const char* name);

struct MachineMethods {
  MachineCreateFn Create;                       // 0: never called through the table
  void (*Destroy)(Machine*);                    // 1: Flush, free private data and record
  int (*Flush)(Machine*);                       // 2
  int (*GetFranca)(Machine*, ChannelObject*);   // 3: frame at `current` into the channel
  int (*PutFranca)(Machine*, ChannelObject*);   // 4: whole frame from the channel
  int (*GetLine)(Machine*, ChannelObject*, int y);  // 5: line y into the channel's line
  int (*PutLine)(Machine*, ChannelObject*, int y);  // 6: line y from the channel
  int (*Where)(Machine*);                       // 7: current frame
  int (*Seek)(Machine*, int frame);             // 8
  void (*GetInterval)(Machine*, frame_interval* out);   // 9
  int (*SetInterval)(Machine*, const frame_interval*);  // 10
  int (*IsWritable)(Machine*);                  // 11
  int (*IsFlagged)(Machine*);                   // 12
  int (*IsStill)(Machine*);                     // 13: the frame never changes with time
  int (*HasLineAccess)(Machine*);               // 14: 0 = whole frames only
};

// The complete table of defaults; kinds copy it and override slots.
extern const MachineMethods gGenericMachineMethods;

// New zero-filled machine: writable, start/length/current 0, no private data.
// A null table means gGenericMachineMethods, a null name "Nameless machine"
// (cut to 255 characters). Null when memory runs out.
Machine* Create_GenericMachine(int32_t type, const MachineMethods* table, const char* name);

// The generic slots, for kinds that call them from their own.
void genericMachineDestroy(Machine* machine);
int genericMachineFlush(Machine* machine);
int genericMachineGetFranca(Machine* machine, ChannelObject* channel);
int genericMachinePutFranca(Machine* machine, ChannelObject* channel);
int genericMachineGetLine(Machine* machine, ChannelObject* channel, int y);
int genericMachinePutLine(Machine* machine, ChannelObject* channel, int y);
int genericMachineWhere(Machine* machine);
int genericMachineSeek(Machine* machine, int frame);
void genericMachineGetInterval(Machine* machine, frame_interval* out);
int genericMachineSetInterval(Machine* machine, const frame_interval* interval);
int genericMachineIsWritable(Machine* machine);
int genericMachineIsFlagged(Machine* machine);
int genericMachineIsStill(Machine* machine);
int genericMachineHasLineAccess(Machine* machine);

inline bool machineIsWriting(const Machine* machine) {
  return machine && (machine->flags & kMachineWriting);
}

// Sets the writing bit for the life of a put and clears it on every exit.
class MachineWritingGuard {
 public:
  explicit MachineWritingGuard(Machine* machine) : machine_(machine) {
    if (machine_) machine_->flags |= kMachineWriting;
  }
  ~MachineWritingGuard() {
    if (machine_) machine_->flags &= static_cast<uint8_t>(~kMachineWriting);
  }
  MachineWritingGuard(const MachineWritingGuard&) = delete;
  MachineWritingGuard& operator=(const MachineWritingGuard&) = delete;

 private:
  Machine* machine_;
};

// Thin wrappers through the machine's own table; 0 / nothing for null.
void destroyMachine(Machine* machine);
int machineWhere(Machine* machine);
int machineSeek(Machine* machine, int frame);
int machineIsStill(Machine* machine);

}  // namespace orvane
