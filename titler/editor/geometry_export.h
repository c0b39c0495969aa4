#pragma once
// Geometry export of the letters to conversion scripts.
namespace orvane {

struct titler;
struct demon;

demon* create_export_dialog(titler* t);

}  // namespace orvane
