#include "widgets/tools/render_services.h"

namespace orvane {

namespace {

int no_tool(directory_demon_record*) { return 0; }

constexpr render_services kStandIns = {no_tool, no_tool};

render_services& table() {
  static render_services services = kStandIns;
  return services;
}

template <typename F>
void take(F& slot, F given, F stand_in) {
  slot = given ? given : stand_in;
}

}  // namespace

render_services install_render_services(const render_services& s) {
  // Copied before the slots change, so installing it again restores both hooks.
  render_services previous = table();
  take(table().preread_image_file_set, s.preread_image_file_set, kStandIns.preread_image_file_set);
  take(table().test_missing_field_files, s.test_missing_field_files, kStandIns.test_missing_field_files);
  return previous;
}

const render_services& current_render_services() { return table(); }

int preread_image_file_set(directory_demon_record* b) { return table().preread_image_file_set(b); }
int test_missing_field_files(directory_demon_record* b) { return table().test_missing_field_files(b); }

}  // namespace orvane
