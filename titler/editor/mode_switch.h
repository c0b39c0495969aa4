#pragma once
// The TEXT mode switch and the block agents of moves mode.
namespace orvane {

struct titler;

void toggle_keyboard_mode(titler* t);
void titler_disable_blocks(titler* t);

}  // namespace orvane
