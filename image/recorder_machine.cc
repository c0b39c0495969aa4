/*
 * Drives a network disk recorder through the generic machine interface by routing calls to one of
 * two control families, chosen by the stored kind. A single method table serves the recorder
 * machines: it starts as a copy of the generic one, and its address also identifies a machine as a
 * recorder. Creation probes the recorder first and allocates only if it answers. Frame transfers
 * carry no frame number of their own; they use the machine's current position, so Seek or Where
 * must have set it beforehand. Positions passed in and out are relative to the interval's start,
 * while the stored current position is absolute.
 */
#include "image/recorder_machine.h"

#include <cstdlib>
#include <cstring>

#include "image/channel.h"
#include "image/recorder_control.h"

namespace orvane {

namespace {

RecorderMachineMethods table;
bool table_built = false;

// Null for a null machine as well as for one without private data, so callers need only test the
// result.
RecorderMachineData* data_of(Machine* m) {
  return m ? static_cast<RecorderMachineData*>(m->private_data) : nullptr;
}

bool a60_family(int kind) { return kind == kRecorderA60 || kind == kRecorderA66 || kind == kRecorderDiskus; }

// The host string lives in the private data, so the enable calls must run before it is freed, and
// the private data must go before the machine that points to it.
void recorderDestroy(Machine* m) {
  if (!m) return;
  if (RecorderMachineData* d = data_of(m)) {
    if (a60_family(d->kind)) enable_A60(d->host);
    if (d->kind == kRecorderAccom) enable_acc(d->host);
  }
  std::free(m->private_data);
  std::free(m);
}

// Negative values become 0. A length of 0 turns off the wrapping in Seek. The current position is
// left alone.
int recorderSetInterval(Machine* m, const frame_interval* interval) {
  if (!m || !interval) return 0;
  m->start = interval->start < 0 ? 0 : interval->start;
  m->length = interval->length < 0 ? 0 : interval->length;
  return 1;
}

int probe(const RecorderMachineData* d) {
  if (a60_family(d->kind)) return a60where(d->host);
  if (d->kind == kRecorderAccom) return accwhere(d->host);
  return 0;
}

// Refreshes the stored position from the recorder, then returns it relative to the interval: start
// 100 and a recorder at 112 give 12.
int recorderWhere(Machine* m) {
  RecorderMachineData* d = data_of(m);
  if (!d) return 0;
  if (a60_family(d->kind) || d->kind == kRecorderAccom) {
    // A recorder that does not answer leaves the machine where it was.
    const int at = probe(d);
    if (at < 0) return -1;
    m->current = at;
  }
  return m->current - m->start;
}

int recorderSeek(Machine* m, int n) {
  RecorderMachineData* d = data_of(m);
  if (!d) return 0;
  // With a length, n wraps inside the interval: start 100, length 30 and n 35 give 105. With
  // length 0 it gives 135.
  const int target = m->length ? m->start + n % m->length : m->start + n;
  if (target == m->current) return 1;
  if (a60_family(d->kind)) a60seek(d->host, target);
  if (d->kind == kRecorderAccom) accomseek(d->host, target);
  m->current = target;
  return 1;
}

ImageBounds frame_bounds(ChannelObject* c) {
  ImageBounds b;
  c->methods->GetBounds(c, &b);
  b.x0 = 0;
  b.y0 = 0;
  return b;
}

int recorderGetFranca(Machine* m, ChannelObject* c) {
  RecorderMachineData* d = data_of(m);
  if (!d || !c) return 0;
  // While PutFranca gathers pixels, a get reports success without a transfer, so the recorder's
  // stored frame does not overwrite the pixels about to be sent.
  if (machineIsWriting(m)) return 1;
  const ImageBounds b = frame_bounds(c);
  uint8_t* buffer = c->methods->GetCache(c, 0);
  if (!buffer) return 0;
  // A failed transfer returns before PutCache, so PutCache is reached only with a buffer whose
  // transfer succeeded or whose kind needs none.
  if (a60_family(d->kind) && !Abekas2cpixelBuffer(buffer, &b, m->current, d->host)) return 0;
  if (d->kind == kRecorderAccom && !Accom2cpixelBuffer(buffer, &b, m->current, d->host)) return 0;
  c->methods->PutCache(c, buffer);
  return 1;
}

int recorderPutFranca(Machine* m, ChannelObject* c) {
  RecorderMachineData* d = data_of(m);
  if (!d || !c) return 0;
  const ImageBounds b = frame_bounds(c);
  uint8_t* buffer;
  {
    // The braces limit the writing state to GetCache. It has ended by the time the frame is sent
    // below.
    MachineWritingGuard busy(m);
    d->busy = 1;
    buffer = c->methods->GetCache(c, 1);
    d->busy = 0;
  }
  if (!buffer) return 0;
  if (a60_family(d->kind)) return cpixelBuffer2Abekas(buffer, &b, m->current, d->host);
  if (d->kind == kRecorderAccom) return cpixelBuffer2Accom(buffer, &b, m->current, d->host);
  return 1;
}

int no_lines(Machine*, ChannelObject*, int) { return 0; }
int no_line_access(Machine*) { return 0; }

int recorderCommandSlot(Machine* m, const char* command, char* reply) {
  RecorderMachineData* d = data_of(m);
  if (!d || !command) return 0;
  if (a60_family(d->kind)) return a60command(d->host, command, reply) == -1 ? 0 : 1;
  if (d->kind == kRecorderAccom) return accom_command(d->host, command, reply) == -1 ? 0 : 1;
  return 0;
}

int recorderStopSlot(Machine* m) {
  RecorderMachineData* d = data_of(m);
  if (!d) return 0;
  // Stop succeeds only on 0, whereas Command and Play treat everything except -1 as success.
  if (a60_family(d->kind)) return a60stop(d->host) == 0 ? 1 : 0;
  if (d->kind == kRecorderAccom) return accomstop(d->host) == 0 ? 1 : 0;
  return 1;
}

int recorderPlaySlot(Machine* m, double speed) {
  RecorderMachineData* d = data_of(m);
  if (!d) return 0;
  if (a60_family(d->kind)) return a60play(d->host, speed) == -1 ? 0 : 1;
  if (d->kind == kRecorderAccom) return accomplay(d->host, speed) == -1 ? 0 : 1;
  return 1;
}

void build_table() {
  if (table_built) return;
  // The generic methods must be copied first; copying them after the assignments below would undo
  // the overrides. Slots not assigned here keep the generic behaviour.
  static_cast<MachineMethods&>(table) = gGenericMachineMethods;
  table.Destroy = recorderDestroy;
  table.GetFranca = recorderGetFranca;
  table.PutFranca = recorderPutFranca;
  table.GetLine = no_lines;
  table.PutLine = no_lines;
  table.Where = recorderWhere;
  table.Seek = recorderSeek;
  table.SetInterval = recorderSetInterval;
  table.HasLineAccess = no_line_access;
  table.Command = recorderCommandSlot;
  table.Stop = recorderStopSlot;
  table.Play = recorderPlaySlot;
  table_built = true;
}

// Comparing table addresses proves that the extra Command, Stop and Play slots exist, since a
// generic table ends before them.
const RecorderMachineMethods* recorder_table(Machine* m) {
  return m && m->methods == &table ? &table : nullptr;
}

}  // namespace

Machine* Create_A60MACHINE(const char* host, const frame_interval* interval, int kind) {
  build_table();
  if (!host) return nullptr;
  // Zero-filled, so copying at most 255 characters leaves the host terminated; longer names are
  // cut.
  RecorderMachineData probe_data{};
  std::strncpy(probe_data.host, host, sizeof probe_data.host - 1);
  probe_data.kind = kind;
  if ((a60_family(kind) || kind == kRecorderAccom) && probe(&probe_data) == -1) return nullptr;
  Machine* m = Create_GenericMachine(kMachineRecorder, &table, "Abekas A60");
  if (!m) return nullptr;
  auto* d = static_cast<RecorderMachineData*>(std::calloc(1, sizeof(RecorderMachineData)));
  if (!d) {
    std::free(m);
    return nullptr;
  }
  *d = probe_data;
  m->private_data = d;
  m->private_size = sizeof(RecorderMachineData);
  const frame_interval none{0, 0};
  // A null interval becomes start 0 and length 0, that is, no offset and no wrapping.
  table.SetInterval(m, interval ? interval : &none);
  return m;
}

ImageObject* CreateAbekasImageObject(const char* host, const ImageBounds* bounds, const frame_interval* interval,
                                     int kind) {
  build_table();
  ImageBounds b{0, 720, 0, 486};
  // Only the origin and height are taken from the caller; the width stays 720. Height 530 gives 44
  // < 46 and so 486, while 531 gives 45 < 45, which is false, and so 576.
  if (bounds) {
    b.x0 = bounds->x0;
    b.y0 = bounds->y0;
    // The nearer standard; half way goes to PAL.
    b.height = (bounds->height - 486 < 576 - bounds->height) ? 486 : 576;
  }
  ImageObject* image = CreateImageObject("a60", &b);
  if (!image) return nullptr;
  ChannelObject* channel = CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr);
  if (!channel) {
    destroyImageObject(image);
    return nullptr;
  }
  Machine* m = Create_A60MACHINE(host, interval, kind);
  if (!m) {
    destroyChannelObject(channel);
    destroyImageObject(image);
    return nullptr;
  }
  // From here on the machine belongs with the channel, so the failure path below destroys only the
  // channel and the image.
  channel->methods->SetMachine(channel, m);
  if (!image->methods->AddChannel(image, channel)) {
    destroyChannelObject(channel);
    destroyImageObject(image);
    return nullptr;
  }
  return image;
}

int recorderCommand(Machine* m, const char* command, char* reply) {
  const RecorderMachineMethods* t = recorder_table(m);
  return t ? t->Command(m, command, reply) : 0;
}

int recorderStop(Machine* m) {
  const RecorderMachineMethods* t = recorder_table(m);
  return t ? t->Stop(m) : 0;
}

int recorderPlay(Machine* m, double speed) {
  const RecorderMachineMethods* t = recorder_table(m);
  return t ? t->Play(m, speed) : 0;
}

}  // namespace orvane
