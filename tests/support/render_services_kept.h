#pragma once
// A faked render pipeline table for as long as the guard lives; the table it
// found goes back however the case ends, so that no later case in the
// process draws on the fakes. Start the fake from the current table to keep
// the rest of what is installed, or from {} for the stand-ins.
#include "letters/letter_pass_services.h"
#include "titler/editor/render_panel_services.h"
#include "widgets/api/editor_services.h"
#include "widgets/tools/image_file_hooks.h"

namespace orvane::support {

template <typename R, R (*install)(const R&)>
class services_kept {
 public:
  explicit services_kept(const R& fake) : before_(install(fake)) {}
  ~services_kept() { install(before_); }
  services_kept(const services_kept&) = delete;
  services_kept& operator=(const services_kept&) = delete;

 private:
  R before_;
};

using letter_pass_services_kept = services_kept<letter_pass_services, install_letter_pass_services>;
using render_panel_services_kept = services_kept<render_panel_services, install_render_panel_services>;

// All four of the pipeline's tables, kept as they are.
struct render_pipeline_kept {
  letter_pass_services_kept passes{current_letter_pass_services()};
  render_panel_services_kept panel{current_render_panel_services()};
  services_kept<image_file_hooks, install_image_file_hooks> hooks{current_image_file_hooks()};
  services_kept<editor_services, install_editor_services> editors{current_editor_services()};
};

}  // namespace orvane::support
