#pragma once
// The video disk recorder machine: frames kept on a digital disk recorder
// reached over the network (image/recorder_control.h). Whole-frame reads and
// writes are frame transfers, Seek and Where the recorder's goto and
// position commands.
#include <cstdint>

#include "image/image.h"
#include "image/machine.h"

namespace orvane {

// Recorder kinds.
enum : int {
  kRecorderA60 = 0,
  kRecorderAccom = 1,
  kRecorderA66 = 2,
  kRecorderDiskus = 3,
};

struct RecorderMachineData {
  uint8_t busy;  // mirrors the machine's writing bit while a put gathers pixels
  char host[256];
  int32_t kind;
};

struct RecorderMachineMethods : MachineMethods {
  int (*Command)(Machine*, const char* command, char* reply);  // 15: reply of 255 bytes or null
  int (*Stop)(Machine*);                                       // 16
  int (*Play)(Machine*, double speed);                         // 17
};

// An image "a60" of 720 x 486 or 720 x 576 lines (the nearer to the given
// height) with one RGBA channel on a recorder machine; null when the
// recorder does not answer.
ImageObject* CreateAbekasImageObject(const char* host, const ImageBounds* bounds,
                                     const frame_interval* interval, int kind);
Machine* Create_A60MACHINE(const char* host, const frame_interval* interval, int kind);

// Through the machine's own table; 0 for other machines.
int recorderCommand(Machine* machine, const char* command, char* reply);
int recorderStop(Machine* machine);
int recorderPlay(Machine* machine, double speed);

}  // namespace orvane
