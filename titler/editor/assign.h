#pragma once
// Assigning attributes to the flagged letters.
namespace orvane {

struct titler;

// Clears the assign flag (bit 0) of every letter and every text attribute.
void titler_clear_assign_flags(titler* t);

}  // namespace orvane
