#pragma once
// Backend operations of the screen: the headless backend has none, the
// window backend (SDL2) fills them in.

#include <cstdint>

namespace screen::backend_ops {

// Starts the window backend for a screen of w x h; false when it cannot.
bool start(int w, int h);
void stop();
// Shows a composed screen (A B G R, rows bottom-up).
void show(const std::uint8_t* pixels, int w, int h);
// Reads pending events into the window manager, waiting at most timeout_ms
// for the first. True when any arrived.
bool pump(int timeout_ms);
void warp(int x, int y);
// The X window that shows the screen, or 0.
unsigned long native_window();
bool display_reachable();

}  // namespace screen::backend_ops
