#pragma once
// What the directory browser asks of the image file tool, which the render
// pipeline above the widgets builds. The pipeline installs its table once at
// start-up (rendering::install_render_pipeline); until then every slot is a
// stand-in: no tool took anything. Null slots keep the stand-ins.
#include "core/seam.h"

namespace orvane {

struct directory_demon_record;

#define ORVANE_IMAGE_FILE_HOOK_SLOTS(X, T)                                                                    \
  /* 255 when an enclosing image file tool with a naming pattern took the */                                  \
  /* browser's directory and file name, else 0. Stand-in: 0. */                                               \
  X(T, int, preread_image_file_set, preread_image_file_set,                                                   \
    (directory_demon_record* browser),                                                                        \
    (browser), no_tool)                                                                                       \
  /* Nonzero when the tool's selected field-image sequence misses files. */                                   \
  /* Stand-in: 0. */                                                                                          \
  X(T, int, test_missing_field_files, test_missing_field_files,                                               \
    (directory_demon_record* browser),                                                                        \
    (browser), no_tool)                                                                                       \
  /* 255 when the image file tool took a path that does not exist (the */                                     \
  /* operator chose to go on), else 0. Stand-in: 0. */                                                        \
  X(T, int, preread_image_file, preread_image_file,                                                           \
    (directory_demon_record* browser, const char* path),                                                      \
    (browser, path), no_preread)
ORVANE_SEAM_RECORD(image_file_hooks, ORVANE_IMAGE_FILE_HOOK_SLOTS)

// Installs a table; null slots keep the stand-ins. Returns the previous table.
image_file_hooks install_image_file_hooks(const image_file_hooks& hooks);
const image_file_hooks& current_image_file_hooks();

ORVANE_IMAGE_FILE_HOOK_SLOTS(ORVANE_SEAM_DECLARE, _)

}  // namespace orvane
