#include "program/install.h"

#include "database/install_prefs.h"
#include "database/title_file.h"
#include "formats/dispatch.h"
#include "keyframer/panel.h"
#include "output_format/output_resolution.h"
#include "render_output/install.h"
#include "titler/editor/startup.h"
#include "widgets/api/widget_api.h"

namespace orvane {

void install_program_services() {
  installAlienImageFormats();
  install_widget_library();
  install_output_resolution();
  install_titler();
  keyframing::install_keyframer();
  rendering::install_render_pipeline();
  preferences::install_preferences();
  title_files::install_title_files();
}

}  // namespace orvane
