#pragma once
// The lights dialog.
namespace orvane {

struct titler;
struct demon;

demon* create_lights_menu(titler* t);

}  // namespace orvane
