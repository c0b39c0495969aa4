#pragma once
// Start-up and shut-down of the toolkit and the root demon "god".

#include <cstdint>

namespace orvane {

// The arguments are not used. Runs once; later calls return 0 at once.
// Answers -1 when a UI font could not be loaded (the message is on standard
// error): the program must then end with a non-zero status.
int system_init(int argc = 0, char** argv = nullptr, char** envp = nullptr);
int device_init(int argc = 0, char** argv = nullptr, char** envp = nullptr);
void device_terminate();
void system_terminate();
int16_t inq_toolkit_initialised();
void gl_set_ui_color(int index, int r, int g, int b);
void gl_set_pup_color(int kind, int r, int g, int b);
// Forgets the start-up (flag, root demon, name table, filters) so that a
// new run in the same process can start again; tests use it.
void system_forget();

}  // namespace orvane
