#pragma once
// What the event loop does when SIGTERM or SIGINT asked the program to end
// (gfx::catch_termination_signals).

#include "core/event_loop.h"

namespace orvane {

// Called once, from the loop, when the program is asked to end: the
// program's own exit steps, which end in bye. Without one, bye alone.
void set_termination_call(start_up_function function, void* argument);

}  // namespace orvane
