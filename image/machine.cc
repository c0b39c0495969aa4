// The generic machine: a complete table of defaults for the machine kinds.
#include "image/machine.h"

#include <cstdlib>
#include <cstring>

namespace orvane {

// Supplies default machine operations, the table that gathers them, and the constructor that ties
// a record to that table or to a kind's own. The wrappers at the end dispatch through the record's
// table, so a kind's overrides take effect. Seek, Where and the interval functions share start,
// length and current. Destruction flushes first, while the private data still exists, then frees
// that data and the record.
void genericMachineDestroy(Machine* machine) {
  if (!machine) return;
  if (machine->methods && machine->methods->Flush) machine->methods->Flush(machine);
  std::free(machine->private_data);
  std::free(machine);
}

int genericMachineFlush(Machine*) { return 1; }
// The four transfer defaults move no pixels yet report success, so a caller cannot tell from the
// result that nothing was copied.
int genericMachineGetFranca(Machine*, ChannelObject*) { return 1; }
int genericMachinePutFranca(Machine*, ChannelObject*) { return 1; }
int genericMachineGetLine(Machine*, ChannelObject*, int) { return 1; }
int genericMachinePutLine(Machine*, ChannelObject*, int) { return 1; }

int genericMachineWhere(Machine* machine) { return machine ? machine->current : 0; }

// The frame counts from start and wraps at length: with start 10 and length 5, frame 7 gives
// current 12. The zero test also avoids a division by zero.
int genericMachineSeek(Machine* machine, int frame) {
  if (!machine) return 0;
  // Truncating remainder: a negative frame lands before start.
  if (machine->length != 0)
    machine->current = machine->start + frame % machine->length;
  else
    machine->current = machine->start + frame;
  return 1;
}

void genericMachineGetInterval(Machine* machine, frame_interval* out) {
  if (!machine || !out) return;
  out->start = machine->start;
  out->length = machine->length;
}

// A negative length returns 0 but still changes the machine: start is taken and the interval
// becomes unbounded. current stays as it was until the next Seek.
int genericMachineSetInterval(Machine* machine, const frame_interval* interval) {
  if (!machine || !interval) return 0;
  machine->start = interval->start;
  if (interval->length < 0) {
    machine->length = 0;
    return 0;
  }
  machine->length = interval->length;
  return 1;
}

int genericMachineIsWritable(Machine* machine) {
  return machine && (machine->flags & kMachineWritable) ? 1 : 0;
}

int genericMachineIsFlagged(Machine* machine) {
  return machine && (machine->flags & kMachineFlagged) ? 1 : 0;
}

int genericMachineIsStill(Machine* machine) { return machine && machine->length == 1 ? 1 : 0; }

int genericMachineHasLineAccess(Machine*) { return 1; }

// Entries are positional and must follow the field order of MachineMethods; swapping two of the
// same signature would still compile.
const MachineMethods gGenericMachineMethods = {
    Create_GenericMachine,       genericMachineDestroy,     genericMachineFlush,
    genericMachineGetFranca,     genericMachinePutFranca,   genericMachineGetLine,
    genericMachinePutLine,       genericMachineWhere,       genericMachineSeek,
    genericMachineGetInterval,   genericMachineSetInterval, genericMachineIsWritable,
    genericMachineIsFlagged,     genericMachineIsStill,     genericMachineHasLineAccess,
};

Machine* Create_GenericMachine(int32_t type, const MachineMethods* table, const char* name) {
  auto* machine = static_cast<Machine*>(std::calloc(1, sizeof(Machine)));
  if (!machine) return nullptr;
  machine->type = type;
  // Copying at most 255 characters leaves the last byte zero from calloc, so a long name stays
  // terminated.
  std::strncpy(machine->name, name ? name : "Nameless machine", sizeof machine->name - 1);
  // Only the pointer is kept, so the table must outlive the machine.
  machine->methods = table ? table : &gGenericMachineMethods;
  machine->flags = kMachineWritable;
  return machine;
}

void destroyMachine(Machine* machine) {
  if (machine && machine->methods && machine->methods->Destroy) machine->methods->Destroy(machine);
}

int machineWhere(Machine* machine) {
  return machine && machine->methods && machine->methods->Where ? machine->methods->Where(machine) : 0;
}

int machineSeek(Machine* machine, int frame) {
  return machine && machine->methods && machine->methods->Seek ? machine->methods->Seek(machine, frame)
                                                               : 0;
}

int machineIsStill(Machine* machine) {
  return machine && machine->methods && machine->methods->IsStill ? machine->methods->IsStill(machine)
                                                                  : 0;
}

}  // namespace orvane
