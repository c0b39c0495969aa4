#pragma once
// What the widget library asks of the render pipeline's output control: the
// image file tool's hooks that the directory browser calls. The render
// pipeline sits above the widget library and installs its table at
// start-up; until then each slot has a stand-in that answers "no image file
// tool".

namespace orvane {

struct directory_demon_record;

struct render_services {
  // 255 when an enclosing image file tool with a naming pattern took the
  // browser's directory and file name, else 0.
  int (*preread_image_file_set)(directory_demon_record* browser);
  // Nonzero when the tool's selected field-image sequence misses files.
  int (*test_missing_field_files)(directory_demon_record* browser);
};

// Installs a table; null slots keep the stand-ins. Returns the previous table.
render_services install_render_services(const render_services& services);
const render_services& current_render_services();

int preread_image_file_set(directory_demon_record* browser);
int test_missing_field_files(directory_demon_record* browser);

}  // namespace orvane
