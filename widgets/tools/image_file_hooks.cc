#include "widgets/tools/image_file_hooks.h"

namespace orvane {

namespace {

int no_tool(directory_demon_record*) { return 0; }
int no_preread(directory_demon_record*, const char*) { return 0; }

}  // namespace

ORVANE_SEAM_DEFINE(image_file_hooks, ORVANE_IMAGE_FILE_HOOK_SLOTS, install_image_file_hooks,
                   current_image_file_hooks)

}  // namespace orvane
