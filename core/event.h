#pragma once
// The message record every UI method receives: the code being delivered, the
// pointer position, the propagate flag and the value of set/get messages.

#include <cstdint>

namespace orvane {

struct demon;

struct event {
  int32_t code;
  int16_t x, y;        // screen pixels; for kMsgMoveBy the displacement
  int16_t propagate;   // 255: pass on to the next sibling
  int32_t value;       // set/get messages (visibility, input enable, values)
  int32_t word;        // room for other classes' values
  uint32_t uword;
  float f1, f2;
  demon* picked;       // set by pick (21)
  int16_t keystroke;   // kMsgKeystroke
};

}  // namespace orvane
