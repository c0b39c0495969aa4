#pragma once
// The position dialog: grid, rotation snap and the centre pin.
namespace orvane {

struct titler;
struct demon;

demon* create_grids_dialog(titler* t);

}  // namespace orvane
