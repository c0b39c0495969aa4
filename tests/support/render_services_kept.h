#pragma once
// A faked render services table for as long as the guard lives; the table
// it found goes back however the case ends, so that no later case in the
// process draws on the fakes. Start the fake from current_render_services()
// to keep the rest of what is installed, or from {} for the stand-ins.
#include "letters/render_services.h"

namespace orvane::support {

class render_services_kept {
 public:
  explicit render_services_kept(const render_services& fake) : before_(install_render_services(fake)) {}
  ~render_services_kept() { install_render_services(before_); }
  render_services_kept(const render_services_kept&) = delete;
  render_services_kept& operator=(const render_services_kept&) = delete;

 private:
  render_services before_;
};

}  // namespace orvane::support
